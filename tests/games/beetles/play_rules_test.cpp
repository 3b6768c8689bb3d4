/*
 * Checks the rules of play one function at a time: which cells a beetle may step on, whether it
 * has a move left, the lookup tables for flowers, places and speeches, the shuffle, and saving and
 * restoring a game. The step rules run against a real board whose cells the tests overwrite, while
 * the tables and the shuffle need no board. The save test writes into a block prefilled with a
 * known byte, so that any field changed by mistake shows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "games/beetles/beetles_fixture.h"
#include "games/beetles/tvr2board.h"
#include "games/beetles/tvr2play.h"
#include "games/beetles/tvr2tiles.h"

namespace {

using namespace beetletest;
using tvr2play::BeetleKey;

// Gives each test its own board for area 1. The unique_ptr owns the board and the owner merely
// borrows it, so the board goes away in TearDown before the base fixture is taken down.
class PlayRulesTest : public BeetleFixture {
protected:
    void SetUp() override {
        BeetleFixture::SetUp();
        resourcesInMemory(boardResources());
        board = std::make_unique<TVR2Tiles>(1, 5, &owner);
        owner.tiles = board.get();
    }
    void TearDown() override {
        board.reset();
        BeetleFixture::TearDown();
    }
    // Replaces the whole cell, so a hole becomes a tile and the face is reset unless it is given.
    // Number and colour count from 0.
    void tile(int32_t c, int32_t r, int8_t number, int8_t colour, int32_t flipped = 0) {
        board->cell(c, r) = TVR2Cell{number, colour, flipped};
    }
    FakeOwner owner;
    std::unique_ptr<TVR2Tiles> board;
};

TEST_F(PlayRulesTest, AStepIsLegalOnAMatchAtLevelOneAndOnAMismatchAtLevelThree) {
    // Both fields are 2, so the first tile matches by number alone, the second by colour alone and
    // the other two by neither.
    const BeetleKey red3{2, 2};
    tile(1, 5, 2, 1);  // green 3
    tile(2, 5, 4, 2);  // red 5
    tile(3, 5, 3, 3);  // blue 4
    tile(4, 5, 3, 3, 1);  // blue 4 face down
    struct Case {
        int32_t column, level;
        bool legal;
    };
    // At level 1 the face-down tile in column 4 is legal although it does not match, while the
    // same tile face up in column 3 is not. Level 3 turns the matching rule round; levels 2 and 4
    // refuse a mismatch as level 1 does.
    for (const Case& k : std::vector<Case>{{1, 1, true}, {2, 1, true}, {3, 1, false}, {4, 1, true},
                                           {1, 3, false}, {2, 3, false}, {3, 3, true}, {4, 3, true},
                                           {3, 2, false}, {3, 4, false}}) {
        EXPECT_EQ(tvr2play::legalCell(*board, red3, k.level, k.column, 5), k.legal) << k.column << " " << k.level;
    }
    // Never onto a hole (area 2 has (0, 6) as one), off the board or back.
    EXPECT_FALSE(tvr2play::legalCell(*board, red3, 1, 0, 6));
    EXPECT_FALSE(tvr2play::legalCell(*board, red3, 3, 0, 6));
    EXPECT_FALSE(tvr2play::legalCell(*board, red3, 1, -1, 5));
    // The cell pair before the target is the beetle's previous cell. Stepping back there is
    // refused even though legalCell accepts the target, as the next line shows with another
    // previous cell.
    EXPECT_FALSE(tvr2play::canStep(*board, red3, 1, 4, 5, 4, 5));
    EXPECT_TRUE(tvr2play::canStep(*board, red3, 1, 3, 5, 4, 5));
}

TEST_F(PlayRulesTest, ALegalMoveIsLookedForAmongTheFourNeighboursOnly) {
    const BeetleKey b{0, 0};
    for (TVR2Cell& c : board->cells)
        if (c.number != TVR2Cell::kHole) c = TVR2Cell{4, 4, 0};  // gold 5 everywhere
    // A previous cell of -1, -1 stands for none, so all four neighbours count. No gold 5 matches
    // this beetle, which blocks it at level 1 and frees it at level 3.
    EXPECT_FALSE(tvr2play::hasLegalMove(*board, b, 1, -1, -1, 5, 5));
    EXPECT_TRUE(tvr2play::hasLegalMove(*board, b, 3, -1, -1, 5, 5));
    for (const auto& [c, r] : std::vector<std::pair<int, int>>{{5, 4}, {5, 6}, {4, 5}, {6, 5}}) {
        // Number 0 with colour 4 matches by number alone. It is the only way out, so naming it as
        // the previous cell leaves no move; the tile is then put back so that each direction is
        // tested alone.
        tile(c, r, 0, 4);
        EXPECT_TRUE(tvr2play::hasLegalMove(*board, b, 1, -1, -1, 5, 5)) << c << " " << r;
        EXPECT_FALSE(tvr2play::hasLegalMove(*board, b, 1, c, r, 5, 5)) << "only the previous cell";
        tile(c, r, 4, 4);
    }
    tile(6, 6, 0, 0);  // diagonal
    EXPECT_FALSE(tvr2play::hasLegalMove(*board, b, 1, -1, -1, 5, 5));
    // Edges: row 0 and the last column look inwards only.
    tile(10, 1, 0, 0);
    // The match lies straight above, and the neighbour to the right would be column 11, off the
    // board.
    EXPECT_TRUE(tvr2play::hasLegalMove(*board, b, 1, -1, -1, 10, 2));
    EXPECT_TRUE(tvr2play::isNeighbour(5, 5, 5, 4));
    EXPECT_FALSE(tvr2play::isNeighbour(5, 5, 6, 6));
    EXPECT_FALSE(tvr2play::isNeighbour(5, 5, 5, 7));
}

TEST(BeetlePlayTables, FlowersPlacesAndSpeeches) {
    // Every open top-row cell leads to the flower of its group.
    for (int32_t a = 0; a < 5; ++a) {
        const std::vector<TVR2Cell> cells = tvr2EmptyBoard(a);
        for (int32_t c = 0; c < tvr2Geometry(a).columns; ++c) {
            if (cells[size_t(c)].number == TVR2Cell::kHole) continue;
            const int32_t f = tvr2play::flowerIndex(a, c);
            // A flower serves its own column and at most one on either side, for example column 13
            // of area 3 leads to the flower at 12.
            EXPECT_LE(std::abs(tvr2play::flowerColumn(a, f) - c), 1) << a << " " << c;
        }
    }
    EXPECT_EQ(tvr2play::flowerIndex(3, 13), 2);
    EXPECT_EQ(tvr2play::flowerColumn(3, 2), 12);
    EXPECT_EQ(tvr2play::flowerIndex(0, 12), 0);
    EXPECT_EQ(tvr2play::flowerAnimId(4, 2), 13737);
    EXPECT_EQ(tvr2play::flowerEatenSound(3), 13432);
    const std::vector<int32_t> five = {198, 261, 324, 387, 450};
    // Five places are 63 apart, from 198 to 198 + 4 * 63 = 450. With fewer beetles the row starts
    // elsewhere, and a place past the count gives 0.
    for (int32_t p = 0; p < 5; ++p) EXPECT_EQ(tvr2play::waitingRowX(5, p), five[size_t(p)]);
    EXPECT_EQ(tvr2play::waitingRowX(2, 1), 359);
    EXPECT_EQ(tvr2play::waitingRowX(4, 0), 236);
    EXPECT_EQ(tvr2play::waitingRowX(2, 2), 0);
    EXPECT_EQ(tvr2play::spitX(4), 178);
    struct Case {
        int32_t area, left;
        std::vector<int32_t> speech;
        bool won;
    };
    // With no flowers left there is one speech, chosen by area, and the game is won. Otherwise the
    // first speech depends on the area and the second on how many are left: 13656 for one, 13658
    // for two.
    for (const Case& k : std::vector<Case>{{0, 0, {13654}, true},
                                           {1, 1, {13655, 13656}, false},
                                           {2, 0, {13657}, true},
                                           {3, 2, {13655, 13658}, false},
                                           {4, 1, {13659, 13656}, false},
                                           {4, 0, {13660}, true}}) {
        // Starting from the opposite value proves that the call writes the result itself.
        bool won = !k.won;
        EXPECT_EQ(tvr2play::afterFlowerSpeech(k.area, k.left, won), k.speech) << k.area << " " << k.left;
        EXPECT_EQ(won, k.won);
    }
    EXPECT_EQ(tvr2play::ruleEntrySpeech(2), 13723);
    EXPECT_EQ(tvr2play::ruleExitSpeech(5), 13540);
    // The code uses area plus one, then level, then visit.
    EXPECT_EQ(tvr2play::dataSetCode(0, 3, 2), "DS132");
}

TEST(BeetlePlayTables, TheShuffleExchangesWithTheDrawnPlace) {
    // Static variables can be used in a lambda without a capture, so it still converts to a plain
    // function pointer.
    static std::vector<int32_t> draws;
    static size_t next;
    draws = {1, 0, 3, 2};  // i 1: j 1 % 2 = 1; i 2: j 0; i 3: j 3 % 4 = 3; i 4: j 2
    next = 0;
    // The nines show that the shuffle first writes 0 to 4 itself. Place 0 has nothing to exchange
    // with, so five entries take four draws.
    uint8_t order[5] = {9, 9, 9, 9, 9};
    tvr2play::shuffleOrder(order, 5, [] { return draws[next++]; });
    // [0 1 2 3 4] -> i2 swaps 2,0: [2 1 0 3 4] -> i4 swaps 4,2: [2 1 4 3 0]
    EXPECT_EQ(std::vector<int>(order, order + 5), std::vector<int>({2, 1, 4, 3, 0}));
    EXPECT_EQ(next, 4u);
}

TEST(BeetleSavedGame, TheScenesPartOfTheBlockRoundTripsAndKeepsWhatItDoesNotOwn) {
    BeetleAreaBlock block;
    // Every byte gets the same value, so a field that saveGame leaves alone still reads 0x33.
    std::memset(&block, 0x33, sizeof block);
    tvr2play::SavedGame game;
    game.beetleCount = 4;
    // The fields are present, column, row, number and colour. A present beetle may have column and
    // row -1, which is why an empty place is saved as -2.
    game.beetles[0] = {1, -1, -1, 2, 3};
    game.beetles[1] = {0};
    game.beetles[2] = {1, 4, 7, 1, 0};
    game.beetles[3] = {1, -1, -1, 4, 4};
    const uint8_t order[5] = {3, 1, 0, 2, 4};
    std::memcpy(game.order, order, 5);
    game.previousColumn = 4;
    game.previousRow = 8;
    game.flowerCount = 2;
    game.flowerEaten[0] = 1;
    game.armsDown = 0;
    game.level = 2;
    tvr2play::saveGame(game, block);
    EXPECT_EQ(block.wallInProgress, 1);
    EXPECT_EQ(block.armsDown, 0);
    EXPECT_EQ(block.everSolved, 0x33333333) << "solved is only ever set";
    EXPECT_EQ(block.beetles[1].column, -2);
    EXPECT_EQ(block.beetles[1].row, -2);
    EXPECT_EQ(block.beetles[1].number, 0x33) << "an empty place keeps its other bytes";
    EXPECT_EQ(block.beetles[4].column, 0x33) << "past the deal";
    EXPECT_EQ(block.flowerEaten[2], 0x33333333) << "past the area's flowers";
    EXPECT_EQ(block.order[4], 0x33);
    EXPECT_EQ(block.board[0], 0x33) << "the board is the board's";
    // The two counts come from the caller and not from the block: four beetles and two flowers.
    const tvr2play::SavedGame back = tvr2play::restoreGame(block, 4, 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.beetles[i].present, game.beetles[i].present) << i;
        // The other fields of an empty place were not saved, so comparing them would mean nothing.
        if (!game.beetles[i].present) continue;
        EXPECT_EQ(std::vector<int>({back.beetles[i].column, back.beetles[i].row, back.beetles[i].number,
                                    back.beetles[i].colour}),
                  std::vector<int>({game.beetles[i].column, game.beetles[i].row, game.beetles[i].number,
                                    game.beetles[i].colour}));
    }
    EXPECT_EQ(std::vector<int>(back.order, back.order + 4), std::vector<int>({3, 1, 0, 2}));
    EXPECT_EQ(back.previousColumn, 4);
    EXPECT_EQ(back.previousRow, 8);
    EXPECT_EQ(back.flowerEaten[0], 1);
    EXPECT_EQ(back.flowerEaten[1], 0);
    EXPECT_EQ(back.level, 2);
    // Stairs down: solved with it.
    game.armsDown = 1;
    tvr2play::saveGame(game, block);
    EXPECT_EQ(block.everSolved, 1);
    // A foreign block: values outside their ranges come back in range.
    std::memset(&block, 0x77, sizeof block);
    // Counts of 9 and 7 are cut to 5 and 3, and an unusable level becomes 1. The stored order is
    // no arrangement of 0 to 4, so the plain order replaces it.
    const tvr2play::SavedGame odd = tvr2play::restoreGame(block, 9, 7);
    EXPECT_EQ(odd.beetleCount, 5);
    EXPECT_EQ(odd.flowerCount, 3);
    EXPECT_EQ(odd.level, 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(odd.order[i], i);
        EXPECT_LE(odd.beetles[i].number, 4);
        EXPECT_LE(odd.beetles[i].colour, 4);
    }
}

}  // namespace
