// Expressions: byte code, precedence, operators, error codes and "$".
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/qxscriptable.h"
#include "engine/rvar.h"
#include "engine/support/heap_fixture.h"

namespace {

// Checks how expression words become byte code and what that code evaluates to. A word goes
// through compile, which returns a variable, and eval then reads that variable as text and assigns
// it to result_ to learn the value type. Compiled code, terms and scriptError are shared state, so
// a result must be read before the next word is compiled. The tests cover the code layout, the
// operators, the error codes, run-time compilation with "$", object operands and the size limits.
class Thing : public QXScriptableObject {
 public:
  QXScriptableObject* clone() override { return nullptr; }
  void declareMembers() override {}
};

// When compiling fails nothing is assigned, so text is empty and valueType is -1, which no case
// expects.
struct Outcome {
  std::string text;
  int error;      // error after compiling, else after evaluating
  int valueType;  // of a variable given the expression's text
};

class RvarExprTest : public scripttest::HeapFixture {
 protected:
  static void set(const char* name, const char* value) { var(name)->setText(value, -1); }

  // The word as a statement argument: compiled, then read as text.
  static YVariable* compile(const char* word) {
    // The check after compiling sees only this global, so a code left by an earlier word could
    // pass for a failure of this one.
    scriptError = 0;
    int32_t n = static_cast<int32_t>(std::strlen(word));
    theHeap.compileExpression(word, n);
    if (scriptError) return nullptr;
    // Code starting with 's' holds an operator, so the whole word becomes an expression variable:
    // "a-b" compiles to "s-tt". A single term such as "a" compiles to "t" and yields the term's
    // own variable.
    if (YHeap::compiledCode()[0] == 's') return theHeap.at(theHeap.intern(word, n, kYExpression));
    return theHeap.at(YHeap::compiledTerm(0));
  }
  static Outcome eval(const char* word) {
    YVariable* v = compile(word);
    if (!v) return {"", scriptError, -1};
    int32_t n;
    const char* t = v->text(&n);
    // Text and error are taken before result_ is assigned, so nothing that assignment does can
    // change what is reported.
    Outcome o{std::string(t, static_cast<size_t>(n)), scriptError, 0};
    YVariable* target = var("result_");
    target->setTextOf(v);
    o.valueType = target->valueType();
    clearPendingScriptError();
    return o;
  }
};

// In the code 's' introduces an operator, 't' stands for a term and 'z' for a missing left
// operand. "a-b+c" is (a-b)+c: "s+", then "t" for c, then "s-tt" for a-b. "-5" gives "s-tz", which
// is 0-5.
TEST_F(RvarExprTest, CodeIsWrittenOperatorFirstRightBeforeLeft) {
  struct Case {
    const char* word;
    const char* code;
    int terms;
  } cases[] = {
      {"a-b", "s-tt", 2},        {"a-b+c", "s+ts-tt", 3}, {"-5", "s-tz", 1},   {"~a", "s~t", 1},
      {"a*b+c", "s+ts*tt", 3},   {"(a+b)*c", "s*ts+tt", 3}, {"a", "t", 1},      {"'a+b'", "t", 1},
      {"`a+1", "s+ts`t", 2},
  };
  for (const Case& c : cases) {
    scriptError = 0;
    theHeap.compileExpression(c.word, static_cast<int32_t>(std::strlen(c.word)));
    EXPECT_EQ(scriptError, 0) << c.word;
    EXPECT_STREQ(YHeap::compiledCode(), c.code) << c.word;
    EXPECT_EQ(YHeap::compiledTermCount(), c.terms) << c.word;
  }
  // Terms are numbered in source order although the code lists the right operand first: a is term
  // 0 and b is term 1.
  theHeap.compileExpression("a-b", 3);
  EXPECT_EQ(YHeap::compiledTerm(0), theHeap.find("a", 1));
  EXPECT_EQ(YHeap::compiledTerm(1), theHeap.find("b", 1));
}

// Comparisons group with + and -, while ^ groups with *, / and the like, and equals run left to
// right. So "a=b+c" is (1=1)+5 = 6 and "2*3^2" is 6^2 = 36, but "-8^2" is 0-(8^2) = -64. A
// backquote makes its term text: "10<9" compares numbers and gives 0, "`10<`9" compares texts and
// gives 1.
TEST_F(RvarExprTest, OperatorsAndPrecedence) {
  set("a", "1");
  set("b", "1");
  set("c", "5");
  set("hello", "hello");
  struct Case {
    const char* word;
    const char* text;
    // The type follows from the result's text, not from the operands: 1.5+1.5 gives "3", an
    // integer.
    int valueType;
  } cases[] = {
      {"a=b+c", "6", kYInteger},          // (a=b)+c
      {"2*3^2", "36", kYInteger},         // (2*3)^2
      {"2^3*2", "16", kYInteger},
      {"7%3", "1", kYInteger},
      {"7/2", "3.5", kYDouble},
      {"6/3", "2", kYInteger},
      {"-5", "-5", kYInteger},
      {"-8^2", "-64", kYInteger},
      {"(0-7)%3", "-1", kYInteger},
      {"7%(0-3)", "1", kYInteger},
      {"7\\2", "3", kYInteger},
      {"(0-7)\\2", "-3", kYInteger},
      {"(0-8)^2", "64", kYInteger},
      {"'ab'+'cd'", "abcd", kYText},
      {"'5'+1", "6", kYInteger},
      {"`5+1", "51", kYInteger},
      {"'abc'<'abd'", "1", kYInteger},
      {"'abc'='ABC'", "0", kYInteger},
      {"'ab'#'abc'", "1", kYInteger},
      {"10<9", "0", kYInteger},
      {"`10<`9", "1", kYInteger},
      {"'b'@'abc'", "2", kYInteger},
      {"'x'@'abc'", "0", kYInteger},
      {"''@'abc'", "1", kYInteger},
      {"~'hello'", "5", kYInteger},
      {"~hello", "5", kYInteger},
      {"3!4", "0", kYInteger},
      {"3>2", "1", kYInteger},
      {"3#3", "0", kYInteger},
      {"1.5+1.5", "3", kYInteger},
      {"0.1+0.2", "0.3", kYDouble},
      {"1000000*1000000", "1000000000000", kYDouble},
      {"a+", "1", kYInteger},        // trailing operator reads as the term
      {"a*-b", "0", kYInteger},      // a-b
      {"*5", "0", kYInteger},        // missing left operand is 0
      {"2000000000+1", "2000000001", kYDouble},
      {"0-1500000000", "-1500000000", kYDouble},  // 11 characters stay a double
  };
  for (const auto& c : cases) {
    Outcome o = eval(c.word);
    // A failing expression reads as its own source, so for "-5" the text alone could not show that
    // anything was evaluated.
    EXPECT_EQ(o.error, 0) << c.word;
    EXPECT_EQ(o.text, c.text) << c.word;
    EXPECT_EQ(o.valueType, c.valueType) << c.word;
  }
}

// Code 1 covers unbalanced or empty parentheses and open quotes, 2 a word of bad length, 3
// misplaced operators, and 7 text where a number is needed. In "x/2" the variable x was never set
// and reads as its own name, hence 7.
TEST_F(RvarExprTest, ErrorCodes) {
  std::string long128(128, 'a');
  // 125 letters and "+1" make 127 characters, the longest word accepted here; long128 is one more
  // and fails.
  std::string ok127 = std::string(125, 'a') + "+1";
  struct Case {
    std::string word;
    int error;
  } cases[] = {
      {"(a+b", 1},     {"a+b)", 1},      {"a+(b", 1},      {"'abc", 1},       {"a+\"b", 1},
      {long128, 2},    {"a++b", 3},      {"a**b", 3},      {"7\\0.5", 4},     {"7%0.5", 4},
      {"1/0", 5},      {"1/0.00001", 5}, {"(0-8)^0.5", 5}, {"'a'-1", 7},      {"'a'*2", 7},
      {"x/2", 7},      {"'a'^2", 7},     {"'a'\\2", 7},    {"'a'%2", 7},      {"a~b", 3},
      {"()", 1},       {"a+()", 1},      {"~~a", 3},
  };
  for (const auto& c : cases) {
    Outcome o = eval(c.word.c_str());
    EXPECT_EQ(o.error, c.error) << c.word;
  }
  EXPECT_EQ(eval(ok127.c_str()).error, 0);
  scriptError = 0;
  theHeap.compileExpression("", 0);
  EXPECT_EQ(scriptError, 2);
}

// Compiling 'a'-1 succeeds; the error 7 appears only when text() evaluates it.
TEST_F(RvarExprTest, AFailingExpressionReadsAsItsSourceUntilStatementEnd) {
  YVariable* bad = compile("'a'-1");
  ASSERT_NE(bad, nullptr);
  YVariable* quoted = var("'x'");
  EXPECT_EQ(std::string(bad->text()), "'a'-1");
  EXPECT_EQ(scriptError, 7);
  // Within the same statement quotes stay while the error is pending.
  EXPECT_EQ(std::string(quoted->text()), "'x'");
  clearPendingScriptError();
  EXPECT_EQ(std::string(quoted->text()), "x");
  // The next evaluation starts clean.
  YVariable* good = compile("1+1");
  EXPECT_STREQ(good->text(), "2");
  EXPECT_EQ(scriptError, 0);
}

// Interning matches the type as well as the name, so a repeated word reuses its expression
// variable while a plain variable named "y+1" stays separate.
TEST_F(RvarExprTest, IdenticalExpressionWordsShareOneVariable) {
  YVariable* a = compile("x+1");
  YVariable* b = compile("x+1");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->type(), kYExpression);
  // The same text as a name is another variable.
  int32_t name = theHeap.findOrCreate("y+1", -1);
  YVariable* e = compile("y+1");
  EXPECT_NE(e->tableIndex(), name);
  EXPECT_EQ(theHeap.at(name)->type(), kYName);
}

TEST_F(RvarExprTest, DollarCompilesATextAtRunTime) {
  set("x", "b+1");
  set("b", "2");
  EXPECT_EQ(eval("$x").text, "3");
  set("x", "b");
  EXPECT_EQ(eval("$x").text, "2");
  EXPECT_EQ(eval("$x+1").text, "3");
  // Errors inside the nested expression fail the outer one.
  set("x", "a++b");
  Outcome o = eval("$x");
  EXPECT_EQ(o.error, 3);
  EXPECT_EQ(o.text, "$x");
  // A text that names itself again and again stops instead of recursing.
  set("loop", "$loop");
  Outcome r = eval("$loop");
  EXPECT_NE(r.error, 0);
  // Texts that branch into themselves stop after bounded work.
  set("fork", "$fork+$fork+$fork");
  // Each level starts three more evaluations, 59049 at depth ten alone, so a limit on depth would
  // not be enough to bound the work.
  EXPECT_NE(eval("$fork").error, 0);
  // An outer compilation's result survives a nested "$".
  set("x", "b*2");
  YVariable* d = compile("$x");
  theHeap.compileExpression("p-q", 3);
  // Copied into a string because compiledCode points at the shared buffer; a kept pointer would
  // only be compared with itself.
  std::string before = YHeap::compiledCode();
  EXPECT_STREQ(d->text(), "4");
  EXPECT_EQ(std::string(YHeap::compiledCode()), before);
}

TEST_F(RvarExprTest, TwoObjectsGiveZeroForEveryOperator) {
  Thing one, two;
  // Reference mode keeps the table from owning, and so deleting, objects that live on the stack.
  var("o1")->setMode(kYReference);
  var("o2")->setMode(kYReference);
  var("o1")->setObject(&one);
  var("o2")->setObject(&two);
  for (const char* w : {"o1=o2", "o1-o2", "o1+o2", "o1/o2", "o1#o2", "o1@o2"}) {
    Outcome o = eval(w);
    EXPECT_EQ(o.error, 0) << w;
    EXPECT_EQ(o.text, "0") << w;
  }
  EXPECT_EQ(eval("o1-1").error, 7);
  // The references are dropped before one and two go out of scope, so the table is not left
  // pointing at dead objects.
  var("o1")->setObject(nullptr);
  var("o2")->setObject(nullptr);
}

TEST_F(RvarExprTest, ElementsAndSubstringsAsTerms) {
  set("i", "2");
  set("a.2", "40");
  set("s", "abcdef");
  // With i = 2, a.i names a.2, so this is 40+2. In the next line s|2|3 takes three characters from
  // position 2, counted from 1.
  EXPECT_EQ(eval("a.i+2").text, "42");
  EXPECT_EQ(eval("s|2|3+'x'").text, "bcdx");
  EXPECT_EQ(eval("~s").text, "6");
}

TEST_F(RvarExprTest, OverlongCodeAndWordsOfOperatorsAreSafe) {
  // 44 one-letter terms: more code than the buffer holds.
  std::string chain = "a";
  // The word has only 87 characters, within the word limit, but its code needs 43 times two
  // characters for the operators plus 44 for the terms, 130 in all.
  for (int i = 0; i < 43; ++i) chain += "+a";
  EXPECT_EQ(eval(chain.c_str()).error, 2);
  // Parentheses add nothing to the code, so 60 nested pairs still compile to the single term a,
  // which is unset and reads as its name.
  std::string parens = std::string(60, '(') + "a" + std::string(60, ')');
  Outcome p = eval(parens.c_str());
  EXPECT_EQ(p.error, 0);
  EXPECT_EQ(p.text, "a");
  // A word made only of operators is one term of its own.
  for (const char* w : {"-", "+", "~", "--", "*"}) {
    YVariable* v = compile(w);
    ASSERT_NE(v, nullptr) << w;
    EXPECT_STREQ(v->name(), w);
    EXPECT_EQ(scriptError, 0);
  }
}

}  // namespace
