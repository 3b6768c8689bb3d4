// Scriptable objects, properties, events, the class registry and the shared
// argument list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/qxscriptable.h"
#include "engine/rvar.h"
#include "framework/core/qxlink.h"

namespace {

// Checks scriptable objects: their properties, methods and events, copying, the class registry,
// creation hooks, and how table variables own or refer to objects. Gadget is the sample class;
// links connect its member functions to property names, and its factories are registered by name
// for create to find. Handlers report into calls and factories into factoryWords. The argument
// list, the current object, the registry and theHeap are shared by all tests, so the fixture
// resets what an earlier test could leave behind.
std::vector<std::string> calls;

class Gadget : public QXScriptableObject {
 public:
  std::string x = "x0";
  std::vector<std::string> words;
  int hookCount = 0;

  // The new Gadget already has its own "born", and copyPropertiesTo appends the source's
  // properties. Calling declareMembers here as well would add every member twice.
  QXScriptableObject* clone() override {
    auto* g = new Gadget();
    g->x = x;
    copyPropertiesTo(g);
    return g;
  }
  // The links are locals, yet the properties are used after this returns, so the add calls have to
  // keep copies of them.
  void declareMembers() override {
    QXLinkToObj<Gadget> setter(this, &Gadget::setX);
    QXLinkToObj<Gadget> getter(this, &Gadget::getX);
    addDataProperty("x", &setter, &getter);
    QXLinkToObj<Gadget> m(this, &Gadget::method);
    addMethodProperty("m", &m);
    QXLinkToObj<Gadget> play(this, &Gadget::play);
    addDefaultMethod(&play);
    addEventProperty("hit");
  }
  // Links pass a single integer, so a setter receives the address of the value's text in it.
  void setX(std::intptr_t v) { x = reinterpret_cast<const char*>(v); }
  // A getter receives the address of a buffer of kGetBufferSize bytes and must write its text
  // there; snprintf cuts a longer value to fit.
  void getX(std::intptr_t v) {
    std::snprintf(reinterpret_cast<char*>(v), QXScriptableObject::kGetBufferSize, "%s", x.c_str());
  }
  // Reads three words however many were given; the missing ones arrive as empty strings.
  void method() {
    words.clear();
    for (int i = 0; i < 3; ++i) words.push_back(QXScriptableObject::nextArg());
  }
  void play() { calls.push_back("default"); }
};

QXScriptableObject* makeGadget() { return new Gadget(); }
QXScriptableObject* makeNothing() { return nullptr; }

std::vector<std::string> factoryWords;
// Records the words while the factory runs, since they come from the shared argument list and not
// from parameters.
QXScriptableObject* makeReader() {
  factoryWords.clear();
  for (int i = 0; i < 3; ++i) factoryWords.push_back(QXScriptableObject::nextArg());
  return new Gadget();
}

// Registered from static initialisers of this file, before main.
QXSR regGadget("Gadget", makeGadget);
QXSR regReader("Reader", makeReader);
QXSR regNothing("Nothing", makeNothing);
QXSR regSound("RSound", makeGadget);

// The argument is the address of a text, normally the one given when the link was built, so calls
// shows which link ran.
void note(std::intptr_t v) { calls.push_back(reinterpret_cast<const char*>(v)); }

class RvarObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    QXScriptableObject::clearArgs();
    theHeap.clear();
    theHeap.init();
  }
  void TearDown() override {
    theHeap.clear();
    // The registry outlives the test, so a hook left on Gadget would also run in later tests.
    QXSR::setCreationHook("Gadget", nullptr);
  }
};

// trigger answers 1 only when a handler is bound. bindEvent answers 1 whenever the event exists,
// even when a null link unbinds it, and 0 for an unknown name.
TEST_F(RvarObjectTest, EveryObjectStartsWithBorn) {
  Gadget g;
  ASSERT_EQ(g.propertyCount(), 1);
  EXPECT_STREQ(g.propertyAt(0)->name, "born");
  EXPECT_EQ(g.propertyAt(0)->kind, QXScriptableObjectProperty::kEvent);
  EXPECT_EQ(g.trigger("born"), 0);
  QXLinkToFct h(note, reinterpret_cast<std::intptr_t>("born!"));
  EXPECT_EQ(g.bindEvent("born", &h, nullptr), 1);
  EXPECT_EQ(g.trigger("born"), 1);
  EXPECT_EQ(calls, std::vector<std::string>{"born!"});
  EXPECT_EQ(g.bindEvent("born", nullptr, nullptr), 1);
  EXPECT_EQ(g.trigger("born"), 0);
  EXPECT_EQ(g.bindEvent("nosuch", &h, nullptr), 0);
}

TEST_F(RvarObjectTest, PropertiesByKindAndFirstMatch) {
  Gadget g;
  g.declareMembers();
  EXPECT_EQ(g.setProperty("x", "seven"), 1);
  EXPECT_EQ(g.x, "seven");
  EXPECT_STREQ(g.getProperty("x"), "seven");
  // A null value is refused and x keeps "seven".
  EXPECT_EQ(g.setProperty("x", nullptr), 0);
  // A second x is never reached.
  QXLinkToFct other(note);
  g.addDataProperty("x", &other, &other);
  EXPECT_STREQ(g.getProperty("x"), "seven");
  EXPECT_EQ(g.setProperty("m", "1"), 0);     // a method is not data
  EXPECT_EQ(g.getProperty("hit"), nullptr);  // nor an event
  EXPECT_EQ(g.getProperty("missing"), nullptr);
  EXPECT_EQ(g.setProperty("missing", "1"), 0);
  // Without a getter the get buffer's previous text is answered.
  g.addDataProperty("blind", nullptr, nullptr);
  EXPECT_STREQ(g.getProperty("blind"), "seven");
  // Lookups by interned id give the same answers.
  EXPECT_EQ(g.setPropertyId(qxsNameId("x"), "eight"), 1);
  EXPECT_STREQ(g.getPropertyId(qxsNameId("x")), "eight");
  // Only the first property of that name goes, so the second x now answers and a second removal is
  // needed.
  g.removeProperty("x");
  EXPECT_STREQ(g.getProperty("x"), "eight");  // the other x, whose getter writes nothing
  g.removeProperty("x");
  EXPECT_EQ(g.getProperty("x"), nullptr);
}

// Words in the call replace the argument list: after p and q the method sees 1 and 2. With
// QXArgEnd alone the list is used as it was filled.
TEST_F(RvarObjectTest, InvokeMethodWithWordsOrTheListAsFilled) {
  Gadget g;
  g.declareMembers();
  QXScriptableObject::pushArg("p");
  QXScriptableObject::pushArg("q");
  EXPECT_EQ(g.invokeMethod("m", QXArgEnd), 1);
  EXPECT_EQ(g.words, (std::vector<std::string>{"p", "q", ""}));
  EXPECT_EQ(g.invokeMethod("m", "1", "2", QXArgEnd), 1);
  EXPECT_EQ(g.words, (std::vector<std::string>{"1", "2", ""}));
  EXPECT_EQ(g.invokeMethod("default", QXArgEnd), 1);
  EXPECT_EQ(calls, std::vector<std::string>{"default"});
  EXPECT_EQ(g.invokeMethod("x", QXArgEnd), 0);
  EXPECT_EQ(g.invokeMethod("none", QXArgEnd), 0);
}

struct Completion {
  QXScriptableObject* object;
  int count = 0;
  bool rearm = false;
  void done() {
    ++count;
    if (rearm) {
      // Cleared first so that the link is set again only once; the second completion then leaves
      // none.
      rearm = false;
      QXLinkToObj<Completion> again(this, &Completion::done);
      QXLink::store(object->completionLink, &again);
    }
  }
};

// signalDone has to detach the link before calling it. Clearing the link afterwards would lose the
// one stored inside done, and the second signal would not bring the count to 2.
TEST_F(RvarObjectTest, SignalDoneCallsOnceAndKeepsALinkSetInside) {
  Gadget g;
  g.signalDone();  // no link: nothing
  Completion c{&g};
  c.rearm = true;
  QXLinkToObj<Completion> link(&c, &Completion::done);
  QXLink::store(g.completionLink, &link);
  g.signalDone();
  EXPECT_EQ(c.count, 1);
  ASSERT_NE(g.completionLink, nullptr);
  g.signalDone();
  EXPECT_EQ(c.count, 2);
  EXPECT_EQ(g.completionLink, nullptr);
  g.signalDone();
  EXPECT_EQ(c.count, 2);
}

// Handlers that pull the ground from under the running event: rebind replaces its own link and
// then removes the property, and dropOwner deletes the whole object.
struct Rebinder {
  QXScriptableObject* object;
  YVariable* owner = nullptr;
  int fired = 0;
  void rebind() {
    ++fired;
    QXLinkToFct h(note, reinterpret_cast<std::intptr_t>("second"));
    object->bindEvent("hit", &h, nullptr);
    object->removeProperty("hit");
  }
  void dropOwner() {
    ++fired;
    owner->setText("0", -1);  // deletes the object while its event runs
  }
};

TEST_F(RvarObjectTest, HandlersMayRebindRemoveOrDeleteTheirObject) {
  Gadget g;
  g.declareMembers();
  Rebinder r{&g};
  QXLinkToObj<Rebinder> h(&r, &Rebinder::rebind);
  g.bindEvent("hit", &h, nullptr);
  // The event still counts as handled although its property is gone when the handler returns.
  EXPECT_EQ(g.trigger("hit"), 1);
  EXPECT_EQ(r.fired, 1);
  EXPECT_EQ(g.trigger("hit"), 0);  // removed

  auto* doomed = new Gadget();
  doomed->declareMembers();
  YVariable* p = theHeap.at(theHeap.findOrCreate("p", 1));
  // p is not in reference mode, so it owns the object and deletes it when given a text; the test
  // must not delete it again.
  p->setObject(doomed);
  Rebinder d{doomed, p};
  QXLinkToObj<Rebinder> dh(&d, &Rebinder::dropOwner);
  doomed->bindEvent("hit", &dh, nullptr);
  EXPECT_EQ(doomed->trigger("hit"), 1);
  EXPECT_EQ(d.fired, 1);
  EXPECT_EQ(p->object(), nullptr);
}

struct RecordSpy {
  std::vector<QXSEventCopy> seen;
  // Keeps the record by value, so the checks do not depend on the pointer after the call.
  void copied(std::intptr_t v) { seen.push_back(*reinterpret_cast<QXSEventCopy*>(v)); }
};

TEST_F(RvarObjectTest, CopiesGetBoundPropertiesAfterTheirOwnBorn) {
  Gadget g;
  g.className = "Gadget";
  g.declareMembers();
  g.x = "orig";
  RecordSpy spy;
  QXLinkToFct handler(note, reinterpret_cast<std::intptr_t>("hit!"));
  QXLinkToObj<RecordSpy> record(&spy, &RecordSpy::copied);
  g.bindEvent("hit", &handler, &record);
  QXScriptableObject* c = g.clone();
  ASSERT_NE(c, nullptr);
  std::vector<std::string> names;
  for (int32_t i = 0; i < c->propertyCount(); ++i) names.push_back(c->propertyAt(i)->name);
  // The first "born" comes from the copy's own constructor, the second from the source, followed
  // by the rest in their declared order.
  EXPECT_EQ(names, (std::vector<std::string>{"born", "born", "x", "m", "default", "hit"}));
  EXPECT_STREQ(c->className, "Gadget");
  EXPECT_EQ(QXScriptableObject::current(), c);
  // Data and method links now act on the copy.
  c->setProperty("x", "copy");
  EXPECT_EQ(static_cast<Gadget*>(c)->x, "copy");
  EXPECT_EQ(g.x, "orig");
  // The event handler is copied, and the record link hears of the copy.
  ASSERT_EQ(spy.seen.size(), 1u);
  EXPECT_EQ(spy.seen[0].newOwner, c);
  // The record carries the link held by the copy, not the one bound to g.
  EXPECT_EQ(spy.seen[0].handlerLink, c->findProperty("hit", QXScriptableObjectProperty::kEvent)->link);
  EXPECT_EQ(c->trigger("hit"), 1);
  EXPECT_EQ(calls, std::vector<std::string>{"hit!"});
  delete c;
  EXPECT_EQ(QXScriptableObject::current(), nullptr);  // never dangling
}

// Names match in full and by case, and a given length limits how much of the text is compared. A
// failed find also resets found() to null, so the earlier hit does not linger.
TEST_F(RvarObjectTest, RegistryFindsExactNamesOnly) {
  EXPECT_TRUE(QXSR::exists("RSound"));
  EXPECT_FALSE(QXSR::exists("rsound"));
  EXPECT_FALSE(QXSR::exists("RSoun"));
  EXPECT_TRUE(QXSR::exists("RSoundX", 6));
  EXPECT_TRUE(QXSR::find("Gadget"));
  EXPECT_EQ(QXSR::found(), &regGadget);
  EXPECT_FALSE(QXSR::find("nope"));
  EXPECT_EQ(QXSR::found(), nullptr);
  {
    // A registration lasts as long as its QXSR object; at the end of this block both names are
    // withdrawn, and Gadget still leads to regGadget.
    QXSR local("Local", makeGadget);
    EXPECT_TRUE(QXSR::exists("Local"));
    // The first registration of a name stays the one found.
    QXSR dup("Gadget", makeNothing);
    EXPECT_EQ(QXSR::lookup("Gadget"), &regGadget);
  }
  EXPECT_FALSE(QXSR::exists("Local"));
  EXPECT_EQ(QXSR::lookup("Gadget"), &regGadget);
}

TEST_F(RvarObjectTest, CreateReadsWordsAndMissingWordsAreEmpty) {
  QXScriptableObject* a = QXScriptableObject::create("Reader", "1", "2", QXArgEnd);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(factoryWords, (std::vector<std::string>{"1", "2", ""}));
  EXPECT_STREQ(a->className, "Reader");
  // create also calls declareMembers, so x, m, default and hit join born.
  EXPECT_EQ(a->propertyCount(), 5);  // born + declared members
  delete a;
  // Words left from the creation above must go first, or w1 might not be the first word read.
  QXScriptableObject::clearArgs();
  QXScriptableObject::pushArg("w1");
  QXScriptableObject* b = QXScriptableObject::create("Reader", QXArgEnd);
  EXPECT_EQ(factoryWords, (std::vector<std::string>{"w1", "", ""}));
  delete b;
  EXPECT_EQ(QXScriptableObject::create("reader", QXArgEnd), nullptr);
  EXPECT_EQ(QXScriptableObject::create(nullptr, QXArgEnd), nullptr);
  // The class exists, but its factory returns null, and create passes that on.
  EXPECT_EQ(QXScriptableObject::create("Nothing", QXArgEnd), nullptr);
  QXScriptableObject::clearArgs();
  EXPECT_STREQ(QXScriptableObject::nextArg(), "");
}

// A single blank ends a word, so two in a row give an empty word between them. Quotes keep blanks
// inside a word, and whatever follows the closing quote up to the next blank is skipped: "x y"z w
// gives x y and w.
TEST_F(RvarObjectTest, CreateFromLineCutsWords) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"a \"b c\" d", {"a", "b c", "d"}},
      {"a  b", {"a", "", "b"}},
      {"\"x y\"z w", {"x y", "w"}},
      {"a \"open to end", {"a", "open to"}},
      {"", {"", "", ""}},
  };
  for (const Case& c : cases) {
    QXScriptableObject* o = QXScriptableObject::createFromLine("Reader", c.line);
    ASSERT_NE(o, nullptr);
    std::vector<std::string> expect = c.words;
    // Pads the expected list with empty strings to the three words that makeReader records.
    expect.resize(3);
    EXPECT_EQ(factoryWords, expect) << c.line;
    delete o;
  }
  std::string longLine(400, 'z');
  QXScriptableObject* o = QXScriptableObject::createFromLine("Reader", longLine.c_str());
  // A word is cut to 255 characters, here from 400.
  EXPECT_EQ(factoryWords[0].size(), 255u);
  delete o;
}

int hookRuns = 0;
void hook(std::intptr_t) { ++hookRuns; }

// create neither runs the hook nor changes the current object. setClass does both for a native
// object, but runs the hook only the first time, and clone runs it for the copy.
TEST_F(RvarObjectTest, CreationHooksRunForNativeClassesAndCopiesOnly) {
  hookRuns = 0;
  QXLinkToFct h(hook);
  EXPECT_FALSE(QXSR::setCreationHook("Unknown", &h));
  EXPECT_TRUE(QXSR::setCreationHook("Gadget", &h));
  QXScriptableObject* created = QXScriptableObject::create("Gadget", QXArgEnd);
  EXPECT_EQ(hookRuns, 0);
  EXPECT_NE(QXScriptableObject::current(), created);
  Gadget native;
  QXScriptableObject::setClass(&native, "Gadget");
  EXPECT_EQ(hookRuns, 1);
  EXPECT_EQ(QXScriptableObject::current(), &native);
  int32_t members = native.propertyCount();
  QXScriptableObject::setClass(&native, "Gadget");  // only current changes
  EXPECT_EQ(native.propertyCount(), members);
  EXPECT_EQ(hookRuns, 1);
  QXScriptableObject* copy = created->clone();
  EXPECT_EQ(hookRuns, 2);
  delete copy;
  delete created;
  QXSR::setCreationHook("Gadget", nullptr);
  // A fresh object is needed here: native already has its class, so its hook would not run again
  // in any case.
  Gadget other;
  QXScriptableObject::setClass(&other, "Gadget");
  EXPECT_EQ(hookRuns, 2);
}

// A variable in its normal mode owns its object, and one in reference mode only points to it.
// forgetObject undefines both kinds but deletes, and answers true, only when there is an owner.
TEST_F(RvarObjectTest, TableObjectHelpers) {
  auto* g = new Gadget();
  EXPECT_EQ(theHeap.objectNamed("never"), nullptr);
  theHeap.setObjectNamed("holder", g);
  EXPECT_EQ(theHeap.objectNamed("holder"), g);
  theHeap.textOf("plain");
  theHeap.at(theHeap.find("plain", 5))->setText("t", -1);
  EXPECT_EQ(theHeap.objectNamed("plain"), nullptr);
  EXPECT_STREQ(theHeap.nameOfObject(g), "holder");
  const char* element = theHeap.appendObjectElement("list", new Gadget());
  EXPECT_STREQ(element, "list.1");
  theHeap.at(theHeap.findOrCreate("k", 1))->setInteger(1);
  theHeap.findOrCreate("list.k", -1);
  // With k = 1, list.k leads to list.1 and so to the Gadget appended above.
  EXPECT_NE(theHeap.objectNamed("list.k"), nullptr);
  // Held by an owner and by a reference: both undefined, deleted once.
  YVariable* ref = theHeap.at(theHeap.findOrCreate("ref", 3));
  ref->setMode(kYReference);
  ref->setObject(g);
  EXPECT_TRUE(theHeap.forgetObject(g));
  EXPECT_EQ(theHeap.objectNamed("holder"), nullptr);
  EXPECT_FALSE(ref->isDefined());
  // Held only by a reference: no name, not owned.
  Gadget native;
  // native lives on the stack, so it may be held by a reference only; an owning variable would
  // delete it.
  ref->setObject(&native);
  EXPECT_EQ(theHeap.nameOfObject(&native), nullptr);
  EXPECT_FALSE(theHeap.forgetObject(&native));
  EXPECT_FALSE(ref->isDefined());
  // "drop trinkets" deletes owned objects only.
  ref->setObject(&native);
  theHeap.dropObjects();
  EXPECT_EQ(theHeap.objectNamed("list.1"), nullptr);
  EXPECT_EQ(ref->object(), &native);
  // Cleared while native still exists, because the table is torn down only after the test body has
  // ended.
  ref->setObject(nullptr);
}

}  // namespace
