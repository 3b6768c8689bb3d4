// Numbers with fractions: the quick 15-digit rounding and the prepared
// steps of longer number assignments against the ways through texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "engine/rthread.h"
#include "engine/rvar.h"
#include "engine/rvar_internal.h"
#include "engine/support/heap_fixture.h"
#include "engine/support/script_driver.h"

namespace {

// The number the C library's "%.15g" text of value reads back as.
double libraryRoundTrip(double value, char* text) {
  std::snprintf(text, 40, "%.15g", value);
  return std::strtod(text, nullptr);
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double fromBits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// 10^(k mod the table's size), exact.
double tenTo(uint64_t k) { return rvar::kPow10[k % rvar::kPow10Count]; }

// Values of every kind the rounding meets, weighted to its hard cases.
double sampleValue(std::mt19937_64& rng, double* last) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double sign = rng() & 1 ? -1.0 : 1.0;
  switch (rng() % 8) {
    case 0:  // any magnitude from 1e-10 to 1e16
      return sign * std::pow(10.0, -10.0 + 26.0 * unit(rng));
    case 1: {  // 15 digits and a half, a few units of the last place away
      double m = static_cast<double>(100000000000000ULL + rng() % 900000000000000ULL) + 0.5;
      double v = m / tenTo(rng());
      for (int steps = static_cast<int>(rng() % 7) - 3; steps != 0; steps += steps > 0 ? -1 : 1)
        v = std::nextafter(v, steps > 0 ? INFINITY : -INFINITY);
      return sign * v;
    }
    case 2: {  // whole 15-digit numbers scaled, and their neighbours
      double m = static_cast<double>(100000000000000ULL + rng() % 900000000000000ULL);
      double v = m / tenTo(rng());
      if (rng() & 1) v = std::nextafter(v, rng() & 1 ? INFINITY : -INFINITY);
      return sign * v;
    }
    case 3:  // subnormal and tiny
      return fromBits((rng() & 0x800FFFFFFFFFFFFFULL) | (rng() % 3 == 0 ? (uint64_t{rng() % 40} << 52) : 0));
    case 4:  // any bit pattern
      return fromBits(rng());
    case 5: {  // recurrences as loops make them
      *last = *last * 0.999 + 0.25;
      if (rng() % 64 == 0) *last = unit(rng) * 1000.0;
      char text[40];
      *last = libraryRoundTrip(*last, text);
      return *last * 0.999 + 0.25;
    }
    case 6:  // near powers of ten
      return sign * std::nextafter(tenTo(rng() % 19) / tenTo(rng() % 19),
                                   rng() & 1 ? INFINITY : -INFINITY);
    default:  // whole numbers
      return sign * static_cast<double>(rng() % 4000000000000000ULL >> (rng() % 50));
  }
}

TEST(RvarDoubleRoundTest, QuickRoundingMatchesTheLibraryText) {
  std::mt19937_64 rng(20261221);
  double last = 0.5;
  int64_t decided = 0, fastDecided = 0, inRange = 0;  // decided: within the range of exact powers
  for (int i = 0; i < 3000000; ++i) {
    const double value = sampleValue(rng, &last);
    if (rng() % 16 == 0) rvar::roundScale = static_cast<int>(rng() % rvar::kPow10Count);  // a guess from elsewhere
    double fast = 0.0, quick = 0.0, exact = 0.0;
    const bool byFast = rvar::roundTo15Fast(value, rvar::roundScale, &fast);
    const bool byQuick = rvar::roundTo15Quick(value, &quick);
    ASSERT_GE(rvar::roundScale, 0);
    ASSERT_LT(rvar::roundScale, rvar::kPow10Count);
    const bool byExact = rvar::roundTo15Digits(value, &exact);
    char text[40];
    const double expected = libraryRoundTrip(value, text);
    if (byFast) {
      ASSERT_TRUE(byQuick && sameBits(fast, expected)) << text << " from " << value;
    }
    if (byQuick) {
      ASSERT_TRUE(sameBits(quick, expected)) << text << " from " << value;
      if (std::fabs(value) >= 1e-8) ++decided;
    }
    // With the power of ten of this value the fast way mostly decides.
    double again = 0.0;
    if (rvar::roundTo15Fast(value, rvar::roundScale, &again)) {
      ASSERT_TRUE(byQuick && sameBits(again, expected)) << text << " from " << value;
      ++fastDecided;
    }
    if (byExact) {
      ASSERT_TRUE(byQuick) << value;
      ASSERT_TRUE(sameBits(exact, expected)) << text << " from " << value;
    }
    const double a = std::fabs(value);
    if (a >= 1e-8 && a < 9e14) ++inRange;
  }
  // Within its range the quick way leaves little to the text (the samples
  // hold many exact ties on purpose).
  EXPECT_GT(decided, inRange * 9 / 10);
  EXPECT_GT(fastDecided, decided * 9 / 10);
}

TEST(RvarDoubleRoundTest, SmallNumbersRoundAsTheirTextsReadBack) {
  // Below 1e-8 the power of ten is no exact double: 15-digit numbers
  // scaled there, their neighbours and halfway cases, and any magnitude.
  std::mt19937_64 rng(20261228);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int64_t decided = 0, tried = 0;
  for (int i = 0; i < 1000000; ++i) {
    const int k = 23 + static_cast<int>(rng() % 300);
    double m = static_cast<double>(100000000000000ULL + rng() % 900000000000000ULL);
    if (rng() % 8 == 0) m += 0.5;
    double value = rng() % 4 == 0 ? std::pow(10.0, -290.0 + 282.0 * unit(rng)) : m / std::pow(10.0, k);
    for (int steps = static_cast<int>(rng() % 5) - 2; steps != 0; steps += steps > 0 ? -1 : 1)
      value = std::nextafter(value, steps > 0 ? INFINITY : -INFINITY);
    if (rng() & 1) value = -value;
    double shown = 0.0;
    char text[40];
    ++tried;
    if (!rvar::roundTo15Digits(value, &shown)) continue;
    ++decided;
    ASSERT_TRUE(sameBits(shown, libraryRoundTrip(value, text))) << text << " from " << value;
  }
  // Only ties, values too near one, and those past 1e-286 go to the text.
  EXPECT_GT(decided, tried * 8 / 10);
}

TEST(RvarDoubleRoundTest, TiesAndTheEdgesOfTheRangeGoToTheText) {
  // Exact ties of the 15th digit, zero, values with other exponents.
  const double undecided[] = {12345678901234.25, 0.0, -0.0, 1e15, 999999999999999.9, 1e16, 1e-300,
                              4.9e-324, INFINITY, NAN};
  for (double value : undecided) {
    for (int scale = 0; scale < rvar::kPow10Count; ++scale) {
      rvar::roundScale = scale;
      double shown = 0.0;
      EXPECT_FALSE(rvar::roundTo15Quick(value, &shown)) << value << " at 10^" << scale;
    }
  }
  // The benchmark's fixed point lies 0.0025 from a tie of the 15th digit.
  for (int scale = 0; scale < rvar::kPow10Count; ++scale) {
    rvar::roundScale = scale;
    double shown = 0.0;
    ASSERT_TRUE(rvar::roundTo15Quick(249.9999999994825, &shown));
    EXPECT_EQ(shown, 249.999999999482);
  }
}

class RvarDoubleStoreTest : public scripttest::HeapFixture {
 protected:
  // Text, value type, number and length read alike.
  static void expectSame(YVariable* got, YVariable* want, const std::string& what) {
    ASSERT_STREQ(got->text(), want->text()) << what;
    ASSERT_EQ(got->valueType(), want->valueType()) << what;
    double g = got->number(), w = want->number();
    ASSERT_TRUE(sameBits(g, w)) << what;
    ASSERT_EQ(got->length(), want->length()) << what;
  }
};

TEST_F(RvarDoubleStoreTest, StoredResultReadsLikeItsText) {
  std::mt19937_64 rng(99);
  double last = 0.5;
  YVariable* got = var("got");
  YVariable* want = var("want");
  for (int i = 0; i < 200000; ++i) {
    double value = sampleValue(rng, &last);
    // Results are never -0: the evaluator makes a whole number of it first.
    if (!std::isfinite(value) || value == 0.0) continue;
    if (rng() % 16 == 0) rvar::roundScale = static_cast<int>(rng() % rvar::kPow10Count);
    if (rng() % 8 == 0) got->setText("'left over'", -1);  // a kept text goes
    got->storeNumberResult(value);
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    want->setText(text, -1);
    expectSame(got, want, text);
  }
}

// An assignment stores the text the expression reads as, also when a
// joined text starts like a number.
TEST_F(RvarDoubleStoreTest, JoinedTextsKeepTheirText) {
  var("a")->setText("'x5'", -1);
  var("n")->setText("007", -1);
  const struct {
    const char* word;
    const char* text;
    int32_t valueType;
  } cases[] = {
      {"1+a", "1x5", kYInteger},         {"12345678901+a", "12345678901x5", kYDouble},
      {"0.5*3+a", "1.5x5", kYDouble},    {"`5+1", "51", kYInteger},
      {"`n+1", "0071", kYInteger},       {"~a+1", "5", kYInteger},
  };
  for (const auto& c : cases) {
    YVariable* expr = compile(c.word);
    ASSERT_TRUE(expr) << c.word;
    YVariable* got = var("got");
    got->setTextOf(expr);
    EXPECT_STREQ(got->text(), c.text) << c.word;
    EXPECT_EQ(got->valueType(), c.valueType) << c.word;
    char buffer[kYBufferSize];
    ASSERT_EQ(expr->evaluateExpression(buffer), 0) << c.word;
    YVariable* want = var("want");
    want->setText(buffer, -1);
    expectSame(got, want, c.word);
  }
}

// A random expression over a few names and number words, with brackets,
// signs and every numeric operator.
std::string randomTree(std::mt19937_64& rng, int depth, int* terms) {
  static const char* words[] = {"a", "b", "c", "d", "e", "0.999", "0.25", "3", "1e-3", "-2", "2000000001", "0.1"};
  static const char ops[] = "+-*/\\%^<>=#";
  if (depth <= 0 || *terms >= 7 || rng() % 3 == 0) {
    ++*terms;
    return words[rng() % 12];
  }
  std::string left = randomTree(rng, depth - 1, terms);
  std::string right = randomTree(rng, depth - 1, terms);
  std::string joined = left + ops[rng() % 11] + (rng() % 3 == 0 ? "(" + right + ")" : right);
  if (rng() % 5 == 0) return "(" + joined + ")";
  if (rng() % 9 == 0) return "(-" + joined + ")";
  return joined;
}

TEST_F(RvarDoubleStoreTest, PreparedStepsAssignLikeTheEvaluation) {
  std::mt19937_64 rng(4242);
  const char* names[] = {"a", "b", "c", "d", "e"};
  int prepared = 0, ran = 0, chains = 0;
  for (int round = 0; round < 20000; ++round) {
    for (const char* name : names) {
      YVariable* v = var(name);
      const int kind = static_cast<int>(rng() % 8);
      if (kind >= 5) {  // a number whose text is made when read
        v->storeNumberResult(static_cast<double>(rng() % 20000) / 997.0 - 10.0);
        continue;
      }
      char text[40];
      switch (kind) {
        case 0: std::snprintf(text, sizeof text, "%d", static_cast<int>(rng() % 2001) - 1000); break;
        case 1: std::snprintf(text, sizeof text, "'x%d'", static_cast<int>(rng() % 10)); break;
        case 2: std::snprintf(text, sizeof text, "%.6f", static_cast<double>(rng() % 100000) / 7.0); break;
        default: std::snprintf(text, sizeof text, "%.17g", (rng() % 2000) / 997.0 - 1.0); break;
      }
      v->setText(text, -1);
    }
    if (rng() % 10 == 0) {  // e stands for another name
      var("e")->setMode(kYAlias);
      var("e")->setLink(var(names[rng() % 4])->tableIndex());
    } else {
      var("e")->setMode(kYOwner);
      var("e")->setLink(0);
    }
    int terms = 0;
    std::string word = randomTree(rng, 4, &terms);
    YVariable* expr = compile(word);
    if (!expr) continue;
    YVariable* target = var("quick_");
    // A kept text, or a number whose text is not made yet.
    const bool keptText = rng() & 1;
    if (keptText) target->setText("'before'", -1);
    else target->storeNumberResult(0.5 + round);
    const double before = target->number();
    YQuickAssign q;
    bool done = false;
    if (YVariable::prepareQuick(target, expr, &q)) {
      ++prepared;
      if (q.chainCount) ++chains;
      done = YVariable::runQuick(q);
      if (done) ++ran;
      else if (keptText) {
        ASSERT_STREQ(target->text(), "before") << "declined, yet changed: " << word;
      } else {
        ASSERT_EQ(target->number(), before) << "declined, yet changed: " << word;
      }
    }
    const int quickError = done ? scriptError : -1;
    if (!done) target->setTextOf(expr);
    char buffer[kYBufferSize];
    const int slowError = expr->evaluateExpression(buffer);
    YVariable* slow = var("slow_");
    slow->setText(slowError == 0 ? buffer : expr->name(), -1);
    clearPendingScriptError();
    if (done) {
      ASSERT_EQ(quickError, slowError) << word;
    }
    expectSame(target, slow, word);
  }
  EXPECT_GT(prepared, 5000);
  EXPECT_GT(ran, 2000);
  EXPECT_GT(chains, 500);
}

// a op b op c (a chain of three when the operators allow), the shape with
// a way of its own, run twice so that the second run finds the power of ten
// of the first.
TEST_F(RvarDoubleStoreTest, ThreeTermChainsAssignLikeTheEvaluation) {
  std::mt19937_64 rng(31337);
  const char* terms[] = {"a", "b", "c", "0.999", "0.25", "3", "2.5", "0.001", "12345.678"};
  const char ops[] = "+-*/";
  int fast = 0;
  for (int round = 0; round < 20000; ++round) {
    for (const char* name : {"a", "b", "c"}) {
      const double scale = std::pow(10.0, static_cast<double>(rng() % 12) - 4.0);
      const double value = (static_cast<double>(rng() % 2000001) - 1000000.0) / 999983.0 * scale;
      if (rng() % 6) var(name)->storeNumberResult(value);
      else var(name)->setText(rng() & 1 ? "'t'" : "1.25", -1);
    }
    std::string word = std::string(terms[rng() % 9]) + ops[rng() % 4] + terms[rng() % 9] + ops[rng() % 4] +
                       terms[rng() % 9];
    YVariable* expr = compile(word);
    ASSERT_TRUE(expr) << word;
    char buffer[kYBufferSize];
    const int slowError = expr->evaluateExpression(buffer);
    YVariable* slow = var("slow_");
    slow->setText(slowError == 0 ? buffer : expr->name(), -1);
    clearPendingScriptError();
    YVariable* target = var("quick_");
    YQuickAssign q;
    ASSERT_TRUE(YVariable::prepareQuick(target, expr, &q)) << word;
    for (int run = 0; run < 2; ++run) {
      target->storeNumberResult(0.5);  // no text kept
      const int scaleBefore = rvar::roundScale;
      if (YVariable::runQuick(q)) {
        ASSERT_EQ(scriptError, slowError) << word;
        if (run == 1 && q.chainCount == 3 && rvar::roundScale == scaleBefore) ++fast;
      } else {
        ASSERT_EQ(target->number(), 0.5) << "declined, yet changed: " << word;
        target->setTextOf(expr);
      }
      clearPendingScriptError();
      expectSame(target, slow, word);
    }
  }
  EXPECT_GT(fast, 3000);
}

// Each prepared assignment keeps the power of ten of its own results, so
// two of different sizes in one loop both stay on the quick way.
TEST_F(RvarDoubleStoreTest, EachAssignmentKeepsItsPowerOfTen) {
  var("x")->storeNumberResult(249.0);  // near where x*0.999+0.25 stays
  YVariable* big = compile("x*0.999+0.25");
  YVariable* small = compile("x*0.001+0.5");
  ASSERT_TRUE(big && small);
  YQuickAssign toX, toY;
  ASSERT_TRUE(YVariable::prepareQuick(var("x"), big, &toX));
  ASSERT_TRUE(YVariable::prepareQuick(var("y"), small, &toY));
  for (int i = 0; i < 3; ++i) {  // each finds its power of ten
    ASSERT_TRUE(YVariable::runQuick(toX));
    ASSERT_TRUE(YVariable::runQuick(toY));
  }
  rvar::roundScale = 3;  // neither needs it now
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(YVariable::runQuick(toX));
    ASSERT_TRUE(YVariable::runQuick(toY));
  }
  EXPECT_EQ(rvar::roundScale, 3);
  // What a loop of 15-digit texts gives.
  EXPECT_STREQ(var("x")->text(), "249.051645136023");
  EXPECT_STREQ(var("y")->text(), "0.749051645136023");
}

// Longer expressions in loops, run on and stepped cell by cell, say the
// same; where given, what a loop of %.15g texts gives.
TEST(RvarDoubleRunTest, RunOnSaysWhatSteppingSays) {
  const struct {
    const char* script;
    const char* said;
  } cases[] = {
      {"x= 0.5\nfor i 1 300\n[\nfor j 1 30\n[\nx= x*0.999+0.25\n]\n]\nsay x\n", "249.969347592994"},
      {"x= 0.5\ny= 2\nfor i 1 200\n[\nx= (x*0.999+0.25)/(1+y*y)*3-x\ny= y/3+x*0.1-0.05\nz= -x*y\n]\nsay x y z\n",
       nullptr},
      {"x= 1\nfor i 1 100\n[\nx= x*1.1+0.000001\ny= x/1000000000*7\nw= 1/x-y\n]\nsay x y w\n", nullptr},
      {"x= 3\nfor i 1 60\n[\nx= x*2-1+0.5\nq= x\\3+x%7\n]\nsay x q\n", nullptr},
      {"t= 'ab'\nx= 1.5\nfor i 1 20\n[\nu= x*2+t\nx= x+0.25*i\n]\nsay u x\n", "98ab 54"},
  };
  auto sayOf = [](const char* mode, const char* script) {
    scripttest::ScriptDriver driver;
    YThread* thread = driver.run(std::string(mode) + script);
    if (!thread || !thread->loaded) return std::string("(not loaded)");
    driver.runToEnd(200000);
    return driver.sayText();
  };
  for (const auto& c : cases) {
    const std::string stepped = sayOf("yield 00\n", c.script);
    EXPECT_EQ(sayOf("yield fast\n", c.script), stepped) << c.script;
    if (c.said) {
      EXPECT_EQ(stepped, c.said) << c.script;
    }
  }
}

}  // namespace
