// RAnimation: its own step on the shared step time, posted links and
// "paused", origin placement, frame events, presses and cursors, and
// animations whose data is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "actions/stand_in_scene.h"
#include "actions/test_actions.h"
#include "objects/objects_fixture.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "runtime/alerts.h"

namespace objtest {
namespace {

// Checks animations built from in-memory sequences by stepping a simulated clock and reading back
// the picture shown, the state and the links fired. makeAnim() registers data 100 and wave 200 and
// builds an animation on them, while watch() turns the loop and records each picture change with
// its time. Most tests let the loop do the stepping; a few call tick() directly, so that events
// put in the queue can be seen before EventQ::drain() runs them. Animations made with new are
// deleted by the test, and those from make() stay in theHeap. Where a test runs several rounds on
// number 100, it empties the resource registry in between.
class RAnimationTest : public ObjectFixture {
protected:
    // Animation 100 from the sequences, in memory, with wave 200.
    RAnimation* makeAnim(const std::vector<std::vector<AseqEntry>>& seqs, int8_t rate = 10, int32_t x = 0,
                         int32_t y = 0, int regX = -1, int regY = -1) {
        // The data has to be registered first, because the constructor looks up sequence 100 by
        // its number.
        resourcesInMemory({{"ASEQ", 100, anim(seqs, rate, 6, regX, regY)}, {"WAVE", 200, wave()}});
        return new RAnimation(100, x, y);
    }
    static int shown(const RAnimation* a) {
        // Compares cel pointers, so the result is the picture's index in the data and not the
        // entry index. It is -1 when no cel matches.
        for (int i = 0; i < a->celCount; ++i)
            if (a->celAt(i) == a->currentCel) return i;
        return -1;
    }
    // Turns until the clock reads `until`, noting "time:cel" at every change.
    std::string watch(RAnimation* a, uint32_t until) {
        std::string out;
        while (milliseconds() < until) {
            // Read before the turn, since a turn steps at the clock it begins with and the time
            // moves on afterwards. Read later, the first change would appear as 110 instead of
            // 100.
            const uint32_t t = milliseconds();
            const int before = shown(a);
            turn();
            if (shown(a) != before) out += (out.empty() ? "" : " ") + std::to_string(t) + ":" + std::to_string(shown(a));
        }
        return out;
    }
    // Names of queued events as they run, in order.
    struct Order {
        std::vector<std::string> names;
        void code() { names.push_back("code"); }
        void pauseLink() { names.push_back("pause link"); }
        void loop() { names.push_back("loop"); }
        void paused() { names.push_back("paused"); }
    };
};

TEST_F(RAnimationTest, StepsEveryTenthOfASecondAndRestartsFromTheStepAfterAStall) {
    RAnimation* a = makeAnim({{pic(0), pic(1), pic(2), pic(3), pic(4), pic(5), kLoop, kEnd}});
    // The base class's show only makes it visible. The animation's own "show" would start it
    // playing as well.
    a->QXTrinket::show();
    a->play();
    EXPECT_EQ(watch(a, 400), "100:1 200:2 300:3");
    // A stall of 350 ms: one step when the loop runs again, then 100 ms
    // steps from that step, with no catching up.
    platform::headless::advanceTime(350);
    // 400 + 350 = 750, where one step runs although those of 400, 500, 600 and 700 were missed.
    // The next one is due at 850, counted from the late step.
    EXPECT_EQ(watch(a, 1000), "750:4 850:5 950:0");
    delete a;
}

TEST_F(RAnimationTest, RateZeroOrBelowStepsOncePerSecond) {
    for (int8_t rate : {int8_t(0), int8_t(-3)}) {
        RAnimation* a = makeAnim({{pic(0), pic(1), pic(2), kLoop, kEnd}}, rate);
        a->play();
        // The clock runs on between the two rounds, so the expected times are relative to this
        // one.
        const uint32_t t0 = milliseconds();
        const std::string w = watch(a, t0 + 2100);
        EXPECT_EQ(w, std::to_string(t0 + 1000) + ":1 " + std::to_string(t0 + 2000) + ":2")
            << int(rate);
        delete a;
        // Both rounds use number 100; emptying the registry lets the second one get data with its
        // own rate.
        ResourceRegistry::closeAll();
        ResourceRegistry::purge();
    }
}

TEST_F(RAnimationTest, DueTimesCompareAcrossTheClockWrap) {
    RAnimation* a = makeAnim({{pic(0), pic(1), pic(2), pic(3), pic(4), pic(5), kLoop, kEnd}});
    // The clock wraps to 0 after 251 ms, so the steps at 100 and 200 come before the wrap and
    // those at 300 to 500 after it.
    platform::headless::setTime(0xFFFFFFFFu - 250);
    a->play();
    const uint32_t start = milliseconds();
    std::string out;
    // Counts turns instead of using watch(), whose test of the clock against an end time would
    // fail across the wrap.
    for (int i = 0; i < 60; ++i) {
        const int before = shown(a);
        turn();
        // Unsigned subtraction stays right over the wrap: a step time of 49 less the start value
        // 0xFFFFFFFF - 250 gives 300.
        if (shown(a) != before) out += (out.empty() ? "" : " ") + std::to_string(RAnimation::sharedStepTime - start);
    }
    EXPECT_EQ(out, "100 200 300 400 500");
    delete a;
}

TEST_F(RAnimationTest, ACompletionThatDeletesItsAnimationEndsTheStep) {
    RAnimation* a = makeAnim({{pic(0), kPause, pic(1), kEnd}});
    Counter done;
    done.then = [&] {
        delete a;
        a = nullptr;
    };
    const auto link = done.link();
    QXLink::store(a->completionLink, &link);
    // The pause and frame 2 fall in the same step at 100 ms. The same counter hangs on both, so a
    // second call would show that the step went on after the deletion.
    a->addFrameLink(2, &link);
    a->play();
    turns(15);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(a, nullptr);
}

TEST_F(RAnimationTest, NewAnimationsAreHiddenAndStillAndPlayStepsAHiddenOne) {
    RAnimation* a = makeAnim({{pic(0), pic(1), pic(2), kLoop, kEnd}});
    make("a", "RAnimation", {"100", "0", "0", "5"});
    auto* s = static_cast<RAnimation*>(theHeap.objectNamed("a"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->z, 5);
    // An animation built in code and one built by script must start out the same.
    for (RAnimation* x : {a, s}) {
        EXPECT_FALSE(x->isVisible());
        EXPECT_EQ(x->state, kAnimStopped);
        EXPECT_FALSE(x->isMovable());
    }
    turns(30);
    EXPECT_EQ(shown(s), 0);
    call(s, "play");
    turns(25);
    // play() runs the sequence without making it visible; showing is a separate matter.
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(s->state, kAnimRunning);
    EXPECT_NE(s->entryIndex, 0);
    // Only this one is deleted here, as the scripted one belongs to theHeap.
    delete a;
}

TEST_F(RAnimationTest, HideStopsOnTheCurrentEntryAndShowGoesOnFromThere) {
    // Built only to register the data, then dropped; the script call below makes the animation
    // under test.
    delete makeAnim({{pic(0), pic(1), pic(2), pic(3), kLoop, kEnd}});
    auto* s = static_cast<RAnimation*>(make("a", "RAnimation", {"100", "0", "0", "0"}));
    ASSERT_NE(s, nullptr);
    call(s, "show");
    EXPECT_TRUE(s->isVisible());
    turns(15);  // 0 ms: picture 0, 100 ms: picture 1
    EXPECT_EQ(shown(s), 1);
    const int32_t entry = s->entryIndex;
    s->hide();
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(s->state, kAnimStopped);
    turns(30);
    EXPECT_EQ(s->entryIndex, entry);
    call(s, "show");
    // One turn is enough, so show makes a step due at once instead of waiting 100 ms. Picture 2
    // follows picture 1, which means the sequence was not rewound.
    turn();
    EXPECT_EQ(shown(s), 2);
}

TEST_F(RAnimationTest, PositionsFromTheDataWhenBothAreNegative) {
    resourcesInMemory({{"ASEQ", 100, anim({{pic(0, 2, 3), kEnd}}, 10, 1, 20, 30)}});
    struct Case {
        const char* x;
        const char* y;
        int32_t left, top;
    };
    // Only the first case takes the stored position: 20 + 2 = 22 and 30 + 3 = 33. With one
    // negative value both are plain coordinates, so "-1", "5" gives -1 + 2 = 1 and 5 + 3 = 8.
    const Case cases[] = {{"-1", "-1", 22, 33}, {"-1", "5", 1, 8}, {"7", "-4", 9, -1}, {"7", "5", 9, 8}};
    for (const Case& c : cases) {
        auto* a = static_cast<RAnimation*>(make("a", "RAnimation", {"100", c.x, c.y, "0"}));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->rect.left, c.left) << c.x << " " << c.y;
        EXPECT_EQ(a->rect.top, c.top) << c.x << " " << c.y;
        // Each case makes its own "a", so the heap is emptied and set up again before the next.
        theHeap.clear();
        theHeap.init();
    }
}

TEST_F(RAnimationTest, PicturesStandAtTheOriginPlusTheirOffsetAndMovesCarryIt) {
    RAnimation* a = makeAnim({{pic(0, 1, 1), pic(1, 5, 2), pic(2, 9, 3), kLoop, kEnd}}, 10, 10, 10);
    // The origin is the given position plus the first picture's offset: 10 + 1 = 11.
    EXPECT_EQ(a->originX, 11);
    EXPECT_EQ(a->originY, 11);
    a->play();
    turn();  // the first step shows picture 0 at the origin plus (1, 1)
    EXPECT_EQ(a->rect.left, 12);
    a->setX(30);  // between two steps
    EXPECT_EQ(a->rect.left, 30);
    // setX places the picture shown, so the origin follows from its offset: 30 - 1 = 29. The next
    // picture is placed from there.
    EXPECT_EQ(a->originX, 29);
    turns(10);
    EXPECT_EQ(shown(a), 1);
    EXPECT_EQ(a->rect.left, 29 + 5);
    EXPECT_EQ(a->rect.top, 11 + 2);
    int32_t dx = 3, dy = -2;
    a->moveBy(dx, dy);
    // An absolute move, so the moveBy before it leaves no trace. Picture 1 has offset (5, 2),
    // which puts the origin at (35, 18) and picture 2 at (44, 21).
    a->moveTo(40, 20);
    turns(10);
    EXPECT_EQ(shown(a), 2);
    EXPECT_EQ(a->rect.left, 40 - 5 + 9);
    EXPECT_EQ(a->rect.top, 20 - 2 + 3);
    delete a;
}

TEST_F(RAnimationTest, CodeLinkIsPostedForEveryCommandEntry) {
    Order order;
    RAnimation* a = makeAnim({{cmd(-600), pic(0), kPause, pic(1), cmd(-101, 200), pic(2), kLoop, kEnd}});
    const QXLinkToObj<Order> code(&order, &Order::code);
    a->setCodeLink(&code);
    a->play();
    turn();  // special
    // A command takes no step of its own: the special entry runs and the same step goes on to
    // picture 0.
    EXPECT_EQ(order.names.size(), 1u);
    turns(10);  // pause, then picture 1: halted
    EXPECT_EQ(order.names.size(), 2u);
    a->resume();
    turns(25);  // frame sound, picture 2, loop, special again
    EXPECT_EQ(order.names.size(), 5u);
    delete a;
}

TEST_F(RAnimationTest, PauseThenPictureRunsCodePausedAndPauseLinkAfterThePass) {
    Order order;
    RAnimation* a = makeAnim({{pic(0), kPause, pic(1), kEnd}});
    // Events are bound by name below, so an animation made with new is given its script class
    // first.
    QXScriptableObject::setClass(a, "RAnimation");
    const QXLinkToObj<Order> code(&order, &Order::code), pause(&order, &Order::pauseLink),
        paused(&order, &Order::paused);
    a->setCodeLink(&code);
    a->setPauseLink(&pause, 0);
    ASSERT_TRUE(a->bindEvent("paused", &paused, nullptr));
    Counter done;
    const auto doneLink = done.link();
    QXLink::store(a->completionLink, &doneLink);
    a->play();
    turn();
    EXPECT_EQ(shown(a), 0);
    // The step itself: halted, completion signalled at once, picture 1
    // shown; the links and "paused" wait in the queue.
    platform::headless::setTime(100);
    // Called directly and not through a turn, because a turn would also run the queue and hide the
    // difference between direct and posted calls.
    a->tick();
    EXPECT_EQ(shown(a), 1);
    EXPECT_EQ(a->state, kAnimHalted);
    EXPECT_EQ(done.calls, 1);
    EXPECT_TRUE(order.names.empty());
    EventQ::drain();
    EXPECT_EQ(order.names, (std::vector<std::string>{"code", "paused", "pause link"}));
    delete a;
}

TEST_F(RAnimationTest, LoopCountThreePlaysThreePassesAndHaltsOnTheLastPicture) {
    RAnimation* a = makeAnim({{pic(0), pic(1), pic(2), kLoop, kEnd}});
    QXScriptableObject::setClass(a, "RAnimation");
    EventCount paused(a, "paused");
    a->loopCount = 3;
    a->play();
    // Passes begin at 0, 300 and 600 ms. At 900 the third loop entry uses up the count, so picture
    // 2 stays and no change is noted.
    EXPECT_EQ(watch(a, 1000), "100:1 200:2 300:0 400:1 500:2 600:0 700:1 800:2");
    EXPECT_EQ(a->state, kAnimHalted);
    EXPECT_EQ(shown(a), 2);
    // The event marks the final halt only; the two earlier loop entries do not fire it.
    EXPECT_EQ(paused.count, 1);
    delete a;
}

TEST_F(RAnimationTest, EndWithCountZeroStopsHidesAndRewinds) {
    RAnimation* a = makeAnim({{pic(0), pic(1), kEnd}});
    a->QXTrinket::show();
    a->play();
    // Picture 1 comes at 100 ms and the end entry at 200. Unlike a used-up loop count, the end
    // stops the animation instead of halting it.
    turns(40);
    EXPECT_EQ(a->state, kAnimStopped);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->entryIndex, 0);
    delete a;
}

TEST_F(RAnimationTest, FrameEventsFireWhenThePictureCountReachesTheirFrame) {
    struct Case {
        std::vector<AseqEntry> seq;
        int32_t frame;
        int expected;  // firings in 13 steps
    };
    const Case cases[] = {
        {{pic(0), pic(1), pic(2), pic(3), pic(4), kLoop, kEnd}, 3, 3},  // every pass (0.5 s each)
        {{pic(0), kLoop, kEnd}, 1, 1},                                  // one picture: once
        {{pic(0), pic(1), kEnd}, 0, 1},                                  // after the end
    };
    for (const Case& c : cases) {
        RAnimation* a = makeAnim({c.seq});
        Counter fired;
        const auto link = fired.link();
        a->addFrameLink(c.frame, &link);
        a->play();
        // 121 turns cover 0 to 1200 ms inclusive, which is 13 steps. With five pictures, frame 3
        // is reached at steps 3, 8 and 13, the last of them exactly at 1200 ms.
        turns(121);
        EXPECT_EQ(fired.calls, c.expected) << "frame " << c.frame;
        delete a;
        ResourceRegistry::closeAll();
        ResourceRegistry::purge();
    }
}

TEST_F(RAnimationTest, FrameSoundPlaysItsSoundOnceAndIgnoresFrameSoundCommands) {
    RAnimation* a = makeAnim({{pic(0), cmd(-101, 200), pic(1), kLoop, kEnd}});
    a->addFrameSound(2, 200);
    ASSERT_NE(a->frameEvents, nullptr);
    // The frame event holds a sound of its own, and the start link below sits on that one, so only
    // its starts are counted.
    RSound* s = a->frameEvents->head->item->sound;
    ASSERT_TRUE(s && s->hasSound());
    int starts = 0;
    struct Starts {
        int* n;
        void hit() { ++*n; }
    } counter{&starts};
    const QXLinkToObj<Starts> started(&counter, &Starts::hit);
    s->setStartLink(&started);
    a->play();
    turns(15);  // pictures 0 and 1 shown: frame 2
    // The start may come some turns after the step that asks for it, so this waits instead of
    // checking at once.
    EXPECT_TRUE(turnsUntil([&] { return starts == 1; }, 50));
    a->stopFrameSounds();
    a->clearFrameEvents();
    // Clearing leaves no list at all, not an empty one, so code that walks the events has to test
    // for null.
    EXPECT_EQ(a->frameEvents, nullptr);
    delete a;
}

TEST_F(RAnimationTest, AFrameLinkMayDeleteItsAnimationOrClearItsEvents) {
    for (int mode = 0; mode < 2; ++mode) {
        RAnimation* a = makeAnim({{pic(0), pic(1), kLoop, kEnd}});
        Counter first, second;
        // Two links on the same frame run in the order they were added. The first removes the
        // second along with its animation or its list, so the walk must notice this and not go on
        // to a freed event.
        first.then = [&] {
            if (mode == 0) {
                delete a;
                a = nullptr;
            } else {
                a->clearFrameEvents();
            }
        };
        const auto l1 = first.link(), l2 = second.link();
        a->addFrameLink(1, &l1);
        a->addFrameLink(1, &l2);
        a->play();
        turns(5);
        EXPECT_EQ(first.calls, 1);
        EXPECT_EQ(second.calls, 0) << mode;
        // In mode 0 the pointer is already null and this does nothing.
        delete a;
        ResourceRegistry::closeAll();
        ResourceRegistry::purge();
    }
}

TEST_F(RAnimationTest, DestroyingDropsTheQueuedPausedButNotThePauseLink) {
    // The pause comes first, so a single tick halts the animation.
    RAnimation* a = makeAnim({{kPause, pic(0), kEnd}});
    QXScriptableObject::setClass(a, "RAnimation");
    EventCount paused(a, "paused");
    Counter pause;
    const auto link = pause.link();
    a->setPauseLink(&link, 0);
    a->play();
    a->tick();  // halts: "paused" and the pause link are queued
    EXPECT_EQ(EventQ::count(), 2);
    delete a;
    // "paused" belongs to the animation and leaves the queue with it. The pause link points at the
    // test's own counter, which is still alive, so it stays and runs.
    EXPECT_EQ(EventQ::count(), 1);
    EventQ::drain();
    EXPECT_EQ(pause.calls, 1);
    EXPECT_EQ(paused.count, 0);
}

TEST_F(RAnimationTest, ClickedAsksTheSceneAndMayDeleteItsAnimation) {
    delete makeAnim({{pic(0), kEnd}});
    auto* a = static_cast<RAnimation*>(make("a", "RAnimation", {"100", "0", "0", "0"}));
    ASSERT_NE(a, nullptr);
    call(a, "show");
    EventCount clicked(a, "clicked");
    pressAt(1, 1);
    EXPECT_EQ(clicked.count, 1);

    a->setProperty("clickable", "0");
    EXPECT_EQ(get(a, "clickable"), "0");
    pressAt(1, 1);
    EXPECT_EQ(clicked.count, 1);
    a->setProperty("clickable", "1");

    {
        // The scene lives only in this block, so the press after it meets no busy queue.
        actiontest::StandInScene scene;
        auto* busy = new actiontest::TestAction("busy", actiontest::TestAction::kLater, 0);
        scene.queue.addToBack(busy);
        scene.queue.start();
        pressAt(1, 1);
        EXPECT_EQ(clicked.count, 1);  // the scene's work refused
        scene.queue.flush();
    }
    clicked.then = [a] { theHeap.forgetObject(a); };  // the handler deletes its animation
    pressAt(1, 1);
    EXPECT_EQ(clicked.count, 2);
    // The pointer is stale after the handler has run, so the check goes by name through the heap.
    EXPECT_EQ(theHeap.objectNamed("a"), nullptr);
}

TEST_F(RAnimationTest, CursorsApplyOnHoverAndReadBackAsNumbers) {
    delete makeAnim({{pic(0), kEnd}});
    auto* a = static_cast<RAnimation*>(make("a", "RAnimation", {"100", "0", "0", "0"}));
    ASSERT_NE(a, nullptr);
    call(a, "show");
    a->setProperty("cursor", "1930");
    a->setProperty("grabCursor", "1931");
    EXPECT_EQ(get(a, "cursor"), "1930");
    EXPECT_EQ(get(a, "grabCursor"), "1931");
    hoverAt(50, 40);  // away, then over it again
    // The cursor is applied when the pointer comes over the animation, so the pointer has to leave
    // first.
    hoverAt(1, 1);
    EXPECT_EQ(platform::headless::currentCursorNumber(), 1930);
    a->setDragCursor();
    // The grab cursor shows at once, without another hover.
    EXPECT_EQ(platform::headless::currentCursorNumber(), 1931);
}

TEST_F(RAnimationTest, MissingDataGivesAnErrorAndAnAnimationNeverShownDrawnOrHit) {
    resourcesInMemory({{"WAVE", 200, wave()}});
    testing::internal::CaptureStderr();
    auto* a = static_cast<RAnimation*>(make("a", "RAnimation", {"321", "0", "0", "0"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the alert is the one report";
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(boxShown("321"));
    // Drops the expected alert, so that the empty list checked below means playing and painting
    // raised no further one.
    platform::headless::clearMessageBoxLog();
    call(a, "show");
    call(a, "play");
    turns(20);
    EXPECT_FALSE(a->isVisible());
    gameWindow->paintAll();
    turns(5);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(gameWindow->trinketAt(QXPoint{0, 0}), nullptr);
}

TEST_F(RAnimationTest, HasPictureEntryAndBuildSequence) {
    RAnimation* a = makeAnim({{pic(0, 1, 2), pic(1, 3, 4), kPause, pic(2, 5, 6), kEnd}});
    // Entry 2 is the pause, 4 the end, and 5 lies past the end; none of them is a picture.
    const int expected[] = {1, 1, 0, 1, 0, 0};
    for (int n = 0; n < 6; ++n) EXPECT_EQ(a->hasPictureEntry(n), expected[n]) << n;
    const int32_t indices[] = {2, 0};
    // A count of 3 makes two pictures, as the count is one more than the indices given. Index n
    // stands for entry n + 1: 2 picks cel 2 at dx 5, and 0 picks cel 1 at dx 3.
    EXPECT_EQ(a->buildSequence(3, indices), 0);
    EXPECT_EQ(a->sequenceCount, 2);
    EXPECT_EQ(a->sequenceIndex, 1);
    const AnimEntry* s = a->entries;
    EXPECT_EQ(s[0].cel, 2);
    EXPECT_EQ(s[0].dx, 5);
    EXPECT_EQ(s[1].cel, 1);
    EXPECT_EQ(s[1].dx, 3);
    EXPECT_EQ(s[2].cel, kAnimPause);
    // The rest picture after the pause is cel 0, but it stands at the offset of entry 1.
    EXPECT_EQ(s[3].cel, 0);
    EXPECT_EQ(s[3].dx, 3);
    EXPECT_EQ(s[4].cel, kAnimLoop);
    EXPECT_EQ(s[5].cel, kAnimEnd);
    delete a;
}

TEST_F(RAnimationTest, DirectAlertsGoToTheRunLog) {
    // The process number in the name keeps test runs going on at the same time from sharing a
    // file.
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-ranim_log.txt";
    ASSERT_TRUE(openGameLog(path));
    RAnimation* a = makeAnim({{kEnd}});  // data without a picture
    // There is no picture to play, so it is only made visible; the painting in the next turns then
    // raises the alert.
    a->QXTrinket::show();
    a->markDirty();
    turns(2);
    // Closed before reading, so that the whole text is in the file.
    closeGameLog();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("message box \"CurrPictureOffset is zero\" -> 1"), std::string::npos) << text.str();
    std::remove(path.c_str());
    delete a;
}

}  // namespace
}  // namespace objtest
