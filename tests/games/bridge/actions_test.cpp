/*
 * Runs the tile, scepter, spit and seal actions through an ActionQueue and checks their effects at
 * the start, on a halt and at completion. A test builds its pieces from in-memory art, hands new
 * actions to run, and then pumps turns until queueDone has been called. Completion is seen only
 * through that counter, so a halted queue must leave it at zero. Actions hold pointers to tiles,
 * containers and other pieces, which is why the queue has to be emptied before those pieces are
 * destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "actions/actionqueue.h"
#include "games/bridge/bridge_fixture.h"
#include "games/bridge/pieces_fixture.h"
#include "games/bridge/tvr3actions.h"
#include "games/bridge/tvr3scepter.h"
#include "games/bridge/tvr3vuk.h"
#include "platform/random.h"

namespace {

using namespace bridgetest;

// Two tiles: 0 lying, 1 standing.
const std::string kTwoTiles = "horizontal\nsol lua\nvertical\ngato pato\nmatches\nsol lua\n";

class BridgeActionsTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        // Must follow the base SetUp, which prepares the resource files that this second group is
        // added to.
        moreResources(keeperArt());
        queue = std::make_unique<ActionQueue>(1);
        const auto link = queueDone.link();
        queue->setDoneLink(&link);
    }
    void TearDown() override {
        // The base TearDown destroys the containers and data sets, so the actions that point at
        // them have to be deleted before it runs.
        queue.reset();
        flushReleasedActions();
        // A value queued but not drawn would otherwise decide a choice in a later test.
        platform::clearQueuedRandom();
        BridgeFixture::TearDown();
    }
    // Adds the actions in the given order and starts the queue at once, so first effects can be
    // checked before a single turn passes. It may be called again on the same queue after
    // completion.
    void run(std::initializer_list<Action*> actions) {
        for (Action* a : actions) queue->addToBack(a);
        queue->start();
    }
    // Stays true once the queue has completed; a test that runs a second batch must first set
    // queueDone.calls back to 0.
    bool finished() const { return queueDone.calls > 0; }
    // Deletes the queue's actions now, before the pieces they work on.
    void dropActions() {
        // The queue is null from here on, so run must not follow; the second reset in TearDown
        // does nothing to a null pointer.
        queue.reset();
        flushReleasedActions();
    }

    // Reset in TearDown, because members are destroyed in reverse order and queueDone, which the
    // queue links to, would otherwise go first.
    std::unique_ptr<ActionQueue> queue;
    Counter queueDone;
};

// ---- snap-backs and falls ---------------------------------------------------------------

TEST_F(BridgeActionsTest, ASnapBackSendsTheTileHomeAtOnceAndCompletesAtTheSoundsEnd) {
    TVR3DataSet* set = dataSet(kTwoTiles);
    auto* spit = container<TVR3SpitTileContainer>(&owner);
    TVR3Tile* tile = set->tileById(0);
    spit->put(tile);
    // There is no mouse press here to record the pick-up place, so the test stores the spit
    // position as the home the action returns to.
    tile->pickX = tile->rect.left;
    tile->pickY = tile->rect.top;
    tile->moveTo(300, 300);
    run({new TVR3SnapBackAction(tile)});
    EXPECT_EQ(tile->rect.left, 12);
    EXPECT_EQ(tile->rect.top, 122);
    EXPECT_FALSE(finished());
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 300));
    EXPECT_EQ(spit->tile, tile);
}

TEST_F(BridgeActionsTest, AHaltedSnapBackLeavesTheTileHomeAndNeverCompletes) {
    TVR3DataSet* set = dataSet(kTwoTiles);
    auto* spit = container<TVR3SpitTileContainer>(&owner);
    TVR3Tile* tile = set->tileById(0);
    spit->put(tile);
    tile->pickX = 12;
    tile->pickY = 122;
    tile->moveTo(300, 300);
    run({new TVR3SnapBackAction(tile)});
    queue->halt();
    EXPECT_EQ(tile->rect.left, 12);
    // The unhalted snap-back completes within this same limit, so a count still at zero means the
    // halt cancelled the completion.
    turns(300);
    EXPECT_FALSE(finished());
}

TEST_F(BridgeActionsTest, ADropLetsTheTileFallOutOfItsContainerAndCompletesAtTheFallsEnd) {
    TVR3DataSet* set = dataSet(kTwoTiles);
    auto* spit = container<TVR3SpitTileContainer>(&owner);
    TVR3Tile* tile = set->tileById(1);
    spit->put(tile);
    run({new TVR3TileDropAction(tile)});
    // Starting the action swaps the tile for its falling animation and empties the container at
    // once; only the completion waits for the fall.
    EXPECT_FALSE(tile->isVisible());
    EXPECT_EQ(spit->tile, nullptr);
    EXPECT_NE(tile->fallingAnim, nullptr);
    EXPECT_FALSE(finished());
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 300));
    EXPECT_EQ(tile->fallingAnim, nullptr);
}

TEST_F(BridgeActionsTest, AHaltedDropLetsTheFallGoOnWithoutCompleting) {
    TVR3DataSet* set = dataSet(kTwoTiles);
    auto* spit = container<TVR3SpitTileContainer>(&owner);
    TVR3Tile* tile = set->tileById(0);
    spit->put(tile);
    run({new TVR3TileDropAction(tile)});
    queue->halt();
    EXPECT_NE(tile->fallingAnim, nullptr);
    ASSERT_TRUE(turnsUntil([&] { return tile->fallingAnim == nullptr; }, 300));
    // Extra turns after the fall give a late completion the chance to show itself.
    turns(20);
    EXPECT_FALSE(finished());
}

// ---- the scepter ----------------------------------------------------------------------------

TEST_F(BridgeActionsTest, TheScepterTipIsTenPixelsBelowTheTopAtTheMiddle) {
    TVR3Scepter scepter(7, &owner);
    EXPECT_EQ(scepter.animation->getZ(), 7);
    EXPECT_EQ(scepter.homeX, 560);
    EXPECT_EQ(scepter.homeY, 100);
    // The tip is half the width from the left edge: 560 + 12 / 2 = 566, and 100 + 10 = 110 down.
    EXPECT_EQ(scepter.tipX(), 566);  // 12 wide
    EXPECT_EQ(scepter.tipY(), 110);
    // The tip follows the animation's current place and not homeX and homeY: 101 + 6 = 107 and 40
    // + 10 = 50.
    scepter.animation->moveTo(101, 40);
    EXPECT_EQ(scepter.tipX(), 107);
    EXPECT_EQ(scepter.tipY(), 50);
    EXPECT_EQ(scepter.animation->cursor, 1927);
    EXPECT_EQ(scepter.animation->grabCursor, 1928);
}

TEST_F(BridgeActionsTest, ADroppedScepterReportsWhenItsReleaseSoundEnds) {
    TVR3Scepter scepter(7, &owner);
    turns(2);
    press(565, 150);
    // A missing sound compares as 0, so the check fails instead of dereferencing null.
    EXPECT_EQ(scepter.sound ? scepter.sound->resourceId : 0, 14999);
    release(565, 150);
    EXPECT_EQ(scepter.sound ? scepter.sound->resourceId : 0, 15000);
    // Releasing the mouse alone reports nothing yet; the owner hears of the drop when the sound is
    // over.
    EXPECT_NE(owner.last(), "scepterDropped");
    ASSERT_TRUE(turnsUntil([&] { return owner.last() == "scepterDropped"; }, 300));
    EXPECT_EQ(scepter.sound, nullptr);
}

TEST_F(BridgeActionsTest, TheScepterSnapBackGoesHomeAtOnceAndCompletesWithItsSound) {
    TVR3Scepter scepter(7, &owner);
    scepter.animation->moveTo(200, 200);
    run({new TVR3ScepterSnapBackAction(&scepter)});
    EXPECT_EQ(scepter.animation->rect.left, 560);
    EXPECT_EQ(scepter.animation->rect.top, 100);
    EXPECT_EQ(scepter.sound ? scepter.sound->resourceId : 0, 14981);
    EXPECT_FALSE(finished());
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 300));

    // Second pass, now halted: the counter must start from zero again for finished to mean
    // anything.
    queueDone.calls = 0;
    scepter.animation->moveTo(200, 200);
    run({new TVR3ScepterSnapBackAction(&scepter)});
    queue->halt();
    // With the link cleared, the end of the sound has nobody to notify.
    EXPECT_EQ(scepter.snapBackLink, nullptr);
    turns(300);
    EXPECT_FALSE(finished());
    EXPECT_EQ(scepter.animation->rect.left, 560);
}

// ---- spitting --------------------------------------------------------------------------------

TEST_F(BridgeActionsTest, ASpitPutsTheChosenTileIntoTheContainerAtTheSpitsEnd) {
    TVR3DataSet* set = dataSet(kTwoTiles);
    auto* spit = container<TVR3SpitTileContainer>(&owner);
    TVR3Vuk vuk(6);
    platform::queueRandom(1);  // the second hidden tile: the standing one
    run({new TVR3SpitTileAction(set, &vuk, spit)});
    ASSERT_NE(vuk.spitAnim, nullptr);
    EXPECT_EQ(vuk.spitAnim->resourceId, 14962);
    EXPECT_EQ(spit->tile, nullptr);
    EXPECT_FALSE(set->tileById(1)->isVisible());
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 300));
    EXPECT_EQ(spit->tile, set->tileById(1));
    EXPECT_TRUE(set->tileById(1)->isVisible());
    // Tiles are centred on one spot: the standing 54 x 108 tile at (39, 95) and the lying 108 x 54
    // tile at (12, 122) both have their centre at (66, 149).
    EXPECT_EQ(set->tileById(1)->rect.left, 39);
    EXPECT_EQ(set->tileById(1)->rect.top, 95);
    // vuk is a local, destroyed when this body ends and before TearDown runs, so the action using
    // it is deleted here.
    dropActions();
}

TEST_F(BridgeActionsTest, NothingIsSpatWhenEveryTileIsShownOrTheContainerIsFull) {
    TVR3DataSet* set = dataSet(kTwoTiles);
    auto* spit = container<TVR3SpitTileContainer>(&owner);
    TVR3Vuk vuk(6);
    // Tile 1 is still hidden and could be chosen, so only the full container stops this spit.
    spit->put(set->tileById(0));
    run({new TVR3SpitTileAction(set, &vuk, spit)});
    // With nothing to spit the action completes while starting, without a turn.
    EXPECT_TRUE(finished());
    EXPECT_EQ(vuk.spitAnim, nullptr);
    EXPECT_EQ(spit->tile, set->tileById(0));

    queueDone.calls = 0;
    spit->remove(set->tileById(0));
    set->tileById(1)->show();  // both shown, the container empty
    run({new TVR3SpitTileAction(set, &vuk, spit)});
    EXPECT_TRUE(finished());
    EXPECT_EQ(vuk.spitAnim, nullptr);
    EXPECT_EQ(spit->tile, nullptr);
    EXPECT_EQ(vuk.sound, nullptr);
}

TEST_F(BridgeActionsTest, HaltingAQueueWithASpitNotYetStartedStillFillsTheContainer) {
    TVR3DataSet* set = dataSet(kTwoTiles);
    auto* spit = container<TVR3SpitTileContainer>(&owner);
    TVR3Vuk vuk(6);
    // The eye action runs first and keeps the spit waiting in the queue.
    run({new TVR3OpenEyesAction(&vuk), new TVR3SpitTileAction(set, &vuk, spit)});
    ASSERT_EQ(vuk.spitAnim, nullptr);
    // Queued only now because the waiting spit draws its tile during the halt.
    platform::queueRandom(0);
    queue->halt();
    ASSERT_NE(spit->tile, nullptr);
    EXPECT_EQ(spit->tile, set->tileById(0));
    EXPECT_TRUE(spit->tile->isVisible());
    turns(300);
    EXPECT_FALSE(finished());
    EXPECT_EQ(spit->tile, set->tileById(0));
}

TEST_F(BridgeActionsTest, HaltingARunningSpitEndsItAndDeliversTheTileOnce) {
    TVR3DataSet* set = dataSet(kTwoTiles);
    auto* spit = container<TVR3SpitTileContainer>(&owner);
    TVR3Vuk vuk(6);
    platform::queueRandom(0);
    run({new TVR3SpitTileAction(set, &vuk, spit)});
    // Two turns leave the spit under way but unfinished.
    turns(2);
    queue->halt();
    EXPECT_EQ(vuk.spitAnim, nullptr);
    EXPECT_TRUE(vuk.idleHead->isVisible());
    EXPECT_EQ(spit->tile, set->tileById(0));
    turns(300);
    EXPECT_FALSE(finished());
    // Tile 1 still hidden shows that no second tile was chosen after the halt.
    EXPECT_FALSE(set->tileById(1)->isVisible());
}

// ---- sealing ------------------------------------------------------------------------------------

TEST_F(BridgeActionsTest, TheSealMayNotBeInterruptedAndItsHaltChangesNothing) {
    TVR3DataSet* set = dataSet("start a b\nfinish c d\n");
    auto* bridge = container<TVR3Bridge>(0, 2, &owner, set);
    bridge->placeEnds();
    // The pointer is kept so the action can be questioned and halted directly while the queue runs
    // it.
    auto* seal = new TVR3SealBridgeAction(bridge);
    run({seal});
    EXPECT_EQ(queue->canInterrupt(), 0);
    EXPECT_EQ(seal->canInterrupt(), 0);
    // Halts the action itself, not the queue; the seal plays on and still completes below.
    seal->halt();
    EXPECT_EQ(bridge->sealed, 1);
    EXPECT_FALSE(finished());
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 300));
}

}  // namespace
