/*
 * Plays whole puzzles by dragging pieces with the pointer and checks where the pieces end up,
 * which sounds start and which events fire. SetUp builds the scene and fills three data sets, but
 * pieces and targets get their letters and links from "play", so a test plays before it drops
 * anything. A drop then sets the piece's containerId and the target's filled flag, and once enough
 * is filled the puzzle fires puzzleSolved or puzzleWrong. Tests that delete a piece, target or
 * puzzle also drop it from the fixture's members, which hold plain pointers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/ralarm.h"
#include "objects/rsound.h"
#include "objects/rtext.h"
#include "puzzle_fixture.h"

namespace puzzletest {
namespace {

// Counts the starts of one of the puzzle's sounds.
struct Starts {
    int count = 0;
    void hit() { ++count; }
    void watch(RSound* sound) {
        const QXLinkToObj<Starts> link(this, &Starts::hit);
        if (sound) sound->setStartLink(&link);
    }
};

// The fixture scene: three text pieces on the wooden tile, three targets
// in a row along the top, two puzzle texts, one picture and three data sets.
class RPuzzleTest : public PuzzleFixture {
protected:
    // The three data sets have the same letters a, b, c and differ in their words, one text and
    // the picture. Piece i therefore fits target i whichever set "play" draws, and a test need not
    // know the draw unless it looks at words or pictures.
    void SetUp() override {
        PuzzleFixture::SetUp();
        scene = new NumberedScene(2800);
        for (int32_t i = 1; i <= 3; ++i) {
            // Pieces start at x 2, 14 and 26 in a row at y 40. The targets span x 0 to 14, 20 to
            // 34 and 40 to 54 with y 0 to 10, so a piece at home touches no target.
            pieces.push_back(piece(i, kTile, 2 + 12 * (i - 1), 40));
            targets.push_back(target(i, QXRect{20 * (i - 1), 0, 20 * (i - 1) + 14, 10}));
        }
        texts.push_back(clueText(1, QXRect{0, 20, 30, 30}, 3, 1));
        texts.push_back(clueText(2, QXRect{32, 20, 62, 30}, 3, 0));
        pictureObject = cluePicture(1, 50, 30, 2, 1);
        p = puzzle();
        for (int32_t k = 1; k <= 3; ++k) {
            const std::string s = n(k);
            call(p, "setAnswer",
                 {s.c_str(), "a", ("um" + s).c_str(), "b", ("dois" + s).c_str(), "c", ("tres" + s).c_str()});
            call(p, "setContainer", {s.c_str(), "a", "b", "c"});
            call(p, "setPuzzleText", {s.c_str(), "1", ("Arraste " + s).c_str()});
            call(p, "setPuzzleText", {s.c_str(), "2", "frutas"});
            call(p, "setPuzzleGraphic", {s.c_str(), k == 2 ? "131" : "130"});
        }
        set(p, "snapSound", n(kSnapWave).c_str());
        set(p, "goHomeSound", n(kHomeWave).c_str());
        set(p, "pickupSound", n(kPickupWave).c_str());
        // The counters come after the three sound properties, since setting those is what gives
        // the puzzle its sounds. A sound that a test sets later is another object and is not
        // counted.
        snaps.watch(p->snapSound);
        homes.watch(p->goHomeSound);
        pickups.watch(p->pickupSound);
    }
    void TearDown() override {
        // Takes SetUp apart from the outside in: named script objects first, then the scene, and
        // the base fixture last.
        theHeap.clear();
        delete scene;
        PuzzleFixture::TearDown();
    }
    // The target's middle as the point to drop a piece's corner at.
    static QXPoint over(RContainer* t) { return QXPoint{t->rect.left + 3, t->rect.top + 2}; }
    // The piece's corner lands 3 right of and 2 below the target's corner, for target 2 at (23,
    // 2). That offset tells a snapped piece, whose x is the target's left edge, from one that
    // stays where it was released.
    void dropOn(RAnswer* a, RContainer* t) { dragPiece(a, over(t).x, over(t).y); }
    // Time for the sounds started to reach the mixer.
    void settle() { turns(60); }
    // Deals letters so that piece i fits target i, or the reverse.
    void letters(const char* forPieces) {
        for (int i = 0; i < 3; ++i) pieces[size_t(i)]->setLetter(forPieces[i]);
    }

    NumberedScene* scene = nullptr;
    // Index i holds number i + 1 until a test erases an entry, so after an erase the index no
    // longer gives the number.
    std::vector<RAnswer*> pieces;
    std::vector<RContainer*> targets;
    std::vector<RPuzzleText*> texts;
    RPuzzleGraphic* pictureObject = nullptr;
    RPuzzle* p = nullptr;
    Starts snaps, homes, pickups;
};

TEST_F(RPuzzleTest, PlayDealsTheDrawnSetAndLaysThePiecesHome) {
    call(p, "play");
    ASSERT_NE(p->currentDataSet, nullptr);
    // The draw is not fixed, so the expected words are built from the number of the set that was
    // drawn: set 2 gives "um2", "dois2" and "tres2".
    const std::string k = n(p->currentDataSet->id);
    const char* letters = "abc";
    const std::string words[] = {"um" + k, "dois" + k, "tres" + k};
    for (int i = 0; i < 3; ++i) {
        RAnswer* a = pieces[size_t(i)];
        EXPECT_EQ(a->letter(), letters[i]);
        EXPECT_EQ(std::string(a->text()), words[i]);
        ASSERT_NE(a->tile, nullptr);
        EXPECT_EQ(a->tile->x(), a->homeX);
        EXPECT_EQ(a->tile->y(), 40);
        EXPECT_TRUE(a->tile->isVisible());
        EXPECT_NE(a->dropLink, nullptr);
        EXPECT_NE(a->pickupLink, nullptr);
        EXPECT_EQ(a->pickupSound, p->pickupSound);
        EXPECT_EQ(targets[size_t(i)]->letter, letters[i]);
    }
    EXPECT_EQ(texts[0]->textObject->caption(), "Arraste " + k);
    EXPECT_EQ(texts[1]->textObject->caption(), "frutas");
    EXPECT_TRUE(texts[0]->textObject->isVisible());
    ASSERT_NE(pictureObject->picture, nullptr);
    EXPECT_EQ(pictureObject->resourceId, k == "2" ? 131 : 130);
    EXPECT_TRUE(pictureObject->picture->isVisible());
    // With an entry for each piece, target, text and picture in the set, play has nothing to
    // report.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(RPuzzleTest, APieceOnNoTargetGoesHomeWithItsSoundAndTheCheckStillRuns) {
    call(p, "play");
    objtest::EventCount solved(p, "puzzleSolved");
    objtest::EventCount wrong(p, "puzzleWrong");
    // The sounds are given time after each drop so that each pick-up counts as a start of its own,
    // which the count of 3 below depends on.
    dropOn(pieces[0], targets[0]);
    settle();
    dropOn(pieces[1], targets[1]);
    settle();
    targets[2]->filled = 1;  // as if full: the next drop completes the puzzle
    // The point (30, 30) is below the targets, which end at y 10, so the drop is a miss. The check
    // finds the three filled flags set and judges the two placed pieces; the one at home, with
    // containerId 0, does not make the answer wrong.
    dragPiece(pieces[2], 30, 30);
    settle();
    EXPECT_EQ(pieces[2]->tile->x(), pieces[2]->homeX);
    EXPECT_EQ(pieces[2]->containerId, 0);
    EXPECT_EQ(homes.count, 1);
    EXPECT_EQ(pickups.count, 3);
    EXPECT_EQ(solved.count, 1);  // the placed pieces are right
    EXPECT_EQ(wrong.count, 0);
}

TEST_F(RPuzzleTest, ASnapLaysThePieceAtTheSnapPointWithItsSound) {
    // Target 2 gets x 25 and z 30 but keeps its own top 0, so a piece released at (23, 2) must end
    // at (25, 0). Target 3 gets the full point (41, 3).
    call(targets[1], "setDropCoords", {"25", "-1", "30"});
    call(targets[2], "setDropCoords", {"41", "3"});
    call(p, "play");
    dropOn(pieces[0], targets[0]);
    settle();
    dropOn(pieces[1], targets[1]);
    settle();
    EXPECT_EQ(pieces[0]->tile->x(), 0);  // the rectangle's corner
    EXPECT_EQ(pieces[0]->tile->y(), 0);
    EXPECT_EQ(pieces[0]->getZ(), 5);     // drop z -1 keeps the z
    EXPECT_EQ(pieces[1]->tile->x(), 25);
    EXPECT_EQ(pieces[1]->tile->y(), 0);
    EXPECT_EQ(pieces[1]->getZ(), 30);
    EXPECT_EQ(pieces[1]->containerId, 2);
    EXPECT_TRUE(targets[1]->filled);
    settle();
    dropOn(pieces[2], targets[2]);
    EXPECT_EQ(pieces[2]->tile->x(), 41);
    EXPECT_EQ(pieces[2]->tile->y(), 3);
    EXPECT_EQ(pieces[2]->getZ(), 0);     // two words gave z 0
    settle();
    EXPECT_EQ(snaps.count, 3);
}

TEST_F(RPuzzleTest, EqualOverlapsGoToTheLowerNumberedTarget) {
    delete targets[2];
    targets.pop_back();
    // Two targets side by side; the piece straddles their border evenly.
    targets[0]->rect = QXRect{10, 0, 20, 10};
    targets[1]->rect = QXRect{20, 0, 30, 10};
    call(p, "play");
    // The border is at x 20 and the piece's left edge at 16, so an even split is 4 pixels on each
    // side. With equal overlaps the lower number has to win, or the result would hang on the order
    // in which targets are searched.
    dragPiece(pieces[0], 16, 2);
    EXPECT_EQ(pieces[0]->containerId, 1);
    // Taken out and dropped back: it snaps into its target again.
    const QXRect at = pieces[0]->bounds();
    // A press one pixel inside the piece and a release without any movement. The pick-up takes the
    // piece out of target 1 and the drop must find that target again.
    drag(at.left + 1, at.top + 1, 0, 0);
    EXPECT_EQ(pieces[0]->containerId, 1);
    EXPECT_TRUE(targets[0]->filled);
    EXPECT_FALSE(targets[1]->filled);
}

TEST_F(RPuzzleTest, WhenEveryTargetIsFullThePuzzleIsJudged) {
    call(p, "play");
    objtest::EventCount solved(p, "puzzleSolved");
    objtest::EventCount wrong(p, "puzzleWrong");
    // Pieces a and b are swapped, so the puzzle is wrong from the first drop, yet nothing is
    // judged until the third target is filled.
    dropOn(pieces[0], targets[1]);
    dropOn(pieces[1], targets[0]);
    EXPECT_EQ(wrong.count, 0);
    dropOn(pieces[2], targets[2]);
    EXPECT_EQ(wrong.count, 1);
    EXPECT_EQ(solved.count, 0);
    // The wrong answer starts a timer instead of sending the pieces back at once, which leaves the
    // player a moment to see it.
    ASSERT_NE(p->wrongTimer, nullptr);
    // A second later every piece is home and every target empty.
    turns(150);
    EXPECT_EQ(p->wrongTimer, nullptr);
    for (RAnswer* a : pieces) {
        EXPECT_EQ(a->containerId, 0);
        EXPECT_EQ(a->tile->x(), a->homeX);
    }
    for (RContainer* t : targets) EXPECT_FALSE(t->filled);
    // The three pieces go home together and their sound counts one start, not three.
    EXPECT_EQ(homes.count, 1);
}

TEST_F(RPuzzleTest, APickUpWithinTheSecondSendsTheOthersHomeAtOnce) {
    call(p, "play");
    dropOn(pieces[0], targets[1]);
    dropOn(pieces[1], targets[0]);
    dropOn(pieces[2], targets[2]);
    ASSERT_NE(p->wrongTimer, nullptr);
    // The pick-up does the timer's work early and cancels it. If the timer lived on, it would
    // later pull home a piece the player has placed again in the meantime.
    press(pieces[2]);
    EXPECT_EQ(p->wrongTimer, nullptr);
    EXPECT_EQ(pieces[0]->containerId, 0);
    EXPECT_EQ(pieces[0]->tile->x(), pieces[0]->homeX);
    EXPECT_EQ(pieces[2]->tile->x(), targets[2]->rect.left);  // in hand, not sent home
    // The target of the piece in hand is emptied as well, so the release below finds room in it.
    for (RContainer* t : targets) EXPECT_FALSE(t->filled);
    lift();
    // Released where it was: it goes into the now empty target.
    EXPECT_EQ(pieces[2]->containerId, 3);
    turns(150);  // the released timer goes at the next turn; nothing else happens
    EXPECT_EQ(pieces[2]->containerId, 3);
}

TEST_F(RPuzzleTest, SolveOnAnswerJudgesWhenEveryPieceIsPlacedAmongMoreTargets) {
    // A fourth target that no piece is dropped on. With it empty, the rule that waits for full
    // targets would never judge this puzzle.
    target(4, QXRect{0, 12, 14, 18});
    set(p, "solveOnAnswer", "1");
    // The container entries are given again with a fourth letter, d, which no answer entry has.
    // Target 4 thus gets its letter without a report, and no piece belongs in it.
    call(p, "setContainer", {"1", "a", "b", "c", "d"});
    call(p, "setContainer", {"2", "a", "b", "c", "d"});
    call(p, "setContainer", {"3", "a", "b", "c", "d"});
    call(p, "play");
    objtest::EventCount solved(p, "puzzleSolved");
    dropOn(pieces[0], targets[0]);
    dropOn(pieces[1], targets[1]);
    EXPECT_EQ(solved.count, 0);
    // Three of four targets are full, but the three pieces are all placed, and under solveOnAnswer
    // that is what starts the check.
    dropOn(pieces[2], targets[2]);
    EXPECT_EQ(solved.count, 1);
}

TEST_F(RPuzzleTest, WithoutTargetsTheFirstDropIsJudgedRightUnlessSolveOnAnswer) {
    for (RContainer* t : targets) delete t;
    targets.clear();
    call(p, "play");
    objtest::EventCount solved(p, "puzzleSolved");
    // With no targets there is none left to fill, so the first drop already counts as complete,
    // and with no piece placed there is none in a wrong target. The answer is therefore right.
    dragPiece(pieces[0], 30, 20);
    EXPECT_EQ(solved.count, 1);
    set(p, "solveOnAnswer", "1");
    call(p, "play");
    // Under solveOnAnswer the pieces must be placed first, which cannot happen without targets, so
    // the count stays at 1 from the first game.
    dragPiece(pieces[1], 30, 20);
    EXPECT_EQ(solved.count, 1);
}

TEST_F(RPuzzleTest, RejectedDropsGoHomeWithoutACheckWhileMissesStillCheck) {
    set(p, "rejectInvalidAnswers", "1");
    call(p, "play");
    // Changed after play because play writes the drawn set's letters onto the targets. Piece 3
    // carries c, so target 3 now refuses it.
    targets[2]->letter = 'z';  // no piece carries it
    objtest::EventCount wrong(p, "puzzleWrong");
    objtest::EventCount solved(p, "puzzleSolved");
    dropOn(pieces[0], targets[0]);
    dropOn(pieces[1], targets[1]);
    targets[2]->filled = 0;
    dropOn(pieces[2], targets[2]);
    EXPECT_EQ(pieces[2]->containerId, 0);
    EXPECT_FALSE(targets[2]->filled);
    EXPECT_EQ(solved.count + wrong.count, 0);
    settle();
    EXPECT_EQ(homes.count, 1);
    // The property needs the name of a variable holding a target. Without one it answers "0" and
    // shows an alert instead of failing silently.
    EXPECT_EQ(get(p, "hasAnswer"), "0");  // no variable named
    EXPECT_TRUE(boxShown("RPuzzle::yGetHasAnswer -- container name not found."));
}

TEST_F(RPuzzleTest, HasAnswerTellsWhetherAPieceCarriesTheTargetsLetter) {
    call(p, "play");
    theHeap.setObjectNamed("spare", new RContainer(9, QXRect{0, 0, 1, 1}));
    auto* spare = static_cast<RContainer*>(theHeap.objectNamed("spare"));
    // The target's name travels in the argument list, which is static and shared by the script
    // objects. It is cleared before each push so that the name is the first argument, and once
    // more at the end so that nothing is left for later calls.
    QXScriptableObject::clearArgs();
    QXScriptableObject::pushArg("spare");
    spare->letter = 'b';
    EXPECT_STREQ(p->getProperty("hasAnswer"), "1");
    spare->letter = 'q';
    QXScriptableObject::clearArgs();
    QXScriptableObject::pushArg("spare");
    EXPECT_STREQ(p->getProperty("hasAnswer"), "0");
    QXScriptableObject::clearArgs();
}

TEST_F(RPuzzleTest, ASolvedPuzzleEndsPlayAndHidesWhatItShould) {
    set(p, "hideAnswer", "1");
    // Each piece gets its solve animation before play. Once the puzzle is solved, hideAnswer takes
    // away the piece and its tile, and the animation shows in their place.
    for (RAnswer* a : pieces) call(a, "animateOnSolve", {n(kSolve).c_str()});
    call(p, "play");
    dropOn(pieces[0], targets[0]);
    dropOn(pieces[1], targets[1]);
    objtest::EventCount solved(p, "puzzleSolved");
    // Read just before the last drop, because the two earlier pick-ups have already raised the
    // count.
    const int32_t interrupts = scene->interrupts;
    dropOn(pieces[2], targets[2]);
    EXPECT_EQ(solved.count, 1);
    EXPECT_EQ(scene->interrupts, interrupts + 2);  // the pick-up and the finish
    for (RAnswer* a : pieces) {
        EXPECT_EQ(a->dropLink, nullptr);
        // Being solved unhooks the pieces in three ways: no drop link, no touch and no movement.
        // The drag further down, pressed one pixel inside the tile's old place, checks that
        // together they hold.
        EXPECT_FALSE(a->touchy);
        EXPECT_FALSE(a->isMovable());
        EXPECT_FALSE(a->tile->isVisible());
        EXPECT_FALSE(a->isVisible());
        EXPECT_TRUE(a->solveAnim->isVisible());
    }
    // The two texts were made with 1 and 0 as their last argument, so the first goes away on
    // solving and the second stays. The picture was made with 1.
    EXPECT_FALSE(texts[0]->textObject->isVisible());  // hide on solve
    EXPECT_TRUE(texts[1]->textObject->isVisible());
    EXPECT_FALSE(pictureObject->picture->isVisible());
    // Nothing more is picked up or judged.
    const int32_t x = pieces[0]->tile->x();
    drag(x + 1, pieces[0]->tile->y() + 1, 10, 20);
    EXPECT_EQ(pieces[0]->tile->x(), x);
    EXPECT_EQ(solved.count, 1);
}

TEST_F(RPuzzleTest, PlayingASolvedPuzzleAgainHooksThePiecesInAgain) {
    set(p, "hideAnswer", "1");
    for (RAnswer* a : pieces) call(a, "animateOnSolve", {n(kSolve).c_str()});
    call(p, "play");
    for (int i = 0; i < 3; ++i) dropOn(pieces[size_t(i)], targets[size_t(i)]);
    ASSERT_FALSE(pieces[0]->touchy);
    // The second play has to undo each thing that solving did: touch, visibility, drop link and
    // solve animation. A piece that missed one of these would be dead or hidden in the new game.
    call(p, "play");
    for (RAnswer* a : pieces) {
        EXPECT_TRUE(a->touchy);
        EXPECT_TRUE(a->isVisible());
        EXPECT_TRUE(a->tile->isVisible());
        EXPECT_FALSE(a->solveAnim->isVisible());
        EXPECT_NE(a->dropLink, nullptr);
    }
    // Every target is still full: only the piece's own target takes it.
    dropOn(pieces[0], targets[1]);
    // Refused by the full target 2, the piece goes home and its containerId, kept from the first
    // game, falls to 0.
    EXPECT_EQ(pieces[0]->containerId, 0);
    dropOn(pieces[0], targets[0]);
    EXPECT_EQ(pieces[0]->containerId, 1);
}

TEST_F(RPuzzleTest, PlayingAgainKeepsContainerIdsAndFilledFlags) {
    call(p, "play");
    dropOn(pieces[0], targets[0]);
    dropOn(pieces[1], targets[1]);
    // Play puts the pieces home but resets neither containerId nor filled. After a second play
    // these fields therefore do not tell where a piece lies: piece 1 is at its home x and still
    // has containerId 1.
    call(p, "play");
    EXPECT_EQ(pieces[0]->containerId, 1);
    EXPECT_EQ(pieces[1]->containerId, 2);
    EXPECT_TRUE(targets[0]->filled);
    EXPECT_TRUE(targets[1]->filled);
    EXPECT_EQ(pieces[0]->tile->x(), pieces[0]->homeX);  // moved home all the same
    EXPECT_FALSE(targets[2]->filled);
}

TEST_F(RPuzzleTest, ScrambleBeforePlayDealsTheEntriesToOtherPieces) {
    set(p, "scrambleAnswers", "0");
    EXPECT_EQ(RAnswer::find(1), pieces[0]);
    set(p, "scrambleAnswers", "1");
    call(p, "play");
    // The letter is looked up by the piece's own number, not by its place in the vector: the piece
    // that is now number 2 must carry b, whichever one it is.
    for (RAnswer* a : pieces) EXPECT_EQ(a->letter(), "abc"[a->id - 1]);
}

TEST_F(RPuzzleTest, APickupSoundSetAfterPlayReachesThePiecesAtTheNextPlay) {
    call(p, "play");
    // Play hands the puzzle's sound to the pieces as a pointer. The replaced sound must outlive
    // the change, because the pieces go on using it until the next play gives them the new one.
    RSound* first = p->pickupSound;
    set(p, "pickupSound", n(kSnapWave).c_str());
    EXPECT_NE(p->pickupSound, first);
    EXPECT_EQ(pieces[0]->pickupSound, first);  // still alive, still used
    call(p, "play");
    EXPECT_EQ(pieces[0]->pickupSound, p->pickupSound);
}

TEST_F(RPuzzleTest, WriteOnlyPropertiesReadNothing) {
    for (const char* name : {"hideAnswer", "centerAnswerText", "centerPuzzleText", "answerOverCursor",
                             "answerGrabCursor", "snapSound", "goHomeSound", "pickupSound", "scrambleAnswers",
                             "solveOnAnswer", "rejectInvalidAnswers"}) {
        // Reads go through one shared buffer. It is filled anew in each pass, so a property that
        // wrote anything, even an empty text, would show as something other than "kept".
        std::snprintf(QXScriptableObject::getBuffer(), 8, "kept");
        EXPECT_EQ(get(p, name), "kept") << name;
    }
    set(p, "answerOverCursor", "1930");
    set(p, "centerAnswerText", "1");
    EXPECT_EQ(p->answerOverCursor, 1930);
    // The centring goes into the global answer font, not into a field of the puzzle, while the
    // cursor number above is the puzzle's own.
    EXPECT_EQ(gAnswerFont.centre, 1);
}

TEST_F(RPuzzleTest, AHandlerMayDropThePuzzleAndItsPiecesWhileTheDropIsJudged) {
    call(p, "play");
    dropOn(pieces[0], targets[0]);
    dropOn(pieces[1], targets[1]);
    objtest::EventCount solved(p, "puzzleSolved");
    // The handler runs in the middle of the drop, while the piece's release and the puzzle's check
    // are still on the call stack. Code that runs after the event must not touch the piece or the
    // puzzle, and the window must not keep the deleted piece as its capture.
    solved.then = [this] {
        for (RAnswer* a : pieces) delete a;
        pieces.clear();
        delete p;
        p = nullptr;
    };
    RAnswer* last = pieces[2];
    dragPiece(last, over(targets[2]).x, over(targets[2]).y);
    EXPECT_EQ(solved.count, 1);
    EXPECT_EQ(RAnswer::all.count, 0);
    EXPECT_EQ(gameWindow->captured, nullptr);
    turns(5);  // the links that were running go at the next turn
}

// ---- the deliberate changes ---------------------------------------------------------

TEST_F(RPuzzleTest, DroppingTheOlderOfTwoPuzzlesLeavesTheNewerCurrentAndHookedIn) {
    // Both puzzles work on the same three pieces, and the one played last has them. Deleting the
    // older one may clear neither RPuzzle::current nor the pieces' links, since by then both
    // belong to the newer.
    RPuzzle* newer = puzzle("newer");
    // A single data set, so the draw can give no other, with the letters the targets need for the
    // drops below.
    call(newer, "setAnswer", {"1", "a", "x", "b", "y", "c", "z"});
    call(newer, "setContainer", {"1", "a", "b", "c"});
    call(p, "play");
    call(newer, "play");
    EXPECT_EQ(RPuzzle::current, newer);
    delete p;
    p = nullptr;
    EXPECT_EQ(RPuzzle::current, newer);
    for (RAnswer* a : pieces) EXPECT_NE(a->dropLink, nullptr);
    objtest::EventCount solved(newer, "puzzleSolved");
    dropOn(pieces[0], targets[0]);
    dropOn(pieces[1], targets[1]);
    dropOn(pieces[2], targets[2]);
    EXPECT_EQ(solved.count, 1);
    delete newer;
    EXPECT_EQ(RPuzzle::current, nullptr);
}

TEST_F(RPuzzleTest, PiecesThatOutliveThePuzzleNoLongerReachIt) {
    call(p, "play");
    dropOn(pieces[0], targets[1]);
    // The puzzle goes before its pieces, so it has to take its drop link, pick-up link and sound
    // off each one. A link left behind would call a deleted puzzle at the next drag.
    delete p;
    p = nullptr;
    for (RAnswer* a : pieces) {
        EXPECT_EQ(a->dropLink, nullptr);
        EXPECT_EQ(a->pickupLink, nullptr);
        EXPECT_EQ(a->pickupSound, nullptr);
    }
    dropOn(pieces[1], targets[0]);  // carried and released, judged by nobody
    turns(5);
    // The piece stays at x 3, where it was released; a snap into target 1 would have put it at 0.
    EXPECT_EQ(pieces[1]->tile->x(), over(targets[0]).x);
}

TEST_F(RPuzzleTest, GapsInTheNumberingAreReportedAndSkipped) {
    // After the erase, index 1 holds piece 3. Play counts two pieces and asks for numbers 1 and 2,
    // so it reports 2 and does not reach 3.
    delete pieces[1];
    pieces.erase(pieces.begin() + 1);
    delete texts[1];
    texts.pop_back();
    call(p, "play");
    // Pieces 1 and 3 are left: number 2 has no piece.
    EXPECT_TRUE(boxShown("Bad RAnswer id:  2"));
    EXPECT_EQ(pieces[0]->letter(), 'a');
    EXPECT_EQ(pieces[1]->text(), nullptr);  // number 3 is beyond the count of two
    EXPECT_EQ(texts[0]->textObject->caption().rfind("Arraste", 0), 0u);
    // A placed piece whose target the script dropped counts as not placed:
    // piece 1 (letter a) lies in target 2 (letter b), which goes.
    dropOn(pieces[0], targets[1]);
    EXPECT_EQ(pieces[0]->containerId, 2);
    EXPECT_EQ(p->CheckSolution(), 0);
    delete targets[1];
    targets.erase(targets.begin() + 1);
    // The one wrong piece no longer has a target to be compared with, so the answer turns from 0
    // to 1 although no piece moved.
    EXPECT_EQ(p->CheckSolution(), 1);
}

TEST_F(RPuzzleTest, AMissingEntryIsReportedWithItsNumberAndSkipped) {
    RPuzzle* sparse = puzzle("sparse");
    call(sparse, "setAnswer", {"1", "a", "x", "b", "y", "c", "z"});
    // Leaves entries 1 and 3. Entries are matched by number, not by position, so piece 2 is
    // skipped and piece 3 still gets "z".
    sparse->dataSets[0]->answers.erase(sparse->dataSets[0]->answers.begin() + 1);
    call(sparse, "play");
    EXPECT_TRUE(boxShown("Bad answer entry id:  2,"));
    // This set has answers but no containers, texts or graphics, and each of those gaps gets its
    // own report without stopping play.
    EXPECT_TRUE(boxShown("Missing container entry: 1"));
    EXPECT_TRUE(boxShown("Missing puzzle text entry: 1"));
    EXPECT_TRUE(boxShown("Missing puzzle graphic entry: 1"));
    EXPECT_EQ(pieces[1]->tile, nullptr);
    EXPECT_STREQ(pieces[2]->text(), "z");
}

}  // namespace
}  // namespace puzzletest
