/*
 * Checks how a puzzle stores its data sets and how play picks one. Script calls fill a set found
 * or added by its number; play then draws a number from a bag kept per scene number in the static
 * RPuzzle::trackers, so that a set does not return before the others have come. The trackers
 * outlive both puzzle and scene object, which is why the fixture clears them around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "puzzle_fixture.h"
#include "runtime/gamemain.h"

namespace puzzletest {
namespace {

class PuzzleDataTest : public PuzzleFixture {
protected:
    // A puzzle with data sets of the given numbers and no objects.
    RPuzzle* puzzleWithSets(std::initializer_list<int32_t> ids) {
        RPuzzle* p = puzzle();
        // The first call with a new number adds the set. The reward is 500 plus that number, so
        // reading rewardAnim tells which set was drawn: 503 means set 3.
        for (int32_t id : ids) call(p, "setRewardAnim", {n(500 + id).c_str(), n(id).c_str()});
        return p;
    }
    // Gives the number of the set drawn by each play, or -1 where a play left no current set.
    static std::vector<int32_t> plays(RPuzzle* p, int count) {
        std::vector<int32_t> drawn;
        for (int i = 0; i < count; ++i) {
            call(p, "play");
            drawn.push_back(p->currentDataSet ? p->currentDataSet->id : -1);
        }
        return drawn;
    }
    // The order within a bag is not fixed, so tests compare sorted copies.
    static std::vector<int32_t> sorted(std::vector<int32_t> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(PuzzleDataTest, EachOfThreeSetsComesOnceBeforeAnyComesBack) {
    NumberedScene scene(2800);
    RPuzzle* p = puzzleWithSets({1, 2, 3});
    const auto drawn = plays(p, 6);
    // Checking the draws in threes is what catches an early return: 2, 1, 2 would fail here.
    EXPECT_EQ(sorted({drawn[0], drawn[1], drawn[2]}), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(sorted({drawn[3], drawn[4], drawn[5]}), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(get(p, "rewardAnim"), n(500 + drawn[5]));
}

TEST_F(PuzzleDataTest, AFourthSetRenewsTheBag) {
    NumberedScene scene(2800);
    RPuzzle* p = puzzleWithSets({1, 2, 3});
    plays(p, 1);
    call(p, "setRewardAnim", {"504", "4"});
    // One number was already used up, so four plays can give 1 to 4 once each only if the added
    // set started a fresh bag.
    const auto drawn = plays(p, 4);
    EXPECT_EQ(sorted(drawn), (std::vector<int32_t>{1, 2, 3, 4}));
    ASSERT_EQ(RPuzzle::trackers.size(), 1u);
    EXPECT_EQ(RPuzzle::trackers[0]->dataSetCount, 4);
}

TEST_F(PuzzleDataTest, SetsNumberedFromZeroNeverDrawZeroAndMissOnThree) {
    NumberedScene scene(2800);
    RPuzzle* p = puzzleWithSets({0, 1, 2});
    // Numbers are drawn from 1 to the count of sets, whatever the sets are called. Sets 0, 1 and 2
    // therefore give draws of 1, 2 and 3, and 3 finds no set.
    const auto drawn = plays(p, 3);
    EXPECT_EQ(sorted(drawn), (std::vector<int32_t>{-1, 1, 2}));
    EXPECT_TRUE(boxShown("RPuzzle: no data set numbered 3."));
    // The last play decides: 0 after the miss, otherwise 501 or 502.
    EXPECT_EQ(get(p, "rewardAnim"), drawn[2] < 0 ? "0" : n(500 + drawn[2]));
}

TEST_F(PuzzleDataTest, TwoScenesKeepTheirOwnBags) {
    auto* scene = new NumberedScene(10);
    RPuzzle* p = puzzleWithSets({1, 2, 3});
    const auto first = plays(p, 2);
    delete scene;
    scene = new NumberedScene(20);
    const auto other = plays(p, 3);
    EXPECT_EQ(sorted(other), (std::vector<int32_t>{1, 2, 3}));
    delete scene;
    // Back in the first scene, later in the run: its bag goes on.
    delete p;
    scene = new NumberedScene(10);
    RPuzzle* again = puzzleWithSets({1, 2, 3});
    // The set count is still three, so the bag of scene 10 is not renewed and holds one number:
    // after 1 and 3 it must be 2.
    const int32_t third = plays(again, 1)[0];
    EXPECT_EQ(sorted({first[0], first[1], third}), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(RPuzzle::trackers.size(), 2u);
    delete scene;
}

TEST_F(PuzzleDataTest, WithoutAScriptedSceneNothingIsDrawn) {
    RPuzzle* p = puzzleWithSets({1});
    call(p, "play");
    EXPECT_EQ(p->currentDataSet, nullptr);
    EXPECT_TRUE(boxShown("RPuzzle: no scripted scene to draw a data set for."));
    EXPECT_TRUE(RPuzzle::trackers.empty());
    EXPECT_EQ(get(p, "rewardAnim"), "0");
}

TEST_F(PuzzleDataTest, NoSetAtAllDrawsNothingAndSaysSoOnce) {
    NumberedScene scene(2800);
    RPuzzle* p = puzzle();
    EXPECT_EQ(get(p, "rewardAnim"), "0");
    call(p, "play");
    EXPECT_EQ(p->currentDataSet, nullptr);
    EXPECT_EQ(boxes(), (std::vector<std::string>{"RPuzzle: no data set numbered 0."}));
}

TEST_F(PuzzleDataTest, SetAnswerTwiceUsesTheSecondAndMissingWordsReadEmpty) {
    NumberedScene scene(2800);
    RAnswer* a1 = piece(1, kTile, 2, 40);
    RAnswer* a2 = piece(2, kTile, 14, 40);
    RPuzzle* p = puzzle();
    call(p, "setAnswer", {"1", "x", "um", "y", "dois"});
    // One word short on purpose: piece 2 gets an empty text, not the "dois" of the first call.
    call(p, "setAnswer", {"1", "a", "uva", "b"});
    call(p, "setContainer", {"1"});
    call(p, "play");
    ASSERT_NE(p->currentDataSet, nullptr);
    EXPECT_EQ(a1->letter(), 'a');
    EXPECT_STREQ(a1->text(), "uva");
    EXPECT_EQ(a2->letter(), 'b');
    EXPECT_STREQ(a2->text(), "");
    const AnswerEntry* e = p->currentDataSet->findAnswer(2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text, "");
    // Two calls for two pieces leave four entries; the older ones stay listed and the lookup
    // passes them over.
    EXPECT_EQ(p->currentDataSet->answers.size(), 4u);
}

TEST_F(PuzzleDataTest, SetAnswerBeforeAnyPieceReadsOnlyTheSetsNumber) {
    RPuzzle* p = puzzle();
    // Letters and texts are read once per existing piece, so with none the words after 7 are
    // ignored.
    call(p, "setAnswer", {"7", "a", "uva"});
    ASSERT_EQ(p->dataSets.size(), 1u);
    EXPECT_EQ(p->dataSets[0]->id, 7);
    EXPECT_TRUE(p->dataSets[0]->answers.empty());
}

TEST_F(PuzzleDataTest, EntriesOfEveryKindAreReadPerObject) {
    piece(1, 0, 0, 40);
    target(1, QXRect{0, 0, 9, 9});
    target(2, QXRect{10, 0, 19, 9});
    cluePicture(1, 0, 20);
    RPuzzle* p = puzzle();
    call(p, "setAnswer", {"2", "p", "101"});
    call(p, "setContainer", {"2", "p", "q"});
    // This call names the text's id itself, so it adds an entry although no text object was made.
    call(p, "setPuzzleText", {"2", "1", "Arraste a palavra"});
    call(p, "setPuzzleGraphic", {"2", "131"});
    set(p, "rewardAnim", "77", {"2"});
    DSEntry* d = p->findOrAddDataSet(2);
    // All five calls named set 2 and share one set; the lookup above added none.
    ASSERT_EQ(p->dataSets.size(), 1u);
    EXPECT_EQ(d->findContainer(2)->letter, 'q');
    EXPECT_EQ(d->findText(1)->text, "Arraste a palavra");
    EXPECT_EQ(d->findGraphic(1)->resourceId, 131);
    EXPECT_EQ(d->findAnswer(1)->text, "101");
    EXPECT_EQ(d->rewardAnim, 77);
    EXPECT_EQ(d->findText(2), nullptr);
}

TEST_F(PuzzleDataTest, TheTrackersGoThroughTheGamesShutDownHook) {
    NumberedScene scene(2800);
    RPuzzle* p = puzzleWithSets({1});
    plays(p, 1);
    ASSERT_FALSE(RPuzzle::trackers.empty());
    // The hook is a function pointer called on the next line, so a null one must stop the test
    // here.
    ASSERT_NE(gameServices.clearPuzzleTrackers, nullptr);
    gameServices.clearPuzzleTrackers();
    EXPECT_TRUE(RPuzzle::trackers.empty());
}

}  // namespace
}  // namespace puzzletest
