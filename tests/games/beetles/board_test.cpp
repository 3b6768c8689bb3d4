/*
 * Checks the tile board from its plain data up to its timed drawing: the geometry and holes of the
 * five areas, the one-byte form of a cell, then clicks, clipped painting, flips, the cascade,
 * saving and loading. The first two groups need no window; the others build a board for an area
 * through the fixture and mostly fill it with a computed pattern, so the expected number and
 * colour of a cell follow from its place. Positions rest on a pitch of 36 x 29 pixels for tiles of
 * 32 x 25, which leaves gaps of 4. Cascade tests set the clock and tick by hand, as each step is
 * bound to a time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/media/qxcanvas.h"
#include "games/beetles/beetles_fixture.h"
#include "games/beetles/tvr2dataset.h"
#include "games/beetles/tvr2tiles.h"
#include "objects/ranimation.h"
#include "platform/headless.h"
#include "platform/random.h"

namespace {

using namespace beetletest;

TEST(BeetleBoardGeometry, EveryAreaEndsAt444AroundTheMiddleWithItsHoles) {
    const int holes[5] = {55, 18, 36, 33, 38};  // counted from the hole runs
    const int columns[5] = {13, 11, 13, 15, 17};
    for (int32_t a = 0; a < 5; ++a) {
        const TVR2Geometry& g = tvr2Geometry(a);
        EXPECT_EQ(g.columns, columns[a]);
        EXPECT_EQ(g.rows, 12);
        // The pitch of 29 includes the gap, and the last row has none below it, hence the 4 taken
        // off: 100 + 29 * 12 - 4 = 444.
        EXPECT_EQ(g.top + 29 * g.rows - 4, 444) << a;
        // Half the board's width added to its left edge gives the common middle. For 13 columns
        // that is 93 + 464 / 2 = 325, for 11 columns 129 + 392 / 2 = 325.
        EXPECT_EQ(g.left + (36 * g.columns - 4) / 2, 325) << a;
        int n = 0;
        for (const TVR2Cell& c : tvr2EmptyBoard(a)) n += c.number == TVR2Cell::kHole ? 1 : 0;
        EXPECT_EQ(n, holes[a]) << a;
    }
    // A few holes by place.
    const std::vector<TVR2Cell> b1 = tvr2EmptyBoard(1);
    // Cells lie row by row, so the index is row * columns + column. The pairs below take a hole
    // and its free left neighbour, which pins the exact start of a run of holes.
    EXPECT_EQ(b1[size_t(0 * 11 + 5)].number, TVR2Cell::kHole);
    EXPECT_EQ(b1[size_t(8 * 11 + 7)].number, TVR2Cell::kHole);
    EXPECT_EQ(b1[size_t(8 * 11 + 6)].number, TVR2Cell::kNotGenerated);
    const std::vector<TVR2Cell> b4 = tvr2EmptyBoard(4);
    EXPECT_EQ(b4[size_t(11 * 17 + 14)].number, TVR2Cell::kHole);
    EXPECT_EQ(b4[size_t(11 * 17 + 13)].number, TVR2Cell::kNotGenerated);
}

TEST(BeetleBoardBytes, CellsEncodeAndHolesAndBadBytesDecode) {
    bool bad = false;
    // The number fills the high four bits, the colour the next three and the face the lowest: 2 *
    // 16 + 3 * 2 + 1 = 0x27. A hole has -1 for both number and colour, which sets all their bits
    // and gives 0xFE or 0xFF by its face.
    EXPECT_EQ(tvr2CellByte(TVR2Cell{2, 3, 1}), 0x27);
    EXPECT_EQ(tvr2CellByte(TVR2Cell{TVR2Cell::kHole, TVR2Cell::kHole, 0}), 0xFE);
    EXPECT_EQ(tvr2CellByte(TVR2Cell{TVR2Cell::kHole, TVR2Cell::kHole, 1}), 0xFF);
    struct Case {
        uint8_t byte;
        int number, colour, flipped;
        bool bad;
    };
    // The high four bits are read as signed, so 0xF is -1 and 0x8 is -8. Number and colour both -1
    // make a regular hole; other values outside 0 to 4 also decode to a hole, but raise the flag.
    // The face bit survives in either case.
    for (const Case& k : std::vector<Case>{{0x27, 2, 3, 1, false},
                                           {0x48, 4, 4, 0, false},
                                           {0xFE, -1, -1, 0, false},
                                           {0xFF, -1, -1, 1, false},
                                           {0x0A, -1, -1, 0, true},   // colour 5
                                           {0x51, -1, -1, 1, true},   // number 5, face kept
                                           {0x8F, -1, -1, 1, true}}) {  // number -8
        // Cleared for each case so that a flag raised by one byte cannot colour the result of the
        // next.
        bad = false;
        const TVR2Cell c = tvr2ByteCell(k.byte, bad);
        EXPECT_EQ(std::vector<int>({c.number, c.colour, c.flipped}), std::vector<int>({k.number, k.colour, k.flipped}))
            << int(k.byte);
        EXPECT_EQ(bad, k.bad) << int(k.byte);
    }
}

class BeetleBoardTest : public BeetleFixture {
protected:
    // Only the resources are loaded here; each test picks its own area through make, which needs
    // them in memory.
    void SetUp() override {
        BeetleFixture::SetUp();
        resourcesInMemory(boardResources());
    }
    void TearDown() override {
        board.reset();
        BeetleFixture::TearDown();
    }
    // The owner must know the area and point at the same board. A second call replaces the first
    // board, so pointers and references into the old one end there.
    TVR2Tiles* make(int32_t area) {
        owner.area = area;
        board = std::make_unique<TVR2Tiles>(area, 5, &owner);
        owner.tiles = board.get();
        return board.get();
    }
    // Every free cell a tile: number (c + r) % 5, colour (c + 2r) % 5, face up.
    void fillPattern() {
        for (int32_t r = 0; r < board->rows; ++r)
            for (int32_t c = 0; c < board->columns; ++c) {
                TVR2Cell& cell = board->cell(c, r);
                // Holes are skipped because writing a tile over them would change the area's
                // shape.
                if (cell.number == TVR2Cell::kHole) continue;
                cell = TVR2Cell{int8_t((c + r) % 5), int8_t((c + 2 * r) % 5), 0};
            }
    }
    // The expected side of the colour change: three pairs of from and to. A value outside the
    // pairs comes back unchanged, as the 200 + n of a tile's number columns does.
    static uint8_t remapped(int colour, uint8_t v) {
        const uint8_t* pairs = tvr2::colourRemap(colour);
        for (int i = 0; i < 3; ++i)
            if (pairs[2 * i] == v) return pairs[2 * i + 1];
        return v;
    }

    FakeOwner owner;
    std::unique_ptr<TVR2Tiles> board;
};

TEST_F(BeetleBoardTest, ClicksReportTheCellUnclampedAndPointsMapToClampedCells) {
    make(1);
    // The board of area 1 starts at x 129. 520 - 129 = 391, which is column 10 with 31 left over,
    // the last of a tile's 32 pixels.
    pressAt(520, 110);  // the last pixel column of the 11-column board
    // The offset of 34 lies in the gap from 32 to 35, and 34 / 36 still gives column 0: a gap
    // belongs to the tile on its left or above it.
    pressAt(129 + 32 + 2, 100 + 5);  // the gap right of tile 0
    pressAt(129 + 40, 100 + 25 + 2);  // the gap below tile (1, 0)
    EXPECT_EQ(owner.log, (std::vector<std::string>{"tile 10 0", "tile 0 0", "tile 1 0"}));
    EXPECT_EQ(board->columnAt(520), 10);
    // (600 - 129) / 36 would be 13; the answer is held to the last column, 10. In the same way row
    // 12 at y 460 becomes 11, and points before the board give 0.
    EXPECT_EQ(board->columnAt(600), 10);
    EXPECT_EQ(board->columnAt(0), 0);
    EXPECT_EQ(board->rowAt(460), 11);
    EXPECT_EQ(board->rowAt(50), 0);
    make(0);
    // Row -1 is a valid place for a centre, as beetles walk above the board: x = 93 + 36 * 6 + 16
    // = 325 and y = 100 - 29 + 12 = 83.
    const QXPoint flowerWalk = board->cellCentre(6, -1);
    EXPECT_EQ(flowerWalk.x, 325);
    EXPECT_EQ(flowerWalk.y, 83);
    // Off the board the cell answers as a hole.
    EXPECT_EQ(board->numberAt(-1, 0), TVR2Cell::kHole);
    EXPECT_EQ(board->colourAt(13, 0), TVR2Cell::kHole);
    EXPECT_EQ(board->isFlipped(0, 12), 0);
}

TEST_F(BeetleBoardTest, DrawingRemapsEachTileAndClipsOnlyTheTilesTheClipCuts) {
    make(0);
    fillPattern();
    // A face-down tile inside the clip, which must be neither drawn nor counted.
    board->cell(6, 5).flipped = 1;
    QXMemCanvas canvas(640, 480, 8);
    // A background of 7 occurs nowhere in the tile art, so a pixel that was wrongly left out or
    // painted shows up.
    std::memset(canvas.pixels, 7, size_t(canvas.rowBytes) * 480);
    // The clip cuts tiles of columns 3 and 8 and rows 2 and 6.
    const QXRect clip{93 + 36 * 3 + 10, 100 + 29 * 2 + 20, 93 + 36 * 8 + 5, 100 + 29 * 6 + 3};
    board->drawInto(&canvas, clip);
    int32_t expectedTiles = 0;
    for (int32_t r = 0; r < 12; ++r)
        for (int32_t c = 0; c < 13; ++c) {
            const QXRect cr = board->cellRect(c, r);
            const TVR2Cell& cell = board->cell(c, r);
            if (cell.isTile() && !cell.flipped && cr.overlaps(clip)) ++expectedTiles;
        }
    EXPECT_EQ(board->tilesDrawn, expectedTiles);
    int wrong = 0;
    for (int32_t y = 90; y < 450 && wrong < 5; ++y)
        for (int32_t x = 80; x < 580 && wrong < 5; ++x) {
            uint8_t want = 7;
            // Division rounds towards zero, so x = 80 would also give column 0. That is why the
            // test below asks for x >= 93 and y >= 100 as well as the upper limits; dx < 32 and dy
            // < 25 leave out the gaps.
            const int32_t c = (x - 93) / 36, r = (y - 100) / 29, dx = (x - 93) % 36, dy = (y - 100) % 29;
            const bool inClip = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            if (inClip && x >= 93 && y >= 100 && c < 13 && r < 12 && dx < 32 && dy < 25) {
                const TVR2Cell& cell = board->cell(c, r);
                if (cell.isTile() && !cell.flipped) want = remapped(cell.colour, tileArtPixel(cell.number, dx, dy));
            }
            const uint8_t got = canvas.pixels[size_t(y) * size_t(canvas.rowBytes) + size_t(x)];
            if (got != want) {
                ++wrong;
                ADD_FAILURE() << "pixel " << x << " " << y << ": " << int(got) << " instead of " << int(want);
            }
        }
    // Gold is drawn as it stands; the number's own column stays.
    EXPECT_EQ(remapped(4, 65), 65);
    EXPECT_EQ(remapped(0, 61), 94);
}

TEST_F(BeetleBoardTest, AOneCellRepaintDrawsOnlyThatTile) {
    make(0);
    fillPattern();
    // Lets the painting still due for the new board go by, so that the count below belongs to the
    // one-cell repaint alone.
    turns(3);
    board->invalidateRegion(regionOfRect(board->cellRect(6, 5)));
    turn();
    EXPECT_EQ(board->tilesDrawn, 1);
    const TVR2Cell& cell = board->cell(6, 5);
    // The point is 20 right and 3 down in the tile, beyond the number's own columns and in the top
    // stripe, whose colour is 65 before the remap.
    EXPECT_EQ(pixel(93 + 36 * 6 + 20, 100 + 29 * 5 + 3), remapped(cell.colour, 65));
}

// Only one flip runs at a time. The face changes when the animation is over, so a second flip must
// first complete the one in progress; dropping it would lose that cell's change. The same
// animation object then moves on to the new cell.
TEST_F(BeetleBoardTest, TwoQuickFlipsToggleTheFirstAtOnceAndAnimateTheSecond) {
    make(0);
    fillPattern();
    board->flipCell(5, 3);
    EXPECT_EQ(board->flipping, board->flipDown);
    EXPECT_EQ(board->isFlipped(5, 3), 0);
    board->flipCell(7, 3);
    EXPECT_EQ(board->isFlipped(5, 3), 1);
    EXPECT_EQ(board->isFlipped(7, 3), 0);
    ASSERT_EQ(board->flipping, board->flipDown);
    EXPECT_TRUE(board->flipDown->visible);
    EXPECT_EQ(board->flipDown->rect.left, 93 + 36 * 7);
    EXPECT_EQ(board->flipDown->rect.top, 100 + 29 * 3);
    EXPECT_TRUE(turnsUntil([&] { return board->flipping == nullptr; }, 200));
    EXPECT_EQ(board->isFlipped(7, 3), 1);
    EXPECT_EQ(board->isFlipped(5, 3), 1);
    EXPECT_FALSE(board->flipDown->visible);
    turns(20);  // a stale pause of the first flip toggles nothing
    EXPECT_EQ(board->isFlipped(5, 3), 1);
    // A face-down cell plays the face-up flip; a flip off the board is ignored.
    board->flipCell(7, 3);
    EXPECT_EQ(board->flipping, board->flipUp);
    // Neither call may end or replace the running flip, even though a valid second cell would.
    board->flipCell(13, 3);
    board->flipCell(-1, 0);
    EXPECT_EQ(board->flipping, board->flipUp);
    EXPECT_TRUE(turnsUntil([&] { return board->flipping == nullptr; }, 200));
    EXPECT_EQ(board->isFlipped(7, 3), 0);
}

TEST_F(BeetleBoardTest, TheCascadeTurnsRowRFaceUpAtStepRPlusNAndEndsOnceAfterColumnsPlusNPlusOne) {
    for (int32_t area : {1, 4}) {
        make(area);
        fillPattern();
        Counter done;
        platform::headless::setTime(10000);
        const QXLinkToObj<Counter> link(&done, &Counter::hit);
        board->startCascade(&link);
        const int32_t n = board->flipUp->frameCount();
        ASSERT_EQ(n, kFlipPictures);
        // The start turns the cells face down in one go, holes too; the steps then turn them back
        // row by row.
        for (const TVR2Cell& c : board->cells) EXPECT_EQ(c.flipped, 1);
        const int32_t columns = board->columns;
        // Step k is due 125 ms * k after the start. With 3 pictures the run ends at step 11 + 3 +
        // 1 = 15 in area 1 and at 17 + 3 + 1 = 21 in area 4.
        for (int32_t k = 1; k <= columns + n + 1; ++k) {
            // One millisecond early the tick must do nothing; the same tick at the full time
            // advances by one.
            platform::headless::setTime(10000 + 125u * uint32_t(k) - 1);
            board->tick();
            EXPECT_EQ(board->cascadeStep, k - 1) << "early, step " << k;
            platform::headless::setTime(10000 + 125u * uint32_t(k));
            board->tick();
            // The last step ends the cascade and sets the step to -1, so the checks on a running
            // cascade no longer apply.
            if (k == columns + n + 1) break;
            EXPECT_EQ(board->cascadeStep, k);
            // Row r starts its pictures at step r and needs n steps for them: with n = 3, row 4 is
            // face up from step 7 on.
            for (int32_t r = 0; r < 12; ++r) EXPECT_EQ(board->isFlipped(1, r), k >= r + n ? 0 : 1) << k << " " << r;
            EXPECT_EQ(done.calls, 0) << k;
        }
        EXPECT_EQ(board->cascadeStep, -1);
        EXPECT_EQ(done.calls, 1);
        // The last row was face up at step 11 + n: 875 ms before the end on 17 columns.
        if (area == 4) {
            EXPECT_EQ((columns + n + 1) - (11 + n), 7);
        }
        platform::headless::setTime(20000);
        board->tick();
        EXPECT_EQ(done.calls, 1);
    }
    // Late steps are caught up one per tick.
    Counter done;
    platform::headless::setTime(30000);
    const QXLinkToObj<Counter> link(&done, &Counter::hit);
    board->startCascade(&link);
    // Five steps fall due at once. Each tick takes one of them, and the sixth tick finds nothing
    // due, since step 6 needs 750 ms.
    platform::headless::setTime(30000 + 125 * 5);
    for (int32_t k = 1; k <= 5; ++k) {
        board->tick();
        EXPECT_EQ(board->cascadeStep, k);
    }
    board->tick();
    EXPECT_EQ(board->cascadeStep, 5);
}

TEST_F(BeetleBoardTest, CascadeRowsShowTheFlipPictureOfTheirStep) {
    make(0);
    fillPattern();
    platform::headless::setTime(10000);
    board->startCascade(nullptr);
    // The clock moves one step at a time because a tick advances the cascade by no more than one.
    for (int32_t k = 1; k <= 4; ++k) {
        platform::headless::setTime(10000 + 125u * uint32_t(k));
        board->tick();
    }
    // Step 4 with 3 pictures: row 0 and 1 face up, rows 2 to 4 in pictures 2, 1, 0.
    QXMemCanvas canvas(640, 480, 8);
    std::memset(canvas.pixels, 7, size_t(canvas.rowBytes) * 480);
    board->drawInto(&canvas, board->rect);
    auto at = [&](int32_t c, int32_t r) {
        // The point (20, 20) inside a tile lies beyond the number's columns and in the bottom
        // stripe, so a face-up tile gives 67 before its remap.
        return canvas.pixels[size_t(100 + 29 * r + 20) * size_t(canvas.rowBytes) + size_t(93 + 36 * c + 20)];
    };
    const uint8_t flipColours[3] = {65, 61, 67};
    // The picture shown is the step less the row: row 2 shows 4 - 2 = 2, colour 67, row 3 shows 61
    // and row 4 shows 65.
    for (int32_t r = 2; r <= 4; ++r)
        EXPECT_EQ(at(5, r), remapped(board->cell(5, r).colour, flipColours[4 - r])) << r;
    EXPECT_EQ(at(5, 1), remapped(board->cell(5, 1).colour, 67));  // the tile's bottom stripe
    // Row 5 has not begun at step 4 and is still face down, so the background shows through.
    EXPECT_EQ(at(5, 5), 7);
}

TEST_F(BeetleBoardTest, BoardBytesSitInTheAreasBlockAndRoundTrip) {
    for (int32_t area = 0; area < 5; ++area) {
        make(area);
        fillPattern();
        board->cell(3, 2) = TVR2Cell{2, 3, 1};
        board->cell(0, 0).flipped = 1;  // a hole in every area, face down
        PlayerRecord record;
        // The filler marks bytes that were never written, both behind the cells and just before
        // the block.
        std::memset(&record, 0xAA, sizeof record);
        board->saveBoard(record.beetleAreas[area]);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        // The areas' blocks lie 256 bytes apart from offset 476, so area 2 starts at 988.
        const size_t base = 476 + 256 * size_t(area);
        const int32_t columns = board->columns;
        EXPECT_EQ(bytes[base + size_t(2 * columns + 3)], 0x27) << area;
        EXPECT_EQ(bytes[base], 0xFF) << area;
        const size_t used = size_t(columns) * 12;
        EXPECT_EQ(bytes[base + used - 1] == 0xAA, false) << area;
        // The widest board uses 17 * 12 = 204 bytes, which leaves nothing to check there; 13
        // columns use 156, and the rest must keep the filler.
        for (size_t i = used; i < 204; ++i) EXPECT_EQ(bytes[base + i], 0xAA) << area << " " << i;
        EXPECT_EQ(bytes[base - 1], 0xAA);

        auto other = std::make_unique<TVR2Tiles>(area, 5, &owner);
        other->restoreBoard(record.beetleAreas[area]);
        EXPECT_EQ(other->numberAt(3, 2), 2);
        EXPECT_EQ(other->colourAt(3, 2), 3);
        EXPECT_EQ(other->isFlipped(3, 2), 1);
        EXPECT_EQ(other->numberAt(0, 0), TVR2Cell::kHole);
        EXPECT_EQ(other->isFlipped(0, 0), 1);
        BeetleAreaBlock again;
        // The copy carries the filler along. Saving writes the cells only, so the whole blocks can
        // be compared; a blank block would differ behind the cells.
        std::memcpy(&again, &record.beetleAreas[area], sizeof again);
        other->saveBoard(again);
        EXPECT_EQ(std::memcmp(&again, &record.beetleAreas[area], sizeof again), 0) << area;
    }
    // A corrupt cell becomes a hole that keeps its face.
    make(2);
    BeetleAreaBlock block{};
    block.board[5] = 0x5B;  // number 5, colour 5, face down
    block.board[6] = 0x20;  // number 2, colour 0, face up
    board->restoreBoard(block);
    EXPECT_EQ(board->numberAt(5, 0), TVR2Cell::kHole);
    EXPECT_EQ(board->isFlipped(5, 0), 1);
    EXPECT_EQ(board->numberAt(6, 0), 2);
    EXPECT_EQ(board->colourAt(6, 0), 0);
}

TEST_F(BeetleBoardTest, LoadingADataSetFillsWithTheRandomDrawsAndKeepsFaces) {
    make(1);
    board->cell(1, 0).flipped = 1;
    const std::string set = "exclude 1 11\nred\n";
    TVR2DataSet d(1, 1, set.data(), set.size());
    // The number is drawn first, then the colour. Cell (0, 0) is a hole and takes no draw, so the
    // two queued values go to (1, 0).
    platform::queueRandom(3);
    platform::queueRandom(2);
    board->loadDataSet(d);
    platform::clearQueuedRandom();
    EXPECT_EQ(board->numberAt(1, 0), 3);
    // Excluding colour 2 puts the last colour in its place, which turns 0 1 2 3 4 into 0 1 4 3;
    // index 2 is then 4.
    EXPECT_EQ(board->colourAt(1, 0), 4);  // colours 0 1 4 3, draw 2
    EXPECT_EQ(board->isFlipped(1, 0), 1);
    EXPECT_EQ(board->numberAt(0, 0), TVR2Cell::kHole);
    for (const TVR2Cell& c : board->cells) EXPECT_TRUE(c.number == TVR2Cell::kHole || (c.isTile() && c.colour != 2));
}

// The count is asked of the owner at each call, so a change shows with the next hover.
TEST_F(BeetleBoardTest, TheHoverCursorTellsWhetherTheStairsWait) {
    make(0);
    owner.pending = 0;
    board->setHoverCursor();
    EXPECT_EQ(gameWindow->canvas->cursor, gCursorKeeper->getCursor(1924));
    owner.pending = 1;
    board->setHoverCursor();
    EXPECT_EQ(gameWindow->canvas->cursor, gCursorKeeper->getCursor(1925));
}

}  // namespace
