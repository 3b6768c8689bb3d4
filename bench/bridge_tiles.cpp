// Word-tile redraw: 30 tiles (20 lying, 10 standing, two words each) drawn
// whole into the game window's picture, against a memcpy of the same number
// of pixel bytes. The words were drawn once into each tile's cel; a redraw
// only blits it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "beside_memcpy.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxpath.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxtwindow.h"
#include "games/bridge/tvr3tile.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "runtime/registry.h"

namespace {

// A w x h tile background: a frame of colour 30 round colour 20.
fixgen::Bytes background(int w, int h) {
    QXMemCanvas canvas(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            canvas.pixels[size_t(y * canvas.rowBytes + x)] = x < 2 || y < 2 || x >= w - 2 || y >= h - 2 ? 30 : 20;
    // The picture becomes the only cel of the sequence block. The canvas holds just the values 20
    // and 30, so no pixel equals the 255 passed to celFromCanvas.
    fixgen::AseqSpec s;
    s.cels = {fixgen::celFromCanvas(&canvas, 255)};
    s.sequences = {fixgen::pictureSequence(1)};
    return fixgen::aseq(s);
}

// Builds a group file with two tile backgrounds, opens it through the registry, and times the draw
// of 30 tiles made from it. Without a headless backend it reports an error and stops before
// creating anything.
void BM_Redraw30TilesVsMemcpy(benchmark::State& state) {
    if (!platform::startBackend(platform::BackendKind::Headless)) {
        state.SkipWithError("no headless backend");
        return;
    }
    const QXRect screen{0, 0, 640, 480};
    const QXColor black(0, 0, 0, -1);
    auto app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_bridge_tiles";
    std::filesystem::create_directories(folder);
    fixgen::saveGroupFile((folder / "TVR3.grp").string(),
                          fixgen::groupImage({{"ASEQ", 14963, background(108, 54)}, {"ASEQ", 14964, background(54, 108)}}));
    // The folder stands in for drive D, so both the root and the search path must be set before
    // the group file is opened by its bare name.
    platform::setDriveRoot('D', folder.string());
    QXPathDirectory::add("D:\\");
    ResourceRegistry::openGroupFile("TVR3.grp");
    gameWindow = new QXTrinketWindow(screen, nullptr, 1);
    {
        // The inner block ends the tiles' lifetime before gameWindow is deleted below.
        std::vector<std::unique_ptr<TVR3Tile>> tiles;
        size_t pixels = 0;
        for (int i = 0; i < 30; ++i) {
            // Tiles 0 to 19 lie in four rows of five; 20 to 29 stand in one row at y 340. With 108
            // x 54 backgrounds the last lying tile starts at (468, 200) and ends at (576, 254), so
            // the rows neither overlap nor leave the 640 x 480 window.
            const bool standing = i >= 20;
            const int x = standing ? 20 + 60 * (i - 20) : 20 + 112 * (i % 5);
            const int y = standing ? 340 : 20 + 60 * (i / 5);
            tiles.push_back(std::make_unique<TVR3Tile>(x, y, 4, "guarda-chuva", "sol", standing, i, 1));
            // One byte per pixel at 8 bits, so this area sum is also the length of the reference
            // memcpy.
            pixels += size_t(tiles.back()->rect.width() * tiles.back()->rect.height());
        }
        if (bench::timeBesideMemcpy(state, "redraw", pixels, [&] {
                for (auto& t : tiles) {
                    // Marked again before each draw, so that every round asks for the whole tile
                    // and not just the first.
                    t->dirtyState = kTrinketDirtyWhole;
                    t->draw();
                }
                benchmark::DoNotOptimize(gameWindow->offscreen->pixels);
            }))
            state.counters["pixel_bytes"] = double(pixels);
    }
    delete gameWindow;
    gameWindow = nullptr;
    ResourceRegistry::closeAll();
    ResourceRegistry::purge();
    platform::stopBackend();
}
BENCHMARK(BM_Redraw30TilesVsMemcpy);

}  // namespace
