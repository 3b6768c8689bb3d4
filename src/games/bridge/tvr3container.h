// The places a word tile can rest: the bridge (tvr3bridge.h), the tray of up
// to three tiles kept for later, and the spit container where the Vuk's new
// tile lands. Every container joins one list on construction (the scene
// makes the bridge, the tray and the spit container in that order); a tile
// released by the player goes to the first container whose drop area holds
// its centre, else back to the scene. A tile is in at most one container:
// taking a tile (adopt) makes its previous container forget it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/qxrect.h"

class TVR3DataSet;
class TVR3Owner;
class TVR3Tile;

// The word-bridge scene while it exists (the drop of a tile over no
// container goes to it); set and cleared by the scene.
extern TVR3Owner* gTVR3Scene;

// Cell kinds of the bridge and the tray.
enum : int32_t {
    kTVR3North = 0,  // upper cell of a vertical tile, its word 1
    kTVR3South = 1,  // lower cell, word 2
    kTVR3East = 2,   // right cell of a horizontal tile, word 2
    kTVR3West = 3,   // left cell, word 1
    kTVR3None = 4,   // no part of a place (the tray: free)
    kTVR3Blocked = 5,
};

struct TVR3Cell {
    int32_t kind = kTVR3None;
    TVR3Tile* tile = nullptr;  // not owned
    bool held = false;         // the bridge's: filled without a tile pointer
};

// Byte offsets inside the 122-byte area block of the player record.
enum : int32_t {
    kTVR3BlockSize = 122,
    kTVR3BlockSealed = 4,
    kTVR3BlockBridge = 16,
    kTVR3BlockBridgeEnd = 98,  // the bridge entries never reach it
    kTVR3BlockTray = 100,
    kTVR3BlockSpit = 118,
};

// Little-endian 16-bit fields of the area block.
void tvr3Put16(uint8_t* block, int32_t offset, int32_t value);
int32_t tvr3Get16(const uint8_t* block, int32_t offset);

class TVR3TileContainer {
public:
    explicit TVR3TileContainer(TVR3Owner* scene);
    virtual ~TVR3TileContainer();
    TVR3TileContainer(const TVR3TileContainer&) = delete;
    TVR3TileContainer& operator=(const TVR3TileContainer&) = delete;

    virtual bool contains(int32_t x, int32_t y) = 0;
    virtual void drop(TVR3Tile* tile) = 0;
    virtual void remove(TVR3Tile* tile) = 0;
    // Forgets every tile without touching any (their data set is going);
    // the tiles' container pointers are the data set's to drop.
    virtual void letGoOfTiles() = 0;

    // The tile's previous container forgets it; this one becomes its own.
    void adopt(TVR3Tile* tile);
    bool containsPoint(const QXPoint& point) { return contains(point.x, point.y); }

    TVR3Owner* scene = nullptr;  // not owned
};

class TVR3TileContainerList {
public:
    // The containers alive, oldest first; null when there are none.
    static std::vector<TVR3TileContainer*>* list;
    // The release of a dragged tile: the first container holding its centre
    // takes it; none: the current scene hears of it.
    static void dropTile(TVR3Tile* tile);
};

class TVR3Tray : public TVR3TileContainer {
public:
    static constexpr int32_t kLeft = 14;
    static constexpr int32_t kTop = 207;
    static constexpr int32_t kCell = 53;

    explicit TVR3Tray(TVR3Owner* scene);

    bool contains(int32_t x, int32_t y) override;
    void drop(TVR3Tile* tile) override;
    void remove(TVR3Tile* tile) override;
    void letGoOfTiles() override;

    // Whether the tile lies in the tray.
    bool holds(const TVR3Tile* tile) const;
    void place(int32_t column, int32_t row, TVR3Tile* tile);
    void compact();
    void moveTile(int32_t fromColumn, int32_t fromRow, int32_t toColumn, int32_t toRow);
    void clear();
    void saveState(uint8_t* block) const;
    // Validating restore; entries that cannot be placed are skipped with a
    // diagnostic.
    void restoreState(const uint8_t* block, TVR3DataSet* dataSet);

    TVR3Cell& cell(int32_t column, int32_t row) { return cells[row * 2 + column]; }
    const TVR3Cell& cell(int32_t column, int32_t row) const { return cells[row * 2 + column]; }

    QXRect dropArea{kLeft, kTop, 120, 472};
    int32_t tileCount = 0;
    TVR3Cell cells[10];

private:
    // The place for a tile of that orientation; false when none is free.
    bool findPlace(bool vertical, int32_t& column, int32_t& row) const;
    // Whether (column, row) is a free place for that orientation.
    bool placeFits(int32_t column, int32_t row, bool vertical) const;
};

class TVR3SpitTileContainer : public TVR3TileContainer {
public:
    static constexpr int32_t kHorizontalX = 12, kHorizontalY = 122;
    static constexpr int32_t kVerticalX = 39, kVerticalY = 95;

    explicit TVR3SpitTileContainer(TVR3Owner* scene);

    // Never a drop target.
    bool contains(int32_t x, int32_t y) override { return false; }
    void drop(TVR3Tile* tile) override {}
    void remove(TVR3Tile* tile) override { this->tile = nullptr; }
    void letGoOfTiles() override { tile = nullptr; }

    // Takes the tile, moves it to the spot and shows it.
    void put(TVR3Tile* tile);
    void saveState(uint8_t* block) const;
    // Puts the saved tile back when it is a hidden one of the data set.
    void restoreState(const uint8_t* block, TVR3DataSet* dataSet);

    TVR3Tile* tile = nullptr;  // not owned
};
