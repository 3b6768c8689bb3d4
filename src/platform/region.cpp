/*
 * Keeps pixel areas as half-open rectangles in bands: the rectangles of a band share top and
 * bottom and run left to right with gaps between them, and the bands run from top to bottom. The
 * ellipse, the polygon, combine and a clamped offset produce spans strip by strip and hand them to
 * appendBand, which fuses a strip with the band above when their spans agree. Equal areas
 * therefore have equal lists, on which operator== and covers rely. The functions at the end wrap
 * this for callers holding pointers and handle null.
 */
#include "platform/region.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace platform {

namespace {

// Larger than any 32-bit coordinate, so an exhausted list never supplies the next edge while the
// other still has one. The sweeps use 64-bit positions for its sake.
constexpr int64_t kNoEdge = std::numeric_limits<int64_t>::max();

// Span list with a small inline buffer; spills to the heap for wide bands.
class SpanBuffer {
public:
    explicit SpanBuffer(size_t spans) { grow(spans * 2); }
    void push(int32_t l, int32_t r) {
        // The capacity starts at 32 integers, or 16 spans, so doubling it makes room for the two
        // pushed here.
        if (n_ + 2 > cap_) grow(cap_ * 2);
        data_[n_++] = l;
        data_[n_++] = r;
    }
    // Adds a span, merging it with the last one when they touch or overlap.
    // Spans must come in ascending order of their left edge.
    void pushMerging(int32_t l, int32_t r) {
        if (l >= r) return;
        // The last integer stored is the right edge of the last span. Touching counts: [0,4) then
        // [4,9) becomes [0,9). The maximum keeps the longer edge when the new span lies inside the
        // old one.
        if (n_ && data_[n_ - 1] >= l) {
            data_[n_ - 1] = std::max(data_[n_ - 1], r);
            return;
        }
        push(l, r);
    }
    const int32_t* data() const { return data_; }
    uint32_t spanCount() const { return static_cast<uint32_t>(n_ / 2); }
    void clear() { n_ = 0; }

private:
    void grow(size_t ints) {
        if (ints <= cap_) return;
        heap_.resize(ints);
        // Needed on the first spill only; later, resize carries the contents over itself. The
        // pointer is taken again each time because resize may move the storage.
        if (data_ == inline_) std::copy(inline_, inline_ + n_, heap_.begin());
        data_ = heap_.data();
        cap_ = ints;
    }

    static constexpr size_t kInline = 32;
    int32_t inline_[kInline];
    int32_t* data_ = inline_;
    size_t n_ = 0;
    size_t cap_ = kInline;
    std::vector<int32_t> heap_;
};

// With both inputs false the four combining operations give false, so a sweep that has left both
// regions has also closed its last output span.
bool applyOp(RegionCombine op, bool a, bool b) {
    switch (op) {
    case kCombineAnd: return a && b;
    case kCombineOr: return a || b;
    case kCombineXor: return a != b;
    case kCombineDiff: return a && !b;
    default: return a;
    }
}

// First rectangle past the band that starts at p.
const RegionRect* bandEnd(const RegionRect* p, const RegionRect* e) {
    // Comparing tops is enough, since the rectangles of one band have the same top and bottom.
    // With p == e the result is e, an empty band.
    const RegionRect* q = p;
    while (q != e && q->top == p->top) ++q;
    return q;
}

// Combines the spans of two bands (given as their rectangle runs).
void combineSpans(const RegionRect* pa, const RegionRect* ea, const RegionRect* pb,
                  const RegionRect* eb, RegionCombine op, SpanBuffer& out) {
    // Walks the edges of both bands from left to right and tracks whether the position is inside
    // each. For a = [0,10), b = [4,6) and the difference, the stops 0, 4, 6 and 10 yield [0,4) and
    // [6,10).
    bool inA = false, inB = false, inside = false;
    int32_t start = 0;
    for (;;) {
        // The next edge is the right one when inside a span, the left one otherwise; a rectangle
        // is left behind only after its right edge.
        const int64_t xa = pa == ea ? kNoEdge : (inA ? pa->right : pa->left);
        const int64_t xb = pb == eb ? kNoEdge : (inB ? pb->right : pb->left);
        const int64_t x = std::min(xa, xb);
        if (x == kNoEdge) break;
        if (xa == x) {
            if (inA) ++pa;
            inA = !inA;
        }
        // Edges of both bands at the same x are taken before the operation is evaluated. A union
        // of [0,5) and [5,10) thus stays inside at 5 and comes out as one span.
        if (xb == x) {
            if (inB) ++pb;
            inB = !inB;
        }
        const bool now = applyOp(op, inA, inB);
        if (now != inside) {
            if (now) start = static_cast<int32_t>(x);
            else out.push(start, static_cast<int32_t>(x));
            inside = now;
        }
    }
}

int32_t clampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---- storage ---------------------------------------------------------------

Region::Region(const Region& other) { *this = other; }

// The assignment reads this object's storage fields, so they must already describe an empty inline
// buffer when it runs.
Region::Region(Region&& other) noexcept { *this = std::move(other); }

Region& Region::operator=(const Region& other) {
    if (&other == this) return *this;
    // Emptied before reserve, so that a reallocation does not copy rectangles about to be
    // overwritten.
    size_ = 0;
    reserve(other.size_);
    std::copy(other.data_, other.data_ + other.size_, data_);
    size_ = other.size_;
    lastBand_ = other.lastBand_;
    return *this;
}

Region& Region::operator=(Region&& other) noexcept {
    if (&other == this) return *this;
    if (other.onHeap()) {
        if (onHeap()) delete[] data_;
        data_ = other.data_;
        cap_ = other.cap_;
        // The source goes back to its inline buffer; otherwise both destructors would delete the
        // same array.
        other.data_ = other.inline_;
        other.cap_ = kInlineRects;
    } else {
        // Fits the inline buffer, or the heap buffer we already have.
        std::copy(other.data_, other.data_ + other.size_, data_);
    }
    size_ = other.size_;
    lastBand_ = other.lastBand_;
    other.size_ = 0;
    other.lastBand_ = 0;
    return *this;
}

Region::~Region() {
    if (onHeap()) delete[] data_;
}

// Makes room for n rectangles and keeps the present ones. Capacity only doubles, and pointers into
// the old storage are invalid afterwards.
void Region::reserve(uint32_t n) {
    if (n <= cap_) return;
    uint32_t cap = cap_;
    while (cap < n) cap *= 2;
    RegionRect* fresh = new RegionRect[cap];
    std::copy(data_, data_ + size_, fresh);
    if (onHeap()) delete[] data_;
    data_ = fresh;
    cap_ = cap;
}

// Adds a strip below everything stored so far. Callers must go from top to bottom, with spans
// sorted and apart. Rows 0-1 and 1-2 that both hold [2,5) end as one rectangle with rows 0-2. An
// empty strip is dropped.
void Region::appendBand(int32_t top, int32_t bottom, const int32_t* spans, uint32_t spanCount) {
    if (top >= bottom || spanCount == 0) return;
    if (size_ > 0) {
        RegionRect* last = data_ + lastBand_;
        const uint32_t lastCount = size_ - lastBand_;
        // Fusing needs the strips to touch; equal spans across a gap stay separate bands.
        if (last->bottom == top && lastCount == spanCount) {
            bool same = true;
            for (uint32_t i = 0; i < spanCount && same; ++i)
                same = last[i].left == spans[2 * i] && last[i].right == spans[2 * i + 1];
            if (same) {
                for (uint32_t i = 0; i < spanCount; ++i) last[i].bottom = bottom;
                return;
            }
        }
    }
    reserve(size_ + spanCount);
    // Kept as an index, so it stays valid when the storage moves.
    lastBand_ = size_;
    for (uint32_t i = 0; i < spanCount; ++i) push({spans[2 * i], top, spans[2 * i + 1], bottom});
}

// ---- shapes ----------------------------------------------------------------

void Region::setRect(const RegionRect& r) {
    size_ = 0;
    lastBand_ = 0;
    if (r.hasArea()) push(r);
}

// Works out one span for each row. In a 4 by 4 box at the origin, row 0 has a half width of about
// 1.32 and gives [1,3), row 1 gives [0,4). Row 2 fuses with row 1 in appendBand, so three
// rectangles result.
void Region::setEllipse(const RegionRect& box) {
    size_ = 0;
    lastBand_ = 0;
    if (!box.hasArea()) return;
    const double cx = (double(box.left) + double(box.right)) / 2.0;
    const double cy = (double(box.top) + double(box.bottom)) / 2.0;
    const double rx = (double(box.right) - double(box.left)) / 2.0;
    const double ry = (double(box.bottom) - double(box.top)) / 2.0;
    // The limits bound the number of rows walked and keep the later casts within 32 bits; parts of
    // the shape beyond them are cut off.
    const int32_t y0 = std::max(box.top, -kShapeLimit);
    const int32_t y1 = std::min(box.bottom, kShapeLimit);
    const double xMin = std::max<double>(box.left, -kShapeLimit);
    const double xMax = std::min<double>(box.right, kShapeLimit);
    for (int32_t y = y0; y < y1; ++y) {
        // A pixel belongs when its centre lies inside or on the ellipse.
        const double dy = (y + 0.5 - cy) / ry;
        const double q = 1.0 - dy * dy;
        if (q < 0) continue;
        const double hw = rx * std::sqrt(q);
        // The first pixel whose centre is not left of the ellipse, and below it one past the last
        // whose centre is not right of it.
        const double l = std::max(xMin, std::ceil(cx - hw - 0.5));
        const double r = std::min(xMax, std::floor(cx + hw - 0.5) + 1.0);
        // Near the tips of a narrow ellipse a row may hold no pixel centre. Such a row adds
        // nothing.
        if (l >= r) continue;
        const int32_t span[2] = {static_cast<int32_t>(l), static_cast<int32_t>(r)};
        appendBand(y, y + 1, span, 1);
    }
}

// For each row, collects where the edges cross it, sorts the crossings and turns them into spans
// by the fill mode. Fewer than three points leave the region empty.
void Region::setPolygon(const RegionPoint* points, int count, int fillMode) {
    size_ = 0;
    lastBand_ = 0;
    if (!points || count < 3) return;
    int64_t minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) {
        minY = std::min<int64_t>(minY, points[i].y);
        maxY = std::max<int64_t>(maxY, points[i].y);
    }
    minY = std::max<int64_t>(minY, -kShapeLimit);
    maxY = std::min<int64_t>(maxY, kShapeLimit);

    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> xs;
    xs.reserve(static_cast<size_t>(count));
    SpanBuffer spans(static_cast<size_t>(count));
    for (int64_t y = minY; y < maxY; ++y) {
        // Sample every row at its pixel centre; edges are half-open in y.
        const double yc = double(y) + 0.5;
        xs.clear();
        for (int i = 0; i < count; ++i) {
            const RegionPoint& p = points[i];
            // The remainder joins the last point to the first, so the outline is closed without
            // repeating a point.
            const RegionPoint& q = points[(i + 1) % count];
            // A horizontal edge crosses no row centre, and the division below would be by zero.
            if (p.y == q.y) continue;
            const double ya = p.y, yb = q.y;
            if (yc < std::min(ya, yb) || yc >= std::max(ya, yb)) continue;
            // Interpolates along the edge: from (0,0) to (4,8), row 3 is sampled at 3.5 and
            // crossed at 1.75. The sign records whether the edge goes down or up, for the winding
            // count.
            const double x = p.x + (yc - ya) * (double(q.x) - double(p.x)) / (yb - ya);
            xs.push_back({x, q.y > p.y ? 1 : -1});
        }
        if (xs.size() < 2) continue;
        // The fill rules read the crossings from left to right, and pushMerging needs ascending
        // left edges.
        std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        spans.clear();
        auto addSpan = [&](double xa, double xb) {
            // Pixels whose centre lies in [xa, xb).
            const double l = std::clamp(std::ceil(xa - 0.5), double(-kShapeLimit), double(kShapeLimit));
            const double r = std::clamp(std::ceil(xb - 0.5), double(-kShapeLimit), double(kShapeLimit));
            spans.pushMerging(static_cast<int32_t>(l), static_cast<int32_t>(r));
        };
        // A span lasts while the sum of directions is not zero. Two nested outlines of the same
        // direction count 1, 2, 1, 0 and fill completely, where the pairing in the other branch
        // leaves the inner one empty.
        if (fillMode == kFillWinding) {
            int winding = 0;
            double start = 0;
            for (const Crossing& c : xs) {
                const int before = winding;
                winding += c.dir;
                if (before == 0 && winding != 0) start = c.x;
                else if (before != 0 && winding == 0) addSpan(start, c.x);
            }
        } else {
            for (size_t i = 0; i + 1 < xs.size(); i += 2) addSpan(xs[i].x, xs[i + 1].x);
        }
        appendBand(static_cast<int32_t>(y), static_cast<int32_t>(y + 1), spans.data(), spans.spanCount());
    }
}

// ---- combination -----------------------------------------------------------

void Region::combine(const Region& a, const Region& b, RegionCombine op) {
    if (op == kCombineCopy) {
        *this = a;
        return;
    }
    if (op == kCombineOr) {
        // A union that one source already holds is that source: the usual
        // case of an invalidated rectangle inside the dirty area.
        if (b.size_ == 0 || (b.size_ == 1 && a.covers(b.data_[0]))) {
            if (&a != this) *this = a;
            return;
        }
        if (a.size_ == 0 || (a.size_ == 1 && b.covers(a.data_[0]))) {
            if (&b != this) *this = b;
            return;
        }
    }
    // The sweep reads its sources while it writes the result, and clearing the size would empty an
    // aliased one. The temporary is neither source, so the inner call does not come back here.
    if (&a == this || &b == this) {
        Region out;
        out.combine(a, b, op);
        *this = std::move(out);
        return;
    }
    size_ = 0;
    lastBand_ = 0;
    const RegionRect *pa = a.begin(), *ea = a.end();
    const RegionRect *pb = b.begin(), *eb = b.end();
    int64_t y = std::min<int64_t>(pa != ea ? pa->top : kNoEdge, pb != eb ? pb->top : kNoEdge);
    SpanBuffer spans(a.size_ + b.size_);
    // What becomes of strips where just one region is present: the intersection drops them, the
    // difference keeps those of `a`.
    const bool keepA = op != kCombineAnd;                       // a alone survives
    const bool keepB = op == kCombineOr || op == kCombineXor;   // b alone survives
    const RegionRect* aEnd = bandEnd(pa, ea);
    const RegionRect* bEnd = bandEnd(pb, eb);
    while (pa != ea || pb != eb) {
        // Nothing more can come of an intersection once either list ends, nor of a difference once
        // `a` ends.
        if (!keepA && (pa == ea || pb == eb)) break;
        if (!keepB && pa == ea) break;
        const bool aIn = pa != ea && pa->top <= y;
        const bool bIn = pb != eb && pb->top <= y;
        // The next row where this region changes: the bottom of the band it is in, or the top of
        // the band still to come. The nearer of the two ends the strip.
        const int64_t nextA = pa == ea ? kNoEdge : (aIn ? pa->bottom : pa->top);
        const int64_t nextB = pb == eb ? kNoEdge : (bIn ? pb->bottom : pb->top);
        const int64_t y1 = std::min(nextA, nextB);
        const RegionRect* only = nullptr;  // the one band that passes unchanged
        const RegionRect* onlyEnd = nullptr;
        if (aIn && bIn) {
            spans.clear();
            combineSpans(pa, aEnd, pb, bEnd, op, spans);
            appendBand(static_cast<int32_t>(y), static_cast<int32_t>(y1), spans.data(), spans.spanCount());
        } else if (aIn && keepA) {
            only = pa;
            onlyEnd = aEnd;
        } else if (bIn && keepB) {
            only = pb;
            onlyEnd = bEnd;
        }
        if (only) {
            spans.clear();
            for (const RegionRect* r = only; r != onlyEnd; ++r) spans.push(r->left, r->right);
            appendBand(static_cast<int32_t>(y), static_cast<int32_t>(y1), spans.data(), spans.spanCount());
        }
        y = y1;
        // A band is left only when the strip reaches its bottom. A taller one stays current and is
        // cut again by the other region's next change; appendBand rejoins pieces that turn out
        // alike.
        if (pa != ea && pa->bottom <= y) {
            pa = aEnd;
            aEnd = bandEnd(pa, ea);
        }
        if (pb != eb && pb->bottom <= y) {
            pb = bEnd;
            bEnd = bandEnd(pb, eb);
        }
    }
}

void Region::offset(int32_t dx, int32_t dy) {
    if (size_ == 0 || (dx == 0 && dy == 0)) return;
    const RegionRect box = bounds();
    const int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // When the bounding box stays in range, every rectangle does. Shifting all by the same amount
    // keeps order and bands, so lastBand_ remains right.
    if (int64_t(box.left) + dx >= lo && int64_t(box.right) + dx <= hi && int64_t(box.top) + dy >= lo &&
        int64_t(box.bottom) + dy <= hi) {
        for (uint32_t i = 0; i < size_; ++i) {
            data_[i].left += dx;
            data_[i].right += dx;
            data_[i].top += dy;
            data_[i].bottom += dy;
        }
        return;
    }
    // Some edge leaves the coordinate range: clamp and rebuild, dropping the
    // pieces that collapse.
    Region out;
    SpanBuffer spans(size_);
    for (const RegionRect* p = begin(); p != end();) {
        const RegionRect* q = bandEnd(p, end());
        spans.clear();
        // Clamping can make spans empty or bring them together at the limit, which pushMerging
        // drops or joins.
        for (const RegionRect* r = p; r != q; ++r)
            spans.pushMerging(clampToInt32(int64_t(r->left) + dx), clampToInt32(int64_t(r->right) + dx));
        // A band pushed wholly past the limit has equal top and bottom here, and appendBand
        // ignores it.
        out.appendBand(clampToInt32(int64_t(p->top) + dy), clampToInt32(int64_t(p->bottom) + dy), spans.data(),
                       spans.spanCount());
        p = q;
    }
    *this = std::move(out);
}

// ---- queries ---------------------------------------------------------------

RegionRect Region::bounds() const {
    if (size_ == 0) return {0, 0, 0, 0};
    // The band order gives top and bottom directly from the first and last rectangles; left and
    // right need the whole scan.
    RegionRect b{data_[0].left, data_[0].top, data_[0].right, data_[size_ - 1].bottom};
    for (uint32_t i = 1; i < size_; ++i) {
        b.left = std::min(b.left, data_[i].left);
        b.right = std::max(b.right, data_[i].right);
    }
    return b;
}

bool Region::contains(int32_t x, int32_t y) const {
    for (const RegionRect& r : *this) {
        // Tops never decrease along the list, so no later rectangle can reach this row.
        if (r.top > y) break;
        if (y < r.bottom && x >= r.left && x < r.right) return true;
    }
    return false;
}

// True when at least one pixel is shared; rectangles that merely meet at an edge do not count.
bool Region::touches(const RegionRect& q) const {
    if (!q.hasArea()) return false;
    for (const RegionRect& r : *this) {
        if (r.top >= q.bottom) break;
        if (r.bottom > q.top && r.right > q.left && r.left < q.right) return true;
    }
    return false;
}

bool Region::covers(const RegionRect& q) const {
    // An empty rectangle counts as covered, even by an empty region.
    if (!q.hasArea()) return true;
    // The bands meeting the rows of q must follow each other without a gap,
    // each with one span across q's columns.
    int32_t y = q.top;
    for (const RegionRect* p = begin(); p != end();) {
        const RegionRect* e = bandEnd(p, end());
        // `y` is the first row of q not yet shown to be covered; bands ending at or above it do
        // not matter. For q on rows 2-8 and bands 0-5 and 5-9 it goes 2, 5, 9.
        if (p->bottom > y) {
            if (p->top > y) return false;
            bool across = false;
            // One span has to reach across alone, because two spans of a band have a gap between
            // them.
            for (const RegionRect* r = p; r != e && !across; ++r) across = r->left <= q.left && r->right >= q.right;
            if (!across) return false;
            y = p->bottom;
            if (y >= q.bottom) return true;
        }
        p = e;
    }
    return false;
}

// Comparing the lists is enough because an area has just one division into bands and spans.
bool Region::operator==(const Region& other) const {
    return size_ == other.size_ && std::equal(begin(), end(), other.begin());
}

// ---- handle interface ------------------------------------------------------

Region* createRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // The caller owns the new region and gives it back through deleteRegion; the same holds for
    // the two creators below.
    Region* r = new Region;
    r->setRect({left, top, right, bottom});
    return r;
}

Region* createEllipticRegion(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Region* r = new Region;
    r->setEllipse({left, top, right, bottom});
    return r;
}

Region* createPolygonRegion(const RegionPoint* points, int count, int fillMode) {
    // No points give null, while one or two points give a region that is valid but empty.
    if (!points || count <= 0) return nullptr;
    Region* r = new Region;
    r->setPolygon(points, count, fillMode);
    return r;
}

void deleteRegion(Region* region) { delete region; }

void setRectRegion(Region* region, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (region) region->setRect({left, top, right, bottom});
}

// `dst` may be one of the sources, as Region::combine deals with that. On an error it is left
// unchanged.
int combineRegion(Region* dst, const Region* a, const Region* b, int mode) {
    if (!dst || !a) return kRegionError;
    // Handled before `b` is checked, so a copy may pass null for it.
    if (mode == kCombineCopy) {
        *dst = *a;
        return dst->type();
    }
    // The range check makes the cast below valid for modes given as plain integers.
    if (!b || mode < kCombineAnd || mode > kCombineDiff) return kRegionError;
    dst->combine(*a, *b, static_cast<RegionCombine>(mode));
    return dst->type();
}

bool equalRegion(const Region* a, const Region* b) {
    // Also makes two null pointers equal.
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

int regionBox(const Region* region, RegionRect* box) {
    if (!region) {
        // The box is set even on an error, so a caller that ignores the result reads an empty
        // rectangle.
        if (box) *box = {0, 0, 0, 0};
        return kRegionError;
    }
    if (box) *box = region->bounds();
    return region->type();
}

bool rectInRegion(const Region* region, const RegionRect& r) { return region && region->touches(r); }

bool pointInRegion(const Region* region, int32_t x, int32_t y) { return region && region->contains(x, y); }

int offsetRegion(Region* region, int32_t dx, int32_t dy) {
    if (!region) return kRegionError;
    region->offset(dx, dy);
    return region->type();
}

}  // namespace platform
