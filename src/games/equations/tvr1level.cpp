/*
 * Answers the level through a replaceable function pointer that is never null; readings outside 1
 * to 4, such as 7, become 1.
 */
#include "games/equations/tvr1level.h"

namespace {

int16_t levelOne() { return 1; }

EquationLevelSource levelSource = levelOne;

}  // namespace

int16_t equationLevel() {
    const int16_t level = levelSource();
    return level >= 1 && level <= 4 ? level : int16_t(1);
}

void setEquationLevelSource(EquationLevelSource source) { levelSource = source ? source : levelOne; }
