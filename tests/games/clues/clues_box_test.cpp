/*
 * Checks how the clue box measures, draws and repaints its text, and that it keeps clicks from
 * what lies below. The layout arithmetic is tested alone with made-up font measures. The box tests
 * build a KRClues from a small data set, draw the same lines separately on a memory canvas with
 * the box's own font, and compare the window with that canvas pixel by pixel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/media/qxcanvas.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxtwindow.h"
#include "games/clues/clues_fixture.h"
#include "games/clues/krclues.h"
#include "games/clues/krdataset.h"
#include "objects/rchotspot.h"

namespace {

using namespace cluetest;

// Each line takes ascent plus descent, and each gap between lines takes leading plus 4. Three
// lines at 11, 3 and 0 give 3 * 14 + 2 * 4 = 50, with baselines 18 apart. The width is that of the
// widest line.
TEST(ClueLayout, HeightBaselinesAndWidth) {
    const KRClueLayout l = clueLayout({30, 55, 12}, 11, 3, 0);
    EXPECT_EQ(l.height, 50);
    EXPECT_EQ(l.baselines, (std::vector<int32_t>{11, 29, 47}));
    EXPECT_EQ(l.width, 55);
    // A single line has no gap, so the leading of 2 plays no part: 12 + 4 = 16.
    const KRClueLayout one = clueLayout({20}, 12, 4, 2);
    EXPECT_EQ(one.height, 16);
    EXPECT_EQ(one.baselines, std::vector<int32_t>{12});
    const KRClueLayout spaced = clueLayout({5, 9}, 10, 2, 3);
    EXPECT_EQ(spaced.height, 2 * 12 + 7);
    EXPECT_EQ(spaced.baselines, (std::vector<int32_t>{10, 29}));
    // With no lines the gap term would count minus one gap, so the empty case must come out as 0
    // and not -4.
    EXPECT_EQ(clueLayout({}, 11, 3, 0).height, 0);
}

class ClueBoxTest : public ClueFixture {
protected:
    void SetUp() override {
        ClueFixture::SetUp();
        set = std::make_unique<KRDataSet>(kText.data(), kText.size(), kWords, "test");
    }
    void TearDown() override {
        // The box was built on the data set's pointer, so it goes first.
        box.reset();
        set.reset();
        ClueFixture::TearDown();
    }

    // The lines as the test expects them drawn, with the box's own font:
    // index 255 where nothing was drawn.
    std::unique_ptr<QXMemCanvas> reference() const {
        QXFont* f = box->font;
        const int32_t w = box->rect.width(), h = box->rect.height();
        auto c = std::make_unique<QXMemCanvas>(w, h, 8);
        // The window's palette is copied so that colour index 59 means the same on both canvases.
        QXColor palette[kPaletteSize];
        gameWindow->offscreen->getPalette(palette);
        c->setPalette(palette);
        c->fillColor = QXColor::fromIndex(255);
        // A frame would leave pixels other than 255 round the edge, and those would be taken for
        // ink.
        c->frameOn = 0;
        c->drawRect(QXRect{0, 0, w, h});
        c->textColor = QXColor::fromIndex(59);
        c->font = f;
        int32_t y = f->ascent();
        for (const char* line : {"Look at the eye,  ", "then the nose", "and last the ear"}) {
            c->drawText(0, y, line);
            y += f->ascent() + f->descent() + f->leading() + 4;
        }
        // The canvas must not keep the box's font: one test deletes that font while the reference
        // is still in use.
        c->font = c->defaultFont;
        return c;
    }
    static uint8_t at(const QXMemCanvas& c, int32_t x, int32_t y) {
        // Rows are stepped by rowBytes, which may be more than the width.
        return c.pixels[size_t(y) * size_t(c.rowBytes) + size_t(x)];
    }
    static void paintOffscreen(uint8_t colour) {
        QXMemCanvas* o = gameWindow->offscreen;
        o->fillColor = QXColor::fromIndex(colour);
        o->fillOn = 1;
        o->frameOn = 0;
        o->drawRect(QXRect{0, 0, o->width(), o->height()});
    }
    // Whether the window shows the reference inside `clip` (key pixels
    // showing colour `under`) and `under` everywhere else in the box.
    bool showsReference(const QXMemCanvas& ref, const QXRect& clip, uint8_t under, int* inked) const {
        // The comparison stops at the first wrong pixel, so the ink count is complete only when
        // the result is true.
        const QXRect r = box->rect;
        *inked = 0;
        for (int32_t y = 0; y < r.height(); ++y)
            for (int32_t x = 0; x < r.width(); ++x) {
                const int32_t px = r.left + x, py = r.top + y;
                // The clip's right and bottom edges are outside it.
                const bool inside = px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom;
                const bool ink = inside && at(ref, x, y) != 255;
                const uint8_t want = ink ? at(ref, x, y) : under;
                if (ink) ++*inked;
                if (pixel(r.left + x, r.top + y) != want) return false;
            }
        return true;
    }

    // Three clue lines, a dot, the answer's keywords, a dot. The first line's two trailing blanks
    // are deliberate, as they must count in the box's width.
    const std::string kText = "Look at the eye,  \r\nthen the nose\r\nand last the ear\r\n.\r\neye\r\nnose\r\near\r\n.\r\n";
    std::unique_ptr<KRDataSet> set;
    std::unique_ptr<KRClues> box;
};

TEST_F(ClueBoxTest, LaysOutWithTheFontItGot) {
    box = std::make_unique<KRClues>(140, 208, 1, 59, set.get());
    QXFont* f = box->font;
    ASSERT_NE(f, nullptr);
    const int32_t widest = std::max({f->textWidth("Look at the eye,  "), f->textWidth("then the nose"),
                                     f->textWidth("and last the ear")});
    const int32_t h = 3 * (f->ascent() + f->descent()) + 2 * (f->leading() + 4);
    EXPECT_EQ(box->rect, (QXRect{140, 208, 140 + widest, 208 + h}));
    EXPECT_EQ(box->z, 1);
    EXPECT_EQ(box->movable, 0);
    EXPECT_EQ(box->touchy, 1);
    EXPECT_EQ(box->redrawMode, 2);
    EXPECT_EQ(box->textColour, 59);
    EXPECT_EQ(f->size(), 14);
    // Trailing blanks count in the width.
    EXPECT_GT(f->textWidth("Look at the eye,  "), f->textWidth("Look at the eye,"));
    // Drawing the lines read the clue cursor, not the answer's.
    EXPECT_EQ(set->currentPart(), 0);
}

TEST_F(ClueBoxTest, CelMatchesTheLinesPixelForPixel) {
    box = std::make_unique<KRClues>(140, 208, 1, 59, set.get());
    ASSERT_NE(box->picture, nullptr);
    // The picture begins with three 16-bit values, low byte first; the second and third are its
    // width and height.
    EXPECT_EQ(box->picture[0] | (box->picture[1] << 8), 4);
    EXPECT_EQ(box->picture[2] | (box->picture[3] << 8), box->rect.width());
    EXPECT_EQ(box->picture[4] | (box->picture[5] << 8), box->rect.height());
    const auto ref = reference();
    paintOffscreen(7);
    box->dirtyState = kTrinketDirtyWhole;
    box->draw();
    int inked = 0;
    EXPECT_TRUE(showsReference(*ref, box->rect, 7, &inked));
    // Without this, a box and a reference that are both empty would match and the test would pass.
    EXPECT_GT(inked, 0) << "no text drawn: no face found";
}

TEST_F(ClueBoxTest, RepaintCopiesTheCelClippedWithoutText) {
    box = std::make_unique<KRClues>(140, 208, 1, 59, set.get());
    const auto ref = reference();
    // Without a font the box still repaints: it draws no text any more.
    delete box->font;
    // Set to null so that nothing later uses or deletes the font a second time.
    box->font = nullptr;
    // A region of 37 x 25 pixels inside the box. Colour 9 must survive everywhere else, which
    // shows that the copy respects the clip.
    const QXRect part{box->rect.left + 3, box->rect.top + 5, box->rect.left + 40, box->rect.top + 30};
    paintOffscreen(9);
    box->dirtyState = kTrinketDirtyPart;
    box->dirtyRegion.setRect(part);
    box->draw();
    int inked = 0;
    EXPECT_TRUE(showsReference(*ref, part, 9, &inked));
}

TEST_F(ClueBoxTest, ClicksStopAtTheBox) {
    box = std::make_unique<KRClues>(140, 208, 1, 59, set.get());
    // Fills the whole window at z 0, so it lies beneath the box at z 1 and would get any press the
    // box let through.
    RCHotSpot under(QXRect{0, 0, 640, 480}, 0, gameWindow);
    QXScriptableObject::setClass(&under, "RCHotSpot");
    EventCount hits(&under, "hit");
    ASSERT_TRUE(hits.bound);
    pressAt(box->rect.left + 1, box->rect.top + 1);
    EXPECT_EQ(hits.count, 0);
    // A press outside the box does reach the hot spot, which proves that the 0 above came from the
    // box and not from a dead hot spot.
    pressAt(10, 10);
    EXPECT_EQ(hits.count, 1);
}

}  // namespace
