// A numbered, coloured beetle: its own picture (picture 1 waiting below the
// board, the last one standing on a cell, played from the start: landing on
// a cell) and its one-shots (spit, walks, ouch, leave, eat), all recoloured
// by its colour. Dropped over the board it asks the owner to move it to the
// cell under its centre. A leave or an eat ends it: the owner hears
// beetleGone and the beetle deletes itself.
//
// Each one-shot ends at its pause (the animation-done step); settle ends
// whatever plays at once without the completion link. The cell a beetle
// walks away from turns over at the walk's special code (at once when
// settled); a cell above the board (row -1) never does.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"

class RAnimation;
class TVR2Flower;
class TVR2Owner;
class TVR2Tiles;

class TVR2Beetle {
public:
    static constexpr int16_t kPicture = 13485;
    static constexpr int16_t kSpit = 13448;
    static constexpr int16_t kWalkRight = 13515;
    static constexpr int16_t kWalkLeft = 13545;
    static constexpr int16_t kWalkUp = 13575;
    static constexpr int16_t kWalkDown = 13605;
    static constexpr int16_t kOuch = 13635;
    static constexpr int16_t kLeave = 13665;
    static constexpr int16_t kEat = 13739;
    static constexpr int32_t kWaitingY = 445;
    static constexpr int16_t kLandingSounds[4] = {13421, 13429, 13440, 13441};

    TVR2Beetle(int32_t number, int32_t colour, int32_t x, int32_t z, TVR2Owner* owner);
    ~TVR2Beetle();
    TVR2Beetle(const TVR2Beetle&) = delete;
    TVR2Beetle& operator=(const TVR2Beetle&) = delete;

    // The animation of a base for this beetle: base + 5 x art set + number.
    int16_t animId(int16_t base) const { return int16_t(base + 5 * artSet + number); }

    void placeOnCell(int32_t column, int32_t row);
    void showOffBoard();
    void setMovable(int32_t movable);
    void playSpit(const QXLink* done);
    void grab(int32_t column, int32_t row, const QXLink* done);
    void moveTo(int32_t column, int32_t row, const QXLink* done);
    void ouch(const QXLink* done);
    void leave(int32_t withSound, const QXLink* done);
    void eat(const QXLink* bite, const QXLink* done);
    void settle();
    void grabbed();
    void dropped();
    void animDone();
    void specialCode();

    int32_t number = 0;
    int32_t colour = 0;
    int32_t artSet = 0;
    int32_t column = -1;
    int32_t row = -1;
    RAnimation* picture = nullptr;  // owned
    RAnimation* oneShot = nullptr;  // owned
    int32_t previousColumn = -1;
    int32_t previousRow = -1;
    QXLink* doneLink = nullptr;  // owned
    int32_t removeFlag = 0;
    int32_t dragX = 0;
    int32_t dragY = 0;
    TVR2Owner* owner = nullptr;
    TVR2Tiles* board = nullptr;

private:
    void centreOn(int32_t c, int32_t r);
    // The one-shot of a base at the own picture's place, played; with
    // lastFirst it is set to its last picture before it is placed.
    RAnimation* startOneShot(int16_t base, const QXLink* done, bool lastFirst);
    void flipPrevious();
    void clearPending();
};
