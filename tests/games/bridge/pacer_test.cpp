/*
 * Runs TVR3Pacer on the virtual clock and checks when its two tracks show animations and when a
 * stop reports back. A track waits on its alarm, picks an animation from its list, shows it to its
 * end and then arms the alarm again. A stop silences waiting tracks at once but lets a showing one
 * finish, and the link is called when the last track is at rest. Random numbers are queued in the
 * order they are drawn: first both delays, then the picks. The last tests catch a track between
 * its alarm and the end of the art's loading.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "games/bridge/pieces_fixture.h"
#include "games/bridge/tvr3pacer.h"
#include "objects/ralarm.h"
#include "objects/ranimation.h"

namespace {

using namespace bridgetest;

// Queues the draws of the two tracks' first delays (seconds, 1 to 9).
void nextDelays(int a, int b) {
    // A delay is 1 + draw % 9, so queuing a - 1 gives exactly a seconds for 1 to 9. Track A draws
    // before track B.
    platform::queueRandom(a - 1);
    platform::queueRandom(b - 1);
}

class PacerTest : public PiecesFixture {
protected:
    void SetUp() override {
        PiecesFixture::SetUp();
        resourcesInMemory(pacerArt());
    }
    void TearDown() override {
        // Leftover queued numbers would otherwise feed the draws of the next test.
        platform::clearQueuedRandom();
        PiecesFixture::TearDown();
    }
    // A pacer of area 0 whose tracks first wait a and b seconds.
    std::unique_ptr<TVR3Pacer> pacerWaiting(int a, int b) {
        // The constructor draws both delays, so the numbers must be queued before it runs.
        nextDelays(a, b);
        return std::make_unique<TVR3Pacer>(0, 5);
    }
    static bool shows(const TVR3PacerTrack* t) { return t && t->animation && t->animation->isVisible(); }
};

TEST_F(PacerTest, TracksComeFromTheAreaTables) {
    const struct {
        int32_t index;
        int16_t a0, a1, b0, b1;
    } rows[] = {{0, 14976, 15049, 15050, 15051},
                {1, 14977, 15052, 15053, 15054},
                {2, 14978, 15055, 15056, 15057},
                {3, 14979, 15058, 15059, 15060}};
    for (const auto& r : rows) {
        TVR3Pacer pacer(r.index, 5);
        ASSERT_NE(pacer.trackA, nullptr) << r.index;
        ASSERT_NE(pacer.trackB, nullptr) << r.index;
        EXPECT_EQ(pacer.trackA->idCount, 2);
        EXPECT_EQ(pacer.trackA->ids[0], r.a0);
        EXPECT_EQ(pacer.trackA->ids[1], r.a1);
        EXPECT_EQ(pacer.trackB->ids[0], r.b0);
        EXPECT_EQ(pacer.trackB->ids[1], r.b1);
        EXPECT_TRUE(pacer.trackA->alarm->running);
    }
    // Index 4 is the last area, which has no tracks; 5 and -1 lie outside the areas and must give
    // none either.
    for (int32_t index : {4, 5, -1}) {
        TVR3Pacer pacer(index, 5);
        EXPECT_EQ(pacer.trackA, nullptr);
        EXPECT_EQ(pacer.trackB, nullptr);
    }
}

TEST_F(PacerTest, ThePacerOfTheLastAreaCallsItsStopLinkInsideTheStop) {
    TVR3Pacer pacer(4, 5);
    Counter stopped;
    const auto link = stopped.link();
    // With no track to wait for, the link is called before stop returns, without a turn of the
    // loop.
    pacer.stop(&link);
    EXPECT_EQ(stopped.calls, 1);
}

TEST_F(PacerTest, TheFirstAnimationOfEachTrackComesAfterItsDrawnDelay) {
    // The draws are reduced modulo 9: 0 and 9 both give 1 second, 8 and 17 give 9, and 32767 % 9 =
    // 7 gives 8.
    const struct {
        int32_t drawA, drawB;  // the numbers drawn
    } rows[] = {{0, 8}, {9, 17}, {32767, 4}, {13, 2}};
    for (const auto& r : rows) {
        const int a = 1 + r.drawA % 9, b = 1 + r.drawB % 9;
        platform::queueRandom(r.drawA);
        platform::queueRandom(r.drawB);
        const uint32_t t0 = now();
        auto pacer = std::make_unique<TVR3Pacer>(0, 5);
        uint32_t seenA = 0, seenB = 0;
        // The limit lies past the longest delay of 9 seconds. A track that never shows leaves its
        // time at 0, which fails the lower bound below.
        while (now() < t0 + 10500 && !(seenA && seenB)) {
            turn();
            if (!seenA && pacer->trackA->animation) seenA = now() - t0;
            if (!seenB && pacer->trackB->animation) seenB = now() - t0;
        }
        EXPECT_GE(seenA, uint32_t(a) * 1000) << r.drawA;
        EXPECT_LE(seenA, uint32_t(a) * 1000 + 100) << r.drawA;
        EXPECT_GE(seenB, uint32_t(b) * 1000) << r.drawB;
        EXPECT_LE(seenB, uint32_t(b) * 1000 + 100) << r.drawB;
    }
}

TEST_F(PacerTest, AShownAnimationIsUntouchableAtTheTrackZAndGoesAtItsEnd) {
    auto pacer = pacerWaiting(2, 9);
    // Both delays are already drawn, and A is due at 2 seconds, long before B at 9, so this number
    // goes to A's pick: 3 % 2 = 1, the second id, 15049.
    platform::queueRandom(3);  // A's pick: list[3 % 2]
    TVR3PacerTrack* a = pacer->trackA;
    ASSERT_TRUE(turnsUntil([&] { return a->animation != nullptr; }, 1200));
    RAnimation* shown = a->animation;
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->getZ(), 5);
    EXPECT_EQ(shown->touchy, 0);
    EXPECT_EQ(shown->resourceId, 15049);
    // The alarm rests while an animation shows and is armed again only at its end, which keeps a
    // track to one animation at a time.
    EXPECT_FALSE(a->alarm->running);
    ASSERT_TRUE(turnsUntil([&] { return a->animation == nullptr; }, 200));
    EXPECT_TRUE(a->alarm->running);  // waiting for the next one
    // And the next animation of the track comes.
    EXPECT_TRUE(turnsUntil([&] { return a->animation != nullptr; }, 1200));
}

TEST_F(PacerTest, AStopWhileBothTracksWaitCallsTheLinkAtOnceAndNothingShowsAfterwards) {
    auto pacer = pacerWaiting(3, 4);
    turns(20);
    Counter stopped;
    const auto link = stopped.link();
    pacer->stop(&link);
    // Both tracks report inside the stop, yet the link is called once, not once for each.
    EXPECT_EQ(stopped.calls, 1);
    // 20 seconds is more than twice the longest delay, so an alarm left armed would have shown
    // something by then.
    runUntil(now() + 20000);
    EXPECT_EQ(pacer->trackA->animation, nullptr);
    EXPECT_EQ(pacer->trackB->animation, nullptr);
    EXPECT_EQ(stopped.calls, 1);
}

TEST_F(PacerTest, AStopWhileTrackAShowsComesAtTheEndOfItsAnimationAndARestsThen) {
    // Delays of 2 and 6 seconds make sure that B still waits when A's animation appears.
    auto pacer = pacerWaiting(2, 6);
    TVR3PacerTrack* a = pacer->trackA;
    TVR3PacerTrack* b = pacer->trackB;
    ASSERT_TRUE(turnsUntil([&] { return a->animation != nullptr; }, 1200));
    ASSERT_EQ(b->animation, nullptr);
    Counter stopped;
    const auto link = stopped.link();
    pacer->stop(&link);
    // B is put to rest at once, but the link has to wait for A.
    EXPECT_EQ(stopped.calls, 0);
    EXPECT_FALSE(b->alarm->running);
    EXPECT_TRUE(shows(a));
    ASSERT_TRUE(turnsUntil([&] { return a->animation == nullptr; }, 200));
    EXPECT_EQ(stopped.calls, 1);
    // After a stop the end of the animation does not arm the alarm again.
    EXPECT_FALSE(a->alarm->running);
    runUntil(now() + 20000);
    EXPECT_EQ(a->animation, nullptr);
    EXPECT_EQ(b->animation, nullptr);
    EXPECT_EQ(stopped.calls, 1);
}

TEST_F(PacerTest, ASecondStopReplacesTheLink) {
    auto pacer = pacerWaiting(2, 6);
    ASSERT_TRUE(turnsUntil([&] { return pacer->trackA->animation != nullptr; }, 1200));
    Counter first, second;
    const auto l1 = first.link();
    const auto l2 = second.link();
    pacer->stop(&l1);
    // The link of the first stop is dropped, not called.
    pacer->stop(&l2);
    ASSERT_TRUE(turnsUntil([&] { return pacer->trackA->animation == nullptr; }, 200));
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
}

TEST_F(PacerTest, AStopWithoutALinkThenOneWithALinkWaitsForTheAnimationShownAtTheFirst) {
    auto pacer = pacerWaiting(2, 6);
    TVR3PacerTrack* a = pacer->trackA;
    ASSERT_TRUE(turnsUntil([&] { return a->animation != nullptr; }, 1200));
    RAnimation* shownAtFirstStop = a->animation;
    pacer->stop(nullptr);
    turns(2);
    // The first stop must leave this same animation showing, or the second would have nothing to
    // wait for.
    ASSERT_EQ(a->animation, shownAtFirstStop);
    Counter stopped;
    const auto link = stopped.link();
    pacer->stop(&link);
    EXPECT_EQ(stopped.calls, 0);  // B reported at once, A still shows
    ASSERT_TRUE(turnsUntil([&] { return a->animation == nullptr; }, 200));
    EXPECT_EQ(stopped.calls, 1);
    runUntil(now() + 12000);
    EXPECT_EQ(a->animation, nullptr);
    EXPECT_EQ(stopped.calls, 1);
}

TEST_F(PacerTest, AStopWithoutALinkLetsTheShowingTrackEndWithoutCallingAnything) {
    auto pacer = pacerWaiting(2, 6);
    ASSERT_TRUE(turnsUntil([&] { return pacer->trackA->animation != nullptr; }, 1200));
    pacer->stop(nullptr);
    ASSERT_TRUE(turnsUntil([&] { return pacer->trackA->animation == nullptr; }, 200));
    EXPECT_FALSE(pacer->trackA->alarm->running);
    EXPECT_LE(pacer->runningCount, 0);
}

TEST_F(PacerTest, ATrackStoppedWithANullLinkWhileShowingArmsAgainAtTheEnd) {
    platform::queueRandom(1);
    const int16_t ids[] = {14976, 0};
    TVR3PacerTrack track(ids, 1, 10, 5);
    ASSERT_TRUE(turnsUntil([&] { return track.animation != nullptr; }, 1200));
    Counter stopped;
    const auto link = stopped.link();
    track.stop(&link);
    // On a track, a null link takes back the earlier stop: the first link is never called and the
    // alarm runs again at the end. A pacer stopped with null differs, since its track stays at
    // rest.
    track.stop(nullptr);
    ASSERT_TRUE(turnsUntil([&] { return track.animation == nullptr; }, 200));
    EXPECT_EQ(stopped.calls, 0);
    EXPECT_TRUE(track.alarm->running);
}

TEST_F(PacerTest, TwoTracksMayShowAtOnceAndEachShowsOneAtATime) {
    auto pacer = pacerWaiting(4, 4);
    ASSERT_TRUE(turnsUntil([&] { return pacer->trackA->animation && pacer->trackB->animation; }, 1200));
    int shownByPacer = 0;
    // The list is shared by all script animations, so the count would also show a second one from
    // the same track.
    for (QXListElement<RAnimation>* e = RAnimation::scriptAnimations.head; e; e = e->next)
        if (e->item->isVisible()) ++shownByPacer;
    EXPECT_EQ(shownByPacer, 2);
}

TEST_F(PacerTest, DeletingThePacerWhileAnAnimationShowsCallsNoLink) {
    auto pacer = pacerWaiting(2, 6);
    ASSERT_TRUE(turnsUntil([&] { return pacer->trackA->animation != nullptr; }, 1200));
    Counter stopped;
    const auto link = stopped.link();
    pacer->stop(&link);
    // Deleting the pacer takes the showing animation out of the shared list and drops the waiting
    // link uncalled.
    pacer.reset();
    turns(50);
    EXPECT_EQ(stopped.calls, 0);
    EXPECT_EQ(RAnimation::scriptAnimations.count, 0);
}

// Sets up no art of its own: each test chooses whether it is read from a file, so that a load can
// be outstanding, or is missing.
class PacerLoadingTest : public PiecesFixture {
protected:
    void TearDown() override {
        platform::clearQueuedRandom();
        PiecesFixture::TearDown();
    }
    // Turns until the track's alarm is due, then fires it outside the loop,
    // so the background read is still outstanding.
    void fireAlarmOf(TVR3PacerTrack* track) {
        ASSERT_TRUE(turnsUntil([&] { return track->alarm->seconds == 0; }, 1200));
        // Called directly, so no turn follows in which the read could finish.
        track->alarm->tick();
    }
};

TEST_F(PacerLoadingTest, AStopDuringTheLoadCancelsItAndNothingShows) {
    resourcesInFile(pacerArt());
    nextDelays(2, 6);
    TVR3Pacer pacer(0, 5);
    fireAlarmOf(pacer.trackA);
    // A non-zero pendingId marks the load as outstanding; the stop must set it back to 0.
    ASSERT_NE(pacer.trackA->pendingId, 0);
    Counter stopped;
    const auto link = stopped.link();
    pacer.stop(&link);
    // A cancelled load leaves nothing to wait for, so the link is called inside the stop.
    EXPECT_EQ(stopped.calls, 1);
    EXPECT_EQ(pacer.trackA->pendingId, 0);
    runUntil(now() + 15000);
    EXPECT_EQ(pacer.trackA->animation, nullptr);
    EXPECT_EQ(pacer.trackB->animation, nullptr);
}

TEST_F(PacerLoadingTest, DeletingATrackWithALoadPendingCancelsIt) {
    resourcesInFile(pacerArt());
    nextDelays(2, 6);
    auto pacer = std::make_unique<TVR3Pacer>(0, 5);
    fireAlarmOf(pacer->trackA);
    ASSERT_NE(pacer->trackA->pendingId, 0);
    pacer.reset();
    // These turns give a late end of the read the chance to arrive after its track is gone.
    turns(100);
    EXPECT_EQ(RAnimation::scriptAnimations.count, 0);
}

TEST_F(PacerLoadingTest, MissingArtIsSkippedAndTheTrackWaitsForTheNextOne) {
    resourcesInMemory({});
    TVR3Pacer pacer(0, 5);
    // 12 seconds is past the longest first delay, so A's alarm has fired at least once and found
    // no art. The running alarm below shows that the track went on waiting.
    runUntil(now() + 12000);
    EXPECT_EQ(pacer.trackA->animation, nullptr);
    EXPECT_TRUE(pacer.trackA->alarm->running);
    Counter stopped;
    const auto link = stopped.link();
    pacer.stop(&link);
    EXPECT_EQ(stopped.calls, 1);
}

}  // namespace
