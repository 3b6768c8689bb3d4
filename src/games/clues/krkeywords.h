// The keyword tables of the two clue puzzles: the position of a keyword is
// the index that an answer entry of the data set stores.
#pragma once

// "eye", "chin", "spear", "knee", "foot", "nose", "ear", then null: the
// figure parts by part index.
extern const char* const partKeywords[8];
// "star", "triangle", "square", "trapezoid", "octagon", then null: the
// shape stones by stone index.
extern const char* const stoneKeywords[6];
