// RIFF WAVE reader of the system-sound output: PCM of 8 or 16 bits, mono or
// stereo. Every offset is checked against the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct RiffPcm {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    const uint8_t* samples = nullptr;  // into the parsed data
    size_t size = 0;                   // bytes of sample data
};

// False unless the data is a RIFF WAVE with a PCM "fmt " chunk (1 or 2
// channels, 8 or 16 bits, rate 1000..96000) followed by a "data" chunk; the
// data length is clamped to the bytes present.
bool parseRiffPcm(const uint8_t* data, size_t size, RiffPcm& out);

// The samples as unsigned 8-bit mono (stereo averaged, 16-bit reduced to its
// high byte).
std::vector<uint8_t> toUnsigned8Mono(const RiffPcm& pcm);

}  // namespace platform
