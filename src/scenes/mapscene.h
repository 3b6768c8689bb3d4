// The map-scene name: the place the player chose last, written by the map
// and the typed cheats, read by the scenes' "mapScene" property. Kept for
// the whole run; at most 13 characters and a zero.
#pragma once

inline constexpr int kMapSceneNameSize = 14;
extern char gMapSceneName[kMapSceneNameSize];

// Copies a name in, cut to 13 characters.
void setMapSceneName(const char* name);
