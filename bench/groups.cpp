// Resource lookups and background group loading.
//
// lookups: 20 loaded groups of 2,000 entries and 10 open group files of
// 2,000 entries; random queries (one in ten finds nothing) through the
// registry, reported as lookups_per_s beside ref_per_s, the rate of one
// binary search over a single flat index of all 60,000 entries, and their
// ratio.
//
// backgroundLoad: a 20 MB nested group read by the reader thread while the
// run loop turns; reports the longest turn (max_turn_ms) beside the time
// of the same load done synchronously (sync_ms), and their ratio.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fixgen/group_writer.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxpath.h"
#include "framework/core/qxutil.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "runtime/registry.h"
#include "runtime/resgroup.h"

namespace {

using Clock = std::chrono::steady_clock;
// 20 groups and 10 files make 30 sets; at 2,000 entries each that is the 60,000 entries of the
// flat index.
constexpr int kGroups = 20;
constexpr int kFiles = 10;
constexpr int kEntries = 2000;

// Diagnostic sink that drops every message it is handed.
void quiet(const char*) {}

// The process id in the name keeps two runs at the same time from overwriting each other's files.
std::string scratch(const std::string& name) {
    return "/tmp/qx_bench_groups_" + std::to_string(getpid()) + "_" + name;
}

// Builds a four-character type, such as "G007" for ('G', 7). The buffer has room for four
// characters and the terminator, so i must stay within 0 to 999; 1000 would be cut to "G100" and
// collide with 100.
std::string typeOf(char kind, int i) {
    char t[5];
    std::snprintf(t, sizeof t, "%c%03d", kind, i);
    return t;
}

// Every entry of a set shares one type and is numbered 0 to 1999. As no two sets share a type,
// each type and number pair exists in exactly one group or file.
std::vector<fixgen::GroupResource> entries(char kind, int set) {
    std::vector<fixgen::GroupResource> r;
    for (int i = 0; i < kEntries; ++i)
        r.push_back({typeOf(kind, set), static_cast<uint32_t>(i), fixgen::Bytes{1, 2, 3, 4}});
    return r;
}

struct Query {
    std::string type;
    int16_t number;
};

// Writes the groups and files to disk, opens them, then runs the same 4,096 queries through the
// registry and through a sorted flat index in each round.
void lookups(benchmark::State& state) {
    setResourceDiagnosticSink(quiet);
    std::vector<std::string> hosts;
    std::vector<fixgen::GroupResource> nested;
    // Each group image is itself stored as an "RGrp" resource with number g, which is the number
    // loadGroup is given further down.
    for (int g = 0; g < kGroups; ++g)
        nested.push_back({"RGrp", static_cast<uint32_t>(g), fixgen::groupImage(entries('G', g))});
    hosts.push_back(scratch("groups.grp"));
    fixgen::saveGroupFile(hosts.back(), fixgen::groupImage(nested));
    for (int f = 0; f < kFiles; ++f) {
        hosts.push_back(scratch("file" + std::to_string(f) + ".grp"));
        fixgen::saveGroupFile(hosts.back(), fixgen::groupImage(entries('F', f)));
    }
    // The files must be open first, since the groups loaded next are nested inside groups.grp.
    for (const std::string& h : hosts) ResourceRegistry::openGroupFile(platform::windowsPath(h).c_str());
    for (int g = 0; g < kGroups; ++g) ResourceRegistry::loadGroup(g);

    std::vector<GroupEntry> flat;
    std::vector<Query> queries;
    // The fixed seed gives the same queries on every run.
    std::mt19937 rng(11);
    for (int i = 0; i < 4096; ++i) {
        const int set = static_cast<int>(rng() % (kGroups + kFiles));
        // Every tenth query is shifted up by 2,000 into 2000 to 3999, where no set has entries, so
        // 410 of the 4,096 miss. The largest value still fits in int16_t.
        const auto n = static_cast<int16_t>(rng() % kEntries + (i % 10 == 0 ? kEntries : 0));
        queries.push_back({set < kGroups ? typeOf('G', set) : typeOf('F', set - kGroups), n});
    }
    for (int s = 0; s < kGroups + kFiles; ++s)
        for (int i = 0; i < kEntries; ++i)
            flat.push_back({packResourceType((s < kGroups ? typeOf('G', s) : typeOf('F', s - kGroups)).c_str()),
                            static_cast<uint32_t>(i), 4, 0});
    // The binary search needs this order: packed type first, then number.
    std::sort(flat.begin(), flat.end(), [](const GroupEntry& a, const GroupEntry& b) {
        return a.type != b.type ? a.type < b.type : a.number < b.number;
    });

    double lookNs = 0, refNs = 0;
    int64_t done = 0, found = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const Query& q : queries) {
            // The returned stream belongs to the caller, so its creation and deletion count in the
            // lookup time. A miss gives null, which delete accepts.
            QXIStream* s = ResourceRegistry::getResource(q.number, q.type.c_str());
            found += s != nullptr;
            delete s;
        }
        const auto t1 = Clock::now();
        // Packing the type string is timed here too, because the registry also starts from a
        // string.
        for (const Query& q : queries) found += findGroupEntry(flat, packResourceType(q.type.c_str()), q.number) != nullptr;
        const auto t2 = Clock::now();
        lookNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        refNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        done += static_cast<int64_t>(queries.size());
    }
    benchmark::DoNotOptimize(found);
    if (lookNs > 0 && refNs > 0) {
        state.counters["lookups_per_s"] = double(done) * 1e9 / lookNs;
        state.counters["ref_per_s"] = double(done) * 1e9 / refNs;
        // Time over time, so a value above 1 means the registry is slower than the flat search; it
        // is ref_per_s divided by lookups_per_s.
        state.counters["ratio"] = lookNs / refNs;
    }
    ResourceRegistry::closeAll();
    ResourceRegistry::purge();
    for (const std::string& h : hosts) std::remove(h.c_str());
}

// Cleared before each background load and polled by the turn loop, which ends once it is no longer
// zero.
int loadsDone = 0;
// Gets the group number bound into the link. The counter rises only after loadGroup returns, so
// the polling loop ends with the group loaded.
void onLoaded(std::intptr_t number) {
    ResourceRegistry::loadGroup(static_cast<int32_t>(number));
    ++loadsDone;
}

void backgroundLoad(benchmark::State& state) {
    setResourceDiagnosticSink(quiet);
    platform::headless::reset();
    const QXRect screen = getScreenRect();
    const QXColor black(0, 0, 0, -1);
    auto app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
    // These turns come before any timing, so work done in the first turns does not count towards
    // the longest one.
    for (int i = 0; i < 32; ++i) app->turn();

    const std::string host = scratch("big.grp");
    fixgen::Bytes big(20u << 20);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 13);
    const fixgen::Bytes inner = fixgen::groupImage({{"TEXT", 2, fixgen::Bytes{'x'}}, {"WAVE", 1, big}});
    fixgen::saveGroupFile(host, fixgen::groupImage({{"RGrp", 7, inner}}));
    ResourceRegistry::openGroupFile(platform::windowsPath(host).c_str());

    double maxTurnMs = 0, syncMs = 0;
    int64_t rounds = 0;
    // Passed by address to every load, so it is declared outside the loop and outlives them all.
    const QXLinkToFct done(onLoaded, 7);
    for (auto _ : state) {
        loadsDone = 0;
        ResourceRegistry::startLoadingGroup(7, &done);
        double longest = 0;
        while (loadsDone == 0) {
            const auto t0 = Clock::now();
            app->turn();
            // Keeps the worst single turn, not the sum: a single long stall shows even if the load
            // as a whole is quick.
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        // The group has to be dropped before the synchronous load, or that would find it already
        // loaded and time nothing.
        ResourceRegistry::unloadAllGroups();
        ResourceRegistry::purge();

        const auto t0 = Clock::now();
        ResourceRegistry::loadGroup(7);
        syncMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ResourceRegistry::unloadAllGroups();
        ResourceRegistry::purge();
        maxTurnMs = std::max(maxTurnMs, longest);
        ++rounds;
    }
    if (rounds > 0) {
        state.counters["max_turn_ms"] = maxTurnMs;
        state.counters["sync_ms"] = syncMs / double(rounds);
        // Sets the worst turn of all rounds against the mean synchronous load: 2 ms against 40 ms
        // would give 0.05.
        state.counters["ratio"] = maxTurnMs / (syncMs / double(rounds));
    }
    ResourceRegistry::closeAll();
    ResourceRegistry::purge();
    app.reset();
    platform::headless::reset();
    std::remove(host.c_str());
}

}  // namespace

BENCHMARK(lookups)->Unit(benchmark::kMillisecond);
// The round count is fixed at 10, since each round loads the 20 MB group twice.
BENCHMARK(backgroundLoad)->Unit(benchmark::kMillisecond)->Iterations(10);
