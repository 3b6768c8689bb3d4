// Colour remapping of script animations: the two blitters pixel by pixel,
// clipping at every canvas edge, the table's ownership, and pictures drawn,
// stamped and drawn by number through the table.
#include <gtest/gtest.h>

#include <memory>

#include "framework/media/qxbackground.h"
#include "objects/objects_fixture.h"
#include "objects/ranimation.h"

namespace objtest {
namespace {

// A 4 x 2 picture: row 0 = skip 1, literal {1, 2}, one 3; row 1 = four 4s.
Bytes mixedCel() { return fixgen::cel(4, 2, {0x00, 1, 0x02, 1, 2, 0xFF, 3, 1, 0xFF, 4, 4}); }

class RemapTest : public ::testing::Test {
protected:
    void SetUp() override { std::memset(canvas.pixels, 9, size_t(canvas.rowBytes) * 6); }
    // The canvas rows as text, one character per pixel.
    std::string rows() const {
        std::string out;
        for (int y = 0; y < 6; ++y) {
            if (y) out += "|";
            for (int x = 0; x < 8; ++x) out += char('0' + canvas.pixels[size_t(y) * size_t(canvas.rowBytes) + size_t(x)]);
        }
        return out;
    }
    QXMemCanvas canvas{8, 6, 8};
    Bytes cel = mixedCel();
};

TEST_F(RemapTest, ValuesGoThroughTheFirstMatchingPairAndSkippedPixelsStay) {
    const uint8_t pairs[] = {2, 7, 3, 5, 2, 6};  // 2 twice: the first wins; 1 and 4 have none
    RAnimation::DrawRemapped(1, 1, cel.data(), &canvas, 3, pairs);
    EXPECT_EQ(rows(), "99999999|99175999|94444999|99999999|99999999|99999999");
}

TEST_F(RemapTest, ClippedDrawingAtEachEdge) {
    const uint8_t pairs[] = {4, 8};
    struct Case {
        int32_t x, y;
        QXRect clip;
        const char* expected;
    };
    const Case cases[] = {
        {-2, 0, {0, 0, 8, 6}, "23999999|88999999|99999999|99999999|99999999|99999999"},   // left
        {6, 0, {0, 0, 8, 6}, "99999991|99999988|99999999|99999999|99999999|99999999"},    // right
        {0, -1, {0, 0, 8, 6}, "88889999|99999999|99999999|99999999|99999999|99999999"},   // top
        {0, 5, {0, 0, 8, 6}, "99999999|99999999|99999999|99999999|99999999|91239999"},    // bottom
        {1, 1, {2, 0, 4, 8}, "99999999|99129999|99889999|99999999|99999999|99999999"},    // a clip inside
        {1, 1, {20, 20, 30, 30}, "99999999|99999999|99999999|99999999|99999999|99999999"}, // nothing
    };
    for (const Case& c : cases) {
        SetUp();
        RAnimation::DrawRemappedClipped(c.x, c.y, cel.data(), &canvas, c.clip, 1, pairs);
        EXPECT_EQ(rows(), c.expected) << c.x << "," << c.y;
    }
    // The unclipped blitter never writes outside the canvas either.
    for (const auto& [x, y] : {std::pair{-2, 0}, {6, 0}, {0, 5}, {0, -1}, {0, 6}}) {
        SetUp();
        RAnimation::DrawRemapped(x, y, cel.data(), &canvas, 1, pairs);
    }
}

class AnimationRemapTest : public ObjectFixture {
protected:
    RAnimation* makeMixed(int32_t x, int32_t y) {
        fixgen::AseqSpec layout;
        layout.frameRate = 10;
        layout.sequences.push_back(fixgen::pictureSequence(1));
        layout.cels.push_back(mixedCel());
        resourcesInMemory({{"ASEQ", 100, fixgen::aseq(layout)}});
        return new RAnimation(100, x, y);
    }
};

TEST_F(AnimationRemapTest, DrawsStampsAndDrawsByNumberThroughTheTable) {
    RAnimation* a = makeMixed(2, 2);
    uint8_t pairs[] = {1, 6, 4, 5};
    EXPECT_EQ(a->setColorRemap(2, pairs, 0), nullptr);  // borrowed
    a->QXTrinket::show();
    a->markDirty();
    turns(2);
    EXPECT_EQ(pixel(3, 2), 6);
    EXPECT_EQ(pixel(4, 2), 2);
    EXPECT_EQ(pixel(2, 3), 5);
    // Off: the plain picture.
    EXPECT_EQ(a->setColorRemap(0, pairs, 1), nullptr);
    a->markDirty();
    turns(2);
    EXPECT_EQ(pixel(3, 2), 1);
    EXPECT_EQ(pixel(2, 3), 4);
    // A private copy outlives the caller's pairs.
    {
        uint8_t temporary[] = {2, 7};
        void* copy = a->setColorRemap(1, temporary, 1);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, static_cast<void*>(temporary));
        temporary[1] = 0;
    }
    QXMemCanvas into(8, 6, 8);
    std::memset(into.pixels, 9, size_t(into.rowBytes) * 6);
    a->drawCelInto(0, 0, 0, &into);
    EXPECT_EQ(into.pixels[2], 7);
    a->drawCelIntoClipped(0, -1, 0, &into, QXRect{0, 0, 8, 6});
    EXPECT_EQ(into.pixels[1], 7);
    a->drawCelInto(5, 0, 3, &into);  // no such picture
    EXPECT_EQ(into.pixels[size_t(3) * size_t(into.rowBytes) + 1], 9);

    // Stamping paints the picture into the background through the table.
    auto* bg = new AOBackground(kW, kH);
    gameWindow->setBackground(bg);
    a->setColorRemap(1, pairs + 2, 0);  // 4 -> 5
    a->stamp();
    EXPECT_EQ(bg->picture->pixels[size_t(3) * size_t(bg->picture->rowBytes) + 2], 5);
    delete a;
}

TEST_F(AnimationRemapTest, SeekFrameUsesTheOriginPlacement) {
    resourcesInMemory({{"ASEQ", 100, anim({{pic(0, 1, 1), pic(1, 5, 2), pic(2, 9, 3), kEnd}})}});
    auto* a = new RAnimation(100, 10, 10);
    a->seekFrame(3, 0);
    EXPECT_EQ(a->rect.left, a->originX + 9);
    EXPECT_EQ(a->rect.top, a->originY + 3);
    delete a;
}

}  // namespace
}  // namespace objtest
