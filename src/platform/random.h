// The program's one random generator and the time of day it is seeded from.
//
// The generator is the linear congruential one x' = x * 1103515245 + 12345
// (mod 2^32); each draw steps it once and answers bits 16 to 30 of the new
// state, 0 to 32767. A seed sets the state. The same seed always gives the
// same sequence, on every backend and build.
//
// The time of day is the real clock's seconds on the real backend; on the
// headless backend it is a base (0 unless set) plus the virtual clock's whole
// seconds, so headless runs repeat.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int32_t kRandomMax = 32767;

void seedRandom(uint32_t seed);
// The next number, 0 to kRandomMax: a chosen value while any is queued,
// else the generator's next.
int32_t nextRandom();

// Chosen values that the next draws answer first, in order, whatever the
// seed (the command line's --rand, and tests). Values are kept in range.
void queueRandom(int32_t value);
void clearQueuedRandom();

// Seconds of the time of day (see above).
uint32_t timeOfDaySeconds();
// The headless base of the time of day.
void setHeadlessTimeBase(uint32_t seconds);
uint32_t headlessTimeBase();

// The seed of the program's start: a chosen one once set, else the time of
// day. seedRandomAtStart seeds the generator with it.
void setStartSeed(uint32_t seed);
void clearStartSeed();
void seedRandomAtStart();

}  // namespace platform
