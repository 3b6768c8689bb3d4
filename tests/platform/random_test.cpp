/*
 * Checks the seeded random sequence, its start seed and queued values, and the headless time of
 * day that can supply a seed. The generator and the clock are shared by the whole program, so a
 * test seeds or sets them before it reads them. Tests that move the clock reset the headless state
 * at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/random.h"

namespace {

// Reseeds the shared generator, so values still wanted from the current sequence must be drawn
// before calling this.
std::vector<int32_t> draws(uint32_t seed, int n) {
    platform::seedRandom(seed);
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(platform::nextRandom());
    return out;
}

TEST(Random, SequenceOfAKnownSeedIsPinned) {
    EXPECT_EQ(draws(1, 10), (std::vector<int32_t>{16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086}));
    EXPECT_EQ(draws(0, 3), (std::vector<int32_t>{0, 21468, 9988}));
}

TEST(Random, ResultsStayInRangeAndRepeatPerSeed) {
    const auto a = draws(123456789u, 2000);
    for (int32_t v : a) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, platform::kRandomMax);
    }
    EXPECT_EQ(a, draws(123456789u, 2000));
    EXPECT_NE(a, draws(123456790u, 2000));
}

TEST(Random, HeadlessTimeOfDayIsTheBasePlusWholeVirtualSeconds) {
    platform::headless::reset();
    ASSERT_EQ(platform::currentBackend(), platform::BackendKind::Headless);
    // The base is saved because it has to be put back for later tests.
    const uint32_t saved = platform::headlessTimeBase();
    platform::setHeadlessTimeBase(1000);
    platform::headless::setTime(0);
    EXPECT_EQ(platform::timeOfDaySeconds(), 1000u);
    platform::headless::setTime(2999);
    EXPECT_EQ(platform::timeOfDaySeconds(), 1002u);
    platform::headless::setTime(3000);
    EXPECT_EQ(platform::timeOfDaySeconds(), 1003u);
    platform::setHeadlessTimeBase(saved);
    platform::headless::reset();
}

TEST(Random, StartSeedWinsOverTheTimeOfDay) {
    platform::headless::reset();
    platform::headless::setTime(7000);
    platform::setStartSeed(42);
    platform::seedRandomAtStart();
    const auto chosen = std::vector<int32_t>{platform::nextRandom(), platform::nextRandom()};
    EXPECT_EQ(chosen, draws(42, 2));
    platform::clearStartSeed();
    platform::seedRandomAtStart();
    const int32_t fromClock = platform::nextRandom();
    EXPECT_EQ(fromClock, draws(platform::headlessTimeBase() + 7, 1)[0]);
    platform::headless::reset();
}

TEST(Random, QueuedValuesComeFirstThenTheSeededSequenceUntouched) {
    platform::seedRandom(1);
    platform::queueRandom(3);
    platform::queueRandom(1);
    platform::queueRandom(-5);
    platform::queueRandom(40000);
    std::vector<int32_t> got;
    for (int i = 0; i < 6; ++i) got.push_back(platform::nextRandom());
    // Queued values are clamped to the range: -5 comes out as 0 and 40000 as kRandomMax. They use
    // up no seeded draw, so 16838 and 5758 follow, then 10113.
    EXPECT_EQ(got, (std::vector<int32_t>{3, 1, 0, platform::kRandomMax, 16838, 5758}));
    platform::queueRandom(9);
    platform::clearQueuedRandom();
    EXPECT_EQ(platform::nextRandom(), 10113);
}

}  // namespace
