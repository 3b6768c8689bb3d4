// The beetle board's cells without their pictures: the board of each area
// (size, place on the game window, holes), the random fill from a data set
// and the board bytes of the player record.
//
// A tile is 32 x 25 pixels with 4 pixels between tiles; cell (c, r) has its
// top-left at (left + 36c, top + 29r). Row 0 is the top row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TVR2DataSet;

struct TVR2Geometry {
    int16_t columns, rows, left, top;
};

// A run of holes {row, first column, last column}; a negative row ends a list.
struct TVR2HoleRun {
    int8_t row, first, last;
};

struct TVR2Cell {
    enum : int8_t { kHole = -1, kNotGenerated = -2 };
    int8_t number = kNotGenerated;  // 0 to 4 for tiles 1 to 5
    int8_t colour = kNotGenerated;  // 0 to 4; -1 in a hole
    int32_t flipped = 0;            // 1 face down
    bool isTile() const { return number >= 0 && number <= 4 && colour >= 0 && colour <= 4; }
};

namespace tvr2 {

inline constexpr int32_t kTileW = 32, kTileH = 25, kPitchX = 36, kPitchY = 29;
inline constexpr int32_t kMaxColumns = 17, kMaxRows = 12;

}  // namespace tvr2

// The board of an area index 0 to 4 (others count as 0).
const TVR2Geometry& tvr2Geometry(int32_t area);
const TVR2HoleRun* tvr2Holes(int32_t area);

// Cells of an area, row-major: tiles not yet generated, holes from the table.
std::vector<TVR2Cell> tvr2EmptyBoard(int32_t area);

// The fill of a data set: free cells marked not generated, the fixed tiles
// applied in order up to the first without colour or number (cells off the
// board skipped), then every cell still free drawn row by row from its
// column's sets. Exclude mode: number, then colour. Include mode: k = draw
// % 2; k 0 number from the set, colour from all five; k 1 colour from the
// set, number from all five. Faces are kept.
using TVR2Draw = int32_t (*)();
void tvr2Fill(std::vector<TVR2Cell>& cells, int32_t area, const TVR2DataSet& dataSet, TVR2Draw draw);

// Board bytes: (number << 4) | (colour << 1) | flipped in 8 bits.
uint8_t tvr2CellByte(const TVR2Cell& cell);
// The cell of a byte. Tiles come back as stored and holes (number -1) as
// holes; a number or colour outside 0-4 becomes a hole keeping its face,
// and `bad` is set.
TVR2Cell tvr2ByteCell(uint8_t byte, bool& bad);
