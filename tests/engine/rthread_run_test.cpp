// Interpreter: scripts run through the driver with exact "debug.say" output.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/rthread.h"
#include "engine/rvar.h"
#include "engine/support/script_driver.h"
#include "engine/support/test_object.h"

using scripttest::ScriptDriver;

namespace {

// Runs small scripts through the interpreter and compares what they say, trace or leave behind
// with exact expected values. Table entries pair a script with its output, and one fixture runs
// the say table twice, stepped cell by cell and in run-on mode, so both ways of executing must
// agree. Separate tests then drive single turns by hand to pin down where a turn ends, how pauses
// count ticks, how loop rows are released and what the debug boxes contain. The driver supplies
// the clock, the captured output and the alert answers. Alerts and answers are static members of
// the driver, so they are reached through the class and not through one instance.
struct SayCase {
    const char* name;
    const char* script;
    const char* said;  // lines joined by "|"
};

class RthreadSayTest : public ::testing::TestWithParam<SayCase> {};

// The stepped half of the pair. It also demands that no alert appeared, which covers the entries
// with a failing expression: 'a'-1 has to read as its own source text without a box.
TEST_P(RthreadSayTest, RunsToTheExpectedOutput) {
    ScriptDriver d;
    YThread* t = d.run(GetParam().script);
    ASSERT_TRUE(t->loaded) << GetParam().script;
    // The limit keeps a script that never reaches its end from hanging the test; the comparison
    // below then fails instead.
    d.runToEnd(20000);
    EXPECT_EQ(d.sayText(), GetParam().said) << GetParam().script;
    EXPECT_TRUE(ScriptDriver::alerts.empty());
}

// Each entry must give the same output stepped and run on, so a script here must not depend on how
// many cells a turn executes. Some expected values are rules of the language that surprise:
// operators go strictly left to right, so 2*3^2 is (2*3)^2 = 36; an empty text counts as true
// while 0.5 does not; a loop with only a start counts down through 0, so "for i 5" makes six
// passes; and a counter keeps the value after the last pass, so 1 to 2 leaves 3.
const SayCase kSayCases[] = {
    {"Arithmetic", "a= 2\nb= a*3+1\nsay b (b+1)/2 7%3 2*3^2\n", "7 4 1 36"},
    {"Conversions", "say 007 1.50 7/2 6/3 -5\n", "007 1.50 3.5 2 -5"},
    {"NumberTexts", "x= 007\ny= x+1\nsay x y\n", "007 8"},
    {"Quotes", "say 'hello world' \"it's\"\n", "hello world it's"},
    {"Concatenation", "a= 'ab'+'cd'\nsay a ~a 'b'@'abc'\n", "abcd 4 2"},
    {"CommentsOnlyAtStatementStart", "; not said\nsay a ; b\n", "a ; b"},
    {"KeywordNeedsABlank", "say= 5\nsay say\nelsewhere\n", "5"},
    {"UndefinedNamesReadAsThemselves", "say hello there\n", "hello there"},
    {"CountedLoop", "for i 1 3\n[\nsay i\n]\n", "1|2|3"},
    {"CountedLoopWithStep", "for i 1 4 2\n[\nsay i\n]\n", "1|3"},
    {"CountedLoopOnePass", "for i 2 2\n[\nsay i\n]\n", "2"},
    {"CountedLoopFromStartOnly", "for i 5\n[\nsay i\n]\n", "5|4|3|2|1|0"},
    {"FallingLoopNeedsNegativeStep", "for i 3 1 -1\n[\nsay i\n]\n", "3|2|1"},
    {"WhileLoop", "n= 3\nfor n\n[\nsay n\nn= n-1\n]\nsay end\n", "3|2|1|end"},
    {"EndlessLoopWithBreak", "n= 0\nfor\n[\nn= n+1\nif n>3\nbreak\nsay n\n]\nsay done\n", "1|2|3|done"},
    {"Continue", "for i 1 5\n[\nif i%2\ncontinue\nsay i\n]\n", "2|4"},
    {"NestedLoopsBreakInner", "for i 1 2\n[\nfor j 1 3\n[\nif j=2\nbreak\nsay i j\n]\n]\n", "1 1|2 1"},
    {"BreakFromAnElseAtTheLoopEnd", "for i 1 5\n[\nif i<3\n[\nsay i\n]\nelse\n[\nbreak\n]\n]\nsay end\n", "1|2|end"},
    {"LoopsAfterAnInnerBreakStartAfresh",
     "for i 1 2\n[\nfor j 1 9\n[\nif j=2\n[\nbreak\n]\n]\nfor k 1 2\n[\nsay i k\n]\n]\n", "1 1|1 2|2 1|2 2"},
    {"ContinueFromAnIfBeforeAnElse", "for i 1 4\n[\nif i%2\n[\ncontinue\n]\nelse\n[\nsay i\n]\n]\n", "2|4"},
    {"EmptyBlocksAndBranches", "if 1\n[\n]\nelse\n[\n]\nif 0\n[\n]\nfor i 1 2\n[\n[\n]\n]\nsay i\n", "3"},
    {"WhileLoopEndingInAnIf", "n= 3\nfor n\n[\nn= n-1\nif n\n[\nsay n\n]\n]\nsay end\n", "2|1|end"},
    {"QuotedTextsAssignedAndCompared",
     "st= 'idle'\nfor i 1 4\n[\nif st='idle'\n[\nst= 'run'\n]\nelse\n[\nif 'run'=st\n[\nst= 'stop'\n]\n"
     "else\n[\nst= 'idle'\n]\n]\nsay st (st<'s') (st#'run') ('p'>st)\n]\n",
     "run 1 0 0|stop 0 1 0|idle 1 1 1|run 1 0 0"},
    {"QuotedTextAgainstNumbersAndQuotes", "a= 007\nb= '0'\nc= ''\nsay (a='007') (b='0') (c='') (c<'a')\n", "1 1 1 1"},
    {"Procedure", "call p 1 'two'\nsay end\nprocedure p x y\n[\nsay x y\n]\n", "1 two|end"},
    {"ParametersAreGlobal", "call p 5\nsay x\nprocedure p x\n[\nx= x+1\n]\n", "6"},
    {"RecursiveProcedure",
     "n= 4\nr= 1\ncall f\nsay r\nprocedure f\n[\nif n\n[\nr= r*n\nn= n-1\ncall f\n]\n]\n", "24"},
    {"ProcedureSkippedInOrdinaryFlow", "say a\nprocedure p\n[\nsay never\n]\nsay b\n", "a|b"},
    {"CallThroughAVariable", "q= 'p'\ncall q\nprocedure p\n[\nsay via\n]\n", "via"},
    {"IfElse", "a= 0\nif a\n[\nsay yes\n]\nelse\n[\nsay no\n]\nif a+1\nsay one\n", "no|one"},
    {"ElseIfFirstBranch", "a= 1\nb= 1\nif a\n[\nsay A\n]\nelse\nif b\n[\nsay B\n]\nelse\n[\nsay C\n]\nsay end\n",
     "A|end"},
    {"ElseIfSecondBranch", "a= 0\nb= 1\nif a\n[\nsay A\n]\nelse\nif b\n[\nsay B\n]\nelse\n[\nsay C\n]\nsay end\n",
     "B|end"},
    {"ElseIfLastElse", "a= 0\nb= 0\nif a\n[\nsay A\n]\nelse\nif b\n[\nsay B\n]\nelse\n[\nsay C\n]\nsay end\n",
     "C|end"},
    {"ElseIfChainInALoop",
     "for i 1 4\n[\nif i=1\nsay one\nelse\nif i=2\nsay two\nelse\nif i=3\n[\nsay three\n]\nelse\nsay other\n]\n",
     "one|two|three|other"},
    {"Conditions", "if ''\nsay empty\nif 0.5\nsay half\nif -1\nsay minus\n", "empty|minus"},
    {"Arrays", "a=[ x y z\ni= 2\nsay a.1 a.i a.3\n", "x y z"},
    {"ElementTarget", "i= 2\na.i= hello\nsay a.2\n", "hello"},
    {"ArrayFillContinues", "a=[ 1 2\na=[ 3\nsay a.3\n", "3"},
    {"Substrings", "s= abcdef\nsay s|3 s|2|3 s||2\n", "cdef bcd ef"},
    {"DropVariable", "a= 1\ndrop a\nsay a\n", "a"},
    {"DropVarByValue", "a= 1\nb= 'a'\ndrop var b\nsay a b\n", "a a"},
    {"DropElements", "a=[ 1 2 3\ndrop [ a\nsay a.1 a.3\n", "a.1 a.3"},
    {"Yield", "yield run\nsay a\nyield 00\nsay b\n", "a|b"},
    {"DebugUnknownWordChangesNothing", "debug maybe\nsay a\n", "a"},
    {"SystemIsConstant", "SYSTEM= mac\nsay SYSTEM\n", "WIN"},
    {"FailingExpressionReadsAsItsSource", "say 'a'-1 ok\n", "'a'-1 ok"},
    {"ErrorClearedAfterTheStatement", "say 'a'-1\nsay 'b'\n", "'a'-1|b"},
};

// The same scripts in run-on mode (loops then take their back edge, loop
// iteration and branch in one step).
TEST_P(RthreadSayTest, RunsOnToTheSameOutput) {
    ScriptDriver d;
    // The added first line says nothing itself, so the expected text stays the same. The entry
    // named Yield later switches back with "yield 00", and so covers the change of mode in the
    // middle of a script.
    YThread* t = d.run(std::string("yield fast\n") + GetParam().script);
    ASSERT_TRUE(t->loaded) << GetParam().script;
    d.runToEnd(20000);
    EXPECT_EQ(d.sayText(), GetParam().said) << GetParam().script;
}

// The name field becomes part of the test name, so it must be unique in the table and free of
// blanks and punctuation, or googletest rejects it.
INSTANTIATE_TEST_SUITE_P(Scripts, RthreadSayTest, ::testing::ValuesIn(kSayCases),
                         [](const ::testing::TestParamInfo<SayCase>& info) { return info.param.name; });

}  // namespace

// Without a yield line a thread is in the stepping mode, where each say takes a turn of its own.
// The other tests that count turns by hand rely on this.
TEST(RthreadRunTest, StatusZeroAdvancesOneCellPerTurn) {
    ScriptDriver d;
    d.run("say a\nsay b\nsay c\n");
    d.turn();
    EXPECT_EQ(d.sayText(), "a");
    d.turn();
    EXPECT_EQ(d.sayText(), "a|b");
    d.turn();
    EXPECT_EQ(d.sayText(), "a|b|c");
}

// The first turn executes everything up to and including "yield 00", hence both a and b. That
// two-character word also ends the run-on mode: the second turn says c alone, although d follows
// directly.
TEST(RthreadRunTest, RunOnModeRunsUntilATwoCharacterYield) {
    ScriptDriver d;
    d.run("yield fast\nsay a\nsay b\nyield 00\nsay c\nsay d\n");
    d.turn();
    EXPECT_EQ(d.sayText(), "a|b");
    d.turn();
    EXPECT_EQ(d.sayText(), "a|b|c");
}

TEST(RthreadRunTest, EndOfProgramEndsARunOnTurn) {
    ScriptDriver d;
    YThread* t = d.run("yield fast\nsay a\n");
    d.turn();  // must return: the end cell ends the turn also without synchronous events
    EXPECT_EQ(d.sayText(), "a");
    EXPECT_EQ(t->status, kStatusTurnOver);
    EXPECT_EQ(t->pc, t->cellCount);
    d.turn();
    // A further turn at the end must leave pc on the end cell and not move it past the program.
    EXPECT_EQ(t->pc, t->cellCount);
}

// The limit skips a word that does not fit but does not end the line. Two words and a blank make
// 201 characters; a third would need 302 and is left out, while " end" brings the line to only 205
// and is still added.
TEST(RthreadRunTest, SayJoinsAtMost255Characters) {
    ScriptDriver d;
    std::string w(100, 'x');
    d.run("say '" + w + "' '" + w + "' '" + w + "' end\n");
    d.runToEnd();
    std::vector<std::string> lines = d.sayLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], w + " " + w + " end");
}

// With no step given the counter rises even though the target lies below the start. The passes for
// 3 to 32767 number 32767-3+1 = 32765, and the next increment turns the 16-bit counter into
// -32768, which is below the target 1.
TEST(RthreadRunTest, CountedLoopWithoutStepCountsUpAndWrapsAt16Bits) {
    ScriptDriver d;
    d.run("yield fast\nn= 0\nfor i 3 1\n[\nn= n+1\n]\nsay n i\n");
    d.runToEnd();
    // falling direction with a rising step: 3 .. 32767, ends when the counter wraps
    EXPECT_EQ(d.sayText(), "32765 -32768");
}

// Every call of p leaves a loop over j unfinished. The 200 calls outnumber the 128 loop rows, so
// rows that were not released would run out before k is done. A loopTop of -1 means that no row is
// in use.
TEST(RthreadRunTest, LoopRowsLeftByAReturnAreReleased) {
    ScriptDriver d;
    // A definition nested in a procedure body is taken for a call entry: its
    // return leaves p from inside p's counted loop.
    d.run("yield fast\nfor k 1 200\n[\ncall p\n]\nsay k\nprocedure p\n[\nfor j 1 3\n[\nprocedure inner\n[\nyield "
          "fast\n]\n]\n]\n");
    d.runToEnd();
    EXPECT_EQ(d.sayText(), "201");  // the counter has taken its next value when the loop ends
    EXPECT_EQ(d.thread()->loopTop, -1);
}

// No brackets are used, so the body of each loop is the next for line and all 130 are nested. The
// program must still load, since the refusal comes while it runs. Only the last line is checked:
// the statement after the nest has to be reached, whatever the refused loops did inside.
TEST(RthreadRunTest, MoreThan128NestedCountedLoopsAreRefused) {
    ScriptDriver d;
    std::string script = "yield fast\n";
    for (int i = 0; i < 130; ++i) script += "for i" + std::to_string(i) + " 1 1\n";
    script += "say in\nsay out\n";
    YThread* t = d.run(script);
    ASSERT_TRUE(t->loaded);
    d.runToEnd();
    EXPECT_LE(t->loopTop, kLoopRows - 1);
    EXPECT_EQ(d.sayLines().back(), "out");
}

TEST(RthreadRunTest, DebugTracesAndCancelStopsTracing) {
    ScriptDriver d;
    // Answers are used up in order, one for each box. The 2 given to the third box is Cancel,
    // which turns tracing off, so "say b" runs without a fourth box.
    ScriptDriver::alertAnswers = {1, 1, 2};
    d.run("debug on\nsay a\nx= 1\nsay b\n");
    d.runToEnd();
    ASSERT_EQ(ScriptDriver::alerts.size(), 3u);
    EXPECT_EQ(ScriptDriver::alerts[0], "debug\ron\r\rmain.mps");
    EXPECT_EQ(ScriptDriver::alerts[1], "say\ra: a  ");
    EXPECT_EQ(ScriptDriver::alerts[2], "assignment\rx=1: x was [x] now [1]");
    EXPECT_EQ(d.thread()->tracing, 0);
}

// Any beginning of "on" or "off" is accepted, and the single letter o, which begins both, counts
// as on. A longer word such as onx matches neither and leaves tracing off.
TEST(RthreadRunTest, DebugWordsByPrefix) {
    struct Case {
        const char* word;
        int tracing;
    };
    for (Case c : {Case{"o", 1}, Case{"on", 1}, Case{"of", 0}, Case{"off", 0}, Case{"onx", 0}, Case{"x", 0}}) {
        ScriptDriver d;
        d.run(std::string("debug ") + c.word + "\n");
        d.turn();
        EXPECT_EQ(d.thread()->tracing, c.tracing) << c.word;
    }
}

// A name with a folder separator is refused, be it a slash or a backslash; the doubled backslash
// reaches the script as one. A refusal does not stop the script, so "done" must still be said.
TEST(RthreadRunTest, DropFileDeletesOnlyPlainNames) {
    ScriptDriver d;
    d.writeFile("victim.txt", "x");
    mkdir((d.folder() + "/sub").c_str(), 0755);
    d.writeFile("sub/keep.txt", "x");
    d.run("drop file victim.txt\ndrop file 'sub/keep.txt'\ndrop file '..\\x'\nsay done\n");
    d.runToEnd();
    EXPECT_EQ(d.sayText(), "done");
    EXPECT_FALSE(d.fileExists("victim.txt"));
    EXPECT_TRUE(d.fileExists("sub/keep.txt"));
}

TEST(RthreadRunTest, DropFileRefusalIsTraced) {
    ScriptDriver d;
    d.run("debug on\ndrop file 'a/b'\n");
    d.runToEnd();
    // The first box belongs to "debug on" itself, so the refusal is the second.
    ASSERT_EQ(ScriptDriver::alerts.size(), 2u);
    EXPECT_THAT(ScriptDriver::alerts[1], ::testing::HasSubstr("refused"));
}

// An unknown command passes the compiler and is looked up only when its cell runs. Untraced it
// stays silent; the trace table below shows the box that appears for it under debug.
TEST(RthreadRunTest, RunTimeCallOfUnknownCommandDoesNothing) {
    ScriptDriver d;
    d.run("NoSuchCommand a b\nsay after\n");
    d.runToEnd();
    EXPECT_EQ(d.sayText(), "after");
    EXPECT_TRUE(ScriptDriver::alerts.empty());
}

TEST(RthreadRunTest, PauseWaitsItsTicks) {
    ScriptDriver d;
    d.setTurnStepMs(17);  // one tick per turn, a little more
    d.run("say a\npause 0.5\nsay b\n");
    d.turn();
    d.turn();  // pause
    // Measured after the turn that executed the pause, so only the waiting counts. At 60 ticks a
    // second half a second is 30 ticks, and 17 ms a turn is 1.02 ticks; the upper bound of 33
    // leaves room for the overshoot of such steps.
    uint32_t start = ScriptDriver::ticks();
    int turns = 0;
    while (d.sayLines().size() < 2 && turns < 200) {
        d.turn();
        ++turns;
    }
    uint32_t end = ScriptDriver::ticks();
    EXPECT_EQ(d.sayText(), "a|b");
    EXPECT_GE(end - start, 30u);
    EXPECT_LE(end - start, 33u);
}

// The clock starts 16 ticks before the 32-bit wrap, as one tick is 50/3 ms. A turn of 500 ms is 30
// ticks, so the one-second pause of 60 ticks must still hold on the second turn and be over within
// the next two.
TEST(RthreadRunTest, PauseDeadlineComparesAcrossTheTickWrap) {
    ScriptDriver d;
    // the tick count is just below 2^32: the deadline wraps past zero
    ScriptDriver::setNowMs((0xFFFFFFF0ull * 50) / 3);
    d.setTurnStepMs(500);
    d.run("pause 1\nsay b\n");
    d.turn();
    EXPECT_EQ(d.sayText(), "");
    d.turn();
    EXPECT_EQ(d.sayText(), "");
    d.turns(2);
    EXPECT_EQ(d.sayText(), "b");
}

// Trace boxes: trace name, CR, detail text.
struct TraceCase {
    const char* script;  // run after "debug on"
    // Boxes after the one for "debug on", in order, compared exactly, including the two blanks
    // that follow each said word.
    std::vector<std::string> boxes;
};

class RthreadTraceTest : public ::testing::TestWithParam<TraceCase> {};

TEST_P(RthreadTraceTest, ShowsNameAndDetail) {
    ScriptDriver d;
    d.run(std::string("debug on\n") + GetParam().script);
    d.runToEnd(200);
    // Must stop the test when there is no box at all, because the next line skips the first
    // element and would start beyond the end of an empty list.
    ASSERT_GE(ScriptDriver::alerts.size(), 1u);
    std::vector<std::string> shown(ScriptDriver::alerts.begin() + 1, ScriptDriver::alerts.end());
    EXPECT_EQ(shown, GetParam().boxes) << GetParam().script;
}

// Cell numbers in the expected boxes count the leading "debug on" line, so changing that prefix
// shifts them. A loop of one pass shows two iteration boxes, the second being the check that finds
// i=2 beyond the target 1.
INSTANTIATE_TEST_SUITE_P(
    Traces, RthreadTraceTest,
    ::testing::Values(
        TraceCase{"say a 'b'\n", {"say\ra: a  'b': b  "}},
        TraceCase{"x= 5\n", {"assignment\rx=5: x was [x] now [5]"}},
        TraceCase{"suspend\nresume\n", {"suspend\rsuspended", "resume\rresumed"}},
        TraceCase{"pause 0\n", {"pause\r0 seconds"}},
        TraceCase{"yield go\n", {"yield\rgo"}},
        TraceCase{"NoCmd a\n", {"run-time call\rNoCmd is undefined"}},
        TraceCase{"set nothing v 1\n", {"set\rnothing is not a trinket"}},
        TraceCase{"idle 5 p\nprocedure p\n[\n]\n", {"idle\rp (pc=3) on 5 [5] idle seconds"}},
        TraceCase{"call p 7\nprocedure p x\n[\n]\n",
                  {"call\rprocedure p=2", "procedure header\rArgs: x <- 7 [7] ", "return from procedure\rat pc = 2"}},
        TraceCase{"if 0\nsay x\nsay y\n",
                  {"check condition\rcondition [0] is false", "jumping\rto say ", "say\ry: y  "}},
        TraceCase{"for i 1 1\n;\n", {"for\rcounter i: from 1 to 1 by 1", "loop iteration\rcounter i=1 target=1",
                                     "loop iteration\rcounter i=2 target=1"}},
        TraceCase{"t= TestThing\nplay t poke 1\n",
                  {"assignment\rt=TestThing: t was [t] now [\xA5]", "play\rmethod \"poke\" for [t]"}}));

TEST(RthreadRunTest, ABoundedRunOnStopsAtLoopStepsAndGoesOnWhereItStopped) {
    // A counted loop of assignments (the cycle of its closing jump), a loop
    // with an if, and an endless loop ended by a break: each run of cells
    // stops at a loop step, and the runs together give the unbounded result.
    const std::string script =
        "yield fast\ns= 0\nfor i 1 3000\n[\ns= s+i\n]\nc= 0\nfor j 1 500\n[\nif j%3\n[\nc= c+1\n]\n]\n"
        "n= 0\nfor\n[\nn= n+1\nif n>700\nbreak\n]\nsay s c n\n";
    ScriptDriver d;
    YThread* t = d.run(script);
    ASSERT_TRUE(t->loaded);
    // The limit is static and shared by all threads, so it is put back after the loop. The
    // assertion that can leave the test early stands before the change.
    const int64_t saved = YThread::runOnLimit;
    YThread::runOnLimit = 100;
    int runs = 0;
    while (t->pc < t->cellCount && runs < 100000) {
        // A result of 0 means the fast run executed nothing at this cell, so an ordinary step has
        // to move the thread on; without it the loop would stay at the same pc until the cap on
        // runs.
        if (t->runPlainCells() == 0) t->step(nullptr);
        ++runs;
    }
    YThread::runOnLimit = saved;
    // Shows that the limit really cut the work into pieces, since an unbounded run would need far
    // fewer.
    EXPECT_GT(runs, 50);
    // The sum of 1 to 3000 is 3000*3001/2 = 4501500; of 500 values 166 are multiples of 3, leaving
    // 334; and n breaks out at the first value above 700. A pass lost or repeated at a stop would
    // change one of them.
    EXPECT_EQ(d.sayText(), "4501500 334 701");
}
