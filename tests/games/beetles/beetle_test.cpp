/*
 * Plays single beetles and the actions that animate them through scene turns, over small made-up
 * art and with a recording owner in place of the scene. An action swaps the beetle's picture for a
 * one-shot animation. Special codes inside it fire the side effects, such as the flip of the cell
 * left or the next beetle spat, and its end calls the done link. Halting a beetle action or a spit
 * puts the pieces in their final state at once and leaves the done link silent. Beetles that an
 * action deletes must leave the fixture's list first, because the teardown deletes the rest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "actions/animact.h"
#include "games/beetles/beetles_fixture.h"
#include "games/beetles/tvr2actions.h"
#include "games/beetles/tvr2beetle.h"
#include "games/beetles/tvr2plindo.h"
#include "games/beetles/tvr2tiles.h"
#include "platform/random.h"

namespace {

using namespace beetletest;

class BeetleTest : public BeetleFixture {
protected:
    // The base goes first, since it makes the game window and sets the level. The resources must
    // be in memory before the board and the beetles that show them are built.
    void SetUp() override {
        BeetleFixture::SetUp();
        std::vector<GroupResource> all = boardResources();
        for (GroupResource& r : pieceResources()) all.push_back(std::move(r));
        resourcesInMemory(all);
        board = std::make_unique<TVR2Tiles>(0, 5, &owner);
        owner.tiles = board.get();
        // Each free cell becomes the same face-up tile, number 1 and colour 2, so a face-down cell
        // can only come from the test's own steps. Holes stay where the board put them.
        for (TVR2Cell& c : board->cells)
            if (c.number != TVR2Cell::kHole) c = TVR2Cell{1, 2, 0};
    }
    // Beetles, then board, then base: the reverse of the set-up. Draws still queued are dropped so
    // that they cannot steer the next test.
    void TearDown() override {
        for (TVR2Beetle* b : beetles) delete b;
        beetles.clear();
        board.reset();
        platform::clearQueuedRandom();
        BeetleFixture::TearDown();
    }
    // The list owns the new beetle and the teardown deletes it, so a test must call forget for a
    // beetle that an action will delete.
    TVR2Beetle* make(int32_t number = 2, int32_t x = 200) {
        auto* b = new TVR2Beetle(number, 3, x, 20, &owner);
        beetles.push_back(b);
        return b;
    }
    // The beetle deleted itself.
    void forget(TVR2Beetle* b) { std::erase(beetles, b); }
    // Centres are compared rather than corners because the pictures differ in size: 12 x 10
    // waiting, 14 x 12 standing.
    QXPoint centreOf(const TVR2Beetle* b) const {
        return QXPoint{(b->picture->rect.left + b->picture->rect.right) / 2,
                       (b->picture->rect.top + b->picture->rect.bottom) / 2};
    }

    FakeOwner owner;
    std::unique_ptr<TVR2Tiles> board;
    // Owning pointers in the order of making; the halted spit uses the index as the beetle's
    // place.
    std::vector<TVR2Beetle*> beetles;
};

// The column changes as soon as the walk starts, while the beetle's own picture stays hidden until
// the one-shot ends. The flip waits for the special code, which the fixture puts between the
// second and third pictures, and the flip may still be running when the walk reports that it is
// done.
TEST_F(BeetleTest, AWalkLeftUsesItsAnimationMovesAtOnceAndFlipsTheCellLeftAtTheSpecialCode) {
    TVR2Beetle* b = make(2);
    b->placeOnCell(5, 3);
    // Frames count from 1, so a current frame equal to the frame count is the last picture, the
    // standing one.
    EXPECT_EQ(b->picture->currentFrame(), b->picture->frameCount());
    EXPECT_EQ(centreOf(b).x, board->cellCentre(5, 3).x);
    Counter done;
    const QXLinkToObj<Counter> link(&done, &Counter::hit);
    b->moveTo(4, 3, &link);
    ASSERT_NE(b->oneShot, nullptr);
    // The id is the direction's base, plus five for each art set, plus the beetle's number: 13545
    // + 5 * 0 + 2 = 13547.
    EXPECT_EQ(b->oneShot->resourceId, 13545 + 5 * 0 + 2);
    EXPECT_EQ(frameSoundIds(b->oneShot), std::vector<int>({13423}));
    EXPECT_EQ(b->column, 4);
    EXPECT_FALSE(b->picture->visible);
    EXPECT_EQ(board->flipping, nullptr);
    ASSERT_TRUE(turnsUntil([&] { return board->flipping != nullptr; }, 300));
    EXPECT_EQ(board->flipColumn, 5);
    EXPECT_EQ(board->flipRow, 3);
    EXPECT_EQ(done.calls, 0);
    ASSERT_TRUE(turnsUntil([&] { return done.calls == 1; }, 300));
    EXPECT_EQ(b->oneShot, nullptr);
    EXPECT_TRUE(b->picture->visible);
    EXPECT_EQ(centreOf(b).x, board->cellCentre(4, 3).x);
    ASSERT_TRUE(turnsUntil([&] { return board->flipping == nullptr; }, 300));
    EXPECT_EQ(board->isFlipped(5, 3), 1);
    // The other directions and the walk above the board.
    const struct {
        int32_t c, r;
        int16_t base;
    } steps[] = {{5, 3, 13515}, {5, 2, 13575}, {5, 3, 13605}, {5, 2, 13575}, {5, 1, 13575}, {5, 0, 13575}, {5, -1, 13575}};
    // From (4, 3) the list goes right, up, down and then up four times to row -1. Calling settle
    // ends each walk without waiting, so the next one starts from a standing beetle.
    for (const auto& s : steps) {
        b->moveTo(s.c, s.r, nullptr);
        ASSERT_NE(b->oneShot, nullptr);
        EXPECT_EQ(b->oneShot->resourceId, s.base + 2);
        b->settle();
    }
    EXPECT_EQ(b->row, -1);
    // Settling also brings the previous row up to date; after the last walk it would otherwise
    // still be 0.
    EXPECT_EQ(b->previousRow, -1);
    // The same cell does nothing at all.
    b->moveTo(5, -1, &link);
    // The link was passed this time, yet the count stays at the 1 of the first walk: no animation
    // starts and no completion is reported.
    EXPECT_EQ(b->oneShot, nullptr);
    turns(50);
    EXPECT_EQ(done.calls, 1);
}

// The halt comes before the special code, so the flip that the code would have started is still
// owed. Without it the beetle would stand on (5, 4) with (5, 3) still face up. The flip itself is
// animated as usual, hence the turns before the face is checked.
TEST_F(BeetleTest, AMoveHaltedBeforeTheCodeFlipsAtOnceAndStandsWithoutCompleting) {
    TVR2Beetle* b = make(1);
    b->placeOnCell(5, 3);
    Counter done;
    const QXLinkToObj<Counter> link(&done, &Counter::hit);
    BugMoveAction move(b, 5, 4);
    move.setDoneLink(&link);
    move.start();
    EXPECT_EQ(b->oneShot->resourceId, 13605 + 1);
    move.halt();
    EXPECT_EQ(board->flipColumn, 5);
    EXPECT_EQ(board->flipRow, 3);
    EXPECT_NE(board->flipping, nullptr);
    EXPECT_EQ(b->oneShot, nullptr);
    EXPECT_TRUE(b->picture->visible);
    EXPECT_EQ(b->picture->currentFrame(), b->picture->frameCount());
    EXPECT_EQ(centreOf(b).y, board->cellCentre(5, 4).y);
    turns(100);
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(board->isFlipped(5, 3), 1);
    EXPECT_EQ(board->isFlipped(5, 4), 0);
}

TEST_F(BeetleTest, ADropTouchingTheBoardReportsTheClampedBorderCellAndOneBesideItNothing) {
    TVR2Beetle* b = make();
    b->showOffBoard();
    b->setMovable(1);
    const QXRect home = b->picture->rect;
    const int32_t w = home.width();
    struct Case {
        int32_t left, top;
        const char* expected;  // null: nothing
    };
    // The area 0 board covers x 93 to 556 and y 100 to 443. With a left of 93 - w + 1 the beetle's
    // last pixel column is x 93, which touches; one pixel less ends at 92 and misses. At (550,
    // 440) the cell is column (550 - 93) / 36 = 12 and row (440 - 100) / 29 = 11, while a top of
    // 445 is already below the board.
    for (const Case& k : std::vector<Case>{{93 - w + 1, 200, "move 0 3"},
                                           {93 - w, 200, nullptr},
                                           {550, 440, "move 12 11"},
                                           {300, 445, nullptr}}) {
        owner.log.clear();
        b->grabbed();
        b->picture->moveTo(k.left, k.top);
        b->dropped();
        // The drop itself moves nothing: the picture goes home in each case, and the owner is only
        // told the cell.
        EXPECT_EQ(b->picture->rect.left, home.left);
        EXPECT_EQ(b->picture->rect.top, home.top);
        if (k.expected) EXPECT_EQ(owner.log, std::vector<std::string>({k.expected})) << k.left;
        else EXPECT_TRUE(owner.log.empty()) << k.left;
    }
    // A click on a standing beetle, through the window, reports its own cell.
    b->placeOnCell(7, 6);
    owner.log.clear();
    const QXPoint c = centreOf(b);
    pressAt(c.x, c.y);
    EXPECT_EQ(owner.log, std::vector<std::string>({"move 7 6"}));
}

TEST_F(BeetleTest, TheLandingSoundIsChosenByTheDrawAndTheLandingStandsOnTheCell) {
    // Indexed by the draw. 13421 stands at both 0 and 4, so five draws give four different sounds.
    const int16_t sounds[5] = {13421, 13429, 13440, 13441, 13421};
    for (int32_t draw = 0; draw < 5; ++draw) {
        TVR2Beetle* b = make(0);
        b->showOffBoard();
        // Queued before the start, because that is when the action draws; the sound is already on
        // the picture right after it.
        platform::queueRandom(draw);
        Counter done;
        const QXLinkToObj<Counter> link(&done, &Counter::hit);
        BugGrabAction grab(b, 3, 11);
        grab.setDoneLink(&link);
        grab.start();
        EXPECT_EQ(frameSoundIds(b->picture), std::vector<int>({sounds[draw]})) << draw;
        EXPECT_EQ(frameSoundFrames(b->picture), std::vector<int>({1}));
        EXPECT_EQ(b->column, 3);
        EXPECT_EQ(b->picture->currentFrame(), 1);
        ASSERT_TRUE(turnsUntil([&] { return done.calls == 1; }, 300));
        EXPECT_EQ(grab.isDone(), 0);  // beetle actions finish without the done flag
        // The landing sound is attached for this run only and is gone from the picture once the
        // beetle stands.
        EXPECT_TRUE(frameSoundIds(b->picture).empty());
        EXPECT_EQ(b->picture->currentFrame(), b->picture->frameCount());
        EXPECT_EQ(centreOf(b).x, board->cellCentre(3, 11).x);
    }
}

// The leave and eat actions delete their beetle, so forget is called before each of them;
// otherwise the teardown would delete it a second time. One counter serves all the parts, so the
// expected completions add up: 0 after the halted leave, then 1, 2 and 3.
TEST_F(BeetleTest, LeavingAndEatingRemoveTheBeetleOnceEvenWhenCutShort) {
    // An unstarted leave, halted.
    TVR2Beetle* b = make();
    b->placeOnCell(2, 5);
    forget(b);
    BugOutAction out(b, 1);
    Counter done;
    const QXLinkToObj<Counter> link(&done, &Counter::hit);
    out.setDoneLink(&link);
    // Even without a start, the halt removes the beetle and tells the owner. The action's pointer
    // is then null, so the second halt has nothing left to remove.
    out.halt();
    EXPECT_EQ(owner.log, std::vector<std::string>({"gone"}));
    EXPECT_EQ(out.beetle, nullptr);
    out.halt();
    turns(50);
    EXPECT_EQ(owner.log.size(), 1u);
    EXPECT_EQ(done.calls, 0);
    // A leave played to its end, with its sound.
    b = make();
    b->placeOnCell(2, 5);
    forget(b);
    BugOutAction played(b, 1);
    played.setDoneLink(&link);
    played.start();
    EXPECT_EQ(frameSoundIds(b->oneShot), std::vector<int>({13427}));
    ASSERT_TRUE(turnsUntil([&] { return done.calls == 1; }, 300));
    EXPECT_EQ(owner.log.size(), 2u);
    // An eat: the flower goes at the eat's special code; the owner hears
    // flowerEaten when the flower's animation is over.
    b = make();
    b->placeOnCell(6, -1);
    forget(b);
    TVR2Flower flower(13727, 0, 9);
    // Emptied so that the check of the order below sees this eat alone, without the two earlier
    // leaves.
    owner.log.clear();
    EatFlowerAction eat(b, &flower, &owner);
    eat.setDoneLink(&link);
    eat.start();
    EXPECT_EQ(b->oneShot->resourceId, 13739 + 2);
    EXPECT_EQ(frameSoundIds(b->oneShot), std::vector<int>({13428}));
    ASSERT_TRUE(turnsUntil([&] { return flower.eaten == 1; }, 300));
    ASSERT_TRUE(turnsUntil([&] { return done.calls == 2; }, 300));
    ASSERT_TRUE(turnsUntil([&] { return owner.log.size() == 2; }, 300));
    EXPECT_EQ(owner.log, std::vector<std::string>({"gone", "eaten"}));
    // The ouch plays its sound at frame 2 and the beetle stays.
    TVR2Beetle* hurt = make();
    hurt->placeOnCell(1, 5);
    BugOuchAction ouch(hurt);
    ouch.setDoneLink(&link);
    ouch.start();
    EXPECT_EQ(frameSoundIds(hurt->oneShot), std::vector<int>({13426}));
    EXPECT_EQ(frameSoundFrames(hurt->oneShot), std::vector<int>({2}));
    ASSERT_TRUE(turnsUntil([&] { return done.calls == 3; }, 300));
    EXPECT_TRUE(hurt->picture->visible);
}

// Gives the recording owner the two reactions a spit relies on: one notes the place called for,
// the other settles each listed beetle. The owner logs a call before it runs the reaction.
class SpitTest : public BeetleTest {
protected:
    void SetUp() override {
        BeetleTest::SetUp();
        owner.onSpit = [this](int32_t place) { spitOrder.push_back(place); };
        owner.onSettle = [this] {
            for (TVR2Beetle* b : beetles) b->settle();
        };
    }
    std::vector<int32_t> spitOrder;
};

TEST_F(SpitTest, ThreeBeetlesFlyFromPlaceTwoDownToZeroAtTheSpitsSpecialCodes) {
    // This is only a count; no beetle exists in this test, because the action reaches each place
    // through the owner. A count of 3 picks animation 13797, whose fixture art holds three special
    // codes, one for each beetle.
    owner.beetles = 3;
    owner.area = 2;
    Counter done;
    const QXLinkToObj<Counter> link(&done, &Counter::hit);
    SpitBeetlesAction spit(&owner);
    spit.setDoneLink(&link);
    spit.start();
    ASSERT_NE(spit.spit, nullptr);
    ASSERT_NE(spit.spit->anim, nullptr);
    EXPECT_EQ(spit.spit->anim->resourceId, 13797);
    EXPECT_EQ(spit.spit->anim->z, 14);
    EXPECT_EQ(frameSoundIds(spit.spit->anim), std::vector<int>({13448, 13448, 13449}));
    EXPECT_EQ(frameSoundFrames(spit.spit->anim), std::vector<int>({2, 18, 35}));
    // Two pairs of from and to make four bytes: 104 becomes 100 and 111 becomes 107. The count is
    // asserted first because the next check reads four table entries.
    ASSERT_EQ(spit.spit->anim->remapCount, 2);
    EXPECT_EQ(std::vector<int>(spit.spit->anim->remapTable, spit.spit->anim->remapTable + 4),
              std::vector<int>({104, 100, 111, 107}));
    ASSERT_TRUE(turnsUntil([&] { return done.calls == 1; }, 500));
    EXPECT_EQ(spitOrder, std::vector<int32_t>({2, 1, 0}));
    const int16_t ids[5] = {13796, 13445, 13797, 13446, 13447};
    for (int32_t c = 1; c <= 5; ++c) EXPECT_EQ(SpitBeetlesAction::animationFor(c), ids[c - 1]);
}

TEST_F(SpitTest, AHaltedSpitShowsEveryBeetleWaitingAndDoesNotComplete) {
    owner.beetles = 3;
    for (int32_t i = 0; i < 3; ++i) make(i, 150 + 60 * i);
    // Replaces the set-up's reaction so that the beetle called for really flies. The beetles were
    // made in the order 0, 1, 2, so a place is also an index into the list.
    owner.onSpit = [this](int32_t place) {
        spitOrder.push_back(place);
        beetles[size_t(place)]->playSpit(nullptr);
    };
    Counter done;
    const QXLinkToObj<Counter> link(&done, &Counter::hit);
    SpitBeetlesAction spit(&owner);
    spit.setDoneLink(&link);
    spit.start();
    ASSERT_TRUE(turnsUntil([&] { return spitOrder.size() == 1; }, 500));
    EXPECT_NE(beetles[2]->oneShot, nullptr);
    spit.halt();
    EXPECT_NE(std::find(owner.log.begin(), owner.log.end(), "settle"), owner.log.end());
    for (TVR2Beetle* b : beetles) {
        EXPECT_EQ(b->oneShot, nullptr);
        EXPECT_TRUE(b->picture->visible);
        // Frame 1 is the waiting picture; a beetle standing on a cell shows the last frame
        // instead.
        EXPECT_EQ(b->picture->currentFrame(), 1);
    }
    // Long enough for the two remaining special codes and the end of the animation to show up if
    // the halt had left it running.
    turns(300);
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(spitOrder.size(), 1u);
}

TEST_F(BeetleTest, TheCascadeActionRefusesInterruptionAndFinishesWithTheDoneFlag) {
    Counter done;
    const QXLinkToObj<Counter> link(&done, &Counter::hit);
    TileCascadeAction cascade(board.get());
    cascade.setDoneLink(&link);
    cascade.start();
    EXPECT_EQ(cascade.canInterrupt(), 0);
    cascade.halt();
    // Step 0 means started and not yet advanced, so the halt has left the cascade running; a
    // finished one would show -1.
    EXPECT_EQ(board->cascadeStep, 0);
    ASSERT_TRUE(turnsUntil([&] { return done.calls == 1; }, 1000));
    EXPECT_EQ(cascade.isDone(), 1);
    // The start turns the cells face down, holes included, so a zero in each shows that the
    // cascade reached the whole board.
    for (const TVR2Cell& c : board->cells) EXPECT_EQ(c.flipped, 0);
}

}  // namespace
