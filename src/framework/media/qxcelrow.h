// The run-length row decoder shared by the cel drawers (codes as in
// qxanimdata.h). The pixel write is a policy with fill(dst, value, n) and
// copy(dst, src, n): PlainPixels writes the cel's own indices; a recolouring
// drawer passes its own table-driven policy.
#pragma once

#include <cstdint>
#include <cstring>

namespace celrow {

// Sixteen bytes moved as one value.
using Bytes16 = uint8_t __attribute__((vector_size(16)));

// A length the compiler cannot bound, so that memset and memcpy of a long
// run are calls to the library's wide versions rather than inlined string
// instructions (slow to start) chosen for a count known to be below 256.
inline size_t opaque(size_t n) {
    asm("" : "+r"(n));
    return n;
}

// The first and the last word of n >= sizeof(Word) bytes (all of them when
// n <= 2 * sizeof(Word)).
template <class Word>
inline void fillEnds(uint8_t* d, const Word& w, size_t n) {
    std::memcpy(d, &w, sizeof w);
    std::memcpy(d + n - sizeof w, &w, sizeof w);
}

template <class Word>
inline void copyEnds(uint8_t* d, const uint8_t* s, size_t n) {
    Word a, b;
    std::memcpy(&a, s, sizeof a);
    std::memcpy(&b, s + n - sizeof b, sizeof b);
    std::memcpy(d, &a, sizeof a);
    std::memcpy(d + n - sizeof b, &b, sizeof b);
}

}  // namespace celrow

// Most runs of a cel are short: word stores, the last overlapping the one
// before, cost less than a call; long runs go to the library.
struct PlainPixels {
    static void fill(uint8_t* d, uint8_t v, size_t n) {
        using namespace celrow;
        if (n >= 64) {
            std::memset(d, v, opaque(n));
        } else if (n >= 16) {
            Bytes16 w;
            std::memset(&w, v, sizeof w);
            for (size_t i = 16; i < n - 16; i += 16) std::memcpy(d + i, &w, 16);
            fillEnds(d, w, n);
        } else if (n >= 8) {
            fillEnds(d, uint64_t(0x0101010101010101ull * v), n);
        } else if (n >= 4) {
            fillEnds(d, uint32_t(0x01010101u * v), n);
        } else if (n > 0) {
            d[0] = v;
            d[n >> 1] = v;
            d[n - 1] = v;
        }
    }
    static void copy(uint8_t* d, const uint8_t* s, size_t n) {
        using namespace celrow;
        if (n >= 64) {
            std::memcpy(d, s, opaque(n));
        } else if (n >= 16) {
            for (size_t i = 16; i < n - 16; i += 16) std::memcpy(d + i, s + i, 16);
            copyEnds<Bytes16>(d, s, n);
        } else if (n >= 8) {
            copyEnds<uint64_t>(d, s, n);
        } else if (n >= 4) {
            copyEnds<uint32_t>(d, s, n);
        } else if (n > 0) {
            d[0] = s[0];
            d[n >> 1] = s[n >> 1];
            d[n - 1] = s[n - 1];
        }
    }
};

// Decodes one row of `width` pixels at dst (no clipping); returns the next
// row's first code.
template <class Pixels>
inline const uint8_t* decodeCelRow(const uint8_t* p, uint8_t* dst, int32_t width, const Pixels& pixels) {
    const uint8_t* const end = dst + width;
    while (dst < end) {
        const uint8_t b = *p++;
        if (b == 0x01) {
            pixels.copy(dst++, p++, 1);  // the commonest literal: one pixel
        } else if (b == 0x00) {
            dst += *p++;
        } else if (b == 0xFF) {
            const uint8_t n = p[1];
            pixels.fill(dst, p[0], n);
            p += 2;
            dst += n;
        } else {
            pixels.copy(dst, p, b);
            p += b;
            dst += b;
        }
    }
    return p;
}
