// Child windows: activation, capture, mouse delivery, the modal window,
// links, class registration and window canvases on the virtual screen.
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/app_fixture.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxwindow.h"
#include "platform/backend.h"
#include "platform/headless.h"

namespace {

namespace hl = platform::headless;
using qxtest::Recorder;

// Child windows are held by the fixture, so teardown can destroy them at a fixed point even when a
// failed assertion leaves a test early.
class WindowTest : public qxtest::AppFixture {
protected:
    void SetUp() override {
        qxtest::AppFixture::SetUp();
        // The capture flag is shared state that a test may leave set if it ends between a press
        // and its release.
        mouseCaptured = false;
        // The turns let the application take in the injected focus before a test makes its first
        // window. Activation and click delivery are then tested in an application that has the
        // focus.
        hl::injectFocus(true);
        runTurns(3);
    }
    void TearDown() override {
        // Both windows go before the base fixture is torn down, because their destructors still
        // activate other windows and unregister the class.
        a.reset();
        b.reset();
        qxtest::AppFixture::TearDown();
    }

    // The rectangle describes the client area, not the frame: {100, 50, 300, 250} gives a client
    // area of 200 x 200.
    std::unique_ptr<QXWindow> make(const QXRect& client, int32_t kind = 1) {
        return std::make_unique<QXWindow>(client, kind, 1);
    }

    // Point of the window's client area on the screen.
    platform::Point onScreen(QXWindow& w, int32_t x, int32_t y) {
        return platform::clientToScreen(w.hwnd, platform::Point{x, y});
    }

    // Presses or releases a button at a client point of the window. The injected event carries
    // only a screen position, so the window named here supplies the coordinates and does not force
    // delivery to itself. The turns afterwards let the event be handled before the caller checks
    // its counters.
    void pressAt(QXWindow& w, hl::Button button, bool down, int32_t x, int32_t y) {
        const platform::Point p = onScreen(w, x, y);
        hl::injectMouseButton(button, down, p.x, p.y);
        runTurns(4);
    }

    std::unique_ptr<QXWindow> a, b;
};

// Callers pass the raw pointer of the returned temporary, which dies at the end of that statement.
// This works because the window's setters store a clone; the recorder itself is held by address
// and must outlive the deliveries.
std::unique_ptr<QXLink> hitLink(Recorder& r) { return std::make_unique<QXLinkToObj<Recorder>>(&r, &Recorder::hit); }

TEST_F(WindowTest, KindOneActivatesAndCapturesOnLeftPress) {
    platform::WindowClass info;
    // Checked before anything is made, so the registration seen next must come from the window's
    // constructor.
    EXPECT_FALSE(platform::getClassInfo(kQXWindowClassName, info));
    a = make(QXRect{100, 50, 300, 250});
    EXPECT_TRUE(platform::getClassInfo(kQXWindowClassName, info)) << "the first window registers the class";
    Recorder activated, down, up, right;
    a->setActivatedLink(hitLink(activated).get());
    a->setMouseDownLink(hitLink(down).get());
    a->setMouseUpLink(hitLink(up).get());
    EXPECT_EQ(a->hidden, 1);
    EXPECT_FALSE(platform::isWindowVisible(a->hwnd));
    a->show();
    // No turn runs between the call and these checks: showing a window while none is active
    // activates it and runs its link within the call.
    EXPECT_EQ(activeWindow, a.get());
    EXPECT_EQ(a->activatedRun, 1);
    EXPECT_EQ(activated.calls, 1);
    EXPECT_EQ(platform::clientRect(a->hwnd), (platform::Rect{0, 0, 200, 200}));
    EXPECT_EQ(a->frameMetrics().xBorder, platform::systemMetric(platform::kMetricBorderWidth));

    // A release with no delivered press is not delivered.
    pressAt(*a, hl::Button::Left, false, 10, 10);
    EXPECT_EQ(up.calls, 0);
    // Right presses reach neither the operation nor the capture.
    pressAt(*a, hl::Button::Right, true, 10, 10);
    pressAt(*a, hl::Button::Right, false, 10, 10);
    EXPECT_EQ(down.calls, 0);
    EXPECT_FALSE(mouseCaptured);

    pressAt(*a, hl::Button::Left, true, 12, 34);
    EXPECT_EQ(down.calls, 1);
    EXPECT_TRUE(mouseCaptured);
    // The framework's flag and the platform's capture window are separate records, so both are
    // checked after the press and again after the release.
    EXPECT_EQ(platform::captureWindow(), a->hwnd);
    pressAt(*a, hl::Button::Left, false, 13, 35);
    EXPECT_EQ(up.calls, 1);
    EXPECT_FALSE(mouseCaptured);
    EXPECT_EQ(platform::captureWindow(), nullptr);

    // This is the sole window at this point, so its destruction must both unregister the class and
    // clear the active window.
    a.reset();
    EXPECT_FALSE(platform::getClassInfo(kQXWindowClassName, info)) << "the last window unregisters it";
    EXPECT_EQ(activeWindow, nullptr);
    // A new window after the class has been unregistered must register it again.
    a = make(QXRect{0, 0, 10, 10});
    EXPECT_TRUE(platform::getClassInfo(kQXWindowClassName, info));
}

TEST_F(WindowTest, NoDeliveryBeforeTheActivatedStep) {
    a = make(QXRect{0, 0, 100, 100});
    Recorder down;
    a->setMouseDownLink(hitLink(down).get());
    // Hidden and never activated: nothing is delivered.
    platform::postMessage(a->hwnd, platform::kMsgLButtonDown, platform::kMouseLeft, platform::pointLParam(5, 5));
    // A posted message waits in the queue. Without these turns the counter would stay at zero even
    // if delivery were wrongly allowed.
    runTurns(3);
    EXPECT_EQ(down.calls, 0);
    EXPECT_FALSE(mouseCaptured);
}

TEST_F(WindowTest, ClickActivatesAnInactiveWindow) {
    a = make(QXRect{0, 0, 100, 100});
    b = make(QXRect{200, 0, 300, 100});
    Recorder aDeactivated, bActivated, bDown;
    a->setDeactivatedLink(hitLink(aDeactivated).get());
    b->setActivatedLink(hitLink(bActivated).get());
    b->setMouseDownLink(hitLink(bDown).get());
    a->show();
    b->show();  // another window is active: shown without activating
    EXPECT_EQ(activeWindow, a.get());
    EXPECT_EQ(bActivated.calls, 0);
    // The point is (220, 30) on the screen, outside the active window. One press has to switch the
    // activation, run both links and still arrive as a mouse press.
    pressAt(*b, hl::Button::Left, true, 20, 30);
    EXPECT_EQ(activeWindow, b.get());
    EXPECT_EQ(aDeactivated.calls, 1);
    EXPECT_EQ(bActivated.calls, 1);
    EXPECT_EQ(bDown.calls, 1) << "the activating click reaches the window";
    pressAt(*b, hl::Button::Left, false, 20, 30);
}

TEST_F(WindowTest, ModalWindowTakesTheClicksOfOthers) {
    a = make(QXRect{0, 0, 100, 100});
    b = make(QXRect{200, 50, 300, 150});
    a->show();
    b->show();
    // Showing the second window left the first one active. Activating it here means that
    // beginModal has to take the activation back.
    b->activate();
    Recorder aDown, bDown, aActivated;
    a->setMouseDownLink(hitLink(aDown).get());
    b->setMouseDownLink(hitLink(bDown).get());
    a->beginModal();
    EXPECT_EQ(modalWindow, a.get());
    EXPECT_EQ(activeWindow, a.get());
    EXPECT_TRUE(modalWindows.contains(a.get()));
    b->activate();
    EXPECT_EQ(activeWindow, a.get()) << "no other window can be activated";
    // A click in the other window is reposted to the modal one, its point
    // converted to the modal window's client coordinates.
    QXPoint seen{-1, -1};
    // The counting link gives way to a probe, since a recorder tells how often it was hit but not
    // where.
    a->setMouseDownLink(nullptr);
    // Reads the event point from inside the link, while the click is being delivered, and stores
    // it for the check after the turns.
    struct Probe {
        QXPoint* out;
        void hit() { *out = currentEventPoint(); }
    } probe{&seen};
    QXLinkToObj<Probe> probeLink(&probe, &Probe::hit);
    a->setMouseDownLink(&probeLink);
    pressAt(*b, hl::Button::Left, true, 5, 6);
    EXPECT_EQ(bDown.calls, 0);
    // The clicked window's client origin is (200, 50) and the modal one's is (0, 0), so the click
    // at (5, 6) arrives as (205, 56).
    EXPECT_EQ(seen, (QXPoint{205, 56}));
    pressAt(*b, hl::Button::Left, false, 5, 6);
    // System commands of other windows are ignored.
    platform::sendMessage(b->hwnd, platform::kMsgSysCommand, platform::kScMinimize, 0);
    // The message was sent rather than posted, so it has been handled by now and no turns are
    // needed.
    EXPECT_FALSE(platform::isMinimized(b->hwnd));
    a->hide();
    EXPECT_EQ(modalWindow, nullptr);
    EXPECT_EQ(activeWindow, b.get()) << "hiding the modal window activates the next visible one";
}

TEST_F(WindowTest, DestroyingTheActiveWindowActivatesTheTopmost) {
    a = make(QXRect{0, 0, 100, 100});
    b = make(QXRect{200, 0, 300, 100});
    Recorder aActivated, bDeactivated;
    a->setActivatedLink(hitLink(aActivated).get());
    b->setDeactivatedLink(hitLink(bDeactivated).get());
    a->show();
    b->show();
    b->activate();
    // This one call comes from show(). The second, checked below, can then be put down to the
    // destruction of the other window.
    EXPECT_EQ(aActivated.calls, 1);
    b.reset();
    EXPECT_EQ(activeWindow, a.get());
    EXPECT_EQ(bDeactivated.calls, 0) << "the dying window's deactivated link does not run";
    EXPECT_EQ(aActivated.calls, 2);
}

TEST_F(WindowTest, LinksAreClonedAndCleared) {
    // Kind 2 is used because it answers close requests; kind 1 is checked further down.
    a = make(QXRect{0, 0, 50, 50}, 2);
    Recorder close;
    {
        // The inner scope destroys the original link before the close request is sent, so the hit
        // that follows must come through the stored clone.
        QXLinkToObj<Recorder> mine(&close, &Recorder::hit);
        a->setCloseLink(&mine);
        EXPECT_NE(a->closeLink(), &mine) << "a clone is stored";
    }
    platform::sendMessage(a->hwnd, platform::kMsgClose, 0, 0);
    EXPECT_EQ(close.calls, 1);
    EXPECT_TRUE(platform::isWindow(a->hwnd)) << "a close request does not destroy the window";
    // Null removes the stored clone, after which a close request runs nothing.
    a->setCloseLink(nullptr);
    EXPECT_EQ(a->closeLink(), nullptr);
    platform::sendMessage(a->hwnd, platform::kMsgClose, 0, 0);
    EXPECT_EQ(close.calls, 1);
    // Kind 1 ignores close requests.
    b = make(QXRect{0, 0, 50, 50}, 1);
    Recorder other;
    b->setCloseLink(hitLink(other).get());
    platform::sendMessage(b->hwnd, platform::kMsgClose, 0, 0);
    EXPECT_EQ(other.calls, 0);
}

TEST_F(WindowTest, TitleAndGeometry) {
    a = make(QXRect{10, 20, 110, 70}, 2);
    a->setTitle("Janela");
    EXPECT_STREQ(a->title(), "Janela");
    EXPECT_EQ(platform::windowText(a->hwnd), "Janela");
    // The stored title and the platform's caption part ways here: the first becomes null, the
    // second keeps its last text.
    a->setTitle(nullptr);
    EXPECT_EQ(a->title(), nullptr);
    EXPECT_EQ(platform::windowText(a->hwnd), "Janela") << "null leaves the caption text";
    const QXRect before = a->frameRect();
    a->moveBy(5, 7);
    EXPECT_EQ(a->frameRect(), (QXRect{before.left + 5, before.top + 7, before.right + 5, before.bottom + 7}));
    // Moving places the top left corner of the frame and keeps its size, while setRect below takes
    // a client rectangle.
    a->moveTo(0, 0);
    EXPECT_EQ(a->frameRect().left, 0);
    EXPECT_EQ(a->frameRect().width(), before.width());
    a->setRect(QXRect{0, 0, 40, 30}, 1);
    EXPECT_EQ(platform::clientRect(a->hwnd), (platform::Rect{0, 0, 40, 30}));
}

TEST_F(WindowTest, WindowCanvasDrawsIntoTheScreenAndRealisesItsPalette) {
    a = make(QXRect{100, 50, 140, 80});
    a->show();
    runTurns(3);
    QXWndCanvas* c = a->canvas;
    EXPECT_EQ(c->kindTag(), QXWndCanvas::classTag);
    EXPECT_EQ(c->width(), 40);
    EXPECT_EQ(c->height(), 30);
    EXPECT_EQ(c->depth, 8);
    QXColor in[kPaletteSize];
    // Colour channels are 16 bits wide and the display takes the high byte. Entry 50 is (0x3200,
    // 0x6400, 0x3200) and shows as (50, 100, 50).
    for (int i = 0; i < kPaletteSize; ++i) in[i] = QXColor(uint16_t(i << 8), 0x6400, 0x3200);
    // Pure black and pure white at inner entries are nudged to 1 and 254 on the display, as the
    // checks below show.
    in[100] = QXColor(0, 0, 0);
    in[101] = QXColor(0xFFFF, 0xFFFF, 0xFFFF);
    c->setPalette(in);
    const platform::PaletteEntry* display = platform::displayPalette();
    EXPECT_EQ(display[50], (platform::PaletteEntry{50, 100, 50}));
    EXPECT_EQ(display[100], (platform::PaletteEntry{1, 1, 1}));
    EXPECT_EQ(display[101], (platform::PaletteEntry{254, 254, 254}));
    // Entries 0 and 255 stay black and white whatever was passed in; the input for entry 0 would
    // otherwise show as (0, 100, 50).
    EXPECT_EQ(display[0], (platform::PaletteEntry{0, 0, 0}));
    EXPECT_EQ(display[255], (platform::PaletteEntry{255, 255, 255}));
    QXColor out[kPaletteSize];
    c->getPalette(out);
    // Reading back gives the realised colours rather than the input: 254 << 8 is 0xFE00, and 255
    // << 8 is 0xFF00 instead of 0xFFFF.
    EXPECT_EQ(out[101].red, 0xFE00);
    EXPECT_EQ(out[255].red, 0xFF00);
    EXPECT_EQ(colorRef(c, QXColor(0xFFFF, 0, 0, 12)), platform::gfx::paletteIndex(12))
        << "an 8-bit window canvas keeps the palette index";

    c->fillOn = 1;
    c->frameOn = 0;
    // The fourth value selects palette entry 60. The zero channels play no part in the pixel
    // written.
    c->fillColor = QXColor(0, 0, 0, 60);
    c->drawRect(QXRect{2, 3, 6, 5});
    const platform::ScreenBuffer sb = platform::screenBuffer();
    const platform::Point o = onScreen(*a, 0, 0);
    // Reads a screen pixel by client coordinates. The buffer is addressed by its pitch, and the
    // window's origin is fixed when o is taken, so the window must not move afterwards.
    auto screenAt = [&](int32_t x, int32_t y) { return sb.pixels[(o.y + y) * sb.pitch + o.x + x]; };
    EXPECT_EQ(screenAt(2, 3), 60);
    EXPECT_EQ(screenAt(5, 4), 60);
    // Right and bottom edges are exclusive: {2, 3, 6, 5} fills columns 2 to 5 and rows 3 to 4.
    EXPECT_NE(screenAt(6, 4), 60);
    // Nothing is drawn outside the client area.
    c->drawRect(QXRect{-10, -10, 100, 100});
    EXPECT_EQ(screenAt(-2, -2) == 60, false);
    EXPECT_EQ(screenAt(39, 29), 60);
    // The client area is 40 wide, so column 39 is its last and column 40 already lies outside.
    EXPECT_NE(screenAt(40, 29), 60);
    EXPECT_FALSE(platform::dirtyScreenRects().empty());
    // The background erase paints backColor.
    c->setBackground(QXColor(0, 0, 0, 61));
    // Both corners held 60 from the clipped fill, so 61 shows that setting the background repaints
    // at once, without a turn.
    EXPECT_EQ(screenAt(0, 0), 61);
    EXPECT_EQ(screenAt(39, 29), 61);
}

// A copy into a window through a clip region of distant pieces marks only
// those pieces dirty on the screen, not the box around them.
TEST_F(WindowTest, CopyThroughClipMarksOnlyThePiecesDirty) {
    a = make(QXRect{100, 50, 300, 250});
    a->show();
    runTurns(3);
    QXMemCanvas src(200, 200, 8);
    QXRegion clip, second;
    // Two 10 x 10 squares near opposite corners. The box around them would run from (0, 0) to
    // (160, 160), which makes a merged rectangle easy to tell from two pieces.
    clip.setRect(QXRect{0, 0, 10, 10});
    second.setRect(QXRect{150, 150, 160, 160});
    clip |= second;
    // Presenting empties the dirty list, so whatever is in it later comes from the copy alone.
    platform::presentScreen();
    ASSERT_TRUE(platform::dirtyScreenRects().empty());
    a->canvas->copyBits(&src, 0, 0, 200, 200, 0, 0, kRopSrcCopy, &clip);
    const platform::Point o = onScreen(*a, 0, 0);
    // Asks for the list anew on each call and treats the rectangles as half open, so (9, 9)
    // belongs to the first piece and (10, 10) does not.
    auto dirtyAt = [](int32_t x, int32_t y) {
        for (const platform::Rect& r : platform::dirtyScreenRects())
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    };
    EXPECT_TRUE(dirtyAt(o.x, o.y));
    EXPECT_TRUE(dirtyAt(o.x + 9, o.y + 9));
    EXPECT_TRUE(dirtyAt(o.x + 159, o.y + 159));
    EXPECT_FALSE(dirtyAt(o.x + 80, o.y + 80)) << "the gap between the pieces is not dirty";
    EXPECT_FALSE(dirtyAt(o.x + 10, o.y + 10));
}

TEST_F(WindowTest, CursorOfTheActiveCanvasIsShown) {
    a = make(QXRect{0, 0, 100, 100});
    b = make(QXRect{200, 0, 300, 100});
    a->show();
    b->show();
    QXCursor wait(-2, nullptr);
    // The first window shown keeps the activation, so this canvas belongs to the inactive one.
    b->canvas->setCursor(&wait);
    EXPECT_EQ(b->canvas->cursor, &wait) << "an inactive canvas only stores the cursor";
    EXPECT_NE(hl::currentCursorNumber(), platform::kCursorWait);
    a->canvas->setCursor(&wait);
    EXPECT_EQ(hl::currentCursorNumber(), platform::kCursorWait);
    a->canvas->setCursor(nullptr);
    EXPECT_EQ(hl::currentCursorNumber(), platform::kCursorArrow);
    // A canvas keeps the address of its cursor, so both are cleared before the local cursor goes
    // out of scope.
    b->canvas->setCursor(nullptr);
}

}  // namespace

namespace {

TEST_F(WindowTest, HoverAndDragCursorsAreResources) {
    a = make(QXRect{0, 0, 100, 100});
    a->show();
    // Numbers 1 and 2 have cursor resources here and 3 has none.
    QXCursor hover(1, nullptr), drag(2, nullptr), missing(3, nullptr);
    ASSERT_NE(hover.handle, nullptr);
    EXPECT_EQ(platform::cursorNumber(hover.handle), 1);
    EXPECT_EQ(platform::cursorHotSpot(hover.handle), (platform::Point{5, 0}));
    EXPECT_EQ(platform::cursorNumber(drag.handle), 2);
    EXPECT_EQ(platform::cursorNumber(missing.handle), platform::kCursorArrow) << "a missing resource gives the arrow";
    a->canvas->setCursor(&drag);
    EXPECT_EQ(hl::currentCursorNumber(), 2);
    // Detaches the local cursor from the canvas, which outlives it until teardown.
    a->canvas->setCursor(nullptr);
}

}  // namespace

namespace {

TEST_F(WindowTest, SystemCommandsRunTheirOperationsAroundTheCommand) {
    a = make(QXRect{10, 10, 110, 110}, 3);
    a->show();
    // Each flag starts at the opposite of the expected value, so a link that never runs fails the
    // test as well.
    bool minimizedWhenMinimizeRan = false, maximizedWhenMaximizeRan = true;
    // Samples the window's state at the moment the link runs, which tells whether the operation
    // comes before or after the command itself.
    struct Probe {
        QXWindow* w;
        bool* out;
        bool maximized;
        void hit() { *out = maximized ? platform::isMaximized(w->hwnd) : platform::isMinimized(w->hwnd); }
    } onMin{a.get(), &minimizedWhenMinimizeRan, false}, onMax{a.get(), &maximizedWhenMaximizeRan, true};
    QXLinkToObj<Probe> minLink(&onMin, &Probe::hit), maxLink(&onMax, &Probe::hit);
    a->setMinimizeLink(&minLink);
    a->setMaximizeLink(&maxLink);
    platform::sendMessage(a->hwnd, platform::kMsgSysCommand, platform::kScMaximize, 0);
    EXPECT_FALSE(maximizedWhenMaximizeRan) << "maximize runs before the command";
    EXPECT_TRUE(platform::isMaximized(a->hwnd));
    const QXRect max = a->frameRect();
    a->moveTo(3, 3);
    EXPECT_EQ(a->frameRect(), max) << "a maximized window does not move";
    // Restoring first lets the minimize command start from a normal window instead of a maximized
    // one.
    platform::sendMessage(a->hwnd, platform::kMsgSysCommand, platform::kScRestore, 0);
    platform::sendMessage(a->hwnd, platform::kMsgSysCommand, platform::kScMinimize, 0);
    EXPECT_TRUE(minimizedWhenMinimizeRan) << "minimize runs after the command";
    // Both flags must be down again once the commands have finished, or later messages would be
    // handled as part of a command.
    EXPECT_FALSE(inSystemCommand);
    EXPECT_FALSE(restoringFromIcon);
    // Alt+minus opens no system menu on kinds 0 and 1.
    b = make(QXRect{0, 0, 10, 10}, 1);
    EXPECT_EQ(platform::sendMessage(b->hwnd, platform::kMsgSysCommand, platform::kScKeyMenu, '-'), 0);
}

}  // namespace

namespace {

TEST_F(WindowTest, ChildSystemMenusByKind) {
    struct Item {
        const char* text;
        uint32_t command;
    };
    const Item items[] = {{"&Restore", platform::kScRestore}, {"&Move", platform::kScMove},
                          {"&Size", platform::kScSize},       {"Mi&nimize", platform::kScMinimize},
                          {"Ma&ximize", platform::kScMaximize}, {"", 0},
                          {"&Close           Ctrl-F4", platform::kScClose}};
    // Grayed positions: kind 2 only Minimize and Close enabled; kind 3 only Restore grayed.
    const bool grayed2[7] = {true, true, true, false, true, false, false};
    const bool grayed3[7] = {true, false, false, false, false, false, false};
    for (int32_t kind : {2, 3}) {
        auto w = make(QXRect{0, 0, 50, 50}, kind);
        platform::Menu m = platform::systemMenu(w->hwnd, false);
        ASSERT_NE(m, nullptr);
        // An assertion rather than an expectation, because the loop below reads seven fixed
        // positions.
        ASSERT_EQ(platform::menuItemCount(m), 7) << "kind " << kind;
        for (int i = 0; i < 7; ++i) {
            // Position 5 is the separator. It has no text or command to compare, so its rows in
            // the tables only keep the indices aligned.
            if (i == 5) {
                EXPECT_TRUE(platform::menuItemState(m, i) & platform::kMenuSeparator);
                continue;
            }
            EXPECT_EQ(platform::menuItemText(m, i), items[i].text);
            EXPECT_EQ(platform::menuItemId(m, i), int(items[i].command));
            // The state is a set of flags, so the grayed bit is masked out before it is compared.
            const bool grayed = (platform::menuItemState(m, i) & platform::kMenuGrayed) != 0;
            EXPECT_EQ(grayed, kind == 2 ? grayed2[i] : grayed3[i]) << "kind " << kind << " item " << i;
        }
    }
}

}  // namespace

namespace {

TEST_F(WindowTest, BackgroundWindowColoursMapToTheForegroundPalette) {
    a = make(QXRect{0, 0, 20, 20});
    b = make(QXRect{100, 0, 120, 20});
    QXColor pa[kPaletteSize], pb[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) {
        pa[i] = QXColor(uint16_t(i << 8), 0x0100, 0x0200);
        pb[i] = QXColor(uint16_t(i << 8), 0x0300, 0x0400);
    }
    // The first palette's entry 50, (10, 20, 30), also stands in the second palette, but at entry
    // 60. Entry 50 there is a clearly different grey, so an index copied without mapping would be
    // noticed.
    pa[50] = QXColor(0x0A00, 0x1400, 0x1E00);
    pb[50] = QXColor(0xC800, 0xC800, 0xC800);
    pb[60] = QXColor(0x0A00, 0x1400, 0x1E00);
    a->show();
    a->canvas->setPalette(pa);
    b->show();
    b->canvas->setPalette(pb);
    // Activation brings the second window's palette to the display; 0xC800 shows as 200.
    b->activate();
    EXPECT_EQ(platform::displayPalette()[50], (platform::PaletteEntry{200, 200, 200}));
    a->canvas->frameOn = 0;
    a->canvas->fillColor = QXColor(0, 0, 0, 50);
    a->canvas->drawRect(QXRect{0, 0, 4, 4});
    b->canvas->frameOn = 0;
    b->canvas->fillColor = QXColor(0, 0, 0, 50);
    b->canvas->drawRect(QXRect{0, 0, 4, 4});
    const platform::ScreenBuffer sb = platform::screenBuffer();
    // Point (1, 1) lies inside each 4 x 4 fill, and the windows do not overlap, so neither drawing
    // can hide the other.
    const platform::Point oa = onScreen(*a, 1, 1), ob = onScreen(*b, 1, 1);
    // Index 50 of the first window means (10, 20, 30), which the displayed palette holds exactly
    // at entry 60.
    EXPECT_EQ(sb.pixels[oa.y * sb.pitch + oa.x], 60) << "the background window's entry 50 shows as its nearest colour";
    EXPECT_EQ(sb.pixels[ob.y * sb.pitch + ob.x], 50) << "the foreground window's indices are the display's";
}

}  // namespace
