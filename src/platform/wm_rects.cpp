/*
 * Rectangles are turned into one-rectangle regions, which Region then unites with, cuts from or
 * intersects with the stored area. What is kept is therefore a set of pixels and not the
 * rectangles that were added: overlapping ones merge, and rects() reads back the region's own
 * pieces. Empty rectangles are sorted out before Region sees them.
 */
#include "platform/wm_rects.h"

#include <algorithm>

namespace platform {

namespace {

RegionRect toRegion(const Rect& r) { return RegionRect{r.left, r.top, r.right, r.bottom}; }

void combineWith(Region& region, const Rect& r, RegionCombine op) {
    Region piece;
    piece.setRect(toRegion(r));
    region.combine(region, piece, op);
}

}  // namespace

// Rectangles that merely touch do not intersect: 0..10 and 10..20 give left 10 and right 10.
bool intersectRects(const Rect& a, const Rect& b, Rect* out) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.isEmpty()) return false;
    if (out) *out = r;
    return true;
}

Rect offsetRect(const Rect& r, int32_t dx, int32_t dy) {
    return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

std::vector<Rect> RectList::rects() const {
    std::vector<Rect> out;
    out.reserve(region_.rectCount());
    for (const RegionRect& r : region_) out.push_back(Rect{r.left, r.top, r.right, r.bottom});
    return out;
}

void RectList::add(const Rect& r) {
    if (!r.isEmpty()) combineWith(region_, r, kCombineOr);
}

void RectList::add(const RectList& other) { region_.combine(region_, other.region_, kCombineOr); }

void RectList::subtract(const Rect& r) {
    if (!r.isEmpty() && !region_.empty()) combineWith(region_, r, kCombineDiff);
}

void RectList::intersect(const Rect& r) {
    // Unlike in add() and subtract(), an empty rectangle has an effect here: nothing lies inside
    // it.
    if (r.isEmpty()) {
        region_.setEmpty();
        return;
    }
    if (!region_.empty()) combineWith(region_, r, kCombineAnd);
}

Rect RectList::bounds() const {
    RegionRect b = region_.bounds();
    return Rect{b.left, b.top, b.right, b.bottom};
}

bool RectList::intersects(const Rect& r) const { return !r.isEmpty() && region_.touches(toRegion(r)); }

}  // namespace platform
