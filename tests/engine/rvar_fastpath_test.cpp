// The quick number paths against the paths through texts they stand for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "engine/rvar.h"
#include "engine/rthread.h"
#include "engine/rvar_internal.h"
#include "engine/support/heap_fixture.h"
#include "engine/support/script_driver.h"

namespace {

// What setText of the "%.15g" text gives: the number it reads back as.
double viaText(double value, std::string* text) {
  char buf[32];
  int32_t n = rvar::formatDouble(buf, value);
  text->assign(buf, static_cast<size_t>(n));
  return rvar::parseDouble(buf, static_cast<size_t>(n));
}

double randomDouble(std::mt19937_64& rng) {
  switch (rng() % 4) {
    case 0: {  // any bit pattern
      uint64_t bits = rng();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    case 1:  // spread over the magnitudes the quick way covers
      return std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120) - 100) *
             (rng() & 1 ? -1 : 1);
    case 2: {  // near 15-digit ties and powers of ten
      double m = static_cast<double>(100000000000000ULL + rng() % 900000000000000ULL) + 0.5;
      return m / std::pow(10.0, static_cast<double>(rng() % 23));
    }
    default: {  // sums and products as scripts make them
      double a = static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 1000.0;
      double b = static_cast<double>(rng() % 100000) / 997.0;
      return rng() & 1 ? a * b + 0.25 : a - b;
    }
  }
}

TEST(RvarFastPathTest, RoundingTo15DigitsMatchesTheText) {
  std::mt19937_64 rng(20261221);
  int quick = 0;
  for (int i = 0; i < 400000; ++i) {
    double value = randomDouble(rng);
    double shown;
    if (!rvar::roundTo15Digits(value, &shown)) continue;
    ++quick;
    std::string text;
    double expected = viaText(value, &text);
    ASSERT_EQ(std::memcmp(&shown, &expected, sizeof shown), 0) << text << " from " << value;
    std::string again;
    viaText(shown, &again);
    ASSERT_EQ(again, text) << "the kept number must print as the value did";
  }
  EXPECT_GT(quick, 100000);  // the quick way is taken for most values
}

TEST(RvarFastPathTest, RoundingRefusesWhatItCannotDecide) {
  const double refused[] = {0.0, INFINITY, -INFINITY, NAN, 1e15, 1e300, 1e-300, 5e-324, 9.999999999999999e14};
  for (double value : refused) {
    double shown = 0;
    EXPECT_FALSE(rvar::roundTo15Digits(value, &shown)) << value;
  }
  double shown = 0;
  ASSERT_TRUE(rvar::roundTo15Digits(0.1 + 0.2, &shown));
  EXPECT_EQ(shown, 0.3);
  ASSERT_TRUE(rvar::roundTo15Digits(-2.9999999999999996, &shown));
  EXPECT_EQ(shown, -3.0);
  // Down to 1e-8 (exponent texts below 1e-4) the powers of ten stay exact.
  ASSERT_TRUE(rvar::roundTo15Digits(1e-5 * (1.0 + 1e-16), &shown));
  EXPECT_EQ(shown, 1e-5);
  ASSERT_TRUE(rvar::roundTo15Digits(3.0000000000000004e-8, &shown));
  EXPECT_EQ(shown, 3e-8);
}

using RvarFastPathExprTest = scripttest::HeapFixture;

// Assigning an expression (quick where it can) gives what setText of its
// evaluated text gives: the same text, value type and number, and the same
// results when read again by later expressions.
TEST_F(RvarFastPathExprTest, AssignmentMatchesTheTextPath) {
  std::mt19937_64 rng(7);
  const char* names[] = {"a", "b", "c", "d"};
  const char* ops = "+-*/\\%^<>=#";
  const char* literals[] = {"0.999", "0.25", "3", "1e3", "007", "1.50", "-2", "12345678901", "0.1", "2000000000"};
  int quick = 0;
  for (int round = 0; round < 3000; ++round) {
    for (const char* name : names) {
      char text[40];
      switch (rng() % 4) {
        case 0: std::snprintf(text, sizeof text, "%d", static_cast<int>(rng() % 2000) - 1000); break;
        case 1: std::snprintf(text, sizeof text, "%.17g", randomDouble(rng)); break;
        case 2: std::snprintf(text, sizeof text, "%s", literals[rng() % 10]); break;
        default: std::snprintf(text, sizeof text, "%.6f", static_cast<double>(rng() % 100000) / 7.0); break;
      }
      var(name)->setText(text, -1);
    }
    std::string word;
    int terms = 2 + static_cast<int>(rng() % 4);
    for (int k = 0; k < terms; ++k) {
      if (k) word += ops[rng() % std::strlen(ops)];
      if (rng() % 8 == 0) {
        word += "(";
        word += names[rng() % 4];
        word += ops[rng() % std::strlen(ops)];
        word += literals[rng() % 10];
        word += ")";
      } else {
        word += rng() % 3 ? names[rng() % 4] : literals[rng() % 10];
      }
    }
    YVariable* expr = compile(word);
    if (!expr) continue;
    double number;
    if (expr->numericResult(&number)) ++quick;

    // The prepared form of "quick_= word", as run-on mode runs it.
    YVariable* quickVar = var("quick_");
    YQuickAssign prepared;
    if (!(YVariable::prepareQuick(quickVar, expr, &prepared) && YVariable::runQuick(prepared))) quickVar->setTextOf(expr);
    int quickError = scriptError;
    YVariable* fast = var("fast_");
    fast->setTextOf(expr);
    int fastError = scriptError;
    char buffer[kYBufferSize];
    int slowError = expr->evaluateExpression(buffer);
    YVariable* slow = var("slow_");
    if (slowError == 0) slow->setText(buffer, -1);
    else slow->setText(expr->name(), -1);
    clearPendingScriptError();
    ASSERT_EQ(fastError, slowError) << word;
    ASSERT_EQ(quickError, slowError) << word;
    for (YVariable* got : {fast, quickVar}) {
      ASSERT_STREQ(got->text(), slow->text()) << word;
      ASSERT_EQ(got->valueType(), slow->valueType()) << word;
      double f = got->number(), s = slow->number();
      ASSERT_EQ(std::memcmp(&f, &s, sizeof f), 0) << word;
    }
    // Read back by the next expression exactly like its text would be.
    YVariable* next = compile("fast_*3+slow_");
    YVariable* check = compile("slow_*3+slow_");
    ASSERT_TRUE(next && check);
    char got[kYBufferSize], want[kYBufferSize];
    int nextError = next->evaluateExpression(got);
    int checkError = check->evaluateExpression(want);
    clearPendingScriptError();
    ASSERT_EQ(nextError, checkError) << word;
    if (nextError == 0) {
      ASSERT_STREQ(got, want) << word;
    }
  }
  EXPECT_GT(quick, 1000);
}

// A number word assigned keeps its own text and the number it parses to.
TEST_F(RvarFastPathExprTest, NumberWordsAssignLikeTheirText) {
  const char* words[] = {"007", "1.50", "-2", "+3", "12345678901", "2000000000", "-999999999", "-1000000000",
                         "1e3", ".5", "0.1", "1e400", "-0", "4294967296"};
  for (const char* word : words) {
    YVariable* literal = var(word);
    ASSERT_EQ(literal->type(), kYLiteral) << word;
    YVariable* fast = var("fast_");
    YVariable* slow = var("slow_");
    fast->setTextOf(literal);
    slow->setText(literal->text(), -1);
    EXPECT_STREQ(fast->text(), slow->text()) << word;
    EXPECT_EQ(fast->valueType(), slow->valueType()) << word;
    double f = fast->number(), s = slow->number();
    EXPECT_EQ(std::memcmp(&f, &s, sizeof f), 0) << word;
  }
}

// Run-on mode takes its own way through number cells, loops and calls: it
// must say what stepping cell by cell says.
TEST(RvarFastPathRunTest, RunOnSaysWhatSteppingSays) {
  const char* scripts[] = {
      "s= 0\nn= 0\nfor j 1 20\n[\nfor k 1 20\n[\nn= n+1\ns= s+n*n\n]\n]\nsay s n j k\n",
      "x= 0.5\nfor i 1 150\n[\nx= x*0.999+0.25\ny= x/3\nz= (x-1)*(x+1)\n]\nsay x y z\n",
      "r= 0\nfor i 1 40\n[\ncall add i 2.5\n]\nsay r\nprocedure add a b\n[\nr= r+a*b\n]\n",
      "a= 5\nfor i 1 3\n[\nb= a/0\nc= 'q'-1\nd= a%0\ne= a\\2\n]\nsay b c d e\n",
      "v= 1\nfor i 1 40\n[\nv= v*3\nw= v-1\nu= 0-v\n]\nsay v w u\n",
      "n= 0\nfor i 10 1 -1\n[\nn= n-i\nc= n<i\nd= n#i\n]\nsay n c d i\n",
      "a=[ 4 5 6\nt= 0\nfor r 1 5\n[\nfor i 1 3\n[\nv= a.i\nt= t+v\n]\n]\nsay v t\n",
      "s= 007\nt= s+0\nu= 1.50\nw= u*2\nq= 12345678901\nq= q+1\nsay s t u w q\n",
      "n= 0\nfor i 1 10\n[\nif i>5\n[\nbreak\n]\nn= n+i\n]\nsay n i\n",
  };
  for (const char* script : scripts) {
    std::string said[2];
    for (int mode = 0; mode < 2; ++mode) {
      scripttest::ScriptDriver d;
      YThread* t = d.run(script, mode != 0);
      ASSERT_TRUE(t && t->loaded) << script;
      d.runToEnd(50000);
      said[mode] = d.sayText();
    }
    EXPECT_FALSE(said[0].empty()) << script;
    EXPECT_EQ(said[1], said[0]) << script;
  }
}

}  // namespace
