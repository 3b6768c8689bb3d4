/*
 * Turns presses inside a fixed rectangle into a script event and a link call, and exposes the
 * cursor number and z order to scripts as decimal text. A script creates the object through
 * makeHotSpot, which reads its words and passes two corners to the constructor. The cursor number
 * is only stored when set, and is looked up in the cursor keeper when the hover cursor is asked
 * for.
 */
#include "objects/rchotspot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "runtime/currentscene.h"
#include "runtime/cursorkeeper.h"

RCHotSpot::RCHotSpot(const QXRect& r, int32_t, QXTrinketWindow* w) : QXTrinket(w, 1) {
    rect = r;
    setMovable(0);
    markDirty();
}

// The corners may come in either order: (200, 50) and (100, 80) give {100, 50, 200, 80}.
RCHotSpot::RCHotSpot(const QXPoint& a, const QXPoint& b, int32_t flag, QXTrinketWindow* w)
    : RCHotSpot(QXRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}, flag, w) {}

RCHotSpot::~RCHotSpot() {
    delete clickLink;
    clickLink = nullptr;
}

QXScriptableObject* RCHotSpot::clone() {
    auto* copy = new RCHotSpot(bounds(), 0, gameWindow);
    copyPropertiesTo(copy);
    return copy;
}

void RCHotSpot::setHoverCursor() {
    if (window && window->canvas && gCursorKeeper) window->canvas->setCursor(gCursorKeeper->getCursor(cursor));
}

void RCHotSpot::onMouseDown() {
    // The link of the time of the press runs, whatever "hit" does.
    const std::unique_ptr<QXLink> click(clickLink ? clickLink->clone() : nullptr);
    // hitEnabled is tested first, so a disabled hotspot never interrupts the scene. The click link
    // below runs even when "hit" is disabled or the interrupt is refused.
    if (hitEnabled && sceneInterruptQueue()) trigger("hit");
    if (click) click->call();
}

namespace {

// The link argument is the address of the caller's text buffer, and output is cut at
// kGetBufferSize.
void writeDecimal(std::intptr_t buffer, int32_t v) {
    std::snprintf(reinterpret_cast<char*>(buffer), QXScriptableObject::kGetBufferSize, "%d", v);
}

// Text that does not start with a number gives 0.
int32_t wordValue(std::intptr_t text) { return std::atoi(reinterpret_cast<const char*>(text)); }

}  // namespace

void RCHotSpot::getCursorText(std::intptr_t b) { writeDecimal(b, cursor); }
void RCHotSpot::setCursorText(std::intptr_t t) { cursor = wordValue(t); }
void RCHotSpot::getZOrderText(std::intptr_t b) { writeDecimal(b, z); }
void RCHotSpot::setZOrderText(std::intptr_t t) { setZ(wordValue(t)); }

void RCHotSpot::declareMembers() {
    using L = QXLinkToObj<RCHotSpot>;
    addEventProperty("hit");
    addEventProperty("dblClick");
    const L cs(this, &RCHotSpot::setCursorText), cg(this, &RCHotSpot::getCursorText);
    addDataProperty("cursor", &cs, &cg);
    const L zs(this, &RCHotSpot::setZOrderText), zg(this, &RCHotSpot::getZOrderText);
    addDataProperty("zOrder", &zs, &zg);
    const L hideLink(this, &RCHotSpot::scriptHide);
    addMethodProperty("hide", &hideLink);
    const L showLink(this, &RCHotSpot::scriptShow);
    addMethodProperty("show", &showLink);
}

namespace {

QXScriptableObject* makeHotSpot() {
    int32_t v[5];
    // Filling the array fixes the reading order; calls written as constructor arguments would run
    // in an unspecified order.
    for (int32_t& n : v) n = std::atoi(QXScriptableObject::nextArg());
    return new RCHotSpot(QXPoint{v[0], v[1]}, QXPoint{v[2], v[3]}, v[4], gameWindow);
}

QXSR hotSpotClass("RCHotSpot", makeHotSpot);

}  // namespace
