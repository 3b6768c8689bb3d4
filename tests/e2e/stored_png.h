// Reads back the PNG files of the headless screenshot: stored deflate
// blocks, filter 0 rows, 24-bit RGB, as bytes or as one 0xRRGGBB per pixel,
// and the pixels that differ from a wanted picture.
#pragma once

#include <gtest/gtest.h>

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

// The same image as one 0xRRGGBB per pixel, row by row.
inline std::vector<uint32_t> readStoredPngPixels(const std::string& bytes, int32_t& width, int32_t& height) {
    const std::vector<uint8_t> rgb = readStoredPng(bytes, width, height);
    std::vector<uint32_t> px(rgb.size() / 3);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    return px;
}

inline std::vector<uint32_t> readStoredPngPixels(const std::string& bytes) {
    int32_t width = 0, height = 0;
    return readStoredPngPixels(bytes, width, height);
}

// Pixels of `got` that differ from `want` (all of `want` when their sizes
// differ), leaving out those at the (x, y) `skip` names in a picture
// `width` wide.
template <class Skip>
size_t differingPixels(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, Skip skip,
                       int32_t width = 640) {
    if (got.size() != want.size()) return want.size();
    size_t n = 0;
    for (size_t i = 0; i < want.size(); ++i)
        if (!skip(int32_t(i % size_t(width)), int32_t(i / size_t(width)))) n += got[i] != want[i];
    return n;
}

inline size_t differingPixels(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    return differingPixels(got, want, [](int32_t, int32_t) { return false; });
}

// Whether `bytes` is a width x height picture all of whose pixels are `want`.
inline ::testing::AssertionResult storedPngShows(const std::string& bytes, const std::vector<uint32_t>& want,
                                                 int32_t width = 640, int32_t height = 480) {
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> px = readStoredPngPixels(bytes, w, h);
    if (w != width || h != height)
        return ::testing::AssertionFailure() << "a " << w << " x " << h << " picture, not " << width << " x " << height;
    if (px.size() != want.size())
        return ::testing::AssertionFailure() << px.size() << " pixels, not " << want.size();
    if (const size_t n = differingPixels(px, want, [](int32_t, int32_t) { return false; }, width))
        return ::testing::AssertionFailure() << n << " pixels differ";
    return ::testing::AssertionSuccess();
}

}  // namespace e2e
