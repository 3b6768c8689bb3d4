// RCHotSpot: corners, the press sequence with and without a scene, cursors,
// copies, and handlers that delete their hotspot.
#include <gtest/gtest.h>

#include "actions/stand_in_scene.h"
#include "actions/test_actions.h"
#include "objects/objects_fixture.h"
#include "objects/rchotspot.h"

namespace objtest {
namespace {

// Adds a scene with a busy queue to the common object fixture. Tests that need no scene simply do
// not create one.
class RCHotSpotTest : public ObjectFixture {
protected:
    // A scene whose queue runs one action that may or may not be interrupted.
    struct BusyScene {
        // The queue is started here, so its action is already running when the test presses. The
        // argument decides whether a press may interrupt it.
        explicit BusyScene(int32_t interruptible) {
            action = new actiontest::TestAction("busy", actiontest::TestAction::kLater, interruptible);
            scene.queue.addToBack(action);
            scene.queue.start();
        }
        // The body of a destructor runs before the members go, so the queue is emptied while the
        // scene still exists.
        ~BusyScene() { scene.queue.flush(); }
        // A halt is how an interruption shows itself, so a count of zero means the press left the
        // queue alone.
        bool running() const { return action->halts == 0; }
        actiontest::StandInScene scene;
        actiontest::TestAction* action;
    };
};

TEST_F(RCHotSpotTest, CornersInAnyOrderMakeTheSameRectangle) {
    const QXPoint corners[][2] = {{{300, 200}, {100, 50}}, {{100, 50}, {300, 200}}, {{100, 200}, {300, 50}},
                                  {{300, 50}, {100, 200}}};
    for (const auto& c : corners) {
        // Built directly here and from script arguments further down, because both ways of
        // creating a hotspot must sort the corners.
        RCHotSpot h(c[0], c[1], 0, gameWindow);
        EXPECT_EQ(h.rect, (QXRect{100, 50, 300, 200}));
    }
    auto* s = static_cast<RCHotSpot*>(make("h", "RCHotSpot", {"300", "200", "100", "50", "0"}));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->rect, (QXRect{100, 50, 300, 200}));
}

TEST_F(RCHotSpotTest, PressSequenceAsksTheSceneThenHitThenTheClickLink) {
    struct Case {
        const char* name;
        int32_t hitEnabled;
        int scene;  // 0 none, 1 interruptible queue, 2 refusing queue
        int hits;
        bool queueStillRuns;
    };
    // The last row matters most: with hits off, even a queue that could be interrupted keeps
    // running. The click link is called in every row, also where the hit is refused.
    const Case cases[] = {
        {"no scene", 1, 0, 1, false},
        {"interruptible", 1, 1, 1, false},
        {"refused", 1, 2, 0, true},
        {"hit off", 0, 1, 0, true},
    };
    for (const Case& c : cases) {
        auto* h = static_cast<RCHotSpot*>(make("h", "RCHotSpot", {"0", "0", "20", "20", "0"}));
        ASSERT_NE(h, nullptr);
        h->setHitEnabled(c.hitEnabled);
        EventCount hit(h, "hit");
        Counter click;
        const auto link = click.link();
        h->setClickLink(&link);
        std::unique_ptr<BusyScene> scene;
        if (c.scene) scene = std::make_unique<BusyScene>(c.scene == 1 ? 1 : 0);
        pressAt(5, 5);
        EXPECT_EQ(hit.count, c.hits) << c.name;
        EXPECT_EQ(click.calls, 1) << c.name;
        // Without a scene there is no queue to ask about, so the last column of the first row is
        // never read.
        if (scene) {
            EXPECT_EQ(scene->running(), c.queueStillRuns) << c.name;
        }
        // The scene ends before the next round, so that the rounds do not share one. The hotspot
        // is removed as well because each round makes a new one under the same name.
        scene.reset();
        theHeap.forgetObject(h);
    }
}

TEST_F(RCHotSpotTest, AHitHandlerMayDeleteItsHotspotAndTheClickLinkOfThePressStillRuns) {
    auto* h = static_cast<RCHotSpot*>(make("h", "RCHotSpot", {"0", "0", "20", "20", "0"}));
    ASSERT_NE(h, nullptr);
    Counter click, later;
    const auto link = click.link(), laterLink = later.link();
    h->setClickLink(&link);
    EventCount hit(h, "hit");
    hit.then = [&] {
        // The link is swapped just before the hotspot deletes itself. The press must use the link
        // that was set when it began, so the first counter gets the call and the second gets none.
        h->setClickLink(&laterLink);
        theHeap.forgetObject(h);
    };
    pressAt(5, 5);
    EXPECT_EQ(hit.count, 1);
    EXPECT_EQ(click.calls, 1);
    EXPECT_EQ(later.calls, 0);
    EXPECT_EQ(theHeap.objectNamed("h"), nullptr);
}

TEST_F(RCHotSpotTest, ATrinketInFrontTakesThePress) {
    auto* back = static_cast<RCHotSpot*>(make("back", "RCHotSpot", {"0", "0", "20", "20", "0"}));
    auto* front = static_cast<RCHotSpot*>(make("front", "RCHotSpot", {"0", "0", "10", "10", "0"}));
    front->setZ(5);
    EventCount backHit(back, "hit"), frontHit(front, "hit");
    // The point (5, 5) lies in both hotspots and goes only to the front one. The point (15, 15)
    // lies outside the front one's 10 by 10 area, so the back one takes it.
    pressAt(5, 5);
    pressAt(15, 15);
    EXPECT_EQ(frontHit.count, 1);
    EXPECT_EQ(backHit.count, 1);
}

TEST_F(RCHotSpotTest, ACursorSetWhileThePointerRestsAppliesAtTheNextHover) {
    auto* h = static_cast<RCHotSpot*>(make("h", "RCHotSpot", {"0", "0", "20", "20", "0"}));
    h->setProperty("cursor", "1926");
    hoverAt(5, 5);
    EXPECT_EQ(platform::headless::currentCursorNumber(), 1926);
    h->setProperty("cursor", "1929");
    // The pointer has not left the hotspot, so this move does not apply the new number. Only going
    // out to (40, 40) and coming back does.
    hoverAt(6, 6);
    EXPECT_EQ(platform::headless::currentCursorNumber(), 1926);
    hoverAt(40, 40);
    hoverAt(5, 5);
    EXPECT_EQ(platform::headless::currentCursorNumber(), 1929);
    EXPECT_EQ(get(h, "cursor"), "1929");
    h->setProperty("zOrder", "12");
    EXPECT_EQ(h->z, 12);
    EXPECT_EQ(get(h, "zOrder"), "12");
}

TEST_F(RCHotSpotTest, ACopyHasTheInitialStateAndTheSameBindings) {
    auto* h = static_cast<RCHotSpot*>(make("h", "RCHotSpot", {"0", "0", "20", "20", "0"}));
    EventCount hit(h, "hit");
    // Everything set from here on differs from the initial state, so a value copied by mistake
    // would show up in the checks.
    h->setCursor(1930);
    h->setHitEnabled(0);
    Counter click;
    const auto link = click.link();
    h->setClickLink(&link);
    h->setZ(7);
    // The test owns the copy and frees it through this pointer.
    std::unique_ptr<RCHotSpot> copy(static_cast<RCHotSpot*>(h->clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->rect, h->rect);
    EXPECT_EQ(copy->cursor, 1);
    EXPECT_EQ(copy->hitEnabled, 1);
    EXPECT_EQ(copy->clickLink, nullptr);
    EXPECT_EQ(copy->z, 0);
    EXPECT_STREQ(copy->className, "RCHotSpot");
    // Pressing the copy raises the count attached to the original, so the event bindings were
    // copied. The click link was not, so its counter stays at 0.
    copy->onMouseDown();
    EXPECT_EQ(hit.count, 1);
    EXPECT_EQ(click.calls, 0);
}

TEST_F(RCHotSpotTest, OnlyItsOwnMembers) {
    auto* h = static_cast<RCHotSpot*>(make("h", "RCHotSpot", {"0", "0", "20", "20", "0"}));
    for (const char* name : {"hit", "dblClick", "cursor", "zOrder", "hide", "show", "born"})
        EXPECT_NE(h->findProperty(name, -1), nullptr) << name;
    // These names must not be found on a hotspot, so a member added by accident would fail here.
    for (const char* name : {"x", "y", "place", "mouseDown"}) EXPECT_EQ(h->findProperty(name, -1), nullptr) << name;
    call(h, "hide");
    EXPECT_FALSE(h->isVisible());
    call(h, "show");
    EXPECT_TRUE(h->isVisible());
}

}  // namespace
}  // namespace objtest
