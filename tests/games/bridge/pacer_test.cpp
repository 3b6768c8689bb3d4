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

// The two delays (seconds) the tracks of a pacer draw right after a seed.
std::pair<int, int> delaysAfter(uint32_t seed) {
    platform::seedRandom(seed);
    const int a = 1 + platform::nextRandom() % 9;
    const int b = 1 + platform::nextRandom() % 9;
    return {a, b};
}

// The first seed whose delays satisfy the test.
uint32_t seedWhere(const std::function<bool(int, int)>& test) {
    for (uint32_t seed = 1; seed < 10000; ++seed) {
        const auto [a, b] = delaysAfter(seed);
        if (test(a, b)) return seed;
    }
    return 0;
}

class PacerTest : public PiecesFixture {
protected:
    void SetUp() override {
        PiecesFixture::SetUp();
        resourcesInMemory(pacerArt());
    }
    // A pacer of area 0 made right after the seed.
    std::unique_ptr<TVR3Pacer> pacerAfter(uint32_t seed) {
        platform::seedRandom(seed);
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
    pacer.stop(&link);
    EXPECT_EQ(stopped.calls, 1);
}

TEST_F(PacerTest, TheFirstAnimationOfEachTrackComesAfterItsDrawnDelay) {
    for (uint32_t seed : {1u, 7u, 12345u}) {
        const auto [a, b] = delaysAfter(seed);
        const uint32_t t0 = now();
        auto pacer = pacerAfter(seed);
        uint32_t seenA = 0, seenB = 0;
        while (now() < t0 + 10500 && !(seenA && seenB)) {
            turn();
            if (!seenA && pacer->trackA->animation) seenA = now() - t0;
            if (!seenB && pacer->trackB->animation) seenB = now() - t0;
        }
        EXPECT_GE(seenA, uint32_t(a) * 1000) << seed;
        EXPECT_LE(seenA, uint32_t(a) * 1000 + 100) << seed;
        EXPECT_GE(seenB, uint32_t(b) * 1000) << seed;
        EXPECT_LE(seenB, uint32_t(b) * 1000 + 100) << seed;
        EXPECT_GE(seenA, 1000u);
        EXPECT_LE(seenA, 9100u);
    }
}

TEST_F(PacerTest, AShownAnimationIsUntouchableAtTheTrackZAndGoesAtItsEnd) {
    auto pacer = pacerAfter(1);
    TVR3PacerTrack* a = pacer->trackA;
    ASSERT_TRUE(turnsUntil([&] { return a->animation != nullptr; }, 1200));
    RAnimation* shown = a->animation;
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->getZ(), 5);
    EXPECT_EQ(shown->touchy, 0);
    EXPECT_TRUE(shown->resourceId == 14976 || shown->resourceId == 15049);
    EXPECT_FALSE(a->alarm->running);
    ASSERT_TRUE(turnsUntil([&] { return a->animation == nullptr; }, 200));
    EXPECT_TRUE(a->alarm->running);  // waiting for the next one
    // And the next animation of the track comes.
    EXPECT_TRUE(turnsUntil([&] { return a->animation != nullptr; }, 1200));
}

TEST_F(PacerTest, AStopWhileBothTracksWaitCallsTheLinkAtOnceAndNothingShowsAfterwards) {
    auto pacer = pacerAfter(3);
    turns(20);
    Counter stopped;
    const auto link = stopped.link();
    pacer->stop(&link);
    EXPECT_EQ(stopped.calls, 1);
    runUntil(now() + 20000);
    EXPECT_EQ(pacer->trackA->animation, nullptr);
    EXPECT_EQ(pacer->trackB->animation, nullptr);
    EXPECT_EQ(stopped.calls, 1);
}

TEST_F(PacerTest, AStopWhileTrackAShowsComesAtTheEndOfItsAnimationAndARestsThen) {
    const uint32_t seed = seedWhere([](int a, int b) { return a + 1 < b; });
    ASSERT_NE(seed, 0u);
    auto pacer = pacerAfter(seed);
    TVR3PacerTrack* a = pacer->trackA;
    TVR3PacerTrack* b = pacer->trackB;
    ASSERT_TRUE(turnsUntil([&] { return a->animation != nullptr; }, 1200));
    ASSERT_EQ(b->animation, nullptr);
    Counter stopped;
    const auto link = stopped.link();
    pacer->stop(&link);
    EXPECT_EQ(stopped.calls, 0);
    EXPECT_FALSE(b->alarm->running);
    EXPECT_TRUE(shows(a));
    ASSERT_TRUE(turnsUntil([&] { return a->animation == nullptr; }, 200));
    EXPECT_EQ(stopped.calls, 1);
    EXPECT_FALSE(a->alarm->running);
    runUntil(now() + 20000);
    EXPECT_EQ(a->animation, nullptr);
    EXPECT_EQ(b->animation, nullptr);
    EXPECT_EQ(stopped.calls, 1);
}

TEST_F(PacerTest, ASecondStopReplacesTheLink) {
    const uint32_t seed = seedWhere([](int a, int b) { return a + 1 < b; });
    auto pacer = pacerAfter(seed);
    ASSERT_TRUE(turnsUntil([&] { return pacer->trackA->animation != nullptr; }, 1200));
    Counter first, second;
    const auto l1 = first.link();
    const auto l2 = second.link();
    pacer->stop(&l1);
    pacer->stop(&l2);
    ASSERT_TRUE(turnsUntil([&] { return pacer->trackA->animation == nullptr; }, 200));
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
}

TEST_F(PacerTest, AStopWithoutALinkThenOneWithALinkWaitsForTheAnimationShownAtTheFirst) {
    const uint32_t seed = seedWhere([](int a, int b) { return a + 1 < b; });
    auto pacer = pacerAfter(seed);
    TVR3PacerTrack* a = pacer->trackA;
    ASSERT_TRUE(turnsUntil([&] { return a->animation != nullptr; }, 1200));
    RAnimation* shownAtFirstStop = a->animation;
    pacer->stop(nullptr);
    turns(2);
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
    const uint32_t seed = seedWhere([](int a, int b) { return a + 1 < b; });
    auto pacer = pacerAfter(seed);
    ASSERT_TRUE(turnsUntil([&] { return pacer->trackA->animation != nullptr; }, 1200));
    pacer->stop(nullptr);
    ASSERT_TRUE(turnsUntil([&] { return pacer->trackA->animation == nullptr; }, 200));
    EXPECT_FALSE(pacer->trackA->alarm->running);
    EXPECT_LE(pacer->runningCount, 0);
}

TEST_F(PacerTest, ATrackStoppedWithANullLinkWhileShowingArmsAgainAtTheEnd) {
    platform::seedRandom(5);
    const int16_t ids[] = {14976, 0};
    TVR3PacerTrack track(ids, 1, 10, 5);
    ASSERT_TRUE(turnsUntil([&] { return track.animation != nullptr; }, 1200));
    Counter stopped;
    const auto link = stopped.link();
    track.stop(&link);
    track.stop(nullptr);
    ASSERT_TRUE(turnsUntil([&] { return track.animation == nullptr; }, 200));
    EXPECT_EQ(stopped.calls, 0);
    EXPECT_TRUE(track.alarm->running);
}

TEST_F(PacerTest, TwoTracksMayShowAtOnceAndEachShowsOneAtATime) {
    const uint32_t seed = seedWhere([](int a, int b) { return a == b; });
    ASSERT_NE(seed, 0u);
    auto pacer = pacerAfter(seed);
    ASSERT_TRUE(turnsUntil([&] { return pacer->trackA->animation && pacer->trackB->animation; }, 1200));
    int shownByPacer = 0;
    for (QXListElement<RAnimation>* e = RAnimation::scriptAnimations.head; e; e = e->next)
        if (e->item->isVisible()) ++shownByPacer;
    EXPECT_EQ(shownByPacer, 2);
}

TEST_F(PacerTest, DeletingThePacerWhileAnAnimationShowsCallsNoLink) {
    const uint32_t seed = seedWhere([](int a, int b) { return a + 1 < b; });
    auto pacer = pacerAfter(seed);
    ASSERT_TRUE(turnsUntil([&] { return pacer->trackA->animation != nullptr; }, 1200));
    Counter stopped;
    const auto link = stopped.link();
    pacer->stop(&link);
    pacer.reset();
    turns(50);
    EXPECT_EQ(stopped.calls, 0);
    EXPECT_EQ(RAnimation::scriptAnimations.count, 0);
}

class PacerLoadingTest : public PiecesFixture {
protected:
    // Turns until the track's alarm is due, then fires it outside the loop,
    // so the background read is still outstanding.
    void fireAlarmOf(TVR3PacerTrack* track) {
        ASSERT_TRUE(turnsUntil([&] { return track->alarm->seconds == 0; }, 1200));
        track->alarm->tick();
    }
};

TEST_F(PacerLoadingTest, AStopDuringTheLoadCancelsItAndNothingShows) {
    resourcesInFile(pacerArt());
    platform::seedRandom(seedWhere([](int a, int b) { return a + 1 < b; }));
    TVR3Pacer pacer(0, 5);
    fireAlarmOf(pacer.trackA);
    ASSERT_NE(pacer.trackA->pendingId, 0);
    Counter stopped;
    const auto link = stopped.link();
    pacer.stop(&link);
    EXPECT_EQ(stopped.calls, 1);
    EXPECT_EQ(pacer.trackA->pendingId, 0);
    runUntil(now() + 15000);
    EXPECT_EQ(pacer.trackA->animation, nullptr);
    EXPECT_EQ(pacer.trackB->animation, nullptr);
}

TEST_F(PacerLoadingTest, DeletingATrackWithALoadPendingCancelsIt) {
    resourcesInFile(pacerArt());
    platform::seedRandom(2);
    auto pacer = std::make_unique<TVR3Pacer>(0, 5);
    fireAlarmOf(pacer->trackA);
    ASSERT_NE(pacer->trackA->pendingId, 0);
    pacer.reset();
    turns(100);
    EXPECT_EQ(RAnimation::scriptAnimations.count, 0);
}

TEST_F(PacerLoadingTest, MissingArtIsSkippedAndTheTrackWaitsForTheNextOne) {
    resourcesInMemory({});
    platform::seedRandom(4);
    TVR3Pacer pacer(0, 5);
    runUntil(now() + 12000);
    EXPECT_EQ(pacer.trackA->animation, nullptr);
    EXPECT_TRUE(pacer.trackA->alarm->running);
    Counter stopped;
    const auto link = stopped.link();
    pacer.stop(&link);
    EXPECT_EQ(stopped.calls, 1);
}

}  // namespace
