// The opening movie and the hub's film reel and ambient life: the movie
// "Movies\abertura.smk" (three seconds at ten frames a second, 640 x 480:
// the sun rising over the title's hills, a brighter palette from the middle
// on, a synthesised sound track), written with the project's Smacker writer;
// and group 4030 nested in "wscommon.grp": the film-reel picture that plays
// the movie when clicked, a firefly that blinks for ever with a chirp at each
// pass, and a shooting star that crosses the low sky every five seconds.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "disc_actions.h"
#include "disc_hub_life.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/smk_writer.h"
#include "fixgen/wave_writer.h"

namespace sampledisc {

inline constexpr int16_t kMovieGroup = 4030;
inline constexpr int16_t kReelAnim = 4030;
inline constexpr int16_t kFireflyAnim = 4031;
inline constexpr int16_t kStarAnim = 4032;
inline constexpr int16_t kChirpSound = 4033;

inline constexpr int32_t kMovieWidth = 640;
inline constexpr int32_t kMovieHeight = 480;
inline constexpr int32_t kMovieFrames = 30;
inline constexpr int32_t kMovieFrameMs = 100;
inline constexpr int32_t kMoviePaletteChange = 15;  // first frame of the second palette
inline constexpr uint32_t kMovieSoundRate = 11025;

// Where the hub's pieces stand.
inline constexpr int32_t kReelX = 576, kReelY = 400, kReelSide = 48;
inline constexpr int32_t kFireflyX = 36, kFireflyY = 428, kFireflySide = 8;
inline constexpr int32_t kStarX = 330, kStarY = 250, kStarW = 12, kStarH = 3;
inline constexpr int32_t kStarSteps = 10, kStarStepX = 16, kStarStepY = 4;

// Whether a point of the hub lies where the reel, the firefly or the
// shooting star may show.
inline bool inMovieParts(int32_t x, int32_t y) {
    auto in = [&](int32_t l, int32_t t, int32_t r, int32_t b) { return x >= l && x < r && y >= t && y < b; };
    return in(kReelX, kReelY, kReelX + kReelSide, kReelY + kReelSide) ||
           in(kFireflyX, kFireflyY, kFireflyX + kFireflySide, kFireflyY + kFireflySide) ||
           in(kStarX, kStarY, kStarX + kStarSteps * kStarStepX + kStarW, kStarY + kStarSteps * kStarStepY + kStarH);
}

// Movie palette slots: 10..41 sky, 50..57 hills, 60 sun, 61 glow.
inline constexpr uint8_t kMovieSky = 10;
inline constexpr uint8_t kMovieHill = 50;
inline constexpr uint8_t kMovieSun = 60;
inline constexpr uint8_t kMovieGlow = 61;
inline constexpr int32_t kMovieSunRadius = 40;

// The movie's palettes (6-bit components): dawn, then morning.
inline fixgen::SmkPalette moviePalette(bool morning) {
    fixgen::SmkPalette p(256, {0, 0, 0});
    for (int i = 0; i < 256; ++i) p[i] = {uint8_t(i % 7), uint8_t(i % 5), uint8_t(i % 3)};  // distinct spare entries
    for (int i = 0; i < 32; ++i)
        p[kMovieSky + i] = morning ? std::array<uint8_t, 3>{uint8_t(20 + i / 2), uint8_t(34 + i / 2), uint8_t(60 - i / 4)}
                                   : std::array<uint8_t, 3>{uint8_t(14 + i), uint8_t(8 + i / 2), uint8_t(30 - i / 2)};
    for (int i = 0; i < 8; ++i)
        p[kMovieHill + i] = morning ? std::array<uint8_t, 3>{uint8_t(12 + i * 2), uint8_t(30 + i * 3), uint8_t(10 + i)}
                                    : std::array<uint8_t, 3>{uint8_t(8 + i), uint8_t(14 + i * 2), uint8_t(10 + i)};
    p[kMovieSun] = morning ? std::array<uint8_t, 3>{63, 60, 40} : std::array<uint8_t, 3>{63, 40, 12};
    p[kMovieGlow] = morning ? std::array<uint8_t, 3>{63, 63, 52} : std::array<uint8_t, 3>{63, 52, 30};
    return p;
}

// Frame k: the sun (with a ring of glow) rising behind the hills.
inline std::vector<uint8_t> movieFrame(int32_t k) {
    std::vector<uint8_t> px(static_cast<size_t>(kMovieWidth) * kMovieHeight);
    const int32_t sunX = 320, sunY = 420 - k * 9;
    for (int32_t y = 0; y < kMovieHeight; ++y)
        for (int32_t x = 0; x < kMovieWidth; ++x) {
            uint8_t v = static_cast<uint8_t>(kMovieSky + std::min(31, y * 32 / 340));
            const int32_t dx = x - sunX, dy = y - sunY, d2 = dx * dx + dy * dy;
            if (d2 <= kMovieSunRadius * kMovieSunRadius) v = kMovieSun;
            else if (d2 <= (kMovieSunRadius + 6) * (kMovieSunRadius + 6)) v = kMovieGlow;
            const double h1 = 340 + 40 * std::sin((x + 40) / 110.0);
            const double h2 = 390 + 25 * std::sin(x / 70.0 + 1.3);
            if (y > h1) v = static_cast<uint8_t>(kMovieHill + 2 + ((x / 16 + y / 16) % 2));
            if (y > h2) v = static_cast<uint8_t>(kMovieHill + 5 + ((x / 24 + y / 12) % 3));
            px[static_cast<size_t>(y) * kMovieWidth + x] = v;
        }
    return px;
}

// The sound of frame k: a soft chord whose pitch rises with the sun.
inline fixgen::Bytes movieSound(int32_t k) {
    const int32_t first = static_cast<int32_t>(int64_t(k) * kMovieSoundRate * kMovieFrameMs / 1000);
    const int32_t last = static_cast<int32_t>(int64_t(k + 1) * kMovieSoundRate * kMovieFrameMs / 1000);
    fixgen::Bytes s;
    for (int32_t i = first; i < last; ++i) {
        const double t = static_cast<double>(i) / kMovieSoundRate;
        const double f = 220.0 + 220.0 * t / 3.0;
        const double v = 0.5 * std::sin(2 * M_PI * f * t) + 0.3 * std::sin(2 * M_PI * f * 1.5 * t);
        s.push_back(static_cast<uint8_t>(128 + 60 * v));
    }
    return s;
}

inline fixgen::Bytes openingMovie() {
    std::vector<fixgen::SmkFrame> frames(kMovieFrames);
    for (int32_t k = 0; k < kMovieFrames; ++k) {
        frames[size_t(k)].pixels = movieFrame(k);
        frames[size_t(k)].sound = movieSound(k);
    }
    frames[0].palette = moviePalette(false);
    frames[kMoviePaletteChange].palette = moviePalette(true);
    return fixgen::smackerMovie({uint32_t(kMovieWidth), uint32_t(kMovieHeight), uint32_t(kMovieFrameMs), kMovieSoundRate},
                                frames);
}

// Intermission movie k (1 to 8), "Movies\\MVInt0<k>.smk": half a second of
// a 320 x 240 picture at the screen's top left, k bright bars growing over
// a dark ground, no sound track.
inline constexpr int32_t kIntermissionCount = 8;
inline constexpr int32_t kIntermissionW = 320, kIntermissionH = 240, kIntermissionFrames = 5;
inline constexpr uint8_t kIntermissionGround = 1, kIntermissionBar = 2;

inline fixgen::Bytes intermissionMovie(int32_t k) {
    std::vector<fixgen::SmkFrame> frames(kIntermissionFrames);
    for (int32_t f = 0; f < kIntermissionFrames; ++f) {
        std::vector<uint8_t> px(size_t(kIntermissionW) * kIntermissionH, kIntermissionGround);
        const int32_t top = kIntermissionH - (f + 1) * kIntermissionH / kIntermissionFrames;
        for (int32_t bar = 0; bar < k; ++bar)
            for (int32_t y = top; y < kIntermissionH; ++y)
                for (int32_t x = 20 + bar * 36; x < 44 + bar * 36; ++x) px[size_t(y) * kIntermissionW + size_t(x)] = kIntermissionBar;
        frames[size_t(f)].pixels = std::move(px);
    }
    fixgen::SmkPalette p(256, {0, 0, 0});
    p[kIntermissionGround] = {6, 8, 20};
    p[kIntermissionBar] = {uint8_t(20 + 5 * k), 60, uint8_t(60 - 5 * k)};
    frames[0].palette = p;
    return fixgen::smackerMovie({uint32_t(kIntermissionW), uint32_t(kIntermissionH), 100, 0}, frames);
}

// The film reel: a disc with five holes and a hub.
inline std::vector<uint8_t> reelPixels() {
    std::vector<uint8_t> px(static_cast<size_t>(kReelSide) * kReelSide, 0);
    const double c = (kReelSide - 1) / 2.0;
    for (int32_t y = 0; y < kReelSide; ++y)
        for (int32_t x = 0; x < kReelSide; ++x) {
            const double dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
            if (d > kReelSide / 2.0) continue;
            uint8_t v = kDuskStar;
            for (int h = 0; h < 5; ++h) {
                const double hx = c + 13 * std::cos(h * 2 * M_PI / 5), hy = c + 13 * std::sin(h * 2 * M_PI / 5);
                if ((x - hx) * (x - hx) + (y - hy) * (y - hy) < 25) v = kDuskHill;
            }
            if (d < 4) v = kDuskHill;
            px[static_cast<size_t>(y) * kReelSide + x] = v;
        }
    return px;
}

inline fixgen::Bytes reelAnimation() {
    fixgen::AseqSpec layout;
    fixgen::AseqSequence seq;
    seq.entries = {{0, 0, 0, 0}, {0, 0, -4, 0}, {0, 0, 0, 0}, {0, 0, -1, 0}};  // the picture, then a pause
    seq.registration = fixgen::regRecord(kReelX, kReelY, 40);
    layout.sequences.push_back(seq);
    layout.cels.push_back(celOfPixels(reelPixels(), kReelSide, kReelSide));
    return fixgen::aseq(layout);
}

// The firefly: a dot that grows and shrinks, five pictures a second.
inline fixgen::Bytes fireflyAnimation() {
    fixgen::AseqSpec layout;
    layout.frameRate = 5;
    fixgen::AseqSequence seq;
    for (int16_t cel : {0, 1, 2, 1}) seq.entries.push_back({0, 0, cel, 0});
    seq.entries.push_back({0, 0, -2, 0});  // loop
    seq.entries.push_back({0, 0, -1, 0});
    seq.registration = fixgen::regRecord(kFireflyX, kFireflyY, 15);
    layout.sequences.push_back(seq);
    for (int r : {1, 2, 4}) {
        std::vector<uint8_t> px(static_cast<size_t>(kFireflySide) * kFireflySide, 0);
        for (int32_t y = 0; y < kFireflySide; ++y)
            for (int32_t x = 0; x < kFireflySide; ++x)
                if (std::abs(2 * x - 7) <= r * 2 - 1 && std::abs(2 * y - 7) <= r * 2 - 1)
                    px[static_cast<size_t>(y) * kFireflySide + x] = r == 4 ? kDuskStar : kDuskSun;
        layout.cels.push_back(celOfPixels(px, kFireflySide, kFireflySide));
    }
    return fixgen::aseq(layout);
}

// The shooting star: a short streak sliding down to the right, then the
// loop entry that ends its cycle.
inline fixgen::Bytes starAnimation() {
    fixgen::AseqSpec layout;
    layout.frameRate = 10;
    fixgen::AseqSequence seq;
    for (int16_t k = 0; k < kStarSteps; ++k)
        seq.entries.push_back({int16_t(k * kStarStepX), int16_t(k * kStarStepY), 0, 0});
    seq.entries.push_back({0, 0, -2, 0});
    seq.entries.push_back({0, 0, -1, 0});
    seq.registration = fixgen::regRecord(kStarX, kStarY, 15);
    layout.sequences.push_back(seq);
    layout.cels.push_back(celOfPixels(std::vector<uint8_t>(size_t(kStarW) * kStarH, kDuskStar), kStarW, kStarH));
    return fixgen::aseq(layout);
}

inline fixgen::GroupResource movieGroup() {
    const std::vector<fixgen::GroupResource> parts = {
        {"ASEQ", static_cast<uint32_t>(kReelAnim), reelAnimation()},
        {"ASEQ", static_cast<uint32_t>(kFireflyAnim), fireflyAnimation()},
        {"ASEQ", static_cast<uint32_t>(kStarAnim), starAnimation()},
        {"WAVE", static_cast<uint32_t>(kChirpSound), fixgen::riffWave(toneSamples(2400, 120, 40), 11025)},
    };
    return {"RGrp", static_cast<uint32_t>(kMovieGroup), fixgen::groupImage(parts)};
}

}  // namespace sampledisc
