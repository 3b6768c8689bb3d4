// The beetle scene's game actions. Beetle actions start one move of their
// beetle and complete through its completion link (without the done flag);
// halting one settles the beetle. The Plindo's spit deals the beetles, one
// per special code of its animation. The board's cascade may not be
// interrupted; the stairs and the eyes actions forward to their objects
// and finish through Action::finish.
#pragma once

#include <cstdint>

#include "actions/action.h"

class AnimAction;
class TVR2Beetle;
class TVR2Flower;
class TVR2Owner;
class TVR2Plindo;
class TVR2Stairs;
class TVR2Tiles;

class BeetleAction : public Action {
public:
    explicit BeetleAction(TVR2Beetle* beetle) : beetle(beetle) {}
    void halt() override;
    void finished();

    TVR2Beetle* beetle;  // null once the beetle has gone
    int32_t over = 0;    // the beetle's move ended

protected:
    // The completion link handed to the beetle.
    void run(void (TVR2Beetle::*move)(const QXLink*));
};

class BugGrabAction : public BeetleAction {
public:
    BugGrabAction(TVR2Beetle* beetle, int32_t column, int32_t row) : BeetleAction(beetle), column(column), row(row) {}
    void start() override;
    int32_t column, row;
};

class BugMoveAction : public BeetleAction {
public:
    BugMoveAction(TVR2Beetle* beetle, int32_t column, int32_t row) : BeetleAction(beetle), column(column), row(row) {}
    void start() override;
    int32_t column, row;
};

class BugOuchAction : public BeetleAction {
public:
    using BeetleAction::BeetleAction;
    void start() override;
};

// The beetle leaves even when the leave is cut short before it started.
class BugOutAction : public BeetleAction {
public:
    BugOutAction(TVR2Beetle* beetle, int32_t withSound) : BeetleAction(beetle), withSound(withSound) {}
    void start() override;
    void halt() override;
    int32_t withSound;
    int32_t started = 0;
};

// At the eat's special code the flower is eaten; the owner hears
// flowerEaten when the flower's animation is over.
class EatFlowerAction : public BeetleAction {
public:
    EatFlowerAction(TVR2Beetle* beetle, TVR2Flower* flower, TVR2Owner* scene)
        : BeetleAction(beetle), flower(flower), scene(scene) {}
    void start() override;
    void bite();
    TVR2Flower* flower;
    TVR2Owner* scene;
};

class SpitBeetlesAction : public Action {
public:
    static int16_t animationFor(int32_t beetles);
    // The two {from, to} pairs recolouring the spit pictures of an area.
    static const uint8_t* remapFor(int32_t area);

    explicit SpitBeetlesAction(TVR2Owner* scene, int32_t z = 14) : scene(scene), z(z) {}
    ~SpitBeetlesAction() override;
    void start() override;
    void halt() override;
    void spitStep();
    void spitDone();

    TVR2Owner* scene;
    int32_t z;
    AnimAction* spit = nullptr;  // owned
    int32_t nextPlace = -1;
    int32_t pending = 0;
};

class TileCascadeAction : public Action {
public:
    explicit TileCascadeAction(TVR2Tiles* board) : board(board) {}
    int32_t canInterrupt() override { return 0; }
    void start() override;
    void halt() override {}
    TVR2Tiles* board;
};

class LowerStairsAction : public Action {
public:
    explicit LowerStairsAction(TVR2Stairs* stairs) : stairs(stairs) {}
    void start() override;
    void halt() override;
    TVR2Stairs* stairs;
};

class TVR2EyesAction : public Action {
public:
    explicit TVR2EyesAction(TVR2Plindo* plindo) : plindo(plindo) {}
    void halt() override;
    TVR2Plindo* plindo;

protected:
    void run(void (TVR2Plindo::*move)(const QXLink*));
};

class TVR2OpenEyesAction : public TVR2EyesAction {
public:
    using TVR2EyesAction::TVR2EyesAction;
    void start() override;
};

class TVR2FollowClimbAction : public TVR2EyesAction {
public:
    using TVR2EyesAction::TVR2EyesAction;
    void start() override;
};

class TVR2CloseEyesAction : public TVR2EyesAction {
public:
    using TVR2EyesAction::TVR2EyesAction;
    void start() override;
};
