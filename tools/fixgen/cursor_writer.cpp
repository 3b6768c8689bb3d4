/*
 * Turns text pictures into little-endian icon and cursor bytes. monoIconResource emits header,
 * two-entry palette, colour plane and mask plane in that order, and cursorResource puts the hot
 * spot in front of that same output. Bytes are only appended, so the order of the calls is the
 * file layout.
 */
#include "fixgen/cursor_writer.h"

namespace fixgen {

namespace {

void put16(std::vector<uint8_t>& d, uint16_t v) {
    d.push_back(static_cast<uint8_t>(v));
    d.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& d, uint32_t v) {
    put16(d, static_cast<uint16_t>(v));
    put16(d, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::vector<uint8_t> monoIconResource(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size());
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    // Rows are padded to 32 bits: a width of 32 takes 4 bytes, a width of 33 takes 8.
    const size_t stride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    std::vector<uint8_t> d;
    put32(d, 40);
    put32(d, static_cast<uint32_t>(w));
    put32(d, static_cast<uint32_t>(h * 2));
    put16(d, 1);
    put16(d, 1);
    // Six zero fields complete the 40 bytes announced in the first field.
    for (int i = 0; i < 6; ++i) put32(d, 0);
    put32(d, 0x00000000);  // entry 0 black
    put32(d, 0x00FFFFFF);  // entry 1 white
    std::vector<uint8_t> colour(stride * static_cast<size_t>(h), 0), mask(stride * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        const size_t row = static_cast<size_t>(h - 1 - y) * stride;  // bottom-up
        for (int x = 0; x < w; ++x) {
            const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            // 'X' sets neither bit, which gives opaque black; 'i' sets both, which inverts the
            // screen.
            if (c == 'o' || c == 'i') colour[row + static_cast<size_t>(x / 8)] |= bit;
            if (c == '.' || c == 'i') mask[row + static_cast<size_t>(x / 8)] |= bit;
        }
    }
    d.insert(d.end(), colour.begin(), colour.end());
    d.insert(d.end(), mask.begin(), mask.end());
    return d;
}

std::vector<uint8_t> cursorResource(const std::vector<std::string>& rows, int16_t hotX, int16_t hotY) {
    std::vector<uint8_t> d;
    put16(d, static_cast<uint16_t>(hotX));
    put16(d, static_cast<uint16_t>(hotY));
    std::vector<uint8_t> bitmap = monoIconResource(rows);
    d.insert(d.end(), bitmap.begin(), bitmap.end());
    return d;
}

}  // namespace fixgen
