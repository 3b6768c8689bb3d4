// Animation speed, each beside a memcpy of the same number of bytes:
// decoding a full-screen run-heavy and a literal-heavy cel, clipped decoding
// at a corner, a hit test on the last row of a 480-row cel, and an update
// pass of the trinket window with 100 small animations of which 10 move.
// Targets: a full-screen cel in under 0.1 ms; the pass in under 0.2 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/qxapp.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxanim.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxrle.h"
#include "framework/media/qxtwindow.h"
#include "platform/backend.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kW = 640, kH = 480;

// A full-screen cel: mostly long runs with a few skips, or mostly literals.
std::vector<uint8_t> screenCel(bool runs) {
    QXMemCanvas canvas(kW, kH, 8);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            seed = seed * 1103515245u + 12345u;
            uint8_t v;
            if (runs) v = (x / 80 + y / 60) % 2 ? uint8_t(10 + y / 60) : (x % 160 < 8 ? 255 : uint8_t(30 + x / 80));
            else v = uint8_t((seed >> 16) % 250);
            canvas.pixels[size_t(y) * size_t(canvas.rowBytes) + size_t(x)] = v;
        }
    std::vector<uint8_t> cel(transparentRLEBound(kW, kH));
    cel.resize(encodeTransparentRLE(&canvas, 255, cel.data()));
    return cel;
}

// Runs op and a memcpy of `bytes` bytes alternately; reports both and the ratio.
template <class Op>
void sideBySide(benchmark::State& state, size_t bytes, const char* name, Op op) {
    std::vector<uint8_t> a(bytes), b(bytes);
    for (size_t i = 0; i < bytes; ++i) a[i] = uint8_t(i * 5);
    double opNs = 0, memNs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        op();
        benchmark::ClobberMemory();
        auto t1 = Clock::now();
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        opNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        memNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++n;
    }
    if (n > 0 && memNs > 0) {
        state.counters[std::string(name) + "_ns"] = opNs / double(n);
        state.counters["memcpy_ns"] = memNs / double(n);
        state.counters["ratio"] = opNs / memNs;
    }
}

void BM_DecodeFullScreenRunHeavy(benchmark::State& state) {
    const std::vector<uint8_t> cel = screenCel(true);
    QXMemCanvas target(kW, kH, 8);
    sideBySide(state, size_t(kW) * kH, "decode", [&] {
        drawCel(0, 0, cel.data(), &target);
        benchmark::DoNotOptimize(target.pixels);
    });
}
BENCHMARK(BM_DecodeFullScreenRunHeavy);

void BM_DecodeFullScreenLiteralHeavy(benchmark::State& state) {
    const std::vector<uint8_t> cel = screenCel(false);
    QXMemCanvas target(kW, kH, 8);
    sideBySide(state, size_t(kW) * kH, "decode", [&] {
        drawCel(0, 0, cel.data(), &target);
        benchmark::DoNotOptimize(target.pixels);
    });
}
BENCHMARK(BM_DecodeFullScreenLiteralHeavy);

// The cel's top-left quarter lands in the bottom-right corner of the canvas.
void BM_DecodeClippedAtCorner(benchmark::State& state) {
    const std::vector<uint8_t> cel = screenCel(false);
    QXMemCanvas target(kW, kH, 8);
    sideBySide(state, size_t(kW / 2) * (kH / 2), "clipped", [&] {
        drawCelClipped(kW / 2, kH / 2, cel.data(), &target, QXRect{0, 0, kW, kH});
        benchmark::DoNotOptimize(target.pixels);
    });
}
BENCHMARK(BM_DecodeClippedAtCorner);

void BM_HitTestLastRow(benchmark::State& state) {
    const std::vector<uint8_t> cel = screenCel(false);
    sideBySide(state, cel.size(), "hittest", [&] {
        bool hit = celPixelHit(cel.data(), kW - 1, kH - 1);
        benchmark::DoNotOptimize(hit);
    });
}
BENCHMARK(BM_HitTestLastRow);

void BM_UpdatePass100Trinkets10Moving(benchmark::State& state) {
    if (!platform::startBackend(platform::BackendKind::Headless)) {
        state.SkipWithError("no headless backend");
        return;
    }
    const QXRect screen{0, 0, kW, kH};
    const QXColor black(0, 0, 0, -1);
    auto app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
    auto* window = new QXTrinketWindow(QXRect{0, 0, kW, kH}, nullptr, 1);
    window->show();
    QXMemCanvas sprite(16, 16, 8);
    for (int32_t i = 0; i < 16 * 16; ++i) sprite.pixels[i] = uint8_t(i % 5 == 0 ? 255 : 40 + i % 7);
    size_t size = 0;
    uint8_t* block = makeAnimationData(size, &sprite, QXRect::emptyRect, 255);
    std::vector<std::unique_ptr<std::vector<uint8_t>>> blocks;
    std::vector<QXAnimation*> anims;
    for (int i = 0; i < 100; ++i) {
        blocks.push_back(std::make_unique<std::vector<uint8_t>>(block, block + size));
        anims.push_back(new QXAnimation(blocks.back()->data(), size, (i % 10) * 60 + 5, (i / 10) * 45 + 5, window));
    }
    delete[] block;
    window->update();
    int step = 1;
    sideBySide(state, size_t(10) * 2 * 16 * 16, "pass", [&] {
        for (int i = 0; i < 10; ++i) {
            int32_t dx = step, dy = 0;
            anims[size_t(i * 10)]->moveBy(dx, dy);
        }
        step = -step;
        window->update();
    });
    delete window;  // deletes the animations
    app.reset();
}
BENCHMARK(BM_UpdatePass100Trinkets10Moving);

}  // namespace
