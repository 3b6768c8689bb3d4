// Writer of "ASEQ" animation data with any number of sequences and cels, in
// either byte order, and of "RRGB" colour tables.
//
// Cels are given as complete little-endian cels (6-byte header, rows), as
// the project's encoders make them (celFromCanvas below); the writer re-emits
// their width and height in the chosen byte order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/media/qxcanvas.h"
#include "framework/media/qxrle.h"

namespace fixgen {

using Bytes = std::vector<uint8_t>;

struct AseqEntry {
    int16_t dx = 0;
    int16_t dy = 0;
    int16_t cel = 0;
    int16_t param = 0;
};

struct AseqSequence {
    std::vector<AseqEntry> entries;        // the end entry included
    std::array<uint8_t, 4> registration{};  // see regRecord
    int32_t writtenCount = -1;              // when >= 0, written as the entry count
};

struct AseqSpec {
    int8_t frameRate = 8;
    bool bigEndian = false;
    uint8_t byteOrderByte = 1;             // written for big-endian data
    std::vector<AseqSequence> sequences;
    std::vector<Bytes> cels;
    // Offsets of the cels from the start of the cel area; empty: the cels
    // one after another. May name fewer or more cels than `cels` holds
    // (the count written is offsets.size() then).
    std::vector<uint32_t> celOffsets;
    // When set, these counts are written instead of the real ones.
    bool overrideCounts = false;
    int16_t sequenceCount = 0;
    int16_t celCount = 0;
};

// Registration record of a point (each coordinate -2047..2048) and a depth.
std::array<uint8_t, 4> regRecord(int32_t x, int32_t y, uint8_t depth);

// A cel: header {kind, width, height} little-endian, then the row codes.
Bytes cel(int16_t width, int16_t height, const Bytes& rows, uint16_t kind = 4);

// The data block.
Bytes aseq(const AseqSpec& layout);

// One sequence [pictures..., end] of cels 0..n-1 at (0, 0).
AseqSequence pictureSequence(int n, int16_t dx = 0, int16_t dy = 0);

// "RRGB": 256 records {red, green, blue}, little-endian.
Bytes rrgb(const std::vector<std::array<uint16_t, 3>>& colors);

// A memory canvas encoded with encodeTransparentRLE.
inline Bytes celFromCanvas(QXMemCanvas* canvas, uint8_t transparent) {
    Bytes out(transparentRLEBound(canvas->width(), canvas->height()));
    out.resize(encodeTransparentRLE(canvas, transparent, out.data()));
    return out;
}

}  // namespace fixgen

namespace fixgen {

// A decoded picture for comparisons: -1 marks a transparent pixel.
struct CelImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<int> pixels;  // row-major
    int at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Straightforward decoder of one little-endian cel, written independently of
// the program's decoders; false on codes that run past the data or rows that
// do not add up to the width.
bool decodeCelSimple(const Bytes& cel, CelImage& out);

}  // namespace fixgen
