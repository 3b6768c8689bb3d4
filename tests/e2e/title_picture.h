// What the game must show for the sample disc's title scene: the title
// picture through its palette as the game brightens it, one 0xRRGGBB per
// pixel, 640 x 480, row by row.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/media/qxcolor.h"
#include "make-sample-disc/sample_disc.h"
#include "runtime/helpers.h"

namespace e2e {

// A picture of palette indices through its palette as the game brightens it.
inline std::vector<uint32_t> expectedSceneRgb(const std::vector<std::array<uint16_t, 3>>& colors,
                                              const sampledisc::Bytes& px) {
    QXColor palette[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) palette[i] = QXColor(colors[i][0], colors[i][1], colors[i][2], -1);
    brightenPalette(palette);
    std::vector<uint32_t> rgb(px.size());
    for (size_t i = 0; i < px.size(); ++i) {
        const QXColor& c = palette[px[i]];
        rgb[i] = (uint32_t{QXColor::toByte(c.red)} << 16) | (uint32_t{QXColor::toByte(c.green)} << 8) |
                 QXColor::toByte(c.blue);
    }
    return rgb;
}

inline std::vector<uint32_t> expectedTitleRgb() {
    return expectedSceneRgb(sampledisc::titlePalette(), sampledisc::titlePixels());
}

}  // namespace e2e
