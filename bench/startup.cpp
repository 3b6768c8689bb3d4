// Start-up of the whole game: the wall time from process start to the end
// of its first frames on the sample disc (headless, the run ended at 30 ms of
// virtual time, three loop turns), beside the time of the same binary that
// only starts and exits (--help); and the peak memory of both processes.
// Targets: under 30 ms to the first frame, under 16 MB of peak memory;
// --help under 15 ms (movie decoding is a module opened on the first movie,
// so a start loads none of it).
// Needs the game binary and the disc generator of the same build (found
// beside this benchmark's folder); the disc is written once to a temp folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path buildFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

struct Run {
    double ms = 0;
    double maxRssMb = 0;
    int code = -1;
};

// Starts the program with output discarded and waits for it.
Run runOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    Run r;
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return r;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    r.maxRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&fa);
    return r;
}

struct Setup {
    std::string game;
    fs::path disc;
    bool ok = false;
    Setup() {
        const fs::path build = buildFolder();
        game = (build / "brumelos").string();
        char tmpl[] = "/tmp/qxbenchdiscXXXXXX";
        if (!mkdtemp(tmpl)) return;
        disc = tmpl;
        const Run made = runOnce({(build / "tools" / "make-sample-disc").string(), disc.string()});
        ok = made.code == 0 && fs::exists(game);
    }
    ~Setup() {
        std::error_code ec;
        if (!disc.empty()) fs::remove_all(disc, ec);
    }
    std::vector<std::string> firstFrame() const {
        return {game,       "--headless", "--settings", (disc / "zebapps.ini").string(),
                "--drive",  "D=" + (disc / "cd").string(), "--drive", "E=" + (disc / "install").string(),
                "--until",  "30"};
    }
};

const Setup& setup() {
    static const Setup s;
    return s;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    const Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no game binary or sample disc generator beside the benchmarks");
        return;
    }
    double gameMs = 0, refMs = 0, gameMb = 0, refMb = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const Run g = runOnce(s.firstFrame());
        const Run r = runOnce({s.game, "--help"});
        if (g.code != 3) {
            state.SkipWithError("the game did not reach its first frame");
            return;
        }
        gameMs += g.ms;
        refMs += r.ms;
        gameMb = std::max(gameMb, g.maxRssMb);
        refMb = std::max(refMb, r.maxRssMb);
        ++n;
    }
    if (n == 0) return;
    state.counters["first_frame_ms"] = gameMs / static_cast<double>(n);
    state.counters["start_exit_ms"] = refMs / static_cast<double>(n);
    state.counters["time_ratio"] = gameMs / refMs;
    state.counters["peak_mb"] = gameMb;
    state.counters["start_exit_peak_mb"] = refMb;
    state.counters["memory_ratio"] = refMb > 0 ? gameMb / refMb : 0;
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
