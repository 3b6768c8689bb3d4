// Counted loops of element reads only: run-on mode runs them as one cycle and,
// once a pass went the inline way, keeps the checks on targets and bases that
// no cell can change. Stepping runs every cell; both must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/rthread.h"
#include "engine/rvar.h"
#include "engine/support/script_driver.h"

namespace {

// The pool mixes signed and zero-led integers, fractions, values beyond 32 bits and plain text, so
// one array can hold cells of several kinds.
const char* const kElements[] = {"1",   "05",   "+3",   "1.50", "12345678901", "-0",         "'q'",
                                 "abc", "2000000000", "-1000000000", "7", "1234567890123456789012345", "0.1", "-9"};
// A name listed twice is drawn twice as often. Drawing "i" or "j" lets the body overwrite a loop
// counter, and "a" or "b" replaces an array that a later pass still reads.
const char* const kTargets[] = {"v", "v", "w", "w", "i", "a", "b", "j"};
const char* const kBases[] = {"a", "a", "b", "v"};
const char* const kIndices[] = {"i", "i", "i", "j", "v", "2", "w"};

std::string pick(std::mt19937& rng, const char* const* list, size_t n) { return list[rng() % n]; }

std::string array(std::mt19937& rng, const char* name) {
  std::string line = std::string(name) + "=[";
  for (int n = 1 + static_cast<int>(rng() % 12); n > 0; --n) {
    line += ' ';
    line += pick(rng, kElements, sizeof kElements / sizeof *kElements);
  }
  return line + "\n";
}

std::string program(std::mt19937& rng) {
  std::string body;
  for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n)
    body += pick(rng, kTargets, sizeof kTargets / sizeof *kTargets) + "= " +
            pick(rng, kBases, sizeof kBases / sizeof *kBases) + "." +
            pick(rng, kIndices, sizeof kIndices / sizeof *kIndices) + "\n";
  // The start lies in -1..2 and the end up to 15 higher, so an index can fall below the first
  // element or beyond an array of at most twelve.
  const int from = static_cast<int>(rng() % 4) - 1;
  const int to = from + static_cast<int>(rng() % 16);
  std::string loop = "for i " + std::to_string(from) + " " + std::to_string(to) + "\n[\n" + body + "]\n";
  std::string text = array(rng, "a") + array(rng, "b") + "v= 0\nw= 1\n";
  if (rng() % 2) {
    // Passes between which an element, a whole array or a target changes.
    static const char* const kBetween[] = {"a.3= 'x'\n", "a.2= j\n", "a=[ 9 8 7\n", "v= 'z'\n", "w= 2.5\n",
                                           "b.1= 12345678901\n", ""};
    // The change is drawn once, so the same statement follows each of the one to three passes.
    text += "for j 1 " + std::to_string(1 + rng() % 3) + "\n[\n" + loop +
            pick(rng, kBetween, sizeof kBetween / sizeof *kBetween) + "]\n";
  } else {
    // Here no outer loop gives j a value, and the body may use it as an index.
    text += "j= 3\n" + loop;
  }
  return text + "say v w i j a.1 a.2 a.3 b.1\n";
}

// kind 1: v aliases w; kind 2: w is a constant.
std::string runIn(bool runOn, const std::string& script, int kind) {
  scripttest::ScriptDriver d;
  YThread* t = d.run(script, runOn);
  if (!t || !t->loaded) return "";
  YVariable* v = theHeap.at(theHeap.find("v", 1));
  YVariable* w = theHeap.at(theHeap.find("w", 1));
  if (kind == 1 && v && w) {
    // Modes are changed after loading and before runToEnd, so the cells are already compiled when
    // v becomes an alias.
    v->setMode(kYAlias);
    v->setLink(w->tableIndex());
  }
  if (kind == 2 && w) w->setMode(kYReference);
  d.runToEnd(200000);
  // Loop depth and the variables' states join the spoken text, so a difference that the script
  // never says still fails the comparison.
  std::string result = d.sayText() + "|loops=" + std::to_string(t->loopTop);
  for (const char* name : {"v", "w", "i", "j", "a", "b"}) {
    result += ' ';
    result += scripttest::variableState(name);
  }
  return result;
}

TEST(CycleReadsTest, RandomElementReadLoopsRunOnAsStepped) {
  std::mt19937 rng(1221);
  for (int round = 0; round < 600; ++round) {
    const std::string text = program(rng);
    // The second draw happens only if the first fails: 6 in 36 alias, 5 in 36 constant, 25 in 36
    // plain.
    const int kind = rng() % 6 == 0 ? 1 : rng() % 6 == 0 ? 2 : 0;
    const std::string stepped = runIn(false, text, kind);
    // An empty result means the script did not load; without this check two failed loads would
    // compare as equal.
    ASSERT_FALSE(stepped.empty()) << text;
    ASSERT_EQ(runIn(true, text, kind), stepped) << text << " kind " << kind;
  }
}

}  // namespace
