// Deferred deletion: released actions are detached at once and deleted only
// by the flush, newest first, before the other released objects and the
// "SafeDrop" objects; what a deletion releases goes in the same flush.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/test_actions.h"
#include "runtime/gamemain.h"
#include "runtime/released.h"

using actiontest::TestAction;
using actiontest::joined;
using actiontest::log;

namespace {

class ReleasedTest : public ::testing::Test {
protected:
    void SetUp() override { log().clear(); }
    // Deletes what a test left in the action list, so nothing of it shows up in the next test's
    // log.
    void TearDown() override { flushReleasedActions(); }
};

// Deletes another action when it goes.
class ChainAction : public TestAction {
public:
    ChainAction(std::string n, Action* next) : TestAction(std::move(n)), next(next) {}
    // Runs in the middle of a flush and adds to the list being emptied, so the flush has to go on
    // until nothing is left.
    ~ChainAction() override { releaseAction(next); }
    Action* next;
};

// Logs its deletion.
struct Panel {
    explicit Panel(std::string n) : name(std::move(n)) {}
    ~Panel() { log().push_back("delete " + name); }
    std::string name;
};

}  // namespace

TEST_F(ReleasedTest, ActionsWaitForTheIdleTurnAndGoNewestFirst) {
    auto* a = new TestAction("1");
    auto* b = new TestAction("2");
    SOBActionAdapter adapter;
    // Action and adapter point at each other from here on. The release must cut both pointers at
    // once, or the adapter would hold a deleted action after the flush.
    adapter.adopt(a);
    releaseAction(a);
    releaseAction(b);
    releaseAction(a);  // already listed: ignored
    releaseAction(nullptr);
    EXPECT_EQ(a->adapter, nullptr);
    EXPECT_EQ(adapter.action, nullptr);
    // Four calls make two entries: the repeat and the null add nothing.
    EXPECT_EQ(gReleasedActions.count, 2);
    EXPECT_TRUE(isReleased(a));
    EXPECT_EQ(joined(), "");
    flushDeferredDeletes();
    EXPECT_EQ(joined(), "delete 2 delete 1");
    EXPECT_EQ(gReleasedActions.count, 0);
}

TEST_F(ReleasedTest, AnActionReleasedDuringTheFlushWaitsForTheSameFlush) {
    auto* late = new TestAction("3");
    releaseAction(new ChainAction("1", late));
    flushReleasedActions();
    EXPECT_EQ(joined(), "delete 1 delete 3");
    EXPECT_EQ(gReleasedActions.count, 0);
}

TEST_F(ReleasedTest, AnActionReleasedInsideItsOwnCompletionLivesUntilTheFlush) {
    auto* a = new TestAction("1");
    static Action* self = nullptr;
    self = a;
    const QXLinkToFct release([](std::intptr_t) {
        releaseAction(self);
        log().push_back("released");
    });
    a->setDoneLink(&release);
    // Runs the link, which releases the very action whose method is still running. Deleting it
    // there would leave finishNow working on a dead object, so the log holds "released" and no
    // deletion yet.
    a->finishNow();
    EXPECT_EQ(joined(), "released");
    EXPECT_EQ(a->isDone(), 1) << "still valid after its completion returned";
    flushDeferredDeletes();
    EXPECT_EQ(joined(), "released delete 1");
}

TEST_F(ReleasedTest, OtherObjectsGoAfterTheActionsNewestFirst) {
    auto* p1 = new Panel("panel 1");
    auto* p2 = new Panel("panel 2");
    releaseForDeletion(p1);
    releaseForDeletion(p2);
    releaseForDeletion(p1);  // ignored
    // The type is spelled out since nullptr alone gives the template nothing to deduce.
    releaseForDeletion<Panel>(nullptr);
    // Released last but deleted first, as actions go before the other objects.
    releaseAction(new TestAction("a"));
    EXPECT_TRUE(isReleased(p1));
    EXPECT_EQ(gReleasedObjects.count, 2);
    flushDeferredDeletes();
    EXPECT_EQ(joined(), "delete a delete panel 2 delete panel 1");
    EXPECT_FALSE(isReleased(p1));
}

TEST_F(ReleasedTest, AWithdrawnObjectIsLeftToItsOwner) {
    // This one lives on the stack, so a flush that still listed it would delete memory that never
    // came from new.
    Panel kept("kept");
    releaseForDeletion(&kept);
    EXPECT_TRUE(withdrawRelease(&kept));
    EXPECT_FALSE(withdrawRelease(&kept));
    auto* a = new TestAction("a");
    releaseAction(a);
    EXPECT_TRUE(withdrawRelease(a));
    flushDeferredDeletes();
    EXPECT_EQ(joined(), "");
    // Once withdrawn, the action belongs to the test again.
    delete a;
}

TEST_F(ReleasedTest, ProgramEndForgetsWithoutDeleting) {
    // Both objects are on the stack, so forgetting must empty the two lists without a delete; the
    // flush after it then finds nothing.
    TestAction a("a");
    Panel p("p");
    releaseAction(&a);
    releaseForDeletion(&p);
    forgetReleasedActions();
    EXPECT_EQ(gReleasedActions.count, 0);
    EXPECT_EQ(gReleasedObjects.count, 0);
    flushDeferredDeletes();
    EXPECT_EQ(joined(), "");
}
