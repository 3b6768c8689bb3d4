// The variable table: predefined variables, lookups, arrays, enumeration and
// allocation-free evaluation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/rvar.h"
#include "engine/support/heap_fixture.h"

namespace {

// Checks the variable table: its predefined entries, lookup by name and type, arrays with their
// elements, enumeration, and evaluation without heap use. The global operator new is replaced for
// the whole program, but it counts only while countAllocations is set. Walks over elements and
// variables keep their position inside theHeap, so a first call must come before the next calls.
bool countAllocations = false;
int allocations = 0;

}  // namespace

// Counts allocations made while a test asks for it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (countAllocations) ++allocations;
  // malloc(0) may return null, which would be taken for a lack of memory, so at least one byte is
  // requested.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both forms of delete must use free, because the replaced operator new takes its memory from
// malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

class RvarHeapTest : public scripttest::HeapFixture {
 protected:
  // Filling a base again continues its numbering: three words and then three more give a.1 to a.6.
  static int32_t fill(const char* base, std::vector<const char*> words) {
    int32_t b = theHeap.findOrCreate(base, -1);
    for (const char* w : words) theHeap.at(theHeap.appendElement(b))->setText(w, -1);
    return b;
  }
};

TEST_F(RvarHeapTest, InitMakesSystemAndReceiver) {
  EXPECT_EQ(theHeap.count(), 2);
  EXPECT_STREQ(theHeap.at(0)->name(), "SYSTEM");
  EXPECT_STREQ(theHeap.at(0)->text(), "WIN");
  EXPECT_EQ(theHeap.at(0)->mode(), kYReference);
  EXPECT_STREQ(theHeap.at(1)->name(), "RECEIVER");
  EXPECT_EQ(theHeap.at(1)->mode(), kYAlias);
  EXPECT_EQ(theHeap.at(2), nullptr);
  EXPECT_EQ(theHeap.at(-1), nullptr);
  theHeap.init();  // already ready: nothing
  EXPECT_EQ(theHeap.count(), 2);
  theHeap.clear();
  EXPECT_FALSE(theHeap.ready());
  EXPECT_EQ(theHeap.at(0), nullptr);
  // A cleared table answers 0, which is also the index of SYSTEM in a ready one, so callers cannot
  // tell failure by the index.
  EXPECT_EQ(theHeap.findOrCreate("x", 1), 0);
  EXPECT_EQ(theHeap.textOf("x"), nullptr);
  EXPECT_STREQ(theHeap.appendObjectElement("b", nullptr), "");
  theHeap.init();
}

TEST_F(RvarHeapTest, FindMatchesWholeNamesFirstInIndexOrder) {
  EXPECT_EQ(theHeap.find("SYS", 3), -1);
  // The length bounds the name, so only the first six characters of "SYSTEMX" are compared.
  EXPECT_EQ(theHeap.find("SYSTEMX", 6), 0);
  int32_t plain = theHeap.intern("a.i", 3, kYName);
  int32_t element = theHeap.findOrCreate("a.i", 3);
  EXPECT_EQ(element, plain);  // the first of that name answers
  // One name can stand for several variables of different types; intern looks for its exact type,
  // while findOrCreate accepts the plain name made before.
  int32_t ref = theHeap.intern("a.i", 3, kYElement);
  EXPECT_NE(ref, plain);
  EXPECT_EQ(theHeap.indexOf(theHeap.at(ref)), ref);
  EXPECT_EQ(theHeap.indexOf(theHeap.at(plain)), plain);
  int32_t idx = -5;
  // True means the name is new and idx is the slot it would take, here equal to count(); false
  // means idx is the existing variable.
  EXPECT_TRUE(theHeap.findOrReserve("new", 3, &idx));
  EXPECT_EQ(idx, theHeap.count());
  EXPECT_FALSE(theHeap.findOrReserve("SYSTEM", 6, &idx));
  EXPECT_EQ(idx, 0);
  EXPECT_STREQ(theHeap.textOf("made"), "made");
}

TEST_F(RvarHeapTest, ArrayFillsContinueAndDropUndefinesElements) {
  int32_t a = fill("a", {"x", "y", "z"});
  fill("a", {"u", "v", "w"});
  YVariable* base = theHeap.at(a);
  EXPECT_EQ(base->elementCount(), 6);
  EXPECT_STREQ(var("a.6")->text(), "w");
  std::vector<std::string> walked;
  YVariable* e = theHeap.firstElement(a);
  for (int32_t i = 0; e && i < base->elementCount(); ++i, e = theHeap.nextElement()) walked.push_back(e->text());
  EXPECT_EQ(walked, (std::vector<std::string>{"x", "y", "z", "u", "v", "w"}));
  // Dropping clears the values only: the six elements stay in the table as undefined variables and
  // the base still counts six.
  theHeap.dropElements(a);
  for (int i = 1; i <= 6; ++i) {
    std::string n = "a." + std::to_string(i);
    EXPECT_FALSE(theHeap.at(theHeap.find(n.c_str(), static_cast<int32_t>(n.size())))->isDefined()) << n;
  }
  EXPECT_EQ(theHeap.find("a.7", 3), -1);
  EXPECT_EQ(base->elementCount(), 6);
  EXPECT_EQ(theHeap.firstElement(var("noarray")->tableIndex()), nullptr);
  // Walking past the end of the table yields null.
  YVariable* last = theHeap.firstElement(a);
  // The limit of 100 keeps the test finite should the walk fail to end.
  for (int i = 0; i < 100 && last; ++i) last = theHeap.nextElement();
  EXPECT_EQ(last, nullptr);
}

// The count is the highest number, 5, not the two elements that exist. The element a.x.1 belongs
// to a.x, and "ab" shares a first letter with a but none of its elements.
TEST_F(RvarHeapTest, ABaseMadeAfterItsElementsKnowsThem) {
  int32_t five = theHeap.findOrCreate("a.5", 3);
  int32_t two = theHeap.findOrCreate("a.2", 3);
  theHeap.findOrCreate("a.x.1", 5);  // another base
  YVariable* a = var("a");
  EXPECT_EQ(a->elementCount(), 5);
  EXPECT_EQ(a->link(), five);
  EXPECT_NE(a->link(), two);
  EXPECT_EQ(var("ab")->elementCount(), 0);
}

// Besides the procedure, whose text is "+12", the list leaves out undefined variables and the
// predefined SYSTEM and RECEIVER. A filter of 0 accepts every value type.
TEST_F(RvarHeapTest, EnumerationSkipsProceduresAndFiltersByValueType) {
  var("n")->setInteger(3);
  var("t")->setText("text", -1);
  var("proc")->setText("+12", -1);
  var("undefined");
  std::vector<std::string> all, numbers;
  for (const char* n = theHeap.firstVariable(0); n; n = theHeap.nextVariable()) all.push_back(n);
  for (const char* n = theHeap.firstVariable(kYInteger); n; n = theHeap.nextVariable()) numbers.push_back(n);
  EXPECT_EQ(all, (std::vector<std::string>{"n", "t"}));
  EXPECT_EQ(numbers, (std::vector<std::string>{"n"}));
  EXPECT_EQ(theHeap.lastObject(), nullptr);
}

TEST_F(RvarHeapTest, EvaluatingShortTextsAllocatesNothing) {
  var("a")->setInteger(17);
  var("b")->setText("3.25", -1);
  var("s")->setText("'a text of about thirty chars'", -1);
  var("i")->setInteger(2);
  var("list.2")->setText("element value", -1);
  const char* words[] = {"a+b*3-1", "s+'!'", "s|3|5", "list.i+'x'", "~s", "'abc'<s", "`a+1"};
  std::vector<YVariable*> compiled;
  for (const char* w : words) {
    int32_t n = static_cast<int32_t>(std::strlen(w));
    theHeap.compileExpression(w, n);
    ASSERT_EQ(scriptError, 0) << w;
    // Compiling and the first read happen before counting starts, since both this vector and newly
    // interned names may allocate.
    compiled.push_back(theHeap.at(theHeap.intern(w, n, kYExpression)));
    (void)compiled.back()->text();  // first use may intern element names
  }
  YVariable* x = var("x");
  x->setText("warm", -1);
  allocations = 0;
  countAllocations = true;
  for (int round = 0; round < 3; ++round)
    for (YVariable* e : compiled) {
      char buffer[kYBufferSize];
      e->evaluate(buffer);
      (void)e->text();
      (void)e->number();
    }
  // Switched off before the check, so that allocations made by the test library are not counted.
  countAllocations = false;
  EXPECT_EQ(allocations, 0);
}

}  // namespace
