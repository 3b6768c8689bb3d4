// Run-length encoders: exact bytes of both encoders, the data block of
// makeAnimationData and round trips through the decoders.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fixgen/aseq_writer.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxrle.h"

namespace {

using fixgen::Bytes;

// Feeds short rows of one-byte pixels to two run-length encoders and compares the result with
// bytes worked out by hand. One path goes through a canvas and encodeTransparentRLE, the other
// hands the row straight to encodeRLERow, and both treat T as the colour to skip. The last two
// tests build on that: makeAnimationData is checked byte by byte, then random pictures are encoded
// both ways and drawn back with drawCel. The local helpers strip or check the headers, so the
// tables hold only row data.
constexpr uint8_t T = 255;  // the transparent colour of these tests
constexpr uint8_t A = 10, B = 11, C = 12, D = 13, V = 40;

Bytes repeat(uint8_t v, int n) { return Bytes(size_t(n), v); }

void fillCanvas(QXMemCanvas& canvas, const std::vector<Bytes>& rows) {
    // Rows are rowBytes apart, which need not equal the width. Nothing is clipped here, so the
    // rows must fit the canvas.
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) canvas.pixels[y * size_t(canvas.rowBytes) + x] = rows[y][x];
}

Bytes transparentRLE(const Bytes& row) {
    QXMemCanvas canvas(int32_t(row.size()), 1, 8);
    fillCanvas(canvas, {row});
    // The buffer is sized for the worst case first, then cut to the length the encoder returns,
    // which includes the six header bytes.
    Bytes out(transparentRLEBound(canvas.width(), 1));
    out.resize(encodeTransparentRLE(&canvas, T, out.data()));
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(animRead16(out.data() + 2), int32_t(row.size()));
    EXPECT_EQ(animRead16(out.data() + 4), 1);
    return Bytes(out.begin() + 6, out.end());
}

Bytes rowRLE(const Bytes& row) {
    // Two bytes per pixel cover the costliest row: in A T A T each pixel takes a count or skip
    // marker plus one byte, 8 bytes for 4 pixels.
    Bytes out(2 * row.size() + 8);
    out.resize(encodeRLERow(out.data(), row.data(), int32_t(row.size()), T));
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes r;
    for (const Bytes& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

// Both expected sequences leave out any cel header: transparentRLE() checks and removes it, and
// encodeRLERow writes none.
struct RowCase {
    const char* name;
    Bytes row;
    Bytes transparentBytes;  // encodeTransparentRLE
    Bytes rowBytes;          // encodeRLERow
};

TEST(RleTest, ExactBytesOfBothEncoders) {
    // A leading 0x00 is followed by a count of skipped pixels, 0xFF by a colour and a count, and
    // any other byte is the number of literal pixels after it. The encoders differ in two ways.
    // encodeTransparentRLE puts up to 251 pixels in one piece and encodeRLERow up to 250, so 300
    // splits as 251 + 49 or 250 + 50. And three equal pixels that end the row become a run in the
    // first but stay literal in the second, as in A B C C C.
    const RowCase cases[] = {
        {"ten transparent", repeat(T, 10), {0x00, 0x0A}, {0x00, 0x0A}},
        {"300 of one colour", repeat(V, 300), {0xFF, V, 0xFB, 0xFF, V, 0x31}, {0xFF, V, 0xFA, 0xFF, V, 0x32}},
        {"300 transparent", repeat(T, 300), {0x00, 0xFB, 0x00, 0x31}, {0x00, 0xFA, 0x00, 0x32}},
        {"A B C C C D", {A, B, C, C, C, D}, {0x02, A, B, 0xFF, C, 0x03, 0x01, D}, {0x02, A, B, 0xFF, C, 0x03, 0x01, D}},
        {"A B C C C", {A, B, C, C, C}, {0x02, A, B, 0xFF, C, 0x03}, {0x05, A, B, C, C, C}},
        {"starts with three equal", {V, V, V, A, B}, {0xFF, V, 0x03, 0x02, A, B}, {0xFF, V, 0x03, 0x02, A, B}},
        {"three equal only", {V, V, V}, {0xFF, V, 0x03}, {0x03, V, V, V}},
        {"four equal", {V, V, V, V}, {0xFF, V, 0x04}, {0xFF, V, 0x04}},
        {"literal broken by a skip", {A, T, T, B}, {0x01, A, 0x00, 0x02, 0x01, B}, {0x01, A, 0x00, 0x02, 0x01, B}},
        {"colours 0 and 0xFF-1 in literals", {0, 254, 0}, {0x03, 0, 254, 0}, {0x03, 0, 254, 0}},
        {"two equal stay literal", {A, A, B, B}, {0x04, A, A, B, B}, {0x04, A, A, B, B}},
        {"alternating", {A, T, A, T}, {0x01, A, 0x00, 0x01, 0x01, A, 0x00, 0x01}, {0x01, A, 0x00, 0x01, 0x01, A, 0x00, 0x01}},
    };
    for (const RowCase& c : cases) {
        EXPECT_EQ(transparentRLE(c.row), c.transparentBytes) << c.name;
        EXPECT_EQ(rowRLE(c.row), c.rowBytes) << c.name;
    }
}

TEST(RleTest, LongLiteralsSplitAtEachEncodersLimit) {
    Bytes row;
    // Alternating colours give no run and no skip, so the whole row has to be literals.
    for (int i = 0; i < 260; ++i) row.push_back(uint8_t(i % 2 ? A : B));
    const Bytes t = transparentRLE(row);
    // 260 pixels split as 251 + 9, each piece led by its count byte, which puts the second count
    // at index 1 + 251 = 252.
    ASSERT_EQ(t.size(), size_t(1 + 251 + 1 + 9));
    EXPECT_EQ(t[0], 251);
    EXPECT_EQ(t[252], 9);
    const Bytes r = rowRLE(row);
    // Here the split is 250 + 10, so the second count sits at index 251.
    ASSERT_EQ(r.size(), size_t(1 + 250 + 1 + 10));
    EXPECT_EQ(r[0], 250);
    EXPECT_EQ(r[251], 10);
    // A run longer than 250 whose rest is short still continues as a run.
    EXPECT_EQ(rowRLE(repeat(V, 251)), (Bytes{0xFF, V, 0xFA, 0xFF, V, 0x01}));
}

TEST(RleTest, MakeAnimationDataWritesTheFixedBlock) {
    QXMemCanvas canvas(3, 2, 8);
    fillCanvas(canvas, {{A, T, B}, {V, V, V}});
    size_t size = 0;
    // The empty rectangle selects the whole canvas. The block is allocated with new[], its length
    // comes back through size, and the caller must release it with delete[].
    uint8_t* block = makeAnimationData(size, &canvas, QXRect::emptyRect, T);
    const Bytes got(block, block + size);
    delete[] block;
    // The header is two zero bytes, width 3 and height 2, low byte first. The rows follow
    // encodeRLERow's rules, which is why V V V at the end of its row is a literal of three and not
    // a run.
    const Bytes cel = {0, 0, 3, 0, 2, 0, 0x01, A, 0x00, 0x01, 0x01, B, 0x03, V, V, V};
    const Bytes expected = concat({
        {1, 0, 1, 0, 8, 0, 0, 0, 0, 0},  // counts, rate 8, little-endian, reserved
        {0, 0, 0, 0},                    // offset of cel 0
        {0, 0, 0, 0},                    // registration
        {4, 0},
        {0, 0, 0, 0, 0xFC, 0xFF, 0, 0},  // pause
        {0, 0, 0, 0, 0, 0, 0, 0},        // picture 0
        {0, 0, 0, 0, 0xFE, 0xFF, 0, 0},  // loop
        {0, 0, 0, 0, 0xFF, 0xFF, 0, 0},  // end
        cel,
    });
    EXPECT_EQ(got, expected);
    // The fixed part is 10 + 4 + 4 + 2 bytes and four 8-byte entries, 52 in all. Cel 0 starts
    // right after it although its stored offset is 0.
    EXPECT_EQ(size, cel.size() + 52);

    // A rectangle selects the part of the canvas under it.
    block = makeAnimationData(size, &canvas, QXRect{1, 1, 3, 2}, T);
    // Right and bottom are exclusive: columns 1 and 2 of row 1 give a cel 2 wide and 1 high that
    // holds V V.
    const Bytes part(block + 52, block + size);
    delete[] block;
    EXPECT_EQ(part, (Bytes{0, 0, 2, 0, 1, 0, 0x02, V, V}));
}

// Random pictures, mostly runs or mostly literals, through both encoders and
// back through the decoders onto a canvas holding a marker colour.
TEST(RleTest, RoundTripsThroughTheDecoders) {
    // The fixed seed makes each run produce the same pictures, so the round number in a failure
    // message is enough to find the case again.
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        // Widths reach 300, beyond both piece limits, so long runs and literals get split here
        // too.
        const int w = 1 + int(rng() % 300);
        const int h = 1 + int(rng() % 5);
        const bool runny = round % 2 == 0;
        QXMemCanvas source(w, h, 8);
        std::vector<Bytes> rows(size_t(h), Bytes(size_t(w), 0));
        for (auto& row : rows) {
            uint8_t v = uint8_t(rng() % 256);
            for (auto& p : row) {
                // Even rounds change colour at about one pixel in eight and so form runs; odd
                // rounds choose anew at each pixel. About a quarter of the choices are
                // transparent.
                if (!runny || rng() % 8 == 0) v = uint8_t(rng() % 4 == 0 ? T : rng() % 256);
                p = v;
            }
        }
        fillCanvas(source, rows);

        Bytes cel(transparentRLEBound(w, h));
        cel.resize(encodeTransparentRLE(&source, T, cel.data()));
        size_t size = 0;
        uint8_t* block = makeAnimationData(size, &source, QXRect::emptyRect, T);
        const Bytes data(block, block + size);
        delete[] block;
        // The block has to pass validation before its cel is decoded; a failure ends the test
        // here.
        ASSERT_TRUE(validateAnimData(data.data(), data.size()));
        const Bytes rowCel(data.begin() + 52, data.end());

        // drawCel gets both kinds of cel, the one whose header starts with 4 and the one whose
        // header starts with 0.
        for (const Bytes* encoded : std::vector<const Bytes*>{&cel, &rowCel}) {
            QXMemCanvas target(w, h, 8);
            std::memset(target.pixels, 77, size_t(target.rowBytes) * size_t(h));
            drawCel(0, 0, encoded->data(), &target);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Skipped pixels must leave the marker 77 in place, while other pixels must
                    // come back unchanged.
                    const uint8_t want = rows[size_t(y)][size_t(x)] == T ? 77 : rows[size_t(y)][size_t(x)];
                    ASSERT_EQ(target.pixels[size_t(y) * size_t(target.rowBytes) + size_t(x)], want)
                        << "round " << round << " at " << x << "," << y;
                }
        }
    }
}

}  // namespace
