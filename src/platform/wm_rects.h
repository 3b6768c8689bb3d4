// Small set of disjoint rectangles, the window manager's area type for
// update regions and visible parts of windows.
#pragma once

#include <vector>

#include "platform/win.h"

namespace platform {

class RectList {
public:
    RectList() = default;
    explicit RectList(const Rect& r) { add(r); }

    bool empty() const { return rects_.empty(); }
    const std::vector<Rect>& rects() const { return rects_; }
    void clear() { rects_.clear(); }

    // Union with a rectangle (ignored when it has no area).
    void add(const Rect& r);
    void add(const RectList& other);
    // Removes a rectangle's pixels.
    void subtract(const Rect& r);
    // Keeps only the pixels inside the rectangle.
    void intersect(const Rect& r);
    void offset(int32_t dx, int32_t dy);
    // Bounding box; {0, 0, 0, 0} when empty.
    Rect bounds() const;
    bool intersects(const Rect& r) const;
    long long area() const;

private:
    std::vector<Rect> rects_;
};

// Intersection of two rectangles; false (and out untouched) when it has no area.
bool intersectRects(const Rect& a, const Rect& b, Rect* out);
Rect offsetRect(const Rect& r, int32_t dx, int32_t dy);

}  // namespace platform
