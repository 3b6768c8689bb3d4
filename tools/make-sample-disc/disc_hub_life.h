// Life in the dusk scene 402 ("Hub.mps"), group 4020 nested in
// "wscommon.grp": a bird of six cels flying a looping path across the sky
// with a wing-flap sound on one picture, and the sun's flare (an animation
// with its own sound) and the chime that follows it, played when the
// hotspot over the sun is clicked. Everything is drawn and synthesised here.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "disc_actions.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/wave_writer.h"
#include "framework/media/qxcanvas.h"

namespace sampledisc {

inline constexpr int16_t kHubLifeGroup = 4020;
inline constexpr int16_t kBirdAnim = 4020;
inline constexpr int16_t kFlareAnim = 4021;
inline constexpr int16_t kFlareSound = 4022;
inline constexpr int16_t kSunChime = 4023;
inline constexpr int16_t kWingFlap = 4024;

// The bird: stored position, cel size, path.
inline constexpr int32_t kBirdX = 40;
inline constexpr int32_t kBirdY = 60;
inline constexpr int32_t kBirdW = 24;
inline constexpr int32_t kBirdH = 12;
inline constexpr int32_t kBirdSteps = 48;   // entries of one pass
inline constexpr int32_t kBirdStepX = 11;   // pixels per entry
inline constexpr uint8_t kBirdColor = kDuskHill;
inline constexpr int8_t kBirdRate = 10;

// The flare: its cels are centred on the sun.
inline constexpr int32_t kSunX = 170;
inline constexpr int32_t kSunY = 330;
inline constexpr int32_t kFlareSize = 160;
inline constexpr uint8_t kFlareRay = kDuskStar;

// Offset of entry k of the bird's pass from its stored position.
inline int16_t birdDx(int32_t k) { return static_cast<int16_t>(k * kBirdStepX); }
inline int16_t birdDy(int32_t k) {
    return static_cast<int16_t>(std::lround(18 * std::sin(k * 2 * M_PI / kBirdSteps)));
}

// Cel `wing` (0..5) of the bird: a body and wings raised then lowered.
inline std::vector<uint8_t> birdPixels(int wing) {
    std::vector<uint8_t> px(static_cast<size_t>(kBirdW) * kBirdH, 0);
    auto put = [&](int32_t x, int32_t y) {
        if (x >= 0 && y >= 0 && x < kBirdW && y < kBirdH) px[static_cast<size_t>(y) * kBirdW + x] = kBirdColor;
    };
    static const int lift[6] = {-4, -2, 0, 2, 4, 1};  // wing tip height per cel
    for (int32_t x = 9; x < 15; ++x) {
        put(x, 6);
        put(x, 7);
    }
    for (int32_t i = 0; i < 9; ++i) {
        const int32_t y = 6 + lift[wing] * (9 - i) / 9;
        put(i, y);
        put(kBirdW - 1 - i, y);
    }
    return px;
}

inline fixgen::Bytes celOfPixels(const std::vector<uint8_t>& px, int32_t w, int32_t h) {
    QXMemCanvas canvas(w, h, 8);
    for (int32_t y = 0; y < h; ++y)
        std::copy(px.begin() + y * w, px.begin() + (y + 1) * w, canvas.pixels + y * canvas.rowBytes);
    return fixgen::celFromCanvas(&canvas, 0);
}

inline fixgen::Bytes birdAnimation() {
    fixgen::AseqSpec layout;
    layout.frameRate = kBirdRate;
    fixgen::AseqSequence seq;
    for (int32_t k = 0; k < kBirdSteps; ++k) seq.entries.push_back({birdDx(k), birdDy(k), int16_t(k % 6), 0});
    seq.entries.push_back({0, 0, -2, 0});  // loop
    seq.entries.push_back({0, 0, -1, 0});
    seq.registration = fixgen::regRecord(kBirdX, kBirdY, 20);
    layout.sequences.push_back(seq);
    for (int wing = 0; wing < 6; ++wing) layout.cels.push_back(celOfPixels(birdPixels(wing), kBirdW, kBirdH));
    return fixgen::aseq(layout);
}

// Flare cel: eight rays reaching `reach` pixels past the sun's edge.
inline std::vector<uint8_t> flarePixels(int32_t reach) {
    std::vector<uint8_t> px(static_cast<size_t>(kFlareSize) * kFlareSize, 0);
    const int32_t c = kFlareSize / 2;
    for (int32_t y = 0; y < kFlareSize; ++y)
        for (int32_t x = 0; x < kFlareSize; ++x) {
            const int32_t dx = x - c, dy = y - c;
            const int32_t d2 = dx * dx + dy * dy;
            const bool ray = (std::abs(dx) < 3 || std::abs(dy) < 3 || std::abs(dx - dy) < 3 || std::abs(dx + dy) < 3);
            if (d2 > 52 * 52 && ray && d2 <= (52 + reach) * (52 + reach)) px[static_cast<size_t>(y) * kFlareSize + x] = kFlareRay;
        }
    return px;
}

inline fixgen::Bytes flareAnimation() {
    fixgen::AseqSpec layout;
    layout.frameRate = 8;
    static const int32_t reach[4] = {8, 16, 24, 20};
    fixgen::AseqSequence seq;
    for (int16_t cel : {0, 1, 2, 3, 2, 1}) seq.entries.push_back({0, 0, cel, 0});
    seq.entries.push_back({0, 0, -4, 0});  // pause: the action completes here
    seq.entries.push_back({0, 0, 0, 0});
    seq.entries.push_back({0, 0, -1, 0});
    seq.registration = fixgen::regRecord(kSunX - kFlareSize / 2, kSunY - kFlareSize / 2, 30);
    layout.sequences.push_back(seq);
    for (int32_t r : reach) layout.cels.push_back(celOfPixels(flarePixels(r), kFlareSize, kFlareSize));
    return fixgen::aseq(layout);
}

// A tone of `ms` milliseconds at `hz`, fading out, 8-bit at 11025 Hz.
inline fixgen::Bytes toneSamples(double hz, int32_t ms, double depth = 70) {
    fixgen::Bytes s;
    const int32_t n = 11025 * ms / 1000;
    for (int32_t i = 0; i < n; ++i) {
        const double env = 1.0 - static_cast<double>(i) / n;
        s.push_back(static_cast<uint8_t>(128 + depth * env * std::sin(2 * M_PI * hz * i / 11025.0)));
    }
    return s;
}

// A short noise burst: the wing flap.
inline fixgen::Bytes flapSamples() {
    fixgen::Bytes s;
    uint32_t seed = 12345;
    for (int32_t i = 0; i < 900; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double env = 1.0 - i / 900.0;
        s.push_back(static_cast<uint8_t>(128 + env * (static_cast<int32_t>((seed >> 16) & 63) - 32)));
    }
    return s;
}

inline fixgen::GroupResource hubLifeGroup() {
    const std::vector<fixgen::GroupResource> life = {
        {"ASEQ", static_cast<uint32_t>(kBirdAnim), birdAnimation()},
        {"ASEQ", static_cast<uint32_t>(kFlareAnim), flareAnimation()},
        {"WAVE", static_cast<uint32_t>(kFlareSound), fixgen::riffWave(toneSamples(520, 700), 11025)},
        {"WAVE", static_cast<uint32_t>(kSunChime), fixgen::riffWave(toneSamples(990, 300, 50), 11025)},
        {"WAVE", static_cast<uint32_t>(kWingFlap), fixgen::riffWave(flapSamples(), 11025)},
    };
    return {"RGrp", static_cast<uint32_t>(kHubLifeGroup), fixgen::groupImage(life)};
}

}  // namespace sampledisc
