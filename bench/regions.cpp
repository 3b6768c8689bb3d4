// Set operations on few-rectangle regions (the update pass's usual case)
// against a plain loop intersecting the same rectangles pairwise.
// Each benchmark reports region_ns and ref_ns per operation and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "platform/region.h"

namespace {

using platform::Region;
using platform::RegionRect;
using Clock = std::chrono::steady_clock;

// Operations between two clock readings, so that the cost of reading the clock is spread over 256
// of them.
constexpr int kBatch = 256;

// The same shapes twice: ra and rb as plain rectangles for the reference loop, a and b as the
// regions built from them.
struct Inputs {
    RegionRect ra[3], rb[3];
    Region a, b;
};

// Dirty-area like shapes: a few separate and overlapping rectangles.
Inputs makeInputs() {
    // Each rectangle is left, top, right, bottom. The second and third of ra overlap in {120, 100,
    // 140, 120}, so region a is not just a list of its inputs.
    Inputs in{{{10, 10, 90, 60}, {120, 40, 200, 120}, {60, 100, 140, 180}},
              {{40, 30, 160, 80}, {0, 150, 80, 220}, {180, 0, 240, 60}},
              {},
              {}};
    for (const RegionRect& r : in.ra) {
        Region p;
        p.setRect(r);
        // The region is both operand and destination here, so combine has to cope with that.
        in.a.combine(in.a, p, platform::kCombineOr);
    }
    for (const RegionRect& r : in.rb) {
        Region p;
        p.setRect(r);
        in.b.combine(in.b, p, platform::kCombineOr);
    }
    return in;
}

// The reference: every pair of input rectangles intersected into an array.
int refIntersect(const Inputs& in, RegionRect* out) {
    // The caller's array needs room for all 3 x 3 = 9 pairs. These inputs give 4 results.
    int n = 0;
    for (const RegionRect& p : in.ra)
        for (const RegionRect& q : in.rb) {
            // The larger left and top with the smaller right and bottom: {10, 10, 90, 60} and {40,
            // 30, 160, 80} give {40, 30, 90, 60}. Rectangles that do not meet come out with an
            // edge past its opposite and fail hasArea.
            RegionRect r{p.left > q.left ? p.left : q.left, p.top > q.top ? p.top : q.top,
                         p.right < q.right ? p.right : q.right, p.bottom < q.bottom ? p.bottom : q.bottom};
            if (r.hasArea()) out[n++] = r;
        }
    return n;
}

// The reference intersects whatever op is, so the ratios for union and difference are also
// measured against intersection work.
void runAgainstReference(benchmark::State& state, platform::RegionCombine op) {
    const Inputs in = makeInputs();
    Region out;
    RegionRect refOut[9];
    double regionNs = 0, refNs = 0;
    int64_t ops = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            out.combine(in.a, in.b, op);
            benchmark::DoNotOptimize(out.rects());
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            benchmark::DoNotOptimize(refIntersect(in, refOut));
            benchmark::ClobberMemory();
        }
        auto t2 = Clock::now();
        regionNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        refNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        // Counts single operations, not iterations: 10 iterations are 2,560 operations.
        ops += kBatch;
    }
    if (ops > 0 && refNs > 0) {
        state.counters["region_ns"] = regionNs / double(ops);
        state.counters["ref_ns"] = refNs / double(ops);
        state.counters["ratio"] = regionNs / refNs;
    }
}

void BM_RegionIntersect(benchmark::State& state) { runAgainstReference(state, platform::kCombineAnd); }
void BM_RegionUnion(benchmark::State& state) { runAgainstReference(state, platform::kCombineOr); }
void BM_RegionDifference(benchmark::State& state) { runAgainstReference(state, platform::kCombineDiff); }

}  // namespace

BENCHMARK(BM_RegionIntersect);
BENCHMARK(BM_RegionUnion);
BENCHMARK(BM_RegionDifference);
