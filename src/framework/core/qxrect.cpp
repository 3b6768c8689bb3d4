/*
 * Wraps platform regions in a value type and answers containment questions for rectangles and
 * regions. Emptiness is represented by a null handle, so the operators settle empty operands
 * themselves and pass only real handles to combineWith. That helper drops the handle again when an
 * operation other than union leaves no pixels. The binary operators copy the left operand and
 * apply the compound form, leaving both operands unchanged.
 */
#include "framework/core/qxrect.h"

#include <vector>

#include "platform/region.h"

namespace {

platform::RegionRect toRegionRect(const QXRect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

// ---- rectangles and regions ------------------------------------------------

bool QXRect::isInRegion(const QXRegion& region) const {
    // Rejects inverted rectangles, emptyRect with its -1 edges among them; equal edges still go on
    // to the platform test.
    if (right < left || bottom < top || region.isEmpty()) return false;
    return platform::rectInRegion(region.handle, toRegionRect(*this));
}

bool QXRect::isWithinRegion(const QXRegion& region) const {
    // The empty rectangle lies within every region, even an empty one, so this test must precede
    // the region's.
    if (isEmpty()) return true;
    if (region.isEmpty()) return false;
    return region.handle->covers(toRegionRect(*this));
}

// ---- regions ---------------------------------------------------------------

QXRegion::QXRegion(const QXRegion& other) { *this = other; }

QXRegion::~QXRegion() { platform::deleteRegion(handle); }

QXRegion& QXRegion::operator=(const QXRegion& other) {
    if (&other == this) return *this;
    if (other.isEmpty()) {
        makeEmpty();
        return *this;
    }
    // The copy needs an existing target region, so a blank one is made first; a handle already
    // owned is reused.
    if (!handle) handle = platform::createRectRegion(0, 0, 0, 0);
    platform::combineRegion(handle, other.handle, nullptr, platform::kCombineCopy);
    return *this;
}

QXRegion& QXRegion::operator=(QXRegion&& other) noexcept {
    if (&other == this) return *this;
    // The old region is freed before the other handle is taken over. Without the self test above,
    // this would free the very handle being moved.
    platform::deleteRegion(handle);
    handle = other.handle;
    other.handle = nullptr;
    return *this;
}

// A rectangle without area still leaves a handle in place, and isEmpty looks at the handle, not at
// pixels.
void QXRegion::setRect(const QXRect& r) {
    if (handle) platform::setRectRegion(handle, r.left, r.top, r.right, r.bottom);
    else handle = platform::createRectRegion(r.left, r.top, r.right, r.bottom);
}

void QXRegion::setShape(int32_t left, int32_t top, int32_t right, int32_t bottom, int ellipse) {
    if (!ellipse) {
        setRect(QXRect{left, top, right, bottom});
        return;
    }
    // The create call below yields a new region, so the old one must be freed first or it would
    // leak.
    makeEmpty();
    handle = platform::createEllipticRegion(left, top, right, bottom);
}

// The half size is rounded towards zero and the far edge is the near edge plus the full size, so
// the size stays exact. With centre x 10 and width 5 the edges are 8 and 13.
void QXRegion::setEllipse(const QXPoint& centre, int32_t width, int32_t height) {
    // Computed in 64 bits; out-of-range edges wrap as 32-bit values would.
    const int64_t l = int64_t(centre.x) - width / 2;
    const int64_t t = int64_t(centre.y) - height / 2;
    makeEmpty();
    handle = platform::createEllipticRegion(static_cast<int32_t>(l), static_cast<int32_t>(t),
                                            static_cast<int32_t>(l + width), static_cast<int32_t>(t + height));
}

void QXRegion::setPolygon(const QXPoint* points, int n) {
    makeEmpty();
    // The region has already been emptied, so a null or empty point list leaves it empty rather
    // than unchanged.
    if (!points || n <= 0) return;
    std::vector<platform::RegionPoint> copy(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) copy[static_cast<size_t>(i)] = {points[i].x, points[i].y};
    // With the alternate fill rule, parts enclosed an even number of times by a self-crossing
    // outline stay outside.
    handle = platform::createPolygonRegion(copy.data(), n, platform::kFillAlternate);
}

void QXRegion::makeEmpty() {
    platform::deleteRegion(handle);
    handle = nullptr;
}

QXRect QXRegion::bounds() const {
    if (!handle) return QXRect::emptyRect;
    platform::RegionRect b;
    platform::regionBox(handle, &b);
    return QXRect{b.left, b.top, b.right, b.bottom};
}

bool QXRegion::equals(const QXRegion& other) const {
    return platform::equalRegion(handle, other.handle);
}

bool QXRegion::intersects(const QXRegion& other) const {
    if (isEmpty() || other.isEmpty()) return false;
    if (handle == other.handle) return true;
    // The intersection goes into a temporary so neither operand changes; only the reported type
    // matters.
    platform::Region common;
    const int type = platform::combineRegion(&common, handle, other.handle, platform::kCombineAnd);
    return type != platform::kRegionError && type != platform::kRegionNull;
}

bool QXRegion::isWithin(const QXRegion& other) const {
    if (isEmpty()) return true;
    // A cheap rejection before the pixel work. Passing it proves nothing yet, since the other
    // region may have holes inside its bounds.
    if (!bounds().isWithin(other.bounds())) return false;
    if (other.isEmpty()) return false;
    platform::Region joined;
    platform::combineRegion(&joined, handle, other.handle, platform::kCombineOr);
    // Joining adds nothing to the other region exactly when this one lies wholly inside it.
    return joined == *other.handle;
}

// Both handles must be non-null; the operators check this before calling. After a difference,
// intersection or exclusive or without pixels, or one that failed, the handle is dropped so that
// isEmpty reports it. A union keeps its handle.
void QXRegion::combineWith(const QXRegion& other, int mode) {
    const int type = platform::combineRegion(handle, handle, other.handle, mode);
    if (mode != platform::kCombineOr && (type == platform::kRegionError || type == platform::kRegionNull))
        makeEmpty();
}

QXRegion& QXRegion::operator|=(const QXRegion& other) {
    if (isEmpty()) *this = other;
    else if (!other.isEmpty()) combineWith(other, platform::kCombineOr);
    return *this;
}

QXRegion& QXRegion::addRect(const QXRect& r) {
    // Ignoring rectangles without area keeps an empty region's handle null.
    if (!r.hasArea()) return *this;
    if (!handle) {
        handle = platform::createRectRegion(r.left, r.top, r.right, r.bottom);
        return *this;
    }
    platform::Region one;
    one.setRect(toRegionRect(r));
    handle->combine(*handle, one, platform::kCombineOr);
    return *this;
}

QXRegion& QXRegion::operator-=(const QXRegion& other) {
    if (!isEmpty() && !other.isEmpty()) combineWith(other, platform::kCombineDiff);
    return *this;
}

QXRegion& QXRegion::operator&=(const QXRegion& other) {
    if (isEmpty()) return *this;
    if (other.isEmpty()) makeEmpty();
    else combineWith(other, platform::kCombineAnd);
    return *this;
}

QXRegion& QXRegion::operator^=(const QXRegion& other) {
    if (isEmpty()) *this = other;
    else if (!other.isEmpty()) combineWith(other, platform::kCombineXor);
    return *this;
}

QXRegion QXRegion::operator|(const QXRegion& other) const {
    QXRegion r(*this);
    r |= other;
    return r;
}

QXRegion QXRegion::operator-(const QXRegion& other) const {
    QXRegion r(*this);
    r -= other;
    return r;
}

QXRegion QXRegion::operator&(const QXRegion& other) const {
    QXRegion r(*this);
    r &= other;
    return r;
}

QXRegion QXRegion::operator^(const QXRegion& other) const {
    QXRegion r(*this);
    r ^= other;
    return r;
}
