/*
 * Fills memory with nonzero values, runs the two clearing functions and checks that exactly the
 * intended bytes or words became zero while their neighbours kept their values.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "games/beetles/tvr2tiles.h"

namespace {

TEST(ClearTVR2AreaBlock, ZeroesOnlyProgressWordsFlowersAndPreviousCell) {
    BeetleAreaBlock block;
    std::memset(&block, 0xFF, sizeof block);
    clearTVR2AreaBlock(block);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
    for (size_t i = 0; i < sizeof block; ++i) {
        const bool cleared = i < 4 || (i >= 8 && i < 12) || (i >= 236 && i < 250);
        EXPECT_EQ(bytes[i], cleared ? 0 : 0xFF) << "offset " << i;
    }
}

TEST(ClearFiveFlags, ZeroesExactlyFiveWords) {
    int32_t flags[7] = {1, 2, 3, 4, 5, 6, 7};
    // Starting at flags + 1 leaves a guard word on each side, so a clear that begins early or runs
    // long is caught.
    clearFiveFlags(flags + 1);
    const int32_t expected[7] = {1, 0, 0, 0, 0, 0, 7};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(flags[i], expected[i]) << i;
}

}  // namespace
