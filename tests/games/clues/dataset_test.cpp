/*
 * Checks how a clue data set is parsed from text and then read through its two cursors, one for
 * clue lines and one for the answer's keyword indices. Most parsing tests build a set from a
 * string and let readBack walk both sections. The later tests need the fixture for its run log,
 * resources and message boxes: they cover cut lines, loading by number, and sets refused as
 * unusable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/clues/clues_fixture.h"
#include "games/clues/krdataset.h"
#include "runtime/registry.h"

namespace {

using namespace cluetest;

// The set lives only for this call; the result holds its own strings, so it stays valid
// afterwards.
ReadBack readText(const std::string& text) {
    KRDataSet set(text.data(), text.size(), kWords, "test");
    return readBack(set);
}

TEST(ClueDataSet, ReadsBothSectionsLowerCasingTheFirstToken) {
    const ReadBack r = readText("Clue\r\n.\r\nFoot\r\nEYE with more words\r\n.\r\n");
    EXPECT_EQ(r.clues, std::vector<std::string>{"Clue"});
    // Parts are positions in kWords: "Foot" is 4 and "EYE" is 0. The words after the first token
    // are ignored.
    EXPECT_EQ(r.parts, (std::vector<int32_t>{4, 0}));
}

TEST(ClueDataSet, SectionRules) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> clues;
        std::vector<int32_t> parts;
    };
    // The expected parts index kWords: eye 0, chin 1, spear 2, knee 3, foot 4, nose 5, ear 6.
    // Texts here mix line endings and leave out the closing dot on purpose.
    const Case cases[] = {
        {"a quoted keyword after blanks", "c\n.\n   \"ear\"\n.\n", {"c"}, {6}},
        {"an unknown token adds nothing", "c\n.\nelbow\nnose\n.\n", {"c"}, {5}},
        {"comments and blank lines between clues", "one\n# note\n\n  ; more\n/ slash\ntwo\n.\nknee\n", {"one", "two"}, {3}},
        {"leading blanks go, trailing ones stay", "  \tleft  \n.\nchin\n", {"left  "}, {1}},
        {"double quotes in a clue are characters", "say \"hi\"\n.\neye\n", {"say \"hi\""}, {0}},
        {"a dot with more ends the clues", "a\n.end of clues\nspear\n.\n", {"a"}, {2}},
        {"no second dot keeps what was read", "a\n.\neye\nnose", {"a"}, {0, 5}},
        {"nothing after the second dot is read", "a\n.\neye\n.\nnose\n.\n", {"a"}, {0}},
        {"a keyword twice is two entries", "a\n.\nfoot\nfoot\n", {"a"}, {4, 4}},
        {"no dot at all: only clues", "a\nb\n", {"a", "b"}, {}},
        {"CR alone ends lines", "a\rb\r.\rear\r", {"a", "b"}, {6}},
    };
    for (const Case& c : cases) {
        // Names the failing row, since all rows share the same two checks.
        SCOPED_TRACE(c.what);
        const ReadBack r = readText(c.text);
        EXPECT_EQ(r.clues, c.clues);
        EXPECT_EQ(r.parts, c.parts);
    }
}

TEST(ClueDataSet, CursorsMoveIndependently) {
    const std::string text = "first\nsecond\n.\neye\nnose\near\n.\n";
    KRDataSet set(text.data(), text.size(), kWords, "test");
    EXPECT_TRUE(set.usable());
    EXPECT_STREQ(set.nextClueText(), "first");
    EXPECT_EQ(set.currentPart(), 0);
    // Returns 1 while the cursor lands on another entry. The clue cursor stands on the second line
    // meanwhile and must not move.
    EXPECT_EQ(set.advancePart(), 1);
    EXPECT_STREQ(set.nextClueText(), "second");
    EXPECT_EQ(set.currentPart(), 5);
    EXPECT_EQ(set.nextClueText(), nullptr);
    EXPECT_EQ(set.nextClueText(), nullptr);  // stays past the end
    EXPECT_EQ(set.advancePart(), 1);
    EXPECT_EQ(set.currentPart(), 6);
    // The last entry: 0, and the cursor is off the answer.
    EXPECT_EQ(set.advancePart(), 0);
    EXPECT_FALSE(set.hasPart());
    EXPECT_EQ(set.currentPart(), -1);
    // Advancing from beyond the end stays there and answers 0 again; only rewindParts brings the
    // cursor back.
    EXPECT_EQ(set.advancePart(), 0);
    set.rewindParts();
    EXPECT_EQ(set.currentPart(), 0);
    set.rewindClues();
    EXPECT_STREQ(set.nextClueText(), "first");
    // Rewinding and reading the clues leaves the answer's cursor on its first entry.
    EXPECT_EQ(set.currentPart(), 0);
}

class ClueDataSetLog : public ClueFixture {};

TEST_F(ClueDataSetLog, LongLinesAndTokensAreCutWithOneNoteEach) {
    const std::string longClue(140, 'c');
    // 3 + 70 = 73 characters, which is cut to 63. What remains still starts with "eye" but must
    // not match by its beginning alone.
    const std::string longWord = "eye" + std::string(70, 'x');
    const std::string text = "short\n" + longClue + "\n.\n" + longWord + "\nnose\n.\n";
    KRDataSet set(text.data(), text.size(), kWords, "K1DS 4");
    const ReadBack r = readBack(set);
    ASSERT_EQ(r.clues.size(), 2u);
    EXPECT_EQ(r.clues[1], std::string(127, 'c'));
    EXPECT_EQ(r.parts, std::vector<int32_t>{5});  // the cut word is no keyword
    const auto clueNotes = logLines("K1DS 4 line 2: a clue line of 140 characters is cut to 127");
    const auto wordNotes = logLines("K1DS 4 line 4: a keyword of 73 characters is cut to 63");
    EXPECT_EQ(clueNotes.size(), 1u);
    EXPECT_EQ(wordNotes.size(), 1u);
    // No other cut was noted, so the short lines are silent and reading the set back adds nothing.
    EXPECT_EQ(logLines("cut to").size(), 2u);
}

TEST_F(ClueDataSetLog, ReadsThroughTheRegistry) {
    resourcesInMemory({{"K1DS", 2, textBytes("Where the eye is\r\n.\r\nEye\r\n.\r\n")}});
    KRDataSet set(2, "K1DS", kWords);
    EXPECT_TRUE(set.usable());
    const ReadBack r = readBack(set);
    EXPECT_EQ(r.clues, std::vector<std::string>{"Where the eye is"});
    EXPECT_EQ(r.parts, std::vector<int32_t>{0});
    // A good set loads without a message box, in contrast to the refused ones below.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ClueDataSetLog, RefusesASetWithoutCluesOrAnswer) {
    // Set 1 is empty, set 2 has an answer but no clues, and set 3 has a clue but no word from the
    // table. Number 9 in the loop has no resource at all.
    resourcesInMemory({{"K1DS", 1, textBytes("")},
                       {"K1DS", 2, textBytes(".\r\neye\r\n")},
                       {"K1DS", 3, textBytes("a clue\r\n.\r\nelbow\r\n")}});
    for (int32_t number : {1, 2, 3, 9}) {
        SCOPED_TRACE(number);
        // Cleared on every pass, so the single box expected below belongs to this set and not to
        // an earlier one.
        platform::headless::clearMessageBoxLog();
        KRDataSet set(number, "K1DS", kWords);
        EXPECT_FALSE(set.usable());
        const std::vector<std::string> shown = boxes();
        // Has to stop the test on failure, because the next line reads the first entry.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("K1DS " + std::to_string(number)), std::string::npos) << shown[0];
    }
}

}  // namespace
