// One turn of the application's loop with 500 alarms, half of them
// counting, against an empty turn. Each alarm is an idle task of its own,
// so the difference is what the alarms add to every turn of the game.
// Reports turn_ns and empty_ns per turn, per_alarm_ns and its ratio to
// the 50 ns an alarm may add at most.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "framework/core/qxapp.h"
#include "framework/core/qxutil.h"
#include "objects/ralarm.h"
#include "platform/headless.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBatch = 256;
constexpr int kAlarms = 500;

double nsPerTurn(QXApp* app) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(app->turn());
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kBatch;
}

void alarmTurn(benchmark::State& state) {
    platform::headless::reset();
    const QXRect screen = getScreenRect();
    const QXColor black(0, 0, 0, -1);
    auto app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
    for (int i = 0; i < 32; ++i) app->turn();

    std::vector<std::unique_ptr<RAlarm>> alarms;
    double turnNs = 0, emptyNs = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        alarms.clear();
        emptyNs += nsPerTurn(app.get());
        for (int i = 0; i < kAlarms; ++i) {
            alarms.push_back(std::make_unique<RAlarm>(1000000));
            if (i % 2 == 0) alarms.back()->start();
        }
        turnNs += nsPerTurn(app.get());
        ++rounds;
    }
    alarms.clear();
    if (rounds > 0) {
        const double perAlarm = (turnNs - emptyNs) / double(rounds) / kAlarms;
        state.counters["turn_ns"] = turnNs / double(rounds);
        state.counters["empty_ns"] = emptyNs / double(rounds);
        state.counters["per_alarm_ns"] = perAlarm;
        state.counters["ratio"] = perAlarm / 50.0;
    }
    app.reset();
    platform::headless::reset();
}

}  // namespace

BENCHMARK(alarmTurn)->Unit(benchmark::kMillisecond);
