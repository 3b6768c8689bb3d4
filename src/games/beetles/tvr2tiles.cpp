#include "games/beetles/tvr2tiles.h"

void clearTVR2AreaBlock(BeetleAreaBlock& block) {
    block.armsDown = 0;
    block.wallInProgress = 0;
    for (int32_t& eaten : block.flowerEaten) eaten = 0;
    block.previousColumn = 0;
    block.previousRow = 0;
}

void clearFiveFlags(int32_t* flags) {
    for (int32_t i = 0; i < 5; ++i) flags[i] = 0;
}
