/*
 * Exercises the bridge grid through tile drops and through saved blocks, checking which cells
 * fill, where tiles land and what the owner is told. A tile covers two 54-pixel cells, West and
 * East when lying or North and South when standing, and both cells point to it. dropOn goes
 * through the container list and its word tests, while laid writes an entry into a saved block and
 * restores it. Blocks hold the sealed flag at offset 4 and, from offset 16, six-byte entries of
 * column, row and tile id, closed by -1. Sealed bridges and places held without a tile refuse
 * drops.
 */
#include <gtest/gtest.h>

#include "bridge_fixture.h"
#include "objects/rambient.h"

namespace bridgetest {
namespace {

// Start "sol lua", finish "fim fundo"; lying tiles 0 "mar rio", 1 "ceu -",
// 2 "lua mar"; standing tiles 3 "ceu mar", 4 "rio lua", 5 "x y".
const char* const kSet =
    "start sol lua\nfinish fim fundo\n"
    "horizontal\nmar rio\nceu -\nlua mar\n"
    "vertical\nceu mar\nrio lua\nx y\n"
    "matches\nmar lua\nrio ceu\n";

// The pointers below are borrowed: the base fixture owns the data sets and containers and frees
// them in its TearDown. Area 0 is used throughout, with its origin at (139, 50).
class BridgeTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        set = dataSet(kSet);
        bridge = container<TVR3Bridge>(0, 2, &owner, set);
        tray = container<TVR3Tray>(&owner);
        spit = container<TVR3SpitTileContainer>(&owner);
    }
    // Looks the id up in the current set, so a test that replaces set gets the new tiles; -1 is
    // the start tile and -2 the finish tile.
    TVR3Tile* tile(int id) { return set->tileById(id); }
    // Centre of a cell: column 3 gives 139 + 162 + 27 = 328. A lying tile centred there has its
    // left edge at 274 until the bridge snaps it to 301.
    int cx(int column) const { return bridge->originX + 54 * column + 27; }
    int cy(int row) const { return bridge->originY + 54 * row + 27; }
    // The tile comes from the spit spot and is released with its centre
    // over cell (column, row).
    void dropOn(int id, int column, int row) {
        // A tile that already belongs to a container, for example after a refused drop, is dropped
        // from where it is.
        if (!tile(id)->container) spit->put(tile(id));
        // Cleared after the put so that calls holds only what this drop reports.
        owner.calls.clear();
        dropCentredAt(tile(id), cx(column), cy(row));
    }
    // Lays the tile in a place directly, as a restore does.
    void laid(int id, int column, int row) {
        std::vector<uint8_t> block = sentinelBlock(0);
        bridge->saveState(block.data());
        // Walks the entries until a column's low byte is 0xFF, the start of the -1 end mark. An
        // empty bridge leaves at on 16; with both end tiles saved it stops at 28, and the new
        // entry overwrites the mark there.
        int at = 16;
        while (block[size_t(at)] != 0xFF) at += 6;
        put16(block, at, column);
        put16(block, at + 2, row);
        put16(block, at + 4, id);
        // The end mark moves behind the new entry, as a column and a row of -1.
        put16(block, at + 6, -1);
        put16(block, at + 8, -1);
        // The tiles on the bridge are detached and hidden by hand, so the restore meets them as it
        // would in a data set just read.
        for (TVR3Tile* t : set->tiles)
            if (t->container == bridge) {
                t->container = nullptr;
                t->hide();
            }
        bridge->restoreState(block.data(), set);
    }

    TVR3DataSet* set = nullptr;
    TVR3Bridge* bridge = nullptr;
    TVR3Tray* tray = nullptr;
    TVR3SpitTileContainer* spit = nullptr;
};

TEST_F(BridgeTest, EveryLayoutPairsItsCellsAndCountsItsPlaces) {
    const int places[5] = {11, 11, 13, 13, 12};
    for (int a = 0; a < 5; ++a) {
        // No tile is laid here, so one data set serves all five layouts.
        TVR3Bridge b(a, 2, &owner, set);
        EXPECT_EQ(b.places, places[a]) << a;
        for (int r = 0; r < b.rows; ++r) {
            for (int c = 0; c < b.columns; ++c) {
                const int k = b.cellAt(c, r)->kind;
                // Each half must find its partner: East directly to the right of West, South
                // directly below North. Placement relies on this when it shifts a tile from its
                // second cell to its first.
                if (k == kTVR3West) {
                    EXPECT_EQ(b.cellAt(c + 1, r)->kind, kTVR3East) << a << " " << c << "," << r;
                }
                if (k == kTVR3North) {
                    EXPECT_EQ(b.cellAt(c, r + 1)->kind, kTVR3South) << a << " " << c << "," << r;
                }
            }
        }
        const TVR3BridgeLayout& l = TVR3Bridge::layout(a);
        // Both ends take lying tiles: the start begins in column 0, the finish two columns before
        // the right edge so that its East half fits.
        EXPECT_EQ(b.cellAt(0, l.startRow)->kind, kTVR3West) << a;
        EXPECT_EQ(b.cellAt(b.columns - 2, l.finishRow)->kind, kTVR3West) << a;
    }
}

TEST_F(BridgeTest, NewBridgeLaysTheEndsAndSavesThemInRowOrder) {
    bridge->placeEnds();
    EXPECT_EQ(bridge->placedCount, 2);
    ASSERT_NE(bridge->ambient, nullptr);
    EXPECT_EQ(bridge->ambient->resourceId, 14952);
    ASSERT_NE(bridge->ambientSound, nullptr);
    EXPECT_EQ(bridge->ambientSound->resourceId, 14976);
    EXPECT_EQ(tile(-1)->rect.left, 139);
    EXPECT_EQ(tile(-1)->rect.top, 50 + 6 * 54);
    // The finish tile lies in column 6 of row 0, at left 139 + 324 = 463; the start tile is in
    // column 0 of row 6, at top 50 + 324 = 374.
    EXPECT_EQ(tile(-2)->rect.left, 139 + 6 * 54);
    EXPECT_EQ(tile(-2)->rect.top, 50);
    EXPECT_TRUE(tile(-1)->isVisible());
    EXPECT_EQ(bridge->wordAt(1, 6), "lua");
    EXPECT_EQ(bridge->wordAt(6, 0), "fim");
    // Column 8 is just past the finish tile's East half in column 7, and reading it gives an empty
    // word.
    EXPECT_EQ(bridge->wordAt(8, 0), "");
    std::vector<uint8_t> block = sentinelBlock();
    bridge->saveState(block.data());
    // The sentinel shows which bytes are written: all bytes outside offsets 4 to 7 and the entries
    // must keep their old value.
    std::vector<uint8_t> expected = sentinelBlock();
    for (int i = 4; i < 8; ++i) expected[size_t(i)] = 0;
    // Row order puts the finish tile in row 0 before the start tile in row 6. The end mark is two
    // values only, so the bytes of a third are left alone.
    const int entries[] = {6, 0, -2, 0, 6, -1, -1, -1};
    for (int i = 0; i < 8; ++i) put16(expected, 16 + 2 * i, entries[i]);
    EXPECT_EQ(block, expected);
}

TEST_F(BridgeTest, DropsOnCellsThatCannotTakeTheTileAreRefused) {
    bridge->placeEnds();
    struct Case {
        const char* what;
        // The first four break the rule that a lying tile needs a West or East cell and a standing
        // one a North or South cell. The last hits the East half of the start tile.
        int id, column, row;
    } cases[] = {
        {"lying tile over a North cell", 0, 5, 0}, {"lying tile over a South cell", 0, 2, 2},
        {"standing tile over a West cell", 3, 3, 1}, {"standing tile over an East cell", 3, 4, 1},
        {"a cell of kind none", 0, 0, 0},          {"a filled cell", 0, 1, 6},
    };
    for (const Case& c : cases) {
        dropOn(c.id, c.column, c.row);
        EXPECT_EQ(owner.calls, (std::vector<std::string>{"rejectBridgeDrop " + std::to_string(c.id)})) << c.what;
        // A refusal only informs the owner; the tile still belongs to the spit.
        EXPECT_EQ(tile(c.id)->container, spit) << c.what;
    }
    EXPECT_EQ(bridge->placedCount, 2);
}

TEST_F(BridgeTest, EastAndSouthCellsShiftTheTileIntoItsPlace) {
    // The drop hits the second half, so the place begins one column earlier: left is 139 + 162 =
    // 301 and not 355.
    dropOn(0, 4, 1);  // East of (3, 1)
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"tilePlaced"}));
    EXPECT_EQ(tile(0)->rect.left, 139 + 3 * 54);
    EXPECT_EQ(tile(0)->rect.top, 50 + 54);
    EXPECT_EQ(tile(0)->container, bridge);
    EXPECT_EQ(spit->tile, nullptr);
    // Both halves must refer to the same tile, since either may be asked for its word or tested as
    // a neighbour.
    EXPECT_EQ(bridge->cellAt(3, 1)->tile, tile(0));
    EXPECT_EQ(bridge->cellAt(4, 1)->tile, tile(0));
    dropOn(5, 6, 4);  // South of (6, 3)
    EXPECT_EQ(owner.last(), "tilePlaced");
    EXPECT_EQ(tile(5)->rect.left, 139 + 6 * 54);
    EXPECT_EQ(tile(5)->rect.top, 50 + 3 * 54);
    EXPECT_EQ(bridge->wordAt(6, 3), "x");
    EXPECT_EQ(bridge->wordAt(6, 4), "y");
    // placeEnds was not called here, so these two tiles are the whole count.
    EXPECT_EQ(bridge->placedCount, 2);
}

TEST_F(BridgeTest, EachEndIsTestedAgainstItsThreeNeighbours) {
    // Area 0, a standing tile in (1, 4)/(1, 5): word 2 meets the start
    // tile's word 2 "lua" at (1, 6), word 1 the word "y" at (2, 4) of a
    // tile in (2, 3)/(2, 4); (0, 4), (1, 3), (0, 5) and (2, 5) hold no tile.
    set = dataSet("start sol lua\nvertical\nceu mar\nceu sol\nx y\nmar mar\nmatches\nmar lua\nceu y\n");
    // The bridge takes its end tiles and matching words from its own data set pointer, so it has
    // to be switched along with set before placeEnds.
    bridge->dataSet = set;
    bridge->placeEnds();
    laid(2, 2, 3);
    ASSERT_EQ(bridge->wordAt(2, 4), "y");
    // Word 1 "ceu" passes against "y", as "ceu y" is listed, so the refusal comes from word 2
    // alone.
    dropOn(1, 1, 4);  // word 2 "sol" against "lua"
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"dropMismatchedTile 1"}));
    // The reverse case: "mar" against "lua" is listed, but "mar" against "y" is not. One failing
    // end is enough.
    dropOn(3, 1, 4);  // word 1 "mar" against "y"
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"dropMismatchedTile 3"}));
    EXPECT_EQ(tile(3)->container, spit);
    EXPECT_EQ(bridge->placedCount, 2);  // no finish tile in this set
    // Dropped on the South cell, it shifts up to row 4, top 50 + 216 = 266, and is tested from
    // there.
    dropOn(0, 1, 5);  // "ceu" with "y", "mar" with "lua"
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"tilePlaced"}));
    EXPECT_EQ(tile(0)->rect.top, 50 + 4 * 54);
    EXPECT_EQ(bridge->placedCount, 3);
}

TEST_F(BridgeTest, EmptyWordsAreNotTestedAndPassTheirNeighbours) {
    // "ceu -" next to the finish tile's East half? It lies in (3, 1)/(4, 1),
    // whose neighbours (5, 1) (South "y" of x y in (5, 0)) and (4, 0), (4, 2)
    // are empty but (5, 1).
    laid(5, 5, 0);  // "x y" standing in (5, 0)/(5, 1)
    // The empty word falls in (4, 1), right beside "y" in (5, 1); were it tested, no listed match
    // could let it pass.
    dropOn(1, 3, 1);  // word 2 empty: never tested against "y"
    EXPECT_EQ(owner.last(), "tilePlaced");
    // "mar rio" in (6, 1)? (6, 1) is North: lying refused. Put "rio lua"
    // standing in (6, 1)/(6, 2): word 1 "rio" meets (5, 1) "y" and fails.
    dropOn(4, 6, 1);
    // "rio" in (6, 1) has the same neighbour "y" on its left, and as a real word it is tested and
    // fails.
    EXPECT_EQ(owner.last(), "dropMismatchedTile 4");
}

TEST_F(BridgeTest, ATileMovedOnTheBridgeIgnoresItsOldCellsButNotItsOwnPlace) {
    dropOn(3, 2, 1);  // "ceu mar" standing in (2, 1)/(2, 2)
    ASSERT_EQ(owner.last(), "tilePlaced");
    const int count = bridge->placedCount;
    owner.calls.clear();
    // The tile's own cells still count as filled, so putting it back on them is a refusal and not
    // a move.
    dropCentredAt(tile(3), cx(2), cy(1));  // onto its own place
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"rejectBridgeDrop 3"}));
    owner.calls.clear();
    // Its "ceu" would land directly below its old "mar", a pair that is not listed. The drop
    // succeeds only because the cells being left are ignored.
    dropCentredAt(tile(3), cx(2), cy(3));  // (2, 3)/(2, 4), beside its old South cell "mar"
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"tilePlaced"}));
    // A move within the bridge must not count the tile twice.
    EXPECT_EQ(bridge->placedCount, count);
    EXPECT_EQ(bridge->cellAt(2, 1)->tile, nullptr);
    EXPECT_EQ(bridge->cellAt(2, 2)->tile, nullptr);
    EXPECT_EQ(bridge->cellAt(2, 4)->tile, tile(3));
    // Into the tray it leaves the bridge.
    dropCentredAt(tile(3), 60, 300);
    EXPECT_EQ(tile(3)->container, tray);
    EXPECT_EQ(bridge->placedCount, count - 1);
}

TEST_F(BridgeTest, SealingHidesTheTilesAndEndsOnTheLastPictureWithTheSealedAmbient) {
    bridge->placeEnds();
    Counter done;
    const QXLinkToObj<Counter> link = done.link();
    bridge->seal(&link);
    EXPECT_EQ(bridge->sealed, 1);
    // The open bridge's ambient and its sound stop as soon as sealing starts; the sealed ambient
    // appears only at the end.
    EXPECT_EQ(bridge->ambient, nullptr);
    EXPECT_EQ(bridge->ambientSound, nullptr);
    EXPECT_FALSE(tile(-1)->isVisible());
    // The tiles are hidden but stay in their cells.
    EXPECT_EQ(bridge->cellAt(0, 6)->tile, tile(-1));
    ASSERT_NE(bridge->sealAnim, nullptr);
    EXPECT_EQ(bridge->sealAnim->resourceId, 15018);
    // The link is called when the animation reaches its pause, with cel 2 on show.
    EXPECT_TRUE(turnsUntil([&] { return done.calls > 0; }));
    EXPECT_EQ(bridge->sealAnim->currentCel, bridge->sealAnim->celAt(2));
    ASSERT_NE(bridge->ambient, nullptr);
    EXPECT_EQ(bridge->ambient->resourceId, 15028);
    EXPECT_EQ(bridge->ambient->z, 3);
    // Saved sealed: the flag and the end mark only.
    std::vector<uint8_t> block = sentinelBlock();
    bridge->saveState(block.data());
    std::vector<uint8_t> expected = sentinelBlock();
    expected[4] = 1;
    expected[5] = expected[6] = expected[7] = 0;
    // The end mark stands in the first entry's place, so a sealed bridge saves none of its tiles.
    put16(expected, 16, -1);
    put16(expected, 18, -1);
    EXPECT_EQ(block, expected);
    // Sealed, every drop is refused.
    dropOn(0, 3, 1);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"rejectBridgeDrop 0"}));
}

TEST_F(BridgeTest, ARestoredSealedBridgeShowsThePictureAndRefusesEveryDrop) {
    std::vector<uint8_t> block = sentinelBlock(0);
    block[4] = 1;
    // On an open bridge this entry would lay the start tile; the zero count below shows that it
    // was skipped.
    put16(block, 16, 0);  // entries after the flag are not read
    put16(block, 18, 6);
    put16(block, 20, -1);
    bridge->restoreState(block.data(), set);
    EXPECT_EQ(bridge->sealed, 1);
    EXPECT_EQ(bridge->placedCount, 0);
    EXPECT_FALSE(tile(-1)->isVisible());
    EXPECT_EQ(bridge->ambientSound, nullptr);
    ASSERT_NE(bridge->sealAnim, nullptr);
    EXPECT_TRUE(bridge->sealAnim->isVisible());
    // The restore shows the final picture directly, without playing the animation.
    EXPECT_EQ(bridge->sealAnim->currentCel, bridge->sealAnim->celAt(2));
    ASSERT_NE(bridge->ambient, nullptr);
    EXPECT_EQ(bridge->ambient->resourceId, 15028);
    for (const TVR3Cell& c : bridge->cells) {
        EXPECT_EQ(c.tile, nullptr);
        // Every cell that belongs to a place is held, meaning taken without a tile; cells of kind
        // none are not.
        EXPECT_EQ(c.held, c.kind != kTVR3None);
    }
    dropOn(0, 3, 1);  // a free place in the layout
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"rejectBridgeDrop 0"}));
    EXPECT_EQ(bridge->placedCount, 0);
    // Held places do not count towards completion, which needs more than the sealed flag.
    EXPECT_FALSE(bridge->complete());
}

// The entries are read in order and later ones depend on earlier ones: the repeated id and the
// overlap fail only because tiles 0 and 3 were placed before them. A bad entry is skipped without
// ending the read.
TEST_F(BridgeTest, ARestoreTakesTheSavedTilesAndSkipsEntriesThatDoNotFit) {
    struct Case {
        const char* what;
        int column, row, id;
        bool placed;
    } cases[] = {
        {"the start tile", 0, 6, -1, true},
        {"a standing tile on its North cell", 2, 1, 3, true},
        {"a lying tile on its West cell", 3, 1, 0, true},
        {"a repeated id", 4, 4, 0, false},
        {"an unknown id", 4, 4, 40, false},
        {"a lying tile on an East cell", 5, 4, 2, false},
        {"a lying tile on a North cell", 6, 1, 2, false},
        {"a standing tile on a South cell", 1, 5, 4, false},
        {"a place whose partner is taken", 1, 1, 4, false},  // (1, 1) is none; partner of nothing
        {"overlapping the standing tile", 2, 1, 5, false},
        {"off the grid", 9, 2, 4, false},
        {"above the grid", 1, -2, 4, false},
        {"the finish tile", 6, 0, -2, true},
    };
    std::vector<uint8_t> block = sentinelBlock(0);
    // Thirteen entries of six bytes run from 16 to 93, so the end mark lands at 94.
    int at = 16;
    for (const Case& c : cases) {
        put16(block, at, c.column);
        put16(block, at + 2, c.row);
        put16(block, at + 4, c.id);
        at += 6;
    }
    put16(block, at, -1);
    put16(block, at + 2, -1);
    bridge->restoreState(block.data(), set);
    // Start, 3, 0 and finish are placed. Words are not compared on a restore: "ceu" in (2, 1) sits
    // beside "mar" in (3, 1), a pair that is not listed.
    EXPECT_EQ(bridge->placedCount, 4);
    EXPECT_TRUE(tile(3)->isVisible());
    EXPECT_EQ(tile(3)->rect.left, 139 + 2 * 54);
    EXPECT_EQ(tile(3)->rect.top, 50 + 54);
    EXPECT_EQ(tile(0)->container, bridge);
    EXPECT_EQ(bridge->wordAt(4, 1), "rio");
    EXPECT_FALSE(tile(2)->isVisible());
    EXPECT_FALSE(tile(4)->isVisible());
    EXPECT_FALSE(tile(5)->isVisible());
    ASSERT_NE(bridge->ambient, nullptr);
    EXPECT_EQ(bridge->ambient->resourceId, 14952);
    EXPECT_NE(bridge->ambientSound, nullptr);
    // Saving gives the placed ones back, in row order.
    std::vector<uint8_t> saved = sentinelBlock();
    bridge->saveState(saved.data());
    // Within a row the order is by column, so tile 3 at column 2 precedes tile 0 at column 3,
    // although the finish tile came last in the block read.
    const int entries[] = {6, 0, -2, 2, 1, 3, 3, 1, 0, 0, 6, -1, -1, -1};
    // Joins the low and high byte and narrows to 16 signed bits, so FF FF reads as -1.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(int16_t(saved[size_t(16 + 2 * i)] | saved[size_t(17 + 2 * i)] << 8), entries[i]) << i;
}

TEST_F(BridgeTest, ABlockOfFourteenEntriesIsReadNoFurtherThanItsThirteenth) {
    // The block ends at offset 98 here: a read past it would be caught.
    std::vector<uint8_t> block(98, 0);
    put16(block, 16, 0);
    put16(block, 18, 6);
    put16(block, 20, -1);
    // All twelve name tile 0 at (3, 1): the first is placed and the other eleven are repeats. With
    // the start tile that makes the count of 2.
    for (int i = 1; i < 13; ++i) {
        put16(block, 16 + 6 * i, 3);
        put16(block, 18 + 6 * i, 1);
        put16(block, 20 + 6 * i, 0);
    }
    put16(block, 94, 4);  // a fourteenth entry's column
    put16(block, 96, 4);
    bridge->restoreState(block.data(), set);
    EXPECT_EQ(bridge->placedCount, 2);
}

TEST_F(BridgeTest, LettingGoKeepsThePlacesTakenWithoutTiles) {
    bridge->placeEnds();
    dropOn(3, 2, 1);
    // The cells lose their tile pointers but stay held, so the places remain taken even when the
    // tiles are no longer there.
    bridge->letGoOfTiles();
    EXPECT_EQ(bridge->cellAt(2, 1)->tile, nullptr);
    EXPECT_TRUE(bridge->cellAt(2, 1)->held);
    EXPECT_TRUE(bridge->cellAt(2, 2)->held);
    EXPECT_FALSE(bridge->cellAt(3, 1)->held);
    // A held cell has no tile to ask, so its word is empty.
    EXPECT_EQ(bridge->wordAt(2, 2), "");
    tile(0)->container = nullptr;
    // The South cell leads to the place at (2, 1), which is held, so the drop is rejected before
    // any word is compared.
    dropOn(4, 2, 2);
    EXPECT_EQ(owner.last(), "rejectBridgeDrop 4");
    // A restore from the saved block on a data set made anew fills the same places.
    std::vector<uint8_t> block = sentinelBlock();
    put16(block, 4, 0);
    put16(block, 6, 0);
    const int entries[] = {6, 0, -2, 2, 1, 3, 0, 6, -1, -1, -1};
    for (int i = 0; i < 11; ++i) put16(block, 16 + 2 * i, entries[i]);
    // Same text, new tile objects: the restore must fill the cells from the set it is given and
    // not from the one let go.
    TVR3DataSet* fresh = dataSet(kSet);
    bridge->restoreState(block.data(), fresh);
    EXPECT_EQ(bridge->placedCount, 3);
    EXPECT_EQ(bridge->cellAt(2, 2)->tile, fresh->tileById(3));
    // A restored tile marks the place as taken by itself, so the hold is lifted.
    EXPECT_FALSE(bridge->cellAt(2, 2)->held);
}

}  // namespace
}  // namespace bridgetest
