/*
 * Feeds small texts to TVR3DataSet and checks the tiles, match categories and speech numbers it
 * reads from them. A text comes either through the fixture's dataSet() or as an M3DS resource that
 * has to be in place before the set is built by area, level and visit. The first tests pin how
 * lines, keywords, hyphens and overlong words are taken. The last two show, hide and move the
 * resulting tiles, then ask for a random hidden tile or for the word under a point.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bridge_fixture.h"
#include "platform/random.h"
#include "runtime/alerts.h"

namespace bridgetest {
namespace {

class DataSetTest : public BridgeFixture {};

TEST_F(DataSetTest, ReadsTilesCategoriesAndEndTilesOfTheExample) {
    // The hyphen before Felino is dropped while the tile keeps its capital letter. Category words
    // are stored lower-cased, so GATO is kept as gato. The start line makes a tile even though it
    // stands in the matches section.
    TVR3DataSet* set = dataSet("Horizontal\ngato -Felino\nmatches\nGATO felino\nstart sol lua\n");
    // One tile from the horizontal section, numbered 0, and the start tile, numbered -1.
    ASSERT_EQ(set->tiles.size(), 2u);
    TVR3Tile* tile = set->tileById(0);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->word1, "gato");
    EXPECT_EQ(tile->word2, "Felino");
    EXPECT_FALSE(tile->isVertical());
    ASSERT_EQ(set->matches.size(), 1u);
    ASSERT_EQ(set->matches[0].words.size(), 2u);
    EXPECT_EQ(set->matches[0].words[0].word, "gato");
    EXPECT_EQ(set->matches[0].words[1].word, "felino");
    TVR3Tile* start = set->tileById(-1);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->word1, "sol");
    EXPECT_EQ(start->word2, "lua");
    EXPECT_FALSE(start->isVertical());
    EXPECT_TRUE(set->wordsMatch("gato", "Felino"));
    EXPECT_EQ(set->tileById(-2), nullptr);
}

TEST_F(DataSetTest, MatchesFollowTheCategoriesOnly) {
    // A word in two categories does not join them: mar and lago both match rio but share no line,
    // so they do not match each other. lua stands in no line and so does not match even itself.
    TVR3DataSet* set = dataSet(
        "matches\n"
        "sol\n"
        "mar rio\n"
        "rio lago\n"
        "guarda-chuva chuva\n");
    struct Case {
        const char* a;
        const char* b;
        bool match;
    } cases[] = {
        {"sol", "sol", true},             // a one-word category matches itself
        {"SOL", "sol", true},             // compared lower-cased
        {"mar", "mar", true},
        {"lua", "lua", false},            // equal words match only through a category
        {"rio", "mar", true},             // a word in two categories matches both
        {"rio", "lago", true},
        {"mar", "lago", false},
        {"guarda-chuva", "chuva", true},  // the whole compound
        {"guarda", "chuva", false},
        {"chuva-", "chuva", false},
    };
    for (const Case& c : cases) EXPECT_EQ(set->wordsMatch(c.a, c.b), c.match) << c.a << " / " << c.b;
}

TEST_F(DataSetTest, SectionsKeywordsAndWordForms) {
    // Keywords count in either case, and the rest of a section line is ignored. Quotes keep "dois
    // tres" together as one word, and the third word, cinco, is dropped. In the speech section the
    // hyphen of -delta goes but the minus of -7 stays.
    TVR3DataSet* set = dataSet(
        "lua sol\n"                // before a section: ignored
        "VERTICAL extra words\n"
        "-horizontal -\n"          // a keyword with a hyphen is data; a lone '-' is empty
        "um\n"                     // one word: word 2 empty
        "horizontal\n"
        "\"dois tres\" quatro cinco\n"
        "matches\n"
        "start alfa beta\n"        // makes a start tile, not a category
        "start gama delta\n"       // a second start tile
        "finish omega\n"
        "speech\n"
        "Alfa 15100\n"
        "beta\n"
        "gama x12\n"
        "-delta  -7\n");
    ASSERT_EQ(set->tiles.size(), 6u);
    // Data tiles are numbered from 0 across both sections, so the horizontal tile after two
    // vertical ones has id 2. Both start tiles get -1 and the finish tile -2.
    const struct {
        int32_t id;
        const char* w1;
        const char* w2;
        bool vertical;
    } expected[] = {
        {0, "horizontal", "", true}, {1, "um", "", true}, {2, "dois tres", "quatro", false},
        {-1, "alfa", "beta", false}, {-1, "gama", "delta", false}, {-2, "omega", "", false},
    };
    // The size assertion above keeps this index inside the list.
    for (size_t i = 0; i < 6; ++i) {
        TVR3Tile* t = set->tiles[i];
        EXPECT_EQ(t->id, expected[i].id) << i;
        EXPECT_EQ(t->word1, expected[i].w1) << i;
        EXPECT_EQ(t->word2, expected[i].w2) << i;
        EXPECT_EQ(t->isVertical(), expected[i].vertical) << i;
        EXPECT_FALSE(t->isVisible()) << i;
        EXPECT_EQ(t->z, 4) << i;
        EXPECT_EQ(t->areaIndex, 0) << i;
    }
    EXPECT_TRUE(set->matches.empty());
    EXPECT_EQ(set->tileById(-1), set->tiles[3]);  // the first start tile
    EXPECT_EQ(set->speechFor("ALFA"), 15100);
    EXPECT_EQ(set->speechFor("beta"), 0);   // missing number
    EXPECT_EQ(set->speechFor("gama"), 0);   // no digits
    EXPECT_EQ(set->speechFor("delta"), -7);
    EXPECT_EQ(set->speechFor("omega"), 0);
}

TEST_F(DataSetTest, ReadsTheResourceOfAreaLevelAndVisitAndReportsAMissingOne) {
    const std::string text = "horizontal\nmar rio\n";
    // The resource number is area * 100 + level * 10 + visit, so area 2, level 3, visit 4 reads
    // 234.
    moreResources({{"M3DS", 234, Bytes(text.begin(), text.end())}});
    TVR3DataSet set(2, 3, 4, 4);
    ASSERT_EQ(set.tiles.size(), 1u);
    EXPECT_EQ(set.tiles[0]->word2, "rio");
    // The constructor counts areas from 1, this field from 0.
    EXPECT_EQ(set.tiles[0]->areaIndex, 1);
    EXPECT_TRUE(boxes().empty());

    // Visit 5 asks for 235, which was not added. The set is still built, but empty: lookups give
    // null or no match, and the single box names the resource.
    TVR3DataSet missing(2, 3, 5, 4);
    EXPECT_TRUE(missing.tiles.empty());
    EXPECT_EQ(missing.tileById(-1), nullptr);
    EXPECT_EQ(missing.pickRandomHiddenTile(), nullptr);
    EXPECT_FALSE(missing.wordsMatch("a", "a"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("M3DS 235"), std::string::npos) << boxes()[0];
}

TEST_F(DataSetTest, AWordOverSixtyThreeCharactersIsCutAndLogged) {
    const std::string log = (std::filesystem::temp_directory_path() / "tvr3-cut.log").string();
    // The log must be open before the set is built, because the cut is reported during reading,
    // and closed before the file is read back.
    ASSERT_TRUE(openGameLog(log));
    const std::string longWord(70, 'p');
    const std::string text = "horizontal\nmar rio\n" + longWord + " lua\n";
    moreResources({{"M3DS", 111, Bytes(text.begin(), text.end())}});
    TVR3DataSet set(1, 1, 1, 4);
    closeGameLog();
    ASSERT_EQ(set.tiles.size(), 2u);
    // The 7 characters past the 63rd are dropped, not carried over into word 2.
    EXPECT_EQ(set.tiles[1]->word1, std::string(63, 'p'));
    EXPECT_EQ(set.tiles[1]->word2, "lua");
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    std::filesystem::remove(log);
    EXPECT_NE(all.str().find("(\"M3DS\", 111) line 3"), std::string::npos) << all.str();
}

TEST_F(DataSetTest, RandomHiddenTilesComeFromTheGeneratorAndSkipTilesInPlay) {
    // The list keeps text order: start 0, "a b" 1, "c d" 2, "e f" 3, finish 4. With 1 and 3 shown,
    // the hidden tiles are 0, 2 and 4.
    TVR3DataSet* set = dataSet("start s t\nhorizontal\na b\nc d\nvertical\ne f\nfinish g h\n");
    ASSERT_EQ(set->tiles.size(), 5u);
    // The start tile counts as hidden while it is.
    set->tiles[1]->show();
    set->tiles[3]->show();
    // Draw 7 of 3 hidden tiles: the second (7 % 3 = 1), the horizontal "c d".
    platform::queueRandom(7);
    EXPECT_EQ(set->pickRandomHiddenTile(), set->tiles[2]);
    // 2 % 3 = 2 takes the third hidden tile, the finish tile.
    platform::queueRandom(2);
    EXPECT_EQ(set->pickRandomHiddenTile(), set->tiles[4]);
    platform::clearQueuedRandom();
    for (TVR3Tile* t : set->tiles) t->show();
    EXPECT_EQ(set->pickRandomHiddenTile(), nullptr);
    // With a single hidden tile any draw modulo 1 gives index 0, so no number needs queuing.
    set->tiles[2]->hide();
    EXPECT_EQ(set->pickRandomHiddenTile(), set->tiles[2]);
}

TEST_F(DataSetTest, TheWordAtAPointIsThatOfTheHalfOfAVisibleTile) {
    TVR3DataSet* set = dataSet("horizontal\nmar-azul rio\nvertical\nsol lua\n");
    TVR3Tile* lying = set->tiles[0];
    TVR3Tile* standing = set->tiles[1];
    lying->moveTo(100, 100);    // 108 x 54: middle x 154
    standing->moveTo(300, 100); // 54 x 108: middle y 154
    EXPECT_EQ(set->wordAtPoint(120, 120), "");  // hidden
    lying->show();
    standing->show();
    // 100 + 54 = 154 is the first x of the second half, so 153 still belongs to word 1.
    EXPECT_EQ(set->wordAtPoint(153, 120), "mar-azul");
    EXPECT_EQ(set->wordAtPoint(154, 120), "rio");
    // A standing tile is split at y 154 in the same way, with word 1 on top.
    EXPECT_EQ(set->wordAtPoint(310, 153), "sol");
    EXPECT_EQ(set->wordAtPoint(310, 154), "lua");
    EXPECT_EQ(set->wordAtPoint(208, 120), "");  // right edge exclusive
    EXPECT_EQ(set->wordAtPoint(50, 50), "");
}

}  // namespace
}  // namespace bridgetest
