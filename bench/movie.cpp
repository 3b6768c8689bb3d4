// The frame step of the 640 x 480 opening movie of the sample disc (decode
// into the off-screen canvas, the palette and colour remap where a frame
// brings one, the changed rectangles copied to the screen) beside a memcpy of
// one whole frame; and an update pass of the game window with 20 ambient
// animations stepping beside a memcpy of the bytes that pass redraws.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxpath.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxrle.h"
#include "framework/media/qxtwindow.h"
#include "make-sample-disc/disc_movie.h"
#include "objects/rambient.h"
#include "objects/rsmackermovie.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "runtime/cursorkeeper.h"
#include "runtime/mouseblocker.h"
#include "runtime/registry.h"
#include "engine/rvar.h"

namespace {

using Clock = std::chrono::steady_clock;

// A headless application, the game window and a scratch drive Q:.
struct World {
    std::unique_ptr<QXApp> app;
    std::filesystem::path folder;
    // Stays false when the backend does not start and turns true as the constructor's last step.
    // Test it before using the rest, since app and gameWindow are not set up in that case.
    bool ok = false;

    World() {
        if (!platform::startBackend(platform::BackendKind::Headless)) return;
        // The process id in the name gives two runs at the same time separate folders.
        folder = std::filesystem::temp_directory_path() / ("bench_movie_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        platform::setDriveRoot('Q', folder.string());
        const QXRect screen{0, 0, 640, 480};
        const QXColor black(0, 0, 0, -1);
        // The heap is global and outlives a World, so each set-up empties it before building its
        // own state.
        theHeap.clear();
        theHeap.init();
        app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
        gCursorKeeper = new CursorKeeper;
        gameWindow = new QXTrinketWindow(QXRect{0, 0, 640, 480}, nullptr, 0);
        gameWindow->show();
        ok = true;
    }
    // The window goes while app still exists, and Q: is unmapped before its folder is removed. The
    // two globals return to null so that they do not dangle until the next World.
    ~World() {
        deleteMouseBlockers();
        delete gameWindow;
        gameWindow = nullptr;
        delete gCursorKeeper;
        gCursorKeeper = nullptr;
        app.reset();
        theHeap.clear();
        platform::setDriveRoot('Q', "");
        std::filesystem::remove_all(folder);
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // written out before the caller opens it through Q:.
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

// The framework's own time covers the step and the copy together. The split comes from three clock
// readings per iteration, summed in stepNs and copyNs.
void BM_MovieFrameStep(benchmark::State& state) {
    World w;
    if (!w.ok) {
        state.SkipWithError("no headless backend");
        return;
    }
    w.write("abertura.smk", sampledisc::openingMovie());
    std::vector<uint8_t> from(640 * 480, 7), to(640 * 480);
    std::unique_ptr<RSmackerMovie> movie;
    uint32_t now = 1000;
    double stepNs = 0, copyNs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        // True on the first pass and again once the movie has stopped playing. Making and starting
        // the next one happens before t0 and with the framework's timer paused, so it enters
        // neither figure.
        if (!movie || !movie->playing) {
            state.PauseTiming();
            movie = std::make_unique<RSmackerMovie>("Q:\\abertura.smk", 0, 0, 0, 1);
            movie->start();
            state.ResumeTiming();
        }
        // The clock runs on across a restart, so a new movie does not see time step back.
        now += 100;
        platform::headless::setTime(now);
        const auto t0 = Clock::now();
        movie->frameStep();
        const auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        stepNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        copyNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++n;
    }
    movie.reset();
    // Without a completed iteration the divisions would be by zero, so no counters are set.
    if (n > 0 && copyNs > 0) {
        state.counters["step_ns"] = stepNs / double(n);
        state.counters["memcpy_ns"] = copyNs / double(n);
        state.counters["ratio"] = stepNs / copyNs;
    }
}
BENCHMARK(BM_MovieFrameStep);

void BM_UpdatePass20AmbientAnimations(benchmark::State& state) {
    World w;
    if (!w.ok) {
        state.SkipWithError("no headless backend");
        return;
    }
    // A 16 x 16 sprite moving a pixel per picture, looping.
    QXMemCanvas sprite(16, 16, 8);
    // Every fifth pixel is 255 and the others are 40 to 46, so equal neighbours are rare: indices
    // 0 to 5 give 255, 41, 42, 43, 44, 255.
    for (int32_t i = 0; i < 16 * 16; ++i) sprite.pixels[i] = uint8_t(i % 5 == 0 ? 255 : 40 + i % 7);
    fixgen::AseqSpec layout;
    // Ten pictures a second is one per 100 ms, the amount the timed loop adds to now.
    layout.frameRate = 10;
    fixgen::AseqSequence seq;
    for (int16_t k = 0; k < 8; ++k) seq.entries.push_back({k, 0, 0, 0});
    seq.entries.push_back({0, 0, -2, 0});
    seq.entries.push_back({0, 0, -1, 0});
    layout.sequences.push_back(seq);
    layout.cels.push_back(fixgen::celFromCanvas(&sprite, 0));
    // The number 700 must match the one given to RAmbientAnim below, and the group must be open
    // before the animations are made.
    w.write("amb.grp", fixgen::groupImage({{"ASEQ", 700, fixgen::aseq(layout)}}));
    ResourceRegistry::openGroupFile("Q:\\amb.grp");
    std::vector<RAmbientAnim*> anims;
    for (int i = 0; i < 20; ++i) {
        // Five columns 120 apart and four rows 110 apart: i = 7 is column 2, row 1, at (250, 120).
        // With 16-pixel sprites moving a few pixels, the animations neither overlap nor leave the
        // window.
        anims.push_back(new RAmbientAnim(700, (i % 5) * 120 + 10, (i / 5) * 110 + 10, 1, 0, 0));
        anims.back()->start();
    }
    // An untimed pass first, so that the initial drawing of the window is not counted as a step.
    gameWindow->update();
    // Each pass redraws every animation's old and new place: 17 x 16 each.
    const size_t redrawn = size_t(20) * 17 * 16;
    std::vector<uint8_t> from(redrawn, 3), to(redrawn);
    uint32_t now = 1000;
    double passNs = 0, copyNs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        now += 100;  // every animation is due
        platform::headless::setTime(now);
        const auto t0 = Clock::now();
        gameWindow->update();
        const auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        passNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        copyNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++n;
    }
    // The animations go before the group they were made from is closed, and the group before World
    // removes the folder with its file.
    for (RAmbientAnim* a : anims) delete a;
    ResourceRegistry::closeAll();
    ResourceRegistry::purge();
    if (n > 0 && copyNs > 0) {
        state.counters["pass_ns"] = passNs / double(n);
        state.counters["memcpy_ns"] = copyNs / double(n);
        state.counters["ratio"] = passNs / copyNs;
    }
}
BENCHMARK(BM_UpdatePass20AmbientAnimations);

}  // namespace
