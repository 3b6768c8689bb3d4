// Portuguese letters typed in the real window under the test run's X server
// (skipped without one): key codes without symbols are given the keysyms of
// "ç", "ã" and "é", and the name typed with them reaches the player file as
// the code page 1252 bytes E7 20 E3 20 E9.
#include <signal.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/disc_fixture.h"
#include "e2e/process.h"
#include "e2e/title_picture.h"
#include "e2e/x11_driver.h"
#include "platform/backend.h"

#ifndef BRUMELOS_BIN
#error "BRUMELOS_BIN must name the game binary"
#endif

namespace {

namespace fs = std::filesystem;

TEST(SignInSdlTest, PortugueseLettersTypedInTheWindowReachTheName) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY: the SDL backend needs an X server (make test uses Xvfb)";
    e2e::X11Driver x;
    if (!x.ok()) GTEST_SKIP() << "no X11 client: " << x.error();
    e2e::WindowTurn turn;
    ASSERT_TRUE(turn.take());

    const unsigned keys[3] = {x.mapSpareKey(0x00e7 /* ccedilla */), x.mapSpareKey(0x00e3 /* atilde */),
                              x.mapSpareKey(0x00e9 /* eacute */)};
    for (unsigned k : keys) ASSERT_NE(k, 0u) << "no spare key code";

    const fs::path root = e2e::makeScratchRoot();
    ASSERT_FALSE(root.empty());
    platform::startBackend(platform::BackendKind::Headless);
    std::string error;
    ASSERT_TRUE(e2e::writeDisc(root, e2e::sampleScripts(), &error)) << error;

    e2e::Process game;
    ASSERT_TRUE(game.start(BRUMELOS_BIN, e2e::runArgs(root, {"--backend", "sdl"}),
                           {"SDL_AUDIODRIVER=dummy", "XDG_DATA_HOME=" + (root / "data").string()}));
    unsigned long w = x.waitForWindowOf(game);
    ASSERT_NE(w, 0u) << game.output();

    // The title first, then the sign-in screen in its place.
    const std::vector<uint32_t> title = e2e::expectedTitleRgb();
    auto differing = [&](const std::vector<uint32_t>& got) {
        if (got.size() != title.size()) return size_t(0);
        size_t n = 0;
        for (size_t i = 0; i < title.size(); ++i) n += (got[i] & 0xFFFFFF) != title[i];
        return n;
    };
    bool titleSeen = false, signInSeen = false;
    int width = 0, height = 0;
    for (int i = 0; i < 300 && !signInSeen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const size_t d = differing(x.capture(w, &width, &height));
        if (!titleSeen) titleSeen = width == 640 && d == 0;
        else signInSeen = d > title.size() / 2;
    }
    ASSERT_TRUE(signInSeen) << game.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // its objects are made

    x.focus(w);
    const unsigned long space = 0x0020;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(x.sendKeycode(w, keys[i]));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        if (i < 2) {
            ASSERT_TRUE(x.sendKey(w, space));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    ASSERT_TRUE(x.sendKey(w, 0xff0d /* Return */));

    std::string file;
    for (int i = 0; i < 200 && file.find("\xE7 \xE3 \xE9") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        file = e2e::readFile(root / "data" / "brumelos" / "kolvex.dat");
    }
    EXPECT_NE(file.find("\xE7 \xE3 \xE9"), std::string::npos) << game.output();

    for (unsigned k : keys) x.clearKey(k);
    game.signal(SIGKILL);
    int code = -1;
    game.wait(5000, &code);
    fs::remove_all(root);
}

}  // namespace
