// Movie bytes: open, every frame into a small buffer with a colour remap,
// every changed rectangle checked against the buffer. An input starting with
// 0x01 is a recipe instead: a movie made by the fixture writer from the next
// bytes, then damaged at the places the rest of the input names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixgen/smk_writer.h"
#include "platform/headless.h"
#include "platform/movie.h"

namespace {

std::vector<uint8_t> fromRecipe(const uint8_t* data, size_t size) {
    if (size < 5) return {};
    const uint32_t w = 4u * (1 + data[0] % 24), h = 4u * (1 + data[1] % 24);
    const size_t frames = 1 + data[2] % 4;
    const uint32_t rate = data[3] & 1 ? 8000 : 0;
    std::vector<fixgen::SmkFrame> f(frames);
    size_t at = 5;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : uint8_t(at++); };
    for (size_t k = 0; k < frames; ++k) {
        f[k].pixels.resize(size_t(w) * h);
        const uint8_t style = next();
        for (size_t i = 0; i < f[k].pixels.size(); ++i)
            f[k].pixels[i] = style & 1 ? uint8_t(i * style) : uint8_t((i / w / 4 + style) & 7);
        if (next() & 1) f[k].palette = fixgen::smkUniformPalette(next() & 63, 20, 40);
        if (rate) f[k].sound.assign(8 + next() % 64, next());
    }
    std::vector<uint8_t> movie = fixgen::smackerMovie({w, h, uint32_t(1 + data[4]), rate}, f);
    while (at + 3 <= size) {
        const size_t pos = (size_t(data[at]) << 8 | data[at + 1]) % movie.size();
        movie[pos] ^= data[at + 2];
        at += 3;
    }
    return movie;
}

}  // namespace

// The decoding module must be there (beside this program), or nothing
// below it would be fuzzed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::vector<fixgen::SmkFrame> f(1);
    f[0].pixels.assign(16 * 16, 1);
    const std::vector<uint8_t> movie = fixgen::smackerMovie({16, 16, 1, 0}, f);
    std::string error;
    platform::movie::Movie* m = platform::movie::openMemory(movie.data(), movie.size(), 0, &error);
    if (!m) {
        std::fprintf(stderr, "fuzz_movie: a sample movie does not open: %s\n", error.c_str());
        std::abort();
    }
    platform::movie::close(m);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 400000) return 0;
    namespace mv = platform::movie;
    std::vector<uint8_t> bytes =
        size > 0 && data[0] == 1 ? fromRecipe(data + 1, size - 1) : std::vector<uint8_t>(data, data + size);
    mv::Movie* m = mv::openMemory(bytes.data(), bytes.size(), mv::kAllTracks);
    if (!m) return 0;
    constexpr uint32_t kW = 64, kH = 48;
    std::vector<uint8_t> buffer(kW * kH);
    std::vector<uint16_t> grey(256 * 3);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint16_t((i / 3) * 257);
    m->toBuffer(0, 0, kW, kH, buffer.data(), size & 1 ? mv::kBottomUp : 0);
    for (uint32_t k = 0; k < m->frames && k < 200; ++k) {
        if (m->newPalette) m->colorRemap(grey.data(), 256, 1);
        (void)m->wait();
        m->doFrame();
        while (m->toBufferRect(1))
            if (m->lastRectX < 0 || m->lastRectY < 0 || m->lastRectX + m->lastRectW > int32_t(kW) ||
                m->lastRectY + m->lastRectH > int32_t(kH))
                std::abort();
        platform::headless::advanceTime(m->frameTimeUs / 1000 + 1);
        m->nextFrame();
    }
    mv::close(m);
    return 0;
}
