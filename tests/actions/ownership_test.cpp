// Who frees what when scripts drop the variables of actions that a runner
// still holds, and when runners go while their actions run (run under the
// address sanitizer: a runner must never touch a deleted action, nor an
// action a deleted runner).
#include <gtest/gtest.h>

#include "actions/action_fixture.h"
#include "actions/actionqueue.h"
#include "actions/compositeaction.h"
#include "objects/fidgmgr.h"

using namespace actiontest;

namespace {

// Follows actions through a shared text log in which the test actions write their starts, halts
// and deletions, so each expected string fixes both the events and their order. Script variables
// and runners hold the same action, and dropping one holder must not delete what another still
// uses. Letting go of an action in use only releases it, and flushReleasedActions does the
// deletion. Tests therefore compare the log before and after the flush.
class OwnershipTest : public ActionFixture {};

TEST_F(OwnershipTest, AQueuedScriptActionDroppedMidRunRunsOnAndIsReleasedAfter) {
    QXScriptableObject* q = make("q", "ActionQueue");
    QXScriptableObject* a = make("a", "TestStepAction", {"a"});
    QXScriptableObject* b = make("b", "TestStepAction", {"b"});
    EventCount finished(q, "finished");
    call(q, "addToBack", {"a"});
    call(q, "addToBack", {"b"});
    call(q, "start");
    // The raw pointers are fetched before the drops, because actionOf goes through the script
    // object and that is gone afterwards.
    auto* runningA = static_cast<TestAction*>(actionOf(a));
    auto* waitingB = static_cast<TestAction*>(actionOf(b));
    drop(a);  // running
    drop(b);  // waiting
    EXPECT_EQ(joined(), "start a") << "neither is deleted while the queue holds it";
    runningA->completeNow();
    EXPECT_EQ(joined(), "start a start b");
    // The queue was the last holder, so moving on to b releases a. It is not deleted inside its
    // own completion call.
    EXPECT_TRUE(isReleased(runningA));
    waitingB->finishNow();
    EXPECT_EQ(finished.count, 1);
    flushReleasedActions();
    // Deletion runs from the latest release back: a was released first and b second, yet b is
    // deleted first.
    EXPECT_EQ(joined(), "start a start b delete b delete a");
}

TEST_F(OwnershipTest, AHeldActionWhoseQueueIsHaltedIsReleasedByTheHalt) {
    QXScriptableObject* q = make("q", "ActionQueue");
    make("a", "TestStepAction", {"a"});
    make("b", "TestStepAction", {"b"});
    call(q, "addToBack", {"a"});
    call(q, "addToBack", {"b"});
    call(q, "start");
    drop(theHeap.objectNamed("a"));
    drop(theHeap.objectNamed("b"));
    call(q, "halt");
    flushReleasedActions();
    // The halt reaches b although it never started, and both actions are released by it because
    // the queue held them last.
    EXPECT_EQ(joined(), "start a halt a halt b delete b delete a");
}

TEST_F(OwnershipTest, AQueueDestroyedWhileItsActionRunsIsNeverCalledBack) {
    QXScriptableObject* q = make("q", "ActionQueue");
    QXScriptableObject* a = make("a", "TestStepAction", {"a"});
    make("b", "TestStepAction", {"b"});
    call(q, "addToBack", {"a"});
    call(q, "addToBack", {"b"});
    call(q, "start");
    drop(q);
    // Variable a still holds the action, so completing it is valid after its queue has gone. The
    // log gains no start of b, which shows that the completion found no queue to advance.
    static_cast<TestAction*>(actionOf(a))->completeNow();
    EXPECT_EQ(joined(), "start a");
    drop(a);  // no runner holds it now: deleted at once
    EXPECT_EQ(joined(), "start a delete a");
}

TEST_F(OwnershipTest, ADroppedActionIsReleasedWhenItsDestroyedQueueLetsGo) {
    QXScriptableObject* q = make("q", "ActionQueue");
    QXScriptableObject* a = make("a", "TestStepAction", {"a"});
    call(q, "addToBack", {"a"});
    call(q, "start");
    Action* running = actionOf(a);
    drop(a);
    drop(q);
    // The queue lets go last, so its destruction releases the action. The pointer was saved before
    // the drop, because the script object can no longer be asked for it.
    EXPECT_TRUE(isReleased(running));
    flushReleasedActions();
    EXPECT_EQ(joined(), "start a delete a");
}

TEST_F(OwnershipTest, AGameQueueGoneBeforeItsDelayRunsOut) {
    makeApp();
    auto* queue = new ActionQueue(1);
    queue->addToBack(new DelayAction(1));
    queue->addToBack(new TestAction("after"));
    queue->start();
    delete queue;
    turns(300);  // the delay is released and deleted at the next idle turn
    // The waiting action is deleted without ever starting. The many turns would give the delay
    // time to run out and call the dead queue if it were still linked.
    EXPECT_EQ(joined(), "delete after");
}

TEST_F(OwnershipTest, ACompositeChildDroppedByTheScriptGoesWithTheComposite) {
    QXScriptableObject* c = make("c", "CompositeAction");
    QXScriptableObject* a = make("a", "TestStepAction", {"a"});
    call(c, "add", {"a"});
    Action* child = actionOf(a);
    drop(a);
    call(c, "start");
    static_cast<TestAction*>(child)->completeNow();
    // Completion does not end the composite's hold on its child. The child is released only when
    // the composite itself is dropped.
    EXPECT_EQ(joined(), "start a");
    drop(c);
    flushReleasedActions();
    EXPECT_EQ(joined(), "start a delete a");
}

TEST_F(OwnershipTest, RunnersGoneWhileTheirActionsRunAreNeverCalledBack) {
    QXScriptableObject* c = make("c", "CompositeAction");
    QXScriptableObject* a = make("a", "TestStepAction", {"a"});
    call(c, "add", {"a"});
    call(c, "start");
    drop(c);
    static_cast<TestAction*>(actionOf(a))->completeNow();

    auto* first = new TestAction("first");
    auto* trigger = new TriggerAction(first, new TestAction("second"));
    trigger->start();
    delete trigger;
    // Deleting the trigger releases both actions. The call on first must come before the flush,
    // and it must not start second, which appears in the log only as deleted.
    first->completeNow();  // released, still valid until the flush
    flushReleasedActions();
    EXPECT_EQ(joined(), "start a start first delete second delete first");
}

TEST_F(OwnershipTest, AFidgetEntryAddedByScriptThenBothVariablesDropped) {
    for (bool actionFirst : {true, false}) {
        // The expected strings cover one pass only, so the text of the first drop order must not
        // carry over into the second.
        log().clear();
        QXScriptableObject* f = make("f", "FidgetManager");
        QXScriptableObject* a = make("a", "TestStepAction", {"a"});
        call(f, "add", {"a", "1"});
        if (actionFirst) {
            drop(a);
            EXPECT_EQ(joined(), "") << "the entry still holds it";
            drop(f);
        } else {
            drop(f);
            EXPECT_EQ(joined(), "");
            drop(a);
        }
        flushReleasedActions();
        EXPECT_EQ(joined(), "delete a") << actionFirst;
    }
}

TEST_F(OwnershipTest, AFidgetEntryDroppedByTheScriptWhilePlayingPlaysOn) {
    makeApp();
    QXScriptableObject* f = make("f", "FidgetManager");
    QXScriptableObject* a = make("a", "TestStepAction", {"a"});
    call(f, "add", {"a", "1"});
    call(f, "start");
    turnsUntil(1500);
    auto* playing = static_cast<TestAction*>(actionOf(a));
    drop(a);
    // The pointer was taken before the drop and stays valid because the manager's entry still
    // holds the action. Completing it lets the manager start the same action again, hence two
    // starts in the log.
    playing->completeNow();  // the ring goes on
    turnsUntil(3000);
    EXPECT_EQ(joined(), "start a start a");
    drop(f);
    flushReleasedActions();
    // The second start is still running when the manager goes, so the action is halted first and
    // deleted at the flush.
    EXPECT_EQ(joined(), "start a start a halt a delete a");
}

TEST_F(OwnershipTest, ATriggerActionReleasesBothOfItsActions) {
    QXScriptableObject* a = make("a", "TestStepAction", {"a"});
    Action* first = actionOf(a);
    {
        // The inner block ends the trigger's life before the flush. Inside it the trigger alone
        // keeps first alive once variable a is dropped.
        TriggerAction trigger(first, new TestAction("second"));
        drop(a);
        EXPECT_EQ(joined(), "");
    }
    flushReleasedActions();
    EXPECT_EQ(joined(), "delete second delete a");
}

TEST_F(OwnershipTest, AScriptQueueStartedTwiceKeepsItsRunningAction) {
    QXScriptableObject* q = make("q", "ActionQueue");
    QXScriptableObject* a = make("a", "TestStepAction", {"a"});
    make("b", "TestStepAction", {"b"});
    call(q, "addToBack", {"a"});
    call(q, "addToBack", {"b"});
    call(q, "start");
    call(q, "start");
    // The second start must neither restart a nor skip to b. Only the completion below moves the
    // queue on.
    EXPECT_EQ(joined(), "start a");
    static_cast<TestAction*>(actionOf(a))->completeNow();
    EXPECT_EQ(joined(), "start a start b");
    EXPECT_NE(actionOf(a), nullptr);
}

// The scene's queue and a script composite both hold one script action.
TEST_F(OwnershipTest, AnOwningRunnerLeavesTheReleaseToTheLastHolder) {
    ActionQueue queue(1);
    QXScriptableObject* c = make("c", "CompositeAction");
    QXScriptableObject* a = make("a", "TestStepAction", {"a", "finish"});
    // The queue gets the same action that the composite adds by name on the next line, so there
    // are two holders of one object rather than two copies.
    queue.addToBack(SOBActionAdapter::findAction("a"));
    call(c, "add", {"a"});
    queue.start();
    flushReleasedActions();
    EXPECT_EQ(joined(), "start a") << "the composite still holds it";
    EXPECT_NE(actionOf(a), nullptr);
    drop(c);
    // The script object a was never dropped, yet its action pointer is now null. Having been run
    // by the owning queue, the action is no longer kept by the script variable alone.
    EXPECT_EQ(actionOf(a), nullptr) << "released by the last holder";
    flushReleasedActions();
    EXPECT_EQ(joined(), "start a delete a");
}

}  // namespace
