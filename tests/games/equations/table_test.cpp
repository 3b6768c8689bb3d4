/*
 * Checks the number table, a ten by ten grid of numbers drawn onto a piece of art. Clicks are
 * turned into numbers and reported to a fake owner, marks are added, looked up and renumbered, and
 * drawing is compared pixel by pixel with pictures the tests paint themselves. Because those
 * pictures use the same font and cell layout as the table, a change to either has to be made in
 * both places.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "fixgen/aseq_writer.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxfont.h"
#include "games/equations/equations_fixture.h"
#include "games/equations/tvr1table.h"
#include "games/equations/tvr1shared.h"

namespace {

using namespace eqtest;

class TableTest : public EquationFixture {
protected:
    void SetUp() override {
        EquationFixture::SetUp();
        resourcesInMemory(pieceResources());
        owner = std::make_unique<FakeTableOwner>();
        // Base 101 makes the table show 101 to 200, the range that the numbers in these tests are
        // meant for.
        table = std::make_unique<TVR1Table>(9101, 6, 101, owner.get());
    }
    void TearDown() override {
        table.reset();
        owner.reset();
        EquationFixture::TearDown();
    }

    // The font the table writes with, made the same way.
    static std::unique_ptr<QXTTFont> tableFont() {
        // The size must equal the one the table uses, as a different font would shift or reshape
        // the digits and fail the pixel comparisons.
        return std::unique_ptr<QXTTFont>(makeEquationFont(14));
    }
    static std::vector<uint8_t> pixelsOf(const QXMemCanvas& c) {
        std::vector<uint8_t> out;
        // Copies only the visible width of each row, because rowBytes can be larger than the width
        // and the padding must not take part in a comparison.
        for (int32_t y = 0; y < c.bmHeight; ++y)
            out.insert(out.end(), c.pixels + size_t(y) * size_t(c.rowBytes),
                       c.pixels + size_t(y) * size_t(c.rowBytes) + size_t(c.bmWidth));
        return out;
    }

    std::unique_ptr<FakeTableOwner> owner;
    std::unique_ptr<TVR1Table> table;
};

TEST_F(TableTest, GeometryComesFromTheArt) {
    EXPECT_EQ(table->rect, (QXRect{100, 50, 309, 259}));
    EXPECT_EQ(table->gridLeft, 105);
    EXPECT_EQ(table->gridTop, 55);
    EXPECT_EQ(table->cellSize, 20);
    EXPECT_EQ(table->getZ(), 6);
    EXPECT_FALSE(table->isMovable());
    // Number 125 is 24 past the base, so it sits in column 4 of row 2: left is 105 + 4 x 20 = 185
    // and top is 55 + 2 x 20 = 95.
    EXPECT_EQ(table->cellRect(125), (QXRect{185, 95, 205, 115}));
}

// The shift is taken off before dividing by the cell size. At x = 127, (124 - 105) / 20 is 0 and
// picks the first column, while x = 128 reaches 125 and picks the second. A click at 105, 55 falls
// before the grid once shifted and still counts as the first cell.
TEST_F(TableTest, ClicksPickTheNumberUnderThemShiftedByThree) {
    struct Case {
        int32_t x, y;
        int16_t picked;  // 0: ignored
    };
    const std::vector<Case> cases{
        {188, 98, 125}, {107, 57, 101}, {105, 55, 101}, {127, 60, 101}, {128, 60, 102}, {127, 77, 101},
        {127, 78, 111}, {305, 252, 200}, {306, 252, 0},  {305, 253, 0},  {104, 60, 0},   {130, 54, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that an ignored click shows up as an empty list instead of the
        // previous pick.
        owner->picked.clear();
        pressAt(c.x, c.y);
        if (c.picked == 0) EXPECT_TRUE(owner->picked.empty()) << c.x << "," << c.y;
        else EXPECT_EQ(owner->picked, std::vector<int16_t>{c.picked}) << c.x << "," << c.y;
    }
}

TEST_F(TableTest, TurnedNumbersTakeNoClickBurnedOnesArePickedAgain) {
    table->addTurnedTile(125, 'A', 0);
    table->burnTile(126);
    pressAt(188, 98);
    // This point lies in the cell right of the first click, so it hits the burned 126.
    pressAt(208, 98);
    EXPECT_EQ(owner->picked, std::vector<int16_t>{126});
}

TEST_F(TableTest, MarksAndTheirStates) {
    EXPECT_EQ(table->tileState(130), TVR1Table::kUnmarked);
    table->addTurnedTile(130, 'B', 1);
    table->burnTile(130);  // marked already: nothing added
    EXPECT_EQ(table->markCount(), 1);
    table->burnTile(131);
    // Adding a turned tile doesn't look for an earlier mark, whereas burning does. Number 131
    // therefore holds two marks, and tileState reports the first one, burned.
    table->addTurnedTile(131, 'C', 0);  // a second mark on a burned number
    EXPECT_EQ(table->markCount(), 3);
    EXPECT_EQ(table->tileState(130), TurnedTile::kTurned);
    EXPECT_EQ(table->tileState(131), TurnedTile::kBurned);

    std::vector<int16_t> seen;
    // The callback is a plain function pointer, so the lambda may not capture and gets the vector
    // through the untyped argument.
    auto collect = [](int16_t n, void* arg) { static_cast<std::vector<int16_t>*>(arg)->push_back(n); };
    table->forEachTile(collect, &seen, 0);
    EXPECT_EQ(seen, (std::vector<int16_t>{130, 131, 131}));
    seen.clear();
    // With 1 as the last argument a number marked twice is visited once; with 0 each mark is
    // visited.
    table->forEachTile(collect, &seen, 1);
    EXPECT_EQ(seen, (std::vector<int16_t>{130, 131}));
}

TEST_F(TableTest, NumbersFoldIntoTheHundredAndFollowABaseChange) {
    // Numbers are reduced to their place in the shown hundred: 247 is 146 past 101, which folds to
    // 46 and gives 147. Likewise 300 folds to place 99 and gives 200.
    table->addTurnedTile(247, 'D', 0);
    table->burnTile(300);
    ASSERT_EQ(table->markCount(), 2);
    EXPECT_EQ(table->marks[0].number, 147);
    EXPECT_EQ(table->marks[1].number, 200);
    const QXRect before = table->cellRect(147);
    // A new base keeps each mark's place and changes only its number, so place 46 becomes 347 and
    // its cell doesn't move.
    table->setBase(301);
    EXPECT_EQ(table->marks[0].number, 347);
    EXPECT_EQ(table->marks[1].number, 400);
    EXPECT_EQ(table->cellRect(347), before);
    EXPECT_EQ(table->tileState(347), TurnedTile::kTurned);
    table->setBase(201);
    // Folding works from a higher number too: 347 is again 146 past 201, so it is stored as 247.
    table->addTurnedTile(347, 'E', 0);
    EXPECT_EQ(table->marks[2].number, 247);
}

TEST_F(TableTest, PictureIsTheArtWithTheHundredNumbers) {
    auto font = tableFont();
    QXMemCanvas expected(209, 209, 8);
    // Colour 20 is the plain fill of the test art, so only the numbers have to be painted over it.
    std::memset(expected.pixels, 20, size_t(expected.rowBytes) * 209);
    expected.textColor = QXColor::fromIndex(0);
    expected.font = font.get();
    char text[8];
    for (int r = 0; r < 10; ++r)
        for (int k = 0; k < 10; ++k) {
            // The row adds tens and the column adds ones, so row 9 and column 9 give 101 + 90 + 9
            // = 200.
            std::snprintf(text, sizeof text, "%d", 101 + 10 * r + k);
            // Centred in cell (k, r); the baseline 3 below the cell's middle line of the ascent.
            expected.drawText(15 + 20 * k - font->textWidth(text) / 2, (font->ascent() + 20) / 2 + 3 + 20 * r, text);
        }
    fixgen::CelImage got;
    ASSERT_TRUE(fixgen::decodeCelSimple(table->image, got));
    ASSERT_EQ(got.width, 209);
    ASSERT_EQ(got.height, 209);
    int differing = 0, dark = 0;
    for (int y = 0; y < 209; ++y)
        for (int x = 0; x < 209; ++x) {
            const int want = expected.pixels[size_t(y) * size_t(expected.rowBytes) + size_t(x)];
            // Counts all differences first and checks once, which avoids a failure message for
            // every wrong pixel.
            differing += got.at(x, y) != want;
            dark += want == 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(dark, 100);  // the numbers are there
}

TEST_F(TableTest, EncodingOfArtLongerThanItsPixels) {
    // A checkerboard of transparent and opaque pixels encodes to about two
    // bytes a pixel.
    QXMemCanvas board(209, 209, 8);
    // No two neighbours in a row are alike, so there are no runs to shorten. Colour 255 is the
    // transparent one passed to celFromCanvas below.
    for (int y = 0; y < 209; ++y)
        for (int x = 0; x < 209; ++x) board.pixels[size_t(y) * size_t(board.rowBytes) + size_t(x)] = (x + y) % 2 ? 255 : 7;
    fixgen::AseqSequence seq;
    seq.entries = {pic(0), kEnd};
    seq.registration = fixgen::regRecord(10, 10, 0);
    fixgen::AseqSpec layout;
    layout.sequences = {seq};
    layout.cels = {fixgen::celFromCanvas(&board, 255)};
    resourcesInFile({{"ASEQ", 9102, fixgen::aseq(layout)}});
    TVR1Table small(9102, 6, 1, owner.get());
    // The encoded picture has to outgrow 209 x 209 = 43681 bytes, so a buffer sized by the pixel
    // count would be too small for it.
    EXPECT_GT(small.image.size(), size_t(209 * 209));
    fixgen::CelImage got;
    ASSERT_TRUE(fixgen::decodeCelSimple(small.image, got));
    EXPECT_EQ(got.width, 209);
    EXPECT_EQ(got.at(0, 0), 7);
    // Transparent pixels decode as -1, which can't be confused with a colour index.
    EXPECT_EQ(got.at(1, 0), -1);
}

TEST_F(TableTest, MarksDrawTileWithLetterAndScorch) {
    table->addTurnedTile(101, 'B', 1);
    table->burnTile(112);
    auto font = tableFont();

    QXMemCanvas got(640, 480, 8), expected(640, 480, 8);
    std::memset(got.pixels, 7, size_t(got.rowBytes) * 480);
    std::memset(expected.pixels, 7, size_t(expected.rowBytes) * 480);
    table->drawInto(&got, table->rect);

    // A second table without marks paints the background of the expected picture, so only the
    // tile, its letter and the scorch are added by hand.
    TVR1Table plain(9101, 6, 101, owner.get());
    plain.drawInto(&expected, plain.rect);
    // The tile's first cel at the cell's corner, "B," centred over it.
    for (int y = 55; y < 73; ++y)
        std::memset(expected.pixels + size_t(y) * size_t(expected.rowBytes) + 105, 30, 18);
    // The separator flag 1 given with the letter B is drawn as a comma, and the width of both
    // characters together decides the centring.
    expected.font = font.get();
    expected.textColor = QXColor::fromIndex(0);
    expected.drawText(105 + (20 - font->textWidth("B,")) / 2, 55 + (font->ascent() + 20) / 2 - 2, "B,");
    // The landing's last cel (6 x 6) centred in cell 112 (column 1, row 1).
    for (int y = 75 + 10 - 3; y < 75 + 10 + 3; ++y)
        std::memset(expected.pixels + size_t(y) * size_t(expected.rowBytes) + 125 + 10 - 3, 41, 6);
    EXPECT_TRUE(pixelsOf(got) == pixelsOf(expected));
}

TEST_F(TableTest, RepaintOfAnAreaDrawsExactlyThatAreaOfTheWholePicture) {
    table->addTurnedTile(101, 'B', 0);
    table->addTurnedTile(102, 'C', 0);
    table->burnTile(200);
    QXMemCanvas whole(640, 480, 8);
    std::memset(whole.pixels, 7, size_t(whole.rowBytes) * 480);
    table->drawInto(&whole, table->rect);
    // The areas cover a turned cell, a burned cell, a strip starting above the table and one
    // reaching past its lower right corner, so clipping is tried inside the table and across its
    // edges.
    for (const QXRect clip : {table->cellRect(101), table->cellRect(200), QXRect{150, 40, 170, 120},
                              QXRect{290, 250, 320, 270}}) {
        QXMemCanvas got(640, 480, 8);
        std::memset(got.pixels, 7, size_t(got.rowBytes) * 480);
        table->drawInto(&got, clip);
        int wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                // Outside the area the fill colour 7 must survive, which shows that nothing is
                // painted beyond the requested part.
                const uint8_t want = inside ? whole.pixels[size_t(y) * size_t(whole.rowBytes) + size_t(x)] : 7;
                wrong += got.pixels[size_t(y) * size_t(got.rowBytes) + size_t(x)] != want;
            }
        EXPECT_EQ(wrong, 0) << clip.left << "," << clip.top;
    }
}

TEST_F(TableTest, DrawsInTheWindowUpdate) {
    table->addTurnedTile(150, 'Z', 0);
    turn();
    const QXRect cell = table->cellRect(150);
    // Colour 30 is the tile's and 20 the art's, so the two pixels show that both layers reach the
    // window through the normal update and not just through a direct drawInto call.
    EXPECT_EQ(at(cell.left, cell.top), 30);
    EXPECT_EQ(at(table->rect.left, table->rect.top), 20);
}

}  // namespace
