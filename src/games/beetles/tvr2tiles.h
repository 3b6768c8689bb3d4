// The beetle board: one trinket drawing every face-up tile of its area from
// five hidden tile pictures recoloured per tile, the opening cascade that
// turns the rows face up one after another (125 ms steps), the flip of one
// cell, clicks reported to the owner as cells, the board bytes of the area's
// block, and the block-clearing helpers of the paired puzzle.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/qxlink.h"
#include "framework/media/qxtrinket.h"
#include "games/beetles/tvr2board.h"
#include "runtime/playerdb.h"

class QXMemCanvas;
class RAnimation;
class RSound;
class TVR2DataSet;
class TVR2Owner;

class TVR2Tiles : public QXTrinket {
public:
    static constexpr int16_t kFirstTileArt = 13695;  // + 5 x art set + number
    static constexpr int16_t kFlipDown = 13725;
    static constexpr int16_t kFlipUp = 13726;
    static constexpr int16_t kCascadeSound = 13411;
    static constexpr uint32_t kCascadeStepMs = 125;

    TVR2Tiles(int32_t area, int32_t z, TVR2Owner* owner);
    ~TVR2Tiles() override;

    // A board cannot be copied.
    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override {}
    void setHoverCursor() override;
    void onMouseDown() override;
    void tick() override;
    void draw() override;

    // The data set's fill (every cell keeps its face), then a redraw.
    void loadDataSet(const TVR2DataSet& dataSet);
    // The cells to and from the board bytes of the area's block; the
    // current player's record without a block. A cell read back with a
    // number or colour outside 0-4 becomes a hole (with a run-log line).
    void saveBoard();
    void restoreBoard();
    void saveBoard(BeetleAreaBlock& block) const;
    void restoreBoard(const BeetleAreaBlock& block);
    // The five tile pictures of the current level's art set.
    void reloadTileArt();
    void startCascade(const QXLink* done);
    // Plays the flip of a cell (ignored off the board); a flip still
    // playing is finished at once first.
    void flipCell(int32_t column, int32_t row);
    // Cell fields; off the board they answer as a hole (face up, -1).
    int32_t isFlipped(int32_t column, int32_t row) const;
    int32_t colourAt(int32_t column, int32_t row) const;
    int32_t numberAt(int32_t column, int32_t row) const;
    // The centre of a cell, unchecked: row -1 is the walk to a flower.
    QXPoint cellCentre(int32_t column, int32_t row) const;
    // The cell under a point, clamped to the board.
    int32_t columnAt(int32_t x) const;
    int32_t rowAt(int32_t y) const;
    QXRect cellRect(int32_t column, int32_t row) const;
    bool onBoard(int32_t column, int32_t row) const {
        return column >= 0 && column < columns && row >= 0 && row < rows;
    }
    TVR2Cell& cell(int32_t column, int32_t row) { return cells[size_t(row) * size_t(columns) + size_t(column)]; }
    const TVR2Cell& cell(int32_t column, int32_t row) const {
        return cells[size_t(row) * size_t(columns) + size_t(column)];
    }
    // Draws what the board shows inside the clip into a canvas (draw uses
    // the window's off-screen canvas).
    void drawInto(QXMemCanvas* canvas, QXRect clip);

    int32_t area = 0;
    TVR2Owner* owner = nullptr;
    int32_t rows = 0;
    int32_t columns = 0;
    TVR2Geometry geometry{};
    std::vector<TVR2Cell> cells;
    RAnimation* tileArt[5] = {};  // owned, never shown
    int32_t cascadeStep = -1;
    uint32_t nextStepTime = 0;
    RAnimation* flipUp = nullptr;    // owned
    RAnimation* flipDown = nullptr;  // owned
    RAnimation* flipping = nullptr;  // the one playing, or null
    int32_t flipColumn = -1;
    int32_t flipRow = -1;
    RSound* cascadeSound = nullptr;  // owned while it plays
    QXLink* cascadeLink = nullptr;   // owned
    int32_t tilesDrawn = 0;          // by the last pass (a measure for tests)

private:
    void makeTileArt();
    void flipDone(std::intptr_t serial);
    void endFlip();
    void cascadeSoundDone();
    int32_t flipSerial = 0;
};

// Forgets an area's progress (the words at 0 and 8, the eaten flowers, the
// previous cell) and keeps the rest of the block.
void clearTVR2AreaBlock(BeetleAreaBlock& block);
// Zeroes five consecutive flags.
void clearFiveFlags(int32_t* flags);
