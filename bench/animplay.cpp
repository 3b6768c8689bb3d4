// One frame step of 100 running animations (each due, each moving its
// picture by a pixel and looping), beside the same tick pass over 100
// stopped animations, which only walks the list: the ratio is what the
// stepping adds to the bare pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "framework/core/qxapp.h"
#include "framework/media/qxanim.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxrle.h"
#include "framework/media/qxtwindow.h"
#include "platform/backend.h"
#include "platform/headless.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Scene {
    QXTrinketWindow* window = nullptr;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> blocks;
};

// 100 animations of a 16 x 16 sprite in a 640 x 480 window; the sequence
// [pause, picture, picture one pixel right, loop] plays for ever.
void fill(Scene& s, const std::vector<uint8_t>& data, bool running) {
    s.window = new QXTrinketWindow(QXRect{0, 0, 640, 480}, nullptr, 1);
    for (int i = 0; i < 100; ++i) {
        s.blocks.push_back(std::make_unique<std::vector<uint8_t>>(data));
        auto* a = new QXAnimation(s.blocks.back()->data(), data.size(), (i % 10) * 60 + 5, (i / 10) * 45 + 5, s.window);
        a->insertEntryFields(0, 1, 0, 0, 2);
        a->setLoopCount(-1);
        if (running) a->play();
    }
}

void BM_FrameStep100Animations(benchmark::State& state) {
    if (!platform::startBackend(platform::BackendKind::Headless)) {
        state.SkipWithError("no headless backend");
        return;
    }
    const QXRect screen{0, 0, 640, 480};
    const QXColor black(0, 0, 0, -1);
    auto app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
    QXMemCanvas sprite(16, 16, 8);
    for (int32_t i = 0; i < 16 * 16; ++i) sprite.pixels[i] = uint8_t(i % 5 == 0 ? 255 : 40 + i % 7);
    size_t size = 0;
    uint8_t* block = makeAnimationData(size, &sprite, QXRect::emptyRect, 255);
    const std::vector<uint8_t> data(block, block + size);
    delete[] block;
    Scene running, stopped;
    fill(running, data, true);
    fill(stopped, data, false);

    uint32_t now = 1000;
    double stepNs = 0, passNs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        now += 125;  // every animation is due
        platform::headless::setTime(now);
        const auto t0 = Clock::now();
        running.window->tickAll();
        const auto t1 = Clock::now();
        stopped.window->tickAll();
        const auto t2 = Clock::now();
        benchmark::ClobberMemory();
        stepNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        passNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++n;
        // The stepped pictures' dirty areas are dropped as a flush would.
        running.window->invalidArea.makeEmpty();
        running.window->dirtyArea.makeEmpty();
    }
    if (n > 0 && passNs > 0) {
        state.counters["step_ns"] = stepNs / double(n);
        state.counters["bare_pass_ns"] = passNs / double(n);
        state.counters["ratio"] = stepNs / passNs;
    }
    delete running.window;  // deletes the animations
    delete stopped.window;
    app.reset();
}
BENCHMARK(BM_FrameStep100Animations);

}  // namespace
