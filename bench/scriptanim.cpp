// Script animations against framework animations, and the remapping blitter
// against the plain one.
//
// BM_UpdatePass50ScriptAnimations: one update pass of the game window with
// 50 script animations at 12 frames a second, each due and carrying two
// frame events, beside the same pass with 50 framework animations of the
// same data (reference; target within 1.5x).
// BM_RemappedBlit200: a 200 x 200 picture drawn through a remap table of
// eight pairs, beside the plain drawing of the same picture (reference;
// target within 2x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxpath.h"
#include "framework/media/qxanim.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxtwindow.h"
#include "objects/ranimation.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "runtime/eventq.h"
#include "runtime/registry.h"

namespace {

using Clock = std::chrono::steady_clock;

// A 16 x 16 picture of runs and literal groups.
fixgen::Bytes spriteCel(int i) {
    QXMemCanvas c(16, 16, 8);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            c.pixels[y * c.rowBytes + x] = uint8_t((x + y + i) % 7 == 0 ? 0 : (x < 8 ? 40 + i : 50 + (x + y) % 5));
    return fixgen::celFromCanvas(&c, 0);
}

// Six pictures moving a pixel each, looping for ever, at 12 frames a second.
fixgen::Bytes animationData() {
    fixgen::AseqSpec layout;
    layout.frameRate = 12;
    fixgen::AseqSequence seq;
    for (int16_t i = 0; i < 6; ++i) seq.entries.push_back({i, 0, i, 0});
    seq.entries.push_back({0, 0, -2, 0});
    seq.entries.push_back({0, 0, -1, 0});
    layout.sequences.push_back(seq);
    for (int i = 0; i < 6; ++i) layout.cels.push_back(spriteCel(i));
    return fixgen::aseq(layout);
}

struct Counter {
    int64_t calls = 0;
    void hit() { ++calls; }
};

void BM_UpdatePass50ScriptAnimations(benchmark::State& state) {
    if (!platform::startBackend(platform::BackendKind::Headless)) {
        state.SkipWithError("no headless backend");
        return;
    }
    const QXRect screen{0, 0, 640, 480};
    const QXColor black(0, 0, 0, -1);
    auto app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
    const fixgen::Bytes data = animationData();
    // The script animations' data comes through the registry.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_scriptanim";
    std::filesystem::create_directories(folder);
    fixgen::saveGroupFile((folder / "anim.grp").string(), fixgen::groupImage({{"ASEQ", 100, data}}));
    platform::setDriveRoot('D', folder.string());
    QXPathDirectory::add("D:\\");
    ResourceRegistry::openGroupFile("anim.grp");

    auto* scripted = new QXTrinketWindow(screen, nullptr, 1);
    auto* plain = new QXTrinketWindow(screen, nullptr, 1);
    scripted->afterTickHook = new QXLinkToFct(EventQ::drain);
    Counter fired;
    const QXLinkToObj<Counter> link(&fired, &Counter::hit);
    gameWindow = scripted;
    std::vector<std::unique_ptr<fixgen::Bytes>> blocks;
    for (int i = 0; i < 50; ++i) {
        const int32_t x = (i % 10) * 60 + 5, y = (i / 10) * 80 + 5;
        auto* r = new RAnimation(100, x, y);
        r->addFrameLink(2, &link);
        r->addFrameLink(5, &link);
        r->QXTrinket::show();
        r->play();
        blocks.push_back(std::make_unique<fixgen::Bytes>(data));
        auto* a = new QXAnimation(blocks.back()->data(), data.size(), x, y, plain);
        a->setLoopCount(-1);
        a->play();
    }
    gameWindow = nullptr;

    uint32_t now = 1000;
    double scriptNs = 0, plainNs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        now += 84;  // every animation is due
        platform::headless::setTime(now);
        const auto t0 = Clock::now();
        scripted->update();
        const auto t1 = Clock::now();
        plain->update();
        const auto t2 = Clock::now();
        benchmark::ClobberMemory();
        scriptNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        plainNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++n;
    }
    if (n > 0 && plainNs > 0) {
        state.counters["script_pass_ns"] = scriptNs / double(n);
        state.counters["framework_pass_ns"] = plainNs / double(n);
        state.counters["ratio"] = scriptNs / plainNs;
        state.counters["frame_events"] = double(fired.calls) / double(n);
    }
    delete scripted;
    delete plain;
    ResourceRegistry::closeAll();
    ResourceRegistry::purge();
    QXPathDirectory::removeAll();
    std::filesystem::remove_all(folder);
    app.reset();
}
BENCHMARK(BM_UpdatePass50ScriptAnimations);

void BM_RemappedBlit200(benchmark::State& state) {
    QXMemCanvas picture(200, 200, 8);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            // Runs of sky, a band of literal texture and transparent holes.
            uint8_t v = uint8_t(20 + y / 25);
            if (x > 60 && x < 140) v = uint8_t(60 + (x * 7 + y * 3) % 11);
            if ((x - 100) * (x - 100) + (y - 100) * (y - 100) < 400) v = 0;
            picture.pixels[y * picture.rowBytes + x] = v;
        }
    const fixgen::Bytes cel = fixgen::celFromCanvas(&picture, 0);
    QXMemCanvas canvas(640, 480, 8);
    const uint8_t pairs[16] = {20, 30, 21, 31, 22, 32, 60, 90, 61, 91, 62, 92, 63, 93, 64, 94};
    double remapNs = 0, plainNs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        RAnimation::DrawRemapped(100, 100, cel.data(), &canvas, 8, pairs);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        drawCel(100, 100, cel.data(), &canvas);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        remapNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        plainNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++n;
    }
    if (n > 0 && plainNs > 0) {
        state.counters["remapped_ns"] = remapNs / double(n);
        state.counters["plain_ns"] = plainNs / double(n);
        state.counters["ratio"] = remapNs / plainNs;
    }
}
BENCHMARK(BM_RemappedBlit200);

}  // namespace
