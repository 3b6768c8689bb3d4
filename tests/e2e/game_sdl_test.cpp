// The game on the real backend under the X display of the test run (skipped
// without one): the sample disc's title is visible, closing asks dialog 146
// in the game's window and Enter ("&Sim", its default button) ends the game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/process.h"
#include "e2e/title_picture.h"
#include "e2e/x11_driver.h"
#include "make-sample-disc/sample_disc.h"
#include "platform/backend.h"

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

TEST(GameSdlTest, TitleIsVisibleAndDialog146EndsTheGame) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY: the SDL backend needs an X server (make test uses Xvfb)";
    e2e::X11Driver x;
    if (!x.ok()) GTEST_SKIP() << "no X11 client: " << x.error();
    const int lock = open("/tmp/brumelos-e2e-sdl.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    char tmpl[] = "/tmp/qxgamesdlXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    platform::startBackend(platform::BackendKind::Headless);
    std::string error;
    const std::string data =
        (fs::path(__FILE__).parent_path().parent_path().parent_path() / "tools" / "make-sample-disc" / "data").string();
    ASSERT_TRUE(sampledisc::writeSampleDisc((root / "disc").string(), data, &error)) << error;

    e2e::Process game;
    ASSERT_TRUE(game.start(BRUMELOS_BIN,
                           {"--backend", "sdl", "--trace", "--settings", (root / "disc" / "zebapps.ini").string(),
                            "--drive", "D=" + (root / "disc" / "cd").string(), "--drive",
                            "E=" + (root / "disc" / "install").string(), "--log", (root / "run.log").string()},
                           {"SDL_AUDIODRIVER=dummy"}));
    unsigned long w = 0;
    for (int i = 0; i < 500 && !w && game.running(); ++i) {
        w = x.findWindowOfPid(game.pid());
        if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
    std::ifstream in(root / "run.log");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "dialog 146 -> 1");
    close(lock);
    fs::remove_all(root);
}

}  // namespace
