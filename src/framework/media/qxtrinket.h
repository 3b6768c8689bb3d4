// Trinkets: the script-visible screen objects of the trinket window.
//
// A trinket belongs to one QXTrinketWindow, which keeps every trinket in a
// list sorted by z (equal z: the one inserted last comes last, is drawn in
// front and hit first). A trinket marks itself dirty when it changes; the
// window's update pass redraws what is dirty (qxtwindow.h). Positions are
// window pixels, rectangles have right and bottom exclusive.
#pragma once

#include <cstdint>

#include "engine/qxscriptable.h"
#include "framework/core/qxlink.h"
#include "framework/core/qxrect.h"

class QXTrinketWindow;

// Event-suppress bits of QXTrinket::flags (and the window's defaultFlags).
enum : uint32_t {
    kTrinketNoPress = 0x001,
    kTrinketNoRelease = 0x002,
    kTrinketNoDrag = 0x004,
    kTrinketNoDoubleClick = 0x008,
    kTrinketNoKey = 0x020,
    kTrinketNoFlyOn = 0x080,
    kTrinketNoFlyOff = 0x100,
};

// Dirty states.
enum : int32_t { kTrinketClean = 0, kTrinketDirtyPart = 1, kTrinketDirtyWhole = 2 };
// Press states.
enum : int32_t { kPressHeld = 1, kPressIdle = 2, kPressKeepsCapture = 4 };
// Attributes of QXTrinket::set.
enum : int32_t {
    kAttrX = 0,
    kAttrY = 1,
    kAttrPosition = 2,
    kAttrZ = 3,
    kAttrVisible = 4,
    kAttrMovable = 5,
    kAttrCollidable = 6,
    kAttrStamped = 7,
};

class QXTrinket : public QXScriptableObject {
public:
    // Joins the window's list in z order (z 0) and marks itself dirty.
    // redrawMode: 0 always whole, 1 one bounding rectangle, 2 exact region.
    QXTrinket(QXTrinketWindow* window, int32_t redrawMode);
    // Same window, same state, cloned handler links; joins the list; not
    // marked dirty. The script properties start fresh.
    QXTrinket(const QXTrinket& other);
    ~QXTrinket() override;
    QXTrinket& operator=(const QXTrinket&) = delete;

    // ---- virtual operations ------------------------------------------------
    QXScriptableObject* clone() override = 0;
    void toText(char* buffer) override;  // "left top right bottom"
    void declareMembers() override;
    virtual int32_t updateRate();
    virtual void invalidate();
    virtual void invalidateRegion(const QXRegion& region);
    virtual void setDragCursor();
    virtual void setHoverCursor();
    virtual void set(int32_t attribute, int32_t a, int32_t b = 0);
    // The next of two static buffers set to rect; valid until the call after next.
    virtual QXRegion& region();
    virtual int32_t hitTest(const QXPoint& point);
    virtual int32_t touchesRect(const QXRect& r);
    virtual int32_t intersectsRegion(const QXRegion& r);
    virtual int32_t intersects(QXTrinket* other);
    virtual int32_t overlaps(QXTrinket* other);
    virtual QXRect& bounds();
    virtual void resort();
    virtual void setX(int32_t x);
    virtual int32_t x();
    virtual void setY(int32_t y);
    virtual int32_t y();
    virtual void moveTo(int32_t x, int32_t y);
    virtual void getPos(int32_t& x, int32_t& y);
    virtual void setZ(int32_t z);
    virtual int32_t getZ();
    virtual void bringToFront();
    virtual void sendToBack();
    virtual void setVisible(int32_t v);
    virtual int32_t isVisible();
    virtual void setMovable(int32_t v);
    virtual int32_t isMovable();
    virtual void setStamped(int32_t v);
    virtual int32_t isStamped();
    virtual void setCollidable(int32_t v);
    virtual int32_t isCollidable();
    virtual void show();
    virtual void hide();
    virtual void enableMove();
    virtual void disableMove();
    virtual void stamp();
    virtual void unstamp();
    virtual void onFlyOn();
    virtual void onFlyOff();
    virtual void onKeyDown();
    virtual void onMouseDown();
    virtual void onMouseUp();
    virtual void onMouseDrag();
    virtual void onDoubleClick();
    virtual void snapToGrid();
    // Constrained move; the deltas come back as applied.
    virtual void moveBy(int32_t& dx, int32_t& dy);
    virtual void baseMoveBy(int32_t& dx, int32_t& dy);
    virtual void markDirty();
    virtual void setDirtyRegion(const QXRegion& region);
    virtual void addDirtyRegion(const QXRegion& region);
    virtual void setDirtyState(int32_t state);
    virtual void constrainMove(int32_t& dx, int32_t& dy);
    virtual void restoreCursor();
    virtual void tick();
    virtual void draw() = 0;  // paints into the window's offscreen canvas at rect
    virtual void redraw();

    // ---- other operations --------------------------------------------------
    void setTouchy(int32_t v);
    // Reruns the window's hover check at the present mouse position.
    void recheckHover();
    // After this trinket's rectangle changed from `before`: the hover check
    // runs at once when the pointer lies in the old or the new rectangle
    // (only then can this change alter the trinket under it); otherwise the
    // window runs one check for all such changes at the end of its ticks.
    void recheckHoverAfterChange(const QXRect& before);
    int32_t indexInWindow() const;

    // Key focus (one for the program).
    static QXTrinket* keyFocusTrinket();
    bool hasKeyFocus() const;
    void takeKeyFocus();
    void dropKeyFocus();

    // Script member bodies.
    void scriptPlace();
    void scriptOffset();
    void getXText(std::intptr_t buffer);
    void setXText(std::intptr_t text);
    void getYText(std::intptr_t buffer);
    void setYText(std::intptr_t text);
    void getVisibleText(std::intptr_t buffer);
    void setVisibleText(std::intptr_t text);
    void getMovableText(std::intptr_t buffer);
    void setMovableText(std::intptr_t text);
    void getZText(std::intptr_t buffer);
    void setZText(std::intptr_t text);
    void getTouchyText(std::intptr_t buffer);
    void setTouchyText(std::intptr_t text);

    // ---- fields ------------------------------------------------------------
    int32_t redrawMode = 0;
    int32_t dirtyState = kTrinketDirtyWhole;
    QXRegion dirtyRegion;
    QXTrinketWindow* window = nullptr;  // not owned
    int32_t pressState = kPressIdle;
    uint32_t flags = 0;
    QXRect snapArea = QXRect::emptyRect;
    QXRect rect = QXRect::emptyRect;
    int32_t z = 0;
    QXRect moveBounds = QXRect::emptyRect;
    int32_t touchy = 1;
    int32_t gridX = 0, gridY = 0;
    int32_t gridOriginX = 0, gridOriginY = 0;
    int32_t pendingX = 0, pendingY = 0;
    int32_t visible = 1;
    int32_t movable = 1;
    int32_t stamped = 0;
    int32_t collidable = 0;
    // Handler links, owned; assigned directly by the trinket's owner.
    QXLink* mouseDownLink = nullptr;
    QXLink* mouseUpLink = nullptr;
    QXLink* mouseDragLink = nullptr;
    QXLink* doubleClickLink = nullptr;
    QXLink* keyDownLink = nullptr;
    QXLink* focusLostLink = nullptr;
    QXLink* flyOnLink = nullptr;
    QXLink* flyOffLink = nullptr;

    // The visible value new trinkets start with.
    static int32_t defaultVisible;

private:
    void joinWindow();
    void notifyWindowUpdate();
    // invalidate, then the rectangle (unless it is the empty one) moves.
    void shiftRect(int32_t dx, int32_t dy);
};

// Nearest multiple step with ties to the lower one: the snap of one axis.
int32_t snapCoordinate(int32_t value, int32_t step, int32_t origin);

// Whether a region holds any pixel (a handle may hold none).
bool regionHasPixels(const QXRegion& region);
// The region of a rectangle; null for the empty rectangle or one without area.
QXRegion regionOfRect(const QXRect& rect);
