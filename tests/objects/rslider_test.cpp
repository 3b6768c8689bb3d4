// The round slider: geometry and its rounding, stepping after the pointer,
// the release, silent positions, clamped sizes and the Control drag.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/qxutil.h"
#include "objects/ui_fixture.h"
#include "objects/rslider.h"

using namespace uitest;

namespace {

// Checks the round slider's geometry, its timed stepping and its two kinds of drag. Stops are
// numbered clockwise from the left of the centre, and a press sets a target that the knob
// approaches one stop at a time as the loop turns. Each "moved" event adds the new position to the
// log and its tick to a second list, so tests can compare both the path and the pace. The clock
// advances 5 per turn, fine enough to see single steps.
class SliderTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        hl::setTurnStep(5);
    }
    // A slider at (100, 100), radius 50 (centre 150, 150), 12 stops.
    std::unique_ptr<RRoundSlider> slider(const std::string& words = "100 100 50 12") {
        auto* s = static_cast<RRoundSlider*>(make("RRoundSlider", words));
        const objtext::FnLink moved([this, s](std::intptr_t) {
            log.push_back(std::to_string(s->position));
            movedTicks.push_back(ticks60());
        });
        // The link is local to this function and fires long after it returns, so the test relies
        // on bindEvent keeping a copy.
        s->bindEvent("moved", &moved, nullptr);
        return std::unique_ptr<RRoundSlider>(s);
    }
    // A point 30 px from the centre in the direction of stop i of n.
    static QXPoint towards(int i, int n = 12) {
        // Both terms are subtracted from the centre, which puts stop 0 on the left and, with y
        // growing downwards, stop 3 at the top: the angle is 2 * pi * 3 / 12 = pi / 2, giving
        // (150, 120).
        const double a = 2 * M_PI * i / n;
        return QXPoint{int32_t(std::lround(150 - 30 * std::cos(a))), int32_t(std::lround(150 - 30 * std::sin(a)))};
    }
    std::vector<uint32_t> movedTicks;
};

TEST_F(SliderTest, RoundingTakesHalvesDown) {
    const struct {
        double v;
        int32_t r;
    } cases[] = {{2.5, 2}, {-2.5, -3}, {2.51, 3}, {-0.4, 0}, {-0.6, -1}, {0.5, 0}, {7.0, 7}, {-7.5, -8}};
    for (const auto& c : cases) EXPECT_EQ(RRoundSlider::roundHalfDown(c.v), c.r) << c.v;
}

TEST_F(SliderTest, StopCornersFollowTheGeometry) {
    using P = std::array<QXPoint, 4>;
    const struct {
        int32_t stop;
        P corners;
    } cases[] = {
        {0, P{QXPoint{5, 33}, QXPoint{5, 27}, QXPoint{25, 27}, QXPoint{25, 33}}},
        {3, P{QXPoint{27, 5}, QXPoint{33, 5}, QXPoint{33, 25}, QXPoint{27, 25}}},
        {6, P{QXPoint{55, 27}, QXPoint{55, 33}, QXPoint{35, 33}, QXPoint{35, 27}}},
        {9, P{QXPoint{33, 55}, QXPoint{27, 55}, QXPoint{27, 35}, QXPoint{33, 35}}},
    };
    for (const auto& c : cases) {
        // The arguments are centre x and y, radius, stop count and stop. The corners turn with the
        // stop: the first two are at the outer end, 25 px from the centre, and the last two at the
        // inner end, 5 px from it.
        const P got = RRoundSlider::stopCorners(30, 30, 30, 12, c.stop);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(got[size_t(k)].x, c.corners[size_t(k)].x) << "stop " << c.stop << " corner " << k;
            EXPECT_EQ(got[size_t(k)].y, c.corners[size_t(k)].y) << "stop " << c.stop << " corner " << k;
        }
    }
}

TEST_F(SliderTest, APressAtTheTopStepsOneStopPerSevenTicks) {
    auto s = slider();
    const QXPoint top = towards(3);
    mouse(true, top.x, top.y);
    for (int i = 0; i < 400 && log.size() < 3; ++i) turns(1);
    // The mouse is still held at stop 3, so these extra turns prove that the knob rests there and
    // raises no fourth event.
    turns(100);
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "3"}));
    // Indexing the ticks below needs exactly three of them.
    ASSERT_EQ(movedTicks.size(), 3u);
    EXPECT_GE(movedTicks[1] - movedTicks[0], 7u);
    EXPECT_GE(movedTicks[2] - movedTicks[1], 7u);
    EXPECT_EQ(s->moving, 0) << "at the target";
    mouse(false, top.x, top.y);
}

TEST_F(SliderTest, AHalfTurnGoesForwardAndMoreGoesBack) {
    // From stop 0, target 6 is equally far both ways and goes forward. Target 7 is seven stops
    // forward but five back, so the first step goes to 11.
    const struct {
        int target;
        std::string first;
    } cases[] = {{6, "1"}, {7, "11"}, {5, "1"}, {11, "11"}};
    for (const auto& c : cases) {
        log.clear();
        auto s = slider();
        const QXPoint p = towards(c.target);
        mouse(true, p.x, p.y);
        for (int i = 0; i < 400 && log.empty(); ++i) turns(1);
        ASSERT_FALSE(log.empty()) << c.target;
        EXPECT_EQ(log[0], c.first) << "target " << c.target;
        mouse(false, p.x, p.y);
    }
}

TEST_F(SliderTest, AReleaseHalfWayLeavesTheKnobThere) {
    auto s = slider();
    const QXPoint p = towards(5);
    mouse(true, p.x, p.y);
    for (int i = 0; i < 400 && log.size() < 2; ++i) turns(1);
    mouse(false, p.x, p.y);
    // Counted after the release, so a step taken while the release was handled is included.
    // Starting at 0 and going forward, the position equals the number of steps.
    const size_t steps = log.size();
    turns(300);
    EXPECT_EQ(log.size(), steps) << "no further \"moved\"";
    EXPECT_EQ(s->position, int32_t(steps));
    EXPECT_LT(s->position, 5);
}

TEST_F(SliderTest, TheKnobFollowsThePathOfThePointer) {
    // Each step heads for the oldest stop passed and not yet taken: the
    // pointer went 2, 11, 3 before the second step.
    auto s = slider();
    QXPoint p = towards(2);
    mouse(true, p.x, p.y);
    p = towards(11);
    moveMouse(p.x, p.y);
    p = towards(3);
    moveMouse(p.x, p.y);
    turns(600);
    // The first step heads for 2 and reaches 1. The second heads for 11, two stops back against
    // ten forward, and reaches 0. The rest head for 3 and pass 1 and 2.
    EXPECT_EQ(log, (std::vector<std::string>{"1", "0", "1", "2", "3"}));
    mouse(false, p.x, p.y);
}

TEST_F(SliderTest, PositionIsSetSilentlyAndModuloTheCount) {
    auto s = slider();
    set(s.get(), "position", "5");
    EXPECT_EQ(get(s.get(), "position"), "5");
    set(s.get(), "position", "13");
    EXPECT_EQ(get(s.get(), "position"), "1");
    set(s.get(), "position", "-1");
    // -1 wraps to 11. The plain C++ remainder of -1 by 12 is -1, which is no valid stop.
    EXPECT_EQ(get(s.get(), "position"), "11");
    EXPECT_TRUE(log.empty());
    // Unlike a write through the script member, this call does raise "moved".
    s->setPosition(4);
    EXPECT_EQ(log, (std::vector<std::string>{"4"}));
}

TEST_F(SliderTest, SizesAreClampedAndAMissingCountGivesTwelve) {
    // The radius is held between 30 and 100. A count that is zero, negative or left out becomes
    // 12.
    const struct {
        std::string words;
        int32_t radius;
        int32_t count;
    } cases[] = {{"0 0 10 12", 30, 12},  {"0 0 500 12", 100, 12}, {"0 0 40 0", 40, 12},
                 {"0 0 40 -3", 40, 12},  {"0 0 40 8", 40, 8},     {"0 0 30", 30, 12}};
    for (const auto& c : cases) {
        auto s = slider(c.words);
        EXPECT_EQ(s->radius, c.radius) << c.words;
        EXPECT_EQ(s->count, c.count) << c.words;
        EXPECT_EQ(s->rect.right - s->rect.left, 2 * c.radius);
    }
}

TEST_F(SliderTest, AControlDragMovesTheWholeSliderAndAPlainOneDoesNot) {
    auto s = slider();
    const QXPoint p = towards(3);
    hl::injectKey(platform::kVkControl, true);
    // Control must be seen as down before the press, because it decides whether the drag moves the
    // slider or the knob.
    turns(2);
    mouse(true, p.x, p.y);
    moveMouse(p.x + 20, p.y + 10);
    mouse(false, p.x + 20, p.y + 10);
    hl::injectKey(platform::kVkControl, false);
    turns(2);
    EXPECT_EQ(s->rect.left, 120);
    EXPECT_EQ(s->rect.top, 110);
    EXPECT_EQ(s->centreX, 170);
    EXPECT_EQ(s->centreY, 160);
    // The corners of the stops are stored, so a move must work them out again for the new centre
    // (170, 160).
    EXPECT_EQ(s->stops[0][0].x, RRoundSlider::stopCorners(170, 160, 50, 12, 0)[0].x);
    EXPECT_TRUE(log.empty()) << "the knob stays";
    // Without Control the slider stays where it is.
    mouse(true, 170, 160 - 30);
    moveMouse(190, 150);
    mouse(false, 190, 150);
    EXPECT_EQ(s->rect.left, 120);
    update();
}

TEST_F(SliderTest, DrawsTheDiscAndTheKnob) {
    auto s = slider();
    update();
    const uint8_t disc = pixel(150, 150);
    const QXPoint knob = towards(0);
    EXPECT_NE(pixel(knob.x - 5, knob.y), disc) << "the knob at stop 0, left of the centre";
    // This is the place of stop 3. Plain disc colour there shows that the knob is not drawn at
    // that stop.
    EXPECT_EQ(pixel(150, 120), disc);
}

}  // namespace
