// "M1DS" equation data sets as outside data: any bytes give a data set whose
// kept problems all have an operator and whose revealed numbers match their
// count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "games/equations/tvr1dataset.h"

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
