// A bag of integers drawn at random without repetition; it never refills.
#pragma once

#include <cstdint>

#include "framework/core/qxlist.h"

using RandomStepEntry = int32_t;

class RandStep {
public:
    // Seeds the program's generator with the time of day; the bag holds
    // a..b when b is not 0, else 0..a-1 (empty for b < a, or a <= 0 and b 0).
    RandStep(int32_t a, int32_t b);
    ~RandStep();
    RandStep(const RandStep&) = delete;
    RandStep& operator=(const RandStep&) = delete;

    // Removes and returns one value at random; -1 when empty.
    int32_t next();
    int32_t count() const { return entries.count; }

    QXList<RandomStepEntry> entries;  // the value added last first; owned
};
