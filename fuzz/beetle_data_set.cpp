// Beetle data sets: any text is read without fault, and the fill of every
// area leaves only holes and tiles of number and colour 0-4; at most five
// beetles are kept. An empty corpus folder given on the command line is
// seeded with the sample disc's sets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "games/beetles/tvr2board.h"
#include "games/beetles/tvr2dataset.h"
#include "make-sample-disc/disc_beetles.h"

namespace {

uint32_t state = 1;
int32_t draw() {
    state = state * 1103515245u + 12345u;
    return int32_t((state >> 16) & 0x7FFFu);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    namespace fs = std::filesystem;
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = (*argv)[i];
        std::error_code ec;
        if (arg.empty() || arg[0] == '-' || !fs::is_directory(arg, ec) || !fs::is_empty(arg, ec)) continue;
        for (int area = 0; area < 5; ++area)
            for (int level = 1; level <= 4; ++level) {
                std::ofstream out(fs::path(arg) / ("disc-" + std::to_string((area + 1) * 100 + level * 10 + 1)),
                                  std::ios::binary);
                out << sampledisc::beetles::dataSetText(area, level, 1);
            }
        break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input, so a read past it is caught.
    const std::vector<char> text(data, data + size);
    for (int32_t area = 0; area < 5; ++area) {
        TVR2DataSet set(area, 1, text.data(), text.size());
        if (set.beetleCount() > 5) std::abort();
        for (const BeetleSpec& b : set.beetles)
            if (b.colour < 0 || b.colour > 4 || b.number < 0 || b.number > 4) std::abort();
        for (int32_t target = 0; target < 5; ++target) {
            std::vector<TVR2Cell> cells = tvr2EmptyBoard(target);
            state = uint32_t(size) + uint32_t(target);
            tvr2Fill(cells, target, set, draw);
            for (const TVR2Cell& c : cells)
                if (c.number != TVR2Cell::kHole && !c.isTile()) std::abort();
        }
    }
    return 0;
}
