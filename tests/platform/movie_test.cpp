// Movie decoder: movies written by the fixture writer read back through the
// decoder (pixels, palettes, sound), changed rectangles, timing, clipping.
#include "platform/movie.h"

#include "fixgen/smk_writer.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <array>
#include <memory>
#include <unistd.h>
#include <string>

namespace mv = platform::movie;
namespace ha = platform::headless_audio;
using fixgen::Bytes;
using fixgen::SmkFrame;

namespace {

// An unset variable or any other value gives false. The null check comes first, since a
// std::string must not be built from a null pointer.
bool headless() {
    const char* b = std::getenv("BRUMELOS_BACKEND");
    return b && std::string(b) == "headless";
}

// Lets a unique_ptr end a movie through mv::close instead of delete. A null pointer never reaches
// the deleter, so a failed open needs no special case.
struct MovieDeleter {
    void operator()(mv::Movie* m) const { mv::close(m); }
};
using MoviePtr = std::unique_ptr<mv::Movie, MovieDeleter>;

// Several callers pass a temporary, whose bytes are gone when the statement ends, and still decode
// afterwards, so a movie opened here must not read b later.
MoviePtr openBytes(const Bytes& b, uint32_t tracks = mv::kAllTracks, std::string* error = nullptr) {
    return MoviePtr(mv::openMemory(b.data(), b.size(), tracks, error));
}

// A picture of w x h: bands of colours, a two-colour checker and noise, so
// that fill, two-colour and full blocks all occur.
Bytes picture(uint32_t w, uint32_t h, uint8_t seed) {
    Bytes p(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // With seed 5, row 9 of the left band is 5 + 9 / 4 = 7, and a value holds for four
            // rows. The checker ignores the seed, so the middle third stays equal between frames
            // while the outer thirds change.
            uint8_t v;
            if (x < w / 3) v = uint8_t(seed + y / 4);
            else if (x < 2 * w / 3) v = ((x ^ y) & 1) ? 200 : 17;
            else v = uint8_t((x * 31 + y * 17 + seed * 7) & 0xFF);
            p[size_t(y) * w + x] = v;
        }
    return p;
}

// The mask keeps levels within 0..63, so a shift wraps round: entry 60 with shift 9 gets red 69 &
// 63 = 5, green 15 and blue 63 - 15 + 9 = 57.
fixgen::SmkPalette rampPalette(uint8_t shift) {
    fixgen::SmkPalette pal(256);
    for (int i = 0; i < 256; ++i)
        pal[i] = {uint8_t((i + shift) & 63), uint8_t((i / 4) & 63), uint8_t((63 - i / 4 + shift) & 63)};
    return pal;
}

class MovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so the clock and the audio capture stay untouched and the
        // test body does not run.
        if (!headless()) GTEST_SKIP() << "needs the headless backend";
        platform::headless::setTime(1000);
        ha::reset();
    }
    void TearDown() override {
        // TearDown runs even after a skip in SetUp, hence the same check.
        if (headless()) ha::reset();
    }
};

TEST_F(MovieTest, DecodesPixelsPalettesAndSoundAsWritten) {
    const uint32_t w = 48, h = 16;
    std::vector<SmkFrame> frames(3);
    for (int k = 0; k < 3; ++k) {
        frames[k].pixels = picture(w, h, uint8_t(k * 5));
        frames[k].sound = fixgen::Bytes(60, uint8_t(100 + k));
        // The chunks run 100..159, 110..169 and 120..179, so one that is lost, repeated or out of
        // order changes the joined sound.
        for (size_t i = 0; i < frames[k].sound.size(); ++i) frames[k].sound[i] = uint8_t(100 + k * 10 + i);
    }
    // Frame 1 has no palette and must keep that of frame 0, so the loop below expects the flags 1,
    // 0, 1.
    frames[0].palette = rampPalette(0);
    frames[2].palette = rampPalette(9);
    const Bytes file = fixgen::smackerMovie({w, h, 100, 11025}, frames);

    std::string error;
    MoviePtr m = openBytes(file, mv::kAllTracks, &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->frames, 3u);
    EXPECT_EQ(m->width, w);
    EXPECT_EQ(m->height, h);
    EXPECT_EQ(m->frameTimeUs, 100000u);

    Bytes buffer(w * h, 0);
    m->toBuffer(0, 0, w, h, buffer.data(), 0);
    const int paletteFlags[3] = {1, 0, 1};
    for (uint32_t k = 0; k < 3; ++k) {
        // The palette is checked before doFrame: opening or nextFrame must already have made it
        // current, while the pixels are compared only after doFrame.
        ASSERT_EQ(m->currentFrame, k);
        EXPECT_EQ(int(m->newPalette), paletteFlags[k]) << k;
        EXPECT_EQ(m->paletteType, 0u);
        const auto& pal = frames[k == 1 ? 0 : k].palette;
        for (int i = 0; i < 256; i += 51) {
            EXPECT_EQ(m->palette[i * 3], fixgen::smkLevel(pal[i][0]));
            EXPECT_EQ(m->palette[i * 3 + 1], fixgen::smkLevel(pal[i][1]));
            EXPECT_EQ(m->palette[i * 3 + 2], fixgen::smkLevel(pal[i][2]));
        }
        m->doFrame();
        EXPECT_EQ(buffer, frames[k].pixels) << "frame " << k;
        platform::headless::advanceTime(100);
        m->nextFrame();
    }
    EXPECT_EQ(m->currentFrame, 2u);  // stays on the last frame
    // The capture must hold all 3 * 60 = 180 bytes before it is compared, so the wait comes first.
    platform::waitForWaveOut(100);
    Bytes all;
    for (const auto& f : frames) all.insert(all.end(), f.sound.begin(), f.sound.end());
    EXPECT_EQ(ha::capture().bytes, all);
    EXPECT_EQ(ha::capture().rates.back(), 11025u);
}

TEST_F(MovieTest, NoSoundWithoutTrackFlags) {
    std::vector<SmkFrame> frames(1);
    frames[0].pixels = Bytes(16 * 16, 3);
    frames[0].sound = Bytes(40, 90);
    // The file does carry sound, so it is the track mask 0 alone that must keep a device from
    // being opened.
    MoviePtr m = openBytes(fixgen::smackerMovie({16, 16, 100, 11025}, frames), 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(ha::openDeviceCount(), 0);
}

TEST_F(MovieTest, OnlyChangedSquareIsReported) {
    const uint32_t w = 64, h = 48;
    std::vector<SmkFrame> frames(2);
    frames[0].pixels = picture(w, h, 1);
    frames[1].pixels = frames[0].pixels;
    // The square lies inside the checker band (columns 21 to 41), whose values are 200 and 17, so
    // 250 changes each of its pixels. Its edges are multiples of four, the side of a Smacker
    // block, so the reported rectangle can match it exactly.
    for (uint32_t y = 20; y < 36; ++y)
        for (uint32_t x = 24; x < 40; ++x) frames[1].pixels[y * w + x] = 250;
    MoviePtr m = openBytes(fixgen::smackerMovie({w, h, 100, 0}, frames));
    ASSERT_TRUE(m);
    Bytes buffer(w * h, 0);
    m->toBuffer(0, 0, w, h, buffer.data(), 0);
    m->doFrame();
    // The first frame counts as changed all over. Asking takes the report, so a second call
    // returns 0 until another frame is decoded.
    ASSERT_EQ(m->toBufferRect(1), 1);
    EXPECT_EQ((std::array<int32_t, 4>{m->lastRectX, m->lastRectY, m->lastRectW, m->lastRectH}),
              (std::array<int32_t, 4>{0, 0, int32_t(w), int32_t(h)}));
    EXPECT_EQ(m->toBufferRect(1), 0);
    m->nextFrame();
    m->doFrame();
    ASSERT_EQ(m->toBufferRect(1), 1);
    EXPECT_EQ((std::array<int32_t, 4>{m->lastRectX, m->lastRectY, m->lastRectW, m->lastRectH}),
              (std::array<int32_t, 4>{24, 20, 16, 16}));
    EXPECT_EQ(m->toBufferRect(1), 0);
    EXPECT_EQ(buffer, frames[1].pixels);
}

TEST_F(MovieTest, FramesFallDueOnTheirOwnSchedule) {
    std::vector<SmkFrame> frames(4);
    for (int k = 0; k < 4; ++k) frames[k].pixels = Bytes(16 * 16, uint8_t(k + 1));
    MoviePtr m = openBytes(fixgen::smackerMovie({16, 16, 80, 0}, frames));
    ASSERT_TRUE(m);
    Bytes buffer(16 * 16);
    m->toBuffer(0, 0, 16, 16, buffer.data(), 0);
    EXPECT_EQ(m->wait(), 0);  // the first frame is due at once
    m->doFrame();
    m->nextFrame();
    platform::headless::advanceTime(79);
    EXPECT_NE(m->wait(), 0);
    platform::headless::advanceTime(1);
    EXPECT_EQ(m->wait(), 0);
    platform::headless::advanceTime(30);  // shown 30 ms late: the schedule holds
    m->doFrame();
    m->nextFrame();
    // This is 80 + 30 + 49 = 159 ms from the start. A schedule restarted at the late showing would
    // make the next frame due at 110 + 80 = 190 instead.
    platform::headless::advanceTime(49);
    EXPECT_NE(m->wait(), 0);  // due at 160
    platform::headless::advanceTime(1);
    EXPECT_EQ(m->wait(), 0);
}

TEST_F(MovieTest, LargerMovieIsClippedToTheBuffer) {
    const uint32_t w = 64, h = 32;
    std::vector<SmkFrame> frames(1);
    frames[0].pixels = picture(w, h, 4);
    MoviePtr m = openBytes(fixgen::smackerMovie({w, h, 100, 0}, frames));
    ASSERT_TRUE(m);
    // A buffer of 40 x 20 with guard bytes after it; the movie placed at 8, 4.
    Bytes buffer(40 * 20 + 64, 0xEE);
    m->toBuffer(8, 4, 40, 20, buffer.data(), 0);
    m->doFrame();
    for (size_t i = 40 * 20; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 40; ++x) {
            // Buffer 8, 4 shows movie pixel 0, 0 and buffer 39, 19 shows 31, 15. A row not cut at
            // column 40 would spill into the first 8 columns of the next row, which must still
            // hold 0xEE.
            const uint8_t want = (y < 4 || x < 8) ? 0xEE : frames[0].pixels[(y - 4) * w + (x - 8)];
            ASSERT_EQ(buffer[y * 40 + x], want) << x << "," << y;
        }
    ASSERT_EQ(m->toBufferRect(1), 1);
    EXPECT_EQ((std::array<int32_t, 4>{m->lastRectX, m->lastRectY, m->lastRectW, m->lastRectH}),
              (std::array<int32_t, 4>{8, 4, 32, 16}));
}

TEST_F(MovieTest, BottomUpRowsAndColourRemap) {
    const uint32_t w = 8, h = 8;
    std::vector<SmkFrame> frames(1);
    frames[0].pixels = Bytes(w * h, 1);
    for (uint32_t x = 0; x < w; ++x) frames[0].pixels[x] = 2;  // the top row
    fixgen::SmkPalette pal(256, {0, 0, 0});
    pal[1] = {63, 0, 0};   // red
    pal[2] = {0, 0, 63};   // blue
    frames[0].palette = pal;
    MoviePtr m = openBytes(fixgen::smackerMovie({w, h, 100, 0}, frames));
    ASSERT_TRUE(m);
    // Target palette: 7 is blue, 9 is red, the rest grey.
    std::vector<uint16_t> target(256 * 3, 0x8000);
    target[7 * 3] = 0, target[7 * 3 + 1] = 0, target[7 * 3 + 2] = 0xFFFF;
    target[9 * 3] = 0xFFFF, target[9 * 3 + 1] = 0, target[9 * 3 + 2] = 0;
    // Set before the frame is decoded, so that the buffer receives target indices: the movie's 2
    // (blue) arrives as 7 and its 1 (red) as 9.
    m->colorRemap(target.data(), 256, 1);
    Bytes buffer(w * h, 0);
    m->toBuffer(0, 0, w, h, buffer.data(), mv::kBottomUp);
    m->doFrame();
    EXPECT_EQ(buffer[(h - 1) * w], 7);  // the movie's top row is the buffer's last
    EXPECT_EQ(buffer[0], 9);
}

TEST_F(MovieTest, OpensFilesThroughTheFileLayer) {
    const auto dir = std::filesystem::temp_directory_path() / ("movie_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Movies");
    std::vector<SmkFrame> frames(1);
    frames[0].pixels = Bytes(16 * 16, 5);
    const Bytes file = fixgen::smackerMovie({16, 16, 100, 0}, frames);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the movie is opened.
    std::ofstream(dir / "Movies" / "clip.smk", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    platform::setDriveRoot('Q', dir.string());
    std::string error;
    // The path differs from Movies/clip.smk on disk in case and separators, and must still find
    // it.
    MoviePtr m(mv::open("Q:\\MOVIES\\Clip.SMK", mv::kAllTracks, 0, &error));
    EXPECT_TRUE(m) << error;
    EXPECT_FALSE(mv::open("Q:\\Movies\\missing.smk", 0, 0, &error));
    EXPECT_EQ(error, "cannot be opened");
    platform::setDriveRoot('Q', "");
    std::filesystem::remove_all(dir);
}

// The decoding module: one that is missing, is no shared library or lacks
// the factory leaves every movie "cannot be opened" (said once on stderr);
// the one beside the program plays again afterwards.
TEST_F(MovieTest, WithoutAWorkingModuleEveryMovieCannotBeOpened) {
    std::vector<SmkFrame> frames(1);
    frames[0].pixels = Bytes(16 * 16, 5);
    const Bytes good = fixgen::smackerMovie({16, 16, 100, 0}, frames);
    const auto dir = std::filesystem::temp_directory_path() / ("movie_module_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "garbage.so") << "no library at all";
    for (const std::string& path : {(dir / "none.so").string(), (dir / "garbage.so").string(), std::string("libm.so.6")}) {
        SCOPED_TRACE(path);
        mv::setModulePath(path);
        testing::internal::CaptureStderr();
        // Both opens must fail, yet only one of them may print the message.
        for (int i = 0; i < 2; ++i) {
            std::string error;
            EXPECT_FALSE(openBytes(good, mv::kAllTracks, &error));
            EXPECT_EQ(error, "cannot be opened");
        }
        const std::string said = testing::internal::GetCapturedStderr();
        const size_t first = said.find("movies cannot be played");
        EXPECT_NE(first, std::string::npos) << said;
        // Searching on from first + 1 finds a second copy, if there is one. Should the first
        // search fail, first is npos and first + 1 wraps to 0, so this search simply starts at the
        // beginning and finds nothing either.
        EXPECT_EQ(said.find("movies cannot be played", first + 1), std::string::npos) << said;
    }
    mv::setModulePath("");
    std::string error;
    EXPECT_TRUE(openBytes(good, mv::kAllTracks, &error)) << error;
    std::filesystem::remove_all(dir);
}

TEST_F(MovieTest, DamagedFilesAreRefusedWithAReason) {
    std::vector<SmkFrame> frames(2);
    frames[0].pixels = picture(16, 16, 0);
    frames[1].pixels = picture(16, 16, 3);
    const Bytes good = fixgen::smackerMovie({16, 16, 100, 0}, frames);
    // Works on a copy, so each case carries a single damage. The value goes in lowest byte first:
    // with(12, 5000) writes 88 13 00 00.
    auto with = [&](size_t at, uint32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
        return b;
    };
    // Offsets 0, 4, 8 and 12 hold the signature, width, height and frame count, and the frame
    // sizes begin at 104, after the header. A count of 5000 would need 20000 bytes for the sizes
    // alone, and a first frame of 1 << 20 bytes runs past the end just as a shortened file does.
    const struct {
        const char* name;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "too short for a movie header"},
        {"header cut", Bytes(good.begin(), good.begin() + 60), "too short for a movie header"},
        {"signature", with(0, 0x58585858), "not a Smacker movie"},
        {"zero width", with(4, 0), "picture size out of range"},
        {"huge height", with(8, 100000), "picture size out of range"},
        {"no frames", with(12, 0), "frame count out of range"},
        {"frames past the end", with(12, 5000), "truncated (frame table and trees)"},
        {"frame size past the end", with(104, 1 << 20), "truncated (frames end past the file)"},
        {"file cut", Bytes(good.begin(), good.end() - 8), "truncated (frames end past the file)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(openBytes(c.bytes, 0, &error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }
}

}  // namespace
