// The beetle scene's play: the tool's deal, the step rule and its outcomes,
// the flowers and the win.
#include "games/beetles/tvr2scene.h"

int32_t TVR2Scene::acceptTool(int32_t, QXRect) { return 0; }
void TVR2Scene::tileClicked(int32_t, int32_t) {}
int32_t TVR2Scene::stairsPending() { return 0; }
void TVR2Scene::moveBeetle(TVR2Beetle*, int32_t, int32_t) {}
void TVR2Scene::beetleGone(TVR2Beetle*) {}
void TVR2Scene::spitBeetle(int32_t) {}
void TVR2Scene::settleBeetles() {}
void TVR2Scene::flowerEaten() {}
int32_t TVR2Scene::canStep(int32_t, int32_t) { return 0; }
int32_t TVR2Scene::hasLegalMove(int32_t, int32_t) { return 0; }
int32_t TVR2Scene::flowerIndex(int32_t) { return 0; }
void TVR2Scene::afterBeetleMove() {}
void TVR2Scene::flowerSoundDone() {}
void TVR2Scene::afterFlowerEaten() {}
void TVR2Scene::dealBeetles() {}
void TVR2Scene::enableBeetles() {}
