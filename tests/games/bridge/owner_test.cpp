/*
 * Checks the recording owner through a TVR3Owner reference, so the virtual calls are covered:
 * refused picks are recorded too, and a null tile is written out.
 */
#include <gtest/gtest.h>

#include "games/bridge/fake_owner.h"

namespace bridgetest {
namespace {

TEST(BridgeFakeOwner, RecordsCallsInOrderAndAnswersPicksBySwitch) {
    FakeOwner owner;
    TVR3Owner& scene = owner;
    EXPECT_TRUE(scene.canPickTile());
    owner.allowPick = false;
    EXPECT_FALSE(scene.canPickTile());
    scene.tilePicked(nullptr);
    scene.tilePlaced();
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"canPickTile", "canPickTile", "tilePicked null", "tilePlaced"}));
}

}  // namespace
}  // namespace bridgetest
