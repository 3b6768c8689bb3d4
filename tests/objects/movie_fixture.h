// Shared set-up of the movie tests: the object fixture with movies written by
// the fixture writer onto drive D:, and a scripted decoder for what a file
// cannot give (palette-type bits, a frame that is never due, call counts).
#pragma once

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fixgen/smk_writer.h"
#include "objects/objects_fixture.h"
#include "platform/backend.h"
#include "platform/movie.h"

namespace movietest {

using fixgen::Bytes;
using fixgen::SmkFrame;

// Frames of one colour each (k + 1 unless given).
inline std::vector<SmkFrame> solidFrames(uint32_t w, uint32_t h, int n, const std::vector<uint8_t>& colours = {}) {
    std::vector<SmkFrame> frames(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        frames[size_t(k)].pixels = Bytes(size_t(w) * h, colours.empty() ? uint8_t(k + 1) : colours[size_t(k)]);
    return frames;
}

// A decoder whose frames fill the buffer with one colour each.
class FakeMovie : public platform::movie::Movie {
public:
    FakeMovie(uint32_t n, std::set<uint32_t> palettes, uint32_t type = 0) : withPalette(std::move(palettes)) {
        frames = n;
        width = 16;
        height = 16;
        frameTimeUs = 100000;
        paletteType = type;
        newPalette = withPalette.count(0) ? 1 : 0;
        alive = this;
    }
    ~FakeMovie() override {
        if (alive == this) alive = nullptr;
    }
    int wait() override { return neverDue ? 1 : 0; }
    void toBuffer(uint32_t, uint32_t, uint32_t p, uint32_t h, uint8_t* px, uint32_t) override {
        pitch = p;
        rows = h;
        dst = px;
    }
    void colorRemap(const uint16_t*, uint32_t, uint32_t) override { ++remaps; }
    void doFrame() override {
        ++doneFrames;
        for (uint32_t y = 0; y < std::min(height, rows); ++y) std::memset(dst + y * pitch, int(currentFrame + 1), 16);
        rectsLeft = 1;
    }
    int toBufferRect(uint32_t) override {
        if (!rectsLeft) return 0;
        rectsLeft = 0;
        lastRectX = lastRectY = 0;
        lastRectW = lastRectH = 16;
        return 1;
    }
    void nextFrame() override {
        if (currentFrame + 1 < frames) ++currentFrame;
        newPalette = withPalette.count(currentFrame) ? 1 : 0;
    }

    std::set<uint32_t> withPalette;
    bool neverDue = false;
    int remaps = 0;
    int doneFrames = 0;
    int rectsLeft = 0;
    uint8_t* dst = nullptr;
    uint32_t pitch = 0, rows = 0;
    static inline FakeMovie* alive = nullptr;
};

class MovieFixture : public objtest::ObjectFixture {
protected:
    void TearDown() override {
        platform::movie::setOpenHook(nullptr);
        objtest::ObjectFixture::TearDown();
    }
    // Writes a movie under Movies\ on drive D: and answers its name.
    std::string saveMovie(const std::string& name, const fixgen::SmkOptions& o, const std::vector<SmkFrame>& f) {
        write(name, fixgen::smackerMovie(o, f));
        return name;
    }
    // The next movie opened is this scripted one.
    void useFake(FakeMovie* fake) {
        platform::movie::setOpenHook([fake](const char*, uint32_t, uint32_t) mutable -> platform::movie::Movie* {
            platform::movie::Movie* m = fake;
            fake = nullptr;
            return m;
        });
    }
    static uint8_t screenPixel(int32_t x, int32_t y) {
        const platform::ScreenBuffer s = platform::screenBuffer();
        return s.pixels[size_t(y) * size_t(s.pitch) + size_t(x)];
    }
};

}  // namespace movietest
