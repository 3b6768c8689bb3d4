/*
 * Runs the script actions that start a puzzle or hide parts of it, through an action queue or by
 * calling start and halt directly, and checks their effect on the scene objects. The set-up plays
 * a puzzle and drops one of its two pieces in the target, so a test can tell placed pieces from
 * those at home. Actions made without an object name work on RPuzzle::current and only complete
 * when there is none. Completion is read by counting "finished" events.
 */
#include <gtest/gtest.h>

#include "actions/actionqueue.h"
#include "actions/test_actions.h"
#include "objects/rtext.h"
#include "puzzle/puzzleactions.h"
#include "puzzle_fixture.h"

namespace puzzletest {
namespace {

// Two pieces (the first placed in the one target), two texts, two pictures
// (one hidden on solve) and a played puzzle.
class PuzzleActionTest : public PuzzleFixture {
protected:
    void SetUp() override {
        PuzzleFixture::SetUp();
        // Has to stand before the play call below: a play with no current scene draws no data set.
        scene = new NumberedScene(2800);
        placed = piece(1, kTile, 2, 40);
        // The helper builds the name from the id and the count of pieces so far, so this one is
        // answer2_1, the name later tests pass to their actions.
        home = piece(2, kTile, 20, 40);
        box = target(1, QXRect{0, 0, 14, 10});
        clueText(1, QXRect{0, 20, 30, 30});
        clueText(2, QXRect{32, 20, 62, 30});
        first = cluePicture(1, 40, 0, 2, 0);
        second = cluePicture(2, 50, 0, 2, 1);
        p = puzzle();
        // Pieces, target and pictures are made first because these calls read one entry per
        // existing object: here a and uva for piece 1, b and kiwi for piece 2.
        call(p, "setAnswer", {"1", "a", "uva", "b", "kiwi"});
        call(p, "setContainer", {"1", "z"});
        call(p, "setPuzzleText", {"1", "1", "Arraste"});
        call(p, "setPuzzleText", {"1", "2", "frutas"});
        call(p, "setPuzzleGraphic", {"1", "130", "131"});
        call(p, "play");
        // The tile's corner goes from 2,40 to 3,2, so its 8 x 6 area lies wholly inside the 14 x
        // 10 target.
        dragPiece(placed, 3, 2);
    }
    void TearDown() override {
        // The heap is cleared while the scene still stands, as the scene's destructor resets
        // gCurrentScene.
        theHeap.clear();
        delete scene;
        PuzzleFixture::TearDown();
    }
    // An empty list also gives true, so the result means something only because the set-up makes
    // two texts.
    static bool textsShown() {
        for (auto* e = RPuzzleText::all.head; e; e = e->next)
            if (!e->item->textObject->isVisible()) return false;
        return true;
    }

    NumberedScene* scene = nullptr;
    RAnswer* placed = nullptr;
    RAnswer* home = nullptr;
    RContainer* box = nullptr;
    RPuzzleGraphic* first = nullptr;
    RPuzzleGraphic* second = nullptr;
    RPuzzle* p = nullptr;
};

TEST_F(PuzzleActionTest, APuzzleActionStartsThePuzzleAndTheQueueGoesStraightOn) {
    ASSERT_EQ(placed->containerId, 1);
    // Blanks the letter so that only a new deal can bring the a back.
    placed->setLetter(0);
    ActionQueue queue(1);
    auto* next = new actiontest::TestAction("speech");
    queue.addToBack(new PuzzleAction);
    queue.addToBack(next);
    queue.start();
    EXPECT_EQ(placed->letter(), 'a');  // dealt again
    EXPECT_EQ(next->starts, 1);
    next->completeNow();
    EXPECT_FALSE(queue.hasWork());
}

TEST_F(PuzzleActionTest, HaltOfAPuzzleActionPlaysAndReportsButHideAnswerOnlyHides) {
    auto* play = make("playStep", "PuzzleAction");
    auto* hide = make("hideStep", "HideAnswerAction");
    objtest::EventCount played(play, "finished");
    objtest::EventCount hidden(hide, "finished");
    placed->setLetter(0);
    call(play, "halt");
    EXPECT_EQ(played.count, 1);
    EXPECT_EQ(placed->letter(), 'a');
    call(hide, "halt");
    EXPECT_EQ(hidden.count, 0);
    // The play made by halt left this piece in its target; a piece at home would have kept its
    // tile.
    EXPECT_FALSE(placed->tile->isVisible());
    EXPECT_TRUE(home->tile->isVisible());  // at home: stays
    call(hide, "start");
    EXPECT_EQ(hidden.count, 1);
}

TEST_F(PuzzleActionTest, HideAnswerTextHidesEveryPiecesTextPlacedOrNot) {
    auto* hide = make("hideTexts", "HideAnswerTextAction");
    objtest::EventCount done(hide, "finished");
    call(hide, "start");
    EXPECT_EQ(done.count, 1);
    EXPECT_FALSE(placed->textObject->isVisible());
    EXPECT_FALSE(home->textObject->isVisible());
    EXPECT_TRUE(home->tile->isVisible());
}

TEST_F(PuzzleActionTest, PuzzleTextsAndPicturesAreHiddenOnRequest) {
    auto* texts = make("hideClues", "HidePuzzleTextAction");
    call(texts, "halt");
    EXPECT_FALSE(textsShown());
    auto* hideOne = make("hideOne", "HidePuzzleGraphicAction", {"picture1_0"});
    ASSERT_NE(hideOne, nullptr);
    call(hideOne, "start");
    EXPECT_FALSE(first->picture->isVisible());
    EXPECT_TRUE(second->picture->isVisible());
    auto* all = make("hideAll", "HideAllPGAction");
    objtest::EventCount done(all, "finished");
    call(all, "start");
    EXPECT_EQ(done.count, 1);
    EXPECT_FALSE(second->picture->isVisible());  // whatever its hide-on-solve flag
}

TEST_F(PuzzleActionTest, AHidePictureActionNeedsAPicture) {
    // An unknown name is refused here as well as an object of another class, one box for each,
    // whereas AnimateAnswerAction accepts an unknown name.
    EXPECT_EQ(make("noPicture", "HidePuzzleGraphicAction", {"nothing"}), nullptr);
    EXPECT_EQ(make("wrongKind", "HidePuzzleGraphicAction", {"puzzle"}), nullptr);
    EXPECT_EQ(boxes(), (std::vector<std::string>(2, "Invalid RPuzzleGraphic sent to HidePuzzleGraphicAction.")));
}

TEST_F(PuzzleActionTest, AnimateAnswerFinishesAfterTheTilesEndNeverInsideStart) {
    auto* animate = make("animate", "AnimateAnswerAction", {"answer2_1"});
    ASSERT_NE(animate, nullptr);
    objtest::EventCount done(animate, "finished");
    turns(5);  // the tile stands at its first pause
    // Two pictures and a second pause are still ahead of the tile, so the end cannot come within
    // this call.
    call(animate, "start");
    EXPECT_EQ(done.count, 0);
    // While the action waits, the tile holds a link to it. Completion, halt and deletion each have
    // to clear that link, or the tile would report to an action that is done or gone.
    ASSERT_NE(home->tile->pauseLink, nullptr);
    EXPECT_TRUE(turnsUntil([&] { return done.count == 1; }, 100));
    EXPECT_EQ(home->tile->pauseLink, nullptr);  // taken back at completion
    turns(30);
    EXPECT_EQ(done.count, 1);
}

TEST_F(PuzzleActionTest, AnimateAnswerTakesItsLinkBackOnHaltAndWhenDropped) {
    auto* animate = make("animate", "AnimateAnswerAction", {"answer2_1"});
    objtest::EventCount done(animate, "finished");
    call(animate, "start");
    call(animate, "halt");
    EXPECT_EQ(home->tile->pauseLink, nullptr);
    turns(40);
    EXPECT_EQ(done.count, 0);
    call(animate, "start");
    ASSERT_NE(home->tile->pauseLink, nullptr);
    // Started again without a halt, so here the destructor itself has to take the link back.
    delete animate;
    EXPECT_EQ(home->tile->pauseLink, nullptr);
    turns(40);  // the tile reaches its end with nobody to tell
}

TEST_F(PuzzleActionTest, AnimateAnswerRefusesAVariableOfAnotherClass) {
    EXPECT_EQ(make("animateTarget", "AnimateAnswerAction", {"target1_0"}), nullptr);
    EXPECT_TRUE(boxShown("Invalid RAnswer sent to AnimateAnswerAction."));
    // No object named: the action has no piece and completes at once.
    auto* empty = make("animateNothing", "AnimateAnswerAction", {"nobody"});
    ASSERT_NE(empty, nullptr);
    objtest::EventCount done(empty, "finished");
    call(empty, "start");
    EXPECT_EQ(done.count, 1);
}

TEST_F(PuzzleActionTest, WithNoCurrentPuzzleTheActionsOnlyComplete) {
    // Only the puzzle goes; pieces, texts and pictures live on, so the checks after the loop would
    // show anything hidden by mistake.
    delete p;
    p = nullptr;
    ASSERT_EQ(RPuzzle::current, nullptr);
    for (const char* cls : {"PuzzleAction", "HideAllPGAction", "HideAnswerAction", "HideAnswerTextAction",
                            "HidePuzzleTextAction"}) {
        auto* step = make(cls, cls);
        objtest::EventCount done(step, "finished");
        call(step, "start");
        EXPECT_EQ(done.count, 1) << cls;
    }
    EXPECT_TRUE(placed->tile->isVisible());
    EXPECT_TRUE(placed->textObject->isVisible());
    EXPECT_TRUE(textsShown());
    EXPECT_TRUE(second->picture->isVisible());
}

}  // namespace
}  // namespace puzzletest
