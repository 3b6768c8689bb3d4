/*
 * Checks the integer rectangle QXRect and the pixel set QXRegion. Rectangles are tested through
 * tables of operands and expected results, where right and bottom edges are exclusive and the
 * empty rectangle {0, 0, -1, -1} differs from one that merely has no area. Regions draw a similar
 * line: one without a handle is empty and has the empty rectangle as bounds, while one with a
 * handle but no pixels is not empty and has bounds {0, 0, 0, 0}. Region tests build their operands
 * with rectRegion, then compare bounds and pixels, using small rectangles as probes for holes and
 * corners.
 */
#include "framework/core/qxrect.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/region.h"

// Lets gtest print rectangles in failure messages. It stands outside the unnamed namespace because
// argument-dependent lookup from gtest's templates would not find it in there.
std::ostream& operator<<(std::ostream& os, const QXRect& r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

constexpr QXRect E = QXRect::emptyRect;

static_assert(QXRect::emptyRect == QXRect{0, 0, -1, -1});
// Having no area does not make a rectangle empty: {0, 0, 0, 0} is an ordinary value, distinct from
// emptyRect.
static_assert(!(QXRect{0, 0, 0, 0}).isEmpty());
static_assert((E | QXRect{3, 4, 5, 6}) == QXRect{3, 4, 5, 6}, "usable in constant expressions");

// Takes degenerate or inverted coordinates too. Those give a region with a handle but no pixels,
// not an empty region; see PixelLessHandleHasZeroBounds.
QXRegion rectRegion(int l, int t, int r, int b) {
    QXRegion g;
    g.setRect(QXRect{l, t, r, b});
    return g;
}

// ---- rectangles ----------------------------------------------------------

TEST(RectTest, SetInsetAndEquality) {
    QXRect r;
    EXPECT_EQ(r.set(0, 0, -1, -1), QXRect::emptyRect);
    EXPECT_NE(r.set(0, 0, 0, 0), QXRect::emptyRect);
    EXPECT_EQ(r.set(9, 8, 1, 2), (QXRect{9, 8, 1, 2}));  // stored unchanged
    // set returns the rectangle itself, so inset changes r. It adds to left and top and subtracts
    // from right and bottom: 0+2, 0+3, 10-2, 10-3. Negative amounts grow the rectangle.
    r.set(0, 0, 10, 10).inset(2, 3);
    EXPECT_EQ(r, (QXRect{2, 3, 8, 7}));
    r.set(0, 0, 10, 10).inset(-1, -1);
    EXPECT_EQ(r, (QXRect{-1, -1, 11, 11}));
    // 0+3 = 3 and 4-3 = 1, so left ends up greater than right.
    r.set(0, 0, 4, 4).inset(3, 3);
    EXPECT_EQ(r, (QXRect{3, 3, 1, 1}));  // inverted, not clamped
    QXRect& self = r;
    r = self;
    EXPECT_EQ(r, (QXRect{3, 3, 1, 1}));
}

// One row for the union and intersection tables: two operands and the result they must give.
struct BinCase {
    QXRect a, b, expected;
};

class RectUnionTest : public ::testing::TestWithParam<BinCase> {};
// Both orders are tried because the result may be one operand taken whole, and that choice must
// not depend on which side it stands.
TEST_P(RectUnionTest, Union) {
    const BinCase& c = GetParam();
    EXPECT_EQ(c.a | c.b, c.expected);
    EXPECT_EQ(c.b | c.a, c.expected) << "union is symmetric";
}
// The empty rectangle yields to the other operand, even to one without area. A rectangle without
// area yields to one that has some, and two without area give {0, 0, 0, 0}, not the empty
// rectangle. Otherwise the result takes the smaller left and top and the larger right and bottom:
// {-5, 2, 1, 3} with {0, -4, 2, 1} gives min(-5, 0) = -5, min(2, -4) = -4, max(1, 2) = 2 and
// max(3, 1) = 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectUnionTest,
    ::testing::Values(BinCase{E, {3, 4, 5, 6}, {3, 4, 5, 6}},
                      BinCase{E, E, E},
                      BinCase{E, {5, 5, 5, 5}, {5, 5, 5, 5}},        // empty rect gives way to any
                      BinCase{{5, 5, 5, 5}, {3, 4, 5, 6}, {3, 4, 5, 6}},  // no area gives way
                      BinCase{{5, 5, 5, 5}, {7, 7, 7, 9}, {0, 0, 0, 0}},  // both without area
                      BinCase{{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 30, 30}},
                      BinCase{{-5, 2, 1, 3}, {0, -4, 2, 1}, {-5, -4, 2, 3}},
                      BinCase{{9, 9, 1, 1}, {0, 0, 2, 2}, {0, 0, 2, 2}}));  // inverted has no area

class RectIntersectTest : public ::testing::TestWithParam<BinCase> {};
// The operator that changes its left side and the one that returns a new value must agree.
TEST_P(RectIntersectTest, Intersection) {
    const BinCase& c = GetParam();
    QXRect r = c.a;
    r &= c.b;
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(c.a & c.b, c.expected);
}
// The result takes the larger left and top and the smaller right and bottom: {0, 0, 10, 10} with
// {5, -5, 15, 5} gives {5, 0, 10, 5}. When that has no area it becomes the empty rectangle:
// touching edges give left 10 and right 10, hence E. This differs from union, where two operands
// without area give {0, 0, 0, 0}.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectIntersectTest,
    ::testing::Values(BinCase{{0, 0, 10, 10}, {20, 20, 30, 30}, E},
                      BinCase{{0, 0, 10, 10}, {10, 0, 20, 10}, E},  // touching edges
                      BinCase{{0, 0, 10, 10}, {0, 10, 10, 20}, E},
                      BinCase{{0, 0, 10, 10}, {5, -5, 15, 5}, {5, 0, 10, 5}},
                      BinCase{{0, 0, 10, 10}, {2, 2, 4, 4}, {2, 2, 4, 4}},
                      BinCase{E, {-5, -5, 5, 5}, E},                 // empty stays empty
                      BinCase{{-5, -5, 5, 5}, E, E},
                      BinCase{{2, 2, 2, 8}, {0, 0, 10, 10}, E},      // no area: never {0,0,0,0}
                      BinCase{{0, 0, 0, 0}, {0, 0, 0, 0}, E},
                      BinCase{{0, 0, 10, 10}, {8, 8, 3, 3}, E}));

// Order matters here: a is the rectangle tested and b the one that should contain it.
struct WithinCase {
    QXRect a, b;
    bool within;
};
class RectWithinTest : public ::testing::TestWithParam<WithinCase> {};
TEST_P(RectWithinTest, IsWithin) {
    const WithinCase& c = GetParam();
    EXPECT_EQ(c.a.isWithin(c.b), c.within);
}
// The rows follow the rule that a is within b when a | b equals b. {5, 5, 11, 8} widens {0, 0, 10,
// 10} to {0, 0, 11, 10}, so it is not within. A rectangle without area yields to b wherever it
// lies, so {100, 100, 100, 100} is within. {3, 3, 3, 3} is not within E, because the union is {3,
// 3, 3, 3}.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectWithinTest,
    ::testing::Values(WithinCase{E, {0, 0, 10, 10}, true},
                      WithinCase{E, E, true},
                      WithinCase{E, {4, 4, 4, 4}, true},
                      WithinCase{{100, 100, 100, 100}, {0, 0, 10, 10}, true},  // no area, anywhere
                      WithinCase{{0, 0, 10, 10}, E, false},
                      WithinCase{{3, 3, 3, 3}, E, false},
                      WithinCase{{2, 2, 5, 5}, {0, 0, 10, 10}, true},
                      WithinCase{{0, 0, 10, 10}, {0, 0, 10, 10}, true},
                      WithinCase{{5, 5, 11, 8}, {0, 0, 10, 10}, false},
                      WithinCase{{0, 0, 10, 10}, {2, 2, 5, 5}, false},
                      WithinCase{{1, 1, 1, 1}, {2, 2, 2, 2}, false}));  // union is {0,0,0,0}

// Each left must be less than the other's right, and each top less than the other's bottom; area
// is not considered. For {-5, -5, 5, 5} and E, -5 < -1 and 0 < 5 hold on both axes, so they
// overlap although their intersection is empty. {12, 3, 12, 3} fails because 12 < 10 is false.
TEST(RectTest, OverlapsUsesOnlyTheFourInequalities) {
    struct {
        QXRect a, b;
        bool overlap;
    } cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false},
        {{0, 0, 10, 10}, {9, 9, 20, 20}, true},
        {{-5, -5, 5, 5}, E, true},
        {E, {-5, -5, 5, 5}, true},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, false},
        {{0, 0, 10, 10}, {3, 3, 3, 3}, true},  // no area, still inside the inequalities
        {{0, 0, 10, 10}, {12, 3, 12, 3}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.a.overlaps(c.b), c.overlap) << c.a << " " << c.b;
}

// isInRegion asks whether at least one pixel is shared, isWithinRegion whether no pixel lies
// outside. A rectangle without pixels therefore fails the first and passes the second, even
// against a region without a handle.
TEST(RectTest, InRegionAndWithinRegion) {
    QXRegion none;
    QXRegion box = rectRegion(0, 0, 10, 10);
    EXPECT_FALSE(E.isInRegion(box));
    EXPECT_FALSE(E.isInRegion(none));
    EXPECT_TRUE(E.isWithinRegion(box));
    EXPECT_TRUE(E.isWithinRegion(none));

    EXPECT_TRUE((QXRect{5, 5, 20, 20}).isInRegion(box));
    EXPECT_FALSE((QXRect{10, 0, 20, 10}).isInRegion(box));
    EXPECT_FALSE((QXRect{2, 2, 5, 5}).isInRegion(none));
    // Inverted, so it holds no pixel although its corners lie inside the box.
    EXPECT_FALSE((QXRect{5, 5, 2, 2}).isInRegion(box));

    EXPECT_TRUE((QXRect{2, 2, 5, 5}).isWithinRegion(box));
    EXPECT_TRUE((QXRect{0, 0, 10, 10}).isWithinRegion(box));
    EXPECT_FALSE((QXRect{5, 5, 20, 20}).isWithinRegion(box));
    EXPECT_FALSE((QXRect{2, 2, 5, 5}).isWithinRegion(none));
    // Without area: holds no pixel, so the union equals the region.
    EXPECT_TRUE((QXRect{50, 50, 50, 60}).isWithinRegion(box));

    // The hole covers columns and rows 3 to 6. {4, 4, 6, 6} lies wholly in it. {2, 2, 4, 4} has
    // pixel (2, 2) on the ring and (3, 3) in the hole, so it is in the region but not within it.
    // {0, 0, 3, 10} ends at column 2 and misses the hole.
    QXRegion ring = box - rectRegion(3, 3, 7, 7);
    EXPECT_FALSE((QXRect{4, 4, 6, 6}).isInRegion(ring));
    EXPECT_TRUE((QXRect{2, 2, 4, 4}).isInRegion(ring));
    EXPECT_FALSE((QXRect{2, 2, 4, 4}).isWithinRegion(ring));
    EXPECT_TRUE((QXRect{0, 0, 3, 10}).isWithinRegion(ring));
}

// ---- regions ---------------------------------------------------------------

TEST(RegionTest, NewRegionIsEmptyWithEmptyBounds) {
    QXRegion g;
    EXPECT_TRUE(g.isEmpty());
    EXPECT_EQ(g.bounds(), QXRect::emptyRect);
    // Starts with other values so that a getBounds that left its argument alone would be noticed.
    QXRect r{1, 2, 3, 4};
    g.getBounds(r);
    EXPECT_EQ(r, QXRect::emptyRect);
}

TEST(RegionTest, PixelLessHandleHasZeroBounds) {
    // Zero width: setRect still creates a handle, so isEmpty answers false.
    QXRegion g = rectRegion(5, 5, 5, 9);
    EXPECT_FALSE(g.isEmpty());
    EXPECT_EQ(g.bounds(), (QXRect{0, 0, 0, 0}));
    QXRegion h = rectRegion(1, 1, 0, 0);
    g |= h;  // a union keeps the handle even without pixels
    EXPECT_FALSE(g.isEmpty());
    g &= rectRegion(0, 0, 10, 10);  // an intersection drops it
    EXPECT_TRUE(g.isEmpty());
}

// The handle's address shows who owns what. Setting a new shape changes the existing handle in
// place, while copying makes a second handle, so that two regions never release the same one.
TEST(RegionTest, SetRectReusesHandleAndCopiesNeverShare) {
    QXRegion g = rectRegion(0, 0, 10, 10);
    platform::Region* h = g.handle;
    g.setRect(QXRect{1, 1, 4, 4});
    EXPECT_EQ(g.handle, h);
    EXPECT_EQ(g.bounds(), (QXRect{1, 1, 4, 4}));
    g.setShape(2, 2, 6, 6, 0);
    EXPECT_EQ(g.handle, h);

    QXRegion c(g);
    EXPECT_NE(c.handle, g.handle);
    EXPECT_TRUE(c.equals(g));
    QXRegion d;
    d = g;
    EXPECT_NE(d.handle, g.handle);
    EXPECT_TRUE(d.equals(g));
    // Self-assignment must not release the handle before copying from it.
    d = d;
    EXPECT_TRUE(d.equals(g));
    // Assigning an empty region drops the handle that d held.
    d = QXRegion();
    EXPECT_TRUE(d.isEmpty());
}

// With no handle on the left, the union has to copy the right side's region. Taking over the
// handle itself would leave two owners.
TEST(RegionTest, EmptyUnitedWithRectBecomesOwnCopy) {
    QXRegion g;
    QXRegion r = rectRegion(3, 4, 8, 9);
    g |= r;
    ASSERT_FALSE(g.isEmpty());
    EXPECT_NE(g.handle, r.handle);
    EXPECT_TRUE(g.equals(r));
    EXPECT_EQ(g.bounds(), (QXRect{3, 4, 8, 9}));
}

// The right operand is also the target, so it must still be readable while the result is made.
// Difference and exclusive-or with itself drop the handle, and intersection with itself leaves the
// pixels unchanged.
TEST(RegionTest, MinusItselfBecomesNull) {
    QXRegion g = rectRegion(0, 0, 10, 10);
    g -= g;
    EXPECT_TRUE(g.isEmpty());
    QXRegion x = rectRegion(0, 0, 10, 10);
    x ^= x;
    EXPECT_TRUE(x.isEmpty());
    QXRegion a = rectRegion(0, 0, 10, 10);
    a &= a;
    EXPECT_EQ(a.bounds(), (QXRect{0, 0, 10, 10}));
}

// In-place operations by the table: which side is empty decides.
TEST(RegionTest, InPlaceOperationTable) {
    const QXRegion none;
    const QXRegion a = rectRegion(0, 0, 10, 10);
    const QXRegion b = rectRegion(5, 5, 15, 15);
    // op takes its left side by value, so the in-place operator works on a copy and the shared
    // operands stay constant. In each lambda the comma runs the operator first and then returns
    // the changed copy. The difference of a and b keeps bounds {0, 0, 10, 10}, because it loses
    // just the corner from 5 to 10 and an L shape remains.
    struct Case {
        const char* name;
        QXRegion (*op)(QXRegion, const QXRegion&);
        const QXRegion *lhs, *rhs;
        QXRect bounds;
    } cases[] = {
        {"union empty lhs", [](QXRegion l, const QXRegion& r) { return l |= r, l; }, &none, &a, {0, 0, 10, 10}},
        {"union empty rhs", [](QXRegion l, const QXRegion& r) { return l |= r, l; }, &a, &none, {0, 0, 10, 10}},
        {"union", [](QXRegion l, const QXRegion& r) { return l |= r, l; }, &a, &b, {0, 0, 15, 15}},
        {"diff empty lhs", [](QXRegion l, const QXRegion& r) { return l -= r, l; }, &none, &a, E},
        {"diff empty rhs", [](QXRegion l, const QXRegion& r) { return l -= r, l; }, &a, &none, {0, 0, 10, 10}},
        {"diff", [](QXRegion l, const QXRegion& r) { return l -= r, l; }, &a, &b, {0, 0, 10, 10}},
        {"and empty lhs", [](QXRegion l, const QXRegion& r) { return l &= r, l; }, &none, &a, E},
        {"and empty rhs", [](QXRegion l, const QXRegion& r) { return l &= r, l; }, &a, &none, E},
        {"and", [](QXRegion l, const QXRegion& r) { return l &= r, l; }, &a, &b, {5, 5, 10, 10}},
        {"xor empty lhs", [](QXRegion l, const QXRegion& r) { return l ^= r, l; }, &none, &a, {0, 0, 10, 10}},
        {"xor empty rhs", [](QXRegion l, const QXRegion& r) { return l ^= r, l; }, &a, &none, {0, 0, 10, 10}},
        {"xor", [](QXRegion l, const QXRegion& r) { return l ^= r, l; }, &a, &b, {0, 0, 15, 15}},
    };
    for (const auto& c : cases) {
        QXRegion result = c.op(*c.lhs, *c.rhs);
        EXPECT_EQ(result.bounds(), c.bounds) << c.name;
        // Where E is expected the handle must be gone too; a handle without pixels would report
        // {0, 0, 0, 0}.
        EXPECT_EQ(result.isEmpty(), c.bounds == E) << c.name;
    }
}

TEST(RegionTest, ByValueOperationsLeaveOperandsAlone) {
    const QXRegion a = rectRegion(0, 0, 10, 10);
    const QXRegion b = rectRegion(5, 5, 15, 15);
    // In pixels, a and b have 100 each, i has 25, d 75, u 175 and x 150.
    QXRegion u = a | b, d = a - b, i = a & b, x = a ^ b;
    EXPECT_EQ(a.bounds(), (QXRect{0, 0, 10, 10}));
    EXPECT_EQ(b.bounds(), (QXRect{5, 5, 15, 15}));
    // Pixel identities: (a - b) | (a & b) == a ; (a ^ b) == (a | b) - (a & b).
    EXPECT_TRUE((d | i).equals(a));
    // Comparing pixels catches what bounds cannot: u and x have the same bounds but differ by the
    // 25 shared pixels.
    EXPECT_TRUE(x.equals(u - i));
    EXPECT_TRUE((QXRect{0, 0, 5, 10}).isWithinRegion(d));
    EXPECT_FALSE((QXRect{5, 5, 6, 6}).isInRegion(d));
    EXPECT_FALSE((QXRect{5, 5, 10, 10}).isInRegion(x));
    EXPECT_TRUE((QXRect{12, 12, 15, 15}).isWithinRegion(x));
}

TEST(RegionTest, IntersectsAndIsWithin) {
    const QXRegion none;
    const QXRegion a = rectRegion(0, 0, 10, 10);
    const QXRegion inner = rectRegion(2, 2, 4, 4);
    const QXRegion apart = rectRegion(20, 20, 30, 30);
    // Shares the line x = 10 with a but no pixel, since a's last column is 9.
    const QXRegion touching = rectRegion(10, 0, 20, 10);
    EXPECT_FALSE(none.intersects(a));
    EXPECT_FALSE(a.intersects(none));
    EXPECT_TRUE(a.intersects(a));
    EXPECT_TRUE(a.intersects(inner));
    EXPECT_FALSE(a.intersects(apart));
    EXPECT_FALSE(a.intersects(touching));

    // A region without pixels is within any region, itself included; nothing that has pixels is
    // within it.
    EXPECT_TRUE(none.isWithin(a));
    EXPECT_TRUE(none.isWithin(none));
    EXPECT_FALSE(a.isWithin(none));
    EXPECT_TRUE(inner.isWithin(a));
    EXPECT_FALSE(a.isWithin(inner));
    // Bounds within, pixels not: the hole of a ring.
    QXRegion ring = a - rectRegion(3, 3, 7, 7);
    // Column 1 is wholly on the ring, {4, 4, 5, 5} is a single pixel in the hole, and {2, 2, 4, 4}
    // lies across the hole's corner.
    EXPECT_TRUE(rectRegion(1, 1, 2, 9).isWithin(ring));
    EXPECT_FALSE(rectRegion(4, 4, 5, 5).isWithin(ring));
    EXPECT_FALSE(rectRegion(2, 2, 4, 4).isWithin(ring));
}

// Two regions without handles are equal, and so are two handles without pixels, whatever
// coordinates made them. A missing handle and a handle without pixels are not equal, although
// neither holds a pixel.
TEST(RegionTest, EqualityNeedsHandlesOnBothSides) {
    QXRegion none, none2;
    QXRegion pixelLess = rectRegion(4, 4, 4, 4);
    EXPECT_TRUE(none.equals(none2));
    EXPECT_FALSE(none.equals(pixelLess));
    EXPECT_TRUE(pixelLess.equals(rectRegion(9, 9, 1, 1)));
    // Same pixels built two ways.
    QXRegion twoHalves = rectRegion(0, 0, 5, 10) | rectRegion(5, 0, 10, 10);
    // Equality goes by pixels, not by how the region was put together.
    EXPECT_TRUE(twoHalves.equals(rectRegion(0, 0, 10, 10)));
}

TEST(RegionTest, EllipseBoxFromCentre) {
    QXRegion g;
    // The arguments are the centre, the width and the height. Halves are cut to whole numbers:
    // left is 10 - 5/2 = 8 and right 8 + 5 = 13; top is 10 - 4/2 = 8 and bottom 8 + 4 = 12.
    g.setEllipse(QXPoint{10, 10}, 5, 4);
    EXPECT_EQ(g.bounds(), (QXRect{8, 8, 13, 12}));
    QXRegion s;
    // Shape 1 is the ellipse inscribed in the given box.
    s.setShape(8, 8, 13, 12, 1);
    EXPECT_TRUE(s.equals(g));
    // Corners of the box are outside, the centre inside.
    EXPECT_FALSE((QXRect{8, 8, 9, 9}).isInRegion(g));
    EXPECT_FALSE((QXRect{12, 11, 13, 12}).isInRegion(g));
    EXPECT_TRUE((QXRect{10, 10, 11, 11}).isInRegion(g));

    // Negative width: box {12, 8, 7, 12}, which holds no pixel.
    g.setEllipse(QXPoint{10, 10}, -5, 4);
    EXPECT_FALSE(g.isEmpty());
    EXPECT_EQ(g.bounds(), (QXRect{0, 0, 0, 0}));

    QXRegion r = rectRegion(0, 0, 3, 3);
    // Replaces the earlier square altogether, and the ellipse reaches all four sides of its box.
    r.setShape(0, 0, 20, 20, 1);
    EXPECT_EQ(r.bounds(), (QXRect{0, 0, 20, 20}));
}

TEST(RegionTest, PolygonEvenOdd) {
    // A square with the vertices in order.
    const QXPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    QXRegion g;
    g.setPolygon(square, 4);
    // Like rectangles, polygons leave out their right and bottom edges, so the outline through 10
    // covers pixels 0 to 9.
    EXPECT_TRUE(g.equals(rectRegion(0, 0, 10, 10)));

    // A five-pointed star: even-odd leaves the centre out.
    const QXPoint star[] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
    g.setPolygon(star, 5);
    // The outline winds round the centre twice, an even number, so the centre is outside. The
    // probe near the top tip is inside.
    EXPECT_FALSE((QXRect{49, 45, 51, 47}).isInRegion(g));
    EXPECT_TRUE((QXRect{49, 10, 51, 12}).isInRegion(g));
    EXPECT_TRUE(g.bounds().isWithin(QXRect{2, 0, 97, 90}));

    // Zero vertices clear the star that g held, and a null array also leaves the region empty.
    g.setPolygon(square, 0);
    EXPECT_TRUE(g.isEmpty());
    g.setPolygon(nullptr, 3);
    EXPECT_TRUE(g.isEmpty());
}

// A moved-from region is empty and can be assigned to again. makeEmpty may be repeated, since it
// accepts a region that has no handle.
TEST(RegionTest, MakeEmptyAndMoves) {
    QXRegion g = rectRegion(0, 0, 4, 4);
    QXRegion m(std::move(g));
    EXPECT_TRUE(g.isEmpty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(m.bounds(), (QXRect{0, 0, 4, 4}));
    g = std::move(m);
    EXPECT_EQ(g.bounds(), (QXRect{0, 0, 4, 4}));
    g.makeEmpty();
    EXPECT_TRUE(g.isEmpty());
    g.makeEmpty();
    EXPECT_TRUE(g.isEmpty());
}

}  // namespace
