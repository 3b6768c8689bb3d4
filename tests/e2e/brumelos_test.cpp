// The game binary end to end: headless, and with the SDL backend on the X
// display of the test run (skipped without one).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/disc_fixture.h"
#include "e2e/process.h"
#include "e2e/x11_driver.h"
#include "platform/backend.h"

#ifndef BRUMELOS_BIN
#error "BRUMELOS_BIN must name the game binary"
#endif

namespace {

const std::string kBinary = BRUMELOS_BIN;

// Position of `text` in `s` after `from`, npos when missing.
size_t findAfter(const std::string& s, const std::string& text, size_t from) {
    return from == std::string::npos ? std::string::npos : s.find(text, from);
}

// Sound is not what these tests look at.
const std::vector<std::string> kQuietEnv = {"SDL_AUDIODRIVER=dummy"};

// What the game needs besides to reach its message loop (settings, data
// disc); these tests look at the application spine only, so the disc's
// first script shows nothing and the window stays black.
std::vector<std::string> withGameArgs(std::vector<std::string> args) {
    struct Disc {
        std::filesystem::path root = e2e::makeScratchRoot();
        Disc() {
            std::filesystem::create_directories(root / "data");
            e2e::writeFirstScript(root / "data", "# nothing to show\n");
            platform::startBackend(platform::BackendKind::Headless);
            std::string error;
            e2e::writeDisc(root, root / "data", &error);
        }
        ~Disc() {
            std::error_code ec;
            if (!root.empty()) std::filesystem::remove_all(root, ec);
        }
    };
    static const Disc disc;
    const std::vector<std::string> game = e2e::discArgs(disc.root);
    args.insert(args.end(), game.begin(), game.end());
    return args;
}

// Answers the quit question (dialog 146, drawn in the game's window) with
// Enter, its default button "&Sim".
void answerQuitQuestion(e2e::X11Driver& x, unsigned long w, e2e::Process& game) {
    for (int i = 0; i < 20 && game.running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        x.focus(w);
        x.sendKey(w, 0xff0d /* XK_Return */);
        if (game.waitForOutput("shut-down: term functions", 200)) return;
    }
}

class E2eSdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY: the SDL backend needs an X server (make test uses Xvfb)";
        if (!x.ok()) GTEST_SKIP() << "no X11 client: " << x.error();
        // One running game per user at a time: these tests take turns, also
        // when the test runner starts them side by side.
        ASSERT_TRUE(turn.take());
    }

    // Starts the game and waits until its window is mapped.
    unsigned long startGame(e2e::Process& p) {
        EXPECT_TRUE(p.start(kBinary, withGameArgs({"--backend", "sdl", "--trace"}), kQuietEnv));
        return x.waitForWindowOf(p);
    }

    e2e::X11Driver x;
    e2e::WindowTurn turn;
};

}  // namespace

TEST(E2eHeadlessTest, RunsInitMainTermAndEndsAtClose) {
    e2e::Process p;
    ASSERT_TRUE(p.start(kBinary, withGameArgs({"--backend", "headless", "--trace", "--headless-close-after", "200"})));
    int code = -1;
    ASSERT_TRUE(p.wait(20000, &code)) << p.output();
    EXPECT_EQ(code, 0) << p.output();
    const std::string out = p.output();
    size_t at = findAfter(out, "backend headless", 0);
    at = findAfter(out, "start-up: init functions", at);
    at = findAfter(out, "main routine", at);
    at = findAfter(out, "frame message 0x0001", at);  // the frame is created
    at = findAfter(out, "frame message 0x001c wParam 0x1", at);  // activated
    at = findAfter(out, "frame message 0x0010", at);  // the close
    at = findAfter(out, "shut-down: term functions", at);
    at = findAfter(out, "end", at);
    EXPECT_NE(at, std::string::npos) << out;
}

TEST(E2eHeadlessTest, RejectsUnknownArguments) {
    e2e::Process p;
    ASSERT_TRUE(p.start(kBinary, {"--backend", "headless", "--frobnicate"}));
    int code = -1;
    ASSERT_TRUE(p.wait(10000, &code));
    EXPECT_EQ(code, 2);
    EXPECT_NE(p.output().find("unknown argument: --frobnicate"), std::string::npos) << p.output();

    e2e::Process q;
    ASSERT_TRUE(q.start(kBinary, {"--backend", "headless", "--headless-close-after", "-5"}));
    ASSERT_TRUE(q.wait(10000, &code));
    EXPECT_EQ(code, 2);
}

TEST_F(E2eSdlTest, WindowOpensBlackTakesKeysAndClosesWithExitZero) {
    e2e::Process game;
    const unsigned long w = startGame(game);
    ASSERT_NE(w, 0u) << game.output();

    // The frame's first paint has run once the loop polls.
    ASSERT_TRUE(game.waitForOutput("frame message 0x000f", 10000)) << game.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = x.capture(w, &width, &height);
    ASSERT_FALSE(pixels.empty());
    EXPECT_GE(width, 640);
    EXPECT_GE(height, 480);
    size_t nonBlack = 0;
    for (uint32_t px : pixels) nonBlack += px != 0;
    EXPECT_EQ(nonBlack, 0u) << "of " << pixels.size() << " pixels";

    x.focus(w);
    ASSERT_TRUE(x.sendKey(w, 0x61 /* XK_a */));
    // A key-down with the virtual key of A reaches the frame procedure.
    EXPECT_TRUE(game.waitForOutput("frame message 0x0100 wParam 0x41", 10000)) << game.output();
    EXPECT_TRUE(game.waitForOutput("frame message 0x0101 wParam 0x41", 10000)) << game.output();

    ASSERT_TRUE(x.requestClose(w));
    answerQuitQuestion(x, w, game);
    int code = -1;
    ASSERT_TRUE(game.wait(10000, &code)) << game.output();
    EXPECT_EQ(code, 0);
    const std::string out = game.output();
    EXPECT_NE(findAfter(out, "frame message 0x0010", 0), std::string::npos) << out;
    EXPECT_NE(findAfter(out, "shut-down: term functions", out.find("frame message 0x0010")), std::string::npos)
        << out;
}

TEST_F(E2eSdlTest, SecondStartRaisesTheFirstAndExitsZero) {
    e2e::Process first;
    const unsigned long w = startGame(first);
    ASSERT_NE(w, 0u) << first.output();
    ASSERT_TRUE(first.waitForOutput("frame message 0x000f", 10000)) << first.output();

    e2e::Process second;
    ASSERT_TRUE(second.start(kBinary, withGameArgs({"--backend", "sdl", "--trace"}), kQuietEnv));
    int code = -1;
    ASSERT_TRUE(second.wait(10000, &code)) << second.output();
    EXPECT_EQ(code, 0);
    const std::string out = second.output();
    EXPECT_NE(out.find("another instance runs"), std::string::npos) << out;
    EXPECT_EQ(out.find("start-up: init functions"), std::string::npos) << out;
    EXPECT_EQ(out.find("shut-down: term functions"), std::string::npos) << out;
    EXPECT_TRUE(first.running());

    first.signal(SIGTERM);  // SDL turns the signal into a quit event: a close
    answerQuitQuestion(x, w, first);
    ASSERT_TRUE(first.wait(10000, &code)) << first.output();
    EXPECT_EQ(code, 0);
}
