// Reads back the PNG files of the headless screenshot: stored deflate
// blocks, filter 0 rows, 24-bit RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// Reads the RGB image of a PNG of stored deflate blocks with filter 0 rows
// (what the headless screenshot writes). Empty on anything else.
inline std::vector<uint8_t> readStoredPng(const std::string& bytes, int32_t& width, int32_t& height) {
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    std::string z;
    size_t at = 8;
    width = height = 0;
    while (at + 12 <= bytes.size()) {
        const uint32_t n = be32(at);
        const std::string type = bytes.substr(at + 4, 4);
        if (at + 12 + n > bytes.size()) return {};
        if (type == "IHDR") {
            width = static_cast<int32_t>(be32(at + 8));
            height = static_cast<int32_t>(be32(at + 12));
        } else if (type == "IDAT") {
            z += bytes.substr(at + 8, n);
        }
        at += 12 + n;
    }
    std::string raw;
    size_t p = 2;
    for (;;) {
        if (p + 5 > z.size()) return {};
        const bool last = uint8_t(z[p]) & 1;
        const size_t len = uint8_t(z[p + 1]) | (uint8_t(z[p + 2]) << 8);
        if (p + 5 + len > z.size()) return {};
        raw += z.substr(p + 5, len);
        p += 5 + len;
        if (last) break;
    }
    const size_t stride = size_t(width) * 3 + 1;
    if (raw.size() != stride * size_t(height)) return {};
    std::vector<uint8_t> rgb;
    for (int32_t y = 0; y < height; ++y) {
        if (raw[y * stride] != 0) return {};
        rgb.insert(rgb.end(), raw.begin() + y * stride + 1, raw.begin() + (y + 1) * stride);
    }
    return rgb;
}

}  // namespace e2e
