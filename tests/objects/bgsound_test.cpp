// The background sound: choosing, starting, muting, pausing, a missing and
// an oversized sound, and the script object's lifetime.
#include <gtest/gtest.h>

#include "framework/core/qxstream.h"
#include "framework/media/qxwave.h"
#include "objects/bgsound.h"
#include "objects/ui_fixture.h"
#include "platform/audio.h"
#include "runtime/alerts.h"

using namespace uitest;
namespace ha = platform::headless_audio;

namespace {

// Drives the single current background sound through its free functions and checks what the
// headless audio capture then holds. Set-up loads three sounds with different sample levels, so
// the value of a captured byte tells which one was heard. Tests choose a number, start, mute or
// pause, then call heard(), which runs turns and counts the matching bytes. The chosen sound and
// the mute state live outside the fixture, so tear-down has to reset both before the next test.
class BackgroundSoundTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ha::reset();
        // Sound 803 has 1,200,000 samples, enough to exceed the shared buffer; at 11025 Hz that is
        // about 109 seconds.
        useGroup({{"WAVE", 801, tone(2000, 220)}, {"WAVE", 802, tone(2000, 40)},
                  {"WAVE", 803, fixgen::riffWave(fixgen::constant(1200000, 230), 11025)}});
        hl::setTurnStep(10);
        allocBackgroundSoundBuffer();
    }
    void TearDown() override {
        // Freed before the mute is lifted, because lifting it starts the chosen sound even if it
        // was never started.
        freeBackgroundSound();
        setBackgroundSoundMuted(0);
        UiFixture::TearDown();
    }
    // Captured bytes of that level after `n` turns (the capture emptied first).
    size_t heard(uint8_t level, int n = 30) {
        // Only exact values count, so a sample at another level is ignored; with the 10 ms step
        // the default 30 turns cover 300 ms.
        ha::clearCapture();
        turns(n);
        size_t k = 0;
        for (uint8_t b : ha::capture().bytes) k += b == level ? 1 : 0;
        return k;
    }
    QXWaveSound* sound() { return currentBackgroundSound() ? currentBackgroundSound()->sound : nullptr; }
};

TEST_F(BackgroundSoundTest, ChoosingTheCurrentNumberDoesNotRestartIt) {
    setBackgroundSoundId(801);
    startBackgroundSound();
    EXPECT_GT(heard(220), 0u);
    BackgroundSound* before = currentBackgroundSound();
    const int32_t position = sound()->position;
    EXPECT_GT(position, 0);
    // No turn runs between this call and the position check, so a restart from the beginning would
    // show as a smaller position.
    setBackgroundSoundId(801);
    EXPECT_EQ(currentBackgroundSound(), before);
    EXPECT_GE(sound()->position, position);
    EXPECT_EQ(backgroundSoundPlaying(), 1);
    EXPECT_GT(heard(220), 0u);
}

TEST_F(BackgroundSoundTest, ANewNumberStaysSilentUntilStart) {
    setBackgroundSoundId(801);
    startBackgroundSound();
    turns(5);
    setBackgroundSoundId(802);
    EXPECT_EQ(backgroundSoundPlaying(), 0);
    // Zero for both levels shows that the old sound has stopped and the new one has not begun by
    // itself.
    EXPECT_EQ(heard(220) + heard(40), 0u);
    startBackgroundSound();
    EXPECT_GT(heard(40), 0u);
}

TEST_F(BackgroundSoundTest, StartTwiceStartsOnce) {
    setBackgroundSoundId(801);
    startBackgroundSound();
    turns(20);
    const int32_t position = sound()->position;
    ASSERT_GT(position, 0);
    startBackgroundSound();
    EXPECT_GE(sound()->position, position) << "not started again from the beginning";
}

// Unmuting does not depend on what played before: 801 was playing when the mute came, 802 is
// chosen during it without a start of its own, and 802 is what sounds afterwards.
TEST_F(BackgroundSoundTest, MutingStopsAndUnmutingStartsEvenANeverStartedSound) {
    setBackgroundSoundId(801);
    startBackgroundSound();
    turns(5);
    setBackgroundSoundMuted(1);
    EXPECT_EQ(isBackgroundSoundMuted(), 1);
    EXPECT_EQ(heard(220), 0u);
    startBackgroundSound();
    EXPECT_EQ(heard(220), 0u) << "muted: start does nothing";
    setBackgroundSoundId(802);  // chosen while muted: silent
    EXPECT_EQ(heard(40), 0u);
    setBackgroundSoundMuted(0);
    EXPECT_EQ(backgroundSoundPlaying(), 1);
    EXPECT_GT(heard(40), 0u);
}

// Pause and mute are separate states. The pause set before muting survives both the ignored resume
// and the unmuting, so sound returns only with a resume made while unmuted.
TEST_F(BackgroundSoundTest, PauseWhileMutedPausesAndResumeWhileMutedDoesNothing) {
    setBackgroundSoundId(801);
    startBackgroundSound();
    turns(5);
    pauseBackgroundSound();
    EXPECT_EQ(sound()->pausedFlag, 1);
    setBackgroundSoundMuted(1);
    resumeBackgroundSound();
    EXPECT_EQ(heard(220), 0u);
    setBackgroundSoundMuted(0);
    EXPECT_EQ(heard(220), 0u) << "started again, but the pause holds";
    resumeBackgroundSound();
    EXPECT_GT(heard(220), 0u);
    pauseBackgroundSound();
    EXPECT_EQ(heard(220), 0u);
    resumeBackgroundSound();
    EXPECT_GT(heard(220), 0u);
}

TEST_F(BackgroundSoundTest, TheScriptObjectChoosesAndDeletingItLeavesTheSoundPlaying) {
    std::unique_ptr<QXScriptableObject> o(make("RBackgroundSound", "801"));
    call(o.get(), "start");
    EXPECT_GT(heard(220), 0u);
    o.reset();
    EXPECT_GT(heard(220), 0u);
    // Choosing 801 through a second object reaches the sound that is already playing, so its stop
    // ends what the first object started.
    std::unique_ptr<QXScriptableObject> again(make("RBackgroundSound", "801"));
    call(again.get(), "stop");
    EXPECT_EQ(heard(220), 0u);
    EXPECT_EQ(backgroundSoundPlaying(), 0);
}

TEST_F(BackgroundSoundTest, AMissingSoundIsReportedAndStartShowsItsMessageBoxInTheLog) {
    const std::string logPath = host("run.log");
    ASSERT_TRUE(openGameLog(logPath));
    hl::clearMessageBoxLog();
    // Nothing chosen stays silent, while a number without a resource reports at the choice and
    // again at the start. The box log accumulates, hence the sizes 1, 2 and, with the muted start
    // adding nothing, 2 again.
    startBackgroundSound();
    EXPECT_TRUE(hl::messageBoxLog().empty()) << "nothing chosen: nothing shown";
    setBackgroundSoundId(809);
    ASSERT_EQ(hl::messageBoxLog().size(), 1u);
    EXPECT_EQ(hl::messageBoxLog()[0].text, "Background Sound id not found: 809");
    startBackgroundSound();
    ASSERT_EQ(hl::messageBoxLog().size(), 2u);
    EXPECT_EQ(hl::messageBoxLog()[1].text, "BackgroundSound::play -- No Sound ID Provided!");
    EXPECT_EQ(hl::messageBoxLog()[1].title, "Alert");
    setBackgroundSoundMuted(1);
    startBackgroundSound();
    EXPECT_EQ(hl::messageBoxLog().size(), 2u) << "muted: nothing";
    closeGameLog();
    const Bytes text = [&] {
        std::ifstream in(logPath, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    const std::string s(text.begin(), text.end());
    EXPECT_NE(s.find("message box \"BackgroundSound::play -- No Sound ID Provided!\" -> 1"), std::string::npos) << s;
}

TEST_F(BackgroundSoundTest, ASoundLargerThanTheSharedBufferGetsItsOwnAndPlays) {
    setBackgroundSoundId(801);
    ASSERT_NE(currentBackgroundSound()->stream, nullptr);
    EXPECT_EQ(currentBackgroundSound()->stream->buffer, backgroundSoundBuffer()) << "a small one: the shared buffer";
    setBackgroundSoundId(803);
    QXIStream* s = currentBackgroundSound()->stream;
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->length, kBackgroundBufferSize);
    EXPECT_NE(s->buffer, backgroundSoundBuffer());
    // The sample data is shorter than the stream by the RIFF header, so the bound leaves 100 bytes
    // of slack.
    EXPECT_GT(sound()->dataLength, kBackgroundBufferSize - 100);
    startBackgroundSound();
    EXPECT_GT(heard(230), 0u);
}

}  // namespace
