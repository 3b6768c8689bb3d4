/*
 * Turns the bytes of a RIFF WAVE into a description of its sound, then into plain 8-bit mono
 * samples. The parser walks the chunks once and copies no samples: its result points into the
 * caller's data, which must outlive it. The converter makes a buffer of its own, after which the
 * source may go.
 */
#include "platform/audio_riff.h"

#include <cstring>

namespace platform {

namespace {

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

bool parseRiffPcm(const uint8_t* data, size_t size, RiffPcm& out) {
    out = RiffPcm{};
    if (!data || size < 12) return false;
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    bool haveFmt = false;
    // 64-bit offsets keep a chunk length near 2^32 from wrapping the sums below.
    uint64_t at = 12;
    while (at + 8 <= size) {
        const uint8_t* chunk = data + at;
        const uint64_t count = le32(chunk + 4);
        const uint64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (count < 16 || body + 16 > size) return false;
            const uint8_t* f = data + body;
            if (le16(f) != 1) return false;
            out.channels = le16(f + 2);
            out.rate = le32(f + 4);
            out.bits = le16(f + 14);
            if (out.channels < 1 || out.channels > 2) return false;
            if (out.bits != 8 && out.bits != 16) return false;
            if (out.rate < 1000 || out.rate > 96000) return false;
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFmt) return false;
            out.samples = data + body;
            out.size = size_t(count < size - body ? count : size - body);
            return true;
        }
        // A chunk of 5 bytes whose body starts at 44 puts the next header at 50.
        at = body + count + (count & 1);  // chunks are padded to even sizes
    }
    return false;
}

std::vector<uint8_t> toUnsigned8Mono(const RiffPcm& pcm) {
    std::vector<uint8_t> out;
    // A RiffPcm left at its defaults has a frame size of 0 and gives an empty result before the
    // division.
    const size_t frame = size_t(pcm.channels) * (pcm.bits / 8);
    if (!pcm.samples || frame == 0) return out;
    const size_t frames = pcm.size / frame;
    out.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* p = pcm.samples + i * frame;
        // 16-bit samples move to the unsigned range before averaging: -32768 becomes 0, 0 becomes
        // 128 and 32767 becomes 255.
        int sum = 0;
        for (int c = 0; c < pcm.channels; ++c) {
            if (pcm.bits == 8)
                sum += p[c];
            else
                sum += int(int16_t(le16(p + 2 * c))) / 256 + 128;
        }
        out[i] = uint8_t(sum / pcm.channels);
    }
    return out;
}

}  // namespace platform
