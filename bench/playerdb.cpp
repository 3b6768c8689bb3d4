// Saving the current record with 1, 20 and 99 players in the file: the whole
// new image written to a temporary file, flushed and renamed over the old
// one (save_ms), beside the reference, one 2902-byte record written in place
// into the same file with a flush, on the same file system (ref_ms), and
// their ratio.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "runtime/alerts.h"
#include "runtime/playerdb.h"

namespace {

using Clock = std::chrono::steady_clock;

void save(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    const std::string root = "/tmp/qx_bench_players_" + std::to_string(getpid());
    std::filesystem::remove_all(root);
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    fatalExit = [](int) { std::abort(); };
    auto* db = new PlayerDb;
    for (int i = 0; i < players; ++i) db->SetPlayer(("Jogador" + std::to_string(i)).c_str());
    const std::string path = PlayerDb::playerFilePath(kPlayerFileName);
    const uint32_t offset = 8 + 2902u * static_cast<uint32_t>(players - 1);

    double saveNs = 0, refNs = 0;
    int64_t done = 0;
    for (auto _ : state) {
        db->current.scriptInts[0] = static_cast<int16_t>(done);
        const auto t0 = Clock::now();
        db->WriteCurPData();
        const auto t1 = Clock::now();
        const platform::FileHandle f = platform::openReadWrite(path);
        platform::seekFile(f, offset);
        platform::writeFile(f, &db->current, sizeof db->current);
        platform::flushFile(f);
        platform::closeFile(f);
        const auto t2 = Clock::now();
        saveNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        refNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++done;
    }
    if (done > 0 && refNs > 0) {
        state.counters["save_ms"] = saveNs / 1e6 / double(done);
        state.counters["ref_ms"] = refNs / 1e6 / double(done);
        state.counters["ratio"] = saveNs / refNs;
    }
    delete db;
    std::filesystem::remove_all(root);
}

BENCHMARK(save)->Arg(1)->Arg(20)->Arg(99)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
