// The timed loop the drawing benchmarks share: each round runs the work
// under test, then a memcpy of `bytes` bytes (the reference), each timed on
// its own; the counters report both per round ("<name>_ns", "memcpy_ns")
// and their ratio. `untimed` runs before each round's clock starts.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

// False when the loop ran no round (the counters are then left unset).
template <class Work, class Untimed>
bool timeBesideMemcpy(benchmark::State& state, const std::string& name, size_t bytes, Work&& work, Untimed&& untimed) {
    using Clock = std::chrono::steady_clock;
    std::vector<uint8_t> from(bytes), to(bytes);
    for (size_t i = 0; i < bytes; ++i) from[i] = uint8_t(i * 5);
    double workNs = 0, memNs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        untimed();
        const auto t0 = Clock::now();
        work();
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        workNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        memNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++n;
    }
    if (n == 0 || memNs <= 0) return false;
    state.counters[name + "_ns"] = workNs / double(n);
    state.counters["memcpy_ns"] = memNs / double(n);
    state.counters["ratio"] = workNs / memNs;
    return true;
}

template <class Work>
bool timeBesideMemcpy(benchmark::State& state, const std::string& name, size_t bytes, Work&& work) {
    return timeBesideMemcpy(state, name, bytes, work, [] {});
}

}  // namespace bench
