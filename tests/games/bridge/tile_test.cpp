/*
 * Checks how a tile looks and how it answers the mouse. The drawing tests decode the picture a
 * tile builds in its constructor and compare it with a Reference painted by plain loops, or draw
 * the tile into the window's offscreen canvas and probe single pixels. The play tests put tiles
 * into containers that share one data set and one recording owner, feed in presses, drags and
 * releases, and compare the owner's calls in order. Falls and snap-backs end some turns later, so
 * their tests run turns until a Counter is called or the sound is gone.
 */
#include <gtest/gtest.h>

#include "bridge_fixture.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxfont.h"
#include "runtime/cursorkeeper.h"

namespace bridgetest {
namespace {

constexpr int kA = fixgen::kTileFaceAscent;
constexpr int kAdvance = fixgen::kTileFaceAdvance;

// The tile's picture decoded over index 255.
std::vector<uint8_t> decoded(const TVR3Tile* tile, int w, int h) {
    QXMemCanvas canvas(w, h, 8);
    // A canvas row is rowBytes long, which need not equal w, so the fill covers whole rows and the
    // copy below drops the padding. The result has the w * h layout of Reference::px, and a pixel
    // the cel skips stays 255.
    for (int32_t i = 0; i < canvas.rowBytes * h; ++i) canvas.pixels[i] = 255;
    drawCel(0, 0, tile->picture.data(), &canvas);
    std::vector<uint8_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(canvas.pixels[size_t(y * canvas.rowBytes + x)]);
    return out;
}

// The reference: the framed background and each line of the face's boxes
// (4 x 6 letters, '-' a bar on the fourth row, 5 apart) in colour 0.
struct Reference {
    int w, h;
    std::vector<uint8_t> px;
    Reference(int w, int h, uint8_t fill) : w(w), h(h), px(size_t(w * h), fill) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) px[size_t(y * w + x)] = kFrame;
    }
    // The baseline row itself is not painted: with kA at 6 and a baseline of 30 the boxes fill
    // rows 24 to 29, and the bar of a '-' is row 27. Nothing is clipped, so the text must fit
    // inside w and h.
    void line(const std::string& text, int left, int baseline) {
        for (size_t i = 0; i < text.size(); ++i) {
            const int x0 = left + int(i) * kAdvance;
            for (int r = 0; r < kA; ++r) {
                if (text[i] == '-' && r != 3) continue;
                for (int x = x0; x < x0 + 4; ++x) px[size_t((baseline - kA + r) * w + x)] = 0;
            }
        }
    }
};

// Counts the blank column after the last letter too, as the font's textWidth does ("mar-" is 20,
// not 19). The centring in the references depends on this.
int widthOf(const std::string& s) { return int(s.size()) * kAdvance; }

class TileTest : public BridgeFixture {};

// Reference paints from kA and kAdvance alone, so the picture comparisons below only hold while
// the real face has these metrics.
TEST_F(TileTest, TheFaceHasTheMetricsTheReferenceAssumes) {
    QXFont* f = makeFontFromSpec(TVR3Tile::fontSpec());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ascent(), kA);
    EXPECT_EQ(f->textWidth("mar-"), 20);
    delete f;
}

TEST_F(TileTest, ALyingTileIsItsBackgroundWithTheWordsOnTheQuarterLines) {
    struct Case {
        const char* w1;
        const char* w2;
    } cases[] = {
        {"gato", "Felino"},
        {"mar-azul", "rio"},      // one hyphen: two lines
        {"a-b-c", "sol-"},        // drawn "a-" over "c"; a trailing hyphen stays on one line
        {"-", "lua"},             // a lone '-' is an empty word: nothing on its half
    };
    for (const Case& c : cases) {
        TVR3Tile tile(30, 40, 4, c.w1, c.w2, 0, 0, 1);
        EXPECT_EQ(tile.rect, (QXRect{30, 40, 30 + kTileW, 40 + kTileH})) << c.w1;
        Reference ref(kTileW, kTileH, kLying);
        // For a tile 108 wide and 54 high with kA at 6 this is 30, so a single line takes rows 24
        // to 29 with 24 rows above and below it.
        const int b = (kTileH + kA) / 2;
        // Works on the word as the tile stored it, not on the constructor argument: a raw "-"
        // would paint a bar here, while the stored word is empty and paints nothing. Text between
        // the first and the last hyphen is dropped, so "a-b-c" gives "a-" and "c".
        auto word = [&](const std::string& stored, int centre) {
            if (stored.empty()) return;
            const size_t first = stored.find('-');
            const size_t last = stored.rfind('-');
            const std::string line1 = first == std::string::npos ? stored : stored.substr(0, first + 1);
            const std::string line2 = last == std::string::npos ? "" : stored.substr(last + 1);
            if (line2.empty()) {
                ref.line(line1, centre - widthOf(line1) / 2, b);
            } else {
                // Two lines move 4 rows up and down from the single baseline. With b at 30 the
                // baselines are 26 and 34, giving rows 20 to 25 and 28 to 33, still centred on the
                // tile.
                ref.line(line1, centre - widthOf(line1) / 2, b - (kA / 2 + 1));
                ref.line(line2, centre - widthOf(line2) / 2, b + kA / 2 + 1);
            }
        };
        word(tile.word1, kTileW / 4);
        word(tile.word2, 3 * kTileW / 4);
        EXPECT_EQ(decoded(&tile, kTileW, kTileH), ref.px) << c.w1 << " " << c.w2;
    }
}

TEST_F(TileTest, AStandingTileCentresEachWordOnItsHalfHeight) {
    TVR3Tile tile(0, 0, 4, "sol", "guarda-chuva", 1, 3, 1);
    ASSERT_EQ(tile.rect, (QXRect{0, 0, kTileH, kTileW}));
    Reference ref(kTileH, kTileW, kStanding);
    // The tile is now 54 wide and 108 high, so each word gets a 54-row half: b1 is 27 + 3 = 30 and
    // b2 is 84.
    const int b1 = kTileW / 4 + kA / 2;
    const int b2 = b1 + kTileW / 2;
    // Halving the remaining space rounds differently from the lying case: "sol" is 15 wide and
    // starts at (54 - 15) / 2 = 19, whereas centre minus half the width would give 20.
    ref.line("sol", (kTileH - widthOf("sol")) / 2, b1);
    ref.line("guarda-", (kTileH - widthOf("guarda-")) / 2, b2 - (kA / 2 + 1));
    ref.line("chuva", (kTileH - widthOf("chuva")) / 2, b2 + kA / 2 + 1);
    EXPECT_EQ(decoded(&tile, kTileH, kTileW), ref.px);
    EXPECT_EQ(tile.word2, "guarda-chuva");
    EXPECT_EQ(tile.word2Second, "chuva");
}

TEST_F(TileTest, EndTilesTakeTheirAreasBackgroundWhoseKeyPixelsStayTransparent) {
    TVR3Tile finish(200, 300, 4, "", "", 0, -2, 3);
    ASSERT_EQ(finish.rect.width(), kTileW);
    EXPECT_EQ(decoded(&finish, kTileW, kTileH)[size_t(10 * kTileW + 10)], kEndColour + 2);
    // Drawn into the window, the key pixels leave what lies below.
    QXMemCanvas* off = gameWindow->offscreen;
    // 99 marks pixels the tile has not written, so reading it back after draw() proves
    // transparency.
    for (int y = 300; y < 310; ++y)
        for (int x = 200; x < 210; ++x) off->pixels[size_t(y * off->rowBytes + x)] = 99;
    finish.draw();
    // The probes straddle the edge of the key pixels in the corner: (203, 303) is still
    // transparent, while one column further right or row 304 at the left edge is opaque.
    EXPECT_EQ(pixel(200, 300), 99);
    EXPECT_EQ(pixel(203, 303), 99);
    EXPECT_EQ(pixel(204, 303), kEndColour + 2);
    EXPECT_EQ(pixel(200, 304), kEndColour + 2);
}

TEST_F(TileTest, APartlyDirtyTileRedrawsOnlyWithinItsDirtyBounds) {
    TVR3Tile tile(100, 100, 4, "", "", 0, 0, 1);
    QXMemCanvas* off = gameWindow->offscreen;
    // The fill runs past the tile's right edge at 208, so the last probe can show that a whole
    // redraw stops there.
    for (int y = 100; y < 154; ++y)
        for (int x = 100; x < 212; ++x) off->pixels[size_t(y * off->rowBytes + x)] = 99;
    tile.dirtyState = kTrinketDirtyPart;
    // Right and bottom are exclusive: column 129 and row 129 are redrawn, column 130 and row 119
    // are not.
    tile.dirtyRegion = regionOfRect(QXRect{110, 120, 130, 130});
    tile.draw();
    EXPECT_EQ(pixel(110, 120), kLying);
    EXPECT_EQ(pixel(129, 129), kLying);
    EXPECT_EQ(pixel(130, 129), 99);
    EXPECT_EQ(pixel(110, 119), 99);
    EXPECT_EQ(pixel(100, 100), 99);
    tile.dirtyState = kTrinketDirtyWhole;
    tile.draw();
    EXPECT_EQ(pixel(100, 100), kFrame);
    EXPECT_EQ(pixel(207, 153), kFrame);
    EXPECT_EQ(pixel(208, 153), 99);
}

TEST_F(TileTest, WithoutAFaceTheCanvasFontServes) {
    QXFontSpec none;
    none.kind = 0;
    none.number = 999;  // not in the library
    // Must come before the tile is constructed, because the constructor already renders the words
    // into the picture.
    TVR3Tile::setFontSpecForTesting(&none);
    TVR3Tile tile(0, 0, 4, "mar", "", 0, 0, 1);
    const std::vector<uint8_t> px = decoded(&tile, kTileW, kTileH);
    // The shapes of the canvas font are unknown to Reference, so the test only asks for some
    // pixels in the text colour 0.
    EXPECT_NE(std::count(px.begin(), px.end(), uint8_t(0)), 0);  // words drawn all the same
}

class TilePlayTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        // Tile 0 is the lying "mar rio" and tile 1 the standing "ceu nuvem"; the start tile has
        // the id -1.
        set = dataSet("start sol lua\nhorizontal\nmar rio\nvertical\nceu nuvem\n");
        bridge = container<TVR3Bridge>(0, 2, &owner, set);
        tray = container<TVR3Tray>(&owner);
        spit = container<TVR3SpitTileContainer>(&owner);
        tile = set->tileById(0);
    }
    QXCursor* cursor() const { return gameWindow->canvas->cursor; }

    TVR3DataSet* set = nullptr;
    TVR3Bridge* bridge = nullptr;
    TVR3Tray* tray = nullptr;
    TVR3SpitTileContainer* spit = nullptr;
    TVR3Tile* tile = nullptr;
};

TEST_F(TilePlayTest, APickReportsAndADragAndReleaseGoToTheSceneAndTheContainers) {
    spit->put(tile);
    ASSERT_EQ(tile->rect.left, 12);
    press(30, 140);
    EXPECT_TRUE(tile->isMovable());
    // pickX and pickY keep the tile's own corner at the press, not the pointer position; snapBack
    // later returns the tile there.
    EXPECT_EQ(tile->pickX, 12);
    EXPECT_EQ(tile->pickY, 122);
    ASSERT_NE(tile->sound, nullptr);
    EXPECT_EQ(tile->sound->resourceId, TVR3Tile::kPickSound);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"canPickTile", "tilePicked 0"}));
    EXPECT_EQ(cursor(), gCursorKeeper->getCursor(TVR3Tile::kDragCursor));
    dragTo(40, 150);
    dragTo(400, 20);
    // The tile follows the pointer's offset from the press: 400 - 30 = 370 to the right. Its
    // centre ends near (436, 29), far from the tray, hence the drop outside.
    EXPECT_EQ(tile->rect.left, 12 + 370);
    release(400, 20);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"canPickTile", "tilePicked 0", "lookAtTile 0", "lookAtTile 0",
                                                     "stopLookingAtTile", "tileDroppedOutside 0"}));
    // A double click is a second pick.
    owner.calls.clear();
    // The tile still lies where it was dropped, since a drop outside does not move it back by
    // itself; that is why this point hits it.
    doubleClick(400, 20);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"canPickTile", "tilePicked 0"}));
}

TEST_F(TilePlayTest, ARefusedPickLeavesTheTileUnmovableSoDragAndReleaseDoNothing) {
    spit->put(tile);
    owner.allowPick = false;
    press(30, 140);
    dragTo(200, 200);
    release(200, 200);
    EXPECT_FALSE(tile->isMovable());
    EXPECT_EQ(tile->rect.left, 12);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"canPickTile"}));
    EXPECT_EQ(tile->sound, nullptr);
}

TEST_F(TilePlayTest, EndTilesNeverMoveAndShowTheDefaultCursor) {
    bridge->placeEnds();
    TVR3Tile* start = set->tileById(-1);
    ASSERT_TRUE(start->isVisible());
    EXPECT_FALSE(start->isMovable());
    const int x = start->rect.left + 20, y = start->rect.top + 20;
    hover(x, y);
    EXPECT_EQ(cursor(), gCursorKeeper->getCursor(TVR3Tile::kEndCursor));
    press(x, y);
    dragTo(x + 100, y - 100);
    release(x + 100, y - 100);
    EXPECT_EQ(start->rect.left, bridge->originX);
    // The owner is not even asked canPickTile for an end tile.
    EXPECT_TRUE(owner.calls.empty());
    spit->put(tile);
    hover(30, 140);
    EXPECT_EQ(cursor(), gCursorKeeper->getCursor(TVR3Tile::kTileCursor));
}

TEST_F(TilePlayTest, TheFallIsChosenByPosition) {
    struct Case {
        int left, right;
        bool vertical;
        int16_t anim;
    } cases[] = {
        {319, 500, false, 14970}, {319, 500, true, 14969}, {320, 420, false, 14966},
        {320, 420, true, 14965},  {320, 421, false, 14968}, {320, 421, true, 14967},
    };
    for (const Case& c : cases) {
        TVR3Tile* t = set->tileById(c.vertical ? 1 : 0);
        t->rect = QXRect{c.left, 100, c.right, 154};
        // The same tile falls three times with no turn in between, so a new fall has to replace
        // the animation of the previous one.
        t->fallAway(nullptr);
        ASSERT_NE(t->fallingAnim, nullptr);
        EXPECT_EQ(t->fallingAnim->resourceId, c.anim) << c.left << " " << c.right;
        EXPECT_EQ(t->fallingAnim->z, t->z - 1);
        EXPECT_EQ(t->sound->resourceId, TVR3Tile::kFallSound);
    }
}

TEST_F(TilePlayTest, AFallingTileLeavesItsContainerAtOnceAndCanBeSpatAgain) {
    tile->moveTo(14, 207);
    tray->place(0, 0, tile);
    tile->show();
    // With the others shown, the fallen tile is the only hidden one, which makes the random pick
    // below predictable. It is checked before any turn runs, so the tile is free while its
    // animation still plays.
    for (TVR3Tile* t : set->tiles)
        if (t != tile) t->show();
    Counter done;
    const QXLinkToObj<Counter> link = done.link();
    tile->fallAway(&link);
    EXPECT_FALSE(tile->isVisible());
    EXPECT_EQ(tile->container, nullptr);
    EXPECT_EQ(tray->tileCount, 0);
    EXPECT_EQ(tray->cell(0, 0).kind, kTVR3None);
    EXPECT_EQ(set->pickRandomHiddenTile(), tile);
    ASSERT_NE(tile->fallingAnim, nullptr);
    EXPECT_TRUE(turnsUntil([&] { return done.calls > 0; }));
    EXPECT_EQ(tile->fallingAnim, nullptr);
    EXPECT_EQ(done.calls, 1);
}

TEST_F(TilePlayTest, ASnapBackReturnsAtOnceAndOnlyTheLastLinkIsCalledAtTheSoundsEnd) {
    spit->put(tile);
    press(30, 140);
    dragTo(300, 300);
    release(300, 300);
    Counter first, second;
    const QXLinkToObj<Counter> a = first.link(), b = second.link();
    tile->snapBack(&a);
    EXPECT_EQ(tile->rect.left, 12);
    EXPECT_EQ(tile->rect.top, 122);
    EXPECT_EQ(tile->sound->resourceId, TVR3Tile::kSnapSound);
    // Comes while the first snap sound is still pending, so the second link replaces the first,
    // which is then never called.
    tile->snapBack(&b);
    EXPECT_TRUE(turnsUntil([&] { return second.calls > 0; }));
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(tile->sound, nullptr);

    Counter cleared;
    const QXLinkToObj<Counter> c = cleared.link();
    tile->snapBack(&c);
    tile->clearDoneLink();
    // With the link cleared there is no callback to wait for, so the end of the sound marks the
    // moment when it would have come.
    EXPECT_TRUE(turnsUntil([&] { return tile->sound == nullptr; }));
    EXPECT_EQ(cleared.calls, 0);
}

}  // namespace
}  // namespace bridgetest
