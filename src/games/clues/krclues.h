// KRClues: the clue box, a trinket of the game window that shows every clue
// line of a data set, one under the other, left-aligned, in one TrueType
// face. The lines are drawn once, at construction, into a memory canvas and
// kept as a transparent run-length cel (key colour 255); a repaint only
// copies that cel, clipped to the dirty area. A click on the box does
// nothing and does not reach what lies under it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/media/qxtrinket.h"

class KRDataSet;
class QXTTFont;

// Where n lines of the given widths go: the box's size and each line's
// baseline (from the box's top), (leading + 4) pixels between lines.
struct KRClueLayout {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<int32_t> baselines;
};
KRClueLayout clueLayout(const std::vector<int32_t>& widths, int32_t ascent, int32_t descent, int32_t leading);

class KRClues : public QXTrinket {
public:
    static constexpr uint8_t kKeyColour = 255;
    static constexpr int32_t kFontSize = 14;

    // At (x, y), layer z, the lines in palette index colourIndex (not 255).
    KRClues(int32_t x, int32_t y, int32_t z, int32_t colourIndex, KRDataSet* dataSet);
    ~KRClues() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override {}
    void setHoverCursor() override;
    void tick() override {}
    void draw() override;

    // The box's rectangle at (x, y) from the data set's lines.
    void layout(int32_t x, int32_t y, KRDataSet* dataSet);
    // The lines into the cel.
    void render(KRDataSet* dataSet);

    std::vector<int32_t> baselines;  // from the box's top, one per line
    uint8_t* picture = nullptr;  // owned; null for a box without area
    size_t pictureSize = 0;
    QXTTFont* font = nullptr;    // owned
    int32_t textColour = 0;
};

// "OldStyleSeven" of the font file "Oldsss__" in the fonts folder, size 14.
QXTTFont* makeClueFont();
