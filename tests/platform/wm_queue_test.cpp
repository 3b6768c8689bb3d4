// Message queue semantics: post, send, peek ranges, get, quit, translate.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/win.h"

using namespace platform;

namespace {

struct Seen {
    uint32_t message;
    WParam wParam;
    LParam lParam;
};
std::vector<Seen> g_seen;

LResult recordProc(Window w, uint32_t m, WParam wp, LParam lp) {
    g_seen.push_back({m, wp, lp});
    if (m == kMsgUser + 7) return 42;
    return defWindowProc(w, m, wp, lp);
}

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::reset();
        g_seen.clear();
        WindowClass c;
        c.name = "QueueTestClass";
        c.proc = recordProc;
        ASSERT_TRUE(registerClass(c));
        window = createWindow(0, "QueueTestClass", "t", kStylePopup, 0, 0, 100, 100, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        g_seen.clear();
    }
    void TearDown() override { headless::reset(); }
    Window window = nullptr;
};

TEST_F(QueueTest, SendCallsProcedureAtOnceAndReturnsItsResult) {
    EXPECT_EQ(sendMessage(window, kMsgUser + 7, 1, 2), 42);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].wParam, 1u);
    EXPECT_EQ(sendMessage(nullptr, kMsgUser + 7, 0, 0), 0);
}

TEST_F(QueueTest, PeekHonoursRangesAndRemoveFlag) {
    postMessage(window, kMsgUser + 1, 0, 0);
    postMessage(window, kMsgMouseMove, 0, pointLParam(3, 4));
    postMessage(window, kMsgKeyDown, kVkDelete, 0);
    Message m;
    ASSERT_TRUE(peekMessage(m, nullptr, kMsgFirstKey, kMsgLastKey, kPeekNoRemove));
    EXPECT_EQ(m.message, kMsgKeyDown);
    ASSERT_TRUE(peekMessage(m, nullptr, kMsgFirstKey, kMsgLastKey, kPeekRemove));
    EXPECT_FALSE(peekMessage(m, nullptr, kMsgFirstKey, kMsgLastKey, kPeekRemove));
    ASSERT_TRUE(peekMessage(m, nullptr, 0, 0, kPeekRemove));
    EXPECT_EQ(m.message, kMsgUser + 1);  // posting order
    ASSERT_TRUE(peekMessage(m, nullptr, 0, 0, kPeekRemove));
    EXPECT_EQ(m.message, kMsgMouseMove);
    EXPECT_EQ(lParamPoint(m.lParam), (Point{3, 4}));
    EXPECT_FALSE(peekMessage(m, nullptr, 0, 0, kPeekRemove));
}

TEST_F(QueueTest, QuitTakenByGetReportsNoMessage) {
    postQuitMessage(3);
    Message m;
    EXPECT_FALSE(getMessage(m, nullptr, 0, 0));
    EXPECT_EQ(m.message, kMsgQuit);
    EXPECT_EQ(m.wParam, 3u);
    postMessage(window, kMsgUser, 0, 0);
    EXPECT_TRUE(getMessage(m, nullptr, 0, 0));
    EXPECT_EQ(dispatchMessage(m), 0);
    EXPECT_EQ(g_seen.back().message, kMsgUser);
}

}  // namespace
