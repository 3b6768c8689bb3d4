// The word-bridge scene's own timed steps: each wraps one operation of a
// tile, the scepter, the Vuk, the bridge or the pacer and completes (through
// Action::finish) when that operation reports its end. None owns what it
// points to. A halted action never completes.
#pragma once

#include <cstdint>

#include "actions/action.h"

class TVR3Bridge;
class TVR3DataSet;
class TVR3Pacer;
class TVR3Scepter;
class TVR3SpitTileContainer;
class TVR3Tile;
class TVR3Vuk;

// The tile jumps back to its pick-up point; completes when the snap-back
// sound ends.
class TVR3SnapBackAction : public Action {
public:
    explicit TVR3SnapBackAction(TVR3Tile* tile) : tile(tile) {}
    void start() override;
    void halt() override;

    TVR3Tile* tile;
};

class TVR3ScepterSnapBackAction : public Action {
public:
    explicit TVR3ScepterSnapBackAction(TVR3Scepter* scepter) : scepter(scepter) {}
    void start() override;
    void halt() override;

    TVR3Scepter* scepter;
};

// The tile falls off the bridge; completes at the end of the fall. A halt
// lets the fall go on.
class TVR3TileDropAction : public Action {
public:
    explicit TVR3TileDropAction(TVR3Tile* tile) : tile(tile) {}
    void start() override;
    void halt() override;

    TVR3Tile* tile;
};

// Completes inside its start when the eyes already are as wanted; a halt
// leaves them so at once.
class TVR3OpenEyesAction : public Action {
public:
    explicit TVR3OpenEyesAction(TVR3Vuk* vuk) : vuk(vuk) {}
    void start() override;
    void halt() override;

    TVR3Vuk* vuk;
};

class TVR3CloseEyesAction : public Action {
public:
    explicit TVR3CloseEyesAction(TVR3Vuk* vuk) : vuk(vuk) {}
    void start() override;
    void halt() override;

    TVR3Vuk* vuk;
};

// The Vuk spits a random hidden tile into the empty spit container;
// completes when it lies there, or at once when nothing can be spat. A halt
// (also before the start) still puts a tile into an empty container.
class TVR3SpitTileAction : public Action {
public:
    TVR3SpitTileAction(TVR3DataSet* dataSet, TVR3Vuk* vuk, TVR3SpitTileContainer* spitContainer)
        : dataSet(dataSet), vuk(vuk), spitContainer(spitContainer) {}
    void start() override;
    void halt() override;
    void spitDone();

    TVR3DataSet* dataSet;
    TVR3Vuk* vuk;
    TVR3SpitTileContainer* spitContainer;
    TVR3Tile* chosenTile = nullptr;
};

// May never be interrupted; its halt does nothing.
class TVR3SealBridgeAction : public Action {
public:
    explicit TVR3SealBridgeAction(TVR3Bridge* bridge) : bridge(bridge) {}
    int32_t canInterrupt() override { return 0; }
    void start() override;
    void halt() override {}

    TVR3Bridge* bridge;
};

// Completes when both pacer tracks have stopped (at once when none shows an
// animation); a halt stops the pacer without a link.
class TVR3StopPacingAction : public Action {
public:
    explicit TVR3StopPacingAction(TVR3Pacer* pacer) : pacer(pacer) {}
    void start() override;
    void halt() override;

    TVR3Pacer* pacer;
};
