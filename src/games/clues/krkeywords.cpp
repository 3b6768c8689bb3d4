/*
 * Defines the keyword tables, whose closing null stops the search in keywordIndex.
 */
#include "games/clues/krkeywords.h"

const char* const partKeywords[8] = {"eye", "chin", "spear", "knee", "foot", "nose", "ear", nullptr};
const char* const stoneKeywords[6] = {"star", "triangle", "square", "trapezoid", "octagon", nullptr};
