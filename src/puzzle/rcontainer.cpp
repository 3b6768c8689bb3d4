/*
 * Keeps the drop targets in one list, finds them by id and works out where a placed piece lands.
 * Construction adds a target to the list and destruction removes it, so a search meets live
 * targets only.
 */
#include "puzzle/rcontainer.h"

#include <cstdlib>

#include "framework/core/qxlink.h"

QXList<RContainer> RContainer::all;

RContainer::RContainer(int32_t number, const QXRect& r) : rect(r), id(number) { all.addFromHead(this); }

RContainer::~RContainer() { all.remove(this); }

RContainer* RContainer::find(int32_t number) {
    for (auto* e = all.head; e; e = e->next)
        if (e->item->id == number) return e->item;
    return nullptr;
}

void RContainer::setDropCoords(int32_t x, int32_t y, int32_t z) {
    dropX = x;
    dropY = y;
    dropZ = z;
}

const QXRect& RContainer::snapPoint() {
    // With rect 100, 50, 200, 90, dropX 120 and dropY -1 the result is 120, 50, 200, 90. The next
    // call overwrites it.
    dropPoint = rect;
    if (dropX >= 0) dropPoint.left = dropX;
    if (dropY >= 0) dropPoint.top = dropY;
    return dropPoint;
}

void RContainer::scriptSetDropCoords() {
    const int32_t x = std::atoi(nextArg());
    const int32_t y = std::atoi(nextArg());
    const int32_t z = std::atoi(nextArg());
    setDropCoords(x, y, z);
}

void RContainer::declareMembers() {
    const QXLinkToObj<RContainer> drop(this, &RContainer::scriptSetDropCoords);
    addMethodProperty("setDropCoords", &drop);
}

QXScriptableObject* RContainer::create() {
    int32_t v[5];
    // Arguments come in the order id, x1, y1, x2, y2.
    for (int32_t& n : v) n = std::atoi(nextArg());
    return new RContainer(v[0], QXRect{v[1], v[2], v[3], v[4]});
}

namespace {

QXSR containerClass("RContainer", RContainer::create);

}  // namespace
