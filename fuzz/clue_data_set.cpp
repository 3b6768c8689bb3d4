// "K1DS" and "K2DS" clue data sets as outside data: any bytes, read with
// either keyword table, give clue lines that fit their buffer and answer
// entries that all index the table. An empty corpus folder given on the
// command line is seeded with two small sets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "games/clues/krdataset.h"
#include "games/clues/krkeywords.h"
#include "seed_folder.h"

namespace {

const char* const kSeeds[] = {
    "Olha o olho\r\n# nota\r\n  e o nariz  \r\n.\r\nEye\r\n\"nose\" mais\r\n.\r\n",
    "Uma estrela\r\n.end\r\nstar\r\noctagon\r\nsquare\r\n",
};

void check(const char* text, size_t size, const char* const* table, int32_t tableSize) {
    KRDataSet set(text, size, table, "fuzz");
    set.rewindClues();
    while (const char* line = set.nextClueText())
        if (std::strlen(line) >= KRDataSet::kLineSize) std::abort();
    for (bool more = set.hasPart(); more; more = set.advancePart() != 0)
        if (set.currentPart() < 0 || set.currentPart() >= tableSize) std::abort();
    set.rewindParts();
    if (set.usable() != (set.clues->count > 0 && set.hasPart())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::string folder = emptyCorpusFolder(*argc, *argv);
    int n = 0;
    if (!folder.empty())
        for (const char* seed : kSeeds)
            std::ofstream(std::filesystem::path(folder) / ("seed-" + std::to_string(++n)), std::ios::binary) << seed;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input, so a read past it is caught.
    const std::vector<char> text(data, data + size);
    check(text.data(), text.size(), partKeywords, 7);
    check(text.data(), text.size(), stoneKeywords, 5);
    return 0;
}
