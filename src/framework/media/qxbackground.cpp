// Background handlers and stamp records.
#include "framework/media/qxbackground.h"

#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"

// Paints the backdrop of a window's dirty area, either in plain white or from an 8-bit picture
// held at the same coordinates. The picture version can also undo drawing: stamp pushes a copy of
// the pixels under a rectangle, and unstamp pops the latest copy and writes it back, so undoing
// runs in reverse order of stamping. Apart from the white fill, the base handler's operations do
// nothing.
QXTBackground::~QXTBackground() {
    delete mouseDownLink;
    delete mouseUpLink;
    delete mouseMoveLink;
    delete doubleClickLink;
}

void QXTBackground::loadFromResource(QXRes*) {}
void QXTBackground::loadFromStream(QXIStream*) {}
QXCanvas* QXTBackground::canvas() { return nullptr; }
void QXTBackground::stamp(const QXRect&) {}
void QXTBackground::unstamp() {}
void QXTBackground::setPalette(const QXColor*) {}

int32_t QXTBackground::redraw(QXCanvas* target, const QXRegion& area, QXRect&) {
    if (!target) return 0;
    const QXColor white(0xFFFF, 0xFFFF, 0xFFFF, -1);
    target->fillColor = white;
    target->frameColor = white;
    target->fillOn = 1;
    target->frameOn = 1;
    target->paintRegion(area);
    return 0;
}

// ---- StampCanvas -----------------------------------------------------------

StampCanvas::StampCanvas(const QXRect& area, QXCanvas* source) : x(area.left), y(area.top) {
    if (!source || area.isEmpty() || !area.hasArea()) return;
    const int32_t w = area.width();
    const int32_t h = area.height();
    saved = new QXMemCanvas(w, h, 8);
    QXColor table[kPaletteSize];
    // getPalette fills in only the colour components, so the index is preset to -1, which marks a
    // direct RGB colour.
    for (auto& c : table) c = QXColor(0, 0, 0, -1);
    source->getPalette(table);
    saved->setPalette(table);
    saved->copyBits(source, x, y, w, h, 0, 0);
}

StampCanvas::~StampCanvas() { delete saved; }

void StampCanvas::restore(QXCanvas* target) {
    if (!target || !saved) return;
    target->copyBits(saved, 0, 0, saved->width(), saved->height(), x, y);
}

// ---- AOBackground ----------------------------------------------------------

AOBackground::AOBackground(int32_t width, int32_t height) : picture(new QXMemCanvas(width, height, 8)) {}

AOBackground::~AOBackground() {
    delete picture;
    stamps.clear(true);
}

void AOBackground::loadFromResource(QXRes* res) { drawAnimImageFromRes(picture, res); }
void AOBackground::loadFromStream(QXIStream* stream) { drawAnimImageFromStream(picture, stream); }
QXCanvas* AOBackground::canvas() { return picture; }

void AOBackground::stamp(const QXRect& r) {
    QXRect area = r;
    // Clipped to the picture: on one 640 wide, a stamp from 600 to 700 saves 600 to 640. An area
    // entirely outside still pushes a record, which keeps stamp and unstamp calls paired.
    area &= QXRect{0, 0, picture->width(), picture->height()};
    stamps.prepend(new StampCanvas(area, picture));
}

void AOBackground::unstamp() {
    // A surplus unstamp is ignored.
    if (stamps.count == 0) return;
    StampCanvas* top = stamps.head->item;
    top->restore(picture);
    stamps.remove(top);
    delete top;
}

int32_t AOBackground::redraw(QXCanvas* target, const QXRegion& area, QXRect& changed) {
    // Used here to hold the bounds for the copy; the 0 returned tells the caller that it names no
    // further area.
    changed = area.bounds();
    if (target && !changed.isEmpty())
        target->copyBits(picture, changed.left, changed.top, changed.width(), changed.height(), changed.left,
                         changed.top, kRopSrcCopy, &area);
    return 0;
}

void AOBackground::setPalette(const QXColor colors[kPaletteSize]) { picture->setPalette(colors); }
