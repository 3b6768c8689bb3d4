// Trinkets: dirty state, z order, moves, snapping, script members.
#include "framework/media/qxtrinket.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "framework/media/qxcanvas.h"
#include "framework/media/qxtwindow.h"
#include "platform/region.h"

// Keeps a window item's rectangle, stacking order and flags, and works out what to repaint when
// they change. Setters, including those reached from scripts as text, pass through set(), while
// relative moves go through moveBy and are held inside moveBounds. A change only records dirt, in
// the trinket and in its window's shared dirtyArea and needsUpdate; redraw() later compares it
// with the window's invalidArea, draws, and marks the trinket clean. Hover, capture and key focus
// are pointers held by the window class, so the destructor has to clear those that lead to the
// dying trinket.
int32_t QXTrinket::defaultVisible = 1;

namespace {

// Null and text without digits count as 0, so a script argument that arrives as null acts as 0.
int32_t argInt(const char* text) { return text ? static_cast<int32_t>(std::strtol(text, nullptr, 10)) : 0; }

// The integer carries the address of a text buffer of at least kGetBufferSize characters.
void writeInt(std::intptr_t buffer, int32_t v) {
    std::snprintf(reinterpret_cast<char*>(buffer), QXScriptableObject::kGetBufferSize, "%d", v);
}

void frameOnScreen(QXTrinketWindow* w, const QXColor& color) {
    QXCanvas* c = w->canvas;
    c->frameColor = color;
    c->fillOn = 0;
    c->frameOn = 1;
    c->penWidth = 1;
}

}  // namespace

bool regionHasPixels(const QXRegion& r) { return r.handle && !r.handle->empty(); }

QXRegion regionOfRect(const QXRect& r) {
    QXRegion region;
    if (r.hasArea() && !r.isEmpty()) region.setRect(r);
    return region;
}

// Rounds to the nearest grid line, a tie going to the lower one. With step 10 and origin 2, 17
// lies halfway and gives 12, while 18 gives 22. Using floor keeps this right left of the origin
// too: -3 with origin 0 gives 0, not -10.
int32_t snapCoordinate(int32_t value, int32_t step, int32_t origin) {
    // A step of 0 means no grid on this axis, and would otherwise divide by zero.
    if (step == 0) return value;
    const double q = double(value - origin) / double(step);
    const double f = std::floor(q);
    const double n = (q - f <= f + 1 - q) ? f : f + 1;
    return static_cast<int32_t>(n * step) + origin;
}

// ---- construction ----------------------------------------------------------

QXTrinket::QXTrinket(QXTrinketWindow* w, int32_t mode) : redrawMode(mode), window(w), visible(defaultVisible) {
    if (window) {
        flags = window->defaultFlags;
        // By default relative moves keep the trinket inside its window.
        moveBounds = QXRect{0, 0, trinketWindowWidth(window), trinketWindowHeight(window)};
    }
    joinWindow();
    markDirty();
}

QXTrinket::QXTrinket(const QXTrinket& o)
    : QXScriptableObject(),
      redrawMode(o.redrawMode),
      dirtyState(o.dirtyState),
      dirtyRegion(o.dirtyRegion),
      window(o.window),
      pressState(o.pressState),
      flags(o.flags),
      snapArea(o.snapArea),
      rect(o.rect),
      z(o.z),
      moveBounds(o.moveBounds),
      touchy(o.touchy),
      gridX(o.gridX),
      gridY(o.gridY),
      gridOriginX(o.gridOriginX),
      gridOriginY(o.gridOriginY),
      pendingX(o.pendingX),
      pendingY(o.pendingY),
      visible(o.visible),
      movable(o.movable),
      stamped(o.stamped),
      collidable(o.collidable) {
    // Each trinket deletes its links in its destructor, so the copy needs clones; shared pointers
    // would be deleted twice.
    auto cl = [](const QXLink* l) { return l ? l->clone() : nullptr; };
    mouseDownLink = cl(o.mouseDownLink);
    mouseUpLink = cl(o.mouseUpLink);
    mouseDragLink = cl(o.mouseDragLink);
    doubleClickLink = cl(o.doubleClickLink);
    keyDownLink = cl(o.keyDownLink);
    focusLostLink = cl(o.focusLostLink);
    flyOnLink = cl(o.flyOnLink);
    flyOffLink = cl(o.flyOffLink);
    // The copy enters the same window's list with the z it took over, but does not take over
    // capture, hover or key focus.
    joinWindow();
}

QXTrinket::~QXTrinket() {
    // Comes before the links are deleted, because losing the focus fires focusLostLink.
    dropKeyFocus();
    // Needs the window and the rectangle as they were, so that the area the trinket covered gets
    // repainted.
    QXTrinket::invalidate();
    delete mouseDownLink;
    delete mouseUpLink;
    delete mouseDragLink;
    delete doubleClickLink;
    delete keyDownLink;
    delete focusLostLink;
    delete flyOnLink;
    delete flyOffLink;
    mouseDownLink = mouseUpLink = mouseDragLink = doubleClickLink = nullptr;
    keyDownLink = focusLostLink = flyOnLink = flyOffLink = nullptr;
    if (window) {
        // The trinket leaves the list and gives up capture and hover before recheckHover below
        // looks for what is under the mouse, so that search does not meet a half-destroyed object.
        window->trinkets.remove(this);
        if (window->captured == this) window->captured = nullptr;
    }
    if (QXTrinketWindow::hovered == this) {
        QXTrinketWindow::hovered = nullptr;
        // A closing window gets neither a new cursor nor a hover check.
        if (window && !window->closing) {
            QXTrinket::restoreCursor();
            QXTrinket::recheckHover();
        }
    }
}

void QXTrinket::joinWindow() {
    if (window) window->trinkets.add(this);
}

void QXTrinket::notifyWindowUpdate() {
    if (window) window->needsUpdate = 1;
}

// ---- text and members ------------------------------------------------------

void QXTrinket::toText(char* buffer) {
    // Writes left, top, right and bottom, not a width and height.
    std::snprintf(buffer, kGetBufferSize, "%d %d %d %d", x(), y(), rect.right, rect.bottom);
}

void QXTrinket::declareMembers() {
    addEventProperty("mouseDown");
    addEventProperty("mouseUp");
    addEventProperty("dblClick");
    addEventProperty("flyOn");
    addEventProperty("flyOff");
    using L = QXLinkToObj<QXTrinket>;
    L place(this, &QXTrinket::scriptPlace);
    addMethodProperty("place", &place);
    L offset(this, &QXTrinket::scriptOffset);
    addMethodProperty("offset", &offset);
    struct Data {
        const char* name;
        void (QXTrinket::*set)(std::intptr_t);
        void (QXTrinket::*get)(std::intptr_t);
    };
    // The table is built once for all trinkets and holds only member pointers; the loop below ties
    // them to this object.
    static const Data data[] = {
        {"x", &QXTrinket::setXText, &QXTrinket::getXText},
        {"y", &QXTrinket::setYText, &QXTrinket::getYText},
        {"visible", &QXTrinket::setVisibleText, &QXTrinket::getVisibleText},
        {"movable", &QXTrinket::setMovableText, &QXTrinket::getMovableText},
        {"z", &QXTrinket::setZText, &QXTrinket::getZText},
        {"touchy", &QXTrinket::setTouchyText, &QXTrinket::getTouchyText},
    };
    for (const Data& d : data) {
        L setter(this, d.set);
        L getter(this, d.get);
        addDataProperty(d.name, &setter, &getter);
    }
}

void QXTrinket::scriptPlace() {
    // The two arguments are read in separate statements because C++ does not fix the order in
    // which the arguments of one call are evaluated, and x must be taken first.
    const int32_t px = argInt(nextArg());
    const int32_t py = argInt(nextArg());
    moveTo(px, py);
}

void QXTrinket::scriptOffset() {
    // Not const, because moveBy writes the distance really moved back into its arguments.
    int32_t dx = argInt(nextArg());
    int32_t dy = argInt(nextArg());
    moveBy(dx, dy);
}

void QXTrinket::getXText(std::intptr_t b) { writeInt(b, x()); }
void QXTrinket::setXText(std::intptr_t t) { setX(argInt(reinterpret_cast<const char*>(t))); }
void QXTrinket::getYText(std::intptr_t b) { writeInt(b, y()); }
void QXTrinket::setYText(std::intptr_t t) { setY(argInt(reinterpret_cast<const char*>(t))); }
void QXTrinket::getVisibleText(std::intptr_t b) { writeInt(b, isVisible()); }
void QXTrinket::setVisibleText(std::intptr_t t) { setVisible(argInt(reinterpret_cast<const char*>(t))); }
void QXTrinket::getMovableText(std::intptr_t b) { writeInt(b, isMovable()); }
void QXTrinket::setMovableText(std::intptr_t t) { setMovable(argInt(reinterpret_cast<const char*>(t))); }
void QXTrinket::getZText(std::intptr_t b) { writeInt(b, getZ()); }
void QXTrinket::setZText(std::intptr_t t) { setZ(argInt(reinterpret_cast<const char*>(t))); }
void QXTrinket::getTouchyText(std::intptr_t b) { writeInt(b, touchy); }
void QXTrinket::setTouchyText(std::intptr_t t) { setTouchy(argInt(reinterpret_cast<const char*>(t))); }

// ---- dirty state -----------------------------------------------------------

int32_t QXTrinket::updateRate() { return 1; }

void QXTrinket::invalidate() {
    // Hidden trinkets cover nothing, so they leave the window alone. Code that hides one must
    // therefore call this while it is still visible.
    if (!isVisible()) return;
    markDirty();
    if (window) {
        window->dirtyArea.addRect(rect);
        window->needsUpdate = 1;
    }
}

void QXTrinket::invalidateRegion(const QXRegion& r) {
    if (!isVisible()) return;
    // The trinket's own region is replaced by r, while the window's dirtyArea only grows.
    setDirtyRegion(r);
    if (window) {
        window->dirtyArea |= r;
        window->needsUpdate = 1;
    }
}

// Unlike invalidate(), this works on hidden trinkets as well and leaves the window's dirtyArea
// untouched; it only makes the next redraw() draw the whole trinket.
void QXTrinket::markDirty() {
    dirtyState = kTrinketDirtyWhole;
    if (rect.hasArea()) dirtyRegion.setRect(rect);
    else dirtyRegion.makeEmpty();
    notifyWindowUpdate();
}

void QXTrinket::setDirtyRegion(const QXRegion& r) {
    dirtyRegion = r;
    dirtyState = kTrinketDirtyPart;
    notifyWindowUpdate();
}

void QXTrinket::addDirtyRegion(const QXRegion& r) {
    dirtyRegion |= r;
    dirtyState = kTrinketDirtyPart;
    notifyWindowUpdate();
}

void QXTrinket::setDirtyState(int32_t s) { dirtyState = s; }

// ---- cursors ---------------------------------------------------------------

void QXTrinket::setDragCursor() {
    if (window && window->canvas) window->canvas->setCursor(window->dragCursor);
}

void QXTrinket::setHoverCursor() {
    if (window && window->canvas) window->canvas->setCursor(window->hoverCursor);
}

void QXTrinket::restoreCursor() {
    if (window && window->canvas) window->canvas->setCursor(window->normalCursor);
}

// ---- attributes ------------------------------------------------------------

void QXTrinket::set(int32_t attribute, int32_t a, int32_t b) {
    switch (attribute) {
    case kAttrX:
    case kAttrY:
    case kAttrPosition: {
        // For a single axis the new value is in a, and the other axis gets a distance of 0. With
        // the left edge at 30, setX(50) gives dx 20 and dy 0. The shift is made directly, so
        // moveBounds does not limit absolute positions.
        const int32_t dx = attribute == kAttrY ? 0 : a - rect.left;
        const int32_t dy = attribute == kAttrX ? 0 : (attribute == kAttrY ? a : b) - rect.top;
        if (dx != 0 || dy != 0) shiftRect(dx, dy);
        return;
    }
    case kAttrZ:
        z = a;
        // z has to be stored first, since resorting adds the trinket to the window's list anew.
        resort();
        if (window) {
            // The window's z range only widens here; it does not shrink when the topmost trinket
            // moves down.
            if (window->highestZ < z) window->highestZ = z;
            else if (window->lowestZ > z) window->lowestZ = z;
        }
        return;
    case kAttrVisible:
        // Hiding invalidates before the flag changes, because invalidate() ignores hidden
        // trinkets. Showing uses markDirty(), which has no such test, as the flag is still 0 at
        // that point.
        if (visible && a == 0) invalidate();
        else if (!visible && a != 0) markDirty();
        visible = a;
        return;
    case kAttrMovable: movable = a; return;
    case kAttrCollidable: collidable = a; return;
    case kAttrStamped: stamped = a; return;
    default: return;
    }
}

QXRegion& QXTrinket::region() {
    // Two buffers shared by all trinkets take turns, so a returned region survives one more call
    // and is overwritten by the second. Copy it to keep it longer.
    static QXRegion buffers[2];
    static int next = 0;
    QXRegion& r = buffers[next];
    next ^= 1;
    if (rect.hasArea() && !rect.isEmpty()) r.setRect(rect);
    else r.makeEmpty();
    return r;
}

int32_t QXTrinket::hitTest(const QXPoint& p) {
    // The right and bottom edges are outside: a rectangle from 10 to 20 is hit from 10 to 19, so
    // trinkets side by side do not share a pixel.
    return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
}

int32_t QXTrinket::touchesRect(const QXRect& r) { return r.isInRegion(region()); }
int32_t QXTrinket::intersectsRegion(const QXRegion& r) { return region().intersects(r); }
int32_t QXTrinket::intersects(QXTrinket* other) {
    if (!other) return 0;
    // Holding a reference across the second region() call works because the two calls use
    // different buffers.
    QXRegion& mine = region();
    return mine.intersects(other->region());
}
int32_t QXTrinket::overlaps(QXTrinket* other) { return intersects(other); }
QXRect& QXTrinket::bounds() { return rect; }

void QXTrinket::resort() {
    if (window) {
        // The list gives the trinket its place when it is added, so a new z takes effect only by
        // removing and adding it.
        window->trinkets.remove(this);
        window->trinkets.add(this);
    }
    markDirty();
}

void QXTrinket::setX(int32_t v) { set(kAttrX, v); }
int32_t QXTrinket::x() { return rect.left; }
void QXTrinket::setY(int32_t v) { set(kAttrY, v); }
int32_t QXTrinket::y() { return rect.top; }
void QXTrinket::moveTo(int32_t px, int32_t py) { set(kAttrPosition, px, py); }
void QXTrinket::getPos(int32_t& px, int32_t& py) {
    px = rect.left;
    py = rect.top;
}
void QXTrinket::setZ(int32_t v) { set(kAttrZ, v); }
int32_t QXTrinket::getZ() { return z; }
// set() then raises highestZ to the new value, so repeated calls keep climbing: with highestZ 7
// the trinket gets 8, and the next one brought forward gets 9.
void QXTrinket::bringToFront() { set(kAttrZ, (window ? window->highestZ : z) + 1); }
void QXTrinket::sendToBack() { set(kAttrZ, (window ? window->lowestZ : z) - 1); }
void QXTrinket::setVisible(int32_t v) { set(kAttrVisible, v); }
int32_t QXTrinket::isVisible() { return visible; }
void QXTrinket::setMovable(int32_t v) { set(kAttrMovable, v); }
int32_t QXTrinket::isMovable() { return movable; }
void QXTrinket::setStamped(int32_t v) { set(kAttrStamped, v); }
int32_t QXTrinket::isStamped() { return stamped; }
void QXTrinket::setCollidable(int32_t v) { set(kAttrCollidable, v); }
int32_t QXTrinket::isCollidable() { return collidable; }
void QXTrinket::show() { set(kAttrVisible, 1); }
void QXTrinket::hide() { set(kAttrVisible, 0); }
void QXTrinket::enableMove() { set(kAttrMovable, 1); }
void QXTrinket::disableMove() { set(kAttrMovable, 0); }
void QXTrinket::stamp() { set(kAttrStamped, 1); }
void QXTrinket::unstamp() { set(kAttrStamped, 0); }

// ---- handlers --------------------------------------------------------------

void QXTrinket::onFlyOn() { QXLink::fire(flyOnLink); }
void QXTrinket::onFlyOff() { QXLink::fire(flyOffLink); }
void QXTrinket::onKeyDown() { QXLink::fire(keyDownLink); }
void QXTrinket::onMouseDown() { QXLink::fire(mouseDownLink); }
void QXTrinket::onMouseUp() { QXLink::fire(mouseUpLink); }
void QXTrinket::onMouseDrag() { QXLink::fire(mouseDragLink); }
void QXTrinket::onDoubleClick() { QXLink::fire(doubleClickLink); }
void QXTrinket::tick() {}

// ---- moves -----------------------------------------------------------------

void QXTrinket::snapToGrid() {
    if (gridX == 0 && gridY == 0) return;
    // An empty snapArea means snapping applies everywhere; otherwise the trinket must overlap it.
    if (!snapArea.isEmpty() && !snapArea.overlaps(rect)) return;
    int32_t dx = gridX ? snapCoordinate(rect.left, gridX, gridOriginX) - rect.left : 0;
    int32_t dy = gridY ? snapCoordinate(rect.top, gridY, gridOriginY) - rect.top : 0;
    // Bounds win over the grid. With nothing pending, step 50, bounds 0 to 120 and a width of 30,
    // a left edge at 80 snaps to 100 but ends at 90.
    moveBy(dx, dy);
    // Forgets any distance stored beyond the bounds, so the next move starts from the snapped
    // place.
    pendingX = 0;
    pendingY = 0;
}

void QXTrinket::moveBy(int32_t& dx, int32_t& dy) { QXTrinket::baseMoveBy(dx, dy); }

void QXTrinket::baseMoveBy(int32_t& dx, int32_t& dy) {
    // Replaces dx and dy with the distance the bounds allow, which is also what the caller gets
    // back.
    constrainMove(dx, dy);
    if (dx != 0 || dy != 0) shiftRect(dx, dy);
}

void QXTrinket::shiftRect(int32_t dx, int32_t dy) {
    // Runs before the edges change, so the window repaints the old place. It also marks the
    // trinket wholly dirty, and redraw() then covers the new place.
    invalidate();
    // An empty rectangle has no place to shift and stays as it is.
    if (rect.isEmpty()) return;
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

namespace {

// One axis of constrainMove: the new near edge.
int32_t constrainAxis(int32_t& pending, int32_t d, int32_t near, int32_t extent, int32_t lo, int32_t hi) {
    // pending remembers where the edge was meant to go while the bounds hold it back, 0 meaning
    // nothing is held. With bounds 0 to 100, extent 20 and the edge at 70, a move of 30 asks for
    // 100, stores that and stops at 80. A move of -10 brings pending to 90, still too far, so the
    // edge stays. A further -15 gives 75, which fits, and the edge jumps there. A dragged trinket
    // thus waits until the pointer has come back.
    int32_t edge;
    if (pending != 0) {
        pending += d;
        if (lo <= pending && pending + extent <= hi) {
            edge = pending;
            pending = 0;
        } else {
            edge = near;
        }
    } else {
        edge = near + d;
        if (edge + extent > hi) {
            pending = edge;
            edge = hi - extent;
        }
        // Tested last, so the near edge wins when the trinket is larger than its bounds: extent
        // 150 in 0 to 100 first gives -50 and then 0.
        if (edge < lo) {
            pending = edge;
            edge = lo;
        }
    }
    return edge;
}

}  // namespace

void QXTrinket::constrainMove(int32_t& dx, int32_t& dy) {
    const int32_t nx = constrainAxis(pendingX, dx, rect.left, rect.width(), moveBounds.left, moveBounds.right);
    const int32_t ny = constrainAxis(pendingY, dy, rect.top, rect.height(), moveBounds.top, moveBounds.bottom);
    // Turns the permitted edges back into distances, which are 0 on an axis that is held back.
    dx = nx - rect.left;
    dy = ny - rect.top;
}

// ---- redraw ----------------------------------------------------------------

void QXTrinket::redraw() {
    if (!isVisible() || !window) return;
    QXTrinketWindow* w = window;
    bool clipped = false;
    auto whole = [&]() {
        markDirty();
        w->invalidate(rect);
    };
    if (dirtyState == kTrinketDirtyWhole) {
        w->invalidate(rect);
    } else {
        // A clean trinket clear of the window's invalid area has nothing to draw.
        if (dirtyState == kTrinketClean && !rect.isInRegion(w->invalidArea)) return;
        // Mode 0 knows no partial drawing, and in the other modes a part is pointless when the
        // invalid area covers the whole rectangle.
        if (redrawMode == 0 || rect.isWithinRegion(w->invalidArea)) {
            whole();
        } else {
            QXRegion part = regionOfRect(rect);
            part &= w->invalidArea;
            if (regionHasPixels(part)) {
                // Mode 1 clips to a single rectangle made from both bounds, while the remaining
                // modes keep the exact shape of the region.
                if (redrawMode == 1) setDirtyRegion(regionOfRect(part.bounds() | dirtyRegion.bounds()));
                else addDirtyRegion(part);
            }
            const QXRect db = regionHasPixels(dirtyRegion) ? dirtyRegion.bounds() : QXRect::emptyRect;
            // When the bounding box of the dirty region takes in the whole rectangle, drawing in
            // full replaces the clipped drawing.
            if (!db.isEmpty() && rect.isWithin(db)) {
                whole();
            } else {
                w->invalidate(dirtyRegion);
                clipped = true;
            }
        }
    }
    if (w->flashTicks != 0 && w->canvas) {
        // While flashing is on, the area about to be redrawn is first shown in green on the
        // window's own canvas, not on the offscreen one.
        frameOnScreen(w, QXColor(0, 0xFFFF, 0, -1));
        if (clipped) w->canvas->paintRegion(dirtyRegion);
        else w->canvas->drawRect(rect);
    }
    if (clipped) w->offscreen->clip = dirtyRegion;
    draw();
    // The offscreen canvas serves the whole window, so a clip left behind would cut off whatever
    // is drawn there next.
    if (clipped) w->offscreen->clip.makeEmpty();
    // Runs after draw(), so dirt that draw() records in this trinket is wiped as well.
    dirtyRegion.makeEmpty();
    dirtyState = kTrinketClean;
}

// ---- other operations ------------------------------------------------------

void QXTrinket::setTouchy(int32_t v) {
    touchy = v;
    // A trinket that stops taking the mouse in the middle of a press must let go of the capture
    // and forget the press.
    if (v == 0 && window && window->captured == this) {
        pressState = kPressIdle;
        window->captured = nullptr;
    }
}

void QXTrinket::recheckHover() {
    if (!window || !window->hwnd) return;
    QXPoint p = window->mousePoint(nullptr);
    window->mouseHover(p);
}

void QXTrinket::recheckHoverAfterChange(const QXRect& before) {
    if (!window || !window->hwnd) return;
    QXPoint p = window->mousePoint(nullptr);
    const auto inside = [&p](const QXRect& r) {
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    };
    // The hover is worked out at once only if the pointer lies in the old or the new rectangle,
    // where this change can matter to it. Otherwise a flag leaves the check for later.
    if (inside(before) || inside(rect)) window->mouseHover(p);
    else window->hoverCheckPending = 1;
}

int32_t QXTrinket::indexInWindow() const {
    if (!window) return -1;
    int32_t i = 0;
    for (auto* e = window->trinkets.head; e; e = e->next, ++i)
        if (e->item == this) return i;
    // Also the answer for a trinket that is not in its window's list.
    return -1;
}

QXTrinket* QXTrinket::keyFocusTrinket() { return QXTrinketWindow::keyFocus; }
bool QXTrinket::hasKeyFocus() const { return QXTrinketWindow::keyFocus == this; }

void QXTrinket::takeKeyFocus() {
    // The former holder gets its focusLostLink fired, even when it is this same trinket. The new
    // holder is stored afterwards, so it wins over any focus that link hands out.
    if (QXTrinketWindow::keyFocus) QXTrinketWindow::keyFocus->dropKeyFocus();
    QXTrinketWindow::keyFocus = this;
}

void QXTrinket::dropKeyFocus() {
    if (QXTrinketWindow::keyFocus != this) return;
    // Cleared before the link fires, so the link finds no holder, and a repeated drop from inside
    // it returns at the test above.
    QXTrinketWindow::keyFocus = nullptr;
    QXLink::fire(focusLostLink);
}
