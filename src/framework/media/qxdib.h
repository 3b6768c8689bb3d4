// Device-independent bitmaps read from BMP data or "BITMAP" resources, with
// a transparent colour and a one-bit mask built from it on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/media/qxcolor.h"

class QXIStream;
class QXResFile;

class QXDib {
public:
    // The "BITMAP" resource of that number (file null: the program's own).
    QXDib(uint16_t resourceNumber, QXResFile* file);
    // Reads the stream when it is in whole mode; the stream stays the caller's.
    explicit QXDib(QXIStream* stream);
    QXDib(const QXDib&) = delete;
    QXDib& operator=(const QXDib&) = delete;

    // Copies the colours-used entries (components byte << 8, index untouched);
    // true when there was at least one.
    bool getColors(QXColor* out) const;
    // A mask already built stays as it is.
    void setTransparentColor(const QXColor& c) { transparentColor = c; }
    void buildMask();

    // Reads BMP data ("BM" file header, or the 40-byte information header
    // first). The header is checked (size 40, width above 0, height not 0,
    // 1, 8, 16 or 24 bits, no compression, at most 256 colours, enough data)
    // before anything is kept; otherwise the object stays empty.
    bool read(const uint8_t* data, size_t size);
    void read(QXIStream* stream);

    bool empty() const { return info.empty(); }
    // Header fields of the copy.
    uint32_t colorsUsed() const;
    uint32_t imageSize() const;
    // Start of the pixel rows in info, and their stride.
    size_t pixelOffset() const;
    size_t rowStride() const;

    int32_t dibHeight = 0;
    int32_t dibWidth = 0;
    QXColor transparentColor{0, 0, 0, -1};
    int32_t bitCount = 0;
    std::vector<uint8_t> info;  // header, colour table, pixels
    std::vector<uint8_t> mask;  // header, two colours, bits; empty until built
};
