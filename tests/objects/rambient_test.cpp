// RAmbientAnim: looping and periodic cycles with their sounds, the shown
// state between cycles, the global switch off and on, and clicks.
#include "objects/rambient.h"

#include <gtest/gtest.h>

#include "actions/stand_in_scene.h"
#include "actions/test_actions.h"
#include "objects/objects_fixture.h"
#include "objects/ralarm.h"
#include "objects/rsound.h"

namespace objtest {
namespace {

// Runs ambient animations on a clock that moves 10 ms a turn, with picture sequences and one sound
// held in memory. Most tests build an animation through ambient(), may hang a counter on its
// sound, start it and let turns pass, then compare visibility, entry index and sound starts. The
// global off switch sits in static state that reaches across animations, so it is cleared before
// and after each test. Objects from ambient() are deleted by the test; those from make() are not.
class AmbientTest : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        clearAmbientAnimSwitches();
        // 100: four pictures and a loop; 101 the same with a stored position.
        resourcesInMemory({{"ASEQ", 100, anim({{pic(0), pic(1), pic(2), pic(3), kLoop, kEnd}})},
                           {"ASEQ", 101, anim({{pic(0), pic(1), kLoop, kEnd}}, 10, 6, 21, 13)},
                           {"WAVE", 200, wave(1100)}});
    }
    void TearDown() override {
        clearAmbientAnimSwitches();
        ObjectFixture::TearDown();
    }
    static RAmbientAnim* ambient(int16_t id, int32_t x, int32_t period, int32_t wave) {
        auto* a = new RAmbientAnim(id, x, 0, 1, period, wave);
        // Built with new rather than make(), so the script class is set by hand; the pause test
        // sends script calls to such an object.
        QXScriptableObject::setClass(a, "RAmbientAnim");
        return a;
    }
    // Mixed into the output (still mixing, or all mixed and draining).
    static bool sounding(RAmbientAnim* a) {
        // Both lists count because the sound is short: 1100 samples last about 0.1 s at 11025 a
        // second, so mixing can be over while the output still drains.
        return waveMixer().playing.contains(a->sound->waveSound) || waveMixer().draining.contains(a->sound->waveSound);
    }
    // Counts the starts of the animation's sound.
    static Counter* countSound(RAmbientAnim* a, Counter& c) {
        const auto link = c.link();
        a->sound->setStartLink(&link);
        return &c;
    }
    // Clock readings (ms from `from`) at which the visibility changed.
    std::vector<std::string> visibility(RAmbientAnim* a, uint32_t from, uint32_t until) {
        std::vector<std::string> out;
        // The first state is only remembered, not reported, so an animation that never changes
        // gives an empty list.
        bool was = a->isVisible();
        while (milliseconds() < until) {
            turn();
            if (a->isVisible() != was) {
                was = a->isVisible();
                // Integer division by 100 makes the number tenths of a second: a change seen at
                // 5040 ms reads "shown 50".
                out.push_back(std::string(was ? "shown " : "hidden ") + std::to_string((milliseconds() - from) / 100));
            }
        }
        return out;
    }
};

TEST_F(AmbientTest, ScriptWordsMinusOneTakeTheStoredPosition) {
    auto* a = static_cast<RAmbientAnim*>(make("amb", "RAmbientAnim", {"101", "-1", "-1", "5", "0", "0"}));
    ASSERT_NE(a, nullptr);
    auto* b = static_cast<RAmbientAnim*>(make("amb2", "RAmbientAnim", {"101", "3", "4", "5", "0", "0"}));
    // Both animations use the same data, so picture offsets cancel out and only the positions
    // differ: 21 - 3 = 18 across and 13 - 4 = 9 down.
    EXPECT_EQ(a->rect.left - b->rect.left, 21 - 3);
    EXPECT_EQ(a->rect.top - b->rect.top, 13 - 4);
    EXPECT_EQ(a->z, 5);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(RAmbientAnim::all.count, 2);
}

TEST_F(AmbientTest, LoopingSoundPlaysAtTheStartAndAtEveryLoop) {
    auto* a = ambient(100, 0, 0, 200);
    Counter sounds;
    countSound(a, sounds);
    a->start();
    turn();
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(sounds.calls, 1);
    turns(100);  // one second: two and a half passes of four pictures
    // A pass is four pictures of 100 ms, so the sound starts near 0, 400 and 800 ms.
    EXPECT_EQ(sounds.calls, 3);
    EXPECT_EQ(a->active, 1);
    delete a;
}

TEST_F(AmbientTest, PeriodFivePlaysOneCycleEveryFiveSecondsFromTheStartOfTheLast) {
    auto* a = ambient(100, 0, 5, 200);
    Counter sounds;
    countSound(a, sounds);
    const uint32_t t0 = milliseconds();
    a->start();
    // Eleven seconds hold the cycles at 5 s and 10 s with their ends, hence four changes.
    const auto changes = visibility(a, t0, t0 + 11000);
    ASSERT_EQ(changes.size(), 4u);
    // Shown at 5 s, hidden one pass later, shown again at 10 s.
    EXPECT_EQ(changes[0].substr(0, 6), "shown ");
    const int shown1 = std::stoi(changes[0].substr(6)), hidden1 = std::stoi(changes[1].substr(7));
    const int shown2 = std::stoi(changes[2].substr(6));
    EXPECT_NEAR(shown1, 50, 1);
    EXPECT_NEAR(hidden1 - shown1, 4, 1);
    // Measured from start to start. A period counted from the end of a cycle would give about 54
    // here.
    EXPECT_NEAR(shown2 - shown1, 50, 1);
    EXPECT_EQ(sounds.calls, 2);
    delete a;
}

TEST_F(AmbientTest, ShowBetweenPlaysKeepsItShown) {
    auto* a = ambient(100, 0, 5, 0);
    a->setProperty("showBetweenPlays", "1");
    EXPECT_TRUE(a->isVisible());  // no cycle playing: shown at once
    EXPECT_EQ(get(a, "showBetweenPlays"), "1");
    const uint32_t t0 = milliseconds();
    a->start();
    // Seven seconds take in the whole cycle at 5 s, so neither its start nor its end may change
    // the visibility.
    EXPECT_TRUE(visibility(a, t0, t0 + 7000).empty());
    a->setShowBetweenPlays(0);
    EXPECT_FALSE(a->isVisible());  // between cycles: hidden at once
    delete a;
}

TEST_F(AmbientTest, SwitchingOffHaltsAllWhereTheyStandAndOnRestartsEachWithItsSound) {
    auto* loop = ambient(100, 0, 0, 200);
    auto* periodic = ambient(100, 20, 3, 200);
    Counter loopSounds, periodicSounds;
    countSound(loop, loopSounds);
    countSound(periodic, periodicSounds);
    loop->start();
    periodic->start();
    // 3.2 s: the periodic animation began its cycle at 3 s and is about halfway through its 0.4 s
    // pass, so it is visible when the switch falls.
    turns(320);
    ASSERT_TRUE(periodic->isVisible());
    const int loopEntry = loop->entryIndex;
    setAmbientAnimsOff(1);
    EXPECT_EQ(RAmbientAnim::frozen, 1);
    EXPECT_EQ(RAmbientAnim::silenced, 1);
    // Checked without a turn in between: the sound must stop inside the call itself.
    EXPECT_FALSE(sounding(loop));
    EXPECT_EQ(loop->state, kAnimHalted);
    const int soundsBefore = loopSounds.calls + periodicSounds.calls;
    auto* late = ambient(100, 40, 0, 200);
    late->start();  // stands visible, without its sound
    const int lateEntry = late->entryIndex;
    // Six seconds would be two periods of one animation and fifteen passes of the other, so
    // anything still running would show up below.
    turns(600);
    EXPECT_EQ(loop->entryIndex, loopEntry);
    EXPECT_TRUE(periodic->isVisible());  // stays where it stood
    EXPECT_TRUE(late->isVisible());
    EXPECT_EQ(late->entryIndex, lateEntry);
    EXPECT_EQ(loopSounds.calls + periodicSounds.calls, soundsBefore);
    EXPECT_FALSE(sounding(late));

    setAmbientAnimsOff(0);
    EXPECT_EQ(RAmbientAnim::frozen, 0);
    EXPECT_EQ(RAmbientAnim::silenced, 0);
    EXPECT_TRUE(sounding(loop));  // each sound at once
    EXPECT_TRUE(sounding(periodic));
    EXPECT_TRUE(sounding(late));
    turns(20);
    EXPECT_EQ(loop->state, kAnimRunning);
    EXPECT_EQ(late->state, kAnimRunning);
    delete late;
    delete periodic;
    delete loop;
}

TEST_F(AmbientTest, PauseResumeHideAndShutOff) {
    auto* a = ambient(100, 0, 0, 200);
    a->start();
    // 150 ms, so the pause falls between two steps; the 300 ms after it would otherwise bring
    // three more pictures.
    turns(15);
    call(a, "pause");
    const int at = a->entryIndex;
    turns(30);
    EXPECT_EQ(a->entryIndex, at);
    call(a, "unPause");
    turns(30);
    EXPECT_NE(a->state, kAnimHalted);
    call(a, "hide");
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(sounding(a));
    a->start();
    call(a, "shutOff");
    EXPECT_EQ(a->active, 0);
    EXPECT_EQ(a->loopLink, nullptr);
    Counter sounds;
    // Attached only after shutOff, so it counts just the starts that come later; a loop still
    // alive would add some within this second.
    countSound(a, sounds);
    turns(100);
    EXPECT_EQ(sounds.calls, 0);
    delete a;
}

TEST_F(AmbientTest, AClickDoesNothingAndInterruptsNoQueue) {
    auto* a = static_cast<RAmbientAnim*>(make("amb", "RAmbientAnim", {"100", "0", "0", "1", "0", "0"}));
    EventCount clicked(a, "clicked");
    // Makes sure the event is really bound; otherwise the zero count below would prove nothing.
    ASSERT_TRUE(clicked.bound);
    a->start();
    turns(2);
    actiontest::StandInScene scene;
    auto* busy = new actiontest::TestAction("busy");
    scene.queue.addToBack(busy);
    scene.queue.start();
    pressAt(1, 1);
    EXPECT_EQ(clicked.count, 0);
    EXPECT_EQ(busy->halts, 0);
    EXPECT_TRUE(scene.events.empty());
    // Empties the queue while the scene still exists; the busy action is not deleted by the test.
    scene.queue.flush();
}

TEST_F(AmbientTest, ScriptMembersComeAfterTheAnimationOnes) {
    auto* a = static_cast<RAmbientAnim*>(make("amb", "RAmbientAnim", {"100", "0", "0", "1", "5", "0"}));
    // "show" is the animation's own (declared first): shows and plays.
    call(a, "show");
    EXPECT_TRUE(a->isVisible());
    // The alarm tells the two calls apart: "show" plays without arming the period, and "start"
    // arms it.
    EXPECT_EQ(a->alarm->running, 0);
    call(a, "start");
    EXPECT_EQ(a->alarm->running, 1);
}

}  // namespace
}  // namespace objtest
