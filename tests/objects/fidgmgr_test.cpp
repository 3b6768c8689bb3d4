// The fidget manager: the ring's order and delays, pause and resume in
// either state, removal with renumbering, halting, and its script words.
#include <gtest/gtest.h>

#include <string>

#include "actions/action_fixture.h"
#include "objects/fidgmgr.h"
#include "objects/ralarm.h"

using namespace actiontest;

namespace {

// Runs a ring of actions on the virtual clock and compares their start times as text. Each entry
// waits its delay in seconds on an alarm, then starts its action; when that action completes, the
// next entry's delay begins, and after the last the ring returns to the first. run() takes an
// absolute clock time, not a duration, and leaves the log in place, so joined() also shows earlier
// starts unless a test clears the log.
class FidgetTest : public ActionFixture {
protected:
    void SetUp() override {
        ActionFixture::SetUp();
        makeApp();
    }
    // Turns until `untilMs`; each start of an entry is noted with the clock
    // as "<name>@<ms>".
    std::string run(uint32_t untilMs) {
        std::string out;
        while (milliseconds() < untilMs) {
            // Read before the turn, because the turn advances the clock.
            const uint32_t now = milliseconds();
            const size_t before = log().size();
            turn();
            for (size_t i = before; i < log().size(); ++i)
                out += (out.empty() ? "" : " ") + log()[i] + "@" + std::to_string(now);
        }
        return out;
    }
};

// The delays 2, 5, 1 and again 2 add up to 10 seconds, and the last start is at 10010: the alarm's
// extra 10 ms turn shows once and does not accumulate.
TEST_F(FidgetTest, EntriesPlayInIndexOrderEachAfterItsDelayAndTheRingStartsOver) {
    FidgetManager manager;
    manager.add(new TestAction("1", TestAction::kDirectInStart), 2);
    manager.add(new TestAction("2", TestAction::kDirectInStart), 5);
    manager.add(new TestAction("3", TestAction::kDirectInStart), 1);
    manager.start();
    EXPECT_EQ(run(10100), "start 1@2010 start 2@7010 start 3@8010 start 1@10010");
}

TEST_F(FidgetTest, EachDelayCountsFromTheEndOfTheEntryBefore) {
    FidgetManager manager;
    // Without the direct flag this action keeps playing until completeNow(), so the second entry's
    // one-second delay begins at 4000 and not at 1010.
    auto* one = new TestAction("1");
    manager.add(one, 1);
    manager.add(new TestAction("2", TestAction::kDirectInStart), 1);
    manager.start();
    EXPECT_EQ(run(4000), "start 1@1010");
    one->completeNow();  // at 4000
    EXPECT_EQ(run(6000), "start 2@5010");
}

TEST_F(FidgetTest, APauseDuringADelayKeepsTheRemainingSeconds) {
    FidgetManager manager;
    manager.add(new TestAction("1", TestAction::kDirectInStart), 5);
    manager.start();
    // Two of the five seconds are counted by 2500. The resume at 12500 counts one at once, 13500
    // and 14500 take the last two, and the action starts one turn later.
    run(2500);
    manager.pause();
    EXPECT_EQ(run(12500), "");
    manager.resume();
    EXPECT_EQ(run(16000), "start 1@14510") << "three seconds left: one at once, then two";
}

TEST_F(FidgetTest, APauseWhileAnEntryPlaysReplaysItAfterItsDelay) {
    FidgetManager manager;
    manager.add(new TestAction("1"), 1);
    manager.start();
    EXPECT_EQ(run(1500), "start 1@1010");
    manager.pause();
    EXPECT_EQ(joined(), "start 1 halt 1");
    log().clear();
    run(2000);
    // The resume begins the whole delay afresh: 2000 plus one second plus one turn gives 3010.
    manager.resume();
    EXPECT_EQ(run(4000), "start 1@3010");
}

TEST_F(FidgetTest, RemovingAnEntryRenumbersTheOnesAfterIt) {
    FidgetManager manager;
    auto* one = new TestAction("1");
    auto* two = new TestAction("2");
    auto* three = new TestAction("3", TestAction::kDirectInStart);
    manager.add(one, 1);
    manager.add(two, 1);
    manager.add(three, 1);
    manager.start();
    run(1500);  // entry 1 plays
    // Entry 3 moves to index 2, so the next add gets index 3 again. The manager owns these
    // actions, but the removed one is deleted only by the flush below.
    manager.remove(two);
    EXPECT_EQ(manager.entryAt(2)->action, three);
    EXPECT_EQ(manager.entryAt(3), nullptr);
    manager.add(new TestAction("4", TestAction::kDirectInStart), 1);
    EXPECT_EQ(manager.entryAt(3)->action->isDone(), 0);
    EXPECT_EQ(manager.lastIndex, 3);
    flushReleasedActions();
    EXPECT_EQ(joined(), "start 1 delete 2");
    log().clear();
    one->completeNow();
    EXPECT_EQ(run(3600), "start 3@2510 start 4@3510") << "the ring goes on from entry 2";
}

TEST_F(FidgetTest, RemovingTheEntryWhoseDelayCountsStopsTheRingUntilResume) {
    FidgetManager manager;
    auto* one = new TestAction("1", TestAction::kDirectInStart);
    manager.add(one, 1);
    manager.add(new TestAction("2", TestAction::kDirectInStart), 1);
    manager.start();
    run(500);
    // The alarm goes with the entry it was counting for. The action is deleted during the next
    // turn, so the pointer must not be used after that; the resume at 3000 gives the remaining
    // entry its full second.
    manager.remove(one);
    EXPECT_EQ(manager.current, nullptr);
    EXPECT_EQ(manager.alarm, nullptr);
    EXPECT_EQ(run(3000), "delete 1@500");
    manager.resume();
    EXPECT_EQ(run(4100), "start 2@4010");
}

TEST_F(FidgetTest, AfterAHaltStartPlaysNothing) {
    FidgetManager manager;
    manager.add(new TestAction("1"), 1);
    manager.add(new TestAction("2"), 1);
    manager.start();
    run(1500);
    // Halting stops the playing action and also empties the ring, which is why the later start
    // finds nothing to play.
    manager.halt();
    EXPECT_EQ(manager.entries.count, 0);
    EXPECT_EQ(manager.alarm, nullptr);
    flushReleasedActions();
    EXPECT_EQ(joined(), "start 1 halt 1 delete 2 delete 1");
    log().clear();
    manager.start();
    EXPECT_EQ(run(5000), "");
}

TEST_F(FidgetTest, ASecondStartDropsThePendingDelay) {
    FidgetManager manager;
    manager.add(new TestAction("1", TestAction::kDirectInStart), 2);
    manager.start();
    run(1500);
    const int32_t tasks = app->tasks.count;
    // One of the two seconds is already counted at 1500; this start begins both again, giving 3510
    // instead of 2010.
    manager.start();
    EXPECT_EQ(app->tasks.count, tasks) << "one alarm only";
    EXPECT_EQ(run(3600), "start 1@3510");
}

TEST_F(FidgetTest, ScriptWordsAddRemoveStartPauseResume) {
    QXScriptableObject* manager = make("f", "FidgetManager");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->clone(), nullptr);
    make("a", "TestStepAction", {"a", "direct"});
    make("b", "TestStepAction", {"b", "direct"});
    call(manager, "add", {"a", "1"});
    call(manager, "add", {"b", "2"});
    call(manager, "add", {"nobody", "1"});
    call(manager, "remove", {"ghost"});
    EXPECT_EQ(alerts(), (std::vector<std::string>{"Action name not found:  nobody", "Action name not found:  ghost"}));
    auto* fm = static_cast<FidgetManager*>(manager);
    EXPECT_EQ(fm->entries.count, 2);
    call(manager, "start");
    EXPECT_EQ(run(1500), "start a@1010");
    call(manager, "pause");
    run(3000);
    call(manager, "resume");
    EXPECT_EQ(run(4500), "start b@4010") << "one second at the resume, one more after";
    call(manager, "remove", {"a"});
    EXPECT_EQ(fm->entries.count, 1);
    EXPECT_EQ(fm->entryAt(1)->action, SOBActionAdapter::findAction("b"));
    flushReleasedActions();
    EXPECT_NE(SOBActionAdapter::findAction("a"), nullptr) << "a script entry does not own its action";
}

}  // namespace
