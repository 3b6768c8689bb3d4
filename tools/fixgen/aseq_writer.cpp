// "ASEQ" and "RRGB" writers.
#include "fixgen/aseq_writer.h"

#include <algorithm>
#include <iterator>

namespace fixgen {

namespace {

// Builds binary animation and colour images in memory. The small builders make registration
// records, cels and sequences for an AseqSpec, and aseq() joins them as header, cel offsets,
// registrations, sequences and cels. Out appends the fields, its big flag choosing the byte order.
// Counts and offsets can be overridden, so an image may disagree with its contents.
// decodeCelSimple() goes the other way and expands one little-endian cel into pixels.
struct Out {
    Bytes bytes;
    bool big = false;
    void u8(uint8_t v) { bytes.push_back(v); }
    void i16(int32_t v) {
        const uint8_t lo = uint8_t(v), hi = uint8_t(v >> 8);
        if (big) {
            u8(hi);
            u8(lo);
        } else {
            u8(lo);
            u8(hi);
        }
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(uint8_t(big ? v >> (24 - 8 * i) : v >> (8 * i)));
    }
};

// Twelve bits with bit 11 as the sign and the rest as magnitude, not two's complement: -5 becomes
// 2048 + 5 = 0x805.
int32_t regField(int32_t v) { return (v >= 0 ? v : 2048 - v) & 0xFFF; }

}  // namespace

std::array<uint8_t, 4> regRecord(int32_t x, int32_t y, uint8_t depth) {
    const int32_t fx = regField(x), fy = regField(y);
    // The third byte holds the top four bits of x (low half) and of y (high half): (450, 300) is
    // 0x1C2 and 0x12C, giving C2 2C 11.
    return {uint8_t(fx), uint8_t(fy), uint8_t(((fx >> 8) & 0x0F) | ((fy >> 4) & 0xF0)), depth};
}

Bytes cel(int16_t width, int16_t height, const Bytes& rows, uint16_t kind) {
    // Low byte first in every case; aseq() reorders width and height for a big-endian image.
    const uint8_t header[6] = {uint8_t(kind),  uint8_t(kind >> 8),  uint8_t(width),
                               uint8_t(uint16_t(width) >> 8), uint8_t(height), uint8_t(uint16_t(height) >> 8)};
    Bytes b(sizeof header + rows.size());
    std::copy(std::begin(header), std::end(header), b.begin());
    std::copy(rows.begin(), rows.end(), b.begin() + sizeof header);
    return b;
}

AseqSequence pictureSequence(int n, int16_t dx, int16_t dy) {
    AseqSequence s;
    for (int i = 0; i < n; ++i) s.entries.push_back({dx, dy, int16_t(i), 0});
    // The closing entry has cel -1, so n pictures give n + 1 entries.
    s.entries.push_back({0, 0, -1, 0});
    return s;
}

Bytes aseq(const AseqSpec& layout) {
    Out o;
    o.big = layout.bigEndian;
    std::vector<uint32_t> offsets = layout.celOffsets;
    if (offsets.empty()) {
        // Offsets count from the start of the cel block: cels of 10 and 20 bytes get 0 and 10.
        uint32_t at = 0;
        for (const Bytes& c : layout.cels) {
            offsets.push_back(at);
            at += uint32_t(c.size());
        }
    }
    o.i16(layout.overrideCounts ? layout.sequenceCount : int16_t(layout.sequences.size()));
    o.i16(layout.overrideCounts ? layout.celCount : int16_t(offsets.size()));
    o.u8(uint8_t(layout.frameRate));
    o.u8(layout.bigEndian ? layout.byteOrderByte : 0);
    for (int i = 0; i < 4; ++i) o.u8(0);
    for (uint32_t off : offsets) o.u32(off);
    for (const AseqSequence& s : layout.sequences)
        for (uint8_t b : s.registration) o.u8(b);
    for (const AseqSequence& s : layout.sequences) {
        // A negative writtenCount means the real number of entries.
        o.i16(s.writtenCount >= 0 ? int16_t(s.writtenCount) : int16_t(s.entries.size()));
        for (const AseqEntry& e : s.entries) {
            o.i16(e.dx);
            o.i16(e.dy);
            o.i16(e.cel);
            o.i16(e.param);
        }
    }
    for (const Bytes& c : layout.cels) {
        // Too short to hold a header, so there are no size fields to reorder.
        if (c.size() < 6) {
            o.bytes.insert(o.bytes.end(), c.begin(), c.end());
            continue;
        }
        o.u8(c[0]);
        o.u8(c[1]);
        o.i16(int16_t(c[2] | c[3] << 8));
        o.i16(int16_t(c[4] | c[5] << 8));
        o.bytes.insert(o.bytes.end(), c.begin() + 6, c.end());
    }
    return o.bytes;
}

Bytes rrgb(const std::vector<std::array<uint16_t, 3>>& colors) {
    // 256 colours of three 16-bit values; missing ones stay zero and extra ones are dropped.
    Bytes b(1536, 0);
    for (size_t i = 0; i < colors.size() && i < 256; ++i)
        for (int k = 0; k < 3; ++k) {
            b[6 * i + 2 * k] = uint8_t(colors[i][size_t(k)]);
            b[6 * i + 2 * k + 1] = uint8_t(colors[i][size_t(k)] >> 8);
        }
    return b;
}

}  // namespace fixgen

namespace fixgen {

bool decodeCelSimple(const Bytes& cel, CelImage& out) {
    if (cel.size() < 6) return false;
    out.width = int16_t(cel[2] | cel[3] << 8);
    out.height = int16_t(cel[4] | cel[5] << 8);
    // Checked before the sizes are cast to size_t, where a negative would become huge.
    if (out.width < 0 || out.height < 0) return false;
    out.pixels.assign(size_t(out.width) * size_t(out.height), -1);
    size_t i = 6;
    for (int32_t y = 0; y < out.height; ++y) {
        int32_t x = 0;
        while (x < out.width) {
            if (i >= cel.size()) return false;
            const uint8_t code = cel[i++];
            // 00 n skips n pixels (-1), FF v n repeats v, and another code counts literal bytes.
            // With width 5, 00 02 03 07 08 09 gives -1 -1 7 8 9.
            if (code == 0x00 || code == 0xFF) {
                const size_t need = code == 0x00 ? 1 : 2;
                if (i + need > cel.size()) return false;
                const int value = code == 0x00 ? -1 : cel[i];
                const int n = cel[i + need - 1];
                i += need;
                for (int k = 0; k < n; ++k, ++x) {
                    if (x >= out.width) return false;
                    out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = value;
                }
            } else {
                if (i + code > cel.size()) return false;
                for (int k = 0; k < code; ++k, ++x) {
                    if (x >= out.width) return false;
                    out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = cel[i++];
                }
            }
        }
    }
    return true;
}

}  // namespace fixgen
