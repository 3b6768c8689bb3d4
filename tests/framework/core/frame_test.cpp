// The frame window procedure: key codes delivered to the active child
// window, key-up pairing, mouse forwarding and activation.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/app_fixture.h"
#include "framework/core/qxapp.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxwindow.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "framework/media/qxcanvas.h"

namespace hl = platform::headless;
using namespace platform;

namespace {

// Records the framework key code of every key-down and key-up the child
// window receives, and the points of its mouse presses.
struct KeySink {
    // Codes are kept in arrival order, so auto-repeat shows up as repeated entries in `downs`.
    std::vector<int> downs, ups;
    std::vector<QXPoint> presses;
    int closes = 0;
    int deactivations = 0;
    // The links pass no argument, so each handler asks the framework for the event being
    // delivered.
    void down() { downs.push_back(currentEventChar()); }
    void up() { ups.push_back(currentEventChar()); }
    void press() { presses.push_back(currentEventPoint()); }
    void close() { ++closes; }
    void deactivated() { ++deactivations; }
};

// The application gets focus before the child exists, so showing the child makes it the active
// window and key and mouse messages have a receiver. Tests drive the frame in two ways: injected
// input, which needs settle() before results can be checked, or sendMessage, which has run the
// window procedure by the time it returns.
class FrameTest : public qxtest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        hl::injectFocus(true);
        settle();
        child = new QXWindow(QXRect{50, 40, 250, 200}, 0, 1);
        // These links go out of scope when SetUp returns, so the child must hold copies, not these
        // addresses. `sink` is a fixture member because the copies keep pointing at it.
        QXLinkToObj<KeySink> down(&sink, &KeySink::down), up(&sink, &KeySink::up), press(&sink, &KeySink::press),
            close(&sink, &KeySink::close), deact(&sink, &KeySink::deactivated);
        child->setKeyDownLink(&down);
        child->setKeyUpLink(&up);
        child->setMouseDownLink(&press);
        child->setCloseLink(&close);
        child->setDeactivatedLink(&deact);
        child->show();
        settle();
    }
    void TearDown() override {
        // The child goes first, while the application it belongs to and the sink its links point
        // at still exist.
        delete child;
        child = nullptr;
        AppFixture::TearDown();
    }
    // Runs turns until injected input and posted messages are handled.
    void settle() {
        // At least one turn runs. The peek leaves its message queued for the next turn to
        // dispatch, and the limit of 50 ends the loop even if messages keep producing new ones.
        for (int i = 0; i < 50; ++i) {
            app->turn();
            Message m;
            if (hl::pendingInputCount() == 0 && !peekMessage(m, nullptr, 0, 0, kPeekNoRemove)) break;
        }
    }

    void logSuspension();

    // Owned by the fixture: made in SetUp and deleted in TearDown.
    QXWindow* child = nullptr;
    KeySink sink;
    std::vector<std::string> log;
    // Members instead of locals, because the links installed by logSuspension() still point at
    // them after it has returned.
    qxtest::Recorder suspendSlot{"suspend", &log}, resumeSlot{"resume", &log};
};

// One key action of a case.
struct KeyStep {
    int vk;
    bool down;
};

// Steps to inject and the codes expected from them. Downs and ups are compared as two separate
// lists, so the order of a down relative to an up is not checked.
struct KeyCase {
    const char* name;
    // Set explicitly by every case, so that none depends on the toggle state it starts with.
    bool numLock;
    std::vector<KeyStep> steps;
    std::vector<int> downs;
    std::vector<int> ups;
};

class FrameKeyTest : public FrameTest, public ::testing::WithParamInterface<KeyCase> {};

}  // namespace

TEST_P(FrameKeyTest, DeliversFrameworkCodes) {
    const KeyCase& c = GetParam();
    // Keys reach only an active child, so stop here instead of reporting every code as missing.
    ASSERT_EQ(::activeWindow, child);
    ASSERT_EQ(child->activatedRun, 1);
    hl::setKeyToggled(kVkNumLock, c.numLock);
    for (const KeyStep& s : c.steps) {
        // Handling each step before injecting the next means a modifier pressed earlier is already
        // down when the following key is translated.
        hl::injectKey(s.vk, s.down);
        settle();
    }
    EXPECT_EQ(sink.downs, c.downs);
    EXPECT_EQ(sink.ups, c.ups);
}

// Printable keys give their character, shifted or not. Control with a letter or bracket gives the
// ASCII control character: Q is 0x51, and 0x51 & 0x1F is 0x11. Backspace, Tab, Enter and Escape
// give their ASCII code with 0x80 added, so Escape (0x9B) stays distinct from Control and bracket
// (0x1B). Shift and Control alone deliver nothing. HeldLetter expects one down per repeat but a
// single up, and Overlapping expects each release to carry its own key's code.
INSTANTIATE_TEST_SUITE_P(
    Keys, FrameKeyTest,
    ::testing::Values(
        KeyCase{"Delete", false, {{kVkDelete, true}, {kVkDelete, false}}, {0xAE}, {0xAE}},
        KeyCase{"Escape", false, {{kVkEscape, true}, {kVkEscape, false}}, {0x9B}, {0x9B}},
        KeyCase{"CtrlBracket",
                false,
                {{kVkControl, true}, {kVkOem4, true}, {kVkOem4, false}, {kVkControl, false}},
                {0x1B},
                {0x1B}},
        KeyCase{"HeldLetter",
                false,
                {{kVkA, true}, {kVkA, true}, {kVkA, true}, {kVkA, false}},
                {'a', 'a', 'a'},
                {'a'}},
        KeyCase{"ShiftAlone", false, {{kVkShift, true}, {kVkShift, false}}, {}, {}},
        KeyCase{"ShiftLetter",
                false,
                {{kVkShift, true}, {kVkA, true}, {kVkA, false}, {kVkShift, false}},
                {'A'},
                {'A'}},
        KeyCase{"Pause", false, {{kVkPause, true}, {kVkPause, false}}, {0x93}, {0x93}},
        KeyCase{"Enter", false, {{kVkReturn, true}, {kVkReturn, false}}, {0x8D}, {0x8D}},
        KeyCase{"Backspace", false, {{kVkBack, true}, {kVkBack, false}}, {0x88}, {0x88}},
        KeyCase{"Tab", false, {{kVkTab, true}, {kVkTab, false}}, {0x89}, {0x89}},
        KeyCase{"F1", false, {{kVkF1, true}, {kVkF1, false}}, {0xB0}, {0xB0}},
        KeyCase{"F12", false, {{kVkF12, true}, {kVkF12, false}}, {0xBB}, {0xBB}},
        KeyCase{"Left", false, {{kVkLeft, true}, {kVkLeft, false}}, {0xA5}, {0xA5}},
        KeyCase{"CtrlQ",
                false,
                {{kVkControl, true}, {kVkA + 16, true}, {kVkA + 16, false}, {kVkControl, false}},
                {0x11},
                {0x11}},
        KeyCase{"KeypadDigitNumLock", true, {{kVkNumpad0 + 7, true}, {kVkNumpad0 + 7, false}}, {'7'}, {'7'}},
        // Without Num Lock the keypad 7 is the Home key.
        KeyCase{"KeypadNoNumLock", false, {{kVkNumpad0 + 7, true}, {kVkNumpad0 + 7, false}}, {0xA4}, {0xA4}},
        KeyCase{"LeftShiftVirtualKey", false, {{kVkLeftShift, true}, {kVkLeftShift, false}}, {}, {}},
        KeyCase{"Windows", false, {{kVkLeftWin, true}, {kVkLeftWin, false}}, {0x5B}, {0x5B}},
        KeyCase{"Overlapping",
                false,
                {{kVkA, true}, {kVkA + 1, true}, {kVkA, false}, {kVkA + 1, false}},
                {'a', 'b'},
                {'a', 'b'}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Sending the message straight to the frame skips the key-down, so there is no earlier press to
// pair the release with and the child must not hear of it.
TEST_F(FrameTest, FrameKeyUpWithoutDownChangesNothing) {
    sendMessage(app->frameWindow, kMsgKeyUp, kVkA, keyLParam(30, 1, kKeyReleasing | kKeyWasDown));
    EXPECT_TRUE(sink.ups.empty());
}

// Hiding the only child leaves no active window. The keys must then be dropped, not sent to the
// hidden child whose links are still set.
TEST_F(FrameTest, FrameKeysNeedAnActivatedChild) {
    child->hide();
    settle();
    ASSERT_EQ(::activeWindow, nullptr);
    hl::injectKey(kVkDelete, true);
    hl::injectKey(kVkDelete, false);
    settle();
    EXPECT_TRUE(sink.downs.empty());
    EXPECT_TRUE(sink.ups.empty());
}

// The combination is consumed by the frame: the child's close link runs once and neither Control
// nor F4 arrives as a key-down. The link only counts, so the child still exists for TearDown to
// delete.
TEST_F(FrameTest, FrameControlF4ClosesTheChild) {
    hl::injectKey(kVkControl, true);
    hl::injectKey(kVkF4, true);
    hl::injectKey(kVkF4, false);
    hl::injectKey(kVkControl, false);
    settle();
    EXPECT_EQ(sink.closes, 1);
    EXPECT_TRUE(sink.downs.empty());
}

// The point is given in the frame's client area and the child starts at (50, 40), so (60, 45) must
// arrive as (10, 5).
TEST_F(FrameTest, FrameForwardsClientMouseInChildCoordinates) {
    ASSERT_EQ(app->active, 1);
    postMessage(app->frameWindow, kMsgLButtonDown, kMouseLeft, pointLParam(60, 45));
    settle();
    ASSERT_EQ(sink.presses.size(), 1u);
    EXPECT_EQ(sink.presses[0].x, 60 - 50);
    EXPECT_EQ(sink.presses[0].y, 45 - 40);
}

// Uses the same point that reaches the child when the application is active, so only the missing
// focus can explain an empty list.
TEST_F(FrameTest, FrameDoesNotForwardMouseWhileInactive) {
    hl::injectFocus(false);
    settle();
    ASSERT_EQ(app->active, 0);
    sendMessage(app->frameWindow, kMsgLButtonDown, kMouseLeft, pointLParam(60, 45));
    EXPECT_TRUE(sink.presses.empty());
}

TEST_F(FrameTest, FrameDeactivationDeactivatesTheChild) {
    hl::injectFocus(false);
    settle();
    EXPECT_EQ(sink.deactivations, 1);
    EXPECT_EQ(child->activatedRun, 0);
    EXPECT_EQ(app->blocking, 1);
    // A blocked application waits inside turn() until it is activated. The focus event therefore
    // has to be scheduled before that call, 10 ms ahead, or nothing would end the wait.
    hl::injectFocus(true, platform::milliseconds() + 10);
    app->turn();  // waits for the activation
    settle();
    EXPECT_EQ(app->active, 1);
    EXPECT_EQ(child->activatedRun, 1);
}

// A maximize command during a modal child must run neither link, neither the maximize one nor the
// suspend one that could come before it.
TEST_F(FrameTest, FrameSystemCommandIgnoredWhileModal) {
    std::vector<std::string> log;
    qxtest::Recorder sus("suspend", &log), max("maximize", &log);
    QXLinkToObj<qxtest::Recorder> a(&sus, &qxtest::Recorder::hit), b(&max, &qxtest::Recorder::hit);
    app->setSuspendLink(&a);
    app->setMaximizeLink(&b);
    child->beginModal();
    sendMessage(app->frameWindow, kMsgSysCommand, kScMaximize, 0);
    EXPECT_TRUE(log.empty());
    sendMessage(app->frameWindow, kMsgSysCommand, kScNextWindow, 0);
    EXPECT_TRUE(log.empty());  // task switching is let through, without suspending
}

// With no link of the test's own, closing clears `running` and the end-of-session query is
// answered with 1. `running` is then set again so that each query starts from a live application.
// The recorder installed last does not stop the application, so the query is answered with 0,
// which refuses the end of the session.
TEST_F(FrameTest, FrameCloseMessageCallsTheCloseSlot) {
    sendMessage(app->frameWindow, kMsgClose, 0, 0);
    EXPECT_EQ(app->running, 0);
    app->running = 1;
    EXPECT_EQ(sendMessage(app->frameWindow, kMsgQueryEndSession, 0, 0), 1);
    qxtest::Recorder keep;
    QXLinkToObj<qxtest::Recorder> k(&keep, &qxtest::Recorder::hit);
    app->setCloseLink(&k);
    app->running = 1;
    EXPECT_EQ(sendMessage(app->frameWindow, kMsgQueryEndSession, 0, 0), 0);
}

// Calls the translation directly, so no application or window is needed. Function keys are
// consecutive: F1 is 0xB0, F12 is 0xB0 + 11 = 0xBB and F24 is 0xB0 + 23 = 0xC7. A failing row
// prints its virtual key.
TEST(FrameKeyCodeTest, CodesOfKeysWithoutCharacters) {
    const struct {
        int vk;
        int code;
    } table[] = {{kVkPageUp, 0xA1}, {kVkDown, 0xA8}, {kVkInsert, 0xAD}, {kVkDelete, 0xAE}, {kVkHelp, 0xAF},
                 {kVkClear, 0x8C},  {kVkPause, 0x93}, {kVkF1, 0xB0},     {kVkF12, 0xBB},    {kVkF24, 0xC7},
                 {kVkShift, 0x10},  {0x5B, 0x5B},     {kVkNumLock, 0x90}};
    for (const auto& row : table) EXPECT_EQ(frameworkKeyCode(row.vk), row.code) << row.vk;
}

TEST_F(FrameTest, FrameCursorOverClientIsTheActiveChildsCursor) {
    QXCursor wait(-2, nullptr);
    child->canvas->setCursor(&wait);
    sendMessage(app->frameWindow, kMsgSetCursor, reinterpret_cast<WParam>(app->frameWindow),
                hitLParam(kHitClient, kMsgMouseMove));
    EXPECT_EQ(hl::currentCursorNumber(), kCursorWait);
    // With no cursor on the canvas the frame falls back to the arrow. Clearing it also detaches
    // `wait` from the canvas before this local goes out of scope.
    child->canvas->setCursor(nullptr);
    sendMessage(app->frameWindow, kMsgSetCursor, reinterpret_cast<WParam>(app->frameWindow),
                hitLParam(kHitClient, kMsgMouseMove));
    EXPECT_EQ(hl::currentCursorNumber(), kCursorArrow);
}

// With the child hidden, the frame's background must cover the screen from near the top left to
// the very last pixel. Rows are `pitch` apart, which need not equal the width, so pixel (5, 5) is
// at 5 * pitch + 5.
TEST_F(FrameTest, FramePaintsItsBackgroundOutsideTheChild) {
    child->hide();
    settle();
    const QXColor entry = QXColor::fromIndex(7);
    app->setBackgroundColor(&entry);
    settle();
    const ScreenBuffer screen = screenBuffer();
    ASSERT_NE(screen.pixels, nullptr);
    EXPECT_EQ(screen.pixels[5 * screen.pitch + 5], 7);
    EXPECT_EQ(screen.pixels[(screen.height - 1) * screen.pitch + screen.width - 1], 7);
}

// The key press alone suspends. Losing the focus must close that suspension before reporting the
// deactivation, so the resume slot comes ahead of the deactivate slot.
TEST_F(FrameTest, FrameAltTabSuspendsThenDeactivates) {
    std::vector<std::string> log;
    qxtest::Recorder sus("suspend", &log), res("resume", &log), deact("deactivate", &log);
    QXLinkToObj<qxtest::Recorder> a(&sus, &qxtest::Recorder::hit), b(&res, &qxtest::Recorder::hit),
        c(&deact, &qxtest::Recorder::hit);
    app->setSuspendLink(&a);
    app->setResumeLink(&b);
    app->setDeactivateLink(&c);
    hl::injectKey(kVkAlt, true);
    hl::injectKey(kVkTab, true);
    settle();
    EXPECT_EQ(log, std::vector<std::string>{"suspend"});
    EXPECT_EQ(app->suspended, 1);
    hl::injectFocus(false);
    settle();
    EXPECT_EQ(log, (std::vector<std::string>{"suspend", "resume", "deactivate"}));
    EXPECT_EQ(app->blocking, 1);
    EXPECT_TRUE(sink.downs.empty());  // nothing of it reached the child
}

// ---------------------------------------------------------------- suspension

namespace {

// One message sent to the frame, the slots it should run in order, and whether the suspension is
// still open afterwards.
struct SuspendCase {
    const char* name;
    bool modal;
    uint32_t message;
    WParam wParam;
    LParam lParam;
    std::vector<std::string> log;
    int32_t suspendedAfter;
};

class FrameSuspendTest : public FrameTest, public ::testing::WithParamInterface<SuspendCase> {};

}  // namespace

// Logs the suspend and resume slots into `log`.
void FrameTest::logSuspension() {
    QXLinkToObj<qxtest::Recorder> a(&suspendSlot, &qxtest::Recorder::hit), b(&resumeSlot, &qxtest::Recorder::hit);
    app->setSuspendLink(&a);
    app->setResumeLink(&b);
}

namespace {

}  // namespace

TEST_P(FrameSuspendTest, ModalLoopsSuspendAndResumeOnce) {
    const SuspendCase& c = GetParam();
    logSuspension();
    if (c.modal) child->beginModal();
    sendMessage(app->frameWindow, c.message, c.wParam, c.lParam);
    // Repeating the message adds no second suspend.
    if (c.suspendedAfter) sendMessage(app->frameWindow, c.message, c.wParam, c.lParam);
    // Only cases that stay suspended were sent twice. A title click ends its own suspension, so
    // repeating it would correctly log a second pair.
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(app->suspended, c.suspendedAfter);
}

// A title click suspends and resumes within the one message, unless a modal child blocks it.
// Cancel mode and Alt+Tab leave the suspension open for a later event to end.
INSTANTIATE_TEST_SUITE_P(
    Messages, FrameSuspendTest,
    ::testing::Values(
        SuspendCase{"TitleClick", false, kMsgNcLButtonDown, kHitCaption, pointLParam(5, 5), {"suspend", "resume"}, 0},
        SuspendCase{"TitleClickWhileModal", true, kMsgNcLButtonDown, kHitCaption, pointLParam(5, 5), {}, 0},
        SuspendCase{"CancelMode", false, kMsgCancelMode, 0, 0, {"suspend"}, 1},
        SuspendCase{"AltTab", false, kMsgSysKeyDown, kVkTab, keyLParam(15, 1, kKeyAltDown), {"suspend"}, 1},
        SuspendCase{"AltOtherKey", false, kMsgSysKeyDown, kVkA, keyLParam(30, 1, kKeyAltDown), {}, 0},
        SuspendCase{"TaskSwitchCommand", false, kMsgSysCommand, kScNextWindow, 0, {}, 0}),
    [](const ::testing::TestParamInfo<SuspendCase>& info) { return std::string(info.param.name); });

// The suspension is opened by cancel mode, not by an Alt key-down, yet releasing Alt still ends
// it.
TEST_F(FrameTest, FrameAltReleaseEndsTheSuspension) {
    logSuspension();
    sendMessage(app->frameWindow, kMsgCancelMode, 0, 0);
    sendMessage(app->frameWindow, kMsgKeyUp, kVkA, keyLParam(30, 1, kKeyReleasing | kKeyWasDown));
    EXPECT_EQ(app->suspended, 1);  // only Alt ends it
    sendMessage(app->frameWindow, kMsgSysKeyUp, kVkAlt, keyLParam(56, 1, kKeyReleasing | kKeyWasDown));
    EXPECT_EQ(log, (std::vector<std::string>{"suspend", "resume"}));
    EXPECT_EQ(app->suspended, 0);
}

// ---------------------------------------------------------------- position

namespace {

// Built on the base fixture because each test creates its own application with the style it needs.
// Tests declared with TEST_F here must not call GetParam().
class FramePositionTest : public qxtest::AppFixtureBase, public ::testing::WithParamInterface<int32_t> {};

// The flags the frame leaves on a proposed move and resize.
uint32_t proposedFlags(Window frame) {
    // The frame edits this structure in place, so the flags are read back after the call. A result
    // of 0 means both moving and resizing are allowed.
    WindowPos pos;
    pos.window = frame;
    pos.x = 10;
    pos.y = 10;
    pos.cx = 100;
    pos.cy = 100;
    sendMessage(frame, kMsgWindowPosChanging, 0, reinterpret_cast<LParam>(&pos));
    return pos.flags & (kPosNoMove | kPosNoSize);
}

}  // namespace

TEST_P(FramePositionTest, OnlyTheOverlappedStyleMovesExceptWhileRestoring) {
    const int32_t style = GetParam();
    makeApp(style, QXRect{0, 0, 300, 200}, QXColor(0, 0, 0, -1));
    const uint32_t locked = style == kAppStyleOverlapped ? 0u : (kPosNoMove | kPosNoSize);
    EXPECT_EQ(proposedFlags(app->frameWindow), locked);
    // The restore command may place the frame.
    uint32_t duringRestore = 0xFFFF;
    qxtest::Recorder restore;
    // Probes the frame from inside the restore link, while the command is still being handled. The
    // starting value 0xFFFF ensures that a link that never ran cannot pass for the expected 0.
    restore.onCall = [&] { duringRestore = proposedFlags(app->frameWindow); };
    QXLinkToObj<qxtest::Recorder> link(&restore, &qxtest::Recorder::hit);
    app->setRestoreLink(&link);
    sendMessage(app->frameWindow, kMsgSysCommand, kScRestore, 0);
    EXPECT_EQ(restore.calls, 1);
    EXPECT_EQ(duringRestore, 0u);
    EXPECT_EQ(proposedFlags(app->frameWindow), locked);  // and no longer afterwards
}

INSTANTIATE_TEST_SUITE_P(Styles, FramePositionTest, ::testing::Values(0, 1, 2, 3));


TEST_F(FramePositionTest, MaximisedChildFollowsTheFrameSize) {
    makeApp(kAppStyleOverlapped, QXRect{0, 0, 400, 300}, QXColor(0, 0, 0, -1));
    platform::headless::injectFocus(true);
    // This fixture has no settle(), so a few turns are run to let the injected focus take effect.
    for (int i = 0; i < 5; ++i) app->turn();
    QXWindow child(QXRect{20, 20, 120, 100}, 3, 1);
    child.show();
    sendMessage(child.hwnd, kMsgSysCommand, kScMaximize, 0);
    ASSERT_TRUE(child.maximized());
    ASSERT_EQ(::activeWindow, &child);
    setWindowPos(app->frameWindow, nullptr, 0, 0, 520, 380, kPosNoMove | kPosNoZOrder);
    const Rect client = clientRect(app->frameWindow);
    // A maximised child hangs its borders outside the frame's client area, so its window is larger
    // by one border on each side. With a border of 4, a client width of 500 gives 508.
    const int32_t border = clientRectOnScreen(child.hwnd).left - windowRect(child.hwnd).left;
    ASSERT_GT(border, 0);
    const Rect now = windowRect(child.hwnd);
    EXPECT_EQ(now.width(), client.width() + 2 * border);
    EXPECT_EQ(now.height(), client.height() + 2 * border);
}
