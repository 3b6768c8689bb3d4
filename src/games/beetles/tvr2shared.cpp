/*
 * Answers table lookups for colours and art, and reads the puzzle level through a replaceable
 * function pointer, the one piece of state here that changes. Out-of-range input gets a default or
 * null rather than an index past a table.
 */
#include "games/beetles/tvr2shared.h"

#include "runtime/playerdb.h"

namespace tvr2 {

namespace {

constexpr const char* kColourWords[kColours] = {"purple", "green", "red", "blue", "gold"};

// Rows are areas, columns levels 1 to 4: area 3 at level 3 reads kArtSets[3][2], which is 4.
constexpr int8_t kArtSets[kAreas][4] = {
    {0, 0, 0, 0}, {1, 1, 1, 1}, {3, 3, 3, 3}, {2, 2, 4, 4}, {4, 4, 5, 5},
};

constexpr uint8_t kRemaps[kColours][2 * kRemapPairs] = {
    {65, 102, 61, 94, 67, 109},
    {65, 195, 61, 103, 67, 90},
    {65, 34, 61, 68, 67, 88},
    {65, 92, 61, 93, 67, 111},
    {65, 65, 61, 61, 67, 67},
};

int16_t playerLevel() { return playerDB ? playerDB->getLevel(1) : int16_t(1); }

LevelSource levelSource = playerLevel;

}  // namespace

const char* colourWord(int32_t colour) { return colour >= 0 && colour < kColours ? kColourWords[colour] : nullptr; }

int32_t artSet(int32_t area, int32_t level) {
    if (area < 0 || area >= kAreas) area = 0;
    if (level < 1 || level > 4) level = 1;
    return kArtSets[area][level - 1];
}

// Row 4, the fallback, maps each palette index to itself.
const uint8_t* colourRemap(int32_t colour) { return kRemaps[colour >= 0 && colour < kColours ? colour : 4]; }

int16_t level() {
    const int16_t l = levelSource();
    return l >= 1 && l <= 4 ? l : int16_t(1);
}

void setLevelSource(LevelSource source) { levelSource = source ? source : playerLevel; }

}  // namespace tvr2
