/*
 * Checks the event, thread and lock wrappers, first alone and then between running threads. An
 * Event is a signal that one successful wait uses up. The hand-over test passes a plain variable
 * back and forth under two events, and the last test has two threads count under one Lock.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

using namespace platform;

TEST(ThreadEventTest, AutoResetConsumesOneSignal) {
    Event e(true);
    EXPECT_TRUE(e.wait(0));
    EXPECT_FALSE(e.wait(0));  // the wait reset it
    e.set();
    e.set();                  // setting twice is one signal
    EXPECT_TRUE(e.wait(0));
    EXPECT_FALSE(e.wait(0));
    e.set();
    e.reset();
    EXPECT_FALSE(e.wait(0));
}

TEST(ThreadEventTest, WaitTimesOutWithoutSignal) {
    Event e;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(e.wait(20));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(19));
}

// The hand-over the cached-file workers use: one step per go, a done per step.
TEST(ThreadEventTest, PingPongHandOverBetweenThreads) {
    // done starts set so that the main thread goes first. The strict alternation is what protects
    // state, which has no lock.
    Event go, done(true);
    int state = 0;
    std::vector<int> seen;
    Thread worker([&] {
        for (;;) {
            go.wait();
            if (state == 9) {
                done.set();
                return;
            }
            state += 1;  // the worker's step
            done.set();
        }
    });
    // Each round doubles and the worker adds one: 0 gives 0 then 1, 1 gives 2 then 3, and so on.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(done.wait(5000));
        seen.push_back(state);
        state = state * 2;  // the main thread's step
        go.set();
    }
    // The worker's fifth step must finish before state is overwritten with the stop value.
    ASSERT_TRUE(done.wait(5000));
    state = 9;
    go.set();
    worker.join();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 3, 7, 15}));
    EXPECT_FALSE(worker.running());
}

TEST(ThreadEventTest, ThreadStartsOnceAndLockSerialises) {
    Lock lock;
    long counter = 0;
    std::atomic<int> started{0};
    auto body = [&] {
        ++started;
        for (int i = 0; i < 10000; ++i) {
            LockGuard g(lock);
            ++counter;
        }
    };
    Thread a, b;
    ASSERT_TRUE(a.start(body));
    EXPECT_FALSE(a.start(body));  // already running
    ASSERT_TRUE(b.start(body));
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
    // The refused second start did not run the body.
    EXPECT_EQ(started.load(), 2);
    EXPECT_FALSE(a.start(nullptr));
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}
