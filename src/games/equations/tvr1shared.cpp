#include "games/equations/tvr1shared.h"

#include "runtime/helpers.h"
#include "runtime/playerdb.h"

namespace {

// Level slot 0 of the current player (the practice level while practising).
int16_t playerLevel() { return playerDB ? playerDB->getLevel(0) : int16_t(1); }

EquationLevelSource levelSource = playerLevel;

}  // namespace

int16_t equationLevel() {
    const int16_t level = levelSource();
    return level >= 1 && level <= 4 ? level : int16_t(1);
}

void setEquationLevelSource(EquationLevelSource source) { levelSource = source ? source : playerLevel; }

QXTTFont* makeEquationFont(int32_t size) { return makeFolderFont("CaslonTwoMediumSSK", "CaslTMS_", size); }
