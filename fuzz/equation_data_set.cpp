// "M1DS" equation data sets as outside data: any bytes give a data set whose
// kept problems all have an operator and whose revealed numbers match their
// count. An empty corpus folder given on the command line is seeded with
// the example set and the sample disc's sets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "games/equations/tvr1dataset.h"
#include "seed_folder.h"
#include "make-sample-disc/disc_equations.h"

namespace {

const char kExample[] =
    "; letter code\r\n147 b,\r\nc 148\r\n0 A\r\n.\r\n150\r\n.\r\n2 2 4\r\n4 2 2\r\n3 1 3\r\n6 2 3\r\n.\r\n"
    "+-x/\r\n.\r\n";

void writeSeed(const std::filesystem::path& folder, const std::string& name, const std::string& text) {
    std::ofstream out(folder / name, std::ios::binary);
    out << text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::string folder = emptyCorpusFolder(*argc, *argv);
    if (folder.empty()) return 0;
    writeSeed(folder, "example", kExample);
    for (int stage = 1; stage <= 5; ++stage)
        for (int level = 1; level <= 4; ++level)
            writeSeed(folder, "disc-" + std::to_string(stage * 100 + level * 10 + 1),
                      sampledisc::equations::dataSetText(stage, level, 1));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input, so a read past it is caught.
    std::vector<char> text(data, data + size);
    TVR1DataSet set(1, 1, text.data(), text.size());
    for (const TVR1Problem& p : set.problems)
        if (p.op != '+' && p.op != '-' && p.op != '*' && p.op != '/') std::abort();
    if (set.numberList().size() < 32768 && size_t(set.numberCount()) != set.numberList().size()) std::abort();
    for (const LetterAssoc& e : set.letterCode) (void)set.letterFor(e.number);
    (void)set.tableBase();
    while (set.hasProblem()) set.dropProblem();
    return 0;
}
