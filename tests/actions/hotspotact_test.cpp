// Show and hide actions of hotspots.
#include <gtest/gtest.h>

#include "actions/hotspotact.h"
#include "objects/objects_fixture.h"
#include "objects/rchotspot.h"

namespace objtest {
namespace {

// Drives script-made show and hide actions by method name and compares the spot's visibility with
// the number of finished events. The objects come from the fixture's make, and an EventCount is
// attached before the first call, since it has to be there when the event is raised. One test
// covers actions with a real target, the other a name that leads to none.
class HotSpotActionTest : public ObjectFixture {};

TEST_F(HotSpotActionTest, StartAndHaltBothActAndComplete) {
    auto* h = static_cast<RCHotSpot*>(make("spot", "RCHotSpot", {"0", "0", "10", "10", "0"}));
    auto* hide = static_cast<SOBActionAdapter*>(make("hide", "HideHotSpotAction", {"spot"}));
    auto* show = static_cast<SOBActionAdapter*>(make("show", "ShowHotSpotAction", {"spot"}));
    ASSERT_TRUE(h && hide && show);
    EventCount hidden(hide, "finished"), shown(show, "finished");
    call(hide, "start");
    EXPECT_FALSE(h->isVisible());
    call(show, "halt");
    EXPECT_TRUE(h->isVisible());
    // Visibility flips at each of the four calls, so a call that did nothing would fail its check.
    call(hide, "halt");
    EXPECT_FALSE(h->isVisible());
    call(show, "start");
    EXPECT_TRUE(h->isVisible());
    // One event comes from start and one from halt, which makes two for each action.
    EXPECT_EQ(hidden.count, 2);
    EXPECT_EQ(shown.count, 2);
    EXPECT_EQ(show->action->isDone(), 0);
}

TEST_F(HotSpotActionTest, ANameHoldingNoHotspotGivesAnActionWithoutATarget) {
    make("sound", "RSound", {"0"});  // not a screen object
    platform::headless::clearMessageBoxLog();
    for (const char* name : {"missing", "sound"}) {
        for (const char* cls : {"ShowHotSpotAction", "HideHotSpotAction"}) {
            platform::headless::clearMessageBoxLog();
            auto* a = static_cast<SOBActionAdapter*>(make("act", cls, {name}));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(boxes(), std::vector<std::string>{"Hotspot not found!"}) << cls << " " << name;
            EventCount finished(a, "finished");
            // The halt goes first so that its count of 0 is read before start raises the only
            // event.
            call(a, "halt");
            EXPECT_EQ(finished.count, 0);
            call(a, "start");
            EXPECT_EQ(finished.count, 1);
        }
    }
}

}  // namespace
}  // namespace objtest
