#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/headless.h"
#include "platform/random.h"
#include "runtime/randstep.h"

namespace {

std::vector<int32_t> drain(RandStep& bag) {
    std::vector<int32_t> out;
    for (int32_t v = bag.next(); v >= 0; v = bag.next()) out.push_back(v);
    return out;
}

TEST(RandStep, HoldsTheRangeOnceEachAndThenGivesMinusOne) {
    platform::headless::reset();
    RandStep bag(3, 7);
    auto got = drain(bag);
    EXPECT_EQ(bag.next(), -1);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int32_t>{3, 4, 5, 6, 7}));
    RandStep zeroBased(4, 0);
    got = drain(zeroBased);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST(RandStep, EveryBagSeedsFromTheTimeOfDaySoEqualTimesDrawAlike) {
    platform::headless::reset();
    platform::headless::setTime(12000);
    RandStep first(1, 20);
    const auto a = drain(first);
    platform::seedRandom(999);  // whatever drew meanwhile
    RandStep second(1, 20);
    EXPECT_EQ(drain(second), a);
    // The first draw follows the generator seeded with the time of day.
    platform::seedRandom(platform::timeOfDaySeconds());
    const int32_t k = platform::nextRandom() % 20;
    RandStep third(1, 20);
    EXPECT_EQ(third.next(), 20 - k);  // the value added last stands first
    platform::headless::reset();
}

}  // namespace
