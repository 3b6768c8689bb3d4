/*
 * Checks how a beetle game is saved into its area's block, restored from it, and re-dealt when the
 * player's level changes. Destroying the scene writes the block and building a scene reads it, so
 * most tests play a little, call scene.reset(), and build again. Others plant a block by hand and
 * look at what the restore accepts. Level changes take effect through gizmarkClosed(), which can
 * be refused while an action may not be interrupted. Areas are counted from 1 in build() but from
 * 0 in areaBlock().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "games/beetles/beetle_scene_fixture.h"
#include "games/beetles/tvr2actions.h"
#include "games/beetles/tvr2board.h"
#include "games/beetles/tvr2play.h"
#include "games/beetles/tvr2plindo.h"
#include "objects/rchotspot.h"
#include "objects/rtext.h"

namespace {

using namespace beetletest;

// A byte the save leaves alone still reads 0x5A afterwards, which makes untouched fields visible
// in a comparison of whole blocks.
constexpr uint8_t kSentinel = 0x5A;

// Adds a marked block and a short standard game to the scene fixture. The game leaves one beetle
// on the board and one empty place, so a save meets both cases.
class BeetleStateTest : public BeetleSceneTest {
protected:
    // The area's block full of the sentinel but for inProgress and armsDown
    // 0: a fresh game of an area not solved (a set armsDown would play the
    // solved area's introduction).
    void sentinelBlock(int area) {
        std::memset(&areaBlock(area), kSentinel, sizeof(BeetleAreaBlock));
        areaBlock(area).wallInProgress = 0;
        areaBlock(area).armsDown = 0;
    }
    // Gives null once the beetle of that colour is lost, or when the deal has none.
    TVR2Beetle* beetleOf(int colour) {
        for (TVR2Beetle* b : scene->beetles)
            if (b && b->colour == colour) return b;
        return nullptr;
    }
    void flipAll() {
        // Cells with a negative number hold no tile and are left as they are.
        for (TVR2Cell& c : scene->tiles->cells)
            if (c.number >= 0) c.flipped = 1;
    }
    // Area 1 dealt; blue lost (its place empty); red entered on (6, 11) and
    // stepped up to (6, 10).
    void playAGame() {
        build(1, 1);
        ASSERT_TRUE(settle());
        // Face-down tiles can be stepped on by any beetle, so the moves below do not depend on how
        // the board was laid.
        flipAll();
        deal();
        ASSERT_TRUE(skip());
        TVR2Beetle* blue = beetleOf(3);
        scene->moveBeetle(blue, 7, 11);
        ASSERT_TRUE(skip());
        // setCell takes colour, then number counted from 0: 2 and 4 make a red 5. Blue 2 is colour
        // 3, number 1, so it is lost on the next step.
        setCell(8, 11, 2, 4);  // red 5: nothing in common with blue 2
        scene->moveBeetle(blue, 8, 11);
        ASSERT_TRUE(skip());
        ASSERT_EQ(scene->beetlesLeft, 1);
        TVR2Beetle* red = beetleOf(2);
        scene->moveBeetle(red, 6, 11);
        ASSERT_TRUE(skip());
        scene->moveBeetle(red, 6, 10);
        ASSERT_TRUE(settle());
        // The cell that was left turns over after the walk; these turns let that finish before a
        // test copies the board.
        turns(30);
        ASSERT_EQ(std::vector<int>({red->column, red->row}), std::vector<int>({6, 10}));
    }
};

TEST_F(BeetleStateTest, SavingWritesExactlyTheGamesBytes) {
    // The block has to be filled before the build, because the scene reads wallInProgress and
    // armsDown from it.
    sentinelBlock(0);
    playAGame();
    // What the save is to write, on the sentinel.
    BeetleAreaBlock expected;
    std::memset(&expected, kSentinel, sizeof expected);
    expected.wallInProgress = 1;
    // Copied now, since the scene and its cells are gone when the comparison is made.
    const std::vector<TVR2Cell> cells = scene->tiles->cells;
    ASSERT_EQ(cells.size(), 13u * 12u);
    for (size_t i = 0; i < cells.size(); ++i) expected.board[i] = tvr2CellByte(cells[i]);
    const int red = scene->placeOf(scene->activeBeetle);
    // Two beetles were dealt, into places 0 and 1, so the other place is 1 minus red's.
    const int empty = 1 - red;
    // The fields are column, row, number and colour; red 3 has number 2 and colour 2.
    expected.beetles[red] = {6, 10, 2, 2};
    // -2 in both coordinates marks an empty place; -1 in both means a beetle still on the waiting
    // row.
    expected.beetles[empty].column = expected.beetles[empty].row = -2;
    expected.previousColumn = 6;
    expected.previousRow = 11;
    // With two beetles only two order entries are written, and area 1 has one flower; the entries
    // beyond keep the sentinel.
    expected.order[0] = int8_t(scene->order[0]);
    expected.order[1] = int8_t(scene->order[1]);
    expected.flowerEaten[0] = 0;
    expected.armsDown = 0;
    expected.puzzleLevel = 1;
    // The save happens here, in the scene's destruction.
    scene.reset();
    EXPECT_EQ(std::memcmp(&areaBlock(0), &expected, sizeof expected), 0);
    EXPECT_EQ(areaBlock(0).everSolved, int32_t(0x5A5A5A5A)) << "never cleared";
    EXPECT_EQ(areaBlock(0).beetles[empty].number, int8_t(kSentinel)) << "an empty place keeps its other bytes";
    // And the player file holds it.
    PlayerDb* const kept = playerDB;
    {
        // A second database reads the player again, so the comparison tests the file and not the
        // memory of the first one.
        PlayerDb reread;
        reread.SetPlayer("Ana");
        EXPECT_EQ(std::memcmp(&reread.current.beetleAreas[0], &expected, sizeof expected), 0);
    }
    // Back to the database used before; the local one has ended with its block.
    playerDB = kept;
}

TEST_F(BeetleStateTest, ReenteringRestoresTheGame) {
    playAGame();
    const std::vector<TVR2Cell> cells = scene->tiles->cells;
    const std::vector<uint8_t> order(scene->order, scene->order + 2);
    const int red = scene->placeOf(scene->activeBeetle);
    scene.reset();
    const std::string options = "outputtvr2beetlescrambleorder D:\\order.txt\r\n";
    // The option must be in force before the build, as the restore itself writes the order file.
    applyDbgParms(options.data(), int64_t(options.size()));
    build(1, 1);
    EXPECT_EQ(dynamic_cast<TileCascadeAction*>(scene->action), nullptr) << "no cascade on a restore";
    ASSERT_EQ(scene->tiles->cells.size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(scene->tiles->cells[i].number, cells[i].number) << i;
        EXPECT_EQ(scene->tiles->cells[i].colour, cells[i].colour) << i;
        EXPECT_EQ(scene->tiles->cells[i].flipped, cells[i].flipped) << i;
    }
    EXPECT_EQ(std::vector<uint8_t>(scene->order, scene->order + 2), order);
    ASSERT_NE(scene->activeBeetle, nullptr);
    EXPECT_EQ(scene->placeOf(scene->activeBeetle), red);
    EXPECT_EQ(std::vector<int>({scene->activeBeetle->column, scene->activeBeetle->row, scene->activeBeetle->colour,
                                scene->activeBeetle->number}),
              std::vector<int>({6, 10, 2, 2}));
    EXPECT_EQ(scene->beetles[1 - red], nullptr);
    EXPECT_EQ(scene->beetlesLeft, 1);
    // The cell red came from is restored too; without it red could step straight back.
    EXPECT_EQ(std::vector<int>({scene->previousCol, scene->previousRow}), std::vector<int>({6, 11}));
    EXPECT_EQ(scene->firstGrabSpoken, 1);
    EXPECT_TRUE(scene->waitingRowCover->visible);
    EXPECT_EQ(scene->level, 1);
    // The order file: per place, the data-set position, colour and number.
    std::ifstream in(host("order.txt"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // order[position] is the place of that data-set beetle. With order {1, 0} and red in place 1,
    // red's line starts with position 0. An empty place prints its position alone.
    const std::string redLine = std::to_string(order[0] == red ? 0 : 1) + " red 3\r\n";
    const std::string emptyLine = std::to_string(order[0] == red ? 1 : 0) + "\r\n";
    EXPECT_EQ(text, red == 0 ? redLine + emptyLine : emptyLine + redLine);
}

TEST_F(BeetleStateTest, PracticeNeitherReadsNorWritesTheBlock) {
    playAGame();
    // A saved game now exists, so practice would show it if it read the block.
    scene.reset();
    const std::vector<uint8_t> file = savedFile();
    const PlayerRecord record = playerDB->current;
    playerDB->practice = 1;
    // The draw gives visit 3 % 5 + 1 = 4.
    platform::queueRandom(3);
    build(1, 0);
    EXPECT_EQ(scene->visit, 4) << "a fresh random visit";
    EXPECT_EQ(scene->topStrip, nullptr);
    EXPECT_EQ(scene->waitingRowCover, nullptr);
    EXPECT_EQ(scene->beetlesLeft, 0) << "a fresh board";
    ASSERT_TRUE(settle());
    flipAll();
    deal();
    ASSERT_TRUE(skip());
    scene->moveBeetle(beetleOf(2), 6, 11);
    ASSERT_TRUE(skip());
    scene.reset();
    // File and record are compared separately: a write to just one of them would still be caught.
    EXPECT_EQ(savedFile(), file);
    EXPECT_EQ(std::memcmp(&playerDB->current, &record, sizeof record), 0);
}

TEST_F(BeetleStateTest, ALevelChangeRedealsWhenTheGizmarkCloses) {
    setLevel(2);
    playerDB->current.tvr2Visit = 3;
    sentinelBlock(0);
    playAGame();
    const std::vector<TVR2Cell> before = scene->tiles->cells;
    const int red = scene->placeOf(scene->activeBeetle);
    scene.reset();
    // With the introduction not yet heard, the gizmark closing has to bring the re-deal as well as
    // the words.
    setLevel(3);
    // The first introduction re-deals nothing before it ends.
    playerDB->current.tvr2Introduced = 0;
    build(1, 3);
    EXPECT_EQ(scene->level, 2) << "the saved game keeps its level";
    turns(2);
    startLog();
    scene->gizmarkClosed();
    EXPECT_EQ(scene->level, 3);
    // Level 3's beetles (green 4, gold 1) in the same places; the active
    // place's beetle on the active cell; the empty place stays empty.
    ASSERT_NE(scene->activeBeetle, nullptr);
    // Board positions survive the re-deal but the beetles do not: the place, the cell and the
    // previous cell stay, the colour comes from the new data set.
    EXPECT_EQ(scene->placeOf(scene->activeBeetle), red);
    EXPECT_EQ(std::vector<int>({scene->activeBeetle->column, scene->activeBeetle->row}), std::vector<int>({6, 10}));
    EXPECT_EQ(scene->beetles[1 - red], nullptr);
    EXPECT_EQ(scene->beetlesLeft, 1);
    const int activeColour = scene->activeBeetle->colour;
    EXPECT_TRUE(activeColour == 1 || activeColour == 4);
    EXPECT_EQ(std::vector<int>({scene->previousCol, scene->previousRow}), std::vector<int>({6, 11}));
    // Tested in one direction only; a cell that was face up is not compared.
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i].flipped) {
            EXPECT_TRUE(scene->tiles->cells[i].flipped) << "flipped cells stay flipped: " << i;
        }
    ASSERT_TRUE(settle());
    EXPECT_EQ(speeches(), std::vector<int>({13662, 13663, 13664, 13533}));
    // No change: nothing more.
    closeGameLog();
    startLog();
    scene->gizmarkClosed();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(speeches().empty());
    // Leaving level 3.
    setLevel(1);
    scene->gizmarkClosed();
    ASSERT_TRUE(settle());
    EXPECT_EQ(speeches(), std::vector<int>({13662, 13665, 13666, 13538}));
    // Level 1 to 4: a re-deal, no words.
    closeGameLog();
    startLog();
    setLevel(4);
    scene->gizmarkClosed();
    EXPECT_EQ(scene->level, 4);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(speeches().empty());
}

TEST_F(BeetleStateTest, ASolvedAreaIsNeverRedealt) {
    playAGame();
    // The phase is set by hand. The level number still follows the player, but the beetles stay
    // and no action starts.
    scene->phase = TVR2Scene::kSolvedBefore;
    const int32_t colour = scene->activeBeetle->colour;
    setLevel(3);
    scene->gizmarkClosed();
    EXPECT_EQ(scene->level, 3);
    EXPECT_EQ(scene->activeBeetle->colour, colour);
    EXPECT_EQ(scene->action, nullptr);
}

// A bad entry costs as little as possible: one beetle, the previous cell, the level or the order
// falls back, and the rest of the block is used. Whatever is dropped must also be named in the
// log.
TEST_F(BeetleStateTest, ACorruptBlockRestoresOnlyWhatMakesSense) {
    const struct {
        const char* what;
        BeetleAreaBlock::Beetle first, second;
        int8_t prevColumn, prevRow;
        int8_t order0, order1;
        int8_t level;
        std::vector<int> present;  // places holding a beetle afterwards
        int activePlace;           // -1: none on the board
        int prevColumnAfter;
        int levelAfter;
        std::vector<int> orderAfter;
    } cases[] = {
        {"valid", {-1, -1, 2, 2}, {6, 10, 1, 3}, 6, 11, 1, 0, 2, {0, 1}, 1, 6, 2, {1, 0}},
        {"number out of range", {-1, -1, 7, 2}, {-1, -1, 1, 3}, -1, -1, 1, 0, 1, {1}, -1, -1, 1, {1, 0}},
        {"colour out of range", {-1, -1, 2, -3}, {-1, -1, 1, 3}, -1, -1, 1, 0, 1, {1}, -1, -1, 1, {1, 0}},
        {"on a hole", {0, 0, 2, 2}, {-1, -1, 1, 3}, -1, -1, 1, 0, 1, {1}, -1, -1, 1, {1, 0}},
        {"off the board", {30, 2, 2, 2}, {-1, -1, 1, 3}, -1, -1, 1, 0, 1, {1}, -1, -1, 1, {1, 0}},
        {"half empty", {-2, 5, 2, 2}, {-1, -1, 1, 3}, -1, -1, 1, 0, 1, {1}, -1, -1, 1, {1, 0}},
        {"two on the board", {6, 10, 2, 2}, {7, 10, 1, 3}, -1, -1, 1, 0, 1, {0}, 0, -1, 1, {1, 0}},
        {"previous not beside", {6, 10, 2, 2}, {-1, -1, 1, 3}, 9, 3, 1, 0, 1, {0, 1}, 0, -1, 1, {1, 0}},
        {"level out of range", {-1, -1, 2, 2}, {-1, -1, 1, 3}, -1, -1, 1, 0, 9, {0, 1}, -1, -1, 1, {1, 0}},
        {"order repeats", {-1, -1, 2, 2}, {-1, -1, 1, 3}, -1, -1, 1, 1, 1, {0, 1}, -1, -1, 1, {0, 1}},
    };
    // Two rows traced: with beetles at (6, 10) and (7, 10) the first stays active in place 0 and
    // the second is dropped, as one beetle at most may be on the board. Column -2 with row 5 is
    // neither empty nor a cell, so that beetle goes too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from the same good block, so a failure belongs to the fields the row
        // sets.
        BeetleAreaBlock b = savedBlock(0, false);
        b.beetles[0] = c.first;
        b.beetles[1] = c.second;
        b.previousColumn = c.prevColumn;
        b.previousRow = c.prevRow;
        b.order[0] = c.order0;
        b.order[1] = c.order1;
        b.puzzleLevel = c.level;
        areaBlock(0) = b;
        // The restore writes its diagnosis during the build, so the log must be open by then.
        startLog();
        build(1, 1);
        std::vector<int> present;
        for (int i = 0; i < 5; ++i)
            if (scene->beetles[i]) present.push_back(i);
        EXPECT_EQ(present, c.present);
        EXPECT_EQ(scene->beetlesLeft, int(c.present.size()));
        EXPECT_EQ(scene->placeOf(scene->activeBeetle), c.activePlace);
        EXPECT_EQ(scene->previousCol, c.prevColumnAfter);
        EXPECT_EQ(scene->level, c.levelAfter);
        EXPECT_EQ(std::vector<int>(scene->order, scene->order + 2), c.orderAfter);
        const bool diagnosed = logText().find("TVR2Scene: area 1:") != std::string::npos;
        // The valid row must log nothing; the other rows must each log a message for area 1.
        EXPECT_EQ(diagnosed, std::string(c.what) != "valid");
        scene.reset();
        closeGameLog();
    }
}

TEST_F(BeetleStateTest, TheRestoreCountsTheBeetlesOfTheSavedLevel) {
    // Saved at level 1 with the two beetles of visit 5; the player now plays
    // level 3, whose visit 5 deals four.
    BeetleAreaBlock b = savedBlock(0, false);
    // Places 2 to 4 lie past a deal of two. Their bytes become 17, so a restore that counted by
    // the player's level would read nonsense.
    std::memset(&b.beetles[2], 0x11, 3 * sizeof b.beetles[0]);  // never written: garbage
    areaBlock(0) = b;
    setLevel(3);
    build(1, 5);
    // The saved level decides the count: level 1 with visit 5 gives two beetles, although the
    // player is at level 3.
    EXPECT_EQ(scene->level, 1);
    EXPECT_EQ(scene->beetleCount_, 2);
    EXPECT_EQ(scene->beetlesLeft, 2);
    EXPECT_EQ(scene->activeBeetle, nullptr) << "no beetle made from bytes past the deal";
    for (int i = 2; i < 5; ++i) EXPECT_EQ(scene->beetles[i], nullptr);
    // Closing the gizmark deals level 3's four beetles.
    scene->gizmarkClosed();
    EXPECT_EQ(scene->level, 3);
    EXPECT_EQ(scene->beetleCount_, 4);
    EXPECT_EQ(scene->beetlesLeft, 4);
    std::vector<int> xs;
    for (TVR2Beetle* beetle : scene->beetles)
        if (beetle) xs.push_back(beetle->picture->rect.left);
    ASSERT_EQ(xs.size(), 4u);
    // The places run from left to right, so the pictures' left edges must ascend.
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    ASSERT_TRUE(settle());
    scene.reset();
    EXPECT_EQ(areaBlock(0).puzzleLevel, 3);
    // The fourth beetle got place 3, which shows that the save now covers all four order entries.
    EXPECT_EQ(areaBlock(0).order[3], 3);
}

TEST_F(BeetleStateTest, TheRuleChangeWaitsForAnInterruptibleMoment) {
    build(1, 1);
    // There is no settle() before this: the cascade must still be running, as it refuses an
    // interruption.
    ASSERT_NE(scene->action, nullptr);  // the cascade
    setLevel(3);
    scene->gizmarkClosed();
    EXPECT_EQ(scene->level, 1) << "refused: nothing changes";
    ASSERT_TRUE(settle());
    startLog();
    // The same call succeeds once the cascade is over, so the refusal did not use up the change.
    scene->gizmarkClosed();
    EXPECT_EQ(scene->level, 3);
    ASSERT_TRUE(settle());
    EXPECT_EQ(speeches(), std::vector<int>({13662, 13663, 13664, 13533}));
}

TEST_F(BeetleStateTest, DealsOfOneAndThreeBeetles) {
    const struct {
        int level;
        int beetles;
        std::vector<int> xs;
    } cases[] = {{2, 1, {327}}, {4, 3, {264, 327, 390}}};
    for (const auto& c : cases) {
        setLevel(int16_t(c.level));
        // An empty block makes the next build start a new game; otherwise it would restore the one
        // the previous pass saved.
        std::memset(&areaBlock(0), 0, sizeof(BeetleAreaBlock));
        build(1, 4);
        ASSERT_TRUE(settle());
        EXPECT_EQ(tvr2play::spitX(c.beetles), c.beetles == 1 ? 268 : 208);
        deal();
        std::vector<int> xs;
        for (int i = 0; i < 5; ++i)
            if (scene->beetles[i]) xs.push_back(scene->beetles[i]->picture->rect.left);
        EXPECT_EQ(xs, c.xs);
        scene.reset();
    }
}

TEST_F(BeetleStateTest, TheDataSetCodeGoesToTheFileAndTheScreen) {
    const std::string options = "outputtvr2dataset D:\\ds.txt\r\ndisplaydatasets\r\n";
    applyDbgParms(options.data(), int64_t(options.size()));
    setLevel(3);
    build(1, 2);
    std::ifstream in(host("ds.txt"), std::ios::binary);
    // The digits are area, level and visit: area 1, level 3, visit 2 give DS132. At level 1 the
    // same scene gives DS112.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "DS132\r\n");
    ASSERT_NE(scene->dataSetLabel, nullptr);
    EXPECT_EQ(scene->dataSetLabel->z, 32700);
    ASSERT_TRUE(settle());
    // A re-deal writes the new level.
    setLevel(1);
    scene->gizmarkClosed();
    std::ifstream again(host("ds.txt"), std::ios::binary);
    // The text is the new code alone, so the file is written afresh and not added to.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), "DS112\r\n");
}

TEST_F(BeetleStateTest, DeletingTheSceneWhileTheCascadeRuns) {
    build(1, 1);
    turns(3);
    ASSERT_NE(scene->action, nullptr);
    scene.reset();
    // Turns after the deletion would expose an animation or action that still calls into the
    // scene.
    turns(5);
    EXPECT_EQ(areaBlock(0).wallInProgress, 1) << "saved all the same";
}

TEST_F(BeetleStateTest, TheRuleChangeEndsAWalkBeforeItReplacesTheBeetles) {
    build(1, 1);
    ASSERT_TRUE(settle());
    flipAll();
    deal();
    ASSERT_TRUE(skip());
    TVR2Beetle* red = beetleOf(2);
    scene->moveBeetle(red, 6, 11);
    ASSERT_TRUE(skip());
    scene->moveBeetle(red, 6, 10);
    // Two turns leave the step unfinished. Unlike the cascade, a walk can be interrupted, so the
    // change goes through.
    turns(2);
    ASSERT_NE(scene->action, nullptr) << "the step is under way";
    setLevel(2);
    scene->gizmarkClosed();
    EXPECT_EQ(scene->level, 2);
    ASSERT_NE(scene->activeBeetle, nullptr);
    EXPECT_NE(scene->activeBeetle, red) << "a new beetle of the new data set";
    // The new beetle stands on the step's target and not on (6, 11), so the walk was finished
    // before the exchange.
    EXPECT_EQ(std::vector<int>({scene->activeBeetle->column, scene->activeBeetle->row}), std::vector<int>({6, 10}));
    ASSERT_TRUE(settle());
    turns(20);
}

}  // namespace
