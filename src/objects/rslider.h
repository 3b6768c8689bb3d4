// RRoundSlider: a grey disc with a dark knob at one of `count` stops around
// its rim. While the mouse button is held on the disc the knob walks stop by
// stop after the pointer, one stop per 7 ticks at most, the shorter way
// round, raising "moved" at every step. With Control held a drag moves the
// whole slider instead.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "framework/core/qxrect.h"
#include "framework/media/qxtrinket.h"

class RRoundSlider : public QXTrinket {
public:
    // Radius clamped to 30..100; a count below 1 gives 12.
    RRoundSlider(int32_t x, int32_t y, int32_t radius, int32_t count, QXTrinketWindow* window);
    ~RRoundSlider() override = default;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;
    void setDragCursor() override;
    void setHoverCursor() override;
    void onMouseDown() override;
    void onMouseDrag() override;
    void onMouseUp() override;
    void moveBy(int32_t& dx, int32_t& dy) override;
    void tick() override;
    void draw() override;

    // Moves the knob to stop n (modulo count), raising "moved" when it
    // changed; n above 9999 is a silent set of n - 20000.
    void setPosition(int32_t n);

    // The corners of one stop's bar (geometry of a centre and radius).
    static std::array<QXPoint, 4> stopCorners(int32_t cx, int32_t cy, int32_t radius, int32_t count, int32_t stop);
    // Nearest integer, halves rounded down.
    static int32_t roundHalfDown(double v);
    // The stop nearest to the direction of (x, y) seen from the centre.
    int32_t targetFor(int32_t x, int32_t y) const;

    void setPositionText(std::intptr_t text);
    void getPositionText(std::intptr_t buffer);

    QXRegion knobRegion;
    QXRegion dialRegion;
    int32_t centreX = 0, centreY = 0;
    std::vector<std::array<QXPoint, 4>> stops;
    int32_t count = 12;
    int32_t radius = 30;
    int32_t position = 0;
    int32_t moving = 0;
    std::deque<int32_t> targets;

    // Drag state shared by every slider (one drag at a time).
    static double pressAngle;
    static int32_t pressStop;
    static int32_t latestTarget;
    static double lastStepTick;

private:
    void dragTo(const QXPoint& p);
};
