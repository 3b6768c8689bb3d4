// What the game must show for the sample disc's scenes: a scene picture
// through its palette as the game brightens it, one 0xRRGGBB per pixel,
// 640 x 480, row by row. Title 401 and dusk 402.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/media/qxcolor.h"
#include "make-sample-disc/sample_disc.h"
#include "runtime/helpers.h"

namespace e2e {

inline std::vector<uint32_t> expectedSceneRgb(const std::vector<std::array<uint16_t, 3>>& colors,
                                              const std::vector<uint8_t>& px) {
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

inline std::vector<uint32_t> expectedDuskRgb() {
    return expectedSceneRgb(sampledisc::duskPalette(), sampledisc::duskPixels());
}

// Whether a pixel lies under the hub's controls drawn over the dusk scene
// (the round slider, the text of its stop, the ball in its first place).
inline bool coveredByHubControls(int32_t x, int32_t y) {
    // The slider, its stop, the ball, the Gizmark character and the word
    // bridge's sign.
    namespace br = sampledisc::bridge;
    const int32_t rects[5][4] = {{440, 370, 531, 461},
                                 {440, 462, 530, 474},
                                 {300, 400, 324, 424},
                                 {232, 420, 288, 468},
                                 {br::kSignX, br::kSignY, br::kSignX + br::kSignW, br::kSignY + br::kSignH}};
    for (const auto& r : rects)
        if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3]) return true;
    return false;
}

// Whether a pixel of the hub lies under its controls or its movie parts.
inline bool coveredOnTheHub(int32_t x, int32_t y) {
    return coveredByHubControls(x, y) || sampledisc::inMovieParts(x, y);
}

}  // namespace e2e
