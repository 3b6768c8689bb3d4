// Regions: sets of pixels kept as y-x banded rectangle lists.
//
// A region is a list of rectangles sorted by band (rows top..bottom) and,
// inside a band, by left edge. Rectangles of a band share top and bottom and
// neither overlap nor touch; touching bands with the same spans are merged.
// That form is canonical, so two regions hold the same pixels exactly when
// their lists are equal. Right and bottom edges are exclusive.
//
// Up to kInlineRects rectangles live inside the object, so the usual
// few-rectangle regions never allocate. Region* is the handle the framework
// keeps; a null handle is the empty region and every function accepts it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct RegionRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    constexpr bool hasArea() const { return right > left && bottom > top; }
    constexpr bool operator==(const RegionRect&) const = default;
};

struct RegionPoint {
    int32_t x = 0, y = 0;
};

// Results of combine, box and offset queries.
enum RegionType : int {
    kRegionError = 0,
    kRegionNull = 1,     // no pixel
    kRegionSimple = 2,   // one rectangle
    kRegionComplex = 3,  // more than one rectangle
};

enum RegionCombine : int {
    kCombineAnd = 1,
    kCombineOr = 2,
    kCombineXor = 3,
    kCombineDiff = 4,  // pixels of the first not in the second
    kCombineCopy = 5,  // the first source
};

enum PolygonFill : int {
    kFillAlternate = 1,  // even-odd
    kFillWinding = 2,    // non-zero winding
};

class Region {
public:
    static constexpr uint32_t kInlineRects = 6;
    // Ellipses and polygons are rasterised only inside this range of rows and
    // columns, so a huge shape cannot take unbounded time or memory.
    static constexpr int32_t kShapeLimit = 1 << 15;

    Region() = default;
    Region(const Region& other);
    Region(Region&& other) noexcept;
    Region& operator=(const Region& other);
    Region& operator=(Region&& other) noexcept;
    ~Region();

    // Shapes. A rectangle or ellipse box without area gives no pixel.
    void setEmpty() { size_ = 0; }
    void setRect(const RegionRect& r);
    void setEllipse(const RegionRect& box);
    void setPolygon(const RegionPoint* points, int count, int fillMode);

    // this = a <op> b. Either source may be this region.
    void combine(const Region& a, const Region& b, RegionCombine op);
    void offset(int32_t dx, int32_t dy);

    bool empty() const { return size_ == 0; }
    RegionType type() const {
        return size_ == 0 ? kRegionNull : size_ == 1 ? kRegionSimple : kRegionComplex;
    }
    // Bounding box; {0, 0, 0, 0} when the region holds no pixel.
    RegionRect bounds() const;
    bool contains(int32_t x, int32_t y) const;
    // Whether any pixel of the rectangle lies in the region.
    bool touches(const RegionRect& r) const;
    // Whether every pixel of the rectangle lies in the region (true for a
    // rectangle without area).
    bool covers(const RegionRect& r) const;
    bool operator==(const Region& other) const;

    // The rectangles, in band order (for clipping).
    uint32_t rectCount() const { return size_; }
    const RegionRect* rects() const { return data_; }
    const RegionRect* begin() const { return data_; }
    const RegionRect* end() const { return data_ + size_; }

    // Calls f(const RegionRect&) for each non-empty piece of the region
    // inside the box, in band order, skipping bands outside it.
    template <class F>
    void forEachIn(const RegionRect& box, F&& f) const {
        for (const RegionRect* r = begin(); r != end(); ++r) {
            if (r->top >= box.bottom) break;
            if (r->bottom <= box.top || r->right <= box.left || r->left >= box.right) continue;
            RegionRect c{r->left > box.left ? r->left : box.left, r->top > box.top ? r->top : box.top,
                         r->right < box.right ? r->right : box.right,
                         r->bottom < box.bottom ? r->bottom : box.bottom};
            f(c);
        }
    }

private:
    // Appends a band of spans (x pairs: left, right, sorted, disjoint and not
    // touching) for rows top..bottom below every existing band, merging it
    // with the last band when that one touches it and has the same spans.
    void appendBand(int32_t top, int32_t bottom, const int32_t* spans, uint32_t spanCount);

    void reserve(uint32_t n);
    void push(const RegionRect& r) {
        if (size_ == cap_) reserve(cap_ * 2);
        data_[size_++] = r;
    }
    bool onHeap() const { return data_ != inline_; }

    RegionRect inline_[kInlineRects];
    RegionRect* data_ = inline_;
    uint32_t size_ = 0;
    uint32_t cap_ = kInlineRects;
    uint32_t lastBand_ = 0;  // index of the first rectangle of the last band
};

// Handle-style interface; a null handle is the empty region.
Region* createRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom);
Region* createEllipticRegion(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Null for a count of zero or less, or for no points.
Region* createPolygonRegion(const RegionPoint* points, int count, int fillMode);
void deleteRegion(Region* region);
// Reshapes an existing region to the rectangle.
void setRectRegion(Region* region, int32_t left, int32_t top, int32_t right, int32_t bottom);
// dst = a <mode> b (b is ignored for copy). kRegionError when dst or a needed
// source is null or the mode is unknown; otherwise the result's type.
int combineRegion(Region* dst, const Region* a, const Region* b, int mode);
// Same pixels; two null handles are equal, null and a handle are not.
bool equalRegion(const Region* a, const Region* b);
// Bounding box into *box (if given); the region's type, kRegionError for null.
int regionBox(const Region* region, RegionRect* box);
bool rectInRegion(const Region* region, const RegionRect& r);
bool pointInRegion(const Region* region, int32_t x, int32_t y);
int offsetRegion(Region* region, int32_t dx, int32_t dy);

}  // namespace platform
