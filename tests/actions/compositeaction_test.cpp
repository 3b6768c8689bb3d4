// Composite, delay and trigger actions.
#include <gtest/gtest.h>

#include "actions/action_fixture.h"
#include "actions/compositeaction.h"

using namespace actiontest;

namespace {

class CompositeTest : public ActionFixture {
protected:
    // Turns until the counter moves or the clock passes `limitMs`; the
    // clock of the turn that completed, or 0.
    uint32_t completionTime(const Counter& done, uint32_t limitMs) {
        // Compares with the count at entry and not with zero, so the same counter can be timed
        // again after a second start.
        const int before = done.calls;
        while (milliseconds() < limitMs) {
            // The clock is read before the turn, because the turn moves it on. The result is thus
            // the time at which the completing turn began.
            const uint32_t now = milliseconds();
            turn();
            if (done.calls != before) return now;
        }
        return 0;
    }
};

TEST_F(CompositeTest, ChildrenStartNewestFirstAndTheCompositeCompletesAfterAll) {
    CompositeAction composite;
    auto* a = new TestAction("A");
    auto* b = new TestAction("B");
    auto* c = new TestAction("C");
    composite.add(a);
    composite.add(b);
    composite.add(c);
    // A null child is ignored. Were it counted, the three completions below would not be enough.
    composite.add(nullptr);
    Counter done;
    const QXLinkToObj<Counter> link = done.link();
    composite.setDoneLink(&link);
    composite.start();
    EXPECT_EQ(joined(), "start C start B start A");
    // The children complete in two different ways and out of order. The composite counts both ways
    // alike and does not mind the order.
    a->finishNow();
    c->completeNow();
    EXPECT_EQ(done.calls, 0);
    b->completeNow();
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(composite.isDone(), 0);
}

TEST_F(CompositeTest, WithoutChildrenItCompletesInsideStartWithDoneZero) {
    CompositeAction composite;
    Counter done;
    const QXLinkToObj<Counter> link = done.link();
    composite.setDoneLink(&link);
    composite.start();
    // With no child there is no completion to wait for, so start() itself has to complete the
    // composite.
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(composite.isDone(), 0);
    EXPECT_EQ(composite.canInterrupt(), 1);
}

TEST_F(CompositeTest, ChildrenThatCompleteInTheirStartsCompleteItAfterTheLastStart) {
    CompositeAction composite;
    composite.add(new TestAction("A", TestAction::kFinishInStart));
    composite.add(new TestAction("B", TestAction::kDirectInStart));
    // The link takes a plain function, and a lambda converts to one only if it captures nothing. A
    // static pointer still lets it reach the log.
    static std::vector<std::string>* order = &log();
    const QXLinkToFct link([](std::intptr_t) { order->push_back("done"); });
    composite.setDoneLink(&link);
    composite.start();
    // "done" comes after both starts: the completion by B inside its own start must not end the
    // composite before A has begun.
    EXPECT_EQ(joined(), "start B start A done");
}

TEST_F(CompositeTest, RepeatedCompletionsOfOneChildCount) {
    CompositeAction composite;
    auto* a = new TestAction("A");
    composite.add(a);
    composite.add(new TestAction("B"));
    Counter done;
    const QXLinkToObj<Counter> link = done.link();
    composite.setDoneLink(&link);
    composite.start();
    a->completeNow();
    // The composite counts completions without noting who sent them. With two children, two calls
    // by A are enough, although B never completed.
    a->completeNow();
    EXPECT_EQ(done.calls, 1);
    a->completeNow();
    EXPECT_EQ(done.calls, 1) << "only on reaching the number of children exactly";
}

TEST_F(CompositeTest, AHaltReachesOnlyChildrenWhoseDoneFlagIsZero) {
    CompositeAction composite;
    auto* finished = new TestAction("finished");
    auto* direct = new TestAction("direct");
    composite.add(finished);
    composite.add(direct);
    composite.add(new TestAction("running"));
    composite.start();
    finished->finishNow();
    // This way of completing leaves the child's done flag at zero, unlike finishNow() above, so
    // the halt still reaches it.
    direct->completeNow();
    log().clear();
    composite.halt();
    // Halts go newest first, like starts: "running" was added after "direct".
    EXPECT_EQ(joined(), "halt running halt direct");
}

TEST_F(CompositeTest, CanInterruptIsZeroWhenAnyChildSaysZero) {
    CompositeAction composite;
    composite.add(new TestAction("A"));
    EXPECT_EQ(composite.canInterrupt(), 1);
    composite.add(new TestAction("busy", TestAction::kLater, 0));
    // One child that refuses is enough to make the whole composite refuse.
    EXPECT_EQ(composite.canInterrupt(), 0);
}

TEST_F(CompositeTest, GameCodeCompositesReleaseTheirChildrenScriptOnesFreeNothing) {
    {
        CompositeAction composite;
        composite.add(new TestAction("A"));
        composite.add(new TestAction("B"));
    }
    EXPECT_EQ(joined(), "") << "released, not deleted at once";
    // Released actions wait until this call, so a child can be released even while its own code is
    // still running.
    flushReleasedActions();
    EXPECT_EQ(joined(), "delete A delete B");
    log().clear();

    QXScriptableObject* composite = make("c", "CompositeAction");
    QXScriptableObject* a = make("a", "TestStepAction", {"a"});
    call(composite, "add", {"a"});
    // An unknown name gives a message and adds no child, so the count below stays at one.
    call(composite, "add", {"nobody"});
    EXPECT_EQ(alerts(), (std::vector<std::string>{"Action name not found:  nobody"}));
    EXPECT_EQ(static_cast<CompositeAction*>(actionOf(composite))->children.count, 1);
    drop(composite);
    flushReleasedActions();
    EXPECT_EQ(joined(), "");
    // Children of a script composite belong to their own script objects and must outlive it.
    EXPECT_NE(actionOf(a), nullptr);
}

TEST_F(CompositeTest, AScriptCompositeRaisesFinishedItsChildrenDoNot) {
    QXScriptableObject* composite = make("c", "CompositeAction");
    QXScriptableObject* a = make("a", "TestStepAction", {"a", "finish"});
    QXScriptableObject* b = make("b", "TestStepAction", {"b", "direct"});
    EventCount cFinished(composite, "finished"), aFinished(a, "finished"), bFinished(b, "finished");
    call(composite, "add", {"a"});
    call(composite, "add", {"b"});
    call(composite, "start");
    EXPECT_EQ(cFinished.count, 1);
    // Inside a composite the children's completions go to the composite, so their own script
    // objects raise nothing.
    EXPECT_EQ(aFinished.count + bFinished.count, 0);
}

TEST_F(CompositeTest, CompositeOfTwoDelaysCompletesOnceAfterTheLonger) {
    makeApp();
    CompositeAction composite;
    composite.add(new DelayAction(2));
    composite.add(new DelayAction(5));
    Counter done;
    const QXLinkToObj<Counter> link = done.link();
    composite.setDoneLink(&link);
    composite.start();
    // The fifth second is full at 5000 ms and the turn after it, at 5010, brings the completion.
    // The shorter delay has only been counted by then.
    EXPECT_EQ(completionTime(done, 8000), 5010u);
    turns(300);
    EXPECT_EQ(done.calls, 1);
}

TEST_F(CompositeTest, ScriptDelayRaisesFinishedAfterItsSeconds) {
    makeApp();
    QXScriptableObject* d = make("d", "DelayAction", {"3"});
    EventCount finished(d, "finished");
    call(d, "start");
    turnsUntil(3000);
    // The clock has just reached three seconds and the delay is not yet over. It completes within
    // the next two turns.
    EXPECT_EQ(finished.count, 0);
    turns(2);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(actionOf(d)->isDone(), 0);
}

TEST_F(CompositeTest, AHaltedDelayStartedAgainRunsItsRemainingSeconds) {
    makeApp();
    DelayAction delay(3);
    Counter done;
    const QXLinkToObj<Counter> link = done.link();
    delay.setDoneLink(&link);
    delay.start();
    // One whole second has been counted at 1500 ms and the half second begun is lost, so two of
    // the three remain.
    turnsUntil(1500);  // one of three seconds counted
    delay.halt();
    turnsUntil(4000);
    EXPECT_EQ(done.calls, 0);
    delay.start();
    // Started again at 4000 ms with two seconds left, the delay runs out at 6000 and completes in
    // the turn at 6010.
    EXPECT_EQ(completionTime(done, 9000), 6010u);
    delay.start();  // ran out: completes at the next tick
    EXPECT_EQ(completionTime(done, 9000), 6020u);
}

TEST_F(CompositeTest, TriggerCompletesWithTheLaterOfItsTwoActions) {
    auto* first = new TestAction("first");
    auto* second = new TestAction("second");
    Counter done;
    const QXLinkToObj<Counter> link = done.link();
    {
        TriggerAction trigger(first, second);
        trigger.setDoneLink(&link);
        trigger.start();
        EXPECT_EQ(joined(), "start first");
        QXLink* t = trigger.triggerLink();
        // Asking again returns the same link, so it can be fetched repeatedly without making
        // further ones.
        EXPECT_EQ(trigger.triggerLink(), t) << "made once";
        t->call();
        second->completeNow();
        // The second action has completed, but the trigger needs two completions and the first
        // action is still running.
        EXPECT_EQ(done.calls, 0);
        first->completeNow();
        EXPECT_EQ(done.calls, 1);
        t->call();  // twice: the second action starts twice
        EXPECT_EQ(second->starts, 2);
        log().clear();
        trigger.halt();
        EXPECT_EQ(joined(), "halt first halt second");
    }
    flushReleasedActions();
    // Leaving the block released both actions without deleting them. The flush deletes the second
    // before the first; the halts are still in the log from before.
    EXPECT_EQ(joined(), "halt first halt second delete second delete first");
}

TEST_F(CompositeTest, ATriggerWhoseLinkIsNeverCalledNeverCompletes) {
    auto* first = new TestAction("first", TestAction::kFinishInStart);
    TriggerAction trigger(first, new TestAction("second"));
    Counter done;
    const QXLinkToObj<Counter> link = done.link();
    trigger.setDoneLink(&link);
    trigger.start();
    // The first action completed inside its start, which is one completion of the two needed. The
    // second is started only through the trigger link, so it can never supply the other.
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(joined(), "start first");
}

TEST_F(CompositeTest, TriggerCanInterruptAsksTheFirstThenTheSecond) {
    const struct {
        // A trigger may be interrupted only if both of its actions allow it, as the three
        // combinations show.
        int32_t first, second, expected;
    } cases[] = {{1, 1, 1}, {0, 1, 0}, {1, 0, 0}};
    for (const auto& c : cases) {
        TriggerAction trigger(new TestAction("f", TestAction::kLater, c.first),
                              new TestAction("s", TestAction::kLater, c.second));
        EXPECT_EQ(trigger.canInterrupt(), c.expected);
    }
}

}  // namespace
