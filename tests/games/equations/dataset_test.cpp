/*
 * Builds data sets from short texts and checks what the parser makes of them, then loads some
 * through the resource registry. A text holds four sections in fixed order: numbers with letters,
 * plain numbers, problems of three numbers, and operator symbols. A word starting with a full stop
 * ends a section, so a bare "." in a test text skips one. Faulty input gives defaults and
 * diagnostics rather than a failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/equations/equations_fixture.h"
#include "games/equations/tvr1dataset.h"

namespace {

using eqtest::kExampleSet;

// The caller owns the result. Several callers pass a temporary string that is gone after the call,
// so the set must not keep pointers into the text.
TVR1DataSet* fromText(const std::string& text, int16_t stage = 2, int16_t variant = 4) {
    return new TVR1DataSet(stage, variant, text.data(), text.size());
}

std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

TEST(DataSetText, ExampleReadsEverySection) {
    std::unique_ptr<TVR1DataSet> d(fromText(kExampleSet));
    EXPECT_EQ(d->letterFor(147), 'B');
    EXPECT_EQ(d->separatorAfter(147), 1);
    EXPECT_EQ(d->letterFor(148), 'C');
    EXPECT_EQ(d->separatorAfter(148), 0);
    // "0 A": the number word decides the order, so the letter is '0'.
    EXPECT_EQ(d->letterFor(0), '0');
    EXPECT_EQ(d->tableBase(), 101);
    ASSERT_EQ(d->numberCount(), 1);
    EXPECT_EQ(d->numbers()[0], 150);
    std::string ops;
    // Dropping problems empties the set, so the operators are collected in file order and can be
    // read only once.
    while (d->hasProblem()) {
        ops += d->currentProblem().op;
        d->dropProblem();
    }
    // Problems use '*' for times, while the symbol shown for it is 'x'.
    EXPECT_EQ(ops, "+-*/");
    EXPECT_EQ(std::string(d->operatorSymbols, 4), "+-x/");
    EXPECT_TRUE(d->diagnostics.empty());
}

TEST(DataSetText, OperatorIsTheFirstThatFits) {
    struct Case {
        int16_t a, b, c;
        char op;
    };
    // The order tried is + - * /. So 2 2 4 gives '+' although 2 * 2 fits too, and 4 2 2 gives '-'
    // although 4 / 2 fits. 7 3 9 fits none and gets a space.
    for (const Case& k : std::vector<Case>{{2, 2, 4, '+'}, {4, 2, 2, '-'}, {3, 1, 3, '*'}, {6, 2, 3, '/'},
                                           {5, 0, 5, '+'}, {0, 0, 0, '+'}, {-3, 4, -12, '*'}, {7, 3, 9, ' '}}) {
        EXPECT_EQ(TVR1Problem(k.a, k.b, k.c).op, k.op) << k.a << " " << k.b << " " << k.c;
    }
}

TEST(DataSetText, LettersAndLookups) {
    // Number and letter may come in either order, a comma after the letter sets the separator, and
    // plain letters become upper case.
    const std::string text = crlf({"12 b,", "x, 13", "\xE9 14", "12 z", "-5 Q", ".", ".", ".", "."});
    std::unique_ptr<TVR1DataSet> d(fromText(text));
    EXPECT_EQ(d->letterFor(12), 'B');  // the first of two entries answers
    EXPECT_EQ(d->separatorAfter(12), 1);
    EXPECT_EQ(d->letterFor(13), 'X');
    EXPECT_EQ(d->separatorAfter(13), 1);
    EXPECT_EQ(d->letterFor(14), '\xE9');  // accented letters stay as they are
    EXPECT_EQ(d->letterFor(0), '-');      // "-5 Q": Q gives number 0, "-5" the letter
    EXPECT_EQ(d->letterFor(99), 0);
    EXPECT_EQ(d->separatorAfter(99), 0);
    EXPECT_EQ(d->tableBase(), 1);
}

TEST(DataSetText, TableBaseOfTheFirstNumber) {
    // The base is the first number's hundred plus 1: 147 gives 100 + 1 = 101. An exact hundred
    // starts its own table, so 300 gives 301, not 201.
    for (auto [first, base] : std::vector<std::pair<int, int>>{{147, 101}, {7, 1}, {250, 201}, {300, 301}}) {
        std::unique_ptr<TVR1DataSet> d(fromText(std::to_string(first) + " a\n.\n"));
        EXPECT_EQ(d->tableBase(), base) << first;
    }
}

TEST(DataSetText, NumbersAreCutTo16BitsWithoutOverflow) {
    // 65537 is 65536 + 1 and -65535 is 1 - 65536, so both leave 1 in 16 bits. A word without
    // digits reads as 0.
    const std::string text = "1 a\n.\n65537\n-65535\n99999999999999999999\nabc\n.\n";
    std::unique_ptr<TVR1DataSet> d(fromText(text));
    ASSERT_EQ(d->numberCount(), 4);
    EXPECT_EQ(d->numbers()[0], 1);
    EXPECT_EQ(d->numbers()[1], 1);
    EXPECT_EQ(d->numbers()[2], -1);  // 10^20 - 1 is -1 modulo 2^16
    EXPECT_EQ(d->numbers()[3], 0);
    // Leading spaces are skipped and reading stops at the first character that isn't a digit.
    EXPECT_EQ(equationTextToInt("  -42x"), -42);
    EXPECT_EQ(equationTextToInt("4294967297"), 1);  // the low 32 bits
    EXPECT_EQ(equationTextToInt("+"), 0);
}

TEST(DataSetText, EndOfTextInsideASectionLeavesTheLaterOnesEmpty) {
    // 151 counts although no line end follows it. The symbol section is never reached, so the
    // default symbols stay.
    std::unique_ptr<TVR1DataSet> d(fromText("147 b\n.\n150\n151"));
    EXPECT_EQ(d->numberCount(), 2);
    EXPECT_FALSE(d->hasProblem());
    EXPECT_EQ(std::string(d->operatorSymbols, 4), "+-x/");
}

TEST(DataSetText, AnyWordBeginningWithAFullStopEndsASection) {
    std::unique_ptr<TVR1DataSet> d(fromText("147 b\n.end of code\n150\n.x\n2 2 4\n.end\n#c\n; c\n:-*\n.\n"));
    EXPECT_EQ(d->letterCode.size(), 1u);
    EXPECT_EQ(d->numberCount(), 1);
    EXPECT_EQ(d->problems.size(), 1u);
    // The last symbol line wins. Its three characters and a terminating zero fill all four places.
    EXPECT_EQ(std::string(d->operatorSymbols, 4), std::string(":-*\0", 4));
}

TEST(DataSetText, SymbolLinesOverwriteAndShortWordsKeepTheRest) {
    // "abcdef" is cut to "abcd". "PQ" then overwrites three places, P, Q and a zero, and leaves
    // the 'd' from the line before.
    std::unique_ptr<TVR1DataSet> d(fromText(".\n.\n.\nabcdef\nPQ\n.\n"));
    EXPECT_EQ(std::string(d->operatorSymbols, 4), std::string("PQ\0d", 4));
}

TEST(DataSetText, ShortLinesReadMissingWordsAsZero) {
    std::unique_ptr<TVR1DataSet> d(fromText("147\n.\n.\n0\n5 5\n.\n"));
    EXPECT_EQ(d->letterFor(147), 0);  // the letter word is missing
    ASSERT_EQ(d->problems.size(), 2u);
    EXPECT_EQ(d->problems[0].op, '+');  // 0 0 0
    EXPECT_EQ(d->problems[1].op, '-');  // 5 5 0: 5 - 5 = 0
}

TEST(DataSetText, DropProblemReportsWhatRemains) {
    std::unique_ptr<TVR1DataSet> d(fromText(".\n.\n1 1 2\n3 3 6\n.\n"));
    EXPECT_EQ(d->dropProblem(), 1);
    EXPECT_EQ(d->currentProblem().a, 3);
    EXPECT_EQ(d->dropProblem(), 0);
    EXPECT_FALSE(d->hasProblem());
    // With no problem left, a blank one comes back, and dropping again is harmless and returns 0.
    const TVR1Problem none = d->currentProblem();
    EXPECT_EQ(none.a, 0);
    EXPECT_EQ(none.b, 0);
    EXPECT_EQ(none.c, 0);
    EXPECT_EQ(none.op, ' ');
    EXPECT_EQ(d->dropProblem(), 0);
}

TEST(DataSetText, LongWordIsCutWithItsLine) {
    const std::string word(70, 'q');
    std::unique_ptr<TVR1DataSet> d(fromText("147 b\n.\n.\n.\n" + word + "\n.\n"));
    ASSERT_EQ(d->diagnostics.size(), 1u);
    EXPECT_NE(d->diagnostics[0].find("line 5"), std::string::npos) << d->diagnostics[0];
    EXPECT_EQ(std::string(d->operatorSymbols, 4), "qqqq");
}

TEST(DataSetText, ProblemThatFitsNoOperatorIsLeftOut) {
    std::unique_ptr<TVR1DataSet> d(fromText("147 b\r\n.\r\n.\r\n2 2 4\r\n7 3 9\r\n6 2 3\r\n.\r\n"));
    ASSERT_EQ(d->problems.size(), 2u);
    EXPECT_EQ(d->problems[1].op, '/');
    ASSERT_EQ(d->diagnostics.size(), 1u);
    EXPECT_NE(d->diagnostics[0].find("line 5"), std::string::npos) << d->diagnostics[0];
}

TEST(DataSetText, VariantsWrapAroundFive) {
    // Variants above 5 start again at 1, so 6 becomes 1 and 7 becomes 2, while 0 stays 0.
    for (auto [given, used] : std::vector<std::pair<int, int>>{{1, 1}, {5, 5}, {6, 1}, {7, 2}, {0, 0}}) {
        EXPECT_EQ(TVR1DataSet::variantFor(int16_t(given)), used) << given;
    }
}

// ---- from the registry --------------------------------------------------------

class DataSetResource : public eqtest::EquationFixture {};

TEST_F(DataSetResource, ReadsTheResourceOfStageLevelAndVariant) {
    // The id is stage * 100 + level * 10 + variant: 2, 3 and 4 give 234. Variants 6 and 7 wrap to
    // 1 and 2 and so load 231 and 232.
    resourcesInMemory({{"M1DS", 234, fixgen::Bytes(kExampleSet.begin(), kExampleSet.end())},
                       {"M1DS", 231, fixgen::Bytes{'7', ' ', 'g', '\n', '.', '\n'}},
                       {"M1DS", 232, fixgen::Bytes{'8', ' ', 'h', '\n', '.', '\n'}}});
    setLevel(3);
    TVR1DataSet d(2, 4);
    EXPECT_EQ(d.letterFor(147), 'B');
    EXPECT_EQ(d.tableBase(), 101);
    TVR1DataSet six(2, 6);
    EXPECT_EQ(six.letterFor(7), 'G');
    TVR1DataSet seven(2, 7);
    EXPECT_EQ(seven.letterFor(8), 'H');
    EXPECT_TRUE(boxes().empty());
}

TEST_F(DataSetResource, LevelComesFromThePlayerDatabase) {
    setEquationLevelSource(nullptr);
    // No player signed in: level 1.
    EXPECT_EQ(equationLevel(), 1);
    setEquationLevelSource([]() -> int16_t { return 9; });
    // A source that returns 9 still leaves the level at 1.
    EXPECT_EQ(equationLevel(), 1);
}

TEST_F(DataSetResource, MissingOrEmptyResourceGivesTheEmptySetAndOneError) {
    // Stage 1 finds resource 111 with no bytes, and stage 4 finds no 411 at all. Both must end the
    // same way.
    resourcesInMemory({{"M1DS", 111, fixgen::Bytes{}}});
    setLevel(1);
    for (int16_t stage : {int16_t(1), int16_t(4)}) {
        // Cleared on each pass, so the count below covers one data set only.
        platform::headless::clearMessageBoxLog();
        TVR1DataSet d(stage, 1);
        EXPECT_EQ(d.numberCount(), 0);
        EXPECT_TRUE(d.letterCode.empty());
        EXPECT_FALSE(d.hasProblem());
        EXPECT_EQ(d.tableBase(), 1);
        EXPECT_EQ(d.currentProblem().op, ' ');
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(std::to_string(stage * 100 + 11)), std::string::npos) << shown[0];
    }
}

}  // namespace
