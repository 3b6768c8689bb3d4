// The trinket window: the game window that owns the trinkets, an 8-bit
// offscreen canvas and the background handler.
//
// Its idle task runs the update pass once per run-loop turn: beforeTickHook,
// every trinket's tick on one shared clock value (passClock), afterTickHook
// (the game drains its deferred events here), then, when something changed,
// the background repaints dirtyArea, afterBackgroundHook, the trinkets
// redraw what is dirty in z order, afterRedrawHook, and only invalidArea is
// copied to the screen; afterUpdateHook last. Mouse and key events go to the
// topmost touchable trinket under the pointer (qxtwindow_input.cpp).
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "framework/core/qxrect.h"
#include "framework/media/qxcolor.h"
#include "framework/media/qxwindow.h"

class QXTrinket;
class QXTBackground;
class QXMemCanvas;
class QXCursor;
class QXTask;

// What rawEventLink is called with (its address as the value).
struct QXRawEvent {
    int32_t kind = 0;  // 0 key down, 1 mouse down, 2 mouse up, 3 mouse move, 4 double click
    QXPoint point;     // client coordinates; unchanged by keys
};

enum : int32_t {
    kRawKeyDown = 0,
    kRawMouseDown = 1,
    kRawMouseUp = 2,
    kRawMouseMove = 3,
    kRawDoubleClick = 4,
};

class QXTrinketWindow : public QXWindow {
public:
    // A child window of the frame with `rect` as its client rectangle; the
    // window takes ownership of the background handler (null allowed).
    QXTrinketWindow(const QXRect& rect, QXTBackground* background, int32_t kind);
    // Deletes the task, the hooks, every trinket still listed, the cursors,
    // the offscreen canvas and the background handler.
    ~QXTrinketWindow() override;

    // Input entry points from the window layer.
    void onKeyDown() override;
    void onDoubleClick() override;
    void onMouseDown() override;
    void onMouseMove() override;
    void onMouseUp() override;

    virtual void copyBackground();
    virtual void update();
    virtual void paintAll();
    virtual void mouseDown(QXPoint& point);
    virtual void mouseUp(QXPoint& point);
    virtual void mouseDrag(QXPoint& point);
    virtual void doubleClick(QXPoint& point);
    virtual void setBackground(QXTBackground* handler);
    virtual void backgroundChanged();
    virtual int32_t capturedCollides();
    virtual void invalidate(const QXRect* r);
    virtual void invalidate(const QXRect& r);
    virtual void invalidate(const QXRegion& r);
    virtual void tickAll();
    virtual void redrawTrinkets();
    virtual void updateBackground();
    virtual void flushToScreen();
    virtual void mouseHover(QXPoint& point);

    void setPalette(const QXColor colors[kPaletteSize]);
    // The first touchable, visible trinket under the point from the front,
    // made the captured one.
    QXTrinket* captureAt(const QXPoint& point);
    QXTrinket* trinketAt(const QXPoint& point);
    void setTrinketFlags(uint32_t mask, const char* className);
    void clearTrinketFlags(uint32_t mask, const char* className);
    // The key as the window layer gives it (a framework key code).
    void keyDown();

    int32_t flashTicks = 0;
    int32_t needsUpdate = 1;
    QXList<QXTrinket> trinkets;  // ascending z
    uint32_t passClock = 0;
    QXTask* updateTask = nullptr;          // owned
    QXLink* flushedLink = nullptr;         // owned
    int32_t updateEnabled = 1;
    QXRegion invalidArea;
    QXRegion dirtyArea;
    QXTBackground* background = nullptr;   // owned
    QXMemCanvas* offscreen = nullptr;      // owned
    int32_t inputBlocked = 0;
    int32_t lowestZ = 0;
    int32_t highestZ = 0;
    QXTrinket* captured = nullptr;
    QXLink* rawEventLink = nullptr;        // owned
    // Pass hooks, owned; assigned directly (the assigner deletes the old one).
    QXLink* beforeTickHook = nullptr;
    QXLink* afterTickHook = nullptr;
    QXLink* afterBackgroundHook = nullptr;
    QXLink* afterRedrawHook = nullptr;
    QXLink* afterUpdateHook = nullptr;
    QXCursor* dragCursor = nullptr;        // owned
    QXCursor* hoverCursor = nullptr;       // owned
    QXCursor* normalCursor = nullptr;      // not owned; null: the arrow
    int32_t screenOutput = 1;
    int32_t cursorFeedback = 1;
    uint32_t defaultFlags = 0;
    int32_t closing = 0;  // set while the destructor deletes the trinkets
    // A picture changed away from the pointer: one hover check after the ticks.
    int32_t hoverCheckPending = 0;

    // Input state shared by every trinket window.
    static QXTrinket* keyFocus;
    static QXTrinket* hovered;
    static QXPoint lastMousePoint;
    static QXRawEvent rawEvent;

    // The list's order: b goes after a when a's z <= b's z.
    static int compareZ(QXTrinket* a, QXTrinket* b);

private:
    void runHook(QXLink* QXTrinketWindow::*hook);
    void toBackgroundOrWindow(int32_t kind, QXPoint& point);
    void reportRaw(int32_t kind);
    // A mouse event from the window layer: raw link, then the dispatch op.
    void mouseEntry(int32_t kind, void (QXTrinketWindow::*op)(QXPoint&));
    void flashWait();
};

// The game's trinket window (set by the game's main routine).
extern QXTrinketWindow* gameWindow;

// The window's client width and height (those of its window canvas).
int32_t trinketWindowWidth(const QXTrinketWindow* w);
int32_t trinketWindowHeight(const QXTrinketWindow* w);
