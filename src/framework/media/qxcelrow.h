// The run-length row decoder shared by the cel drawers (codes as in
// qxanimdata.h). The pixel write is a policy with fill(dst, value, n) and
// copy(dst, src, n): PlainPixels writes the cel's own indices; a recolouring
// drawer passes its own table-driven policy.
#pragma once

#include <cstdint>
#include <cstring>

struct PlainPixels {
    static void fill(uint8_t* dst, uint8_t value, size_t n) { std::memset(dst, value, n); }
    static void copy(uint8_t* dst, const uint8_t* src, size_t n) { std::memcpy(dst, src, n); }
};

// Decodes one row of `width` pixels at dst (no clipping); returns the next
// row's first code.
template <class Pixels>
inline const uint8_t* decodeCelRow(const uint8_t* p, uint8_t* dst, int32_t width, const Pixels& pixels) {
    int32_t left = width;
    while (left > 0) {
        const uint8_t b = *p++;
        if (b == 0x00) {
            const uint8_t n = *p++;
            dst += n;
            left -= n;
        } else if (b == 0xFF) {
            const uint8_t n = p[1];
            pixels.fill(dst, p[0], n);
            p += 2;
            dst += n;
            left -= n;
        } else {
            pixels.copy(dst, p, b);
            p += b;
            dst += b;
            left -= b;
        }
    }
    return p;
}
