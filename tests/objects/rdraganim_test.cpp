// Draggable animations: the press offset kept over drag steps, a second
// press from the new place, the script members and assignment.
#include <gtest/gtest.h>

#include "engine/rvar.h"
#include "objects/rdraganim.h"
#include "objects/ui_fixture.h"

using namespace uitest;

namespace {

// Checks how a draggable animation follows the pointer and what assigning it between script
// variables does. Every object here is made through the script factory from a word list, then
// driven with simulated mouse input and checked by its rectangle. The drag test runs one animation
// through press, moves, release and a second press, so each part starts from the place where the
// last one ended. The assignment test uses the global heap instead and resets it on both sides.
class DragTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        useGroup({{"ASEQ", 500, buttonAnimation()}});
    }
    // The words are animation number, x, y and z, so the rectangle starts at (50, 60) with z 5.
    std::unique_ptr<RDragableAnim> dragable() {
        auto* a = static_cast<RDragableAnim*>(make("RDragableAnim", "500 50 60 5"));
        call(a, "show");
        return std::unique_ptr<RDragableAnim>(a);
    }
};

TEST_F(DragTest, DragStepsKeepThePressOffsetExactly) {
    auto a = dragable();
    ASSERT_TRUE(a->isVisible()) << "the script members show it";
    EXPECT_EQ(a->z, 5);
    EXPECT_EQ(a->state, kAnimRunning);
    mouse(true, 55, 65);
    EXPECT_TRUE(a->isMovable());
    const QXPoint path[] = {{60, 67}, {70, 80}, {52, 61}, {200, 150}, {201, 150}};
    for (const QXPoint& p : path) {
        // The press at (55, 65) took hold 5 px right of and below the corner. A move to (60, 67)
        // must therefore give left 50 + 60 - 55 = 55 and top 62. Positions come from the press
        // point, not from summed steps, so errors can't build up along the path.
        moveMouse(p.x, p.y);
        EXPECT_EQ(a->rect.left, 50 + p.x - 55) << p.x << "," << p.y;
        EXPECT_EQ(a->rect.top, 60 + p.y - 65) << p.x << "," << p.y;
    }
    mouse(false, 201, 150);
    EXPECT_EQ(a->rect.left, 196);
    moveMouse(250, 250);
    EXPECT_EQ(a->rect.left, 196) << "released: no more following";
    // A second press starts from where it lies now.
    mouse(true, 200, 150);
    // The animation lies at (196, 145), so this press holds it at offset (4, 5), and (210, 140)
    // gives (206, 135).
    moveMouse(210, 140);
    EXPECT_EQ(a->rect.left, 206);
    EXPECT_EQ(a->rect.top, 135);
    mouse(false, 210, 140);
    EXPECT_EQ(get(a.get(), "x"), std::to_string(a->rect.left));
}

TEST_F(DragTest, AnAssignmentNeverCopiesTheObject) {
    theHeap.clear();
    theHeap.init();
    auto* a = static_cast<RDragableAnim*>(make("RDragableAnim", "500 50 60 5"));
    const int32_t d = theHeap.setObjectNamed("d", a);
    const int32_t e = theHeap.setObjectNamed("e", nullptr);
    // The count is taken once the object exists, so a copy made by the assignment would raise it.
    const int32_t before = RAnimation::scriptAnimations.count;
    theHeap.at(e)->assign(theHeap.at(d));
    EXPECT_EQ(RAnimation::scriptAnimations.count, before) << "no second animation";
    EXPECT_NE(theHeap.objectNamed("e"), a);
    EXPECT_EQ(theHeap.objectNamed("d"), a) << "the first variable keeps it";
    theHeap.clear();
    theHeap.init();
}

}  // namespace
