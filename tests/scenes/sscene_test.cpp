// The coded-scene base through a small subclass: one action at a time with
// continuations, the idle timer, Esc, background clicks, the practice-map
// button and what the base leaves to its subclasses.
#include <gtest/gtest.h>

#include <algorithm>

#include "actions/animact.h"
#include "framework/core/qxutil.h"
#include "objects/ranimation.h"
#include "objects/ralarm.h"
#include "runtime/currentscene.h"
#include "runtime/mouseblocker.h"
#include "scenes/scene_fixture.h"
#include "scenes/sscene.h"

namespace scenetest {
namespace {

using actiontest::TestAction;

// Records the calls of the slots a subclass overrides.
class TestCodedScene : public SScene {
public:
    void declareMembers() override { SScene::declareMembers(); }
    void escapePressed() override { calls.push_back("escape"); }
    // The call is logged before the hook runs, so a count of "idle" entries includes the very call
    // in which onIdle stops the timer.
    void idleTimeout() override {
        calls.push_back("idle");
        if (onIdle) onIdle();
    }
    // Logs the call and still hands the link on to the base, so that whatever waits for the
    // closing is served as in a real scene.
    void closeToolkit(const QXLink* done) override {
        calls.push_back("closeToolkit");
        SScene::closeToolkit(done);
    }
    std::vector<std::string> calls;
    std::function<void()> onIdle;
};

QXScriptableObject* makeTestCodedScene() { return new TestCodedScene; }
// Registers the factory under the name that makeScene passes to the fixture. The static_cast there
// relies on this factory returning a TestCodedScene.
QXSR testCodedSceneClass("TestCodedScene", makeTestCodedScene);

using Next = objtest::Counter;  // counts its calls, may run more

class SSceneTest : public SceneFixture {
protected:
    // The scene is held by the heap under the name "coded" and the pointer returned here does not
    // own it. drop() ends the scene by clearing that name, so a test must not use the pointer
    // afterwards.
    TestCodedScene* makeScene() { return static_cast<TestCodedScene*>(make("coded", "TestCodedScene")); }
    void drop() { theHeap.setObjectNamed("coded", nullptr); }
};

TEST_F(SSceneTest, ConstructionShowsTheScreenAndTakesTheKeysButIsNoCurrentScene) {
    setMouseBlocker(0);
    // Starts from 0 so that the 1 checked below can only come from the construction of the scene.
    gameWindow->updateEnabled = 0;
    TestCodedScene* scene = makeScene();
    EXPECT_EQ(gAsyncLoading, 1);
    EXPECT_EQ(gCurrentScene, nullptr);
    ASSERT_NE(fullWindowCursor(), nullptr);
    EXPECT_EQ(fullWindowCursor()->cursor, 1924);
    EXPECT_EQ(fullWindowCursor()->z, 0);
    EXPECT_FALSE(mouseBlocker()->isVisible());
    EXPECT_EQ(gameWindow->updateEnabled, 1);
    EXPECT_NE(gameWindow->keyDownLink(), nullptr);
    for (const char* e : {"goBack", "goForward", "gotoSignIn", "gotoPracticeMap", "gotoMapScene"})
        EXPECT_NE(scene->findProperty(e, QXScriptableObjectProperty::kEvent), nullptr) << e;
    setMapSceneName("Lago");
    EXPECT_EQ(get(scene, "mapScene"), "Lago");
    // The property reads the global name, but a write to it does not get through: gMapSceneName
    // still holds "Lago" afterwards.
    scene->setProperty("mapScene", "Outro");
    EXPECT_STREQ(gMapSceneName, "Lago");
}

TEST_F(SSceneTest, LoadBackgroundShowsThePaletteAndPictureAndClearBackgroundBlackens) {
    loadSceneGroup(sceneResources(20, 6, kW, kH));
    TestCodedScene* scene = makeScene();
    scene->loadBackground(20);
    turn();
    EXPECT_TRUE(showsPicture(6));
    const std::vector<QXColor> table(gCodedScenePalette, gCodedScenePalette + kPaletteSize);
    EXPECT_TRUE(samePalette(table, brightened(6)));
    EXPECT_TRUE(samePalette(windowPalette(), onCanvas(brightened(6))));
    EXPECT_EQ(gameWindow->offscreen->backColor.index, 0);
    EXPECT_EQ(gameWindow->canvas->backColor.index, QXColor::kNothing);
    ASSERT_NE(gameWindow->background->mouseDownLink, nullptr);
    // Taken just before the clearing, so that the comparison below shows one single copy to the
    // screen for the whole change to black.
    const int before = screenCopies;
    scene->clearBackground();
    turn();
    EXPECT_TRUE(allBlack());
    EXPECT_EQ(screenCopies, before + 1);
}

TEST_F(SSceneTest, AContinuationRunsAfterCompletionAndAfterInterruption) {
    TestCodedScene* scene = makeScene();
    auto* a = new TestAction("a");
    Next next;
    // One link serves both actions, so the calls add up: 1 after a has finished, 2 after b was
    // interrupted.
    const auto link = next.link();
    scene->runAction(a, &link);
    EXPECT_EQ(scene->action, a);
    a->finishNow();
    EXPECT_EQ(next.calls, 1);
    EXPECT_EQ(scene->action, nullptr);
    EXPECT_TRUE(isReleased(a));
    auto* b = new TestAction("b");
    scene->runAction(b, &link);
    EXPECT_EQ(scene->interruptAction(), 1);
    EXPECT_EQ(b->halts, 1);
    EXPECT_EQ(next.calls, 2);
    EXPECT_EQ(scene->doneLink, nullptr);
    // A released action lives on until this flush, which is why "delete a" comes after everything
    // b did. The flush deletes the latest release first, and without it the two delete entries
    // would be lacking from the log.
    flushReleasedActions();
    EXPECT_EQ(actiontest::joined(), "start a start b halt b delete b delete a");
}

TEST_F(SSceneTest, AContinuationThatStartsAnotherActionSeesItInterruptedToo) {
    TestCodedScene* scene = makeScene();
    Next first, second;
    auto* c = new TestAction("c");
    first.then = [&] {
        // This link is a local of the lambda and gone when it returns, yet second must still be
        // called when c is interrupted later.
        const auto l = second.link();
        scene->runAction(c, &l);
    };
    const auto l = first.link();
    scene->runAction(new TestAction("b"), &l);
    // One call works through the whole chain: b is halted, first runs and starts c, c is halted in
    // turn and second runs. An answer of 1 therefore means that nothing is running any more, not
    // just that the first action was stopped.
    EXPECT_EQ(scene->interruptAction(), 1);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(c->halts, 1);
    EXPECT_EQ(scene->action, nullptr);
    // A continuation that starts one that may not be interrupted: the
    // answer is 0 and that one runs on.
    auto* busy = new TestAction("busy", TestAction::kLater, 0);
    first.then = [&] { scene->runAction(busy, nullptr); };
    scene->runAction(new TestAction("d"), &l);
    EXPECT_EQ(scene->interruptAction(), 0);
    EXPECT_EQ(scene->action, busy);
    EXPECT_EQ(busy->halts, 0);
    flushReleasedActions();
}

TEST_F(SSceneTest, ANonInterruptibleActionAnswersZeroAndNothingChanges) {
    TestCodedScene* scene = makeScene();
    // The last argument, 0, makes the action refuse an interruption. It can still be completed
    // with finishNow.
    auto* busy = new TestAction("busy", TestAction::kLater, 0);
    Next next;
    const auto l = next.link();
    scene->runAction(busy, &l);
    EXPECT_EQ(scene->interruptAction(), 0);
    EXPECT_EQ(scene->action, busy);
    // The refusal must not use up the continuation. It stays in place and runs once when the
    // action finishes below.
    EXPECT_NE(scene->doneLink, nullptr);
    EXPECT_EQ(busy->halts, 0);
    EXPECT_EQ(next.calls, 0);
    // With nothing running the answer is 1 at once.
    busy->finishNow();
    EXPECT_EQ(next.calls, 1);
    EXPECT_EQ(scene->interruptAction(), 1);
}

TEST_F(SSceneTest, RunningASecondActionDropsTheFirstWithoutItsContinuation) {
    TestCodedScene* scene = makeScene();
    Next one, two;
    auto* a = new TestAction("a");
    const auto l1 = one.link(), l2 = two.link();
    scene->runAction(a, &l1);
    auto* b = new TestAction("b");
    // Unlike interruptAction, which runs the continuation of what it halts, starting a second
    // action throws the first one's link away. So one stays at 0 calls while a is halted and
    // released.
    scene->runAction(b, &l2);
    EXPECT_EQ(a->halts, 1);
    EXPECT_TRUE(isReleased(a));
    EXPECT_EQ(a->doneLink, nullptr);
    b->finishNow();
    EXPECT_EQ(one.calls, 0);
    EXPECT_EQ(two.calls, 1);
}

TEST_F(SSceneTest, AnActionThatCompletesOnItsHaltRunsTheContinuationOnce) {
    TestCodedScene* scene = makeScene();
    auto* a = new TestAction("a");
    // The action reports its completion from inside its own halt, while interruptAction is still
    // at work. Completion and interruption both lead to the continuation, and it must run for only
    // one of them.
    a->onHalt = [a] { a->completeNow(); };
    Next next;
    const auto l = next.link();
    scene->runAction(a, &l);
    EXPECT_EQ(scene->interruptAction(), 1);
    EXPECT_EQ(next.calls, 1);
}

TEST_F(SSceneTest, TheIdleTimerFiresOnlyWhileNothingRuns) {
    TestCodedScene* scene = makeScene();
    auto idles = [&] { return int(std::count(scene->calls.begin(), scene->calls.end(), "idle")); };
    auto* a = new TestAction("a");
    scene->runAction(a, nullptr);
    scene->startIdleTimer(10);
    // The timer counts while nothing runs: runAction stops it.
    scene->runAction(new TestAction("b"), nullptr);  // drops a
    turns(2500);  // 25 s with an action running
    EXPECT_EQ(idles(), 0);
    static_cast<TestAction*>(scene->action)->finishNow();
    const uint32_t ended = milliseconds();
    // A turn is 10 ms, as the 2500 turns for 25 s above show, so 1200 turns wait up to 12 s for a
    // period of 10 s.
    ASSERT_TRUE(turnsUntil([&] { return idles() == 1; }, 1200));
    const uint32_t first = milliseconds() - ended;
    // Measured from the end of b: the 25 s that passed while it ran do not count, and the full
    // period starts when the scene falls idle.
    EXPECT_GE(first, 10000u);
    EXPECT_LE(first, 11100u);
    ASSERT_TRUE(turnsUntil([&] { return idles() == 2; }, 1200));
    const uint32_t second = milliseconds() - ended;
    // The timer goes on by itself after a call. This gap lies between two observed calls, so its
    // lower bound is 100 ms looser than the one above.
    EXPECT_GE(second - first, 9900u);
    EXPECT_LE(second - first, 11100u);
    // An interruption restarts it from the full period.
    turns(500);
    scene->runAction(new TestAction("c"), nullptr);
    EXPECT_EQ(scene->idleTimer->running, 0);
    EXPECT_EQ(scene->interruptAction(), 1);
    const uint32_t interrupted = milliseconds();
    ASSERT_TRUE(turnsUntil([&] { return idles() == 3; }, 1200));
    // The 5 s that had passed before c started are forgotten. A timer that merely went on would
    // call after about 5 s, well short of this bound.
    EXPECT_GE(milliseconds() - interrupted, 10000u);
    // An idle call that stops the timer ends it.
    scene->onIdle = [scene] { scene->stopIdleTimer(); };
    ASSERT_TRUE(turnsUntil([&] { return idles() == 4; }, 1200));
    EXPECT_EQ(scene->idleTimer, nullptr);
    // 12 s are more than one period, so a timer that outlived its stop would show up as a fifth
    // call.
    turns(1200);
    EXPECT_EQ(idles(), 4);
    flushReleasedActions();
}

TEST_F(SSceneTest, EscInterruptsAndThenCallsTheSceneAlsoWhenNothingMayBeInterrupted) {
    TestCodedScene* scene = makeScene();
    key(0x9B);
    EXPECT_EQ(scene->calls, std::vector<std::string>{"escape"});
    auto* a = new TestAction("a");
    Next next;
    const auto l = next.link();
    // The continuation writes into the same list as escapePressed, which makes the order visible:
    // the interrupted action's continuation comes first, then the scene hears of the key.
    next.then = [scene] { scene->calls.push_back("continuation"); };
    scene->runAction(a, &l);
    key(0x9B);
    EXPECT_EQ(scene->calls, (std::vector<std::string>{"escape", "continuation", "escape"}));
    auto* busy = new TestAction("busy", TestAction::kLater, 0);
    scene->runAction(busy, nullptr);
    key(0x9B);
    EXPECT_EQ(scene->calls.back(), "escape");
    EXPECT_EQ(scene->action, busy);
    // Ctrl-Q asks dialog 146; other keys do nothing.
    platform::dialog::queueAnswer(146, 2);
    // Answer 2 leaves the program running, answer 1 further down ends it. Each answer has to be
    // queued before the key press that raises the dialog.
    key(0x11);
    EXPECT_EQ(app->running, 1);
    key('x');
    // Three entries from before plus one for the Esc that busy refused. The count is what proves
    // that last call, because the list ended in "escape" already. Ctrl-Q and x add nothing.
    EXPECT_EQ(scene->calls.size(), 4u);
    platform::dialog::queueAnswer(146, 1);
    key(0x11);
    EXPECT_EQ(platform::dialog::log().size(), 2u);
    EXPECT_EQ(app->running, 0);
}

TEST_F(SSceneTest, ABackgroundClickInterruptsAndThenClosesTheToolkit) {
    loadSceneGroup(sceneResources(20, 6, kW, kH));
    TestCodedScene* scene = makeScene();
    scene->loadBackground(20);
    setFullWindowCursor(0, 0);  // clicks reach the background itself
    auto* a = new TestAction("a");
    scene->runAction(a, nullptr);
    pressAt(10, 10);
    EXPECT_EQ(a->halts, 1);
    EXPECT_EQ(scene->calls, std::vector<std::string>{"closeToolkit"});
    auto* busy = new TestAction("busy", TestAction::kLater, 0);
    scene->runAction(busy, nullptr);
    pressAt(10, 10);
    // A refused interruption swallows the click: the list still has its one entry, so closeToolkit
    // was not called again.
    EXPECT_EQ(scene->calls.size(), 1u);
    EXPECT_EQ(busy->halts, 0);
    // With no toolkit the close runs its link at once.
    Next next;
    const auto l = next.link();
    // The qualified call goes past the override, so nothing is logged and the base alone is
    // tested.
    scene->SScene::closeToolkit(&l);
    EXPECT_EQ(next.calls, 1);
    EXPECT_EQ(scene->acceptTool(3, QXRect{0, 0, 5, 5}), 0);
    // The same question through the interface, to show that a caller who knows only a ToolReceiver
    // gets the base's refusal too.
    ToolReceiver* receiver = scene;
    EXPECT_EQ(receiver->acceptTool(3, QXRect{0, 0, 5, 5}), 0);
}

TEST_F(SSceneTest, ThePracticeMapButtonLeavesOnlyWhenTheActionMayBeInterrupted) {
    loadSceneGroup({{"ASEQ", 40, objtest::anim({{objtest::pic(0), objtest::kEnd}})}});
    TestCodedScene* scene = makeScene();
    objtest::EventCount practice(scene, "gotoPracticeMap");
    // The button is placed at (2, 2), so that the presses at (3, 3) land on it.
    scene->setupPracticeMapButton(40, 50, 2, 2);
    RAnimation* button = scene->practiceMapButton;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->cursor, 1926);
    EXPECT_EQ(button->z, 50);
    EXPECT_TRUE(button->isVisible());
    auto* busy = new TestAction("busy", TestAction::kLater, 0);
    scene->runAction(busy, nullptr);
    pressAt(3, 3);
    EXPECT_EQ(practice.count, 0);
    busy->finishNow();
    auto* a = new TestAction("a");
    scene->runAction(a, nullptr);
    pressAt(3, 3);
    EXPECT_EQ(practice.count, 1);
    EXPECT_EQ(a->halts, 1);
    // A press whose event drops the scene.
    practice.then = [this] { drop(); };
    // The handler drops the scene while the press on its button is still being handled, so nothing
    // on the way back may touch either of them. The turns afterwards give leftover work a chance
    // to run.
    pressAt(3, 3);
    EXPECT_EQ(practice.count, 2);
    turns(2);
}

TEST_F(SSceneTest, DeletionHaltsTheRunningActionAndRaisesTheBlocker) {
    loadSceneGroup(sceneResources(20, 6, kW, kH));
    TestCodedScene* scene = makeScene();
    scene->loadBackground(20);
    scene->startIdleTimer(10);
    turn();
    auto* a = new TestAction("a");
    Next next;
    const auto l = next.link();
    scene->runAction(a, &l);
    gCurrentScene = nullptr;
    drop();
    EXPECT_EQ(a->halts, 1);
    EXPECT_EQ(a->doneLink, nullptr);
    // Deleting the scene halts the action but drops its continuation, where interruptAction would
    // have run it. A continuation run now could reach a scene that is half gone.
    EXPECT_EQ(next.calls, 0);
    EXPECT_TRUE(isReleased(a));
    EXPECT_TRUE(mouseBlocker()->isVisible());
    EXPECT_EQ(mouseBlocker()->cursor, 1937);
    EXPECT_EQ(gameWindow->keyDownLink(), nullptr);
    EXPECT_EQ(gameWindow->background->mouseDownLink, nullptr);
    // The base neither blanks nor unloads.
    EXPECT_EQ(gameWindow->updateEnabled, 1);
    turn();
    EXPECT_TRUE(showsPicture(6));
    EXPECT_TRUE(ResourceRegistry::hasResource(20, "ASEQ"));
    // Longer than the 10 s idle period started above, so a timer left behind by the scene would
    // come due within these turns.
    turns(1200);
    EXPECT_EQ(next.calls, 0);
}

TEST_F(SSceneTest, ASceneDeletedWhileAnAnimationActionRunsIsNeverCalledBack) {
    loadSceneGroup({{"ASEQ", 30, objtest::anim({{objtest::pic(0), objtest::pic(1), objtest::pic(2),
                                                 objtest::kEnd}})}});
    TestCodedScene* scene = makeScene();
    gAsyncLoading = 0;
    auto* fly = new AnimAction(int16_t(30), 5, 5, 3, int16_t(0));
    scene->runAction(fly, nullptr);
    // Three turns get the animation under way. The 60 after the drop leave time for a surviving
    // action to report back to the deleted scene.
    turns(3);
    drop();
    turns(60);
    EXPECT_EQ(gCurrentScene, nullptr);
}

}  // namespace
}  // namespace scenetest
