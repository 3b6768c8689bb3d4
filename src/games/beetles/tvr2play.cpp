/*
 * Answers the scene's questions about the puzzle without keeping any state: the board, level,
 * previous cell and random source all come in as arguments. The area tables are read through
 * areaSlot, so a bad area falls back to the first one. The step rule is built in layers, legalCell
 * inside canStep inside hasLegalMove, so a change to the lowest one reaches both others. saveGame
 * and restoreGame are a pair: the markers one writes are the ones the other tests for.
 */
#include "games/beetles/tvr2play.h"

#include <algorithm>
#include <cstdio>

#include "games/beetles/tvr2shared.h"
#include "games/beetles/tvr2tiles.h"

namespace tvr2play {

namespace {

// The number of used entries in the matching rows of the two tables below. Shorter rows are filled
// with zeros, and column 0 would look like a real column, so readers must check k against this
// count first.
constexpr int32_t kFlowers[tvr2::kAreas] = {1, 2, 2, 3, 3};
constexpr int32_t kFlowerColumns[tvr2::kAreas][3] = {{6}, {2, 8}, {3, 9}, {2, 7, 12}, {2, 8, 14}};
constexpr int16_t kFlowerAnims[tvr2::kAreas][3] = {
    {13727}, {13728, 13729}, {13730, 13731}, {13732, 13733, 13734}, {13735, 13736, 13737}};
// Indexed by art set (0 to 5), not by area; the ids do not run in sequence, so they cannot be
// computed.
constexpr int32_t kEntrySpeech[6] = {13533, 13534, 13723, 13535, 13536, 13537};
constexpr int32_t kExitSpeech[6] = {13538, 13539, 13543, 13541, 13542, 13540};

int32_t areaSlot(int32_t area) { return area >= 0 && area < tvr2::kAreas ? area : 0; }

}  // namespace

// A row holds exactly `dealt` entries, so the test of place against dealt is also the array bound,
// and dealt < 1 keeps the null entry from being read. For a deal of 2 the places lie at 296 and
// 359.
int32_t waitingRowX(int32_t dealt, int32_t place) {
    static const int32_t k1[] = {327}, k2[] = {296, 359}, k3[] = {264, 327, 390}, k4[] = {236, 299, 362, 425},
                         k5[] = {198, 261, 324, 387, 450};
    static const int32_t* const kRows[] = {nullptr, k1, k2, k3, k4, k5};
    if (dealt < 1 || dealt > 5 || place < 0 || place >= dealt) return 0;
    return kRows[dealt][place];
}

int32_t spitX(int32_t dealt) {
    static const int32_t kX[] = {0, 268, 238, 208, 178, 140};
    return dealt >= 1 && dealt <= 5 ? kX[dealt] : 0;
}

int32_t flowerCount(int32_t area) { return kFlowers[areaSlot(area)]; }

int32_t flowerColumn(int32_t area, int32_t k) {
    return k >= 0 && k < flowerCount(area) ? kFlowerColumns[areaSlot(area)][k] : -1;
}

int16_t flowerAnimId(int32_t area, int32_t k) {
    return k >= 0 && k < flowerCount(area) ? kFlowerAnims[areaSlot(area)][k] : int16_t(0);
}

// Columns below 6 lead to flower 0, 6 to 10 to flower 1, and those beyond to flower 2 or the
// area's last. Column 12 gives 2 in area 3, which has three flowers, but min(2, 1) = 1 in area 1,
// which has two.
int32_t flowerIndex(int32_t area, int32_t column) {
    if (areaSlot(area) == 0 || column < 6) return 0;
    return column <= 10 ? 1 : std::min(2, flowerCount(area) - 1);
}

// Three flowers left give 13432, one gives 13430; other counts give 0.
int16_t flowerEatenSound(int32_t flowersLeft) {
    return flowersLeft >= 1 && flowersLeft <= 3 ? int16_t(13429 + flowersLeft) : int16_t(0);
}

// The board test must come before cell() is read. A flipped cell is accepted before anything is
// compared, at level 3 too. For a beetle of colour 2 and number 4, a tile of colour 2 and number 1
// is legal except at level 3, where a tile of colour 0 and number 1 is legal instead.
bool legalCell(const TVR2Tiles& board, BeetleKey b, int32_t level, int32_t column, int32_t row) {
    if (!board.onBoard(column, row)) return false;
    const TVR2Cell& cell = board.cell(column, row);
    if (cell.number < 0) return false;
    if (cell.flipped) return true;
    const bool matches = cell.colour == b.colour || cell.number == b.number;
    return level == 3 ? !matches : matches;
}

bool canStep(const TVR2Tiles& board, BeetleKey b, int32_t level, int32_t previousColumn, int32_t previousRow,
             int32_t column, int32_t row) {
    if (column == previousColumn && row == previousRow) return false;
    return legalCell(board, b, level, column, row);
}

// The edge tests keep the four candidates on the board. Since canStep leaves out the previous
// cell, a beetle whose one matching neighbour is the cell it came from has no legal move.
bool hasLegalMove(const TVR2Tiles& board, BeetleKey b, int32_t level, int32_t pc, int32_t pr, int32_t column,
                  int32_t row) {
    return (row > 0 && canStep(board, b, level, pc, pr, column, row - 1)) ||
           (row < board.rows - 1 && canStep(board, b, level, pc, pr, column, row + 1)) ||
           (column > 0 && canStep(board, b, level, pc, pr, column - 1, row)) ||
           (column < board.columns - 1 && canStep(board, b, level, pc, pr, column + 1, row));
}

// Diagonal cells and the cell itself do not count.
bool isNeighbour(int32_t column, int32_t row, int32_t c, int32_t r) {
    return (c == column && (r == row - 1 || r == row + 1)) || (r == row && (c == column - 1 || c == column + 1));
}

// draw must not return a negative number, since the remainder is used as an index. With count 3
// and draws 4 and 5, 4 % 2 = 0 swaps the first two and 5 % 3 = 2 leaves the last in place, giving
// 1, 0, 2.
void shuffleOrder(uint8_t* order, int32_t count, int32_t (*draw)()) {
    count = std::clamp(count, 0, kMaxBeetles);
    for (int32_t i = 0; i < count; ++i) order[i] = uint8_t(i);
    for (int32_t i = 1; i < count; ++i) std::swap(order[i], order[draw() % (i + 1)]);
}

// `won` depends on the flowers left alone; the area just picks the words. Area 0 has a single
// speech whatever the count.
std::vector<int32_t> afterFlowerSpeech(int32_t area, int32_t flowersLeft, bool& won) {
    won = flowersLeft <= 0;
    const int32_t a = areaSlot(area);
    if (a == 0) return {13654};
    if (a <= 2) return flowersLeft <= 0 ? std::vector<int32_t>{13657} : std::vector<int32_t>{13655, 13656};
    if (flowersLeft >= 2) return {13655, 13658};
    if (flowersLeft == 1) return {13659, 13656};
    return {13660};
}

int32_t ruleEntrySpeech(int32_t artSet) { return kEntrySpeech[std::clamp(artSet, 0, 5)]; }
int32_t ruleExitSpeech(int32_t artSet) { return kExitSpeech[std::clamp(artSet, 0, 5)]; }

// The area is printed from 1: area 2, level 3, visit 1 gives "DS331".
std::string dataSetCode(int32_t area, int32_t level, int32_t visit) {
    char text[48];
    std::snprintf(text, sizeof text, "DS%d%d%d", int(area + 1), int(level), int(visit));
    return text;
}

void saveGame(const SavedGame& game, BeetleAreaBlock& block) {
    const int32_t beetles = std::clamp(game.beetleCount, 0, kMaxBeetles);
    for (int32_t i = 0; i < beetles; ++i) {
        block.order[i] = int8_t(game.order[i]);
        BeetleAreaBlock::Beetle& out = block.beetles[i];
        const SavedBeetle& b = game.beetles[i];
        // restoreGame tests for the -2 pair before it looks at number and colour, so the old
        // values left in those bytes do no harm.
        if (!b.present) {
            out.column = out.row = -2;
            continue;
        }
        out = {int8_t(b.column), int8_t(b.row), int8_t(b.number), int8_t(b.colour)};
    }
    block.previousColumn = int8_t(game.previousColumn);
    block.previousRow = int8_t(game.previousRow);
    for (int32_t i = std::clamp(game.flowerCount, 0, 3) - 1; i >= 0; --i) block.flowerEaten[i] = game.flowerEaten[i];
    block.armsDown = game.armsDown;
    // Raised here and not cleared, so saving a later, unsolved game keeps the mark.
    if (game.armsDown) block.everSolved = 1;
    block.puzzleLevel = int8_t(game.level);
    block.wallInProgress = 1;
}

SavedGame restoreGame(const BeetleAreaBlock& block, int32_t beetleCount, int32_t flowerCount, int32_t currentLevel,
                      const TVR2Tiles* board, std::vector<std::string>* problems) {
    const auto problem = [problems](const char* format, int a, int b = 0, int c = 0) {
        if (!problems) return;
        char text[128];
        std::snprintf(text, sizeof text, format, a, b, c);
        problems->push_back(text);
    };
    SavedGame game;
    game.beetleCount = std::clamp(beetleCount, 0, kMaxBeetles);
    game.flowerCount = std::clamp(flowerCount, 0, 3);

    // Values in range with no repeats make a permutation. A single bad one rejects the whole
    // order, because patching one entry could give two beetles the same place: 0, 2, 2 for a deal
    // of 3 becomes 0, 1, 2.
    bool seen[kMaxBeetles] = {};
    bool permutation = true;
    for (int32_t i = 0; i < game.beetleCount; ++i) {
        const int8_t o = block.order[i];
        if (o < 0 || o >= game.beetleCount || seen[o]) permutation = false;
        else seen[o] = true;
    }
    for (int32_t i = 0; i < game.beetleCount; ++i) game.order[i] = uint8_t(permutation ? block.order[i] : i);
    if (!permutation) problem("the order of places is not one of %d places; places in turn", int(game.beetleCount));

    int32_t onBoard = -1;
    for (int32_t i = 0; i < game.beetleCount; ++i) {
        const BeetleAreaBlock::Beetle& in = block.beetles[i];
        if (in.column == -2 && in.row == -2) continue;
        const bool waiting = in.column == -1 && in.row == -1;
        bool good = in.number >= 0 && in.number <= 4 && in.colour >= 0 && in.colour <= 4;
        if (good && !waiting) {
            // onBoard must pass before cell() is read. Without a board just the signs of the
            // coordinates are tested.
            good = in.column >= 0 && in.row >= 0 &&
                   (!board || (board->onBoard(in.column, in.row) && board->cell(in.column, in.row).number >= 0));
            // The first beetle found on the board wins; later ones keep the default entry, which
            // is an empty place.
            if (good && onBoard >= 0) {
                problem("place %d: a second beetle on the board; left empty", int(i));
                continue;
            }
        }
        if (!good) {
            problem("place %d: beetle entry %d %d is not a beetle; left empty", int(i), int(in.column), int(in.row));
            continue;
        }
        SavedBeetle& b = game.beetles[i];
        b.present = 1;
        b.column = in.column;
        b.row = in.row;
        b.number = in.number;
        b.colour = in.colour;
        if (!waiting) onBoard = i;
    }
    game.previousColumn = block.previousColumn;
    game.previousRow = block.previousRow;
    if (onBoard >= 0) {
        const SavedBeetle& b = game.beetles[onBoard];
        // The pair -1, -1 belongs to a beetle that has just entered. For a beetle at 4, 5 a
        // previous cell of 4, 6 is kept, while 6, 5 is reset, as canStep would otherwise bar a
        // cell the beetle never left.
        const bool entered = game.previousColumn == -1 && game.previousRow == -1;
        if (!entered && !isNeighbour(b.column, b.row, game.previousColumn, game.previousRow)) {
            problem("previous cell %d %d is not beside the beetle's; none", int(game.previousColumn),
                    int(game.previousRow));
            game.previousColumn = game.previousRow = -1;
        }
    }
    for (int32_t i = 0; i < game.flowerCount; ++i) game.flowerEaten[i] = block.flowerEaten[i];
    game.armsDown = block.armsDown;
    if (block.puzzleLevel >= 1 && block.puzzleLevel <= 4) {
        game.level = block.puzzleLevel;
    } else {
        game.level = currentLevel;
        problem("level %d is not 1 to 4; level %d", int(block.puzzleLevel), int(currentLevel));
    }
    return game;
}

}  // namespace tvr2play
