/*
 * Plays the beetle scene from outside: it builds an area, offers the tool, moves beetles and
 * checks the speeches and sounds in the game log. A game runs from the cascade through the deal to
 * an entry on the bottom row, then steps upwards until the beetle is lost, has no move, or reaches
 * a flower. Many tests set the phase, cells or beetle positions directly to reach a late state
 * quickly. startLog() comes just before the step under test, because speeches() lists what was
 * said since then. Several tests delete the scene in the middle of an action and let turns pass
 * afterwards.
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
#include "actions/actionqueue.h"
#include "actions/charactions.h"
#include "actions/compositeaction.h"
#include "actions/test_actions.h"
#include "platform/dialog.h"
#include "scenes/radiohelpscene.h"
#include "games/beetles/tvr2plindo.h"
#include "games/beetles/tvr2play.h"
#include "objects/rchotspot.h"
#include "objects/rtext.h"

namespace {

using namespace beetletest;

// Every tile of the board face down: any step is legal until a test lays
// out its own cells.
void flipAll(TVR2Tiles& t) {
    // A negative number marks a place without a tile, which must not be turned over.
    for (TVR2Cell& c : t.cells)
        if (c.number >= 0) c.flipped = 1;
}

TEST_F(BeetleSceneTest, BuildsAFreshAreaWithADrawnVisitAndTheCascade) {
    // Visit 0 means none is chosen yet, so the constructor draws one. The scene is made directly
    // here because build() would be given a visit.
    playerDB->current.tvr2Visit = 0;
    platform::queueRandom(7);  // the visit: 7 % 5 + 1
    scene.reset(new TVR2Scene(1));
    EXPECT_EQ(scene->area, 0);
    EXPECT_EQ(scene->visit, 3);
    EXPECT_EQ(playerDB->current.tvr2Visit, 3) << "written into the record";
    EXPECT_EQ(scene->level, 1);
    EXPECT_EQ(scene->phase, TVR2Scene::kIntroduction);
    EXPECT_EQ(scene->beetleCount_, 2);
    EXPECT_EQ(scene->flowersLeft, 1);
    ASSERT_NE(scene->topStrip, nullptr);
    ASSERT_NE(scene->waitingRowCover, nullptr);
    EXPECT_FALSE(scene->waitingRowCover->visible);
    EXPECT_FALSE(scene->messageText->visible);
    // Scene ids run from 13400 for area 1, so area 3 is 13402.
    EXPECT_EQ(gWorldMem->currentScene, 13400);
    // The cascade may not be cut short.
    ASSERT_NE(scene->action, nullptr);
    // 0 means refused: the cascade goes on and the caller must drop what it wanted to do.
    EXPECT_EQ(scene->interruptAction(), 0);
    EXPECT_TRUE(settle());
}

TEST_F(BeetleSceneTest, TheCreationWordPicksTheArea) {
    const struct {
        const char* word;
        int area;
        bool error;
    } cases[] = {{"3", 2, false}, {"5", 4, false}, {"9", 4, false}, {"0", 0, true}, {"-2", 0, true}, {"abc", 0, true}};
    for (const auto& c : cases) {
        // The list of boxes grows over the whole loop, so only those shown after this point belong
        // to the current word.
        const size_t before = boxes().size();
        // The creation word travels through the shared argument list. It is emptied before and
        // after, so a word cannot leak into another creation.
        QXScriptableObject::clearArgs();
        QXScriptableObject::pushArg(c.word);
        QXScriptableObject* made = QXScriptableObject::create("TVR2Scene", QXArgEnd);
        QXScriptableObject::clearArgs();
        scene.reset(dynamic_cast<TVR2Scene*>(made));
        ASSERT_NE(scene, nullptr) << c.word;
        TVR2Scene* s = scene.get();
        EXPECT_EQ(s->area, c.area) << c.word;
        const std::vector<std::string> shown = boxes();
        bool named = false;
        for (size_t i = before; i < shown.size(); ++i) named = named || shown[i].find("TVR2Scene: area") != std::string::npos;
        EXPECT_EQ(named, c.error) << c.word;
        scene.reset();
    }
}

// A key-down of the game window with that framework key code.
void key(uint8_t code) {
    platform::Message m;
    m.message = platform::kMsgKeyDown;
    m.wParam = code;
    // onKeyDown() takes no argument, so the message has to be made the current event first.
    setCurrentEvent(m);
    gameWindow->onKeyDown();
}

// A scene of area 0 after the cascade with the two beetles dealt (red 3 and
// blue 2 of visit 1), every tile face down.
class BeetlePlayTest : public BeetleSceneTest {
protected:
    // The area counts from 1 here and from 0 in areaBlock(). The order matters: the cascade cannot
    // be skipped and must settle, and the tiles are turned over before the beetles come.
    void dealt(int16_t area = 1, int visit = 1) {
        // A fresh board: the last scene's save is forgotten.
        std::memset(&areaBlock(area - 1), 0, sizeof(BeetleAreaBlock));
        build(area, visit);
        ASSERT_TRUE(settle());
        flipAll(*scene->tiles);
        deal();
        // Skips the rest of the deal, so the beetles can be moved at once.
        ASSERT_TRUE(skip());
    }
    // The dealt beetle of that colour (0 purple .. 4 gold).
    TVR2Beetle* beetleOf(int colour) {
        for (TVR2Beetle* b : scene->beetles)
            if (b && b->colour == colour) return b;
        return nullptr;
    }
    // The beetle of that colour entered on a bottom-row column and set on a
    // cell below the top row, as if it had walked there.
    TVR2Beetle* placed(int colour, int entryColumn, int column, int row) {
        TVR2Beetle* b = beetleOf(colour);
        // The entry goes through moveBeetle so that the scene makes this beetle its active one;
        // placeOnCell alone only puts it elsewhere.
        scene->moveBeetle(b, entryColumn, scene->tiles->rows - 1);
        EXPECT_TRUE(skip());
        b->placeOnCell(column, row);
        // -1 in both means there is no previous cell, so no neighbour of the new position is
        // barred as a step back.
        scene->previousCol = scene->previousRow = -1;
        return b;
    }
    // The red 3 beetle entered on (6, 11) (face down, legal at every
    // level), which then shows a blue 3 tile.
    TVR2Beetle* redOnBoard() {
        TVR2Beetle* red = beetleOf(2);
        scene->moveBeetle(red, 6, 11);
        EXPECT_EQ(scene->activeBeetle, red);
        EXPECT_TRUE(skip());
        // The tile is laid after the entry. Blue 3 shares its number with red 3 but not its
        // colour, which lets the tests tell the beetle's values from those of the tile under it.
        setCell(6, 11, 3, 2);
        return red;
    }
};

TEST_F(BeetlePlayTest, TheStepRuleAtLevelsOneAndThree) {
    // Red 3 on a blue 3 tile, stepping left onto (5, 11).
    const struct {
        int level;
        int colour, number, flipped;
        bool legal;
    } cases[] = {
        {1, 1, 2, 0, true},   // green 3: the number
        {1, 2, 4, 0, true},   // red 5: the colour
        {1, 3, 3, 0, false},  // blue 4
        {1, 3, 3, 1, true},   // face down
        {3, 3, 3, 0, true},   // blue 4 shares nothing
        {3, 1, 2, 0, false},  // green 3
        {3, 2, 4, 0, false},  // red 5
        {3, 3, 3, 1, true},   // face down
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " colour " << c.colour << " number " << c.number
                                        << " flipped " << c.flipped);
        // The long speech about a lost beetle is given once per run; without this reset the later
        // losing rows would lack 13579 and 13580.
        TVR2Scene::resetRunFlags();
        setLevel(int16_t(c.level));
        dealt(1, 1);
        TVR2Beetle* red = redOnBoard();
        ASSERT_NE(red, nullptr);
        setCell(5, 11, c.colour, c.number, c.flipped);
        startLog();
        // Both outcomes go through the same call. A legal step keeps red active, an illegal one
        // takes it off the board.
        scene->moveBeetle(red, 5, 11);
        ASSERT_TRUE(settle());
        turns(30);  // the flip of the cell left
        if (c.legal) {
            EXPECT_EQ(scene->activeBeetle, red);
            EXPECT_EQ(red->column, 5);
            EXPECT_EQ(std::vector<int>({scene->previousCol, scene->previousRow}), std::vector<int>({6, 11}));
            EXPECT_TRUE(cellAt(6, 11).flipped) << "the cell left turns over";
        } else {
            EXPECT_EQ(scene->activeBeetle, nullptr);
            // Two beetles were dealt, so the one on the waiting row is left.
            EXPECT_EQ(scene->beetlesLeft, 1);
            // The levels differ in the third speech only: 13631 at level 3, 13624 at level 1.
            const std::vector<int> lost = c.level == 3 ? std::vector<int>{13530, 13623, 13631, 13579, 13580}
                                                       : std::vector<int>{13530, 13623, 13624, 13579, 13580};
            EXPECT_EQ(speeches(), lost);
        }
        scene.reset();
        closeGameLog();
    }
}

TEST_F(BeetlePlayTest, AFlippedCellIsLegalUnlessItIsThePreviousOne) {
    // The bar on stepping back is the same under the matching rule and under the opposite one.
    for (int level : {1, 3}) {
        setLevel(int16_t(level));
        dealt(1, 1);
        TVR2Beetle* red = redOnBoard();
        scene->moveBeetle(red, 6, 10);  // face down: up
        ASSERT_TRUE(settle());
        ASSERT_EQ(red->row, 10);
        // (6, 11) and (5, 10) are both face down by now, so only the memory of the previous cell
        // can tell them apart.
        EXPECT_EQ(scene->canStep(6, 11), 0) << "the previous cell";
        EXPECT_EQ(scene->canStep(5, 10), 1);
        startLog();
        // Stepping back is refused with a speech, while a step onto a wrong tile costs the beetle.
        scene->moveBeetle(red, 6, 11);
        ASSERT_TRUE(settle());
        EXPECT_EQ(red->row, 10) << "never back";
        EXPECT_EQ(scene->activeBeetle, red);
        EXPECT_EQ(speeches(), std::vector<int>({13639}));
        scene.reset();
        closeGameLog();
    }
}

TEST_F(BeetlePlayTest, LostBeetlesSpeakByCountAndTheRunWideSpeechOnce) {
    dealt(1, 1);
    startLog();
    TVR2Beetle* red = redOnBoard();
    // Blue 4 shares neither colour nor number with red 3, so this step loses the beetle.
    setCell(5, 11, 3, 3);  // blue 4
    scene->moveBeetle(red, 5, 11);
    ASSERT_TRUE(settle());
    EXPECT_EQ(speeches(), std::vector<int>({13530, 13623, 13624, 13579, 13580}));
    EXPECT_EQ(TVR2Scene::lostSpeechHeard, 1);
    // The second lost beetle of the scene.
    TVR2Beetle* blue = beetleOf(3);
    // Blue 2 may enter here because purple 2 has its number. Gold 5, laid below, shares nothing
    // with it.
    setCell(7, 11, 0, 1);  // purple 2
    scene->moveBeetle(blue, 7, 11);
    ASSERT_TRUE(skip());
    setCell(8, 11, 4, 4);  // gold 5
    closeGameLog();
    startLog();
    scene->moveBeetle(blue, 8, 11);
    ASSERT_TRUE(settle());
    // The last beetle gone: the tool is offered again (none left in the kit).
    EXPECT_EQ(speeches(), std::vector<int>({13625, 13626, 13526, 13527, 13547, 13548, 13549, 13608}));
    EXPECT_EQ(scene->lostCount, 2);
    EXPECT_EQ(scene->beetlesLeft, 0);
}

TEST_F(BeetlePlayTest, EntryOnlyOnALegalBottomRowCell) {
    dealt(1, 1);
    TVR2Beetle* red = beetleOf(2);
    startLog();
    // A wrong row and a wrong tile are refused with different speeches: 13648 for the row, 13618
    // and 13619 for the tile.
    scene->moveBeetle(red, 6, 10);  // not the bottom row
    ASSERT_TRUE(settle());
    setCell(6, 11, 3, 3);  // blue 4: illegal
    scene->moveBeetle(red, 6, 11);
    ASSERT_TRUE(settle());
    EXPECT_EQ(speeches(), std::vector<int>({13648, 13618, 13619}));
    // An illegal entry does not lose the beetle, unlike an illegal step on the board.
    EXPECT_EQ(scene->activeBeetle, nullptr);
    EXPECT_EQ(red->column, -1) << "it stays on the waiting row";
    // Entered: the first grab of area 0 is explained once per scene.
    setCell(6, 11, 2, 0);
    scene->moveBeetle(red, 6, 11);
    EXPECT_EQ(scene->activeBeetle, red);
    // An entry comes from the waiting row, so it leaves no previous cell to bar.
    EXPECT_EQ(std::vector<int>({scene->previousCol, scene->previousRow}), std::vector<int>({-1, -1}));
    ASSERT_TRUE(settle());
    EXPECT_EQ(std::vector<int>({red->column, red->row}), std::vector<int>({6, 11}));
    EXPECT_EQ(scene->firstGrabSpoken, 1);
    // A second beetle while one is on the board is refused.
    closeGameLog();
    startLog();
    scene->moveBeetle(beetleOf(3), 7, 11);
    ASSERT_TRUE(settle());
    EXPECT_EQ(speeches(), std::vector<int>({13650, 13651}));
    EXPECT_EQ(scene->activeBeetle, red);
}

TEST_F(BeetlePlayTest, NoLegalStepAfterAnEntryWaitsAndLeaves) {
    // The closing speeches depend on whether another beetle is waiting, so both counts are played.
    for (int left : {2, 1}) {
        dealt(1, 1);
        if (left == 1) {
            // The blue beetle lost first: one beetle is left.
            TVR2Beetle* blue = beetleOf(3);
            // Blue 1 lets blue 2 enter by its colour; the red 5 beside it then takes the beetle
            // off the board.
            setCell(7, 11, 3, 0);
            scene->moveBeetle(blue, 7, 11);
            ASSERT_TRUE(skip());
            setCell(8, 11, 2, 4);
            scene->moveBeetle(blue, 8, 11);
            ASSERT_TRUE(skip());
            ASSERT_EQ(scene->beetlesLeft, 1);
        }
        // Red 3 on blue 3 at (5, 11) with only red-free, three-free tiles around.
        setCell(5, 11, 3, 2);
        setCell(4, 11, 0, 0);
        setCell(6, 11, 1, 4);
        setCell(5, 10, 4, 3);
        // Marks the first grab as explained, which keeps that speech out of the list.
        scene->firstGrabSpoken = 1;
        startLog();
        const uint32_t start = platform::milliseconds();
        scene->moveBeetle(beetleOf(2), 5, 11);
        ASSERT_TRUE(turnsUntil([&] { return !speeches().empty(); }, 1000));
        // The scene waits at least three seconds before it speaks, so the player sees the beetle
        // stand there first.
        EXPECT_GE(platform::milliseconds() - start, 3000u);
        ASSERT_TRUE(settle());
        // With one beetle left, the tool is offered again after it.
        const std::vector<int> closing = left == 1 ? std::vector<int>{13641, 13644, 13526, 13527, 13547, 13548, 13549, 13608}
                                                   : std::vector<int>{13641, 13642, 13643};
        EXPECT_EQ(speeches(), closing);
        EXPECT_EQ(scene->activeBeetle, nullptr);
        // A scene counts its own stuck beetles, so the index is 1 in both passes.
        EXPECT_EQ(scene->noMoveSpeechIndex, 1);
        scene.reset();
        closeGameLog();
    }
}

// Counts the running action and those still waiting behind it. -1 means the wrapped action is no
// queue; walk itself must not be null.
int queued(const NoninterruptibleAction* walk) {
    const auto* queue = dynamic_cast<const ActionQueue*>(walk->inner);
    return queue ? (queue->current ? 1 : 0) + int(queue->waiting.count) : -1;
}

TEST_F(BeetlePlayTest, ABeetleOnTheTopRowWalksToItsFlowerAndEatsIt) {
    // Area 4 has three flowers. Columns 12 and 13 of the top row both lead to flower 2.
    dealt(4, 1);
    TVR2Beetle* red = placed(2, 2, 13, 1);
    startLog();
    platform::queueRandom(2);  // the comment: radio 13564
    scene->moveBeetle(red, 13, 0);
    // The step onto row 0 is played first. The walk to the flower replaces it as a
    // noninterruptible action, so the test waits for that type.
    ASSERT_TRUE(turnsUntil([&] { return dynamic_cast<NoninterruptibleAction*>(scene->action) != nullptr; }, 500));
    auto* walk = dynamic_cast<NoninterruptibleAction*>(scene->action);
    EXPECT_EQ(queued(walk), 4) << "comment, up, along to column 12, eat";
    EXPECT_EQ(scene->interruptAction(), 0);
    // The click comes during the walk and must change nothing.
    scene->tileClicked(12, 3);  // refused
    ASSERT_TRUE(settle());
    EXPECT_TRUE(scene->flowers[2]->eaten);
    EXPECT_FALSE(scene->flowers[0]->eaten);
    EXPECT_FALSE(scene->flowers[1]->eaten);
    EXPECT_EQ(scene->flowersLeft, 2);
    // The decorations go from the end as flowers are eaten: with two flowers left, index 2 is
    // empty and index 1 remains.
    EXPECT_EQ(scene->flowerAnims[2], nullptr) << "the last decoration goes";
    EXPECT_NE(scene->flowerAnims[1], nullptr);
    EXPECT_EQ(scene->activeBeetle, nullptr);
    EXPECT_EQ(scene->beetlesLeft, 1);
    const std::vector<int> said = speeches();
    EXPECT_EQ(said, std::vector<int>({13564, 13655, 13658}));
    const std::vector<int> sounds = loggedSounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), 13432), sounds.end()) << "the sound of three flowers left";
    // Under the eaten flower play goes on.
    turns(30);
    // Earlier moves turned tiles, so the board is laid face down again to keep every step legal
    // for blue.
    flipAll(*scene->tiles);
    TVR2Beetle* blue = placed(3, 2, 13, 1);
    scene->moveBeetle(blue, 13, 0);
    ASSERT_TRUE(settle());
    // Under a flower that is already eaten the top row is an ordinary cell: there is no walk, and
    // the beetle stays active.
    ASSERT_EQ(scene->activeBeetle, blue) << "under an eaten flower the beetle stays";
    ASSERT_EQ(blue->row, 0);
    turns(30);
    flipAll(*scene->tiles);
    blue->placeOnCell(12, 1);
    scene->previousCol = scene->previousRow = -1;
    scene->moveBeetle(blue, 12, 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(scene->activeBeetle, blue) << "flower 2 is eaten: column 12 leads there too";
}

TEST_F(BeetlePlayTest, TheWalkFromColumnTwelveGoesStraightUp) {
    dealt(4, 1);
    TVR2Beetle* red = placed(2, 2, 12, 1);
    scene->moveBeetle(red, 12, 0);
    ASSERT_TRUE(turnsUntil([&] { return dynamic_cast<NoninterruptibleAction*>(scene->action) != nullptr; }, 500));
    // One action fewer than from column 13, as the walk along the top row falls away: comment, up,
    // eat.
    EXPECT_EQ(queued(dynamic_cast<NoninterruptibleAction*>(scene->action)), 3);
    // Leaving in the middle of the walk.
    turns(4);
    scene.reset();
    turns(10);
}

TEST_F(BeetlePlayTest, TheLastFlowerWinsTheArea) {
    // Flower 0 eaten, the board face down, the two beetles waiting.
    areaBlock(1) = savedBlock(1, true);
    // Area 2 has two flowers, so marking one in the saved block leaves a single flower to win
    // with.
    areaBlock(1).flowerEaten[0] = 1;
    build(2, 1);
    ASSERT_TRUE(skip());
    EXPECT_EQ(scene->flowersLeft, 1);
    EXPECT_TRUE(scene->flowers[0]->eaten);
    // The phase is set by hand, so that the step below counts as play.
    scene->phase = TVR2Scene::kPlaying;
    TVR2Beetle* red = placed(2, 1, 8, 1);
    startLog();
    scene->moveBeetle(red, 8, 0);
    ASSERT_TRUE(settle());
    const std::vector<int> said = speeches();
    ASSERT_GE(said.size(), 2u);
    // The first speech is a comment drawn at random, so the test checks from the second one on.
    EXPECT_EQ(said[1], 13657) << "after the walk's comment";
    EXPECT_FALSE(scene->tiles->touchy) << "the board takes no more presses";
    EXPECT_TRUE(scene->stairs->lowered);
    // Nobody moved the blue beetle; the win itself clears the waiting row.
    EXPECT_EQ(scene->beetlesLeft, 0) << "the waiting beetle left with the win";
    const std::vector<int> sounds = loggedSounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 13427), 1) << "one leave sound";
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 13438), 1) << "the solved picture's sound";
    EXPECT_EQ(scene->phase, TVR2Scene::kSolvedNow);
    EXPECT_EQ(scene->stairsPending(), 0);
    scene.reset();
    // The marks reach the block only when the scene is destroyed, so they are read after the
    // reset.
    EXPECT_EQ(areaBlock(1).armsDown, 1);
    EXPECT_EQ(areaBlock(1).everSolved, 1);
    EXPECT_EQ(areaBlock(1).wallInProgress, 1);
}

TEST_F(BeetlePlayTest, APracticeWinSaysItsLineAndClimbsOut) {
    // Set before the scene is built, as the scene takes the practice mode over at its start.
    playerDB->practice = 1;
    dealt(1, 1);
    TVR2Beetle* red = placed(2, 6, 6, 1);
    startLog();
    scene->moveBeetle(red, 6, 0);
    ASSERT_TRUE(settle());
    const std::vector<int> said = speeches();
    // A random comment, then 13654 and 13726. Area 1 has one flower, so the first one eaten wins.
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[1], 13654);
    EXPECT_EQ(said[2], 13726);
    EXPECT_EQ(scene->phase, TVR2Scene::kSolvedNow);
    const std::vector<int> sounds = loggedSounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 13438), 0) << "no solved picture in practice";
}

// A refused tool gives 0, plays 13419 and one explaining speech, and leaves the phase as it was.
// Tool 5 is the right one for area 1, so the first three rows are refused for the state of the
// game and the last two for the tool.
TEST_F(BeetlePlayTest, TheToolAnswers) {
    const struct {
        const char* what;
        int phase;
        bool dealtFirst;
        int tool;
        int speech;
    } cases[] = {
        {"solved now", TVR2Scene::kSolvedNow, false, 5, 13562},
        {"solved before", TVR2Scene::kSolvedBefore, false, 5, 13562},
        {"beetles left", TVR2Scene::kPlaying, true, 5, 13504},
        {"another area's beetle tool", TVR2Scene::kToolOffered, false, 7, 13503},
        {"not a beetle tool", TVR2Scene::kToolOffered, false, 12, 13729},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&areaBlock(0), 0, sizeof(BeetleAreaBlock));
        build(1, 1);
        ASSERT_TRUE(settle());
        if (c.dealtFirst) deal();
        // The phase is set after settle(), because the introduction would otherwise still move it
        // on.
        scene->phase = c.phase;
        startLog();
        EXPECT_EQ(scene->acceptTool(c.tool, QXRect{600, 0, 610, 10}), 0);
        ASSERT_TRUE(settle());
        const std::vector<int> sounds = loggedSounds();
        // The list must have exactly two entries, so an additional speech fails the row as well.
        ASSERT_EQ(sounds.size(), 2u);
        EXPECT_EQ(sounds[0], 13419);
        EXPECT_EQ(sounds[1], c.speech);
        EXPECT_EQ(scene->phase, c.phase);
        scene.reset();
        closeGameLog();
    }
}

TEST_F(BeetlePlayTest, TheRightToolDealsAndTheSpitEndsInTheRuleExplanationOnce) {
    build(1, 1);
    ASSERT_TRUE(settle());
    scene->phase = TVR2Scene::kToolOffered;
    const std::string options = "outputtvr2beetlescrambleorder D:\\order.txt\r\n";
    applyDbgParms(options.data(), int64_t(options.size()));
    platform::queueRandom(0);  // the shuffle: 0 % 2 exchanges the two places
    // 1 means the tool was accepted; the deal, the order file and the phase are all done before
    // the call returns.
    ASSERT_EQ(scene->acceptTool(5, QXRect{600, 0, 610, 10}), 1);
    std::ifstream order(host("order.txt"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(order)), {}), "1 blue 2\r\n0 red 3\r\n")
        << "per place: the data-set position, colour and number";
    EXPECT_EQ(scene->phase, TVR2Scene::kPlaying);
    // order[position] gives the place. The exchanged pair puts red, position 0, into place 1 and
    // blue, position 1, into place 0.
    EXPECT_EQ(std::vector<int>(scene->order, scene->order + 2), std::vector<int>({1, 0}));
    EXPECT_EQ(scene->beetlesLeft, 2);
    ASSERT_NE(scene->beetles[1], nullptr);
    EXPECT_EQ(scene->beetles[1]->colour, 2) << "the data set's first beetle, red, in place 1";
    // Two beetles stand 63 apart as well: 296 for place 0 and 359 for place 1.
    EXPECT_EQ(scene->beetles[1]->picture->rect.left, 359);
    EXPECT_EQ(scene->beetles[0]->picture->rect.left, 296);
    EXPECT_TRUE(scene->waitingRowCover->visible);
    EXPECT_EQ(scene->explainRulesPending, 0);
    // The beetles exist at once, but dragging is allowed only after the animation, so a move
    // cannot start in the middle of it.
    EXPECT_FALSE(scene->beetles[0]->picture->isMovable()) << "not before the spit ends";
    ASSERT_TRUE(settle());
    EXPECT_TRUE(scene->beetles[0]->picture->isMovable());
    EXPECT_TRUE(scene->beetles[1]->picture->isMovable());
}

TEST_F(BeetlePlayTest, BoardClicksOutsidePlaySpeakAndInPlayMoveTheBeetle) {
    build(1, 1);
    ASSERT_TRUE(settle());
    startLog();
    // Setting the phase by hand lets one scene answer for several; each click settles before the
    // next so that none interrupts the speech before it.
    scene->phase = TVR2Scene::kToolOffered;
    scene->tileClicked(6, 5);
    ASSERT_TRUE(settle());
    scene->tileClicked(6, 5);
    ASSERT_TRUE(settle());
    scene->phase = TVR2Scene::kToolMissing;
    scene->tileClicked(6, 5);
    ASSERT_TRUE(settle());
    scene->tileClicked(6, 5);
    ASSERT_TRUE(settle());
    scene->phase = TVR2Scene::kSolvedNow;
    scene->tileClicked(6, 5);
    ASSERT_TRUE(settle());
    // The clicks of the three phases are checked here as one list, so their order counts too.
    EXPECT_EQ(speeches(), std::vector<int>({13552, 13512, 13553, 13716}));
    std::memset(&areaBlock(0), 0, sizeof(BeetleAreaBlock));
    scene.reset();
    closeGameLog();
    dealt(1, 1);
    TVR2Beetle* red = beetleOf(2);
    scene->moveBeetle(red, 6, 11);
    ASSERT_TRUE(skip());
    // During play a click on a neighbouring tile does what dragging the beetle there would do.
    scene->tileClicked(6, 10);
    ASSERT_TRUE(settle());
    EXPECT_EQ(red->row, 10);
    // The area is not won, so its stairs are still to be lowered; after a win this gives 0.
    EXPECT_EQ(scene->stairsPending(), 1);
}

TEST_F(BeetlePlayTest, CtrlQIsPassedOnOnlyAfterAnAcceptedInterruption) {
    build(1, 1);
    ASSERT_NE(scene->action, nullptr);  // the cascade refuses
    // 0x11 is 17, the control code of Q, the 17th letter. The cascade refuses the interruption, so
    // no dialog may open.
    key(0x11);
    EXPECT_TRUE(platform::dialog::log().empty());
    ASSERT_TRUE(settle());
    // The answer has to be queued before the key, as the dialog opens inside the key's handling.
    platform::dialog::queueAnswer(146, 2);
    key(0x11);
    EXPECT_EQ(platform::dialog::log().size(), 1u);
}

// Counts each exit event apart, so a test can tell which one fired and how often.
struct Leaving {
    int forward = 0, back = 0, practice = 0;
    void forwardFired() { ++forward; }
    void backFired() { ++back; }
    void practiceFired() { ++practice; }
};

TEST_F(BeetlePlayTest, TheExitsSetThePriorSceneAndFireTheirEvents) {
    Leaving fired;
    const QXLinkToObj<Leaving> forward(&fired, &Leaving::forwardFired), back(&fired, &Leaving::backFired),
        practice(&fired, &Leaving::practiceFired);
    build(3, 1);
    ASSERT_TRUE(settle());
    QXScriptableObject::setClass(scene.get(), "TVR2Scene");
    scene->bindEvent("goForward", &forward, nullptr);
    scene->bindEvent("goBack", &back, nullptr);
    scene->bindEvent("gotoPracticeMap", &practice, nullptr);
    scene->exitBack();
    // Area 3 has id 13400 + 2 = 13402; the next scene can read from it where the player came from.
    EXPECT_EQ(gWorldMem->priorScene, 13402);
    EXPECT_EQ(fired.back, 1);
    EXPECT_EQ(gameWindow->updateEnabled, 1);
    scene->exitForward();
    EXPECT_EQ(fired.forward, 1);
    EXPECT_EQ(gameWindow->updateEnabled, 0) << "the black picture stays";
    // In practice the same forward exit fires gotoPracticeMap instead, so the forward count stays
    // at 1.
    scene->practising = 1;
    scene->exitForward();
    EXPECT_EQ(fired.practice, 1);
    EXPECT_EQ(fired.forward, 1);
    // The forward exit left window updates switched off; they are put back for whatever runs next.
    gameWindow->updateEnabled = 1;
    // The destructor's interruption fires no exit.
    scene->practising = 0;
    // This action does not finish at once, so exitForward is still pending when the scene is
    // deleted. The destructor ends the action but must not run what was to follow.
    scene->runWith(new actiontest::TestAction("later", actiontest::TestAction::kLater, 1), &TVR2Scene::exitForward);
    scene.reset();
    EXPECT_EQ(fired.forward, 1);
}

TEST_F(BeetlePlayTest, DeletingTheSceneDuringANoninterruptibleClimb) {
    dealt(1, 1);
    scene->moveBeetle(beetleOf(2), 6, 11);
    turns(2);
    // A climb of the three characters that may not be cut short, as the
    // exits run it, with a beetle walking.
    auto* together = new CompositeAction(1);
    together->add(new CharacterAnimAction(scene->toolkitCharacter, 13482));
    together->add(new CharacterAnimAction(scene->radioCharacter, 13483));
    together->add(new BugMoveAction(scene->activeBeetle, 6, 10));
    // The entry started above is still running; it must be ended before runWith() takes the next
    // action.
    ASSERT_TRUE(scene->interruptAction());
    scene->runWith(new NoninterruptibleAction(together), &TVR2Scene::exitForward);
    turns(3);
    EXPECT_EQ(scene->interruptAction(), 0);
    // interruptAction() has just refused, yet the destructor has to get rid of the action all the
    // same.
    scene.reset();
    turns(10);
}

TEST_F(BeetlePlayTest, DeletingTheSceneDuringTheClimbOut) {
    // The first and the last area are tried.
    for (int area : {1, 5}) {
        std::memset(&areaBlock(area - 1), 0, sizeof(BeetleAreaBlock));
        build(int16_t(area), 1);
        ASSERT_TRUE(skip());
        scene->phase = TVR2Scene::kSolvedNow;
        // In a solved phase a hit on the top strip starts the climb out.
        scene->topStripHit();
        ASSERT_NE(scene->action, nullptr);
        turns(3);
        EXPECT_EQ(scene->interruptAction(), 0) << "the climb may not be cut short";
        scene.reset();
        turns(10);
    }
}

TEST_F(BeetlePlayTest, TheFirstGrabOfAreaOneIsExplainedOncePerScene) {
    for (int level : {1, 3}) {
        SCOPED_TRACE(level);
        setLevel(int16_t(level));
        // The run-wide flags outlive a scene, so they are cleared before each level.
        TVR2Scene::resetRunFlags();
        dealt(1, 1);
        startLog();
        TVR2Beetle* red = beetleOf(2);
        scene->moveBeetle(red, 6, 11);  // face down: legal, with legal neighbours
        ASSERT_TRUE(settle());
        // The explanation ends with the rule of the level: 13612 at level 3, 13611 at level 1.
        EXPECT_EQ(speeches(), std::vector<int>({13610, level == 3 ? 13612 : 13611}));
        // Red lost on a tile it cannot take; then blue enters: an
        // encouragement drawn before the landing sound.
        setCell(5, 11, level == 3 ? 2 : 3, level == 3 ? 2 : 3);
        scene->moveBeetle(red, 5, 11);
        ASSERT_TRUE(skip());
        ASSERT_EQ(scene->activeBeetle, nullptr);
        closeGameLog();
        startLog();
        // Queued just before the entry, so that the draw for the encouragement takes it and gives
        // 13613.
        platform::queueRandom(1);
        scene->moveBeetle(beetleOf(3), 7, 11);
        ASSERT_TRUE(settle());
        EXPECT_EQ(speeches(), std::vector<int>({13613}));
        scene.reset();
        closeGameLog();
    }
}

}  // namespace
