// What the game must show for the sample disc's dusk scene (402): the dusk
// picture through its brightened palette, one 0xRRGGBB per pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/media/qxcolor.h"
#include "make-sample-disc/sample_disc.h"
#include "runtime/helpers.h"

namespace e2e {

inline std::vector<uint32_t> expectedDuskRgb() {
    QXColor palette[kPaletteSize];
    const auto colors = sampledisc::duskPalette();
    for (int i = 0; i < kPaletteSize; ++i) palette[i] = QXColor(colors[i][0], colors[i][1], colors[i][2], -1);
    brightenPalette(palette);
    const std::vector<uint8_t> px = sampledisc::duskPixels();
    std::vector<uint32_t> rgb(px.size());
    for (size_t i = 0; i < px.size(); ++i) {
        const QXColor& c = palette[px[i]];
        rgb[i] = (uint32_t{QXColor::toByte(c.red)} << 16) | (uint32_t{QXColor::toByte(c.green)} << 8) |
                 QXColor::toByte(c.blue);
    }
    return rgb;
}

}  // namespace e2e
