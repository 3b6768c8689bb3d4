// Wave sounds: header formats, malformed data, and per-sound state.
#include "wave_harness.h"

using namespace wavetest;
using fixgen::Bytes;

namespace {

// ---- header formats --------------------------------------------------------

struct HeaderCase {
    // Shown in the failure text, since the checks run in a loop and a line number alone would not
    // tell which case broke.
    const char* name;
    Bytes data;
    // Sample bytes, not sample frames: the 16-bit stereo case also expects 100.
    int64_t length;
    // Where the first sample byte lies, counted from the start of the image; 0 when no sample data
    // is found.
    int64_t offset;
    uint32_t rate;
};

Bytes riffWith(const fixgen::RiffOptions& o, size_t n = 100) { return fixgen::riffWave(fixgen::ramp(n), o); }

// Builds one image per header layout, with the values expected from it. The option objects are
// reused between pushes, so their order matters: f1 and f2 are pushed as standard first and then
// again with `extended` set.
std::vector<HeaderCase> headerCases() {
    std::vector<HeaderCase> c;
    const Bytes s = fixgen::ramp(100);
    c.push_back({"riff plain", fixgen::riffWave(s, 22050), 100, 44, 22050});
    fixgen::RiffOptions list;
    // A chunk takes 8 bytes of tag and count plus its body: 8 + 26 = 34 for "LIST" and 8 + 4 = 12
    // for "fact". The samples therefore move from offset 44 to 90.
    list.before.push_back({"LIST", Bytes(26, 'x')});
    list.before.push_back({"fact", Bytes(4, 0)});
    c.push_back({"riff list and fact before data", riffWith(list), 100, 44 + 34 + 12, 22050});
    fixgen::RiffOptions stereo16;
    stereo16.channels = 2;
    stereo16.bits = 16;
    stereo16.rate = 11025;
    c.push_back({"riff 16-bit stereo taken as bytes", riffWith(stereo16), 100, 44, 11025});
    fixgen::RiffOptions noData;
    noData.dataFirst = true;  // "data" before "fmt " is never found
    // The rate is still 22050 because "fmt " itself is found; only length and offset stay 0.
    c.push_back({"riff data before fmt", riffWith(noData), 0, 0, 22050});

    fixgen::SoundResourceOptions f1;
    c.push_back({"format 1 standard", fixgen::soundResource(s, f1), 100, 42, 22050});
    f1.extended = true;
    // The extended header is 42 bytes longer in both formats: 42 becomes 84 here, and 36 becomes
    // 78 for format 2.
    c.push_back({"format 1 extended", fixgen::soundResource(s, f1), 100, 84, 22050});
    fixgen::SoundResourceOptions f2;
    f2.format = 2;
    c.push_back({"format 2 standard", fixgen::soundResource(s, f2), 100, 36, 22050});
    f2.extended = true;
    c.push_back({"format 2 extended", fixgen::soundResource(s, f2), 100, 78, 22050});
    fixgen::SoundResourceOptions frac;
    // The integer part sits in the high 16 bits. The low part, 0xBA2E / 65536, is about 0.73, so
    // rounding would give 11128 while the expected 11127 shows truncation.
    frac.rateFixed = (11127u << 16) | 0xBA2Eu;  // 11127.73 Hz
    c.push_back({"fixed-point rate drops the fraction", fixgen::soundResource(s, frac), 100, 42, 11127});
    fixgen::SoundResourceOptions top;
    top.rateFixed = 0xAC440000u;  // 44100 Hz: top bit set, still positive
    c.push_back({"rate above 32767", fixgen::soundResource(s, top), 100, 42, 44100});
    fixgen::SoundResourceOptions f3;
    f3.format = 3;
    // Unlike the RIFF image without usable data, an unknown format leaves the rate at 0 too.
    c.push_back({"format 3 unknown", fixgen::soundResource(s, f3), 0, 0, 0});
    return c;
}

// The header values are checked right after construction, with no call to play. `rangeEnd` is
// inclusive, so 100 bytes give 99 and an empty sound gives -1 with `rangeStart` still 0.
TEST(WaveHeaderTest, FormatsGiveLengthOffsetAndRate) {
    for (const HeaderCase& c : headerCases()) {
        QXIStreamMem stream(int32_t(c.data.size()), c.data.data());
        QXWaveSound sound(&stream, 1);
        EXPECT_EQ(sound.dataLength, c.length) << c.name;
        EXPECT_EQ(sound.dataOffset, c.offset) << c.name;
        EXPECT_EQ(uint32_t(sound.sampleRate), c.rate) << c.name;
        EXPECT_EQ(sound.rangeStart, 0) << c.name;
        EXPECT_EQ(sound.rangeEnd, c.length - 1) << c.name;
    }
}

// Both sounds are alive over the same bytes. A parser that converted header fields in place would
// hand the second sound values already converted, so the image is also compared with a copy taken
// beforehand.
TEST(WaveHeaderTest, TwoSoundsOverOneResourceReadTheSameHeader) {
    fixgen::SoundResourceOptions o;
    o.extended = true;
    const Bytes data = fixgen::soundResource(fixgen::ramp(300), o);
    const Bytes before = data;
    QXIStreamMem s1(int32_t(data.size()), data.data()), s2(int32_t(data.size()), data.data());
    QXWaveSound a(&s1, 1), b(&s2, 1);
    EXPECT_EQ(a.dataLength, b.dataLength);
    EXPECT_EQ(a.dataOffset, b.dataOffset);
    EXPECT_EQ(a.sampleRate, b.sampleRate);
    EXPECT_EQ(data, before) << "the header is read without changing the data";
}

// Malformed data: a sound of length 0 (or clamped), never a read outside the
// data. The sanitizer run checks the reads.
TEST(WaveHeaderTest, MalformedDataGivesEmptyOrClampedSound) {
    struct Case {
        const char* name;
        Bytes data;
        int64_t length;
    };
    std::vector<Case> cases;
    const Bytes good = fixgen::riffWave(fixgen::ramp(100), 22050);
    // The cuts fall around the header's boundaries: the RIFF header ends at 12, the "fmt " tag and
    // count at 20, its body at 36, and the "data" tag and count at 44. Even the longest cut, 43,
    // leaves the data count incomplete, so length 0 is expected throughout.
    for (size_t cut : {0u, 1u, 11u, 12u, 19u, 24u, 35u, 40u, 43u}) {
        Bytes b(good.begin(), good.begin() + long(cut));
        cases.push_back({"riff cut", b, 0});
    }
    Bytes huge = good;
    // The count is little-endian and becomes 0xFFFFFFF0. Added to the body offset 20 in 32 bits it
    // would wrap to 4, sending the walk back into the header instead of past the end.
    huge[16] = 0xF0;  // "fmt " count near 2^32: the walk ends past the block
    huge[17] = huge[18] = huge[19] = 0xFF;
    cases.push_back({"fmt size near 2^32", huge, 0});
    fixgen::RiffOptions skip;
    skip.before.push_back({"junk", Bytes(4, 0)});
    Bytes bigSkip = fixgen::riffWave(fixgen::ramp(100), skip);
    bigSkip[40] = bigSkip[41] = bigSkip[42] = bigSkip[43] = 0xFF;  // "junk" count 2^32 - 1
    cases.push_back({"skipped chunk size near 2^32", bigSkip, 0});
    fixgen::RiffOptions past;
    past.overrideDataCount = true;
    // Read as a signed 32-bit number this count is -1, so it must be clamped as a large unsigned
    // value to give the 100 bytes present.
    past.dataCount = 0xFFFFFFFFu;
    cases.push_back({"data length past the data", fixgen::riffWave(fixgen::ramp(100), past), 100});
    fixgen::SoundResourceOptions longer;
    longer.overrideLength = true;
    longer.length = 5000;
    cases.push_back({"resource length past the data", fixgen::soundResource(fixgen::ramp(10), longer), 10});
    Bytes res = fixgen::soundResource(fixgen::ramp(10));
    // The standard header is 42 bytes, so 41 stops one byte short of it.
    for (size_t cut : {1u, 2u, 20u, 41u}) cases.push_back({"resource cut", Bytes(res.begin(), res.begin() + long(cut)), 0});
    fixgen::SoundResourceOptions ext;
    ext.extended = true;
    Bytes extRes = fixgen::soundResource(fixgen::ramp(10), ext);
    // 60 bytes would hold a whole standard header but not the 84 bytes of an extended one.
    cases.push_back({"extended header cut", Bytes(extRes.begin(), extRes.begin() + 60), 0});

    for (const Case& c : cases) {
        std::vector<uint8_t> copy = c.data;  // exact size, so overreads show
        QXIStreamMem stream(int32_t(copy.size()), copy.empty() ? nullptr : copy.data());
        QXWaveSound sound(&stream, 1);
        EXPECT_EQ(sound.dataLength, c.length) << c.name << " (" << c.data.size() << " bytes)";
        // The sum is taken in 64 bits so that a bad offset or length cannot overflow and pass. It
        // binds empty sounds as well: with no data at all, the offset has to be 0.
        EXPECT_LE(int64_t(sound.dataOffset) + sound.dataLength, int64_t(copy.size())) << c.name;
    }
}

// ---- per-sound state --------------------------------------------------------

using WaveSoundTest = WaveFixture;

TEST_F(WaveSoundTest, DurationIsComputedIn64Bits) {
    struct Case {
        int32_t length;
        int32_t rate;
        uint32_t ms;
    };
    // Milliseconds are length x 1000 / rate, rounded down: 1 byte at rate 3 gives 333. A rate of 0
    // gives 0 instead of a division by zero. For the long case the product is 2,205,000,000, above
    // the int32 limit of 2,147,483,647.
    const Case cases[] = {{22050, 22050, 1000}, {0, 22050, 0}, {100, 0, 0},
                          // 100 s at 22050 Hz: length x 1000 passes 2^32.
                          {2205000, 22050, 100000}, {11025, 11025, 1000}, {1, 3, 333}};
    // The image has no samples; length and rate are written straight into the fields, so only the
    // arithmetic is tested.
    MemSound s(fixgen::riffWave({}, 22050));
    for (const Case& c : cases) {
        s.sound.dataLength = c.length;
        s.sound.sampleRate = c.rate;
        EXPECT_EQ(s.sound.durationMs(), c.ms) << c.length << " @ " << c.rate;
    }
    EXPECT_STREQ(s.sound.kindTag(), "QXWaveSound");
}

TEST_F(WaveSoundTest, VolumeIsClampedAndLoopsValidated) {
    MemSound s(fixgen::riffWave(fixgen::ramp(10), 22050));
    const std::pair<int32_t, int32_t> vols[] = {{150, 100}, {-5, 0}, {50, 50}, {100, 100}, {0, 0}};
    for (auto [in, out] : vols) {
        s.sound.setVolume(in);
        EXPECT_EQ(s.sound.volume(), out) << in;
    }
    // The order matters, because a rejected value keeps the previous one: 0 and -2 both leave the
    // 3 set by the first pair. Of the negative values tried, only -1 is accepted.
    const std::pair<int32_t, int32_t> loops[] = {{3, 3}, {0, 3}, {-2, 3}, {-1, -1}, {1, 1}};
    for (auto [in, out] : loops) {
        s.sound.setLoops(in);
        EXPECT_EQ(s.sound.loops(), out) << in;
    }
}

// Storing a clone lets a caller pass a link that lives on its own stack, as `attach` does with its
// four local links.
TEST_F(WaveSoundTest, LinkSettersCloneAndNullClears) {
    MemSound s(fixgen::riffWave(fixgen::ramp(10), 22050));
    const QXLinkToFct link(onStarted, 7);
    s.sound.setStartedLink(&link);
    ASSERT_NE(s.sound.startedLink(), nullptr);
    EXPECT_NE(s.sound.startedLink(), &link) << "a clone is stored";
    s.sound.started();
    s.sound.setStartedLink(nullptr);
    EXPECT_EQ(s.sound.startedLink(), nullptr);
    s.sound.started();    // no link: nothing happens
    s.sound.finished();
    s.sound.paused();
    s.sound.resumed();
    EXPECT_EQ(events(), std::vector<std::string>{"S7"});
}

TEST_F(WaveSoundTest, SetRangeClampsAndReopens) {
    MemSound s(fixgen::riffWave(fixgen::ramp(1000), 22050));
    struct Case {
        int32_t start, length, wantStart, wantEnd;
    };
    // The start is clamped first and the end derived from it, as start + length - 1: {-5, 10}
    // gives 0 to 9, not 0 to 4. A negative length means up to the last byte, and a start past the
    // end leaves the one-byte range 999 to 999.
    const Case cases[] = {{100, 200, 100, 299}, {-5, 10, 0, 9},       {900, 500, 900, 999},
                          {10, -1, 10, 999},    {5000, 10, 999, 999}, {0, -7, 0, 999}};
    for (const Case& c : cases) {
        s.sound.setRange(c.start, c.length);
        EXPECT_EQ(s.sound.rangeStart, c.wantStart) << c.start << "," << c.length;
        EXPECT_EQ(s.sound.rangeEnd, c.wantEnd) << c.start << "," << c.length;
        EXPECT_EQ(s.sound.openFlag, 1);
    }
}

TEST_F(WaveSoundTest, PreloadFlagOpensOrClosesTheStream) {
    const Bytes image = fixgen::riffWave(fixgen::ramp(40000), 22050);
    BlockStream a(image), b(image);
    QXWaveSound preloaded(&a, 1);
    EXPECT_EQ(preloaded.openFlag, 1);
    EXPECT_EQ(preloaded.bytesRead, 16 * 1024) << "16 preload blocks read at once";
    // With the 44-byte header in front, 16 KiB of samples end at byte 16428, inside the 17th block
    // of 1024 bytes.
    EXPECT_EQ(a.fills, 1 + 16) << "header block, then the preload";
    QXWaveSound lazy(&b, 0);
    EXPECT_EQ(lazy.openFlag, 0);
    EXPECT_EQ(b.fills, 1);
    EXPECT_EQ(b.open, 0) << "closed until the first play";
    // The length was taken from the header block during construction, so it stays known while the
    // stream is closed.
    EXPECT_EQ(lazy.dataLength, 40000);
}

TEST_F(WaveSoundTest, NoDeviceAtAllPlaysNothing) {
    platform::headless_audio::setNoDevice(true);
    MemSound s(fixgen::riffWave(fixgen::ramp(1000), 22050), 1);
    s.sound.play(1);
    // A fixed number of turns is used because `runUntilQuiet` would return at once with nothing
    // playing, leaving a late notice no time to appear.
    for (int i = 0; i < 200; ++i) turn(1);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(waveMixer().playing.count, 0);
    EXPECT_EQ(s.sound.volumeTable, nullptr);
}

}  // namespace
