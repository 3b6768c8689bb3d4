// Shared set-up of the trinket and trinket-window tests: an application on
// the headless backend, one small trinket window, and Box, a trinket that
// paints its rectangle in one colour (honouring the offscreen clip) and
// records its ticks, draws and handler calls.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixgen/aseq_writer.h"
#include "framework/core/app_fixture.h"
#include "framework/media/qxanim.h"
#include "framework/media/qxbackground.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxtrinket.h"
#include "framework/media/qxtwindow.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/region.h"

namespace trinkettest {

// Lets a test follow a change from a trinket to the screen. Box writes into its window's offscreen
// canvas, where pixel() reads the result, while takeScreenWrites() tells which parts of the screen
// were written. Calls also go through note() into a log owned by the test, so boxes sharing one
// log show the order among them. WindowFixture creates the window in SetUp(), and the helpers that
// use it work only between that and TearDown().
class Box : public QXTrinket {
public:
    Box(QXTrinketWindow* w, const QXRect& r, uint8_t c, int32_t mode = 2, std::vector<std::string>* l = nullptr,
        std::string n = "")
        : QXTrinket(w, mode), color(c), log(l), name(std::move(n)) {
        // The base constructor gets only the window and the mode, so the rectangle is stored here,
        // before the box is marked dirty.
        rect = r;
        markDirty();
    }
    Box(const Box&) = default;

    // The copy takes over the counters, clocks and functions as they stand and shares the same log
    // and name, so entries of the two can't be told apart unless the name is changed.
    QXScriptableObject* clone() override { return new Box(*this); }

    void draw() override {
        ++draws;
        clippedDraws += window->offscreen->clip.isEmpty() ? 0 : 1;
        note("draw");
        QXMemCanvas* c = window->offscreen;
        // A null handle means no clip, and then the whole visible part of the rectangle is
        // painted.
        const platform::Region* clip = c->clip.handle;
        // Pixels are written directly, so the rectangle is first cut to the canvas: a left edge of
        // -5 starts at column 0.
        for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, c->height()); ++y)
            for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, c->width()); ++x)
                if (!clip || clip->contains(x, y)) c->pixels[size_t(y) * size_t(c->rowBytes) + size_t(x)] = color;
    }
    void tick() override {
        ++ticks;
        // One entry per tick, so clocks[i] is the window's pass clock at tick i.
        clocks.push_back(window->passClock);
        note("tick");
    }
    void onMouseDown() override { handle("onMouseDown", onDown); }
    void onMouseUp() override { handle("onMouseUp", onUp); }
    void onMouseDrag() override { handle("onMouseDrag", onDrag); }
    void onDoubleClick() override { handle("onDoubleClick", onDouble); }
    // The fly and key handlers have no function to run; nullptr becomes an empty one, and only the
    // log entry is made.
    void onFlyOn() override { handle("onFlyOn", nullptr); }
    void onFlyOff() override { handle("onFlyOff", nullptr); }
    void onKeyDown() override { handle("onKeyDown", nullptr); }

    void note(const std::string& what) {
        // A box named "a" logs "a.draw", one without a name just "draw". Without a log nothing is
        // recorded, though the counters still run.
        if (log) log->push_back(name.empty() ? what : name + "." + what);
    }
    // The function is copied: it may delete this trinket, and with it the member.
    void handle(const std::string& what, std::function<void()> extra) {
        // The entry is made first because log and name are gone if the function deletes this box.
        note(what);
        if (extra) extra();
    }

    uint8_t color;
    std::vector<std::string>* log;
    std::string name;
    int draws = 0;
    // Counts the draws made while the offscreen clip was not empty, which tells partial repaints
    // from unclipped ones.
    int clippedDraws = 0;
    int ticks = 0;
    std::vector<uint32_t> clocks;
    std::function<void()> onDown, onUp, onDrag, onDouble;
};

// A link that runs a function (tests keep the function object alive).
struct Fn {
    std::function<void()> f;
    void run() {
        if (f) f();
    }
};
// The link holds the address of fn, and run() reads f when called, so a test may replace f after
// making the link.
inline QXLink* fnLink(Fn& fn) { return new QXLinkToObj<Fn>(&fn, &Fn::run); }

class WindowFixture : public qxtest::AppFixture {
protected:
    static constexpr int32_t kW = 64;
    static constexpr int32_t kH = 48;

    void SetUp() override {
        qxtest::AppFixture::SetUp();
        // Focus is injected and handled before the window exists; the two turns after show() then
        // let the window settle before the test body starts.
        platform::headless::injectFocus(true);
        runTurns(2);
        window = new QXTrinketWindow(QXRect{0, 0, kW, kH}, nullptr, 0);
        window->show();
        runTurns(2);
    }
    void TearDown() override {
        // The window goes before the base fixture is torn down, the reverse of SetUp(). A test
        // that deletes it itself must set the member to null.
        delete window;
        window = nullptr;
        qxtest::AppFixture::TearDown();
    }

    uint8_t pixel(int32_t x, int32_t y) const {
        // One byte per pixel and no bounds check: x and y must lie inside the offscreen canvas.
        return window->offscreen->pixels[size_t(y) * size_t(window->offscreen->rowBytes) + size_t(x)];
    }
    void fillOffscreen(uint8_t v) {
        std::memset(window->offscreen->pixels, v, size_t(window->offscreen->rowBytes) * size_t(kH));
    }

    // An 8-bit picture background of the window's size with a pattern.
    AOBackground* patternBackground() {
        auto* bg = new AOBackground(kW, kH);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                bg->picture->pixels[size_t(y) * size_t(bg->picture->rowBytes) + size_t(x)] = uint8_t(20 + (x + 3 * y) % 50);
        return bg;
    }
    static uint8_t patternAt(int32_t x, int32_t y) { return uint8_t(20 + (x + 3 * y) % 50); }

    // The screen rectangles written since the last call, as a region in
    // window coordinates.
    platform::Region takeScreenWrites() {
        // The dirty rectangles are in screen coordinates; subtracting the client origin moves them
        // into the window's.
        const platform::Point origin = platform::clientToScreen(window->hwnd, platform::Point{0, 0});
        platform::Region r;
        for (const platform::Rect& s : platform::dirtyScreenRects()) {
            platform::Region one;
            one.setRect({s.left - origin.x, s.top - origin.y, s.right - origin.x, s.bottom - origin.y});
            r.combine(r, one, platform::kCombineOr);
        }
        // Presenting must follow the loop, as it starts a new list of dirty rectangles. A call
        // whose result is ignored thus discards earlier writes.
        platform::presentScreen();
        return r;
    }
    // Builds the expected value for takeScreenWrites(). Both form a union, so overlapping
    // rectangles or a different split make no difference to the area covered.
    static platform::Region regionOf(std::initializer_list<QXRect> rects) {
        platform::Region r;
        for (const QXRect& q : rects) {
            platform::Region one;
            one.setRect({q.left, q.top, q.right, q.bottom});
            r.combine(r, one, platform::kCombineOr);
        }
        return r;
    }

    QXTrinketWindow* window = nullptr;
};

}  // namespace trinkettest
