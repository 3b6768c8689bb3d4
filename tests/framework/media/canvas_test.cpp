// Memory canvases: layout, palettes, backgrounds, the drawing lock, colorRef.
#include <gtest/gtest.h>

#include "framework/media/qxcanvas.h"
#include "platform/region.h"

namespace {

// Short form for the colours below. With the default index of -1 a colour stands for its
// components. Other indexes are treated differently, as ColorRefByIndexKind shows.
QXColor entry(uint16_t r, uint16_t g, uint16_t b, int32_t index = -1) { return QXColor(r, g, b, index); }

TEST(CanvasTest, RowBytesOfEightBitCanvases) {
    const struct {
        int32_t width;
        int32_t rowBytes;
    } cases[] = {{1, 4}, {4, 4}, {5, 8}, {640, 640}, {641, 644}};
    // Rows are padded to a multiple of 4 bytes: 4 stays 4, 5 becomes 8, and 641 becomes 644.
    for (const auto& c : cases) {
        QXMemCanvas canvas(c.width, 3, 8);
        EXPECT_EQ(canvas.rowBytes, c.rowBytes) << "width " << c.width;
        ASSERT_NE(canvas.pixels, nullptr);
        // Row y starts at pixels + y * rowBytes: write the last pixel of each
        // row and read it back through the surface's own addressing.
        for (int32_t y = 0; y < 3; ++y) canvas.pixels[y * canvas.rowBytes + c.width - 1] = uint8_t(10 + y);
        for (int32_t y = 0; y < 3; ++y)
            EXPECT_EQ(platform::gfx::getPixel(canvas.dc, c.width - 1, y), 10 + y) << "width " << c.width;
    }
    EXPECT_TRUE(QXMemCanvas::isTopDown());
}

TEST(CanvasTest, NewCanvasIsWhiteWithBlackSceneEntries) {
    QXMemCanvas canvas(7, 5, 8);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(canvas.pixels[y * canvas.rowBytes + x], 255);
    QXColor pal[kPaletteSize];
    // A mark that getPalette would have to overwrite if it set the index.
    for (auto& c : pal) c.index = 77;
    canvas.getPalette(pal);
    // Entries 10 to 245 belong to the scene and start black. The ten at either end are static and
    // have their fixed colours from the start.
    for (int i = 10; i <= 245; ++i) {
        // The three components are joined with OR, so the result is 0 only if each of them is 0.
        EXPECT_EQ(pal[i].red | pal[i].green | pal[i].blue, 0) << i;
        EXPECT_EQ(pal[i].index, 77) << "getPalette leaves the index alone";
    }
    EXPECT_EQ(pal[0], entry(0, 0, 0, 77));
    EXPECT_EQ(pal[1], entry(0x8000, 0, 0, 77));
    EXPECT_EQ(pal[9], entry(0xA400, 0xC800, 0xF000, 77));
    EXPECT_EQ(pal[246], entry(0xFF00, 0xFB00, 0xF000, 77));
    EXPECT_EQ(pal[255], entry(0xFF00, 0xFF00, 0xFF00, 77)) << "white reads back as 0xFF00";
    EXPECT_EQ(canvas.kindTag(), QXMemCanvas::classTag);
    EXPECT_EQ(canvas.font, reinterpret_cast<QXFont*>(canvas.defaultFont));
}

TEST(CanvasTest, SetPaletteSubstitutesPureBlackAndWhite) {
    QXMemCanvas canvas(4, 4, 8);
    QXColor in[kPaletteSize];
    // Gives the entries one ordinary colour first, so the special ones set below stand out from
    // their neighbours.
    for (int i = 0; i < kPaletteSize; ++i) in[i] = entry(0x1200, 0x3400, 0x5600, 3);
    in[57] = entry(0x00FF, 0x0010, 0x0000);   // high bytes 0,0,0
    in[58] = entry(0xFFFF, 0xFF00, 0xFFFF);   // 255,255,255
    in[59] = entry(0xFF00, 0xFF00, 0xFE00);   // not pure white
    in[0] = entry(0x4000, 0x4000, 0x4000);    // static entries are ignored
    in[255] = entry(0x1000, 0x1000, 0x1000);
    canvas.setPalette(in);
    QXColor out[kPaletteSize];
    canvas.getPalette(out);
    // Only the high bytes count, so 0x00FF and 0x0010 are black, which is replaced by 1,1,1. In
    // the same way pure white becomes 254,254,254. Entry 59 misses white by one step in blue and
    // is kept.
    EXPECT_EQ(out[57], entry(0x0100, 0x0100, 0x0100));
    EXPECT_EQ(out[58], entry(0xFE00, 0xFE00, 0xFE00));
    EXPECT_EQ(out[59], entry(0xFF00, 0xFF00, 0xFE00));
    EXPECT_EQ(out[10], entry(0x1200, 0x3400, 0x5600));
    // The static entries 0 and 255 show their fixed black and white, not the greys that were
    // passed in.
    EXPECT_EQ(out[0], entry(0, 0, 0));
    EXPECT_EQ(out[255], entry(0xFF00, 0xFF00, 0xFF00));
    // The section's colour table follows.
    EXPECT_EQ(canvas.surface->colors[57], (platform::gfx::Rgb{1, 1, 1}));
    EXPECT_EQ(canvas.surface->colors[58], (platform::gfx::Rgb{254, 254, 254}));
}

TEST(CanvasTest, SetBackgroundPaintsUnlessNothingColour) {
    QXMemCanvas canvas(6, 2, 8);
    canvas.setBackground(entry(0, 0, 0, -2));
    // The colour is remembered even though nothing is painted with it.
    EXPECT_EQ(canvas.backColor.index, -2);
    EXPECT_EQ(canvas.pixels[0], 255) << "index -2 paints nothing";
    canvas.setBackground(entry(0x8000, 0, 0));  // static dark red, entry 1
    // Reads the second row, which shows that the fill reaches past the first one.
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(canvas.pixels[canvas.rowBytes + x], 1);
    // A clip region does not limit the background fill.
    canvas.clip.setRect(QXRect{0, 0, 1, 1});
    // An index from 0 up is written as the pixel value itself. The black components given with it
    // play no part.
    canvas.setBackground(entry(0, 0, 0, 252));
    EXPECT_EQ(canvas.pixels[5], 252);
}

TEST(CanvasTest, DrawingLockBelongsToOneCanvas) {
    QXMemCanvas a(4, 4, 8), b(4, 4, 8);
    // The lock is a global. If an earlier user had left it held, the checks below would mean
    // nothing.
    ASSERT_EQ(currentDrawCanvas, nullptr);
    a.clip.setRect(QXRect{1, 1, 2, 2});
    a.beginDraw();
    EXPECT_EQ(currentDrawCanvas, &a);
    EXPECT_TRUE(a.dc->clipped);
    // While a holds the lock, both calls on b do nothing. In particular b's endDraw must not
    // release a lock that b does not own.
    b.beginDraw();
    EXPECT_EQ(b.drawDepth, 0) << "a call while another canvas holds the lock is not counted";
    b.endDraw();
    EXPECT_EQ(currentDrawCanvas, &a);
    EXPECT_EQ(a.drawDepth, 1);
    a.beginDraw();
    EXPECT_EQ(a.drawDepth, 2);
    // The clip is changed while the lock is held. What was selected at the first beginDraw,
    // {1,1,2,2}, stays in force until the lock is taken anew.
    a.clip.setRect(QXRect{0, 0, 4, 4});
    a.beginDraw();  // nested: the clip is not selected again
    ASSERT_EQ(a.dc->clipRects.size(), 1u);
    EXPECT_EQ(a.dc->clipRects[0], (platform::gfx::IRect{1, 1, 2, 2}));
    // Three beginDraw calls need three endDraw calls. The depth goes from 3 to 2 to 1 with the
    // clip still selected, and the last call removes the clip and frees the lock.
    a.endDraw();
    a.endDraw();
    EXPECT_TRUE(a.dc->clipped) << "only the outermost endDraw removes the clip";
    a.endDraw();
    EXPECT_FALSE(a.dc->clipped);
    EXPECT_EQ(currentDrawCanvas, nullptr);
    // Now that the lock is free, the same call that was ignored before takes it.
    b.beginDraw();
    EXPECT_EQ(currentDrawCanvas, &b);
    b.endDraw();
}

TEST(CanvasTest, ColorRefByIndexKind) {
    namespace gfx = platform::gfx;
    QXMemCanvas canvas(2, 2, 8);
    QXColor in[kPaletteSize];
    // The red byte of an entry equals its number, so a result shows which entry it came from.
    for (int i = 0; i < kPaletteSize; ++i) in[i] = entry(uint16_t(i << 8), 0x6400, 0x3200);
    canvas.setPalette(in);
    // Index -1 uses the components, of which the high byte counts: 0x1234 gives 0x12.
    EXPECT_EQ(colorRef(&canvas, entry(0x1234, 0x5678, 0x9ABC)), gfx::paletteRGB(0x12, 0x56, 0x9A));
    EXPECT_EQ(colorRef(&canvas, entry(0xFFFF, 0, 0, 12)), gfx::paletteRGB(12, 0x64, 0x32))
        << "an index on a memory canvas becomes that colour-table entry, whatever the components";
    EXPECT_EQ(colorRef(&canvas, entry(0, 0, 0, -2)), gfx::kInvalidColor);
    // Not just -2 but -7 too gives no colour.
    EXPECT_EQ(colorRef(&canvas, entry(0, 0, 0, -7)), gfx::kInvalidColor);
    // Without a canvas there is no colour table to look in, so the index itself is passed on.
    EXPECT_EQ(colorRef(nullptr, entry(0, 0, 0, 12)), gfx::paletteIndex(12));
}

}  // namespace
