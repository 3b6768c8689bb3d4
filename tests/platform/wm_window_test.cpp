// Window manager: z order, geometry, update regions, focus, capture,
// activation, minimise / restore, mouse routing, instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/win.h"
#include "wm_recorder.h"

using namespace platform;

namespace {

using wmtest::hook;
using wmtest::recorded;
using wmtest::recordingProc;
using Call = wmtest::Recorded;

// Exercises the window manager on a freshly reset headless platform, with a frame window and
// children that share one recording procedure. Tests change windows directly or inject input and
// pump it, then compare the manager's state, the screen pixels or the order of the recorded
// messages. The hook lets a test answer chosen messages before default processing. New windows
// start with painting due, so many tests pump once and clear the log before the step they measure.
class WmTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::reset();
        recorded().clear();
        hook() = nullptr;
        WindowClass c;
        c.name = "WmFrame";
        c.proc = recordingProc;
        c.style = kClassDoubleClicks;
        c.windowExtraWords = 2;
        ASSERT_TRUE(registerClass(c));
        // The same WindowClass is changed and registered again, so WmChild keeps the double-click
        // style and the two extra words. WmPlainChild drops the style and keeps the words.
        c.name = "WmChild";
        ASSERT_TRUE(registerClass(c));
        c.name = "WmPlainChild";
        c.style = 0;
        ASSERT_TRUE(registerClass(c));
    }
    void TearDown() override {
        // Some hooks capture locals of a test body that has ended by now, so the hook must be gone
        // before anything else can send a message.
        hook() = nullptr;
        headless::reset();
    }

    // The visible style is added whatever the caller passes. With the default popup style there is
    // no border, so client and screen coordinates agree while the frame sits at 0, 0.
    Window frame(uint32_t style = kStylePopup | kStyleClipChildren, Rect r = {0, 0, 640, 480}) {
        return createWindow(0, "WmFrame", "frame", style | kStyleVisible, r.left, r.top, r.width(), r.height(), nullptr,
                            nullptr, nullptr);
    }
    // The rectangle is in the client coordinates of the parent, and extra adds styles to the
    // visible, sibling-clipping child.
    Window child(Window parent, Rect r, uint32_t extra = 0, const char* cls = "WmChild") {
        return createWindow(0, cls, nullptr, kStyleChild | kStyleClipSiblings | kStyleVisible | extra, r.left, r.top,
                            r.width(), r.height(), parent, nullptr, nullptr);
    }
    // Takes every queued message and dispatches it (painting included).
    void pumpAll() {
        Message m;
        // The limit ends the loop if a window keeps asking to be painted, for example because its
        // handler does not validate it.
        for (int guard = 0; guard < 1000 && peekMessage(m, nullptr, 0, 0, kPeekRemove); ++guard) {
            translateMessage(m);
            dispatchMessage(m);
        }
    }
    std::vector<Call> callsOf(uint32_t message) const { return wmtest::recordedOf(message); }
};

TEST_F(WmTest, NewChildrenStackOnTopAndSetWindowPosRestacks) {
    Window f = frame();
    Window a = child(f, {0, 0, 10, 10});
    Window b = child(f, {0, 0, 10, 10});
    Window c = child(f, {0, 0, 10, 10});
    // The list runs from top to bottom, so the child made last comes first.
    EXPECT_EQ(childWindows(f), (std::vector<Window>{c, b, a}));
    EXPECT_EQ(topChild(f), c);

    setWindowPos(a, nullptr, 0, 0, 0, 0, kPosNoMove | kPosNoSize);  // to the top
    EXPECT_EQ(childWindows(f), (std::vector<Window>{a, c, b}));
    setWindowPos(b, a, 0, 0, 0, 0, kPosNoMove | kPosNoSize);  // right below a
    EXPECT_EQ(childWindows(f), (std::vector<Window>{a, b, c}));
    // The bottom flag decides here; the same null window without it meant the top two calls
    // earlier.
    setWindowPos(a, nullptr, 0, 0, 0, 0, kPosNoMove | kPosNoSize | kPosToBottom);
    EXPECT_EQ(childWindows(f), (std::vector<Window>{b, c, a}));
    // Next goes down the z order and previous goes up: in b, c, a the neighbours of c are a below
    // and b above.
    EXPECT_EQ(relatedWindow(c, kRelNext), a);
    EXPECT_EQ(relatedWindow(c, kRelPrevious), b);
    bringWindowToTop(c);
    EXPECT_EQ(topChild(f), c);
    // The top child under a point wins.
    EXPECT_EQ(windowFromPoint(Point{5, 5}), c);
}

TEST_F(WmTest, ClientAndScreenCoordinatesFollowFramesAndBorders) {
    Window f = frame(kStyleCaption | kStyleSysMenu, {10, 20, 410, 320});
    // Caption frame: dialog frame 3 on each side, caption 19 on top.
    EXPECT_EQ(clientRect(f), (Rect{0, 0, 400 - 6, 300 - 6 - 19}));
    // The client origin is 10 + 3 across and 20 + 3 + 19 down.
    EXPECT_EQ(clientToScreen(f, Point{0, 0}), (Point{13, 42}));
    Window c = child(f, {5, 5, 105, 55}, kStyleBorder);
    // A child is placed from the client origin of its parent, not from its window corner: 13 + 5 =
    // 18 and 42 + 5 = 47.
    EXPECT_EQ(windowRect(c), (Rect{18, 47, 118, 97}));
    EXPECT_EQ(clientRect(c), (Rect{0, 0, 98, 48}));
    // The border of one pixel lies between the window corner and the client area: 18 + 1 + 1 = 20
    // and 47 + 1 + 2 = 50.
    EXPECT_EQ(clientToScreen(c, Point{1, 2}), (Point{20, 50}));
    EXPECT_EQ(screenToClient(c, Point{20, 50}), (Point{1, 2}));
    // The child sits at 5, 5 and its border adds one more, so its client origin is 6, 6 in the
    // parent.
    EXPECT_EQ(mapWindowPoint(c, f, Point{0, 0}), (Point{6, 6}));
    EXPECT_EQ(clientToWindowRect(Rect{0, 0, 640, 480}, kStyleBorder, false), (Rect{-1, -1, 641, 481}));
}

TEST_F(WmTest, InvalidateValidateAndPaintInOrder) {
    Window f = frame();
    pumpAll();  // the first paint of the new window
    EXPECT_TRUE(updateRects(f).empty());

    Rect r1{10, 10, 20, 20}, r2{15, 15, 30, 30};
    invalidateRect(f, &r1, false);
    invalidateRect(f, &r2, false);
    Rect box;
    ASSERT_TRUE(getUpdateRect(f, &box, false));
    // The box encloses both rectangles, including corners that neither of them covers.
    EXPECT_EQ(box, (Rect{10, 10, 30, 30}));
    EXPECT_FALSE(updateNeedsErase(f));
    validateRect(f, &r2);
    ASSERT_TRUE(getUpdateRect(f, &box, false));
    EXPECT_EQ(box, (Rect{10, 10, 20, 20}));  // what is left of r1: an L shape
    // The rest is kept as bands from top to bottom: the full width of r1 above y = 15, then the
    // five columns left of x = 15.
    EXPECT_EQ(updateRects(f), (std::vector<Rect>{{10, 10, 20, 15}, {10, 15, 15, 20}}));
    validateRect(f, nullptr);
    EXPECT_FALSE(getUpdateRect(f, &box, false));

    Message m;
    // A paint message exists just while something needs painting; validating the whole window has
    // taken it away.
    EXPECT_FALSE(peekMessage(m, nullptr, kMsgPaint, kMsgPaint, kPeekNoRemove));
    invalidateRect(f, nullptr, true);
    ASSERT_TRUE(peekMessage(m, nullptr, kMsgPaint, kMsgPaint, kPeekRemove));
    EXPECT_EQ(m.window, f);
    recorded().clear();
    dispatchMessage(m);  // default processing: begin and end painting
    EXPECT_EQ(callsOf(kMsgEraseBackground).size(), 1u);
    // Painting emptied the update region, so no further paint message is offered.
    EXPECT_FALSE(peekMessage(m, nullptr, kMsgPaint, kMsgPaint, kPeekNoRemove));
}

TEST_F(WmTest, EraseFlagIsClearedBeforeTheEraseMessage) {
    Window f = frame();
    pumpAll();
    int erases = 0, paints = 0;
    // If the erase flag were still set while the erase message is out, the nested update below
    // would erase again and come back here without end.
    hook() = [&](Window w, uint32_t m, WParam, LParam, LResult* r) {
        if (w != f) return false;
        if (m == kMsgEraseBackground) {
            ++erases;
            EXPECT_FALSE(updateNeedsErase(f));
            // As the frame procedure does: repaint at once without erasing.
            invalidateRect(f, nullptr, false);
            // Paints at once, inside the erase message, before the outer update has finished.
            updateWindow(f);
            *r = 1;
            return true;
        }
        if (m == kMsgPaint) {
            ++paints;
            PaintInfo info;
            beginPaint(f, info);
            // The handler answered 1, so the painter must not be asked to erase, and a count above
            // 1 would mean that the nested paint had erased again.
            EXPECT_FALSE(info.erase || erases > 1);
            endPaint(f, info);
            return true;
        }
        return false;
    };
    invalidateRect(f, nullptr, true);
    updateWindow(f);
    EXPECT_EQ(erases, 1);
    EXPECT_EQ(paints, 2);  // the nested update, then the outer paint
    EXPECT_TRUE(updateRects(f).empty());
}

TEST_F(WmTest, ChildrenAreInvalidatedUnlessTheParentClipsThem) {
    Window clipping = frame(kStylePopup | kStyleClipChildren);
    Window c1 = child(clipping, {0, 0, 50, 50});
    pumpAll();
    invalidateRect(clipping, nullptr, false);
    // The update stays in the parent because it clips its children; the next call reaches the
    // child by asking for it with a flag.
    EXPECT_TRUE(updateRects(c1).empty());
    redrawWindow(clipping, nullptr, kRedrawInvalidate | kRedrawAllChildren);
    EXPECT_FALSE(updateRects(c1).empty());
    pumpAll();

    Window open = frame(kStylePopup);
    Window c2 = child(open, {10, 10, 50, 50});
    pumpAll();
    Rect r{0, 0, 20, 20};
    invalidateRect(open, &r, false);
    ASSERT_FALSE(updateRects(c2).empty());
    // The invalid area and the child overlap from 10, 10 to 20, 20; taking off the child's origin
    // of 10, 10 gives 0, 0 to 10, 10.
    EXPECT_EQ(updateRects(c2)[0], (Rect{0, 0, 10, 10}));  // in the child's coordinates
}

TEST_F(WmTest, RedrawUpdateNowPaintsWindowThenChildren) {
    Window f = frame();
    Window c = child(f, {0, 0, 50, 50});
    pumpAll();
    recorded().clear();
    redrawWindow(f, nullptr, kRedrawInvalidate | kRedrawErase | kRedrawInternalPaint | kRedrawAllChildren | kRedrawUpdateNow);
    // Nothing is pumped after the redraw, so both paints must have been sent from inside the call.
    std::vector<Call> paints = callsOf(kMsgPaint);
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(paints[0].window, f);
    EXPECT_EQ(paints[1].window, c);
    // The erase message goes to both windows although their class has no background to fill with.
    EXPECT_EQ(callsOf(kMsgEraseBackground).size(), 2u);
}

TEST_F(WmTest, HidingAChildExposesWhatWasUnderIt) {
    Window f = frame();
    Window below = child(f, {0, 0, 100, 100});
    Window above = child(f, {50, 50, 150, 150});
    pumpAll();
    showWindow(above, kShowHide);
    EXPECT_FALSE(isWindowVisible(above));
    ASSERT_FALSE(updateRects(below).empty());
    // Only the overlap of the two children is exposed in the lower one: 50 to 100 on both axes.
    EXPECT_EQ(updateRects(below)[0], (Rect{50, 50, 100, 100}));
    EXPECT_TRUE(updateNeedsErase(below));
    Rect box;
    ASSERT_TRUE(getUpdateRect(f, &box, false));
    // The frame gets the full rectangle of the hidden child, including the part that the lower
    // child covers.
    EXPECT_EQ(box, (Rect{50, 50, 150, 150}));
    // A hidden window is not painted.
    invalidateRect(above, nullptr, true);
    Message m;
    // This settles the updates of the visible windows, so a paint message found afterwards could
    // come only from the hidden one.
    pumpAll();
    EXPECT_FALSE(peekMessage(m, nullptr, kMsgPaint, kMsgPaint, kPeekNoRemove));
}

TEST_F(WmTest, DefaultProcessingDrawsFramesAndErasesWithTheClassBackground) {
    WindowClass c;
    c.name = "WmPainted";
    c.proc = recordingProc;
    c.backgroundIndex = 5;
    ASSERT_TRUE(registerClass(c));
    ScreenBuffer sb = screenBuffer();
    // The value 9 marks pixels that nobody has drawn. Rows are pitch bytes apart, so the fill
    // covers pitch times height.
    std::fill(sb.pixels, sb.pixels + static_cast<size_t>(sb.pitch) * sb.height, uint8_t{9});
    Window f = frame();
    Window bordered = child(f, {10, 10, 110, 60}, kStyleBorder, "WmPainted");
    Window captioned = child(f, {200, 10, 300, 100}, kStyleCaption, "WmPainted");
    pumpAll();
    // Reads the live buffer at the time of the call, so the checks below see whatever has been
    // drawn up to then.
    auto at = [&](int x, int y) { return sb.pixels[static_cast<size_t>(y) * sb.pitch + x]; };
    EXPECT_EQ(at(10, 10), 0);   // border
    // Right and bottom edges are exclusive: a window reaching to 110, 60 has its last border pixel
    // at 109, 59.
    EXPECT_EQ(at(109, 59), 0);
    EXPECT_EQ(at(11, 11), 5);   // client area erased
    EXPECT_EQ(at(108, 58), 5);
    EXPECT_EQ(at(9, 9), 9);     // the frame itself erases nothing (no background)
    // The window starts at y = 10 and its frame takes 3, so the caption covers rows 13 to 31. Row
    // 15 lies inside it and row 40 below it.
    EXPECT_EQ(at(250, 15), 248);  // caption, inactive
    EXPECT_EQ(at(250, 40), 5);   // below the caption (frame 3, caption 19)
    sendMessage(captioned, kMsgNcActivate, 1, 0);
    // Read straight after the send: the message redraws the caption itself, without a later paint.
    EXPECT_EQ(at(250, 15), 252);  // caption, active
    // Pixels under a window above are not touched.
    Window above = child(f, {0, 0, 20, 20}, 0, "WmPlainChild");
    pumpAll();
    // Resets the marks after everything has settled, so that what changes next comes from the
    // redraw of the one window.
    std::fill(sb.pixels, sb.pixels + static_cast<size_t>(sb.pitch) * sb.height, uint8_t{9});
    redrawWindow(bordered, nullptr, kRedrawInvalidate | kRedrawErase | kRedrawFrame | kRedrawUpdateNow);
    // The small window on top covers 0 to 20, so 15, 15 keeps its mark while 25, 25 is erased. The
    // border at 25, 10 returns because the frame was asked for as well.
    EXPECT_EQ(at(15, 15), 9);
    EXPECT_EQ(at(25, 25), 5);
    EXPECT_EQ(at(25, 10), 0);
    (void)above;
}

TEST_F(WmTest, LoweringAWindowRepaintsWhatComesOutFromUnderIt) {
    Window f = frame();
    Window a = child(f, {0, 0, 100, 100});
    Window b = child(f, {50, 50, 150, 150});  // on top of a
    pumpAll();
    // The second window is the one to go below, so b lands right under a.
    setWindowPos(b, a, 0, 0, 0, 0, kPosNoMove | kPosNoSize | kPosNoActivate);  // below a
    EXPECT_EQ(childWindows(f), (std::vector<Window>{a, b}));
    // Just the part that b had covered needs painting, from 50, 50 to the corner of a.
    EXPECT_EQ(updateRects(a), (std::vector<Rect>{{50, 50, 100, 100}}));
    EXPECT_TRUE(updateNeedsErase(a));
}

TEST_F(WmTest, VisibleRectsLeaveOutSiblingsAboveAndClippedChildren) {
    Window f = frame();
    Window below = child(f, {0, 0, 100, 100}, kStyleClipChildren);
    Window inner = child(below, {0, 0, 10, 10});
    child(f, {50, 0, 150, 100});
    std::vector<Rect> v = visibleClientRects(below);
    long long area = 0;
    for (const Rect& r : v) area += static_cast<long long>(r.width()) * r.height();
    // The sibling on top takes the right half and leaves 50 by 100, from which the inner child
    // takes 10 by 10: 4900. Adding up areas works because the rectangles do not overlap; shared
    // pixels would count twice.
    EXPECT_EQ(area, 50 * 100 - 10 * 10);
    for (const Rect& r : v) EXPECT_LE(r.right, 50);
    EXPECT_EQ(visibleClientRects(inner), (std::vector<Rect>{{0, 0, 10, 10}}));
    showWindow(f, kShowHide);
    // A child of a hidden window has nothing visible, even though its own visible style is still
    // set.
    EXPECT_TRUE(visibleClientRects(below).empty());
}

TEST_F(WmTest, FocusMovesWithKillAndSetMessages) {
    Window f = frame();
    Window a = child(f, {0, 0, 10, 10});
    Window b = child(f, {0, 0, 10, 10});
    setFocus(a);
    recorded().clear();
    // The return value is the window that had the focus before.
    EXPECT_EQ(setFocus(b), a);
    ASSERT_EQ(recorded().size(), 2u);
    EXPECT_EQ(recorded()[0].window, a);
    EXPECT_EQ(recorded()[0].message, kMsgKillFocus);
    // Each of the two messages names the other window: the loser is told who gains the focus, the
    // gainer who lost it.
    EXPECT_EQ(recorded()[0].wParam, reinterpret_cast<WParam>(b));
    EXPECT_EQ(recorded()[1].window, b);
    EXPECT_EQ(recorded()[1].message, kMsgSetFocus);
    EXPECT_EQ(recorded()[1].wParam, reinterpret_cast<WParam>(a));
    destroyWindow(b);
    EXPECT_EQ(focusWindow(), f);  // the parent takes it
    destroyWindow(f);
    // With the top-level window gone there is no parent left to take the focus, and the remaining
    // child was destroyed along with it.
    EXPECT_EQ(focusWindow(), nullptr);
    EXPECT_FALSE(isWindow(a));
}

TEST_F(WmTest, ApplicationFocusSendsActivationMessagesInOrder) {
    Window f = frame();
    recorded().clear();
    headless::injectFocus(true);
    pumpAll();
    std::vector<uint32_t> seq;
    // Painting and other traffic is filtered out, so the comparison is about the order of
    // activation and focus alone.
    for (const Call& c : recorded())
        if (c.message == kMsgActivateApp || c.message == kMsgNcActivate || c.message == kMsgActivate ||
            c.message == kMsgSetFocus || c.message == kMsgKillFocus)
            seq.push_back(c.message);
    // The application is told first, then the caption, then the window, and the focus moves last.
    EXPECT_EQ(seq, (std::vector<uint32_t>{kMsgActivateApp, kMsgNcActivate, kMsgActivate, kMsgSetFocus}));
    EXPECT_EQ(callsOf(kMsgActivateApp)[0].wParam, 1u);
    EXPECT_TRUE(applicationHasFocus());
    EXPECT_EQ(foregroundWindow(), f);
    EXPECT_EQ(focusWindow(), f);

    recorded().clear();
    headless::injectFocus(false);
    pumpAll();
    seq.clear();
    for (const Call& c : recorded())
        if (c.message == kMsgActivateApp || c.message == kMsgNcActivate || c.message == kMsgActivate ||
            c.message == kMsgKillFocus)
            seq.push_back(c.message);
    // Losing the application focus keeps the same order, with the focus taken away at the end.
    EXPECT_EQ(seq, (std::vector<uint32_t>{kMsgActivateApp, kMsgNcActivate, kMsgActivate, kMsgKillFocus}));
    EXPECT_EQ(callsOf(kMsgActivateApp)[0].wParam, 0u);
    EXPECT_EQ(foregroundWindow(), nullptr);
}

TEST_F(WmTest, MouseGoesToTheChildUnderThePointerInClientCoordinates) {
    Window f = frame();
    Window c = child(f, {100, 50, 200, 150}, kStyleBorder);
    headless::injectFocus(true);
    pumpAll();
    recorded().clear();
    headless::injectMouseButton(headless::Button::Left, true, 111, 62);
    pumpAll();
    // Activation and cursor questions come first, the parent hears of the press.
    ASSERT_EQ(callsOf(kMsgMouseActivate).size(), 2u);  // the child, then (default processing) its parent
    EXPECT_EQ(callsOf(kMsgMouseActivate)[0].window, c);
    ASSERT_EQ(callsOf(kMsgParentNotify).size(), 1u);
    EXPECT_EQ(callsOf(kMsgParentNotify)[0].window, f);
    EXPECT_EQ(loWord(callsOf(kMsgParentNotify)[0].wParam), kMsgLButtonDown);
    // The parent gets the point in its own client coordinates, which equal the screen here because
    // the frame sits at 0, 0 without a border.
    EXPECT_EQ(lParamPoint(callsOf(kMsgParentNotify)[0].lParam), (Point{111, 62}));
    std::vector<Call> downs = callsOf(kMsgLButtonDown);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].window, c);
    // The child's client area starts at 101, 51 because of its border, so the press at 111, 62
    // arrives as 10, 11.
    EXPECT_EQ(lParamPoint(downs[0].lParam), (Point{10, 11}));
    EXPECT_TRUE(downs[0].wParam & kMouseLeft);
    // The border is non-client: screen point, hit-test code.
    recorded().clear();
    // Column 100 is the one-pixel left border of the child, just outside its client area.
    headless::injectMouseMove(100, 60);
    pumpAll();
    std::vector<Call> nc = callsOf(kMsgNcMouseMove);
    ASSERT_EQ(nc.size(), 1u);
    EXPECT_EQ(nc[0].wParam, static_cast<WParam>(kHitBorder));
    EXPECT_EQ(lParamPoint(nc[0].lParam), (Point{100, 60}));
}

TEST_F(WmTest, NegativeClientPointsKeepTheirSign) {
    Window f = frame();
    Window c = child(f, {100, 100, 200, 200});
    headless::injectFocus(true);
    pumpAll();
    setCapture(c);
    recorded().clear();
    headless::injectMouseMove(90, 80);
    pumpAll();
    std::vector<Call> moves = callsOf(kMsgMouseMove);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].window, c);  // the capture gets it wherever the pointer is
    // The child starts at 100, 100, so the pointer at 90, 80 is at -10, -20. The packed halves
    // must be read as signed numbers, or these would turn into large positive ones.
    EXPECT_EQ(lParamPoint(moves[0].lParam), (Point{-10, -20}));
    releaseCapture();
    recorded().clear();
    // The same point is injected again and still gives a move, which now goes to the window under
    // the pointer.
    headless::injectMouseMove(90, 80);
    pumpAll();
    ASSERT_EQ(callsOf(kMsgMouseMove).size(), 1u);
    EXPECT_EQ(callsOf(kMsgMouseMove)[0].window, f);
}

// A press or release away from the pointer is told as a real pointer tells
// it: a move to the point first, then the button there.
TEST_F(WmTest, AButtonAwayFromThePointerComesAfterAMoveThere) {
    Window f = frame();
    headless::injectFocus(true);
    headless::injectMouseMove(60, 420);
    pumpAll();
    recorded().clear();
    headless::injectMouseButton(headless::Button::Left, true, 60, 420);
    headless::injectMouseButton(headless::Button::Left, false, 180, 130);
    headless::injectMouseButton(headless::Button::Left, true, 180, 130);
    pumpAll();
    std::vector<std::pair<uint32_t, Point>> seq;
    for (const Call& c : recorded())
        if (c.window == f && (c.message == kMsgMouseMove || c.message == kMsgLButtonDown || c.message == kMsgLButtonUp))
            seq.emplace_back(c.message, lParamPoint(c.lParam));
    // The first press is where the pointer already is and needs no move. The release at 180, 130
    // brings one, and the second press at that point again needs none.
    const std::vector<std::pair<uint32_t, Point>> want = {{kMsgLButtonDown, {60, 420}},
                                                          {kMsgMouseMove, {180, 130}},
                                                          {kMsgLButtonUp, {180, 130}},
                                                          {kMsgLButtonDown, {180, 130}}};
    EXPECT_EQ(seq, want);
    std::vector<Call> moves = callsOf(kMsgMouseMove);
    ASSERT_FALSE(moves.empty());
    EXPECT_TRUE(moves[0].wParam & kMouseLeft) << "the move is made while the button is held";
}

TEST_F(WmTest, SecondPressBecomesADoubleClickOnlyOnClassesThatWantIt) {
    Window f = frame();
    Window wants = child(f, {0, 0, 100, 100}, 0, "WmChild");
    Window plain = child(f, {200, 0, 300, 100}, 0, "WmPlainChild");
    headless::injectFocus(true);
    pumpAll();
    // The last argument of the injected buttons is the click count. A count of 2 becomes a double
    // click just on the class that asked for it; a count of 3 is a plain press on both.
    struct Case {
        Window w;
        int x;
        uint32_t expected;
    } cases[] = {{wants, 10, kMsgLButtonDblClk}, {plain, 210, kMsgLButtonDown}};
    for (const Case& k : cases) {
        recorded().clear();
        headless::injectMouseButton(headless::Button::Left, true, k.x, 10, 1);
        headless::injectMouseButton(headless::Button::Left, false, k.x, 10, 1);
        headless::injectMouseButton(headless::Button::Left, true, k.x, 10, 2);
        headless::injectMouseButton(headless::Button::Left, false, k.x, 10, 2);
        headless::injectMouseButton(headless::Button::Left, true, k.x, 10, 3);  // a third press starts anew
        headless::injectMouseButton(headless::Button::Left, false, k.x, 10, 3);
        pumpAll();
        std::vector<uint32_t> seq;
        for (const Call& c : recorded())
            if (c.window == k.w && c.message >= kMsgLButtonDown && c.message <= kMsgLButtonDblClk) seq.push_back(c.message);
        // The double click replaces the second press and does not follow it, so both cases have
        // six messages.
        EXPECT_EQ(seq, (std::vector<uint32_t>{kMsgLButtonDown, kMsgLButtonUp, k.expected, kMsgLButtonUp, kMsgLButtonDown,
                                              kMsgLButtonUp}));
    }
}

TEST_F(WmTest, MinimiseAndRestoreAChild) {
    Window f = frame();
    Window c = child(f, {100, 100, 300, 200}, kStyleCaption | kStyleSysMenu | kStyleMinimizeBox);
    recorded().clear();
    sendMessage(c, kMsgSysCommand, kScMinimize | 0x0003, 0);  // low bits are not part of the command
    EXPECT_TRUE(isMinimized(c));
    Rect r = windowRectInParent(c);
    // A minimised child becomes a 32 by 32 box in the lower left corner of the parent's client
    // area: 480 - 32 = 448 is its top.
    EXPECT_EQ(r, (Rect{0, 480 - 32, 32, 480}));
    ASSERT_FALSE(callsOf(kMsgSize).empty());
    EXPECT_EQ(callsOf(kMsgSize).back().wParam, kSizeMinimized);
    sendMessage(c, kMsgSysCommand, kScRestore, 0);
    EXPECT_FALSE(isMinimized(c));
    // The rectangle from before minimising was remembered and comes back unchanged.
    EXPECT_EQ(windowRectInParent(c), (Rect{100, 100, 300, 200}));
    EXPECT_EQ(callsOf(kMsgSize).back().wParam, kSizeRestored);
}

TEST_F(WmTest, MaximiseAsksForLimitsAndCoversTheParent) {
    Window f = frame();
    Window c = child(f, {100, 100, 300, 200}, kStyleThickFrame | kStyleCaption);
    hook() = [](Window, uint32_t m, WParam, LParam lp, LResult*) {
        if (m == kMsgGetMinMaxInfo) {
            auto* mmi = reinterpret_cast<MinMaxInfo*>(lp);
            // The maximum position is pulled out by the sizing frame, 4, and above also by the
            // caption, 4 + 19 = 23. That puts the client area exactly over the parent's, as the
            // client size below confirms.
            EXPECT_EQ(mmi->maxPosition, (Point{-4, -23}));
        }
        // Leaves the message to default processing; the hook looks at the proposed limits without
        // changing them.
        return false;
    };
    showWindow(c, kShowMaximized);
    EXPECT_TRUE(isMaximized(c));
    EXPECT_EQ(clientRect(c), (Rect{0, 0, 640, 480}));
    showWindow(c, kShowRestore);
    EXPECT_EQ(windowRectInParent(c), (Rect{100, 100, 300, 200}));
}

TEST_F(WmTest, PositionChangingHandlerMayForbidTheMove) {
    Window f = frame(kStylePopup, {0, 0, 640, 480});
    hook() = [](Window, uint32_t m, WParam, LParam lp, LResult*) {
        // The handler writes into the caller's own structure, and the move goes by the flags it
        // finds there afterwards.
        if (m == kMsgWindowPosChanging) reinterpret_cast<WindowPos*>(lp)->flags |= kPosNoMove | kPosNoSize;
        return m == kMsgWindowPosChanging;
    };
    moveWindow(f, 30, 30, 100, 100, true);
    EXPECT_EQ(windowRect(f), (Rect{0, 0, 640, 480}));
    hook() = nullptr;
    // The same call works once the handler is gone, so it was the flags that stopped it. 30 + 100
    // puts the far edges at 130.
    moveWindow(f, 30, 30, 100, 100, true);
    EXPECT_EQ(windowRect(f), (Rect{30, 30, 130, 130}));
    std::vector<Call> moves = callsOf(kMsgMove);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(lParamPoint(moves.back().lParam), (Point{30, 30}));
}

TEST_F(WmTest, LastActivePopupAndOwnedWindows) {
    Window owner = frame();
    EXPECT_EQ(lastActivePopup(owner), owner);
    // Without the child style the window passed as parent becomes the owner, and the popup is
    // placed in screen coordinates.
    Window popup = createWindow(0, "WmFrame", "popup", kStylePopup | kStyleVisible, 10, 10, 50, 50, owner, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(parentWindow(popup), owner);
    EXPECT_EQ(relatedWindow(popup, kRelOwner), owner);
    EXPECT_EQ(lastActivePopup(owner), popup);
    destroyWindow(popup);
    // Once the popup is gone the owner is its own last active popup again.
    EXPECT_EQ(lastActivePopup(owner), owner);
    // Owned windows go with their owner.
    Window popup2 = createWindow(0, "WmFrame", "p2", kStylePopup, 0, 0, 5, 5, owner, nullptr, nullptr);
    destroyWindow(owner);
    // This popup was not visible; being owned is enough to be destroyed with the owner.
    EXPECT_FALSE(isWindow(popup2));
}

TEST_F(WmTest, CloseByDefaultDestroysAndDestroyReachesChildren) {
    Window f = frame();
    Window c = child(f, {0, 0, 10, 10});
    sendMessage(f, kMsgClose, 0, 0);
    EXPECT_FALSE(isWindow(f));
    EXPECT_FALSE(isWindow(c));
    // The log outlives the windows. Its handles are only compared here, which is fine after the
    // windows are gone.
    std::vector<Call> d = callsOf(kMsgDestroy);
    ASSERT_EQ(d.size(), 2u);
    // The parent hears of its destruction before its child does.
    EXPECT_EQ(d[0].window, f);
    EXPECT_EQ(d[1].window, c);
    // Possible because no window of the class is left.
    EXPECT_TRUE(unregisterClass("WmChild"));
}

TEST_F(WmTest, AltF4ByDefaultClosesTheTopLevelWindowOfTheFocus) {
    Window f = frame();
    Window c = child(f, {10, 10, 100, 100});
    headless::injectFocus(true);
    pumpAll();
    // The focus is on the child on purpose: the key arrives there, but the close command must go
    // to its top-level window.
    setFocus(c);
    headless::injectKeyPress(kVkF4);  // without Alt: an ordinary key
    pumpAll();
    ASSERT_TRUE(isWindow(f));
    headless::injectKey(kVkAlt, true);
    headless::injectKeyPress(kVkF4);
    headless::injectKey(kVkAlt, false);
    pumpAll();
    std::vector<Call> sys = callsOf(kMsgSysCommand);
    // The log has not been cleared since the start, so a count of one also shows that F4 without
    // Alt gave no command.
    ASSERT_EQ(sys.size(), 1u);
    EXPECT_EQ(sys[0].window, f);
    EXPECT_EQ(sysCommand(sys[0].wParam), kScClose);
    // Default processing leads from the system command to close and from close to destruction.
    EXPECT_EQ(callsOf(kMsgClose).size(), 1u);
    EXPECT_FALSE(isWindow(f));
}

TEST_F(WmTest, ClassesRefuseDuplicatesAndStayWhileWindowsLive) {
    WindowClass c;
    c.name = "wmframe";  // names are case-insensitive
    c.proc = recordingProc;
    EXPECT_FALSE(registerClass(c));
    Window f = frame();
    // A class with a living window cannot be removed; the same call succeeds after the window is
    // destroyed.
    EXPECT_FALSE(unregisterClass("WmFrame"));
    EXPECT_EQ(createWindow(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr), nullptr);
    destroyWindow(f);
    EXPECT_TRUE(unregisterClass("WmFrame"));
}

TEST_F(WmTest, WordsUserDataAndGfxData) {
    Window f = frame();
    // Index 1 is the last of the two extra words the class asked for. The call returns the old
    // value, which starts as 0.
    EXPECT_EQ(setWindowWord(f, 1, 0x51582B2B), 0);
    // The value needs more than 16 bits and comes back whole.
    EXPECT_EQ(getWindowWord(f, 1), 0x51582B2B);
    EXPECT_EQ(getWindowWord(f, 2), 0);  // beyond the class's words
    // An index below zero is refused with 0, like one past the end.
    EXPECT_EQ(setWindowWord(f, -1, 5), 0);
    setWindowUserData(f, 77);
    EXPECT_EQ(getWindowUserData(f), 77);
    static int released = 0;
    // A static keeps its value when the test is repeated in one run, so it is set back here.
    released = 0;
    static int payload = 0;
    // The release function has no captures and reaches the counter and the payload because they
    // are static.
    setWindowGfxData(f, &payload, [](void* p) {
        EXPECT_EQ(p, &payload);
        ++released;
    });
    EXPECT_EQ(windowGfxData(f), &payload);
    destroyWindow(f);
    // Destroying the window releases the attached data exactly once.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(getWindowUserData(f), 0);  // a dead handle reads nothing
}

TEST_F(WmTest, FindWindowByClassAndSeededInstance) {
    Window f = frame();
    EXPECT_EQ(findWindow("WmFrame", nullptr), f);
    // Class names match without regard to case, and a title, when given, must match too; null
    // accepts whatever title the window has.
    EXPECT_EQ(findWindow("wmframe", "frame"), f);
    EXPECT_EQ(findWindow("WmFrame", "other"), nullptr);
    EXPECT_EQ(findWindow("ZEB: nobody 1", nullptr), nullptr);

    const std::string name = "ZEB: Os Brumelos 1.0.0";
    headless::seedInstance(name);
    Window other = findWindow(name.c_str(), nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(windowClassName(other), name);
    // What a second start does with it.
    Window popup = lastActivePopup(other);
    EXPECT_EQ(popup, other);
    // The seeded window counts as minimised, which is why "restore" heads the list below.
    if (isMinimized(popup)) sendMessage(popup, kMsgSysCommand, kScRestore, 0);
    bringWindowToTop(popup);
    setForegroundWindow(popup);
    // Bringing to the top and setting the foreground are both logged as "raise", hence the two
    // entries.
    EXPECT_EQ(headless::instanceRequests(), (std::vector<std::string>{"restore", "raise", "raise"}));
}

TEST_F(WmTest, ThrowingAwayInputKeepsOtherMessages) {
    Window f = frame();
    pumpAll();
    postMessage(f, kMsgUser, 0, 0);
    headless::injectFocus(true);
    headless::injectKeyPress('A');
    headless::injectClick(headless::Button::Left, 5, 5);
    Message m;
    peekMessage(m, nullptr, kMsgUser, kMsgUser, kPeekNoRemove);  // delivers the injected input
    // The result is the number of messages thrown away, so more than zero proves that the click
    // had reached the queue.
    EXPECT_GT(discardMessages(kMsgFirstMouse, kMsgLastMouse), 0);
    EXPECT_GT(discardMessages(kMsgFirstKey, kMsgLastKey), 0);
    int users = 0;
    // What is left may include focus and paint messages, so the posted one is counted and not
    // expected first.
    while (peekMessage(m, nullptr, 0, 0, kPeekRemove)) {
        EXPECT_FALSE(m.message >= kMsgFirstMouse && m.message <= kMsgLastMouse);
        EXPECT_FALSE(m.message >= kMsgFirstKey && m.message <= kMsgLastKey);
        if (m.message == kMsgUser) ++users;
        dispatchMessage(m);
    }
    EXPECT_EQ(users, 1);
}

TEST_F(WmTest, ScheduledInputAdvancesTheClockOfABlockingGet) {
    Window f = frame();
    // Clears the first paint, which would otherwise be what the get below returns.
    pumpAll();
    headless::setTime(1000);
    headless::injectClose(1500);
    EXPECT_EQ(headless::pendingInputCount(), 1u);
    Message m;
    // Nothing is due at 1000, so the get moves the clock on to the scheduled 1500 instead of
    // waiting in real time.
    ASSERT_TRUE(getMessage(m, nullptr, 0, 0));
    EXPECT_EQ(m.message, kMsgClose);
    EXPECT_EQ(m.window, f);
    EXPECT_EQ(m.time, 1500u);
    EXPECT_EQ(milliseconds(), 1500u);
}

TEST_F(WmTest, ClockWrapsAndStepsPerTurn) {
    headless::setTime(0xFFFFFFFEu);
    headless::setTurnStep(3);
    endLoopTurn();
    // The clock has 32 bits: 0xFFFFFFFE plus a step of 3 passes zero and ends at 1.
    EXPECT_EQ(milliseconds(), 1u);
    headless::advanceTime(10);
    EXPECT_EQ(milliseconds(), 11u);
}

TEST_F(WmTest, StoppingTheBackendClosesSoundOutputsAndWindows) {
    ASSERT_TRUE(startBackend(BackendKind::Headless));
    // Clears the sound log and device count, so that the open count of 1 below belongs to this
    // test.
    headless_audio::reset();
    Window f = frame();
    WaveOut* out = openWaveOut(22050);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(headless_audio::openDeviceCount(), 1);
    stopBackend();
    EXPECT_FALSE(backendStarted());
    EXPECT_EQ(headless_audio::openDeviceCount(), 0);
    EXPECT_EQ(headless_audio::log().back(), "close");
    // The handle is passed on after its output was closed; the layer must recognise it as dead and
    // answer 0.
    EXPECT_EQ(waveOutRate(out), 0u);  // the stale handle reads nothing
    EXPECT_FALSE(isWindow(f));
    // Sound has its own reset, called here so that the closed output does not show in the log of a
    // later test.
    headless_audio::reset();
}

using WmDeathTest = WmTest;

// The fixture creates no window and no input is scheduled, so no message can arrive. The get must
// abort with a text that contains the words below.
TEST_F(WmDeathTest, BlockingGetWithNothingToComeAbortsInsteadOfHanging) {
    // This style runs the test program anew for the dying child process, so SetUp is run there too
    // and the get starts from the same clean state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Message m;
            getMessage(m, nullptr, 0, 0);
        },
        "would wait forever");
}

}  // namespace
