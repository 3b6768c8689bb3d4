/*
 * Gives each script-made clue picture an id and a fixed place, and creates its animation only when
 * setPicture supplies a resource; until then show and hide do nothing.
 */
#include "puzzle/rpuzzlegraphic.h"

#include <cstdlib>

#include "framework/media/qxtwindow.h"
#include "objects/ranimation.h"

QXList<RPuzzleGraphic> RPuzzleGraphic::all;

RPuzzleGraphic::RPuzzleGraphic(int32_t number, int32_t x, int32_t y, int32_t z, int32_t hide)
    : QXTrinket(gameWindow, 2), id(number), pictureX(x), pictureY(y), pictureZ(z), hideOnSolve(hide) {
    all.addFromHead(this);
}

RPuzzleGraphic::~RPuzzleGraphic() {
    all.remove(this);
    delete picture;
    picture = nullptr;
}

RPuzzleGraphic* RPuzzleGraphic::find(int32_t number) {
    // The constructor adds at the head, so of two objects with the same id the newer is found.
    for (auto* e = all.head; e; e = e->next)
        if (e->item->id == number) return e->item;
    return nullptr;
}

void RPuzzleGraphic::setPicture(int16_t resId) {
    delete picture;
    picture = nullptr;
    resourceId = resId;
    picture = new RAnimation(resId, pictureX, pictureY);
    picture->clickable = 0;
    picture->setZ(pictureZ);
    picture->setMovable(0);
    picture->show();
}

void RPuzzleGraphic::show() {
    if (picture) picture->show();
}

void RPuzzleGraphic::hide() {
    if (picture) picture->hide();
}

QXScriptableObject* RPuzzleGraphic::create() {
    int32_t v[5];
    // Words are consumed in the constructor's parameter order; atoi turns a word that isn't a
    // number into 0.
    for (int32_t& n : v) n = std::atoi(nextArg());
    return new RPuzzleGraphic(v[0], v[1], v[2], v[3], v[4]);
}

namespace {

QXSR puzzleGraphicClass("RPuzzleGraphic", RPuzzleGraphic::create);

}  // namespace
