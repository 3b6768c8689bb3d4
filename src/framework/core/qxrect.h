// Plane geometry: rectangles, points and regions.
//
// Rectangles are {left, top, right, bottom} with right and bottom exclusive.
// QXRect::emptyRect {0, 0, -1, -1} is "the empty rectangle"; a rectangle
// without area (right <= left or bottom <= top) is a different notion, and
// the union and intersection rules tell the two apart.
#pragma once

#include <cstdint>

namespace platform {
class Region;
}

class QXRegion;

struct QXPoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr bool operator==(const QXPoint&) const = default;
};

struct QXRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    static const QXRect emptyRect;  // {0, 0, -1, -1}

    constexpr QXRect& set(int32_t l, int32_t t, int32_t r, int32_t b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
        return *this;
    }
    // Shrinks by dx, dy on every side (negative values grow); no clamping.
    constexpr QXRect& inset(int32_t dx, int32_t dy) {
        left += dx;
        top += dy;
        right -= dx;
        bottom -= dy;
        return *this;
    }

    constexpr bool operator==(const QXRect&) const = default;

    constexpr int32_t width() const { return right - left; }
    constexpr int32_t height() const { return bottom - top; }
    constexpr bool hasArea() const { return right > left && bottom > top; }
    constexpr bool isEmpty() const;  // equal to emptyRect

    // Only the four inequalities decide (the empty rectangle may overlap).
    constexpr bool overlaps(const QXRect& o) const {
        return o.right > left && o.left < right && o.bottom > top && o.top < bottom;
    }

    constexpr QXRect operator|(const QXRect& o) const;
    constexpr QXRect& operator&=(const QXRect& o);
    constexpr QXRect operator&(const QXRect& o) const {
        QXRect r = *this;
        r &= o;
        return r;
    }
    constexpr bool isWithin(const QXRect& o) const { return *this == o || (*this | o) == o; }

    // Whether any pixel of this rectangle lies in the region.
    bool isInRegion(const QXRegion& region) const;
    // Whether every pixel of this rectangle lies in the region.
    bool isWithinRegion(const QXRegion& region) const;
};

inline constexpr QXRect QXRect::emptyRect{0, 0, -1, -1};

constexpr bool QXRect::isEmpty() const { return *this == emptyRect; }

constexpr QXRect QXRect::operator|(const QXRect& o) const {
    if (isEmpty()) return o;
    if (o.isEmpty()) return *this;
    const bool a = hasArea(), b = o.hasArea();
    if (!a && !b) return QXRect{0, 0, 0, 0};
    if (!a) return o;
    if (!b) return *this;
    return QXRect{left < o.left ? left : o.left, top < o.top ? top : o.top,
                  right > o.right ? right : o.right, bottom > o.bottom ? bottom : o.bottom};
}

constexpr QXRect& QXRect::operator&=(const QXRect& o) {
    if (isEmpty()) return *this;
    if (o.isEmpty() || !hasArea() || !o.hasArea() || left >= o.right || o.left >= right ||
        top >= o.bottom || o.top >= bottom) {
        *this = emptyRect;
        return *this;
    }
    left = left > o.left ? left : o.left;
    top = top > o.top ? top : o.top;
    right = right < o.right ? right : o.right;
    bottom = bottom < o.bottom ? bottom : o.bottom;
    return *this;
}

// Owner of one platform region handle; a null handle is the empty region.
// Copies never share a handle.
class QXRegion {
public:
    platform::Region* handle = nullptr;

    QXRegion() = default;
    QXRegion(const QXRegion& other);
    QXRegion(QXRegion&& other) noexcept : handle(other.handle) { other.handle = nullptr; }
    ~QXRegion();

    QXRegion& operator=(const QXRegion& other);
    QXRegion& operator=(QXRegion&& other) noexcept;

    // True when the handle is null.
    bool isEmpty() const { return handle == nullptr; }

    void setRect(const QXRect& r);
    void setShape(int32_t left, int32_t top, int32_t right, int32_t bottom, int ellipse);
    void setEllipse(const QXPoint& centre, int32_t width, int32_t height);
    void setPolygon(const QXPoint* points, int n);
    void makeEmpty();

    QXRect bounds() const;
    void getBounds(QXRect& r) const { r = bounds(); }

    bool intersects(const QXRegion& other) const;
    bool isWithin(const QXRegion& other) const;

    QXRegion& operator|=(const QXRegion& other);
    // The same as |= the rectangle's region, without making one.
    QXRegion& addRect(const QXRect& r);
    QXRegion& operator-=(const QXRegion& other);
    QXRegion& operator&=(const QXRegion& other);
    QXRegion& operator^=(const QXRegion& other);

    QXRegion operator|(const QXRegion& other) const;
    QXRegion operator-(const QXRegion& other) const;
    QXRegion operator&(const QXRegion& other) const;
    QXRegion operator^(const QXRegion& other) const;

    // Same handle (two null handles included), or both hold a handle with the
    // same pixels.
    bool equals(const QXRegion& other) const;

private:
    void combineWith(const QXRegion& other, int mode);
};
