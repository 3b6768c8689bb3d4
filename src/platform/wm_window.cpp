// Window classes and windows: creation, z order, geometry, visibility,
// focus, capture and activation.
#include <algorithm>
#include <cctype>

#include "platform/input.h"
#include "platform/wm_internal.h"

namespace platform {

// Defined in wm_queue.cpp.
void dropQueuedFor(WindowObj* w);

namespace {

// Compares without regard to case, so "Edit" and "EDIT" are one class. The cast to unsigned char
// is needed because tolower is undefined for negative values other than EOF.
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The pointer stays valid while more classes are registered, since the list holds them by
// unique_ptr.
ClassObj* findClass(const std::string& name) {
    for (auto& c : wm().classes)
        if (sameName(c->info.name, name)) return c.get();
    return nullptr;
}

// The list is the z order, topmost window first. It is returned by reference because callers
// reorder it.
std::vector<WindowObj*>& siblingsOf(WindowObj* w) {
    return w->parent ? w->parent->children : wm().topLevel;
}

// A window without a parent counts as top-level even if setWindowStyle() later gave it the child
// style.
bool isTopLevel(const WindowObj* w) { return !(w->style & kStyleChild) || !w->parent; }

bool hasMenuBar(const WindowObj* w) {
    return w->menu && !(w->style & kStyleChild) && !(w->style & kStylePopup);
}

// Sends the size before the position. The size handler may destroy the window, hence the check
// between the two.
void sendSizeMove(WindowObj* w) {
    Rect c = clientRect(w);
    const uint32_t kind = (w->style & kStyleMinimize) ? kSizeMinimized : (w->style & kStyleMaximize) ? kSizeMaximized : kSizeRestored;
    sendMessage(w, kMsgSize, kind, pointLParam(c.width(), c.height()));
    if (!liveWindow(w)) return;
    Rect in = ncInsetsOf(w);
    sendMessage(w, kMsgMove, 0, pointLParam(w->rect.left + in.left, w->rect.top + in.top));
}

// The whole window, client and frame, must be drawn anew.
void invalidateWhole(WindowObj* w) {
    Rect c = clientRect(w);
    // The update area is kept in client coordinates, so the whole client starts at 0, 0. The frame
    // has its own mark, set just for windows that have a frame.
    w->update.add(c);
    w->erasePending = true;
    if (ncInsetsOf(w) != Rect{}) w->ncDirty = true;
    for (WindowObj* child : w->children)
        if (child->style & kStyleVisible) invalidateWhole(child);
}

// A window counts as its own descendant. Parent links are followed, owner links are not.
bool isDescendant(const WindowObj* w, const WindowObj* ancestor) {
    for (const WindowObj* p = w; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

// An icon-sized box in the bottom left corner of the parent's client area: in a 640 x 480 client
// it is 0, 448 to 32, 480.
Rect minimizedRect(WindowObj* w) {
    const int32_t size = systemMetric(kMetricIconWidth);
    Rect parentClient = w->parent ? clientRect(w->parent) : screenRect();
    return Rect{parentClient.left, parentClient.bottom - size, parentClient.left + size, parentClient.bottom};
}

}  // namespace

WmState& wm() {
    // Lives until the process ends: windows may still be destroyed by
    // objects that static destructors delete.
    static auto* state = new WmState;
    return *state;
}

// The test for a valid handle. The pointer is looked up in the set and not followed, so it may be
// asked about a window that has been freed. Code that sends a message must ask again afterwards,
// because the handler may have destroyed the window.
WindowObj* liveWindow(Window window) {
    if (!window) return nullptr;
    auto& set = wm().windows;
    return set.count(window) ? window : nullptr;
}

// The widest frame style wins; they do not add up. Caption and menu bar come on top: a thick frame
// with both gives a top inset of 4 + 19 + 19 = 42 and 4 on the other sides.
Rect ncInsets(uint32_t style, bool hasMenu) {
    int32_t b = 0;
    if (style & kStyleThickFrame)
        b = systemMetric(kMetricFrameWidth);
    else if (style & kStyleDialogFrame)
        b = systemMetric(kMetricDialogFrameWidth);
    else if (style & kStyleBorder)
        b = systemMetric(kMetricBorderWidth);
    Rect in{b, b, b, b};
    // The whole mask is compared, so a style with just part of the caption bits gets no caption.
    if ((style & kStyleCaption) == kStyleCaption) in.top += systemMetric(kMetricCaptionHeight);
    if (hasMenu) in.top += systemMetric(kMetricMenuHeight);
    return in;
}

Rect ncInsetsOf(const WindowObj* w) {
    // A minimized window has no frame, so its client area is its whole rectangle.
    if (w->style & kStyleMinimize) return Rect{};
    return ncInsets(w->style, hasMenuBar(w));
}

// Gives the client area's top left corner on the screen. A child's rectangle is relative to its
// parent's client area, so the parents' origins are added up. With a parent at 100, 100 that has a
// thick frame and caption, the parent's origin is 104, 123, and a frameless child at 10, 20 gets
// 114, 143.
Point clientOrigin(const WindowObj* w) {
    Rect in = ncInsetsOf(w);
    Point p{w->rect.left + in.left, w->rect.top + in.top};
    if (w->parent && (w->style & kStyleChild)) {
        Point o = clientOrigin(w->parent);
        p.x += o.x;
        p.y += o.y;
    }
    return p;
}

// The walk goes up through child windows and ends at the first window without the child style. A
// hidden owner therefore does not hide the windows it owns.
bool visibleChain(const WindowObj* w) {
    for (const WindowObj* p = w; p; p = (p->style & kStyleChild) ? p->parent : nullptr)
        if (!(p->style & kStyleVisible)) return false;
    return true;
}

// Passes null through, so the result of liveWindow() can be handed in directly.
WindowObj* topLevelOf(WindowObj* w) {
    while (w && (w->style & kStyleChild) && w->parent) w = w->parent;
    return w;
}

// ---------------------------------------------------------------------------
// Classes

bool registerClass(const WindowClass& windowClass) {
    // Names are compared without case here too, so a name that differs just in case is refused as
    // a duplicate.
    if (!windowClass.proc || windowClass.name.empty() || findClass(windowClass.name)) return false;
    auto c = std::make_unique<ClassObj>();
    c->info = windowClass;
    wm().classes.push_back(std::move(c));
    return true;
}

bool unregisterClass(const std::string& name) {
    auto& list = wm().classes;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (sameName((*it)->info.name, name)) {
            // Windows point straight at their class, so it must outlive the last of them.
            if ((*it)->windowCount > 0) return false;
            list.erase(it);
            return true;
        }
    }
    return false;
}

bool getClassInfo(const std::string& name, WindowClass& out) {
    ClassObj* c = findClass(name);
    if (!c) return false;
    out = c->info;
    return true;
}

std::string windowClassName(Window window) {
    WindowObj* w = liveWindow(window);
    if (!w) return {};
    // A remote window has no class object here, just the name.
    return w->remote ? w->remoteClass : w->cls->info.name;
}

// ---------------------------------------------------------------------------
// Creation and destruction

Window createWindow(uint32_t exStyle, const std::string& className, const char* text, uint32_t style,
                    int32_t x, int32_t y, int32_t width, int32_t height, Window parent, Menu menu,
                    void* createParam) {
    backend();
    ClassObj* c = findClass(className);
    if (!c) return nullptr;
    WindowObj* p = liveWindow(parent);
    // A null parent is fine for a top-level window, but a parent that was given must be a live
    // local one.
    if (parent && (!p || p->remote)) return nullptr;
    if ((style & kStyleChild) && !p) return nullptr;

    auto* w = new WindowObj;
    w->cls = c;
    w->proc = c->info.proc;
    // The window starts hidden whatever was asked. It is shown at the end through showWindow(),
    // after its procedure has handled kMsgCreate; CreateInfo still carries the full style.
    w->style = style & ~kStyleVisible;
    w->exStyle = exStyle;
    w->thread = std::this_thread::get_id();
    // Negative sizes count as 0.
    w->rect = Rect{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->text = text ? text : "";
    w->words.assign(static_cast<size_t>(std::max(0, c->info.windowExtraWords)), 0);
    w->lastPopup = w;
    // The same argument becomes the parent of a child window, but the owner of a top-level one. An
    // owned window keeps screen coordinates and its place in the top-level list.
    if (style & kStyleChild) {
        w->parent = p;
    } else {
        w->owner = p;  // an owned top-level window
        w->menu = menu;
    }
    c->windowCount++;
    // The window must be in the live set before the first message, since sendMessage() ignores
    // handles that are not.
    wm().windows.insert(w);
    // A new window starts on top of its siblings.
    siblingsOf(w).insert(siblingsOf(w).begin(), w);
    if (w->owner) w->owner->lastPopup = w;

    // Lives on this stack frame, so the procedure may use it just while it handles kMsgCreate.
    CreateInfo info;
    info.param = createParam;
    info.parent = p;
    info.style = style;
    info.exStyle = exStyle;
    info.rect = w->rect;
    info.className = c->info.name.c_str();
    info.text = w->text.c_str();
    // A result of -1 refuses the creation. If the procedure has already destroyed the window
    // itself, destroyWindow() does nothing.
    if (sendMessage(w, kMsgCreate, 0, reinterpret_cast<LParam>(&info)) == -1) {
        destroyWindow(w);
        return nullptr;
    }
    if (!liveWindow(w)) return nullptr;
    sendSizeMove(w);
    if (!liveWindow(w)) return nullptr;
    if (w->parent && !(exStyle & kExStyleNoParentNotify))
        sendMessage(w->parent, kMsgParentNotify, kMsgCreate, reinterpret_cast<LParam>(w));
    if (!liveWindow(w)) return nullptr;
    if (isTopLevel(w)) instance::announce(c->info.name);
    // The bit is taken off first so that showWindow() sees a normal window. Otherwise it would not
    // save the restore rectangle, and a minimize would be taken as already done.
    if (style & kStyleMaximize) {
        w->style &= ~kStyleMaximize;
        showWindow(w, kShowMaximized);
    } else if (style & kStyleMinimize) {
        w->style &= ~kStyleMinimize;
        showWindow(w, kShowMinNoActive);
    }
    if (liveWindow(w) && (style & kStyleVisible)) showWindow(w, kShow);
    // Null if a handler destroyed the window while it was being shown.
    return liveWindow(w);
}

// The order matters: hide, destroy owned windows, hand on capture, focus and activation, send
// kMsgDestroy, destroy the children, then unlink and free. The window stays in the live set until
// just before it is freed, so its handle still works in the handlers called on the way.
bool destroyWindow(Window window) {
    WindowObj* w = liveWindow(window);
    if (!w || w->destroying) return false;
    WmState& s = wm();
    // A remote window is in no sibling list and has no class, so there is nothing else to undo.
    if (w->remote) {
        s.windows.erase(w);
        delete w;
        return true;
    }
    // Makes a nested call from a handler return false instead of starting over.
    w->destroying = true;
    // Hidden while still in the z order, so that setWindowPos() can expose what lay beneath it.
    if (w->style & kStyleVisible)
        setWindowPos(w, nullptr, 0, 0, 0, 0, kPosHideWindow | kPosNoMove | kPosNoSize | kPosNoZOrder | kPosNoActivate);
    // Owned top-level windows go first.
    std::vector<WindowObj*> owned;
    // Collected first, because destroying a window changes the top-level list.
    for (WindowObj* o : s.topLevel)
        if (o->owner == w) owned.push_back(o);
    for (WindowObj* o : owned) destroyWindow(o);

    if (s.capture && isDescendant(s.capture, w)) releaseCapture();
    if (s.focus && isDescendant(s.focus, w)) {
        // The focus goes to the parent, unless the parent is being destroyed too. In that case it
        // is just cleared, without a message.
        WindowObj* next = w->parent && !w->parent->destroying ? w->parent : nullptr;
        if (next)
            setFocus(next);
        else
            s.focus = nullptr;
    }
    if (s.active == w) {
        s.active = nullptr;
        if (w->owner && !w->owner->destroying) setActiveWindow(w->owner);
    }
    // The children still exist at this point, so the handler can read from them.
    sendMessage(w, kMsgDestroy, 0, 0);
    // Children after the window itself.
    std::vector<WindowObj*> kids = w->children;
    // Walks a copy, since a destroyed child takes itself out of the real list. One that a handler
    // has already destroyed is turned down by the live check.
    for (WindowObj* c : kids) destroyWindow(c);
    if (w->parent && !(w->exStyle & kExStyleNoParentNotify) && liveWindow(w->parent) && !w->parent->destroying)
        sendMessage(w->parent, kMsgParentNotify, kMsgDestroy, reinterpret_cast<LParam>(w));

    auto& sib = siblingsOf(w);
    sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
    // Other windows may still point here as their owner or last popup, and must not keep the
    // address once it is freed.
    for (WindowObj* o : s.windows) {
        if (o->lastPopup == w) o->lastPopup = o;
        if (o->owner == w) o->owner = nullptr;
    }
    // Handlers that ran above may have given this window the focus or capture again.
    if (s.focus == w) s.focus = nullptr;
    if (s.capture == w) s.capture = nullptr;
    // The window is already out of the list, so the class is withdrawn when no other top-level
    // window has it.
    if (isTopLevel(w)) {
        bool another = false;
        for (WindowObj* o : s.topLevel)
            if (o->cls == w->cls) another = true;
        if (!another) instance::withdraw(w->cls->info.name);
    }
    dropQueuedFor(w);
    destroyWindowMenus(w);
    if (w->gfxRelease && w->gfxData) w->gfxRelease(w->gfxData);
    w->cls->windowCount--;
    s.windows.erase(w);
    if (Backend* b = backendIfStarted()) b->topLevelChanged(nullptr);
    delete w;
    return true;
}

bool isWindow(Window window) { return liveWindow(window) != nullptr; }

uint32_t windowStyle(Window window) {
    WindowObj* w = liveWindow(window);
    return w ? w->style : 0;
}

uint32_t windowExStyle(Window window) {
    WindowObj* w = liveWindow(window);
    return w ? w->exStyle : 0;
}

uint32_t setWindowStyle(Window window, uint32_t style) {
    WindowObj* w = liveWindow(window);
    if (!w) return 0;
    uint32_t old = w->style;
    // The visible bit cannot be changed here. Showing and hiding go through setWindowPos(), which
    // also exposes and repaints.
    w->style = (style & ~kStyleVisible) | (old & kStyleVisible);
    return old;
}

// For a top-level window this is the owner, if it has one.
Window parentWindow(Window window) {
    WindowObj* w = liveWindow(window);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
}

Window relatedWindow(Window window, int relation) {
    WindowObj* w = liveWindow(window);
    if (!w) return nullptr;
    if (relation == kRelOwner) return w->owner;
    if (relation == kRelChild) return w->children.empty() ? nullptr : w->children.front();
    // The list runs from top to bottom, so the first sibling is the topmost and "next" is the one
    // below.
    auto& sib = siblingsOf(w);
    auto it = std::find(sib.begin(), sib.end(), w);
    switch (relation) {
        case kRelFirst: return sib.front();
        case kRelLast: return sib.back();
        case kRelNext: return (it + 1) != sib.end() ? *(it + 1) : nullptr;
        case kRelPrevious: return it != sib.begin() ? *(it - 1) : nullptr;
        default: return nullptr;
    }
}

// Null stands for the screen and gives the topmost top-level window.
Window topChild(Window parent) {
    if (!parent) return wm().topLevel.empty() ? nullptr : wm().topLevel.front();
    WindowObj* p = liveWindow(parent);
    return p && !p->children.empty() ? p->children.front() : nullptr;
}

std::vector<Window> childWindows(Window parent) {
    WindowObj* p = liveWindow(parent);
    return p ? p->children : std::vector<Window>{};
}

std::vector<Window> topLevelWindows() { return wm().topLevel; }

// ---------------------------------------------------------------------------
// Geometry

Rect windowRect(Window window) {
    WindowObj* w = liveWindow(window);
    if (!w) return Rect{};
    Rect r = w->rect;
    // A child's own rectangle is relative to its parent's client area; a top-level one is already
    // in screen coordinates.
    if (w->parent && (w->style & kStyleChild)) {
        Point o = clientOrigin(w->parent);
        r = offsetRect(r, o.x, o.y);
    }
    return r;
}

Rect windowRectInParent(Window window) {
    WindowObj* w = liveWindow(window);
    return w ? w->rect : Rect{};
}

// Starts at 0, 0. A window smaller than its frame gets size 0 instead of a negative one. A 200 x
// 100 window with thick frame and caption has a client of 192 x 73.
Rect clientRect(Window window) {
    WindowObj* w = liveWindow(window);
    if (!w) return Rect{};
    Rect in = ncInsetsOf(w);
    int32_t cw = std::max(0, w->rect.width() - in.left - in.right);
    int32_t ch = std::max(0, w->rect.height() - in.top - in.bottom);
    return Rect{0, 0, cw, ch};
}

Rect clientRectOnScreen(Window window) {
    WindowObj* w = liveWindow(window);
    if (!w) return Rect{};
    Point o = clientOrigin(w);
    Rect c = clientRect(w);
    return offsetRect(c, o.x, o.y);
}

// The reverse of clientRect(): a 640 x 480 client with thick frame and caption needs -4, -23 to
// 644, 484. The negative corner is where the window starts relative to its client area.
Rect clientToWindowRect(const Rect& client, uint32_t style, bool hasMenu) {
    Rect in = ncInsets(style, hasMenu);
    return Rect{client.left - in.left, client.top - in.top, client.right + in.right, client.bottom + in.bottom};
}

Point clientToScreen(Window window, Point p) {
    WindowObj* w = liveWindow(window);
    if (!w) return p;
    Point o = clientOrigin(w);
    return Point{p.x + o.x, p.y + o.y};
}

Point screenToClient(Window window, Point p) {
    WindowObj* w = liveWindow(window);
    if (!w) return p;
    Point o = clientOrigin(w);
    return Point{p.x - o.x, p.y - o.y};
}

// A null window on either side stands for screen coordinates.
Point mapWindowPoint(Window from, Window to, Point p) {
    Point s = from ? clientToScreen(from, p) : p;
    return to ? screenToClient(to, s) : s;
}

namespace {

// Finds the deepest child at a screen point, topmost first. Disabled children are passed over, so
// the point falls through to a sibling below or to the parent.
WindowObj* hitChild(WindowObj* parent, Point screen) {
    for (WindowObj* c : parent->children) {
        if (!(c->style & kStyleVisible) || (c->style & kStyleDisabled)) continue;
        if (windowRect(c).contains(screen)) {
            // Children lie within the client area, so a point on the frame belongs to this window
            // and is not searched further.
            if (clientRectOnScreen(c).contains(screen))
                if (WindowObj* deeper = hitChild(c, screen)) return deeper;
            return c;
        }
    }
    return nullptr;
}

}  // namespace

// Unlike its children, a disabled top-level window is still returned.
Window windowFromPoint(Point screen) {
    for (WindowObj* t : wm().topLevel) {
        if (t->remote || !(t->style & kStyleVisible)) continue;
        if (!windowRect(t).contains(screen)) continue;
        if (clientRectOnScreen(t).contains(screen))
            if (WindowObj* c = hitChild(t, screen)) return c;
        return t;
    }
    return nullptr;
}

// Looks one level deep and counts disabled children too. A child's rectangle is in the parent's
// client coordinates, so it can be compared with the point directly.
Window childWindowFromPoint(Window parent, Point client) {
    WindowObj* p = liveWindow(parent);
    if (!p) return nullptr;
    for (WindowObj* c : p->children)
        if ((c->style & kStyleVisible) && c->rect.contains(client)) return c;
    return clientRect(p).contains(client) ? p : nullptr;
}

// ---------------------------------------------------------------------------
// Position, z order, visibility

void exposeArea(WindowObj* parent, const Rect& area, WindowObj* except) {
    // The area is in the coordinates of the siblings' rectangles: the parent's client area, or the
    // screen without a parent.
    if (area.isEmpty()) return;
    const std::vector<WindowObj*>& sib = parent ? parent->children : wm().topLevel;
    // Just siblings below the excepted window can have been covered by it, so the walk starts
    // marking after passing it. With no exception, the whole list is considered.
    bool below = except == nullptr;
    for (WindowObj* s : sib) {
        if (s == except) {
            below = true;
            continue;
        }
        if (!below || !(s->style & kStyleVisible) || s->remote) continue;
        Rect i;
        if (!intersectRects(s->rect, area, &i)) continue;
        Rect in = ncInsetsOf(s);
        // From sibling coordinates to the window's client coordinates. With insets of 4 left and
        // 23 top, a piece that begins at the window's corner begins at -4, -23. The frame part
        // lies outside the client area, hence the separate frame mark.
        Rect local = offsetRect(i, -(s->rect.left + in.left), -(s->rect.top + in.top));
        invalidateRect(s, &local, true);
        if (in != Rect{}) s->ncDirty = true;
    }
    if (parent) {
        Rect pc;
        if (intersectRects(area, clientRect(parent), &pc)) {
            parent->update.add(pc);
            parent->erasePending = true;
        }
    } else {
        // Uncovered screen: nothing owns it; clear it to black.
        fillScreenRects({area}, 0);
    }
}

// Move, size, z order and visibility changes come together here. The window's state is updated
// first, then the uncovered and new areas are marked, and the messages about the change come last,
// so handlers see the finished state.
bool setWindowPos(Window window, Window insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) {
    WindowObj* w = liveWindow(window);
    if (!w || w->remote) return false;
    WindowPos pos;
    pos.window = w;
    pos.insertAfter = insertAfter;
    pos.x = x;
    pos.y = y;
    pos.cx = cx;
    pos.cy = cy;
    pos.flags = flags;
    // The procedure may change the request in pos before it is carried out. A call that just shows
    // or hides does not ask it.
    if ((flags & (kPosNoMove | kPosNoSize)) != (kPosNoMove | kPosNoSize) || !(flags & kPosNoZOrder)) {
        sendMessage(w, kMsgWindowPosChanging, 0, reinterpret_cast<LParam>(&pos));
        if (!liveWindow(w)) return false;
    }
    // Read back, since the handler may have changed the flags as well as the numbers.
    flags = pos.flags;
    const Rect oldRect = w->rect;
    const bool wasVisible = (w->style & kStyleVisible) != 0;
    Rect newRect = oldRect;
    // A move shifts the old rectangle and so keeps its size; the size step then sets right and
    // bottom from the new corner.
    if (!(flags & kPosNoMove)) newRect = offsetRect(newRect, pos.x - oldRect.left, pos.y - oldRect.top);
    if (!(flags & kPosNoSize)) {
        newRect.right = newRect.left + std::max(0, pos.cx);
        newRect.bottom = newRect.top + std::max(0, pos.cy);
    }
    bool restacked = false;
    if (!(flags & kPosNoZOrder)) {
        auto& sib = siblingsOf(w);
        WindowObj* after = liveWindow(pos.insertAfter);
        // A window cannot go behind itself; null means the top.
        if (after == w) after = nullptr;
        auto itOld = std::find(sib.begin(), sib.end(), w);
        // Remembered to tell a real change from a repeat: a window at index 0 that is put on top
        // again is not restacked and causes no repaint.
        size_t oldIndex = static_cast<size_t>(itOld - sib.begin());
        sib.erase(itOld);
        if (flags & kPosToBottom) {
            // An insertAfter that is not a sibling, or no longer exists, leads to the top as well.
            sib.push_back(w);
        } else if (after && std::find(sib.begin(), sib.end(), after) != sib.end()) {
            sib.insert(std::find(sib.begin(), sib.end(), after) + 1, w);
        } else {
            sib.insert(sib.begin(), w);
        }
        restacked = static_cast<size_t>(std::find(sib.begin(), sib.end(), w) - sib.begin()) != oldIndex;
    }
    bool shown = false, hidden = false;
    if ((flags & kPosShowWindow) && !wasVisible) {
        w->style |= kStyleVisible;
        shown = true;
    } else if ((flags & kPosHideWindow) && wasVisible) {
        w->style &= ~kStyleVisible;
        hidden = true;
    }
    const bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
    const bool sized = newRect.width() != oldRect.width() || newRect.height() != oldRect.height();
    w->rect = newRect;
    WindowObj* parent = (w->style & kStyleChild) ? w->parent : nullptr;

    // Nothing is marked for painting when an ancestor is hidden. A window just hidden is let
    // through, because what it covered must be drawn.
    if (visibleChain(parent ? parent : w) || hidden) {
        // The old place is exposed, not the new one, since the window itself draws the new one.
        if (hidden || (wasVisible && (moved || sized))) exposeArea(parent, oldRect, w);
        if ((w->style & kStyleVisible) && (shown || moved || sized || restacked)) {
            if (!(flags & kPosNoRedraw) || shown) invalidateWhole(w);
        }
        if (restacked && (w->style & kStyleVisible) && !(flags & kPosNoRedraw)) {
            // Siblings that came out from under the window show what it hid.
            for (WindowObj* s : siblingsOf(w)) {
                // Siblings before the window are above it; the walk ends when it reaches the
                // window.
                if (s == w) break;
                Rect i;
                if (!(s->style & kStyleVisible) || s->remote || !intersectRects(s->rect, newRect, &i)) continue;
                Rect in = ncInsetsOf(s);
                Rect local = offsetRect(i, -(s->rect.left + in.left), -(s->rect.top + in.top));
                invalidateRect(s, &local, true);
                if (in != Rect{}) s->ncDirty = true;
            }
        }
    }
    // A hidden window has nothing left to paint. It must not keep the capture either, and a focus
    // inside it moves to its parent.
    if (hidden) {
        w->update.clear();
        w->erasePending = false;
        if (wm().capture && isDescendant(wm().capture, w)) releaseCapture();
        if (wm().focus && isDescendant(wm().focus, w) && w->parent) setFocus(w->parent);
    }
    if (moved || sized || restacked || shown || hidden) {
        sendMessage(w, kMsgWindowPosChanged, 0, reinterpret_cast<LParam>(&pos));
        // Still true: the change was made, although the handler then destroyed the window.
        if (!liveWindow(w)) return true;
        if (isTopLevel(w))
            if (Backend* b = backendIfStarted()) b->topLevelChanged(w);
    }
    // Size and move messages follow kMsgWindowPosChanged and are sent just when the rectangle
    // differs.
    if ((moved || sized) && liveWindow(w)) sendSizeMove(w);
    return true;
}

bool moveWindow(Window window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    return setWindowPos(window, nullptr, x, y, width, height, kPosNoZOrder | kPosNoActivate | (repaint ? 0 : kPosNoRedraw));
}

bool bringWindowToTop(Window window) {
    WindowObj* w = liveWindow(window);
    if (!w) return false;
    if (w->remote) {
        instance::request(w->remoteClass, "raise");
        return true;
    }
    // A null insertAfter without kPosNoZOrder puts the window on top of its siblings.
    setWindowPos(w, nullptr, 0, 0, 0, 0, kPosNoMove | kPosNoSize);
    if (isTopLevel(w)) {
        setActiveWindow(w);
        if (Backend* b = backendIfStarted()) b->raise(w);
    }
    return true;
}

// Returns whether the window was visible before, not whether the command worked.
bool showWindow(Window window, int command) {
    WindowObj* w = liveWindow(window);
    if (!w || w->remote) return false;
    const bool wasVisible = (w->style & kStyleVisible) != 0;
    const bool top = isTopLevel(w);
    // Saves the rectangle of the normal state alone. Going from maximized to minimized leaves the
    // saved one as it is, so a restore does not end at the maximized size.
    auto saveRestore = [w] {
        if (!(w->style & (kStyleMinimize | kStyleMaximize))) {
            w->restoreRect = w->rect;
            w->hasRestoreRect = true;
        }
    };
    auto placeAt = [w](const Rect& r, uint32_t extra) {
        setWindowPos(w, nullptr, r.left, r.top, r.width(), r.height(), kPosNoZOrder | kPosNoActivate | extra);
    };
    switch (command) {
        case kShowHide:
            if (!wasVisible) return false;
            sendMessage(w, kMsgShowWindow, 0, 0);
            setWindowPos(w, nullptr, 0, 0, 0, 0, kPosHideWindow | kPosNoMove | kPosNoSize | kPosNoZOrder | kPosNoActivate);
            // Activation passes to the topmost visible window left. Clearing it first means that
            // the hidden window gets no deactivation messages from setActiveWindow().
            if (top && wm().active == w) {
                wm().active = nullptr;
                for (WindowObj* o : wm().topLevel)
                    if (o != w && (o->style & kStyleVisible) && !o->remote) {
                        setActiveWindow(o);
                        break;
                    }
            }
            return wasVisible;
        case kShowMinimized:
        case kShowMinimize:
        case kShowMinNoActive:
            if (!(w->style & kStyleMinimize)) {
                saveRestore();
                w->style = (w->style | kStyleMinimize) & ~kStyleMaximize;
                // A top-level window keeps its rectangle when minimized; a child shrinks to the
                // icon box in its parent.
                if (top)
                    placeAt(w->rect, kPosShowWindow | kPosFrameChanged);
                else
                    placeAt(minimizedRect(w), kPosShowWindow | kPosFrameChanged);
                invalidateWhole(w);
                if (liveWindow(w)) sendSizeMove(w);
            } else if (!wasVisible) {
                placeAt(w->rect, kPosShowWindow);
            }
            if (liveWindow(w) && command == kShowMinimize && wm().focus && isDescendant(wm().focus, w) && w->parent)
                setFocus(w->parent);
            break;
        case kShowMaximized: {
            saveRestore();
            MinMaxInfo mmi;
            Rect area = w->parent && (w->style & kStyleChild) ? clientRect(w->parent) : screenRect();
            // The minimized bit is masked out because the insets wanted are those the window has
            // once it is maximized.
            Rect in = ncInsets(w->style & ~kStyleMinimize, hasMenuBar(w));
            // The frame is pushed past the edges so that the client fills the area. For a 640 x
            // 480 screen with insets of 4 and a top of 23, the window is 648 x 507 at -4, -23,
            // which leaves a client of exactly 640 x 480.
            mmi.maxSize = Point{area.width() + in.left + in.right, area.height() + in.top + in.bottom};
            mmi.maxPosition = Point{-in.left, -in.top};
            mmi.maxTrackSize = mmi.maxSize;
            // The procedure may put its own size and position in place of these before they are
            // used.
            sendMessage(w, kMsgGetMinMaxInfo, 0, reinterpret_cast<LParam>(&mmi));
            if (!liveWindow(w)) return wasVisible;
            w->style = (w->style | kStyleMaximize) & ~kStyleMinimize;
            Rect r{mmi.maxPosition.x, mmi.maxPosition.y, mmi.maxPosition.x + mmi.maxSize.x, mmi.maxPosition.y + mmi.maxSize.y};
            placeAt(r, kPosShowWindow | kPosFrameChanged);
            invalidateWhole(w);
            if (liveWindow(w)) sendSizeMove(w);
            if (liveWindow(w) && top) setActiveWindow(w);
            break;
        }
        case kShowNormal:
        case kShowRestore:
            if (w->style & (kStyleMinimize | kStyleMaximize)) {
                // The bits go first, so that the frame and client computed during placement are
                // those of a normal window.
                w->style &= ~(kStyleMinimize | kStyleMaximize);
                // Without a saved rectangle the window stays where it is.
                Rect r = w->hasRestoreRect ? w->restoreRect : w->rect;
                placeAt(r, kPosShowWindow | kPosFrameChanged);
                invalidateWhole(w);
                if (liveWindow(w)) sendSizeMove(w);
            } else {
                if (!wasVisible) sendMessage(w, kMsgShowWindow, 1, 0);
                placeAt(w->rect, kPosShowWindow);
            }
            if (liveWindow(w) && top) setActiveWindow(w);
            break;
        case kShow:
        case kShowNoActivate:
        case kShowNA:
        default:
            if (!wasVisible) {
                sendMessage(w, kMsgShowWindow, 1, 0);
                if (!liveWindow(w)) return false;
                placeAt(w->rect, kPosShowWindow);
            }
            // The commands that show without activating end up in the same branch, and so does an
            // unknown command.
            if (liveWindow(w) && top && command == kShow) setActiveWindow(w);
            break;
    }
    if (liveWindow(w) && top)
        if (Backend* b = backendIfStarted()) b->topLevelChanged(w);
    return wasVisible;
}

bool isWindowVisible(Window window) {
    WindowObj* w = liveWindow(window);
    return w && (w->remote || visibleChain(w));
}

bool isMinimized(Window window) {
    WindowObj* w = liveWindow(window);
    if (!w) return false;
    // A remote window reports itself as minimized, so a caller that restores minimized windows
    // sends the one command that sendMessage() passes on.
    return w->remote || (w->style & kStyleMinimize) != 0;
}

bool isMaximized(Window window) {
    WindowObj* w = liveWindow(window);
    return w && (w->style & kStyleMaximize) != 0;
}

// Returns whether the window was disabled before. No message is sent.
bool enableWindow(Window window, bool enable) {
    WindowObj* w = liveWindow(window);
    if (!w) return false;
    bool wasDisabled = (w->style & kStyleDisabled) != 0;
    if (enable)
        w->style &= ~kStyleDisabled;
    else
        w->style |= kStyleDisabled;
    return wasDisabled;
}

bool isWindowEnabled(Window window) {
    WindowObj* w = liveWindow(window);
    return w && !(w->style & kStyleDisabled);
}

// ---------------------------------------------------------------------------
// Focus, capture, activation

Window setFocus(Window window) {
    WmState& s = wm();
    WindowObj* w = liveWindow(window);
    WindowObj* old = s.focus;
    // Null takes the focus away from the current window. A handle that is dead or remote is
    // refused and changes nothing.
    if (window && (!w || w->remote)) return nullptr;
    if (w == old) return old;
    // Set before the messages, so a handler that asks for the focus window gets the new one.
    s.focus = w;
    if (old && liveWindow(old)) sendMessage(old, kMsgKillFocus, reinterpret_cast<WParam>(w), 0);
    // The handler for losing the focus may have destroyed the new window or moved the focus on;
    // then this message would be wrong.
    if (w && liveWindow(w) && s.focus == w) sendMessage(w, kMsgSetFocus, reinterpret_cast<WParam>(old), 0);
    return old;
}

Window focusWindow() { return wm().focus; }

Window setCapture(Window window) {
    WmState& s = wm();
    WindowObj* old = s.capture;
    WindowObj* w = liveWindow(window);
    // Null does not release the capture; that takes releaseCapture().
    if (w && !w->remote) s.capture = w;
    return old;
}

bool releaseCapture() {
    wm().capture = nullptr;
    return true;
}

Window captureWindow() { return wm().capture; }

Window setActiveWindow(Window window) {
    WmState& s = wm();
    // A child stands for the top-level window it belongs to.
    WindowObj* w = topLevelOf(liveWindow(window));
    WindowObj* old = s.active;
    if (!w || w->remote) return old;
    if (w == old) return old;
    s.active = w;
    w->lastPopup = w;
    if (w->owner) w->owner->lastPopup = w;
    // While the application is in the background the choice is just remembered.
    // setApplicationFocus() sends the activation messages when the focus comes back.
    if (s.appFocused) {
        if (old && liveWindow(old)) {
            sendMessage(old, kMsgNcActivate, 0, 0);
            if (liveWindow(old)) sendMessage(old, kMsgActivate, kActiveNone, reinterpret_cast<LParam>(w));
        }
        // The old window's handlers may have activated another window or destroyed this one.
        if (liveWindow(w) && s.active == w) {
            sendMessage(w, kMsgNcActivate, 1, 0);
            if (liveWindow(w)) sendMessage(w, kMsgActivate, kActiveByCode, reinterpret_cast<LParam>(old));
        }
    }
    return old;
}

Window activeWindow() { return wm().active; }

bool setForegroundWindow(Window window) {
    WindowObj* w = liveWindow(window);
    if (!w) return false;
    if (w->remote) {
        instance::request(w->remoteClass, "raise");
        return true;
    }
    setActiveWindow(w);
    if (Backend* b = backendIfStarted()) b->raise(topLevelOf(w));
    return true;
}

// An active window is in the foreground just while the application has the focus.
Window foregroundWindow() { return wm().appFocused ? wm().active : nullptr; }

bool applicationHasFocus() { return wm().appFocused; }

Window lastActivePopup(Window window) {
    WindowObj* w = liveWindow(window);
    if (!w) return nullptr;
    if (w->remote) return w;
    WindowObj* p = liveWindow(w->lastPopup);
    // A popup that has been closed or hidden no longer counts, and the window itself is returned.
    return (p && (p->style & kStyleVisible)) ? p : w;
}

void setApplicationFocus(bool focused) {
    WmState& s = wm();
    if (s.appFocused == focused) return;
    s.appFocused = focused;
    WindowObj* act = s.active;
    // With no active window yet, the topmost visible one is taken, so that somebody receives the
    // activation.
    if (!act) {
        for (WindowObj* t : s.topLevel)
            if ((t->style & kStyleVisible) && !t->remote) {
                act = t;
                break;
            }
        s.active = act;
    }
    // Walks a copy because handlers may create or destroy windows; the live check skips those that
    // went in the meantime.
    std::vector<WindowObj*> tops = s.topLevel;
    for (WindowObj* t : tops)
        if (liveWindow(t) && !t->remote) sendMessage(t, kMsgActivateApp, focused ? 1 : 0, 0);
    if (!liveWindow(act)) return;
    if (focused) {
        sendMessage(act, kMsgNcActivate, 1, 0);
        if (liveWindow(act)) sendMessage(act, kMsgActivate, kActiveByClick, 0);
    } else {
        sendMessage(act, kMsgNcActivate, 0, 0);
        if (liveWindow(act)) sendMessage(act, kMsgActivate, kActiveNone, 0);
        if (s.focus) {
            WindowObj* f = s.focus;
            // Cleared before the message, so the handler already sees that no window has the
            // focus.
            s.focus = nullptr;
            if (liveWindow(f)) sendMessage(f, kMsgKillFocus, 0, 0);
        }
        releaseCapture();
    }
}

// ---------------------------------------------------------------------------
// Text, lookup, words

bool setWindowText(Window window, const char* text) {
    WindowObj* w = liveWindow(window);
    if (!w || w->remote) return false;
    w->text = text ? text : "";
    // A top inset larger than the side one means a caption or menu bar, so the frame is drawn
    // again with the new title.
    if (ncInsetsOf(w).top > ncInsetsOf(w).left) w->ncDirty = true;
    if (isTopLevel(w))
        if (Backend* b = backendIfStarted()) b->topLevelChanged(w);
    return true;
}

std::string windowText(Window window) {
    WindowObj* w = liveWindow(window);
    return w ? w->text : std::string{};
}

Window findWindow(const char* className, const char* text) {
    for (WindowObj* t : wm().topLevel) {
        if (t->remote) continue;
        if (className && !sameName(t->cls->info.name, className)) continue;
        if (text && t->text != text) continue;
        return t;
    }
    if (!className || !instance::findOther(className)) return nullptr;
    for (WindowObj* w : wm().windows)
        if (w->remote && w->remoteClass == className) return w;
    auto* stand = new WindowObj;
    stand->remote = true;
    stand->remoteClass = className;
    stand->lastPopup = stand;
    stand->thread = std::this_thread::get_id();
    // Goes into the live set but not into the top-level list, so painting, hit tests and z order
    // do not meet it.
    wm().windows.insert(stand);
    return stand;
}

// The index counts whole words, not bytes. Out of range gives 0, which a stored value may be as
// well.
std::intptr_t getWindowWord(Window window, int index) {
    WindowObj* w = liveWindow(window);
    if (!w || index < 0 || static_cast<size_t>(index) >= w->words.size()) return 0;
    return w->words[static_cast<size_t>(index)];
}

std::intptr_t setWindowWord(Window window, int index, std::intptr_t value) {
    WindowObj* w = liveWindow(window);
    if (!w || index < 0 || static_cast<size_t>(index) >= w->words.size()) return 0;
    std::intptr_t old = w->words[static_cast<size_t>(index)];
    w->words[static_cast<size_t>(index)] = value;
    return old;
}

std::intptr_t getWindowUserData(Window window) {
    WindowObj* w = liveWindow(window);
    return w ? w->userData : 0;
}

std::intptr_t setWindowUserData(Window window, std::intptr_t value) {
    WindowObj* w = liveWindow(window);
    if (!w) return 0;
    std::intptr_t old = w->userData;
    w->userData = value;
    return old;
}

WindowProc windowProc(Window window) {
    WindowObj* w = liveWindow(window);
    return w ? w->proc : nullptr;
}

// Returns the previous procedure, so that the new one can pass messages on to it. Null is refused.
WindowProc setWindowProc(Window window, WindowProc proc) {
    WindowObj* w = liveWindow(window);
    if (!w || !proc) return nullptr;
    WindowProc old = w->proc;
    w->proc = proc;
    return old;
}

// The window keeps the pointer and calls release on it when it is destroyed or the window manager
// is reset.
void setWindowGfxData(Window window, void* data, void (*release)(void*)) {
    WindowObj* w = liveWindow(window);
    if (!w) return;
    w->gfxData = data;
    w->gfxRelease = release;
}

void* windowGfxData(Window window) {
    WindowObj* w = liveWindow(window);
    return w ? w->gfxData : nullptr;
}

void setWindowIcons(Window window, Icon large, Icon small) {
    WindowObj* w = liveWindow(window);
    if (!w) return;
    w->iconLarge = large;
    w->iconSmall = small;
    if (isTopLevel(w))
        if (Backend* b = backendIfStarted()) b->topLevelChanged(w);
}

void resetWindowManager() {
    WmState& s = wm();
    // Destroy windows without running anybody's procedures.
    for (WindowObj* w : s.windows) {
        if (w->gfxRelease && w->gfxData) w->gfxRelease(w->gfxData);
        delete w;
    }
    s.windows.clear();
    s.topLevel.clear();
    // After the windows, which point at their classes.
    s.classes.clear();
    for (MenuObj* m : s.menus) delete m;
    s.menus.clear();
    resetCursorsAndIcons();
    // These still hold addresses of the windows just deleted.
    s.focus = s.capture = s.active = nullptr;
    s.appFocused = false;
    s.cursor = nullptr;
    input::releaseAll();
    input::setPointer(Point{});
    instance::reset();
}

}  // namespace platform
