// The trinket window's update pass: rendering a scene against reference
// code, what is repainted and copied after a move, hooks and their order,
// redraw modes, the enable switch, backgrounds, and animations in a window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/core/qxpath.h"
#include "framework/core/qxres.h"
#include "framework/core/qxstream.h"
#include "framework/core/qxtask.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxrle.h"
#include "framework/media/trinket_fixture.h"

namespace {

using fixgen::Bytes;
using trinkettest::Box;
using trinkettest::Fn;
using trinkettest::fnLink;

// Runs update passes on a small window and looks at what they leave behind. Moves, visibility
// changes and direct edits mark dirty areas and needsUpdate; a pass then ticks the trinkets,
// repaints the offscreen canvas and copies the changed places to the screen. pixel() shows the
// offscreen result, takeScreenWrites() the region copied since it was last called, and the boxes
// count their own draws. Tests therefore run one pass and drop its writes before the change they
// are about. The second half wraps generated cel data in animations, from memory, streams and
// resources.
class TWindowTest : public trinkettest::WindowFixture {};

// A 6x5 cel: a frame of colour 90 around a transparent hole, one run row.
Bytes ringCel() {
    // Tests further down depend on single bytes and pixels of this cel as well as on its size, so
    // a change here has to be followed there.
    return fixgen::cel(6, 5,
                       {
                           0xFF, 90, 0x06,
                           0x01, 90, 0x00, 0x04, 0x01, 91,
                           0x01, 90, 0x00, 0x04, 0x01, 91,
                           0x06, 92, 93, 94, 95, 96, 97,
                           0x00, 0x02, 0xFF, 98, 0x04,
                       });
}

Bytes ringData(int16_t dx = 0, int16_t dy = 0) {
    fixgen::AseqSpec s;
    s.cels = {ringCel()};
    s.sequences = {fixgen::pictureSequence(1, dx, dy)};
    // Gives animations placed with kUseRegPoint their position and z.
    s.sequences[0].registration = fixgen::regRecord(3, 4, 2);
    return fixgen::aseq(s);
}

TEST_F(TWindowTest, SceneRendersToTheReferenceImageInOnePass) {
    window->setBackground(patternBackground());
    Box low(window, {5, 5, 25, 20}, 1);
    Box high(window, {15, 10, 40, 30}, 2);
    high.setZ(3);
    // Covers the whole window, so drawing it by mistake would change nearly every pixel.
    Box hidden(window, {0, 0, 64, 48}, 3);
    hidden.hide();
    Bytes data = ringData();
    // The animation works in the vector's own bytes, so data has to be declared before it and
    // outlive it.
    QXAnimation anim(data.data(), data.size(), 30, 25, window);
    anim.setZ(5);
    window->update();

    fixgen::CelImage img;
    // The expected picture comes from the fixture's separate decoder, so an error in the
    // animation's drawing code cannot hide in both sides of the comparison.
    ASSERT_TRUE(fixgen::decodeCelSimple(ringCel(), img));
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            // Builds the expected colour from back to front, each later layer replacing the
            // earlier one. A negative value from the decoded cel means transparent and lets the
            // layer below show.
            int want = patternAt(x, y);
            if (x >= 5 && x < 25 && y >= 5 && y < 20) want = 1;
            if (x >= 15 && x < 40 && y >= 10 && y < 30) want = 2;
            if (x >= 30 && x < 36 && y >= 25 && y < 30 && img.at(x - 30, y - 25) >= 0) want = img.at(x - 30, y - 25);
            ASSERT_EQ(pixel(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(window->needsUpdate, 0);
    EXPECT_TRUE(window->invalidArea.isEmpty());
}

TEST_F(TWindowTest, MovingATrinketRepaintsAndCopiesOnlyTheOldAndNewPlaces) {
    window->setBackground(patternBackground());
    Box behind(window, {0, 0, 30, 30}, 1);
    Box mover(window, {10, 10, 20, 20}, 2);
    mover.setZ(1);
    Box front(window, {15, 15, 40, 25}, 3);
    front.setZ(2);
    Box far(window, {50, 40, 60, 48}, 4);
    int flushes = 0;
    Fn counter{[&] { ++flushes; }};
    window->flushedLink = fnLink(counter);
    window->update();
    EXPECT_EQ(flushes, 1);
    takeScreenWrites();
    // Remembered so that the second pass can be shown to leave this box alone.
    const int farDraws = far.draws;

    // A marker on the screen between the two places must survive the copy.
    const platform::Point origin = platform::clientToScreen(window->hwnd, platform::Point{0, 0});
    const platform::ScreenBuffer sb = platform::screenBuffer();
    // Client point 25, 25 lies in neither place but inside the rectangle around both, so copying
    // that rectangle would overwrite the marker.
    uint8_t& between = sb.pixels[size_t(origin.y + 25) * size_t(sb.pitch) + size_t(origin.x + 25)];
    between = 123;
    platform::Region copied;
    // The area has to be taken during the call, as it is emptied by the time the pass is over.
    Fn capture{[&] {
        ++flushes;
        copied = *window->invalidArea.handle;
    }};
    // Assigning a new link does not free the old one, so it is deleted first.
    delete window->flushedLink;
    window->flushedLink = fnLink(capture);

    int32_t dx = 25, dy = 20;
    mover.moveBy(dx, dy);  // to {35, 30, 45, 40}
    window->update();
    EXPECT_EQ(flushes, 2);
    EXPECT_TRUE(copied == regionOf({{10, 10, 20, 20}, {35, 30, 45, 40}}));
    const platform::RegionRect wb = takeScreenWrites().bounds();
    // The bounds of the writes run from the old place's corner to the new one's; the region check
    // and the marker show that the space between was left out.
    EXPECT_EQ(wb, (platform::RegionRect{10, 10, 45, 40}));
    EXPECT_EQ(between, 123) << "the copy is clipped to the two places";
    EXPECT_EQ(far.draws, farDraws) << "a trinket away from the change is not redrawn";
    EXPECT_EQ(behind.clippedDraws, 1) << "the trinket behind the old place redraws clipped to it";
    // front covers 15 to 25 downwards, so it meets the old place but not the new one, and one
    // clipped draw is enough.
    EXPECT_EQ(front.clippedDraws, 1);
    // Pixels: the old place shows the trinkets behind, the new one the mover.
    EXPECT_EQ(pixel(12, 12), 1);
    // This point lies in the old place under front, so front's colour must be there again.
    EXPECT_EQ(pixel(16, 16), 3);
    EXPECT_EQ(pixel(36, 31), 2);
    EXPECT_EQ(pixel(44, 39), 2);
    EXPECT_EQ(pixel(34, 29), patternAt(34, 29));

    // A pass with nothing changed copies nothing.
    window->update();
    EXPECT_EQ(flushes, 2);
    EXPECT_TRUE(takeScreenWrites().empty());
    EXPECT_EQ(window->needsUpdate, 0);
}

TEST_F(TWindowTest, PlainBackgroundLeavesWhiteBehindAMovedTrinket) {
    window->setBackground(new QXTBackground);
    Box box(window, {0, 0, 8, 8}, 7);
    window->update();
    int32_t dx = 20, dy = 0;
    box.moveBy(dx, dy);
    window->update();
    QXColor palette[kPaletteSize];
    window->offscreen->getPalette(palette);
    // The index is looked up in the canvas's own palette, so the test need not know which entry is
    // white.
    const QXColor& c = palette[pixel(3, 3)];
    // The three bytes combined give 0xFF only if each of them is 0xFF.
    EXPECT_EQ(QXColor::toByte(c.red) & QXColor::toByte(c.green) & QXColor::toByte(c.blue), 0xFF);
    EXPECT_EQ(pixel(21, 3), 7);
}

TEST_F(TWindowTest, HooksRunInOrderAroundTicksAndDrawing) {
    std::vector<std::string> log;
    Box a(window, {0, 0, 4, 4}, 1, 2, &log, "a");
    Box b(window, {8, 8, 12, 12}, 2, 2, &log, "b");
    Fn hooks[6];
    const char* names[] = {"beforeTick", "afterTick", "afterBackground", "afterRedraw", "afterUpdate", "flushed"};
    // Each function takes its own copy of the name pointer, since i changes while the loop runs.
    for (int i = 0; i < 6; ++i) hooks[i].f = [&log, n = names[i]] { log.push_back(n); };
    window->beforeTickHook = fnLink(hooks[0]);
    window->afterTickHook = fnLink(hooks[1]);
    window->afterBackgroundHook = fnLink(hooks[2]);
    window->afterRedrawHook = fnLink(hooks[3]);
    window->afterUpdateHook = fnLink(hooks[4]);
    window->flushedLink = fnLink(hooks[5]);
    window->update();
    EXPECT_EQ(log, (std::vector<std::string>{"beforeTick", "a.tick", "b.tick", "afterTick", "afterBackground",
                                             "a.draw", "b.draw", "afterRedraw", "flushed", "afterUpdate"}));
    // Nothing to draw: only the tick part and the last hook.
    log.clear();
    window->update();
    // With needsUpdate at 0 the pass skips the background, the drawing and the copy, but trinkets
    // still tick.
    EXPECT_EQ(log, (std::vector<std::string>{"beforeTick", "a.tick", "b.tick", "afterTick", "afterUpdate"}));
    // Trinkets that move by the clock would drift apart if each read it for itself.
    EXPECT_EQ(a.clocks, b.clocks) << "every trinket of a pass sees one clock value";
}

TEST_F(TWindowTest, AHookMayDeleteItselfAndAnother) {
    int ran = 0;
    // Runs from afterTickHook and deletes that very link during its call, so the window must not
    // touch the link afterwards. Setting the members to null keeps later passes from calling
    // deleted links.
    Fn remover{[&] {
        ++ran;
        delete window->afterTickHook;
        window->afterTickHook = nullptr;
        delete window->afterUpdateHook;
        window->afterUpdateHook = nullptr;
    }};
    Fn other{[&] { ran += 100; }};
    window->afterTickHook = fnLink(remover);
    window->afterUpdateHook = fnLink(other);
    window->update();
    window->update();
    // The second pass finds no hook, and a call of the other one would have added 100.
    EXPECT_EQ(ran, 1);
}

TEST_F(TWindowTest, TheUpdateTaskRunsThePassEveryTurn) {
    Box a(window, {0, 0, 4, 4}, 1);
    const int before = a.ticks;
    runTurns(3);
    // Each turn runs one pass, and trinkets tick in it even when nothing needs drawing.
    EXPECT_EQ(a.ticks, before + 3);
    EXPECT_TRUE(app->tasks.contains(window->updateTask));
}

TEST_F(TWindowTest, RedrawModesClipToOneRectangleOrTheExactRegion) {
    // The mode belongs to the box and decides how it is clipped when only part of it is dirty.
    for (int32_t mode : {1, 2}) {
        Box big(window, {0, 0, 60, 40}, 1, mode);
        window->update();
        // Clears what the first pass painted, so any colour found later comes from the second one.
        fillOffscreen(0);
        QXRegion spots;
        QXRegion r1, r2;
        r1.setRect({2, 2, 6, 6});
        r2.setRect({30, 20, 34, 24});
        spots |= r1;
        spots |= r2;
        window->dirtyArea |= spots;
        // Changing dirtyArea directly schedules nothing, so the flag has to be set by hand.
        window->needsUpdate = 1;
        window->update();
        // Both modes use a single clipped draw for the two spots.
        EXPECT_EQ(big.clippedDraws, 1) << mode;
        // Mode 1 spans both spots with one rectangle, mode 2 paints only them.
        EXPECT_EQ(pixel(3, 3), 1);
        EXPECT_EQ(pixel(31, 21), 1);
        // 15, 15 is in neither spot but inside 2, 2 to 34, 24, the rectangle around both.
        EXPECT_EQ(pixel(15, 15), mode == 1 ? 1 : 0) << mode;
        EXPECT_EQ(pixel(40, 30), 0);
    }
}

TEST_F(TWindowTest, DirtyAreaCoveringATrinketDrawsItWhole) {
    Box box(window, {10, 10, 20, 20}, 1);
    window->update();
    QXRegion all;
    // Encloses the box on all sides, so nothing is gained by clipping and the box is drawn whole.
    all.setRect({0, 0, 30, 30});
    window->dirtyArea |= all;
    window->needsUpdate = 1;
    const int clipped = box.clippedDraws;
    window->update();
    EXPECT_EQ(box.clippedDraws, clipped);
    EXPECT_EQ(box.dirtyState, kTrinketClean);
}

TEST_F(TWindowTest, NewlyVisibleTrinketIsDrawnAndCopiedWithoutBackgroundRepaint) {
    window->setBackground(patternBackground());
    Box box(window, {10, 10, 20, 20}, 5);
    box.hide();
    window->update();
    takeScreenWrites();
    // Wipes the offscreen canvas, so any background painted by the next pass would show up at 5,
    // 5.
    fillOffscreen(0);
    box.show();
    window->update();
    // Showing a trinket adds only its own rectangle. Hiding one is the case that needs the
    // background painted again.
    EXPECT_TRUE(takeScreenWrites() == regionOf({{10, 10, 20, 20}}));
    EXPECT_EQ(pixel(15, 15), 5);
    EXPECT_EQ(pixel(5, 5), 0) << "the background was not repainted";
}

TEST_F(TWindowTest, DisabledUpdatesAccumulateUntilEnabled) {
    window->setBackground(patternBackground());
    Box box(window, {0, 0, 10, 10}, 5);
    window->update();
    takeScreenWrites();
    window->updateEnabled = 0;
    int32_t dx = 10, dy = 0;
    box.moveBy(dx, dy);
    window->update();
    dx = 10;
    // The second move leaves 10 to 20, so the dirty area grows to 0 to 20. The box's present
    // place, 20 to 30, is not part of it: it comes in through the box's own dirty state once a
    // pass runs.
    box.moveBy(dx, dy);
    window->update();
    EXPECT_TRUE(takeScreenWrites().empty());
    EXPECT_EQ(window->needsUpdate, 1);
    EXPECT_EQ(window->dirtyArea.bounds(), (QXRect{0, 0, 20, 10}));
    window->updateEnabled = 1;
    window->update();
    EXPECT_TRUE(takeScreenWrites() == regionOf({{0, 0, 30, 10}})) << "the trinket's new place too";
    EXPECT_EQ(pixel(5, 5), patternAt(5, 5));
    EXPECT_EQ(pixel(25, 5), 5);
}

TEST_F(TWindowTest, DirectInvalidationBetweenPassesReachesTheScreen) {
    Box box(window, {0, 0, 4, 4}, 5);
    window->update();
    takeScreenWrites();
    window->invalidate(QXRect{3, 3, 9, 9});
    // The cast picks the pointer overload. Null adds nothing, as the region written later is still
    // just the first rectangle.
    window->invalidate(static_cast<const QXRect*>(nullptr));
    EXPECT_EQ(window->needsUpdate, 0) << "invalidate alone schedules nothing";
    window->needsUpdate = 1;
    window->update();
    EXPECT_TRUE(takeScreenWrites() == regionOf({{3, 3, 9, 9}}));
}

// The flash frames are drawn on the screen and removed again by the second
// copy; the waits end also on a clock that stands still.
TEST_F(TWindowTest, FlashDebuggingLeavesTheScreenAsTheOffscreenCanvas) {
    window->setBackground(patternBackground());
    Box box(window, {10, 10, 30, 30}, 5);
    // Turns on the flashing of changed places on the screen, with waits of one tick.
    window->flashTicks = 1;
    window->update();
    const platform::Point origin = platform::clientToScreen(window->hwnd, platform::Point{0, 0});
    const platform::ScreenBuffer sb = platform::screenBuffer();
    // Reads the screen itself, where the flash frames are drawn; pixel() would only show the
    // offscreen canvas.
    auto screen = [&](int32_t x, int32_t y) { return sb.pixels[size_t(origin.y + y) * size_t(sb.pitch) + size_t(origin.x + x)]; };
    // Edge and middle of the box share one colour again only if the second copy has painted over
    // the frame.
    EXPECT_EQ(screen(10, 10), screen(20, 20)) << "the frame at the box's edge is gone";
    EXPECT_EQ(window->needsUpdate, 0);
}

TEST_F(TWindowTest, PaletteReachesEveryCanvasOfTheWindow) {
    auto* bg = patternBackground();
    window->setBackground(bg);
    QXColor palette[kPaletteSize];
    systemColors(palette);
    // Colour components have 16 bits, and toByte gives the upper byte, so 0x1100 is compared as
    // 0x11 below.
    palette[100] = QXColor(0x1100, 0x2200, 0x3300, -1);
    window->setPalette(palette);
    QXColor got[kPaletteSize];
    // The offscreen canvas, the background's picture and the window's own canvas each hold a
    // palette, and all three must agree for an index to mean the same colour everywhere.
    for (QXCanvas* c : std::vector<QXCanvas*>{window->offscreen, bg->picture, window->canvas}) {
        c->getPalette(got);
        EXPECT_EQ(QXColor::toByte(got[100].red), 0x11) << c->kindTag();
        EXPECT_EQ(QXColor::toByte(got[100].blue), 0x33) << c->kindTag();
    }
}

TEST_F(TWindowTest, SettingABackgroundRepaintsEverythingAndNullSchedulesNothing) {
    // Uses up the new window's own dirty state, so the full copy below can only come from
    // setBackground.
    window->update();
    takeScreenWrites();
    window->setBackground(patternBackground());
    window->update();
    EXPECT_TRUE(takeScreenWrites() == regionOf({{0, 0, kW, kH}}));
    EXPECT_EQ(pixel(kW - 1, kH - 1), patternAt(kW - 1, kH - 1));
    window->setBackground(nullptr);
    EXPECT_EQ(window->background, nullptr);
    EXPECT_EQ(window->needsUpdate, 0);
}

TEST_F(TWindowTest, ScreenOutputOffCopiesNothing) {
    window->screenOutput = 0;
    Box box(window, {0, 0, 10, 10}, 5);
    window->update();
    EXPECT_TRUE(takeScreenWrites().empty());
    // The pass counts as done although nothing reached the screen, so turning output on again does
    // not bring the box there by itself; paintAll does.
    EXPECT_EQ(window->needsUpdate, 0);
    window->paintAll();
    EXPECT_TRUE(takeScreenWrites().empty());
    window->screenOutput = 1;
    window->paintAll();
    EXPECT_TRUE(takeScreenWrites() == regionOf({{0, 0, kW, kH}}));
}

TEST_F(TWindowTest, CopyBackgroundTakesThePresentPicture) {
    auto* bg = patternBackground();
    window->setBackground(bg);
    Box box(window, {0, 0, 10, 10}, 5);
    window->update();
    window->copyBackground();
    // The offscreen picture is taken with the trinkets drawn into it, so the box's colour 5 is now
    // part of the background.
    EXPECT_EQ(bg->picture->pixels[0], 5);
}

// ---- animations in a window --------------------------------------------------

TEST_F(TWindowTest, AnimationPlacesItsPictureAndHitsExactPixels) {
    Bytes data = ringData(2, 1);
    QXAnimation anim(data.data(), data.size(), kUseRegPoint, kUseRegPoint, window);
    EXPECT_EQ(anim.regX, 3);
    EXPECT_EQ(anim.z, 2);
    // The registration point 3, 4 plus the entry's offset 2, 1 gives 5, 5, and the cel's size of 6
    // by 5 gives the far corner.
    EXPECT_EQ(anim.rect, (QXRect{5, 5, 11, 10}));
    EXPECT_EQ(anim.dirtyState, kTrinketClean);
    EXPECT_EQ(anim.celWidth(0), 6);
    // There is one cel, so 1 is past the end and -1 before the start; both give a size of 0.
    EXPECT_EQ(anim.celWidth(1), 0);
    EXPECT_EQ(anim.celHeight(-1), 0);
    fixgen::CelImage img;
    ASSERT_TRUE(fixgen::decodeCelSimple(ringCel(), img));
    // The range goes beyond the rectangle on every side, so points just outside are checked along
    // with the transparent ones inside.
    for (int32_t y = 3; y < 13; ++y)
        for (int32_t x = 3; x < 14; ++x) {
            const bool inside = x >= 5 && x < 11 && y >= 5 && y < 10;
            EXPECT_EQ(anim.hitTest({x, y}) != 0, inside && img.at(x - 5, y - 5) >= 0) << x << "," << y;
        }
    // The last row: skip 2, then a run of 4.
    EXPECT_FALSE(anim.hitTest({6, 9}));
    EXPECT_TRUE(anim.hitTest({7, 9}));
    EXPECT_FALSE(anim.hitTest({11, 9})) << "the right edge is exclusive";
}

TEST_F(TWindowTest, AnimationOutsideItsMoveBoundsIsClippedAndNotHit) {
    Bytes data = ringData();
    QXAnimation anim(data.data(), data.size(), 60, 45, window);  // past the canvas corner
    // A new animation starts clean, so without this the pass would have nothing to draw.
    anim.markDirty();
    fillOffscreen(0);
    window->update();
    // At 60, 45 only the first 4 columns and 3 rows of the 6 by 5 picture fit on the canvas.
    EXPECT_EQ(pixel(60, 45), 90);
    EXPECT_EQ(pixel(63, 45), 90);
    EXPECT_EQ(pixel(60, 47), 90);
    EXPECT_EQ(pixel(63, 47), 0) << "a transparent pixel";
    EXPECT_FALSE(anim.hitTest({61, 46})) << "transparent";
    EXPECT_TRUE(anim.hitTest({60, 46}));
    // Setting the bounds directly does not move the picture; it cuts off drawing and hits from
    // column 62 on.
    anim.moveBounds = QXRect{0, 0, 62, 48};
    EXPECT_FALSE(anim.hitTest({62, 45}));
    EXPECT_TRUE(anim.hitTest({61, 45}));
    fillOffscreen(0);
    anim.markDirty();
    window->update();
    EXPECT_EQ(pixel(61, 45), 90);
    EXPECT_EQ(pixel(62, 45), 0);
    // Pixel accessors ignore points outside the canvas.
    anim.setPixel(70, 70, 1);
    // -1 cannot be a colour index, so it marks a point outside the canvas.
    EXPECT_EQ(anim.getPixel(-1, 0), -1);
    anim.setPixel(1, 1, 42);
    EXPECT_EQ(anim.getPixel(1, 1), 42);
}

TEST_F(TWindowTest, AnimationSequencesEntriesAndRecolouring) {
    fixgen::AseqSpec s;
    // The second cel is 2 by 2, so the size of the rectangle tells which of the two is on show.
    s.cels = {ringCel(), fixgen::cel(2, 2, {0x02, 5, 7, 0xFF, 7, 0x02})};
    fixgen::AseqSequence first = fixgen::pictureSequence(1);
    fixgen::AseqSequence second;
    // The two picture entries have different offsets, 4, 3 and 1, 1, so each step between them
    // moves the rectangle. The entry after the end entry must not count.
    second.entries = {{0, 0, kAnimPause, 0}, {4, 3, 1, 0}, {1, 1, 0, 0}, {0, 0, kAnimEnd, 0}, {0, 0, 1, 0}};
    fixgen::AseqSequence none;  // no picture at all
    none.entries = {{0, 0, kAnimLoop, 0}, {0, 0, kAnimEnd, 0}};
    s.sequences = {first, second, none};
    Bytes data = fixgen::aseq(s);
    QXAnimation anim(data.data(), data.size(), 10, 10, window);
    anim.setSequence(1, 0);
    EXPECT_EQ(anim.endIndex, 3) << "entries after the end entry are not counted";
    EXPECT_EQ(anim.entryIndex, 0);
    // Entry 0 is a pause without a picture, so entry 1 is shown: 10, 10 plus its offset 4, 3 gives
    // 14, 13, with the 2 by 2 size of cel 1.
    anim.place(10, 10);
    EXPECT_EQ(anim.shownIndex, 1);
    EXPECT_EQ(anim.rect, (QXRect{14, 13, 16, 15}));
    // Only the entries with pictures count, not the pause or the end.
    EXPECT_EQ(anim.frameCount(), 2);
    anim.seekEntry(2, 0);
    // The offset goes from 4, 3 to 1, 1, a change of -3, -2 from 14, 13, and cel 0 brings the 6 by
    // 5 size.
    EXPECT_EQ(anim.rect, (QXRect{11, 11, 17, 16})) << "moved by the entries' offset difference";
    EXPECT_EQ(anim.currentCel, anim.celAt(0));
    anim.seekEntry(99, 0);
    // An index past the end stops at the end entry, 3.
    EXPECT_EQ(anim.entryIndex, 3);
    anim.setSequence(7, 0);  // clamped to the last
    EXPECT_EQ(anim.sequenceIndex, 2);
    const uint8_t* shown = anim.currentCel;
    anim.place(0, 0);  // no picture: the picture on show stays
    EXPECT_EQ(anim.currentCel, shown);

    // Recolouring: pairs in order, each pixel once, in the data itself.
    anim.setSequence(1, 1);
    // Entry 1 shows cel 1, and that is the cel the call below recolours.
    anim.entryIndex = 1;
    const uint8_t from[] = {5, 7};
    const uint8_t to[] = {7, 9};
    // The pairs are 5 to 7 and 7 to 9. A pixel that was 5 stays 7 and is not carried on to 9,
    // which would happen if the pairs were applied one after the other to the whole cel.
    anim.remapColors(2, from, to, -1);
    EXPECT_EQ(fixgen::Bytes(anim.celAt(1), anim.celAt(1) + 12), fixgen::cel(2, 2, {0x02, 7, 9, 0xFF, 9, 0x02}));
    anim.remapColor(90, 1, -2);
    // The list given to cel() begins at offset 6 of the cel, so 7 and 10 are the two places that
    // held 90.
    EXPECT_EQ(anim.celAt(0)[7], 1);
    EXPECT_EQ(anim.celAt(0)[10], 1);
}

TEST_F(TWindowTest, AnimationCopiesShareTheDataUntilTheLastGoes) {
    Bytes data = ringData();
    auto* stream = new QXIStreamMem(int32_t(data.size()), data.data());
    auto* anim = new QXAnimation(stream, 0, 0, window);
    ASSERT_TRUE(anim->dataError.empty());
    EXPECT_EQ(anim->data, data.data()) << "a memory stream is used in place";
    auto* copy = static_cast<QXAnimation*>(anim->clone());
    // Counts the users beyond the first, so it is 1 for two animations and 0 when one is left.
    EXPECT_EQ(stream->shareCount, 1);
    EXPECT_EQ(QXAnimation::allAnimations.count, 2);
    delete anim;
    EXPECT_EQ(stream->shareCount, 0);
    // The copy keeps its own place and can still read the shared data after the first animation is
    // gone.
    EXPECT_EQ(copy->rect, (QXRect{0, 0, 6, 5}));
    EXPECT_TRUE(copy->hitTest({0, 0}));
    delete copy;  // deletes the stream (checked by the sanitizer)
    EXPECT_EQ(QXAnimation::allAnimations.count, 0);
}

TEST_F(TWindowTest, RefusedAnimationDataDrawsNothingAndNeverHits) {
    Bytes data = ringData();
    // Cuts off the end, so the data is shorter than its contents require.
    data.resize(data.size() - 3);
    // The refusal is reported on stderr while the constructor runs, so the capture has to begin
    // before it.
    testing::internal::CaptureStderr();
    QXAnimation anim(data.data(), data.size(), 5, 5, window);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("refused"), std::string::npos);
    EXPECT_FALSE(anim.dataError.empty());
    EXPECT_EQ(anim.currentCel, nullptr);
    EXPECT_EQ(anim.sequenceCount, 0);
    // These calls run with no sequences and no cel, so none of them may index into the data.
    anim.setSequence(1, 1);
    anim.seekEntry(3, 1);
    anim.markDirty();
    fillOffscreen(0);
    window->update();
    EXPECT_FALSE(anim.hitTest({5, 5}));
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(pixel(x, y), 0);
}

TEST_F(TWindowTest, AnimationFromMadeDataShowsItsPicture) {
    QXMemCanvas canvas(4, 3, 8);
    // 255 is passed below as the transparent colour, so the canvas starts out with nothing to see.
    // rowBytes may be larger than the width, so whole rows are filled.
    std::memset(canvas.pixels, 255, size_t(canvas.rowBytes) * 3);
    // The only visible pixel, at 1, 0, which lands at 21, 20 once the animation is placed.
    canvas.pixels[1] = 33;
    size_t size = 0;
    // The empty rectangle stands for the whole canvas, as the animation comes out 4 by 3. The
    // block belongs to the caller.
    uint8_t* block = makeAnimationData(size, &canvas, QXRect::emptyRect, 255);
    {
        // The animation works inside the block, so this inner scope ends its life before the
        // delete[].
        QXAnimation anim(block, size, 20, 20, window);
        EXPECT_EQ(anim.shownIndex, 1) << "the pause entry is passed over";
        EXPECT_EQ(anim.rect, (QXRect{20, 20, 24, 23}));
        EXPECT_TRUE(anim.hitTest({21, 20}));
        EXPECT_FALSE(anim.hitTest({20, 20}));
        EXPECT_EQ(anim.frameRate, 8);
    }
    delete[] block;
}

// Resources are read-only: the animation works on a copy that its own copies
// share, and the resource stays locked until the last of them goes.
TEST_F(TWindowTest, AnimationsAndPicturesFromResourcesAndFiles) {
    // mkdtemp writes the finished name into this array, so it cannot be a string constant.
    char folder[] = "/tmp/qxanimXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    platform::resetFileSystemDefaults();
    ASSERT_TRUE(platform::setDriveRoot('D', folder));
    ASSERT_TRUE(platform::setCurrentFolder("D:\\"));
    // Search folders are global state, so they are cleared here and once more at the end.
    QXPathDirectory::removeAll();
    fixgen::AseqSpec big;
    // The same big-endian bytes go into the resource pack and the plain file, so both ways of
    // loading meet this byte order.
    big.bigEndian = true;
    big.cels = {ringCel()};
    big.sequences = {fixgen::pictureSequence(1)};
    const Bytes data = fixgen::aseq(big);
    const Bytes colors = fixgen::rrgb({{0x1200, 0x3400, 0x5600}});
    platform::ResPackBuilder b;
    b.add(platform::ResId::text("ASEQ"), platform::ResId::num(300), data);
    b.add(platform::ResId::text("RRGB"), platform::ResId::num(300), colors);
    b.add(platform::ResId::text("ASEQ"), platform::ResId::num(301), Bytes(20, 3));
    {
        // Both files are closed at the end of this scope, so their contents are complete before
        // anything opens them.
        std::ofstream out(std::string(folder) + "/anim.qxrp", std::ios::binary);
        const Bytes pack = b.bytes();
        out.write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
        std::ofstream file(std::string(folder) + "/ring.dat", std::ios::binary);
        file.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
    {
        // Declared before everything that reads from it, so it is closed after the animations and
        // resources in this scope.
        QXResFile file("anim.qxrp");
        ASSERT_EQ(file.error, kResOk);
        auto* res = new QXRes(300, "ASEQ", &file);
        auto* anim = new QXAnimation(res, 1, 2, window);
        EXPECT_TRUE(anim->dataError.empty()) << anim->dataError;
        EXPECT_EQ(anim->rect, (QXRect{1, 2, 7, 7}));
        // Each animation on the resource holds one lock, so the clone makes it 2 and deleting the
        // first brings it back to 1.
        EXPECT_EQ(res->lockCount, 1);
        auto* copy = static_cast<QXAnimation*>(anim->clone());
        EXPECT_EQ(res->lockCount, 2);
        EXPECT_EQ(copy->data, anim->data);
        delete anim;
        EXPECT_EQ(res->lockCount, 1);
        EXPECT_TRUE(copy->hitTest({1, 2}));
        // res must not be used from here on.
        delete copy;  // unlocks and deletes the resource

        testing::internal::CaptureStderr();
        QXAnimation refused(new QXRes(301, "ASEQ", &file), 0, 0, window);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("resource 301"), std::string::npos);
        EXPECT_EQ(refused.currentCel, nullptr);

        AOBackground bg(8, 8);
        // A fill of 7 makes the change visible when the picture's first pixel turns to 90.
        std::memset(bg.picture->pixels, 7, size_t(bg.picture->rowBytes) * 8);
        bg.loadFromResource(new QXRes(300, "ASEQ", &file));
        EXPECT_EQ(bg.picture->pixels[0], 90);
        QXColor table[kPaletteSize];
        EXPECT_TRUE(loadColorTableFromRes(new QXRes(300, "RRGB", &file), table));
        EXPECT_EQ(table[0], QXColor(0x1200, 0x3400, 0x5600, -1));

        // A file stream: its block is copied, so the file's bytes stay as they are.
        QXAnimation fromFile(new QXIStreamFile("ring.dat", QXIStream::kWhole), 0, 0, window);
        EXPECT_TRUE(fromFile.dataError.empty()) << fromFile.dataError;
        EXPECT_EQ(fromFile.rect, (QXRect{0, 0, 6, 5}));
        // A stream that delivers less than the whole data in its first block is refused.
        testing::internal::CaptureStderr();
        QXAnimation blocks(new QXIStreamFile("ring.dat", 16), 0, 0, window);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(blocks.dataError.empty());
    }
    // The drive and folder settings outlive this test, so they are reset before the folder they
    // point to is removed.
    QXPathDirectory::removeAll();
    platform::resetFileSystemDefaults();
    std::filesystem::remove_all(folder);
}

}  // namespace
