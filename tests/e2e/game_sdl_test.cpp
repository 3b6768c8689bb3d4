// The game on the real backend under the X display of the test run (skipped
// without one): the sample disc's title is visible, closing asks dialog 146
// in the game's window and Enter ("&Sim", its default button) ends the game.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/process.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "e2e/x11_driver.h"

#ifndef BRUMELOS_BIN
#error "BRUMELOS_BIN must name the game binary"
#endif

namespace {

namespace fs = std::filesystem;

// Share of pixels whose colour differs from the one at the top left.
double varied(const std::vector<uint32_t>& px) {
    if (px.empty()) return 0;
    size_t n = 0;
    for (uint32_t p : px) n += p != px[0];
    return static_cast<double>(n) / static_cast<double>(px.size());
}

size_t countColor(const std::vector<uint32_t>& px, uint32_t rgb) {
    size_t n = 0;
    for (uint32_t p : px) n += (p & 0xFFFFFF) == rgb;
    return n;
}

// The sample disc in a folder of its own, and the game on the real backend
// under the test run's display, one at a time.
class GameSdlRunTest : public e2e::DiscTest {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY: the SDL backend needs an X server";
        ASSERT_TRUE(turn.take());
        DiscTest::SetUp();
        if (!HasFatalFailure()) makeDiscFrom();
    }
    bool start(e2e::Process& game, std::vector<std::string> extra, std::vector<std::string> env = {}) {
        std::vector<std::string> args = e2e::runArgs(root, {"--backend", "sdl"});
        args.insert(args.end(), extra.begin(), extra.end());
        env.push_back("SDL_AUDIODRIVER=dummy");
        return game.start(BRUMELOS_BIN, args, env);
    }
    // The run log without its "sound N" lines.
    std::string otherLines() const { return e2e::withoutSoundLines(runLog()); }
    e2e::WindowTurn turn;
};

// The same, for the first look at the title and the quit question.
class GameSdlTest : public GameSdlRunTest {};

TEST_F(GameSdlTest, TitleIsVisibleAndDialog146EndsTheGame) {
    e2e::X11Driver x;
    if (!x.ok()) GTEST_SKIP() << "no X11 client: " << x.error();
    e2e::Process game;
    ASSERT_TRUE(start(game, {"--trace"}));
    unsigned long w = x.waitForWindowOf(game);
    ASSERT_NE(w, 0u) << game.output();

    // The title picture, pixel for pixel, once it is drawn.
    const std::vector<uint32_t> want = e2e::expectedTitleRgb();
    auto mismatches = [&](const std::vector<uint32_t>& got) {
        if (got.size() != want.size()) return want.size();
        size_t n = 0;
        for (size_t i = 0; i < want.size(); ++i) n += (got[i] & 0xFFFFFF) != want[i];
        return n;
    };
    std::vector<uint32_t> px;
    int width = 0, height = 0;
    for (int i = 0; i < 100 && mismatches(px) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        px = x.capture(w, &width, &height);
    }
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_GT(varied(px), 0.5) << game.output();
    EXPECT_EQ(mismatches(px), 0u) << game.output();

    // Closing shows dialog 146 over the title: its grey face appears.
    ASSERT_TRUE(x.requestClose(w));
    std::vector<uint32_t> withDialog;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        withDialog = x.capture(w, &width, &height);
        if (countColor(withDialog, 0xC0C0C0) > 1000) break;
    }
    EXPECT_GT(countColor(withDialog, 0xC0C0C0), 1000u) << game.output();
    EXPECT_TRUE(game.running());

    x.focus(w);
    ASSERT_TRUE(x.sendKey(w, 0xff0d /* XK_Return */));
    int code = -1;
    ASSERT_TRUE(game.wait(10000, &code)) << game.output();
    EXPECT_EQ(code, 0);
    const std::vector<std::string> other = e2e::splitLines(otherLines());
    EXPECT_EQ(other.empty() ? "" : other.front(), "dialog 146 -> 1");
}

TEST_F(GameSdlRunTest, UntilAndScreenshotCountFromTheStartOfTheRun) {
    const std::string shot = (root / "title.png").string();
    e2e::Process game;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(start(game, {"--until", "3000", "--screenshot", "1500:" + shot}));
    int code = -1;
    ASSERT_TRUE(game.wait(30000, &code)) << game.output();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(code, 3) << game.output();
    EXPECT_GE(ms, 3000) << game.output();
    EXPECT_EQ(otherLines(), "until 3000 reached\n");

    // The picture as presented: the title, not a black screen.
    EXPECT_TRUE(e2e::storedPngShows(e2e::readFile(shot), e2e::expectedTitleRgb()));
}

TEST_F(GameSdlRunTest, ATerminationSignalEndsWithoutAQuestion) {
    e2e::X11Driver x;
    if (!x.ok()) GTEST_SKIP() << "no X11 client: " << x.error();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        e2e::Process game;
        ASSERT_TRUE(start(game, {"--trace"}));
        unsigned long w = x.waitForWindowOf(game);
        ASSERT_NE(w, 0u) << game.output();
        game.signal(sig);
        int code = -1;
        ASSERT_TRUE(game.wait(10000, &code)) << game.output();
        EXPECT_EQ(code, 0) << game.output();
        EXPECT_EQ(otherLines(), "exit 0\n") << game.output();
        EXPECT_NE(game.output().find("shut-down: term functions"), std::string::npos) << game.output();
    }
}

// A script's message box a second after the title shows: it stands over the
// game window, and a termination signal while it is up closes it as
// cancelled ("Cancelar", 2) and ends the game through the normal shut-down.
TEST_F(GameSdlRunTest, AMessageBoxStandsOverTheGameAndASignalClosesItAsCancelled) {
    e2e::X11Driver x;
    if (!x.ok()) GTEST_SKIP() << "no X11 client: " << x.error();
    makeDiscWithFirst("UseResourceGroupFile wscommon.grp\r\nLoadResourceGroup 401\r\ntitle= RScene 401\r\n"
                      "pause= DelayAction 1\r\nplay title addToQueueBack 'pause'\r\nset title queueFinished ask\r\n"
                      "play title start\r\nplay title startQueue\r\nwait\r\n"
                      "procedure ask\r\n[\r\nbox= MsgBox \"Caixa de teste\" 2 Caixa\r\n]\r\n",
                      root / "scripts");
    e2e::Process game;
    ASSERT_TRUE(start(game, {"--trace"}));
    const unsigned long w = x.waitForWindowOf(game);
    ASSERT_NE(w, 0u) << game.output();
    unsigned long box = 0;
    for (int i = 0; i < 500 && !box && game.running(); ++i) {
        box = x.findWindowNamed("Caixa");
        if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(box, 0u) << game.output();
    int gx = 0, gy = 0, gw = 0, gh = 0, bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_TRUE(x.screenRect(w, &gx, &gy, &gw, &gh));
    ASSERT_TRUE(x.screenRect(box, &bx, &by, &bw, &bh));
    EXPECT_GE(bx, gx) << "box " << bx << "," << by << " " << bw << "x" << bh << ", game " << gx << "," << gy << " "
                      << gw << "x" << gh;
    EXPECT_LE(bx + bw, gx + gw);
    EXPECT_GE(by, gy);
    EXPECT_LE(by + bh, gy + gh);

    game.signal(SIGTERM);
    int code = -1;
    ASSERT_TRUE(game.wait(10000, &code)) << game.output();
    EXPECT_EQ(code, 0) << game.output();
    EXPECT_EQ(otherLines(), "message box \"Caixa de teste\" -> 2\nexit 0\n") << game.output();
    EXPECT_NE(game.output().find("shut-down: term functions"), std::string::npos) << game.output();
}

TEST_F(GameSdlRunTest, EarlyEndsAfterTheWindowOpenedKeepTheirExitCode) {
    // The system libraries' memory at such an exit is no failure of ours:
    // on the display, and on the offscreen driver asked for by name (whose
    // GL libraries SDL would unload with the window).
    for (const char* driver : {"", "offscreen"}) {
        SCOPED_TRACE(driver);
        e2e::Process game;
        ASSERT_TRUE(start(game, {"--log", (root / "no" / "such" / "folder.log").string()},
                          {std::string("SDL_VIDEODRIVER=") + driver}));
        int code = -1;
        ASSERT_TRUE(game.wait(20000, &code)) << game.output();
        EXPECT_EQ(code, 2) << game.output();
        EXPECT_EQ(game.output().find("LeakSanitizer"), std::string::npos) << game.output();
    }
}

TEST_F(GameSdlRunTest, WithoutADisplayTheRealBackendRefusesToStart) {
    e2e::Process game;
    ASSERT_TRUE(start(game, {}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}));
    int code = -1;
    ASSERT_TRUE(game.wait(20000, &code)) << game.output();
    EXPECT_EQ(code, 1) << game.output();
    EXPECT_NE(game.output().find("cannot open the display (set DISPLAY, or use --headless)"), std::string::npos)
        << game.output();
}

// Presses F11 four times in the game's window on the display the driver
// opened (DISPLAY): each time the title stands where the window's real size
// puts it, and every second press gives the first size back.
void checkF11(e2e::X11Driver& x, e2e::Process& game) {
    unsigned long w = x.waitForWindowOf(game);
    ASSERT_NE(w, 0u) << game.output();
    const std::vector<uint32_t> want = e2e::expectedTitleRgb();
    // Pixels of the title that differ from those at the same place of the
    // window, for the picture's place and scale the window's size gives.
    auto wrongPixels = [&](const std::vector<uint32_t>& px, int width, int height) {
        const int scale = std::max(1, std::min(width / 640, height / 480));
        const int left = (width - 640 * scale) / 2, top = (height - 480 * scale) / 2;
        size_t n = 0;
        for (int y = 0; y < 480; y += 7)
            for (int xx = 0; xx < 640; xx += 7) {
                const int wx = left + xx * scale, wy = top + y * scale;
                if (wx < 0 || wy < 0 || wx >= width || wy >= height) {
                    ++n;
                    continue;
                }
                n += (px[size_t(wy) * size_t(width) + size_t(wx)] & 0xFFFFFF) != want[size_t(y) * 640 + size_t(xx)];
            }
        return n;
    };
    auto settled = [&](int* width, int* height) {
        std::vector<uint32_t> px;
        size_t wrong = SIZE_MAX;
        for (int i = 0; i < 60 && wrong != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            px = x.capture(w, width, height);
            wrong = px.empty() ? SIZE_MAX : wrongPixels(px, *width, *height);
        }
        return wrong;
    };
    int width = 0, height = 0;
    EXPECT_EQ(settled(&width, &height), 0u);
    const int windowedW = width, windowedH = height;
    for (int press = 1; press <= 4; ++press) {
        SCOPED_TRACE(press);
        x.focus(w);
        ASSERT_TRUE(x.sendKey(w, 0xffc8 /* XK_F11 */));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(settled(&width, &height), 0u) << width << "x" << height << " " << game.output();
        if (press % 2 == 0) {
            EXPECT_EQ(width, windowedW);
            EXPECT_EQ(height, windowedH);
        } else {
            EXPECT_GT(width, windowedW);  // the whole display
            EXPECT_GT(height, windowedH);
        }
    }
}

TEST_F(GameSdlRunTest, F11ScalesAndPlacesThePictureForTheWindowsRealSize) {
    // A display of its own, larger than the window, first without a window
    // manager, then with one when one is installed.
    char base[] = "/tmp/qxdisplayXXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    int number = 0;
    for (int n = 140; n < 180 && !number; ++n)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            number = n;
    ASSERT_NE(number, 0);
    const std::string display = ":" + std::to_string(number);
    e2e::Process server;
    if (!server.start("/usr/bin/Xvfb", {display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}))
        GTEST_SKIP() << "no Xvfb";
    for (int i = 0; i < 100 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(number)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", display.c_str(), 1);
    {
        e2e::X11Driver x;
        ASSERT_TRUE(x.ok()) << x.error();
        for (bool withManager : {false, true}) {
            SCOPED_TRACE(withManager ? "with a window manager" : "without a window manager");
            e2e::Process manager;
            if (withManager) {
                if (!fs::exists("/usr/bin/openbox")) break;
                ASSERT_TRUE(manager.start("/usr/bin/openbox", {}, {"DISPLAY=" + display, std::string("HOME=") + base}));
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            }
            e2e::Process game;
            ASSERT_TRUE(start(game, {}, {"DISPLAY=" + display}));
            checkF11(x, game);
            game.signal(SIGTERM);
            int code = -1;
            EXPECT_TRUE(game.wait(10000, &code)) << game.output();
        }
    }
    setenv("DISPLAY", saved.c_str(), 1);
    server.signal(SIGTERM);
    int code = 0;
    server.wait(5000, &code);
    fs::remove_all(base);
}

}  // namespace
