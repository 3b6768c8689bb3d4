// Window targets of the drawing code on the window manager's virtual screen.
#include "platform/gfx_window.h"

#include <algorithm>

#include "platform/backend.h"
#include "platform/win.h"

namespace platform::gfx {

namespace {

// The display palette starts black (and a backend reset may make it so
// again); its static entries are put in whenever they are not in place, so
// that entry 0 is black and 255 white as the drawing code expects.
void ensureStatics() {
    // A null display palette counts as not in place, so the static entries are written in that
    // case too.
    const platform::PaletteEntry* cur = platform::displayPalette();
    const Rgb* st = staticColors();
    bool inPlace = cur != nullptr;
    for (int i = 0; inPlace && i < 256; ++i)
        if (isStaticIndex(i)) inPlace = cur[i] == platform::PaletteEntry{st[i].r, st[i].g, st[i].b};
    if (inPlace) return;
    platform::PaletteEntry e[10];
    for (int i = 0; i < 10; ++i) e[i] = platform::PaletteEntry{st[i].r, st[i].g, st[i].b};
    platform::setDisplayPalette(0, 10, e);
    // The static table is indexed by palette position but e from 0, so i = 9 takes st[255].
    for (int i = 0; i < 10; ++i) e[i] = platform::PaletteEntry{st[246 + i].r, st[246 + i].g, st[246 + i].b};
    platform::setDisplayPalette(246, 10, e);
}

// Paints through the window's own context when it has one. Otherwise it creates one for this paint
// and lists it in temporary_, which is how endWindowPaint tells a context to delete from one to
// keep.
class PaintProvider : public DrawContextProvider {
public:
    platform::DrawContext beginWindowPaint(Window window, const std::vector<Rect>& clip) override {
        DrawContext* dc = static_cast<DrawContext*>(windowGfxData(window));
        if (!dc) {
            dc = DrawContext::forWindow(window);
            temporary_.push_back(dc);
        }
        std::vector<IRect> rects;
        rects.reserve(clip.size());
        for (const Rect& r : clip) rects.push_back(IRect{r.left, r.top, r.right, r.bottom});
        // An empty clip list passes n == 0, which clips everything away rather than lifting the
        // clip.
        setClipRects(dc, rects.data(), int(rects.size()));
        return dc;
    }
    void endWindowPaint(Window window, platform::DrawContext handle) override {
        (void)window;
        DrawContext* dc = handle;
        auto it = std::find(temporary_.begin(), temporary_.end(), dc);
        if (it != temporary_.end()) {
            temporary_.erase(it);
            deleteContext(dc);
            return;
        }
        // The window's own context outlives the paint, so only the paint clip is dropped.
        if (dc) removeClip(dc);
    }

private:
    std::vector<DrawContext*> temporary_;
};

void ensureProvider() {
    static PaintProvider provider;
    static bool installed = false;
    if (installed) return;
    installed = true;
    setDrawContextProvider(&provider);
}

void releaseOwnContext(void* data) { deleteContext(static_cast<DrawContext*>(data)); }

}  // namespace

void installPaintProvider() { ensureProvider(); }

// The context is stored in the window's gfx data together with releaseOwnContext as its cleanup,
// so later calls and beginWindowPaint find the same one.
DrawContext* windowContext(void* window) {
    ensureProvider();
    Window w = static_cast<Window>(window);
    if (!isWindow(w)) return nullptr;
    if (auto* dc = static_cast<DrawContext*>(windowGfxData(w))) return dc;
    DrawContext* dc = DrawContext::forWindow(w);
    setWindowGfxData(w, dc, &releaseOwnContext);
    return dc;
}

void releaseWindowContext(void* window, DrawContext* dc) {
    Window w = static_cast<Window>(window);
    if (dc && isWindow(w) && windowGfxData(w) == dc) {
        // The window keeps its own context for its whole life; reset its state.
        removeClip(dc);
        return;
    }
    deleteContext(dc);
}

// Returns true even when nothing of the window can be drawn; visible is then empty and bounds is
// all zero.
bool windowView(void* window, WindowView* out) {
    Window w = static_cast<Window>(window);
    if (!w || !isWindow(w)) return false;
    ScreenBuffer sb = screenBuffer();
    if (!sb.pixels) return false;
    const Rect cr = clientRectOnScreen(w);
    out->pixels = sb.pixels;
    out->pitch = sb.pitch;
    out->originX = cr.left;
    out->originY = cr.top;
    out->visible.clear();
    const IRect screen{0, 0, sb.width, sb.height};
    bool any = false;
    for (const Rect& r : visibleClientRects(w)) {
        // Clipping comes before the shift because screen is in screen coordinates, and it keeps
        // drawing inside the pixel buffer. With the client area's left edge at -20, a span of -20
        // to 60 is cut to 0 to 60 and becomes 20 to 80 in client coordinates.
        const IRect v = intersect(IRect{r.left, r.top, r.right, r.bottom}, screen);
        if (v.empty()) continue;
        const IRect c = offsetRect(v, -cr.left, -cr.top);
        out->visible.push_back(c);
        // The first rectangle seeds the bounding box, so values left in out by an earlier call
        // cannot stretch it.
        if (!any) {
            out->bounds = c;
            any = true;
        } else {
            out->bounds.left = std::min(out->bounds.left, c.left);
            out->bounds.top = std::min(out->bounds.top, c.top);
            out->bounds.right = std::max(out->bounds.right, c.right);
            out->bounds.bottom = std::max(out->bounds.bottom, c.bottom);
        }
    }
    if (!any) out->bounds = IRect{};
    return true;
}

// Shifts the rectangle by the screen position of client (0, 0): with that at (100, 50), (5,
// 5)-(15, 10) is marked as (105, 55)-(115, 60).
void windowDrawn(void* window, const IRect& clientRect) {
    Window w = static_cast<Window>(window);
    if (!w || clientRect.empty()) return;
    const Point o = clientToScreen(w, Point{0, 0});
    markScreenDirty(Rect{clientRect.left + o.x, clientRect.top + o.y, clientRect.right + o.x,
                         clientRect.bottom + o.y});
}

void displayColors(Rgb out[256]) {
    ensureStatics();
    const platform::PaletteEntry* p = platform::displayPalette();
    // Without a display palette every colour comes out black.
    for (int i = 0; i < 256; ++i) out[i] = p ? Rgb{p[i].red, p[i].green, p[i].blue} : Rgb{};
}

void setDisplaySceneColors(const Rgb in[256]) {
    ensureStatics();
    platform::PaletteEntry e[236];
    // The input is indexed by palette position, so in[10] goes to e[0] and in[245] to e[235], 236
    // entries in all.
    for (int i = 10; i <= 245; ++i) e[i - 10] = platform::PaletteEntry{in[i].r, in[i].g, in[i].b};
    platform::setDisplayPalette(10, 236, e);
}

}  // namespace platform::gfx
