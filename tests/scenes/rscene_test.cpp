// The scripted scene: its picture and palette, its queue, clicks and keys,
// and what its end leaves behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include "actions/actionqueue.h"
#include "platform/files.h"
#include "runtime/playerdb.h"
#include "runtime/currentscene.h"
#include "runtime/mouseblocker.h"
#include "scenes/rscene.h"
#include "scenes/scene_fixture.h"

namespace scenetest {
namespace {

using actiontest::TestAction;

// Drives the scene as a script would: objects are made under a name on theHeap, and methods are
// called by name with words as arguments. Setting a name to null drops its object, which is how
// the tests end a scene, so the pointers they hold are borrowed.
class RSceneTest : public SceneFixture {
protected:
    RScene* makeScene(const char* number, const char* name = "scene") {
        return static_cast<RScene*>(make(name, "RScene", {number}));
    }
    // A shown hotspot "spot" over (0, 0)-(20, 20).
    RCHotSpot* shownSpot() {
        auto* spot = static_cast<RCHotSpot*>(make("spot", "RCHotSpot", {"0", "0", "20", "20", "0"}));
        spot->show();
        return spot;
    }
    // Puts `names` at the back of the queue, starts the scene, then the queue.
    void startWithQueue(RScene* scene, std::initializer_list<const char*> names) {
        for (const char* n : names) call(scene, "addToQueueBack", {n});
        call(scene, "start");
        call(scene, "startQueue");
    }
    // A queued test step made by the script class (words: name, how, busy).
    TestAction* step(const char* name, const char* how = "", const char* busy = "") {
        // The script's name holds an adapter, and the TestAction is inside it. The tests keep the
        // inner pointer to finish the step, count its halts or hook into it.
        auto* adapter = static_cast<SOBActionAdapter*>(make(name, "TestStepAction", {name, how, busy}));
        return static_cast<TestAction*>(adapter->action);
    }
};

TEST_F(RSceneTest, StartShowsThePictureAndTheBrightenedPaletteAndNothingReachesTheScreenBefore) {
    loadSceneGroup(sceneResources(7, 1, kW, kH));
    // Making the scene already makes it current and turns mouse input and window updates off. They
    // stay off until "start", so half-built scenes are not seen.
    RScene* scene = makeScene("7");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(gCurrentScene, scene);
    EXPECT_EQ(currentRScene(), scene);
    EXPECT_EQ(scene->sceneId, 7);
    EXPECT_EQ(scene->actionQInterrupt, 1);
    EXPECT_EQ(gAsyncLoading, 0);
    EXPECT_TRUE(mouseOff());
    EXPECT_EQ(gameWindow->updateEnabled, 0);
    // Objects the script makes before "start" are drawn but not shown.
    make("spot", "RCHotSpot", {"0", "0", "10", "10", "0"});
    const int before = screenCopies;
    turns(5);
    EXPECT_EQ(screenCopies, before);
    EXPECT_EQ(gameWindow->background, nullptr);

    // Set by hand, to show that "start" clears it.
    gameWindow->inputBlocked = 1;
    call(scene, "start");
    EXPECT_EQ(gameWindow->inputBlocked, 0);
    EXPECT_EQ(gameWindow->updateEnabled, 1);
    EXPECT_TRUE(mouseOn());
    ASSERT_NE(gameWindow->background, nullptr);
    EXPECT_NE(gameWindow->keyDownLink(), nullptr);
    EXPECT_NE(gameWindow->background->mouseDownLink, nullptr);
    turn();
    EXPECT_GT(screenCopies, before);
    EXPECT_TRUE(showsPicture(1));
    EXPECT_TRUE(samePalette(windowPalette(), onCanvas(brightened(1))));
    // The scene palette: 10..245 brightened, 0..9 and 246..255 as stored.
    const std::vector<QXColor> table(gScenePalette, gScenePalette + kPaletteSize);
    EXPECT_TRUE(samePalette(table, brightened(1)));
    // The last entries on each side that keep their stored colour, and the two ends of the table;
    // entry 10 below is the first that is brightened.
    for (int i : {0, 9, 246, 255}) {
        EXPECT_EQ(table[size_t(i)].red, storedColor(1, i)[0]) << i;
        EXPECT_EQ(table[size_t(i)].blue, storedColor(1, i)[2]) << i;
    }
    EXPECT_NE(table[10].red, storedColor(1, 10)[0]);
    EXPECT_EQ(gameWindow->canvas->backColor.index, QXColor::kNothing);
    EXPECT_EQ(gameWindow->offscreen->backColor.index, -1);
}

TEST_F(RSceneTest, ASecondSceneReusesTheBackgroundAndTheWindowRepaintsAll) {
    std::vector<GroupResource> both = sceneResources(7, 1, kW, kH);
    for (auto& r : sceneResources(8, 2, kW, kH)) both.push_back(r);
    loadSceneGroup(both);
    call(makeScene("7"), "start");
    turn();
    QXTBackground* first = gameWindow->background;
    // Dropping the scene's name deletes it. The background is the window's and stays, which is why
    // its pointer can be compared after the second start.
    theHeap.setObjectNamed("scene", nullptr);
    EXPECT_EQ(gCurrentScene, nullptr);
    loadSceneGroup(both);  // the groups went with the first scene
    RScene* second = makeScene("8");
    const int before = screenCopies;
    turn();
    EXPECT_EQ(screenCopies, before);
    call(second, "start");
    EXPECT_EQ(gameWindow->background, first);
    // The whole window is marked as changed although the background object is the same, so nothing
    // of the first picture can remain. The turn below then makes exactly one copy to the screen.
    EXPECT_EQ(gameWindow->invalidArea.bounds(), (QXRect{0, 0, kW, kH}));
    turn();
    EXPECT_EQ(screenCopies, before + 1);
    EXPECT_TRUE(showsPicture(2));
    EXPECT_TRUE(samePalette(windowPalette(), onCanvas(brightened(2))));
}

TEST_F(RSceneTest, MissingResourcesAreReportedOnceAndTheSceneGoesOn) {
    loadSceneGroup({{"ASEQ", 9, pictureData(3, kW, kH)}});
    RScene* first = makeScene("9");
    call(first, "start");
    turn();
    EXPECT_EQ(boxes(), std::vector<std::string>{"Scene 9: no palette resource"});
    EXPECT_TRUE(showsPicture(3));
    theHeap.setObjectNamed("scene", nullptr);
    // Only a palette: the picture stays as it was, the palette is not
    // brightened a second time.
    loadSceneGroup({{"RRGB", 10, fixgen::rrgb(storedTable(4))}});
    // The log of boxes adds up, so it is cleared before the next scene and the comparison covers
    // that scene's messages alone.
    platform::headless::clearMessageBoxLog();
    call(makeScene("10"), "start");
    turn();
    EXPECT_EQ(boxes(), std::vector<std::string>{"Scene 10: no background picture"});
    EXPECT_TRUE(samePalette(windowPalette(), onCanvas(brightened(4))));
    platform::headless::clearMessageBoxLog();
    theHeap.setObjectNamed("scene", nullptr);
    loadSceneGroup({{"ASEQ", 11, pictureData(5, kW, kH)}});
    call(makeScene("11"), "start");
    // Scene 11 has a picture but no palette, so the colours of scene 10 stay. Brightening them
    // again would make them differ from brightened(4).
    EXPECT_TRUE(samePalette(windowPalette(), onCanvas(brightened(4))));
    // No creation word: scene 0, reported.
    platform::headless::clearMessageBoxLog();
    // Made under another name, so scene 11 keeps its own name on the heap.
    RScene* none = makeScene("", "other");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->sceneId, 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{"RScene: no scene number"});
}

TEST_F(RSceneTest, TheFirstSceneWithoutAPictureLeavesTheScreenBlack) {
    loadSceneGroup({{"RRGB", 12, fixgen::rrgb(storedTable(1))}});
    call(makeScene("12"), "start");
    turn();
    ASSERT_NE(gameWindow->background, nullptr);
    // The palette was loaded, but with no earlier picture to keep there is nothing to show except
    // black.
    EXPECT_TRUE(allBlack());
}

TEST_F(RSceneTest, TwoDelaysGiveOneQueueFinishedWithMouseInputOnAgain) {
    RScene* scene = makeScene("1");
    make("d1", "DelayAction", {"1"});
    make("d2", "DelayAction", {"1"});
    objtest::EventCount finished(scene, "queueFinished");
    call(scene, "addToQueueBack", {"d1"});
    call(scene, "addToQueueBack", {"d2"});
    call(scene, "startQueue");
    // The scene was not started, so the mouse is still off from its making. The end of the queue
    // is what turns it on here.
    EXPECT_TRUE(mouseOff());  // not started yet
    turnsUntil([&] { return finished.count > 0; }, 400);
    EXPECT_EQ(finished.count, 1);
    EXPECT_FALSE(scene->queue->hasWork());
    EXPECT_TRUE(mouseOn());
    // Further turns after the end, to show that the event does not come a second time.
    turns(150);
    EXPECT_EQ(finished.count, 1);
}

TEST_F(RSceneTest, StartQueueOnAnEmptyQueueFinishesAtOnce) {
    RScene* scene = makeScene("1");
    objtest::EventCount finished(scene, "queueFinished");
    // With nothing waiting, the event comes inside this call, without a turn. The queue's link
    // back to the scene is empty again afterwards.
    call(scene, "startQueue");
    EXPECT_EQ(finished.count, 1);
    EXPECT_TRUE(mouseOn());
    EXPECT_EQ(scene->queue->doneLink, nullptr);
}

TEST_F(RSceneTest, AddingANameThatHoldsNoActionAlertsTwiceAndLeavesTheQueue) {
    RScene* scene = makeScene("1");
    step("a");
    call(scene, "addToQueueBack", {"a"});
    make("spot", "RCHotSpot", {"0", "0", "10", "10", "0"});
    // The first name has no object at all, the second has one that is not an action. Both give the
    // same two messages, and the count of waiting actions stays at 1.
    for (const char* name : {"nothing", "spot"}) {
        platform::headless::clearMessageBoxLog();
        call(scene, "addToQueueBack", {name});
        EXPECT_EQ(boxes(), (std::vector<std::string>{std::string("Action name not found:  ") + name,
                                                     "Action not found.  RScene::yAddToQueueBack"}))
            << name;
        EXPECT_EQ(scene->queue->waiting.count, 1);
    }
    // With showOnAdd the name comes first.
    platform::headless::clearMessageBoxLog();
    scene->setProperty("showOnAdd", "1");
    EXPECT_EQ(scene->showOnAdd, 1);
    step("b");
    call(scene, "addToQueueBack", {"b"});
    EXPECT_EQ(boxes(), std::vector<std::string>{"Action in Queue: b\n"});
    EXPECT_EQ(scene->queue->waiting.count, 2);
    platform::headless::clearMessageBoxLog();
    call(scene, "addToQueueBack", {"nothing"});
    // The name is shown before it is looked up, so a missing one gives three boxes: the name, then
    // the two messages seen above.
    ASSERT_EQ(boxes().size(), 3u);
    EXPECT_EQ(boxes()[0], "Action in Queue: nothing\n");
}

// Clicks on a real hotspot while the queue runs.
TEST_F(RSceneTest, APressInterruptsTheQueueUnlessAnActionForbidsIt) {
    struct Case {
        const char* running;  // "busy" or ""
        const char* waiting;
        bool interrupts;
    };
    // Either action can forbid the interruption, the running one or one that still waits, so both
    // places are tried.
    for (const Case& c : {Case{"", "", true}, Case{"busy", "", false}, Case{"", "busy", false}}) {
        SCOPED_TRACE(std::string(c.running) + "/" + c.waiting);
        // Every case uses the same names, so the heap is emptied and set up again. The action log
        // is cleared last, because dropping the earlier objects can still write to it.
        theHeap.clear();
        theHeap.init();
        flushReleasedActions();
        actiontest::log().clear();
        RScene* scene = makeScene("1");
        RCHotSpot* spot = shownSpot();
        EventLog events;
        events.bind(scene, "queueFinished", "queueFinished");
        events.bind(spot, "hit", "hit");
        TestAction* first = step("first", "", c.running);
        step("second", "", c.waiting);
        startWithQueue(scene, {"first", "second"});
        pressAt(5, 5);
        if (c.interrupts) {
            // The queue is ended before the press goes on to the hotspot, so "hit" comes after
            // "queueFinished". The action log shows that "second" is halted too, though it was not
            // started.
            EXPECT_EQ(events.joined(), "queueFinished hit");
            EXPECT_FALSE(scene->queue->hasWork());
            EXPECT_EQ(actiontest::joined(), "start first halt first halt second");
            EXPECT_TRUE(mouseOn());
        } else {
            // A refused press is swallowed whole: the hotspot gets no "hit" either, and the queue
            // carries on with its next action as usual.
            EXPECT_EQ(events.joined(), "");
            EXPECT_EQ(scene->queue->current, first);
            first->finishNow();
            EXPECT_EQ(actiontest::joined(), "start first start second");
        }
    }
}

TEST_F(RSceneTest, StartQueueOnARunningQueueStartsTheNextActionBesideTheRunningOne) {
    RScene* scene = makeScene("1");
    objtest::EventCount finished(scene, "queueFinished");
    TestAction* a = step("a");
    TestAction* b = step("b");
    step("c");
    startWithQueue(scene, {"a", "b", "c"});
    // Starting again takes the next action from the queue without halting the one that runs, so a
    // and b run side by side.
    call(scene, "startQueue");
    EXPECT_EQ(actiontest::joined(), "start a start b");
    b->finishNow();
    a->finishNow();
    // Two actions ended but c was started once. It is still running, so the queue is not finished
    // until Esc (0x9B) ends it.
    EXPECT_EQ(actiontest::joined(), "start a start b start c");
    EXPECT_EQ(finished.count, 0);
    key(0x9B);
    EXPECT_EQ(finished.count, 1);
}

TEST_F(RSceneTest, APressWithActionQInterruptOffLetsTheQueueRunOutWithoutQueueFinished) {
    RScene* scene = makeScene("1");
    RCHotSpot* spot = shownSpot();
    objtest::EventCount hit(spot, "hit"), finished(scene, "queueFinished");
    TestAction* a = step("a");
    call(scene, "addToQueueBack", {"a"});
    call(scene, "start");
    // With the property at 0 the press leaves the queue alone and still reaches the hotspot. After
    // such a press the queue's own end sends no "queueFinished" either, so a script cannot count
    // on that event here.
    scene->setProperty("actionQInterrupt", "0");
    EXPECT_EQ(get(scene, "actionQInterrupt"), "0");
    call(scene, "startQueue");
    pressAt(5, 5);
    EXPECT_EQ(hit.count, 1);
    EXPECT_EQ(a->halts, 0);
    a->finishNow();
    EXPECT_EQ(finished.count, 0);
}

TEST_F(RSceneTest, AQueueFinishedHandlerThatRestartsTheQueueSeesItInterruptedToo) {
    RScene* scene = makeScene("1");
    RCHotSpot* spot = shownSpot();
    EventLog events;
    auto& finished = events.bind(scene, "queueFinished", "queueFinished");
    events.bind(spot, "hit", "hit");
    step("a");
    step("b");
    startWithQueue(scene, {"a"});
    // Lets the handler restart the queue once. Without it, each end of the queue would queue b
    // again, and the interruption would go round without end.
    bool again = true;
    finished.then = [&] {
        if (!again) return;
        again = false;
        call(scene, "addToQueueBack", {"b"});
        call(scene, "startQueue");
    };
    pressAt(5, 5);
    // Halting a sends the first event, whose handler starts b. The interruption goes on until the
    // queue has no work left, so b is halted as well and sends the second event. The hotspot is
    // hit after that.
    EXPECT_EQ(events.joined(), "queueFinished queueFinished hit");
    EXPECT_EQ(actiontest::joined(), "start a halt a start b halt b");
}

TEST_F(RSceneTest, AHandlerThatDropsTheSceneEndsTheInterruptionSafely) {
    RScene* scene = makeScene("1");
    RCHotSpot* spot = shownSpot();
    EventLog events;
    auto& finished = events.bind(scene, "queueFinished", "queueFinished");
    events.bind(spot, "hit", "hit");
    step("a");
    startWithQueue(scene, {"a"});
    // The scene is deleted inside its own event, while the press is still being handled. The
    // hotspot is a separate object on the heap, so it still gets its "hit".
    finished.then = [] { theHeap.setObjectNamed("scene", nullptr); };
    pressAt(5, 5);
    EXPECT_EQ(gCurrentScene, nullptr);
    EXPECT_EQ(events.joined(), "queueFinished hit");
    // The same from Esc and from the queue's own end.
    RScene* two = makeScene("1");
    // Each scene's event has its own word in the shared log, so the joined text shows that each
    // one came once and in which order.
    auto& f2 = events.bind(two, "queueFinished", "second");
    f2.then = [] { theHeap.setObjectNamed("scene", nullptr); };
    step("b");
    call(two, "addToQueueBack", {"b"});
    call(two, "start");
    call(two, "startQueue");
    key(0x9B);
    EXPECT_EQ(gCurrentScene, nullptr);
    RScene* three = makeScene("1");
    auto& f3 = events.bind(three, "queueFinished", "third");
    f3.then = [] { theHeap.setObjectNamed("scene", nullptr); };
    TestAction* c = step("c");
    call(three, "addToQueueBack", {"c"});
    call(three, "startQueue");
    // This time the queue ends by itself, so the scene goes while the action is still reporting
    // its end.
    c->finishNow();
    EXPECT_EQ(gCurrentScene, nullptr);
    EXPECT_EQ(events.joined(), "queueFinished hit second third");
    flushReleasedActions();
    (void)scene;
}

TEST_F(RSceneTest, AClickWhileANonInterruptibleBlockWaitsSkipsToTheActionAfterIt) {
    // The carry-on flag, as the start of such a block sets it when halted.
    RScene* scene = makeScene("1");
    RCHotSpot* spot = shownSpot();
    objtest::EventCount hit(spot, "hit"), finished(scene, "queueFinished");
    TestAction* a = step("a");
    step("b");
    startWithQueue(scene, {"a", "b"});
    // Sets the flag during the halt, which is when the queue looks at it. The queue then starts b
    // instead of dropping what waits, and the press is used up: neither event comes.
    a->onHalt = [scene] { scene->setQueueResume(); };
    pressAt(5, 5);
    EXPECT_EQ(hit.count, 0);
    EXPECT_EQ(finished.count, 0);
    EXPECT_EQ(actiontest::joined(), "start a halt a start b");
}

TEST_F(RSceneTest, APressWhileTheStartOfABlockWaitsSkipsToTheActionAfterItWithTheMouseOff) {
    RScene* scene = makeScene("1");
    RCHotSpot* spot = shownSpot();
    objtest::EventCount hit(spot, "hit"), finished(scene, "queueFinished");
    TestAction* a = step("a");
    make("block", "StartNIBAction");
    TestAction* b = step("b");
    startWithQueue(scene, {"a", "block", "b"});
    // Taken before the press, so that the mouse being off at the end can be put down to the block.
    ASSERT_TRUE(mouseOn());
    // Halting a runs the queue through the start of the block on to b. The mouse goes off on the
    // way and stays off, since b now runs inside the block.
    pressAt(5, 5);
    EXPECT_EQ(hit.count, 0);
    EXPECT_EQ(finished.count, 0);
    EXPECT_EQ(a->halts, 1);
    EXPECT_EQ(b->starts, 1);
    EXPECT_EQ(scene->queue->current, b);
    EXPECT_TRUE(mouseOff());
}

TEST_F(RSceneTest, EscFlushesAnInterruptibleQueueOnly) {
    RScene* scene = makeScene("1");
    objtest::EventCount finished(scene, "queueFinished");
    TestAction* a = step("a");
    step("b", "", "busy");
    startWithQueue(scene, {"a"});
    scene->queue->resumeNextOnHalt = 1;  // ignored by the flush
    key(0x9B);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(a->halts, 1);
    EXPECT_FALSE(scene->queue->hasWork());
    // Put back by hand, so that the second run differs from the first just in its action, which
    // forbids interruption.
    scene->queue->resumeNextOnHalt = 0;
    call(scene, "addToQueueBack", {"b"});
    call(scene, "startQueue");
    key(0x9B);
    EXPECT_EQ(finished.count, 1);
    EXPECT_TRUE(scene->queue->hasWork());
    // Other keys do nothing.
    for (uint8_t k : {uint8_t('a'), uint8_t(0x8D), uint8_t(0x88)}) key(k);
    EXPECT_EQ(finished.count, 1);
    // The quit dialog was not asked for either.
    EXPECT_TRUE(platform::dialog::log().empty());
    EXPECT_TRUE(scene->queue->hasWork());
}

TEST_F(RSceneTest, CtrlQAsksTheQuitDialogAndItsFirstButtonEndsTheRun) {
    call(makeScene("1"), "start");
    // The answer has to be queued before the key, since the dialog opens while the key is handled.
    // Answer 2 leaves the program running; answer 1, queued below, ends it.
    platform::dialog::queueAnswer(146, 2);
    key(0x11);
    ASSERT_EQ(platform::dialog::log().size(), 1u);
    EXPECT_EQ(platform::dialog::log()[0].number, 146);
    EXPECT_EQ(app->running, 1);
    platform::dialog::queueAnswer(146, 1);
    key(0x11);
    EXPECT_EQ(platform::dialog::log().size(), 2u);
    EXPECT_EQ(app->running, 0);
}

TEST_F(RSceneTest, DataMembersAndPaths) {
    RScene* scene = makeScene("1");
    call(scene, "start");
    scene->setProperty("clickOff", "1");
    EXPECT_TRUE(mouseOff());
    EXPECT_EQ(gameWindow->background->mouseDownLink, nullptr);
    EXPECT_EQ(get(scene, "clickOff"), "1");
    // The queue is empty, so it finishes at once and the mouse comes on. The property still reads
    // "1": it gives back the last value set, not the state of the mouse.
    call(scene, "startQueue");  // its end switches the mouse on again
    EXPECT_TRUE(mouseOn());
    EXPECT_EQ(get(scene, "clickOff"), "1");
    scene->setProperty("queueInterruptible", "0");
    EXPECT_TRUE(mouseOff());
    EXPECT_EQ(get(scene, "queueInterruptible"), "0");
    // Any value other than 0 should do to turn it on; 3 is taken and read back as 3, not as 1.
    scene->setProperty("queueInterruptible", "3");
    EXPECT_TRUE(mouseOn());
    EXPECT_NE(gameWindow->background->mouseDownLink, nullptr);
    EXPECT_EQ(get(scene, "queueInterruptible"), "3");
    call(scene, "enableAsynchronousResourceLoading");
    EXPECT_EQ(gAsyncLoading, 1);
    call(scene, "disableAsynchronousResourceLoading");
    EXPECT_EQ(gAsyncLoading, 0);
    // The name is cut to 13 characters. Writing the property below changes nothing, as the value
    // comes from the global name.
    setMapSceneName("Floresta-do-Norte");
    EXPECT_EQ(get(scene, "mapScene"), "Floresta-do-N");
    scene->setProperty("mapScene", "other");
    EXPECT_STREQ(gMapSceneName, "Floresta-do-N");
    // Both the name and the list are cut: 13 letters become 12, and of the six action ids the
    // first four are kept, with the count lowered to match.
    call(scene, "setLeftPathChar", {"Brumelinhoooo", "6", "1", "2", "3", "4", "5", "6"});
    call(scene, "setCenterPathRect", {"1", "2", "30", "40"});
    EXPECT_EQ(scene->paths[kLeftPath].set, 1);
    EXPECT_STREQ(scene->paths[kLeftPath].character, "Brumelinhooo");
    EXPECT_EQ(scene->paths[kLeftPath].count, 4);
    EXPECT_EQ(scene->paths[kLeftPath].actionIds[3], 4);
    EXPECT_EQ(scene->paths[kCenterPath].rect, (QXRect{1, 2, 30, 40}));
    EXPECT_EQ(scene->paths[kRightPath].set, 0);
    EXPECT_EQ(scene->paths[kRightPath].rect, QXRect::emptyRect);
    // The blocker is the reverse of the cursor: 0 shows it and 1 hides it.
    call(scene, "showCursor", {"0"});
    ASSERT_NE(mouseBlocker(), nullptr);
    EXPECT_TRUE(mouseBlocker()->isVisible());
    call(scene, "showCursor", {"1"});
    EXPECT_FALSE(mouseBlocker()->isVisible());
    call(scene, "setScreenCursor", {"1930"});
    ASSERT_NE(fullWindowCursor(), nullptr);
    EXPECT_EQ(fullWindowCursor()->cursor, 1930);
    EXPECT_EQ(fullWindowCursor()->z, 0);
    // A cursor of 0 removes the full-window object instead of giving it an empty cursor.
    call(scene, "setScreenCursor", {"0"});
    EXPECT_EQ(fullWindowCursor(), nullptr);
    for (const char* e : {"queueFinished", "goToSignin", "goToMapScene"})
        EXPECT_NE(scene->findProperty(e, QXScriptableObjectProperty::kEvent), nullptr) << e;
    call(scene, "blacken");
    EXPECT_TRUE(allBlack());
    EXPECT_EQ(gameWindow->updateEnabled, 0);
}

TEST_F(RSceneTest, DroppingTheSceneLeavesTheBlockerUpTheScreenBlackAndTheGroupsMarked) {
    loadSceneGroup(sceneResources(7, 1, kW, kH));
    RScene* scene = makeScene("7");
    call(scene, "start");
    // Set so that its removal together with the scene can be seen further down.
    call(scene, "setScreenCursor", {"1930"});
    turn();
    ASSERT_TRUE(showsPicture(1));
    TestAction* a = step("a");
    bool deleted = false;
    a->deleted = &deleted;
    call(scene, "addToQueueBack", {"a"});
    call(scene, "startQueue");
    objtest::EventCount finished(scene, "queueFinished");
    // The running action is halted, but "queueFinished" is not sent: a script must not be called
    // for a scene that is going.
    theHeap.setObjectNamed("scene", nullptr);
    EXPECT_EQ(finished.count, 0);
    EXPECT_EQ(a->halts, 1);
    ASSERT_NE(mouseBlocker(), nullptr);
    EXPECT_TRUE(mouseBlocker()->isVisible());
    EXPECT_EQ(mouseBlocker()->cursor, 1937);
    EXPECT_EQ(mouseBlocker()->z, 0x7FFF);
    EXPECT_EQ(fullWindowCursor(), nullptr);
    EXPECT_TRUE(allBlack());
    EXPECT_EQ(gameWindow->updateEnabled, 0);
    EXPECT_EQ(gCurrentScene, nullptr);
    EXPECT_EQ(gameWindow->keyDownLink(), nullptr);
    EXPECT_EQ(gameWindow->background->mouseDownLink, nullptr);
    // Dropping the scene marks its groups for unloading, and the purge is what takes them out of
    // the registry.
    ResourceRegistry::purge();
    EXPECT_FALSE(ResourceRegistry::hasResource(7, "ASEQ"));
    flushReleasedActions();
    // The adapter still held by the script lost its action to the queue.
    theHeap.setObjectNamed("a", nullptr);
    // The action is deleted when released actions are flushed, so its halt count could still be
    // read above. The flag is checked after the adapter's name has gone as well.
    flushReleasedActions();
    EXPECT_TRUE(deleted);
    // The screen shows nothing new until the next scene starts.
    const int before = screenCopies;
    turns(3);
    EXPECT_EQ(screenCopies, before);
}

TEST_F(RSceneTest, DroppingTheSceneSavesThePlayerRecord) {
    const objtest::ScratchDataHome home("qxscenesave", "", true);
    ASSERT_FALSE(home.root.empty());
    // The new object makes itself reachable as playerDB, which the test uses and deletes at the
    // end.
    new PlayerDb;
    playerDB->SetPlayer("Ana");
    playerDB->setScriptInt(3, 77);
    const std::string file = home.root + "/brumelos/kolvex.dat";
    auto storedInt = [&] {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
        // The offset is 2410, and the two bytes are read low byte first, so 77 is stored as 77, 0.
        // A missing or short file gives -1, so the check before the drop also holds when nothing
        // has been written yet.
        const size_t at = 8 + 2396 + 2 * 3;  // the first slot's script integer 3
        return b.size() > at + 1 ? int(b[at] | (b[at + 1] << 8)) : -1;
    };
    // Setting the integer does not write the file by itself; the drop of the scene below does.
    EXPECT_NE(storedInt(), 77);
    makeScene("1");
    theHeap.setObjectNamed("scene", nullptr);
    EXPECT_EQ(storedInt(), 77);
    delete playerDB;
}

TEST_F(RSceneTest, ASceneDroppedWhileAnAnimationActionRunsIsNeverCalledBack) {
    loadSceneGroup({{"ASEQ", 30, objtest::anim({{objtest::pic(0), objtest::pic(1), objtest::pic(2),
                                                   objtest::kEnd}})}});
    RScene* scene = makeScene("1");
    make("fly", "AnimAction", {"30", "5", "5", "3"});
    startWithQueue(scene, {"fly"});
    turns(3);
    theHeap.setObjectNamed("scene", nullptr);
    // Long enough for the animation to run on past the point where it was cut. Its adapter is
    // still on the heap during these turns, so a call back to the deleted scene would come here.
    turns(60);
    theHeap.setObjectNamed("fly", nullptr);
    turns(5);
    EXPECT_EQ(gCurrentScene, nullptr);
}

}  // namespace
}  // namespace scenetest
