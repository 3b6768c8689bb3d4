// The trinket window's input: capture, drag, double click, hover, keys and
// the fall-through to the background or the window's own links.
#include <cstring>

#include "framework/media/qxbackground.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtrinket.h"
#include "framework/media/qxtwindow.h"

// Turns the window's mouse and key callbacks into calls on its trinkets. While input is not
// blocked, an event is first reported as a raw event and then goes to a handler. A handler works
// on the captured trinket or hit-tests for one, and passes what no trinket takes to the
// background's link or the window's own handler. Callbacks may change the capture or remove
// trinkets, so state is checked again after them. The statics here are shared by the windows of
// this class, and lastMousePoint links one mouse event to the next for drag distances.
QXTrinket* QXTrinketWindow::keyFocus = nullptr;
QXTrinket* QXTrinketWindow::hovered = nullptr;
QXPoint QXTrinketWindow::lastMousePoint{0, 0};
QXRawEvent QXTrinketWindow::rawEvent{};

// ---- entry points ----------------------------------------------------------

void QXTrinketWindow::reportRaw(int32_t kind) {
    rawEvent.kind = kind;
    // The link receives the address of the one static record, so its contents last only until the
    // next event overwrites them.
    if (rawEventLink) rawEventLink->callWithValue(reinterpret_cast<std::intptr_t>(&rawEvent));
}

void QXTrinketWindow::onKeyDown() {
    if (inputBlocked) return;
    // Sets the kind alone; rawEvent.point still holds the place of the last mouse event.
    reportRaw(kRawKeyDown);
    keyDown();
}

void QXTrinketWindow::mouseEntry(int32_t kind, void (QXTrinketWindow::*op)(QXPoint&)) {
    if (inputBlocked) return;
    rawEvent.point = currentEventPoint();
    reportRaw(kind);
    // Copied after the raw link has run: a point the link changed is what the handler sees, while
    // a nested event that rewrites rawEvent cannot move p.
    QXPoint p = rawEvent.point;
    (this->*op)(p);
}

void QXTrinketWindow::onMouseDown() { mouseEntry(kRawMouseDown, &QXTrinketWindow::mouseDown); }
void QXTrinketWindow::onMouseUp() { mouseEntry(kRawMouseUp, &QXTrinketWindow::mouseUp); }
void QXTrinketWindow::onMouseMove() { mouseEntry(kRawMouseMove, &QXTrinketWindow::mouseDrag); }
void QXTrinketWindow::onDoubleClick() { mouseEntry(kRawDoubleClick, &QXTrinketWindow::doubleClick); }

void QXTrinketWindow::keyDown() {
    if (QXTrinket* t = keyFocus) {
        // A focused trinket with kTrinketNoKey still swallows the key, because the return below
        // keeps it from the window.
        if (!(t->flags & kTrinketNoKey)) t->onKeyDown();
        return;
    }
    QXWindow::onKeyDown();
}

// ---- hit testing -----------------------------------------------------------

QXTrinket* QXTrinketWindow::trinketAt(const QXPoint& point) {
    // Hidden or untouchable trinkets let the point through to others; among several hits the last
    // in the list is taken.
    return trinkets.lastThat([&point](QXTrinket* t) { return t->touchy && t->isVisible() && t->hitTest(point); });
}

QXTrinket* QXTrinketWindow::captureAt(const QXPoint& point) {
    captured = trinketAt(point);
    return captured;
}

void QXTrinketWindow::toBackgroundOrWindow(int32_t kind, QXPoint& point) {
    if (background) {
        QXLink* link = nullptr;
        uint32_t bit = 0;
        switch (kind) {
        case kRawMouseDown: link = background->mouseDownLink; bit = kBackgroundNoPress; break;
        case kRawMouseUp: link = background->mouseUpLink; bit = kBackgroundNoRelease; break;
        case kRawMouseMove: link = background->mouseMoveLink; bit = kBackgroundNoMove; break;
        case kRawDoubleClick: link = background->doubleClickLink; bit = kBackgroundNoDoubleClick; break;
        default: break;
        }
        // The far edges are exclusive: a width of 640 accepts x from 0 to 639.
        const bool inside = point.x >= 0 && point.y >= 0 && point.x < trinketWindowWidth(this) &&
                            point.y < trinketWindowHeight(this);
        // A missing link, a set mask bit or a point outside sends the event on to the window; a
        // called link ends it here.
        if (link && !(background->eventMask & bit) && inside) {
            link->callWithValue(reinterpret_cast<std::intptr_t>(&point));
            return;
        }
    }
    switch (kind) {
    case kRawMouseDown: QXWindow::onMouseDown(); break;
    case kRawMouseUp: QXWindow::onMouseUp(); break;
    case kRawMouseMove: QXWindow::onMouseMove(); break;
    case kRawDoubleClick: QXWindow::onDoubleClick(); break;
    default: break;
    }
}

// ---- dispatch --------------------------------------------------------------

void QXTrinketWindow::mouseDown(QXPoint& point) {
    // An existing capture is kept without a new hit test, so a trinket holding the mouse gets the
    // press wherever it falls.
    if (!captured) captureAt(point);
    QXTrinket* t = captured;
    if (t && !(t->flags & kTrinketNoPress)) {
        if (t->pressState == kPressIdle || t->pressState == kPressKeepsCapture) {
            t->onMouseDown();
            if (captured == t) t->trigger("mouseDown");
            // The callback or the trigger may have released or replaced the capture, so t is used
            // again only while it is still the captured one.
            if (captured == t) {
                if (t->isMovable()) {
                    t->resort();
                    if (cursorFeedback) t->setDragCursor();
                    // A movable trinket stays captured as held until the release. One that cannot
                    // move gives up the capture at once, unless its state is kPressKeepsCapture.
                    if (t->pressState != kPressKeepsCapture) t->pressState = kPressHeld;
                } else if (t->pressState != kPressKeepsCapture) {
                    captured = nullptr;
                }
            }
        }
    } else {
        captured = nullptr;
        toBackgroundOrWindow(kRawMouseDown, point);
    }
    // The first move after a press is measured from here.
    lastMousePoint = point;
}

void QXTrinketWindow::mouseUp(QXPoint& point) {
    QXTrinket* t = captured;
    if (t && !(t->flags & kTrinketNoRelease)) {
        t->pendingX = 0;
        t->pendingY = 0;
        t->snapToGrid();
        if (captured == t) t->onMouseUp();
        if (captured == t) t->trigger("mouseUp");
        // With kPressKeepsCapture the trinket goes on following the mouse after the button is up.
        if (captured == t && t->pressState != kPressKeepsCapture) {
            t->pressState = kPressIdle;
            captured = nullptr;
        }
    } else {
        toBackgroundOrWindow(kRawMouseUp, point);
    }
    // Hover checks do nothing during a capture, so the trinket now under the mouse is looked up
    // here.
    mouseHover(point);
}

void QXTrinketWindow::mouseDrag(QXPoint& point) {
    QXTrinket* t = captured;
    if (t && !(t->flags & kTrinketNoDrag)) {
        // From (10, 10) to (14, 9) the trinket moves by 4 and -1.
        int32_t dx = point.x - lastMousePoint.x;
        int32_t dy = point.y - lastMousePoint.y;
        t->onMouseDrag();
        if (captured == t && t->isMovable()) t->moveBy(dx, dy);
    } else {
        toBackgroundOrWindow(kRawMouseMove, point);
        mouseHover(point);
    }
    lastMousePoint = point;
}

void QXTrinketWindow::doubleClick(QXPoint& point) {
    if (!captured) captureAt(point);
    QXTrinket* t = captured;
    if (t && !(t->flags & kTrinketNoDoubleClick)) {
        t->onDoubleClick();
        if (captured == t) t->trigger("dblClick");
        // A trinket that cannot move was captured just for this call; a movable one keeps the
        // capture for a later release.
        if (captured == t && !t->isMovable() && t->pressState == kPressIdle) captured = nullptr;
    } else {
        captured = nullptr;
        toBackgroundOrWindow(kRawDoubleClick, point);
    }
}

void QXTrinketWindow::mouseHover(QXPoint& point) {
    if (captured) return;
    QXTrinket* t = trinketAt(point);
    if (t && t == hovered) return;
    const bool hadHover = hovered != nullptr;
    if (QXTrinket* old = hovered) {
        // Cleared before the calls, so a hover check run from inside them
        // neither repeats the "flyOff" nor sees a deleted trinket.
        hovered = nullptr;
        if (!(old->flags & kTrinketNoFlyOff)) {
            old->onFlyOff();
            if (trinkets.contains(old)) old->trigger("flyOff");
        }
        if (hovered) return;  // a nested check has already decided
        if (t && !trinkets.contains(t)) t = nullptr;
    }
    if (!t) {
        // Over no trinket the cursor changes only when one was left.
        if (hadHover && canvas) canvas->setCursor(normalCursor);
        return;
    }
    if (cursorFeedback) t->setHoverCursor();
    // Set before onFlyOn, so a hover check run from inside it finds the same trinket and returns
    // without a second "flyOn".
    hovered = t;
    if (!(t->flags & kTrinketNoFlyOn)) {
        t->onFlyOn();
        if (trinkets.contains(t)) t->trigger("flyOn");
    }
}

int32_t QXTrinketWindow::capturedCollides() {
    QXTrinket* c = captured;
    if (!c) return 0;
    for (auto* e = trinkets.tail; e; e = e->prev) {
        QXTrinket* t = e->item;
        // The captured trinket is skipped, and others count only if they are collidable and share
        // its className; the first hit decides.
        if (t != c && t->isCollidable() && t->className == c->className && t->intersects(c)) return 1;
    }
    return 0;
}

// ---- flags -----------------------------------------------------------------

namespace {

bool classMatches(QXTrinket* t, const char* className) {
    // No class name selects every trinket; a trinket without one matches only in that case.
    if (!className) return true;
    return t->className && std::strcmp(t->className, className) == 0;
}

}  // namespace

void QXTrinketWindow::setTrinketFlags(uint32_t mask, const char* className) {
    if (mask == 0) return;
    defaultFlags |= mask;
    for (auto* e = trinkets.head; e; e = e->next)
        if (classMatches(e->item, className)) e->item->flags |= mask;
}

void QXTrinketWindow::clearTrinketFlags(uint32_t mask, const char* className) {
    if (mask == 0) return;
    defaultFlags &= ~mask;
    for (auto* e = trinkets.head; e; e = e->next)
        if (classMatches(e->item, className)) e->item->flags &= ~mask;
}
