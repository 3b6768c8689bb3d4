// The value side's hot paths, each reported beside its target as a ratio
// (ns_per_op / target_ns; below 1 meets the target):
//   a 3-operator numeric assignment x=a+b*c-1     target 1 us
//   a read of a.i with 10,000 variables in the table target 0.3 us
//   a property get and set on a scriptable object   target 0.3 us
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <string>

#include "engine/qxscriptable.h"
#include "engine/rvar.h"
#include "framework/core/qxlink.h"

namespace {

using Clock = std::chrono::steady_clock;

void report(benchmark::State& state, Clock::time_point t0, double targetNs) {
  double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() /
              static_cast<double>(state.iterations());
  state.counters["ns_per_op"] = ns;
  state.counters["target_ns"] = targetNs;
  state.counters["ratio"] = ns / targetNs;
}

// Callers keep the returned pointer while they create more variables, so the heap must not move
// existing ones.
YVariable* var(const char* name) { return theHeap.at(theHeap.findOrCreate(name, -1)); }

// Compiles the text first, then looks up the same word as an expression to get the variable that
// stands for it. The error flag is reset so that an earlier failure does not carry over.
YVariable* expression(const char* word) {
  int32_t n = static_cast<int32_t>(std::strlen(word));
  scriptError = 0;
  theHeap.compileExpression(word, n);
  return theHeap.at(theHeap.intern(word, n, kYExpression));
}

void BM_NumericAssignment(benchmark::State& state) {
  theHeap.clear();
  theHeap.init();
  var("a")->setInteger(17);
  var("b")->setInteger(3);
  // Set as text, unlike a and b, so the sum also has to take a number from a text.
  var("c")->setText("25", -1);
  YVariable* x = var("x");
  // Compiled before the clock starts, so the loop measures evaluation and assignment only.
  YVariable* e = expression("a+b*c-1");
  auto t0 = Clock::now();
  for (auto _ : state) {
    x->setTextOf(e);
    clearPendingScriptError();
    benchmark::DoNotOptimize(x);
  }
  report(state, t0, 1000.0);
  // 17 + 3 * 25 - 1 = 91. Working strictly left to right would give 499, so this also checks
  // precedence.
  if (x->integer() != 91) state.SkipWithError("wrong result");
}
BENCHMARK(BM_NumericAssignment);

void BM_ElementRead(benchmark::State& state) {
  theHeap.clear();
  theHeap.init();
  char name[32];
  for (int k = 1; k <= 10000; ++k) {
    std::snprintf(name, sizeof name, "a.%d", k);
    var(name)->setInteger(k * 2);
  }
  YVariable* i = var("i");
  // The element is picked by the current value of i: with i at 3 this reads a.3, which holds 6.
  YVariable* ai = var("a.i");
  int k = 1;
  int64_t sum = 0;
  auto t0 = Clock::now();
  for (auto _ : state) {
    // Part of the measured time. A new index on each pass means the previous element cannot serve
    // again.
    i->setInteger(k);
    int32_t n;
    const char* t = ai->text(&n);
    sum += t[0] + n;
    if (++k > 10000) k = 1;
  }
  report(state, t0, 300.0);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ElementRead);

class Knob : public QXScriptableObject {
 public:
  int value = 0;
  QXScriptableObject* clone() override { return nullptr; }
  void declareMembers() override {
    for (const char* filler : {"alpha", "beta", "gamma", "delta"}) {
      QXLinkToObj<Knob> none(this, &Knob::set);
      addDataProperty(filler, &none, nullptr);
    }
    QXLinkToObj<Knob> setter(this, &Knob::set);
    QXLinkToObj<Knob> getter(this, &Knob::get);
    addDataProperty("level", &setter, &getter);
  }
  void set(std::intptr_t v) {
    const char* t = reinterpret_cast<const char*>(v);
    // Reads leading digits only: "345" goes 3, 34, 345. Empty text or a leading sign gives 0.
    value = 0;
    while (*t >= '0' && *t <= '9') value = value * 10 + (*t++ - '0');
  }
  void get(std::intptr_t v) {
    char* out = reinterpret_cast<char*>(v);
    std::snprintf(out, QXScriptableObject::kGetBufferSize, "%d", value);
  }
};

void BM_PropertyGetSet(benchmark::State& state) {
  Knob knob;
  // Called by hand, and needed before the loop, because it is what registers "level".
  knob.declareMembers();
  const char* values[] = {"12", "345", "6"};
  int k = 0;
  auto t0 = Clock::now();
  for (auto _ : state) {
    knob.setProperty("level", values[k]);
    const char* t = knob.getProperty("level");
    benchmark::DoNotOptimize(t);
    k = (k + 1) % 3;
  }
  report(state, t0, 300.0);
}
BENCHMARK(BM_PropertyGetSet);

}  // namespace
