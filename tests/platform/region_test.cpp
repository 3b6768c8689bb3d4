/*
 * Tests regions, sets of pixels held as sorted rectangles, against a simple model with one bit per
 * pixel on a small grid. Random regions are built together with their model, combined in both
 * forms and compared, and expectCanonical checks that the rectangles are in their one normal form.
 * That form matters because equal pixel sets must compare equal however they were built. Further
 * tests use fixed shapes for bounds, ellipses, polygons, clipping, storage and the pointer-based
 * functions with their null cases.
 */
#include "platform/region.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using platform::Region;
using platform::RegionRect;

namespace {

// Pixel x, y is bit y * 24 + x. Whatever lies outside 0..23 is not in the model, so comparisons
// say nothing about it.
constexpr int kGrid = 24;
using Pixels = std::bitset<kGrid * kGrid>;

Pixels pixelsOf(const Region& r) {
    Pixels p;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
            if (r.contains(x, y)) p.set(size_t(y * kGrid + x));
    return p;
}

// Right and bottom are exclusive and the rectangle is cut to the grid: {-2, 3, 2, 5} sets x 0 and
// 1 in rows 3 and 4. Reversed or empty rectangles set nothing, as the loops never start.
Pixels pixelsOfRect(const RegionRect& q) {
    Pixels p;
    for (int y = std::max(0, q.top); y < std::min(kGrid, q.bottom); ++y)
        for (int x = std::max(0, q.left); x < std::min(kGrid, q.right); ++x) p.set(size_t(y * kGrid + x));
    return p;
}

// The banded form: bands in order and apart, spans sorted and apart, touching
// bands different, and the rectangles cover exactly the pixels.
void expectCanonical(const Region& r) {
    const RegionRect* p = r.begin();
    const RegionRect* prevBand = nullptr;
    uint32_t prevCount = 0;
    while (p != r.end()) {
        // p marks the first rectangle of a band and q walks to the band's end, so all rectangles
        // with the same top are checked as one row of spans.
        const RegionRect* q = p;
        while (q != r.end() && q->top == p->top) {
            EXPECT_EQ(q->bottom, p->bottom);
            EXPECT_TRUE(q->hasArea());
            // Strictly greater: a span that starts where the last one ends should have been joined
            // with it.
            if (q != p) {
                EXPECT_GT(q->left, (q - 1)->right) << "spans touch or overlap";
            }
            ++q;
        }
        const uint32_t count = uint32_t(q - p);
        if (prevBand) {
            EXPECT_GE(p->top, prevBand->bottom);
            // Bands with a gap between them may have equal spans. Only when one starts exactly
            // where the last ended, with the same spans, should they have been one taller band.
            if (p->top == prevBand->bottom && count == prevCount) {
                bool same = true;
                for (uint32_t i = 0; i < count; ++i)
                    same = same && p[i].left == prevBand[i].left && p[i].right == prevBand[i].right;
                EXPECT_FALSE(same) << "touching bands with equal spans not merged";
            }
        }
        prevBand = p;
        prevCount = count;
        p = q;
    }
    // Rebuilds the pixels from the listed rectangles and compares them with what contains answers,
    // so the two ways of reading a region must agree.
    Pixels fromRects;
    for (const RegionRect& q : r) fromRects |= pixelsOfRect(q);
    EXPECT_EQ(fromRects, pixelsOf(r));
}

Region rect(int l, int t, int r, int b) {
    Region g;
    g.setRect({l, t, r, b});
    return g;
}

// Random regions on the grid, each with its pixel model.
struct Sample {
    Region region;
    Pixels pixels;
};

// Coordinates run from -2 to 26, so pieces may stick out of the grid or come out reversed, without
// area. Region and model take the same steps, which keeps them equal inside the grid.
Sample randomSample(std::mt19937& rng) {
    std::uniform_int_distribution<int> coord(-2, kGrid + 2);
    std::uniform_int_distribution<int> pieces(1, 5);
    Sample s;
    const int n = pieces(rng);
    for (int i = 0; i < n; ++i) {
        // A braced list is evaluated left to right, so the four draws have a fixed order and a
        // seed repeats its samples.
        const RegionRect q{coord(rng), coord(rng), coord(rng), coord(rng)};
        Region piece;
        piece.setRect(q);
        const Pixels pp = pixelsOfRect(q);
        // The first piece is always added, since cutting from an empty region would leave it
        // empty. Later ones are cut out about one time in three, which makes holes and notches.
        if (i > 0 && rng() % 3 == 0) {
            s.region.combine(s.region, piece, platform::kCombineDiff);
            s.pixels &= ~pp;
        } else {
            s.region.combine(s.region, piece, platform::kCombineOr);
            s.pixels |= pp;
        }
    }
    return s;
}

TEST(PlatformRegionTest, CombineMatchesPixelModel) {
    std::mt19937 rng(1234);
    const struct {
        platform::RegionCombine op;
        Pixels (*model)(const Pixels&, const Pixels&);
    } ops[] = {
        {platform::kCombineAnd, [](const Pixels& a, const Pixels& b) { return a & b; }},
        {platform::kCombineOr, [](const Pixels& a, const Pixels& b) { return a | b; }},
        {platform::kCombineXor, [](const Pixels& a, const Pixels& b) { return a ^ b; }},
        {platform::kCombineDiff, [](const Pixels& a, const Pixels& b) { return a & ~b; }},
        {platform::kCombineCopy, [](const Pixels& a, const Pixels&) { return a; }},
    };
    Region reused;  // keeps whatever storage earlier rounds gave it
    for (int round = 0; round < 300; ++round) {
        Sample a = randomSample(rng), b = randomSample(rng);
        // The inputs are checked first, so that a wrong result below can be blamed on the
        // operation itself.
        ASSERT_EQ(pixelsOf(a.region), a.pixels);
        expectCanonical(a.region);
        for (const auto& o : ops) {
            Region out;
            out.combine(a.region, b.region, o.op);
            SCOPED_TRACE(::testing::Message() << "round " << round << " op " << o.op);
            EXPECT_EQ(pixelsOf(out), o.model(a.pixels, b.pixels));
            expectCanonical(out);
            // In place, with the destination as first source.
            Region inPlace = a.region;
            // out has already been checked against the model, so the other three forms need only
            // equal it. A combine that wrote into its destination while still reading the sources
            // would fail in one of the two aliased calls.
            inPlace.combine(inPlace, b.region, o.op);
            EXPECT_TRUE(inPlace == out);
            Region second = b.region;  // destination as second source
            second.combine(a.region, second, o.op);
            EXPECT_TRUE(second == out);
            reused.combine(a.region, b.region, o.op);
            EXPECT_TRUE(reused == out);
        }
    }
}

// covers against the pixel model, and unions of a region with one rectangle
// (inside it or not, either side first) exact and canonical.
TEST(PlatformRegionTest, CoversAndUnionsWithOneRectangleMatchThePixelModel) {
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> coord(0, kGrid);
    for (int round = 0; round < 300; ++round) {
        const Sample a = randomSample(rng);
        for (int k = 0; k < 8; ++k) {
            RegionRect q{coord(rng), coord(rng), coord(rng), coord(rng)};
            // Even k takes a piece of the region, which is likely to be covered, and odd k keeps
            // the random rectangle. The empty check also guards the remainder by rectCount below,
            // which must not be zero.
            if (k % 2 == 0 && !a.region.empty()) {
                // A piece of one of the region's own rectangles, clipped to the grid.
                const RegionRect& r = a.region.rects()[rng() % a.region.rectCount()];
                q = {std::max(0, r.left), std::max(0, r.top), std::min(kGrid, r.right), std::min(kGrid, r.bottom)};
                // For k 0 and 4 the right edge moves in by one, but one column always stays: left
                // 3, right 9 becomes right 8, while left 3, right 4 stays as it is.
                if (k % 4 == 0 && q.hasArea()) q.right = std::max(q.left + 1, q.right - 1);
            }
            const Pixels qp = pixelsOfRect(q);
            SCOPED_TRACE(::testing::Message() << "round " << round << " rect " << q.left << "," << q.top << ","
                                              << q.right << "," << q.bottom);
            // Covered means that no pixel of q is missing from the region. A q without area has no
            // pixels and so counts as covered.
            EXPECT_EQ(a.region.covers(q), (qp & ~a.pixels).none());
            const Region one = rect(q.left, q.top, q.right, q.bottom);
            Region joined, reversed, inPlace = a.region;
            joined.combine(a.region, one, platform::kCombineOr);
            reversed.combine(one, a.region, platform::kCombineOr);
            inPlace.combine(inPlace, one, platform::kCombineOr);
            EXPECT_EQ(pixelsOf(joined), a.pixels | qp);
            expectCanonical(joined);
            EXPECT_TRUE(reversed == joined);
            EXPECT_TRUE(inPlace == joined);
        }
    }
    EXPECT_TRUE(Region().covers({3, 3, 3, 9})) << "a rectangle without area";
    EXPECT_FALSE(Region().covers({0, 0, 1, 1}));
    // The bands fill rows 0..3 and 5..8, so row 4 is empty. The rectangle over rows 2..6 crosses
    // it and is not covered, though both of its ends are.
    Region gap = rect(0, 0, 10, 4);
    gap.combine(gap, rect(0, 5, 10, 9), platform::kCombineOr);
    EXPECT_FALSE(gap.covers({2, 2, 8, 7})) << "a row between the bands";
    EXPECT_TRUE(gap.covers({2, 5, 8, 9}));
}

TEST(PlatformRegionTest, EqualPixelsGiveEqualRegions) {
    // An L shape built three ways.
    Region a = rect(0, 0, 4, 8);
    a.combine(a, rect(4, 4, 8, 8), platform::kCombineOr);
    Region b = rect(0, 0, 8, 8);
    b.combine(b, rect(4, 0, 8, 4), platform::kCombineDiff);
    Region c = rect(0, 4, 8, 8);
    c.combine(c, rect(0, 0, 4, 4), platform::kCombineOr);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(b == c);
    // The normal form is rows 0..3 with columns 0..3, and rows 4..7 with columns 0..7. In a, the
    // tall left piece has to be split at row 4 and its lower half joined with the new square.
    EXPECT_EQ(a.rectCount(), 2u);
    EXPECT_FALSE(a == rect(0, 0, 8, 8));
}

TEST(PlatformRegionTest, BoundsAndTypes) {
    Region r;
    EXPECT_EQ(r.type(), platform::kRegionNull);
    EXPECT_EQ(r.bounds(), (RegionRect{0, 0, 0, 0}));
    r = rect(2, 3, 5, 7);
    EXPECT_EQ(r.type(), platform::kRegionSimple);
    r.combine(r, rect(10, 1, 12, 4), platform::kCombineOr);
    EXPECT_EQ(r.type(), platform::kRegionComplex);
    // The box takes the smallest left and top and the largest right and bottom over both pieces:
    // left 2 and bottom 7 from the first, top 1 and right 12 from the second.
    EXPECT_EQ(r.bounds(), (RegionRect{2, 1, 12, 7}));
    RegionRect box;
    EXPECT_EQ(platform::regionBox(&r, &box), platform::kRegionComplex);
    EXPECT_EQ(box, (RegionRect{2, 1, 12, 7}));
    EXPECT_EQ(platform::regionBox(nullptr, &box), platform::kRegionError);
}

TEST(PlatformRegionTest, RectanglesWithoutAreaHoldNoPixel) {
    // Reversed edges are not swapped into order: {9, 0, 1, 4} is empty, not a rectangle from 1 to
    // 9.
    for (const RegionRect& q : {RegionRect{0, 0, -1, -1}, RegionRect{5, 5, 5, 9}, RegionRect{9, 0, 1, 4}}) {
        Region r;
        r.setRect(q);
        EXPECT_TRUE(r.empty());
    }
}

TEST(PlatformRegionTest, TouchesAndContains) {
    // The region is a ring, the square 0..9 without its middle 3..6. Edges are exclusive, so a
    // rectangle starting at x = 10 only borders on it and does not touch.
    Region r = rect(0, 0, 10, 10);
    r.combine(r, rect(3, 3, 7, 7), platform::kCombineDiff);
    struct {
        RegionRect q;
        bool touches;
    } cases[] = {
        {{4, 4, 6, 6}, false},  // in the hole
        {{2, 2, 4, 4}, true},
        {{10, 0, 20, 10}, false},
        {{-5, -5, 1, 1}, true},
        {{3, 3, 3, 3}, false},  // no area
        {{6, 6, 8, 8}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(r.touches(c.q), c.touches) << c.q.left << "," << c.q.top;
    EXPECT_TRUE(r.contains(0, 0));
    EXPECT_FALSE(r.contains(5, 5));
    EXPECT_FALSE(r.contains(10, 5));
    EXPECT_TRUE(r.contains(9, 9));
    EXPECT_FALSE(platform::rectInRegion(nullptr, {0, 0, 5, 5}));
    EXPECT_FALSE(platform::pointInRegion(nullptr, 0, 0));
}

TEST(PlatformRegionTest, EllipseIsSymmetricAndInsideItsBox) {
    // The boxes include a single pixel, one row of 41 pixels and one column of 37, where a rounded
    // outline could easily come out empty or short of its box.
    struct {
        RegionRect box;
    } cases[] = {{{8, 8, 13, 12}}, {{0, 0, 1, 1}}, {{-20, 5, 21, 6}}, {{0, 0, 40, 30}}, {{3, 3, 4, 40}}};
    for (const auto& c : cases) {
        Region e;
        e.setEllipse(c.box);
        ASSERT_FALSE(e.empty());
        expectCanonical(e);
        const RegionRect b = e.bounds();
        EXPECT_EQ(b.top, c.box.top);
        EXPECT_EQ(b.bottom, c.box.bottom);
        EXPECT_EQ(b.left, c.box.left);
        EXPECT_EQ(b.right, c.box.right);
        // Mirror symmetry in both axes.
        for (int y = c.box.top; y < c.box.bottom; ++y)
            for (int x = c.box.left; x < c.box.right; ++x) {
                // The right edge is exclusive, hence the - 1: in the box from 8 to 13, column 8
                // mirrors to 12 and column 10 to itself.
                const int mx = c.box.left + c.box.right - 1 - x;
                const int my = c.box.top + c.box.bottom - 1 - y;
                ASSERT_EQ(e.contains(x, y), e.contains(mx, y));
                ASSERT_EQ(e.contains(x, y), e.contains(x, my));
            }
    }
    Region none;
    none.setEllipse({12, 8, 7, 12});
    EXPECT_TRUE(none.empty());
}

TEST(PlatformRegionTest, PolygonFillModes) {
    // Two overlapping squares drawn as one path in the same direction.
    const platform::RegionPoint path[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0},
                                          {5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}};
    Region alt, wind;
    // The path goes back to 0, 0 before it starts the second square, and the closing edge returns
    // from 5, 5 to 0, 0. The two links lie on the same line in opposite directions and cancel. In
    // the overlap the alternate rule counts two layers, an even number, and leaves it out, giving
    // the xor of the squares. The winding rule adds two turns the same way and keeps it, giving
    // their union.
    alt.setPolygon(path, 10, platform::kFillAlternate);
    wind.setPolygon(path, 10, platform::kFillWinding);
    expectCanonical(alt);
    expectCanonical(wind);
    EXPECT_FALSE(alt.contains(7, 7));  // covered twice
    EXPECT_TRUE(wind.contains(7, 7));
    EXPECT_TRUE(alt.contains(2, 2));
    EXPECT_TRUE(alt.contains(12, 12));
    Region both = rect(0, 0, 10, 10);
    both.combine(both, rect(5, 5, 15, 15), platform::kCombineOr);
    EXPECT_TRUE(wind == both);
    Region xorRegion = rect(0, 0, 10, 10);
    xorRegion.combine(xorRegion, rect(5, 5, 15, 15), platform::kCombineXor);
    EXPECT_TRUE(alt == xorRegion);

    EXPECT_EQ(platform::createPolygonRegion(path, 0, platform::kFillAlternate), nullptr);
    Region line;
    // Two points make a line there and back, which encloses no pixel.
    line.setPolygon(path, 2, platform::kFillAlternate);
    EXPECT_TRUE(line.empty());
}

TEST(PlatformRegionTest, HugeShapesAreBounded) {
    Region e;
    // The width of this box does not fit in 32 bits, so the shape has to be limited to kShapeLimit
    // before it is built. The triangle below has the same problem, with edges spanning up to
    // 4000000000.
    e.setEllipse({std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                  std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()});
    EXPECT_TRUE(e.contains(0, 0));
    const RegionRect b = e.bounds();
    EXPECT_GE(b.left, -Region::kShapeLimit);
    EXPECT_LE(b.bottom, Region::kShapeLimit);
    const platform::RegionPoint tri[] = {{-2000000000, -2000000000}, {2000000000, 0}, {0, 2000000000}};
    Region p;
    p.setPolygon(tri, 3, platform::kFillAlternate);
    EXPECT_TRUE(p.contains(0, 0));
}

TEST(PlatformRegionTest, OffsetMovesAndClampsAtTheEdge) {
    Region r = rect(0, 0, 4, 4);
    r.combine(r, rect(6, 0, 8, 2), platform::kCombineOr);
    Region moved = r;
    moved.offset(10, -3);
    Region expected = rect(10, -3, 14, 1);
    expected.combine(expected, rect(16, -3, 18, -1), platform::kCombineOr);
    EXPECT_TRUE(moved == expected);

    const int32_t max = std::numeric_limits<int32_t>::max();
    Region edge = r;
    // The left piece moves to max - 5..max - 1. The right one would start at max + 1 and end at
    // max + 3; both edges clamp to max, so it has no width and goes. The upper and lower bands
    // then have equal spans and must merge, which is why one rectangle remains.
    edge.offset(max - 5, 0);  // the right piece leaves the range and collapses
    expectCanonical(edge);
    EXPECT_EQ(edge.rectCount(), 1u);
    EXPECT_EQ(edge.bounds(), (RegionRect{max - 5, 0, max - 1, 4}));
    EXPECT_EQ(platform::offsetRegion(nullptr, 1, 1), platform::kRegionError);
}

TEST(PlatformRegionTest, ForEachInClipsToTheBox) {
    Region r = rect(0, 0, 10, 10);
    r.combine(r, rect(20, 0, 30, 10), platform::kCombineOr);
    r.combine(r, rect(0, 40, 5, 50), platform::kCombineOr);
    std::vector<RegionRect> got;
    r.forEachIn({5, 5, 25, 45}, [&](const RegionRect& q) { got.push_back(q); });
    // The third rectangle ends at x = 5, where the box begins, so they share no pixel and it is
    // not reported.
    const std::vector<RegionRect> want = {{5, 5, 10, 10}, {20, 5, 25, 10}};
    EXPECT_EQ(got, want);
}

TEST(PlatformRegionTest, FewRectanglesStayInline) {
    Region r = rect(0, 0, 10, 10);
    r.combine(r, rect(20, 0, 30, 10), platform::kCombineOr);
    // This gives four rectangles: two spans in rows 0..4, one from 0 to 30 in rows 5..9 and one
    // from 5 to 25 in rows 10..19. Their address must lie within the bytes of the object itself.
    r.combine(r, rect(5, 5, 25, 20), platform::kCombineOr);
    const auto* self = reinterpret_cast<const unsigned char*>(&r);
    const auto* data = reinterpret_cast<const unsigned char*>(r.rects());
    EXPECT_TRUE(data >= self && data < self + sizeof(Region)) << "few rectangles must not allocate";

    // Many rectangles spill to the heap and copies and moves keep them.
    Region comb;
    // The teeth are one pixel wide with two free columns between them, so none of them can merge
    // and all 20 are kept.
    for (int i = 0; i < 20; ++i) comb.combine(comb, rect(i * 3, 0, i * 3 + 1, 5), platform::kCombineOr);
    EXPECT_EQ(comb.rectCount(), 20u);
    Region copy = comb;
    EXPECT_TRUE(copy == comb);
    Region moved = std::move(copy);
    EXPECT_TRUE(moved == comb);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move)
    r = std::move(moved);
    EXPECT_TRUE(r == comb);
}

TEST(PlatformRegionTest, HandleInterface) {
    Region* a = platform::createRectRegion(0, 0, 10, 10);
    Region* b = platform::createEllipticRegion(0, 0, 10, 10);
    Region* d = platform::createRectRegion(0, 0, 0, 0);
    // The square without its ellipse leaves the four corners, so 0, 0 stays and the middle goes.
    EXPECT_EQ(platform::combineRegion(d, a, b, platform::kCombineDiff), platform::kRegionComplex);
    EXPECT_FALSE(platform::pointInRegion(d, 5, 5));
    EXPECT_TRUE(platform::pointInRegion(d, 0, 0));
    // Copy reads only the first source, so a null second one is accepted here, while the same call
    // with kCombineOr is an error.
    EXPECT_EQ(platform::combineRegion(d, a, nullptr, platform::kCombineCopy), platform::kRegionSimple);
    EXPECT_TRUE(platform::equalRegion(d, a));
    EXPECT_EQ(platform::combineRegion(d, a, nullptr, platform::kCombineOr), platform::kRegionError);
    EXPECT_EQ(platform::combineRegion(nullptr, a, b, platform::kCombineOr), platform::kRegionError);
    EXPECT_EQ(platform::combineRegion(d, a, b, 9), platform::kRegionError);
    EXPECT_EQ(platform::combineRegion(d, a, a, platform::kCombineXor), platform::kRegionNull);
    EXPECT_TRUE(platform::equalRegion(nullptr, nullptr));
    // d is empty at this point, after the xor of a with itself, so a null pointer does not count
    // as equal to an empty region.
    EXPECT_FALSE(platform::equalRegion(nullptr, d));
    platform::setRectRegion(d, 1, 2, 3, 4);
    EXPECT_EQ(d->bounds(), (RegionRect{1, 2, 3, 4}));
    // There is no result to check: the call only has to come back, as does the deleteRegion of
    // null at the end.
    platform::setRectRegion(nullptr, 1, 2, 3, 4);
    platform::deleteRegion(a);
    platform::deleteRegion(b);
    platform::deleteRegion(d);
    platform::deleteRegion(nullptr);
}

}  // namespace
