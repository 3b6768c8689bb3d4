// Termination signals become a request that the main thread serves at its
// next look at the message queue; a second signal ends the process at once.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/headless.h"
#include "platform/signals.h"
#include "platform/win.h"

using namespace platform;

namespace {

int served = 0;
bool acceptRequest = true;

bool onRequest() {
    ++served;
    return acceptRequest;
}

class SignalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::reset();
        served = 0;
        acceptRequest = true;
    }
    void TearDown() override { releaseTerminationSignals(); }
};

TEST_F(SignalsTest, EachSignalIsServedOnceAtTheNextLookAtTheQueue) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        catchTerminationSignals(onRequest);
        served = 0;
        Message m;
        EXPECT_FALSE(peekMessage(m, nullptr, 0, 0, kPeekRemove));
        EXPECT_EQ(served, 0);
        ASSERT_EQ(raise(sig), 0);  // the process goes on
        EXPECT_EQ(served, 0);      // nothing runs inside the handler
        peekMessage(m, nullptr, 0, 0, kPeekRemove);
        EXPECT_EQ(served, 1);
        peekMessage(m, nullptr, 0, 0, kPeekRemove);
        EXPECT_EQ(served, 1);
        releaseTerminationSignals();
    }
}

TEST_F(SignalsTest, ARequestNotYetTakenIsAskedAgain) {
    catchTerminationSignals(onRequest);
    acceptRequest = false;
    ASSERT_EQ(raise(SIGTERM), 0);
    Message m;
    peekMessage(m, nullptr, 0, 0, kPeekRemove);
    peekMessage(m, nullptr, 0, 0, kPeekRemove);
    EXPECT_EQ(served, 2);
    acceptRequest = true;
    peekMessage(m, nullptr, 0, 0, kPeekRemove);
    peekMessage(m, nullptr, 0, 0, kPeekRemove);
    EXPECT_EQ(served, 3);
}

TEST_F(SignalsTest, ASecondSignalEndsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            catchTerminationSignals(onRequest);
            raise(SIGTERM);
            Message m;
            peekMessage(m, nullptr, 0, 0, kPeekRemove);  // served: the shut-down runs
            raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGINT), "");
}

}  // namespace
