// Shared helpers: bounded lower-case copies, the fonts folder and the exact
// single-precision palette brightening.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/helpers.h"
#include "runtime/randstep.h"
#include "runtime/settings.h"

namespace {

// Checks the small shared helpers directly: bounded string copies, the fonts folder name, palette
// brightening with its HSV conversions, and the RandStep bag. The folder name is built once from
// the global Path1 and then kept, so its test resets it before, between and after the checks. The
// colour tests compare exact channel values, which pins down rounding and limits as well as the
// formula.
TEST(HelpersTest, LowerCopyLowersOnlyAsciiLettersAndStaysInItsField) {
    char out[16];
    lowerCopy(out, "WS401.mps");
    EXPECT_STREQ(out, "ws401.mps");
    lowerCopy(out, "ÁÉ9Zz");
    EXPECT_STREQ(out, "ÁÉ9zz");
    char small[5];
    // Filled with a visible character so that a missing terminator would show. The field's size
    // comes from the array itself: 5 bytes hold four letters and the zero.
    std::memset(small, '#', sizeof small);
    lowerCopy(small, "ABCDEFGH");
    EXPECT_STREQ(small, "abcd");
    lowerCopy(small, nullptr);
    EXPECT_STREQ(small, "");
    char text[] = "Scripts.GRP";
    lowerInPlace(text);
    EXPECT_STREQ(text, "scripts.grp");
    char bounded[4];
    // "Long" needs five bytes with its terminator and the field has four, so the last letter is
    // given up.
    copyBounded(bounded, sizeof bounded, "Long");
    EXPECT_STREQ(bounded, "Lon");
}

TEST(HelpersTest, FontsFolderIsMadeOnceFromPath1) {
    resetFontsFolder();
    std::snprintf(Path1, sizeof Path1, "e:\\inst\\");
    EXPECT_STREQ(fontsFolder(), "e:\\inst\\fonts");
    std::snprintf(Path1, sizeof Path1, "x:\\");
    // Path1 has changed but the name has not: a new path counts after resetFontsFolder and not
    // before.
    EXPECT_STREQ(fontsFolder(), "e:\\inst\\fonts");
    resetFontsFolder();
    std::memset(Path1, 'a', 255);
    Path1[255] = 0;
    // 255 letters and "fonts" would make at least 260 characters, so the name is cut at 259.
    EXPECT_EQ(std::strlen(fontsFolder()), 259u);
    resetFontsFolder();
    clearSettings();
}

TEST(HelpersTest, BrightenPaletteKeepsTheExactArithmetic) {
    QXColor table[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) table[i] = QXColor(0, 0, 0, -1);
    table[10] = QXColor(0xFFFF, 0xFFFF, 0xFFFF, -1);
    table[11] = QXColor(0, 0, 0, 7);
    table[12] = QXColor(0xFFFF, 0, 0, -1);
    table[13] = QXColor(0x8000, 0x4000, 0x2000, -1);
    // Entries 9 and 246 lie just outside the brightened range, 10 and the others tested just
    // inside or within it, so a limit that is off by one shows.
    table[9] = QXColor(0x1000, 0x1000, 0x1000, -1);
    table[246] = QXColor(0x1000, 0x1000, 0x1000, -1);
    brightenPalette(table);
    EXPECT_EQ(table[10], QXColor(0xFE00, 0xFE00, 0xFE00, -1));
    // Black gains 0.13 of full value: 0.13 x 65535 = 8519.55, cut to 8519. The index 7 is carried
    // over.
    EXPECT_EQ(table[11], QXColor(8519, 8519, 8519, 7));
    EXPECT_EQ(table[12], QXColor(0xFFFF, 0, 0, -1));
    EXPECT_EQ(table[9], QXColor(0x1000, 0x1000, 0x1000, -1));
    EXPECT_EQ(table[246], QXColor(0x1000, 0x1000, 0x1000, -1));
    // Value 0x8000/65535 + 0.13 with the hue and saturation of the colour.
    const QXHsv hsv = rgbToHsv(QXColor(0x8000, 0x4000, 0x2000));
    // s = (0x8000 - 0x2000) / 0x8000 = 0.75, and h = 60 x (0x4000 - 0x2000) / (0x8000 - 0x2000) =
    // 20.
    EXPECT_FLOAT_EQ(hsv.s, 0.75f);
    EXPECT_FLOAT_EQ(hsv.h, 20.0f);
    EXPECT_GT(table[13].red, 0x8000);
    EXPECT_GT(table[13].green, table[13].blue);
}

TEST(HelpersTest, HsvSectorsGiveTheirChannelOrder) {
    struct Case {
        float h;
        uint16_t r, g, b;
    };
    // s = 1, v = 1: p = 0, V = 65535.
    const Case cases[] = {{0, 65535, 0, 0}, {120, 0, 65535, 0}, {240, 0, 0, 65535},
                          {60, 65535, 65535, 0}, {180, 0, 65535, 65535}, {300, 65535, 0, 65535}};
    for (const Case& c : cases) {
        QXColor out;
        hsvToRgb(c.h, 1.0f, 1.0f, out);
        EXPECT_EQ(out, QXColor(c.r, c.g, c.b)) << c.h;
    }
    QXColor untouched(1, 2, 3);
    // A hue beyond the circle falls in no sector, and the output keeps what the caller had in it.
    hsvToRgb(400.0f, 1.0f, 1.0f, untouched);
    EXPECT_EQ(untouched, QXColor(1, 2, 3));
}

TEST(RandStepTest, EachValueOnceThenMinusOneForEver) {
    struct Case {
        int a, b;
        std::vector<int> values;
    };
    // With a second number of 0 the first is a count: 4, 0 gives 0 to 3, and a zero or negative
    // count gives an empty bag. Otherwise both ends belong to the range, so 7, 7 holds one value,
    // and a first above the last holds none.
    const Case cases[] = {{1, 5, {1, 2, 3, 4, 5}}, {4, 0, {0, 1, 2, 3}}, {5, 1, {}}, {0, 0, {}}, {-3, 0, {}},
                          {7, 7, {7}}};
    for (const Case& c : cases) {
        RandStep bag(c.a, c.b);
        std::vector<int> drawn;
        for (size_t i = 0; i < c.values.size(); ++i) drawn.push_back(bag.next());
        // The order of drawing is random, so the values are sorted before they are compared; a
        // value drawn twice would still show.
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, c.values) << c.a << "," << c.b;
        EXPECT_EQ(bag.next(), -1);
        EXPECT_EQ(bag.next(), -1);
    }
}

}  // namespace
