// The number tables of the sample disc's equation stages, headless: every
// number stands inside its cell with its digits apart, three-digit ones too
// (stage 1 shows 1 to 100, stage 5 401 to 500), in the condensed face the
// disc's fonts give.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "make-sample-disc/disc_equations.h"

namespace {

namespace fs = std::filesystem;
namespace eq = sampledisc::equations;

class NumberTableRunTest : public e2e::DiscTest, public ::testing::WithParamInterface<int> {};

// The table's grid: lines one pixel wide every 20 pixels from (104, 94);
// the cells between them hold the numbers, in black, each digit in columns
// of its own. A cell turned over (a tile of the welcome's example) holds a
// letter instead.
TEST_P(NumberTableRunTest, EveryNumbersInkLiesInsideItsCell) {
    const int stage = GetParam();
    makeDiscWithFirst("players= PData\r\nplay players SetPlayer 'Ana'\r\nrelay 'TVR1-" + std::to_string(stage) +
                          ".mps'\r\n",
                      root / "scripts");
    std::vector<std::string> args = headlessArgs();
    args.insert(args.end(), {"--until", "9500"});
    addScreenshots(args, {9000});
    ASSERT_EQ(runGame(args, {"XDG_DATA_HOME=" + (root / "data").string()}), 3) << output;
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> px = e2e::readStoredPngPixels(e2e::readFile(shot(9000)), w, h);
    ASSERT_EQ(px.size(), 640u * 480u);
    const int32_t left = eq::kTableX + 4, top = eq::kTableY + 4;
    auto black = [&](int32_t x, int32_t y) { return (px[size_t(y) * 640 + size_t(x)] & 0xFFFFFF) == 0; };
    int onLines = 0;
    for (int k = 0; k <= 10; ++k)
        for (int32_t d = 0; d <= 200; ++d) {
            onLines += black(left + 20 * k, top + d);
            onLines += black(left + d, top + 20 * k);
        }
    EXPECT_EQ(onLines, 0) << "ink on the grid of stage " << stage;
    auto corner = [&](int cell) {
        return px[size_t(top + cell / 10 * 20 + 3) * 640 + size_t(left + cell % 10 * 20 + 3)];
    };
    std::map<uint32_t, int> corners;
    for (int cell = 0; cell < 100; ++cell) ++corners[corner(cell)];
    const uint32_t plain =
        std::max_element(corners.begin(), corners.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    ASSERT_GT(corners[plain], 90) << "the table's cells are not on view";
    for (int cell = 0; cell < 100; ++cell) {
        const std::string number = std::to_string((stage - 1) * 100 + cell + 1);
        int ink = 0, digits = 0;
        bool inked = false;
        for (int32_t x = 1; x < 20; ++x) {
            const int before = ink;
            for (int32_t y = 1; y < 20; ++y) ink += black(left + cell % 10 * 20 + x, top + cell / 10 * 20 + y);
            digits += ink > before && !inked;
            inked = ink > before;
        }
        EXPECT_GT(ink, 4) << "stage " << stage << " number " << number;
        if (corner(cell) == plain) {
            EXPECT_EQ(digits, int(number.size())) << "digits run together in " << number;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FirstAndLastStage, NumberTableRunTest, ::testing::Values(1, 5));

}  // namespace
