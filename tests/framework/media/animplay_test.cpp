// Animation playback: frame timing on the virtual clock, the commands, loop
// counts, the stop index, rewinding and resuming, deletion from inside every
// call-out, and copies sharing their data.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "framework/core/qxstream.h"
#include "framework/media/animplay_fixture.h"

namespace animtest {
namespace {

class AnimPlayTest : public AnimFixture {
protected:
    // A long sequence of pictures: every frame step moves entryIndex on.
    QXAnimation* longAnimation(int8_t rate = 8) {
        std::vector<AseqEntry> seq;
        for (int i = 0; i < 60; ++i) seq.push_back(pic(int16_t(i % 2)));
        seq.push_back(kEnd);
        return make(seq, rate);
    }

    // Passes at the given times; the times at which a frame step was taken.
    std::vector<uint32_t> stepTimes(QXAnimation* a, const std::vector<uint32_t>& ticks) {
        std::vector<uint32_t> out;
        for (uint32_t t : ticks) {
            const int32_t before = a->entryIndex;
            passAt(t);
            if (a->entryIndex != before) out.push_back(t);
        }
        return out;
    }

    static std::vector<uint32_t> every(uint32_t from, uint32_t to, uint32_t step) {
        std::vector<uint32_t> v;
        for (uint32_t t = from; t <= to; t += step) v.push_back(t);
        return v;
    }

    static void classify(QXAnimation* a) { QXScriptableObject::setClass(a, "QXAnimation"); }
    static void bind(QXAnimation* a, const char* event, Counter& c) {
        const auto l = c.link();
        ASSERT_EQ(a->bindEvent(event, &l, nullptr), 1) << event;
    }
};

TEST_F(AnimPlayTest, StepsFallDueFromThePreviousDueTimeAndCatchUpOneFramePerTick) {
    QXAnimation* a = longAnimation(8);
    a->play();
    // Ticks every 50 ms from 0; then a stall of 600 ms, then ticks every 50
    // ms again. Due times are 125 ms apart from the first step.
    std::vector<uint32_t> ticks = every(0, 750, 50);
    const std::vector<uint32_t> after = every(1350, 1900, 50);
    ticks.insert(ticks.end(), after.begin(), after.end());
    const std::vector<uint32_t> want = {0,    150,  250,  400,  500,  650,  750,  // on time
                                        1350, 1400, 1450, 1500, 1550, 1600, 1650, // catching up, one per tick
                                        1750, 1900};                              // back on the schedule
    EXPECT_EQ(stepTimes(a, ticks), want);
}

TEST_F(AnimPlayTest, DueTimesAreComparedAcrossTheClockWraps) {
    const std::vector<uint32_t> relative = {0, 150, 250, 400, 500, 650, 750};
    for (uint32_t start : {0u, 0x7FFFFF00u, 0xFFFFFF80u}) {
        QXAnimation* a = longAnimation(8);
        platform::headless::setTime(start);
        a->play();
        std::vector<uint32_t> ticks;
        for (uint32_t d = 0; d <= 750; d += 50) ticks.push_back(start + d);
        std::vector<uint32_t> got = stepTimes(a, ticks);
        for (uint32_t& t : got) t -= start;
        EXPECT_EQ(got, relative) << "start " << start;
        delete a;
    }
}

TEST_F(AnimPlayTest, FrameRateOfZeroOrBelowStepsOncePerSecond) {
    for (int32_t rate : {0, -1, -112}) {
        QXAnimation* a = longAnimation(8);
        a->setFrameRate(rate);
        platform::headless::setTime(0);
        a->play();
        EXPECT_EQ(a->updateRate(), 1) << "rate " << rate;
        EXPECT_EQ(stepTimes(a, every(0, 2250, 250)), (std::vector<uint32_t>{0, 1000, 2000})) << "rate " << rate;
        delete a;
    }
}

struct LoopCase {
    const char* name;
    std::vector<AseqEntry> entries;
    int32_t loopCount;
    int steps;
    const char* looks;  // look() after each step
    int loopCalls;
    int pauses;  // pause link calls; the event "paused" must match
};

TEST_F(AnimPlayTest, LoopCountsPausesAndEnds) {
    const LoopCase cases[] = {
        {"end, no loop count: once, then stopped and hidden", {pic(0), pic(1), kEnd}, 0, 4, "0 1 1s- 1s-", 0, 0},
        {"end with loop count 3", {pic(0), pic(1), kEnd}, 3, 8, "0 1 0 1 0 1 1h 1h", 2, 1},
        {"loop command, loop count 0: for ever", {pic(0), pic(1), kLoop, kEnd}, 0, 6, "0 1 0 1 0 1", 2, 0},
        {"end with a negative count: for ever", {pic(0), pic(1), kEnd}, -1, 6, "0 1 0 1 0 1", 2, 0},
        {"loop command with loop count 1", {pic(0), pic(1), kLoop, kEnd}, 1, 4, "0 1 1h 1h", 0, 1},
        {"pause first: halts showing the picture after it", {kPause, pic(0), kLoop, kEnd}, 0, 3, "0h 0h 0h", 0, 1},
        {"pause under a loop count is passed over", {pic(0), kPause, pic(1), kEnd}, -1, 4, "0 1 0 1", 1, 0},
        {"other commands are stepped over", {pic(0), cmd(-3), cmd(-499), pic(1), kEnd}, 0, 3, "0 1 1s-", 0, 0},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        QXAnimation* a = make(c.entries);
        classify(a);
        Counter loops, pauses, pausedEvents;
        const auto ll = loops.link(), pl = pauses.link();
        a->setLoopLink(&ll);
        a->setPauseLink(&pl, 0);
        bind(a, "paused", pausedEvents);
        a->setLoopCount(c.loopCount);
        now = 0;
        EXPECT_EQ(playSteps(a, c.steps), c.looks);
        EXPECT_EQ(loops.calls, c.loopCalls);
        EXPECT_EQ(pauses.calls, c.pauses);
        EXPECT_EQ(pausedEvents.calls, c.pauses);
        if (a->state == kAnimStopped) {
            EXPECT_EQ(a->entryIndex, 0);
        }
        delete a;
    }
}

TEST_F(AnimPlayTest, HaltedAnimationsGoOnWithResume) {
    QXAnimation* a = make({kPause, pic(0), pic(1), kLoop, kEnd});
    classify(a);
    Counter paused;
    bind(a, "paused", paused);
    EXPECT_EQ(playSteps(a, 2), "0h 0h");
    a->resume();
    std::string looks;
    for (int i = 0; i < 4; ++i, now += 125) {
        passAt(now);
        looks += look(a) + " ";
    }
    // The picture the pause halted on is taken again, then 1; the loop comes
    // back to the pause, which halts on 0 once more.
    EXPECT_EQ(looks, "0 1 0h 0h ");
    EXPECT_EQ(paused.calls, 2);
}

TEST_F(AnimPlayTest, CompletionIsSignalledWhenTheAnimationHalts) {
    QXAnimation* a = make({pic(0), kPause, pic(1), kEnd});
    Counter done;
    a->completionLink = new QXLinkToObj<Counter>(done.link());
    playSteps(a, 1);
    EXPECT_EQ(done.calls, 0);
    playSteps(a, 1);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(a->completionLink, nullptr);
}

TEST_F(AnimPlayTest, SpecialCodesReachTheLinkAndTheScriptEventInOrder) {
    QXAnimation* a = make({pic(0), special(-500), special(-777), pic(1), kEnd});
    classify(a);
    std::vector<std::string> log;
    Counter link, event;
    link.then = [&] { log.push_back("link " + std::to_string(link.lastValue)); };
    event.then = [&] { log.push_back("event"); };
    const auto l = link.valueLink();
    a->setSpecialLink(&l);
    bind(a, "special", event);
    EXPECT_EQ(playSteps(a, 1), "0");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(playSteps(a, 1), "1");
    EXPECT_EQ(log, (std::vector<std::string>{"link -500", "event", "link -777", "event"}));
}

TEST_F(AnimPlayTest, StopIndexHaltsJustBeforeThatPicture) {
    QXAnimation* a = make({pic(0), pic(1), pic(2), pic(3), kEnd});
    a->setStopAt(2);
    EXPECT_EQ(playSteps(a, 3), "0 1h 1h");
    EXPECT_EQ(a->stopAt, -1);
    a->resume();
    EXPECT_EQ(playSteps(a, 2), "2 3");
}

TEST_F(AnimPlayTest, RewindStopsOnTheFirstPictureAndResumeRestartsTheTiming) {
    QXAnimation* a = make({cmd(-50), pic(0), pic(1), pic(2), kEnd});
    EXPECT_EQ(playSteps(a, 3), "0 1 2");
    a->rewind();
    EXPECT_EQ(look(a), "0s");
    EXPECT_EQ(a->entryIndex, 1);
    a->resume();  // only a halted animation resumes
    passAt(now += 1000);
    EXPECT_EQ(look(a), "0s");

    a->play();
    passAt(now);  // the first step after play is taken at once
    a->stop();
    EXPECT_EQ(look(a), "0h");
    a->resume();
    passAt(now + 10);  // long before the next due time
    EXPECT_EQ(look(a), "1");
    passAt(now + 20);
    EXPECT_EQ(look(a), "1");
}

TEST_F(AnimPlayTest, SeekFrameShowsThatPictureAndStops) {
    QXAnimation* a = makeMany({{pic(0), cmd(-50), pic(1), pic(2), pic(3), pic(4), kEnd}}, 8, 5);
    a->seekFrame(99);
    EXPECT_EQ(look(a), "4s");  // a stopped animation stays stopped
    EXPECT_EQ(a->currentFrame(), 5);
    a->seekFrame(0);
    a->seekFrame(-3);
    EXPECT_EQ(look(a), "4s");
    a->play();
    a->seekFrame(2);
    EXPECT_EQ(look(a), "1h");
    EXPECT_EQ(a->entryIndex, 2);
}

TEST_F(AnimPlayTest, CommandsThatWouldJumpBackForEverEndTheStep) {
    const std::vector<std::pair<std::vector<AseqEntry>, int32_t>> cases = {
        {{kEnd}, -1},
        {{kLoop, kEnd}, 0},
        {{special(-600), kLoop, kEnd}, 0},
        {{cmd(-3), kEnd}, 5},
    };
    for (const auto& [entries, count] : cases) {
        QXAnimation* a = make(entries);
        Counter loops;
        const auto ll = loops.link();
        a->setLoopLink(&ll);
        a->setLoopCount(count);
        now = 0;
        playSteps(a, 3);
        EXPECT_EQ(loops.calls, 3) << "one jump back per step";
        EXPECT_EQ(a->state, kAnimRunning);
        delete a;
    }
}

TEST_F(AnimPlayTest, AHandlerThatKeepsMovingTheAnimationBackDoesNotHoldTheStep) {
    QXAnimation* a = make({pic(0), special(-500), pic(1), kEnd});
    Counter c;
    c.then = [&] { a->seekEntry(0, 0); };  // back before the special entry, every time
    const auto l = c.link();
    a->setSpecialLink(&l);
    playSteps(a, 3);  // the first step shows picture 0; the special entry comes in the other two
    EXPECT_GE(c.calls, 2);
    EXPECT_LE(c.calls, 2 * (2 * (a->endIndex + 1) + 1)) << "at most two passes of the sequence per step";
}

// ---- deletion from inside the call-outs ---------------------------------------

struct DeleteCase {
    const char* name;
    std::vector<AseqEntry> entries;
    int32_t loopCount;
    void (*arm)(QXAnimation* a, Counter& c);
};

TEST_F(AnimPlayTest, AnAnimationDeletedFromInsideItsCallOutsIsNotTouchedAgain) {
    const DeleteCase cases[] = {
        {"loop link", {pic(0), pic(1), kLoop, kEnd}, 0,
         [](QXAnimation* a, Counter& c) {
             const auto l = c.link();
             a->setLoopLink(&l);
         }},
        {"pause link at a pause entry", {pic(0), kPause, pic(1), kEnd}, 0,
         [](QXAnimation* a, Counter& c) {
             const auto l = c.link();
             a->setPauseLink(&l, 0);
         }},
        {"pause link at the end of the loops", {pic(0), pic(1), kEnd}, 1,
         [](QXAnimation* a, Counter& c) {
             const auto l = c.link();
             a->setPauseLink(&l, 0);
         }},
        {"event paused", {pic(0), kPause, pic(1), kEnd}, 0,
         [](QXAnimation* a, Counter& c) {
             const auto l = c.link();
             a->bindEvent("paused", &l, nullptr);
         }},
        {"completion", {pic(0), kPause, pic(1), kEnd}, 0,
         [](QXAnimation* a, Counter& c) { a->completionLink = new QXLinkToObj<Counter>(c.link()); }},
        {"special link", {pic(0), special(-501), pic(1), kEnd}, 0,
         [](QXAnimation* a, Counter& c) {
             const auto l = c.link();
             a->setSpecialLink(&l);
         }},
        {"event special", {pic(0), special(-501), pic(1), kEnd}, 0,
         [](QXAnimation* a, Counter& c) {
             const auto l = c.link();
             a->bindEvent("special", &l, nullptr);
         }},
    };
    for (const DeleteCase& c : cases) {
        for (bool nested : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (nested ? ", after stepping another animation" : ""));
            QXAnimation* a = make(c.entries);
            QXAnimation* other = make({pic(2), pic(3), kLoop, kEnd});
            classify(a);
            a->setLoopCount(c.loopCount);
            Counter counter;
            counter.then = [&] {
                if (nested) {
                    other->play();
                    other->tick();  // another animation becomes the running one
                }
                delete a;
                a = nullptr;
            };
            c.arm(a, counter);
            other->play();
            a->play();
            for (int i = 0; i < 4; ++i) passAt(now += 125);
            EXPECT_EQ(counter.calls, 1);
            EXPECT_EQ(a, nullptr);
            EXPECT_FALSE(QXAnimation::allAnimations.contains(a));
            EXPECT_NE(QXAnimation::runningAnimation, a);
            EXPECT_EQ(other->state, kAnimRunning);
            delete a;
            delete other;
        }
    }
}

// ---- copies ----------------------------------------------------------------------

class CountedStream : public QXIStreamMem {
public:
    CountedStream(const Bytes& b, bool* gone) : QXIStreamMem(int32_t(b.size()), b.data()), gone_(gone) {}
    ~CountedStream() override { *gone_ = true; }

private:
    bool* gone_;
};

TEST_F(AnimPlayTest, CopiesShareTheDataAndTheLastOneReleasesIt) {
    const Bytes data = animData({{pic(0), pic(1), pic(2), kLoop, kEnd}});
    bool gone = false;
    auto* a = new QXAnimation(new CountedStream(data, &gone), 0, 0, window);
    EXPECT_EQ(playSteps(a, 2), "0 1");
    auto* copy = new QXAnimation(*a);
    EXPECT_EQ(copy->data, a->data);
    EXPECT_EQ(copy->state, kAnimRunning);
    EXPECT_EQ(copy->entryIndex, a->entryIndex);
    delete a;
    EXPECT_FALSE(gone);
    EXPECT_EQ(playSteps(copy, 3), "2 0 1");
    delete copy;
    EXPECT_TRUE(gone);
}


// A trinket that counts how often it is hit-tested: placed away from the
// pointer at the back, it is tested once per hover check.
class CountingBox : public trinkettest::Box {
public:
    using Box::Box;
    int32_t hitTest(const QXPoint& p) override {
        ++tests;
        return Box::hitTest(p);
    }
    int tests = 0;
};

// Changes of picture under the pointer are answered at once; changes away
// from it share one hover check at the end of the ticks, which still
// catches up with a hover left stale by other changes.
TEST_F(AnimPlayTest, HoverFollowsPictureChangesWithOneCheckPerPassAwayFromThePointer) {
    CountingBox counter(window, {60, 44, 62, 46}, 1);
    counter.setZ(-5);
    const platform::Point s = platform::clientToScreen(window->hwnd, platform::Point{1, 1});
    platform::headless::injectMouseMove(s.x, s.y);
    runTurns(2);

    // Under the pointer: the picture moving away raises "flyOff" at once,
    // moving back "flyOn".
    QXAnimation* near = make({pic(0), pic(0, 30, 0), kEnd});
    QXPoint pointer{1, 1};
    window->mouseHover(pointer);
    ASSERT_EQ(QXTrinketWindow::hovered, near);
    near->seekEntry(1, 0);
    near->showEntry(0);
    EXPECT_EQ(QXTrinketWindow::hovered, nullptr);
    near->seekEntry(0, 0);
    near->showEntry(0);
    EXPECT_EQ(QXTrinketWindow::hovered, near);
    near->seekEntry(1, 0);
    near->showEntry(0);
    ASSERT_EQ(QXTrinketWindow::hovered, nullptr);

    // Ten pictures changing away from the pointer (now over no trinket) in
    // one pass: one check, which tests the trinket at the back once.
    std::vector<QXAnimation*> far;
    for (int i = 0; i < 10; ++i) {
        far.push_back(make({pic(0), pic(1), kLoop, kEnd}));
        far.back()->moveTo(10 + 4 * i, 30);
        far.back()->play();
    }
    passAt(0);
    counter.tests = 0;
    passAt(125);
    for (QXAnimation* a : far) EXPECT_EQ(shown(a), 1);
    EXPECT_EQ(counter.tests, 1);
    EXPECT_EQ(QXTrinketWindow::hovered, nullptr);

    // A hover left stale (a trinket made under the pointer without a check)
    // is caught up by the next pass in which a picture changes.
    trinkettest::Box under(window, {0, 0, 4, 4}, 1);
    EXPECT_EQ(QXTrinketWindow::hovered, nullptr);
    passAt(250);
    EXPECT_EQ(QXTrinketWindow::hovered, &under);
}

}  // namespace
}  // namespace animtest
