// Services shared by the number-equation pieces: the player's level of the
// game (level slot 0) and the game's font.
//
// The level comes from the player database (1 without one); tests may
// install a source of their own.
#pragma once

#include <cstdint>

class QXTTFont;

using EquationLevelSource = int16_t (*)();

// 1 to 4; a source answering anything else counts as level 1.
int16_t equationLevel();
// Installs a source (null: the player database's).
void setEquationLevelSource(EquationLevelSource source);

// "CaslonTwoMediumSSK" of the font file "CaslTMS_" in the fonts folder, at
// that character height, plain. Without the file the face is looked up
// among the fonts of the system (a default face when it is not there).
QXTTFont* makeEquationFont(int32_t size);
