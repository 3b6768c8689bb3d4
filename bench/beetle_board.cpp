// Beetle board drawing: the whole 17 x 12 board of area 5 (every cell a
// face-up tile) and a repaint of one cell, each beside a memcpy of the
// bytes it covers. The board draws each tile from one of five hidden
// pictures through a three-pair colour remap, only the tiles its clip
// touches, the inner ones unclipped.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "beside_memcpy.h"
#include "fixgen/group_writer.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxpath.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxtwindow.h"
#include "games/beetles/tvr2owner.h"
#include "games/beetles/tvr2tiles.h"
#include "make-sample-disc/disc_beetles.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "runtime/registry.h"

namespace {

class Owner : public TVR2Owner {
public:
    void tileClicked(int32_t, int32_t) override {}
    int32_t stairsPending() override { return 0; }
    void moveBeetle(TVR2Beetle*, int32_t, int32_t) override {}
    void beetleGone(TVR2Beetle*) override {}
    void spitBeetle(int32_t) override {}
    void settleBeetles() override {}
    void flowerEaten() override {}
    int32_t beetleCount() override { return 0; }
    int32_t areaIndex() override { return 4; }
    TVR2Tiles* board() override { return nullptr; }
};

// Runs the board's draw into the clip and a memcpy of the clip's bytes in
// turn, reporting both.
void drawBeside(benchmark::State& state, bool wholeBoard) {
    if (!platform::startBackend(platform::BackendKind::Headless)) {
        state.SkipWithError("no headless backend");
        return;
    }
    const QXRect screen{0, 0, 640, 480};
    const QXColor black(0, 0, 0, -1);
    auto app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_beetle_board";
    std::filesystem::create_directories(folder);
    fixgen::saveGroupFile((folder / "TVR2.grp").string(), sampledisc::beetles::commonFile());
    platform::setDriveRoot('D', folder.string());
    QXPathDirectory::add("D:\\");
    ResourceRegistry::openGroupFile("TVR2.grp");
    gameWindow = new QXTrinketWindow(screen, nullptr, 1);
    {
        Owner owner;
        TVR2Tiles board(4, 5, &owner);
        for (int32_t r = 0; r < board.rows; ++r)
            for (int32_t c = 0; c < board.columns; ++c)
                board.cell(c, r) = TVR2Cell{int8_t((c + r) % 5), int8_t((c + 2 * r) % 5), 0};
        QXMemCanvas canvas(640, 480, 8);
        const QXRect clip = wholeBoard ? board.rect : board.cellRect(8, 6);
        const size_t bytes = size_t(clip.width()) * size_t(clip.height());
        if (bench::timeBesideMemcpy(state, "draw", bytes, [&] {
                board.drawInto(&canvas, clip);
                benchmark::DoNotOptimize(canvas.pixels);
            })) {
            state.counters["bytes"] = double(bytes);
            state.counters["tiles"] = double(board.tilesDrawn);
        }
    }
    delete gameWindow;
    gameWindow = nullptr;
    ResourceRegistry::closeAll();
    ResourceRegistry::purge();
    platform::stopBackend();
}

void BM_BoardRedraw17x12VsMemcpy(benchmark::State& state) { drawBeside(state, true); }
void BM_BoardOneCellRepaintVsMemcpy(benchmark::State& state) { drawBeside(state, false); }

BENCHMARK(BM_BoardRedraw17x12VsMemcpy);
BENCHMARK(BM_BoardOneCellRepaintVsMemcpy);

}  // namespace
