// The window manager's area type for update regions and visible parts of
// windows: a region (region.h) with a rectangle-based interface.
#pragma once

#include <vector>

#include "platform/region.h"
#include "platform/win.h"

namespace platform {

class RectList {
public:
    RectList() = default;
    explicit RectList(const Rect& r) { add(r); }

    bool empty() const { return region_.empty(); }
    // The area as disjoint rectangles, in band order.
    std::vector<Rect> rects() const;
    const Region& region() const { return region_; }
    void clear() { region_.setEmpty(); }

    // Union with a rectangle (ignored when it has no area).
    void add(const Rect& r);
    void add(const RectList& other);
    // Removes a rectangle's pixels.
    void subtract(const Rect& r);
    // Keeps only the pixels inside the rectangle.
    void intersect(const Rect& r);
    void offset(int32_t dx, int32_t dy) { region_.offset(dx, dy); }
    // Bounding box; {0, 0, 0, 0} when empty.
    Rect bounds() const;
    bool intersects(const Rect& r) const;

private:
    Region region_;
};

// Intersection of two rectangles; false (and out untouched) when it has no area.
bool intersectRects(const Rect& a, const Rect& b, Rect* out);
Rect offsetRect(const Rect& r, int32_t dx, int32_t dy);

}  // namespace platform
