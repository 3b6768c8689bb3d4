// The mouse blocker and the full-window cursor over the game window.
#include <gtest/gtest.h>

#include "actions/stand_in_scene.h"
#include "actions/test_actions.h"
#include "objects/objects_fixture.h"
#include "objects/rchotspot.h"
#include "runtime/mouseblocker.h"

namespace objtest {
namespace {

// Tests two hot spots as large as the window that keep clicks from what lies below them. The mouse
// blocker is made once and then hidden or shown, and a click on it interrupts the running scene.
// The full-window cursor gives the pointer its shape, swallows clicks without interrupting, and is
// gone again when its cursor is set to 0.
class MouseBlockerTest : public ObjectFixture {};

TEST_F(MouseBlockerTest, OneBlockerHiddenAndShownAgain) {
    // The argument reads the other way round from the name: 0 puts the blocker up, 1 hides it.
    setMouseBlocker(0);
    RCHotSpot* b = mouseBlocker();
    ASSERT_NE(b, nullptr);
    setMouseBlocker(0);
    EXPECT_EQ(mouseBlocker(), b);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->z, 32767);
    EXPECT_EQ(b->cursor, 1937);
    EXPECT_EQ(b->rect, (QXRect{0, 0, kW, kH}));
    EXPECT_STREQ(b->className, "RCHotSpot");
    // The default must be back at 1 once the blocker is made, or trinkets created later would
    // start hidden.
    EXPECT_EQ(QXTrinket::defaultVisible, 1);
    setMouseBlocker(1);
    EXPECT_EQ(mouseBlocker(), b);
    EXPECT_FALSE(b->isVisible());
    setMouseBlocker(0);
    EXPECT_EQ(mouseBlocker(), b);
    EXPECT_TRUE(b->isVisible());
}

TEST_F(MouseBlockerTest, AClickUnderTheBlockerReachesNothingButInterruptsTheScene) {
    auto* below = static_cast<RCHotSpot*>(make("below", "RCHotSpot", {"0", "0", "20", "20", "0"}));
    EventCount hit(below, "hit");
    actiontest::StandInScene scene;
    auto* busy = new actiontest::TestAction("busy");
    scene.queue.addToBack(busy);
    scene.queue.start();
    setMouseBlocker(0);
    // 5, 5 lies inside the 20 x 20 spot, which would count the click if nothing covered it.
    pressAt(5, 5);
    EXPECT_EQ(hit.count, 0);
    EXPECT_EQ(busy->halts, 1);
    // The interruption halts the action and also lets the queue run to its end.
    EXPECT_EQ(scene.events, std::vector<std::string>{"queueFinished"});
}

TEST_F(MouseBlockerTest, TheFullWindowCursorShowsACursorAndInterruptsNothing) {
    setFullWindowCursor(0, 5);  // none yet: nothing
    EXPECT_EQ(fullWindowCursor(), nullptr);
    auto* below = static_cast<RCHotSpot*>(make("below", "RCHotSpot", {"0", "0", "20", "20", "0"}));
    EventCount hit(below, "hit");
    actiontest::StandInScene scene;
    auto* busy = new actiontest::TestAction("busy");
    scene.queue.addToBack(busy);
    scene.queue.start();
    setFullWindowCursor(1928, 100);
    RCHotSpot* c = fullWindowCursor();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->z, 100);
    // The blocker interrupts a scene through its click; with hits disabled this one does not, as
    // the halts count below confirms.
    EXPECT_EQ(c->hitEnabled, 0);
    // Outside the small spot, so the cursor seen can only come from the full-window one.
    hoverAt(40, 40);
    EXPECT_EQ(platform::headless::currentCursorNumber(), 1928);
    pressAt(5, 5);
    EXPECT_EQ(hit.count, 0);
    EXPECT_EQ(busy->halts, 0);
    setFullWindowCursor(1929, 101);
    // A second call changes the existing object's cursor and z and makes no other.
    EXPECT_EQ(fullWindowCursor(), c);
    EXPECT_EQ(c->z, 101);
    setFullWindowCursor(0, 0);
    EXPECT_EQ(fullWindowCursor(), nullptr);
    // Nothing has interrupted the scene, so its action is still queued and is cleared here.
    scene.queue.flush();
}

}  // namespace
}  // namespace objtest
