/*
 * Checks a puzzle piece mostly on its own: script properties, tile, text, collisions, lookup by
 * number and being carried by the mouse. A new piece has no tile; createTile makes it, and
 * coordinates, collision tests and mouse hits depend on it, so tests call it before they press or
 * drag. A press raises the piece to z 999 and its text above it, and the release brings both back.
 * Font settings are global and outlast pieces, so the fixture resets them for each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "objects/rtext.h"
#include "puzzle_fixture.h"

namespace puzzletest {
namespace {

class RAnswerTest : public PuzzleFixture {};

// Reads the numbers in list order, so a test sees a changed order as well as a lost or doubled
// piece.
std::vector<int32_t> idsFromHead() {
    std::vector<int32_t> ids;
    for (auto* e = RAnswer::all.head; e; e = e->next) ids.push_back(e->item->id);
    return ids;
}

TEST_F(RAnswerTest, TextRectReadsBackItsFourNumbers) {
    RAnswer* a = piece(1, kTile, 10, 10);
    set(a, "textRect", "60", {"10", "20", "300"});
    // The last word of a property is its value and the ones before it are pushed as arguments:
    // left 10, top 20, right 300, then bottom 60.
    EXPECT_EQ(get(a, "textRect"), "10 20 300 60");
    EXPECT_EQ(a->textAnchor, (QXPoint{10, 20}));
}

TEST_F(RAnswerTest, AnimateZeroOrOneStoresZeroAndThePickUpKeepsTheTile) {
    // Both values mean no carry animation; 1 is not taken as a resource id.
    for (const char* value : {"0", "1"}) {
        RAnswer* a = piece(1, kTile, 4, 4);
        set(a, "animate", value);
        EXPECT_EQ(get(a, "animate"), "0");
        EXPECT_EQ(a->carryAnim, nullptr);
        a->createTile();
        press(a);
        EXPECT_TRUE(a->tile->isVisible());
        EXPECT_EQ(a->getZ(), 999);
        lift();
        // The next round puts its piece at the same spot, so this one has to go first.
        delete a;
    }
}

TEST_F(RAnswerTest, ACarryAnimationStandsInForTheTileWhileCarried) {
    RAnswer* a = piece(1, kTile, 4, 4);
    set(a, "animate", "110");
    EXPECT_EQ(get(a, "animate"), "110");
    ASSERT_NE(a->carryAnim, nullptr);
    a->createTile();
    press(a);
    EXPECT_FALSE(a->tile->isVisible());
    EXPECT_TRUE(a->carryAnim->isVisible());
    EXPECT_EQ(a->carryAnim->getZ(), 999);
    // The carry animation loops while it is carried: its pause resumes it.
    turns(40);
    EXPECT_EQ(a->carryAnim->state, kAnimRunning);
    lift();
    EXPECT_TRUE(a->tile->isVisible());
    EXPECT_FALSE(a->carryAnim->isVisible());
    // The link that kept the animation looping is dropped on release, so the hidden animation has
    // nobody to call.
    EXPECT_EQ(a->carryAnim->pauseLink, nullptr);
}

TEST_F(RAnswerTest, CoordinatesComeFromTheTileAndCannotBeSet) {
    RAnswer* a = piece(1, kTile, 7, 9);
    // A refused read writes nothing to the shared result buffer, so it is emptied first; otherwise
    // an older result could show up as the coordinate.
    QXScriptableObject::getBuffer()[0] = '\0';
    EXPECT_EQ(get(a, "xCoord"), "");
    EXPECT_EQ(get(a, "yCoord"), "");
    EXPECT_TRUE(boxShown("No animation to get x from."));
    EXPECT_TRUE(boxShown("No animation to get y from."));
    a->createTile();
    EXPECT_EQ(get(a, "xCoord"), "7");
    EXPECT_EQ(get(a, "yCoord"), "9");
    set(a, "xCoord", "30");
    set(a, "yCoord", "30");
    EXPECT_TRUE(boxShown("Can't set x for answer."));
    EXPECT_TRUE(boxShown("Can't set y for answer."));
    EXPECT_EQ(a->tile->x(), 7);
}

TEST_F(RAnswerTest, FindGivesTheNewerOfTwoAndTheOlderOnceTheNewerIsGone) {
    RAnswer* older = piece(3, kTile, 0, 0);
    RAnswer* newer = piece(3, kTile, 0, 0);
    EXPECT_EQ(RAnswer::find(3), newer);
    delete newer;
    EXPECT_EQ(RAnswer::find(3), older);
    delete older;
    EXPECT_EQ(RAnswer::find(3), nullptr);
}

TEST_F(RAnswerTest, ScrambleDealsAPermutationAndSkipsNumbersItDoesNotFind) {
    RAnswer::scramble();  // no pieces: nothing happens
    RAnswer* only = piece(1, kTile, 0, 0);
    RAnswer::scramble();
    EXPECT_EQ(only->id, 1);
    for (int32_t i = 2; i <= 5; ++i) piece(i, kTile, 0, 0);
    RAnswer::scramble();
    // With the numbers 1 to 5 complete, the list reads from 5 down to 1 after the deal, so the
    // exact order can be checked.
    EXPECT_EQ(idsFromHead(), (std::vector<int32_t>{5, 4, 3, 2, 1}));
    // A gap in the numbering: every piece stays listed and no number repeats.
    delete RAnswer::find(2);
    RAnswer::scramble();
    auto ids = idsFromHead();
    ASSERT_EQ(ids.size(), 4u);
    // adjacent_find sees only neighbours, so equal numbers must be brought side by side first.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    for (int32_t id : ids) EXPECT_TRUE(id >= 1 && id <= 5) << id;
}

TEST_F(RAnswerTest, CreateTileTwiceLeavesOneTile) {
    RAnswer* a = piece(1, kTile, 2, 3);
    const int32_t before = RAnimation::scriptAnimations.count;
    a->createTile();
    a->createTile();
    // The count was taken once the piece existed, so the two calls together may add just one
    // animation.
    EXPECT_EQ(RAnimation::scriptAnimations.count, before + 1);
    EXPECT_EQ(a->bounds(), a->tile->bounds());
    EXPECT_TRUE(a->tile->isVisible());
    EXPECT_FALSE(a->tile->touchy);
}

TEST_F(RAnswerTest, WithoutATileEveryCollisionTestSaysNoAndNothingHitsIt) {
    RAnswer* a = piece(1, kTile, 2, 3);
    RAnswer* b = piece(2, kTile, 2, 3);
    b->createTile();
    // Both pieces share one place, so only the missing tile can explain these refusals; the same
    // rectangle does touch the other piece, which has a tile.
    EXPECT_FALSE(a->touchesRect(QXRect{0, 0, 64, 48}));
    EXPECT_FALSE(a->intersectsRegion(b->region()));
    EXPECT_FALSE(a->intersects(b));
    EXPECT_FALSE(a->overlaps(b));
    EXPECT_TRUE(b->touchesRect(QXRect{0, 0, 64, 48}));
    // Leaves the piece without a tile alone in the window, so a hit at 4,4 could come only from
    // it.
    delete b;
    QXPoint at{4, 4};
    EXPECT_EQ(gameWindow->trinketAt(at), nullptr);
}

TEST_F(RAnswerTest, TheOverAndGrabCursorsShowOverAndWhileDragging) {
    RAnswer* a = piece(1, kTile, 2, 3);
    a->createTile();
    hoverAt(4, 4);
    EXPECT_EQ(platform::headless::currentCursorNumber(), 1927);
    press(a);
    EXPECT_EQ(platform::headless::currentCursorNumber(), 1928);
    lift();
}

TEST_F(RAnswerTest, MoveToWithANegativeZKeepsEveryZ) {
    RAnswer* a = piece(1, kTile, 2, 3, 7);
    a->createTile();
    // A negative z means leave the z alone, for piece and tile alike; a later call with 40 changes
    // both.
    a->moveTo(20, 30, -1);
    EXPECT_EQ(a->tile->x(), 20);
    EXPECT_EQ(a->tile->y(), 30);
    EXPECT_EQ(a->getZ(), 7);
    EXPECT_EQ(a->tile->getZ(), 7);
    a->moveTo(10, 11, 40);
    EXPECT_EQ(a->getZ(), 40);
    EXPECT_EQ(a->tile->getZ(), 40);
    EXPECT_EQ(a->bounds().left, 10);
}

TEST_F(RAnswerTest, APickUpCarriesThePieceEvenWhenTheQueueMayNotBeInterrupted) {
    NumberedScene scene(10);
    // The scene now refuses the interruption. It is still asked once, but its answer does not stop
    // the drag.
    scene.lets = 0;
    RAnswer* a = piece(1, kTile, 2, 3);
    a->createTile();
    drag(3, 4, 20, 10);
    EXPECT_EQ(scene.interrupts, 1);
    // The grip inside the tile is kept: pressed at 3,4 and moved by 20,10, the corner goes from
    // 2,3 to 22,13.
    EXPECT_EQ(a->tile->x(), 22);
    EXPECT_EQ(a->tile->y(), 13);
    EXPECT_EQ(a->getZ(), 5);  // back at the home z after the release
}

TEST_F(RAnswerTest, TheDragMovesTileTextAndCarryTogether) {
    RAnswer* a = piece(1, kTile, 2, 3);
    set(a, "textRect", "10", {"2", "3", "10"});
    set(a, "animate", "110");
    a->setText("ab");
    a->createTile();
    const QXRect textBefore = a->textObject->bounds();
    press(a);
    // Nine right and five down from the press at 3,4, which takes the left edge from 2 to 11.
    QXPoint to{3 + 9, 4 + 5};
    gameWindow->mouseDrag(to);
    EXPECT_EQ(a->carryAnim->x(), 11);
    EXPECT_EQ(a->tile->x(), 11);
    EXPECT_EQ(a->textObject->bounds().left, textBefore.left + 9);
    // The text stays one above its piece: 1000 over 999 while carried, 6 over 5 at home.
    EXPECT_EQ(a->textObject->getZ(), 1000);
    lift();
    EXPECT_EQ(a->textObject->getZ(), 6);
}

TEST_F(RAnswerTest, ACentredTextSetTwiceStandsAtTheSamePlace) {
    gAnswerFont.centre = 1;
    RAnswer* a = piece(1, kTile, 0, 0);
    set(a, "textRect", "40", {"0", "0", "60"});
    a->setText("Olá");
    const QXRect first = a->textObject->bounds();
    // The place has to be worked out from the rectangle each time; starting from the last centred
    // position would shift the text on every call.
    a->setText("Olá");
    EXPECT_EQ(a->textObject->bounds(), first);
    EXPECT_GT(first.left, 0);
    EXPECT_GT(first.top, 0);
}

TEST_F(RAnswerTest, CentringCopesWithAnyRectangleAndText) {
    gAnswerFont.centre = 1;
    RAnswer* a = piece(1, kTile, 0, 0);
    a->setText("");  // the rectangle was never set
    ASSERT_NE(a->textObject, nullptr);
    set(a, "textRect", "2", {"50", "5", "10"});  // upside down and too small
    a->setText("uma palavra comprida");
    // The middle between 50 and 10 is 30, so a centred text starting left of 10 is over 40 wide
    // and simply sticks out of its rectangle.
    EXPECT_LT(a->textAnchor.x, 10);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(RAnswerTest, AnAnswerFontSetOnceHoldsForLaterPiecesInLaterScenes) {
    {
        // The scene ends with this block and the puzzle is deleted in it, so the font can reach
        // the later piece only through gAnswerFont.
        NumberedScene first(10);
        RPuzzle* p = puzzle();
        call(p, "setAnswerFont", {"0", "DejaVu Sans", "", "20", "3"});
        delete p;
    }
    NumberedScene later(11);
    RAnswer* a = piece(1, kTile, 0, 0);
    a->setText("uva");
    EXPECT_STREQ(a->textObject->faceName(), "DejaVu Sans");
    EXPECT_EQ(gAnswerFont.size, 20);
    EXPECT_EQ(gAnswerFont.colour, 3);
}

TEST_F(RAnswerTest, ATextOfAnyLengthIsKept) {
    RAnswer* a = piece(1, kTile, 0, 0);
    const std::string longText(600, 'x');
    a->setText(longText.c_str());
    // The piece's own copy and the caption of its text object are checked apart, as either could
    // cut the text short.
    EXPECT_EQ(std::string(a->text()), longText);
    EXPECT_EQ(a->textObject->caption(), longText);
}

TEST_F(RAnswerTest, SolveAnimationTakesTheTilesPlace) {
    RAnswer* a = piece(1, kTile, 2, 3);
    call(a, "animateOnSolve", {"120"});
    ASSERT_NE(a->solveAnim, nullptr);
    a->createTile();
    // Moved after the solve animation was made, so the animation must take its place from the tile
    // when played: 30,20 and not 2,3.
    a->moveTo(30, 20, -1);
    a->playSolveAnimation();
    EXPECT_FALSE(a->tile->isVisible());
    EXPECT_TRUE(a->solveAnim->isVisible());
    EXPECT_EQ(a->solveAnim->x(), 30);
    EXPECT_EQ(a->solveAnim->y(), 20);
}

}  // namespace
}  // namespace puzzletest
