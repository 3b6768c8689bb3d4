// RCHotSpot: an invisible clickable rectangle of the game window. It shows
// its own cursor while the pointer is over it; a press first asks the
// current scene to interrupt its running work, then raises "hit", then
// calls the click link (taken before "hit", so a handler may delete the
// hotspot or replace the link). Script class "RCHotSpot" (words x1, y1,
// x2, y2, flag).
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"
#include "framework/core/qxrect.h"
#include "framework/media/qxtrinket.h"

class RCHotSpot : public QXTrinket {
public:
    // The flag changes nothing.
    RCHotSpot(const QXRect& rect, int32_t flag, QXTrinketWindow* window);
    // {smaller x, smaller y, larger x, larger y} of the corners.
    RCHotSpot(const QXPoint& corner1, const QXPoint& corner2, int32_t flag, QXTrinketWindow* window);
    ~RCHotSpot() override;

    // Same rectangle and bindings; cursor 1, hit enabled, no click link.
    QXScriptableObject* clone() override;
    void declareMembers() override;
    void setDragCursor() override {}
    void setHoverCursor() override;
    void onMouseDown() override;
    void draw() override {}

    // Applied the next time the pointer comes over the hotspot.
    void setCursor(int32_t number) { cursor = number; }
    void setHitEnabled(int32_t enabled) { hitEnabled = enabled ? 1 : 0; }
    void setClickLink(const QXLink* link) { QXLink::store(clickLink, link); }

    // Script member bodies.
    void getCursorText(std::intptr_t buffer);
    void setCursorText(std::intptr_t text);
    void getZOrderText(std::intptr_t buffer);
    void setZOrderText(std::intptr_t text);
    void scriptShow() { show(); }
    void scriptHide() { hide(); }

    int32_t cursor = 1;
    int32_t hitEnabled = 1;
    QXLink* clickLink = nullptr;  // owned
};
