// Bitmap fonts: record parsing and validation, measuring, glyph drawing.
#include <gtest/gtest.h>

#include <cstring>

#include "fixgen/nfnt_writer.h"
#include "framework/core/qxstream.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxnfnt.h"
#include "platform/gfx.h"

namespace {

// Three rows of ascent, one of descent.
fixgen::NfntFont sampleFont(bool bigEndian = true) {
    fixgen::NfntFont f;
    f.firstChar = 0;
    f.lastChar = 90;
    f.ascent = 3;
    f.descent = 1;
    f.leading = 2;
    f.kernMax = -1;
    f.bigEndian = bigEndian;
    f.glyphs['A'] = {1, 4, {".#.", "#.#", "###", "#.#"}};
    f.glyphs['B'] = {1, 3, {"##", "##", "#.", "##"}};
    f.glyphs[' '] = {0, 2, {}};
    f.glyphs[89] = {1, 5, {"#..#", ".##.", ".##.", "#..#"}};  // lastChar - 1: the fallback
    return f;
}

std::unique_ptr<QXNFNTFont> fontFrom(const std::vector<uint8_t>& bytes) {
    QXIStreamMem stream(int32_t(bytes.size()), bytes.data());
    return std::make_unique<QXNFNTFont>(&stream);
}

TEST(NfntTest, ReadsBothByteOrdersAlike) {
    for (bool be : {true, false}) {
        auto f = fontFrom(fixgen::writeNfnt(sampleFont(be)));
        ASSERT_TRUE(f->hasRecord()) << (be ? "big" : "little") << "-endian";
        EXPECT_EQ(f->ascent(), 3);
        EXPECT_EQ(f->descent(), 1);
        EXPECT_EQ(f->leading(), 2);
        EXPECT_EQ(f->size(), 6);
        EXPECT_EQ(f->style(), 0);
        EXPECT_STREQ(f->face, "NFNT");
        EXPECT_EQ(f->kindTag(), QXNFNTFont::classTag);
        EXPECT_EQ(f->entryCount(), 93);
        EXPECT_EQ(f->imageWidthOf('A'), 3);
        EXPECT_EQ(f->penOffsetOf('A'), 0) << "offset byte plus kernMax";
    }
    const auto bytes = fixgen::writeNfnt(sampleFont(true));
    EXPECT_EQ(bytes[0], 0x90);
    EXPECT_EQ(bytes[1], 0x00);
}

TEST(NfntTest, MeasuresTextAndBounds) {
    auto f = fontFrom(fixgen::writeNfnt(sampleFont()));
    EXPECT_EQ(f->textWidth(""), 0);
    EXPECT_EQ(f->textWidth("AB"), 7);
    EXPECT_EQ(f->textWidth("A B"), 9);
    // Missing characters and characters beyond the tables use lastChar - 1.
    EXPECT_EQ(f->textWidth("C"), 5);
    EXPECT_EQ(f->textWidth("\xF0"), 5);
    EXPECT_EQ(f->textBounds(""), (QXRect{0, -3, 0, 1}));
    const QXRect one = f->textBounds("A");
    EXPECT_EQ(one.right - one.left, 3) << "one character: the glyph's image width";
    EXPECT_EQ(one, (QXRect{0, -3, 3, 1}));
    // right = width - last advance + last pen offset + last image width
    EXPECT_EQ(f->textBounds("AB"), (QXRect{0, -3, 4 + 0 + 2, 1}));
}

TEST(NfntTest, BlockModeStreamGivesNoRecord) {
    const auto bytes = fixgen::writeNfnt(sampleFont());
    QXIStreamMem stream(int32_t(bytes.size()), bytes.data());
    stream.whole = 0;
    QXNFNTFont f(&stream);
    EXPECT_FALSE(f.hasRecord());
    EXPECT_EQ(f.ascent(), 0);
    EXPECT_EQ(f.descent(), 0);
    EXPECT_EQ(f.leading(), 0);
    EXPECT_EQ(f.textWidth("AB"), 0);
    EXPECT_EQ(f.face, nullptr);
}

TEST(NfntTest, MalformedRecordsLeaveNoRecord) {
    const fixgen::NfntFont base = sampleFont();
    const fixgen::NfntLayout lay = fixgen::nfntLayout(base);
    const auto good = fixgen::writeNfnt(base);
    struct Case {
        const char* what;
        size_t offset;  // header field, or SIZE_MAX for truncation
        uint32_t value;
    };
    const Case cases[] = {
        {"firstChar above lastChar", 2, 95},
        {"lastChar beyond one byte", 4, 300},
        {"table offset past the end", 16, 0x7FFF},
        {"table offset into the header", 16, 0xFFF0},
        {"strike rows beyond the record", 14, 2000},
        {"row words beyond the record", 24, 2000},
        {"truncated header", SIZE_MAX, 20},
        {"truncated tables", SIZE_MAX, uint32_t(lay.size - 3)},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        if (c.offset == SIZE_MAX) bytes.resize(c.value);
        else fixgen::patchNfnt16(bytes, c.offset, uint16_t(c.value), true);
        auto f = fontFrom(bytes);
        EXPECT_FALSE(f->hasRecord()) << c.what;
        EXPECT_EQ(f->textWidth("AB"), 0) << c.what;
        QXMemCanvas canvas(8, 8, 8);
        canvas.font = f.get();
        canvas.drawText(1, 4, "AB");  // draws nothing, reads nothing
        EXPECT_EQ(canvas.pixels[4 * canvas.rowBytes + 1], 255) << c.what;
    }
    EXPECT_TRUE(fontFrom(good)->hasRecord());
}

// Every glyph blank: the strike has no row words and no rows to copy.
TEST(NfntTest, AStrikeOfNoRowWordsIsAnEmptyStrike) {
    const auto bytes = fixgen::writeNfnt(fixgen::blankNfntFont());
    ASSERT_EQ(bytes.size(), 38u);
    auto font = fontFrom(bytes);
    ASSERT_TRUE(font->hasRecord());
    EXPECT_EQ(font->entryCount(), 3);
    QXMemCanvas canvas(8, 8, 8);
    canvas.font = font.get();
    canvas.drawText(1, 4, "AB");
    EXPECT_EQ(canvas.pixels[4 * canvas.rowBytes + 1], 255);
}

TEST(NfntTest, GlyphsReachingPastTheStrikeAreCut) {
    fixgen::NfntFont f = sampleFont();
    const fixgen::NfntLayout lay = fixgen::nfntLayout(f);
    auto bytes = fixgen::writeNfnt(f);
    // Entry 'B' + 1 (the end of B's glyph) far beyond the strike's columns.
    const size_t at = lay.locationOffset + 2 * size_t('B' + 1);
    bytes[at] = 0x7F;
    bytes[at + 1] = 0x00;
    auto font = fontFrom(bytes);
    ASSERT_TRUE(font->hasRecord());
    QXMemCanvas canvas(40, 8, 8);
    canvas.font = font.get();
    canvas.textColor = QXColor(0, 0, 0, 0);
    canvas.drawText(0, 4, "B");
    int ink = 0;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 40; ++x) ink += canvas.pixels[y * canvas.rowBytes + x] == 0;
    // B's ink and that of the glyph after it in the strike (8 pixels); the
    // transfer stops at the strike's last column.
    EXPECT_EQ(ink, 7 + 8);
}

TEST(NfntTest, FallbackOutsideTheTablesIsZeroWidth) {
    fixgen::NfntFont f = sampleFont();
    f.lastChar = 0;  // (0 - 1) mod 256 = 255, beyond the three entries
    f.glyphs.clear();
    f.glyphs[1] = {0, 3, {"#", "#", "#", "#"}};
    auto font = fontFrom(fixgen::writeNfnt(f));
    ASSERT_TRUE(font->hasRecord());
    EXPECT_EQ(font->entryFor('A'), -1);
    EXPECT_EQ(font->textWidth("AAA"), 0);
    EXPECT_EQ(font->textWidth("\x01"), 3);
    EXPECT_EQ(font->textBounds("A"), (QXRect{0, -3, 0, 1}));
}

// Entry i of the canvas a distinct red ramp colour.
void useRampPalette(QXMemCanvas& canvas) {
    QXColor pal[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) pal[i] = QXColor(uint16_t(i << 8), 0x6400, 0x3200);
    canvas.setPalette(pal);
}

TEST(NfntTest, DrawTextPaintsInkInTextColourOnly) {
    auto font = fontFrom(fixgen::writeNfnt(sampleFont()));
    QXMemCanvas canvas(16, 6, 8);
    useRampPalette(canvas);
    for (int32_t x = 0; x < 16; ++x) canvas.pixels[5 * canvas.rowBytes + x] = 77;  // below the text
    canvas.font = font.get();
    canvas.textColor = QXColor(0, 0, 0, 30);
    // Baseline at y 4: glyph rows 1..4. "A", a space, "C" (missing: entry 89).
    canvas.drawText(1, 4, "A C");
    const char* full[6] = {
        "................",
        "..#....#..#.....",
        ".#.#....##......",
        ".###....##......",
        ".#.#...#..#.....",
        "................",
    };
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const uint8_t v = canvas.pixels[y * canvas.rowBytes + x];
            const uint8_t expect = full[y][x] == '#' ? 30 : (y == 5 ? 77 : 255);
            EXPECT_EQ(v, expect) << x << "," << y;
        }
}

// Where black is not entry 0 the ink takes both passes: cleared with the
// entry black resolves to, then joined with the colour.
TEST(NfntTest, DrawTextOnACanvasWithBlackElsewhereKeepsBothPasses) {
    auto font = fontFrom(fixgen::writeNfnt(sampleFont()));
    QXMemCanvas canvas(16, 6, 8);
    useRampPalette(canvas);
    canvas.surface->colors[0] = platform::gfx::Rgb{120, 120, 120};  // black now nearest to entry 10
    const int black = platform::gfx::resolveColor(canvas.dc, platform::gfx::rgb(0, 0, 0));
    ASSERT_NE(black, 0);
    ASSERT_EQ(platform::gfx::resolveColor(canvas.dc, platform::gfx::rgb(255, 255, 255)), 255);
    canvas.font = font.get();
    canvas.textColor = QXColor(0, 0, 0, 33);
    canvas.drawText(1, 4, "A");
    const char* ink[6] = {"....", "..#.", ".#.#", ".###", ".#.#", "...."};
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const uint8_t v = canvas.pixels[y * canvas.rowBytes + x];
            EXPECT_EQ(v, ink[y][x] == '#' ? uint8_t(black | 33) : 255) << x << "," << y;
        }
}

}  // namespace
