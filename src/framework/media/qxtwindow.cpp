// The trinket window: construction, the update pass and the copy to the screen.
#include "framework/media/qxtwindow.h"

#include <chrono>

#include "framework/core/qxapp.h"
#include "framework/core/qxtask.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxbackground.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtrinket.h"
#include "platform/backend.h"

// Keeps an offscreen picture of the background and trinkets current and copies its changed parts
// to the screen, driven by a task that calls update. Two regions carry the work: dirtyArea is what
// the background repaints, invalidArea is what the screen copy covers, and the first is joined
// into the second before the trinkets redraw. needsUpdate gates the drawing half of a pass, and
// flushToScreen ends it by clearing the flag and both regions. While updateEnabled is 0 they pile
// up until a later flush.
QXTrinketWindow* gameWindow = nullptr;

// A null window gives 0; without a window canvas the offscreen canvas supplies the size.
int32_t trinketWindowWidth(const QXTrinketWindow* w) {
    if (!w) return 0;
    return w->canvas ? w->canvas->width() : (w->offscreen ? w->offscreen->width() : 0);
}

int32_t trinketWindowHeight(const QXTrinketWindow* w) {
    if (!w) return 0;
    return w->canvas ? w->canvas->height() : (w->offscreen ? w->offscreen->height() : 0);
}

// Equal z counts as in order, so a trinket of z 0 joining a list of 0, 0, 5 lands third, in front
// of its equals.
int QXTrinketWindow::compareZ(QXTrinket* a, QXTrinket* b) { return a->z <= b->z; }

QXTrinketWindow::QXTrinketWindow(const QXRect& rect, QXTBackground* handler, int32_t kind)
    : QXWindow(rect, kind, 1), trinkets(&QXTrinketWindow::compareZ), background(handler) {
    offscreen = new QXMemCanvas(rect.width(), rect.height(), 8);
    hoverCursor = new QXCursor(1);
    dragCursor = new QXCursor(2);
    // Needs offscreen to exist already, since the size may be taken from it.
    backgroundChanged();
    QXLinkToObj<QXTrinketWindow> body(this, &QXTrinketWindow::update);
    updateTask = new QXTask(&body, 0);
    if (theApp) theApp->addTask(updateTask);
}

QXTrinketWindow::~QXTrinketWindow() {
    // The task goes first, so no pass can run on a window that is partly torn down.
    delete updateTask;
    updateTask = nullptr;
    for (QXLink** l : {&flushedLink, &beforeTickHook, &afterTickHook, &afterBackgroundHook, &afterRedrawHook,
                       &afterUpdateHook}) {
        delete *l;
        *l = nullptr;
    }
    // Each trinket leaves the list itself; deleting from the tail one by one
    // stays sound when a trinket's destructor deletes others.
    closing = 1;
    while (trinkets.tail) {
        QXTrinket* t = trinkets.tail->item;
        delete t;
        trinkets.remove(t);  // no-op unless a subclass kept it listed
    }
    captured = nullptr;
    delete rawEventLink;
    rawEventLink = nullptr;
    // The canvas lets go of its cursor before the cursor objects are deleted.
    if (canvas) canvas->setCursor(nullptr);
    delete dragCursor;
    delete hoverCursor;
    dragCursor = hoverCursor = nullptr;
    delete offscreen;
    offscreen = nullptr;
    delete background;
    background = nullptr;
    invalidArea.makeEmpty();
    dirtyArea.makeEmpty();
    if (gameWindow == this) gameWindow = nullptr;
}

void QXTrinketWindow::setPalette(const QXColor colors[kPaletteSize]) {
    offscreen->setPalette(colors);
    if (background) background->setPalette(colors);
    if (canvas) canvas->setPalette(colors);
}

void QXTrinketWindow::copyBackground() {
    if (!background) return;
    QXCanvas* c = background->canvas();
    if (!c) return;
    c->copyBits(offscreen, 0, 0, c->width(), c->height(), 0, 0);
}

void QXTrinketWindow::paintAll() {
    if (!screenOutput || !canvas) return;
    const QXRect f = frameRect();
    canvas->copyBits(offscreen, 0, 0, f.width(), f.height(), 0, 0);
}

void QXTrinketWindow::setBackground(QXTBackground* handler) {
    // Passing the current handler again keeps it alive and just repaints everything.
    if (handler != background) delete background;
    background = handler;
    backgroundChanged();
}

void QXTrinketWindow::backgroundChanged() {
    // Without a handler nothing is marked, so removing the background leaves the old picture
    // standing.
    if (!background) return;
    const QXRegion all = regionOfRect(QXRect{0, 0, trinketWindowWidth(this), trinketWindowHeight(this)});
    dirtyArea |= all;
    invalidArea |= all;
    needsUpdate = 1;
}

void QXTrinketWindow::invalidate(const QXRect* r) {
    if (r) invalidate(*r);
}

// Widens the screen copy only; needsUpdate is not set, so the area waits for a pass that draws.
void QXTrinketWindow::invalidate(const QXRect& r) { invalidArea.addRect(r); }

void QXTrinketWindow::invalidate(const QXRegion& r) { invalidArea |= r; }

// ---- the update pass -------------------------------------------------------

void QXTrinketWindow::runHook(QXLink* QXTrinketWindow::*hook) {
    // Read afresh; not touched after the call, which may delete it.
    if (QXLink* l = this->*hook) l->call();
}

void QXTrinketWindow::update() {
    runHook(&QXTrinketWindow::beforeTickHook);
    platform::updatePassElapsed();
    tickAll();
    runHook(&QXTrinketWindow::afterTickHook);
    // Tested after the ticks and their hook, so changes made there are drawn in this same pass.
    if (needsUpdate) {
        if (updateEnabled) updateBackground();
        runHook(&QXTrinketWindow::afterBackgroundHook);
        redrawTrinkets();
        runHook(&QXTrinketWindow::afterRedrawHook);
        if (updateEnabled) flushToScreen();
    }
    runHook(&QXTrinketWindow::afterUpdateHook);
}

void QXTrinketWindow::tickAll() {
    passClock = milliseconds();
    trinkets.forEach([](QXTrinket* t) { t->tick(); });
    if (hoverCheckPending) {
        // Cleared before the check, so a request raised during mouseHover survives for the next
        // pass.
        hoverCheckPending = 0;
        if (hwnd) {
            QXPoint p = mousePoint(nullptr);
            mouseHover(p);
        }
    }
}

void QXTrinketWindow::flashWait() {
    // Busy wait on the tick clock; real time bounds it too, so a clock that
    // stands still (the headless backend's) cannot hold the loop for ever.
    const uint32_t until = ticks60() + uint32_t(flashTicks);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(flashTicks * 1000 / 60);
    // The signed difference keeps the comparison right when the tick counter wraps. The time limit
    // for 30 ticks is 30 * 1000 / 60 = 500 ms.
    while (int32_t(ticks60() - until) < 0 && std::chrono::steady_clock::now() < limit) {
    }
}

void QXTrinketWindow::updateBackground() {
    if (!background) return;
    QXRect changed = QXRect::emptyRect;
    // The handler may report a further rectangle it changed; it joins both regions.
    if (background->redraw(offscreen, dirtyArea, changed)) {
        dirtyArea |= regionOfRect(changed);
        invalidate(changed);
    }
    // Debug flash: the outline goes on the window canvas alone, so the offscreen picture stays
    // unmarked.
    if (flashTicks != 0 && regionHasPixels(dirtyArea) && canvas) {
        canvas->frameColor = QXColor(0xFFFF, 0, 0, -1);
        canvas->fillOn = 0;
        canvas->frameOn = 1;
        canvas->paintRegion(dirtyArea);
        flashWait();
    }
}

void QXTrinketWindow::redrawTrinkets() {
    // Joined rather than replaced: what was invalidated since the last flush
    // (while updates were off, or by direct invalidate calls) still reaches
    // the screen.
    invalidArea |= dirtyArea;
    // Ascending z means that higher trinkets paint over lower ones.
    trinkets.forEach([](QXTrinket* t) { t->redraw(); });
}

void QXTrinketWindow::flushToScreen() {
    const QXRect b = regionHasPixels(invalidArea) ? invalidArea.bounds() : QXRect::emptyRect;
    if (screenOutput && canvas && !b.isEmpty() && b.hasArea()) {
        if (flashTicks != 0) flashWait();
        // The bounds limit the copy and the region masks it: 10 by 10 squares at 0,0 and 90,90
        // give 100 by 100 bounds but only 200 pixels.
        canvas->copyBits(offscreen, b.left, b.top, b.width(), b.height(), b.left, b.top, kRopSrcCopy, &invalidArea);
        if (flashTicks != 0) {
            canvas->frameColor = QXColor(0, 0, 0xFFFF, -1);
            canvas->fillOn = 0;
            canvas->frameOn = 1;
            canvas->paintRegion(invalidArea);
            flashWait();
            // The second copy wipes the outline off the screen.
            canvas->copyBits(offscreen, b.left, b.top, b.width(), b.height(), b.left, b.top, kRopSrcCopy,
                             &invalidArea);
        }
        // Fires only after a copy, while invalidArea still holds what was copied.
        QXLink::fire(flushedLink);
    }
    // Cleared even when nothing was copied, so areas flushed with screenOutput at 0 are not kept
    // for later.
    invalidArea.makeEmpty();
    dirtyArea.makeEmpty();
    needsUpdate = 0;
}
