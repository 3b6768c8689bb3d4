// Streamed wave sounds: preload, read-ahead one block per idle turn, direct
// reads when the ring ran dry, loops from the preload, and blocks of sounds
// held in memory.
#include "wave_harness.h"

#include <unistd.h>

#include <cstdio>

#include "platform/files.h"

using namespace wavetest;
using fixgen::Bytes;
namespace ha = platform::headless_audio;

namespace {

using WaveStreamTest = WaveFixture;

constexpr size_t kBuf = 1024;

TEST_F(WaveStreamTest, FortyKilobytesReadAheadOneBlockPerTurn) {
    const Bytes a = fixgen::ramp(40 * 1024, 5, 3);
    StreamSound s(fixgen::riffWave(a, 22050), 1);
    ASSERT_TRUE(s.sound.isStreamed());
    const int afterOpen = s.stream.fills;
    s.sound.play(1);
    EXPECT_EQ(s.stream.fills, afterOpen) << "the first 16 buffers come from the preload";
    EXPECT_EQ(ha::queuedBufferCount(), 16u);
    EXPECT_EQ(s.sound.preloadIndex, 16);
    // Idle turns (no buffer written): one block each, until the ring holds
    // 16 blocks.
    for (int t = 1; t <= 16; ++t) {
        turn(1);
        ASSERT_EQ(s.stream.fills, afterOpen + t) << "turn " << t;
    }
    EXPECT_EQ(s.sound.ringCount, 16);
    turn(1);
    EXPECT_EQ(s.stream.fills, afterOpen + 16) << "read-ahead stops at half the ring";
    runUntilQuiet();
    EXPECT_EQ(s.stream.fills, afterOpen + 24) << "every block read once";
    EXPECT_EQ(captured(), a);
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1"}));
}

TEST_F(WaveStreamTest, EmptyRingReadsDirectlyWhenABlockIsNeeded) {
    QXWaveSound::setMinQueuedBuffers(16);
    const Bytes a = fixgen::ramp(30000, 1, 1);
    StreamSound s(fixgen::riffWave(a, 22050), 1);
    s.sound.play(1);
    const int before = s.stream.fills;
    // The retired buffer is refilled at once; with the ring empty its block
    // is read there and then.
    platform::waitForWaveOut(47);
    QXWaveSoundPump();
    EXPECT_EQ(s.stream.fills, before + 1);
    EXPECT_EQ(s.sound.ringCount, 0);
    runUntilQuiet();
    EXPECT_EQ(captured(), alone(a));
}

TEST_F(WaveStreamTest, LoopingStreamRestartsFromThePreload) {
    const Bytes a = fixgen::ramp(20000, 9, 5);
    StreamSound s(fixgen::riffWave(a, 22050), 1);
    s.sound.setLoops(3);
    s.sound.play(1);
    runUntilQuiet();
    EXPECT_EQ(captured(), repeated(alone(a), 3));
    EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1", "S1", "F1", "S1", "F1"}));
    // Each pass reads only the blocks behind the preload (20 - 16 = 4), plus
    // whatever read-ahead fetched past the end.
    EXPECT_GE(s.stream.fills, 1 + 16 + 3 * 4);
}

TEST_F(WaveStreamTest, TwoEmptyRingsTakeTurnsAtTheCursor) {
    const Bytes a = fixgen::ramp(40000), b = fixgen::ramp(40000, 100);
    StreamSound s1(fixgen::riffWave(a, 22050), 1), s2(fixgen::riffWave(b, 22050), 2);
    s1.sound.play(1);
    s2.sound.play(1);
    const int f1 = s1.stream.fills, f2 = s2.stream.fills;
    turn(1);
    EXPECT_EQ(s1.stream.fills, f1 + 1);
    EXPECT_EQ(s2.stream.fills, f2);
    turn(1);
    EXPECT_EQ(s1.stream.fills, f1 + 1);
    EXPECT_EQ(s2.stream.fills, f2 + 1) << "the other sound's empty ring comes next";
    turn(1);
    EXPECT_EQ(s1.stream.fills + s2.stream.fills, f1 + f2 + 3);
}

// A streamed sound paused and resumed goes on from the start of the buffer
// that was playing: the blocks handed out since then come again from the
// ring, the rest from the stream. Also after the preload was used up with a
// full ring, and for a looping sound paused while the buffers of one pass are
// still queued and the mixer is already in the next pass.
TEST_F(WaveStreamTest, PauseAndResumeOfAStreamedSoundRepeatsNoBlockAndSkipsNone) {
    struct Case {
        int32_t minQueued;
        size_t length;
        int32_t loops;
        int pauseAtMs;
    };
    const Case cases[] = {
        {6, 100000, 1, 300},  {6, 100000, 1, 1500}, {10, 100000, 1, 300}, {10, 100000, 1, 1500},
        {16, 100000, 1, 300}, {16, 100000, 1, 1500},  // the ring is full at 1,500 ms
        {10, 20000, 3, 500},  {10, 20000, 3, 700},  {10, 20000, 3, 800},  {10, 20000, 3, 880},
        {10, 20000, 3, 1000},  // a pass lasts about 907 ms
    };
    for (const Case& c : cases) {
        SetUp();
        QXWaveSound::setMinQueuedBuffers(c.minQueued);
        const Bytes a = fixgen::ramp(c.length, 3, 7);
        StreamSound s(fixgen::riffWave(a, 22050), 1);
        s.sound.setLoops(c.loops);
        s.sound.play(1);
        for (int t = 0; t < c.pauseAtMs; ++t) turn(1);
        const size_t p = played();
        s.sound.pause();
        for (int t = 0; t < 50; ++t) turn(1);
        s.sound.resume();
        runUntilQuiet();
        const Bytes full = repeated(alone(a), c.loops);
        Bytes want(full.begin(), full.begin() + long(p));
        want.insert(want.end(), full.begin() + long(p / kBuf * kBuf), full.end());
        const std::string name = "minimum queued " + std::to_string(c.minQueued) + ", " +
                                 std::to_string(c.loops) + " passes, paused at " + std::to_string(c.pauseAtMs);
        EXPECT_EQ(captured(), want) << name;
        EXPECT_EQ(std::count(events().begin(), events().end(), "P1"), 1) << name;
        EXPECT_EQ(std::count(events().begin(), events().end(), "R1"), 1) << name;
        EXPECT_EQ(std::count(events().begin(), events().end(), "F1"), c.loops) << name;
        TearDown();
    }
}

TEST_F(WaveStreamTest, HeldWholeBlocksStartAtTheirOffset) {
    const Bytes a = fixgen::ramp(5000, 0, 1);
    MemSound s(fixgen::riffWave(a, 22050));
    s.sound.setRange(100, 4000);
    s.sound.open();
    s.sound.position = s.sound.rangeStart;
    s.sound.ringReadIndex = 0;
    s.sound.nextSourceBlock();
    s.sound.nextSourceBlock();
    const uint8_t* third = s.sound.nextSourceBlock();
    const uint8_t* base = s.bytes.data() + s.sound.dataOffset;
    EXPECT_EQ(third, base + 100 + 2 * 1024) << "data offset + range start + 2 x buffer size";
    EXPECT_EQ(s.sound.ringReadIndex, 3);
}

TEST_F(WaveStreamTest, StreamedRangeStartsThePreloadAtTheRange) {
    const Bytes a = fixgen::ramp(30000, 0, 1);
    StreamSound s(fixgen::riffWave(a, 22050), 1);
    s.sound.setRange(3000, 5000);
    EXPECT_EQ(s.sound.preloadBlocks[0][0], a[3000]);
    s.sound.play(1);
    runUntilQuiet();
    EXPECT_EQ(captured(), alone(Bytes(a.begin() + 3000, a.begin() + 8000)));
}

}  // namespace

namespace {

// The same through a file stream in block mode (the streams of the file
// layer), and in whole mode (read in place).
TEST_F(WaveStreamTest, FileStreamsPlayExactly) {
    const Bytes a = fixgen::ramp(30000, 7, 11);
    const Bytes image = fixgen::riffWave(a, 22050);
    const std::string host = ::testing::TempDir() + "wavestream_" + std::to_string(::getpid()) + ".wav";
    {
        std::FILE* f = std::fopen(host.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), f), image.size());
        std::fclose(f);
    }
    const std::string path = platform::windowsPath(host);
    for (int32_t blockSize : {0, QXIStream::kWhole}) {
        SetUp();
        QXIStreamFile stream(path.c_str(), blockSize);
        ASSERT_EQ(stream.length, int32_t(image.size()));
        QXWaveSound sound(&stream, 1);
        attach(sound, 1);
        EXPECT_EQ(sound.isStreamed(), blockSize == 0);
        sound.play(1);
        runUntilQuiet();
        EXPECT_EQ(captured(), alone(a)) << "block size " << blockSize;
        EXPECT_EQ(events(), (std::vector<std::string>{"S1", "F1"}));
        TearDown();
    }
    std::remove(host.c_str());
}

}  // namespace
