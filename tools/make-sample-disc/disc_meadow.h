// The meadow, scene 2800 of the sample disc ("ws101.mps"), with its own
// group file "ws101.grp": group 2800 holds the meadow's palette and picture
// (a sky, rolling grass with flowers, a path and a sign pointing back on
// the left); group 2801 holds the signpost that the hub shows on its left
// hill, pointing to the meadow, drawn in the hub's own colours.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "disc_actions.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "framework/media/qxcanvas.h"

namespace sampledisc {

inline constexpr int16_t kMeadowScene = 2800;
inline constexpr int16_t kSignpostGroup = 2801;
inline constexpr int16_t kSignpostAnim = 2801;
inline constexpr const char* kMeadowGroupFile = "ws101.grp";

// Palette slots of the meadow.
inline constexpr uint8_t kMeadowSky = 10;    // 10..41 sky from top to horizon
inline constexpr uint8_t kMeadowGrass = 50;  // 50..57 grass shades
inline constexpr uint8_t kMeadowFlower = 60; // 60..63 flowers
inline constexpr uint8_t kMeadowPath = 70;   // 70..71 the path
inline constexpr uint8_t kMeadowWood = 72;
inline constexpr uint8_t kMeadowArrow = 73;

// The sign back to the hub: the hotspot's rectangle in the meadow.
inline constexpr int32_t kBackSignL = 30, kBackSignT = 250, kBackSignR = 150, kBackSignB = 400;
// The hub's signpost: its place and size (the hotspot's rectangle).
inline constexpr int32_t kSignpostX = 12, kSignpostY = 290, kSignpostW = 72, kSignpostH = 96;

inline std::vector<std::array<uint16_t, 3>> meadowPalette() {
    std::vector<std::array<uint16_t, 3>> p(256, {0, 0, 0});
    auto c = [](int v) { return static_cast<uint16_t>(v << 8); };
    for (int i = 0; i < 32; ++i) p[kMeadowSky + i] = {c(90 + i * 3), c(150 + i * 2), c(230 - i)};
    for (int i = 0; i < 8; ++i) p[kMeadowGrass + i] = {c(50 + i * 8), c(120 + i * 12), c(40 + i * 3)};
    p[kMeadowFlower] = {c(240), c(80), c(90)};
    p[kMeadowFlower + 1] = {c(250), c(220), c(60)};
    p[kMeadowFlower + 2] = {c(240), c(240), c(250)};
    p[kMeadowFlower + 3] = {c(170), c(90), c(220)};
    p[kMeadowPath] = {c(170), c(130), c(80)};
    p[kMeadowPath + 1] = {c(150), c(110), c(70)};
    p[kMeadowWood] = {c(110), c(70), c(40)};
    p[kMeadowArrow] = {c(245), c(235), c(210)};
    return p;
}

// A sign: a post and a board with an arrow pointing left (-1) or right (1),
// drawn into px (pitch `pitch`) with its top-left at (x, y), w x h.
inline void drawSign(std::vector<uint8_t>& px, int32_t pitch, int32_t x, int32_t y, int32_t w, int32_t h,
                     int direction, uint8_t wood, uint8_t arrow) {
    auto put = [&](int32_t xx, int32_t yy, uint8_t v) {
        if (xx >= 0 && yy >= 0 && xx < pitch && static_cast<size_t>(yy) * pitch + xx < px.size())
            px[static_cast<size_t>(yy) * pitch + xx] = v;
    };
    const int32_t postW = w / 8, boardH = h * 2 / 5;
    for (int32_t yy = y + boardH / 2; yy < y + h; ++yy)
        for (int32_t xx = x + w / 2 - postW / 2; xx < x + w / 2 + postW / 2; ++xx) put(xx, yy, wood);
    for (int32_t yy = y; yy < y + boardH; ++yy)
        for (int32_t xx = x; xx < x + w; ++xx) put(xx, yy, wood);
    // The arrow: a shaft and a head, inside the board.
    const int32_t cy = y + boardH / 2, half = boardH / 3;
    for (int32_t k = 0; k < w * 3 / 5; ++k) {
        const int32_t xx = direction > 0 ? x + w / 8 + k : x + w - w / 8 - k;
        for (int32_t d = -2; d <= 2; ++d) put(xx, cy + d, arrow);
    }
    for (int32_t k = 0; k < half; ++k) {
        const int32_t tip = direction > 0 ? x + w - w / 8 : x + w / 8;
        const int32_t xx = tip - direction * k;
        for (int32_t d = -k; d <= k; ++d) put(xx, cy + d, arrow);
    }
}

// The meadow picture as palette indices, row-major, 640 x 480.
inline std::vector<uint8_t> meadowPixels() {
    std::vector<uint8_t> px(static_cast<size_t>(kDuskWidth) * kDuskHeight);
    for (int32_t y = 0; y < kDuskHeight; ++y)
        for (int32_t x = 0; x < kDuskWidth; ++x) {
            const double horizon = 250 + 18 * std::sin(x / 90.0) + 10 * std::sin(x / 37.0 + 0.7);
            uint8_t v = static_cast<uint8_t>(kMeadowSky + std::min(31, y * 32 / 260));
            if (y > horizon) v = static_cast<uint8_t>(kMeadowGrass + std::min(7, (y - 250) / 30));
            // The path from the bottom left towards the horizon.
            const double centre = 90 + (480 - y) * 0.9;
            const double half = 8 + (y - 250) * 0.25;
            if (y > horizon && std::abs(x - centre) < half) v = static_cast<uint8_t>(kMeadowPath + (y / 12) % 2);
            px[static_cast<size_t>(y) * kDuskWidth + x] = v;
        }
    // Flowers: small crosses scattered over the grass.
    for (int i = 0; i < 90; ++i) {
        const int32_t fx = (i * 173 + 59) % kDuskWidth, fy = 300 + (i * 97) % 170;
        const uint8_t c = static_cast<uint8_t>(kMeadowFlower + i % 4);
        for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int32_t x = fx + dx, y = fy + dy;
            if (x >= 0 && x < kDuskWidth) px[static_cast<size_t>(y) * kDuskWidth + x] = c;
        }
    }
    drawSign(px, kDuskWidth, kBackSignL, kBackSignT, kBackSignR - kBackSignL, kBackSignB - kBackSignT, -1,
             kMeadowWood, kMeadowArrow);
    return px;
}

inline fixgen::Bytes pictureAnimation(const std::vector<uint8_t>& px, int32_t w, int32_t h) {
    QXMemCanvas canvas(w, h, 8);
    for (int32_t y = 0; y < h; ++y)
        std::copy(px.begin() + y * w, px.begin() + (y + 1) * w, canvas.pixels + y * canvas.rowBytes);
    fixgen::AseqSpec layout;
    layout.sequences.push_back(fixgen::pictureSequence(1));
    layout.cels.push_back(fixgen::celFromCanvas(&canvas, 0));
    return fixgen::aseq(layout);
}

// The hub's signpost, pointing right, in the dusk colours (0 transparent).
inline std::vector<uint8_t> signpostPixels() {
    std::vector<uint8_t> px(static_cast<size_t>(kSignpostW) * kSignpostH, 0);
    drawSign(px, kSignpostW, 0, 0, kSignpostW, kSignpostH, 1, kDuskHill, kDuskStar);
    return px;
}

inline fixgen::Bytes signpostAnimation() {
    QXMemCanvas canvas(kSignpostW, kSignpostH, 8);
    const std::vector<uint8_t> px = signpostPixels();
    for (int32_t y = 0; y < kSignpostH; ++y)
        std::copy(px.begin() + y * kSignpostW, px.begin() + (y + 1) * kSignpostW, canvas.pixels + y * canvas.rowBytes);
    fixgen::AseqSpec entry;
    // The picture, looping (the end would hide it).
    fixgen::AseqSequence seq;
    seq.entries = {{0, 0, 0, 0}, {0, 0, -2, 0}, {0, 0, -1, 0}};
    seq.registration = fixgen::regRecord(kSignpostX, kSignpostY, 25);
    entry.sequences.push_back(seq);
    entry.cels.push_back(fixgen::celFromCanvas(&canvas, 0));
    return fixgen::aseq(entry);
}

// "ws101.grp": group 2800 (the meadow) and group 2801 (the signpost).
inline fixgen::Bytes meadowGroupFile() {
    const std::vector<fixgen::GroupResource> meadow = {
        {"RRGB", static_cast<uint32_t>(kMeadowScene), fixgen::rrgb(meadowPalette())},
        {"ASEQ", static_cast<uint32_t>(kMeadowScene), pictureAnimation(meadowPixels(), kDuskWidth, kDuskHeight)},
    };
    const std::vector<fixgen::GroupResource> signpost = {
        {"ASEQ", static_cast<uint32_t>(kSignpostAnim), signpostAnimation()},
    };
    return fixgen::groupImage({{"RGrp", static_cast<uint32_t>(kMeadowScene), fixgen::groupImage(meadow)},
                               {"RGrp", static_cast<uint32_t>(kSignpostGroup), fixgen::groupImage(signpost)}});
}

}  // namespace sampledisc
