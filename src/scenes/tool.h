// Tool: one of the 22 tool kinds on screen with a count. It owns the
// picture the player grabs (a ToolAnimation) and draws the count behind and
// beside it: up to three shadow copies of the picture's first cel, 3 pixels
// apart, and the number in the one count font. A drag reports its start,
// each step and the drop through three links; the owner decides what a drop
// means and moves the picture back or deletes the Tool. A treasure (a Tool
// lying in a scene) follows its picture one step behind while dragged and
// hides its number meanwhile; a toolkit slot stays where it is.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"
#include "framework/core/qxrect.h"
#include "framework/media/qxtrinket.h"
#include "objects/ranimation.h"

class QXFont;
class RSound;

inline constexpr int32_t kToolKinds = 22;
inline constexpr int32_t kDraggedToolPictureZ = 32767;
inline constexpr int32_t kDraggedTreasureZ = 32766;

// Where the number sits beside a tool's picture, by tool id.
struct ToolLabelOffset {
    int32_t x;
    int32_t y;
};
ToolLabelOffset toolLabelOffset(int32_t toolId);

// The draggable picture of a Tool: hit over its whole rectangle, looping
// from its construction, stopped on its first frame once picked up.
class ToolAnimation : public RAnimation {
public:
    ToolAnimation(int16_t pictureId, int32_t x, int32_t y);

    int32_t hitTest(const QXPoint& point) override;
    void onMouseDown() override;
    // Shown again after a hide, it plays on unless it was picked up.
    void show() override;

    int32_t pickedUp = 0;
};

class Tool : public QXTrinket {
public:
    Tool(int16_t pictureId, int32_t toolId, int32_t x, int32_t y, int32_t z, int32_t pickupSoundId,
         int32_t treasure);
    ~Tool() override;

    QXScriptableObject* clone() override { return nullptr; }
    int32_t touchesRect(const QXRect& r) override;
    int32_t intersectsRegion(const QXRegion& r) override;
    int32_t intersects(QXTrinket* other) override;
    int32_t overlaps(QXTrinket* other) override;
    void setX(int32_t x) override;
    void setY(int32_t y) override;
    void moveTo(int32_t x, int32_t y) override;
    void setZ(int32_t z) override;
    void show() override;
    void hide() override;
    void moveBy(int32_t& dx, int32_t& dy) override;
    void draw() override;

    void add(int32_t n);
    void takeOne();
    void setCount(int32_t n);
    void setDragStartLink(const QXLink* link) { QXLink::store(dragStartLink, link); }
    void setDragLink(const QXLink* link) { QXLink::store(dragLink, link); }
    void setDropLink(const QXLink* link) { QXLink::store(dropLink, link); }
    // Where the picture stands now (also in the middle of a drag).
    QXRect pictureBounds() const;

    // The picture's mouse handlers.
    void dragStarted();
    void dragged();
    void dropped();

    // The font of every count, made by the first Tool; null when font.dll
    // holds no usable bitmap font 302 (the canvas's own font is used then).
    static QXFont* countFont();
    // Forgets the count font (program end, tests with another fonts folder).
    static void releaseCountFont();

    ToolAnimation* picture = nullptr;  // owned
    int32_t toolId = 0;
    int32_t treasure = 0;
    int32_t count = 1;
    int32_t pickupSoundId = 0;
    RSound* pickupSound = nullptr;     // owned, made at the first pick-up
    QXLink* dragStartLink = nullptr;   // owned
    QXLink* dragLink = nullptr;        // owned
    QXLink* dropLink = nullptr;        // owned
    int32_t dragging = 0;
    int32_t savedZ = 0;

private:
    static void makeCountFont();
    // The picture hidden below a count of 1, else shown (with the Tool).
    void showPictureByCount();
};
