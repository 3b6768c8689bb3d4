/*
 * Builds a beetle board as a plain row-major vector of cells and turns single cells into bytes and
 * back. tvr2EmptyBoard cuts the area's holes first, and tvr2Fill then works on that vector, so
 * both must be given the same area. The fill takes its fixed tiles and its allowed sets per column
 * from the data set, and its randomness from the draw function passed in.
 */
#include "games/beetles/tvr2board.h"

#include "games/beetles/tvr2dataset.h"
#include "games/beetles/tvr2shared.h"

namespace {

// Each board is centred on x 325: 13 columns span 13 x 36 - 4 = 464 pixels, and 93 + 464 / 2 =
// 325. A changed column count needs a new left.
constexpr TVR2Geometry kGeometry[tvr2::kAreas] = {
    {13, 12, 93, 100}, {11, 12, 129, 100}, {13, 12, 93, 100}, {15, 12, 57, 100}, {17, 12, 21, 100},
};

// Rows and columns count from 0 and both ends of a run are holes: {0, 0, 4} and {0, 8, 12} leave
// columns 5 to 7 open in row 0. The entry with row -1 must stay last, as it stops the loop in
// tvr2EmptyBoard.
constexpr TVR2HoleRun kHoles0[] = {
    {0, 0, 4},  {0, 8, 12}, {1, 0, 2},  {1, 10, 12}, {2, 0, 0},   {2, 12, 12}, {3, 0, 0},  {3, 12, 12},
    {4, 0, 0},  {4, 3, 4},  {4, 6, 6},  {4, 8, 10},  {4, 12, 12}, {8, 0, 1},   {8, 4, 4},  {8, 7, 8},
    {8, 11, 12}, {9, 0, 1}, {9, 11, 12}, {10, 0, 3}, {10, 9, 12}, {11, 0, 3},  {11, 9, 12}, {-1, 0, 0},
};
constexpr TVR2HoleRun kHoles1[] = {
    {0, 0, 0}, {0, 4, 6}, {0, 10, 10}, {4, 8, 8},  {5, 8, 8},  {6, 0, 0},   {6, 3, 4},  {6, 10, 10},
    {7, 0, 0}, {7, 4, 4}, {7, 10, 10}, {8, 7, 7},  {11, 0, 0}, {11, 5, 5},  {11, 10, 10}, {-1, 0, 0},
};
constexpr TVR2HoleRun kHoles2[] = {
    {0, 0, 1},  {0, 5, 7},  {0, 11, 12}, {1, 0, 0},  {1, 12, 12}, {3, 4, 4},   {4, 3, 5},  {4, 9, 9},
    {8, 0, 2},  {8, 4, 4},  {8, 8, 8},   {8, 10, 12}, {9, 0, 2},  {9, 10, 12}, {10, 0, 1}, {10, 11, 12},
    {11, 0, 1}, {11, 11, 12}, {-1, 0, 0},
};
constexpr TVR2HoleRun kHoles3[] = {
    {0, 0, 0},  {0, 4, 5},  {0, 9, 10},  {0, 14, 14}, {1, 0, 0},  {1, 14, 14}, {2, 0, 0},   {2, 14, 14},
    {4, 4, 6},  {5, 5, 5},  {5, 11, 11}, {8, 0, 0},   {8, 9, 10}, {8, 14, 14}, {9, 0, 1},   {9, 13, 14},
    {10, 0, 1}, {10, 13, 14}, {11, 0, 1}, {11, 4, 4}, {11, 10, 10}, {11, 13, 14}, {-1, 0, 0},
};
constexpr TVR2HoleRun kHoles4[] = {
    {0, 0, 0},  {0, 4, 6},   {0, 10, 12}, {0, 16, 16}, {4, 0, 1},  {4, 5, 7},   {4, 11, 12}, {4, 16, 16},
    {8, 0, 1},  {8, 15, 16}, {9, 0, 2},   {9, 14, 16}, {10, 0, 2}, {10, 14, 16}, {11, 0, 2}, {11, 14, 16},
    {-1, 0, 0},
};
constexpr const TVR2HoleRun* kHoles[tvr2::kAreas] = {kHoles0, kHoles1, kHoles2, kHoles3, kHoles4};

int32_t areaSlot(int32_t area) { return area >= 0 && area < tvr2::kAreas ? area : 0; }

// The set must not be empty, because its count is the divisor. With values 0, 1, 4, 3 a draw of 6
// takes index 6 % 4 = 2, which is number 4.
int32_t pick(const AllowedValueSet& set, TVR2Draw draw) { return set.values[draw() % set.count]; }

}  // namespace

const TVR2Geometry& tvr2Geometry(int32_t area) { return kGeometry[areaSlot(area)]; }
const TVR2HoleRun* tvr2Holes(int32_t area) { return kHoles[areaSlot(area)]; }

std::vector<TVR2Cell> tvr2EmptyBoard(int32_t area) {
    const TVR2Geometry& g = tvr2Geometry(area);
    std::vector<TVR2Cell> cells(size_t(g.columns) * size_t(g.rows));
    for (const TVR2HoleRun* run = tvr2Holes(area); run->row >= 0; ++run)
        for (int32_t c = run->first; c <= run->last; ++c) {
            TVR2Cell& cell = cells[size_t(run->row) * size_t(g.columns) + size_t(c)];
            cell.number = TVR2Cell::kHole;
            cell.colour = TVR2Cell::kHole;
        }
    return cells;
}

void tvr2Fill(std::vector<TVR2Cell>& cells, int32_t area, const TVR2DataSet& dataSet, TVR2Draw draw) {
    const TVR2Geometry& g = tvr2Geometry(area);
    if (cells.size() != size_t(g.columns) * size_t(g.rows)) return;
    for (TVR2Cell& cell : cells) {
        if (cell.number == TVR2Cell::kHole) continue;
        cell.number = TVR2Cell::kNotGenerated;
        cell.colour = TVR2Cell::kNotGenerated;
    }
    // Where two fixed tiles name the same cell, the later one wins.
    for (const TileSpec& t : dataSet.tiles) {
        if (t.colour < 0 || t.number < 0) break;
        if (t.column < 0 || t.column >= g.columns || t.row < 0 || t.row >= g.rows || t.number > 4 || t.colour > 4)
            continue;
        TVR2Cell& cell = cells[size_t(t.row) * size_t(g.columns) + size_t(t.column)];
        cell.number = t.number;
        cell.colour = t.colour;
    }
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.columns; ++c) {
            TVR2Cell& cell = cells[size_t(r) * size_t(g.columns) + size_t(c)];
            if (cell.number != TVR2Cell::kNotGenerated) continue;
            const AllowedValueSet numbers = dataSet.allowedNumbers(c);
            const AllowedValueSet colours = dataSet.allowedColours(c);
            // The mode belongs to the whole data set, not to a band. Exclude costs two draws a
            // cell and include three, so changing the order or number of draws changes the board a
            // given random sequence produces.
            if (dataSet.fillMode == TVR2DataSet::kExclude) {
                cell.number = int8_t(pick(numbers, draw));
                cell.colour = int8_t(pick(colours, draw));
            } else if (draw() % 2 == 0) {
                cell.number = int8_t(pick(numbers, draw));
                cell.colour = int8_t(draw() % 5);
            } else {
                cell.colour = int8_t(pick(colours, draw));
                cell.number = int8_t(draw() % 5);
            }
        }
}

uint8_t tvr2CellByte(const TVR2Cell& cell) {
    // Number 3, colour 2, face down gives 48 + 4 + 1 = 0x35. In a hole the sign bits of both -1
    // values fill the upper seven bits, giving 0xFE, or 0xFF when flipped.
    return uint8_t((unsigned(uint8_t(cell.number)) << 4) | (unsigned(uint8_t(cell.colour)) << 1) |
                   unsigned(cell.flipped & 1));
}

TVR2Cell tvr2ByteCell(uint8_t byte, bool& bad) {
    TVR2Cell cell;
    // The signed shift brings a hole's -1 back from 0xFE, while 0x35 gives 3. The colour bits of a
    // hole read as 7, so they are replaced below.
    cell.number = int8_t(int8_t(byte) >> 4);
    cell.colour = int8_t((byte >> 1) & 7);
    cell.flipped = byte & 1;
    if (cell.number == TVR2Cell::kHole) {
        cell.colour = TVR2Cell::kHole;
    } else if (!cell.isTile()) {
        // Set but never cleared here, so one flag can gather the result of many bytes; the caller
        // must start it at false.
        bad = true;
        cell.number = TVR2Cell::kHole;
        cell.colour = TVR2Cell::kHole;
    }
    return cell;
}
