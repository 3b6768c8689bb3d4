// The meadow's puzzle (scene 2800 of "ws101.mps"), group 2810 of its own
// file "ws101p.grp": a wooden word board (the pieces' tile), the board
// glowing while carried, sparkles when solved, a basket holding each of
// nine fruits (the puzzle pictures), and the snap, go-home, pickup, buzz
// and cheer sounds. Everything is drawn and synthesised here.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "disc_hub_life.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/wave_writer.h"

namespace sampledisc {

inline constexpr int16_t kPuzzleGroup = 2810;
inline constexpr const char* kPuzzleGroupFile = "ws101p.grp";
inline constexpr int16_t kBoardTile = 2811;
inline constexpr int16_t kBoardCarry = 2812;
inline constexpr int16_t kBoardSolve = 2813;
inline constexpr int16_t kBasketFirst = 2820;  // 2820..2828: a basket with fruit k
inline constexpr int16_t kSnapSound = 2830;
inline constexpr int16_t kHomeSound = 2831;
inline constexpr int16_t kPickupSound = 2832;
inline constexpr int16_t kBuzzSound = 2833;
inline constexpr int16_t kCheerSound = 2834;

inline constexpr int32_t kBoardW = 110, kBoardH = 36;
inline constexpr int32_t kBasketW = 120, kBasketH = 100;

// The puzzle draws in the meadow's own colours: its path browns 70 and 71,
// wood 72, cream 73, flowers 60 to 63 (red, yellow, white, purple) and
// grass greens 50 to 57.
inline constexpr uint8_t kPuzzleWood = 70;     // 70..71
inline constexpr uint8_t kPuzzleInk = 72;      // the words and the instruction
inline constexpr uint8_t kPuzzleWicker = 70;   // 70..71
inline constexpr uint8_t kPuzzleRim = 72;
inline constexpr uint8_t kPuzzleGlow = 73;
inline constexpr uint8_t kPuzzleSparkle = 62;
inline constexpr uint8_t kPuzzleLeaf = 55;

// The nine fruits: grape, pear, orange, kiwi, lime, fig, coconut, banana,
// plum.
inline constexpr std::array<uint8_t, 9> kFruitColours = {63, 57, 61, 72, 52, 63, 71, 61, 60};

// The word board: planks with a darker rim; `rim` draws a glow around it.
inline std::vector<uint8_t> boardPixels(uint8_t rim) {
    std::vector<uint8_t> px(static_cast<size_t>(kBoardW) * kBoardH);
    for (int32_t y = 0; y < kBoardH; ++y)
        for (int32_t x = 0; x < kBoardW; ++x) {
            const bool edge = x < 3 || y < 3 || x >= kBoardW - 3 || y >= kBoardH - 3;
            px[static_cast<size_t>(y) * kBoardW + x] =
                edge ? rim : static_cast<uint8_t>(kPuzzleWood + ((y / 9) % 2));
        }
    return px;
}

// Sparkles over the board: four stars at places that turn with `phase`.
inline std::vector<uint8_t> sparklePixels(int phase) {
    std::vector<uint8_t> px = boardPixels(kPuzzleGlow);
    for (int s = 0; s < 4; ++s) {
        const int32_t cx = 14 + ((s * 29 + phase * 13) % (kBoardW - 28)), cy = 8 + ((s * 11 + phase * 7) % 20);
        for (int32_t d = -4; d <= 4; ++d) {
            px[static_cast<size_t>(cy) * kBoardW + cx + d] = kPuzzleSparkle;
            px[static_cast<size_t>(cy + d) * kBoardW + cx] = kPuzzleSparkle;
        }
    }
    return px;
}

// A basket with fruit k in it (0 transparent around them).
inline std::vector<uint8_t> basketPixels(int k) {
    std::vector<uint8_t> px(static_cast<size_t>(kBasketW) * kBasketH, 0);
    auto put = [&](int32_t x, int32_t y, uint8_t v) {
        if (x >= 0 && y >= 0 && x < kBasketW && y < kBasketH) px[static_cast<size_t>(y) * kBasketW + x] = v;
    };
    const uint8_t fruit = kFruitColours[static_cast<size_t>(k)];
    // The fruit: a cluster of small berries (grape, plum), long (banana,
    // pear) or round, with a leaf.
    for (int32_t y = 0; y < 56; ++y)
        for (int32_t x = 0; x < kBasketW; ++x) {
            const double dx = x - 60.0, dy = y - 34.0;
            bool in = false;
            if (k == 0 || k == 8) in = std::fmod(std::abs(dx) + 2 * std::abs(dy), 14) < 10 && dx * dx + dy * dy < 500;
            else if (k == 7) in = std::abs(dy + dx * dx / 120.0 - 4) < 7 && std::abs(dx) < 40;
            else if (k == 1) in = (dx * dx) / 400 + (dy - 6) * (dy - 6) / 300 < 1 || dx * dx + (dy + 12) * (dy + 12) < 90;
            else in = dx * dx + dy * dy < 20.0 * 20.0 + k * 6;
            if (in) put(x, y, fruit);
        }
    for (int32_t i = 0; i < 10; ++i) put(64 + i, 12 - i / 2, kPuzzleLeaf), put(64 + i, 13 - i / 2, kPuzzleLeaf);
    // The basket: woven rows and a rim.
    for (int32_t y = 50; y < kBasketH; ++y) {
        const int32_t inset = (y - 50) / 5;
        for (int32_t x = 6 + inset; x < kBasketW - 6 - inset; ++x)
            put(x, y, static_cast<uint8_t>(kPuzzleWicker + (((x / 6) + (y / 6)) % 2)));
    }
    for (int32_t x = 2; x < kBasketW - 2; ++x)
        for (int32_t y = 46; y < 52; ++y) put(x, y, kPuzzleRim);
    return px;
}

inline fixgen::Bytes puzzleAnimation(const std::vector<std::vector<uint8_t>>& cels, int32_t w, int32_t h,
                                     const std::vector<fixgen::AseqEntry>& entries, int8_t rate = 8) {
    fixgen::AseqSpec layout;
    layout.frameRate = rate;
    fixgen::AseqSequence seq;
    seq.entries = entries;
    layout.sequences.push_back(seq);
    for (const auto& c : cels) layout.cels.push_back(celOfPixels(c, w, h));
    return fixgen::aseq(layout);
}

// A rising or falling sweep of `ms` milliseconds.
inline fixgen::Bytes sweepSamples(double fromHz, double toHz, int32_t ms, double depth = 60) {
    fixgen::Bytes s;
    const int32_t n = 11025 * ms / 1000;
    double phase = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        phase += 2 * M_PI * (fromHz + (toHz - fromHz) * t) / 11025.0;
        s.push_back(static_cast<uint8_t>(128 + depth * (1.0 - t) * std::sin(phase)));
    }
    return s;
}

// The buzz: a low square wave.
inline fixgen::Bytes buzzSamples() {
    fixgen::Bytes s;
    for (int32_t i = 0; i < 11025 * 2 / 5; ++i) s.push_back(static_cast<uint8_t>(((i / 40) % 2) ? 168 : 88));
    return s;
}

// The cheer: three rising notes.
inline fixgen::Bytes cheerSamples() {
    fixgen::Bytes s;
    for (double hz : {523.0, 659.0, 784.0, 1046.0}) {
        const fixgen::Bytes note = toneSamples(hz, 160, 60);
        s.insert(s.end(), note.begin(), note.end());
    }
    return s;
}

inline fixgen::Bytes puzzleGroupFile() {
    using E = fixgen::AseqEntry;
    const E end{0, 0, -1, 0}, loop{0, 0, -2, 0}, pause{0, 0, -4, 0};
    std::vector<fixgen::GroupResource> group = {
        {"ASEQ", static_cast<uint32_t>(kBoardTile),
         puzzleAnimation({boardPixels(kPuzzleRim)}, kBoardW, kBoardH, {{0, 0, 0, 0}, pause, loop, end})},
        {"ASEQ", static_cast<uint32_t>(kBoardCarry),
         puzzleAnimation({boardPixels(kPuzzleGlow), boardPixels(kPuzzleRim)}, kBoardW, kBoardH,
                         {{0, 0, 0, 0}, {0, 0, 1, 0}, pause, loop, end}, 4)},
        {"ASEQ", static_cast<uint32_t>(kBoardSolve),
         puzzleAnimation({sparklePixels(0), sparklePixels(1), sparklePixels(2)}, kBoardW, kBoardH,
                         {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 2, 0}, loop, end})},
        {"WAVE", static_cast<uint32_t>(kSnapSound), fixgen::riffWave(toneSamples(880, 120, 60), 11025)},
        {"WAVE", static_cast<uint32_t>(kHomeSound), fixgen::riffWave(sweepSamples(700, 300, 250), 11025)},
        {"WAVE", static_cast<uint32_t>(kPickupSound), fixgen::riffWave(sweepSamples(400, 800, 120), 11025)},
        {"WAVE", static_cast<uint32_t>(kBuzzSound), fixgen::riffWave(buzzSamples(), 11025)},
        {"WAVE", static_cast<uint32_t>(kCheerSound), fixgen::riffWave(cheerSamples(), 11025)},
    };
    for (int k = 0; k < 9; ++k)
        group.push_back({"ASEQ", static_cast<uint32_t>(kBasketFirst + k),
                         puzzleAnimation({basketPixels(k)}, kBasketW, kBasketH, {{0, 0, 0, 0}, pause, loop, end})});
    return fixgen::groupImage({{"RGrp", static_cast<uint32_t>(kPuzzleGroup), fixgen::groupImage(group)}});
}

}  // namespace sampledisc
