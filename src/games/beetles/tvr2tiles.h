// The beetle board's record helpers.
#pragma once

#include <cstdint>

#include "runtime/playerdb.h"

// Forgets an area's progress (the words at 0 and 8, the eaten flowers, the
// previous cell) and keeps the rest of the block.
void clearTVR2AreaBlock(BeetleAreaBlock& block);
// Zeroes five consecutive flags.
void clearFiveFlags(int32_t* flags);
