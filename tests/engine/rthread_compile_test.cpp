// Statement compiler: cell layouts, index lists, lexical rules, limits and
// compile errors.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/rthread.h"
#include "engine/rvar.h"
#include "engine/support/script_driver.h"

using scripttest::ScriptDriver;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// One expected cell for expectCells. For jump opcodes 10 and 11 the argument is a target cell
// number; for most others it is the position in t->indices where the statement's word list starts.
struct Cell {
    int32_t opcode;
    int32_t argument;  // kAny: not checked
};
constexpr int32_t kAny = 0x7FFFFFFF;

// Compares the whole compiled program with `want`. The function is void because the ASSERT_ macros
// return from the function they stand in, and the count is asserted first so that the loop reads
// only compiled cells.
void expectCells(YThread* t, const std::vector<Cell>& want) {
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->loaded);
    ASSERT_EQ(t->cellCount, static_cast<int32_t>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(t->cells[i].opcode, want[i].opcode) << "cell " << i;
        if (want[i].argument != kAny) {
            EXPECT_EQ(t->cells[i].argument, want[i].argument) << "cell " << i;
        }
    }
    // The slot after the last cell must hold opcode 0, because jumps may land there: in IfLayout
    // the false branch goes to 4 while the cells are 0 to 3.
    EXPECT_EQ(t->cells[t->cellCount].opcode, 0);
}

// Index lists hold heap table positions, so the word is read back as the variable's name. A
// position without a variable or a name gives "?".
std::string wordName(int16_t index) {
    YVariable* v = theHeap.at(index);
    return v && v->name() ? v->name() : "?";
}

// Names of the words of the list starting at `position`.
std::vector<std::string> listAt(YThread* t, int32_t position) {
    std::vector<std::string> out;
    // A negative entry ends a list; the indexCount check keeps the walk inside the array should
    // that entry be absent.
    for (int32_t p = position; p < t->indexCount && t->indices[p] >= 0; ++p) out.push_back(wordName(t->indices[p]));
    return out;
}

}  // namespace

TEST(RthreadCompileTest, IfLayout) {
    ScriptDriver d;
    YThread* t = d.run("if x\n[\nsay a\n]\n");
    // check condition, branchIfFalse past the endBlock, body, endBlock
    expectCells(t, {{12, kAny}, {10, 4}, {14, kAny}, {13, kAny}});
    // Positions 0 and 1 are taken before the first statement, so the first word list of a script
    // starts at 2.
    EXPECT_EQ(t->cells[0].argument, 2);
    EXPECT_EQ(listAt(t, 2), std::vector<std::string>{"x"});
}

// When the condition is false, the branch lands on cell 4, the endBlock, and runs on into the else
// body at 5. When it is true, the body at 2 is followed by the jump at 3 to cell 6, past the else
// body.
TEST(RthreadCompileTest, IfElseLayout) {
    ScriptDriver d;
    YThread* t = d.run("if x\n[\nsay a\n]\nelse\n[\nsay b\n]\n");
    // 12, 10, body, 11 (jump past the else body), 13, body
    expectCells(t, {{12, kAny}, {10, 4}, {14, kAny}, {11, 6}, {13, kAny}, {14, kAny}});
}

// The body's break (cell 3) jumps to 7, just past the loop, and its continue (cell 4) to the
// iteration cell 1. Neither goes to cell 0, which would start the count again.
TEST(RthreadCompileTest, ForLayoutWithBreakAndContinue) {
    ScriptDriver d;
    YThread* t = d.run("for i 1 3\n[\nbreak\ncontinue\nsay i\n]\n");
    // 8, 9, 10, body..., 11 back to the loop iteration
    expectCells(t, {{8, kAny}, {9, kAny}, {10, 7}, {11, 7}, {11, 1}, {14, kAny}, {11, 1}});
    // The start cell and the iteration cell read the same word list, so the counter and its bounds
    // are stored once.
    EXPECT_EQ(t->cells[0].argument, t->cells[1].argument);
    EXPECT_EQ(listAt(t, t->cells[0].argument), (std::vector<std::string>{"i", "1", "3"}));
}

// A break is compiled before the end of its loop is known, so its target is filled in later. The
// break at 6 must get 8, the end of the inner loop, and the one at 8 must get 10, the end of the
// outer.
TEST(RthreadCompileTest, NestedLoopsPatchInnermostFirst) {
    ScriptDriver d;
    YThread* t = d.run("for\n[\nfor\n[\nbreak\n]\nbreak\n]\n");
    // outer 0..2, inner 3..5, inner break 6, inner jump 7, outer break 8, outer jump 9
    expectCells(t, {{8, kAny}, {9, kAny}, {10, 10}, {8, kAny}, {9, kAny}, {10, 8}, {11, 8}, {11, 4},
                    {11, 10}, {11, 1}});
}

TEST(RthreadCompileTest, ProcedureLayoutAndName) {
    ScriptDriver d;
    YThread* t = d.run("say a\nprocedure p x y\n[\nsay x\n]\n");
    expectCells(t, {{14, kAny}, {7, kAny}, {14, kAny}, {15, kAny}});
    // Compiling the header gives the procedure's word its cell number as text with a plus sign:
    // "say a" is cell 0, the header cell 1, hence "+1".
    EXPECT_EQ(d.var("p"), "+1");
    EXPECT_EQ(listAt(t, t->cells[1].argument), (std::vector<std::string>{"p", "x", "y"}));
}

// The lists lie one after another, each closed by -1: a and b at 2 and 3 with the end at 4, then
// x, 5 and 6 from position 5, then foo and bar from 9.
TEST(RthreadCompileTest, IndexListsStartWithSystemAndReceiver) {
    ScriptDriver d;
    YThread* t = d.run("say a b\nx= 5 6\nfoo bar\n");
    ASSERT_TRUE(t->loaded);
    ASSERT_GE(t->indexCount, 2);
    EXPECT_EQ(t->indices[0], 0);
    EXPECT_EQ(t->indices[1], 1);
    expectCells(t, {{14, 2}, {18, kAny}, {21, kAny}});
    EXPECT_EQ(listAt(t, 2), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(listAt(t, t->cells[1].argument), (std::vector<std::string>{"x", "5", "6"}));
    EXPECT_EQ(listAt(t, t->cells[2].argument), (std::vector<std::string>{"foo", "bar"}));
    EXPECT_EQ(t->indices[t->indexCount - 1], -1);
}

// An expression is kept in the heap as one word under its own text, so both statements have
// separate lists whose entries name the same variable.
TEST(RthreadCompileTest, IdenticalExpressionsShareOneVariable) {
    ScriptDriver d;
    YThread* t = d.run("say a+1\nsay a+1\n");
    ASSERT_TRUE(t->loaded);
    EXPECT_EQ(t->indices[t->cells[0].argument], t->indices[t->cells[1].argument]);
}

// How the first word of a line decides the statement kind.
struct KindCase {
    const char* script;
    int32_t opcode;
};

class RthreadStatementKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(RthreadStatementKindTest, FirstWordDecides) {
    ScriptDriver d;
    YThread* t = d.run(GetParam().script);
    ASSERT_TRUE(t->loaded) << GetParam().script;
    ASSERT_GE(t->cellCount, 1);
    EXPECT_EQ(t->cells[0].opcode, GetParam().opcode) << GetParam().script;
}

// Opcode 14 is say, 18 an assignment, 21 a call by name at run time and 37 yield. The last case
// shows that "=&" compiles to the same opcode as a plain assignment.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RthreadStatementKindTest,
    ::testing::Values(KindCase{"say= 5\n", 18},       // keyword directly followed by "=": assignment
                      KindCase{"x =5\n", 21},         // blank before "=": run-time call named x
                      KindCase{"x= 5\n", 18},         // blank after "=" is allowed
                      KindCase{"elsewhere\n", 21},    // longer word starting with a keyword
                      KindCase{"say\n", 14},          // keyword followed by a control character
                      KindCase{"yield\x80x\n", 37},   // keyword followed by a byte of 0x80 or more
                      KindCase{"Say a\n", 21},        // keywords are case-sensitive
                      KindCase{"x=& y\n", 18}));

// runToEnd is not called, so the mode seen here was set while compiling, not by running the
// assignment's cell.
TEST(RthreadCompileTest, ReferenceAssignmentSetsModeAtCompileTime) {
    ScriptDriver d;
    d.run("r=& y\n");
    YVariable* r = theHeap.at(theHeap.find("r", 1));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mode(), kYReference);
}

TEST(RthreadCompileTest, CommentOnlyWhereAStatementBegins) {
    ScriptDriver d;
    YThread* t = d.run("; a comment\n   ; another\nsay a ; b\n");
    expectCells(t, {{14, 2}});
    EXPECT_EQ(listAt(t, 2), (std::vector<std::string>{"a", ";", "b"}));
}

TEST(RthreadCompileTest, CommentIsTheWholeBody) {
    ScriptDriver d;
    YThread* t = d.run("if 0\n; the body\nsay after\n");
    // the comment is the body: "say after" follows the endBlock
    expectCells(t, {{12, kAny}, {10, 3}, {13, kAny}, {14, kAny}});
}

TEST(RthreadCompileTest, BracketsOpenOnTheSameLineAndCloseOnlyAtStatementStart) {
    ScriptDriver d;
    YThread* t = d.run("if x\n[ say a ]\nsay b\n]\nsay c\n");
    // "[ say a ]" opens a block whose first statement has the words a and ];
    // the block ends at the "]" line, so "say c" follows the if.
    expectCells(t, {{12, kAny}, {10, 5}, {14, kAny}, {14, kAny}, {13, kAny}, {14, kAny}});
    EXPECT_EQ(listAt(t, t->cells[2].argument), (std::vector<std::string>{"a", "]"}));
}

TEST(RthreadCompileTest, OuterCloseBracketEndsCompilationSilently) {
    ScriptDriver d;
    YThread* t = d.run("say a\n]\nsay b\n");
    expectCells(t, {{14, kAny}});
    EXPECT_TRUE(ScriptDriver::alerts.empty());
}

// The elements are filled while the line compiles, which is why they can be read although no cell
// stands for the fill. They count from 1, and the quotes around 'x y' are gone when the element is
// read.
TEST(RthreadCompileTest, ArrayFillEmitsNoCell) {
    ScriptDriver d;
    YThread* t = d.run("a=[ 1 two 'x y'\nsay a\n");
    expectCells(t, {{14, kAny}});
    EXPECT_EQ(d.var("a.1"), "1");
    EXPECT_EQ(d.var("a.2"), "two");
    EXPECT_EQ(d.var("a.3"), "x y");
    YVariable* a = theHeap.at(theHeap.find("a", 1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->elementCount(), 3);
}

// The fill ends with the line, not at a bracket, so "]" stays part of the word it touches.
TEST(RthreadCompileTest, ArrayFillKeepsClosingBracketInLastWord) {
    ScriptDriver d;
    d.run("a=[1 2 3]\n");
    EXPECT_EQ(d.var("a.3"), "3]");
}

TEST(RthreadCompileTest, QuotesKeepBlanksAndNestOneLevel) {
    ScriptDriver d;
    YThread* t = d.run("say \"it's here\" 'say \"hi\"'\n");
    EXPECT_EQ(listAt(t, 2), (std::vector<std::string>{"\"it's here\"", "'say \"hi\"'"}));
}

TEST(RthreadCompileTest, HighBytesSplitWordsUnlessQuoted) {
    ScriptDriver d;
    // The literal is split after \xE7 because b is a hex digit and would be read as part of the
    // escape; the q further on is not one and needs no split.
    YThread* t = d.run("say a\xE7" "b 'p\xE7q'\n");
    EXPECT_EQ(listAt(t, 2), (std::vector<std::string>{"a", "b", "'p\xE7q'"}));
}

// writeFile is used here to control the line ends exactly. Scripts given to run compile as
// separate lines although they are written with "\n" alone.
TEST(RthreadCompileTest, LineFeedAloneIsABlank) {
    ScriptDriver d;
    d.writeFile("main.mps", "say a\nsay b\n");  // no CR: one line
    YThread* t = d.start("main.mps");
    expectCells(t, {{14, 2}});
    EXPECT_EQ(listAt(t, 2), (std::vector<std::string>{"a", "say", "b"}));
}

TEST(RthreadCompileTest, CrAloneEndsLines) {
    ScriptDriver d;
    d.writeFile("main.mps", "say a\rsay b\r");
    YThread* t = d.start("main.mps");
    expectCells(t, {{14, kAny}, {14, kAny}});
}

// The call is cell 0 and the header cell 1. The procedure's word is set during compilation, so it
// is ready before the earlier call runs.
TEST(RthreadCompileTest, ProcedureCalledBeforeItsDefinition) {
    ScriptDriver d;
    d.run("call p\nprocedure p\n[\nsay in\n]\n");
    EXPECT_EQ(d.var("p"), "+1");
}

// ---- limits ------------------------------------------------------------------

TEST(RthreadCompileTest, TooManyCellsIsRefused) {
    ScriptDriver d;
    std::string script;
    // Each line is one cell and two index entries, about 16000 entries in all, so the cell limit
    // is reached before the index limit.
    for (int i = 0; i < 8001; ++i) script += "say a\n";
    YThread* t = d.run(script);
    EXPECT_FALSE(t->loaded);
    ASSERT_EQ(ScriptDriver::alerts.size(), 1u);
    EXPECT_THAT(ScriptDriver::alerts[0], StartsWith("8001: say a"));
}

TEST(RthreadCompileTest, EightThousandCellsFit) {
    ScriptDriver d;
    std::string script;
    for (int i = 0; i < 8000; ++i) script += "say a\n";
    YThread* t = d.run(script);
    EXPECT_TRUE(t->loaded);
    EXPECT_EQ(t->cellCount, 8000);
}

TEST(RthreadCompileTest, TooManyIndicesIsRefused) {
    ScriptDriver d;
    std::string line = "say";
    for (int i = 0; i < 20; ++i) line += " w";
    line += "\n";  // 21 indices per statement
    std::string script;
    for (int i = 0; i < 1000; ++i) script += line;
    YThread* t = d.run(script);
    EXPECT_FALSE(t->loaded);
    ASSERT_EQ(ScriptDriver::alerts.size(), 1u);
    EXPECT_THAT(ScriptDriver::alerts[0], StartsWith("953: say"));
}

TEST(RthreadCompileTest, NestingDepthIsBounded) {
    // Every keyword statement takes a block-stack entry while it compiles,
    // the innermost one included.
    for (int depth : {2046, 2047}) {
        ScriptDriver d;
        std::string script;
        for (int i = 0; i < depth; ++i) script += "if 1\n";
        script += "say deep\n";
        YThread* t = d.run(script);
        // With 2046 ifs the innermost say is entry 2047 and still fits. One more if makes it entry
        // 2048, which is refused and reported at its own line, 2048.
        if (depth == 2046) {
            EXPECT_TRUE(t->loaded) << depth;
            EXPECT_TRUE(ScriptDriver::alerts.empty());
        } else {
            EXPECT_FALSE(t->loaded) << depth;
            ASSERT_EQ(ScriptDriver::alerts.size(), 1u);
            EXPECT_THAT(ScriptDriver::alerts[0], StartsWith("2048: say deep"));
        }
    }
}

TEST(RthreadCompileTest, DeepBracketsAreRefusedWithoutCrashing) {
    ScriptDriver d;
    YThread* t = d.run(std::string(20000, '[') + "\nsay a\n");
    EXPECT_FALSE(t->loaded);
    // One box only: the error is not shown again for each open bracket on the way out.
    EXPECT_EQ(ScriptDriver::alerts.size(), 1u);
}

// ---- compile errors ---------------------------------------------------------------

struct ErrorCase {
    const char* script;
    // The box starts with the line number of the failing statement, blank lines counted, then its
    // text.
    const char* box;  // start of the compile-error box
};

class RthreadCompileErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RthreadCompileErrorTest, ReportsTheStatementLine) {
    ScriptDriver d;
    YThread* t = d.run(GetParam().script);
    EXPECT_FALSE(t->loaded);
    ASSERT_FALSE(ScriptDriver::alerts.empty());
    // The last box is checked because an unclosed quote shows a box of its own before the compile
    // error.
    EXPECT_THAT(ScriptDriver::alerts.back(), StartsWith(GetParam().box));
    // A script that fails to compile leaves no cell array behind, not even for the statements
    // before the error.
    EXPECT_EQ(t->cells, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, RthreadCompileErrorTest,
    ::testing::Values(ErrorCase{"say a\nsay b\nx= (a\n", "3: x= (a"},
                      ErrorCase{"say a\n\n\nsay a++b\n", "4: say a++b"},
                      ErrorCase{"if (a\n[\nsay x\n]\n", "1: if (a"},      // error before the body
                      ErrorCase{"if 1\n[\nsay x\nsay (b\n]\n", "4: say (b"}, // error inside the body
                      ErrorCase{"a=[ x 'y\n", "1: a=[ x 'y"},
                      ErrorCase{"say ok\nsay 'open\n", "2: say 'open"}));

TEST(RthreadCompileTest, UnclosedQuoteShowsItsOwnBoxFirst) {
    ScriptDriver d;
    d.run("say 'open\n");
    ASSERT_EQ(ScriptDriver::alerts.size(), 2u);
    EXPECT_THAT(ScriptDriver::alerts[0], StartsWith("Unquote"));
    EXPECT_THAT(ScriptDriver::alerts[0], HasSubstr("'open"));
    EXPECT_THAT(ScriptDriver::alerts[1], StartsWith("1: say 'open"));
}

TEST(RthreadCompileTest, WordOf128CharactersIsAnError) {
    ScriptDriver d;
    YThread* t = d.run("say " + std::string(128, 'w') + "\n");
    EXPECT_FALSE(t->loaded);
    // 127 characters is the longest word accepted.
    YThread* ok = d.run("say " + std::string(127, 'w') + "\n");
    EXPECT_TRUE(ok->loaded);
}

TEST(RthreadCompileTest, CompileErrorStopsAtTheStatement) {
    ScriptDriver d;
    YThread* t = d.run("x= (a\ny= 1\n");
    EXPECT_FALSE(t->loaded);
    // Compiling a line enters its words in the heap, so a missing y proves that the second line
    // was not reached.
    EXPECT_EQ(theHeap.find("y", 1), -1);  // the line after the error is not compiled
}
