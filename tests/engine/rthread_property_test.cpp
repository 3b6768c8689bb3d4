// "set" and "get" of object properties in run-on mode (taken without a step
// where they can be) against stepping cell by cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/qxscriptable.h"
#include "engine/rthread.h"
#include "engine/rvar.h"
#include "engine/support/script_driver.h"
#include "framework/core/qxlink.h"

namespace {

// What the probes' setters saw and what their getters hand out, in order.
std::vector<std::string> setLog;
size_t echoNext = 0;

// Texts "echo" hands out in turn: numbers as setText reads them or not,
// and texts that only look like numbers.
const char* const kEchoTexts[] = {
    "123", "0", "-0", "007", "-5", "+5", "999999999", "1000000000", "-999999999", "-1000000000",
    "2147483648", "2000000001", "12.5", "1e3", " 42", "42 ", "abc", "", "'q'", "-", "--1",
    "0x10", "1.", "123456789", "-123456789", "00", "5a", "`b", "\xA5",
};

// "PropProbe": data "value" (set fires "changed"), read-only "echo",
// "name" (a data property the name query must not reach), "gone" (its
// setter deletes the object), "quiet" (set only); events "changed", "hit".
class PropProbe : public QXScriptableObject {
 public:
  QXScriptableObject* clone() override { return nullptr; }
  void declareMembers() override {
    QXLinkToObj<PropProbe> setter(this, &PropProbe::setValue);
    QXLinkToObj<PropProbe> getter(this, &PropProbe::getValue);
    addDataProperty("value", &setter, &getter);
    QXLinkToObj<PropProbe> echo(this, &PropProbe::getEcho);
    addDataProperty("echo", nullptr, &echo);
    QXLinkToObj<PropProbe> named(this, &PropProbe::getEcho);
    addDataProperty("name", nullptr, &named);
    QXLinkToObj<PropProbe> gone(this, &PropProbe::setGone);
    addDataProperty("gone", &gone, nullptr);
    QXLinkToObj<PropProbe> quiet(this, &PropProbe::setQuiet);
    addDataProperty("quiet", &quiet, nullptr);
    addEventProperty("changed");
    addEventProperty("hit");
  }
  void setValue(std::intptr_t text) {
    value = reinterpret_cast<const char*>(text);
    setLog.push_back("value=" + value);
    trigger("changed");
  }
  void getValue(std::intptr_t buffer) { std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "%s", value.c_str()); }
  void getEcho(std::intptr_t buffer) {
    const char* t = kEchoTexts[echoNext++ % (sizeof kEchoTexts / sizeof kEchoTexts[0])];
    std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "%s", t);
  }
  void setGone(std::intptr_t text) {
    setLog.push_back(std::string("gone=") + reinterpret_cast<const char*>(text));
    delete this;
  }
  void setQuiet(std::intptr_t text) { setLog.push_back(std::string("quiet=") + reinterpret_cast<const char*>(text)); }

  std::string value;
};

QXSR probeRegistration("PropProbe", []() -> QXScriptableObject* { return new PropProbe; });

// Statements of the loop bodies. "value" is the member word: while it is
// undefined the quick way may take the cell, once assigned it may not.
const char* const kStatements[] = {
    "set o value i",        "set o value x",        "set o value 'a b'",   "set o value 12.50",
    "set o value -7",       "set o value w",        "set o value v",       "set o value value",
    "set o quiet i",        "set o echo i",         "set o nosuch i",      "set p value i",
    "set o changed h",      "set o changed",        "set o changed g",     "set q value i",
    "set o value x y",      "set p gone i",         "set nothing value i", "get o value v",
    "get o echo v",         "get o echo w",         "get o echo x",        "get o name v",
    "get p echo w",         "get o nosuch v",       "get q echo v",        "get o echo value",
    "get o value w",        "get nothing echo v",   "get o echo k",        "get o echo v w",
    "value= 5",             "drop value",           "x= i*3",              "x= 'abc'",
    "w= o",                 "w= 0",                 "p= PropProbe",        "x= x+1",
    "v= 2.5",               "say v w x value",      "set PropProbe hit h", "k=& x",
};

struct VarState {
  std::string text;
  int32_t valueType;
  double number;
  int32_t integer;
  int32_t length;
  bool defined;
};

VarState stateOf(const char* name) {
  int32_t i = theHeap.find(name, static_cast<int32_t>(std::strlen(name)));
  YVariable* v = theHeap.at(i);
  if (!v) return {"<none>", -1, 0, 0, 0, false};
  return {v->text(), v->valueType(), v->number(), v->integer(), v->length(), v->isDefined()};
}

struct Outcome {
  std::string said;
  std::vector<std::string> log;
  std::vector<VarState> vars;
  size_t echoes = 0;
  int32_t pc = 0;
};

Outcome runScript(const std::string& body, bool runOn, bool synchronous) {
  Outcome out;
  setLog.clear();
  echoNext = 0;
  {
    scripttest::ScriptDriver d;
    YThread::synchronousEvents = synchronous ? 1 : 0;
    YThread* t = d.run(body, runOn);
    EXPECT_TRUE(t && t->loaded) << body;
    if (!t || !t->loaded) return out;
    d.runToEnd(20000);
    out.said = d.sayText();
    for (const char* name : {"v", "w", "x", "k", "value", "n", "z", "i"}) out.vars.push_back(stateOf(name));
    out.pc = t->pc;
  }
  out.log = setLog;
  out.echoes = echoNext;
  return out;
}

// Statements whose member word (after "%") may also be written quoted: a
// quoted member reads the same but is never taken the quick way.
const char* const kMemberStatements[] = {
    "set o %value i", "set o %value x",  "set o %quiet i",   "set p %value i",  "set o %changed h",
    "set o %changed g", "set o %changed", "set p %gone i",   "set q %value i",  "get o %value v",
    "get o %echo v",  "get o %echo w",   "get o %name v",    "get p %echo w",   "get q %echo v",
    "get o %echo k",  "x= i*3",          "w= o",             "w= 0",            "p= PropProbe",
    "x= x+1",         "say v w x",       "k=& x",            "get o %value z",
};

std::string withMembers(const std::string& body, bool quoted) {
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '%') {
      out += body[i];
      continue;
    }
    size_t end = body.find_first_of(" \n", i + 1);
    std::string word = body.substr(i + 1, end - i - 1);
    out += quoted ? "'" + word + "'" : word;
    i = end - 1;
  }
  return out;
}

// Loops of random statements from the list; "%" marks a member word (see
// withMembers). h counts and reads the receiver; g also waits a little.
template <size_t N>
std::string randomBody(std::mt19937& rng, const char* const (&statements)[N]) {
  std::string body = "n= 0\nx= 1\no= PropProbe\np= PropProbe\nq=& o\n";
  const int loops = 1 + static_cast<int>(rng() % 3);
  for (int l = 0; l < loops; ++l) {
    body += "for i 1 " + std::to_string(1 + rng() % 6) + "\n[\n";
    const int count = 1 + static_cast<int>(rng() % 6);
    for (int s = 0; s < count; ++s) {
      body += statements[rng() % N];
      body += "\n";
    }
    body += "]\n";
  }
  body += "say v w x n z\n";
  body += "procedure h\n[\nn= n+1\nget RECEIVER %value z\n]\n";
  body += "procedure g\n[\nn= n+10\npause 0.05\nz= n\nsay g n\n]\n";
  return body;
}

TEST(RthreadPropertyTest, RunOnMatchesSteppingOnRandomPrograms) {
  std::mt19937 rng(20261221);
  for (int round = 0; round < 300; ++round) {
    const std::string body = withMembers(randomBody(rng, kStatements), false);
    const bool synchronous = round % 3 != 0;
    Outcome stepped = runScript(body, false, synchronous);
    Outcome runOn = runScript(body, true, synchronous);
    ASSERT_EQ(runOn.said, stepped.said) << body;
    ASSERT_EQ(runOn.log, stepped.log) << body;
    ASSERT_EQ(runOn.echoes, stepped.echoes) << body;
    ASSERT_EQ(runOn.pc, stepped.pc) << body;
    for (size_t k = 0; k < stepped.vars.size(); ++k) {
      const VarState& a = runOn.vars[k];
      const VarState& b = stepped.vars[k];
      ASSERT_EQ(a.text, b.text) << k << "\n" << body;
      ASSERT_EQ(a.valueType, b.valueType) << a.text << "\n" << body;
      ASSERT_EQ(std::memcmp(&a.number, &b.number, sizeof a.number), 0) << a.text << "\n" << body;
      ASSERT_EQ(a.integer, b.integer) << a.text << "\n" << body;
      ASSERT_EQ(a.length, b.length) << a.text << "\n" << body;
      ASSERT_EQ(a.defined, b.defined) << a.text << "\n" << body;
    }
  }
}

// The state after each turn of run-on mode.
// With a ticking clock every reading is a tick later, as a real clock may
// be between two steps of one turn.
uint32_t clockTicks = 0;
uint32_t tickingClock() { return clockTicks++; }

std::vector<std::string> turnByTurn(const std::string& body, bool synchronous, bool ticking) {
  std::vector<std::string> turns;
  setLog.clear();
  echoNext = 0;
  scripttest::ScriptDriver d;
  YThread::synchronousEvents = synchronous ? 1 : 0;
  clockTicks = 1000;
  if (ticking) YThread::clock = tickingClock;
  YThread* t = d.run("yield fast\n" + body);
  EXPECT_TRUE(t && t->loaded) << body;
  for (int k = 0; k < 400 && t && t->running; ++k) {
    d.turn();
    turns.push_back(std::to_string(t->pc) + " " + std::to_string(t->waiting) + std::to_string(t->inEvent) + " " +
                    std::to_string(setLog.size()) + " " + std::to_string(echoNext) + " " + d.var("n") + " " +
                    d.var("z") + " " + d.var("v") + " " + d.sayText());
    if (t->pc >= t->cellCount && !t->inEvent && !t->waiting) break;
  }
  return turns;
}

// Where a property call runs a handler that pauses, blocks or ends the
// turn, the quick way ends its pass as a step would: turn by turn the thread
// is where it is with quoted members.
TEST(RthreadPropertyTest, RunOnTurnsMatchTheStepPath) {
  std::mt19937 rng(5150);
  for (int round = 0; round < 300; ++round) {
    const std::string body = randomBody(rng, kMemberStatements);
    const bool synchronous = round % 4 != 0;
    const bool ticking = round % 2 == 0;
    std::vector<std::string> quick = turnByTurn(withMembers(body, false), synchronous, ticking);
    std::vector<std::string> slow = turnByTurn(withMembers(body, true), synchronous, ticking);
    ASSERT_EQ(quick, slow) << withMembers(body, false);
  }
}

// Every echo text got into a plain name reads as setText of that text:
// same text, value type, number and size, also when read by expressions.
TEST(RthreadPropertyTest, GotTextsReadAsTheirSetText) {
  const size_t n = sizeof kEchoTexts / sizeof kEchoTexts[0];
  std::string body = "o= PropProbe\n";
  for (size_t k = 0; k < n; ++k) body += "get o echo v" + std::to_string(k) + "\n";
  for (size_t k = 0; k < n; ++k) {
    const std::string number = std::to_string(k);
    body += 's';
    body += number;
    body += "= v";
    body += number;
    body += "+1\n";
  }
  for (bool runOn : {false, true}) {
    setLog.clear();
    echoNext = 0;
    scripttest::ScriptDriver d;
    YThread* t = d.run(body, runOn);
    ASSERT_TRUE(t && t->loaded);
    d.runToEnd(20000);
    ASSERT_EQ(echoNext, n);
    for (size_t k = 0; k < n; ++k) {
      YVariable expected("e", 1, kYName);
      expected.setText(kEchoTexts[k], -1);
      std::string name = "v" + std::to_string(k);
      YVariable* got = theHeap.at(theHeap.find(name.c_str(), static_cast<int32_t>(name.size())));
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got->text(), expected.text()) << kEchoTexts[k];
      EXPECT_EQ(got->valueType(), expected.valueType()) << kEchoTexts[k];
      EXPECT_EQ(got->number(), expected.number()) << kEchoTexts[k];
      EXPECT_EQ(got->length(), expected.length()) << kEchoTexts[k];
      EXPECT_EQ(got->size(), expected.size()) << kEchoTexts[k];
    }
    EXPECT_EQ(d.var("s0"), "124");
    EXPECT_EQ(d.var("s1"), "1");
  }
}

// A setter that deletes its object: the variable holding it is undefined
// afterwards and the loop goes on with the next cells.
TEST(RthreadPropertyTest, SetterDeletingItsObjectInALoop) {
  for (bool runOn : {false, true}) {
    setLog.clear();
    scripttest::ScriptDriver d;
    d.run("for i 1 3\n[\np= PropProbe\nset p gone i\nset p value i\nget p value v\n]\nsay i v\n", runOn);
    d.runToEnd(2000);
    EXPECT_EQ(setLog, (std::vector<std::string>{"gone=1", "gone=2", "gone=3"}));
    EXPECT_EQ(d.sayText(), "4 v");
    EXPECT_EQ(d.var("p"), "p");
  }
}

}  // namespace
