// The real backend under a display (Xvfb in the test run): the window
// opens, device events reach a window procedure as our messages, close
// ends it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "display_lock.h"
#include "fixgen/cursor_writer.h"
#include "platform/backend.h"
#include "platform/sdl_testhooks.h"
#include "platform/win.h"
#include "wm_recorder.h"
#include "platform/wm_internal.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

using Got = wmtest::Recorded;

// Starts the real backend for each test with one frame window that covers the whole screen, so its
// client points equal screen points. Tests push device events through sdl_test, run the message
// loop with waitFor or runFor, and then look in the shared record that recordingProc fills.
class SdlBackendTest : public ::testing::Test {
protected:
    // The display lock comes first, since focus and window state are shared with other programs on
    // that display. A skip or failed assertion ends only this method and the test body: TearDown
    // still runs, perhaps with no lock and no backend started.
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no display (the test suite runs this under xvfb-run)";
        displayLock_ = std::make_unique<testsupport::DisplayLock>();
        ASSERT_TRUE(displayLock_->held());
        // This process's instance socket is its own.
        setenv("BRUMELOS_INSTANCE_SCOPE", ("sdltest" + std::to_string(getpid())).c_str(), 1);
        ASSERT_TRUE(startBackend(BackendKind::Sdl));
        // Other test programs share the display and take its focus.
        sdl_test::ignoreRealFocus(true);
        wmtest::recorded().clear();
        WindowClass c;
        c.name = "SdlTestFrame";
        c.proc = wmtest::recordingProc;
        // Without this style a second click would arrive as another plain button-down message, and
        // the double-click test would wait in vain.
        c.style = kClassDoubleClicks;
        ASSERT_TRUE(registerClass(c));
        Rect s = screenRect();
        frame = createWindow(0, "SdlTestFrame", "Teste \xE7", kStylePopup | kStyleVisible, 0, 0, s.width(), s.height(),
                             nullptr, nullptr, nullptr);
        ASSERT_NE(frame, nullptr);
        setFocus(frame);
    }
    void TearDown() override {
        // The backend stops before the lock is released, so that the next holder does not find
        // this window still on the display.
        stopBackend();
        displayLock_.reset();
    }
    // Held from SetUp to TearDown; null when SetUp skipped for want of a display.
    std::unique_ptr<testsupport::DisplayLock> displayLock_;

    // Dispatches until a message of that number arrived (or about 3 s passed).
    bool waitFor(uint32_t message) {
        const uint32_t start = milliseconds();
        while (milliseconds() - start < 3000) {
            Message m;
            while (peekMessage(m, nullptr, 0, 0, kPeekRemove)) {
                translateMessage(m);
                dispatchMessage(m);
                // Tested after the dispatch, so on true the window procedure has already recorded
                // the message and last() can find it. Only queued messages are seen here: one sent
                // directly to the procedure is recorded but never ends this wait. Later messages
                // stay queued for the next call.
                if (m.message == message) return true;
            }
            endLoopTurn(1);
        }
        return false;
    }
    // Runs loop turns for a while, dispatching what comes.
    void runFor(uint32_t ms) {
        const uint32_t start = milliseconds();
        while (milliseconds() - start < ms) {
            Message m;
            while (peekMessage(m, nullptr, 0, 0, kPeekRemove)) {
                translateMessage(m);
                dispatchMessage(m);
            }
            endLoopTurn(1);
        }
    }
    // Searches from the newest entry back. The pointer leads into the shared record, so it must
    // not be used after the record is cleared.
    const Got* last(uint32_t message) const {
        for (auto it = wmtest::recorded().rbegin(); it != wmtest::recorded().rend(); ++it)
            if (it->message == message) return &*it;
        return nullptr;
    }
    // Two tests destroy this window themselves, after which the handle is stale.
    Window frame = nullptr;
};

TEST_F(SdlBackendTest, WindowOpensAndPresentsTheScreenScaled) {
    presentScreen();
    EXPECT_TRUE(sdl_test::windowShown());
    int w = 0, h = 0, scale = 0, x = 0, y = 0;
    ASSERT_TRUE(sdl_test::presentation(&w, &h, &scale, &x, &y));
    Rect s = screenRect();
    EXPECT_GE(scale, 1);
    EXPECT_LE(s.width() * scale, w);
    EXPECT_LE(s.height() * scale, h);
    // The scaled screen is centred and the division rounds down: a 640 pixel screen at scale 1 in
    // a 1000 pixel drawable starts at (1000 - 640) / 2 = 180.
    EXPECT_EQ(x, (w - s.width() * scale) / 2);
    EXPECT_EQ(y, (h - s.height() * scale) / 2);
}

TEST_F(SdlBackendTest, KeysAndTextArriveAsOurMessages) {
    // The pushed numbers are USB keyboard codes, while the message must carry the PC scan code.
    // For Delete that is 0x53 with the extended flag, which tells it from the keypad key with the
    // same scan code.
    ASSERT_TRUE(sdl_test::pushKey(0x4C, true));  // Delete
    ASSERT_TRUE(waitFor(kMsgKeyDown));
    const Got* down = last(kMsgKeyDown);
    EXPECT_EQ(down->wParam, static_cast<WParam>(kVkDelete));
    EXPECT_EQ(scanCode(down->lParam), 0x53u);
    EXPECT_TRUE(static_cast<uint32_t>(down->lParam) & kKeyExtended);
    ASSERT_TRUE(sdl_test::pushKey(0x4C, false));
    ASSERT_TRUE(waitFor(kMsgKeyUp));

    // A letter: its character comes from text input, in code page 1252.
    ASSERT_TRUE(sdl_test::pushKey(0x06, true));  // the C key
    // The UTF-8 pair C3 A7 is U+00E7, the single byte 0xE7 in code page 1252. Text input names no
    // key, so the press has to be pushed first for the character message to carry scan code 0x2E
    // of the C key.
    ASSERT_TRUE(sdl_test::pushText("\xC3\xA7"));
    ASSERT_TRUE(waitFor(kMsgChar));
    const Got* ch = last(kMsgChar);
    EXPECT_EQ(ch->wParam, 0xE7u);
    EXPECT_EQ(scanCode(ch->lParam), 0x2Eu);
    sdl_test::pushKey(0x06, false);
    // Takes the release off the queue so that it does not run into the next step.
    waitFor(kMsgKeyUp);

    // Enter gives its control character through translation.
    wmtest::recorded().clear();
    // No text is pushed here, so the 0x0D can come only from translateMessage in the loop. The
    // record was cleared to keep the earlier character out of the check.
    ASSERT_TRUE(sdl_test::pushKey(0x28, true));
    ASSERT_TRUE(waitFor(kMsgChar));
    EXPECT_EQ(last(kMsgChar)->wParam, 0x0Du);
    sdl_test::pushKey(0x28, false);
    waitFor(kMsgKeyUp);
}

TEST_F(SdlBackendTest, F11TogglesFullScreenAndIsNotPassedOn) {
    // The test looks for the absence of messages, so the record has to start empty. It also runs
    // for a fixed time, because waitFor would have nothing to end on.
    wmtest::recorded().clear();
    ASSERT_TRUE(sdl_test::pushKey(0x44, true));
    ASSERT_TRUE(sdl_test::pushKey(0x44, false));
    runFor(300);  // nothing of the key arrives
    EXPECT_EQ(last(kMsgKeyDown), nullptr);
    EXPECT_EQ(last(kMsgSysKeyDown), nullptr);
    EXPECT_TRUE(sdl_test::windowFullScreen());
    sdl_test::pushKey(0x44, true);
    sdl_test::pushKey(0x44, false);
    runFor(300);
    EXPECT_FALSE(sdl_test::windowFullScreen());
}

TEST_F(SdlBackendTest, MouseButtonsMapToScreenPointsAndDoubleClicks) {
    presentScreen();
    int w = 0, h = 0, scale = 1, x0 = 0, y0 = 0;
    ASSERT_TRUE(sdl_test::presentation(&w, &h, &scale, &x0, &y0));
    // Drawable pixels equal window pixels here (no high-DPI under Xvfb).
    const int wx = x0 + 100 * scale, wy = y0 + 50 * scale;
    // The press goes to window pixels and must come back as screen points: with scale 2 and a left
    // margin of 10, x is 10 + 100 * 2 = 210, and (210 - 10) / 2 gives 100 again. The last argument
    // is the click count.
    ASSERT_TRUE(sdl_test::pushMouseButton(1, true, wx, wy, 1));
    ASSERT_TRUE(waitFor(kMsgLButtonDown));
    EXPECT_EQ(lParamPoint(last(kMsgLButtonDown)->lParam), (Point{100, 50}));
    sdl_test::pushMouseButton(1, false, wx, wy, 1);
    waitFor(kMsgLButtonUp);
    // A click count of 2 makes the press itself arrive as the double-click message, in place of a
    // second button-down.
    sdl_test::pushMouseButton(1, true, wx, wy, 2);
    EXPECT_TRUE(waitFor(kMsgLButtonDblClk));
    sdl_test::pushMouseButton(1, false, wx, wy, 2);
    waitFor(kMsgLButtonUp);
}

TEST_F(SdlBackendTest, FocusAndMinimiseBecomeActivationAndSystemCommands) {
    ASSERT_TRUE(sdl_test::pushWindowEvent(sdl_test::WindowEvent::FocusGained));
    runFor(200);  // activation messages are sent, not queued
    ASSERT_NE(last(kMsgActivateApp), nullptr);
    EXPECT_EQ(last(kMsgActivateApp)->wParam, 1u);
    EXPECT_TRUE(applicationHasFocus());
    ASSERT_TRUE(sdl_test::pushWindowEvent(sdl_test::WindowEvent::Minimized));
    ASSERT_TRUE(waitFor(kMsgSysCommand));
    EXPECT_EQ(sysCommand(last(kMsgSysCommand)->wParam), kScMinimize);
    // No extra loop turn is needed: waitFor has dispatched the command already, and handling it
    // minimised the frame.
    EXPECT_TRUE(isMinimized(frame));
    ASSERT_TRUE(sdl_test::pushWindowEvent(sdl_test::WindowEvent::Restored));
    // The window manager may report the restore itself as well.
    const uint32_t start = milliseconds();
    while (isMinimized(frame) && milliseconds() - start < 3000) runFor(50);
    EXPECT_FALSE(isMinimized(frame));
}

TEST_F(SdlBackendTest, RunningInstanceIsFoundByClassAndAskedToRestore) {
    EXPECT_TRUE(instance::findOther("SdlTestFrame"));
    // The class name has to match in full; a name that merely begins with a running one is not
    // found.
    EXPECT_FALSE(instance::findOther("SdlTestFrameNot"));
    showWindow(frame, kShowMinimize);
    ASSERT_TRUE(isMinimized(frame));
    // What a second start sends.
    instance::request("SdlTestFrame", "restore");
    instance::request("SdlTestFrame", "raise");
    // The requests take effect while the loop runs, so the window state is checked only after some
    // turns.
    runFor(300);
    EXPECT_FALSE(isMinimized(frame));
    destroyWindow(frame);
    EXPECT_FALSE(instance::findOther("SdlTestFrame"));  // gone with its last window
}

// A child process of another user that binds or connects to an instance
// socket name. Returns its pid; it has done its part when this returns.
pid_t asOtherUser(const std::string& name, bool listen, const char* line) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid != 0) {
        // The parent must give up its write end, or the read below would block for ever if the
        // child died without answering. With it closed, the child's death gives end of file, which
        // counts as failure.
        close(ready[1]);
        char c = 0;
        const bool ok = read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
        // The test for pid > 0 matters: after a failed fork pid is -1, and waitpid(-1) would wait
        // for any child of the process.
        if (!ok && pid > 0) {
            waitpid(pid, nullptr, 0);
            return -1;
        }
        return pid;
    }
    close(ready[0]);
    char answer = 'n';
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The name goes behind a leading zero byte, which makes it a Linux abstract socket with no
    // file on disk. The length covers exactly that byte and the name, with no terminator, since
    // every counted byte is part of an abstract name.
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // The user is changed before bind, listen or connect because the kernel records the peer's
    // user at listen or connect. From root, setuid gives up all the user ids, so the child cannot
    // return.
    if (setuid(65534) == 0 && fd >= 0) {
        if (listen)
            answer = (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(fd, 4) == 0) ? 'y' : 'n';
        else
            answer = (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
                      send(fd, line, std::strlen(line), MSG_NOSIGNAL) > 0) ? 'y' : 'n';
    }
    if (write(ready[1], &answer, 1) != 1) _exit(1);
    // An abstract name vanishes with its last open socket, so the listener must stay alive while
    // the parent tests it.
    if (listen) pause();  // until killed
    // Leaves without running the exit handlers and destructors that the child inherited from the
    // test process.
    _exit(0);
}

TEST_F(SdlBackendTest, OtherUsersNeitherCountAsInstancesNorAreServed) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    // Another user's listener under our name is no running instance.
    const pid_t squatter = asOtherUser(instance::socketName("SdlSquatted"), true, nullptr);
    if (squatter <= 0) GTEST_SKIP() << "cannot run a process as another user here";
    EXPECT_FALSE(instance::findOther("SdlSquatted"));
    // The listener is paused for good, so it has to be killed before it can be reaped.
    kill(squatter, SIGKILL);
    waitpid(squatter, nullptr, 0);

    // Another user's request is not served.
    showWindow(frame, kShowMinimize);
    runFor(200);
    // If the window is already back, the check that a foreign request leaves it minimised would
    // mean nothing.
    if (!isMinimized(frame)) GTEST_SKIP() << "the display restored the window by itself";
    // A positive pid means the child connected and sent its line, so a window that stays minimised
    // was not spared by a failed delivery.
    const pid_t asker = asOtherUser(instance::socketName("SdlTestFrame"), false, "restore\n");
    ASSERT_GT(asker, 0);
    waitpid(asker, nullptr, 0);
    runFor(300);
    EXPECT_TRUE(isMinimized(frame));
    // The same request from our own user must work, which shows that the listener was alive and
    // refused the other by its user.
    instance::request("SdlTestFrame", "restore");  // ours is
    runFor(300);
    EXPECT_FALSE(isMinimized(frame));
}

TEST_F(SdlBackendTest, InstancesOnOtherDisplaysAreNotFound) {
    // Copied into a string, because setenv below may invalidate the pointer from getenv.
    const std::string display = std::getenv("DISPLAY");
    struct Case {
        std::string display;
        bool found;
    } cases[] = {
        {display, true},
        {display + ".0", display.find('.', display.rfind(':')) == std::string::npos},  // screen 0 of the same display
        {":4242", false},
    };
    // The lookup follows the DISPLAY value at the time of the call. ":99" and ":99.0" mean the
    // same display, but if the real value already ends in a screen number, adding ".0" gives
    // ":99.0.0", which must not match.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        setenv("DISPLAY", c.display.c_str(), 1);
        EXPECT_EQ(instance::findOther("SdlTestFrame"), c.found);
    }
    // Put back for the tests that follow, which open the display again.
    setenv("DISPLAY", display.c_str(), 1);
}

TEST_F(SdlBackendTest, ResourceAndStandardCursorsAreShown) {
    presentScreen();
    const std::vector<uint8_t> data = fixgen::cursorResource({"XXXX", "XooX", "XooX", "XXXX"}, 1, 1);
    Cursor c = createCursorFromResource(data.data(), data.size(), 1924);
    ASSERT_NE(c, nullptr);
    setCursor(c);
    EXPECT_EQ(currentCursor(), c);
    setCursor(loadSystemCursor(kCursorWait));
    setCursor(c);
    EXPECT_TRUE(destroyCursor(c));  // while shown: the arrow takes its place
    EXPECT_EQ(cursorNumber(currentCursor()), kCursorArrow);
    // No cursor at all is accepted too, and a standard one can be set again afterwards.
    setCursor(nullptr);
    setCursor(loadSystemCursor(kCursorArrow));
}

TEST_F(SdlBackendTest, QuitBecomesCloseWhichEndsTheWindow) {
    ASSERT_TRUE(sdl_test::pushQuit());
    // The handler destroys the window during this wait; waitFor still succeeds because it compares
    // its own copy of the message.
    ASSERT_TRUE(waitFor(kMsgClose));
    EXPECT_FALSE(isWindow(frame));  // default processing destroyed it
    EXPECT_FALSE(sdl_test::windowShown());
}

}  // namespace
