// The trinket window's input: who gets a press, capture and drag, double
// clicks, hover, the suppress flags, handlers that delete trinkets, keys and
// the raw-event link.
#include <gtest/gtest.h>

#include "framework/media/qxcursor.h"
#include "framework/media/trinket_fixture.h"

namespace {

using trinkettest::Box;
using trinkettest::Fn;
using trinkettest::fnLink;
namespace hl = platform::headless;

// Sends input to the window in two ways: by direct calls of its mouse and key handlers, and as
// injected platform events that arrive while the application's turns run. Boxes write their
// callbacks to one log as "name.callback", and bindEvents adds their script events to it, so
// comparing the log shows both who was reached and in which order. The window's captured pointer
// ties press, drag and release together, and its hovered pointer does the same for flyOn and
// flyOff. Tests clear the log after setting up, so that only the step under test is left in it.
class TWindowInputTest : public trinkettest::WindowFixture {
protected:
    // The boxes local to a test are gone by now, so no bound event can still call one of these
    // functions when they are freed.
    void TearDown() override {
        links.clear();
        trinkettest::WindowFixture::TearDown();
    }

    // Binds the trinket's script events to entries in the log.
    void bindEvents(Box& b) {
        b.declareMembers();
        for (const char* e : {"mouseDown", "mouseUp", "dblClick", "flyOn", "flyOff"}) {
            // Kept on the heap, so its address stays the same while the vector of links grows.
            auto fn = std::make_unique<Fn>();
            // Holds the box by reference, so the event must not fire after the box has gone. The
            // event name is a string literal and lives on.
            fn->f = [this, &b, e] { log.push_back(b.name + "." + e); };
            // This link dies at the end of each round while the event fires much later, so
            // bindEvent cannot rely on the pointer it is given.
            std::unique_ptr<QXLink> link(fnLink(*fn));
            b.bindEvent(e, link.get(), nullptr);
            links.push_back(std::move(fn));
        }
    }
    std::unique_ptr<Box> box(const QXRect& r, const std::string& n, int32_t z = 0) {
        auto b = std::make_unique<Box>(window, r, 1, 2, &log, n);
        // A new box has z 0 already, so only another value needs the call that sorts it again.
        if (z) b->setZ(z);
        bindEvents(*b);
        return b;
    }
    void down(int32_t x, int32_t y) {
        QXPoint p{x, y};
        window->mouseDown(p);
    }
    void up(int32_t x, int32_t y) {
        QXPoint p{x, y};
        window->mouseUp(p);
    }
    // Goes through mouseDrag, the path for a held trinket; hovering is tested with mouseHover
    // directly.
    void move(int32_t x, int32_t y) {
        QXPoint p{x, y};
        window->mouseDrag(p);
    }

    // Real events through the window layer, in client coordinates.
    void inject(bool isDown, int32_t x, int32_t y, int clicks = 1) {
        // Injected events carry screen coordinates. The turns that follow let the queued event be
        // delivered before the caller looks at the result.
        const platform::Point s = platform::clientToScreen(window->hwnd, platform::Point{x, y});
        hl::injectMouseButton(hl::Button::Left, isDown, s.x, s.y, clicks);
        runTurns(3);
    }

    // Written by the boxes, the bound events and the raw link recorder alike, so the order between
    // these sources can be compared too.
    std::vector<std::string> log;
    // Owns the functions behind the bound events until TearDown.
    std::vector<std::unique_ptr<Fn>> links;
};

TEST_F(TWindowInputTest, ThePressGoesToTheFrontmostTouchableVisibleTrinket) {
    auto a = box({0, 0, 20, 20}, "a");
    auto b = box({0, 0, 20, 20}, "b");
    auto c = box({0, 0, 20, 20}, "c", -1);
    EXPECT_EQ(window->captureAt({5, 5}), b.get()) << "equal z: the later one";
    b->hide();
    EXPECT_EQ(window->captureAt({5, 5}), a.get());
    a->setTouchy(0);
    EXPECT_EQ(window->captureAt({5, 5}), c.get());
    EXPECT_EQ(window->captureAt({30, 30}), nullptr);
    // Touchable again, but now at z -2 and so behind c at -1; with b hidden, c stays the answer.
    a->setZ(-2);
    a->setTouchy(1);
    EXPECT_EQ(window->captureAt({5, 5}), c.get());
}

TEST_F(TWindowInputTest, PressDragAndReleaseOfAMovableTrinket) {
    auto peer = box({0, 0, 30, 30}, "peer");
    auto a = box({10, 10, 20, 20}, "a");
    // Added last, so it is at the tail of the list until the press brings a in front of it.
    auto later = box({40, 0, 50, 10}, "later");
    // The box is 10 wide, so its left edge can go no further than 30.
    a->moveBounds = QXRect{0, 0, 40, 40};
    a->gridX = 10;
    a->gridY = 10;
    log.clear();
    down(12, 12);
    EXPECT_EQ(log, (std::vector<std::string>{"a.onMouseDown", "a.mouseDown"}));
    EXPECT_EQ(window->captured, a.get());
    EXPECT_EQ(a->pressState, kPressHeld);
    EXPECT_EQ(window->trinkets.tail->item, a.get()) << "comes in front of its z peers";
    EXPECT_EQ(window->canvas->cursor, window->dragCursor);

    log.clear();
    // From 12, 12 to 15, 14 is a distance of 3, 2, and the box goes from 10, 10 to 13, 12.
    move(15, 14);  // no threshold: the whole distance at once
    EXPECT_EQ(a->rect, (QXRect{13, 12, 23, 22}));
    // 25 more would put left at 38, so it is held at 30 with 8 pending; the next move, by -2, only
    // brings that down to 6.
    move(40, 14);  // clamped to the move bounds
    EXPECT_EQ(a->rect.left, 30);
    EXPECT_NE(a->pendingX, 0);
    move(38, 14);  // still held at the bound
    EXPECT_EQ(a->rect.left, 30);
    EXPECT_EQ(log, (std::vector<std::string>{"a.onMouseDrag", "a.onMouseDrag", "a.onMouseDrag"}));

    log.clear();
    // The release drops the pending distance and snaps: left 30 is on a grid line already, top 12
    // goes to 10. The box then lies under the pointer, so the hover held back during the press
    // raises flyOn after mouseUp.
    up(38, 14);
    EXPECT_EQ(a->pendingX, 0);
    EXPECT_EQ(a->rect.left, 30);
    EXPECT_EQ(a->rect.top, 10) << "snapped to the grid";
    EXPECT_EQ(log, (std::vector<std::string>{"a.onMouseUp", "a.mouseUp", "a.onFlyOn", "a.flyOn"}));
    EXPECT_EQ(window->captured, nullptr);
    EXPECT_EQ(a->pressState, kPressIdle);
}

TEST_F(TWindowInputTest, PressOnANonMovableTrinketEndsTheCaptureAtOnce) {
    auto a = box({0, 0, 10, 10}, "a");
    a->disableMove();
    std::vector<std::intptr_t> backgroundUps;
    auto* bg = new QXTBackground;
    window->setBackground(bg);
    Fn onUp{[&] { backgroundUps.push_back(1); }};
    bg->mouseUpLink = fnLink(onUp);
    log.clear();
    down(5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"a.onMouseDown", "a.mouseDown"}));
    EXPECT_EQ(window->captured, nullptr);
    move(6, 6);
    // The point is inside the box, but a release follows the capture and not the position, so the
    // box does not hear of it.
    up(6, 6);
    EXPECT_EQ(a->rect, (QXRect{0, 0, 10, 10}));
    EXPECT_EQ(backgroundUps.size(), 1u) << "the release goes to the background";
    EXPECT_EQ(std::count(log.begin(), log.end(), "a.onMouseUp"), 0);
}

TEST_F(TWindowInputTest, SuppressFlagsSendThePressToTheBackgroundOrTheWindow) {
    auto a = box({0, 0, 10, 10}, "a");
    a->flags |= kTrinketNoPress;
    auto* bg = new QXTBackground;
    window->setBackground(bg);
    QXPoint seen{-1, -1};
    // A link passes a single integer, which here is the address of the point. The point is copied
    // out during the call.
    struct Catch {
        QXPoint* out;
        void run(std::intptr_t v) { *out = *reinterpret_cast<QXPoint*>(v); }
    } catcher{&seen};
    bg->mouseDownLink = new QXLinkToObj<Catch>(&catcher, &Catch::run);
    int windowDowns = 0;
    Fn windowDown{[&] { ++windowDowns; }};
    std::unique_ptr<QXLink> wl(fnLink(windowDown));
    // The test keeps ownership of this link, while the one assigned to bg->mouseDownLink is handed
    // over with new.
    window->setMouseDownLink(wl.get());

    log.clear();
    down(4, 6);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(seen, (QXPoint{4, 6}));
    EXPECT_EQ(window->captured, nullptr);

    // With the trinket and the background both passing, the press ends at the window's own link.
    bg->eventMask = kBackgroundNoPress;  // the background ignores presses
    down(4, 6);
    EXPECT_EQ(windowDowns, 1);
    bg->eventMask = 0;
    // x = kW is one past the last column, so even a background that takes presses is left out.
    down(kW, 5);  // outside the window canvas
    EXPECT_EQ(windowDowns, 2);

    // The other flags, each leaving the trinket out of its event.
    a->flags = kTrinketNoDoubleClick;
    QXPoint p{5, 5};
    window->doubleClick(p);
    EXPECT_TRUE(log.empty());
    // Both events are suppressed, yet the window's hover must still end up at null once the
    // pointer is over no trinket.
    a->flags = kTrinketNoFlyOn | kTrinketNoFlyOff;
    window->mouseHover(p);
    QXPoint away{50, 40};
    window->mouseHover(away);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(QXTrinketWindow::hovered, nullptr);
}

TEST_F(TWindowInputTest, ReleaseIgnoredKeepsTheCaptureUntilOneIsAccepted) {
    auto a = box({0, 0, 10, 10}, "a");
    a->flags |= kTrinketNoRelease;
    down(5, 5);
    // The trinket does not accept this release, so nothing ends the drag: moving on from 5 to 8
    // shifts the box by 3.
    up(5, 5);
    EXPECT_EQ(window->captured, a.get());
    move(8, 5);
    EXPECT_EQ(a->rect.left, 3) << "still dragged";
    a->flags = 0;
    up(8, 5);
    EXPECT_EQ(window->captured, nullptr);
}

TEST_F(TWindowInputTest, HandlersThatDeleteTrinketsLeaveDispatchIntact) {
    auto* self = new Box(window, {0, 0, 10, 10}, 1, 2, &log, "self");
    bindEvents(*self);
    // After onMouseDown the window still has the script event and the capture to deal with, so it
    // has to notice that the trinket went away during the call.
    self->onDown = [self] { delete self; };
    down(5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"self.onMouseDown"})) << "no mouseDown event after deletion";
    EXPECT_EQ(window->captured, nullptr);
    EXPECT_EQ(window->trinkets.count, 0);
    // A capture left pointing at the deleted box would be used by these two calls.
    move(7, 7);
    up(7, 7);

    // A handler deleting another trinket, and the script event deleting its own.
    auto a = box({0, 0, 10, 10}, "a");
    auto* other = new Box(window, {20, 20, 30, 30}, 1);
    // Removes a list entry in the middle of the press on a, whose own event and capture must carry
    // on.
    a->onDown = [other] { delete other; };
    log.clear();
    down(5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"a.onMouseDown", "a.mouseDown"}));
    EXPECT_EQ(window->captured, a.get());
    move(6, 5);
    EXPECT_EQ(a->rect.left, 1);
    // The event below deletes the box, so the smart pointer must let go of it first or it would be
    // deleted twice.
    Box* raw = a.release();
    Fn killer{[raw] { delete raw; }};
    std::unique_ptr<QXLink> k(fnLink(killer));
    raw->bindEvent("mouseUp", k.get(), nullptr);
    up(6, 5);
    EXPECT_EQ(window->captured, nullptr);
    EXPECT_EQ(window->trinkets.count, 0);
}

TEST_F(TWindowInputTest, HoverRaisesFlyOffThenFlyOnAndWaitsWhileHeld) {
    auto a = box({0, 0, 10, 10}, "a");
    auto b = box({20, 0, 30, 10}, "b");
    QXPoint pa{5, 5}, pb{25, 5}, none{50, 40};
    window->mouseHover(pa);
    EXPECT_EQ(window->canvas->cursor, window->hoverCursor);
    window->mouseHover(pa);  // the same trinket: nothing
    window->mouseHover(pb);
    // The trinket being left hears first, then the one being entered, and for each the callback
    // comes before the script event. The repeated hover over a adds nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"a.onFlyOn", "a.flyOn", "a.onFlyOff", "a.flyOff", "b.onFlyOn", "b.flyOn"}));
    log.clear();
    window->mouseHover(none);
    EXPECT_EQ(log, (std::vector<std::string>{"b.onFlyOff", "b.flyOff"}));
    EXPECT_EQ(window->canvas->cursor, window->normalCursor);

    // While a trinket is held, moving over others raises nothing.
    down(5, 5);
    log.clear();
    // Drags a by 20 to lie exactly over b, where a hover check would otherwise have something to
    // report.
    move(25, 5);
    // Lower-case "fly" matches the script events such as "a.flyOn"; the callbacks are spelt with a
    // capital F.
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& s) { return s.find("fly") != std::string::npos; }));
    up(25, 5);  // a now lies under the pointer too, in front of b
    EXPECT_EQ(log.back(), "a.flyOn");

    // Over no trinket, with none left, the cursor stays as it is (a release
    // away from every trinket keeps the drag cursor).
    window->mouseHover(none);
    ASSERT_EQ(QXTrinketWindow::hovered, nullptr);
    // Set by hand once nothing is hovered, so the second hover over empty space shows whether the
    // cursor is touched.
    window->canvas->setCursor(window->dragCursor);
    window->mouseHover(none);
    EXPECT_EQ(window->canvas->cursor, window->dragCursor);
}

TEST_F(TWindowInputTest, DeletingTheHoveredTrinketHandsTheHoverOn) {
    auto below = box({0, 0, 20, 20}, "below");
    auto* top = new Box(window, {0, 0, 20, 20}, 1, 2, &log, "top");
    QXPoint p{5, 5};
    window->mouseHover(p);
    EXPECT_EQ(QXTrinketWindow::hovered, top);
    const platform::Point s = platform::clientToScreen(window->hwnd, platform::Point{5, 5});
    // The check made after a delete looks at the platform's pointer, not at the last point given
    // to mouseHover, so the pointer has to be moved to 5, 5 for real.
    hl::injectMouseMove(s.x, s.y);
    runTurns(2);
    log.clear();
    delete top;
    EXPECT_EQ(QXTrinketWindow::hovered, below.get());
    EXPECT_EQ(log, (std::vector<std::string>{"below.onFlyOn", "below.flyOn"}));

    // A trinket deleting itself from its own "flyOn" leaves no stale hover:
    // the check at the pointer finds the trinket below again.
    auto* fleeting = new Box(window, {40, 0, 50, 10}, 1);
    fleeting->declareMembers();
    Fn gone{[fleeting] { delete fleeting; }};
    std::unique_ptr<QXLink> g(fnLink(gone));
    fleeting->bindEvent("flyOn", g.get(), nullptr);
    QXPoint q{45, 5};
    // The hover is given 45, 5, but the platform's pointer still stands at 5, 5. The check that
    // follows the self-deletion looks there and finds below.
    window->mouseHover(q);
    EXPECT_EQ(QXTrinketWindow::hovered, below.get());
    EXPECT_EQ(window->trinkets.count, 1);
}

TEST_F(TWindowInputTest, RealEventsReachTheRawLinkFirstInTheirOrder) {
    auto a = box({0, 0, 20, 20}, "a");
    a->disableMove();
    std::vector<int32_t> raw;
    // Stores each event's kind and also marks the shared log, which shows whether the raw link ran
    // ahead of the trinkets.
    struct Raw {
        std::vector<int32_t>* out;
        std::vector<std::string>* log;
        void run(std::intptr_t v) {
            out->push_back(reinterpret_cast<QXRawEvent*>(v)->kind);
            log->push_back("raw");
        }
    } recorder{&raw, &log};
    window->rawEventLink = new QXLinkToObj<Raw>(&recorder, &Raw::run);
    // Lets events that are already waiting arrive now, so that the clears below drop them.
    runTurns(2);
    log.clear();
    raw.clear();
    inject(true, 5, 5);
    inject(false, 5, 5);
    // The second press of a double click is a press with a click count of 2, between two releases.
    inject(true, 5, 5, 2);
    inject(false, 5, 5);
    // Running turns also runs update passes, so ticks and draws are in the log and have to be
    // filtered out.
    std::vector<std::string> handlers;
    for (const std::string& s : log)
        if (s == "a.onMouseDown" || s == "a.onMouseUp" || s == "a.onDoubleClick") handlers.push_back(s);
    // The release after a non-movable press reaches the background, not the
    // trinket; the double click keeps the trinket captured for the last release.
    EXPECT_EQ(handlers, (std::vector<std::string>{"a.onMouseDown", "a.onDoubleClick"}));
    // Pointer moves can come along with the buttons, and their number is of no interest here.
    std::vector<int32_t> clicks;
    for (int32_t k : raw)
        if (k != kRawMouseMove) clicks.push_back(k);
    EXPECT_EQ(clicks, (std::vector<int32_t>{kRawMouseDown, kRawMouseUp, kRawDoubleClick, kRawMouseUp}));
    EXPECT_EQ(log.front(), "raw") << "the raw link runs before any trinket";
    EXPECT_EQ(QXTrinketWindow::rawEvent.point, (QXPoint{5, 5}));

    // A movable trinket: down, up, double, up all reach it.
    a->enableMove();
    log.clear();
    inject(true, 6, 6);
    inject(false, 6, 6);
    inject(true, 6, 6, 2);
    inject(false, 6, 6);
    handlers.clear();
    for (const std::string& s : log)
        if (s == "a.onMouseDown" || s == "a.onMouseUp" || s == "a.onDoubleClick" || s == "a.dblClick")
            handlers.push_back(s);
    EXPECT_EQ(handlers, (std::vector<std::string>{"a.onMouseDown", "a.onMouseUp", "a.onDoubleClick", "a.dblClick",
                                                  "a.onMouseUp"}));
    EXPECT_EQ(window->captured, nullptr);

    // Keys through the frame reach the raw link too.
    raw.clear();
    hl::injectKeyPress('A');
    runTurns(3);
    // One key press must give exactly one key-down event, whatever other events come with it.
    EXPECT_EQ(std::count(raw.begin(), raw.end(), kRawKeyDown), 1);

    // Blocked input leaves no trace at all.
    window->inputBlocked = 1;
    raw.clear();
    log.clear();
    inject(true, 9, 9);
    inject(false, 9, 9);
    EXPECT_TRUE(raw.empty());
    // Update passes go on while input is blocked, so ticks and draws are the only entries allowed.
    EXPECT_TRUE(std::all_of(log.begin(), log.end(), [](const std::string& s) {
        return s == "a.tick" || s == "a.draw";
    }));
    // No earlier event used 9, 9, so finding it here would mean that a blocked event had been
    // recorded.
    EXPECT_NE(QXTrinketWindow::lastMousePoint, (QXPoint{9, 9}));
}

TEST_F(TWindowInputTest, KeysGoToTheFocusTrinketOrTheWindowsLink) {
    auto a = box({0, 0, 10, 10}, "a");
    int windowKeys = 0, raws = 0;
    Fn wk{[&] { ++windowKeys; }};
    std::unique_ptr<QXLink> wl(fnLink(wk));
    window->setKeyDownLink(wl.get());
    Fn rk{[&] { ++raws; }};
    window->rawEventLink = fnLink(rk);
    window->onKeyDown();
    EXPECT_EQ(windowKeys, 1);
    a->takeKeyFocus();
    log.clear();
    window->onKeyDown();
    EXPECT_EQ(log, (std::vector<std::string>{"a.onKeyDown"}));
    EXPECT_EQ(windowKeys, 1);
    a->flags |= kTrinketNoKey;
    log.clear();
    window->onKeyDown();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(windowKeys, 1) << "a suppressed key does not fall through";
    // The raw link ran for all three keys, the suppressed one included.
    EXPECT_EQ(raws, 3);
    EXPECT_EQ(QXTrinketWindow::rawEvent.kind, kRawKeyDown);

    // Taking the focus from another trinket tells it.
    auto b = box({0, 0, 5, 5}, "b");
    int lost = 0;
    Fn lostFn{[&] { ++lost; }};
    a->focusLostLink = fnLink(lostFn);
    // There is one key focus for all trinkets, so taking it ends a's hold, and a's link runs once.
    b->takeKeyFocus();
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(b->hasKeyFocus());
    b->dropKeyFocus();
    EXPECT_EQ(QXTrinket::keyFocusTrinket(), nullptr);
}

TEST_F(TWindowInputTest, FlagsByClassNameAndCollisions) {
    static const char kPiece[] = "Piece";
    auto a = box({0, 0, 10, 10}, "a");
    auto b = box({5, 5, 15, 15}, "b");
    auto c = box({8, 8, 12, 12}, "c");
    a->className = kPiece;
    b->className = kPiece;
    // The name given is a separate string from kPiece, so classes are matched by their text and
    // not by address.
    window->setTrinketFlags(0xF, "Piece");
    EXPECT_EQ(a->flags, 0xFu);
    EXPECT_EQ(b->flags, 0xFu);
    EXPECT_EQ(c->flags, 0u) << "no class name: skipped";
    // The flags become the window's defaults even though a class was named, so fresh below starts
    // with them without having a class name.
    EXPECT_EQ(window->defaultFlags, 0xFu);
    Box fresh(window, {0, 0, 1, 1}, 1);
    EXPECT_EQ(fresh.flags, 0xFu);
    // A null class name means every trinket: 0xF without 0x3 leaves 0xC on a, and c stays at 0.
    window->clearTrinketFlags(0x3, nullptr);
    EXPECT_EQ(a->flags, 0xCu);
    EXPECT_EQ(c->flags, 0u);
    // Setting adds bits, so 0 changes nothing. The default of 0xC shows that the clear above
    // reached the defaults too.
    window->setTrinketFlags(0, nullptr);
    EXPECT_EQ(window->defaultFlags, 0xCu);
    // The press further down needs a trinket without suppress flags.
    window->clearTrinketFlags(0xC, nullptr);

    EXPECT_EQ(window->capturedCollides(), 0);
    // Only a covers 2, 2, since b starts at 5 and fresh ends at 1.
    down(2, 2);
    ASSERT_EQ(window->captured, a.get());
    EXPECT_EQ(window->capturedCollides(), 0) << "nothing collidable";
    c->setCollidable(1);
    // c does overlap a from 8 to 10, but a collision counts only between trinkets of the same
    // class.
    EXPECT_EQ(window->capturedCollides(), 0) << "another class";
    b->setCollidable(1);
    EXPECT_EQ(window->capturedCollides(), 1);
    int32_t dx = -10, dy = 0;
    // b goes from 5 to 0 with -5 pending, and moveBy writes the applied -5 into dx, hence the new
    // value below. The 40 then puts it at 35, clear of a.
    b->moveBy(dx, dy);  // clamped at 0: still overlapping
    dx = 40;
    b->moveBy(dx, dy);
    EXPECT_EQ(window->capturedCollides(), 0);
}

}  // namespace
