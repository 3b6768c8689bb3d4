/*
 * Runs the keeper's eye, spit, speech and click behaviour, then the tile supply and the stopping
 * of the pacer, against art held in memory. Some tests call the objects directly with a counting
 * link. Others put an action in a queue whose done link feeds a counter, then let turns pass until
 * that counter moves. A recurring check is that a halted, cancelled or deleted operation leaves a
 * settled state and never reports, even when many more turns go by.
 */
#include <gtest/gtest.h>

#include <memory>

#include "actions/actionqueue.h"
#include "games/bridge/pieces_fixture.h"
#include "games/bridge/tvr3actions.h"
#include "games/bridge/tvr3klippers.h"
#include "games/bridge/tvr3pacer.h"
#include "games/bridge/tvr3vuk.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"

namespace {

using namespace bridgetest;

class KeeperTest : public PiecesFixture {
protected:
    void SetUp() override {
        PiecesFixture::SetUp();
        std::vector<GroupResource> art = keeperArt();
        for (auto& r : pacerArt()) art.push_back(r);
        resourcesInMemory(art);
        queue = std::make_unique<ActionQueue>(1);
        const auto link = queueDone.link();
        queue->setDoneLink(&link);
    }
    // The queue goes first and the released actions are flushed next, so both are dealt with
    // before the base fixture takes its own set-up away.
    void TearDown() override {
        queue.reset();
        flushReleasedActions();
        PiecesFixture::TearDown();
    }
    // Runs actions one after another in the owning queue.
    void run(std::initializer_list<Action*> actions) {
        // Actions are all queued before the start. One that has nothing to wait for completes
        // inside start(), so finished() can already be true when run() returns.
        for (Action* a : actions) queue->addToBack(a);
        queue->start();
    }
    // The count is not cleared by run(). A test that runs a second action has to zero
    // queueDone.calls first, or this would still answer for the earlier one.
    bool finished() const { return queueDone.calls > 0; }
    // Gives 0 when no sound is playing, so a comparison with an expected id fails cleanly instead
    // of reading through null.
    static int32_t soundId(const RSound* s) { return s ? s->resourceId : 0; }

    // Members are destroyed in reverse order, so the counter below would go before the queue that
    // reports to it. TearDown avoids that by resetting the queue while the counter still exists.
    std::unique_ptr<ActionQueue> queue;
    Counter queueDone;
};

TEST_F(KeeperTest, TheVukStartsWithClosedEyesAndItsIdleHeadAboveTheBody) {
    TVR3Vuk vuk(6);
    EXPECT_TRUE(vuk.isVisible());
    EXPECT_EQ(vuk.cursor, 1925);
    ASSERT_NE(vuk.eyeAnim, nullptr);
    EXPECT_EQ(vuk.eyeAnim->resourceId, 14959);
    // The Vuk is built at 6 and its overlays lie one above it, at 7.
    EXPECT_EQ(vuk.eyeAnim->getZ(), 7);
    EXPECT_EQ(vuk.eyeAnim->cursor, 1925);
    EXPECT_EQ(shownPicture(vuk.eyeAnim), 1);
    EXPECT_TRUE(vuk.eyeAnim->isVisible());
    EXPECT_EQ(vuk.eyesOpen, 0);
    ASSERT_NE(vuk.idleHead, nullptr);
    EXPECT_EQ(vuk.idleHead->resourceId, 14958);
    EXPECT_EQ(vuk.idleHead->getZ(), 7);
    EXPECT_TRUE(vuk.idleHead->isVisible());
    EXPECT_EQ(vuk.getPoseAnim(RCharacter::kHead)->anim->getZ(), 7);
}

TEST_F(KeeperTest, OpeningAndClosingTheEyesPlayTheOverlayWithItsSound) {
    TVR3Vuk vuk(6);
    run({new TVR3OpenEyesAction(&vuk)});
    EXPECT_FALSE(finished());
    EXPECT_EQ(soundId(vuk.sound), 14970);
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 200));
    EXPECT_EQ(vuk.eyesOpen, 1);
    EXPECT_EQ(vuk.eyeAnim->resourceId, 14960);
    EXPECT_EQ(shownPicture(vuk.eyeAnim), 1);

    // Cleared so that the wait below sees the closing's report and not the opening's.
    queueDone.calls = 0;
    run({new TVR3CloseEyesAction(&vuk)});
    EXPECT_FALSE(finished());
    EXPECT_EQ(soundId(vuk.sound), 14971);
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 200));
    EXPECT_EQ(vuk.eyesOpen, 0);
    EXPECT_EQ(vuk.eyeAnim->resourceId, 14959);
}

TEST_F(KeeperTest, EyesAlreadyAsWantedCompleteInsideTheStartWithoutSound) {
    TVR3Vuk vuk(6);
    run({new TVR3CloseEyesAction(&vuk)});
    EXPECT_TRUE(finished());
    EXPECT_EQ(vuk.sound, nullptr);
    // With no opening in progress, this still sets the eyes open at once and without a sound,
    // which prepares the second half of the test.
    vuk.cancelOpenEyes();
    ASSERT_EQ(vuk.eyesOpen, 1);
    queueDone.calls = 0;
    run({new TVR3OpenEyesAction(&vuk)});
    EXPECT_TRUE(finished());
    EXPECT_EQ(vuk.sound, nullptr);
    EXPECT_EQ(vuk.eyeAnim->resourceId, 14960);
}

// Halting jumps to the state the opening was heading for, but the queue must not hear of it as a
// completion.
TEST_F(KeeperTest, AHaltedOpeningLeavesTheEyesOpenAndTheActionIncomplete) {
    TVR3Vuk vuk(6);
    run({new TVR3OpenEyesAction(&vuk)});
    turns(3);
    queue->halt();
    EXPECT_EQ(vuk.eyesOpen, 1);
    EXPECT_EQ(vuk.eyeAnim->resourceId, 14960);
    // With the link gone, a late end of the animation has nobody to report to.
    EXPECT_EQ(vuk.doneLink, nullptr);
    turns(100);  // the first overlay's end, had it come, changes nothing
    EXPECT_FALSE(finished());
    EXPECT_EQ(vuk.eyesOpen, 1);
}

// Here the halt comes before a single turn has passed, and the eyes must still end up closed.
TEST_F(KeeperTest, AHaltedClosingLeavesTheEyesClosed) {
    TVR3Vuk vuk(6);
    vuk.cancelOpenEyes();
    run({new TVR3CloseEyesAction(&vuk)});
    queue->halt();
    turns(100);
    EXPECT_EQ(vuk.eyesOpen, 0);
    EXPECT_EQ(vuk.eyeAnim->resourceId, 14959);
    EXPECT_FALSE(finished());
}

TEST_F(KeeperTest, AClosingStartedDuringAnOpeningIsTheOneThatReports) {
    TVR3Vuk vuk(6);
    Counter opened, closed;
    const auto l1 = opened.link();
    const auto l2 = closed.link();
    vuk.openEyes(&l1);
    // Drops the first link and leaves the eyes open, so that the closing that follows has
    // something to do.
    vuk.cancelOpenEyes();
    vuk.closeEyes(&l2);
    ASSERT_TRUE(turnsUntil([&] { return closed.calls > 0; }, 200));
    // Extra turns give a leftover end of the first overlay the chance to show itself, either as a
    // call to the opening's link or as a second call to the closing's.
    turns(50);
    EXPECT_EQ(opened.calls, 0);
    EXPECT_EQ(closed.calls, 1);
    EXPECT_EQ(vuk.eyesOpen, 0);
}

TEST_F(KeeperTest, ASpitShowsItsAnimationInPlaceOfTheIdleHead) {
    const struct {
        int32_t vertical;
        int16_t anim, sound;
    } rows[] = {{0, 14961, 14972}, {1, 14962, 14998}};
    // Each row gets a fresh Vuk, so the second spit can't lean on what the first left behind.
    for (const auto& r : rows) {
        TVR3Vuk vuk(6);
        Counter spat;
        const auto link = spat.link();
        vuk.spitTile(r.vertical, &link);
        ASSERT_NE(vuk.spitAnim, nullptr);
        EXPECT_EQ(vuk.spitAnim->resourceId, r.anim);
        EXPECT_EQ(vuk.spitAnim->getZ(), 7);
        EXPECT_TRUE(vuk.spitAnim->isVisible());
        EXPECT_FALSE(vuk.idleHead->isVisible());
        EXPECT_EQ(soundId(vuk.sound), r.sound);
        ASSERT_TRUE(turnsUntil([&] { return spat.calls > 0; }, 200));
        EXPECT_EQ(vuk.spitAnim, nullptr);
        EXPECT_TRUE(vuk.idleHead->isVisible());
        EXPECT_EQ(spat.calls, 1);
    }
}

TEST_F(KeeperTest, ACancelledSpitEndsAtOnceWithoutItsLink) {
    TVR3Vuk vuk(6);
    Counter spat;
    const auto link = spat.link();
    vuk.spitTile(0, &link);
    turns(2);
    vuk.cancelSpit();
    EXPECT_EQ(vuk.spitAnim, nullptr);
    EXPECT_TRUE(vuk.idleHead->isVisible());
    turns(100);
    EXPECT_EQ(spat.calls, 0);
    vuk.cancelSpit();  // with no spit running
    EXPECT_EQ(vuk.spitAnim, nullptr);
}

TEST_F(KeeperTest, ASpeechHidesTheIdleHeadUntilItIsDone) {
    TVR3Vuk vuk(6);
    Counter said;
    const auto link = said.link();
    vuk.speak(4242, &link);
    // A speech may report from inside speak() itself, and then the head is already back. The
    // hidden state is therefore checked only while the speech is still going.
    if (said.calls == 0) {
        EXPECT_FALSE(vuk.idleHead->isVisible());
    }
    ASSERT_TRUE(turnsUntil([&] { return said.calls > 0; }, 500));
    EXPECT_TRUE(vuk.idleHead->isVisible());
}

TEST_F(KeeperTest, AClickOnTheEyesFiresTheVuksClickedLikeOneOnTheBody) {
    // Allocated with new because it is registered with theHeap under a name; the test itself does
    // not delete it.
    auto* vuk = new TVR3Vuk(6);
    QXScriptableObject::setClass(vuk, "RCharacter");
    theHeap.setObjectNamed("vuk", vuk);
    EventCount clicks(vuk, "clicked");
    // An unbound counter would stay at 0, and the failures below would then say nothing about
    // clicks.
    ASSERT_TRUE(clicks.bound);
    turns(2);
    // The eyes cover x 412 to 427 and y 296 to 299, so this point is inside them, while (411, 303)
    // further down misses them on both axes.
    pressAt(414, 297);  // on the eyes (412, 296, 16 x 4) in the head
    EXPECT_EQ(clicks.count, 1);
    pressAt(405, 350);  // the body alone
    EXPECT_EQ(clicks.count, 2);
    pressAt(411, 303);  // the idle head below the eyes
    EXPECT_EQ(clicks.count, 3);
    vuk->cancelOpenEyes();  // a new eye overlay, above the head
    turns(2);
    pressAt(414, 297);
    EXPECT_EQ(clicks.count, 4);
}

TEST_F(KeeperTest, DeletingTheVukInTheMiddleOfAnOperationCallsNothing) {
    auto vuk = std::make_unique<TVR3Vuk>(6);
    Counter done;
    const auto link = done.link();
    vuk->spitTile(1, &link);
    turns(3);
    // The counter outlives the Vuk, so a stray report in the following turns would be counted.
    vuk.reset();
    turns(100);
    EXPECT_EQ(done.calls, 0);
}

// ---- tile supply -----------------------------------------------------------------------

TEST_F(KeeperTest, TheSupplyShowsOnePictureByItsCountAndHidesAtZero) {
    TVR3Klippers supply(2, 1);
    EXPECT_EQ(supply.animation->resourceId, 15036);
    EXPECT_EQ(supply.animation->getZ(), 1);
    EXPECT_FALSE(supply.animation->isVisible());
    EXPECT_EQ(supply.count, 0);
    // For 1 to 14 tiles the picture is 15 minus the count: 14 gives 1, 7 gives 8, 1 gives 14. A
    // count of 20 shows the same picture as 14, and -3 hides the supply as 0 does. The order
    // matters too, since 20 follows 0 and has to make it visible again.
    const struct {
        int32_t n;
        int picture;
        bool visible;
    } rows[] = {{14, 1, true}, {1, 14, true}, {7, 8, true}, {0, 0, false}, {20, 1, true}, {-3, 0, false}};
    for (const auto& r : rows) {
        supply.setCount(r.n);
        EXPECT_EQ(supply.animation->isVisible() != 0, r.visible) << r.n;
        if (!r.visible) continue;
        EXPECT_EQ(shownPicture(supply.animation), r.picture) << r.n;
        turns(3);  // halted: it stays on that picture
        EXPECT_EQ(shownPicture(supply.animation), r.picture) << r.n;
    }
}

TEST_F(KeeperTest, UsingTheSupplyTakesOneWithASoundAndDoesNothingWhenEmpty) {
    TVR3Klippers supply(0, 1);
    supply.use();
    EXPECT_EQ(supply.count, 0);
    EXPECT_EQ(supply.sound, nullptr);
    supply.setCount(3);
    // Refilling sets the full 14 whatever was left; it does not add to the 3.
    supply.refill();
    EXPECT_EQ(supply.count, 14);
    EXPECT_TRUE(supply.animation->isVisible());
    supply.use();
    EXPECT_EQ(supply.count, 13);
    EXPECT_EQ(shownPicture(supply.animation), 2);
    EXPECT_EQ(soundId(supply.sound), 14974);
    ASSERT_TRUE(turnsUntil([&] { return supply.sound == nullptr; }, 300));
    // Taking the last tile must hide the supply as setCount(0) does.
    supply.setCount(1);
    supply.use();
    EXPECT_EQ(supply.count, 0);
    EXPECT_FALSE(supply.animation->isVisible());
}

// ---- stopping the pacer ------------------------------------------------------------------

TEST_F(KeeperTest, StopPacingCompletesAtOnceWhenNothingShows) {
    // Neither pacer in this test is given a turn before it is stopped, so no animation is up and
    // the action has nothing to wait for.
    TVR3Pacer none(4, 5);
    run({new TVR3StopPacingAction(&none)});
    EXPECT_TRUE(finished());
    queueDone.calls = 0;
    TVR3Pacer waiting(0, 5);
    run({new TVR3StopPacingAction(&waiting)});
    EXPECT_TRUE(finished());
}

TEST_F(KeeperTest, StopPacingWaitsForTheShownAnimationAndItsHaltCompletesNothing) {
    // A fixed seed makes the wait for the first animation the same on each run.
    platform::seedRandom(1);
    TVR3Pacer pacer(0, 5);
    // Either track may be the first to show something, so both are watched.
    ASSERT_TRUE(turnsUntil([&] { return pacer.trackA->animation || pacer.trackB->animation; }, 1200));
    run({new TVR3StopPacingAction(&pacer)});
    EXPECT_FALSE(finished());
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 200));

    TVR3Pacer again(1, 5);
    ASSERT_TRUE(turnsUntil([&] { return again.trackA->animation || again.trackB->animation; }, 1200));
    queueDone.calls = 0;
    run({new TVR3StopPacingAction(&again)});
    // Halted while the animation is still up: the stop link must be cleared, so that the
    // animation's end during the next 200 turns completes nothing.
    queue->halt();
    turns(200);
    EXPECT_FALSE(finished());
    EXPECT_EQ(again.stopLink, nullptr);
}

}  // namespace
