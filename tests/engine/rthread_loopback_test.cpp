// Counted loops of number assignments: run-on mode runs such a loop as one
// cycle (and keeps to the numbers once they settle); stepping runs it cell by
// cell. Both must leave every variable the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/rthread.h"
#include "engine/rvar.h"
#include "engine/support/script_driver.h"

namespace {

const char* const kNames[] = {"a", "b", "c", "d"};

// Values that cross the integer range, the 15-digit range, fractions, texts.
const char* const kValues[] = {
    "0",    "1",       "-1",         "7",           "1999999990",      "-1999999990",      "2000000000",
    "999999999", "-999999999", "-1000000000", "999999999999990", "-999999999999990", "0.5",
    "-0.25", "1.5",    "3.14159",    "12345678901", "1e15",            "'q'",              "\"7\"",
    "abc",  "12abc",   "007",        "+5",          ".5",              "-0",               "0.1",
};
const char* const kLiterals[] = {"1",   "2",     "0.5", "3",  "1000000000", "999999999999",
                                 "0.1", "007",   "1e3", "12345678901", "0",   "2000000000"};

std::string term(std::mt19937& rng) {
  switch (rng() % 8) {
    case 0: case 1: return kLiterals[rng() % (sizeof kLiterals / sizeof *kLiterals)];
    case 2: return "k";
    case 3: return "j";
    default: return kNames[rng() % 4];
  }
}

std::string target(std::mt19937& rng) {
  switch (rng() % 10) {
    case 0: return "k";  // the counter itself
    default: return kNames[rng() % 4];
  }
}

std::string assignment(std::mt19937& rng) {
  static const char kOps[] = "++++----*<=#/";
  return target(rng) + "= " + term(rng) + kOps[rng() % (sizeof kOps - 1)] + term(rng) + "\n";
}

std::string program(std::mt19937& rng) {
  std::string body;
  const int cells = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < cells; ++i) body += assignment(rng);
  if (rng() % 8 == 0) body.insert(0, "if a>b\n[\ncontinue\n]\n");
  if (rng() % 8 == 0) body += "if c<0\n[\nbreak\n]\n";
  int from = static_cast<int>(rng() % 5) - 2;
  int to = static_cast<int>(rng() % 40) - 5;
  const bool down = rng() % 4 == 0;
  if (down != (from > to)) std::swap(from, to);  // every loop ends
  std::string loop = "for k " + std::to_string(from) + " " + std::to_string(to) + (down ? " -1" : "") + "\n[\n" +
                     body + "]\n";
  // Mostly numbers kept as numbers (no text) when the loops begin.
  std::string text;
  for (const char* name : kNames)
    if (rng() % 4) text += std::string(name) + "= " + name + "+0\n";
  if (rng() % 2) text += "for j 1 " + std::to_string(1 + rng() % 4) + "\n[\n" + loop + (rng() % 2 ? assignment(rng) : "") + "]\n";
  else text += loop;
  return text + "say a b c d k j\n";
}

// Runs the script in run-on mode or stepping; setUp changes the compiled
// program's variables before the first turn. What it said and the states of
// the names; empty when it did not load.
template <class SetUp>
std::string runIn(bool runOn, const std::string& script, const std::vector<const char*>& names, SetUp setUp) {
  scripttest::ScriptDriver d;
  YThread* t = d.run(script, runOn);
  if (!t || !t->loaded) return "";
  setUp();
  d.runToEnd(200000);
  std::string result = d.sayText();
  for (const char* name : names) {
    result += ' ';
    result += scripttest::variableState(name);
  }
  return result;
}

TEST(RthreadLoopBackTest, RunOnMatchesSteppingOnRandomLoops) {
  std::mt19937 rng(20261221);
  for (int round = 0; round < 500; ++round) {
    const std::string text = program(rng);
    // Start values and kinds of a..d: a number or text, a constant, an alias.
    std::string values[4];
    int kinds[4];
    int aliasOf[4];
    for (int i = 0; i < 4; ++i) {
      values[i] = kValues[rng() % (sizeof kValues / sizeof *kValues)];
      kinds[i] = rng() % 10 == 0 ? 1 : rng() % 10 == 0 ? 2 : 0;
      aliasOf[i] = static_cast<int>(rng() % 4);
    }
    auto setUp = [&] {
      for (int i = 0; i < 4; ++i) {
        YVariable* v = theHeap.at(theHeap.find(kNames[i], 1));
        if (!v) continue;
        v->setText(values[i].c_str(), -1);
        if (kinds[i] == 1) v->setMode(kYReference);
        YVariable* other = theHeap.at(theHeap.find(kNames[aliasOf[i]], 1));
        if (kinds[i] == 2 && other && other != v) {
          v->setMode(kYAlias);
          v->setLink(other->tableIndex());
        }
      }
    };
    const std::vector<const char*> names = {"a", "b", "c", "d", "k", "j"};
    std::string result[2] = {runIn(false, text, names, setUp), runIn(true, text, names, setUp)};
    ASSERT_FALSE(result[0].empty()) << text;
    ASSERT_EQ(result[1], result[0]) << text << values[0] << " " << values[1] << " " << values[2] << " "
                                    << values[3];
  }
}

// Loops long enough to settle into the kept numbers, crossing from integers
// to doubles of more than ten characters and back, and past 15 digits.
TEST(RthreadLoopBackTest, RunOnMatchesSteppingAcrossNumberRanges) {
  const char* scripts[] = {
      "s= 1999999000\nn= 0\nfor k 1 200\n[\nn= n+1\ns= s+n\n]\nsay s n k\n",
      "s= -1999999000\nfor k 1 200\n[\ns= s-k\n]\nfor k 1 200\n[\ns= s+k\n]\nsay s k\n",
      "s= 999999999999000\nfor k 1 100\n[\ns= s+k\nt= s-999999999999000\n]\nsay s t k\n",
      "s= 0\nfor k 1 100\n[\ns= s+0.5\nt= s+k\n]\nsay s t k\n",
      "s= -999999990\nfor k 1 30\n[\ns= s-1\n]\nsay s k\n",
      "s= 0\nfor k 1 50\n[\nk= k+1\ns= s+k\n]\nsay s k\n",
      "s= 0\nfor k 1 50\n[\ns= s+k\ns= 'x'\ns= 1\n]\nsay s k\n",
      // The last pass leaves the numbers midway: 1e15 is no integer to keep.
      "s= 999999999999990\ns= s+0\nfor k 1 10\n[\nt= s+k\nt= k+1\n]\nsay s t k\n",
      "s= 0\nfor k 1 10\n[\nt= k/4\nt= t+k\n]\nsay s t k\n",
      // Objects held when the loop begins: by a target, by the counter.
      "s= TestThing\nt= 0\nfor k 1 20\n[\ns= k+1\nt= t+s\n]\nsay s t k\n",
      "k= TestThing\ns= 0\nfor k 1 20\n[\ns= s+k\n]\nsay s k\n",
      // An expression word as the loop counter loses its code to the number.
      "a= 1\nb= 2\nfor a+b 1 30\n[\nx= a+b\ns= x+1\n]\nsay a b x s\n",
      "a= 1\nb= 2\nfor j 1 3\n[\nx= a+b\nfor a+b 1 2\n[\n]\n]\nsay a b x\n",
      "a= 1\nb= 2\nfor j 1 3\n[\nfor k 1 3\n[\nx= a+b\n]\nfor a+b 1 2\n[\n]\n]\nsay a b x\n",
      "a= 1.5\nb= 2\nfor j 1 3\n[\nx= a*b+0.25\nfor a*b+0.25 1 2\n[\n]\n]\nsay a b x\n",
      "a= 1.5\nb= 2\nfor j 1 3\n[\nx= a*b+a-0.1\nfor a*b+a-0.1 1 2\n[\n]\n]\nsay a b x\n",
      "a= 1.5\nb= 2\nfor j 1 3\n[\nx= (a+b)*(a-b)\nfor (a+b)*(a-b) 1 2\n[\n]\n]\nsay a b x\n",
      "s= 5\nfor j 1 20\n[\nfor k 10 1 -1\n[\ns= s-k\nu= s+s\n]\n]\nsay s u k j\n",
      // Three-term products and sums with fractions, settling and leaving.
      "x= 0.5\nfor k 1 200\n[\nx= x*0.999+0.25\n]\nsay x k\n",
      "x= 0.5\ns= 0\nfor k 1 100\n[\nx= x*1.5-k\ns= s+x\n]\nsay x s k\n",
      "x= 3\nfor k 1 100\n[\nx= k*2+0.5\nu= x-k\n]\nsay x u k\n",
      "for k 1 50\n[\nk= k*0.5+0.1\n]\nsay k\n",
      "x= 0.25\nfor k 1 60\n[\nx= x*2+0.5\n]\nsay x k\n",
      "x= 1.5\nfor k 1 40\n[\nx= x*x+0.5\n]\nsay x k\n",
      "x= 0.1\nt= 0\nfor k 1 30\n[\nx= x*3-0.2\nt= x\nt= t+1\n]\nsay x t k\n",
  };
  for (const char* script : scripts) {
    const std::vector<const char*> names = {"s", "t", "u", "n", "k", "j", "x"};
    std::string said[2] = {runIn(false, script, names, [] {}), runIn(true, script, names, [] {})};
    EXPECT_FALSE(said[0].empty()) << script;
    EXPECT_EQ(said[1], said[0]) << script;
  }
}

}  // namespace
