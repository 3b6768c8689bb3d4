// Canvases, palettes and the drawing lock.
#include "framework/media/qxcanvas.h"

#include <cstring>

#include "framework/media/qxfont.h"
#include "framework/media/qxwindow.h"
#include "platform/gfx_window.h"
#include "platform/region.h"
#include "platform/win.h"

namespace gfx = platform::gfx;

// Gives drawing code one canvas interface over two targets: a memory bitmap with its own colour
// table, and a window with a palette. Colours are resolved for the target by colorRef. Drawing is
// bracketed by beginDraw and endDraw, which may nest on one canvas while the shared
// currentDrawCanvas keeps other canvases from taking the lock. The outermost pair installs and
// removes the clip and, for a window, the palette as well. Setting a palette leaves the static
// entries at the system colours.
QXCanvas* currentDrawCanvas = nullptr;

const char* const QXWndCanvas::classTag = "QXWndCanvas";
const char* const QXMemCanvas::classTag = "QXMemCanvas";

namespace {

// A palette component that came out exactly black or white is moved one
// step inwards so that entries 0 and 255 stay the only pure black and white.
void substituteExtremes(uint8_t& r, uint8_t& g, uint8_t& b) {
    // Only a colour with all three components at the extreme is moved: (0, 0, 5) stays, while
    // (255, 255, 255) becomes (254, 254, 254).
    if (r == 0 && g == 0 && b == 0) r = g = b = 1;
    else if (r == 255 && g == 255 && b == 255) r = g = b = 254;
}

}  // namespace

void systemColors(QXColor out[kPaletteSize]) {
    // Entries that are not static stay black with index 0; the static ones get index -1, a direct
    // RGB colour.
    for (int i = 0; i < kPaletteSize; ++i) out[i] = QXColor(0, 0, 0, 0);
    // The emulated screen is an 8-bit one: the static colours come from the
    // display palette.
    gfx::Rgb display[256];
    gfx::displayColors(display);
    for (int i = 0; i < kPaletteSize; ++i) {
        if (!isStaticEntry(i)) continue;
        out[i] = QXColor(QXColor::fromByte(display[i].r), QXColor::fromByte(display[i].g),
                         QXColor::fromByte(display[i].b), -1);
    }
}

// Index -1 means use the RGB components, 0 and up a palette entry, and anything lower no colour at
// all. Palette entries are turned into RGB for memory canvases and for canvases deeper than 8 bits
// that have a palette; otherwise the palette reference itself is returned.
uint32_t colorRef(const QXCanvas* canvas, const QXColor& color) {
    uint32_t v;
    if (color.index == -1)
        v = gfx::paletteRGB(QXColor::toByte(color.red), QXColor::toByte(color.green), QXColor::toByte(color.blue));
    else if (color.index >= 0)
        v = gfx::paletteIndex(uint16_t(color.index & 0xFFFF));
    else
        return gfx::kInvalidColor;
    if (color.index >= 0 && canvas) {
        // Compares the addresses of the class tags, not their text; a match is what makes the cast
        // below valid.
        if (canvas->kindTag() == QXMemCanvas::classTag) {
            const auto* mem = static_cast<const QXMemCanvas*>(canvas);
            const int i = color.index & 0xFF;
            // The table holds blue, green, red per entry: entry 2 has blue at byte 6, green at 7
            // and red at 8.
            v = gfx::paletteRGB(mem->colorTable[3 * i + 2], mem->colorTable[3 * i + 1], mem->colorTable[3 * i]);
        } else if (canvas->depth > 8 && canvas->palette) {
            const gfx::PaletteEntry& e = canvas->palette->entries[color.index & 0xFF];
            v = gfx::paletteRGB(e.red, e.green, e.blue);
        }
    }
    return v;
}

// ---------------------------------------------------------------- QXCanvas

QXCanvas::QXCanvas() {
    defaultFont = new QXSysFont();
    font = defaultFont;
}

QXCanvas::~QXCanvas() {
    // A canvas destroyed in the middle of drawing would otherwise leave a dangling lock that shuts
    // out the others.
    if (currentDrawCanvas == this) currentDrawCanvas = nullptr;
    // Only the default font is owned; font may point to another one by now and is left alone.
    delete defaultFont;
}

// A null handle removes the clip, so drawing is unrestricted. An empty region is different: it
// installs a clip of no rectangles.
void QXCanvas::selectHandle(platform::Region* handle) {
    if (!dc) return;
    if (!handle) {
        gfx::removeClip(dc);
        return;
    }
    std::vector<gfx::IRect> rects;
    rects.reserve(handle->rectCount());
    for (const platform::RegionRect& r : *handle) rects.push_back(gfx::IRect{r.left, r.top, r.right, r.bottom});
    gfx::setClipRects(dc, rects.data(), int(rects.size()));
}

void QXCanvas::selectRegion(const QXRegion* region) { selectHandle(region ? region->handle : nullptr); }

void QXCanvas::selectClip() { selectRegion(&clip); }

// True only for the outermost begin, which tells the caller to set up the context. Two nested
// begins give true then false, and their ends give false then true. While another canvas holds the
// lock nothing is counted, and the matching releaseDrawLock is turned away in the same way.
bool QXCanvas::takeDrawLock() {
    if (currentDrawCanvas && currentDrawCanvas != this) return false;
    const bool outermost = drawDepth == 0;
    if (outermost) currentDrawCanvas = this;
    ++drawDepth;
    return outermost;
}

bool QXCanvas::releaseDrawLock() {
    if (currentDrawCanvas != this) return false;
    if (--drawDepth > 0) return false;
    drawDepth = 0;
    currentDrawCanvas = nullptr;
    return true;
}

void QXCanvas::removeClip() {
    if (dc) gfx::removeClip(dc);
}

// ---------------------------------------------------------------- QXMemCanvas

QXMemCanvas::QXMemCanvas(int32_t w, int32_t h, int32_t d) {
    depth = d;
    bmWidth = w;
    bmHeight = h;
    // Whole 32-bit words per row (the same as width rounded up to 4 for
    // 8 bits, and never short of a row's bits for 1 or 4 bits).
    rowBytes = gfx::surfacePitch(w, d);
    palette = nullptr;
    QXColor sys[kPaletteSize];
    systemColors(sys);
    for (int i = 0; i < kPaletteSize; ++i) {
        colorTable[3 * i] = QXColor::toByte(sys[i].blue);
        colorTable[3 * i + 1] = QXColor::toByte(sys[i].green);
        colorTable[3 * i + 2] = QXColor::toByte(sys[i].red);
    }
    surface = new gfx::Surface(w, h, d);
    if (surface->width != w || surface->height != h || surface->depth != d || surface->pitch != rowBytes) {
        // Outside what the surfaces hold: an empty canvas that draws nothing.
        delete surface;
        surface = new gfx::Surface(0, 0, 8);
        // Zero sizes keep the canvas in step with its empty surface and make the background fill
        // at the end of this constructor an empty rectangle.
        bmWidth = bmHeight = rowBytes = 0;
    }
    for (int i = 0; i < kPaletteSize; ++i)
        surface->colors[i] = gfx::Rgb{colorTable[3 * i + 2], colorTable[3 * i + 1], colorTable[3 * i]};
    pixels = surface->data.empty() ? nullptr : surface->pixels();
    dc = gfx::DrawContext::forSurface(surface);
    // Needs the context created just above. The qualified name shows that virtual dispatch does
    // not reach a derived class during construction.
    QXMemCanvas::setBackground(backColor);
}

QXMemCanvas::~QXMemCanvas() {
    // The context draws on the surface, so it has to go before the surface does.
    gfx::deleteContext(dc);
    dc = nullptr;
    delete surface;
    surface = nullptr;
    pixels = nullptr;
}

void QXMemCanvas::getPalette(QXColor out[kPaletteSize]) {
    for (int i = 0; i < kPaletteSize; ++i) {
        out[i].red = QXColor::fromByte(colorTable[3 * i + 2]);
        out[i].green = QXColor::fromByte(colorTable[3 * i + 1]);
        out[i].blue = QXColor::fromByte(colorTable[3 * i]);
    }
}

void QXMemCanvas::setPalette(const QXColor in[kPaletteSize]) {
    // Only the scene entries are taken from the input; the others keep the system colours set by
    // the constructor.
    for (int i = kFirstSceneEntry; i <= kLastSceneEntry; ++i) {
        uint8_t r = QXColor::toByte(in[i].red), g = QXColor::toByte(in[i].green), b = QXColor::toByte(in[i].blue);
        substituteExtremes(r, g, b);
        colorTable[3 * i] = b;
        colorTable[3 * i + 1] = g;
        colorTable[3 * i + 2] = r;
    }
    // colorTable changes at every depth, but only an 8-bit surface receives the new colours.
    if (depth == 8 && surface)
        for (int i = 0; i < kPaletteSize; ++i)
            surface->colors[i] = gfx::Rgb{colorTable[3 * i + 2], colorTable[3 * i + 1], colorTable[3 * i]};
}

void QXMemCanvas::setBackground(const QXColor& color) {
    backColor = color;
    // Index -2 records the background without painting it.
    if (color.index == -2) return;
    // The clip is lifted so that the fill covers the whole bitmap, and is put back afterwards.
    removeClip();
    gfx::fillRect(dc, gfx::IRect{0, 0, bmWidth, bmHeight}, colorRef(this, backColor));
    selectClip();
}

void QXMemCanvas::beginDraw() {
    if (takeDrawLock()) selectClip();
}

void QXMemCanvas::endDraw() {
    if (releaseDrawLock()) removeClip();
}

// ---------------------------------------------------------------- QXWndCanvas

QXWndCanvas::QXWndCanvas(QXWindow* w) {
    window = w;
    cursor = nullptr;
    QXColor sys[kPaletteSize];
    systemColors(sys);
    gfx::PaletteEntry entries[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) {
        entries[i] = gfx::PaletteEntry{QXColor::toByte(sys[i].red), QXColor::toByte(sys[i].green),
                                       QXColor::toByte(sys[i].blue), 0};
        // Scene entries carry the reserved flag here and again in setPalette; static entries keep
        // flag 0.
        if (!isStaticEntry(i)) entries[i].flags = gfx::kPaletteReserved;
    }
    palette = gfx::createPalette(entries, kPaletteSize);
    dc = window ? gfx::windowContext(window->hwnd) : nullptr;
    // Bits per pixel times planes: 8 by 1 gives 8, 32 by 1 gives 32. Above 8, colorRef looks
    // palette entries up as RGB.
    depth = platform::screenBitsPerPixel() * platform::screenPlanes();
}

QXWndCanvas::~QXWndCanvas() {
    // Deselected before deletion, so that the context does not keep a pointer to a deleted
    // palette.
    if (dc && dc->palette == palette) gfx::selectPalette(dc, nullptr);
    gfx::deletePalette(palette);
    palette = nullptr;
    if (dc) gfx::releaseWindowContext(window ? window->hwnd : nullptr, dc);
    dc = nullptr;
}

int32_t QXWndCanvas::height() const {
    // A client rectangle starts at 0, 0, so its bottom is the height and, below, its right is the
    // width. Without a window both are 0.
    return window && window->hwnd ? platform::clientRect(window->hwnd).bottom : 0;
}

int32_t QXWndCanvas::width() const {
    return window && window->hwnd ? platform::clientRect(window->hwnd).right : 0;
}

void QXWndCanvas::getPalette(QXColor out[kPaletteSize]) {
    gfx::PaletteEntry e[kPaletteSize];
    const int n = gfx::getPaletteEntries(palette, 0, kPaletteSize, e);
    // Only the entries actually read are written to out, and their index fields stay as the caller
    // set them.
    for (int i = 0; i < n; ++i) {
        out[i].red = QXColor::fromByte(e[i].red);
        out[i].green = QXColor::fromByte(e[i].green);
        out[i].blue = QXColor::fromByte(e[i].blue);
    }
}

void QXWndCanvas::setPalette(const QXColor in[kPaletteSize]) {
    QXColor sys[kPaletteSize];
    systemColors(sys);
    gfx::PaletteEntry e[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) {
        // The caller's colours for static entries are ignored; the current display colours are
        // written instead.
        if (isStaticEntry(i)) {
            e[i] = gfx::PaletteEntry{QXColor::toByte(sys[i].red), QXColor::toByte(sys[i].green),
                                     QXColor::toByte(sys[i].blue), 0};
            continue;
        }
        uint8_t r = QXColor::toByte(in[i].red), g = QXColor::toByte(in[i].green), b = QXColor::toByte(in[i].blue);
        substituteExtremes(r, g, b);
        e[i] = gfx::PaletteEntry{r, g, b, gfx::kPaletteReserved};
    }
    gfx::setPaletteEntries(palette, 0, kPaletteSize, e);
    realizeWindowPalette();
}

// Selects the palette just long enough to realize it and then restores the earlier selection, so
// it can be called inside or outside a draw.
void QXWndCanvas::realizeWindowPalette() {
    if (!palette || !dc) return;
    gfx::Palette* old = gfx::selectPalette(dc, palette);
    gfx::realizePalette(dc);
    gfx::selectPalette(dc, old);
}

void QXWndCanvas::unrealizeWindowPalette() {
    if (palette) gfx::unrealizePalette(palette);
}

void QXWndCanvas::selectClip() {
    if (!dc) return;
    if (window && window->minimized()) {
        // No rectangles means that nothing is drawn while minimized, whereas a null region would
        // lift the clip altogether.
        gfx::setClipRects(dc, nullptr, 0);
        return;
    }
    selectRegion(&clip);
}

void QXWndCanvas::setBackground(const QXColor& color) {
    backColor = color;
    if (color.index == -2) return;
    removeClip();
    if (window && window->hwnd) {
        // Unlike the memory canvas, nothing is filled here: the whole window is invalidated with
        // erasing, and the update makes it repaint at once.
        platform::invalidateRect(window->hwnd, nullptr, true);
        platform::updateWindow(window->hwnd);
    }
    selectClip();
}

void QXWndCanvas::beginDraw() {
    if (!takeDrawLock()) return;
    selectClip();
    // Saved by the outermost begin only. A nested one would save this canvas's own palette, and
    // endDraw could no longer restore the earlier one.
    savedPalette = dc ? gfx::selectPalette(dc, palette) : nullptr;
}

void QXWndCanvas::endDraw() {
    if (!releaseDrawLock()) return;
    removeClip();
    if (dc) gfx::selectPalette(dc, savedPalette);
}

void QXWndCanvas::setCursor(QXCursor* c) {
    if (c == cursor) return;
    cursor = c;
    // The cursor is always remembered, but shown only when no window is active or the active
    // window uses this canvas.
    if (!activeWindow || activeWindow->canvas == this) showCanvasCursor(c);
}
