// Device-independent bitmaps: header checks, colours, masks and drawing.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/qxstream.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxdib.h"

namespace {

// Builds small BMP images byte by byte, reads them through a memory stream into QXDib and checks
// what comes out: header fields, colours, the one-bit mask and the pixels that reach an 8-bit
// canvas. A Bmp describes the image, makeBmp turns it into bytes, and put32 writes 32-bit header
// fields low byte first. The bad-header test patches those bytes afterwards, so its offsets
// include the 14-byte file header. The drawing checks rely on a marker value or on the canvas
// starting at 255 to tell an untouched pixel from a drawn one.
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// The defaults give an image of 8 bits whose header says 0 colours although 256 table entries are
// stored. The two counts are separate fields so that header and table can disagree, and makeBmp
// writes both unchecked.
struct Bmp {
    int32_t width = 4, height = 2;
    uint16_t bits = 8;
    uint32_t colorsUsed = 0;   // as written in the header
    uint32_t tableEntries = 256;
    bool fileHeader = true;
    std::vector<uint8_t> pixels;  // stored rows, padded by the caller
    uint8_t tableFill = 3;        // every table entry (f, f, f)
};

// A BMP file (or bare information header) of our own making.
std::vector<uint8_t> makeBmp(const Bmp& b) {
    // Offsets below count from the information header, so one set of writes serves both forms: the
    // width lands at byte 18 with a file header and at byte 4 without. Apart from the letters BM
    // the file header stays zero.
    const size_t skip = b.fileHeader ? 14 : 0;
    std::vector<uint8_t> v(skip + 40 + 4 * b.tableEntries, 0);
    if (b.fileHeader) {
        v[0] = 'B';
        v[1] = 'M';
    }
    put32(v, skip, 40);
    put32(v, skip + 4, uint32_t(b.width));
    put32(v, skip + 8, uint32_t(b.height));
    v[skip + 12] = 1;
    v[skip + 14] = uint8_t(b.bits);
    put32(v, skip + 20, uint32_t(b.pixels.size()));
    put32(v, skip + 32, b.colorsUsed);
    for (uint32_t i = 0; i < b.tableEntries; ++i) {
        uint8_t* q = v.data() + skip + 40 + 4 * i;
        // Scene entries get distinct colours: (i, 100, 50) as red, green, blue.
        q[0] = i >= 10 && i <= 245 ? 50 : b.tableFill;
        q[1] = i >= 10 && i <= 245 ? 100 : b.tableFill;
        q[2] = i >= 10 && i <= 245 ? uint8_t(i) : b.tableFill;
    }
    v.insert(v.end(), b.pixels.begin(), b.pixels.end());
    return v;
}

// These match the colours makeBmp gives entries 10 to 245, so an index keeps its value if drawing
// goes by colour: entry 20 is 0x1400, 0x6400, 0x3200 on both sides.
void distinctPalette(QXCanvas& c) {
    QXColor in[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) in[i] = QXColor(uint16_t(i << 8), 0x6400, 0x3200);
    c.setPalette(in);
}

TEST(DibTest, EightBitWithZeroColoursReadsAs256WithStaticColours) {
    Bmp b;
    b.pixels.assign(8, 20);
    const auto bytes = makeBmp(b);
    QXIStreamMem stream(int32_t(bytes.size()), bytes.data());
    QXDib dib(&stream);
    ASSERT_FALSE(dib.empty());
    EXPECT_EQ(dib.dibWidth, 4);
    EXPECT_EQ(dib.dibHeight, 2);
    EXPECT_EQ(dib.bitCount, 8);
    EXPECT_EQ(dib.colorsUsed(), 256u);
    EXPECT_EQ(dib.transparentColor, QXColor(0, 0, 0, 252));
    QXColor c[256];
    ASSERT_TRUE(dib.getColors(c));
    EXPECT_EQ(c[1], QXColor(0x8000, 0, 0, -1)) << "static entries replaced whatever the file held";
    EXPECT_EQ(c[252], QXColor(0, 0, 0xFF00, -1));
    EXPECT_EQ(c[255], QXColor(0xFF00, 0xFF00, 0xFF00, -1));
    // A scene entry does come from the file, each byte moved to the high half of a 16-bit part:
    // red 10 becomes 0x0A00.
    EXPECT_EQ(c[10], QXColor(0x0A00, 0x6400, 0x3200, -1));
}

TEST(DibTest, BadHeadersLeaveTheObjectEmpty) {
    struct Case {
        const char* what;
        void (*change)(Bmp&, std::vector<uint8_t>&);
    };
    // Each case spoils one thing in an otherwise good file. The height 0x7FFFFFFF times a 4-byte
    // row no longer fits in 32 bits, so a size check done in that width would go wrong.
    const Case cases[] = {
        {"header size 12", [](Bmp&, std::vector<uint8_t>& v) { put32(v, 14, 12); }},
        {"width 0", [](Bmp&, std::vector<uint8_t>& v) { put32(v, 18, 0); }},
        {"negative width", [](Bmp&, std::vector<uint8_t>& v) { put32(v, 18, 0xFFFFFFFF); }},
        {"height 0", [](Bmp&, std::vector<uint8_t>& v) { put32(v, 22, 0); }},
        {"4 bits", [](Bmp&, std::vector<uint8_t>& v) { v[28] = 4; }},
        {"RLE compressed", [](Bmp&, std::vector<uint8_t>& v) { put32(v, 30, 1); }},
        {"300 colours", [](Bmp&, std::vector<uint8_t>& v) { put32(v, 46, 300); }},
        {"pixels cut short", [](Bmp&, std::vector<uint8_t>& v) { v.resize(v.size() - 1); }},
        {"huge height", [](Bmp&, std::vector<uint8_t>& v) { put32(v, 22, 0x7FFFFFFF); }},
        {"neither BM nor header", [](Bmp&, std::vector<uint8_t>& v) { v.erase(v.begin(), v.begin() + 2); }},
    };
    for (const Case& c : cases) {
        Bmp b;
        b.pixels.assign(8, 20);
        auto bytes = makeBmp(b);
        c.change(b, bytes);
        QXIStreamMem stream(int32_t(bytes.size()), bytes.data());
        QXDib dib(&stream);
        EXPECT_TRUE(dib.empty()) << c.what;
        EXPECT_EQ(dib.dibWidth, 0) << c.what;
        EXPECT_EQ(dib.bitCount, 0) << c.what;
        QXMemCanvas canvas(4, 2, 8);
        canvas.drawDIB(0, 0, &dib);
        EXPECT_EQ(canvas.pixels[0], 255) << c.what;
    }
    // An empty object's mask is only its header, made without dividing by
    // the height.
    QXDib none(nullptr);
    none.buildMask();
    // 48 bytes are the 40-byte information header and two colours of 4 bytes each.
    EXPECT_EQ(none.mask.size(), 48u);
    // A block-mode stream is not read.
    Bmp b;
    b.pixels.assign(8, 20);
    const auto bytes = makeBmp(b);
    QXIStreamMem stream(int32_t(bytes.size()), bytes.data());
    stream.whole = 0;
    EXPECT_TRUE(QXDib(&stream).empty());
}

TEST(DibTest, MaskedDrawingLeavesOutIndex252) {
    Bmp b;
    b.width = 4;
    b.height = -2;  // top-down
    b.fileHeader = false;
    b.pixels = {20, 252, 30, 252, 252, 40, 0, 255};
    const auto bytes = makeBmp(b);
    QXIStreamMem stream(int32_t(bytes.size()), bytes.data());
    QXDib dib(&stream);
    ASSERT_FALSE(dib.empty());
    QXMemCanvas canvas(6, 3, 8);
    distinctPalette(canvas);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x) canvas.pixels[y * canvas.rowBytes + x] = 99;
    canvas.drawDIB(1, 1, &dib);
    // A row of 6 pixels is padded to 8 bytes, hence the factor 8.
    EXPECT_EQ(canvas.pixels[1 * 8 + 1], 20);
    EXPECT_EQ(canvas.pixels[1 * 8 + 2], 252) << "unmasked drawing draws every pixel";
    canvas.maskOn = 1;
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x) canvas.pixels[y * canvas.rowBytes + x] = 99;
    canvas.drawDIB(1, 1, &dib);
    // The rows 20, 252, 30, 252 and 252, 40, 0, 255 land at column 1, and each 252 leaves the
    // marker 99 in place.
    const uint8_t want[3][6] = {{99, 99, 99, 99, 99, 99}, {99, 20, 99, 30, 99, 99}, {99, 99, 40, 0, 255, 99}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(canvas.pixels[y * canvas.rowBytes + x], want[y][x]) << x << "," << y;
    // A new transparent colour after the first masked drawing changes nothing.
    dib.setTransparentColor(QXColor(0, 0, 0, 20));
    for (int32_t x = 0; x < 6; ++x) canvas.pixels[canvas.rowBytes + x] = 99;
    canvas.drawDIB(1, 1, &dib);
    // The mask from the first masked drawing is kept. Were it built again for index 20, this pixel
    // would still be 99.
    EXPECT_EQ(canvas.pixels[canvas.rowBytes + 1], 20);
    EXPECT_EQ(canvas.pixels[canvas.rowBytes + 2], 99);
}

TEST(DibTest, MaskOf24BitLeavesOutPureBlue) {
    Bmp b;
    b.width = 17;
    b.height = 1;
    b.bits = 24;
    b.tableEntries = 0;
    // 17 pixels take 51 bytes, and the rounding gives 54 / 4 * 4 = 52.
    const size_t stride = (17 * 3 + 3) / 4 * 4;
    b.pixels.assign(stride, 0x10);
    // pixel 0 pure blue (stored blue, green, red), pixel 16 too, pixel 8 almost.
    for (int x : {0, 16}) {
        b.pixels[size_t(3 * x)] = 255;
        b.pixels[size_t(3 * x + 1)] = 0;
        b.pixels[size_t(3 * x + 2)] = 0;
    }
    b.pixels[24] = 254;
    b.pixels[25] = 0;
    b.pixels[26] = 0;
    const auto bytes = makeBmp(b);
    QXIStreamMem stream(int32_t(bytes.size()), bytes.data());
    QXDib dib(&stream);
    ASSERT_FALSE(dib.empty());
    EXPECT_EQ(dib.transparentColor, QXColor(0, 0, 0xFF00, -1));
    dib.buildMask();
    ASSERT_EQ(dib.mask.size(), 48u + 4u) << "a 17-pixel mask row takes 4 bytes";
    // A set bit marks a transparent pixel, leftmost pixel in the highest bit. Pixels 0, 8 and 16
    // each open a new byte, so the almost blue pixel 8 shows as the zero in the second one.
    EXPECT_EQ(dib.mask[48], 0x80);
    EXPECT_EQ(dib.mask[49], 0x00);
    EXPECT_EQ(dib.mask[50], 0x80);
    EXPECT_EQ(dib.mask[44], 255) << "colour 1 white";
}

TEST(DibTest, EightBitBitmapOnlyOnEightBitCanvas) {
    Bmp b;
    b.bits = 24;
    b.width = 1;
    b.height = 1;
    b.tableEntries = 0;
    b.pixels = {0, 0, 0, 0};
    const auto bytes = makeBmp(b);
    QXIStreamMem stream(int32_t(bytes.size()), bytes.data());
    QXDib dib(&stream);
    ASSERT_FALSE(dib.empty());
    QXMemCanvas canvas(2, 2, 8);
    canvas.drawDIB(0, 0, &dib);
    EXPECT_EQ(canvas.pixels[0], 255) << "a 24-bit bitmap is not drawn on an 8-bit canvas";
}

}  // namespace
