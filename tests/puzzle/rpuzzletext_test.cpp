/*
 * Checks how the puzzle's texts and pictures are placed, replaced, hidden and found. Each is a
 * numbered holder: setText and setPicture make the object that is seen, in textObject or picture,
 * and hide does nothing before that. Text settings sit in the global gPuzzleTextFont, so they
 * reach beyond the puzzle and the scene they were set in.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "objects/rtext.h"
#include "puzzle_fixture.h"

namespace puzzletest {
namespace {

class PuzzleTextTest : public PuzzleFixture {};

TEST_F(PuzzleTextTest, ATextShowsAtTheCornerOrCentredTheSameEachTime) {
    RPuzzleText* t = clueText(1, QXRect{4, 6, 60, 40}, 8);
    t->hide();  // no text yet: nothing happens
    t->setText("Arraste");
    ASSERT_NE(t->textObject, nullptr);
    EXPECT_EQ(t->textObject->bounds().left, 4);
    EXPECT_EQ(t->textObject->bounds().top, 6);
    EXPECT_EQ(t->textObject->getZ(), 8);
    EXPECT_FALSE(t->textObject->isMovable());
    EXPECT_TRUE(t->textObject->isVisible());
    gPuzzleTextFont.centre = 1;
    t->setText("Arraste");
    const QXRect first = t->textObject->bounds();
    // The same text again must land in the same place, so centring has to start from the given
    // rectangle and not from where the last text ended up.
    t->setText("Arraste");
    EXPECT_EQ(t->textObject->bounds(), first);
    // Compares the margins left and right of the text in a box from x 4 to 60. A text 31 wide
    // leaves 25, split 12 and 13, so a difference of 1 is allowed.
    EXPECT_LE(std::abs((first.left - 4) - (60 - first.right)), 1);
    EXPECT_GT(first.top, 6);
    t->hide();
    EXPECT_FALSE(t->textObject->isVisible());
    t->show();
    EXPECT_TRUE(t->textObject->isVisible());
}

TEST_F(PuzzleTextTest, APuzzleTextFontHoldsForLaterTextsInLaterScenes) {
    {
        NumberedScene first(10);
        RPuzzle* p = puzzle();
        call(p, "setPuzzleTextFont", {"0", "DejaVu Serif", "", "18", "4"});
        delete p;
    }
    NumberedScene later(12);
    RPuzzleText* t = clueText(1, QXRect{0, 0, 60, 20});
    t->setText("maçã");
    EXPECT_STREQ(t->textObject->faceName(), "DejaVu Serif");
    // Another kind leaves the settings alone.
    RPuzzle* p = puzzle();
    // Kind 7 is not taken up, so the size stays 18 and not the 1 given here.
    call(p, "setPuzzleTextFont", {"7", "x", "y", "1", "1"});
    EXPECT_EQ(gPuzzleTextFont.kind, 0);
    EXPECT_EQ(gPuzzleTextFont.size, 18);
}

TEST_F(PuzzleTextTest, FindGivesTheNewestOfEachKind) {
    RPuzzleText* olderText = clueText(1, QXRect{0, 0, 9, 9});
    RPuzzleText* newerText = clueText(1, QXRect{0, 0, 9, 9});
    RPuzzleGraphic* olderPicture = cluePicture(1, 0, 0);
    RPuzzleGraphic* newerPicture = cluePicture(1, 0, 0);
    EXPECT_EQ(RPuzzleText::find(1), newerText);
    EXPECT_EQ(RPuzzleGraphic::find(1), newerPicture);
    delete newerText;
    delete newerPicture;
    EXPECT_EQ(RPuzzleText::find(1), olderText);
    EXPECT_EQ(RPuzzleGraphic::find(1), olderPicture);
}

TEST_F(PuzzleTextTest, APictureSetTwiceLeavesTheSecondStandingStill) {
    RPuzzleGraphic* g = cluePicture(1, 12, 14, 6);
    g->hide();  // no picture yet: nothing happens
    // The count is taken first because setting a second picture must remove the first one's
    // animation: the total grows by 1, not by 2.
    const int32_t before = RAnimation::scriptAnimations.count;
    g->setPicture(kClueA);
    g->setPicture(kClueB);
    EXPECT_EQ(RAnimation::scriptAnimations.count, before + 1);
    ASSERT_NE(g->picture, nullptr);
    EXPECT_EQ(g->picture->resourceId, kClueB);
    EXPECT_EQ(g->resourceId, kClueB);
    EXPECT_TRUE(g->picture->isVisible());
    EXPECT_EQ(g->picture->state, kAnimStopped);
    EXPECT_EQ(g->picture->x(), 12);
    EXPECT_EQ(g->picture->getZ(), 6);
    // The holder itself covers no area; the picture it made is what lies at (12, 14).
    EXPECT_TRUE(g->bounds().isEmpty());
}

TEST_F(PuzzleTextTest, APictureIsNeitherClickedNorDragged) {
    RPuzzleGraphic* g = cluePicture(1, 10, 10);
    g->setPicture(kClueA);
    EXPECT_EQ(g->picture->clickable, 0);
    EXPECT_FALSE(g->picture->isMovable());
    // Pressed one pixel inside the picture's corner, so the drag would move it if it could be
    // moved.
    drag(11, 11, 20, 5);
    EXPECT_EQ(g->picture->x(), 10);
    EXPECT_EQ(g->picture->y(), 10);
}

}  // namespace
}  // namespace puzzletest
