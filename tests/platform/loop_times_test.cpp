// The run loop's deadlines and alarm: how long an idle turn may sleep, and
// the alarm run at the end of a turn or from a blocking wait.
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/win.h"
#include "platform/wm_internal.h"

using namespace platform;

namespace {

int alarms = 0;
uint32_t alarmSeenAt = 0;
void countAlarm() {
    ++alarms;
    alarmSeenAt = milliseconds();
}

class LoopTimesTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::reset();
        alarms = 0;
        uint32_t ignored = 0;
        takeDeadline(ignored);
        setAlarm(0, nullptr);
    }
    void TearDown() override {
        setAlarm(0, nullptr);
        headless::reset();
    }
};

TEST_F(LoopTimesTest, AnIdleTurnSleepsUntilTheEarliestDeadlineOrTheAlarm) {
    EXPECT_EQ(waitLimit(100, 1000), 100u);
    noteDeadline(1040);
    noteDeadline(1025);  // the earliest counts
    noteDeadline(1060);
    EXPECT_EQ(waitLimit(100, 1000), 25u);
    EXPECT_EQ(waitLimit(100, 1000), 100u);  // taken with the turn
    noteDeadline(990);                      // already due: no sleep
    EXPECT_EQ(waitLimit(100, 1000), 0u);
    setAlarm(1010, countAlarm);
    noteDeadline(1050);
    EXPECT_EQ(waitLimit(100, 1000), 10u);
    // Across the clock's wrap.
    setAlarm(0, nullptr);
    noteDeadline(5);
    EXPECT_EQ(waitLimit(100, 0xFFFFFFF0u), 21u);
}

TEST_F(LoopTimesTest, TheAlarmRunsOnceWhenDueAtTheEndOfATurn) {
    headless::setTime(100);
    headless::setTurnStep(10);
    setAlarm(125, countAlarm);
    for (int i = 0; i < 5; ++i) endLoopTurn(1);
    EXPECT_EQ(alarms, 1);
    EXPECT_EQ(alarmSeenAt, 130u);  // seen with the turn that reached it
    uint32_t at = 0;
    EXPECT_FALSE(alarmTime(at));
}

TEST_F(LoopTimesTest, ABlockingWaitMovesTheVirtualClockToTheAlarm) {
    headless::setTime(50);
    setAlarm(4000, countAlarm);
    headless::injectClose(9000);  // later than the alarm
    backend().waitForInput();
    EXPECT_EQ(alarms, 1);
    EXPECT_EQ(milliseconds(), 4000u);
    EXPECT_EQ(headless::pendingInputCount(), 1u);  // the close still waits
}

}  // namespace
