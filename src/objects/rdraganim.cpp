/*
 * Moves an animation with the pointer by swapping mouse links. The constructor installs only the
 * press link; grab records the starting positions and adds the drag and release links, and release
 * takes both away again. Each drag step is computed from the recorded start, so no error builds up
 * between steps.
 */
#include "objects/rdraganim.h"

#include <cstdlib>

#include "framework/media/qxcursor.h"
#include "objects/objtext.h"

RDragableAnim::RDragableAnim(int16_t id, int32_t x, int32_t y, int32_t z) : RAnimation(id, x, y) {
    grabPoint = QXPoint{0, 0};
    setZ(z);
    const QXLinkToObj<RDragableAnim> press(this, &RDragableAnim::grab);
    QXLink::store(mouseDownLink, &press);
    play();
}

RDragableAnim::~RDragableAnim() { delete retired_; }

void RDragableAnim::declareMembers() { RAnimation::declareMembers(); }

void RDragableAnim::grab() {
    delete retired_;
    retired_ = nullptr;
    grabPoint = currentEventPoint();
    // With the animation at (100, 50) and a press at (110, 60), a pointer at (130, 65) makes drag
    // place it at (120, 55).
    grabX = rect.left;
    grabY = rect.top;
    const QXLinkToObj<RDragableAnim> dragLink(this, &RDragableAnim::drag);
    const QXLinkToObj<RDragableAnim> releaseLink(this, &RDragableAnim::release);
    QXLink::store(mouseDragLink, &dragLink);
    QXLink::store(mouseUpLink, &releaseLink);
    dragging = true;
    setMovable(1);
}

void RDragableAnim::drag() {
    const QXPoint p = currentEventPoint();
    setX(grabX + p.x - grabPoint.x);
    setY(grabY + p.y - grabPoint.y);
}

void RDragableAnim::release() {
    QXLink::store(mouseDragLink, nullptr);
    // This call runs inside the release link: it is deleted at the next press.
    delete retired_;
    // Clearing mouseUpLink after handing it over leaves retired_ as the sole holder.
    retired_ = mouseUpLink;
    mouseUpLink = nullptr;
    dragging = false;
}

// The arguments are references, so zeroing them also tells the caller that nothing moved.
void RDragableAnim::moveBy(int32_t& dx, int32_t& dy) {
    if (dragging) {
        dx = 0;
        dy = 0;
        return;
    }
    RAnimation::moveBy(dx, dy);
}

namespace {

QXScriptableObject* makeDragableAnim() {
    const int32_t id = objtext::nextNumber();
    const int32_t x = objtext::nextNumber();
    const int32_t y = objtext::nextNumber();
    const int32_t z = objtext::nextNumber();
    return new RDragableAnim(static_cast<int16_t>(id), x, y, z);
}

QXSR dragableAnimClass("RDragableAnim", makeDragableAnim);

}  // namespace
