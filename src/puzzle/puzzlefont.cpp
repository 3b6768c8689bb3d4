/*
 * Keeps the two shared font settings and builds and places puzzle texts from them. A setter only
 * changes the settings; makeText() reads them when a text is made, and anchorFor() then measures
 * that text, so it has to come second.
 */
#include "puzzle/puzzlefont.h"

#include "framework/media/qxcanvas.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxtwindow.h"
#include "objects/rtext.h"
#include "runtime/helpers.h"

PuzzleFontSettings gAnswerFont;
PuzzleFontSettings gPuzzleTextFont;

void PuzzleFontSettings::setTrueType(const char* faceName, const char* fileName, int32_t textSize,
                                     int32_t colourIndex) {
    kind = 0;
    copyBounded(face, kNameSize, faceName ? faceName : "");
    copyBounded(file, kNameSize, fileName ? fileName : "");
    size = textSize;
    colour = colourIndex;
    set = 1;
}

void PuzzleFontSettings::setBitmap(int32_t number, int32_t colourIndex) {
    kind = 1;
    bitmapFont = number;
    colour = colourIndex;
    set = 1;
}

RText* PuzzleFontSettings::makeText(const QXRect& box, const char* text) const {
    auto* t = new RText(box.left, box.top, colour ? colour : 1, size ? size : 15, text, 0, 0, gameWindow);
    // With no font chosen, the text keeps the one it was constructed with.
    if (set) t->setFont(face, kind, file, static_cast<int16_t>(bitmapFont));
    return t;
}

QXPoint PuzzleFontSettings::anchorFor(RText* text, const QXRect& box) const {
    if (!centre || !text) return QXPoint{box.left, box.top};
    QXFont* font = text->getFont();
    // A text without its own font is measured with the window's default; with neither, its size
    // counts as 0 and its corner lands on the box's centre.
    if (!font && gameWindow && gameWindow->offscreen) font = gameWindow->offscreen->defaultFont;
    const int32_t width = font ? font->textWidth(text->caption().c_str()) : 0;
    const int32_t height = font ? font->ascent() + font->descent() : 0;
    // A box from 10 to 110 and a text 41 wide give 10 + 59 / 2 = 39. A text 121 wide gives 10 - 10
    // = 0, so it sticks out on both sides.
    return QXPoint{box.left + (box.right - box.left - width) / 2, box.top + (box.bottom - box.top - height) / 2};
}
