// A scene change on the sample disc: the running scripted scene dropped, a
// new one made for the other scene, "start", and the window's first update
// pass (the whole picture drawn and copied). Reported as change_ns beside
// ref_ns, a full-screen cel decode of the same picture plus a full-frame
// copy, and their ratio (target: within 3).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fixgen/group_writer.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxrle.h"
#include "framework/media/qxtwindow.h"
#include "make-sample-disc/sample_disc.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "runtime/cursorkeeper.h"
#include "runtime/mouseblocker.h"
#include "runtime/registry.h"
#include "runtime/released.h"
#include "scenes/rscene.h"

namespace {

using Clock = std::chrono::steady_clock;

void sceneChange(benchmark::State& state) {
    if (!platform::startBackend(platform::BackendKind::Headless)) {
        state.SkipWithError("no headless backend");
        return;
    }
    platform::headless::reset();
    const QXRect screen = getScreenRect();
    const QXColor black(0, 0, 0, -1);
    auto app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
    for (int i = 0; i < 4; ++i) app->turn();
    gameWindow = new QXTrinketWindow(QXRect{0, 0, 640, 480}, nullptr, 1);
    gameWindow->show();
    gCursorKeeper = new CursorKeeper;
    const std::string host = "/tmp/qx_bench_scenes_" + std::to_string(getpid()) + ".grp";
    fixgen::saveGroupFile(host, sampledisc::commonGroupFile());
    ResourceRegistry::openGroupFile(platform::windowsPath(host).c_str());
    const int16_t scenes[2] = {sampledisc::kTitleScene, sampledisc::kDuskScene};

    // The reference: the dusk picture's cel decoded full screen, then the
    // frame copied.
    const std::vector<uint8_t> dusk = sampledisc::duskPixels();
    QXMemCanvas source(640, 480, 8), decoded(640, 480, 8), frame(640, 480, 8);
    for (int32_t y = 0; y < 480; ++y)
        std::copy(dusk.begin() + y * 640, dusk.begin() + (y + 1) * 640, source.pixels + y * source.rowBytes);
    std::vector<uint8_t> cel(transparentRLEBound(640, 480));
    cel.resize(encodeTransparentRLE(&source, 0, cel.data()));

    RScene* scene = nullptr;
    double changeNs = 0, refNs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        // Untimed: the groups the next scene's script would have loaded.
        for (int16_t g : scenes) ResourceRegistry::loadGroup(g);
        flushReleasedActions();
        const auto t0 = Clock::now();
        delete scene;
        scene = new RScene(scenes[n % 2]);
        scene->start();
        gameWindow->update();
        const auto t1 = Clock::now();
        drawCel(0, 0, cel.data(), &decoded);
        frame.copyBits(&decoded, 0, 0, 640, 480, 0, 0);
        benchmark::DoNotOptimize(frame.pixels);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        changeNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        refNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++n;
    }
    delete scene;
    flushReleasedActions();
    if (n > 0 && refNs > 0) {
        state.counters["change_ns"] = changeNs / double(n);
        state.counters["ref_ns"] = refNs / double(n);
        state.counters["ratio"] = changeNs / refNs;
    }
    deleteMouseBlockers();
    delete gameWindow;
    gameWindow = nullptr;
    delete gCursorKeeper;
    gCursorKeeper = nullptr;
    ResourceRegistry::closeAll();
    ResourceRegistry::purge();
    std::remove(host.c_str());
    app.reset();
    platform::headless::reset();
}
BENCHMARK(sceneChange)->Unit(benchmark::kMicrosecond);

}  // namespace
