// The low-level mixer on the headless device.
#include "framework/media/qxllmixer.h"

#include "wave_harness.h"

using namespace wavetest;
using fixgen::Bytes;
namespace ha = platform::headless_audio;

namespace {

// The tests read a sound's bare state number: 0 after a refused header or a lost voice, 1 open but
// not playing, 2 playing, 3 paused.
class LLMixerTest : public WaveFixture {
protected:
    void TearDown() override {
        // The manager goes before the base fixture is torn down, because a test may end with
        // sounds still playing and the next one has to set the device rate anew.
        LLSoundManager::shutdown();
        WaveFixture::TearDown();
    }
    // Queues and services until the sound stops (or the limit passes).
    static void drive(LLSound& s, uint32_t limitMs = 20000) {
        // Any state other than 2 ends the loop, so a paused sound leaves it too. The limit counts
        // turns, which keeps a sound that does not finish from hanging the test.
        for (uint32_t t = 0; t < limitMs && s.state == 2; ++t) {
            provideSoundFor(60);
            LLSoundManager::service();
            platform::waitForWaveOut(1);
        }
        // No more sound is asked for here; the turns only let the manager notice that it is idle
        // and delete itself.
        for (int t = 0; t < 500 && LLSoundManager::existing(); ++t) {
            LLSoundManager::service();
            platform::waitForWaveOut(1);
        }
    }
};

// The member order matters: the stream is built over bytes and the sound over the stream, and
// destruction runs the other way round.
struct LLSoundOver {
    explicit LLSoundOver(Bytes image, int32_t cls = 1, int id = 0)
        : bytes(std::move(image)), stream(bytes), sound(&stream, cls, 1) {
        // With id 0 no notices are attached, so the sound leaves no entries in events().
        if (id) attach(sound, id);
    }
    Bytes bytes;
    BlockStream stream;
    LLSound sound;
};

TEST_F(LLMixerTest, HeaderAcceptsOnlyListedMono8BitRates) {
    struct Case {
        const char* name;
        uint32_t rate;
        uint16_t channels, bits;
        bool ok;
    };
    const Case cases[] = {
        {"22050", 22050, 1, 8, true}, {"22000", 22000, 1, 8, true}, {"22255", 22255, 1, 8, true},
        {"11025", 11025, 1, 8, true}, {"11127", 11127, 1, 8, true}, {"44100", 44100, 1, 8, false},
        {"stereo", 22050, 2, 8, false}, {"16-bit", 22050, 1, 16, false},
    };
    for (const Case& c : cases) {
        LLSoundManager::shutdown();  // the device rate is set by the first sound
        fixgen::RiffOptions o;
        o.rate = c.rate;
        o.channels = c.channels;
        o.bits = c.bits;
        LLSoundOver s(fixgen::riffWave(fixgen::ramp(500), o));
        // Refusal shows as a null stream inside the sound, and a later play() then leaves the
        // state at 0.
        EXPECT_EQ(s.sound.stream != nullptr, c.ok) << c.name;
        s.sound.play(1);
        EXPECT_EQ(s.sound.state, c.ok ? 2 : 0) << c.name;
        s.sound.stop();
        // A refused stream is left to its creator, still usable.
        s.stream.seek(0);
        EXPECT_GT(s.stream.fill(), 0) << c.name;
    }
}

TEST_F(LLMixerTest, MalformedHeadersAreRefusedWithoutOverreads) {
    Bytes good = fixgen::riffWave(fixgen::ramp(100), 22050);
    std::vector<Bytes> bad;
    // A plain header takes 44 bytes, so each cut falls inside it; 30, for example, ends in the
    // middle of the format chunk's body.
    for (size_t cut : {0u, 8u, 12u, 20u, 30u, 40u}) bad.emplace_back(good.begin(), good.begin() + long(cut));
    Bytes huge = good;
    // Bytes 16 to 19 hold the format chunk's length, which now claims far more than the image has.
    huge[16] = huge[17] = huge[18] = huge[19] = 0xFF;
    bad.push_back(huge);
    for (const Bytes& b : bad) {
        std::vector<uint8_t> copy = b;
        QXIStreamMem stream(int32_t(copy.size()), copy.empty() ? nullptr : copy.data());
        LLSound s(&stream, 1, 1);
        EXPECT_EQ(s.stream, nullptr) << b.size() << " bytes";
        s.play(1);
        EXPECT_EQ(s.state, 0);
    }
    fixgen::RiffOptions past;
    past.overrideDataCount = true;
    // As a signed 32-bit number this count is -256, so the clamp has to cope with more than a
    // merely large value.
    past.dataCount = 0xFFFFFF00u;
    LLSoundOver clamped(fixgen::riffWave(fixgen::ramp(100), past));
    EXPECT_EQ(clamped.sound.dataLength, 100) << "the length is clamped to the data";
}

TEST_F(LLMixerTest, SmallStreamIsHeldWholeLargeOneStreamed) {
    // With its 44-byte header the image comes to exactly 8000 bytes.
    LLSoundOver small(fixgen::riffWave(fixgen::ramp(8000 - 44), 22050));
    EXPECT_EQ(small.sound.heldWhole, 1);
    LLSoundOver large(fixgen::riffWave(fixgen::ramp(100000), 22050));
    EXPECT_EQ(large.sound.heldWhole, 0);
    EXPECT_EQ(large.sound.halves[0].length, kLLHalfSize);
    EXPECT_EQ(large.sound.halves[1].length, kLLHalfSize);
    // Both halves are read by the constructor, before any play().
    EXPECT_EQ(large.sound.bytesConsumed, 2 * kLLHalfSize);
}

TEST_F(LLMixerTest, PlaysExactBytesWithNotices) {
    // SetUp() and TearDown() are called by hand to give each size a fresh device. An ASSERT that
    // fails skips the manual TearDown(), but the framework's own call still follows.
    for (size_t n : {3000u, 100000u}) {
        SetUp();
        const Bytes a = fixgen::ramp(n, 1, 3);
        LLSoundOver s(fixgen::riffWave(a, 22050), 1, 1);
        s.sound.play(1);
        drive(s.sound);
        const Bytes& out = captured();
        ASSERT_GE(out.size(), a.size()) << n;
        EXPECT_TRUE(std::equal(a.begin(), a.end(), out.begin())) << n;
        for (size_t i = a.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 128) << n << " at " << i;
        EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1"})) << n;
        EXPECT_EQ(LLSoundManager::existing(), nullptr) << "an idle manager deletes itself";
        TearDown();
    }
}

TEST_F(LLMixerTest, LoopsAndVolumeInTheOutput) {
    const Bytes a = fixgen::ramp(1000, 0, 1);
    LLSoundOver s(fixgen::riffWave(a, 22050), 1, 1);
    s.sound.setLoops(3);
    s.sound.setVolume(50);
    s.sound.play(1);
    drive(s.sound);
    // The passes join without padding, 3000 bytes in a row, unlike the wave mixer, whose passes
    // start on buffer boundaries.
    Bytes want;
    for (int k = 0; k < 3; ++k)
        for (uint8_t x : a) want.push_back(scaled(x, 50));
    const Bytes& out = captured();
    ASSERT_GE(out.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
}

TEST_F(LLMixerTest, ProvideSoundForQueuesAtLeastFortyMilliseconds) {
    LLSoundOver s(fixgen::riffWave(fixgen::ramp(20000), 22050));
    s.sound.play(1);
    provideSoundFor(10);
    LLSoundManager* m = LLSoundManager::existing();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->first, nullptr);
    // The 10 ms asked for are raised to 40: 22050 bytes a second times 0.040 is 882.
    EXPECT_EQ(m->first->size, 882);
    provideSoundFor(10);  // the first buffer plays; nothing else is wanted... yet 40 ms are
    EXPECT_EQ(m->first->next->size, 882);
    provideSoundFor(40);  // 882 bytes queued behind the playing one: 0 wanted
    EXPECT_EQ(m->first->next->next, nullptr);

    LLSoundOver shorter(fixgen::riffWave(fixgen::ramp(300), 22050));
    // Ending the manager drops the first sound's buffers, so the next first buffer belongs to the
    // shorter sound. 100 ms would be 2205 bytes, but only 300 are left.
    LLSoundManager::shutdown();
    shorter.sound.play(1);
    provideSoundFor(100);
    EXPECT_EQ(LLSoundManager::existing()->first->size, 300) << "no more than the sounds have left";
}

TEST_F(LLMixerTest, VoicesClassesAndRates) {
    std::vector<std::unique_ptr<LLSoundOver>> s;
    for (int i = 0; i < 9; ++i) s.push_back(std::make_unique<LLSoundOver>(fixgen::riffWave(fixgen::ramp(5000), 22050)));
    for (int i = 0; i < 8; ++i) s[size_t(i)]->sound.play(1);
    LLSoundManager* m = LLSoundManager::existing();
    // Voice 3 is the only free one of the eight, so the sound gets it back, but as the newest;
    // voice 0 stays the oldest.
    s[3]->sound.stop();
    s[3]->sound.play(1);  // voice 3 now has the newest sequence number
    s[8]->sound.play(1);  // takes over the oldest: voice 0
    EXPECT_EQ(s[0]->sound.state, 0);
    EXPECT_EQ(m->voices[0].sound, &s[8]->sound);
    EXPECT_EQ(m->findVoice(&s[3]->sound), 3);

    LLSoundOver cls0(fixgen::riffWave(fixgen::ramp(5000), 22050), 0);
    cls0.sound.play(1);
    EXPECT_EQ(cls0.sound.state, 1) << "no class-0 voice: refused, stays open";
    // With the voices free again, only the differing rate can be the reason for the next refusal.
    for (auto& x : s) x->sound.stop();
    LLSoundOver other(fixgen::riffWave(fixgen::ramp(5000), 11025));
    other.sound.play(1);
    EXPECT_EQ(other.sound.state, 1) << "another rate than the first sound's is refused";
}

TEST_F(LLMixerTest, PauseAndResumeNotices) {
    LLSoundOver s(fixgen::riffWave(fixgen::ramp(20000), 22050), 1, 1);
    s.sound.play(1);
    for (int t = 0; t < 100; ++t) {
        provideSoundFor(60);
        LLSoundManager::service();
        platform::waitForWaveOut(1);
    }
    s.sound.pause();
    EXPECT_EQ(s.sound.state, 3);
    for (int t = 0; t < 300; ++t) {
        provideSoundFor(60);
        LLSoundManager::service();
        platform::waitForWaveOut(1);
    }
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "P1"}));
    // Resuming gives R1 and no second S1, and the finished notice comes once, after the whole
    // sound.
    s.sound.play(1);  // a paused sound resumes
    drive(s.sound);
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "P1", "R1", "F1"}));
}

TEST_F(LLMixerTest, VolumeTable) {
    LLSoundOver s(fixgen::riffWave(fixgen::ramp(100), 22050));
    // An entry is 128 + (i - 128) * volume / 100, truncated toward zero: 101 gives -27 * 50 / 100
    // = -13, so 115.
    s.sound.setVolume(50);
    ASSERT_NE(s.sound.volumeTable, nullptr);
    EXPECT_EQ(s.sound.volumeTable[0], 64);
    EXPECT_EQ(s.sound.volumeTable[101], 115);
    s.sound.setVolume(-1);
    EXPECT_EQ(s.sound.volume(), 50);
    // At 150, entry 0 would be -64 and entry 255 would be 318, so both are clipped; entry 200 is
    // 128 + 108 = 236.
    s.sound.setVolume(150);  // saturates instead of wrapping
    EXPECT_EQ(s.sound.volumeTable[0], 0);
    EXPECT_EQ(s.sound.volumeTable[255], 255);
    EXPECT_EQ(s.sound.volumeTable[200], 236);
    s.sound.setVolume(100);
    // Full volume means no table at all here, whereas the wave mixer keeps an identity table at
    // 100.
    EXPECT_EQ(s.sound.volumeTable, nullptr);
    EXPECT_EQ(s.sound.durationMs(), 100u * 1000 / 22050);
    EXPECT_STREQ(s.sound.kindTag(), "LLSound");
}

TEST_F(LLMixerTest, TunerReportsFortyHistoryLines) {
    // Static, because the sink lambda below captures nothing.
    static std::vector<std::string> lines;
    lines.clear();
    setDebugLineSink([](const std::string& l) { lines.push_back(l); });
    LLSoundTuner* t = LLSoundTuner::instance();
    t->noteCall("a");
    platform::headless::advanceTime(5);
    t->noteCall("b");
    t->noteBufferSent(40);
    t->noteQueued(60);
    platform::headless::advanceTime(9);
    t->noteCall("c");
    t->noteOutputUnderrun();
    t->noteBufferSent(20);
    LLSoundTuner::reportAndEnd();
    // The sink is taken off before the first ASSERT, which could otherwise leave the test with it
    // still set.
    setDebugLineSink(nullptr);
    ASSERT_EQ(lines.size(), 45u);
    auto trimmed = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    // The newest call comes first. A line gives the time since the call before, both call names,
    // and what was noted after the later call. The first call, having none before it, gets no
    // line.
    EXPECT_EQ(trimmed(lines[0]), "9  b  c  (0 msec in queue) (sent 20 msec) [Underrun]");
    EXPECT_EQ(trimmed(lines[1]), "5  a  b  (60 msec in queue) (sent 40 msec)");
    EXPECT_EQ(trimmed(lines[2]), "0  -----  -----  (0 msec in queue) (sent 0 msec)");
    EXPECT_EQ(trimmed(lines[40]), "1 output buffer underruns.");
    EXPECT_EQ(trimmed(lines[42]), "provideSoundFor() was called 3 times and sent 2 sound buffers.");
    EXPECT_EQ(trimmed(lines[43]), "Sound buffer sizes (msec):  Ave: 30  Min: 20  Max: 40");
    EXPECT_EQ(lines[40].size(), lines[2].size()) << "shorter lines are padded to the longest";
    EXPECT_EQ(LLSoundTuner::existing(), nullptr);
}

}  // namespace
