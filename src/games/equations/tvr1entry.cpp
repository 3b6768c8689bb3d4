#include "games/equations/tvr1scene.h"

void TVR1Scene::sceneHotspotHit() {}

void TVR1Scene::forwardHotspotHit() {}

void TVR1Scene::leaveBack() {}
