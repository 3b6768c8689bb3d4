// BM_DragOpenToolkit: one update pass of the game window while the player
// drags the open toolkit by a pixel (its picture, four tabs, the close
// hotspot and the seven Tools of the last pouch, each with a count of 3 and
// so two shadows and a number), beside a memcpy of the bytes that pass
// touches: the rows of the area the drag dirties, drawn into the off-screen
// canvas and copied to the screen (reference; target within 3x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "fixgen/group_writer.h"
#include "fixgen/ne_writer.h"
#include "fixgen/toolkit_writer.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxpath.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxnfnt.h"
#include "framework/media/qxtwindow.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "runtime/eventq.h"
#include "runtime/registry.h"
#include "runtime/released.h"
#include "scenes/tool.h"
#include "scenes/toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_DragOpenToolkit(benchmark::State& state) {
    if (!platform::startBackend(platform::BackendKind::Headless)) {
        state.SkipWithError("no headless backend");
        return;
    }
    const QXRect screen{0, 0, 640, 480};
    const QXColor black(0, 0, 0, -1);
    auto app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_toolkit";
    std::filesystem::create_directories(folder / "fonts");
    std::vector<fixgen::GroupResource> all = fixgen::toolkitResources();
    all.push_back({"RGrp", 1, fixgen::groupImage(fixgen::toolkitResources())});
    fixgen::saveGroupFile((folder / "Toolkit.grp").string(), fixgen::groupImage(all));
    fixgen::NeLibrary fonts;
    fonts.add("NFNT", 302, fixgen::writeNfnt(fixgen::countDigitsFont()));
    fixgen::writeNeLibraryFile((folder / "fonts" / "font.dll").string(), fonts);
    platform::setDriveRoot('D', folder.string());
    QXPathDirectory::add("D:\\");
    setFontsFolder("D:\\fonts");
    ResourceRegistry::openGroupFile("Toolkit.grp");
    ResourceRegistry::loadGroup(1);

    gameWindow = new QXTrinketWindow(screen, nullptr, 1);
    gameWindow->afterTickHook = new QXLinkToFct(EventQ::drain);
    struct Closed {
        void hit() {}
    } closed;
    const QXLinkToObj<Closed> closeLink(&closed, &Closed::hit);
    auto* kit = new Toolkit(50, 3, &closeLink);
    for (int16_t& c : kit->counts) c = 3;
    kit->open(nullptr);
    uint32_t now = 1000;
    for (int i = 0; i < 400 && kit->state != Toolkit::kOpen; ++i) {
        now += 10;
        platform::headless::setTime(now);
        app->turn();
    }
    if (kit->state != Toolkit::kOpen) state.SkipWithError("the toolkit did not open");

    // The reference: the rows of the area one step dirties, twice.
    const QXRect before = kit->picture->rect;
    const int32_t w = before.right - before.left + 1 + 12, h = before.bottom - before.top + 1;
    std::vector<uint8_t> from(size_t(w) * size_t(h)), to(from.size());
    double passNs = 0, copyNs = 0;
    int64_t n = 0;
    int32_t step = 1;
    for (auto _ : state) {
        int32_t dx = step, dy = 0;
        step = -step;
        kit->moveBy(dx, dy);
        const auto t0 = Clock::now();
        gameWindow->update();
        const auto t1 = Clock::now();
        for (int k = 0; k < 2; ++k) {
            for (int32_t y = 0; y < h; ++y) std::memcpy(&to[size_t(y) * size_t(w)], &from[size_t(y) * size_t(w)], size_t(w));
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        passNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        copyNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++n;
    }
    if (n > 0 && copyNs > 0) {
        state.counters["pass_ns"] = passNs / double(n);
        state.counters["memcpy_ns"] = copyNs / double(n);
        state.counters["ratio"] = passNs / copyNs;
    }
    delete kit;
    flushReleasedActions();
    Tool::releaseCountFont();
    delete gameWindow;
    gameWindow = nullptr;
    ResourceRegistry::closeAll();
    ResourceRegistry::purge();
    QXPathDirectory::removeAll();
    setFontsFolder(nullptr);
    std::filesystem::remove_all(folder);
    app.reset();
}
BENCHMARK(BM_DragOpenToolkit);

}  // namespace
