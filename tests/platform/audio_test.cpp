// Wave output device: the headless virtual device, system sounds, and the
// real backend through SDL's disk audio driver.
#include "platform/audio.h"
#include "platform/audio_riff.h"

#include "fixgen/wave_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace platform;
namespace ha = platform::headless_audio;

namespace {

// An unset variable counts as not headless, so a plain run skips the fixture's tests instead of
// failing them.
bool headless() {
    const char* b = std::getenv("BRUMELOS_BACKEND");
    return b && std::string(b) == "headless";
}

// Tests here run on a simulated clock: sound moves on when waitForWaveOut is called, so each
// expected byte count can be worked out as rate * ms / 1000, rounded down.
class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!headless()) GTEST_SKIP() << "needs the headless backend";
        ha::reset();
    }
    void TearDown() override {
        // gtest runs TearDown even when SetUp skipped the test, so the backend has to be checked
        // again here.
        if (headless()) ha::reset();
    }

    // A prepared and written buffer over `bytes`.
    WaveBuffer* queue(WaveOut* d, std::vector<uint8_t>& bytes) {
        // The device gets a pointer into the caller's vector, not a copy. The vector must
        // therefore keep its size and outlive the playback; each test closes the device before its
        // vectors go out of scope.
        auto* b = new WaveBuffer;
        owned_.emplace_back(b);
        b->data = bytes.data();
        b->length = uint32_t(bytes.size());
        EXPECT_TRUE(prepareWaveBuffer(d, b));
        EXPECT_TRUE(writeWaveBuffer(d, b));
        return b;
    }

    // Keeps the headers alive past the test body and TearDown, so the device never holds a pointer
    // to a freed WaveBuffer.
    std::vector<std::unique_ptr<WaveBuffer>> owned_;
};

// Two buffers play back to back as one stream. After 50 ms the device has taken 22050 * 50 / 1000
// = 1102 bytes: the whole first buffer of 1000 and 102 of the second, so only the first is done.
TEST_F(AudioDeviceTest, ConsumesRateTimesElapsedAndSetsDone) {
    WaveOut* d = openWaveOut(22050);
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> a = fixgen::ramp(1000), b = fixgen::ramp(500, 7);
    WaveBuffer* ba = queue(d, a);
    WaveBuffer* bb = queue(d, b);
    waitForWaveOut(20);  // 441 bytes
    EXPECT_EQ(waveOutPosition(d), 441u);
    EXPECT_FALSE(waveBufferDone(ba));
    waitForWaveOut(30);  // 1102 bytes in all
    EXPECT_TRUE(waveBufferDone(ba));
    EXPECT_FALSE(waveBufferDone(bb));
    // Done and queued exclude each other: a finished buffer has lost its queued flag and belongs
    // to the caller again.
    EXPECT_EQ(waveBufferFlags(ba) & kWaveBufferQueued, 0u);
    // 150 ms would be 3307 bytes, but only 1500 were queued, so the position stops at the end of
    // the data.
    waitForWaveOut(100);
    EXPECT_TRUE(waveBufferDone(bb));
    EXPECT_EQ(waveOutPosition(d), 1500u);

    const ha::Capture& c = ha::capture();
    ASSERT_EQ(c.bytes.size(), 1500u);
    // The capture holds what was played in order, without a gap: the second buffer starts exactly
    // at byte 1000.
    EXPECT_TRUE(std::equal(a.begin(), a.end(), c.bytes.begin()));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), c.bytes.begin() + 1000));
    // Byte k plays at k * 1000 / rate after the write.
    EXPECT_EQ(c.timesMs[441] - c.timesMs[0], 20u);
    // Integer division as in the device: 1499 * 1000 / 22050 gives 67 ms.
    EXPECT_EQ(c.timesMs[1499] - c.timesMs[0], 1499u * 1000 / 22050);
    EXPECT_EQ(c.rates[0], 22050u);
    closeWaveOut(d);
}

// The device must read sample memory at the moment of playing, not when the buffer is written.
// 11025 * 10 / 1000 = 110, so bytes 0 to 109 carry the old value and byte 110 is the first to show
// the rewrite.
TEST_F(AudioDeviceTest, ReadsBufferMemoryWhenPlayingIt) {
    WaveOut* d = openWaveOut(11025);
    std::vector<uint8_t> a(200, 128);
    queue(d, a);
    waitForWaveOut(10);  // 110 bytes played
    {
        // The lock covers the rewrite of memory the device still owns, and the block ends it
        // before the next wait.
        WaveOutLock lock;
        for (auto& x : a) x = 200;  // rewrite the whole queued buffer
    }
    waitForWaveOut(100);
    const ha::Capture& c = ha::capture();
    ASSERT_EQ(c.bytes.size(), 200u);
    EXPECT_EQ(c.bytes[109], 128);
    EXPECT_EQ(c.bytes[110], 200);
    EXPECT_EQ(c.bytes[199], 200);
    closeWaveOut(d);
}

// Time that passes with nothing queued must not count towards later buffers. 500 idle ms at 22050
// Hz equal 11025 bytes, which would finish the 1000-byte buffer at once if they were saved up.
TEST_F(AudioDeviceTest, IdleDeviceBuildsNoCredit) {
    WaveOut* d = openWaveOut(22050);
    waitForWaveOut(500);
    std::vector<uint8_t> a(1000, 1);
    WaveBuffer* b = queue(d, a);
    EXPECT_FALSE(waveBufferDone(b));
    waitForWaveOut(10);
    // Only the 10 ms after the write count: 22050 * 10 / 1000 = 220.5, rounded down.
    EXPECT_EQ(waveOutPosition(d), 220u);
    closeWaveOut(d);
}

// A paused device still accepts buffers but plays none of them. After the restart both play in the
// order written, whatever time lay between the two writes.
TEST_F(AudioDeviceTest, PauseFreezesAndWritesWhilePausedStartTogether) {
    WaveOut* d = openWaveOut(22050);
    pauseWaveOut(d);
    std::vector<uint8_t> a(100, 1), b(100, 2);
    WaveBuffer* ba = queue(d, a);
    waitForWaveOut(50);
    WaveBuffer* bb = queue(d, b);
    waitForWaveOut(50);
    EXPECT_EQ(waveOutPosition(d), 0u);
    EXPECT_TRUE(waveOutPaused(d));
    restartWaveOut(d);
    waitForWaveOut(5);  // 110 bytes: all of a, 10 of b
    EXPECT_TRUE(waveBufferDone(ba));
    EXPECT_FALSE(waveBufferDone(bb));
    pauseWaveOut(d);
    waitForWaveOut(100);
    // The second pause keeps the position where it was; it does not go back to the start of the
    // buffer.
    EXPECT_EQ(waveOutPosition(d), 110u);
    restartWaveOut(d);
    waitForWaveOut(100);
    EXPECT_TRUE(waveBufferDone(bb));
    const ha::Capture& c = ha::capture();
    ASSERT_EQ(c.bytes.size(), 200u);
    // Byte 110 is the first one not yet played at the second pause, so it sounds 5 ms of playing
    // plus 100 ms of pause after byte 0.
    EXPECT_EQ(c.timesMs[110] - c.timesMs[0], 105u) << "frozen for 100 ms while paused";
    closeWaveOut(d);
}

// Reset hands back buffers that were never played, marked done and no longer queued, so unprepare
// accepts them.
TEST_F(AudioDeviceTest, ResetReturnsEveryBufferDone) {
    WaveOut* d = openWaveOut(22050);
    std::vector<uint8_t> a(1000, 1), b(1000, 2);
    WaveBuffer* ba = queue(d, a);
    WaveBuffer* bb = queue(d, b);
    pauseWaveOut(d);
    resetWaveOut(d);
    for (WaveBuffer* x : {ba, bb}) {
        EXPECT_TRUE(waveBufferDone(x));
        EXPECT_EQ(waveBufferFlags(x) & kWaveBufferQueued, 0u);
        EXPECT_TRUE(unprepareWaveBuffer(d, x));
    }
    EXPECT_EQ(waveOutPosition(d), 0u);
    // Reset also ends the pause, so no restart is needed before the device is used again.
    EXPECT_FALSE(waveOutPaused(d));
    EXPECT_EQ(ha::queuedBufferCount(), 0u);
    closeWaveOut(d);
    EXPECT_EQ(ha::openDeviceCount(), 0);
}

// A buffer goes through prepare, write, done and unprepare in that order, and a call out of turn
// returns false.
TEST_F(AudioDeviceTest, BufferRulesAndNullDevice) {
    WaveOut* d = openWaveOut(22050);
    std::vector<uint8_t> a(10, 1);
    WaveBuffer b;
    b.data = a.data();
    b.length = 10;
    EXPECT_FALSE(writeWaveBuffer(d, &b)) << "not prepared";
    ASSERT_TRUE(prepareWaveBuffer(d, &b));
    ASSERT_TRUE(writeWaveBuffer(d, &b));
    EXPECT_FALSE(writeWaveBuffer(d, &b)) << "already queued";
    EXPECT_FALSE(unprepareWaveBuffer(d, &b)) << "device owns it";
    // 10 ms are worth 220 bytes, far more than the 10 queued, so the device has given the buffer
    // back.
    waitForWaveOut(10);
    EXPECT_TRUE(unprepareWaveBuffer(d, &b));

    WaveBuffer empty;
    empty.data = a.data();
    ASSERT_TRUE(prepareWaveBuffer(d, &empty));
    ASSERT_TRUE(writeWaveBuffer(d, &empty));
    // No wait comes before this check: there is nothing to play, so the write itself completes the
    // buffer.
    EXPECT_TRUE(waveBufferDone(&empty)) << "a buffer of length 0 is done at once";
    closeWaveOut(d);

    // A null device is allowed in these calls. They report failure or 0, and those without a
    // result must simply return.
    EXPECT_FALSE(prepareWaveBuffer(nullptr, &b));
    EXPECT_FALSE(writeWaveBuffer(nullptr, &b));
    EXPECT_EQ(waveOutPosition(nullptr), 0u);
    pauseWaveOut(nullptr);
    resetWaveOut(nullptr);
    closeWaveOut(nullptr);
    EXPECT_FALSE(waveBufferDone(nullptr));
}

// Drives the fault switches of the headless device. They are process state, which is why each is
// set back before the part that needs normal behaviour.
TEST_F(AudioDeviceTest, SwitchesNoDeviceFailingRateAndStall) {
    ha::setNoDevice(true);
    EXPECT_EQ(openWaveOut(22050), nullptr);
    ha::setNoDevice(false);
    // Only the named rate fails, so a caller that tries 11025 and then 22050 still gets a device.
    ha::setOpenFailsAtRate(11025);
    EXPECT_EQ(openWaveOut(11025), nullptr);
    WaveOut* d = openWaveOut(22050);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ha::lastOpenRate(), 22050u);
    ha::setOpenFailsAtRate(0);
    WaveOut* e = openWaveOut(11025);
    EXPECT_NE(e, nullptr);
    // Opening is not exclusive: both devices stay open side by side.
    EXPECT_EQ(ha::openDeviceCount(), 2);
    closeWaveOut(e);
    EXPECT_EQ(openWaveOut(500), nullptr) << "rate out of range";

    ha::setStall(true);
    std::vector<uint8_t> a(100, 3);
    WaveBuffer* b = queue(d, a);
    // 500 ms would play the 100 bytes many times over, so a buffer still not done shows that the
    // stall holds it.
    for (int i = 0; i < 50; ++i) waitForWaveOut(10);
    EXPECT_FALSE(waveBufferDone(b));
    ha::setStall(false);
    // Once the stall ends, 10 ms give 220 bytes, enough for the whole buffer.
    waitForWaveOut(10);
    EXPECT_TRUE(waveBufferDone(b));
    closeWaveOut(d);

    const std::vector<std::string> expected = {"open-failed 22050", "open-failed 11025",
                                               "open 22050",        "open 11025",
                                               "close",             "open-failed 500",
                                               "close"};
    // Failed opens are logged with the rate asked for. The two closes belong to the 11025 device
    // and, at the very end, to the 22050 one.
    EXPECT_EQ(ha::log(), expected);
}

TEST_F(AudioDeviceTest, ClockWrapIsSafe) {
    // Run the clock up to just below 2^32, then play across the wrap.
    for (int i = 0; i < 4; ++i) waitForWaveOut(0xFFFFFFFFu / 4);
    // The four waits add 4 * 1073741823 = 4294967292 ms, 4 short of 2^32, so the 50 ms wait below
    // crosses the wrap. Elapsed time must come from an unsigned difference or the position would
    // jump.
    WaveOut* d = openWaveOut(22050);
    std::vector<uint8_t> a(2205, 9);
    WaveBuffer* b = queue(d, a);
    waitForWaveOut(50);
    EXPECT_FALSE(waveBufferDone(b));
    EXPECT_EQ(waveOutPosition(d), 1102u);
    // 110 ms in all, past the 100 ms that 2205 bytes take at 22050 Hz.
    waitForWaveOut(60);
    EXPECT_TRUE(waveBufferDone(b));
    closeWaveOut(d);
}

// ---- RIFF reader of the system-sound output -------------------------------

struct RiffCase {
    const char* name;
    fixgen::Bytes data;
    bool ok;
    // Expected PCM byte count, which stays 0 for rejected input.
    size_t size;
};

TEST(AudioRiffTest, AcceptsPcmAndRejectsMalformed) {
    const fixgen::Bytes s = fixgen::ramp(100);
    fixgen::RiffOptions stereo16;
    stereo16.channels = 2;
    stereo16.bits = 16;
    fixgen::RiffOptions adpcm;
    // Tag 2 is ADPCM, whose data is compressed; plain PCM has tag 1.
    adpcm.formatTag = 2;
    fixgen::RiffOptions dataFirst;
    dataFirst.dataFirst = true;
    fixgen::RiffOptions huge;
    huge.overrideDataCount = true;
    // The data chunk claims almost 4 GiB. The reader accepts the file but cuts the size down to
    // the 100 bytes that are really there.
    huge.dataCount = 0xFFFFFFF0u;
    fixgen::RiffOptions list;
    // RIFF pads chunks of odd length to an even offset, so after these 7 bytes the reader must
    // step over one more to find the next chunk.
    list.before.push_back({"LIST", fixgen::Bytes(7, 'x'), true});
    fixgen::Bytes cut = fixgen::riffWave(s);
    // The format chunk's 16 bytes run from offset 20 to 36, so a cut at 30 ends inside them.
    cut.resize(30);
    fixgen::Bytes bigChunk = fixgen::riffWave(s);
    // The count becomes 0xFFFFFFF8. Added to offset 20 in 32 bits it wraps to 12, the start of
    // this same chunk, so a careless reader would loop or accept the file.
    bigChunk[16] = 0xF8;  // "fmt " count near 2^32
    bigChunk[17] = bigChunk[18] = bigChunk[19] = 0xFF;

    const std::vector<RiffCase> cases = {
        {"mono8", fixgen::riffWave(s), true, 100},
        {"stereo16", fixgen::riffWave(s, stereo16), true, 100},
        {"list before data", fixgen::riffWave(s, list), true, 100},
        {"length clamped", fixgen::riffWave(s, huge), true, 100},
        {"not pcm", fixgen::riffWave(s, adpcm), false, 0},
        {"data before fmt", fixgen::riffWave(s, dataFirst), false, 0},
        {"cut header", cut, false, 0},
        {"chunk size near 2^32", bigChunk, false, 0},
        {"empty", {}, false, 0},
        {"not riff", fixgen::Bytes(64, 'R'), false, 0},
    };
    for (const RiffCase& c : cases) {
        RiffPcm pcm;
        EXPECT_EQ(parseRiffPcm(c.data.data(), c.data.size(), pcm), c.ok) << c.name;
        EXPECT_EQ(pcm.size, c.size) << c.name;
    }
}

TEST(AudioRiffTest, ConvertsToUnsigned8Mono) {
    fixgen::RiffOptions o;
    o.channels = 2;
    o.bits = 16;
    // Frames: (-32768, -32768), (32767, 32767), (0, 256).
    const fixgen::Bytes s = {0x00, 0x80, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0x7F, 0, 0, 0, 1};
    const fixgen::Bytes file = fixgen::riffWave(s, o);
    RiffPcm pcm;
    ASSERT_TRUE(parseRiffPcm(file.data(), file.size(), pcm));
    // The sign bit shift maps -32768 to 0 and 32767 to 255. The mean of 0 and 256 is 128, half of
    // one 8-bit step, so the last frame rounds down to the midpoint 128.
    EXPECT_EQ(toUnsigned8Mono(pcm), (std::vector<uint8_t>{0, 255, 128}));
}

// Every play call first stops the sound before it, even when the new sound turns out to be bad, so
// each attempt logs a stop and then its result. 144 is the 44-byte header plus 100 samples; the
// last stop is the explicit call.
TEST_F(AudioDeviceTest, SystemSoundsValidateAndLog) {
    const fixgen::Bytes good = fixgen::riffWave(fixgen::ramp(100), 11025);
    EXPECT_EQ(playSystemSoundMemory(good.data(), good.size(), true), 0);
    EXPECT_EQ(playSystemSoundMemory("junk", 4, false), 1);
    EXPECT_EQ(playSystemSoundMemory(nullptr, 10, true), 1);
    EXPECT_EQ(playSystemSoundFile("C:\\no\\such\\file.wav", true), 1);
    EXPECT_EQ(stopSystemSoundOutput(), 0);
    const std::vector<std::string> expected = {
        "sys-stop", "sys-play memory 144 ok",   "sys-stop",
        "sys-play memory 4 failed", "sys-stop", "sys-play memory 10 failed",
        "sys-stop", "sys-play file C:\\no\\such\\file.wav failed", "sys-stop"};
    EXPECT_EQ(ha::log(), expected);
    EXPECT_EQ(ha::openDeviceCount(), 0) << "system sounds use an output of their own";
    EXPECT_TRUE(ha::capture().bytes.empty());
}

// ---- real backend through SDL's disk driver --------------------------------

// Tones of the disk test: 2205 bytes at 22050 Hz, then 1000 bytes at 11025
// Hz, which the physical output at 22050 Hz plays with every byte twice.
uint8_t toneA(size_t i) { return (i / 10) % 2 ? 200 : 56; }
// Starts at 60, not at the silence value 128. The reader in RealBackendWritesTone skips bytes of
// 128 before each tone, so a tone that began with 128 would lose its start.
uint8_t toneB(size_t i) { return uint8_t(60 + i % 100); }
// The system sound of the disk test: 600 frames of 16-bit stereo at 22050 Hz,
// both channels equal, each sample the high byte of an 8-bit value.
uint8_t toneC(size_t i) { return uint8_t(30 + (i * 3) % 190); }
fixgen::Bytes systemSoundFile() {
    fixgen::RiffOptions o;
    o.rate = 22050;
    o.channels = 2;
    o.bits = 16;
    fixgen::Bytes s;
    for (size_t i = 0; i < 600; ++i) {
        // For example, toneC(0) = 30 gives 30 - 128 = -98, stored as 0x9E. The conversion to
        // unsigned adds 128 again and returns 30.
        const uint8_t hi = uint8_t(toneC(i) - 128);  // signed high byte
        for (int c = 0; c < 2; ++c) {
            // Samples are little-endian, so the low byte goes first. With it at zero and both
            // channels equal, the mix to 8-bit mono gives back toneC without rounding.
            s.push_back(0);
            s.push_back(hi);
        }
    }
    return fixgen::riffWave(s, o);
}

// Plays one tone to its end and reports whether exactly n bytes were consumed. The buffer lives on
// the stack, so the device is closed before the function returns.
bool playTone(uint32_t rate, size_t n, uint8_t (*tone)(size_t)) {
    WaveOut* d = openWaveOut(rate);
    if (!d) return false;
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = tone(i);
    WaveBuffer b;
    b.data = bytes.data();
    b.length = uint32_t(n);
    if (!prepareWaveBuffer(d, &b) || !writeWaveBuffer(d, &b)) return false;
    // At most 3000 waits of 1 ms, so an output that never advances makes the test fail instead of
    // hang.
    for (int i = 0; i < 3000 && !waveBufferDone(&b); ++i) waitForWaveOut(1);
    const bool ok = waveBufferDone(&b) && waveOutPosition(d) == n;
    closeWaveOut(d);
    return ok;
}

// Child side: plays the tones on the real backend and exits.
TEST(AudioDiskTest, ChildPlaysTone) {
    // The parent sets this variable; a normal run of the whole suite skips the test.
    if (!std::getenv("BRUMELOS_AUDIO_DISK_CHILD")) GTEST_SKIP() << "run by RealBackendWritesTone";
    EXPECT_TRUE(playTone(22050, 2205, toneA));
    // Open and close logically again and again: the output stays open.
    for (int i = 0; i < 20; ++i) closeWaveOut(openWaveOut(i % 2 ? 11025 : 22050));
    EXPECT_TRUE(playTone(11025, 1000, toneB));
    // A system sound, played synchronously on its own output.
    const fixgen::Bytes sys = systemSoundFile();
    EXPECT_EQ(playSystemSoundMemory(sys.data(), sys.size(), false), 0);
    EXPECT_EQ(stopSystemSoundOutput(), 0);
    shutdownAudio();
}

// Runs this same binary again with SDL's disk driver chosen through the environment, then compares
// the file it wrote byte by byte. A child process is needed because the backend is picked per
// process.
TEST(AudioDiskTest, RealBackendWritesTone) {
    if (std::getenv("BRUMELOS_AUDIO_DISK_CHILD")) GTEST_SKIP();
    char exe[4096];
    // readlink does not end the string, so one byte is held back for the zero written below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    // The process id keeps test runs in parallel from writing the same file.
    const std::string out = ::testing::TempDir() + "audio_disk_" + std::to_string(getpid()) + ".raw";
    std::remove(out.c_str());
    const std::string cmd = "BRUMELOS_AUDIO=sdl BRUMELOS_AUDIO_DISK_CHILD=1 SDL_AUDIODRIVER=disk "
                            "SDL_DISKAUDIOFILE='" + out + "' '" + exe +
                            "' --gtest_filter=AudioDiskTest.ChildPlaysTone > /dev/null 2>&1";
    // The child's exit status is nonzero if any of its checks failed; its output is discarded.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(out, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    std::remove(out.c_str());
    // The file holds silence, the first tone byte for byte, silence, the
    // second tone with every byte doubled, silence, the system sound as
    // 8-bit mono, then silence.
    size_t at = 0;
    // The length of each silence depends on timing, so it is skipped, not measured.
    auto skipSilence = [&] {
        while (at < bytes.size() && bytes[at] == 128) ++at;
    };
    skipSilence();
    // The length is checked first because the loop below indexes without bounds checks.
    ASSERT_GE(bytes.size(), at + 2205);
    for (size_t i = 0; i < 2205; ++i, ++at) ASSERT_EQ(bytes[at], toneA(i)) << "first tone at " << i;
    skipSilence();
    ASSERT_GE(bytes.size(), at + 2000);
    // i / 2 undoes the doubling: output bytes 0 and 1 are both toneB(0), and 1000 bytes become
    // 2000.
    for (size_t i = 0; i < 2000; ++i, ++at) ASSERT_EQ(bytes[at], toneB(i / 2)) << "second tone at " << i;
    skipSilence();
    ASSERT_GE(bytes.size(), at + 600);
    for (size_t i = 0; i < 600; ++i, ++at) ASSERT_EQ(bytes[at], toneC(i)) << "system sound at " << i;
    // Anything but silence after the system sound would mean repeated or stray output.
    for (; at < bytes.size(); ++at) ASSERT_EQ(bytes[at], 128) << "at " << at;
}

}  // namespace
