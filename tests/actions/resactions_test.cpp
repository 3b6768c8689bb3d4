// Resource-load and treasure actions over group files from the fixture
// writers: completion inside start or after the background read, halts
// that still load, unload or drop, and withdrawn requests.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "actions/action_fixture.h"
#include "actions/resactions.h"
#include "actions/stand_in_scene.h"
#include "runtime/asyncload.h"
#include "runtime/resgroup_fixture.h"

using namespace actiontest;
using namespace grouptest;

namespace {

class ResActionsTest : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        // The heap is shared by all tests, so it is emptied and set up again before a name is
        // used.
        theHeap.clear();
        theHeap.init();
        log().clear();
        makeApp();
        const Bytes group = fixgen::groupImage({{"TEXT", 1, text("in group")}});
        saveGroup("a.grp", {{"RGrp", 12, group}, {"TEXT", 5, text("five")}});
        ResourceRegistry::openGroupFile("a.grp");
        // Kept so that tests can look into this file's list of pending loads. The assertion stops
        // a test that would otherwise use a null pointer.
        file = ResourceRegistry::openFile("a.grp");
        ASSERT_NE(file, nullptr);
    }
    void TearDown() override {
        // Clearing the heap lets go of the actions and the flush then deletes them, both before
        // the base fixture takes down the group files that they refer to.
        theHeap.clear();
        flushReleasedActions();
        gCurrentScene = nullptr;
        GroupFixture::TearDown();
    }
    static QXScriptableObject* make(const char* name, const char* className,
                                    std::initializer_list<const char*> words) {
        // Arguments are pushed to one shared list. It is emptied before the push and again after
        // the create, so that words left over from one object never reach another.
        QXScriptableObject::clearArgs();
        for (const char* w : words) QXScriptableObject::pushArg(w);
        QXScriptableObject* object = QXScriptableObject::create(className, QXArgEnd);
        QXScriptableObject::clearArgs();
        theHeap.setObjectNamed(name, object);
        return object;
    }
    static Action* actionOf(QXScriptableObject* o) { return static_cast<SOBActionAdapter*>(o)->action; }
    // Turns (waiting a little between them for the reader thread) until
    // `done` holds, for at most about five seconds; then two more turns.
    void turnUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            turns(1);
            if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A wait that runs out is reported but does not stop the test, so the checks after it
        // still run.
        EXPECT_TRUE(done());
        turns(2);
    }
    // Until the file's loading list holds nothing for (type, number).
    void settle(const char* type, int32_t number) {
        turnUntil([&] { return file->pendingLoads()->find(type, number) == nullptr; });
    }

    ResourceGroupFile* file = nullptr;
};

// Group 12 already in memory: nested in the loaded group 20.
TEST_F(ResActionsTest, LoadingAGroupAlreadyInMemoryFinishesInsideStart) {
    const Bytes inner = fixgen::groupImage({{"TEXT", 1, text("nested")}});
    saveGroup("b.grp", {{"RGrp", 20, fixgen::groupImage({{"RGrp", 12, inner}})}});
    ResourceRegistry::openGroupFile("b.grp");
    ResourceRegistry::loadGroup(20);
    QXScriptableObject* load = make("l", "LoadResourceGroupAction", {"12"});
    EventCount finished(load, "finished");
    load->invokeMethod("start", QXArgEnd);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(actionOf(load)->isDone(), 1);
    // Group 12 in a.grp holds a text with the same number that reads "in group". Getting "nested"
    // proves that the copy already in memory was used and nothing was read.
    EXPECT_EQ(take(ResourceRegistry::getResource(1, "TEXT")), "nested");
}

TEST_F(ResActionsTest, AGroupLoadFinishesAfterItsBackgroundRead) {
    // Without the gate the read could end before the count of 0 is checked. The gate has to be
    // installed before start sends the request.
    ReadGate::instance().install();
    QXScriptableObject* load = make("l", "LoadResourceGroupAction", {"12"});
    EventCount finished(load, "finished");
    load->invokeMethod("start", QXArgEnd);
    EXPECT_EQ(finished.count, 0);
    ReadGate::instance().release();
    turnUntil([&] { return finished.count == 1; });
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(take(ResourceRegistry::getResource(1, "TEXT")), "in group");
}

TEST_F(ResActionsTest, AHaltedGroupLoadLeavesTheGroupLoadedAndRaisesNothing) {
    ReadGate::instance().install();
    QXScriptableObject* load = make("l", "LoadResourceGroupAction", {"12"});
    EventCount finished(load, "finished");
    load->invokeMethod("start", QXArgEnd);
    // The gate must open before the halt. The halt waits for the read, and with the gate still
    // closed it would never return.
    ReadGate::instance().release();  // the halt waits for the read under way
    load->invokeMethod("halt", QXArgEnd);
    EXPECT_EQ(ResourceRegistry::groups.count, 1);
    settle("RGrp", 12);
    // Extra turns give a late completion the chance to show up before the count is checked.
    turns(10);
    EXPECT_EQ(finished.count, 0);
    EXPECT_EQ(take(ResourceRegistry::getResource(1, "TEXT")), "in group");
}

TEST_F(ResActionsTest, UnloadFinishesInsideStartAndTheGroupGoesAtTheNextUse) {
    ResourceRegistry::loadGroup(12);
    for (const char* how : {"start", "halt"}) {
        // The first pass ends with the group gone, so the second has to load it again. On the
        // first pass the group loaded above is still there.
        if (ResourceRegistry::groups.count == 0) ResourceRegistry::loadGroup(12);
        QXScriptableObject* unload = make("u", "UnloadResourceGroupAction", {"12"});
        EventCount finished(unload, "finished");
        unload->invokeMethod(how, QXArgEnd);
        EXPECT_EQ(finished.count, std::string(how) == "start" ? 1 : 0) << how;
        EXPECT_EQ(ResourceRegistry::groups.count, 1) << how << ": only marked";
        // Asking for a resource is what removes the marked group. The count of 1 must therefore be
        // checked before this line and the count of 0 after it.
        EXPECT_EQ(ResourceRegistry::getResource(1, "TEXT"), nullptr) << how;
        EXPECT_EQ(ResourceRegistry::groups.count, 0) << how;
    }
}

TEST_F(ResActionsTest, AResourceLoadHaltedDuringItsReadNeverCompletes) {
    ReadGate::instance().install();
    LoadResourceAction load("TEXT", 5);
    Counter done;
    const QXLinkToObj<Counter> link = done.link();
    load.setDoneLink(&link);
    load.start();
    ASSERT_NE(file->pendingLoads()->find("TEXT", 5), nullptr);
    // Unlike the halt of a group load, this one returns while the gate is still closed, so it does
    // not wait for the read.
    load.halt();
    ReadGate::instance().release();
    settle("TEXT", 5);
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(load.isDone(), 0);
    EXPECT_EQ(file->pendingLoads()->find("TEXT", 5), nullptr) << "the request is withdrawn";
}

// Deleted before the registry answered: the request goes with the action.
TEST_F(ResActionsTest, ALoadDeletedWhileItsReadIsPendingIsNeverCalledBack) {
    ReadGate::instance().install();
    QXScriptableObject* group = make("g", "LoadResourceGroupAction", {"12"});
    QXScriptableObject* one = make("r", "LoadResourceAction", {"TEXT", "5"});
    group->invokeMethod("start", QXArgEnd);
    one->invokeMethod("start", QXArgEnd);
    ASSERT_NE(file->pendingLoads()->find("RGrp", 12), nullptr);
    theHeap.forgetObject(group);
    theHeap.forgetObject(one);
    ReadGate::instance().release();
    turnUntil([&] { return file->pendingLoads()->size() == 0; });
    EXPECT_EQ(file->pendingLoads()->size(), 0);
    // The group never reaches the registry here. A halted group load still brings its group in,
    // but a deleted one does not.
    EXPECT_EQ(ResourceRegistry::groups.count, 0);
}

TEST_F(ResActionsTest, AResourceLoadFinishesWithItsDoneFlag) {
    // Only TEXT 5 is in the file, so it needs a background read and finishes after start. TEXT 77
    // and WAVE 5 are not there, and both finish inside start with the done flag set as if they had
    // loaded.
    const struct {
        const char* type;
        const char* number;
        bool atOnce;
    } cases[] = {{"TEXT", "5", false}, {"TEXT", "77", true}, {"WAVE", "5", true}};
    for (const auto& c : cases) {
        QXScriptableObject* load = make("r", "LoadResourceAction", {c.type, c.number});
        EventCount finished(load, "finished");
        load->invokeMethod("start", QXArgEnd);
        EXPECT_EQ(finished.count, c.atOnce ? 1 : 0) << c.type << c.number;
        turnUntil([&] { return finished.count == 1; });
        EXPECT_EQ(finished.count, 1) << c.type << c.number;
        EXPECT_EQ(actionOf(load)->isDone(), 1);
    }
}

TEST_F(ResActionsTest, ATreasureInAnInterruptedQueueStillDrops) {
    StandInScene scene;
    QXScriptableObject* treasure = make("t", "TreasureAction", {"7", "3", "-1", "-1", "20", "55"});
    scene.queue.addToBack(new TestAction("speech"));
    scene.queue.addToBack(SOBActionAdapter::findAction("t"));
    scene.queue.start();
    EXPECT_TRUE(scene.drops.empty());
    // The interrupt halts the speech and then the waiting treasure, whose halt performs the drop.
    // The drop text repeats the six arguments with a 1 added before the last, so 20 and 55 become
    // "20 1 55".
    EXPECT_EQ(sceneInterruptQueue(), 1);
    EXPECT_EQ(scene.drops, (std::vector<std::string>{"7 3 -1 -1 20 1 55"}));
    EXPECT_EQ(actionOf(treasure), nullptr) << "released by the owning queue";
}

TEST_F(ResActionsTest, ATreasureCompletesDirectlyWithOrWithoutAScene) {
    for (bool withScene : {true, false}) {
        // The scene is deleted at the end of each pass, so the second pass runs with no scene.
        // Deleting the null pointer there does nothing.
        StandInScene* scene = withScene ? new StandInScene : nullptr;
        QXScriptableObject* treasure = make("t", "TreasureAction", {"4", "9", "100", "200", "3", "12"});
        EventCount finished(treasure, "finished");
        treasure->invokeMethod("start", QXArgEnd);
        EXPECT_EQ(finished.count, 1);
        // Completion reaches the listener directly, so the done flag stays 0, unlike the resource
        // loads above, which end with it at 1.
        EXPECT_EQ(actionOf(treasure)->isDone(), 0);
        if (scene) {
            EXPECT_EQ(scene->drops, (std::vector<std::string>{"4 9 100 200 3 1 12"}));
        }
        delete scene;
    }
}

}  // namespace
