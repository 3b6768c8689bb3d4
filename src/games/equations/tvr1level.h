// The player's level of the number-equation game (level slot 0), read by the
// data set, the operator palette and the scene. The source is a seam: the
// game installs the player database's reading, tests set a fixed level.
#pragma once

#include <cstdint>

using EquationLevelSource = int16_t (*)();

// 1 to 4; a source answering anything else counts as level 1.
int16_t equationLevel();
// Installs a source (null: the built-in one, which answers 1).
void setEquationLevelSource(EquationLevelSource source);
