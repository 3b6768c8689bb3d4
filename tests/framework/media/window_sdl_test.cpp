// The real backend under a display: the frame shows the child window with a
// palette test pattern drawn through its canvas; a read-back of the shown
// window checks a few pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/core/qxapp.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxwindow.h"
#include "platform/backend.h"
#include "platform/gfx_capture.h"
#include "platform/sdl_testhooks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QXWindow* gShown = nullptr;

// The window's paint link: one column per scene entry.
void paintPattern(std::intptr_t) {
    QXWndCanvas* c = gShown->canvas;
    c->frameOn = 0;
    for (int i = 10; i <= 245; ++i) {
        c->fillColor = QXColor(0, 0, 0, i);
        c->drawRect(QXRect{i - 10, 0, i - 9, 100});
    }
}

TEST(WindowSdlTest, FrameShowsTheChildWindowsPalettePattern) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (the test suite runs this under xvfb-run)";
    // One window at a time on the shared display (the end-to-end tests take
    // the same lock): a window of another test taking the focus deactivates
    // this app, whose turns then wait for input that never comes.
    const int lock = open("/tmp/brumelos-e2e-sdl.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    setenv("BRUMELOS_INSTANCE_SCOPE", ("gfxsdl" + std::to_string(getpid())).c_str(), 1);
    // The software renderer keeps the presented picture readable.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    platform::stopBackend();
    ASSERT_TRUE(platform::startBackend(platform::BackendKind::Sdl));
    {
        const QXRect screen{0, 0, 640, 480};
        const QXColor black(0, 0, 0, -1);
        auto app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
        auto w = std::make_unique<QXWindow>(QXRect{64, 48, 64 + 236, 48 + 100}, 1, 1);
        gShown = w.get();
        QXLinkToFct paint(&paintPattern);
        w->setPaintLink(&paint);
        w->show();
        QXColor pal[kPaletteSize];
        for (int i = 0; i < kPaletteSize; ++i) pal[i] = QXColor(uint16_t(i << 8), uint16_t((255 - i) << 8), 0x8000);
        w->canvas->setPalette(pal);
        for (int k = 0; k < 20; ++k) app->turn();
        platform::presentScreen();

        std::vector<uint32_t> shot;
        int sw = 0, sh = 0;
        ASSERT_TRUE(platform::gfx::captureShownWindow(shot, &sw, &sh));
        int outW = 0, outH = 0, scale = 0, dx = 0, dy = 0;
        ASSERT_TRUE(platform::sdl_test::presentation(&outW, &outH, &scale, &dx, &dy));
        ASSERT_GT(scale, 0);
        auto shown = [&](int x, int y) {
            const int px = dx + x * scale + scale / 2, py = dy + y * scale + scale / 2;
            return shot[size_t(py) * size_t(sw) + size_t(px)] & 0xFFFFFF;
        };
        const platform::Point o = platform::clientToScreen(w->hwnd, platform::Point{0, 0});
        for (int i : {10, 57, 128, 200, 245}) {
            const uint32_t want = uint32_t(i) << 16 | uint32_t(255 - i) << 8 | 0x80;
            EXPECT_EQ(shown(o.x + i - 10, o.y + 50), want) << "pattern column of entry " << i;
        }
        EXPECT_EQ(shown(5, 5), 0u) << "the frame's black background";
        w.reset();
        gShown = nullptr;
        app.reset();
    }
    platform::stopBackend();
    close(lock);
}

}  // namespace
