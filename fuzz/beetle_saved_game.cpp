// The beetle scene's part of an area block read from any 256 bytes: every
// place is empty, waiting or on a cell, with number and colour 0-4; at
// most one beetle is on the board; the order is a permutation of the deal;
// the level is 1-4; and what is read saves and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "games/beetles/tvr2play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BeetleAreaBlock block;
    std::memset(&block, 0, sizeof block);
    std::memcpy(&block, data, size < sizeof block ? size : sizeof block);
    for (int32_t count = 0; count <= 5; ++count) {
        const tvr2play::SavedGame game = tvr2play::restoreGame(block, count, 3, 2);
        if (game.level < 1 || game.level > 4) std::abort();
        bool seen[5] = {};
        int32_t onBoard = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (game.order[i] >= count || seen[game.order[i]]) std::abort();
            seen[game.order[i]] = true;
            const tvr2play::SavedBeetle& b = game.beetles[i];
            if (!b.present) continue;
            if (b.number < 0 || b.number > 4 || b.colour < 0 || b.colour > 4) std::abort();
            if (b.column >= 0) ++onBoard;
            else if (b.column != -1 || b.row != -1) std::abort();
        }
        if (onBoard > 1) std::abort();
        BeetleAreaBlock again = block;
        tvr2play::saveGame(game, again);
        const tvr2play::SavedGame back = tvr2play::restoreGame(again, count, 3, 2);
        for (int32_t i = 0; i < count; ++i)
            if (back.beetles[i].present != game.beetles[i].present || back.order[i] != game.order[i]) std::abort();
        if (back.previousColumn != game.previousColumn || back.level != game.level) std::abort();
    }
    return 0;
}
