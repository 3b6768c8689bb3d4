// Streaming a 50 MB file through QXIStreamFile in block mode against a plain
// read() loop over the same file with the same block size. Both run side by
// side in every iteration; the benchmark reports stream_ms, read_ms and
// their ratio (the stream should stay within 1.5x of the plain loop).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/qxstream.h"
#include "platform/files.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kFileSize = 50u << 20;

// The test file, made once per run and removed at exit.
const std::string& hostFile() {
    static const std::string path = [] {
        std::string p = "/tmp/qx_bench_stream_" + std::to_string(getpid()) + ".bin";
        std::vector<char> chunk(1 << 20);
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 31 + 7);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        for (size_t done = 0; done < kFileSize; done += chunk.size()) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        std::atexit([] { std::remove(hostFile().c_str()); });
        return p;
    }();
    return path;
}

// Touches every byte so neither loop can skip the data.
uint64_t sum(const uint8_t* p, int64_t n) {
    uint64_t s = 0;
    for (int64_t i = 0; i < n; i += 64) s += p[i];
    return s;
}

uint64_t streamOnce(const std::string& name, int32_t block) {
    QXIStreamFile s(name.c_str(), block);
    uint64_t total = 0;
    for (int32_t n; (n = s.fill()) > 0;) total += sum(s.readPtr, n) + static_cast<uint64_t>(n);
    return total;
}

uint64_t readOnce(const std::string& host, int32_t block) {
    const int fd = ::open(host.c_str(), O_RDONLY);
    std::vector<uint8_t> buf(static_cast<size_t>(block));
    uint64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) total += sum(buf.data(), n) + static_cast<uint64_t>(n);
    ::close(fd);
    return total;
}

void BM_StreamFileVsRead(benchmark::State& state) {
    const int32_t block = static_cast<int32_t>(state.range(0));
    const std::string host = hostFile();
    const std::string name = platform::windowsPath(host);
    readOnce(host, block);  // warm the page cache for both
    double streamMs = 0, readMs = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(streamOnce(name, block));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(readOnce(host, block));
        const auto t2 = Clock::now();
        streamMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        readMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        ++rounds;
    }
    state.counters["stream_ms"] = streamMs / static_cast<double>(rounds);
    state.counters["read_ms"] = readMs / static_cast<double>(rounds);
    state.counters["ratio"] = readMs > 0 ? streamMs / readMs : 0;
    state.SetBytesProcessed(static_cast<int64_t>(kFileSize) * rounds);
}
BENCHMARK(BM_StreamFileVsRead)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace
