// Update regions, painting and the visible parts of windows.
#include "platform/wm_internal.h"

namespace platform {

namespace {

bool clipsChildren(const WindowObj* w) { return (w->style & kStyleClipChildren) != 0; }

// Adds the area (client coordinates of w) to w's update region and, where
// the window does not clip its children (or asked for all children), to the
// children it covers.
void invalidateTree(WindowObj* w, const RectList& area, bool erase, bool allChildren, bool noChildren) {
    Rect client = clientRect(w);
    RectList a = area;
    // Clipping to the client area also ends the recursion: a child the area does not touch is left
    // with an empty list and returns without being marked for erasing.
    a.intersect(client);
    if (a.empty()) return;
    w->update.add(a);
    // Only ever set here, so a later invalidation without erase does not cancel an erase already
    // pending.
    if (erase) w->erasePending = true;
    if (noChildren || (!allChildren && clipsChildren(w))) return;
    for (WindowObj* c : w->children) {
        if (!(c->style & kStyleVisible)) continue;
        RectList ca = a;
        Rect in = ncInsetsOf(c);
        // Moves from the parent's client coordinates to the child's. For a child at (20, 30) with
        // insets 3 left and 22 top the shift is (-23, -52), so parent point (25, 60) becomes (2,
        // 8).
        ca.offset(-(c->rect.left + in.left), -(c->rect.top + in.top));
        invalidateTree(c, ca, erase, allChildren, false);
    }
}

// A null rect validates everything. Children are touched only when allChildren is set, unlike
// invalidateTree, which also reaches them through a window that does not clip its children.
void validateTree(WindowObj* w, const Rect* rect, bool allChildren) {
    if (rect)
        w->update.subtract(*rect);
    else
        w->update.clear();
    // With nothing left to paint, a pending erase has no area to work on.
    if (w->update.empty()) w->erasePending = false;
    if (!allChildren) return;
    for (WindowObj* c : w->children) {
        if (rect) {
            Rect in = ncInsetsOf(c);
            Rect r = offsetRect(*rect, -(c->rect.left + in.left), -(c->rect.top + in.top));
            validateTree(c, &r, true);
        } else {
            validateTree(c, nullptr, true);
        }
    }
}

// Sends the erase message ahead of painting. The update region is kept, so the paint message still
// follows later, and default erasing reads that region because the painting list is empty outside
// beginPaint.
void eraseNow(WindowObj* w) {
    if (!w->erasePending || !visibleChain(w)) return;
    // Cleared first, so that an invalidation made by the handler can set it again.
    w->erasePending = false;
    DrawContextProvider* p = wm().provider;
    DrawContext dc = p ? p->beginWindowPaint(w, w->update.rects()) : nullptr;
    sendMessage(w, kMsgEraseBackground, reinterpret_cast<WParam>(dc), 0);
    if (p && liveWindow(w)) p->endWindowPaint(w, dc);
}

// Works on one window in the order frame, then erase or paint, then children. Each message may run
// code that destroys the window, hence the repeated liveWindow checks.
void updateTree(WindowObj* w, bool children, bool eraseOnly) {
    if (!liveWindow(w) || !visibleChain(w)) return;
    if (w->ncDirty) {
        w->ncDirty = false;
        sendMessage(w, kMsgNcPaint, 1, 0);
        if (!liveWindow(w)) return;
    }
    if (eraseOnly)
        eraseNow(w);
    else if (!w->update.empty() || w->internalPaint)
        sendMessage(w, kMsgPaint, 0, 0);
    if (!children || !liveWindow(w)) return;
    // The children are copied because handlers may create, destroy or reorder them during the
    // loop. The list runs from the top of the z order down, so the reversed copy updates the
    // lowest child first.
    std::vector<WindowObj*> kids(w->children.rbegin(), w->children.rend());
    for (WindowObj* c : kids)
        if (liveWindow(c)) updateTree(c, true, eraseOnly);
}

}  // namespace

bool invalidateRect(Window window, const Rect* rect, bool erase) {
    WindowObj* w = liveWindow(window);
    if (!w || w->remote) return false;
    RectList area(rect ? *rect : clientRect(w));
    invalidateTree(w, area, erase, false, false);
    return true;
}

bool validateRect(Window window, const Rect* rect) {
    WindowObj* w = liveWindow(window);
    if (!w || w->remote) return false;
    // Children keep their own update regions.
    validateTree(w, rect, false);
    return true;
}

bool updateWindow(Window window) {
    WindowObj* w = liveWindow(window);
    if (!w || w->remote) return false;
    updateTree(w, false, false);
    return true;
}

bool getUpdateRect(Window window, Rect* out, bool erase) {
    WindowObj* w = liveWindow(window);
    if (!w || w->update.empty()) {
        if (out) *out = Rect{};
        return false;
    }
    // The bounds are taken before erasing, as the erase handler may change the region or destroy
    // the window.
    if (out) *out = w->update.bounds();
    if (erase) eraseNow(w);
    return true;
}

std::vector<Rect> updateRects(Window window) {
    WindowObj* w = liveWindow(window);
    return w ? w->update.rects() : std::vector<Rect>{};
}

// The pointer refers to the window's own state: it follows later changes and must not be used once
// the window is destroyed.
const Region* updateRegion(Window window) {
    WindowObj* w = liveWindow(window);
    return w ? &w->update.region() : nullptr;
}

bool updateNeedsErase(Window window) {
    WindowObj* w = liveWindow(window);
    return w && w->erasePending;
}

// The steps run in a fixed order: invalidate, validate, then update. The frame and internal paint
// flags count only together with kRedrawInvalidate, and the two clearing flags only with
// kRedrawValidate.
bool redrawWindow(Window window, const Rect* rect, uint32_t flags) {
    WindowObj* w = liveWindow(window);
    if (!w || w->remote) return false;
    const bool all = (flags & kRedrawAllChildren) != 0;
    const bool none = (flags & kRedrawNoChildren) != 0;
    if (flags & kRedrawInvalidate) {
        RectList area(rect ? *rect : clientRect(w));
        invalidateTree(w, area, (flags & kRedrawErase) != 0, all, none);
        if (flags & kRedrawInternalPaint) w->internalPaint = true;
        if (flags & kRedrawFrame) w->ncDirty = true;
    }
    if (flags & kRedrawValidate) {
        validateTree(w, rect, all);
        if (flags & kRedrawNoErase) w->erasePending = false;
        if (flags & kRedrawNoInternalPaint) w->internalPaint = false;
    }
    // Uses the same rule as invalidateTree, so the windows updated at once match those that were
    // just invalidated. kRedrawAllChildren wins over kRedrawNoChildren here.
    const bool children = all || (!none && !clipsChildren(w));
    if (flags & kRedrawUpdateNow)
        updateTree(w, children, false);
    else if (flags & kRedrawEraseNow)
        updateTree(w, children, true);
    return true;
}

bool beginPaint(Window window, PaintInfo& info) {
    info = PaintInfo{};
    WindowObj* w = liveWindow(window);
    if (!w || w->remote) return false;
    RectList area = w->update;
    // Taken over before any handler runs, so whatever is invalidated during painting forms a new
    // region and leads to another paint.
    w->update.clear();
    w->internalPaint = false;
    const bool erase = w->erasePending;
    w->erasePending = false;  // cleared before the erase message: its handler may invalidate again
    info.rects = area.rects();
    info.paint = area.bounds();
    DrawContextProvider* p = wm().provider;
    info.dc = p ? p->beginWindowPaint(w, info.rects) : nullptr;
    if (erase && visibleChain(w)) {
        // The update region is already empty here, so default erasing takes its area from this
        // copy instead.
        w->painting = area;
        LResult erased = sendMessage(w, kMsgEraseBackground, reinterpret_cast<WParam>(info.dc), 0);
        if (!liveWindow(w)) return false;
        w->painting.clear();
        // True when the handler returned 0, meaning the background was not erased and the painter
        // has to do it.
        info.erase = erased == 0;
    }
    return liveWindow(w) != nullptr;
}

// The window may have been destroyed since beginPaint; the provider is then still called for the
// context, with a null window.
void endPaint(Window window, const PaintInfo& info) {
    WindowObj* w = liveWindow(window);
    DrawContextProvider* p = wm().provider;
    if (p && info.dc) p->endWindowPaint(w, info.dc);
}

// With a null provider, paint and erase messages are still sent, but their context is null.
void setDrawContextProvider(DrawContextProvider* provider) { wm().provider = provider; }

// Returns screen coordinates, not client ones. It starts from the client area and takes away what
// covers it, climbing from the window to its top-level ancestor.
std::vector<Rect> visibleClientRects(Window window) {
    WindowObj* w = liveWindow(window);
    if (!w || w->remote || !visibleChain(w)) return {};
    RectList area(clientRectOnScreen(w));
    area.intersect(screenRect());
    // Children of the window itself.
    if (clipsChildren(w))
        for (WindowObj* c : w->children)
            if (c->style & kStyleVisible) area.subtract(windowRect(c));
    // Every ancestor's client area and the siblings above each level.
    for (WindowObj* cur = w; cur && !area.empty(); cur = (cur->style & kStyleChild) ? cur->parent : nullptr) {
        WindowObj* parent = (cur->style & kStyleChild) ? cur->parent : nullptr;
        const std::vector<WindowObj*>& sib = parent ? parent->children : wm().topLevel;
        // Top-level windows are always cut by those above them, a child only if it has
        // kStyleClipSiblings. If a sibling above covers columns 60 to 100 of a 100 wide child, the
        // style leaves 0 to 60; without it the full width stays.
        const bool clipSiblings = !parent || (cur->style & kStyleClipSiblings);
        if (clipSiblings) {
            for (WindowObj* s : sib) {
                // Siblings are stored top first, so those before the current window lie above it
                // and the rest cannot cover it.
                if (s == cur) break;
                if ((s->style & kStyleVisible) && !s->remote) area.subtract(windowRect(s));
            }
        }
        if (parent) area.intersect(clientRectOnScreen(parent));
    }
    return area.rects();
}

}  // namespace platform
