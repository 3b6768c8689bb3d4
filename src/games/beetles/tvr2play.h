// The rules of the beetle-path game as free functions, apart from the
// scene that plays them: where beetles wait and the Plindo spits, which
// flower a top-row column leads to, which steps are legal, the shuffle of
// the waiting-row places, the speeches the outcomes pick, and the scene's
// part of an area block (what is saved and restored).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/playerdb.h"

class TVR2Tiles;

namespace tvr2play {

inline constexpr int32_t kMaxBeetles = 5;

// The waiting-row x of a place for a deal of `dealt` beetles (2, 4 and 5
// as laid out by the game; 1 and 3 centred on the same 63-pixel step).
int32_t waitingRowX(int32_t dealt, int32_t place);
// The x of the Plindo's spit picture for a deal.
int32_t spitX(int32_t dealt);

int32_t flowerCount(int32_t area);
// The board column above which flower k of the area sits.
int32_t flowerColumn(int32_t area, int32_t k);
int16_t flowerAnimId(int32_t area, int32_t k);
// The flower a top-row column leads to.
int32_t flowerIndex(int32_t area, int32_t column);
// The sound of a flower eaten with `flowersLeft` (before the bite) left.
int16_t flowerEatenSound(int32_t flowersLeft);

// A beetle's colour and number (both 0 to 4).
struct BeetleKey {
    int32_t colour = -1;
    int32_t number = -1;
};

// Whether the beetle may step onto the cell: never onto a hole; always onto
// a face-down cell; onto a tile sharing its colour or number, at level 3
// onto one sharing neither.
bool legalCell(const TVR2Tiles& board, BeetleKey beetle, int32_t level, int32_t column, int32_t row);
// The same for a step of the active beetle, never back onto the cell it
// came from.
bool canStep(const TVR2Tiles& board, BeetleKey beetle, int32_t level, int32_t previousColumn, int32_t previousRow,
             int32_t column, int32_t row);
// Whether some neighbour (up, down, left, right) of the cell is a legal step.
bool hasLegalMove(const TVR2Tiles& board, BeetleKey beetle, int32_t level, int32_t previousColumn,
                  int32_t previousRow, int32_t column, int32_t row);
bool isNeighbour(int32_t column, int32_t row, int32_t c, int32_t r);

// order[i] = i, then for i = 1 up to count - 1: j = draw() % (i + 1) and
// order[i] and order[j] exchanged.
void shuffleOrder(uint8_t* order, int32_t count, int32_t (*draw)());

// The Plindo's words after a flower is eaten, by area and flowers left;
// `won` when the area is solved.
std::vector<int32_t> afterFlowerSpeech(int32_t area, int32_t flowersLeft, bool& won);
// The toolkit character's words when level 3 is entered or left, by art set.
int32_t ruleEntrySpeech(int32_t artSet);
int32_t ruleExitSpeech(int32_t artSet);

// "DS" and the area number, level and visit.
std::string dataSetCode(int32_t area, int32_t level, int32_t visit);

// The scene's part of an area block.
struct SavedBeetle {
    int32_t present = 0;  // 0: the place is empty
    int32_t column = -1, row = -1;  // -1, -1: waiting
    int32_t number = 0, colour = 0;
};
struct SavedGame {
    int32_t beetleCount = 0;
    SavedBeetle beetles[kMaxBeetles];
    uint8_t order[kMaxBeetles] = {0, 1, 2, 3, 4};
    int32_t previousColumn = -1, previousRow = -1;
    int32_t flowerCount = 0;
    int32_t flowerEaten[3] = {};
    int32_t armsDown = 0;
    int32_t level = 1;
};
// Writes everything but the board bytes: the order, each place's beetle
// (an empty place writes -2, -2 and keeps its other two bytes), the
// previous cell, the eaten flowers (only the area's), armsDown (solved set
// with it), the level and inProgress 1.
void saveGame(const SavedGame& game, BeetleAreaBlock& block);
// Reads what saveGame wrote; counts outside their ranges are clamped. A
// corrupt or foreign block is kept in range: the order must be a
// permutation of the deal (else 0, 1, 2, ...); a place holds an empty
// entry (-2, -2), a waiting beetle (-1, -1) or one on a cell that is not a
// hole of the board (when given), number and colour 0 to 4, and at most one
// beetle is on the board; the previous cell of a beetle on the board is
// -1, -1 or a neighbour of its cell; a level outside 1 to 4 reads as
// currentLevel. What is left out or reset is named in `problems`.
SavedGame restoreGame(const BeetleAreaBlock& block, int32_t beetleCount, int32_t flowerCount,
                      int32_t currentLevel = 1, const TVR2Tiles* board = nullptr,
                      std::vector<std::string>* problems = nullptr);

}  // namespace tvr2play
