#include "games/equations/tvr1scene.h"

void TVR1Scene::toolkitCharClicked() {}

void TVR1Scene::radioCharClicked() {}

void TVR1Scene::stoneGuyClicked() {}
