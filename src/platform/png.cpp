/*
 * Turns 8-bit palette pixels into complete PNG or BMP files in memory, and writes such bytes to
 * disk. The PNG path expands the pixels to RGB rows, wraps them uncompressed in a zlib stream
 * closed by adler32, and passes each part through chunk, which adds the length and the crc32. The
 * BMP path keeps the indices and writes the palette in front of them. Both encoders answer
 * unusable arguments with an empty vector, which writeFileBytes refuses, so the calls can be
 * chained.
 */
#include "platform/png.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

// Most significant byte first, the order of PNG fields and of the zlib checksum; the BMP fields
// use the little-endian writers below.
void put32be(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void put32le(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put16le(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The length counts the data alone, while the CRC covers the four type letters and the data. It is
// taken over the bytes already in `out`, hence the remembered start.
void chunk(std::vector<uint8_t>& out, const char type[5], const std::vector<uint8_t>& data) {
    put32be(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32be(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

// The inversion on entry and exit lets a sum be continued: passing the result for a first part as
// `crc` with the second part gives the CRC of both together.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc) {
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // One step for each bit, low bit first. For n = 128 seven shifts leave 1, and the
            // eighth gives 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        made = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Reducing at every byte keeps both sums below 65521, so `b` fits the upper half. The single byte
// 0x61 from the default start gives a = b = 98, that is 0x00620062.
uint32_t adler32(const uint8_t* data, size_t size, uint32_t adler) {
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    for (size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

std::vector<uint8_t> encodePng8(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                const PaletteEntry* palette) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The palette must have 256 entries, as a pixel may hold any index; `pitch` may exceed the
    // width, and the surplus bytes are skipped.
    if (!pixels || width <= 0 || height <= 0 || pitch < width || !palette) return {};
    std::vector<uint8_t> ihdr;
    put32be(ihdr, static_cast<uint32_t>(width));
    put32be(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filter 0, no interlace
    chunk(out, "IHDR", ihdr);

    // Raw scanlines: filter byte 0 then RGB.
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        for (int32_t x = 0; x < width; ++x) {
            const PaletteEntry& e = palette[row[x]];
            raw.insert(raw.end(), {e.red, e.green, e.blue});
        }
    }
    // zlib stream of stored blocks (at most 65535 bytes each).
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        // A stored block has a 16-bit length, so 100000 raw bytes become blocks of 65535 and
        // 34465, the second marked as last.
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        put16le(z, static_cast<uint16_t>(n));
        // The format wants the length again with its bits inverted; the cast keeps the low 16
        // bits.
        put16le(z, static_cast<uint16_t>(~n));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    // The checksum is of the raw scanlines, without the block headers.
    put32be(z, adler32(raw.data(), raw.size()));
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> encodeBmp8(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                const PaletteEntry* palette) {
    if (!pixels || width <= 0 || height <= 0 || pitch < width || !palette) return {};
    // Rounds up to a multiple of 4: width 5 gives 8, width 8 stays 8.
    const uint32_t stride = (static_cast<uint32_t>(width) + 3u) & ~3u;
    const uint32_t imageSize = stride * static_cast<uint32_t>(height);
    const uint32_t offset = 14 + 40 + 256 * 4;
    std::vector<uint8_t> out;
    out.reserve(offset + imageSize);
    out.push_back('B');
    out.push_back('M');
    put32le(out, offset + imageSize);
    put32le(out, 0);
    put32le(out, offset);
    put32le(out, 40);
    put32le(out, static_cast<uint32_t>(width));
    // A positive height declares bottom-up rows, which is why the pixel loop below starts at the
    // last one.
    put32le(out, static_cast<uint32_t>(height));
    put16le(out, 1);
    put16le(out, 8);
    put32le(out, 0);
    put32le(out, imageSize);
    put32le(out, 2835);
    put32le(out, 2835);
    put32le(out, 256);
    put32le(out, 0);
    for (int i = 0; i < 256; ++i) out.insert(out.end(), {palette[i].blue, palette[i].green, palette[i].red, 0});
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        out.insert(out.end(), row, row + width);
        out.insert(out.end(), stride - static_cast<uint32_t>(width), 0);
    }
    return out;
}

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Refused before fopen, so a failed encoding does not truncate a file already there.
    if (bytes.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // also reports a failed flush.
    return std::fclose(f) == 0 && ok;
}

}  // namespace platform
