// Background handlers of the trinket window and the stamp records.
//
// The window's background step hands the handler its offscreen canvas and
// dirty area; the base handler paints that area white, AOBackground copies
// its picture there. AOBackground also keeps a stack of saved areas: stamp
// saves the picture under a rectangle, unstamp puts back the latest one.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "framework/core/qxrect.h"
#include "framework/media/qxcolor.h"

class QXCanvas;
class QXMemCanvas;
class QXRes;
class QXIStream;

// Bits of QXTBackground::eventMask.
enum : uint32_t {
    kBackgroundNoPress = 0x1,
    kBackgroundNoRelease = 0x2,
    kBackgroundNoMove = 0x4,
    kBackgroundNoDoubleClick = 0x8,
};

class QXTBackground {
public:
    QXTBackground() = default;
    virtual ~QXTBackground();  // deletes the four links
    QXTBackground(const QXTBackground&) = delete;
    QXTBackground& operator=(const QXTBackground&) = delete;

    virtual void loadFromResource(QXRes* res);
    virtual void loadFromStream(QXIStream* stream);
    virtual QXCanvas* canvas();
    virtual void stamp(const QXRect& r);
    virtual void unstamp();
    // Repaints `area` of target; non-zero when `changed` names a further
    // area the background changed.
    virtual int32_t redraw(QXCanvas* target, const QXRegion& area, QXRect& changed);
    virtual void setPalette(const QXColor colors[kPaletteSize]);

    // Owned; assigned directly, the assigner deletes the link it replaces.
    QXLink* mouseDownLink = nullptr;
    QXLink* mouseUpLink = nullptr;
    QXLink* mouseMoveLink = nullptr;
    QXLink* doubleClickLink = nullptr;
    uint32_t eventMask = 0;
};

// A saved area of a picture.
class StampCanvas {
public:
    // Saves the area's pixels (and the source's palette); an area without
    // pixels saves nothing but still makes a record.
    StampCanvas(const QXRect& area, QXCanvas* source);
    ~StampCanvas();
    StampCanvas(const StampCanvas&) = delete;
    StampCanvas& operator=(const StampCanvas&) = delete;

    void restore(QXCanvas* target);

    int32_t x = 0;
    int32_t y = 0;
    QXMemCanvas* saved = nullptr;  // owned; null for an area without pixels
};

class AOBackground : public QXTBackground {
public:
    // An 8-bit picture of the given size (the window canvas's).
    AOBackground(int32_t width, int32_t height);
    ~AOBackground() override;

    void loadFromResource(QXRes* res) override;
    void loadFromStream(QXIStream* stream) override;
    QXCanvas* canvas() override;
    void stamp(const QXRect& r) override;
    void unstamp() override;
    int32_t redraw(QXCanvas* target, const QXRegion& area, QXRect& changed) override;
    void setPalette(const QXColor colors[kPaletteSize]) override;

    QXMemCanvas* picture = nullptr;  // owned
    QXList<StampCanvas> stamps;      // owned items, most recent first
};
