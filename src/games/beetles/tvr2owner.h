// What the beetle-path pieces need of their scene: the calls they make into
// it and the few things they read. The beetle scene implements it; tests
// fake it.
#pragma once

#include <cstdint>

class TVR2Beetle;
class TVR2Tiles;

class TVR2Owner {
public:
    virtual ~TVR2Owner() = default;
    // A click on the board, the cell unclamped (gaps count for the tile
    // left of or above them; holes are reported like tiles).
    virtual void tileClicked(int32_t column, int32_t row) = 0;
    // Whether a click on the stairs would leave the area (the board then
    // shows the clickable cursor).
    virtual int32_t stairsPending() = 0;
    // A beetle let go over the board, the cell under its centre clamped.
    virtual void moveBeetle(TVR2Beetle* beetle, int32_t column, int32_t row) = 0;
    // A beetle leaves the game; it is deleted right after the call.
    virtual void beetleGone(TVR2Beetle* beetle) = 0;
    // The beetle of a waiting-row place flies out of the Plindo.
    virtual void spitBeetle(int32_t place) = 0;
    virtual void settleBeetles() = 0;
    // A flower's eating animation is over.
    virtual void flowerEaten() = 0;
    virtual int32_t beetleCount() = 0;
    virtual int32_t areaIndex() = 0;
    virtual TVR2Tiles* board() = 0;
};
