// Drawing layer: raster operations on indices, 1-bit sources, nearest
// colours, bitmap drawing checks and code page 1252 text.
#include <gtest/gtest.h>

#include <memory>

#include "platform/font.h"
#include "platform/gfx.h"

namespace {

namespace gfx = platform::gfx;

// Checks drawing by writing known bytes into small surfaces, drawing through a context and
// comparing the resulting bytes with exact values. Ctx ties a surface to the context made over it:
// the surface is declared first, so it exists when the context takes its address, and the
// destructor deletes the context while the surface is still alive. Colour lookup, row pitch,
// bitmap checks, clipping and the code page table are compared with fixed answers or with a plain
// search.
struct Ctx {
    explicit Ctx(int32_t w, int32_t h, int32_t depth = 8) : surface(w, h, depth), dc(gfx::DrawContext::forSurface(&surface)) {}
    ~Ctx() { gfx::deleteContext(dc); }
    gfx::Surface surface;
    gfx::DrawContext* dc;
};

TEST(GfxTest, RasterOpsWorkBitwiseOnIndices) {
    const struct {
        uint32_t rop;
        uint8_t expect;
    } cases[] = {{gfx::kSrcCopy, 0x5A}, {gfx::kSrcAnd, 0x5A & 0x3C}, {gfx::kSrcPaint, 0x5A | 0x3C}, {gfx::kSrcInvert, 0x5A ^ 0x3C}};
    for (const auto& c : cases) {
        Ctx src(3, 1), dst(3, 1);
        for (int x = 0; x < 3; ++x) src.surface.row(0)[x] = 0x5A;
        for (int x = 0; x < 3; ++x) dst.surface.row(0)[x] = 0x3C;
        // The width of 5 runs past both 3-pixel surfaces, so only columns 1 and 2 are written and
        // column 0 keeps 0x3C. The expected results are 0x5A, 0x18, 0x7E and 0x66 in table order.
        gfx::bitBlt(dst.dc, 1, 0, 5, 1, src.dc, 0, 0, c.rop);
        EXPECT_EQ(dst.surface.row(0)[0], 0x3C);
        EXPECT_EQ(dst.surface.row(0)[1], c.expect) << std::hex << c.rop;
        EXPECT_EQ(dst.surface.row(0)[2], c.expect) << "the source is read only inside itself";
    }
}

TEST(GfxTest, OneBitSourceTakesBackgroundForOnesAndTextForZeros) {
    Ctx mono(8, 1, 1), dst(8, 1);
    mono.surface.row(0)[0] = 0xA0;  // 1 0 1 0 0 0 0 0
    dst.dc->bkColor = gfx::paletteIndex(7);
    dst.dc->textColor = gfx::paletteIndex(3);
    // The highest bit is the leftmost pixel, so the first four bits 1 0 1 0 become 7 3 7 3.
    gfx::bitBlt(dst.dc, 0, 0, 4, 1, mono.dc, 0, 0, gfx::kSrcCopy);
    const uint8_t* r = dst.surface.row(0);
    EXPECT_EQ(r[0], 7);
    EXPECT_EQ(r[1], 3);
    EXPECT_EQ(r[2], 7);
    EXPECT_EQ(r[3], 3);
    EXPECT_EQ(r[4], 0) << "outside the transfer";
}

TEST(GfxTest, OneBitSourcesMeetEachRasterOpFromAnyBitColumn) {
    // The two colours must differ, because the kMaskPaint case recognises a one bit by comparing
    // the source colour with back.
    static constexpr uint8_t before = 0x5A, back = 0x3C, text = 0x81;
    const struct {
        uint32_t rop;
        uint8_t (*op)(uint8_t d, uint8_t s);
    } cases[] = {
        {gfx::kSrcCopy, [](uint8_t, uint8_t s) { return s; }},
        {gfx::kSrcAnd, [](uint8_t d, uint8_t s) { return uint8_t(d & s); }},
        {gfx::kSrcPaint, [](uint8_t d, uint8_t s) { return uint8_t(d | s); }},
        {gfx::kSrcInvert, [](uint8_t d, uint8_t s) { return uint8_t(d ^ s); }},
        // Bit 1 in the background colour, bit 0 leaves the destination.
        {gfx::kMaskPaint, [](uint8_t d, uint8_t s) { return s == back ? s : d; }},
    };
    // Start bits 0, 3 and 6 make the ten pixels cross from the first source byte into the second
    // at different places.
    for (const auto& c : cases)
        for (int32_t sx = 0; sx < 9; sx += 3) {
            Ctx mono(24, 1, 1), dst(12, 1);
            mono.surface.row(0)[0] = 0xA6;  // 1010 0110
            mono.surface.row(0)[1] = 0x3C;  // 0011 1100
            for (int x = 0; x < 12; ++x) dst.surface.row(0)[x] = before;
            dst.dc->bkColor = gfx::paletteIndex(back);
            dst.dc->textColor = gfx::paletteIndex(text);
            gfx::bitBlt(dst.dc, 1, 0, 10, 1, mono.dc, sx, 0, c.rop);
            EXPECT_EQ(dst.surface.row(0)[0], before);
            EXPECT_EQ(dst.surface.row(0)[11], before);
            for (int32_t i = 0; i < 10; ++i) {
                const int32_t bx = sx + i;
                // For sx 6 and i 4, bx is 10: byte 1 shifted right by 5, and 0x3C gives a one
                // there, so the back colour is expected.
                const int bit = (mono.surface.row(0)[bx >> 3] >> (7 - (bx & 7))) & 1;
                EXPECT_EQ(dst.surface.row(0)[1 + i], c.op(before, bit ? back : text))
                    << std::hex << c.rop << std::dec << " from bit " << sx << " pixel " << i;
            }
        }
}

TEST(GfxTest, OverlappingCopyWithinOneSurface) {
    Ctx c(6, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) c.surface.row(y)[x] = uint8_t(10 * y + x);
    // Source and destination share a 3 by 3 area. Pixel (2,2) must become 11, the old value of
    // (1,1), although (1,1) is itself overwritten with 0.
    gfx::bitBlt(c.dc, 1, 1, 4, 4, c.dc, 0, 0, gfx::kSrcCopy);
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 5; ++x) EXPECT_EQ(c.surface.row(y)[x], uint8_t(10 * (y - 1) + (x - 1))) << x << "," << y;
}

TEST(GfxTest, NearestColourTiesGoToTheLowestIndex) {
    const gfx::Rgb table[4] = {{10, 10, 10}, {20, 20, 20}, {20, 20, 20}, {0, 0, 0}};
    EXPECT_EQ(gfx::nearestIndex(table, 4, gfx::Rgb{19, 19, 19}), 1);
    EXPECT_EQ(gfx::nearestIndex(table, 4, gfx::Rgb{15, 15, 15}), 0) << "equal distance to 0 and 1";
    EXPECT_EQ(gfx::nearestIndex(table, 4, gfx::Rgb{1, 0, 0}), 3);
    Ctx c(1, 1);
    EXPECT_EQ(gfx::resolveColor(c.dc, gfx::paletteRGB(255, 255, 255)), 255);
    EXPECT_EQ(gfx::resolveColor(c.dc, gfx::paletteRGB(0, 0, 0)), 0) << "black is entry 0, not a black scene entry";
    EXPECT_EQ(gfx::resolveColor(c.dc, gfx::kInvalidColor), -1);
}

TEST(GfxTest, NearestColoursFollowAChangedColourTable) {
    Ctx c(1, 1);
    c.surface.colors[40] = gfx::Rgb{10, 20, 30};
    EXPECT_EQ(gfx::resolveColor(c.dc, gfx::paletteRGB(10, 20, 30)), 40);
    EXPECT_EQ(gfx::resolveColor(c.dc, gfx::paletteRGB(10, 20, 30)), 40) << "asked again";
    // The table is edited in place with no call to announce it, so an answer remembered from the
    // lookups above must not be reused. Entry 90 is then only one step of blue away from the
    // colour asked for.
    c.surface.colors[40] = gfx::Rgb{200, 0, 0};
    c.surface.colors[90] = gfx::Rgb{10, 20, 31};
    EXPECT_EQ(gfx::resolveColor(c.dc, gfx::paletteRGB(10, 20, 30)), 90) << "the table changed";
    EXPECT_EQ(gfx::resolveColor(c.dc, gfx::rgb(200, 0, 1)), 40);
    EXPECT_EQ(gfx::resolveColor(c.dc, gfx::paletteIndex(300)), 255) << "an index past the table";
    // Many colours in turn, each answered as the plain search does.
    for (int i = 0; i < 600; ++i) {
        // The casts wrap at 256, so i = 40 gives 24, 8, 136. The colours repeat after 256 steps,
        // which means each one is asked for at least twice.
        const gfx::Rgb want{uint8_t(i * 7), uint8_t(i * 13), uint8_t(i * 29)};
        ASSERT_EQ(gfx::resolveColor(c.dc, gfx::rgb(want.r, want.g, want.b)), gfx::nearestIndex(c.surface.colors, 256, want))
            << i;
    }
    Ctx mono(8, 1, 1);
    EXPECT_EQ(gfx::resolveColor(mono.dc, gfx::rgb(250, 250, 250)), 1) << "two entries on one bit";
}

TEST(GfxTest, SurfacePitchAndDepths) {
    EXPECT_EQ(gfx::surfacePitch(1, 8), 4);
    EXPECT_EQ(gfx::surfacePitch(5, 8), 8);
    // Rows are padded to whole 4-byte units: 17 bits need 3 bytes and take 4, 33 bits need 5 and
    // take 8.
    EXPECT_EQ(gfx::surfacePitch(17, 1), 4);
    EXPECT_EQ(gfx::surfacePitch(33, 1), 8);
    EXPECT_EQ(gfx::surfacePitch(3, 24), 12);
    gfx::Surface odd(5, 5, 7);
    EXPECT_EQ(odd.depth, 8);
    gfx::Surface huge(1 << 20, 2, 8);
    EXPECT_EQ(huge.width, 32767);
}

TEST(GfxTest, DibViewsAreCheckedBeforeDrawing) {
    Ctx c(4, 4);
    const uint8_t colors[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    uint8_t bits[16] = {0x80};
    // Four 1-bit pixels pad to a 4-byte row, so two rows need exactly the 8 bytes given.
    gfx::DibView ok{4, 2, 1, colors, 2, bits, 8};
    EXPECT_TRUE(gfx::drawDib(c.dc, 0, 0, ok, gfx::kSrcCopy));
    // Bottom-up: stored row 0 is the lower row.
    EXPECT_EQ(gfx::getPixel(c.dc, 0, 1), 255);
    EXPECT_EQ(gfx::getPixel(c.dc, 0, 0), 0);
    EXPECT_EQ(gfx::getPixel(c.dc, 1, 1), 0);
    gfx::DibView shortBits = ok;
    shortBits.bitsSize = 7;
    gfx::DibView badDepth = ok;
    badDepth.bitCount = 4;
    gfx::DibView noHeight = ok;
    noHeight.height = 0;
    gfx::DibView tooManyColours = ok;
    tooManyColours.colorCount = 257;
    // Each view differs from the accepted one in a single field, so that field alone must cause
    // the refusal.
    for (const gfx::DibView& v : {shortBits, badDepth, noHeight, tooManyColours})
        EXPECT_FALSE(gfx::drawDib(c.dc, 0, 0, v, gfx::kSrcCopy));
}

TEST(GfxTest, ClipRectsLimitFills) {
    Ctx c(6, 2);
    // Right and bottom edges are exclusive: the second rectangle covers columns 4 and 5 of row 0
    // only.
    const gfx::IRect clip[2] = {{0, 0, 2, 2}, {4, 0, 6, 1}};
    gfx::setClipRects(c.dc, clip, 2);
    gfx::fillRect(c.dc, gfx::IRect{0, 0, 6, 2}, gfx::paletteIndex(9));
    const char* want = "99..99"
                       "99....";
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(c.surface.row(y)[x], want[y * 6 + x] == '9' ? 9 : 0) << x << "," << y;
    // A count of zero means an empty clip, not the removal of clipping.
    gfx::setClipRects(c.dc, nullptr, 0);
    gfx::fillRect(c.dc, gfx::IRect{0, 0, 6, 2}, gfx::paletteIndex(4));
    EXPECT_EQ(c.surface.row(1)[5], 0) << "an empty clip draws nothing";
}

TEST(GfxTest, CodePage1252MapsToUnicode) {
    const struct {
        uint8_t byte;
        uint32_t code;
    } cases[] = {{'A', 'A'}, {0x80, 0x20AC}, {0x8A, 0x0160}, {0x93, 0x201C}, {0x9F, 0x0178},
                 {0x81, 0x0081}, {0xE3, 0x00E3}, {0xE7, 0x00E7}, {0xFF, 0x00FF}};
    // Bytes 0x80 to 0x9F mostly map to code points elsewhere in Unicode; 0x81 has no character and
    // maps to itself, as do the bytes from 0xA0 up.
    for (const auto& c : cases) EXPECT_EQ(platform::font::cp1252ToUnicode(c.byte), c.code) << int(c.byte);
}

}  // namespace
