// Writers of sound data for tests: RIFF WAVE files and big-endian sound
// resources (formats 1 and 2, standard and extended headers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixgen {

using Bytes = std::vector<uint8_t>;

// An extra RIFF chunk written as {id, 32-bit count, body}.
struct RiffChunk {
    std::string id;  // four characters
    Bytes body;
    bool pad = false;  // add a pad byte after an odd body
};

struct RiffOptions {
    uint32_t rate = 22050;
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint16_t bits = 8;
    std::vector<RiffChunk> before;   // chunks between "fmt " and "data"
    std::vector<RiffChunk> after;    // chunks after "data"
    bool dataFirst = false;          // put "data" before "fmt "
    // When set, the "data" chunk states this count instead of the real one.
    bool overrideDataCount = false;
    uint32_t dataCount = 0;
};

// A RIFF WAVE image holding `samples` as the "data" body.
Bytes riffWave(const Bytes& samples, const RiffOptions& options = {});
inline Bytes riffWave(const Bytes& samples, uint32_t rate) {
    RiffOptions o;
    o.rate = rate;
    return riffWave(samples, o);
}

struct SoundResourceOptions {
    int format = 1;         // 1 or 2; anything else is written as given
    bool extended = false;  // extended sound header (encoding 0xFF)
    // Sample rate as unsigned 16.16 fixed point.
    uint32_t rateFixed = 22050u << 16;
    // When set, the header states this length instead of the real one.
    bool overrideLength = false;
    uint32_t length = 0;
};

// A big-endian sound resource: the format's prelude, the sound header at
// offset 20 (format 1) or 14 (format 2), then `samples`.
Bytes soundResource(const Bytes& samples, const SoundResourceOptions& options = {});

// Samples of a ramp: value (start + i * step) mod 256 for i in 0..n-1.
Bytes ramp(size_t n, uint8_t start = 0, uint8_t step = 1);
// n bytes of one value.
Bytes constant(size_t n, uint8_t value);

}  // namespace fixgen
