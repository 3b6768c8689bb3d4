/*
 * Holds clue texts that the puzzle looks up by id and fills through setText. All of them share one
 * global font, which setText uses to build and to place the text object, so the font has to be set
 * before the text.
 */
#include "puzzle/rpuzzletext.h"

#include <cstdlib>

#include "objects/rtext.h"
#include "puzzle/puzzlefont.h"

QXList<RPuzzleText> RPuzzleText::all;

RPuzzleText::RPuzzleText(int32_t number, const QXRect& r, int32_t textZ, int32_t hide)
    : rect(r), id(number), z(textZ), hideOnSolve(hide) {
    all.addFromHead(this);
}

RPuzzleText::~RPuzzleText() {
    all.remove(this);
    delete textObject;
    textObject = nullptr;
}

RPuzzleText* RPuzzleText::find(int32_t number) {
    for (auto* e = all.head; e; e = e->next)
        if (e->item->id == number) return e->item;
    return nullptr;
}

void RPuzzleText::setFont(const char* face, const char* file, int32_t size, int32_t colour) {
    gPuzzleTextFont.setTrueType(face, file, size, colour);
}

void RPuzzleText::setBitmapFont(int32_t number, int32_t colour) { gPuzzleTextFont.setBitmap(number, colour); }

void RPuzzleText::setText(const char* text) {
    delete textObject;
    textObject = nullptr;
    // Null is stored as an empty string, so text() returns null only before the first setText.
    text_ = text ? text : "";
    hasText_ = true;
    textObject = gPuzzleTextFont.makeText(rect, text_.c_str());
    textObject->setZ(z);
    textObject->setMovable(0);
    textObject->show();
    // The anchor is worked out from the built text object, hence the move comes last.
    textAnchor = gPuzzleTextFont.anchorFor(textObject, rect);
    textObject->moveTo(textAnchor.x, textAnchor.y);
}

void RPuzzleText::show() {
    if (textObject) textObject->show();
}

void RPuzzleText::hide() {
    if (textObject) textObject->hide();
}

QXScriptableObject* RPuzzleText::create() {
    int32_t v[7];
    // v[0] is the id, v[1] to v[4] the rectangle, v[5] z and v[6] the hide mark.
    for (int32_t& n : v) n = std::atoi(nextArg());
    return new RPuzzleText(v[0], QXRect{v[1], v[2], v[3], v[4]}, v[5], v[6]);
}

namespace {

QXSR puzzleTextClass("RPuzzleText", RPuzzleText::create);

}  // namespace
