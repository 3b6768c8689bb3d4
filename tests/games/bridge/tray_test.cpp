/*
 * Checks where the tray puts dropped tiles, how it makes room, and how tray and spit container
 * save and restore themselves. The tray is a grid of two columns and five rows whose right-hand
 * cells in the last two rows are blocked. A drop goes through the container list, which asks by
 * the tile's centre, and the tray then searches for a place itself, moving a stored tile if
 * necessary; tests compare the whole grid as a string. Both containers write into one shared
 * block, and a restore takes only hidden tiles, so tests hide them first.
 */
#include <gtest/gtest.h>

#include "bridge_fixture.h"

namespace bridgetest {
namespace {

class TrayTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        // Ids follow the order of the lines across both sections: 0 to 3 are lying tiles, 4 to 6
        // standing ones.
        set = dataSet("horizontal\nh0 a\nh1 b\nh2 c\nh3 d\nvertical\nv4 e\nv5 f\nv6 g\n");
        bridge = container<TVR3Bridge>(0, 2, &owner, set);
        tray = container<TVR3Tray>(&owner);
        spit = container<TVR3SpitTileContainer>(&owner);
    }
    TVR3Tile* tile(int id) { return set->tileById(id); }
    // Kinds of the ten cells, row by row ("W E", ...).
    std::string kinds() const {
        // Indexed by the cell kind's numeric value, so the letters must keep the order of the
        // enumeration. An empty tray reads ".......X.X"; a lying tile shows as "WE" in one row, a
        // standing one as N with S in the row below.
        static const char names[] = "NSEW.X";
        std::string s;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 2; ++c) s += names[tray->cell(c, r).kind];
        return s;
    }
    // Puts the tile in the tray at (column, row) as a restore would.
    void placed(int id, int column, int row) {
        // Cells are 53 pixels apart from (14, 207), so row 3 starts at 207 + 159 = 366. Calling
        // place() directly bypasses the drop search and lets a test build layouts the search would
        // not choose.
        tile(id)->moveTo(14 + 53 * column, 207 + 53 * row);
        tile(id)->show();
        tray->place(column, row, tile(id));
    }

    TVR3DataSet* set = nullptr;
    TVR3Bridge* bridge = nullptr;
    TVR3Tray* tray = nullptr;
    TVR3SpitTileContainer* spit = nullptr;
};

TEST_F(TrayTest, TheDropAreaIsHalfOpenAndTheSpitSpotTakesNoDrop) {
    EXPECT_TRUE(tray->contains(14, 207));
    EXPECT_TRUE(tray->contains(119, 471));
    EXPECT_FALSE(tray->contains(120, 300));
    EXPECT_FALSE(tray->contains(50, 472));
    EXPECT_FALSE(tray->contains(13, 300));
    // This is the centre of a lying tile on the spit spot.
    EXPECT_FALSE(spit->contains(12 + 54, 122 + 27));
    tray->dropArea = QXRect::emptyRect;
    EXPECT_FALSE(tray->contains(0, 0));
    // Centres on the tray's right and bottom edges miss it.
    tray->dropArea = QXRect{14, 207, 120, 472};
    spit->put(tile(0));
    dropCentredAt(tile(0), 120, 300);
    dropCentredAt(tile(0), 60, 472);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"tileDroppedOutside 0", "tileDroppedOutside 0"}));
    // Both misses leave the tile with its container; only an accepted drop takes it away.
    EXPECT_EQ(spit->tile, tile(0));
    dropCentredAt(tile(0), 60, 300);
    EXPECT_EQ(owner.last(), "tileStoredInTray");
    EXPECT_EQ(spit->tile, nullptr);
    EXPECT_EQ(tile(0)->container, tray);
}

TEST_F(TrayTest, ALyingDropAfterR0AndV1CompactsV1ToV0AndTakesR1) {
    spit->put(tile(0));
    dropCentredAt(tile(0), 60, 300);  // R0
    spit->put(tile(4));
    dropCentredAt(tile(4), 60, 300);  // V0 is free first
    tray->moveTile(0, 3, 0, 1);       // as if it stood in V1
    // Lying places R0 to R2 are rows 0 to 2. The standing places are V0 in rows 3 and 4 and V1 in
    // rows 1 and 2 of the left column, so here V1 blocks both R1 and R2.
    ASSERT_EQ(kinds(), "WEN.S..X.X");
    spit->put(tile(1));
    dropCentredAt(tile(1), 60, 300);
    EXPECT_EQ(kinds(), "WEWE..NXSX");
    EXPECT_EQ(tile(1)->rect.left, 14);
    EXPECT_EQ(tile(1)->rect.top, 260);
    EXPECT_EQ(tile(4)->rect.top, 207 + 3 * 53);
    EXPECT_EQ(tray->tileCount, 3);
    // A fourth tile, also one of the three, goes to the scene as a full tray.
    owner.calls.clear();
    spit->put(tile(2));
    dropCentredAt(tile(2), 60, 300);
    dropCentredAt(tile(1), 60, 300);
    // Row 2 is still free and would hold a lying tile, so it is the limit of three tiles that
    // refuses the drop, not lack of space.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"trayFull 2", "trayFull 1"}));
    EXPECT_EQ(spit->tile, tile(2));
}

TEST_F(TrayTest, AStandingDropAfterV0AndR2CompactsR2ToR0AndTakesV1) {
    placed(4, 0, 3);
    placed(2, 0, 2);
    // The standing tile needs V0, which is taken, or V1, whose lower cell in row 2 belongs to R2.
    // Moving R2 up to R0 frees rows 1 and 2.
    ASSERT_EQ(kinds(), "....WENXSX");
    spit->put(tile(5));
    dropCentredAt(tile(5), 60, 300);
    EXPECT_EQ(kinds(), "WEN.S.NXSX");
    EXPECT_EQ(tile(2)->rect.top, 207);
    EXPECT_EQ(tile(5)->rect.top, 260);
}

TEST_F(TrayTest, ATileFromTheTrayIsPlacedAgainThroughTheSearch) {
    placed(0, 0, 1);  // R1, R0 free
    tile(0)->moveTo(40, 400);
    TVR3TileContainerList::dropTile(tile(0));
    // The search starts at R0 wherever the tile was let go, and its old cells are freed first, so
    // the count stays at 1.
    EXPECT_EQ(kinds(), "WE.....X.X");
    EXPECT_EQ(tray->tileCount, 1);
    EXPECT_EQ(owner.last(), "tileStoredInTray");
    tray->remove(tile(0));
    tray->remove(tile(0));  // no longer there: nothing changes
    EXPECT_EQ(tray->tileCount, 0);
    EXPECT_EQ(kinds(), ".......X.X");
}

TEST_F(TrayTest, SavingWritesOneEntryPerTileAndLeavesUnusedIdsAndOtherBytes) {
    placed(0, 0, 0);
    placed(4, 0, 1);   // V1
    spit->put(tile(1));
    dropCentredAt(tile(1), 60, 300);  // compaction: V1 to V0, new tile R1
    std::vector<uint8_t> block = sentinelBlock();
    tray->saveState(block.data());
    spit->saveState(block.data());
    std::vector<uint8_t> expected = sentinelBlock();
    // Each entry is column, row and id, 16 bits apiece, so three entries fill bytes 100 to 117 and
    // the spit tile's id follows at 118. They do not follow the order of placing, which was 0, 4,
    // 1.
    const int entries[3][3] = {{0, 0, 0}, {0, 1, 1}, {0, 3, 4}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) put16(expected, 100 + 6 * i + 2 * k, entries[i][k]);
    put16(expected, 118, -1);
    EXPECT_EQ(block, expected);

    const std::string before = kinds();
    tray->restoreState(block.data(), set);  // its tiles are in play already: skipped
    // A restore forgets the tray's present tiles before it reads the block, so skipping all three
    // entries leaves it empty.
    EXPECT_EQ(tray->tileCount, 0);
    tray->clear();
    for (TVR3Tile* t : set->tiles) {
        t->hide();
        t->container = nullptr;
    }
    tray->restoreState(block.data(), set);
    EXPECT_EQ(kinds(), before);
    EXPECT_EQ(tray->tileCount, 3);
    EXPECT_EQ(tile(4)->rect.left, 14);
    EXPECT_EQ(tile(4)->rect.top, 207 + 3 * 53);
    EXPECT_TRUE(tile(4)->isVisible());
    EXPECT_EQ(tile(4)->container, tray);
    EXPECT_EQ(owner.last(), "tileStoredInTray");  // the restore calls nobody

    // One tile: the two unused entries get only column and row.
    std::vector<uint8_t> one = sentinelBlock();
    tray->remove(tile(0));
    tray->remove(tile(1));
    tray->saveState(one.data());
    std::vector<uint8_t> oneExpected = sentinelBlock();
    put16(oneExpected, 100, 0);
    put16(oneExpected, 102, 3);
    put16(oneExpected, 104, 4);
    // An unused entry is marked by -1 in column and row; its id bytes keep the sentinel.
    for (int i = 1; i < 3; ++i) {
        put16(oneExpected, 100 + 6 * i, -1);
        put16(oneExpected, 102 + 6 * i, -1);
    }
    EXPECT_EQ(one, oneExpected);
}

TEST_F(TrayTest, RestoresSkipEntriesThatDoNotFit) {
    struct Case {
        const char* what;
        int entries[3][3];
        const char* kinds;
    } cases[] = {
        {"an unknown id", {{0, 0, 40}, {-1, -1, 0}, {0, 0, 0}}, ".......X.X"},
        {"a repeated id", {{0, 0, 0}, {0, 1, 0}, {-1, -1, 0}}, "WE.....X.X"},
        {"a lying tile on a standing place", {{0, 3, 1}, {-1, -1, 0}, {0, 0, 0}}, ".......X.X"},
        {"a standing tile on a lying place", {{0, 0, 4}, {-1, -1, 0}, {0, 0, 0}}, ".......X.X"},
        {"places off the grid or blocked", {{7, -3, 1}, {1, 3, 4}, {-1, -1, 0}}, ".......X.X"},
        {"overlapping places", {{0, 1, 1}, {0, 1, 4}, {1, 1, 5}}, "..WE...X.X"},
        {"an end tile id", {{0, 0, -1}, {-1, -1, 0}, {0, 0, 0}}, ".......X.X"},
        {"three at most", {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}}, "WEWEWE.X.X"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block = sentinelBlock(0);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) put16(block, 100 + 6 * i + 2 * k, c.entries[i][k]);
        // Tiles shown by the previous case would be skipped as already in play. The tray itself is
        // not cleared, as the restore does that.
        for (TVR3Tile* t : set->tiles) {
            t->hide();
            t->container = nullptr;
        }
        tray->restoreState(block.data(), set);
        EXPECT_EQ(kinds(), c.kinds) << c.what;
    }
}

TEST_F(TrayTest, TheSpitContainerSavesItsTileAndRestoresOnlyAHiddenOne) {
    std::vector<uint8_t> block = sentinelBlock();
    spit->saveState(block.data());
    std::vector<uint8_t> expected = sentinelBlock();
    put16(expected, 118, -1);
    EXPECT_EQ(block, expected);
    // -1 means no tile here although the start tile has that id too, so the restore must leave the
    // spot empty.
    spit->restoreState(block.data(), set);
    EXPECT_EQ(spit->tile, nullptr);

    spit->put(tile(4));
    // Both orientations share the centre (66, 149): 39 + 27 and 95 + 54 for a standing tile, 12 +
    // 54 and 122 + 27 for a lying one.
    EXPECT_EQ(tile(4)->rect.left, 39);
    EXPECT_EQ(tile(4)->rect.top, 95);
    spit->put(tile(0));
    EXPECT_EQ(tile(0)->rect.left, 12);
    EXPECT_EQ(tile(0)->rect.top, 122);
    spit->saveState(block.data());
    put16(expected, 118, 0);
    EXPECT_EQ(block, expected);
    spit->remove(nullptr);  // forgets its tile whatever the argument
    EXPECT_EQ(spit->tile, nullptr);
    spit->restoreState(block.data(), set);  // tile 0 is shown: in play
    EXPECT_EQ(spit->tile, nullptr);
    tile(0)->hide();
    tile(0)->container = nullptr;
    spit->restoreState(block.data(), set);
    EXPECT_EQ(spit->tile, tile(0));
    EXPECT_TRUE(tile(0)->isVisible());
    put16(block, 118, 99);
    spit->remove(tile(0));
    // Hidden again, so only the unknown id 99 can keep the spot empty.
    tile(0)->hide();
    spit->restoreState(block.data(), set);
    EXPECT_EQ(spit->tile, nullptr);
}

TEST_F(TrayTest, LettingGoForgetsEveryTileWithoutTouchingThem) {
    placed(0, 0, 0);
    spit->put(tile(4));
    tray->letGoOfTiles();
    spit->letGoOfTiles();
    EXPECT_EQ(tray->tileCount, 0);
    EXPECT_EQ(kinds(), ".......X.X");
    EXPECT_EQ(spit->tile, nullptr);
    // Letting go clears only the containers' own records; the tile stays shown.
    EXPECT_TRUE(tile(0)->isVisible());
}

}  // namespace
}  // namespace bridgetest
