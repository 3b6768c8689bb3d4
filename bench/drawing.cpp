// Drawing speed: a full 640x480 copyBits between memory canvases against a
// memcpy of the same bytes, and presenting the virtual screen (8-bit through
// the display palette into the streaming texture) for a full frame and for
// a small dirty rectangle. Each benchmark reports both sides per operation
// and their ratio; the copy target is a ratio of at most 2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "framework/media/qxcanvas.h"
#include "platform/backend.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_CopyBitsFullFrameVsMemcpy(benchmark::State& state) {
    QXMemCanvas src(640, 480, 8), dst(640, 480, 8);
    for (int32_t i = 0; i < 640 * 480; ++i) src.pixels[i] = uint8_t(i * 7);
    // The reference copies between two canvases' worth of ordinary memory.
    std::vector<uint8_t> a(640 * 480), b(640 * 480);
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 5);
    std::memcpy(b.data(), a.data(), a.size());
    double copyNs = 0, memNs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        dst.copyBits(&src, 0, 0, 640, 480, 0, 0);
        benchmark::DoNotOptimize(dst.pixels);
        benchmark::ClobberMemory();
        auto t1 = Clock::now();
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        copyNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        memNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++n;
    }
    if (n > 0 && memNs > 0) {
        state.counters["copybits_ns"] = copyNs / double(n);
        state.counters["memcpy_ns"] = memNs / double(n);
        state.counters["ratio"] = copyNs / memNs;
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_CopyBitsFullFrameVsMemcpy);

// Presents after marking a rectangle dirty; the SDL backend needs a display.
void presentRect(benchmark::State& state, const platform::Rect& r) {
    if (!platform::startBackend(platform::BackendKind::Sdl)) {
        state.SkipWithError("no display for the SDL backend");
        return;
    }
    platform::ScreenBuffer sb = platform::screenBuffer();
    for (int32_t i = 0; i < sb.height * sb.pitch; ++i) sb.pixels[i] = uint8_t(i);
    double ns = 0;
    int64_t n = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        platform::markScreenDirty(r);
        platform::presentScreen();
        ns += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        ++n;
    }
    if (n > 0) state.counters["present_ns"] = ns / double(n);
}

void BM_PresentFullFrame(benchmark::State& state) { presentRect(state, platform::Rect{0, 0, 640, 480}); }
void BM_PresentSmallDirtyRect(benchmark::State& state) { presentRect(state, platform::Rect{300, 200, 332, 232}); }
BENCHMARK(BM_PresentFullFrame);
BENCHMARK(BM_PresentSmallDirtyRect);

// Side by side: one run of each, the small rectangle's cost as a share of
// the full frame's.
void BM_PresentSmallVsFull(benchmark::State& state) {
    if (!platform::startBackend(platform::BackendKind::Sdl)) {
        state.SkipWithError("no display for the SDL backend");
        return;
    }
    double fullNs = 0, smallNs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        platform::markScreenDirty(platform::Rect{0, 0, 640, 480});
        platform::presentScreen();
        auto t1 = Clock::now();
        platform::markScreenDirty(platform::Rect{300, 200, 332, 232});
        platform::presentScreen();
        auto t2 = Clock::now();
        fullNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        smallNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++n;
    }
    if (n > 0 && fullNs > 0) {
        state.counters["full_ns"] = fullNs / double(n);
        state.counters["small_ns"] = smallNs / double(n);
        state.counters["ratio"] = smallNs / fullNs;
    }
}
BENCHMARK(BM_PresentSmallVsFull);

}  // namespace
