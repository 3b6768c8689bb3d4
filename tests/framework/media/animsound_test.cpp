// Animation frame sounds with a test loader on the headless mixer: the
// picture held until the sound has started, shared records, pauses that wait
// for the sounds, and animations deleted while their sounds play.
#include <gtest/gtest.h>

#include <map>

#include "fixgen/wave_writer.h"
#include "framework/core/qxstream.h"
#include "framework/media/animplay_fixture.h"
#include "framework/media/qxmixer.h"
#include "framework/media/qxwave.h"
#include "platform/audio.h"

namespace animtest {
namespace {

// 1,500 samples at 22050 Hz: started at the first pump turn, finished about
// 93 ms later.
const Bytes& soundImage() {
    // Built on the first call and kept for the whole run, so a stream made over its data pointer
    // does not outlive the bytes.
    static const Bytes image = fixgen::riffWave(fixgen::ramp(1500, 3, 7), 22050);
    return image;
}

// Calls of the loader per sound id. Reading with loads()[id] inserts a zero entry for an id that
// is not there yet, so a check with loads().empty() has to come before such a read.
std::map<int, int>& loads() {
    static std::map<int, int> m;
    return m;
}

QXIStream* testLoader(int16_t id) {
    // Counted before the id is looked at, so a request that gets no stream shows up in the counts
    // too.
    ++loads()[id];
    if (id == 404) return nullptr;
    return new QXIStreamMem(int32_t(soundImage().size()), soundImage().data());
}

// Gives a test a freshly reset audio device and mixer, empty load counts and testLoader in place.
// Tests move time in two ways: play() lets the output run and pumps the mixer, while passNow() and
// passAt() give the animations a tick.
class AnimSoundTest : public AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        platform::headless_audio::reset();
        resetWaveMixerForTests();
        loads().clear();
        // The hook is a static of QXAnimation, so it outlives the fixture. Setting it here puts it
        // back after a test that cleared it.
        QXAnimation::frameSoundLoader = testLoader;
    }
    void TearDown() override {
        AnimFixture::TearDown();  // deletes the animations, and with them their sounds
        // Comes after the animations are gone, so that their sounds leave a mixer that still knows
        // them.
        resetWaveMixerForTests();
        platform::headless_audio::reset();
    }

    // Lets the wave output run `ms` milliseconds, one pump turn per ms.
    void play(uint32_t ms) {
        // A mixer turn follows each millisecond of output, so sounds start and end in small steps
        // and play(1) is enough to get a requested sound started.
        for (uint32_t i = 0; i < ms; ++i) {
            platform::waitForWaveOut(1);
            QXWaveSoundPump();
        }
        // The wait has moved the platform clock, so the tests' own time is brought level with it.
        // A later passAt(now += 125) counts from here.
        now = milliseconds();
    }
    // Stores the platform time in now before the tick, so that checks after the call can compute
    // with the very time the animation was given.
    void passNow() { passAt(now = milliseconds()); }
    // Adds up the three lists of the mixer. Zero means that it holds no sound in any of them, not
    // merely that none is audible.
    static int pending() {
        QXWaveMixer& m = waveMixer();
        return m.playing.count + m.draining.count + m.silent.count;
    }
};

TEST_F(AnimSoundTest, WithoutALoaderFrameSoundsAreSteppedOver) {
    QXAnimation::frameSoundLoader = nullptr;
    // The two animations differ in the sound entry alone. Equal step strings therefore show that
    // the entry costs no step and no time when there is no loader.
    QXAnimation* with = make({pic(0), sound(7), pic(1), kEnd});
    QXAnimation* without = make({pic(0), pic(1), kEnd});
    with->preloadAllFrameSounds();
    EXPECT_EQ(playSteps(with, 4), "0 1 1s- 1s-");
    // The second run starts from time 0 again, so that both are stepped over the same stretch of
    // time.
    now = 0;
    EXPECT_EQ(playSteps(without, 4), "0 1 1s- 1s-");
    EXPECT_TRUE(with->frameSounds.empty());
    EXPECT_TRUE(loads().empty());
    // Start values that the call cannot be expected to report, so the checks below prove that both
    // outputs are written even though the returned record is null.
    int16_t id = -1;
    int32_t frame = -1;
    EXPECT_EQ(with->firstFrameSound(&id, &frame), nullptr);
    EXPECT_EQ(id, 7);
    // The frame is that of the picture after the sound, counted from 1: pic(0) is frame 1, so the
    // sound before pic(1) belongs to frame 2.
    EXPECT_EQ(frame, 2);
}

TEST_F(AnimSoundTest, SynchronisedSoundHoldsThePictureUntilTheMixerStartsIt) {
    QXAnimation* a = make({pic(0), sound(7), pic(1), pic(2), kEnd});
    EXPECT_EQ(playSteps(a, 1), "0");
    EXPECT_EQ(a->useSharedClock, 0) << "a frame sound comes next: its step is moved earlier";
    // A picture lasts 125 ms here. As a sound entry follows, the step falls due 5 ms early, at
    // 120, which is why the tick at 119 must change nothing and the one at 120 asks for the sound.
    EXPECT_EQ(a->nextFrameTime, 125 - 5);
    passAt(119);
    EXPECT_EQ(a->entryIndex, 1);
    passAt(120);  // asks for the sound and halts
    EXPECT_EQ(look(a), "0h");
    EXPECT_EQ(loads()[7], 1);
    ASSERT_EQ(a->frameSounds.size(), 1u);
    passAt(121);
    EXPECT_EQ(look(a), "0h") << "not shown before the sound has started";
    int32_t running = 0, sounding = 0;
    // Between the request and the start the animation is halted and no sound counts as playing, so
    // it is not busy in either sense.
    EXPECT_EQ(a->isBusy(&running, &sounding), 0);

    play(1);  // the mixer starts the sound
    EXPECT_EQ(a->state, kAnimSoundStarted);
    EXPECT_EQ(a->soundsPlaying, 1);
    EXPECT_EQ(a->frameSounds[0]->playing, 1);
    EXPECT_EQ(a->isBusy(&running, &sounding), 1);
    EXPECT_EQ(sounding, 1);
    passNow();  // the next tick shows the picture at once
    EXPECT_EQ(look(a), "1");
    // The delay runs from the tick that asked for the sound, at 120, to the tick that showed the
    // picture.
    EXPECT_EQ(a->soundStartDelay, int32_t(now) - 120);
    // The next step is a full 125 ms after the picture really appeared, so the wait for the sound
    // does not shorten it. The next entry is a picture, so the 5 ms are not taken off.
    EXPECT_EQ(a->nextFrameTime, int32_t(now) + 125);

    Counter done;
    const auto dl = done.link();
    // Set while the sound is already playing: the link is looked up when the sound ends, not when
    // it starts.
    a->setSoundsDoneLink(&dl);
    play(200);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(a->soundsPlaying, 0);
    EXPECT_EQ(a->frameSounds[0]->playing, 0);
}

TEST_F(AnimSoundTest, WithoutSyncTheStepGoesOnAndEntriesOfOneIdShareARecord) {
    QXAnimation* a = make({sound(7), pic(0), sound(7), sound(8), pic(1), kEnd});
    // With syncToSound at 0 a sound entry does not halt the animation, so two steps give two
    // pictures without a mixer turn in between.
    a->syncToSound = 0;
    a->preloadFrameSounds(-1);
    // Three sound entries but two ids, 7 and 8, hence two records.
    EXPECT_EQ(a->frameSounds.size(), 2u);
    EXPECT_EQ(playSteps(a, 2), "0 1");
    // One load per id, although id 7 is used twice and both were played after the preload: playing
    // takes the records that are already there.
    EXPECT_EQ(loads(), (std::map<int, int>{{7, 1}, {8, 1}}));
    EXPECT_EQ(a->frameSounds.size(), 2u);
    play(300);
    EXPECT_EQ(a->soundsPlaying, 0);
}

TEST_F(AnimSoundTest, LoaderWithoutASoundLeavesTheStepGoing) {
    QXAnimation* a = make({pic(0), sound(404), pic(1), kEnd});
    // syncToSound is left on, yet the animation does not halt. With no stream there is no sound
    // whose start could release it, so waiting would hold picture 0 for good.
    EXPECT_EQ(playSteps(a, 2), "0 1");
    EXPECT_TRUE(a->frameSounds.empty());
    a->preloadFrameSounds(-1);
    // One request came from the step and one from the preload. A failed load is not remembered.
    EXPECT_EQ(loads()[404], 2) << "asked again, as no record was made";
}

TEST_F(AnimSoundTest, FrameSoundCursorWalksTheCurrentSequence) {
    QXAnimation* a = make({pic(0), sound(7), pic(1), sound(9), kEnd});
    a->preloadAllFrameSounds();
    int16_t id = -1;
    int32_t frame = -1;
    // The walk starts at the first sound entry, and nextFrameSound goes on from wherever the last
    // call stopped. The order of these calls therefore matters.
    EXPECT_NE(a->firstFrameSound(&id, &frame), nullptr);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(frame, 2);
    EXPECT_NE(a->nextFrameSound(&id, &frame), nullptr);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(frame, 3);
    // Past the last sound the result is null and both outputs are set to 0, so the values 9 and 3
    // of the previous call do not linger.
    EXPECT_EQ(a->nextFrameSound(&id, &frame), nullptr);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(frame, 0);
    // The outputs are optional, and a walk that has ended stays ended.
    EXPECT_EQ(a->nextFrameSound(nullptr, nullptr), nullptr);
}

TEST_F(AnimSoundTest, PreloadingEverySequenceKeepsTheCurrentOne) {
    QXAnimation* a = makeMany({{pic(0), kEnd}, {sound(3), pic(1), kEnd}, {sound(4), pic(2), kEnd}});
    a->setSequence(2, 0);
    a->preloadAllFrameSounds();
    // Preloading has to look through the other sequences as well, and must come back to the one
    // that was set.
    EXPECT_EQ(a->sequenceIndex, 2);
    EXPECT_EQ(a->frameSounds.size(), 2u);
    // Takes away the record of id 3, which sequence 1 uses. Id 4 belongs to sequence 2 and stays.
    a->unloadFrameSounds(1);
    EXPECT_EQ(a->sequenceIndex, 2);
    ASSERT_EQ(a->frameSounds.size(), 1u);
    EXPECT_EQ(a->frameSounds[0]->soundId, 4);
}

TEST_F(AnimSoundTest, UnloadingFromOneCopyLeavesTheSharedRecordWorkingForTheOther) {
    QXAnimation* a = make({sound(7), pic(0), kLoop, kEnd});
    a->syncToSound = 0;
    a->preloadFrameSounds(-1);
    // Copying an animation copies the pointers to its records, not the records: both lists hold
    // the same one, as the comparison below shows.
    auto* copy = new QXAnimation(*a);
    ASSERT_EQ(copy->frameSounds.size(), 1u);
    EXPECT_EQ(copy->frameSounds[0], a->frameSounds[0]);
    // Ends the hold of this animation alone. The record has to live on, since the copy still
    // points to it.
    a->unloadFrameSounds(-1);
    EXPECT_TRUE(a->frameSounds.empty());
    ASSERT_EQ(copy->frameSounds.size(), 1u);
    delete a;
    copy->play();
    passAt(now);
    play(1);
    EXPECT_EQ(copy->soundsPlaying, 1);
    // Still one load, from the first preload: the copy played the shared record and did not ask
    // the loader again.
    EXPECT_EQ(loads()[7], 1);
    play(200);
    EXPECT_EQ(copy->soundsPlaying, 0);
    delete copy;
}

TEST_F(AnimSoundTest, PauseWaitingForSoundsIsReportedWhenTheyEndUnlessResumedMeanwhile) {
    // The same course is run twice and differs in one call, the resume while the pause is still
    // pending.
    for (bool resumeFirst : {false, true}) {
        SCOPED_TRACE(resumeFirst ? "resumed before the sound ended" : "still halted");
        QXAnimation* a = make({sound(7), pic(0), kPause, pic(1), pic(2), pic(3), kEnd});
        QXScriptableObject::setClass(a, "QXAnimation");
        a->syncToSound = 0;
        Counter pauses, events, done;
        // The links are locals of the loop body. The animation that was given their addresses is
        // deleted at the end of the body, before they go.
        const auto pl = pauses.link(), el = events.link(), dl = done.link();
        // With 1 as the second argument the pause is not reported at once when a sound is playing.
        // It is kept in pausePending until the sounds are done.
        a->setPauseLink(&pl, 1);
        a->bindEvent("paused", &el, nullptr);
        a->setSoundsDoneLink(&dl);
        a->play();
        passNow();
        play(1);
        ASSERT_EQ(a->soundsPlaying, 1);
        passAt(now += 125);
        // The step takes kPause together with the picture after it, so picture 1 is shown and the
        // animation halts on it.
        EXPECT_EQ(look(a), "1h");
        EXPECT_EQ(a->pausePending, 1);
        EXPECT_EQ(pauses.calls, 0);
        if (resumeFirst) a->resume();
        play(200);
        EXPECT_EQ(done.calls, 1);
        // Resuming drops the pending pause, so neither the link nor the event may come later. The
        // link for the end of the sounds is independent of that and fires in both runs.
        EXPECT_EQ(pauses.calls, resumeFirst ? 0 : 1);
        EXPECT_EQ(events.calls, resumeFirst ? 0 : 1);
        delete a;
    }
}

TEST_F(AnimSoundTest, StoppingOrSwitchingSoundsOffStopsEveryFrameSound) {
    // Run 0 stops the animation, run 1 switches its sounds off.
    for (int how = 0; how < 2; ++how) {
        QXAnimation* a = make({sound(7), pic(0), sound(7), pic(1), kLoop, kEnd});
        a->syncToSound = 0;
        a->play();
        passNow();
        play(1);
        ASSERT_EQ(a->soundsPlaying, 1);
        if (how == 0) a->stop();
        else a->setFrameSoundsEnabled(0);
        // Checked without a mixer turn in between: the sounds must be out of the mixer when the
        // call returns.
        EXPECT_EQ(pending(), 0);
        EXPECT_EQ(a->soundsPlaying, 0);
        if (how == 1) {
            // The animation runs on in this case. Its next step meets the second sound(7) before
            // picture 1, and must show the picture without starting anything.
            passAt(now += 125);
            EXPECT_EQ(look(a), "1");
            play(1);
            EXPECT_EQ(pending(), 0) << "frame sounds switched off are stepped over";
        }
        delete a;
    }
}

TEST_F(AnimSoundTest, AnimationDeletedWhileItsSoundPlaysIsNotCalledAgain) {
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "record shared with a copy" : "record of its own");
        QXAnimation* a = make({sound(7), pic(0), pic(1), kEnd});
        a->syncToSound = 0;
        a->preloadFrameSounds(-1);
        // Made before play(), so the copy shares the preloaded record but is itself not running.
        QXAnimation* copy = shared ? new QXAnimation(*a) : nullptr;
        a->play();
        passNow();
        play(1);
        ASSERT_EQ(a->soundsPlaying, 1);
        // Fetched while the animation still exists. After the delete it may be used only in the
        // shared case, where the copy keeps the record.
        QXWaveSound* s = a->frameSounds[0]->sound;
        delete a;
        EXPECT_EQ(pending(), 0) << "the sound stopped with its animation";
        if (shared) {
            ASSERT_EQ(copy->frameSounds.size(), 1u);
            // The links led to the deleted animation. Left in place, they would be called through
            // when the copy plays the sound.
            EXPECT_EQ(s->startedLink(), nullptr);
            EXPECT_EQ(s->finishedLink(), nullptr);
            // The copy plays the same sound afterwards.
            copy->play();
            passNow();
            play(1);
            EXPECT_EQ(copy->soundsPlaying, 1);
        }
        // Runs well past the end of the sound, so that a late notice to the deleted animation
        // would show up here.
        play(200);
        delete copy;
    }
}

TEST_F(AnimSoundTest, AnimationDeletedFromTheSoundsDoneLinkOrThePendingPause) {
    // Case 0 deletes the animation from the link for the end of its sounds, case 1 from the pause
    // that was waiting for them.
    for (int where = 0; where < 2; ++where) {
        QXAnimation* a = make({sound(7), pic(0), kPause, pic(1), kEnd});
        QXAnimation* other = make({pic(2), pic(3), kLoop, kEnd});
        a->syncToSound = 0;
        Counter c;
        // The animation is deleted in the middle of its own notice, so the code that made the call
        // must not touch it after the return. The capture is by reference, which lets the test see
        // the null afterwards.
        c.then = [&] {
            delete a;
            a = nullptr;
        };
        const auto l = c.link();
        if (where == 0) a->setSoundsDoneLink(&l);
        else a->setPauseLink(&l, 1);
        a->play();
        other->play();
        passNow();  // other is the running animation when the sound ends
        play(1);
        // Brings the animation to its pause while the sound still plays, so the pause is left
        // pending and play(200) then ends the sound.
        passAt(now += 125);
        play(200);
        EXPECT_EQ(c.calls, 1);
        EXPECT_EQ(a, nullptr);
        // Giving the notice for one animation must not leave runningAnimation on it, least of all
        // when it has been deleted.
        EXPECT_EQ(QXAnimation::runningAnimation, other);
        // The other animation has to take a normal step after all this.
        passAt(now += 125);
        delete other;
    }
}

}  // namespace
}  // namespace animtest
