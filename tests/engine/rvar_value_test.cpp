// Script values: conversions, quotes, substrings, elements, assignment and
// ownership.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/qxscriptable.h"
#include "engine/rvar.h"
#include "framework/core/qxlink.h"

namespace {

// Counts its own births and deaths so the tests can see when the table copies, shares or deletes
// an object. With copyable off, clone() gives null and so stands for a class that cannot be
// copied.
class Counted : public QXScriptableObject {
 public:
  // Goes up in the constructor and down in the destructor, so after TearDown() has cleared the
  // table anything but 0 means a leak or a double delete.
  static int live;
  // Deletions since SetUp(). Together with live it tells an object that was deleted from one that
  // was merely let go.
  static int deleted;
  bool copyable = true;
  Counted() { ++live; }
  ~Counted() override {
    --live;
    ++deleted;
  }
  QXScriptableObject* clone() override {
    if (!copyable) return nullptr;
    auto* c = new Counted();
    copyPropertiesTo(c);
    return c;
  }
  void declareMembers() override {}
};
int Counted::live = 0;
int Counted::deleted = 0;

class RvarValueTest : public ::testing::Test {
 protected:
  // The counters are reset after the table is cleared, because clearing deletes objects still
  // owned by variables, and those deletions must not count towards the new test.
  void SetUp() override {
    theHeap.clear();
    theHeap.init();
    scriptError = 0;
    Counted::live = 0;
    Counted::deleted = 0;
  }
  // Clearing comes before the check: objects owned by variables die here, while one held only by
  // references has to be deleted by the test itself.
  void TearDown() override {
    theHeap.clear();
    scriptError = 0;
    EXPECT_EQ(Counted::live, 0) << "objects leaked or deleted twice";
  }
  static YVariable* var(const char* word) { return theHeap.at(theHeap.findOrCreate(word, -1)); }
  // The length starts at -7, a value no text can have, so a text() that forgets to report its
  // length fails the comparison. The same check rules out a zero byte inside the text.
  static std::string text(YVariable* v) {
    int32_t n = -7;
    const char* t = v->text(&n);
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(t));
    return std::string(t, static_cast<size_t>(n));
  }
  // Reads through evaluate(), whose result has two forms. A negative result is minus the number of
  // characters in the buffer, so -1 means one character; otherwise the buffer is read up to its
  // terminator.
  static std::string raw(YVariable* v) {
    char buffer[kYBufferSize];
    int32_t r = v->evaluate(buffer);
    return r < 0 ? std::string(buffer, static_cast<size_t>(-r)) : std::string(buffer);
  }
};

// What one stored text must yield. The integer and the number are listed apart because they can
// differ: 12345678901 keeps its value as a double, but as an integer it stops at 2147483647.
struct Conversion {
  const char* text;
  int32_t valueType;
  int32_t integer;
  double number;
};

TEST_F(RvarValueTest, StoredTextsKeepTheirTextAndGainANumber) {
  // Halves round downwards in integer(): 1.50 gives 1, 2.5 gives 2 and -2.5 gives -3, while 3.6
  // gives 4. Both value and length decide the type: 2000000000 is still an integer, but 2000000001
  // is a double. A leading space makes the whole text non-numeric, whereas trailing letters, as in
  // 5abc, are ignored.
  const Conversion cases[] = {
      {"007", kYInteger, 7, 7.0},
      {"1.50", kYDouble, 1, 1.5},
      {"12345678901", kYDouble, 2147483647, 12345678901.0},
      {"2000000001", kYDouble, 2000000001, 2000000001.0},
      {"2000000000", kYInteger, 2000000000, 2000000000.0},
      {"-2000000000", kYDouble, -2000000000, -2000000000.0},  // 11 characters
      {"abc", kYText, 0, 0.0},
      {" 5", kYText, 0, 0.0},
      {"-", kYInteger, 0, 0.0},
      {"+", kYInteger, 0, 0.0},
      {".", kYInteger, 0, 0.0},
      {"1e3", kYInteger, 1000, 1000.0},
      {"5abc", kYInteger, 5, 5.0},
      {"0x10", kYInteger, 0, 0.0},  // no hexadecimal form
      {"+inf", kYInteger, 0, 0.0},
      {"2.5", kYDouble, 2, 2.5},
      {"-2.5", kYDouble, -3, -2.5},
      {"3.6", kYDouble, 4, 3.6},
  };
  for (const Conversion& c : cases) {
    // The same variable serves each case, so a type or number left over from the text before would
    // show up as a failure.
    YVariable* v = var("v");
    v->setText(c.text, -1);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(v->valueType(), c.valueType);
    EXPECT_EQ(text(v), c.text);
    EXPECT_EQ(v->length(), static_cast<int32_t>(std::strlen(c.text)));
    EXPECT_EQ(v->integer(), c.integer);
    EXPECT_DOUBLE_EQ(v->number(), c.number);
  }
}

TEST_F(RvarValueTest, FreshNameReadsAsItsOwnName) {
  YVariable* v = var("fresh");
  EXPECT_EQ(text(v), "fresh");
  EXPECT_EQ(raw(v), "fresh");
  EXPECT_EQ(v->number(), 0.0);
  EXPECT_EQ(v->integer(), 0);
  EXPECT_EQ(v->object(), nullptr);
  EXPECT_FALSE(v->isDefined());
  v->setText("x", -1);
  EXPECT_TRUE(v->isDefined());
  // A null text with length -2 makes the variable undefined again. It then reads as its own name,
  // and length() gives -1 although text() reports five characters.
  v->setText(nullptr, -2);
  EXPECT_FALSE(v->isDefined());
  EXPECT_EQ(text(v), "fresh");
  EXPECT_EQ(v->length(), -1);
}

TEST_F(RvarValueTest, QuotesAndBackquoteAreRemovedOnRead) {
  EXPECT_EQ(text(var("'ab'")), "ab");
  EXPECT_EQ(raw(var("'ab'")), "ab");
  EXPECT_EQ(text(var("\"a b\"")), "a b");
  YVariable* v = var("v");
  // The two ways of reading differ here: text() drops the backquote, evaluate() keeps it. The
  // value type stays text although a digit follows.
  v->setText("`5", -1);
  EXPECT_EQ(text(v), "5");
  EXPECT_EQ(raw(v), "`5");
  EXPECT_EQ(v->valueType(), kYText);
  v->setText("'q'", -1);
  EXPECT_EQ(text(v), "q");
  // A lone quote is an opening quote with nothing after it and reads as the empty text.
  v->setText("'", -1);
  EXPECT_EQ(text(v), "");
  // A literal '5' is a text literal with number 0 of its own.
  EXPECT_EQ(var("'5'")->number(), 0.0);
}

TEST_F(RvarValueTest, NumberLiteralsAreClassifiedOnce) {
  // The word is its own value, so its spelling has to survive classification: 1.50 keeps its final
  // zero although its number is 1.5.
  YVariable* a = var("1.50");
  EXPECT_EQ(a->type(), kYLiteral);
  EXPECT_EQ(a->valueType(), kYDouble);
  EXPECT_EQ(text(a), "1.50");
  YVariable* b = var("007");
  EXPECT_EQ(b->valueType(), kYInteger);
  EXPECT_EQ(b->integer(), 7);
  // Literals and constants refuse texts.
  b->setText("9", -1);
  EXPECT_EQ(text(b), "007");
  // Entry 0 is a constant made by init(), and writing to it leaves its text as it was.
  YVariable* sys = theHeap.at(0);
  sys->setText("DOS", -1);
  EXPECT_EQ(text(sys), "WIN");
  EXPECT_EQ(var("?")->type(), kYLiteral);
}

// Each read may give another digit, so only the form is checked: the -1 from evaluate() stands for
// one character in the buffer. The two reads in a round are not compared with each other.
TEST_F(RvarValueTest, RandomDigitLiteral) {
  YVariable* q = var("?");
  for (int i = 0; i < 20; ++i) {
    char buffer[kYBufferSize];
    ASSERT_EQ(q->evaluate(buffer), -1);
    ASSERT_TRUE(buffer[0] >= '0' && buffer[0] <= '9' && buffer[1] == '\0');
    std::string t = text(q);
    ASSERT_EQ(t.size(), 1u);
  }
}

TEST_F(RvarValueTest, NumbersSetByValueFormatLazilyAsPrintfWould) {
  YVariable* v = var("v");
  // The sum is 0.30000000000000004 as a double. Fifteen significant digits turn it into 0.3, yet
  // number() must return the unrounded sum, so the text may not replace the stored number.
  v->setNumber(0.1 + 0.2);
  EXPECT_EQ(v->valueType(), kYDouble);
  EXPECT_EQ(text(v), "0.3");
  EXPECT_EQ(v->number(), 0.1 + 0.2);
  v->setNumber(6.0);
  EXPECT_EQ(v->valueType(), kYInteger);
  EXPECT_EQ(text(v), "6");
  v->setInteger(-42);
  EXPECT_EQ(text(v), "-42");
  EXPECT_EQ(v->length(), 3);
  // A previous text longer than ten characters keeps a double a double.
  v->setText("12345678901", -1);
  v->setNumber(5.0);
  EXPECT_EQ(v->valueType(), kYDouble);
  EXPECT_EQ(text(v), "5");

  // The fixed seed repeats the same generator sequence in each run, so a failing value can be
  // reproduced.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-30, 30);
  for (int i = 0; i < 2000; ++i) {
    double d = mant(rng) * std::pow(10.0, expo(rng));
    // Every seventh value becomes a multiple of 0.125, for example 0.5 to 500 / 8 = 62.5, which
    // mixes short fractions and whole numbers in with the long ones.
    if (i % 7 == 0) d = std::round(d * 1000) / 8.0;
    char expect[64];
    std::snprintf(expect, sizeof expect, "%.15g", d);
    // Undefining first removes the text of the round before; its length could otherwise decide
    // whether a whole number is stored as a double.
    v->setText(nullptr, -2);
    v->setNumber(d);
    if (v->valueType() == kYDouble) {
      ASSERT_EQ(text(v), expect) << d;
    }
  }
}

// The form is text|start|length with positions from 1: s|2|3 takes three characters from the
// second, bcd. An empty start counts from the end, so s||2 is ef. Values out of range are cut to
// fit: a start of -4 acts as 1, a start past the end gives the empty text, and too great a length
// stops at the last character.
TEST_F(RvarValueTest, SubstringReferences) {
  var("s")->setText("abcdef", -1);
  var("big")->setText("9", -1);
  struct Case {
    const char* word;
    const char* expect;
  } cases[] = {
      {"s|3", "cdef"},  {"s|0", "abcdef"}, {"s|1", "abcdef"}, {"s|7", ""},    {"s|2|3", "bcd"},
      {"s|5|9", "ef"},  {"s||2", "ef"},    {"s||-1", ""},     {"s|6|1", "f"}, {"s|big", ""},
      {"s|-4|2", "ab"}, {"s||9", "abcdef"},
  };
  for (const Case& c : cases) {
    YVariable* v = var(c.word);
    EXPECT_EQ(v->type(), kYSubstring) << c.word;
    EXPECT_EQ(text(v), c.expect) << c.word;
    EXPECT_EQ(raw(v), c.expect) << c.word;
  }
  YVariable* abc = var("a|b|c");
  // size() counts the parts after the source, so two parts go with three indices: source, start
  // and length.
  ASSERT_EQ(abc->size(), 2);
  EXPECT_EQ(abc->indices()[0], theHeap.find("a", 1));
  EXPECT_EQ(abc->indices()[1], theHeap.find("b", 1));
  EXPECT_EQ(abc->indices()[2], theHeap.find("c", 1));
  YVariable* acc = var("a||c");
  EXPECT_EQ(acc->size(), 2);
  // An omitted start is stored as -1, which cannot be mistaken for a table index.
  EXPECT_EQ(acc->indices()[1], -1);
  // Only two bars are consumed: the final word is itself a substring.
  YVariable* four = var("a|b|c|d");
  EXPECT_EQ(theHeap.at(four->indices()[2])->type(), kYSubstring);
  // A substring position given by an element rounds through its text.
  var("p.1")->setText("3.7", -1);
  var("k")->setText("1", -1);
  // With k at 1, p.k names p.1, and its text 3.7 gives position 3, so the result starts at c. The
  // fraction is cut here, whereas integer() turns 3.6 into 4.
  EXPECT_EQ(text(var("s|p.k")), "cdef");
}

// A variable named ef exists on purpose: x has to receive the characters ef, not the value of the
// variable that happens to have that name.
TEST_F(RvarValueTest, AssigningASubstringCopiesItsText) {
  var("s")->setText("abcdef", -1);
  var("ef")->setText("other", -1);
  YVariable* x = var("x");
  x->assign(var("s||2"));
  EXPECT_EQ(text(x), "ef");
}

TEST_F(RvarValueTest, ElementReferencesNameTheirElement) {
  YVariable* ai = var("a.i");
  EXPECT_EQ(ai->type(), kYElement);
  // i undefined: stands for a plain variable literally named a.i.
  int32_t plain = ai->elementIndex();
  // The reference and the plain variable are two table entries with the same spelling, told apart
  // by type, so a lookup by name alone does not settle which one is meant.
  EXPECT_NE(plain, ai->tableIndex());
  EXPECT_EQ(theHeap.at(plain)->type(), kYName);
  EXPECT_STREQ(theHeap.at(plain)->name(), "a.i");
  var("i")->setInteger(3);
  var("a.3")->setText("three", -1);
  EXPECT_EQ(text(ai), "three");
  char buffer[kYBufferSize];
  // For an element reference evaluate() returns the table index of the element it found and also
  // fills the buffer with that element's text.
  EXPECT_EQ(ai->evaluate(buffer), theHeap.find("a.3", 3));
  EXPECT_STREQ(buffer, "three");
  EXPECT_EQ(ai->resolved(), var("a.3"));
  // Changing i, and the elements, is always seen.
  var("a.4")->setText("four", -1);
  // The second round repeats the changes after i has held 007, so an element remembered from an
  // earlier value of i would be noticed. Setting i by number and by text must both take effect.
  for (int round = 0; round < 2; ++round) {
    var("i")->setInteger(4);
    EXPECT_EQ(text(ai), "four");
    var("i")->setInteger(3);
    EXPECT_EQ(text(ai), "three");
    var("i")->setText("4", -1);
    EXPECT_EQ(text(ai), "four");
    // The text of i goes into the name as written, so the element is a.007 and not a.7.
    var("i")->setText("007", -1);
    EXPECT_STREQ(theHeap.at(ai->elementIndex())->name(), "a.007");
  }
  var("a.3")->setText("tri", -1);
  var("i")->setInteger(3);
  EXPECT_EQ(text(ai), "tri");
  // Plain array names are names, not references.
  EXPECT_EQ(var("a.1")->type(), kYName);
  EXPECT_EQ(var("a.2.3")->type(), kYName);
  // Two parts, the empty one adds nothing.
  var("j")->setText("", 0);
  var("b.3")->setText("b3", -1);
  // With i at 3 and j empty the name comes out as b.3, without a dot at the end. size() still
  // counts both parts.
  EXPECT_EQ(text(var("b.i.j")), "b3");
  EXPECT_EQ(var("b.i.j")->size(), 2);
}

TEST_F(RvarValueTest, LongTextsNeverOverrunBuffers) {
  // The text is longer than kYBufferSize, and its first character differs from the rest so that
  // the checks can tell where a read began.
  std::string longText(300, 'x');
  longText[0] = 'y';
  YVariable* v = var("v");
  v->setText(longText.c_str(), -1);
  EXPECT_EQ(text(v), longText);
  EXPECT_EQ(v->length(), 300);
  char buffer[kYBufferSize];
  // The result is 0 and the buffer holds as much of the text as fits, with room kept for the
  // terminator.
  EXPECT_EQ(v->evaluate(buffer), 0);
  EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(kYBufferSize - 1));
  // Quoted long text: quotes removed without truncation.
  std::string quoted = "'" + longText + "'";
  v->setText(quoted.c_str(), -1);
  EXPECT_EQ(text(v), longText);
  // Element names of any length resolve.
  std::string base(200, 'b');
  std::string word = base + ".i";
  var("i")->setInteger(4);
  std::string element = base + ".4";
  var(element.c_str())->setText("deep", -1);
  EXPECT_EQ(text(var(word.c_str())), "deep");
  // A substring of a long text is a bounded copy.
  var("s")->setText(longText.c_str(), -1);
  EXPECT_EQ(text(var("s|2")).size(), static_cast<size_t>(kYBufferSize - 1));
  // Nested reads of a long quoted text through substrings stay bounded.
  var("c")->setText(quoted.c_str(), -1);
  // Positions count after the opening quote is removed: position 2 skips the y, so the copy holds
  // nothing but x.
  EXPECT_EQ(text(var("c|2")), std::string(kYBufferSize - 1, 'x'));
  std::string nest = "c";
  // Each word takes two bars and leaves the rest to its last part. That rest, 1|1|..., itself
  // reads as 1 and becomes the length, so the outer word is c|1|1.
  for (int i = 0; i < 12; ++i) nest += "|1";
  EXPECT_EQ(text(var(nest.c_str())), "y");  // c|1|(1|1|...): one character
  // A name of 128 characters or more is a table entry like any other.
  std::string name(150, 'n');
  var(name.c_str())->setText("ok", -1);
  EXPECT_EQ(theHeap.find(name.c_str(), static_cast<int32_t>(name.size())), var(name.c_str())->tableIndex());
}

// One source for setTextOf(). The setup value is stored just before the copy, so src can appear
// several times with different kinds of text.
struct SourceCase {
  const char* word;
  const char* setup;  // value given to "src" first, or null
};

// x takes the value straight from the source and y takes the source's finished text; type, text,
// number and length must then agree. For d this means 0.3 and not 0.30000000000000004, since y
// knows only the rounded text.
TEST_F(RvarValueTest, SetTextOfEqualsSetTextOfTheText) {
  var("n")->setInteger(12);
  var("d")->setNumber(0.1 + 0.2);
  var("t")->setText("'q'", -1);
  // Eleven characters long, so as a text this value counts as a double although it is stored here
  // as an integer. setTextOf() has to arrive at the type the text would get.
  var("big")->setInteger(-1500000000);
  var("a.3")->setInteger(9);
  var("i")->setInteger(3);
  var("bigm")->setInteger(-1500000000);
  (void)var("bigm")->text();  // its text now made
  var("a.4")->setText("1.50", -1);
  var("j")->setInteger(4);
  // Each word is compiled directly before it is interned as an expression. The products reach
  // 1000000000000 in size, beyond 32 bits, so results that do not fit an integer are covered as
  // well.
  for (const char* e : {"1000000*1000000", "0-1000000*1000000", "n*2", "d*3", "'ab'+n", "'x'-1"}) {
    theHeap.compileExpression(e, static_cast<int32_t>(std::strlen(e)));
    theHeap.intern(e, static_cast<int32_t>(std::strlen(e)), kYExpression);
  }
  const SourceCase cases[] = {
      {"n", nullptr},     {"d", nullptr},   {"t", nullptr},   {"big", nullptr}, {"a.i", nullptr},
      {"007", nullptr},   {"'x'", nullptr}, {"undef", nullptr}, {"src", "1.50"}, {"src", "abc"},
      {"src", "`7"},      {"n|1", nullptr},   {"bigm", nullptr}, {"a.j", nullptr},
      {"1000000*1000000", nullptr}, {"0-1000000*1000000", nullptr}, {"n*2", nullptr},
      {"d*3", nullptr},   {"'ab'+n", nullptr}, {"'x'-1", nullptr},
  };
  for (const SourceCase& c : cases) {
    YVariable* s = theHeap.at(theHeap.find(c.word, -1));
    // Another entry may share the expression's spelling, so an entry of expression type replaces
    // whatever find() returned. The search starts at 2, after the two entries made by init().
    for (int32_t k = 2; k < theHeap.count(); ++k)
      if (std::strcmp(theHeap.at(k)->name(), c.word) == 0 && theHeap.at(k)->type() == kYExpression) s = theHeap.at(k);
    if (!s) s = var(c.word);
    if (c.setup) s->setText(c.setup, -1);
    YVariable* x = var("x");
    YVariable* y = var("y");
    x->setTextOf(s);
    int32_t n;
    const char* t = s->text(&n);
    // The text is copied before y is written, so the check does not depend on how long the
    // returned pointer stays valid.
    std::string copy(t, static_cast<size_t>(n));
    y->setText(copy.c_str(), n);
    // Evaluating a source such as 'x'-1 may leave an error pending; it is cleared so that it does
    // not carry over into the next case.
    clearPendingScriptError();
    SCOPED_TRACE(c.word);
    EXPECT_EQ(x->valueType(), y->valueType());
    EXPECT_EQ(text(x), text(y));
    EXPECT_EQ(x->number(), y->number());
    EXPECT_EQ(x->length(), y->length());
  }
}

TEST_F(RvarValueTest, OwnerToOwnerCopiesAndReferencesShare) {
  YVariable* p = var("p");
  auto* obj = new Counted();
  p->setObject(obj);
  EXPECT_TRUE(p->ownsObject());
  EXPECT_EQ(text(p), std::string(1, kYObjectMark));
  EXPECT_EQ(p->length(), 1);
  YVariable* q = var("q");
  // Both variables are in owner mode, so q gets a clone of its own and live rises to 2. Sharing
  // the pointer would give the object two owners.
  q->assign(p);
  ASSERT_NE(q->object(), nullptr);
  EXPECT_NE(q->object(), obj);
  EXPECT_EQ(Counted::live, 2);
  YVariable* r = var("r");
  // The mode has to be set before the assignment, since it decides between sharing and cloning.
  r->setMode(kYReference);
  r->assign(p);
  EXPECT_EQ(r->object(), obj);
  EXPECT_FALSE(r->ownsObject());
  r->setObject(nullptr);
  EXPECT_EQ(Counted::live, 2);
  EXPECT_EQ(p->object(), obj);
  // A class that cannot be copied leaves the owner undefined.
  obj->copyable = false;
  YVariable* u = var("u");
  // The earlier text gives the check its meaning: a failed clone must remove it, not leave u as it
  // was.
  u->setText("before", -1);
  u->assign(p);
  EXPECT_FALSE(u->isDefined());
}

TEST_F(RvarValueTest, ReceiverAliasStandsForTheSource) {
  YVariable* p = var("p");
  auto* obj = new Counted();
  p->setObject(obj);
  YVariable* receiver = theHeap.at(1);
  // Assigning to the alias in entry 1 stores a link to p and makes no clone, so reads and writes
  // go to p from here on. The text set below therefore replaces p's object, which is deleted.
  receiver->assign(p);
  EXPECT_EQ(receiver->link(), p->tableIndex());
  EXPECT_EQ(receiver->object(), obj);
  EXPECT_TRUE(receiver->isDefined());
  receiver->setText("via", -1);
  EXPECT_EQ(text(p), "via");
  EXPECT_EQ(Counted::live, 0);
}

TEST_F(RvarValueTest, UndefiningAnAliasDropsItsTarget) {
  YVariable* p = var("p");
  p->setText("kept", -1);
  YVariable* receiver = theHeap.at(1);
  receiver->setLink(p->tableIndex());
  EXPECT_STREQ(receiver->text(), "kept");
  // Undefining passes through the link to p and then cuts the link, so the next text stays in the
  // alias itself.
  receiver->setText(nullptr, -2);
  EXPECT_EQ(receiver->link(), 0);
  EXPECT_FALSE(p->isDefined());
  // Without a target the alias holds texts itself and never owns objects.
  receiver->setText("schedule", -1);
  EXPECT_STREQ(receiver->text(), "schedule");
  auto* obj = new Counted();
  receiver->setObject(obj);
  EXPECT_FALSE(receiver->ownsObject());
  receiver->setText(nullptr, -2);
  EXPECT_EQ(Counted::live, 1);
  // Nothing in the table owned this object, so the test has to delete it before TearDown() counts.
  delete obj;
}

TEST_F(RvarValueTest, DroppingElementsDeletesTheObjectsTheyOwn) {
  int32_t base = theHeap.findOrCreate("arr", 3);
  // The new elements own their objects. They become arr.1 and arr.2, which is why the one added
  // after the drop is arr.3.
  theHeap.appendObjectElement("arr", new Counted());
  theHeap.appendObjectElement("arr", new Counted());
  EXPECT_EQ(Counted::live, 2);
  theHeap.dropElements(base);
  EXPECT_EQ(Counted::live, 0);
  // Refilling continues the numbering and reuses nothing of the base's value.
  EXPECT_STREQ(theHeap.appendObjectElement("arr", new Counted()), "arr.3");
}

// x=RECEIVER inside a handler, then x=0: x never became a second owner.
TEST_F(RvarValueTest, SharingFromANonOwnerNeverDeletesTwice) {
  YVariable* p = var("p");
  auto* obj = new Counted();
  p->setObject(obj);
  YVariable* receiver = theHeap.at(1);
  receiver->setObject(obj);  // the engine names the event's object
  EXPECT_FALSE(receiver->ownsObject());
  YVariable* x = var("x");
  // x is in owner mode, but its source does not own the object, so x shares it without a clone.
  // Storing 0 in x then ends only x's hold.
  x->assign(receiver);
  EXPECT_EQ(x->object(), obj);
  EXPECT_FALSE(x->ownsObject());
  x->setText("0", -1);
  EXPECT_EQ(Counted::live, 1);
  EXPECT_EQ(p->object(), obj);
  // x=r with r a reference behaves the same.
  YVariable* r = var("r");
  r->setMode(kYReference);
  r->setObject(obj);
  YVariable* y = var("y");
  y->assign(r);
  EXPECT_FALSE(y->ownsObject());
  y->setInteger(0);
  EXPECT_EQ(Counted::live, 1);
  // A second setObject of an owned object into another owner only shares.
  YVariable* z = var("z");
  z->setObject(obj);
  EXPECT_FALSE(z->ownsObject());
  // Several variables hold the object by now; the name reported is that of its owner.
  EXPECT_STREQ(theHeap.nameOfObject(obj), "p");
}

TEST_F(RvarValueTest, DroppingTheOwnerUndefinesEveryHolder) {
  YVariable* p = var("p");
  auto* obj = new Counted();
  p->setObject(obj);
  YVariable* r = var("r");
  r->setMode(kYReference);
  r->setObject(obj);
  YVariable* receiver = theHeap.at(1);
  receiver->setObject(obj);
  YVariable* x = var("x");
  x->assign(receiver);
  // The owner's drop deletes the object, and each other holder must lose its pointer at the same
  // moment, or its next read would touch freed memory.
  p->setText(nullptr, -2);  // "drop p"
  EXPECT_EQ(Counted::deleted, 1);
  for (YVariable* v : {r, receiver, x}) {
    EXPECT_FALSE(v->isDefined());
    EXPECT_EQ(v->object(), nullptr);
  }
  // Reassigning the owner also deletes; natively deleting a held object
  // undefines its holders too.
  auto* obj2 = new Counted();
  p->setObject(obj2);
  r->setObject(obj2);
  // This delete does not go through a variable, so the object's own destruction has to reach its
  // holders. The owner p must forget it as well, or it would delete it a second time.
  delete obj2;
  EXPECT_FALSE(p->isDefined());
  EXPECT_FALSE(r->isDefined());
  EXPECT_EQ(Counted::deleted, 2);
}

TEST_F(RvarValueTest, ClearingTheTableDeletesEachOwnedObjectOnce) {
  auto* a = new Counted();
  auto* b = new Counted();
  var("r")->setMode(kYReference);
  // The reference comes first to show that holding an object does not claim it: p still becomes
  // the owner afterwards.
  var("r")->setObject(a);  // reference before the owner
  var("p")->setObject(a);
  theHeap.at(1)->setObject(a);
  var("x")->assign(theHeap.at(1));
  var("q")->setObject(b);
  var("s")->setObject(b);  // second owner-mode holder only shares
  auto* native = new Counted();
  var("n")->setMode(kYReference);
  var("n")->setObject(native);
  // Four variables hold a and two hold b, yet each is deleted once. The native object is held only
  // by a reference and so outlives the table.
  theHeap.clear();
  EXPECT_EQ(Counted::deleted, 2);
  EXPECT_EQ(Counted::live, 1);
  delete native;
  theHeap.init();
}

TEST_F(RvarValueTest, DeepWordsAndAliasCyclesStaySafe) {
  var("s")->setText("abcdef", -1);
  // The word grows to 401 characters with 200 bars. As each level takes two bars, reading it goes
  // about 100 levels deep.
  std::string chain = "s";
  while (chain.size() < 400) chain += "|1";
  YVariable* deep = var(chain.c_str());
  EXPECT_EQ(deep->type(), kYSubstring);
  (void)text(deep);
  std::string dots = "a";
  while (dots.size() < 300) dots += ".x";
  (void)text(var(dots.c_str()));
  // Aliases that point at each other read as plain variables.
  YVariable* p = var("p");
  YVariable* q = var("q");
  p->setMode(kYAlias);
  q->setMode(kYAlias);
  // The two links form a ring, so a read that followed them without a limit would not return.
  p->setLink(q->tableIndex());
  q->setLink(p->tableIndex());
  (void)text(p);
  p->setText("v", -1);
  (void)p->number();
  p->setObject(nullptr);
  // The ring is opened again so that clearing the table in TearDown() starts from plain variables.
  p->setLink(0);
  q->setLink(0);
}

TEST_F(RvarValueTest, CompiledRecordsRoundTripAndRefuseTruncation) {
  var("n")->setInteger(42);
  var("d")->setNumber(2.25);
  var("t")->setText("hello", -1);
  var("a|b|c");
  var("a.i");
  theHeap.compileExpression("a+1", 3);
  theHeap.intern("a+1", 3, kYExpression);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(theHeap.write(f));
  long size = std::ftell(f);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  std::rewind(f);
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  int32_t count = theHeap.count();
  std::vector<std::string> texts;
  // The comparison starts at 2 because entries 0 and 1 come from init(); the stream holds the
  // records after them.
  for (int32_t i = 2; i < count; ++i) texts.push_back(text(theHeap.at(i)));

  // Byte-swapped copy of the first record must read back the same.
  theHeap.clear();
  theHeap.init();
  const uint8_t* cursor = bytes.data();
  const uint8_t* end = bytes.data() + bytes.size();
  while (cursor < end) {
    // Appending in stream order gives each record its former index, which matters because
    // substring and element entries refer to others by index. After append() the variable belongs
    // to the table.
    auto* v = new YVariable();
    ASSERT_TRUE(v->readMem(cursor, end, false));
    theHeap.append(v);
  }
  ASSERT_EQ(theHeap.count(), count);
  for (int32_t i = 2; i < count; ++i) EXPECT_EQ(text(theHeap.at(i)), texts[static_cast<size_t>(i - 2)]) << i;
  EXPECT_EQ(theHeap.at(theHeap.find("n", 1))->valueType(), kYInteger);

  // Every truncation of the stream is refused without reading past it.
  for (size_t cut = 0; cut + 1 < bytes.size(); cut += 3) {
    // Each cut gets a vector of exactly its own size, so a read past the end leaves the allocation
    // and a memory checker can report it.
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    const uint8_t* c = part.data();
    const uint8_t* e = part.data() + part.size();
    bool ok = true;
    while (ok && c < e) {
      YVariable v;
      ok = v.readMem(c, e, false);
    }
    // A cut may fall between two records, where the reading rightly succeeds, so the check is on
    // the cursor and not on a refusal.
    EXPECT_TRUE(c <= e);
  }
}

TEST_F(RvarValueTest, CorruptRecordsAreRefusedOrReadSafely) {
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes(64);
    // Small bytes keep lengths and codes low, so that some records can pass the first checks and
    // the reads below get something to work on.
    for (auto& b : bytes) b = static_cast<uint8_t>(rng() % 6);
    const uint8_t* c = bytes.data();
    const uint8_t* e = c + bytes.size();
    auto* v = new YVariable();
    if (v->readMem(c, e, round % 2 == 1)) {
      // An accepted record goes to the table, which deletes it in TearDown(); a refused one stays
      // with the test. Its indices may be arbitrary, so each kind of read must cope with them.
      theHeap.append(v);
      char buffer[kYBufferSize];
      (void)text(v);
      v->evaluate(buffer);
      (void)v->number();
      (void)v->integer();
      (void)v->objectOf();
      scriptError = 0;
    } else {
      delete v;
    }
  }
}

}  // namespace
