/*
 * Parses small beetle data set texts and checks the beetles, fixed tiles, column bands, message
 * and diagnostics that come out. The parsed set is then handed to tvr2Fill with scripted draws,
 * which makes the filled cells predictable down to the order of the draws. Most texts are passed
 * in directly; the resource test at the end lets the set find its own text by a number made from
 * area, level and visit. Texts count columns, rows and numbers from 1, while the parsed values
 * count from 0.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "games/beetles/beetles_fixture.h"
#include "games/beetles/tvr2board.h"
#include "games/beetles/tvr2dataset.h"

namespace {

using namespace beetletest;

std::unique_ptr<TVR2DataSet> fromText(const std::string& text, int32_t area = 2, int32_t visit = 2) {
    return std::make_unique<TVR2DataSet>(area, visit, text.data(), text.size());
}

std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

std::vector<int> values(const AllowedValueSet& set) { return std::vector<int>(set.values, set.values + set.count); }

// Draws that answer a fixed list, then 0.
struct Draws {
    // The state is static so that draw needs no object and can be passed as a plain function. It
    // outlives each fill, so set must run before the next one or the old position carries over.
    static inline std::vector<int32_t> list;
    static inline size_t next = 0;
    static inline int calls = 0;
    static void set(std::vector<int32_t> v) {
        list = std::move(v);
        next = 0;
        calls = 0;
    }
    static int32_t draw() {
        ++calls;
        return next < list.size() ? list[next++] : 0;
    }
};

TEST(BeetleDataSetText, TheExampleReadsBeetlesTileBandAndMessage) {
    const auto d = fromText(crlf({"; area 3", "Beetles", "red 3", "2 blue", "TILES", "7 12 gold 1", "exclude 1 17",
                                  "purple", "green", "red", "blue", "1", "2", "3", "4", "message \"Muito bem\""}));
    // Area 2 gives 300, level 1 gives 10 and visit 2 gives 2.
    EXPECT_EQ(d->number, 312);  // level 1 without a player
    ASSERT_EQ(d->beetleCount(), 2);
    const BeetleSpec a = d->nextBeetle(), b = d->nextBeetle(), none = d->nextBeetle();
    // Colour and number may come in either order on a line. "red 3" becomes colour 2 and number 2,
    // "2 blue" becomes colour 3 and number 1.
    EXPECT_EQ(std::vector<int>({a.colour, a.number, b.colour, b.number}), std::vector<int>({2, 2, 3, 1}));
    EXPECT_EQ(std::vector<int>({none.colour, none.number}), std::vector<int>({-1, -1}));
    // Reading past the last beetle yields -1 in both fields, and only a rewind makes the first one
    // available again.
    d->rewindBeetles();
    EXPECT_EQ(d->nextBeetle().colour, 2);
    const TileSpec t = d->nextTile(), end = d->nextTile();
    // "7 12 gold 1" loses one from column, row and number: column 6, row 11, number 0. Gold is
    // colour 4.
    EXPECT_EQ(std::vector<int>({t.column, t.row, t.colour, t.number}), std::vector<int>({6, 11, 4, 0}));
    EXPECT_EQ(std::vector<int>({end.column, end.row, end.colour, end.number}), std::vector<int>({-1, -1, -1, -1}));
    EXPECT_EQ(d->message(), "\"Muito bem\"");
    EXPECT_EQ(d->fillMode, TVR2DataSet::kExclude);
    // Four of the five values are struck out, which leaves gold here and the number 5, stored as
    // 4, below. The band 1 to 17 covers columns 0 to 16, so column 16 is still inside.
    EXPECT_EQ(values(d->allowedColours(0)), std::vector<int>({4}));
    EXPECT_EQ(values(d->allowedNumbers(16)), std::vector<int>({4}));
    EXPECT_TRUE(d->diagnostics.empty());

    // Every free cell is gold 5 whatever the draws; the fixed tile stays.
    for (int32_t seed : {0, 1, 77, 32767}) {
        // Each set in the band holds a single value, so the size of a draw cannot matter;
        // different seeds must give the same board.
        Draws::set(std::vector<int32_t>(400, seed));
        std::vector<TVR2Cell> cells = tvr2EmptyBoard(2);
        tvr2Fill(cells, 2, *d, Draws::draw);
        const TVR2Geometry& g = tvr2Geometry(2);
        for (int32_t r = 0; r < g.rows; ++r)
            for (int32_t c = 0; c < g.columns; ++c) {
                const TVR2Cell& cell = cells[size_t(r * g.columns + c)];
                if (cell.number == TVR2Cell::kHole) continue;
                EXPECT_EQ(cell.colour, 4) << c << " " << r;
                EXPECT_EQ(cell.number, r == 11 && c == 6 ? 0 : 4) << c << " " << r;
            }
    }
}

TEST(BeetleDataSetText, ExcludeMovesTheLastValueIntoTheGapAndCoversOnlyItsColumns) {
    const auto d = fromText(crlf({"exclude 1 13", "red", "5", "pink", "9"}));
    // Removing red from 0 1 2 3 4 puts the last value, 4, into its place: 0 1 4 3. The order
    // matters because a draw picks by position. "pink" and "9" name no value and change nothing.
    EXPECT_EQ(values(d->allowedColours(0)), std::vector<int>({0, 1, 4, 3}));
    EXPECT_EQ(values(d->allowedColours(12)), std::vector<int>({0, 1, 4, 3}));
    // The number 5 is stored as 4 and is already last, so removing it just shortens the set.
    EXPECT_EQ(values(d->allowedNumbers(12)), std::vector<int>({0, 1, 2, 3}));
    // The band ends at 13 in the text, which is column 12, so column 13 has the full sets again.
    EXPECT_EQ(values(d->allowedColours(13)), std::vector<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(values(d->allowedNumbers(13)), std::vector<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(values(d->allowedColours(-1)), std::vector<int>({0, 1, 2, 3, 4}));
}

TEST(BeetleDataSetText, SectionRules) {
    // Two bands on a column: the first in the text decides.
    auto d = fromText(crlf({"include 1 5", "red", "2", "exclude 3 9", "red"}));
    // Column 3 lies in both bands, 0 to 4 and 2 to 8, and takes its sets from the include band.
    // Column 6 lies in the second alone, so there red is struck out.
    EXPECT_EQ(values(d->allowedColours(3)), std::vector<int>({2}));
    EXPECT_EQ(values(d->allowedNumbers(3)), std::vector<int>({1}));
    EXPECT_EQ(values(d->allowedColours(6)), std::vector<int>({0, 1, 4, 3}));
    // The last band section sets the mode for the whole board.
    EXPECT_EQ(d->fillMode, TVR2DataSet::kExclude);
    EXPECT_EQ(fromText(crlf({"exclude 1 5", "red", "include 6 9", "red", "1"}))->fillMode, TVR2DataSet::kInclude);
    // Without any band the mode is exclude, with nothing excluded.
    EXPECT_EQ(fromText(crlf({"beetles", "red 1"}))->fillMode, TVR2DataSet::kExclude);
    // A bad colour word on a tiles line ends the fixed tiles.
    d = fromText(crlf({"tiles", "1 1 red 1", "2 2 Red 2", "3 3 blue 3"}), 4);
    ASSERT_EQ(d->tiles.size(), 3u);
    // The bad line is kept with colour -1 and the line after it is still parsed. It is the fill
    // that stops at the -1, so the blue tile is stored but not laid.
    EXPECT_EQ(d->tiles[1].colour, -1);
    Draws::set({});
    std::vector<TVR2Cell> cells = tvr2EmptyBoard(4);
    tvr2Fill(cells, 4, *d, [] { return 3; });
    EXPECT_EQ(cells[size_t(1 * 17 + 1)].number, 3);  // drawn: number 3 % 5
    EXPECT_EQ(cells[size_t(1 * 17 + 1)].colour, 3);
    EXPECT_EQ(cells[size_t(2 * 17 + 2)].number, 3);  // not the fixed blue 3 (number 2)
    // A second message wins; lines after it up to a keyword are ignored.
    d = fromText(crlf({"message first", "message   \"Muito bem!\" ", "red 3", "beetles", "red 3"}));
    // Spaces between the keyword and the message are dropped, but the quotes and the trailing
    // space stay.
    EXPECT_EQ(d->message(), "\"Muito bem!\" ");
    EXPECT_EQ(d->beetleCount(), 1);
    EXPECT_EQ(fromText("beetles\nred 1\n")->message(), "");
    // Only the first word is lower-cased.
    d = fromText(crlf({"beetles", "Red 3", "3 Red", "GOLD 1"}));
    // In "3 Red" the first word is the 3, so "Red" keeps its capital, matches no colour and costs
    // the line a diagnostic.
    ASSERT_EQ(d->beetleCount(), 2);
    EXPECT_EQ(d->beetles[0].colour, 2);
    EXPECT_EQ(d->beetles[1].colour, 4);
    EXPECT_EQ(d->diagnostics.size(), 1u);
    EXPECT_EQ(TVR2DataSet::colourIndex("gold"), 4);
    EXPECT_EQ(TVR2DataSet::colourIndex("Gold"), -1);
}

TEST(BeetleDataSetText, FillDrawsPerCellInOrderRowByRow) {
    struct Case {
        const char* text;
        std::vector<int32_t> draws;
        // Cells (0, 1), (1, 1) and (0, 2) of area 1 (free cells; (0, 0) is a hole).
        std::vector<int> expected;  // number, colour per cell
        int drawsPerCell;
    };
    // Each draw is reduced modulo the size of the set it picks from. Excluding red leaves colours
    // 0 1 4 3, so draws 1 2 give number 1 and colour 4, the entry at position 2. Under include the
    // first draw modulo 2 is k: with k 0 the number is drawn before the colour, with k 1 the
    // colour comes first. Draws 1 1 3 thus give colour 4 (gold, at position 1) and then number 3.
    const std::vector<Case> cases = {
        // Exclude: number then colour.
        {"exclude 1 11\nred\n", {1, 2, 3, 4}, {1, 4, 3, 0}, 2},
        {"", {7, 8, 9, 10}, {2, 3, 4, 0}, 2},
        // Include, k 0: number from the set, colour from all five.
        {"include 1 11\nblue\ngold\n2\n4\n", {0, 1, 3, 0, 0, 4}, {3, 3, 1, 4}, 3},
        // Include, k 1: colour from the set, number from all five.
        {"include 1 11\nblue\ngold\n2\n4\n", {1, 1, 3, 1, 2, 4}, {3, 4, 4, 3}, 3},
    };
    for (const Case& k : cases) {
        const auto d = fromText(k.text, 1);
        std::vector<int32_t> draws = k.draws;
        // Cells (1, 0) to (3, 0) of area 1 come first: give them draws of 0.
        const TVR2Geometry& g = tvr2Geometry(1);
        int free0 = 0;
        std::vector<TVR2Cell> cells = tvr2EmptyBoard(1);
        for (int32_t c = 0; c < g.columns; ++c)
            if (cells[size_t(c)].number != TVR2Cell::kHole) ++free0;
        // Holes use no draws, so the padding counts the free cells of row 0 only. With a wrong
        // count, row 1 would start at the wrong place in the list.
        draws.insert(draws.begin(), size_t(free0 * k.drawsPerCell), 0);
        Draws::set(draws);
        tvr2Fill(cells, 1, *d, Draws::draw);
        const TVR2Cell& a = cells[size_t(g.columns + 0)];
        const TVR2Cell& b = cells[size_t(g.columns + 1)];
        EXPECT_EQ(std::vector<int>({a.number, a.colour, b.number, b.colour}), k.expected) << k.text;
        EXPECT_EQ(Draws::next, draws.size()) << k.text;
        EXPECT_EQ(cells[0].number, TVR2Cell::kHole);
    }
}

TEST(BeetleDataSetText, FillKeepsFacesHolesAndAppliesLaterFixedTilesOverEarlierOnes) {
    // The first two lines name the same cell, column 1 of row 0, and the last names column 0 of
    // row 0, which is a hole.
    const auto d = fromText(crlf({"tiles", "2 1 red 1", "2 1 blue 2", "1 1 gold 3"}), 1);
    std::vector<TVR2Cell> cells = tvr2EmptyBoard(1);
    cells[1].flipped = 1;
    cells[0].flipped = 1;
    tvr2Fill(cells, 1, *d, [] { return 0; });
    EXPECT_EQ(cells[1].number, 1);
    EXPECT_EQ(cells[1].colour, 3);
    // Filling replaces number and colour but leaves the face as it was, for drawn and fixed cells
    // alike.
    EXPECT_EQ(cells[1].flipped, 1);
    // A fixed tile may fill a hole.
    EXPECT_EQ(cells[0].number, 2);
    EXPECT_EQ(cells[0].colour, 4);
    EXPECT_EQ(cells[0].flipped, 1);
    EXPECT_EQ(cells[4].number, TVR2Cell::kHole);
}

TEST(BeetleDataSetText, LimitsAreCheckedWithOneDiagnosticEach) {
    const std::string longWord(200, 'x');
    struct Case {
        std::string text;
        std::string diagnostic;  // a part of the one expected line
    };
    const std::vector<Case> cases = {
        {"exclude 1 3\n" + longWord + "\n", "line 2: a word of 200 characters cut to 127"},
        {"message " + longWord + "\n", "line 1: a message of 200 characters cut to 127"},
        {"include 1 3\nred\nred\nred\nred\nred\n1\nred\n", "line 8: value \"red\" ignored: a set holds five"},
        {"include 1 3\nred\n6\n1\n", "line 3: value \"6\" ignored"},
        {"beetles\npink 3\n", "line 2: beetle \"pink 3\" left out: no colour"},
        {"beetles\nred 6\n", "line 2: beetle \"red 6\" left out: a number outside 1-5"},
        {"beetles\n0 red\n", "left out: a number outside 1-5"},
        {"beetles\nred 1\nred 2\nred 3\nred 4\nred 5\n\ngold 1\n", "line 8: beetle \"gold 1\" left out: only five"},
        {"tiles\n14 1 red 1\n", "line 2: fixed tile skipped: cell 14 1 is off the 13 x 12 board"},
        {"tiles\n1 13 red 1\n", "fixed tile skipped: cell 1 13 is off"},
        {"tiles\n1 1 red 6\n", "fixed tile skipped: a number outside 1-5"},
        {"tiles\n1 1 red x\n2 2 blue x\n", "line 2: fixed tile without a colour or a number 1-5"},
        {"include 1 3\nred\n", "line 1: band without numbers: all five allowed"},
        {"exclude 1 3\npurple\ngreen\nred\nblue\ngold\n", "line 1: band without colours: all five allowed"},
    };
    for (const Case& k : cases) {
        const auto d = fromText(k.text, 0, 3);
        ASSERT_EQ(d->diagnostics.size(), 1u) << k.text;
        // A result of 0 from rfind with position 0 means the line starts with this prefix. Area 0,
        // level 1 and visit 3 make 113.
        EXPECT_EQ(d->diagnostics[0].rfind("(\"M2DS\", 113) ", 0), 0u) << d->diagnostics[0];
        EXPECT_NE(d->diagnostics[0].find(k.diagnostic), std::string::npos) << d->diagnostics[0];
    }
    // What was kept.
    auto d = fromText("beetles\nred 1\nred 2\nred 3\nred 4\nred 5\ngold 1\n");
    EXPECT_EQ(d->beetleCount(), 5);
    d = fromText("include 1 3\nred\nred\nred\nred\nred\n1\nblue\n");
    // Repeated values are kept and each takes a place, so five reds fill the set and the later
    // blue finds no room.
    EXPECT_EQ(values(d->allowedColours(0)), std::vector<int>({2, 2, 2, 2, 2}));
    d = fromText("include 1 3\nred\n");
    EXPECT_EQ(values(d->allowedNumbers(0)), std::vector<int>({0, 1, 2, 3, 4}));
    d = fromText("message " + longWord + "\n");
    EXPECT_EQ(d->message(), std::string(127, 'x'));
    // An off-board tile is dropped without ending the section, so the tile after it is still read.
    d = fromText("tiles\n14 1 red 1\n1 1 red 1\n", 0);
    ASSERT_EQ(d->tiles.size(), 1u);
    EXPECT_EQ(d->tiles[0].column, 0);
}

class BeetleDataSetResource : public BeetleFixture {};

TEST_F(BeetleDataSetResource, TheNumberComesFromAreaLevelAndVisitAndAMissingSetIsEmpty) {
    resourcesInMemory({{"M2DS", 342, text("beetles\nred 3\n2 blue\nbeetles\npink 1\n")}});
    // The level goes into the number when the set is constructed, so it has to be set first: area
    // 2, level 4 and visit 2 make 342.
    setLevel(4);
    {
        TVR2DataSet d(2, 2);
        EXPECT_EQ(d.number, 342);
        EXPECT_EQ(d.beetleCount(), 2);
        // "pink 1" is left out with a diagnostic, which opens no message box; a missing resource
        // does open one.
        EXPECT_EQ(d.diagnostics.size(), 1u);
        EXPECT_TRUE(platform::headless::messageBoxLog().empty());
    }
    setLevel(3);
    TVR2DataSet missing(2, 2);
    EXPECT_EQ(missing.number, 332);
    EXPECT_EQ(missing.beetleCount(), 0);
    EXPECT_EQ(missing.nextBeetle().colour, -1);
    EXPECT_EQ(missing.message(), "");
    EXPECT_EQ(values(missing.allowedColours(3)), std::vector<int>({0, 1, 2, 3, 4}));
    ASSERT_EQ(platform::headless::messageBoxLog().size(), 1u);
    EXPECT_NE(platform::headless::messageBoxLog()[0].text.find("(\"M2DS\", 332)"), std::string::npos);
}

}  // namespace
