// The font settings that the puzzle's texts share: one set for the answer
// pieces, one for the puzzle texts. Each is set by the puzzle's font
// methods and holds for every text made afterwards, for the rest of the
// run; the centring flag is the puzzle's "center...Text" property.
#pragma once

#include <cstdint>

#include "framework/core/qxrect.h"

class RText;

struct PuzzleFontSettings {
    static constexpr int32_t kNameSize = 32;  // 31 characters and a zero

    int32_t set = 0;
    int32_t kind = 2;  // 0 TrueType, 1 bitmap font, 2 none chosen yet
    char face[kNameSize] = {};
    char file[kNameSize] = {};
    int32_t size = 0;    // 0: 15
    int32_t colour = 0;  // 0: 1
    int32_t bitmapFont = 0;
    int32_t centre = 0;

    // Kind 0 with the names (cut to 31 characters), size and colour.
    void setTrueType(const char* faceName, const char* fileName, int32_t textSize, int32_t colourIndex);
    // Kind 1 with the font number and colour; the size stays.
    void setBitmap(int32_t number, int32_t colourIndex);

    // A shown text of these settings at the rectangle's corner, style 0, in
    // the game window.
    RText* makeText(const QXRect& box, const char* text) const;
    // Where the text stands in the box: the corner, or with centring the
    // point that centres its measured size (each half rounded toward zero).
    QXPoint anchorFor(RText* text, const QXRect& box) const;
};

extern PuzzleFontSettings gAnswerFont;
extern PuzzleFontSettings gPuzzleTextFont;
