// Image files of the virtual screen: PNG (stored deflate blocks, no
// compression library) and BMP.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace platform {

// 8-bit pixels through a 256-entry palette into a 24-bit RGB PNG file.
std::vector<uint8_t> encodePng8(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                const PaletteEntry* palette);
// The same as an 8-bit palette BMP file (bottom-up rows padded to 4 bytes).
std::vector<uint8_t> encodeBmp8(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                const PaletteEntry* palette);

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t adler32(const uint8_t* data, size_t size, uint32_t adler = 1);

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace platform
