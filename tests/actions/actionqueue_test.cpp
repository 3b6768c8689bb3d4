// The action queue: running in order, completing, halting with and without
// the carry-on flag, flushing, interruption, ownership and its script class.
#include <gtest/gtest.h>

#include "actions/action_fixture.h"
#include "actions/actionqueue.h"
#include "actions/stand_in_scene.h"

using namespace actiontest;

namespace {

class ActionQueueTest : public ActionFixture {};

// With nothing to run, the queue finishes itself inside start and sets its done flag, unlike a
// queue ended by its last action, which calls its link directly and leaves the flag at 0.
TEST_F(ActionQueueTest, AnEmptyScriptQueueFinishesOnceAndRaisesFinished) {
    QXScriptableObject* q = make("q", "ActionQueue");
    EventCount finished(q, "finished");
    call(q, "start");
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(actionOf(q)->isDone(), 1);
}

TEST_F(ActionQueueTest, ActionsThatCompleteInTheirStartsAllRunInOneStart) {
    // The constructor's 1 makes the queue own its actions and release them after use; with 0 they
    // stay with whoever made them.
    ActionQueue queue(1);
    auto* a = new TestAction("a", TestAction::kFinishInStart);
    auto* b = new TestAction("b", TestAction::kDirectInStart);
    auto* c = new TestAction("c", TestAction::kFinishInStart);
    for (Action* x : {static_cast<Action*>(a), static_cast<Action*>(b), static_cast<Action*>(c)})
        queue.addToBack(x);
    Counter done;
    const QXLinkToObj<Counter> link = done.link();
    queue.setDoneLink(&link);
    // Each completion starts the next action from inside the previous one's start, so all three
    // run before this call returns.
    queue.start();
    EXPECT_EQ(joined(), "start a start b start c");
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(queue.isDone(), 0) << "the last completion calls the link directly";
    EXPECT_FALSE(queue.hasWork());
    // The actions are released, not deleted, because each completes while its own start is still
    // on the stack. The flush then deletes the latest released first: c, b, a.
    EXPECT_EQ(gReleasedActions.count, 3) << "an owning queue releases what it ran";
    flushReleasedActions();
    EXPECT_EQ(joined(), "start a start b start c delete c delete b delete a");
}

// The first startBeside makes a current, the second runs b next to it, and c keeps waiting.
TEST_F(ActionQueueTest, AnActionStartedBesideTheRunningOneRunsAndIsDroppedAtItsEnd) {
    ActionQueue queue(1);
    auto* a = new TestAction("a");
    auto* b = new TestAction("b");
    auto* c = new TestAction("c");
    queue.addToBack(a);
    queue.addToBack(b);
    queue.addToBack(c);
    Counter done;
    const QXLinkToObj<Counter> link = done.link();
    queue.setDoneLink(&link);
    queue.startBeside();  // nothing runs: an ordinary start
    queue.startBeside();
    EXPECT_EQ(joined(), "start a start b");
    EXPECT_EQ(queue.current, a);
    EXPECT_EQ(queue.beside.count, 1);
    // The end of b only takes it off the beside list and releases it. It does not advance the
    // queue, so a stays current and c is not started until a completes.
    b->completeNow();
    EXPECT_EQ(queue.beside.count, 0);
    EXPECT_TRUE(isReleased(b));
    EXPECT_EQ(queue.current, a);
    a->completeNow();
    EXPECT_EQ(queue.current, c);
    c->completeNow();
    EXPECT_EQ(done.calls, 1);
    // Halts, flushes and the destructor reach an action beside the running one.
    for (int way = 0; way < 3; ++way) {
        auto* q = new ActionQueue(1);
        auto* x = new TestAction("x");
        // Only in the first round does y refuse interruption, which shows that canInterrupt also
        // asks the actions running beside: 0 while y runs, 1 once it has completed and x alone is
        // left.
        auto* y = new TestAction("y", TestAction::kLater, way == 0 ? 0 : 1);
        q->addToBack(x);
        q->addToBack(y);
        q->start();
        q->startBeside();
        if (way == 0) {
            EXPECT_EQ(q->canInterrupt(), 0);
            y->completeNow();
            EXPECT_EQ(q->canInterrupt(), 1);
        } else if (way == 1) {
            // The flush halts y as well as x, and y must leave the beside list for hasWork to turn
            // false.
            q->flush();
            EXPECT_EQ(y->halts, 1);
            EXPECT_FALSE(q->hasWork());
        } else {
            EXPECT_TRUE(q->hasWork());
            // The destructor takes its link back from y, so a late completion cannot call into the
            // deleted queue. y can still be read afterwards because it is only released until the
            // flush.
            delete q;
            q = nullptr;
            EXPECT_EQ(y->doneLink, nullptr);
            flushReleasedActions();
            continue;
        }
        delete q;
        flushReleasedActions();
    }
}

TEST_F(ActionQueueTest, EachCompletionStartsTheNext) {
    ActionQueue queue(0);
    // These actions live on the stack, so the queue is made with 0; an owning queue would release
    // them for deletion.
    TestAction a("a"), b("b");
    queue.addToBack(&a);
    queue.addToBack(&b);
    // A null action is ignored, leaving two waiting.
    queue.addToBack(nullptr);
    EXPECT_EQ(queue.waiting.count, 2);
    Counter done;
    const QXLinkToObj<Counter> link = done.link();
    queue.setDoneLink(&link);
    queue.start();
    EXPECT_EQ(queue.current, &a);
    a.completeNow();
    EXPECT_EQ(queue.current, &b);
    EXPECT_EQ(done.calls, 0);
    b.finishNow();
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(gReleasedActions.count, 0) << "a script queue frees nothing";
}

TEST_F(ActionQueueTest, StartWhileAnActionRunsDoesNothing) {
    ActionQueue queue(1);
    auto* a = new TestAction("a");
    auto* b = new TestAction("b");
    queue.addToBack(a);
    queue.addToBack(b);
    queue.start();
    // The second start must neither replace a nor take b from the waiting list; b starts only when
    // a finishes.
    queue.start();
    EXPECT_EQ(joined(), "start a");
    EXPECT_EQ(queue.current, a);
    EXPECT_EQ(queue.waiting.count, 1);
    EXPECT_EQ(gReleasedActions.count, 0);
    a->finishNow();
    EXPECT_EQ(joined(), "start a start b");
}

// The scene's queue: [running, w1, w2, marker, a5, a6], the marker asking
// the scene to carry on when it is halted.
TEST_F(ActionQueueTest, AHaltCarriesOnAfterTheMarker) {
    StandInScene scene;
    ActionQueue& queue = scene.queue;
    auto* marker = new TestAction("marker");
    // The marker's halt reaches the queue through the current scene and raises resumeNextOnHalt
    // while the queue is in the middle of halting.
    marker->onHalt = [] { sceneResumeQueueOnHalt(); };
    auto* a5 = new TestAction("a5");
    for (Action* a : {static_cast<Action*>(new TestAction("running")), static_cast<Action*>(new TestAction("w1")),
                      static_cast<Action*>(new TestAction("w2")), static_cast<Action*>(marker),
                      static_cast<Action*>(a5), static_cast<Action*>(new TestAction("a6"))})
        queue.addToBack(a);
    Counter done;
    const QXLinkToObj<Counter> link = done.link();
    queue.setDoneLink(&link);
    queue.start();
    log().clear();

    // The halt works from the running action through the waiting ones and looks at the flag after
    // each. The marker raises it, so the sweep ends there, a5 starts and a6 is the one left
    // waiting. Carrying on clears the flag and leaves halted at 0.
    queue.halt();
    EXPECT_EQ(joined(), "halt running halt w1 halt w2 halt marker start a5");
    EXPECT_EQ(queue.halted, 0);
    EXPECT_EQ(queue.resumeNextOnHalt, 0);
    EXPECT_EQ(queue.current, a5);
    EXPECT_EQ(queue.waiting.count, 1);
    // The running action, w1, w2 and the marker are released; a5 and a6 still belong to the queue.
    EXPECT_EQ(gReleasedActions.count, 4);
    EXPECT_EQ(done.calls, 0);
    flushReleasedActions();
    EXPECT_EQ(joined(), "halt running halt w1 halt w2 halt marker start a5 delete marker delete w2 delete w1 delete running");
    log().clear();

    a5->completeNow();  // a5 runs with the queue's link
    EXPECT_EQ(joined(), "start a6");
    log().clear();
    // The flag was cleared by the first halt and a6 does not raise it, so this time the queue
    // stops for good and its link is not called.
    queue.halt();
    EXPECT_EQ(joined(), "halt a6");
    EXPECT_EQ(queue.halted, 1);
    EXPECT_FALSE(queue.hasWork());
    EXPECT_EQ(done.calls, 0);
}

// An action whose halt completes it (a transition that still reports its
// end) neither starts the next action nor completes the queue.
TEST_F(ActionQueueTest, AnActionCompletingOnItsHaltDoesNotCarryTheQueueOn) {
    for (const bool flush : {false, true}) {
        log().clear();
        ActionQueue queue(1);
        auto* a = new TestAction("a");
        // The completion arrives while the queue is still halting a. Treated as an ordinary end,
        // it would start b, or release a a second time when the halt returns.
        a->onHalt = [a] { a->completeNow(); };
        queue.addToBack(a);
        queue.addToBack(new TestAction("b"));
        Counter done;
        const QXLinkToObj<Counter> link = done.link();
        queue.setDoneLink(&link);
        queue.start();
        if (flush) queue.flush();
        else queue.halt();
        EXPECT_EQ(joined(), "start a halt a halt b") << flush;
        EXPECT_EQ(done.calls, 0);
        EXPECT_FALSE(queue.hasWork());
        // Two means a and b once each; a third entry would be a released by both its completion
        // and its halt.
        EXPECT_EQ(gReleasedActions.count, 2) << "each released once";
        flushReleasedActions();
    }
}

TEST_F(ActionQueueTest, FlushHaltsEverythingAndKeepsTheFlag) {
    ActionQueue queue(1);
    for (const char* n : {"a", "b", "c"}) queue.addToBack(new TestAction(n));
    queue.start();
    // The flag is raised by hand before the flush. A halt would start b after halting a, but flush
    // does not consult the flag: it halts b and c too and leaves the flag up.
    queue.resumeNextOnHalt = 1;
    queue.halted = 0;
    queue.flush();
    EXPECT_EQ(joined(), "start a halt a halt b halt c");
    EXPECT_EQ(queue.resumeNextOnHalt, 1);
    EXPECT_EQ(queue.halted, 0) << "flush leaves halted alone";
    EXPECT_FALSE(queue.hasWork());
}

TEST_F(ActionQueueTest, AHaltWithTheFlagAndNothingWaitingStopsAndKeepsTheFlag) {
    ActionQueue queue(1);
    queue.addToBack(new TestAction("a"));
    queue.start();
    // The flag asks for the next action, but none waits. The halt therefore ends as a plain stop
    // with halted at 1, and the flag is not used up as it is when an action follows.
    queue.resumeNextOnHalt = 1;
    queue.halt();
    EXPECT_EQ(queue.halted, 1);
    EXPECT_EQ(queue.resumeNextOnHalt, 1);
    EXPECT_FALSE(queue.hasWork());
}

TEST_F(ActionQueueTest, CanInterruptAsksTheRunningAndEveryWaitingAction) {
    // One refusal in any position makes the answer 0, and an empty queue, having nobody to refuse,
    // answers 1.
    const struct {
        int32_t running, w1, w2, expected;
    } cases[] = {{1, 1, 1, 1}, {0, 1, 1, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}};
    for (const auto& c : cases) {
        ActionQueue queue(1);
        queue.addToBack(new TestAction("r", TestAction::kLater, c.running));
        queue.addToBack(new TestAction("w1", TestAction::kLater, c.w1));
        queue.addToBack(new TestAction("w2", TestAction::kLater, c.w2));
        queue.start();
        EXPECT_EQ(queue.canInterrupt(), c.expected) << c.running << c.w1 << c.w2;
    }
    ActionQueue empty(1);
    EXPECT_EQ(empty.canInterrupt(), 1);
}

TEST_F(ActionQueueTest, AnOwningQueueDeletesItsWaitingActionsWithItself) {
    // Made outside the block because the test uses it after the queue has gone.
    auto* running = new TestAction("running");
    {
        ActionQueue queue(1);
        queue.addToBack(running);
        queue.addToBack(new TestAction("w"));
        queue.start();
    }
    // The waiting action never ran and is deleted on the spot. The running one may still be in
    // use, so it is only released and goes at the flush.
    EXPECT_EQ(joined(), "start running delete w") << "the running action is not halted";
    // The queue is destroyed by now; the completion must find no link to it, and the log stays
    // unchanged.
    running->finishNow();  // no longer calls into the queue
    EXPECT_EQ(joined(), "start running delete w");
    flushReleasedActions();
    EXPECT_EQ(joined(), "start running delete w delete running") << "released with the queue";
}

TEST_F(ActionQueueTest, ScriptActionsRunByAnOwningQueueAreDeletedAtTheNextIdleTurn) {
    makeApp();
    StandInScene scene;
    QXScriptableObject* a = make("a", "TestStepAction", {"a", "finish"});
    QXScriptableObject* b = make("b", "TestStepAction", {"b", "direct"});
    EventCount aFinished(a, "finished"), bFinished(b, "finished");
    scene.queue.addToBack(SOBActionAdapter::findAction("a"));
    scene.queue.addToBack(SOBActionAdapter::findAction("b"));
    scene.queue.start();
    // The queue takes each completion through its own link, so the adapters raise no event.
    EXPECT_EQ(aFinished.count + bFinished.count, 0) << "run by a queue: no finished of their own";
    EXPECT_EQ(actionOf(a), nullptr);
    EXPECT_EQ(joined(), "start a start b");
    // The turn's idle handler flushes the released actions, the last released first.
    turn();
    EXPECT_EQ(joined(), "start a start b delete b delete a");
    // The variables still hold the adapters, now empty, so the lookup gives null without an alert.
    EXPECT_EQ(SOBActionAdapter::findAction("a"), nullptr);
    EXPECT_EQ(SOBActionAdapter::findAction("b"), nullptr);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(ActionQueueTest, AScriptQueueRunsScriptActionsWithoutFreeingThem) {
    QXScriptableObject* q = make("q", "ActionQueue");
    QXScriptableObject* a = make("a", "TestStepAction", {"a"});
    QXScriptableObject* b = make("b", "TestStepAction", {"b", "finish"});
    EventCount qFinished(q, "finished"), aFinished(a, "finished"), bFinished(b, "finished");
    call(q, "addToBack", {"a"});
    call(q, "addToBack", {"b"});
    // An unknown name raises the alert and adds nothing, so the queue still completes after its
    // two real actions.
    call(q, "addToBack", {"nobody"});
    EXPECT_EQ(alerts(), (std::vector<std::string>{"Action name not found:  nobody"}));
    call(q, "start");
    // Completing a starts b, which finishes within its start, so the whole queue ends inside this
    // one call.
    static_cast<TestAction*>(actionOf(a))->completeNow();
    EXPECT_EQ(joined(), "start a start b");
    EXPECT_EQ(qFinished.count, 1);
    EXPECT_EQ(aFinished.count + bFinished.count, 0);
    // A queue made by a script does not own its actions, so both adapters keep theirs and can be
    // used again.
    EXPECT_NE(actionOf(a), nullptr);
    EXPECT_NE(actionOf(b), nullptr);
    EXPECT_EQ(gReleasedActions.count, 0);
}

TEST_F(ActionQueueTest, AddToBackOfAReleasedActionAddsNothingSilently) {
    QXScriptableObject* q = make("q", "ActionQueue");
    QXScriptableObject* a = make("a", "TestStepAction", {"a"});
    // The lookup now gives null without an alert, and addToBack ignores null, so the queue stays
    // empty.
    releaseAction(actionOf(a));
    call(q, "addToBack", {"a"});
    EXPECT_EQ(static_cast<ActionQueue*>(actionOf(q))->waiting.count, 0);
    EXPECT_TRUE(alerts().empty());
}

// The set-up leaves the current scene null. The interruption is then granted, and the other calls
// must return without touching a scene.
TEST_F(ActionQueueTest, WithoutACurrentSceneEveryAskAnswersYes) {
    EXPECT_EQ(sceneInterruptQueue(), 1);
    sceneResumeQueueOnHalt();
    sceneSetClicksOff(1);
    sceneDropTreasure(1, 2, 3, 4, 5, 1, 6);
}

TEST_F(ActionQueueTest, TheSceneInterruptsItsQueueOnlyWhenEveryActionAgrees) {
    StandInScene scene;
    scene.queue.addToBack(new TestAction("a"));
    scene.queue.addToBack(new TestAction("busy", TestAction::kLater, 0));
    scene.queue.start();
    // The refusal of the waiting action leaves the whole queue as it was; the running action is
    // not halted either.
    EXPECT_EQ(sceneInterruptQueue(), 0);
    EXPECT_TRUE(scene.queue.hasWork());
    // The first action is running, so the head of the waiting list is the busy one.
    static_cast<TestAction*>(scene.queue.waiting.head->item)->interruptible = 1;
    EXPECT_EQ(sceneInterruptQueue(), 1);
    EXPECT_FALSE(scene.queue.hasWork());
    // A single entry in each list after two attempts shows that the refused one told the scene
    // nothing; only the granted one reports the queue's end and sets clicks off to 0.
    EXPECT_EQ(scene.events, (std::vector<std::string>{"queueFinished"}));
    EXPECT_EQ(scene.clicks, (std::vector<int32_t>{0}));
}

}  // namespace
