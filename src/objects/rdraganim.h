// RDragableAnim: a script animation the player picks up and drags. From a
// press to the release it follows the pointer, keeping the offset between
// the pointer and the animation it had at the press.
#pragma once

#include <cstdint>

#include "objects/ranimation.h"

class RDragableAnim : public RAnimation {
public:
    // ("ASEQ", id) at (x, y) with that z, hidden, playing.
    RDragableAnim(int16_t id, int32_t x, int32_t y, int32_t z);
    ~RDragableAnim() override;

    // Not copyable: an assignment moves the object, never copies it.
    QXScriptableObject* clone() override { return nullptr; }
    // The script animation's members, so scripts show and place it.
    void declareMembers() override;
    // While a drag is under way the drag handler alone places the animation.
    void moveBy(int32_t& dx, int32_t& dy) override;

    void grab();
    void drag();
    void release();

    int32_t grabX = 0;
    int32_t grabY = 0;
    QXPoint grabPoint{0, 0};
    bool dragging = false;

private:
    QXLink* retired_ = nullptr;  // the release link, deleted after its call returned
};
