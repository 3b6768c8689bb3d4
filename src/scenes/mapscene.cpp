/*
 * Keeps one scene name in static storage; null empties it.
 */
#include "scenes/mapscene.h"

#include "runtime/helpers.h"

char gMapSceneName[kMapSceneNameSize] = {};

void setMapSceneName(const char* name) { copyBounded(gMapSceneName, sizeof gMapSceneName, name ? name : ""); }
