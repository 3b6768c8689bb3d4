// Writer of Smacker movies ("SMK2") for tests and the sample disc: frames of
// palette indices coded as skip, solid-fill, two-colour and full 4x4 blocks
// over balanced (fixed-length) Huffman trees built from the values used, an
// optional palette record per frame and one uncompressed 8-bit mono track.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace fixgen {

using Bytes = std::vector<uint8_t>;

// 256 {red, green, blue} entries of 6-bit components (0..63), as the format
// stores them.
using SmkPalette = std::vector<std::array<uint8_t, 3>>;

struct SmkFrame {
    Bytes pixels;        // width x height palette indices, row-major
    SmkPalette palette;  // empty: the frame brings no palette
    Bytes sound;         // 8-bit unsigned mono samples played with this frame
};

struct SmkOptions {
    uint32_t width = 0;   // multiples of 4
    uint32_t height = 0;
    uint32_t frameMs = 100;
    uint32_t soundRate = 0;  // 0: no sound track
};

Bytes smackerMovie(const SmkOptions& options, const std::vector<SmkFrame>& frames);

// The 8-bit level a decoder makes of a 6-bit component.
inline uint8_t smkLevel(uint8_t six) { return uint8_t((six << 2) | (six >> 4)); }

// A palette of 256 entries all of one colour.
SmkPalette smkUniformPalette(uint8_t r, uint8_t g, uint8_t b);

}  // namespace fixgen
