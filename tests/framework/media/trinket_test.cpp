// Trinkets: z order, visibility and dirty state, constrained moves, grid
// snapping, script members, copies and ownership with script variables.
#include <gtest/gtest.h>

#include "engine/rvar.h"
#include "framework/media/trinket_fixture.h"

namespace {

using trinkettest::Box;

// Builds boxes on the fixture's window and reads back the state they share with it: the trinket
// list, highestZ and lowestZ, the dirty area, and the captured, hovered and key focus pointers.
// Drawing plays no part, since the calls go straight to the trinkets and the window and no update
// pass is asked for. A box on the stack leaves the window at the end of its test, while the tests
// about ownership delete theirs by hand, in a chosen order.
class TrinketTest : public trinkettest::WindowFixture {
protected:
    // Walks the list from head to tail, which is back to front: the last entry is the one that
    // trinketAt finds first where trinkets overlap.
    std::vector<QXTrinket*> order() {
        std::vector<QXTrinket*> v;
        for (auto* e = window->trinkets.head; e; e = e->next) v.push_back(e->item);
        return v;
    }
};

TEST_F(TrinketTest, ZOrderAmongEqualsFollowsTheLastInsertOrResort) {
    // All three cover the same pixels, so the answer of trinketAt depends on the list order alone.
    Box a(window, {0, 0, 10, 10}, 1), b(window, {0, 0, 10, 10}, 2), c(window, {0, 0, 10, 10}, 3);
    EXPECT_EQ(order(), (std::vector<QXTrinket*>{&a, &b, &c}));
    EXPECT_EQ(window->trinketAt({5, 5}), &c);
    a.setZ(0);  // the same z brings it in front of its peers
    EXPECT_EQ(order(), (std::vector<QXTrinket*>{&b, &c, &a}));
    EXPECT_EQ(window->trinketAt({5, 5}), &a);
    // A z below that of the others puts c at the head, index 0, and takes lowestZ down with it.
    c.setZ(-1);
    EXPECT_EQ(c.indexInWindow(), 0);
    EXPECT_EQ(window->lowestZ, -1);
    b.setZ(5);
    EXPECT_EQ(window->highestZ, 5);
    // The new z is one past the window's extreme: 5 + 1 = 6 here, and -1 - 1 = -2 for the
    // sendToBack below.
    a.bringToFront();
    EXPECT_EQ(a.z, 6);
    EXPECT_EQ(window->highestZ, 6);
    b.sendToBack();
    EXPECT_EQ(b.z, -2);
    EXPECT_EQ(order(), (std::vector<QXTrinket*>{&b, &c, &a}));
}

TEST_F(TrinketTest, HighestZDoesNotShrinkWhenTheFrontTrinketGoes) {
    auto* front = new Box(window, {0, 0, 5, 5}, 1);
    front->setZ(5);
    // Raises the z even though the only trinket is in front already: highestZ goes from 5 to 6 and
    // keeps that value after the delete.
    front->bringToFront();
    delete front;
    EXPECT_EQ(window->highestZ, 6);
    EXPECT_EQ(window->trinkets.count, 0);
}

TEST_F(TrinketTest, VisibilityAndTheWindowsDirtyArea) {
    Box a(window, {10, 10, 20, 20}, 1);
    // Flushing the window and marking the box clean clear what construction left behind, so the
    // checks below see only the effect of setVisible.
    window->flushToScreen();
    a.setDirtyState(kTrinketClean);
    EXPECT_EQ(window->needsUpdate, 0);

    a.setVisible(0);  // dirties the window under it
    EXPECT_EQ(window->dirtyArea.bounds(), (QXRect{10, 10, 20, 20}));
    EXPECT_EQ(window->needsUpdate, 1);
    EXPECT_EQ(a.visible, 0);
    window->flushToScreen();
    a.setDirtyState(kTrinketClean);

    a.setVisible(0);  // the value it already has: nothing
    EXPECT_TRUE(window->dirtyArea.isEmpty());
    EXPECT_EQ(a.dirtyState, kTrinketClean);

    a.setVisible(1);  // whole trinket dirty, window's dirty area untouched
    EXPECT_EQ(a.dirtyState, kTrinketDirtyWhole);
    EXPECT_TRUE(window->dirtyArea.isEmpty());
    EXPECT_EQ(window->needsUpdate, 1);

    // Invisible trinkets do not invalidate.
    a.hide();
    // hide() has put the rectangle into the dirty area again, so it is flushed before the
    // invalidate under test.
    window->flushToScreen();
    a.invalidate();
    EXPECT_TRUE(window->dirtyArea.isEmpty());
}

TEST_F(TrinketTest, MovesHeldAtABoundFollowThePointerBack) {
    Box a(window, {0, 0, 10, 10}, 1);
    a.moveBounds = QXRect{0, 0, 60, 40};
    a.moveTo(40, 5);  // 10 pixels from the right bound
    struct Step {
        int32_t ask, applied, left;
    };
    // The largest left is 60 - 10 = 50. Asking 50 from 40 moves 10 and leaves 40 pending; 20 more
    // makes 60 pending; -40 brings it to 20, still held; -30 overshoots by 10, so the box moves to
    // 40; the last -5 is applied in full.
    const Step steps[] = {{50, 10, 50}, {20, 0, 50}, {-40, 0, 50}, {-30, -10, 40}, {-5, -5, 35}};
    for (const Step& s : steps) {
        // moveBy overwrites its arguments with the distance really moved, so each step needs fresh
        // variables.
        int32_t dx = s.ask, dy = 0;
        a.moveBy(dx, dy);
        EXPECT_EQ(dx, s.applied) << s.ask;
        EXPECT_EQ(a.rect.left, s.left) << s.ask;
        EXPECT_EQ(a.rect.width(), 10);
    }
    // The left and top bounds hold the same way.
    int32_t dx = -100, dy = -100;
    // The box stands at 35, 5, so only -35 and -5 of the asked -100 can be applied.
    a.moveBy(dx, dy);
    EXPECT_EQ(a.rect.left, 0);
    EXPECT_EQ(a.rect.top, 0);
    EXPECT_EQ(dx, -35);
    EXPECT_EQ(dy, -5);
    // A position set through set() ignores the bounds.
    a.moveTo(100, 100);
    EXPECT_EQ(a.rect.left, 100);
}

TEST_F(TrinketTest, SnappingTakesTheNearestLineWithTiesToTheLowerOne) {
    struct Case {
        int32_t left, step, origin, want;
    };
    // 15 lies halfway between 10 and 20 and goes to 10; -15 goes to -20, which is lower, not
    // nearer to zero. With step 4 and origin 1 the lines are 1, 5, 9, so 7 is a tie that goes to
    // 5. A step of 0 leaves the coordinate alone.
    const Case cases[] = {{14, 10, 0, 10}, {15, 10, 0, 10}, {16, 10, 0, 20}, {-15, 10, 0, -20},
                          {-14, 10, 0, -10}, {7, 4, 1, 5}, {20, 10, 0, 20}, {3, 0, 0, 3}};
    for (const Case& c : cases) EXPECT_EQ(snapCoordinate(c.left, c.step, c.origin), c.want) << c.left;

    Box a(window, {14, 16, 20, 20}, 1);
    // Bounds wide enough that clamping cannot affect the snapped position.
    a.moveBounds = QXRect{-100, -100, 200, 200};
    a.gridX = 10;
    a.gridY = 5;
    a.snapToGrid();
    EXPECT_EQ(a.rect.left, 10);
    EXPECT_EQ(a.rect.top, 15);
    EXPECT_EQ(a.pendingX, 0);

    // Snapping applies only while the trinket overlaps the snap area.
    a.moveTo(16, 16);
    a.snapArea = QXRect{100, 100, 120, 120};
    a.snapToGrid();
    EXPECT_EQ(a.rect.left, 16);
    // The box covers 16 to 36 both ways, so this area shares just the pixel at 16, 16 with it,
    // which is enough; 16 then goes to 20.
    a.snapArea = QXRect{0, 0, 17, 17};
    a.snapToGrid();
    EXPECT_EQ(a.rect.left, 20);
}

TEST_F(TrinketTest, UntouchableCapturedTrinketReleasesTheCapture) {
    Box a(window, {0, 0, 10, 10}, 1);
    QXPoint p{5, 5};
    window->mouseDown(p);
    ASSERT_EQ(window->captured, &a);
    EXPECT_EQ(a.pressState, kPressHeld);
    // No release is sent, so setTouchy itself has to end the press. Otherwise the window would go
    // on dragging a trinket it can no longer find under the pointer.
    a.setTouchy(0);
    EXPECT_EQ(window->captured, nullptr);
    EXPECT_EQ(a.pressState, kPressIdle);
    EXPECT_EQ(window->trinketAt(p), nullptr);
}

TEST_F(TrinketTest, TextAndScriptMembers) {
    Box a(window, {10, 20, 40, 60}, 1);
    char text[QXScriptableObject::kGetBufferSize];
    a.toText(text);
    EXPECT_STREQ(text, "10 20 40 60");

    a.declareMembers();
    // Arguments are passed as text, and the list has to end with QXArgEnd.
    EXPECT_EQ(a.invokeMethod("place", "30", QXArgEnd), 1);  // one word: y is 0
    EXPECT_EQ(a.rect.left, 30);
    EXPECT_EQ(a.rect.top, 0);
    EXPECT_EQ(a.invokeMethod("offset", "-100", "5", QXArgEnd), 1);  // clamped to the move bounds
    EXPECT_EQ(a.rect.left, 0);
    EXPECT_EQ(a.rect.top, 5);
    EXPECT_EQ(a.setProperty("x", "12"), 1);
    EXPECT_STREQ(a.getProperty("x"), "12");
    EXPECT_EQ(a.setProperty("z", "4"), 1);
    EXPECT_STREQ(a.getProperty("z"), "4");
    // Text that is no number is still accepted with result 1; it is stored as 0, which hides the
    // box.
    EXPECT_EQ(a.setProperty("visible", "nonsense"), 1);
    EXPECT_STREQ(a.getProperty("visible"), "0");
    EXPECT_EQ(a.setProperty("touchy", "0"), 1);
    EXPECT_EQ(a.touchy, 0);
    EXPECT_STREQ(a.getProperty("movable"), "1");
    for (const char* event : {"mouseDown", "mouseUp", "dblClick", "flyOn", "flyOff"})
        EXPECT_NE(a.findProperty(event, QXScriptableObjectProperty::kEvent), nullptr) << event;
}

TEST_F(TrinketTest, CopyJoinsTheWindowInZOrderAndIsNotDirty) {
    Box a(window, {1, 2, 3, 4}, 1);
    Box back(window, {0, 0, 5, 5}, 2);
    back.setZ(-3);
    Box front(window, {0, 0, 5, 5}, 3);
    front.setZ(9);
    // With z values of -3, 2 and 9 in the list, a copy that was simply appended would end up in
    // the wrong place.
    a.setZ(2);
    a.dirtyState = kTrinketClean;
    QXLink* link = new QXLinkToFct([](std::intptr_t) {});
    a.mouseDownLink = link;
    // The copy is declared last and so destroyed first, while its window is still there.
    std::unique_ptr<Box> copy(static_cast<Box*>(a.clone()));
    EXPECT_EQ(copy->window, window);
    EXPECT_EQ(copy->rect, a.rect);
    EXPECT_EQ(copy->dirtyState, kTrinketClean);
    ASSERT_NE(copy->mouseDownLink, nullptr);
    // The copy holds a link object of its own, not the pointer given to the original.
    EXPECT_NE(copy->mouseDownLink, link);
    EXPECT_EQ(order(), (std::vector<QXTrinket*>{&back, &a, copy.get(), &front}));
}

TEST_F(TrinketTest, DeletedTrinketLeavesTheListAndTheWindowState) {
    auto* a = new Box(window, {0, 0, 10, 10}, 1);
    QXPoint p{5, 5};
    window->mouseHover(p);
    EXPECT_EQ(QXTrinketWindow::hovered, a);
    window->mouseDown(p);
    // By now the window's hover, its capture and the key focus all point at the box, and the
    // delete has to clear every one of them.
    a->takeKeyFocus();
    int lost = 0;
    trinkettest::Fn fn{[&] { ++lost; }};
    a->focusLostLink = trinkettest::fnLink(fn);
    delete a;
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(window->trinkets.count, 0);
    EXPECT_EQ(window->captured, nullptr);
    EXPECT_EQ(QXTrinketWindow::hovered, nullptr);
    EXPECT_EQ(QXTrinket::keyFocusTrinket(), nullptr);
    // The place the box covered is left dirty, so that the next pass repaints it.
    EXPECT_EQ(window->dirtyArea.bounds(), (QXRect{0, 0, 10, 10}));
}

// Script variables own the trinkets they hold; the window owns those still
// listed. Either order of shut-down deletes each trinket exactly once.
TEST_F(TrinketTest, VariablesAndWindowShutDownInEitherOrder) {
    // The first round deletes the variable first, the second the window.
    for (int windowFirst = 0; windowFirst < 2; ++windowFirst) {
        auto* held = new Box(window, {0, 0, 4, 4}, 1);
        auto* loose = new Box(window, {4, 4, 8, 8}, 2);
        (void)loose;
        auto* variable = new YVariable("box", 3, kYName);
        variable->setObject(held);
        ASSERT_TRUE(variable->ownsObject());
        if (windowFirst) {
            delete window;  // deletes both; the variable forgets its object
            window = nullptr;
            EXPECT_TRUE(variable->isUndefined());
            delete variable;
            window = new QXTrinketWindow(QXRect{0, 0, kW, kH}, nullptr, 0);
        } else {
            delete variable;  // deletes the held trinket, which leaves the list
            EXPECT_EQ(window->trinkets.count, 1);
            EXPECT_EQ(window->trinkets.head->item, loose);
            delete window;
            // The next round builds its boxes on this window.
            window = new QXTrinketWindow(QXRect{0, 0, kW, kH}, nullptr, 0);
        }
    }
}

// A trinket whose destructor deletes another still listed one: the window's
// shut-down stays sound.
TEST_F(TrinketTest, WindowShutDownSurvivesTrinketsDeletingOthers) {
    struct Owner : Box {
        using Box::Box;
        Box* other = nullptr;
        // Deletes a listed trinket while the window is deleting its list, so a neighbour
        // remembered before this destructor ran may be gone after it.
        ~Owner() override { delete other; }
    };
    auto* other = new Box(window, {0, 0, 2, 2}, 1);
    auto* owner = new Owner(window, {0, 0, 2, 2}, 2);
    owner->other = other;
    owner->setZ(1);  // deleted first, from the tail
    delete window;
    window = nullptr;
}

}  // namespace
