// Colour record and palette helpers for the 8-bit display.
#pragma once

#include <cstdint>

// A colour: 16-bit components of which only the high byte counts
// (0xFF00 is full intensity), plus a palette index.
//   index -1  use red/green/blue
//   index -2  nothing is painted in this colour
//   index 0..255  that palette entry (components ignored)
struct QXColor {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    int32_t index = -1;

    QXColor() = default;
    QXColor(uint16_t r, uint16_t g, uint16_t b, int32_t idx = -1)
        : red(r), green(g), blue(b), index(idx) {}

    static constexpr int32_t kUseRGB = -1;
    static constexpr int32_t kNothing = -2;

    // Component <-> byte conversions used everywhere in the drawing code.
    static constexpr uint8_t toByte(uint16_t component) { return static_cast<uint8_t>(component >> 8); }
    static constexpr uint16_t fromByte(uint8_t b) { return static_cast<uint16_t>(b << 8); }

    static QXColor fromIndex(int32_t idx) { return QXColor(0, 0, 0, idx); }
    static QXColor fromBytes(uint8_t r, uint8_t g, uint8_t b) {
        return QXColor(fromByte(r), fromByte(g), fromByte(b), -1);
    }

    bool operator==(const QXColor&) const = default;
};

// Number of entries in a palette; a palette is QXColor[kPaletteSize].
inline constexpr int kPaletteSize = 256;
// Entries 0..9 and 246..255 are the fixed system colours, 10..245 the scene's.
inline constexpr int kFirstSceneEntry = 10;
inline constexpr int kLastSceneEntry = 245;

inline constexpr bool isStaticEntry(int i) { return i < kFirstSceneEntry || i > kLastSceneEntry; }

// Fills all 256 entries: the 20 static colours (index -1), every other
// entry all zero (index 0).
void systemColors(QXColor out[kPaletteSize]);
