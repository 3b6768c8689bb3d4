#include "platform/wm_rects.h"

#include <algorithm>

namespace platform {

bool intersectRects(const Rect& a, const Rect& b, Rect* out) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.isEmpty()) return false;
    if (out) *out = r;
    return true;
}

Rect offsetRect(const Rect& r, int32_t dx, int32_t dy) {
    return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

namespace {

// Appends the parts of `r` outside `cut` (up to four pieces).
void cutOut(const Rect& r, const Rect& cut, std::vector<Rect>& out) {
    Rect i;
    if (!intersectRects(r, cut, &i)) {
        out.push_back(r);
        return;
    }
    if (r.top < i.top) out.push_back(Rect{r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) out.push_back(Rect{r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left) out.push_back(Rect{r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) out.push_back(Rect{i.right, i.top, r.right, i.bottom});
}

}  // namespace

void RectList::add(const Rect& r) {
    if (r.isEmpty()) return;
    // Keep only the pieces of r that no member covers yet.
    std::vector<Rect> pieces{r};
    for (const Rect& have : rects_) {
        std::vector<Rect> next;
        for (const Rect& p : pieces) cutOut(p, have, next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
    // Merge horizontally / vertically adjacent pieces of equal extent so the
    // list stays short for the usual cases.
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < rects_.size() && !merged; ++i) {
            for (size_t j = i + 1; j < rects_.size() && !merged; ++j) {
                Rect& a = rects_[i];
                const Rect& b = rects_[j];
                if (a.top == b.top && a.bottom == b.bottom && (a.right == b.left || b.right == a.left)) {
                    a.left = std::min(a.left, b.left);
                    a.right = std::max(a.right, b.right);
                    merged = true;
                } else if (a.left == b.left && a.right == b.right && (a.bottom == b.top || b.bottom == a.top)) {
                    a.top = std::min(a.top, b.top);
                    a.bottom = std::max(a.bottom, b.bottom);
                    merged = true;
                }
                if (merged) rects_.erase(rects_.begin() + static_cast<long>(j));
            }
        }
    }
}

void RectList::add(const RectList& other) {
    for (const Rect& r : other.rects_) add(r);
}

void RectList::subtract(const Rect& r) {
    if (r.isEmpty() || rects_.empty()) return;
    std::vector<Rect> next;
    for (const Rect& have : rects_) cutOut(have, r, next);
    rects_.swap(next);
}

void RectList::intersect(const Rect& r) {
    std::vector<Rect> next;
    for (const Rect& have : rects_) {
        Rect i;
        if (intersectRects(have, r, &i)) next.push_back(i);
    }
    rects_.swap(next);
}

void RectList::offset(int32_t dx, int32_t dy) {
    for (Rect& r : rects_) r = offsetRect(r, dx, dy);
}

Rect RectList::bounds() const {
    if (rects_.empty()) return Rect{};
    Rect b = rects_.front();
    for (const Rect& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool RectList::intersects(const Rect& r) const {
    for (const Rect& have : rects_)
        if (intersectRects(have, r, nullptr)) return true;
    return false;
}

long long RectList::area() const {
    long long a = 0;
    for (const Rect& r : rects_) a += static_cast<long long>(r.width()) * r.height();
    return a;
}

}  // namespace platform
