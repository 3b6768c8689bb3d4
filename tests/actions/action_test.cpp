// The action base: the completion protocol, the script adapter and its
// words, and the lookup of an action by variable name.
#include <gtest/gtest.h>

#include "actions/action_fixture.h"

using namespace actiontest;

namespace {

class ActionTest : public ActionFixture {};

// Crosses the two ways an action completes with the moment its link is set. finishNow sets the
// done flag and calls the link; completeNow calls the link only, so isDone stays 0 even though the
// link ran.
TEST_F(ActionTest, CompletionProtocol) {
    enum When { kNoLink, kLinkBefore, kLinkThenNull, kLinkAfter };
    const struct Case {
        const char* what;
        bool useFinish;
        When when;
        int calls;
        int32_t done;
    } cases[] = {
        {"finish with a link", true, kLinkBefore, 1, 1},
        {"direct with a link", false, kLinkBefore, 1, 0},
        {"finish without a link completes silently", true, kNoLink, 0, 1},
        {"direct without a link", false, kNoLink, 0, 0},
        {"a later link replays nothing (finish)", true, kLinkAfter, 0, 1},
        {"a later link replays nothing (direct)", false, kLinkAfter, 0, 0},
        {"a null link while pending calls nothing", true, kLinkThenNull, 0, 1},
    };
    for (const Case& c : cases) {
        TestAction a("a");
        Counter counter;
        const QXLinkToObj<Counter> link = counter.link();
        if (c.when == kLinkBefore || c.when == kLinkThenNull) a.setDoneLink(&link);
        a.start();
        EXPECT_EQ(a.isDone(), 0) << c.what;
        // Null replaces the link while the action is still pending, so the later finish has
        // nothing to call but still sets the flag.
        if (c.when == kLinkThenNull) a.setDoneLink(nullptr);
        if (c.useFinish) a.finishNow();
        else a.completeNow();
        // The completion has already happened here. It is not stored for a late link, so the
        // counter stays at 0.
        if (c.when == kLinkAfter) a.setDoneLink(&link);
        EXPECT_EQ(counter.calls, c.calls) << c.what;
        EXPECT_EQ(a.isDone(), c.done) << c.what;
        EXPECT_EQ(a.isDone(), c.done) << c.what << ": the flag stays";
    }
}

TEST_F(ActionTest, TheActionKeepsItsOwnCloneOfTheLink) {
    TestAction a("a");
    Counter counter;
    {
        // The link dies at the inner brace while the counter lives on. Had the action kept only
        // the pointer, finishNow would call through a destroyed object.
        const QXLinkToObj<Counter> link = counter.link();
        a.setDoneLink(&link);
    }
    a.finishNow();
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(ActionTest, DeletingTheAdapterDeletesItsAction) {
    bool deleted = false;
    auto* a = new TestAction("a");
    // The action reports its deletion through an outside flag, since it cannot be read once the
    // adapter has deleted it.
    a->deleted = &deleted;
    auto* adapter = new SOBActionAdapter;
    adapter->adopt(a);
    EXPECT_EQ(a->adapter, adapter);
    delete adapter;
    EXPECT_TRUE(deleted);
}

TEST_F(ActionTest, DeletingTheActionFirstLeavesTheAdapterEmpty) {
    auto* a = new TestAction("a");
    SOBActionAdapter adapter;
    adapter.adopt(a);
    // The action clears the adapter's pointer as it goes; otherwise the adapter's destructor would
    // delete it a second time.
    delete a;
    EXPECT_EQ(adapter.action, nullptr);
    // Start and halt on an empty adapter do nothing, so the log holds the deletion alone.
    adapter.scriptStart();
    adapter.scriptHalt();
    EXPECT_EQ(joined(), "delete a");
}

TEST_F(ActionTest, DetachingClearsBothPointers) {
    auto* a = new TestAction("a");
    SOBActionAdapter adapter;
    adapter.adopt(a);
    a->detachAdapter();
    EXPECT_EQ(adapter.action, nullptr);
    EXPECT_EQ(a->adapter, nullptr);
    // A second detach finds no adapter and must be harmless. After it the adapter owns nothing, so
    // the test deletes the action itself.
    a->detachAdapter();
    delete a;
}

TEST_F(ActionTest, AScriptActionHasStartHaltAndFinishedAndCannotBeCopied) {
    QXScriptableObject* a = make("a", "TestStepAction", {"a"});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->clone(), nullptr);
    EventCount finished(a, "finished");
    ASSERT_TRUE(finished.bound);
    EXPECT_EQ(call(a, "start"), 1);
    EXPECT_EQ(call(a, "halt"), 1);
    EXPECT_EQ(joined(), "start a halt a");
    // No queue has set a link here, so the completion comes out as the script object's finished
    // event.
    static_cast<TestAction*>(actionOf(a))->finishNow();
    EXPECT_EQ(finished.count, 1);
}

TEST_F(ActionTest, AnAdapterWhoseActionWasReleasedIgnoresStartAndHalt) {
    QXScriptableObject* a = make("a", "TestStepAction", {"a"});
    // Releasing empties the adapter at once but leaves the deletion to the flush, which is why the
    // log is still empty before it.
    releaseAction(actionOf(a));
    EXPECT_EQ(actionOf(a), nullptr);
    call(a, "start");
    call(a, "halt");
    EXPECT_EQ(joined(), "");
    flushReleasedActions();
    EXPECT_EQ(joined(), "delete a");
}

TEST_F(ActionTest, FindActionByVariableName) {
    QXScriptableObject* a = make("a", "TestStepAction", {"a"});
    make("alarm", "RAlarm", {"3"});
    theHeap.setObjectNamed("gone", nullptr);
    EXPECT_EQ(SOBActionAdapter::findAction("a"), actionOf(a));
    EXPECT_TRUE(alerts().empty());

    // An unknown variable, an object that is not an action, and a variable holding null all give
    // the same alert.
    const struct {
        const char* name;
    } wrong[] = {{"nobody"}, {"alarm"}, {"gone"}};
    for (const auto& w : wrong) {
        platform::headless::clearMessageBoxLog();
        EXPECT_EQ(SOBActionAdapter::findAction(w.name), nullptr) << w.name;
        EXPECT_EQ(alerts(), (std::vector<std::string>{std::string("Action name not found:  ") + w.name})) << w.name;
    }

    platform::headless::clearMessageBoxLog();
    // The variable still holds its adapter, so the name is found and only the action is missing:
    // null, with no alert.
    releaseAction(actionOf(a));
    EXPECT_EQ(SOBActionAdapter::findAction("a"), nullptr);
    EXPECT_TRUE(alerts().empty()) << "a released action gives no message";
}

}  // namespace
