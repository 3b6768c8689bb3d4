// What every piece of the beetle-path game shares: the colours, the art set
// of an area at a puzzle level, the colour remap of tiles and beetles, the
// puzzle level read from the current player (a source tests replace), and
// the run-log diagnostics of the game's data.
#pragma once

#include <cstdint>

namespace tvr2 {

inline constexpr int32_t kAreas = 5;
inline constexpr int32_t kColours = 5;  // purple, green, red, blue, gold
inline constexpr int32_t kNumbers = 5;  // tile numbers 1 to 5, stored 0 to 4

// The colour word of 0 to 4; null for anything else.
const char* colourWord(int32_t colour);

// The art set of tiles and beetles for an area index 0 to 4 and a puzzle
// level 1 to 4 (others count as area 0, level 1).
int32_t artSet(int32_t area, int32_t level);

// Three {from, to} palette pairs recolouring the gold art to a colour 0 to 4
// (others: gold, drawn unchanged). The table is static.
const uint8_t* colourRemap(int32_t colour);
inline constexpr int16_t kRemapPairs = 3;

// The beetle game's puzzle level of the current player, 1 to 4 (a level
// outside that range counts as 1).
using LevelSource = int16_t (*)();
int16_t level();
// Installs a source (null: the player database's).
void setLevelSource(LevelSource source);

}  // namespace tvr2
