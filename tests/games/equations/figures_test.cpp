/*
 * Drives the stone guy, the bridge, the berry flight and the berry branch turn by turn, on
 * resources held in memory. An eye or mouth movement starts with a call, runs on an overlay while
 * turns pass, and ends when that overlay's loop link arrives through the event queue; the caller's
 * link is then called and the end picture shown. Counters stand behind those links, so a test can
 * tell a call made at once from a late, doubled or missing one. The bridge and the berry flight
 * report their end through a "finished" event, counted in the same way.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/core/qxutil.h"
#include "games/equations/equations_fixture.h"
#include "games/equations/tvr1bridge.h"
#include "games/equations/tvr1stoneguy.h"
#include "objects/rsound.h"
#include "runtime/eventq.h"

namespace {

using namespace eqtest;

class FiguresTest : public EquationFixture {
protected:
    void SetUp() override {
        EquationFixture::SetUp();
        resourcesInMemory(pieceResources());
    }
    TVR1StoneGuy* makeGuy() {
        guy = new TVR1StoneGuy(9, 12);
        // The class name is set before he goes into the heap. From the next line on the heap
        // deletes him, so a test that clears the heap must drop its own pointer too.
        QXScriptableObject::setClass(guy, "TVR1StoneGuy");
        theHeap.setObjectNamed("guy", guy);
        return guy;
    }
    static QXPoint centreOf(const RAnimation* a) {
        // The halves are integer divisions, so an odd size loses half a pixel: a width of 21 adds
        // 10 to the left edge.
        return QXPoint{a->rect.left + a->rect.width() / 2, a->rect.top + a->rect.height() / 2};
    }

    TVR1StoneGuy* guy = nullptr;  // owned by the variable "guy"
};

// ---- stone guy ----------------------------------------------------------------

TEST_F(FiguresTest, StoneGuyStartsWithEyesClosedAndMouthOpen) {
    makeGuy();
    EXPECT_EQ(guy->eyesOpen, 0);
    EXPECT_EQ(guy->mouthOpen, 1);
    EXPECT_EQ(firstColour(guy->eyeAnim), 50);
    EXPECT_EQ(firstColour(guy->mouthAnim), 56);
    EXPECT_EQ(guy->eyeAnim->getZ(), 10);
    EXPECT_EQ(guy->mouthAnim->getZ(), 12);
    EXPECT_EQ(guy->poses[RCharacter::kHead].anim->getZ(), 12);
    EXPECT_TRUE(guy->eyeAnim->isVisible());
    EXPECT_TRUE(guy->mouthAnim->isVisible());
    EXPECT_EQ(guy->cursor, 1925);
    EXPECT_EQ(guy->eyeAnim->cursor, 1925);
}

TEST_F(FiguresTest, MovementInTheAskedStateCallsItsLinkAtOnce) {
    makeGuy();
    Counter c;
    const auto link = c.link();
    guy->closeEyes(&link);
    guy->openMouth(&link);
    // Both calls are counted before a turn has run. He starts with closed eyes and an open mouth,
    // so these requests ask for what he already has, and their links are called from inside the
    // request.
    EXPECT_EQ(c.calls, 2);
    EXPECT_EQ(guy->eyeSound, nullptr);
    EXPECT_EQ(soundsPlaying(), 0);
    EXPECT_EQ(guy->eyeAnim->state, kAnimStopped);
    guy->closeEyes(nullptr);  // no link: nothing to call
}

TEST_F(FiguresTest, OpeningTheEyesEndsAtTheOverlayLoop) {
    makeGuy();
    Counter c;
    const auto link = c.link();
    guy->openEyes(&link);
    ASSERT_NE(guy->eyeSound, nullptr);
    EXPECT_EQ(soundsPlaying(), 1);
    // The movement has begun but its link waits for the overlay's loop, which takes later turns to
    // arrive.
    EXPECT_EQ(c.calls, 0);
    ASSERT_TRUE(turnsUntil([&] { return c.calls > 0; }, 200));
    EXPECT_EQ(guy->eyesOpen, 1);
    EXPECT_EQ(firstColour(guy->eyeAnim), 53);
    EXPECT_EQ(guy->eyeSound, nullptr);
    EXPECT_TRUE(guy->eyeAnim->isVisible());
    // Open eyes now: opening again answers at once, closing runs 9217.
    guy->openEyes(&link);
    EXPECT_EQ(c.calls, 2);
    guy->closeEyes(&link);
    ASSERT_TRUE(turnsUntil([&] { return c.calls > 2; }, 200));
    EXPECT_EQ(guy->eyesOpen, 0);
    EXPECT_EQ(firstColour(guy->eyeAnim), 50);
    // The extra turns let the overlay loop again. The count must stay at 3: the opening, the
    // repeated opening answered at once, and the closing.
    turns(50);
    EXPECT_EQ(c.calls, 3);
}

TEST_F(FiguresTest, StoppingAMovementPutsItsEndStateAndCallsNothing) {
    makeGuy();
    Counter eyes, mouth;
    const auto eyeLink = eyes.link();
    const auto mouthLink = mouth.link();
    guy->openEyes(&eyeLink);
    guy->closeMouth(&mouthLink);
    // Five turns leave both movements halfway, so the end states below come from the stops and not
    // from the overlays running out.
    turns(5);
    guy->stopOpeningEyes();
    guy->stopClosingMouth();
    EXPECT_EQ(guy->eyesOpen, 1);
    EXPECT_EQ(firstColour(guy->eyeAnim), 53);
    EXPECT_EQ(guy->mouthOpen, 0);
    EXPECT_EQ(firstColour(guy->mouthAnim), 59);
    EXPECT_EQ(guy->eyeSound, nullptr);
    // A loop link left over from either stopped movement would have time to arrive here; both
    // counts must stay 0.
    turns(100);
    EXPECT_EQ(eyes.calls, 0);
    EXPECT_EQ(mouth.calls, 0);
    EXPECT_EQ(soundsPlaying(), 0);
}

TEST_F(FiguresTest, AStoppedMovementsLateLoopDoesNotEndTheNextOne) {
    makeGuy();
    Counter opened, closed;
    const auto openLink = opened.link();
    const auto closeLink = closed.link();
    guy->openEyes(&openLink);
    turns(3);
    // The opening overlay's loop comes late: after the stop and the start
    // of a closing.
    RAnimation* opening = guy->eyeAnim;
    guy->stopOpeningEyes();
    // The stopped overlay is kept in retiredAnim instead of being deleted at once, which is why
    // its loop link can still be posted on the next line.
    ASSERT_EQ(guy->retiredAnim, opening);
    EventQ::post(opening->loopLink, 0);
    guy->closeEyes(&closeLink);
    // This turn delivers the stale link while the closing is already running. If it were taken for
    // the closing's own loop, closed.calls would be 1 and eyesOpen 0 too early.
    turn();
    EXPECT_EQ(opened.calls, 0);
    EXPECT_EQ(closed.calls, 0);
    EXPECT_EQ(guy->eyesOpen, 1);  // closing still runs
    ASSERT_TRUE(turnsUntil([&] { return closed.calls > 0; }, 200));
    EXPECT_EQ(guy->eyesOpen, 0);
    EXPECT_EQ(opened.calls, 0);
}

TEST_F(FiguresTest, DeletedWhileItsLoopLinkWaits) {
    makeGuy();
    Counter c;
    const auto link = c.link();
    guy->openEyes(&link);
    turns(3);
    EventQ::post(guy->eyeAnim->loopLink, 0);  // as the overlay's loop would
    theHeap.clear();                          // deletes the stone guy
    guy = nullptr;
    // The posted link is still queued although its overlay and the stone guy are gone. Draining
    // must neither call the counter nor reach the deleted objects.
    EventQ::drain();
    EXPECT_EQ(c.calls, 0);
}

TEST_F(FiguresTest, OverlayReplacedInsideItsOwnLoopLinkLivesUntilTheNextTick) {
    makeGuy();
    RAnimation* first = guy->eyeAnim;
    Counter c;
    RAnimation* retiredInLink = nullptr;
    // This runs inside the overlay's own loop callback. The overlay has just been replaced, but
    // code further up the call still belongs to it, so deleting it here would pull it from under
    // its caller.
    c.then = [&] {
        retiredInLink = guy->retiredAnim;
        // The retired overlay is still whole here.
        EXPECT_EQ(firstColour(retiredInLink), 50);
    };
    const auto link = c.link();
    guy->openEyes(&link);
    ASSERT_TRUE(turnsUntil([&] { return c.calls > 0; }, 200));
    // The overlay taken before the opening is the one retired at its end, so the movement ran on
    // the overlay already in place and the swap came with the loop.
    EXPECT_EQ(retiredInLink, first);
    turn();
    EXPECT_EQ(guy->retiredAnim, nullptr);
}

TEST_F(FiguresTest, SecondEyeMovementStopsTheFirstOnesSound) {
    makeGuy();
    Counter c;
    const auto link = c.link();
    guy->openEyes(&link);
    turns(3);
    EXPECT_EQ(soundsPlaying(), 1);
    // The first opening has not ended, so he does not yet count as open-eyed and the movement
    // starts over. Its sound replaces the first one, and the first request's link is dropped: one
    // call in the end, not two.
    guy->openEyes(&link);
    EXPECT_EQ(soundsPlaying(), 1);
    ASSERT_TRUE(turnsUntil([&] { return c.calls > 0; }, 200));
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(soundsPlaying(), 0);
}

TEST_F(FiguresTest, MouthHidesWhileHeSpeaks) {
    makeGuy();
    Counter c;
    const auto link = c.link();
    guy->speak(9500, &link);
    EXPECT_FALSE(guy->mouthAnim->isVisible());
    ASSERT_TRUE(turnsUntil([&] { return c.calls > 0; }, 500));
    EXPECT_TRUE(guy->mouthAnim->isVisible());
}

TEST_F(FiguresTest, ClickOnTheEyesFiresClickedOfTheStoneGuy) {
    makeGuy();
    EventCount clicked(guy, "clicked");
    // An event that failed to bind would leave the count at 0 for the wrong reason, so the binding
    // is checked before the press.
    ASSERT_TRUE(clicked.bound);
    turn();
    pressAt(412, 111);
    EXPECT_EQ(clicked.count, 1);
}

TEST_F(FiguresTest, ScriptStoneGuyIsAPlainCharacter) {
    // Made by name from a script, the class gives an ordinary RCharacter; the special figure comes
    // from constructing it in code, as makeGuy does.
    QXScriptableObject* o = make("plain", "TVR1StoneGuy", {"9214", "0", "0", "5"});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(dynamic_cast<TVR1StoneGuy*>(o), nullptr);
    EXPECT_NE(dynamic_cast<RCharacter*>(o), nullptr);
    EXPECT_EQ(make("b", "TVR1Bridge", {}), nullptr);
    EXPECT_EQ(make("f", "TVR1BerryFlight", {}), nullptr);
}

// ---- bridge -----------------------------------------------------------------------

TEST_F(FiguresTest, BridgeBuiltAtConstructionDrawsItsLastCel) {
    // The animation is declared before the bridge that points to it, so it is destroyed after it.
    RAnimation anim(9300, 11111, 11111);
    TVR1Bridge bridge(&anim, 9301, 8, 1);
    EXPECT_EQ(bridge.getZ(), 8);
    EXPECT_EQ(anim.getZ(), 8);
    EXPECT_FALSE(bridge.touchy);
    turn();
    EXPECT_FALSE(anim.isVisible());
    EXPECT_EQ(at(bridge.rect.left, bridge.rect.top), 103);
    EXPECT_EQ(bridge.topEdge(), bridge.rect.top);
}

TEST_F(FiguresTest, BridgeRisesAndIsBuiltAtThePause) {
    RAnimation anim(9300, 11111, 11111);
    TVR1Bridge bridge(&anim, 9301, 8, 0);
    QXScriptableObject::setClass(&bridge, "TVR1Bridge");
    EventCount finished(&bridge, "finished");
    ASSERT_TRUE(finished.bound);
    turn();
    // Value 103 at the top left corner marks the built picture, so a bridge constructed with 0
    // must show something else until build() has run to its end.
    EXPECT_NE(at(bridge.rect.left, bridge.rect.top), 103);
    bridge.build();
    EXPECT_TRUE(anim.isVisible());
    EXPECT_EQ(bridge.built, 0);
    ASSERT_TRUE(turnsUntil([&] { return finished.count > 0; }, 200));
    EXPECT_EQ(bridge.built, 1);
    EXPECT_FALSE(anim.isVisible());
    turn();
    EXPECT_EQ(at(bridge.rect.left, bridge.rect.top), 103);
    // Further turns show that "finished" does not fire again, and they give the building sound
    // time to end before buildSound is checked.
    turns(100);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(bridge.buildSound, nullptr);  // deleted at its end
}

// ---- berries ------------------------------------------------------------------------

TEST_F(FiguresTest, BerryFliesInTenStepsOfSixTicks) {
    RAnimation berry(9129, 0, 0);
    TVR1BerryFlight flight(&berry);
    QXScriptableObject::setClass(&flight, "TVR1BerryFlight");
    EventCount finished(&flight, "finished");
    EXPECT_FALSE(berry.isVisible());
    const uint32_t t0 = ticks60();
    flight.fly(100, 300, 200, 100);
    EXPECT_TRUE(berry.isVisible());
    EXPECT_EQ(centreOf(&berry), (QXPoint{100, 300}));
    std::vector<int> pictures{shownCel(&berry)};
    std::vector<uint32_t> stepTicks;
    int seen = 0;
    // The limit of 100 ticks ends the loop if "finished" does not come; a full flight takes 60.
    while (finished.count == 0 && ticks60() - t0 < 100) {
        turn();
        if (flight.step != seen) {
            seen = flight.step;
            stepTicks.push_back(ticks60() - t0);
            // Step 10 ends the flight and hides the berry, so its picture is left out. The
            // starting picture and steps 1 to 9 make the ten entries compared below.
            if (seen < 10) pictures.push_back(shownCel(&berry));
            // From (100, 300) to (200, 100) in ten steps is 10 right and 20 up for each: step 1 is
            // at (110, 280) and step 9 at (190, 120).
            if (seen == 1) {
                EXPECT_EQ(centreOf(&berry), (QXPoint{110, 280}));
            }
            if (seen == 9) {
                EXPECT_EQ(centreOf(&berry), (QXPoint{190, 120}));
            }
        }
    }
    EXPECT_EQ(stepTicks, (std::vector<uint32_t>{6, 12, 18, 24, 30, 36, 42, 48, 54, 60}));
    EXPECT_EQ(finished.count, 1);
    EXPECT_FALSE(berry.isVisible());
    EXPECT_EQ(flight.flying, 0);
    // Five pictures: 1, 5, 4, 4, 3, 3, 2, 2, 1, 1 (cels 0 to 4).
    EXPECT_EQ(pictures, (std::vector<int>{0, 4, 3, 3, 2, 2, 1, 1, 0, 0}));
}

TEST_F(FiguresTest, BranchShowsTheBerriesLeft) {
    RAnimation branchAnim(9301, 0, 0);
    TVR1BerryBranch branch{&branchAnim, 0};
    branch.setBerries(0);
    EXPECT_FALSE(branchAnim.isVisible());  // 0 does not show it
    // The cel is 10 minus the berries: 0 berries show cel 10, 1 shows cel 9 and 10 show cel 0.
    EXPECT_EQ(shownCel(&branchAnim), 10);
    branch.setBerries(10);
    EXPECT_TRUE(branchAnim.isVisible());
    EXPECT_EQ(shownCel(&branchAnim), 0);
    branch.setBerries(1);
    EXPECT_EQ(shownCel(&branchAnim), 9);
    branch.setBerries(0);
    EXPECT_TRUE(branchAnim.isVisible());  // nor does it hide it
    // Taking from an empty branch leaves the count at 0 instead of going negative.
    branch.takeBerry();
    EXPECT_EQ(branch.berries, 0);
    branchAnim.hide();
    branch.reset();
    EXPECT_EQ(branch.berries, 10);
    EXPECT_TRUE(branchAnim.isVisible());
    branch.takeBerry();
    EXPECT_EQ(branch.berries, 9);
}

}  // namespace
