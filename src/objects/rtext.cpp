/*
 * Keeps a caption, its font and its screen rectangle in step and draws the text from them. A
 * change of caption or font ends in layout(), which measures the caption and moves rect; draw()
 * then needs just rect, the cached ascent and the font. One font object is owned through font_,
 * and the two typed pointers are views of that same object, so a font has to be replaced through
 * makeTrueType() or setFont(). Scripts create the text through makeText() and change it through
 * the members registered at the end.
 */
#include "objects/rtext.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/core/qxdll16.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxnfnt.h"
#include "framework/media/qxtwindow.h"
#include "objects/objtext.h"
#include "runtime/alerts.h"
#include "runtime/cursorkeeper.h"
#include "runtime/helpers.h"

namespace {

const char* const kDefaultFace = "Arial";

QXColor paletteColour(int32_t index) { return QXColor(0, 0, 0, index); }

}  // namespace

// The anchor box has no width here, so centring puts the middle of the text on x: with x 100 and a
// caption 40 wide, layout() gives a left edge of (100 + 100 - 40) / 2 = 80.
RText::RText(int32_t x, int32_t y, int32_t colourIndex, int32_t size, const char* caption, int32_t style,
             int32_t centring, QXTrinketWindow* w)
    : QXTrinket(w, 2), size_(size), style_(style), colour_(paletteColour(colourIndex)), anchor_{x, y, x, y},
      centring_(centring) {
    movable = 0;
    storeCaption(caption);
    makeTrueType(kDefaultFace, nullptr, size + 4);
    fontKind_ = 0;
    ascent_ = measuringFont() ? measuringFont()->ascent() : 0;
    layout();
}

RText::RText(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colourIndex, int32_t size, const char* caption,
             int32_t style, int32_t fontKind, const char* face, int32_t centring, QXTrinketWindow* w)
    : QXTrinket(w, 2), size_(size), style_(style), colour_(paletteColour(colourIndex)), anchor_{x1, y1, x2, y2},
      centring_(centring) {
    if (face && std::strcmp(face, "0") != 0) storeFace(face);
    storeCaption(caption);
    makeTrueType(kDefaultFace, nullptr, size);
    fontKind_ = fontKind;
    if (face_[0]) {
        // setFont() writes the name into face_, so it gets a copy rather than a pointer into the
        // field it is overwriting.
        const std::string chosen = face_;
        setFont(chosen.c_str(), 0, nullptr, 0);
    }
    if (ttFont_ && font_ == ttFont_) ttFont_->setStyle(style);
    ascent_ = measuringFont() ? measuringFont()->ascent() : 0;
    layout();
    movable = 0;
}

RText::~RText() {
    delete font_;
    font_ = nullptr;
    // The shared canvas could still point at the font just deleted, so it goes back to its default
    // font.
    if (window && window->offscreen) window->offscreen->font = window->offscreen->defaultFont;
}

// Strips one enclosing pair of quotes, the form in which toText() writes the caption. A lone quote
// is kept, as the size test needs two characters, and null becomes an empty caption.
void RText::storeCaption(const char* text) {
    std::string t = text ? text : "";
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    caption_ = t;
}

void RText::storeFace(const char* face) {
    // Longer names are cut to the field.
    copyBounded(face_, kFaceSize, face ? face : "");
}

// Replaces the owned font and resets both typed views. It leaves fontKind_, ascent_ and rect
// alone, so the caller has to set the kind, refresh the ascent and call layout().
void RText::makeTrueType(const char* face, const char* file, int32_t size) {
    delete font_;
    const char* folder = fontsFolder();
    auto* f = new QXTTFont(face, file, folder, folder);
    f->setSize(size);
    f->setStyle(style_);
    font_ = ttFont_ = f;
    bitmapFont_ = nullptr;
}

// Falls back to the canvas's default font, the same one draw() would use, so that measuring and
// drawing agree. Null without a font and a canvas; callers test for it.
QXFont* RText::measuringFont() {
    if (font_) return font_;
    return window && window->offscreen ? static_cast<QXFont*>(window->offscreen->defaultFont) : nullptr;
}

void RText::setFont(const char* face, int32_t kind, const char* file, int16_t id) {
    if (kind != 0 && kind != 1) {
        reportScriptError("RText: font kind %d is not supported", kind);
        return;
    }
    fontKind_ = kind;
    // The typed pointers are cleared along with font_ because one of them refers to the object
    // being deleted. The kind was checked before this point, so a refused kind costs nothing.
    delete font_;
    font_ = nullptr;
    ttFont_ = nullptr;
    bitmapFont_ = nullptr;
    if (kind == 0) {
        storeFace(face);
        makeTrueType(face_, file && *file ? file : nullptr, size_);
    } else {
        char path[256];
        std::snprintf(path, sizeof path, "%s\\font.dll", fontsFolder());
        // The stream ends with this block, so the font has to take what it needs from it while
        // being constructed.
        QXIStreamDLL16 stream(static_cast<uint16_t>(id), "NFNT", path, QXIStream::kWhole);
        auto* f = new QXNFNTFont(&stream);
        font_ = bitmapFont_ = f;
    }
    QXFont* m = measuringFont();
    // draw() places the baseline with this cached value, so it must be renewed with each font
    // change or the text would sit too high or too low.
    ascent_ = m ? m->ascent() : 0;
    layout();
}

QXFont* RText::getFont() {
    if (fontKind_ == 0) return ttFont_;
    if (fontKind_ == 1) return bitmapFont_;
    return nullptr;
}

void RText::setCaption(const char* caption) {
    storeCaption(caption);
    invalidate();
    layout();
}

// Only the anchor's top and horizontal edges matter; the height comes from the font. Centred on
// 100 to 300, a caption 60 wide starts at (100 + 300 - 60) / 2 = 170 and ends at 230. One wider
// than the box sticks out on both sides. Without a font the rectangle has no size.
void RText::layout() {
    QXFont* f = measuringFont();
    const int32_t w = f ? f->textWidth(caption_.c_str()) : 0;
    const int32_t h = f ? f->ascent() + f->descent() + f->leading() : 0;
    const int32_t left = centring_ ? (anchor_.left + anchor_.right - w) / 2 : anchor_.left;
    // This runs while rect still holds the old area, so that the previous text is repainted too;
    // markDirty() follows once the new area is known. The hover test comes last because the text
    // may have moved under or away from the cursor.
    invalidate();
    rect = QXRect{left, anchor_.top, left + w, anchor_.top + h};
    markDirty();
    recheckHover();
}

void RText::draw() {
    if (!window || !window->offscreen) return;
    QXMemCanvas* c = window->offscreen;
    QXFont* previous = c->font;
    c->font = font_ ? font_ : static_cast<QXFont*>(c->defaultFont);
    c->textColor = colour_;
    // The vertical position passed is the baseline, not the top: with rect.top 50 and an ascent of
    // 12 it is 62. The canvas is shared, so its previous font is put back afterwards.
    c->drawText(rect.left, rect.top + ascent_, caption_.c_str());
    c->font = previous;
}

void RText::setDragCursor() {
    if (gCursorKeeper && window && window->canvas) window->canvas->setCursor(gCursorKeeper->getCursor(dragCursor_));
}

void RText::setHoverCursor() {
    if (gCursorKeeper && window && window->canvas) window->canvas->setCursor(gCursorKeeper->getCursor(hoverCursor_));
}

// The words follow the order in which makeText() reads them, so a change to one needs the same
// change in the other. The caller's buffer must hold kGetBufferSize bytes; longer output is cut
// there.
void RText::toText(char* buffer) {
    QXFont* f = font_;
    std::snprintf(buffer, kGetBufferSize, "%d %d %d %d %d %d \"%s\" %d %d \"%s\" %d", rect.left, rect.top,
                  rect.left + (anchor_.right - anchor_.left), rect.top + (anchor_.bottom - anchor_.top),
                  colour_.index, f ? f->size() : 0, caption_.c_str(), f ? f->style() : 0, fontKind_, face_,
                  centring_);
}

void RText::setCaptionText(std::intptr_t text) { setCaption(objtext::text(text)); }
void RText::getCaptionText(std::intptr_t buffer) { objtext::put(buffer, caption_.c_str()); }

void RText::scriptSetFont() {
    // The script's order is face, file, kind, id, unlike setFont()'s parameters. Separate
    // statements fix the reading order, which C++ does not promise for the arguments of one call.
    const std::string face = nextArg();
    const std::string file = nextArg();
    const int32_t kind = objtext::nextNumber();
    const int32_t id = objtext::nextNumber();
    setFont(face.c_str(), kind, file.c_str(), static_cast<int16_t>(id));
    markDirty();
}

void RText::scriptShow() {
    setZ(999);
    show();
}

void RText::declareMembers() {
    const QXLinkToObj<RText> setCap(this, &RText::setCaptionText);
    const QXLinkToObj<RText> getCap(this, &RText::getCaptionText);
    addDataProperty("caption", &setCap, &getCap);
    const QXLinkToObj<RText> font(this, &RText::scriptSetFont);
    addMethodProperty("setFont", &font);
    const QXLinkToObj<RText> showIt(this, &RText::scriptShow);
    addMethodProperty("show", &showIt);
}

namespace {

QXScriptableObject* makeText() {
    const int32_t x1 = objtext::nextNumber();
    const int32_t y1 = objtext::nextNumber();
    const int32_t x2 = objtext::nextNumber();
    const int32_t y2 = objtext::nextNumber();
    const int32_t colour = objtext::nextNumber();
    const int32_t size = objtext::nextNumber();
    const std::string caption = QXScriptableObject::nextArg();
    const int32_t style = objtext::nextNumber();
    const int32_t kind = objtext::nextNumber();
    const std::string face = QXScriptableObject::nextArg();
    const int32_t centring = objtext::nextNumber();
    // Tested after all eleven words are taken, so the argument sequence is used up even when no
    // text can be made.
    if (!gameWindow) return nullptr;
    return new RText(x1, y1, x2, y2, colour, size, caption.c_str(), style, kind, face.c_str(), centring, gameWindow);
}

QXSR textClass("RText", makeText);

}  // namespace
