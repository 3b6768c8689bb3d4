// The bridge of the word-bridge game: a grid of 54-pixel cells over the
// gap, some pairs of which form the places of tiles (per-area layouts, the
// start tile at the left edge, the finish tile at the right). A dropped tile
// stays only when each of its words matches every word touching it across a
// cell edge (the data set's categories). Once every place is filled the
// scene seals the bridge: the tiles give way to the finished picture, and
// from then on every drop is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "games/bridge/tvr3container.h"

class QXLink;
class RAmbientAnim;
class RAnimation;
class RSound;

// One area's grid: the kinds of its cells row by row, 'N' North, 'S'
// South, 'E' East, 'W' West, '.' none.
struct TVR3BridgeLayout {
    int32_t columns, rows, originX, originY, startRow, finishRow;
    const char* grid[7];
};

class TVR3Bridge : public TVR3TileContainer {
public:
    static constexpr int32_t kCell = 54;
    static constexpr int16_t kAmbient = 14952;      // + area index
    static constexpr int16_t kSealedAmbient = 15028;
    static constexpr int16_t kAmbientSound = 14976;
    static constexpr int16_t kSeal = 15018;         // + area index

    static const TVR3BridgeLayout& layout(int32_t areaIndex);

    TVR3Bridge(int32_t areaIndex, int32_t z, TVR3Owner* scene, TVR3DataSet* dataSet);
    ~TVR3Bridge() override;

    bool contains(int32_t x, int32_t y) override;
    // The match rule.
    void drop(TVR3Tile* tile) override;
    void remove(TVR3Tile* tile) override;
    // The cells keep their places filled, without tile pointers.
    void letGoOfTiles() override;

    // A new bridge: ambient animation and sound, the start and finish tiles.
    void placeEnds();
    void saveState(uint8_t* block) const;
    // Validating restore from the data set given (kept as the bridge's).
    void restoreState(const uint8_t* block, TVR3DataSet* dataSet);
    // Hides the tiles and plays the sealing; `done` at its end.
    void seal(const QXLink* done);
    // "" outside the grid or for a cell without tile.
    std::string wordAt(int32_t column, int32_t row) const;
    bool complete() const { return placedCount == places; }

    TVR3Cell* cellAt(int32_t column, int32_t row);
    const TVR3Cell* cellAt(int32_t column, int32_t row) const;
    // Whether the cell is taken (by a tile, or kept filled without one).
    bool filled(const TVR3Cell& c) const { return c.tile || c.held; }
    int32_t cellLeft(int32_t column) const { return originX + kCell * column; }
    int32_t cellTop(int32_t row) const { return originY + kCell * row; }

    RAmbientAnim* ambient = nullptr;  // owned
    RSound* ambientSound = nullptr;   // owned
    RAnimation* sealAnim = nullptr;   // owned
    std::vector<TVR3Cell> cells;
    int32_t areaIndex = 0;
    int32_t columns = 0, rows = 0;
    int32_t originX = 0, originY = 0;
    int32_t z = 2;
    int32_t sealed = 0;
    QXLink* sealDoneLink = nullptr;  // owned
    int32_t places = 0;
    int32_t placedCount = 0;
    TVR3DataSet* dataSet = nullptr;  // not owned

private:
    void sealEnded();
    void startAmbient();
    void dropAmbient();
    void lay(TVR3Tile* tile, int32_t column, int32_t row);
};
