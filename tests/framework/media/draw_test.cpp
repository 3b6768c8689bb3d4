// Drawing operations on memory canvases, checked pixel by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/media/qxcanvas.h"
#include "platform/region.h"

namespace {

// Scene palette with distinct colours so that an index maps back to itself.
void distinctPalette(QXCanvas& c) {
    QXColor in[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) in[i] = QXColor(uint16_t(i << 8), 0x6400, 0x3200);
    c.setPalette(in);
}

QXColor idx(int32_t i) { return QXColor(0, 0, 0, i); }

std::vector<uint8_t> snapshot(const QXMemCanvas& c) {
    std::vector<uint8_t> v;
    for (int32_t y = 0; y < c.bmHeight; ++y)
        for (int32_t x = 0; x < c.bmWidth; ++x) v.push_back(c.pixels[y * c.rowBytes + x]);
    return v;
}

uint8_t at(const QXMemCanvas& c, int32_t x, int32_t y) { return c.pixels[y * c.rowBytes + x]; }

struct CopyCase {
    int32_t sx, sy, w, h, dx, dy;
};

class DrawCopyTest : public ::testing::TestWithParam<CopyCase> {};

// Reference: every destination pixel whose source and destination both lie
// inside their canvases gets the source pixel; nothing else changes.
TEST_P(DrawCopyTest, WritesExactlyTheOverlap) {
    const CopyCase c = GetParam();
    QXMemCanvas src(13, 9, 8), dst(11, 7, 8);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 13; ++x) src.pixels[y * src.rowBytes + x] = uint8_t(x + 16 * y);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 11; ++x) dst.pixels[y * dst.rowBytes + x] = 0xEE;
    std::vector<uint8_t> expect = snapshot(dst);
    for (int32_t j = 0; j < c.h; ++j)
        for (int32_t i = 0; i < c.w; ++i) {
            const int32_t sx = c.sx + i, sy = c.sy + j, dx = c.dx + i, dy = c.dy + j;
            if (sx < 0 || sy < 0 || sx >= 13 || sy >= 9 || dx < 0 || dy < 0 || dx >= 11 || dy >= 7) continue;
            expect[size_t(dy * 11 + dx)] = uint8_t(sx + 16 * sy);
        }
    dst.copyBits(&src, c.sx, c.sy, c.w, c.h, c.dx, c.dy, kRopSrcAnd /* ignored without a clip */);
    EXPECT_EQ(snapshot(dst), expect);
    EXPECT_EQ(currentDrawCanvas, nullptr);
    EXPECT_EQ(dst.drawDepth, 0);
}

INSTANTIATE_TEST_SUITE_P(DrawCopyCases, DrawCopyTest,
                         ::testing::Values(CopyCase{0, 0, 13, 9, 0, 0},      // larger than the destination
                                           CopyCase{2, 1, 4, 3, 5, 2},       // inside both
                                           CopyCase{-3, -2, 6, 5, 1, 1},     // left of and above the source
                                           CopyCase{10, 6, 6, 6, -2, -3},    // off both canvases at once
                                           CopyCase{0, 0, 5, 5, 9, 5},       // off the destination's corner
                                           CopyCase{20, 0, 4, 4, 0, 0},      // wholly outside the source
                                           CopyCase{0, 0, 4, 4, 11, 0},      // wholly outside the destination
                                           CopyCase{0, 0, -4, 3, 0, 0},      // negative width
                                           CopyCase{0, 0, 0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<CopyCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(DrawTest, CopyWithClipGoesThroughRasterOp) {
    QXMemCanvas src(4, 1, 8), dst(4, 1, 8);
    for (int x = 0; x < 4; ++x) src.pixels[x] = 0x0F;
    for (int x = 0; x < 4; ++x) dst.pixels[x] = 0x3C;
    QXRegion region;
    region.setRect(QXRect{1, 0, 3, 1});
    dst.copyBits(&src, 0, 0, 4, 1, 0, 0, kRopSrcAnd, &region);
    EXPECT_EQ(snapshot(dst), (std::vector<uint8_t>{0x3C, 0x0C, 0x0C, 0x3C}));
    // The destination's own clip intersected with the argument.
    dst.clip.setRect(QXRect{2, 0, 4, 1});
    for (int x = 0; x < 4; ++x) dst.pixels[x] = 0x30;
    dst.copyBits(&src, 0, 0, 4, 1, 0, 0, kRopSrcPaint, &region);
    EXPECT_EQ(snapshot(dst), (std::vector<uint8_t>{0x30, 0x30, 0x3F, 0x30}));
    // A null-handle argument on a canvas without clip removes clipping.
    dst.clip.makeEmpty();
    QXRegion none;
    dst.copyBits(&src, 0, 0, 4, 1, 0, 0, kRopSrcInvert, &none);
    EXPECT_EQ(snapshot(dst), (std::vector<uint8_t>{0x0F, 0x0F, 0x0F, 0x0F})) << "byte copy, no raster op";
}

// A clip argument is intersected with the destination's own clip; where
// the two do not meet (or the argument is empty) nothing is copied.
TEST(DrawTest, ClipArgumentOutsideTheCanvasClipCopiesNothing) {
    struct Case {
        const char* what;
        QXRect argument;  // emptyRect: an argument with a null handle
        std::vector<uint8_t> want;
    };
    const Case cases[] = {
        {"disjoint", QXRect{0, 0, 2, 1}, {0x30, 0x30, 0x30, 0x30}},
        {"null argument", QXRect::emptyRect, {0x30, 0x30, 0x30, 0x30}},
        {"overlapping", QXRect{1, 0, 4, 1}, {0x30, 0x30, 0x0F, 0x30}},
    };
    for (const Case& c : cases) {
        QXMemCanvas src(4, 1, 8), dst(4, 1, 8);
        for (int x = 0; x < 4; ++x) src.pixels[x] = 0x0F;
        for (int x = 0; x < 4; ++x) dst.pixels[x] = 0x30;
        dst.clip.setRect(QXRect{2, 0, 3, 1});
        QXRegion argument;
        if (c.argument != QXRect::emptyRect) argument.setRect(c.argument);
        dst.copyBits(&src, 0, 0, 4, 1, 0, 0, kRopSrcCopy, &argument);
        EXPECT_EQ(snapshot(dst), c.want) << c.what;
        EXPECT_EQ(dst.drawDepth, 0) << c.what;
        EXPECT_FALSE(dst.dc->clipped) << c.what;
    }
}

TEST(DrawTest, ClipArgumentStaysWhileCallerHoldsTheLock) {
    QXMemCanvas src(2, 1, 8), dst(2, 1, 8);
    QXRegion region;
    region.setRect(QXRect{0, 0, 1, 1});
    dst.beginDraw();
    dst.copyBits(&src, 0, 0, 2, 1, 0, 0, kRopSrcCopy, &region);
    EXPECT_TRUE(dst.dc->clipped);
    dst.endDraw();
    EXPECT_FALSE(dst.dc->clipped);
}

TEST(DrawTest, CopyBetweenDepthsCopiesNothing) {
    QXMemCanvas src16(4, 4, 16), dst(4, 4, 8), src8(4, 4, 8), dst1(32, 4, 1);
    src8.pixels[0] = 7;
    dst.copyBits(&src16, 0, 0, 4, 4, 0, 0);
    EXPECT_EQ(dst.pixels[0], 255);
    const uint8_t before = dst1.pixels[0];
    dst1.copyBits(&src8, 0, 0, 4, 4, 0, 0);
    EXPECT_EQ(dst1.pixels[0], before);
    EXPECT_EQ(dst.drawDepth, 0);
}

TEST(DrawTest, RectFillFramePenRules) {
    struct Case {
        int32_t fillOn, frameOn, penWidth;
        const char* rows;  // 8 x 6 picture: '.' untouched, 'f' fill, 'F' frame
    };
    const Case cases[] = {
        {1, 0, 1,
         "........"
         ".ffffff."
         ".ffffff."
         ".ffffff."
         ".ffffff."
         "........"},
        {0, 1, 1,
         "........"
         ".FFFFFF."
         ".F....F."
         ".F....F."
         ".FFFFFF."
         "........"},
        {1, 1, 1,
         "........"
         ".FFFFFF."
         ".FffffF."
         ".FffffF."
         ".FFFFFF."
         "........"},
        {0, 0, 1,
         "........"
         "........"
         "........"
         "........"
         "........"
         "........"},
        {1, 1, 2,  // a 2-pixel pen reaches one pixel up and left of the path
         "FFFFFFF."
         "FFFFFFF."
         "FFfffFF."
         "FFFFFFF."
         "FFFFFFF."
         "........"},
    };
    for (const Case& c : cases) {
        QXMemCanvas canvas(8, 6, 8);
        distinctPalette(canvas);
        canvas.fillOn = c.fillOn;
        canvas.frameOn = c.frameOn;
        canvas.penWidth = c.penWidth;
        canvas.fillColor = idx(40);
        canvas.frameColor = idx(41);
        canvas.drawRect(QXRect{1, 1, 7, 5});
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const char want = c.rows[y * 8 + x];
                const uint8_t v = want == 'f' ? 40 : want == 'F' ? 41 : 255;
                EXPECT_EQ(at(canvas, x, y), v) << "fill " << c.fillOn << " frame " << c.frameOn << " pen "
                                               << c.penWidth << " at " << x << "," << y;
            }
    }
}

TEST(DrawTest, LinesIncludeTheirEndPixel) {
    struct Case {
        int32_t x1, y1, x2, y2;
        std::vector<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
        {10, 10, 20, 10, {}},
        {3, 2, 3, 5, {{3, 2}, {3, 3}, {3, 4}, {3, 5}}},
        {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {5, 5, 5, 5, {{5, 5}}},
    };
    for (const Case& c : cases) {
        QXMemCanvas canvas(24, 12, 8);
        distinctPalette(canvas);
        canvas.frameColor = idx(33);
        canvas.frameOn = 0;  // lines ignore frameOn
        canvas.drawLine(c.x1, c.y1, c.x2, c.y2);
        std::vector<std::pair<int, int>> want = c.pixels;
        if (want.empty())
            for (int x = 10; x <= 20; ++x) want.push_back({x, 10});
        // The extra step to (x2 + 1, y2) draws the end pixel.
        int count = 0;
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 24; ++x)
                if (at(canvas, x, y) == 33) ++count;
        EXPECT_EQ(count, int(want.size())) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
        for (auto [x, y] : want) EXPECT_EQ(at(canvas, x, y), 33) << x << "," << y;
    }
}

TEST(DrawTest, PaintRegionFillsAndFrames) {
    QXMemCanvas canvas(10, 8, 8);
    distinctPalette(canvas);
    QXRegion a, b;
    a.setRect(QXRect{1, 1, 5, 5});
    b.setRect(QXRect{5, 3, 9, 7});
    QXRegion both = a | b;
    canvas.fillColor = idx(20);
    canvas.frameColor = idx(21);
    canvas.paintRegion(both);
    // Reference: a pixel of the region is frame when one of its four
    // neighbours lies outside the region, else fill.
    auto inside = [](int32_t x, int32_t y) {
        return (x >= 1 && x < 5 && y >= 1 && y < 5) || (x >= 5 && x < 9 && y >= 3 && y < 7);
    };
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            uint8_t v = 255;
            if (inside(x, y))
                v = inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1) ? 20 : 21;
            EXPECT_EQ(at(canvas, x, y), v) << x << "," << y;
        }
    // Canvas clip limits the fill.
    QXMemCanvas clipped(4, 4, 8);
    distinctPalette(clipped);
    clipped.frameOn = 0;
    clipped.fillColor = idx(22);
    clipped.clip.setRect(QXRect{0, 0, 2, 4});
    QXRegion all;
    all.setRect(QXRect{0, 0, 4, 4});
    clipped.paintRegion(all);
    EXPECT_EQ(at(clipped, 1, 3), 22);
    EXPECT_EQ(at(clipped, 2, 0), 255);
}

}  // namespace
