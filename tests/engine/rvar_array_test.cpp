// The prepared "name= base.index" assignment against the text path it
// stands for, and run-on mode against stepping on scripts reading arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "engine/qxscriptable.h"
#include "engine/rthread.h"
#include "engine/rvar.h"
#include "engine/rvar_internal.h"
#include "engine/rvar_quick.h"
#include "engine/support/heap_fixture.h"
#include "engine/support/script_driver.h"

namespace {

// Everything a later reader can see of a variable (reading may format a
// kept number, which is invisible).
std::string stateOf(YVariable* v) {
  int32_t n = 0;
  const char* t = v->text(&n);
  double d = v->number();
  char bits[32];
  std::memcpy(bits, &d, sizeof d);
  std::string s(t, static_cast<size_t>(n));
  s += "|vt" + std::to_string(v->valueType()) + "|i" + std::to_string(v->integer()) + "|size" +
       std::to_string(v->size()) + "|len" + std::to_string(v->length()) + "|def" + std::to_string(v->isDefined()) +
       "|mode" + std::to_string(v->mode()) + "|link" + std::to_string(v->link()) + "|n";
  s.append(bits, sizeof d);
  const char* raw = v->valueText();
  s += "|raw";
  s += raw ? raw : "(null)";
  return s;
}

class Thing : public QXScriptableObject {
 public:
  QXScriptableObject* clone() override { return nullptr; }
  void declareMembers() override {}
};

using RvarArrayTest = scripttest::HeapFixture;

// Whenever the prepared assignment runs, the target ends as setText of the
// element reference's text leaves it; when it declines, nothing changed.
TEST_F(RvarArrayTest, PreparedElementAssignmentMatchesTheTextPath) {
  std::mt19937_64 rng(11);
  const char* texts[] = {"7",   "05",          "+3",         "1.50",  "12345678901", "2000000000", "-999999999",
                         "-0",  "3e2",         "'9'",        "x",     "",            "-1000000000", " 4",
                         "1e400", "123456789012345678901234567", "0.1", "4294967296", "-12"};
  const int kTexts = sizeof texts / sizeof texts[0];
  YVariable* word = var("a.i");
  YVariable* other = var("a.k");
  ASSERT_EQ(word->type(), kYElement);
  YVariable* index = var("i");
  YVariable* j = var("j");
  YVariable* fast = var("v");
  YVariable* slow = var("w");
  YVariable* spare = var("spare");
  YQuickElement q;
  ASSERT_TRUE(YVariable::prepareElement(fast, word, &q));
  YQuickElement refused;
  EXPECT_FALSE(YVariable::prepareElement(var("7"), word, &refused));
  EXPECT_FALSE(YVariable::prepareElement(fast, var("a.i.k"), &refused));
  EXPECT_FALSE(YVariable::prepareElement(fast, var("i"), &refused));
  YVariable* readBack = compile("v*3+w");
  YVariable* check = compile("w*3+w");
  ASSERT_TRUE(readBack && check);
  YVariable* self = var("a.3");
  ASSERT_EQ(self->type(), kYName);
  YQuickElement toSelf;
  ASSERT_TRUE(YVariable::prepareElement(self, word, &toSelf));
  YVariable* owner = var("owner");
  owner->setObject(new Thing);
  QXScriptableObject* const thing = owner->heldObject();
  ASSERT_TRUE(thing);
  int ran = 0, ranOnSelf = 0, withObject = 0;
  for (int round = 0; round < 20000; ++round) {
    // Some elements change; values 3 and 35 share a kept slot.
    for (int k = 0; k < 3; ++k) {
      int n = static_cast<int>(rng() % 40) - 2;
      YVariable* e = var(("a." + std::to_string(n)).c_str());
      switch (rng() % 6) {
        case 0: e->setInteger(static_cast<int32_t>(rng() % 3000) - 1000); break;
        case 1: e->setNumber(static_cast<double>(rng() % 100000) / 8.0); break;
        case 2: e->setText(nullptr, -2); break;
        default: e->setText(texts[rng() % kTexts], -1); break;
      }
      if (rng() % 40 == 0) e->setObjectShared(thing);
      e->setMode(rng() % 30 == 0 ? kYAlias : kYOwner);
      e->setLink(e->mode() == kYAlias ? spare->tableIndex() : 0);
    }
    if (rng() % 4 == 0) spare->setText(texts[rng() % kTexts], -1);
    // The index: mostly a counter's integer, sometimes a text or an alias.
    index->setMode(kYOwner);
    index->setLink(0);
    switch (rng() % 10) {
      case 0: index->setText(std::to_string(rng() % 40).c_str(), -1); break;
      case 1: index->setText(texts[rng() % kTexts], -1); break;
      case 2: index->setNumber(static_cast<double>(rng() % 80) / 2.0); break;
      case 3:
        j->setInteger(static_cast<int32_t>(rng() % 40));
        index->setMode(kYAlias);
        index->setLink(j->tableIndex());
        break;
      default: index->setInteger(static_cast<int32_t>(rng() % 42) - 2); break;
    }
    // The targets start alike: a number, a text, a long text, a constant.
    const char* start = texts[rng() % kTexts];
    int32_t mode = rng() % 20 == 0 ? kYReference : kYOwner;
    const bool lazy = rng() % 3 == 0;
    for (YVariable* t : {fast, slow}) {
      t->setMode(kYOwner);
      if (lazy) t->setInteger(5);
      else t->setText(start, -1);
      t->setMode(mode);
    }
    word->setMode(rng() % 25 == 0 ? kYAlias : kYOwner);
    word->setLink(word->mode() == kYAlias ? other->tableIndex() : 0);
    scriptError = 0;

    // A target that is the element variable itself keeps what it holds.
    if (index->mode() == kYOwner && index->valueType() == kYInteger && index->integer() == 3) {
      const std::string own = stateOf(self);
      if (YVariable::runElement(toSelf)) ++ranOnSelf;
      ASSERT_EQ(stateOf(self), own) << round;
    }
    // An object in the target or the element goes the general way.
    YVariable* element = word->resolved();
    const bool object = element->heldObject() || (rng() % 30 == 0);
    if (object) {
      if (!element->heldObject()) fast->setObjectShared(thing);
      const std::string held = stateOf(fast);
      ASSERT_FALSE(YVariable::runElement(q)) << round;
      ASSERT_EQ(stateOf(fast), held) << round;
      ++withObject;
      continue;
    }
    std::string before = stateOf(fast);
    const bool done = YVariable::runElement(q);
    if (!done) {
      ASSERT_EQ(stateOf(fast), before) << round;
    } else {
      ++ran;
      ASSERT_EQ(mode, kYOwner);
    }
    ASSERT_EQ(scriptError, 0);
    int32_t n = 0;
    const char* t = word->text(&n);
    const std::string text(t, static_cast<size_t>(n));
    slow->setText(text.c_str(), n);
    // The fast target stands where the general way would leave it.
    if (!done) fast->setText(text.c_str(), n);
    ASSERT_EQ(stateOf(fast), stateOf(slow)) << "round " << round << " text [" << text << "]";
    // Read back by an expression exactly like the text.
    scriptError = 0;
    char got[kYBufferSize], want[kYBufferSize];
    const int gotError = readBack->evaluateExpression(got);
    const int wantError = check->evaluateExpression(want);
    clearPendingScriptError();
    ASSERT_EQ(gotError, wantError) << round;
    if (gotError == 0) {
      ASSERT_STREQ(got, want) << round;
    }
  }
  EXPECT_GT(ran, 3000);
  EXPECT_GT(ranOnSelf, 50);
  EXPECT_GT(withObject, 500);
}

// An element variable made after the first look and an index past the end
// (the element is made then, undefined) go the general way, as stepping.
TEST(RvarArrayRunTest, RunOnSaysWhatSteppingSaysOnArrays) {
  const char* scripts[] = {
      "a=[ 1 2 3 4 5\nv= 0\nfor r 1 3\n[\nfor i 0 7\n[\nv= a.i\nsay v\n]\n]\n",
      "a=[ 05 +3 1.50 12345678901 -0 3e2 'q' x 2000000000 -1000000000\nt= 0\nfor i 1 11\n[\nv= a.i\nw= v+0\nsay v w\n]\n",
      "a=[ 1 2 3\nfor i 1 3\n[\nv= a.i\na.i= v*10\nu= a.i\nsay v u\n]\nfor i 1 3\n[\nv= a.i\nsay v\n]\n",
      "a=[ 4 5 6\nfor r 1 3\n[\ni= 2\nv= a.i\ni= 1+1\nw= a.i\nsay v w\na=[ 7 8 9\n]\n",
      "a=[ 1 2 3\nb=[ 9 8 7\nfor i 1 3\n[\nv= a.i\nw= b.i\nv= w\na.i= 'z'\nsay v w a.i\n]\n",
      "a=[ 10 20 30\nfor i 1 40\n[\nv= a.i\n]\nsay v i a.35 a.3\n",
      "a=[ 1 2\nfor i 1 2\n[\nx= 2.5\ni= x\nv= a.i\nsay v i\n]\n",
      "a=[ 1 2 3\nfor i 1 3\n[\ncall get i\nsay v\n]\nprocedure get k\n[\nv= a.k\n]\n",
      "a=[ 1 05 3\nfor r 1 2\n[\nfor i 1 3\n[\na.2= a.i\na.1= a.i\nsay a.1 a.2 a.3\n]\n]\n",
  };
  for (const char* script : scripts) {
    const std::string stepping = scripttest::sayTextOf(script, false);
    EXPECT_FALSE(stepping.empty()) << script;
    EXPECT_EQ(scripttest::sayTextOf(script, true), stepping) << script;
  }
}

}  // namespace
