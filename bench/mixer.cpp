// Cost of mixing one output buffer (mixNextBuffer) with 1, 2 and 8 playing
// sounds, beside a plain memcpy of the same number of source bytes.
//
// Counters: "core_pct" is the share of one core, in percent, that mixing
// takes at 22050 Hz (22050 / buffer size buffers a second; printed with SI
// prefixes, so "2.3m" is 0.0023 %); "x_memcpy" is the time per buffer over
// the time of copying the same source bytes with memcpy, measured in the same
// run. BM_MemcpySameBytes shows the copy on its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/qxstream.h"
#include "framework/media/qxmixer.h"
#include "framework/media/qxwave.h"

namespace {

constexpr int32_t kRate = 22050;
constexpr size_t kSamples = 4 << 20;

std::vector<uint8_t> makeImage() {
    std::vector<uint8_t> b(44 + kSamples);
    const uint8_t head[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                              16,  0,   0,   0,   1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x22, 0x56, 0, 0,
                              1,   0,   8,   0,   'd', 'a', 't', 'a', 0, 0, 0x40, 0};
    std::memcpy(b.data(), head, sizeof head);
    for (size_t i = 0; i < kSamples; ++i) b[44 + i] = uint8_t(96 + (i * 7) % 64);
    return b;
}

const std::vector<uint8_t>& image() {
    static const std::vector<uint8_t> img = makeImage();
    return img;
}

struct Sounds {
    explicit Sounds(int n, int volume) {
        for (int i = 0; i < n; ++i) {
            streams.push_back(std::make_unique<QXIStreamMem>(int32_t(image().size()), image().data()));
            sounds.push_back(std::make_unique<QXWaveSound>(streams.back().get(), 1));
            sounds.back()->setLoops(-1);
            sounds.back()->setVolume(volume);
            sounds.back()->play(1);
        }
        // Mix without a device: nothing is played or waited for.
        closeWaveDevice();
    }
    ~Sounds() {
        sounds.clear();
        streams.clear();
    }
    std::vector<std::unique_ptr<QXIStreamMem>> streams;
    std::vector<std::unique_ptr<QXWaveSound>> sounds;
};

void clearLists() {
    QXWaveMixer& m = waveMixer();
    for (int32_t i = 0; i < m.bufferCount; ++i) {
        m.queue[i].starting.clear(false);
        m.queue[i].ending.clear(false);
        m.queue[i].resuming.clear(false);
    }
}

// Seconds per iteration x iterations per second of playback x 100.
benchmark::Counter corePercent(double buffersPerSecond) {
    return benchmark::Counter(1.0 / (buffersPerSecond * 100.0),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Nanoseconds of copying `sounds` source blocks with memcpy, measured here so
// that the ratio comes from the same run.
double memcpyNs(int sounds) {
    std::vector<uint8_t> dst(1024);
    size_t at = 0;
    constexpr int kRounds = 20000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r) {
        for (int s = 0; s < sounds; ++s) {
            std::memcpy(dst.data(), image().data() + 44 + at, 1024);
            benchmark::DoNotOptimize(dst.data());
            at = (at + 1024) % (kSamples - 1024);
        }
        benchmark::ClobberMemory();
    }
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / kRounds;
}

void BM_MixNextBuffer(benchmark::State& state) {
    Sounds sounds(int(state.range(0)), int(state.range(1)));
    const double copyNs = memcpyNs(int(state.range(0)));
    int64_t k = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        mixNextBuffer();
        if (++k % 1024 == 0) clearLists();
        benchmark::ClobberMemory();
    }
    const auto t1 = std::chrono::steady_clock::now();
    clearLists();
    const double mixNs = std::chrono::duration<double, std::nano>(t1 - t0).count() / double(std::max<int64_t>(k, 1));
    state.counters["core_pct"] = corePercent(double(kRate) / waveMixer().bufferSize);
    state.counters["x_memcpy"] = mixNs / copyNs;
    state.SetBytesProcessed(int64_t(state.iterations()) * waveMixer().bufferSize);
}
BENCHMARK(BM_MixNextBuffer)->Args({1, 100})->Args({2, 100})->Args({8, 100})->Args({8, 50});

void BM_MemcpySameBytes(benchmark::State& state) {
    const size_t n = size_t(state.range(0)) * 1024;
    std::vector<uint8_t> dst(1024);
    size_t at = 0;
    for (auto _ : state) {
        // The same source bytes a mix of that many sounds reads.
        for (int64_t s = 0; s < state.range(0); ++s) {
            std::memcpy(dst.data(), image().data() + 44 + at, 1024);
            benchmark::DoNotOptimize(dst.data());
            at = (at + 1024) % (kSamples - 1024);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
    state.counters["core_pct"] = corePercent(double(kRate) / 1024.0);
}
BENCHMARK(BM_MemcpySameBytes)->Arg(1)->Arg(2)->Arg(8);

}  // namespace
