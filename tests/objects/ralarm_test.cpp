// The alarm on the virtual clock (10 ms loop turns): when it counts, when it
// completes, pause and resume, restarts, copies, the script words and the
// wrap of the tick clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/action_fixture.h"
#include "objects/ralarm.h"

using namespace actiontest;

namespace {

// Notes for each loop turn whether an alarm's remaining seconds changed or its event was raised.
// An alarm is a task of the app loop; once started, it takes one second off when 60 ticks have
// passed since its reference tick, and with none left the following tick raises "finished" and
// clears the running state. The wrap test works differently: it replaces the static clock and
// calls tick() itself, so tear-down has to restore the clock.
class RAlarmTest : public ActionFixture {
protected:
    void SetUp() override {
        ActionFixture::SetUp();
        makeApp();
    }
    void TearDown() override {
        // Without this, later tests would count on the wrap test's own counter, which the loop
        // turns do not advance.
        RAlarm::clock = ticks60;
        ActionFixture::TearDown();
    }
    // Turns until `untilMs`; notes the clock of each turn that counted a
    // second ("c<ms>") or raised "finished" ("f<ms>").
    std::string watch(RAlarm* alarm, EventCount& finished, uint32_t untilMs) {
        std::string out;
        while (milliseconds() < untilMs) {
            const uint32_t now = milliseconds();
            const int32_t before = alarm->seconds;
            const int calls = finished.count;
            turn();
            if (alarm->seconds != before) out += " c" + std::to_string(now);
            if (finished.count != calls) out += " f" + std::to_string(now);
        }
        return out;
    }
    RAlarm* makeAlarm(const char* seconds) {
        return static_cast<RAlarm*>(make("alarm", "RAlarm", {seconds}));
    }
};

TEST_F(RAlarmTest, CountsASecondAfterEachSixtyTicksThenFinishesAtTheNextTurn) {
    RAlarm* alarm = makeAlarm("3");
    EventCount finished(alarm, "finished");
    call(alarm, "start");
    EXPECT_EQ(watch(alarm, finished, 5000), " c1000 c2000 c3000 f3010");
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(alarm->running, 0);
    EXPECT_STREQ(alarm->getProperty("time"), "0");
}

TEST_F(RAlarmTest, AfterAStallATickCountsOnlyOneSecond) {
    RAlarm* alarm = makeAlarm("3");
    EventCount finished(alarm, "finished");
    call(alarm, "start");
    // The jump takes off a single second and makes 10000 the new reference, so the others follow
    // at 11000 and 12000 and nothing is caught up.
    platform::headless::advanceTime(10000);
    EXPECT_EQ(watch(alarm, finished, 13000), " c10000 c11000 c12000 f12010");
}

TEST_F(RAlarmTest, ResumingTwoSecondsAfterAPauseCountsOneSecondAtOnce) {
    RAlarm* alarm = makeAlarm("3");
    EventCount finished(alarm, "finished");
    call(alarm, "start");
    EXPECT_EQ(watch(alarm, finished, 500), "");
    call(alarm, "pause");
    EXPECT_EQ(watch(alarm, finished, 2500), "");
    // The pause leaves the reference tick at the start, so by 2500 more than 60 ticks have passed.
    // That count moves the reference to 2500, and the rest come at 3500 and 4500.
    call(alarm, "resume");
    EXPECT_EQ(watch(alarm, finished, 2510), " c2500");
    EXPECT_EQ(alarm->seconds, 2);
    EXPECT_EQ(watch(alarm, finished, 6000), " c3500 c4500 f4510");
}

TEST_F(RAlarmTest, StartWhileCountingRestartsTheCurrentSecond) {
    RAlarm* alarm = makeAlarm("2");
    EventCount finished(alarm, "finished");
    call(alarm, "start");
    EXPECT_EQ(watch(alarm, finished, 900), "");
    // The 900 ms already waited are dropped, so the first second ends at 1900 and not at 1000.
    call(alarm, "start");
    EXPECT_EQ(watch(alarm, finished, 4000), " c1900 c2900 f2910");
}

TEST_F(RAlarmTest, TheCountIsRightAcrossTheWrapOfTheTickClock) {
    static uint32_t ticks = 0;
    // The counter starts 31 ticks before it returns to 0, so 60 ticks later it reads 29, and after
    // another 60 it reads 89.
    ticks = 0xFFFFFFFFu - 30;
    RAlarm::clock = [] { return ticks; };
    RAlarm* alarm = makeAlarm("2");
    EventCount finished(alarm, "finished");
    alarm->start();
    std::vector<uint32_t> counted;
    // The limit ends the loop if the event never comes; the expected run needs about 122 calls.
    for (int i = 0; i < 200 && !finished.count; ++i) {
        const int32_t before = alarm->seconds;
        alarm->tick();
        if (alarm->seconds != before) counted.push_back(ticks);
        ++ticks;
    }
    EXPECT_EQ(counted, (std::vector<uint32_t>{29, 89})) << "60 ticks apart across the wrap";
    EXPECT_EQ(finished.count, 1);
}

TEST_F(RAlarmTest, TimeTakesOnlyCountsAboveZero) {
    RAlarm* alarm = makeAlarm("3");
    const struct {
        const char* set;
        const char* reads;
    } cases[] = {{"5", "5"}, {"0", "5"}, {"-2", "5"}, {"x", "5"}, {"1", "1"}};
    // The cases run in order on one alarm, so each refused value must leave the 5 that was set
    // first.
    for (const auto& c : cases) {
        alarm->setProperty("time", c.set);
        EXPECT_STREQ(alarm->getProperty("time"), c.reads) << c.set;
    }
}

TEST_F(RAlarmTest, AnAlarmWithoutACountFinishesAtTheNextTick) {
    // With no seconds to take off, the first turn raises the event and no count is noted.
    for (const char* words : {"0", "-4", ""}) {
        RAlarm* alarm = makeAlarm(words);
        EXPECT_EQ(alarm->seconds, 0) << words;
        EventCount finished(alarm, "finished");
        call(alarm, "start");
        EXPECT_EQ(watch(alarm, finished, milliseconds() + 20), " f" + std::to_string(milliseconds())) << words;
    }
}

TEST_F(RAlarmTest, StartingAgainAfterItRanOutFinishesAtTheNextTick) {
    RAlarm* alarm = makeAlarm("1");
    EventCount finished(alarm, "finished");
    call(alarm, "start");
    watch(alarm, finished, 2000);
    ASSERT_EQ(finished.count, 1);
    // Starting does not restore the count, which is still 0. Two turns are watched, so a second
    // raising would show as well.
    call(alarm, "start");
    EXPECT_EQ(watch(alarm, finished, 2020), " f2000");
}

TEST_F(RAlarmTest, ACopyCountsFromItsOwnConstructionWithoutALink) {
    RAlarm* alarm = makeAlarm("2");
    EventCount finished(alarm, "finished");
    call(alarm, "start");
    watch(alarm, finished, 500);
    // Copied at 500, the copy counts at 1500 and 2500, while its source is due at 1000 and 2000.
    // No script variable holds the copy, so the test deletes it.
    RAlarm* copy = static_cast<RAlarm*>(alarm->clone());
    EXPECT_EQ(copy->running, 1);
    EXPECT_EQ(copy->seconds, 2);
    EXPECT_EQ(copy->doneLink, nullptr);
    EXPECT_EQ(copy->propertyCount(), 1) << "only \"born\"";
    std::string counts;
    while (milliseconds() < 3000) {
        const uint32_t now = milliseconds();
        const int32_t before = copy->seconds;
        turn();
        if (copy->seconds != before) counts += " c" + std::to_string(now);
    }
    EXPECT_EQ(counts, " c1500 c2500");
    EXPECT_EQ(copy->running, 0) << "ran out silently";
    delete copy;

    RAlarm idle(3);
    // The running state comes from the source, so a copy of an idle alarm stays idle.
    RAlarm idleCopy(idle);
    EXPECT_EQ(idleCopy.running, 0);
}

TEST_F(RAlarmTest, DeletingAnAlarmTakesItsTaskOffTheLoop) {
    const int32_t before = app->tasks.count;
    // Construction alone adds the task, before any start. The destructor must remove it, or the
    // loop would call a deleted object.
    auto* alarm = new RAlarm(1);
    EXPECT_EQ(app->tasks.count, before + 1);
    delete alarm;
    EXPECT_EQ(app->tasks.count, before);
}

}  // namespace
