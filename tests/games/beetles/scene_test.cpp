#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "games/beetles/beetle_scene_fixture.h"
#include "games/beetles/tvr2actions.h"
#include "games/beetles/tvr2plindo.h"
#include "games/beetles/tvr2play.h"
#include "objects/rchotspot.h"
#include "objects/rtext.h"

namespace {

using namespace beetletest;

// Every tile of the board face down: any step is legal until a test lays
// out its own cells.
void flipAll(TVR2Tiles& t) {
    for (TVR2Cell& c : t.cells)
        if (c.number >= 0) c.flipped = 1;
}

TEST_F(BeetleSceneTest, BuildsAFreshAreaWithADrawnVisitAndTheCascade) {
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
    EXPECT_EQ(gWorldMem->currentScene, 13400);
    // The cascade may not be cut short.
    ASSERT_NE(scene->action, nullptr);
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
        const size_t before = boxes().size();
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

// A scene of area 0 after the cascade with the two beetles dealt (red 3 and
// blue 2 of visit 1), every tile face down.
class BeetlePlayTest : public BeetleSceneTest {
protected:
    void dealt(int16_t area = 1, int visit = 1) {
        // A fresh board: the last scene's save is forgotten.
        std::memset(&areaBlock(area - 1), 0, sizeof(BeetleAreaBlock));
        build(area, visit);
        ASSERT_TRUE(settle());
        flipAll(*scene->tiles);
        deal();
        ASSERT_TRUE(skip());
    }
    // The dealt beetle of that colour (0 purple .. 4 gold).
    TVR2Beetle* beetleOf(int colour) {
        for (TVR2Beetle* b : scene->beetles)
            if (b && b->colour == colour) return b;
        return nullptr;
    }
    // The red 3 beetle entered on (6, 11) (face down, legal at every
    // level), which then shows a blue 3 tile.
    TVR2Beetle* redOnBoard() {
        TVR2Beetle* red = beetleOf(2);
        scene->moveBeetle(red, 6, 11);
        EXPECT_EQ(scene->activeBeetle, red);
        EXPECT_TRUE(skip());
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
        TVR2Scene::resetRunFlags();
        setLevel(int16_t(c.level));
        dealt(1, 1);
        TVR2Beetle* red = redOnBoard();
        ASSERT_NE(red, nullptr);
        setCell(5, 11, c.colour, c.number, c.flipped);
        startLog();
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
            EXPECT_EQ(scene->beetlesLeft, 1);
            const std::vector<int> lost = c.level == 3 ? std::vector<int>{13530, 13623, 13631, 13579, 13580}
                                                       : std::vector<int>{13530, 13623, 13624, 13579, 13580};
            EXPECT_EQ(speeches(), lost);
        }
        scene.reset();
        closeGameLog();
    }
}

TEST_F(BeetlePlayTest, AFlippedCellIsLegalUnlessItIsThePreviousOne) {
    for (int level : {1, 3}) {
        setLevel(int16_t(level));
        dealt(1, 1);
        TVR2Beetle* red = redOnBoard();
        scene->moveBeetle(red, 6, 10);  // face down: up
        ASSERT_TRUE(settle());
        ASSERT_EQ(red->row, 10);
        EXPECT_EQ(scene->canStep(6, 11), 0) << "the previous cell";
        EXPECT_EQ(scene->canStep(5, 10), 1);
        startLog();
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
    setCell(5, 11, 3, 3);  // blue 4
    scene->moveBeetle(red, 5, 11);
    ASSERT_TRUE(settle());
    EXPECT_EQ(speeches(), std::vector<int>({13530, 13623, 13624, 13579, 13580}));
    EXPECT_EQ(TVR2Scene::lostSpeechHeard, 1);
    // The second lost beetle of the scene.
    TVR2Beetle* blue = beetleOf(3);
    setCell(7, 11, 0, 1);  // purple 2
    scene->moveBeetle(blue, 7, 11);
    ASSERT_TRUE(skip());
    setCell(8, 11, 4, 4);  // gold 5
    closeGameLog();
    startLog();
    scene->moveBeetle(blue, 8, 11);
    ASSERT_TRUE(settle());
    EXPECT_EQ(speeches(), std::vector<int>({13625, 13626}));
    EXPECT_EQ(scene->lostCount, 2);
    EXPECT_EQ(scene->beetlesLeft, 0);
}

TEST_F(BeetlePlayTest, EntryOnlyOnALegalBottomRowCell) {
    dealt(1, 1);
    TVR2Beetle* red = beetleOf(2);
    startLog();
    scene->moveBeetle(red, 6, 10);  // not the bottom row
    ASSERT_TRUE(settle());
    setCell(6, 11, 3, 3);  // blue 4: illegal
    scene->moveBeetle(red, 6, 11);
    ASSERT_TRUE(settle());
    EXPECT_EQ(speeches(), std::vector<int>({13648, 13618, 13619}));
    EXPECT_EQ(scene->activeBeetle, nullptr);
    EXPECT_EQ(red->column, -1) << "it stays on the waiting row";
    // Entered: the first grab of area 0 is explained once per scene.
    setCell(6, 11, 2, 0);
    scene->moveBeetle(red, 6, 11);
    EXPECT_EQ(scene->activeBeetle, red);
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
    for (int left : {2, 1}) {
        dealt(1, 1);
        if (left == 1) {
            // The blue beetle lost first: one beetle is left.
            TVR2Beetle* blue = beetleOf(3);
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
        scene->firstGrabSpoken = 1;
        startLog();
        const uint32_t start = platform::milliseconds();
        scene->moveBeetle(beetleOf(2), 5, 11);
        ASSERT_TRUE(turnsUntil([&] { return !speeches().empty(); }, 1000));
        EXPECT_GE(platform::milliseconds() - start, 3000u);
        ASSERT_TRUE(settle());
        const std::vector<int> closing = left == 1 ? std::vector<int>{13641, 13644} : std::vector<int>{13641, 13642, 13643};
        EXPECT_EQ(speeches(), closing);
        EXPECT_EQ(scene->activeBeetle, nullptr);
        EXPECT_EQ(scene->noMoveSpeechIndex, 1);
        scene.reset();
        closeGameLog();
    }
}

}  // namespace
