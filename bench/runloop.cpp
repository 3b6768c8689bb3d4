// One idle turn of the application's message loop (no message, the idle
// handler and N tasks that do nothing) against its reference, the platform
// work every turn must do anyway: one poll of the queue and the end-of-turn
// hook. Runs on the headless backend, so no display wait is measured.
// Each benchmark reports turn_ns and ref_ns per turn and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "framework/core/qxapp.h"
#include "framework/core/qxtask.h"
#include "framework/core/qxutil.h"
#include "platform/backend.h"
#include "platform/headless.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBatch = 256;

int idleCalls = 0;
void onIdle(std::intptr_t) { ++idleCalls; }

struct NoWork : QXTask {
    int runs = 0;
    void run() override { ++runs; }
};

void idleTurn(benchmark::State& state) {
    platform::headless::reset();
    const QXRect screen = getScreenRect();
    const QXColor black(0, 0, 0, -1);
    auto app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
    QXLinkToFct idle(onIdle);
    app->setIdleLink(&idle);
    std::vector<std::unique_ptr<NoWork>> tasks;
    for (int64_t i = 0; i < state.range(0); ++i) {
        tasks.push_back(std::make_unique<NoWork>());
        app->addTask(tasks.back().get());
    }
    // Let the start-up messages go by.
    for (int i = 0; i < 32; ++i) app->turn();

    double turnNs = 0, refNs = 0;
    int64_t turns = 0;
    platform::Message m;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(app->turn());
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            benchmark::DoNotOptimize(platform::peekMessage(m, nullptr, 0, 0, platform::kPeekRemove));
            platform::endLoopTurn(1);
        }
        auto t2 = Clock::now();
        turnNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        refNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        turns += kBatch;
    }
    if (turns > 0 && refNs > 0) {
        state.counters["turn_ns"] = turnNs / double(turns);
        state.counters["ref_ns"] = refNs / double(turns);
        state.counters["ratio"] = turnNs / refNs;
    }
    for (auto& t : tasks) app->removeTask(t.get());
    app.reset();
    platform::headless::reset();
}

}  // namespace

BENCHMARK(idleTurn)->Arg(0)->Arg(1)->Arg(8)->Unit(benchmark::kNanosecond);
