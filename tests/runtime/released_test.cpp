// Released actions: newest first, detached at release, deleted only by the
// flush; the idle handler deletes them before clearing "SafeDrop" objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/gamemain.h"
#include "runtime/released.h"

namespace {

// Stands in for an action: the list only passes the pointer on.
struct FakeAction {
    explicit FakeAction(int n) : number(n) {}
    int number;
    bool attached = true;
};
Action* asAction(FakeAction* f) { return reinterpret_cast<Action*>(f); }
FakeAction* fake(Action* a) { return reinterpret_cast<FakeAction*>(a); }

std::vector<std::string> events;

class ReleasedTest : public ::testing::Test {
protected:
    void SetUp() override {
        events.clear();
        releasedActionOps.detachAdapter = [](Action* a) {
            fake(a)->attached = false;
            events.push_back("detach " + std::to_string(fake(a)->number));
        };
        releasedActionOps.destroy = [](Action* a) {
            events.push_back("delete " + std::to_string(fake(a)->number));
            delete fake(a);
        };
    }
    void TearDown() override {
        forgetReleasedActions();
        releasedActionOps = ReleasedActionOps{};
    }
};

TEST_F(ReleasedTest, ActionsWaitForTheIdleTurnAndGoNewestFirst) {
    auto* a = new FakeAction(1);
    auto* b = new FakeAction(2);
    releaseAction(asAction(a));
    releaseAction(asAction(b));
    releaseAction(asAction(a));  // already listed: ignored
    releaseAction(nullptr);
    EXPECT_FALSE(a->attached);
    EXPECT_EQ(gReleasedActions.count, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"detach 1", "detach 2"}));
    flushDeferredDeletes();
    EXPECT_EQ(events, (std::vector<std::string>{"detach 1", "detach 2", "delete 2", "delete 1"}));
    EXPECT_EQ(gReleasedActions.count, 0);
}

TEST_F(ReleasedTest, AnActionReleasedDuringTheFlushWaitsForTheSameFlush) {
    static FakeAction* late = nullptr;
    late = new FakeAction(3);
    releasedActionOps.destroy = [](Action* a) {
        events.push_back("delete " + std::to_string(fake(a)->number));
        if (fake(a)->number == 1) releaseAction(asAction(late));
        delete fake(a);
    };
    releaseAction(asAction(new FakeAction(1)));
    flushReleasedActions();
    EXPECT_EQ(events, (std::vector<std::string>{"detach 1", "delete 1", "detach 3", "delete 3"}));
}

}  // namespace
