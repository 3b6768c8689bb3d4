// The word-bridge scene's play: the area's tool, picking, carrying and
// dropping tiles, the completed bridge and the scepter.
#include "games/bridge/tvr3scene.h"

int32_t TVR3Scene::acceptTool(int32_t toolId) {
    (void)toolId;
    return 0;
}

bool TVR3Scene::canPickTile() { return false; }
void TVR3Scene::tilePicked(TVR3Tile*) {}
void TVR3Scene::lookAtTile(TVR3Tile*) {}
void TVR3Scene::stopLookingAtTile() {}
void TVR3Scene::rejectBridgeDrop(TVR3Tile*) {}
void TVR3Scene::dropMismatchedTile(TVR3Tile*) {}
void TVR3Scene::tilePlaced() {}
void TVR3Scene::trayFull(TVR3Tile*) {}
void TVR3Scene::tileStoredInTray() {}
void TVR3Scene::tileDroppedOutside(TVR3Tile*) {}
void TVR3Scene::scepterDropped() {}
void TVR3Scene::completeBridge(bool) {}
void TVR3Scene::snapBackWith(TVR3Tile*, int16_t) {}
void TVR3Scene::runReaction(bool, ActionQueue*, void (TVR3Scene::*)()) {}
int32_t tvr3::lookSequenceForAngle(int32_t) { return 2; }
int32_t tvr3::lookAngle(int32_t, int32_t, int32_t, int32_t) { return 0; }
