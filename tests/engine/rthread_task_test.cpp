// The scheduler as an idle task of the application's run loop, on the
// headless clock.
#include <gtest/gtest.h>

#include "engine/rthread.h"
#include "engine/support/script_driver.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxcolor.h"
#include "platform/backend.h"
#include "platform/headless.h"

using scripttest::ScriptDriver;

TEST(RthreadTaskTest, SchedulerTaskStepsTheThreadEachTurnOfTheLoop) {
    platform::headless::reset();
    auto realClock = YThread::clock;
    {
        QXApp app(kAppStylePopup, nullptr, nullptr);
        {
            ScriptDriver d;
            YThread::clock = realClock;  // ticks of the headless clock
            d.run("say a\npause 1\nsay b\n");
            ASSERT_NE(YThread::scheduler, nullptr);
            EXPECT_TRUE(app.tasks.contains(YThread::scheduler));
            platform::takeWorkNote();
            app.turn();
            EXPECT_EQ(d.sayText(), "a");
            app.turn();  // the pause starts
            int turns = 0;
            while (d.sayLines().size() < 2 && turns < 100) {
                platform::headless::advanceTime(100);
                app.turn();
                ++turns;
            }
            EXPECT_EQ(d.sayText(), "a|b");
            EXPECT_GE(turns, 10);
            EXPECT_LE(turns, 12);
        }
        // The last thread took its task with it.
        EXPECT_EQ(YThread::scheduler, nullptr);
        EXPECT_EQ(app.tasks.count, 0);
    }
    platform::headless::reset();
}

TEST(RthreadTaskTest, AStepNotesWorkSoTheLoopDoesNotWait) {
    ScriptDriver d;
    d.run("say a\nwait\n");
    platform::takeWorkNote();
    d.turn();
    EXPECT_TRUE(platform::takeWorkNote());  // the thread can step on
    d.turn();                                // "wait"
    d.turn();
    EXPECT_FALSE(platform::takeWorkNote());  // waiting: nothing to do
}
