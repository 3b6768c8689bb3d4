// Cel decoding: clipped and unclipped drawing against an independent
// reference decoder, edges, pixel hit tests and recolouring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "fixgen/aseq_writer.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"

namespace {

using fixgen::Bytes;

constexpr uint8_t kMarker = 200;

// 5x4: literal, run and skip codes, with colours 0 and 0xFF among the data.
Bytes mixedCel() {
    return fixgen::cel(5, 4,
                       {
                           0x02, 1, 2, 0x00, 0x01, 0xFF, 3, 0x02,  // 1 2 . 3 3
                           0x00, 0x05,                             // . . . . .
                           0xFF, 0x00, 0x03, 0x02, 0xFF, 4,        // 0 0 0 FF 4
                           0x01, 5, 0x00, 0x03, 0x01, 6,           // 5 . . . 6
                       });
}

struct Canvas {
    explicit Canvas(int w, int h) : c(w, h, 8) { std::memset(c.pixels, kMarker, size_t(c.rowBytes) * size_t(h)); }
    uint8_t at(int x, int y) const { return c.pixels[size_t(y) * size_t(c.rowBytes) + size_t(x)]; }
    QXMemCanvas c;
};

// What drawing the cel at (x, y) clipped to `clip` must leave in a canvas.
void expectDrawn(const Canvas& canvas, const fixgen::CelImage& img, int x, int y, const QXRect& clip,
                 const char* what) {
    const QXRect area = clip & QXRect{0, 0, canvas.c.width(), canvas.c.height()};
    for (int cy = 0; cy < canvas.c.height(); ++cy)
        for (int cx = 0; cx < canvas.c.width(); ++cx) {
            int want = kMarker;
            const int px = cx - x, py = cy - y;
            const bool inArea = area.hasArea() && cx >= area.left && cx < area.right && cy >= area.top && cy < area.bottom;
            if (inArea && px >= 0 && py >= 0 && px < img.width && py < img.height && img.at(px, py) >= 0)
                want = img.at(px, py);
            ASSERT_EQ(canvas.at(cx, cy), want) << what << " at " << cx << "," << cy << " cel at " << x << "," << y;
        }
}

TEST(AnimDrawTest, ClippedDrawingAtEveryPositionMatchesTheReference) {
    const Bytes cel = mixedCel();
    fixgen::CelImage img;
    ASSERT_TRUE(fixgen::decodeCelSimple(cel, img));
    const QXRect clips[] = {
        {0, 0, 9, 7},       // the whole canvas
        {2, 1, 6, 5},       // inner window
        {-10, -10, 3, 2},   // the top-left corner, reaching outside the canvas
        {6, 4, 100, 100},   // the bottom-right corner
        {4, 0, 5, 7},       // a single column
        {20, 20, 30, 30},   // not meeting the canvas
        QXRect::emptyRect,
    };
    for (const QXRect& clip : clips)
        for (int y = -5; y <= 8; ++y)
            for (int x = -6; x <= 10; ++x) {
                Canvas canvas(9, 7);
                drawCelClipped(x, y, cel.data(), &canvas.c, clip);
                expectDrawn(canvas, img, x, y, clip, "clipped");
                if (HasFatalFailure()) return;
            }
}

TEST(AnimDrawTest, UnclippedDrawingClipsOnlyTheBottomAndNeverWritesOutside) {
    const Bytes cel = mixedCel();
    fixgen::CelImage img;
    ASSERT_TRUE(fixgen::decodeCelSimple(cel, img));
    const QXRect whole{0, 0, 9, 7};
    for (int y = -5; y <= 9; ++y)
        for (int x = -6; x <= 10; ++x) {
            Canvas canvas(9, 7);
            drawCel(x, y, cel.data(), &canvas.c);
            expectDrawn(canvas, img, x, y, whole, "drawCel");
            if (HasFatalFailure()) return;
        }
    // At y = height - 2 with a 4-row cel only the first two rows are written.
    Canvas canvas(9, 7);
    drawCel(0, 5, cel.data(), &canvas.c);
    EXPECT_EQ(canvas.at(0, 5), 1);
    EXPECT_EQ(canvas.at(0, 6), kMarker);  // row 1 is all skip
    EXPECT_EQ(canvas.at(3, 5), 3);
}

// One row per length: a literal of that many bytes, a skip, a run of that
// many and skips to the row's end, so every length class of the copy and the
// fill (short, word, wide and library lengths) meets the reference.
TEST(AnimDrawTest, LiteralsAndRunsOfEveryLengthClassMatchTheReference) {
    const int lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 200, 250};
    const int16_t width = 520;
    Bytes rows;
    for (const int n : lengths) {
        rows.push_back(uint8_t(n));
        for (int i = 0; i < n; ++i) rows.push_back(uint8_t((i * 37 + n) & 0xFF));
        rows.insert(rows.end(), {0x00, 3, 0xFF, uint8_t(n + 1), uint8_t(n)});
        for (int pad = width - 2 * n - 3; pad > 0; pad -= 250) rows.insert(rows.end(), {0x00, uint8_t(std::min(pad, 250))});
    }
    const Bytes cel = fixgen::cel(width, int16_t(std::size(lengths)), rows);
    fixgen::CelImage img;
    ASSERT_TRUE(fixgen::decodeCelSimple(cel, img));
    const QXRect clips[] = {
        {0, 0, 530, 24},    // the whole canvas
        {5, 0, 530, 24},    // cutting every literal's first bytes
        {0, 2, 40, 20},     // the short lengths' ends
        {70, 0, 300, 24},   // through the long runs
        {13, 5, 14, 19},    // one column
    };
    for (const int x : {3, 0, -2})
        for (const QXRect& clip : clips) {
            Canvas canvas(530, 24);
            drawCelClipped(x, 1, cel.data(), &canvas.c, clip);
            expectDrawn(canvas, img, x, 1, clip, "clipped");
            if (HasFatalFailure()) return;
        }
    Canvas canvas(530, 24);
    drawCel(3, 1, cel.data(), &canvas.c);
    expectDrawn(canvas, img, 3, 1, QXRect{0, 0, 530, 24}, "drawCel");
}

TEST(AnimDrawTest, ZeroSizeCelsDrawNothingAndNeverHit) {
    for (const Bytes& cel : {fixgen::cel(0, 3, {}), fixgen::cel(4, 0, {})}) {
        Canvas canvas(4, 4);
        drawCel(0, 0, cel.data(), &canvas.c);
        drawCelClipped(0, 0, cel.data(), &canvas.c, QXRect{0, 0, 4, 4});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.at(x, y), kMarker);
        EXPECT_FALSE(celPixelHit(cel.data(), 0, 0));
    }
}

TEST(AnimDrawTest, PixelHitFollowsOpaquePixelsExactly) {
    const Bytes cel = mixedCel();
    fixgen::CelImage img;
    ASSERT_TRUE(fixgen::decodeCelSimple(cel, img));
    for (int y = -1; y <= img.height; ++y)
        for (int x = -1; x <= img.width; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < img.width && y < img.height;
            EXPECT_EQ(celPixelHit(cel.data(), x, y), inside && img.at(x, y) >= 0) << x << "," << y;
        }
}

TEST(AnimDrawTest, RemapReplacesEachPixelOnceAndKeepsTheLayout) {
    Bytes cel = fixgen::cel(6, 1, {0x02, 5, 7, 0x00, 0x01, 0xFF, 5, 0x02, 0x01, 9});
    const Bytes before = cel;
    const uint8_t from[] = {5, 7};
    const uint8_t to[] = {7, 9};
    remapCelColors(cel.data(), 2, from, to);
    EXPECT_EQ(cel, fixgen::cel(6, 1, {0x02, 7, 9, 0x00, 0x01, 0xFF, 7, 0x02, 0x01, 9}));
    EXPECT_EQ(cel.size(), before.size());
    // The first matching pair wins.
    const uint8_t from2[] = {9, 9};
    const uint8_t to2[] = {1, 2};
    remapCelColors(cel.data(), 2, from2, to2);
    EXPECT_EQ(cel, fixgen::cel(6, 1, {0x02, 7, 1, 0x00, 0x01, 0xFF, 7, 0x02, 0x01, 1}));
}

TEST(AnimDrawTest, RowAddressing) {
    QXMemCanvas canvas(5, 3, 8);
    EXPECT_EQ(canvas.rowBytes, 8);
    int32_t step = canvas.rowBytes;
    uint8_t* row = memCanvasRow(2, &canvas, step);
    ASSERT_TRUE(QXMemCanvas::isTopDown());
    EXPECT_EQ(row, canvas.pixels + 16);
    EXPECT_EQ(step, 8);
}

}  // namespace
