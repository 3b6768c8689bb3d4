// Background handlers: the picture copied only within the dirty area, stamps
// saved and restored in LIFO order, pictures loaded from animation data.
#include <gtest/gtest.h>

#include <cstring>

#include "fixgen/aseq_writer.h"
#include "framework/core/qxstream.h"
#include "framework/media/qxbackground.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxrle.h"

namespace {

using fixgen::Bytes;

// The pixel at (x, y), to read or to write. Rows are rowBytes apart, not width apart: on a canvas
// 5 wide with rows of 8 bytes, (4, 2) is byte 2 * 8 + 4 = 20. The coordinates are not checked, so
// callers must stay inside the canvas.
uint8_t& at(QXMemCanvas* c, int32_t x, int32_t y) { return c->pixels[size_t(y) * size_t(c->rowBytes) + size_t(x)]; }

// Fills the canvas with seed + x + 7 * y, cut to a byte. Neighbours differ in both directions, so
// a picture copied to the wrong place does not compare equal.
void pattern(QXMemCanvas* c, int seed) {
    for (int32_t y = 0; y < c->height(); ++y)
        for (int32_t x = 0; x < c->width(); ++x) at(c, x, y) = uint8_t(seed + x + 7 * y);
}

// Fills the part of the rectangle that lies on the canvas. Right and bottom are exclusive, and a
// rectangle reaching past the edges is cut rather than written out of bounds.
void paint(QXMemCanvas* c, const QXRect& r, uint8_t v) {
    for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, c->height()); ++y)
        for (int32_t x = std::max(r.left, 0); x < std::min(r.right, c->width()); ++x) at(c, x, y) = v;
}

// Copies the visible pixels row by row and leaves out the padding at the row ends, so two results
// can be compared whatever the padding holds.
Bytes pixelsOf(QXMemCanvas* c) {
    Bytes b;
    for (int32_t y = 0; y < c->height(); ++y)
        for (int32_t x = 0; x < c->width(); ++x) b.push_back(at(c, x, y));
    return b;
}

TEST(BackgroundTest, PictureIsCopiedExactlyWithinTheArea) {
    AOBackground bg(20, 10);
    pattern(bg.picture, 3);
    QXMemCanvas target(20, 10, 8);
    // 0 marks an untouched pixel. The pattern runs from 3 to 3 + 19 + 63 = 85 here, so no copied
    // pixel can be taken for one.
    std::memset(target.pixels, 0, size_t(target.rowBytes) * 10);
    QXRegion area, second;
    area.setRect({1, 1, 4, 3});
    second.setRect({10, 6, 12, 9});
    area |= second;
    QXRect changed = QXRect::emptyRect;
    EXPECT_EQ(bg.redraw(&target, area, changed), 0);
    // The two rectangles {1,1,4,3} and {10,6,12,9} are reported as one that encloses both.
    EXPECT_EQ(changed, (QXRect{1, 1, 12, 9}));
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            // Tests against the two rectangles, not the enclosing one: (5, 4) lies within changed
            // but must still be 0.
            const bool inside = (x >= 1 && x < 4 && y >= 1 && y < 3) || (x >= 10 && x < 12 && y >= 6 && y < 9);
            ASSERT_EQ(at(&target, x, y), inside ? at(bg.picture, x, y) : 0) << x << "," << y;
        }
    EXPECT_EQ(bg.canvas(), bg.picture);
}

TEST(BackgroundTest, StampsNestAndRestoreInLifoOrder) {
    AOBackground bg(16, 12);
    pattern(bg.picture, 0);
    const Bytes original = pixelsOf(bg.picture);

    // A stamp saves what the area holds now, so it has to come before the painting it is meant to
    // undo.
    bg.stamp(QXRect{2, 2, 8, 8});
    paint(bg.picture, {2, 2, 8, 8}, 200);  // picture A painted in
    const Bytes withA = pixelsOf(bg.picture);
    bg.stamp(QXRect{5, 5, 20, 20});        // reaches past the right and bottom edges
    ASSERT_EQ(bg.stamps.count, 2);
    // The newest stamp is at the head. Its area is cut to the 16 x 12 picture, which leaves 16 - 5
    // = 11 columns and 12 - 5 = 7 rows.
    EXPECT_EQ(bg.stamps.head->item->saved->width(), 11);
    EXPECT_EQ(bg.stamps.head->item->saved->height(), 7);
    paint(bg.picture, {5, 5, 16, 12}, 201);  // picture B over A
    // Brings back what B covered, including the corner of A from (5,5) to (7,7). In the opposite
    // order B's saved pixels would put that corner of A back after A had been undone.
    bg.unstamp();
    EXPECT_EQ(pixelsOf(bg.picture), withA);
    bg.unstamp();
    EXPECT_EQ(pixelsOf(bg.picture), original);
    bg.unstamp();  // nothing saved: nothing happens
    EXPECT_EQ(pixelsOf(bg.picture), original);
    EXPECT_EQ(bg.stamps.count, 0);
}

TEST(BackgroundTest, StampOutsideThePictureStillPairsWithItsUnstamp) {
    AOBackground bg(8, 8);
    pattern(bg.picture, 1);
    bg.stamp(QXRect{2, 2, 4, 4});
    paint(bg.picture, {2, 2, 4, 4}, 99);
    bg.stamp(QXRect{50, 50, 60, 60});
    EXPECT_EQ(bg.stamps.count, 2);
    // Nothing of the area lies on the picture, so no pixels are saved. The record is stacked all
    // the same, because the caller will still make one unstamp for this stamp.
    EXPECT_EQ(bg.stamps.head->item->saved, nullptr);
    bg.unstamp();  // the empty record
    // 99 is still there: the call took off the empty record and not the one below it.
    EXPECT_EQ(at(bg.picture, 2, 2), 99);
    bg.unstamp();
    // The pattern's own value at (2, 2) with seed 1, which is 1 + 2 + 7 * 2 = 17.
    EXPECT_EQ(at(bg.picture, 2, 2), uint8_t(1 + 2 + 14));
    // Records still stacked are deleted with the background (sanitizer).
    bg.stamp(QXRect{0, 0, 3, 3});
}

TEST(BackgroundTest, PlainHandlerPaintsWhiteAndIgnoresTheRest) {
    QXTBackground plain;
    QXMemCanvas target(6, 6, 8);
    std::memset(target.pixels, 0, size_t(target.rowBytes) * 6);
    QXRegion area;
    area.setRect({1, 1, 3, 3});
    // A recognisable value instead of an empty rectangle: this handler has to leave changed alone,
    // and an empty one could not show that.
    QXRect changed{9, 9, 9, 9};
    EXPECT_EQ(plain.redraw(&target, area, changed), 0);
    EXPECT_EQ(changed, (QXRect{9, 9, 9, 9}));
    QXColor palette[kPaletteSize];
    target.getPalette(palette);
    // Looked up through the target's palette, so the test asks for the colour white and not for a
    // certain pixel value.
    EXPECT_EQ(QXColor::toByte(palette[at(&target, 2, 2)].red), 0xFF);
    EXPECT_EQ(QXColor::toByte(palette[at(&target, 2, 2)].blue), 0xFF);
    // Outside {1,1,3,3}, so the 0 from the memset must still be there.
    EXPECT_EQ(at(&target, 4, 4), 0);
    EXPECT_EQ(plain.canvas(), nullptr);
    // There is no picture to save from. The calls need only return, so that callers can use any
    // handler in the same way.
    plain.stamp(QXRect{0, 0, 2, 2});
    plain.unstamp();
}

TEST(BackgroundTest, PictureLoadsFromOneSequenceDataInEitherByteOrder) {
    QXMemCanvas source(5, 4, 8);
    // The values run from 40 to 40 + 4 + 21 = 65. They cannot be mistaken for the transparent 255
    // or for the 7 that the picture is filled with.
    pattern(&source, 40);
    at(&source, 0, 0) = 255;  // transparent: the picture keeps its pixel there
    for (bool big : {false, true}) {
        fixgen::AseqSpec s;
        s.bigEndian = big;
        s.cels = {fixgen::celFromCanvas(&source, 255)};
        s.sequences = {fixgen::pictureSequence(1)};
        Bytes data = fixgen::aseq(s);
        const Bytes before = data;
        // Wider than the 5 x 4 cel but one row lower, so the load must leave columns untouched on
        // the right and drop the cel's last row.
        AOBackground bg(8, 3);
        std::memset(bg.picture->pixels, 7, size_t(bg.picture->rowBytes) * 3);
        bg.loadFromStream(new QXIStreamMem(int32_t(data.size()), data.data()));
        // Values in the other byte order must be converted on the way, not swapped in place in the
        // caller's buffer.
        EXPECT_EQ(data, before) << "the data is not written";
        EXPECT_EQ(at(bg.picture, 0, 0), 7);
        EXPECT_EQ(at(bg.picture, 1, 0), at(&source, 1, 0));
        // The last column of the cel in the last row of the picture, 40 + 4 + 14 = 58.
        EXPECT_EQ(at(bg.picture, 4, 2), at(&source, 4, 2));
        EXPECT_EQ(at(bg.picture, 5, 0), 7) << "outside the cel";
    }
    // Malformed data leaves the picture as it was.
    AOBackground bg(4, 4);
    std::memset(bg.picture->pixels, 7, size_t(bg.picture->rowBytes) * 4);
    Bytes junk(30, 0x11);
    // Collects the message that the refused data causes, so that it can be checked below.
    testing::internal::CaptureStderr();
    bg.loadFromStream(new QXIStreamMem(int32_t(junk.size()), junk.data()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
    EXPECT_EQ(at(bg.picture, 0, 0), 7);
}

TEST(BackgroundTest, ASecondPictureIsDrawnOverTheFirstWithoutClearing) {
    auto dataOf = [](QXMemCanvas* c, uint8_t transparent) {
        fixgen::AseqSpec s;
        s.cels = {fixgen::celFromCanvas(c, transparent)};
        s.sequences = {fixgen::pictureSequence(1)};
        return fixgen::aseq(s);
    };
    QXMemCanvas first(8, 6, 8);
    pattern(&first, 20);
    QXMemCanvas second(4, 3, 8);
    paint(&second, QXRect{0, 0, 4, 3}, 90);
    at(&second, 1, 1) = 255;  // a transparent hole
    // Kept in named buffers, since the streams are made over their data and the bytes must be
    // there while they are read.
    Bytes one = dataOf(&first, 255), two = dataOf(&second, 255);
    AOBackground bg(8, 6);
    bg.loadFromStream(new QXIStreamMem(int32_t(one.size()), one.data()));
    bg.loadFromStream(new QXIStreamMem(int32_t(two.size()), two.data()));
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // The second picture covers 4 x 3 pixels less its hole at (1, 1). There and everywhere
            // outside, the first picture has to show.
            const bool covered = x < 4 && y < 3 && !(x == 1 && y == 1);
            EXPECT_EQ(at(bg.picture, x, y), covered ? 90 : at(&first, x, y)) << x << "," << y;
        }
    // No stream: nothing drawn; no saved area: unstamp changes nothing.
    const Bytes before = pixelsOf(bg.picture);
    bg.loadFromStream(nullptr);
    bg.unstamp();
    EXPECT_EQ(pixelsOf(bg.picture), before);
    EXPECT_EQ(bg.stamps.count, 0);
}

}  // namespace
