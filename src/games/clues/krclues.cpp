/*
 * Measures a list of clue lines, prints them once and keeps only the encoded picture for repaints.
 * The constructor's order matters: layout sets the rectangle and baselines from the font's
 * measures, render draws into a canvas of that size, and draw copies the result. Both passes
 * rewind and walk the clue cursor of the data set, which is not kept afterwards.
 */
#include "games/clues/krclues.h"

#include <cstring>

#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcolor.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxrle.h"
#include "framework/media/qxtwindow.h"
#include "games/clues/krdataset.h"
#include "runtime/cursorkeeper.h"
#include "runtime/helpers.h"

namespace {

constexpr int32_t kLineGap = 4;
constexpr int32_t kDefaultCursor = 1924;

}  // namespace

// Three lines with ascent 10, descent 3 and leading 1 give a height of 3 * 13 + 2 * 5 = 49 and
// baselines at 10, 28 and 46; the last baseline plus the descent meets the bottom edge. An empty
// list gives a box of size zero.
KRClueLayout clueLayout(const std::vector<int32_t>& widths, int32_t ascent, int32_t descent, int32_t leading) {
    KRClueLayout out;
    const auto n = int32_t(widths.size());
    if (n == 0) return out;
    for (int32_t w : widths)
        if (w > out.width) out.width = w;
    out.height = n * (ascent + descent) + (n - 1) * (leading + kLineGap);
    for (int32_t i = 0, y = ascent; i < n; ++i, y += ascent + descent + leading + kLineGap) out.baselines.push_back(y);
    return out;
}

QXTTFont* makeClueFont() { return makeFolderFont("OldStyleSeven", "Oldsss__", KRClues::kFontSize); }

KRClues::KRClues(int32_t x, int32_t y, int32_t z, int32_t colourIndex, KRDataSet* dataSet)
    : QXTrinket(gameWindow, 2), font(makeClueFont()), textColour(colourIndex) {
    setZ(z);
    setMovable(0);
    layout(x, y, dataSet);
    render(dataSet);
    invalidate();
}

KRClues::~KRClues() {
    delete font;
    delete[] picture;
}

void KRClues::layout(int32_t x, int32_t y, KRDataSet* dataSet) {
    std::vector<int32_t> widths;
    dataSet->rewindClues();
    while (const char* line = dataSet->nextClueText()) widths.push_back(font->textWidth(line));
    const KRClueLayout l = clueLayout(widths, font->ascent(), font->descent(), font->leading());
    rect = QXRect{x, y, x + l.width, y + l.height};
    baselines = l.baselines;
    recheckHover();
}

void KRClues::render(KRDataSet* dataSet) {
    delete[] picture;
    picture = nullptr;
    pictureSize = 0;
    const int32_t w = rect.width(), h = rect.height();
    // Without clue lines the box has no area; picture stays null and draw returns early.
    if (w <= 0 || h <= 0) return;
    QXMemCanvas canvas(w, h, 8);
    if (window && window->offscreen) {
        QXColor palette[kPaletteSize];
        window->offscreen->getPalette(palette);
        canvas.setPalette(palette);
    }
    // What keeps this colour is see-through in the cel, so text in the same index would disappear.
    canvas.fillColor = QXColor::fromIndex(kKeyColour);
    canvas.fillOn = 1;
    canvas.frameOn = 0;
    canvas.drawRect(QXRect{0, 0, w, h});
    canvas.textColor = QXColor::fromIndex(textColour);
    canvas.font = font;
    dataSet->rewindClues();
    for (int32_t baseline : baselines)
        if (const char* line = dataSet->nextClueText()) canvas.drawText(0, baseline, line);
    canvas.font = canvas.defaultFont;
    // The scratch buffer is sized for the worst case; only the bytes that the encoder reports are
    // copied into the lasting picture.
    std::vector<uint8_t> scratch(transparentRLEBound(w, h));
    pictureSize = encodeTransparentRLE(&canvas, kKeyColour, scratch.data());
    picture = new uint8_t[pictureSize];
    std::memcpy(picture, scratch.data(), pictureSize);
}

void KRClues::draw() {
    if (!picture || !window || !window->offscreen) return;
    QXRect clip = rect;
    if (dirtyState == kTrinketDirtyPart) clip &= dirtyRegion.bounds();
    drawCelClipped(rect.left, rect.top, picture, window->offscreen, clip);
}

void KRClues::setHoverCursor() {
    if (window && window->canvas && gCursorKeeper) window->canvas->setCursor(gCursorKeeper->getCursor(kDefaultCursor));
}
