// Number-table repaint: one dirty cell of a table with 100 marks (50 turned
// tiles with letters, 50 scorches) against a memcpy of the table picture's
// bytes. Only the picture rows of the dirty cell are decoded and only the
// marks whose cells meet it are drawn.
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
#include "games/equations/tvr1table.h"
#include "make-sample-disc/disc_equations.h"
#include "objects/ranimation.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "runtime/registry.h"

namespace {

namespace eq = sampledisc::equations;

// Lends the table its two pictures as plain pointers while keeping ownership, so an Owner has to
// outlive the table that uses it. Picked numbers are ignored, as the benchmark only draws.
class Owner : public TVR1TableOwner {
public:
    Owner() : tile(new RAnimation(eq::kStages[0].turnedTile, 0, 0)), scorch(new RAnimation(eq::kMissLanding, 0, 0)) {}
    RAnimation* turnedTileAnim() override { return tile.get(); }
    RAnimation* missLandingAnim() override { return scorch.get(); }
    void numberPicked(int16_t) override {}
    std::unique_ptr<RAnimation> tile, scorch;
};

// Sets up the stage and common group files, marks all 100 numbers of one table, then times
// drawInto with a single cell as its clip.
void BM_TableRepaintOfOneCellWith100MarksVsMemcpy(benchmark::State& state) {
    if (!platform::startBackend(platform::BackendKind::Headless)) {
        state.SkipWithError("no headless backend");
        return;
    }
    const QXRect screen{0, 0, 640, 480};
    const QXColor black(0, 0, 0, -1);
    auto app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_equation_table";
    std::filesystem::create_directories(folder);
    fixgen::saveGroupFile((folder / "TVR1-1P.grp").string(), eq::stageGroupFile(1));
    fixgen::saveGroupFile((folder / "TVR1.grp").string(), eq::commonFile());
    platform::setDriveRoot('D', folder.string());
    QXPathDirectory::add("D:\\");
    ResourceRegistry::openGroupFile("TVR1-1P.grp");
    ResourceRegistry::openGroupFile("TVR1.grp");
    // Opening the files is not enough for resources nested in a group; that group is loaded by
    // number, and before the Owner and the table are constructed.
    ResourceRegistry::loadGroup(9101);
    gameWindow = new QXTrinketWindow(screen, nullptr, 1);
    {
        // Declared before the table, so it is destroyed after it; both are gone before gameWindow
        // is deleted.
        Owner owner;
        TVR1Table table(eq::kStages[0].table, 6, 1, &owner);
        // Odd numbers are turned and even ones burnt, 50 of each. The letter is 'A' + n % 26, so 1
        // gives B, 25 gives Z and 27 gives B again. The last argument is true for the ten numbers
        // ending in 1.
        for (int16_t n = 1; n <= 100; ++n) {
            if (n % 2) table.addTurnedTile(n, char('A' + n % 26), n % 10 == 1);
            else table.burnTile(n);
        }
        QXMemCanvas canvas(640, 480, 8);
        // Number 45 is odd, so the repainted cell holds a turned tile, with the letter T (45 % 26
        // = 19).
        const QXRect cell = table.cellRect(45);
        // The memcpy length is the size of the table's whole image, not of the cell, so the ratio
        // sets one cell's repaint against copying the full picture.
        if (bench::timeBesideMemcpy(state, "repaint", table.image.size(), [&] {
                table.drawInto(&canvas, cell);
                benchmark::DoNotOptimize(canvas.pixels);
            }))
            state.counters["picture_bytes"] = double(table.image.size());
    }
    delete gameWindow;
    gameWindow = nullptr;
    ResourceRegistry::closeAll();
    ResourceRegistry::purge();
    platform::stopBackend();
}
BENCHMARK(BM_TableRepaintOfOneCellWith100MarksVsMemcpy);

}  // namespace
