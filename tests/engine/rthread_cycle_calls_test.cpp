// Counted loops whose bodies call procedures: run-on mode runs the call, the
// procedure's prepared assignments and the return inside the loop's cycle;
// stepping runs every cell on its own. Both must say the same and leave the
// same variables.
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

const char* const kGlobals[] = {"a", "b", "c", "d"};

// Number words: kept as integers when they are the integer's own text.
const char* const kLiterals[] = {"2",    "0",   "-5",  "007",        "-0",         "+3",  "2.5", "12345678901",
                                 "1e3",  "0.1", "999999999", "-999999999", "2147483648", "1999999999", "10", "-10"};
const char* const kTermLiterals[] = {"2", "0", "007", "2.5", "12345678901", "1e3", "0.1", "999999999", "1999999999"};
const char* const kStartValues[] = {"0",   "1",  "-1", "7",   "1999999990", "2000000000", "-999999999", "0.5",
                                    "1.5", "'q'", "abc", "007", "+5",        "-0",         "12345678901"};

std::string pick(std::mt19937& rng, const char* const* list, size_t n) { return list[rng() % n]; }

// A term of a procedure's sum: its parameters, the globals, the counter.
std::string term(std::mt19937& rng, const std::vector<std::string>& parameters) {
  switch (rng() % 7) {
    case 0: return pick(rng, kTermLiterals, sizeof kTermLiterals / sizeof *kTermLiterals);
    case 1: return "k";
    case 2: return pick(rng, kGlobals, 4);
    default: return parameters.empty() ? std::string("a") : parameters[rng() % parameters.size()];
  }
}

std::string procedureCell(std::mt19937& rng, const std::vector<std::string>& parameters, int procedures) {
  static const char kOps[] = "++++---*<#/";
  const std::string target = rng() % 6 == 0 && !parameters.empty() ? parameters[rng() % parameters.size()]
                                                                   : pick(rng, kGlobals, 4);
  switch (rng() % 16) {
    case 0: return "v= e." + term(rng, parameters) + "\n";  // an element read
    case 1: return "k= k+1\n";                               // the caller's counter
    case 2: return "f= p" + std::to_string(1 + rng() % static_cast<unsigned>(procedures)) + "\n";
    case 3: return "say in " + term(rng, parameters) + "\n";  // a cell run the general way
    case 4: return target + "= 'w'\n";
    default:
      return target + "= " + term(rng, parameters) + kOps[rng() % (sizeof kOps - 1)] + term(rng, parameters) + "\n";
  }
}

std::string argument(std::mt19937& rng) {
  switch (rng() % 8) {
    case 0: return "j";
    case 1: return "e.k";
    case 2: return "k*2";
    case 3: return pick(rng, kGlobals, 4);
    case 4: case 5: return pick(rng, kLiterals, sizeof kLiterals / sizeof *kLiterals);
    default: return "k";
  }
}

std::string program(std::mt19937& rng) {
  const int procedures = 1 + static_cast<int>(rng() % 3);
  std::string calls;
  for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
    if (rng() % 5 == 0) {
      calls += pick(rng, kGlobals, 4) + "= k+" + pick(rng, kGlobals, 4) + "\n";
      continue;
    }
    calls += rng() % 4 == 0 ? std::string("call f") : "call p" + std::to_string(1 + rng() % static_cast<unsigned>(procedures));
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
      calls += ' ';
      calls += argument(rng);
    }
    calls += "\n";
  }
  int from = static_cast<int>(rng() % 5) - 2;
  int to = from + static_cast<int>(rng() % 30);
  std::string loop = "for k " + std::to_string(from) + " " + std::to_string(to) + "\n[\n" + calls + "]\n";
  std::string text = "e=[ 4 5 6 7 8 9\nv= 0\nf= p1\n";
  for (const char* g : kGlobals)
    if (rng() % 3) text += std::string(g) + "= " + g + "+0\n";
  if (rng() % 2) text += "for j 1 " + std::to_string(1 + rng() % 3) + "\n[\n" + loop + "]\n";
  else text += loop;
  text += "say a b c d v k j x y\n";
  static const char* const kParameters[] = {"x", "y", "a", "k"};
  for (int p = 1; p <= procedures; ++p) {
    std::vector<std::string> parameters;
    text += "procedure p" + std::to_string(p);
    // Up to three of x, y and one of a or k, in that order.
    const unsigned chosen = static_cast<unsigned>(rng() % 12);
    for (unsigned k = 0; k < 3; ++k) {
      if (!(chosen & (1u << k))) continue;
      parameters.push_back(kParameters[k == 2 && chosen >= 8 ? 3 : k]);
      text += " " + parameters.back();
    }
    text += "\n[\n";
    for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) text += procedureCell(rng, parameters, procedures);
    text += "]\n";
  }
  return text;
}

// What the script said, the thread's stack and loop rows, and the names'
// states; empty when it did not load. setUp runs before the first turn.
template <class SetUp>
std::string runIn(bool runOn, const std::string& script, SetUp setUp, int turns = 200000) {
  scripttest::ScriptDriver d;
  YThread* t = d.run(script, runOn);
  if (!t || !t->loaded) return "";
  setUp();
  d.runToEnd(turns);
  std::string result = d.sayText() + "|sp=" + std::to_string(t->sp) + " loops=" + std::to_string(t->loopTop) +
                       " event=" + std::to_string(t->inEvent) + "/" + std::to_string(t->eventCallDepth);
  for (const char* name : {"a", "b", "c", "d", "v", "k", "j", "x", "y", "f", "n"}) {
    result += ' ';
    result += scripttest::variableState(name);
  }
  return result;
}

TEST(CycleCallsTest, RandomCallLoopsRunOnAsStepped) {
  std::mt19937 rng(20261221);
  for (int round = 0; round < 400; ++round) {
    const std::string text = program(rng);
    // Start values and kinds of a..d: a number or text, a constant, an alias.
    std::string values[4];
    int kinds[4];
    int aliasOf[4];
    for (int i = 0; i < 4; ++i) {
      values[i] = pick(rng, kStartValues, sizeof kStartValues / sizeof *kStartValues);
      kinds[i] = rng() % 12 == 0 ? 1 : rng() % 12 == 0 ? 2 : 0;
      aliasOf[i] = static_cast<int>(rng() % 4);
    }
    auto setUp = [&] {
      for (int i = 0; i < 4; ++i) {
        YVariable* v = theHeap.at(theHeap.find(kGlobals[i], 1));
        if (!v || rng() % 3 == 0) continue;
        v->setText(values[i].c_str(), -1);
        if (kinds[i] == 1) v->setMode(kYReference);
        YVariable* other = theHeap.at(theHeap.find(kGlobals[aliasOf[i]], 1));
        if (kinds[i] == 2 && other && other != v) {
          v->setMode(kYAlias);
          v->setLink(other->tableIndex());
        }
      }
    };
    const std::mt19937 saved = rng;
    const std::string stepped = runIn(false, text, setUp);
    rng = saved;  // the same start values for the run-on pass
    const std::string runOn = runIn(true, text, setUp);
    ASSERT_FALSE(stepped.empty()) << text;
    ASSERT_EQ(runOn, stepped) << text << values[0] << " " << values[1] << " " << values[2] << " " << values[3];
  }
}

// The cases the inline call leaves to the general way: the word naming
// something else on the way, a word with no cell, more pairs than a call
// cell keeps, loops and returns inside the procedure, a call stack at its
// limit, procedures called from an idle handler.
TEST(CycleCallsTest, CallsLeftToTheGeneralWay) {
  std::vector<std::string> scripts = {
      "s= 0\nf= p\nfor k 1 40\n[\ncall f k 2\n]\nsay s k\nprocedure p a b\n[\ns= s+a\nif a=20\n[\nf= q\n]\n]\n"
      "procedure q a b\n[\ns= s-b\nf= r\n]\nprocedure r a b c\n[\ns= s+c\nf= p\n]\n",
      "s= 0\nf= p\nfor k 1 9\n[\ncall f k\nf= 'p'\n]\nsay s k\nprocedure p a\n[\ns= s+a\n]\n",
      "s= 0\nfor k 1 12\n[\ncall p 1 2 3 4 5 6 7 8 9 k\n]\nsay s a j\n"
      "procedure p a b c d e f g h i j\n[\ns= s+j\n]\n",
      "s= 0\nfor k 1 12\n[\ncall p k\n]\nsay s\nprocedure p a\n[\nfor m 1 3\n[\ns= s+a\n]\n]\n",
      "s= 0\nfor k 1 12\n[\ncall p k\ns= s+1\n]\nsay s\nprocedure p a\n[\ns= s+a\nreturn\ns= 0\n]\n",
      "s= 0\nfor k 1 30\n[\ncall p k\n]\nsay s k\nprocedure p a\n[\nk= k+a\ns= s+k\n]\n",
      "s= 0\nfor k 1 10\n[\ncall p k\n]\nsay s k\nprocedure p a\n[\ncall q a\n]\nprocedure q a\n[\ns= s+a\n]\n",
      "n= 0\nidle 1 h\nwait\nsay back n\nprocedure h\n[\nfor k 1 3\n[\ncall p k\n]\nsay in n\ndrop idle\ndrop wait\n]\n"
      "procedure p x\n[\nn= n+x\n]\n",
  };
  // Recursion up to the stack's limit, then loops of calls at that depth.
  for (int depth : {2040, 2044, 2045, 2046, 2047, 2048})
    scripts.push_back("d= 0\ns= 0\ncall r\nsay d s\nprocedure r\n[\nd= d+1\nif d<" + std::to_string(depth) +
                      "\n[\ncall r\n]\nfor k 1 3\n[\ncall g k\n]\n]\nprocedure g x\n[\ns= s+x\n]\n");
  for (const std::string& script : scripts) {
    const std::string stepped = runIn(false, script, [] {}, 400000);
    ASSERT_FALSE(stepped.empty()) << script;
    EXPECT_NE(stepped.rfind("|sp=", 0), 0u) << script;  // something was said
    EXPECT_EQ(runIn(true, script, [] {}, 400000), stepped) << script;
  }
}

}  // namespace
