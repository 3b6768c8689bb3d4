/*
 * Turns pointer positions into stop numbers and lets a timer move the knob towards them. A press
 * on the disc records the starting stop and angle, and dragTo queues the stop under the pointer.
 * tick takes queued stops and moves the knob by one through setPosition, which swaps the knob's
 * polygon and raises the event. The stop polygons are computed once in window coordinates, so
 * moving the slider has to shift every one of them.
 */
#include "objects/rslider.h"

#include <cmath>

#include "framework/core/qxutil.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "objects/objtext.h"
#include "platform/region.h"

double RRoundSlider::pressAngle = 0;
int32_t RRoundSlider::pressStop = 0;
int32_t RRoundSlider::latestTarget = 0;
double RRoundSlider::lastStepTick = 0;

namespace {

constexpr double kTwoPi = 2 * M_PI;

// The % operator keeps the sign of the dividend; this brings -1 of 12 to 11.
int32_t wrap(int32_t v, int32_t n) {
    const int32_t m = v % n;
    return m < 0 ? m + n : m;
}

}  // namespace

int32_t RRoundSlider::roundHalfDown(double v) { return static_cast<int32_t>(std::ceil(v - 0.5)); }

// The bar is 6 wide and 20 long and points at the centre. Its half width of 3 gives the 9 under
// the root: it sets the outer corners on the rim before they are drawn in by 5. Stop 0 is at the
// left and numbers run clockwise on screen. For a centre of (30, 30) and radius 30 it spans x 5 to
// 25 and y 27 to 33.
std::array<QXPoint, 4> RRoundSlider::stopCorners(int32_t cx, int32_t cy, int32_t r, int32_t n, int32_t i) {
    const double r1 = std::sqrt(double(r) * r - 9) - 5;
    const double r2 = r1 - 20;
    const double a = kTwoPi * i / n;
    const double s = std::sin(a), c = std::cos(a);
    auto pt = [](double x, double y) { return QXPoint{roundHalfDown(x), roundHalfDown(y)}; };
    return {pt(cx - r1 * c - 3 * s, cy - r1 * s + 3 * c), pt(cx - r1 * c + 3 * s, cy - r1 * s - 3 * c),
            pt(cx - r2 * c + 3 * s, cy - r2 * s - 3 * c), pt(cx - r2 * c - 3 * s, cy - r2 * s + 3 * c)};
}

RRoundSlider::RRoundSlider(int32_t x, int32_t y, int32_t r, int32_t n, QXTrinketWindow* w) : QXTrinket(w, 2) {
    radius = r < 30 ? 30 : r > 100 ? 100 : r;
    // With at least one stop, stops[0] exists and wrap never divides by zero.
    count = n < 1 ? 12 : n;
    centreX = x + radius;
    centreY = y + radius;
    dialRegion.setShape(x, y, x + 2 * radius, y + 2 * radius, 1);
    for (int32_t i = 0; i < count; ++i) stops.push_back(stopCorners(centreX, centreY, radius, count, i));
    position = 0;
    knobRegion.setPolygon(stops[0].data(), 4);
    rect = dialRegion.bounds();
    markDirty();
    recheckHover();
}

void RRoundSlider::setPosition(int32_t n) {
    bool silent = false;
    if (n > 9999) {
        n -= 20000;
        silent = true;
    }
    // Negative numbers are wrapped too: 19999 becomes -1 and silently selects the last stop.
    n = wrap(n, count);
    if (n == position) return;
    position = n;
    knobRegion.setPolygon(stops[size_t(n)].data(), 4);
    markDirty();
    if (!silent) trigger("moved");
}

// The point must not be the centre, where d is 0; dragTo sees to that.
int32_t RRoundSlider::targetFor(int32_t x, int32_t y) const {
    const double dx = x - centreX, dy = y - centreY;
    const double d = std::sqrt(dx * dx + dy * dy);
    double theta = std::asin((centreY - y) / d);
    // asin covers only the left half of the disc, so angles on the right are mirrored. Straight up
    // gives pi / 2; with 12 stops and a press at stop 0 that is 12 / 4 = stop 3.
    if (!(x < centreX)) theta = M_PI - theta;
    int32_t t = pressStop + roundHalfDown(count * (theta - pressAngle) / kTwoPi);
    if (t < 0) t += count;
    else if (t >= count) t -= count;
    return wrap(t, count);
}

void RRoundSlider::dragTo(const QXPoint& p) {
    const double dx = p.x - centreX, dy = p.y - centreY;
    if (dx * dx + dy * dy < 0.00001) return;
    const int32_t target = targetFor(p.x, p.y);
    // Repeats of the last queued stop are left out, so small movements within one stop do not
    // lengthen the queue.
    if (targets.empty() || targets.back() != target) targets.push_back(target);
    latestTarget = target;
    moving = 1;
}

void RRoundSlider::onMouseDown() {
    if (isControlKeyDown()) return;
    const QXPoint p = currentEventPoint();
    if (!dialRegion.handle || !dialRegion.handle->contains(p.x, p.y)) return;
    // The angle is that of the knob, not of the pointer, and must be set before dragTo uses it. A
    // press away from the knob thus already sends it walking there.
    pressAngle = kTwoPi * position / count;
    pressStop = position;
    dragTo(p);
}

void RRoundSlider::onMouseDrag() {
    if (isControlKeyDown()) return;
    dragTo(currentEventPoint());
}

void RRoundSlider::onMouseUp() {
    moving = 0;
    targets.clear();
    // With the time cleared, the first step of the next drag does not have to wait.
    lastStepTick = 0;
}

void RRoundSlider::tick() {
    const double now = ticks60();
    if (!moving || now - lastStepTick <= 6) return;
    if (position == latestTarget) {
        moving = 0;
        targets.clear();
        return;
    }
    lastStepTick = now;
    int32_t goal = latestTarget;
    // Each step uses up one queued stop, reached or not; once the queue is empty the knob heads
    // straight for the latest one.
    if (!targets.empty()) {
        goal = targets.front();
        targets.pop_front();
    }
    if (goal == position) return;
    const int32_t d = goal - position;
    const int32_t half = count / 2;
    // From 10 to 1 of 12 stops d is -9, and -9 + 12 = 3 is within half, so the knob goes forward.
    // Exactly half a turn also goes forward.
    const bool forward = (d >= 1 && d <= half) || (d < 0 && d + count <= half);
    setPosition(position + (forward ? 1 : -1));
}

void RRoundSlider::moveBy(int32_t& dx, int32_t& dy) {
    if (!isControlKeyDown()) {
        dx = 0;
        dy = 0;
        return;
    }
    // The base class may change the distance, so everything below shifts by what it leaves in dx
    // and dy.
    QXTrinket::moveBy(dx, dy);
    if (dx == 0 && dy == 0) return;
    if (knobRegion.handle) knobRegion.handle->offset(dx, dy);
    if (dialRegion.handle) dialRegion.handle->offset(dx, dy);
    for (auto& s : stops)
        for (QXPoint& p : s) {
            p.x += dx;
            p.y += dy;
        }
    centreX += dx;
    centreY += dy;
    markDirty();
}

void RRoundSlider::setDragCursor() { restoreCursor(); }
void RRoundSlider::setHoverCursor() { restoreCursor(); }

void RRoundSlider::draw() {
    if (!window || !window->offscreen) return;
    QXMemCanvas* c = window->offscreen;
    const int32_t fill = c->fillOn, frame = c->frameOn;
    c->fillOn = 1;
    c->frameOn = 1;
    c->frameColor = QXColor(0, 0, 0, -1);
    c->fillColor = QXColor(0xBB00, 0xBB00, 0xBB00, -1);
    // The disc is painted first, as it would otherwise cover the knob.
    c->paintRegion(dialRegion);
    c->fillColor = QXColor(0x7700, 0x7700, 0x7700, -1);
    c->paintRegion(knobRegion);
    c->fillOn = fill;
    c->frameOn = frame;
}

// Adding 20000 makes a script's assignment silent: 3 arrives as 20003 and sets stop 3 without
// "moved".
void RRoundSlider::setPositionText(std::intptr_t text) { setPosition(objtext::number(text) + 20000); }
void RRoundSlider::getPositionText(std::intptr_t buffer) { objtext::put(buffer, position); }

void RRoundSlider::declareMembers() {
    const QXLinkToObj<RRoundSlider> set(this, &RRoundSlider::setPositionText);
    const QXLinkToObj<RRoundSlider> get(this, &RRoundSlider::getPositionText);
    addDataProperty("position", &set, &get);
    addEventProperty("moved");
}

namespace {

QXScriptableObject* makeSlider() {
    const int32_t x = objtext::nextNumber();
    const int32_t y = objtext::nextNumber();
    const int32_t r = objtext::nextNumber();
    const int32_t n = objtext::nextNumber();
    if (!gameWindow) return nullptr;
    return new RRoundSlider(x, y, r, n, gameWindow);
}

QXSR sliderClass("RRoundSlider", makeSlider);

}  // namespace
