// BM_DragOpenToolkit: one update pass of the game window while the player
// drags the open toolkit by a pixel over a scene's picture (the toolkit's
// picture, four tabs, the close hotspot and the seven Tools of the last
// pouch, each with a count of 3 and so two shadows and a number), beside a
// memcpy of the bytes that pass writes, block by block as it writes them:
// the dirty area's rows from the scene's picture into the off-screen canvas,
// each picture, tab, tool picture and shadow drawn over it, and the dirty
// area's rows copied to the screen (reference; target within 3x).
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "framework/media/qxbackground.h"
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
    gameWindow->show();
    // The scene's picture under the toolkit.
    auto* scene = new AOBackground(640, 480);
    QXMemCanvas* art = scene->picture;
    for (int32_t y = 0; y < art->bmHeight; ++y)
        for (int32_t x = 0; x < art->bmWidth; ++x)
            art->pixels[size_t(y) * size_t(art->rowBytes) + size_t(x)] = uint8_t(10 + (x / 8 + y / 8) % 200);
    gameWindow->setBackground(scene);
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

    // The reference: the blocks one step writes, found on a step taken
    // before the timed ones, each copied row by row with the canvases' row
    // length and between buffers like the pass's: the scene's picture into
    // the canvas, each picture, tab, tool picture and shadow (the tool's
    // picture 3 pixels further per count above 1, at most three) from a
    // small source into the canvas, and the canvas to the screen.
    struct Block {
        QXRect r;
        int from, to;  // 0 scene, 1 canvas, 2 screen, 3 a small source
    };
    std::vector<Block> blocks;
    struct Dirty {
        QXRect bounds = QXRect::emptyRect;
        void seen() { bounds = gameWindow->invalidArea.bounds(); }
    } dirty;
    {
        int32_t dx = 1, dy = 0;
        kit->moveBy(dx, dy);
        gameWindow->afterRedrawHook = new QXLinkToObj<Dirty>(&dirty, &Dirty::seen);
        gameWindow->update();
        delete gameWindow->afterRedrawHook;
        gameWindow->afterRedrawHook = nullptr;
        blocks.push_back({dirty.bounds, 0, 1});
        blocks.push_back({kit->picture->rect, 3, 1});
        for (ToolkitPouch* tab : kit->tabs)
            if (tab) blocks.push_back({tab->rect, 3, 1});
        for (Tool* t : kit->tools) {
            if (!t) continue;
            const QXRect p = t->picture->rect;
            for (int32_t k = 0; k <= std::min(t->count - 1, 3); ++k)
                blocks.push_back({QXRect{p.left + 3 * k, p.top + 3 * k, p.right + 3 * k, p.bottom + 3 * k}, 3, 1});
        }
        blocks.push_back({dirty.bounds, 1, 2});
        for (Block& b : blocks) b.r &= dirty.bounds;
    }
    const size_t stride = 640;
    std::vector<uint8_t> buffers[4] = {std::vector<uint8_t>(stride * 480, 7), std::vector<uint8_t>(stride * 480),
                                       std::vector<uint8_t>(stride * 480), std::vector<uint8_t>(stride * 480, 9)};
    size_t bytes = 0;
    for (const Block& b : blocks) bytes += size_t(b.r.width()) * size_t(b.r.height());
    state.counters["bytes"] = double(bytes);
    double passNs = 0, copyNs = 0;
    int64_t n = 0;
    int32_t step = -1;
    for (auto _ : state) {
        int32_t dx = step, dy = 0;
        step = -step;
        kit->moveBy(dx, dy);
        const auto t0 = Clock::now();
        gameWindow->update();
        const auto t1 = Clock::now();
        for (const Block& b : blocks)
            for (int32_t y = b.r.top; y < b.r.bottom; ++y) {
                const size_t at = size_t(y) * stride + size_t(b.r.left);
                // The small source: the block's own rows, packed.
                const size_t src = b.from == 3 ? size_t(y - b.r.top) * size_t(b.r.width()) : at;
                std::memcpy(&buffers[b.to][at], &buffers[b.from][src], size_t(b.r.width()));
            }
        benchmark::ClobberMemory();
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
