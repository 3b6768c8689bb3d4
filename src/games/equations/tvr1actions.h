// The timed steps of the number-equation scene: each wraps one operation of
// a piece of the scene and completes when that operation reports its end.
// Stages are numbered 1 to 5 (another number counts as stage 1).
//
// A halted flight, turn, reveal or rise lets its piece finish what it shows
// but completes no more: an action never completes after a halt.
#pragma once

#include <cstdint>

#include "actions/action.h"
#include "actions/animact.h"

class RAlarm;
class RAnimation;
class TVR1BerryFlight;
class TVR1Bridge;
class TVR1MagicEquation;
class TVR1StoneGuy;
class TVR1Table;

// The art of a stage by its index, 0 to 4.
int16_t flyingBerryAnimId(int32_t stageIndex);
int16_t turningTileAnimId(int32_t stageIndex);

class BerryFlightAction : public Action {
public:
    BerryFlightAction(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int16_t stageIndex);
    ~BerryFlightAction() override;
    void start() override;
    void halt() override { halted = 1; }
    void flightFinished();

    int32_t fromX, fromY, toX, toY;
    int32_t stageIndex;
    RAnimation* berry = nullptr;       // owned, made by start
    TVR1BerryFlight* flight = nullptr;  // owned, made by start
    int32_t halted = 0;
};

// Plays a landing animation of the scene centred on (x, y) by its last
// picture, or by its first one when centreOnLast is 0.
class BerryLandingAction : public AnimAction {
public:
    BerryLandingAction(RAnimation* landing, int16_t waveId, int32_t x, int32_t y, int32_t centreOnLast);
    void start() override;

    int32_t x, y;
    int32_t centreOnLast;
};

// Plays the turning tile on the number's cell, then marks the number as
// turned (letter 0: no letter).
class TurnTileAction : public Action {
public:
    static constexpr int16_t kTurnSound = 9128;

    TurnTileAction(int16_t number, char letter, int32_t separatorAfter, TVR1Table* table, int16_t stageIndex);
    ~TurnTileAction() override;
    void start() override;
    void halt() override { halted = 1; }
    void turnDone();

    AnimAction* turnAction = nullptr;  // owned, made by start
    RAnimation* turnAnim = nullptr;    // owned, made by start
    TVR1Table* table;
    int16_t number;
    int16_t stageIndex;
    char letter;
    int32_t separatorAfter;
    int32_t halted = 0;
};

class BurnTileAction : public Action {
public:
    BurnTileAction(int16_t number, TVR1Table* table) : number(number), table(table) {}
    void start() override;

    int16_t number;
    TVR1Table* table;
};

// Shows the true equation and completes three seconds later.
class RevealAnswerAction : public Action {
public:
    static constexpr int32_t kSeconds = 3;

    explicit RevealAnswerAction(TVR1MagicEquation* equation);
    ~RevealAnswerAction() override;
    void start() override;
    void halt() override;
    void alarmFired();

    TVR1MagicEquation* equation;
    RAlarm* alarm = nullptr;  // owned
};

class HideNumberTableAction : public Action {
public:
    explicit HideNumberTableAction(TVR1Table* table) : table(table) {}
    void start() override;

    TVR1Table* table;
};

// Completes at the equation's "transitionFinished"; a halted one completes
// at once and no longer listens.
class EquationTransitionAction : public Action {
public:
    explicit EquationTransitionAction(TVR1MagicEquation* equation) : equation(equation) {}
    ~EquationTransitionAction() override;
    void start() override;
    void halt() override;
    void transitionFinished();

    TVR1MagicEquation* equation;
    int32_t listening = 0;

private:
    void stopListening();
};

// Raises the bridge; it may not be interrupted.
class BridgeRiseAction : public Action {
public:
    explicit BridgeRiseAction(TVR1Bridge* bridge) : bridge(bridge) {}
    ~BridgeRiseAction() override;
    int32_t canInterrupt() override { return 0; }
    void start() override;
    void halt() override;
    void risen();

    TVR1Bridge* bridge;
    int32_t listening = 0;
};

// The stone guy's movements: completes at once when the state already
// holds; a halt puts the overlay into the wanted state and completes nothing.
class StoneGuyAction : public Action {
public:
    using Move = void (TVR1StoneGuy::*)(const QXLink*);
    using Stop = void (TVR1StoneGuy::*)();

    StoneGuyAction(TVR1StoneGuy* stoneGuy, Move move, Stop stop) : stoneGuy(stoneGuy), move(move), stop(stop) {}
    void start() override;
    void halt() override;

    TVR1StoneGuy* stoneGuy;

private:
    Move move;
    Stop stop;
};

class SGOpenEyesAction : public StoneGuyAction {
public:
    explicit SGOpenEyesAction(TVR1StoneGuy* stoneGuy);
};
class SGCloseEyesAction : public StoneGuyAction {
public:
    explicit SGCloseEyesAction(TVR1StoneGuy* stoneGuy);
};
class SGOpenMouthAction : public StoneGuyAction {
public:
    explicit SGOpenMouthAction(TVR1StoneGuy* stoneGuy);
};
class SGCloseMouthAction : public StoneGuyAction {
public:
    explicit SGCloseMouthAction(TVR1StoneGuy* stoneGuy);
};
