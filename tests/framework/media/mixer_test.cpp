// The wave mixer: exact output on the headless device, notices, late joins,
// unmixing, volume changes, pause and resume, the device, and the lost
// device.
#include "wave_harness.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "framework/core/qxstartup.h"
#include "framework/core/qxtask.h"
#include "platform/backend.h"

using namespace wavetest;
using fixgen::Bytes;
namespace ha = platform::headless_audio;

namespace {

// The mixer's default buffer size; the expected outputs below place joins and padding at multiples
// of it.
constexpr size_t kBuf = 1024;

using WaveMixerTest = WaveFixture;

// ---- one sound alone --------------------------------------------------------

struct AloneCase {
    const char* name;
    size_t length;
    int volume;
    // Buffers on the device right after play(): the length rounded up to whole buffers, at most
    // the ring's 16. So 1500 bytes need 2, while 20000 would need 20 and get 16.
    int buffersAtOnce;
};

TEST_F(WaveMixerTest, SoundPlayedAloneGivesExactOutput) {
    const AloneCase cases[] = {
        {"1,500 bytes", 1500, 100, 2},
        {"one whole buffer", 1024, 100, 1},
        {"20,000 bytes fill the ring", 20000, 100, 16},
        {"volume 50", 1500, 50, 2},
        {"volume 0", 3000, 0, 3},
    };
    for (const AloneCase& c : cases) {
        SetUp();
        const Bytes a = fixgen::ramp(c.length, 3, 7);
        MemSound s(fixgen::riffWave(a, 22050), 1);
        s.sound.setVolume(c.volume);
        s.sound.play(1);
        EXPECT_EQ(ha::queuedBufferCount(), size_t(c.buffersAtOnce)) << c.name;
        // play() only queues data; the started notice has to wait for the first turn, even though
        // the buffers are already on the device.
        EXPECT_TRUE(events().empty()) << c.name;
        turn(1);
        EXPECT_EQ(events(), std::vector<std::string>{"S1"}) << c.name << ": started at the first turn";
        runUntilQuiet();
        // The last buffer is filled up with silence, so 1500 bytes come out as 2048 and the
        // expected bytes include that padding.
        EXPECT_EQ(captured(), alone(a, c.volume)) << c.name;
        EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1"})) << c.name;
        EXPECT_EQ(ha::openDeviceCount(), 0) << c.name << ": device closed afterwards";
        TearDown();
    }
}

TEST_F(WaveMixerTest, FinishedNoticeRunsAfterTheLastBufferPlayed) {
    const Bytes a = fixgen::ramp(1500);
    MemSound s(fixgen::riffWave(a, 22050), 1);
    s.sound.play(1);
    // 2,048 bytes at 22050 Hz end after 92.9 ms.
    for (int t = 1; t <= 92; ++t) turn(1);
    // The sound's own 1500 bytes are over after 68 ms, but the notice waits for the end of the
    // padded second buffer. The device stays open just as long.
    EXPECT_EQ(events(), std::vector<std::string>{"S1"});
    EXPECT_EQ(ha::openDeviceCount(), 1);
    turn(1);
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1"}));
    EXPECT_EQ(ha::openDeviceCount(), 0);
    // The first four entries are the probe at both rates; the device is then opened once more for
    // the playing itself. It is reset before it is closed.
    const std::vector<std::string> log = {"open 11025", "close",   "open 22050", "close", "open 22050",
                                          "pause",      "restart", "reset",      "close"};
    EXPECT_EQ(ha::log(), log);
}

// ---- two sounds -------------------------------------------------------------

struct PairCase {
    const char* name;
    Bytes a;
    int va;
    Bytes b;
    int vb;
};

TEST_F(WaveMixerTest, TwoSoundsMixWithClipping) {
    // Samples are unsigned with silence at 128, so a mixed byte is a + b - 128, clipped: 200 + 200
    // - 128 = 272 becomes 255, and 0 + 0 - 128 becomes 0.
    const PairCase cases[] = {
        {"both 255 clip at 255", fixgen::constant(8192, 255), 100, fixgen::constant(3000, 255), 100},
        {"both 0 clip at 0", fixgen::constant(8192, 0), 100, fixgen::constant(3000, 0), 100},
        {"200 + 200 clips", fixgen::constant(8192, 200), 100, fixgen::constant(3000, 200), 100},
        {"ramps at 100 and 30", fixgen::ramp(8192), 100, fixgen::ramp(9000, 50, 3), 30},
        {"first at 50, second at 0", fixgen::ramp(6000), 50, fixgen::ramp(6000), 0},
        {"second outlasts the first", pattern(5000, 90, 60), 100, pattern(12000, 100, 40), 100},
    };
    for (const PairCase& c : cases) {
        SetUp();
        MemSound s1(fixgen::riffWave(c.a, 22050), 1), s2(fixgen::riffWave(c.b, 22050), 2);
        s1.sound.setVolume(c.va);
        s2.sound.setVolume(c.vb);
        s1.sound.play(1);
        s2.sound.play(1);  // joins 4 buffers after the one playing
        // The shortest first sound, 5000 bytes, still queues 5 buffers, so in each case buffer 4
        // is there to be joined.
        EXPECT_EQ(s2.sound.leadIn, 4) << c.name;
        runUntilQuiet();
        EXPECT_EQ(captured(), mixed(c.a, c.va, c.b, c.vb, 4 * kBuf)) << c.name;
        TearDown();
    }
}

TEST_F(WaveMixerTest, LateJoinLandsLeadBuffersAfterThePlayingOne) {
    const Bytes a = pattern(44100, 80, 50), b = pattern(3000, 100, 40);
    MemSound s1(fixgen::riffWave(a, 22050), 1), s2(fixgen::riffWave(b, 22050), 2);
    s1.sound.play(1);
    EXPECT_EQ(ha::queuedBufferCount(), 16u) << "a 2-second sound writes 16 buffers at once";
    for (int t = 0; t < 100; ++t) turn(1);
    // 100 ms = 2,205 bytes: buffer 2 plays, so the join is at buffer 6.
    s2.sound.play(1);
    runUntilQuiet();
    // The second sound has to be added to buffers that are already queued, since all 16 were
    // written at the first play().
    EXPECT_EQ(captured(), mixed(a, 100, b, 100, 6 * kBuf));
    // The second sound fills buffers 6 to 8 and ends after 9216 bytes, long before the first one's
    // 44100, hence F2 before F1.
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "S2", "F2", "F1"}));
}

TEST_F(WaveMixerTest, SoundThatCannotJoinQueuesBehindTheTail) {
    const Bytes a = pattern(3000, 80, 50), b = pattern(2000, 100, 40);
    MemSound s1(fixgen::riffWave(a, 22050), 1), s2(fixgen::riffWave(b, 22050), 2);
    s1.sound.play(1);
    s2.sound.play(1);
    // 3000 bytes queue only buffers 0 to 2, so there is no buffer 4 to join. The second sound
    // starts at buffer 3, right behind the padded end of the first, and nothing overlaps.
    EXPECT_EQ(s2.sound.leadIn, 3) << "lead-in = the buffers queued";
    runUntilQuiet();
    EXPECT_EQ(captured(), mixed(a, 100, b, 100, 3 * kBuf));
}

// ---- loops ------------------------------------------------------------------

TEST_F(WaveMixerTest, LoopsStartEachPassOnABufferBoundary) {
    const Bytes a = fixgen::ramp(1500, 1, 3);
    MemSound s(fixgen::riffWave(a, 22050), 1);
    s.sound.setLoops(3);
    s.sound.play(1);
    runUntilQuiet();
    // Each 1500-byte pass is padded to 2048 bytes before the next begins, so three passes give
    // 6144 bytes, and each pass has its own pair of notices.
    EXPECT_EQ(captured(), repeated(alone(a), 3));
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1", "S1", "F1", "S1", "F1"}));
}

TEST_F(WaveMixerTest, EndlessLoopNeverDrainsUntilStopped) {
    MemSound s(fixgen::riffWave(fixgen::ramp(700), 22050), 1);
    s.sound.setLoops(-1);
    s.sound.play(1);
    for (int t = 0; t < 1000; ++t) turn(1);
    EXPECT_EQ(waveMixer().playing.count, 1);
    // A sound moves to the draining list when it has no more data to mix; an endless loop has
    // another pass each time, so it stays in the playing list.
    EXPECT_EQ(waveMixer().draining.count, 0);
    const size_t passes = size_t(std::count(events().begin(), events().end(), "S1"));
    // One pass is one buffer, 1024 bytes or 46.4 ms, so 1000 ms hold about 21 passes.
    EXPECT_GE(passes, 20u);
    s.sound.stop();
    EXPECT_EQ(events().back(), "F1") << "a started pass gets its finished notice from the stop";
    EXPECT_EQ(ha::openDeviceCount(), 0);
}

// ---- stop, volume, pause ----------------------------------------------------

TEST_F(WaveMixerTest, StoppingOneOfTwoUnmixesItFromQueuedBuffers) {
    // The sums of these patterns stay within 0 to 255, which taking a sound out by subtraction
    // depends on. If 200 + 200 had been clipped to 255, taking one away would give 255 - 200 + 128
    // = 183 and not 200.
    const Bytes a = pattern(30000, 80, 50), b = pattern(30000, 100, 40);
    MemSound s1(fixgen::riffWave(a, 22050), 1), s2(fixgen::riffWave(b, 22050), 2);
    s1.sound.play(1);
    s2.sound.play(1);
    for (int t = 0; t < 300; ++t) turn(1);
    // The position is in bytes and usually falls inside a buffer. The checks below use it as the
    // exact border, so the rest of the buffer being played has to be rewritten as well.
    const size_t p = played();
    s2.sound.stop();
    EXPECT_EQ(events().back(), "F2");
    runUntilQuiet();
    const Bytes both = mixed(a, 100, b, 100, 4 * kBuf), one = alone(a);
    const Bytes& out = captured();
    // The second sound joined 4 buffers late and would have outlasted the first; once it is
    // stopped, the output ends with the first sound's last buffer. The equal size also keeps the
    // ranges below in bounds.
    ASSERT_EQ(out.size(), one.size());
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + long(p), both.begin())) << "before the stop";
    EXPECT_TRUE(std::equal(out.begin() + long(p), out.end(), one.begin() + long(p)))
        << "from the byte playing at the stop on, the first sound alone";
}

TEST_F(WaveMixerTest, StoppingTheOnlySoundResetsTheDeviceAtOnce) {
    MemSound s(fixgen::riffWave(fixgen::ramp(30000), 22050), 1);
    s.sound.play(1);
    for (int t = 0; t < 50; ++t) turn(1);
    s.sound.stop();
    // Up to 16 queued buffers, about 743 ms of sound, would go on playing if the stop only ended
    // the mixing. The reset drops them, so the position must not move from here on.
    const size_t p = played();
    for (int t = 0; t < 100; ++t) turn(1);
    EXPECT_EQ(played(), p);
    EXPECT_EQ(ha::queuedBufferCount(), 0u);
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1"}));
}

TEST_F(WaveMixerTest, VolumeChangeRewritesQueuedBuffers) {
    struct Case {
        int from, to;
    };
    // At volume 0 the queued buffers hold nothing but 128, so going from 0 to 100 can only work
    // from the sound's own data, not by scaling what is queued.
    const Case cases[] = {{100, 50}, {100, 0}, {0, 100}, {30, 80}};
    for (const Case& c : cases) {
        SetUp();
        const Bytes a = fixgen::ramp(20000, 0, 1);
        MemSound s(fixgen::riffWave(a, 22050), 1);
        s.sound.setVolume(c.from);
        s.sound.play(1);
        for (int t = 0; t < 100; ++t) turn(1);
        // After 100 ms the position is 2205, inside buffer 2. Bytes before it must keep the old
        // volume and bytes from it on must have the new one.
        const size_t p = played();
        s.sound.setVolume(c.to);
        runUntilQuiet();
        const Bytes before = alone(a, c.from), after = alone(a, c.to);
        const Bytes& out = captured();
        ASSERT_EQ(out.size(), after.size());
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + long(p), before.begin())) << c.from << "->" << c.to;
        EXPECT_TRUE(std::equal(out.begin() + long(p), out.end(), after.begin() + long(p)))
            << c.from << "->" << c.to << ": the buffer playing included";
        TearDown();
    }
}

// The rounding is toward zero on both sides of 128. At 50, entry 101 is 128 - 13 = 115 where
// rounding down would give 114, and the neighbours 127 and 129 both fall to 128. At 33, entry 1 is
// 128 - 41 = 87.
TEST_F(WaveMixerTest, VolumeTableTruncatesTowardZero) {
    const std::pair<int, std::vector<std::pair<int, int>>> tables[] = {
        {50, {{0, 64}, {101, 115}, {128, 128}, {255, 191}, {127, 128}, {129, 128}}},
        {0, {{0, 128}, {255, 128}}},
        {100, {{0, 0}, {77, 77}, {255, 255}}},
        {33, {{0, 86}, {255, 169}, {1, 87}}},
    };
    for (const auto& [v, entries] : tables) {
        MemSound s(fixgen::riffWave(fixgen::ramp(256), 22050));
        s.sound.setVolume(v);
        s.sound.play(1);
        // A table is expected at volume 100 too, with each value mapped to itself.
        ASSERT_NE(s.sound.volumeTable, nullptr);
        for (auto [in, out] : entries) EXPECT_EQ(s.sound.volumeTable[in], out) << "v=" << v << " i=" << in;
        s.sound.stop();
    }
    // And in the output: a ramp over every sample value at volume 50.
    MemSound s(fixgen::riffWave(fixgen::ramp(256), 22050));
    s.sound.setVolume(50);
    s.sound.play(1);
    runUntilQuiet();
    // The sounds in the loop above were stopped before any turn passed, so the captured output
    // begins with this ramp and index i is also the sample value.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(captured()[size_t(i)], scaled(uint8_t(i), 50)) << i;
}

TEST_F(WaveMixerTest, PauseAndResumeFromTheBufferThatWasPlaying) {
    const Bytes a = pattern(40000, 20, 200);
    MemSound s(fixgen::riffWave(a, 22050), 1);
    s.sound.play(1);
    for (int t = 0; t < 100; ++t) turn(1);
    const size_t p = played();  // inside buffer 2
    ASSERT_EQ(p / kBuf, 2u);
    s.sound.pause();
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "P1"}));
    EXPECT_EQ(ha::queuedBufferCount(), 0u) << "pausing the only sound drops the queue";
    for (int t = 0; t < 500; ++t) turn(1);
    EXPECT_EQ(played(), p);
    s.sound.resume();
    // With no other sound on the device the resumed one starts at once, so R1 is there without a
    // turn.
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "P1", "R1"}));
    runUntilQuiet();
    // The output before the pause ends at p, but the resume goes back to the start of buffer 2.
    // With p at 2205, the bytes from 2048 up to p are heard twice.
    Bytes want(a.begin(), a.begin() + long(p));
    const Bytes rest = alone(Bytes(a.begin() + 2 * kBuf, a.end()));
    want.insert(want.end(), rest.begin(), rest.end());
    EXPECT_EQ(captured(), want);
    EXPECT_EQ(events().back(), "F1");
}

// Pausing one of two sounds takes it out of the buffers not yet played; its
// resume joins lead buffers after the one playing and goes on from the start
// of the buffer that was playing at the pause.
TEST_F(WaveMixerTest, PauseOneOfTwoUnmixesAndResumesFromThePlayingBuffer) {
    const Bytes a = pattern(40000, 80, 50), b = pattern(40000, 100, 40);  // sums never clip
    MemSound s1(fixgen::riffWave(a, 22050), 1), s2(fixgen::riffWave(b, 22050), 2);
    s1.sound.play(1);
    s2.sound.play(1);
    ASSERT_EQ(s2.sound.leadIn, 4);
    for (int t = 0; t < 300; ++t) turn(1);
    const size_t p = played();
    const size_t k = p / kBuf;  // the buffer playing at the pause
    // The sound joined at buffer 4, so k must be past that for k - 4 to give a position inside it,
    // and for the unsigned subtraction not to wrap.
    ASSERT_GE(k, 5u);
    s2.sound.pause();
    // After 300 ms p is 6615 and k is 6, so the position returns to 2 * 1024 = 2048 in the second
    // sound's own data. The lead-in is taken off because the first 4 buffers held none of it.
    EXPECT_EQ(size_t(s2.sound.position), (k - 4) * kBuf) << "back to the start of the playing buffer";
    EXPECT_EQ(waveMixer().playing.count, 1);
    for (int t = 0; t < 100; ++t) turn(1);
    const size_t p2 = played();
    s2.sound.resume();
    const size_t join = p2 / kBuf + size_t(s2.sound.leadIn);
    EXPECT_EQ(join, p2 / kBuf + 4) << "joins lead buffers after the one playing";
    EXPECT_EQ(std::count(events().begin(), events().end(), "R2"), 0) << "not before its first buffer plays";
    runUntilQuiet();
    // At 400 ms buffer 8 plays, so the join is at 12. From there 40000 - 2048 = 37952 bytes
    // remain, ending at 50240, and the output is padded to 50 buffers, 51200 bytes.
    const size_t from = (k - 4) * kBuf, end = join * kBuf + (b.size() - from);
    Bytes want((end + kBuf - 1) / kBuf * kBuf, 128);
    for (size_t i = 0; i < want.size(); ++i) {
        int v = 128;
        if (i < a.size()) v += a[i] - 128;
        // The second sound is heard in two stretches: up to the exact byte of the pause, and again
        // from the join on, starting at the rolled-back position. Between them the first sound
        // plays alone.
        if (i >= 4 * kBuf && i < p) v += b[i - 4 * kBuf] - 128;
        if (i >= join * kBuf && i < end) v += b[i - join * kBuf + from] - 128;
        want[i] = uint8_t(v);
    }
    EXPECT_EQ(captured(), want);
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "S2", "P2", "R2", "F1", "F2"}));
}

TEST_F(WaveMixerTest, PauseBeforeAnyMixingKeepsTheSoundsState) {
    // A low minimum lets the queue run down before more is mixed, so a sound started late can be
    // playing without being in any buffer.
    QXWaveSound::setMinQueuedBuffers(2);
    MemSound s1(fixgen::riffWave(pattern(40000, 80, 50), 22050), 1);
    MemSound s2(fixgen::riffWave(pattern(5000, 100, 40), 22050), 2);
    s1.sound.play(1);
    for (int t = 0; t < 700; ++t) turn(1);  // the queue is down to two buffers
    s2.sound.play(1);
    ASSERT_EQ(s2.sound.firstRecord, -1) << "not mixed into any buffer yet";
    s2.sound.pause();
    // Pausing normally moves a sound back to the buffer being played. This one has no buffer to go
    // back to, so its position and read indices must stay at the start.
    EXPECT_EQ(s2.sound.position, 0);
    EXPECT_EQ(s2.sound.loopsDone, 0);
    EXPECT_EQ(s2.sound.preloadIndex, 0);
    EXPECT_EQ(s2.sound.ringReadIndex, 0);
    EXPECT_EQ(waveMixer().paused.count, 1);
    s2.sound.resume();
    EXPECT_EQ(std::count(events().begin(), events().end(), "R2"), 0) << "not at once: the device is busy";
    runUntilQuiet();
    EXPECT_EQ(std::count(events().begin(), events().end(), "R2"), 1) << "when its first buffer plays";
    EXPECT_EQ(std::count(events().begin(), events().end(), "F2"), 1);
}

TEST_F(WaveMixerTest, PauseOnIdleSoundParksItUntilResumed) {
    MemSound s(fixgen::riffWave(fixgen::ramp(2000), 22050), 1);
    // A pause on a sound that is not playing is remembered: the play() that follows puts it
    // straight into the paused list, and only resume() starts it.
    s.sound.pause();
    s.sound.play(1);
    EXPECT_EQ(waveMixer().paused.count, 1);
    for (int t = 0; t < 200; ++t) turn(1);
    EXPECT_TRUE(events().empty()) << "no paused notice, no output";
    EXPECT_TRUE(captured().empty());
    s.sound.resume();
    runUntilQuiet();
    EXPECT_EQ(captured(), alone(fixgen::ramp(2000)));
}

TEST_F(WaveMixerTest, PlayingAPlayingSoundRestartsIt) {
    const Bytes a = fixgen::ramp(8000);
    MemSound s(fixgen::riffWave(a, 22050), 1);
    s.sound.play(1);
    for (int t = 0; t < 60; ++t) turn(1);
    const size_t p = played();
    s.sound.play(1);
    // The restart ends the running pass with F1 at once, while the new pass gets its S1 only on a
    // later turn, when its first buffer plays.
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1"}));
    runUntilQuiet();
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1", "S1", "F1"}));
    // Output up to the restart is kept; after it the whole sound follows from its first byte, with
    // none of the old queue in between.
    Bytes want(a.begin(), a.begin() + long(p));
    const Bytes again = alone(a);
    want.insert(want.end(), again.begin(), again.end());
    EXPECT_EQ(captured(), want);
}

TEST_F(WaveMixerTest, DeletingAPlayingSoundGivesNoFinishedNotice) {
    auto s = std::make_unique<MemSound>(fixgen::riffWave(fixgen::ramp(8000), 22050), 1);
    s->sound.play(1);
    turn(1);
    // Unlike stop(), destruction leaves out the finished notice, so nothing calls back on behalf
    // of a sound that is going away.
    s.reset();
    runUntilQuiet();
    EXPECT_EQ(events(), std::vector<std::string>{"S1"});
    EXPECT_EQ(waveMixer().queue, nullptr) << "the last sound ends the mixer";
}

TEST_F(WaveMixerTest, NoticeMayDeleteTheLastSound) {
    static std::unique_ptr<MemSound> victim;
    victim = std::make_unique<MemSound>(fixgen::riffWave(fixgen::ramp(1500), 22050));
    // The notice runs inside the pump and destroys the sound it is about, and with it the mixer's
    // queue. The pump therefore must not touch either after the call.
    const QXLinkToFct kill([](std::intptr_t) { victim.reset(); }, 0);
    victim->sound.setFinishedLink(&kill);
    victim->sound.play(1);
    for (int t = 0; t < 200 && victim; ++t) turn(1);
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(waveMixer().liveCount, 0);
    EXPECT_EQ(waveMixer().queue, nullptr);
}

TEST_F(WaveMixerTest, ZeroLengthSoundPassesThroughWithNotices) {
    MemSound s(fixgen::riffWave({}, 22050), 1);
    s.sound.play(1);
    runUntilQuiet(1000);
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1"}));
    // Even without data the sound takes one buffer, here pure silence, so both notices have a
    // buffer to go by.
    EXPECT_EQ(captured(), Bytes(kBuf, 128));
}

TEST_F(WaveMixerTest, WaitUntilDone) {
    MemSound s1(fixgen::riffWave(fixgen::ramp(3000), 22050), 1);
    s1.sound.play(0);  // returns when it has played
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1"}));
    EXPECT_EQ(captured(), alone(fixgen::ramp(3000)));

    MemSound a(fixgen::riffWave(fixgen::ramp(30000), 22050), 2), b(fixgen::riffWave(fixgen::ramp(30000), 22050), 3);
    a.sound.play(1);
    b.sound.play(1);
    // The wait is only for a sound that plays alone; with a second one in the playing list it
    // gives up at once and leaves both running.
    b.sound.waitUntilDone();  // two playing: returns at once
    EXPECT_EQ(waveMixer().playing.count, 2);

    // A stalled device does not hang the wait.
    a.sound.stop();
    b.sound.stop();
    ha::setStall(true);
    a.sound.play(0);
    // The sound is still in one of the two lists, which shows that play(0) gave up waiting and did
    // not finish.
    EXPECT_EQ(waveMixer().playing.count + waveMixer().draining.count, 1);
    ha::setStall(false);
}

// ---- the device ---------------------------------------------------------------

TEST_F(WaveMixerTest, ProbeOpensAtBothRates) {
    struct Case {
        const char* name;
        bool open;
        bool keep;
        // 0 makes no opening fail.
        uint32_t failRate;
        bool result;
        bool openAfter;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"closed, keep 0", false, false, 0, true, false, {"open 11025", "close", "open 22050", "close"}},
        {"closed, keep 1", false, true, 0, true, true, {"open 11025", "close", "open 22050"}},
        {"open: at once", true, false, 0, true, true, {}},
        {"fails at 11025", false, true, 11025, false, false, {"open-failed 11025"}},
        {"fails at 22050", false, true, 22050, false, false, {"open 11025", "close", "open-failed 22050"}},
    };
    for (const Case& c : cases) {
        SetUp();
        MemSound s(fixgen::riffWave({}, 22050));  // the mixer exists
        if (c.open) openWaveDevice(11025);
        // Cleared after the opening above, so the log holds only what the probe itself did.
        ha::clearLog();
        ha::setOpenFailsAtRate(c.failRate);
        EXPECT_EQ(probeWaveDevice(c.keep), c.result) << c.name;
        EXPECT_EQ(waveMixer().device != nullptr, c.openAfter) << c.name;
        // The keep flag is stored whatever the outcome, also when an opening fails or the device
        // was already open.
        EXPECT_EQ(waveMixer().keepOpen, c.keep) << c.name;
        EXPECT_EQ(ha::log(), c.log) << c.name;
        TearDown();
    }
}

TEST_F(WaveMixerTest, SettingsAcceptOnlyValidValues) {
    struct Case {
        void (*set)(int32_t);
        // A pointer to the mixer field that the setter should change, so one loop can check all
        // the setters.
        int32_t QXWaveMixer::*field;
        int32_t value;
        int32_t want;
    };
    const Case cases[] = {
        {QXWaveSound::setMinQueuedBuffers, &QXWaveMixer::minQueued, 1, 6},
        {QXWaveSound::setMinQueuedBuffers, &QXWaveMixer::minQueued, 17, 6},
        {QXWaveSound::setMinQueuedBuffers, &QXWaveMixer::minQueued, 16, 16},
        {QXWaveSound::setMinQueuedBuffers, &QXWaveMixer::minQueued, 10, 10},
        {QXWaveSound::setLeadBuffers, &QXWaveMixer::leadBuffers, 0, 4},
        {QXWaveSound::setLeadBuffers, &QXWaveMixer::leadBuffers, 16, 4},
        {QXWaveSound::setLeadBuffers, &QXWaveMixer::leadBuffers, 15, 15},
        {QXWaveSound::setBufferSize, &QXWaveMixer::bufferSize, 0, 1024},
        {QXWaveSound::setBufferSize, &QXWaveMixer::bufferSize, 512, 512},
        {QXWaveSound::setBufferCount, &QXWaveMixer::bufferCount, 1, 16},
        {QXWaveSound::setBufferCount, &QXWaveMixer::bufferCount, 8, 8},
    };
    for (const Case& c : cases) {
        // A fresh mixer for each case: a refused value must leave the default standing, which is 6
        // for the minimum, 4 for the lead, 1024 for the size and 16 for the count.
        resetWaveMixerForTests();
        c.set(c.value);
        EXPECT_EQ(waveMixer().*c.field, c.want) << c.value;
    }
    resetWaveMixerForTests();
    QXWaveSound::setLeadBuffers(12);
    QXWaveSound::setBufferCount(8);  // lead and minimum follow the count
    EXPECT_EQ(waveMixer().ringSize, 16);
    // The lead must stay below the count, so 12 becomes 8 - 1 = 7. The minimum of 6 still fits
    // into 8 and is unchanged, and the ring keeps its 16 places.
    EXPECT_EQ(waveMixer().leadBuffers, 7);
    EXPECT_EQ(waveMixer().minQueued, 6);
    MemSound s(fixgen::riffWave({}, 22050));
    QXWaveSound::setBufferCount(4);  // refused while a sound exists
    QXWaveSound::setBufferSize(64);
    EXPECT_EQ(waveMixer().bufferCount, 8);
    EXPECT_EQ(waveMixer().bufferSize, 1024);
}

TEST_F(WaveMixerTest, SmallerBuffersStillGiveExactOutput) {
    // Size and count have to be set before the first sound is made; once one exists they are
    // refused.
    QXWaveSound::setBufferSize(256);
    QXWaveSound::setBufferCount(4);
    const Bytes a = pattern(3000, 80, 50), b = pattern(900, 100, 40);
    MemSound s1(fixgen::riffWave(a, 22050), 1), s2(fixgen::riffWave(b, 22050), 2);
    s1.sound.play(1);
    s2.sound.play(1);
    EXPECT_EQ(s2.sound.leadIn, 3) << "lead 3 (one below the count) joins buffer 3";
    runUntilQuiet();
    // The join falls at 3 * 256 = 768 bytes, and the padding goes by the smaller buffer too, hence
    // the last argument.
    EXPECT_EQ(captured(), mixed(a, 100, b, 100, 3 * 256, 256));
}

TEST_F(WaveMixerTest, PauseDeviceAndDelayLinks) {
    static std::vector<std::intptr_t> delays;
    delays.clear();
    const QXLinkToFct link([](std::intptr_t ms) { delays.push_back(ms); }, 0);
    // The list is static and the link is a local, so it has to be taken out again before the test
    // ends.
    QXWaveSound::delayLinks.append(const_cast<QXLinkToFct*>(&link));

    QXSound::resumeDevice();  // not paused: nothing
    EXPECT_TRUE(delays.empty());
    QXSound::pauseDevice();
    platform::headless::advanceTime(100);
    QXSound::resumeDevice();  // no sound playing: no delay link
    EXPECT_TRUE(delays.empty());

    MemSound s(fixgen::riffWave(fixgen::ramp(20000), 22050), 1);
    s.sound.play(1);
    turn(10);
    const size_t p = played();
    QXSound::pauseDevice();
    platform::headless::advanceTime(30);
    QXSound::pauseDevice();  // the first time stays
    platform::headless::advanceTime(20);
    for (int t = 0; t < 100; ++t) turn(1);
    EXPECT_EQ(played(), p) << "frozen while the device is paused";
    EXPECT_EQ(events(), std::vector<std::string>{"S1"});
    QXSound::resumeDevice();
    // Counted from the first pause: 30 + 20 + 100 turns of 1 ms. Had the second pauseDevice() set
    // the time anew, it would be 120.
    EXPECT_EQ(delays, std::vector<std::intptr_t>{150});
    runUntilQuiet();
    // Pausing the device loses and repeats nothing, unlike pausing a sound, which goes back to the
    // start of a buffer.
    EXPECT_EQ(captured(), alone(fixgen::ramp(20000)));
    QXWaveSound::delayLinks.clear(false);
}

// ---- the lost device ----------------------------------------------------------

TEST_F(WaveMixerTest, LostDeviceStillDeliversNotices) {
    MemSound first(fixgen::riffWave(fixgen::ramp(1000), 22050), 1);
    first.sound.play(1);
    runUntilQuiet();
    // A movie closed the device, and it cannot be opened again.
    closeWaveDevice();
    ha::setNoDevice(true);
    MemSound s(fixgen::riffWave(fixgen::ramp(11025), 11025), 2);  // one second
    s.sound.setLoops(2);
    s.sound.play(1);
    // Still only S1 and F1 from the first sound: without a device, too, play() itself gives no
    // notice.
    EXPECT_EQ(events().size(), 2u);
    turn(1);
    EXPECT_EQ(events().back(), "S2") << "started at the next pump turn";
    // Without a device the clock stands in for it: 11025 bytes at 11025 Hz last 1000 ms. At 999 ms
    // the sound must still be running, and at 1001 ms it must be finished.
    for (int t = 0; t < 998; ++t) turn(1);
    EXPECT_EQ(events().back(), "S2");
    turn(2);
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1", "S2", "F2"}));
    runUntilQuiet(3000);
    // The second loop pass gets its own pair of notices, as it would on a working device.
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1", "S2", "F2", "S2", "F2"}));
}

TEST_F(WaveMixerTest, MovieBracketWithLostDeviceFinishesResumedSounds) {
    MemSound s(fixgen::riffWave(fixgen::ramp(22050), 22050), 1);  // one second
    s.sound.play(1);
    for (int t = 0; t < 200; ++t) turn(1);
    QXSound::pauseAll();
    closeWaveDevice();
    ha::setNoDevice(true);
    EXPECT_FALSE(probeWaveDevice(true));
    QXSound::resumeAll();
    // The device is gone between pause and resume, yet the resumed notice comes at once, and the
    // rest of the sound is then timed by the clock.
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "P1", "R1"}));
    runUntilQuiet(2000);
    EXPECT_EQ(events().back(), "F1");
}

TEST_F(WaveMixerTest, SilentPlayIsWrapSafe) {
    MemSound first(fixgen::riffWave(fixgen::ramp(100), 22050));
    first.sound.play(1);
    runUntilQuiet();
    ha::setNoDevice(true);
    platform::headless::setTime(0xFFFFFF00u);  // 256 ms before the wrap
    MemSound s(fixgen::riffWave(fixgen::ramp(11025), 11025), 1);
    // The end lies at 0xFFFFFF00 + 1000, which wraps to 744. A plain comparison of the time with
    // that end would be true at once and finish the sound in its first turn.
    s.sound.play(1);
    turn(1);
    EXPECT_EQ(events(), std::vector<std::string>{"S1"});
    for (int t = 0; t < 990; ++t) turn(1);
    EXPECT_EQ(events(), std::vector<std::string>{"S1"}) << "not finished early across the wrap";
    runUntilQuiet(100);
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1"}));
}

TEST_F(WaveMixerTest, PumpTaskAndShutDownRecord) {
    EXPECT_EQ(waveMixer().pumpTask, nullptr);
    MemSound s(fixgen::riffWave(fixgen::ramp(1500), 22050), 1);
    QXTask* task = waveMixer().pumpTask;
    ASSERT_NE(task, nullptr) << "made with the first sound";
    EXPECT_EQ(task->priority, 0u);
    s.sound.play(1);
    uint32_t due = 0;
    // Takes away any deadline set earlier, so the one found after the run must come from the pump.
    platform::takeDeadline(due);
    task->run();  // the task's body is the pump
    EXPECT_EQ(events(), std::vector<std::string>{"S1"});
    // While sounds play the loop wakes within half a buffer, without
    // spinning.
    ASSERT_TRUE(platform::takeDeadline(due)) << "the pump tells the loop when it needs the next turn";
    // In whole numbers 1024 * 1000 / 22050 is 46, and half of it is 23 ms.
    const uint32_t halfBuffer = uint32_t(waveMixer().bufferSize) * 1000 / waveMixer().deviceRate / 2;
    // The difference is read as signed, so a deadline already past shows as negative and not as a
    // huge wait.
    EXPECT_GT(int32_t(due - platform::milliseconds()), 0);
    EXPECT_LE(due - platform::milliseconds(), halfBuffer);
    bool found = false;
    for (QXAppInitTerm* r = startupListHead(); r; r = r->next)
        if (r->term == closeWaveDevice && r->init == nullptr && r->rank == kStartupWaveMixer) found = true;
    EXPECT_TRUE(found) << "the device is closed by the shut-down list";
}

// ---- primitives -------------------------------------------------------------

TEST(WaveMixPrimitiveTest, SaturatingOperationsMatchTheFormula) {
    Bytes a(300), b(300);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = uint8_t(i * 37);
        b[i] = uint8_t(255 - i * 11);
    }
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = scaled(uint8_t(i), 70);
    // These operations work in place, so the destination is reset to a before each; only the copy
    // further down overwrites it completely.
    Bytes d = a;
    addBytes(d.data(), b.data(), d.size());
    for (size_t i = 0; i < d.size(); ++i) ASSERT_EQ(d[i], clip(a[i] + b[i] - 128)) << "add " << i;
    d = a;
    subtractBytes(d.data(), b.data(), d.size());
    for (size_t i = 0; i < d.size(); ++i) ASSERT_EQ(d[i], clip(a[i] - b[i] + 128)) << "sub " << i;
    d = a;
    addThroughTable(d.data(), b.data(), d.size(), table);
    for (size_t i = 0; i < d.size(); ++i) ASSERT_EQ(d[i], clip(a[i] + table[b[i]] - 128)) << i;
    d = a;
    subtractThroughTable(d.data(), b.data(), d.size(), table);
    for (size_t i = 0; i < d.size(); ++i) ASSERT_EQ(d[i], clip(a[i] - table[b[i]] + 128)) << i;
    copyThroughTable(d.data(), b.data(), d.size(), table);
    for (size_t i = 0; i < d.size(); ++i) ASSERT_EQ(d[i], table[b[i]]) << i;
    // The sums are kept as 16-bit distances from 128 and clipped once, in mixToBytes(). For 255,
    // 255 and 0 that gives 127 + 127 - 128 = 126, so 254; clipping after each addition would give
    // 127.
    std::vector<int16_t> acc(300, 0);
    accumulate(acc.data(), a.data(), acc.size());
    accumulateThroughTable(acc.data(), b.data(), acc.size(), table);
    accumulate(acc.data(), b.data(), acc.size());
    mixToBytes(d.data(), acc.data(), d.size());
    for (size_t i = 0; i < d.size(); ++i)
        ASSERT_EQ(d[i], clip(a[i] - 128 + table[b[i]] - 128 + b[i] - 128 + 128)) << "acc " << i;
}

}  // namespace

// ---- the mixer on the real backend (SDL's disk driver) ----------------------

namespace {

// Child side: two sounds mixed on the real output; run by the test below.
TEST(WaveMixerDiskTest, ChildMixesTwoSounds) {
    // The test runs only in the process started by the one below, where the environment selects
    // the real output; in a normal run it is skipped.
    if (!std::getenv("BRUMELOS_AUDIO_DISK_CHILD")) GTEST_SKIP() << "run by RealBackendMixesExactly";
    resetWaveMixerForTests();
    const Bytes a = pattern(20000, 80, 50), b = pattern(6000, 100, 40);
    MemSound s1(fixgen::riffWave(a, 22050), 1), s2(fixgen::riffWave(b, 22050), 2);
    s1.sound.play(1);
    s2.sound.play(1);
    // The loop waits for both lists: a sound whose data is all mixed is still draining until its
    // last buffer has played. The turn limit keeps a stuck device from hanging the child.
    for (int t = 0; t < 5000 && (waveMixer().playing.count || waveMixer().draining.count); ++t) {
        QXWaveSoundPump();
        platform::waitForWaveOut(1);
    }
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "S2", "F2", "F1"}));
    platform::shutdownAudio();
}

TEST(WaveMixerDiskTest, RealBackendMixesExactly) {
    // Keeps the child process from starting a further child.
    if (std::getenv("BRUMELOS_AUDIO_DISK_CHILD")) GTEST_SKIP();
    char exe[4096];
    // readlink() adds no terminating zero, so one byte is held back for the one written below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    // The process id keeps test runs going on at the same time from writing to the same file.
    const std::string out = ::testing::TempDir() + "mixer_disk_" + std::to_string(getpid()) + ".raw";
    std::remove(out.c_str());
    // The variables are set for the child's command only; this process keeps its own audio
    // backend.
    const std::string cmd = "BRUMELOS_AUDIO=sdl BRUMELOS_AUDIO_DISK_CHILD=1 SDL_AUDIODRIVER=disk "
                            "SDL_DISKAUDIOFILE='" + out + "' '" + exe +
                            "' --gtest_filter=WaveMixerDiskTest.ChildMixesTwoSounds > /dev/null 2>&1";
    // A failed expectation in the child gives a non-zero exit code, so its check of the notices
    // counts here too.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(out, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    std::remove(out.c_str());
    // Silence, then the mix exactly as the headless device captures it.
    size_t at = 0;
    while (at < bytes.size() && bytes[at] == 128) ++at;
    // Skipping the leading silence relies on the mix not beginning with a 128 of its own, which
    // would be skipped along with it. The second sound joins at the default lead of 4 buffers.
    const Bytes want = mixed(pattern(20000, 80, 50), 100, pattern(6000, 100, 40), 100, 4 * 1024);
    // The file may go on after the mix, so only a minimum size is asked for, which also keeps the
    // comparison inside the data.
    ASSERT_GE(bytes.size(), at + want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), bytes.begin() + long(at)));
}

}  // namespace
