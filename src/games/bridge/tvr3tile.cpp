#include "games/bridge/tvr3tile.h"

#include "framework/media/qxtwindow.h"
#include "games/bridge/tvr3container.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"

namespace {

const QXFontSpec kTileFont{1, 0, "BodoniSSK", "BodoS___", 15};
const QXFontSpec* gFontOverride = nullptr;

}  // namespace

const QXFontSpec& TVR3Tile::fontSpec() { return gFontOverride ? *gFontOverride : kTileFont; }
void TVR3Tile::setFontSpecForTesting(const QXFontSpec* spec) { gFontOverride = spec; }

TVR3Tile::TVR3Tile(int32_t x, int32_t y, int32_t z, const char* w1, const char* w2, int32_t vertical, int32_t id,
                   int32_t areaNumber)
    : QXTrinket(gameWindow, 2), id(id), areaIndex(areaNumber - 1), vertical(vertical ? 1 : 0) {
    word1 = w1 && *w1 == '-' ? w1 + 1 : (w1 ? w1 : "");
    word2 = w2 && *w2 == '-' ? w2 + 1 : (w2 ? w2 : "");
    int32_t w = 0, h = 0;
    render(w, h);
    rect = QXRect{x, y, x + w, y + h};
    setZ(z);
    setMovable(id >= 0);
    redrawMode = 1;
}

TVR3Tile::~TVR3Tile() {
    delete fallingAnim;
    delete sound;
    delete doneLink;
}

TVR3Owner* TVR3Tile::owner() const { return container ? container->scene : nullptr; }

void TVR3Tile::render(int32_t& w, int32_t& h) { w = h = 0; }
void TVR3Tile::setDragCursor() {}
void TVR3Tile::setHoverCursor() {}
void TVR3Tile::onMouseDown() {}
void TVR3Tile::onMouseUp() {}
void TVR3Tile::onMouseDrag() {}
void TVR3Tile::onDoubleClick() {}
void TVR3Tile::draw() {}
void TVR3Tile::drawInto(QXMemCanvas*, int32_t, int32_t, const QXRect&) const {}
void TVR3Tile::snapBack(const QXLink* done) { QXLink::store(doneLink, done); }
void TVR3Tile::fallAway(const QXLink* done) { QXLink::store(doneLink, done); }
void TVR3Tile::clearDoneLink() { QXLink::store(doneLink, nullptr); }
void TVR3Tile::pressed() {}
void TVR3Tile::playEffect(int16_t, const QXLink*) {}
void TVR3Tile::snapBackEnded() {}
void TVR3Tile::fallEnded() {}
void TVR3Tile::effectEnded() {}
