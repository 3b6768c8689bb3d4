// The beetle-path pieces of the sample disc, all drawn and sounded here.
//
//   TVR2-<a>P.grp  area a (1 to 5): group 13399 + a holding the area's
//                  background and palette 13405 + a (meadow, the board's
//                  soil with a dark slot under every cell, the waiting row)
//   TVR2.grp       top level: the tile pictures 13695 + 5s + n (32 x 25 in
//                  the gold indices 65, 61, 67 with n + 1 pips, six art
//                  sets s), the flips 13725 (face down) and 13726 (face up),
//                  the beetles' one-shots 13448 (spit), 13485 (own picture),
//                  13515/13545/13575/13605 (walks right, left, up, down),
//                  13635 (ouch), 13665 (leave), 13739 (eat) + 5s + n, the
//                  Plindo 13417 with head 13425 and eyes 13442 (closed,
//                  opening), 13786 (following), 13787 (closing), its spits
//                  13796, 13445, 13797, 13446, 13447 (one special code per
//                  beetle), the flowers 13727-13737 and their eating 13738,
//                  the decorations 13769-13771, the stairs 13772-13781, the
//                  sounds 13410-13449, the Plindo's greeting 13600 of the
//                  previews, and the "M2DS" data sets of every area, level
//                  and visit
//
// Every one-shot ends on a pause entry before its last picture, so its
// pause link runs and the last cel is the picture that stays. The art of
// tiles, flips, beetles and the eating flower is drawn in the gold indices
// and recoloured by the pieces.
//
// Data sets (dataSetText): area a, level l, visit v deal 2 or 4 beetles
// (areas 1 to 3) or 4 or 5 (areas 4 and 5); beetle k leads to flower k:
// fixed tiles lay a path from the bottom row to the top row of the
// flower's column (around the holes) that beetle k may walk at that level
// (its colour, or at level 3 neither its colour nor its number); the
// other cells are drawn at random from a band that excludes one colour and
// one number, or (at level 4) an include band on the left half.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "disc_ending.h"
#include "disc_hub_life.h"
#include "disc_talk.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "games/beetles/tvr2board.h"

namespace sampledisc::beetles {

using Bytes = std::vector<uint8_t>;
using fixgen::AseqEntry;

inline constexpr int16_t kFirstGroup = 13400, kFirstBackground = 13406;
inline constexpr int16_t kPlindo = 13417, kPlindoHead = 13425, kEyesOpening = 13442, kEyesFollowing = 13786,
                         kEyesClosing = 13787, kFirstFlower = 13727, kEating = 13738, kFirstDecoration = 13769,
                         kFirstStairs = 13772, kGreeting = 13600;
inline constexpr int16_t kSpits[5] = {13796, 13445, 13797, 13446, 13447};
inline constexpr int kFlowerCount[5] = {1, 2, 2, 3, 3};
inline constexpr int kFlowerColumns[5][3] = {{6}, {2, 8}, {3, 9}, {2, 7, 12}, {2, 8, 14}};
inline int16_t flowerId(int area, int k) {
    int first = 0;
    for (int a = 0; a < area; ++a) first += kFlowerCount[a];
    return int16_t(kFirstFlower + first + k);
}

// Where things stand: the Plindo along the top middle, its eyes, the
// stairs right of it, the flowers between the Plindo and the board.
inline constexpr int32_t kPlindoX = 222, kPlindoY = 2, kPlindoW = 196, kPlindoH = 66;
inline constexpr int32_t kEyesX = 286, kEyesY = 16, kEyesW = 68, kEyesH = 18;
inline constexpr int32_t kMouthX = 300, kMouthY = 42, kMouthW = 40, kMouthH = 16;
inline constexpr int32_t kStairsX = 470, kStairsW = 40;
inline constexpr int32_t kFlowerW = 24, kFlowerH = 26, kFlowerY = 72;
inline constexpr int32_t kBeetleW = 26, kBeetleH = 21;

// ---- palette ------------------------------------------------------------------------

// Indices 1 to 9 and 246 to 254 are the system's.
inline constexpr uint8_t kClear = 0, kSky = 11, kSkyLow = 12, kGrass = 13, kGrassDark = 14, kSoil = 15, kSlot = 16,
                         kWood = 17, kWoodDark = 18, kInk = 19, kWhite = 42, kBody = 40, kBodyDark = 41, kMouth = 44,
                         kStem = 45, kText = 39, kBee = 46;
inline constexpr uint8_t kGoldLight = 65, kGoldMid = 61, kGoldDark = 67;

inline std::vector<std::array<uint16_t, 3>> palette(int area) {
    std::vector<std::array<uint16_t, 3>> p(256, {0, 0, 0});
    auto set = [&](int i, int r, int g, int b) { p[size_t(i)] = {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8)}; };
    const int tint = area * 12;
    set(kSky, 110 + tint, 170, 230 - tint);
    set(kSkyLow, 170 + tint, 210, 240 - tint);
    set(kGrass, 90, 170 - tint, 70);
    set(kGrassDark, 60, 120 - tint / 2, 50);
    set(kSoil, 140, 100, 60);
    set(kSlot, 90, 60, 35);
    set(kWood, 170, 120, 60);
    set(kWoodDark, 110, 70, 30);
    set(kInk, 20, 20, 20);
    set(kText, 255, 250, 220);
    set(kBody, 90, 160, 140);
    set(kBodyDark, 50, 110, 90);
    set(kWhite, 250, 250, 250);
    set(43, 30, 30, 60);
    set(kMouth, 200, 60, 70);
    set(kStem, 40, 130, 40);
    set(kBee, 240, 200, 40);
    // Gold and the four colours it is remapped to (light, mid, dark).
    set(65, 250, 220, 90), set(61, 220, 170, 40), set(67, 150, 100, 20);
    set(102, 200, 140, 230), set(94, 150, 80, 190), set(109, 90, 40, 120);
    set(195, 150, 230, 120), set(103, 70, 170, 60), set(90, 30, 100, 30);
    set(34, 250, 130, 120), set(68, 210, 50, 40), set(88, 130, 20, 20);
    set(92, 140, 190, 250), set(93, 60, 120, 220), set(111, 20, 50, 130);
    // The spit's shades and what they become by area.
    set(104, 90, 160, 140), set(100, 230, 120, 110), set(101, 240, 210, 100);
    set(107, 150, 40, 40), set(108, 160, 120, 30), set(110, 40, 110, 40);
    return p;
}

// ---- painting helpers -------------------------------------------------------------------

struct Canvas {
    int32_t w, h;
    std::vector<uint8_t> px;
    Canvas(int32_t w, int32_t h, uint8_t fill = kClear) : w(w), h(h), px(size_t(w) * size_t(h), fill) {}
    void put(int32_t x, int32_t y, uint8_t v) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = v;
    }
    void rect(int32_t l, int32_t t, int32_t r, int32_t b, uint8_t v) {
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x) put(x, y, v);
    }
    void ellipse(double cx, double cy, double rx, double ry, uint8_t v) {
        if (rx <= 0 || ry <= 0) return;
        for (int32_t y = int32_t(cy - ry); y <= int32_t(cy + ry) + 1; ++y)
            for (int32_t x = int32_t(cx - rx); x <= int32_t(cx + rx) + 1; ++x) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) put(x, y, v);
            }
    }
    Bytes cel() const { return celOfPixels(px, w, h); }
};

inline AseqEntry picAt(int16_t cel, int16_t dx = 0, int16_t dy = 0) { return {dx, dy, cel, 0}; }
inline constexpr AseqEntry kPause{0, 0, -4, 0}, kLoopEntry{0, 0, -2, 0}, kSpecial{0, 0, -500, 0};

// Entries then the end; a stored position when x >= 0.
inline Bytes animation(std::vector<Bytes> cels, std::vector<AseqEntry> entries, int8_t rate, int32_t x = -1,
                       int32_t y = -1) {
    fixgen::AseqSpec layout;
    layout.frameRate = rate;
    fixgen::AseqSequence seq;
    seq.entries = std::move(entries);
    seq.entries.push_back({0, 0, -1, 0});
    if (x >= 0) seq.registration = fixgen::regRecord(x, y, 0);
    layout.sequences.push_back(seq);
    layout.cels = std::move(cels);
    return fixgen::aseq(layout);
}

// Pictures of the cels in order with their offsets, a pause before the last.
inline Bytes oneShot(std::vector<Bytes> cels, const std::vector<std::array<int16_t, 2>>& offsets, int8_t rate,
                     int specialAfter = -1, int32_t x = -1, int32_t y = -1) {
    std::vector<AseqEntry> e;
    const int n = int(offsets.size());
    for (int i = 0; i < n; ++i) {
        if (i == n - 1) e.push_back(kPause);
        e.push_back(picAt(int16_t(std::min<size_t>(size_t(i), cels.size() - 1)), offsets[size_t(i)][0], offsets[size_t(i)][1]));
        if (i == specialAfter) e.push_back(kSpecial);
    }
    return animation(std::move(cels), std::move(e), rate, x, y);
}

// ---- backgrounds ---------------------------------------------------------------------------

inline Bytes background(int area) {
    Canvas c(640, 480);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) c.put(x, y, y < 60 ? kSky : y < 96 ? kSkyLow : (x / 24 + y / 18) % 5 ? kGrass : kGrassDark);
    const TVR2Geometry& g = tvr2Geometry(area);
    const int32_t right = g.left + 36 * g.columns - 4, bottom = g.top + 29 * g.rows - 4;
    c.rect(g.left - 6, g.top - 6, right + 6, bottom + 4, kSoil);
    const std::vector<TVR2Cell> cells = tvr2EmptyBoard(area);
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t col = 0; col < g.columns; ++col) {
            const int32_t l = g.left + 36 * col, t = g.top + 29 * r;
            if (cells[size_t(r * g.columns + col)].number == TVR2Cell::kHole) {
                c.ellipse(l + 16, t + 16, 9, 5, kGrassDark);
                continue;
            }
            c.rect(l + 1, t + 1, l + 31, t + 24, kSlot);
        }
    c.rect(0, 448, 640, 480, kGrassDark);
    c.rect(188, 452, 498, 476, kSoil);
    fixgen::AseqSpec layout;
    layout.sequences = {fixgen::pictureSequence(1)};
    layout.cels = {c.cel()};
    return fixgen::aseq(layout);
}

// ---- tiles and flips ------------------------------------------------------------------------

inline void pips(Canvas& c, int n, int set, int32_t cx, int32_t cy) {
    static const int kSpots[5][5][2] = {{{0, 0}},
                                        {{-6, -5}, {6, 5}},
                                        {{-7, -6}, {0, 0}, {7, 6}},
                                        {{-6, -5}, {6, -5}, {-6, 5}, {6, 5}},
                                        {{-7, -6}, {7, -6}, {0, 0}, {-7, 6}, {7, 6}}};
    for (int i = 0; i <= n; ++i) {
        const int32_t x = cx + kSpots[n][i][0], y = cy + kSpots[n][i][1];
        if (set % 3 == 0) c.rect(x - 2, y - 2, x + 2, y + 2, kGoldDark);
        else if (set % 3 == 1) c.ellipse(x, y, 2.5, 2.5, kGoldDark);
        else {
            c.rect(x - 3, y - 1, x + 3, y + 1, kGoldDark);
            c.rect(x - 1, y - 3, x + 1, y + 3, kGoldDark);
        }
    }
}

inline Bytes tileArt(int set, int n) {
    Canvas c(32, 25, kGoldMid);
    c.rect(2, 2, 30, 23, kGoldLight);
    const int border = 1 + set / 3;
    for (int i = 0; i < border; ++i) {
        c.rect(i, i, 32 - i, i + 1, kGoldDark);
        c.rect(i, 24 - i, 32 - i, 25 - i, kGoldDark);
        c.rect(i, i, i + 1, 25 - i, kGoldDark);
        c.rect(31 - i, i, 32 - i, 25 - i, kGoldDark);
    }
    pips(c, n, set, 16, 12);
    return animation({c.cel()}, {kPause, picAt(0)}, 10);
}

// A blank tile face squeezed to h rows, centred in the 32 x 25 box.
inline Bytes flipCel(int32_t h) {
    Canvas c(32, 25);
    const int32_t t = (25 - h) / 2;
    c.rect(0, t, 32, t + h, kGoldDark);
    if (h > 4) c.rect(2, t + 2, 30, t + h - 2, kGoldLight);
    return c.cel();
}

// Face up: growing, ending on the whole face; face down: shrinking.
inline Bytes flipArt(bool up) {
    const int32_t heights[4] = {4, 11, 18, 25};
    std::vector<Bytes> cels;
    for (int i = 0; i < 4; ++i) cels.push_back(flipCel(heights[up ? i : 3 - i]));
    if (!up) cels[3] = Canvas(32, 25).cel();
    return oneShot(cels, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 16);
}

// ---- beetles --------------------------------------------------------------------------------------

// A beetle in the gold indices seen from above, n + 1 white spots on its
// back; squash below 1 flattens it, scale below 1 shrinks it, bite opens
// its jaws.
inline Bytes beetleCel(int set, int n, double squash = 1, double scale = 1, bool bite = false) {
    Canvas c(kBeetleW, kBeetleH);
    const double cx = 13, cy = 11.5, rx = 9 * scale / std::sqrt(squash), ry = 7.5 * scale * squash;
    if (scale > 0.25) {
        for (int leg = -1; leg <= 1; ++leg) {
            c.rect(int32_t(cx - rx - 3), int32_t(cy + leg * 4), int32_t(cx - rx + 1), int32_t(cy + leg * 4 + 1), kInk);
            c.rect(int32_t(cx + rx - 1), int32_t(cy + leg * 4), int32_t(cx + rx + 3), int32_t(cy + leg * 4 + 1), kInk);
        }
    }
    c.ellipse(cx, cy, rx, ry, kGoldDark);
    c.ellipse(cx, cy, rx - 1, ry - 1, kGoldMid);
    c.ellipse(cx - rx / 3, cy - ry / 3, rx / 3, ry / 3, kGoldLight);
    const double hy = cy - ry - 1.5 * scale;
    c.ellipse(cx, hy, 3.5 * scale, 2.5 * scale, kInk);
    if (bite) c.rect(int32_t(cx - 1), int32_t(hy - 3), int32_t(cx + 2), int32_t(hy - 1), kMouth);
    if (set % 2 == 1) {
        c.put(int32_t(cx - 3), int32_t(hy - 3), kInk);
        c.put(int32_t(cx + 3), int32_t(hy - 3), kInk);
    } else {
        c.put(int32_t(cx - 2), int32_t(hy - 3), kInk);
        c.put(int32_t(cx + 2), int32_t(hy - 3), kInk);
    }
    if (scale > 0.6)
        for (int i = 0; i <= n; ++i) {
            const double a = 6.2832 * i / (n + 1) + 0.5 * set;
            const double r = n == 0 ? 0 : 3.2 * scale;
            c.rect(int32_t(cx + r * std::cos(a)), int32_t(cy + 1 + r * std::sin(a) * squash), int32_t(cx + r * std::cos(a)) + 2,
                   int32_t(cy + 1 + r * std::sin(a) * squash) + 2, kWhite);
        }
    return c.cel();
}

inline Bytes ownPicture(int s, int n) {
    return oneShot({beetleCel(s, n), beetleCel(s, n, 0.7), beetleCel(s, n, 1.2), beetleCel(s, n)},
                   {{0, -8}, {0, 0}, {0, -2}, {0, 0}}, 10);
}

inline Bytes spitArt(int s, int n) {
    std::vector<Bytes> cels = {beetleCel(s, n, 1, 0.6), beetleCel(s, n, 1, 0.8), beetleCel(s, n)};
    std::vector<std::array<int16_t, 2>> offsets;
    for (int i = 0; i < 8; ++i) offsets.push_back({0, int16_t(-360 + 45 * i)});
    offsets.push_back({0, 0});
    std::vector<AseqEntry> e;
    for (int i = 0; i < 9; ++i) {
        if (i == 8) e.push_back(kPause);
        e.push_back(picAt(int16_t(i < 3 ? 0 : i < 6 ? 1 : 2), offsets[size_t(i)][0], offsets[size_t(i)][1]));
    }
    return animation(cels, e, 14);
}

// A walk whose earlier pictures stand towards the cell it comes from.
inline Bytes walkArt(int s, int n, int dx, int dy) {
    std::vector<Bytes> cels = {beetleCel(s, n), beetleCel(s, n, 0.85)};
    std::vector<AseqEntry> e;
    for (int i = 0; i < 6; ++i) {
        if (i == 5) e.push_back(kPause);
        e.push_back(picAt(int16_t(i % 2), int16_t(dx * 36 * (5 - i) / 5), int16_t(dy * 29 * (5 - i) / 5)));
        if (i == 2) e.push_back(kSpecial);
    }
    return animation(cels, e, 12);
}

inline Bytes ouchArt(int s, int n) {
    return oneShot({beetleCel(s, n, 0.8)}, {{-2, 0}, {2, 0}, {-2, 0}, {2, 0}, {0, 0}}, 12);
}

inline Bytes leaveArt(int s, int n) {
    return oneShot({beetleCel(s, n), beetleCel(s, n, 1, 0.75), beetleCel(s, n, 1, 0.5), beetleCel(s, n, 1, 0.2)},
                   {{0, 0}, {0, 6}, {0, 12}, {0, 18}}, 8);
}

inline Bytes eatArt(int s, int n) {
    std::vector<Bytes> cels = {beetleCel(s, n), beetleCel(s, n, 1, 1, true)};
    std::vector<AseqEntry> e;
    for (int i = 0; i < 8; ++i) {
        if (i == 7) e.push_back(kPause);
        e.push_back(picAt(int16_t(i % 2), 0, int16_t(i < 2 ? 0 : -4)));
        if (i == 3) e.push_back(kSpecial);
    }
    return animation(cels, e, 8);
}

// ---- the Plindo, flowers, stairs ---------------------------------------------------------------

inline Canvas plindoCanvas(bool eyesOpen) {
    Canvas c(kPlindoW, kPlindoH);
    c.ellipse(98, 36, 96, 30, kBodyDark);
    c.ellipse(98, 34, 92, 27, kBody);
    for (int k = 0; k < 6; ++k) c.ellipse(20 + 31 * k, 56, 8, 6, kBodyDark);
    if (eyesOpen)
        for (int k = 0; k < 2; ++k) {
            c.ellipse(kEyesX - kPlindoX + 17 + 34 * k, kEyesY - kPlindoY + 9, 14, 8, kWhite);
            c.ellipse(kEyesX - kPlindoX + 17 + 34 * k, kEyesY - kPlindoY + 10, 5, 5, 43);
        }
    c.rect(kMouthX - kPlindoX, kMouthY - kPlindoY + 6, kMouthX - kPlindoX + kMouthW, kMouthY - kPlindoY + 9, kInk);
    return c;
}

// The eyes overlay: lids closed by `shut` (0 open to 1 closed), pupils
// raised by `look`.
inline Bytes eyesCel(double shut, double look = 0) {
    Canvas c(kEyesW, kEyesH);
    for (int k = 0; k < 2; ++k) {
        const double cx = 17 + 34 * k;
        c.ellipse(cx, 9, 14, 8, kWhite);
        c.ellipse(cx, 10 - 4 * look, 5, 5, 43);
        const int32_t lid = int32_t(18 * shut);
        for (int32_t y = 0; y < lid; ++y)
            for (int32_t x = int32_t(cx - 15); x <= int32_t(cx + 15); ++x) {
                const double dx = (x + 0.5 - cx) / 14, dy = (y + 0.5 - 9) / 8;
                if (dx * dx + dy * dy <= 1.0) c.put(x, y, y == lid - 1 ? kBodyDark : kBody);
            }
    }
    return c.cel();
}

inline Bytes eyesOpeningArt() {
    return oneShot({eyesCel(1), eyesCel(0.6), eyesCel(0.3), eyesCel(0)}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 8, -1,
                   kEyesX, kEyesY);
}
inline Bytes eyesFollowingArt() {
    return oneShot({eyesCel(0, 0.3), eyesCel(0, 0.7), eyesCel(0, 1), eyesCel(0, 0.5), eyesCel(0)},
                   {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, 4, -1, kEyesX, kEyesY);
}
inline Bytes eyesClosingArt() {
    return oneShot({eyesCel(0.3), eyesCel(0.6), eyesCel(1), eyesCel(1)}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 8, -1, kEyesX,
                   kEyesY);
}

inline Bytes plindoArt() {
    return animation({plindoCanvas(true).cel()}, {picAt(0), kLoopEntry}, 4, kPlindoX, kPlindoY);
}

// Head: the mouth in six openings, cel k mouth k.
inline Bytes plindoHeadArt() {
    std::vector<Bytes> cels;
    std::vector<AseqEntry> e{picAt(0)};
    for (int k = 0; k < 6; ++k) {
        Canvas c(kMouthW, kMouthH);
        c.rect(0, 0, kMouthW, kMouthH, kBody);
        c.ellipse(kMouthW / 2.0, 7.5, 16, 1 + 1.2 * k, kInk);
        if (k > 1) c.ellipse(kMouthW / 2.0, 8 + 0.6 * k, 8, 0.5 + 0.6 * k, kMouth);
        cels.push_back(c.cel());
        e.push_back(picAt(int16_t(k)));
    }
    return animation(cels, e, 9, kMouthX, kMouthY);
}

// The spit of c beetles: the mouth opens wide once per beetle, a special
// code at the widest; drawn in 104 and 111 (recoloured by area).
inline Bytes spitPlindoArt(int beetles) {
    std::vector<Bytes> cels;
    for (int k = 0; k < 4; ++k) {
        Canvas c(kMouthW + 20, kMouthH + 10);
        c.rect(0, 0, kMouthW + 20, kMouthH + 10, 104);
        c.ellipse((kMouthW + 20) / 2.0, (kMouthH + 10) / 2.0, 12 + 4 * k, 2 + 3 * k, 111);
        cels.push_back(c.cel());
    }
    std::vector<AseqEntry> e;
    for (int b = 0; b < beetles; ++b)
        for (int i = 0; i < 16; ++i) {
            const int k = i < 4 ? i : i < 12 ? 3 : 15 - i;
            e.push_back(picAt(int16_t(k)));
            if (i == 8) e.push_back(kSpecial);
        }
    e.push_back(picAt(0));
    e.push_back(kPause);
    e.push_back(picAt(0));
    return animation(cels, e, 16, kMouthX - 10, kMouthY - 5);
}

// A flower of palette row `shades` (light, mid, dark), open by `open`.
inline Bytes flowerCel(const uint8_t* shades, double open) {
    Canvas c(kFlowerW, kFlowerH);
    c.rect(11, 12, 13, kFlowerH, kStem);
    c.ellipse(7, 20, 4, 2, kStem);
    if (open > 0.05) {
        for (int k = 0; k < 5; ++k) {
            const double a = 6.2832 * k / 5;
            c.ellipse(12 + 6 * open * std::cos(a), 9 + 6 * open * std::sin(a), 4 * open, 4 * open, shades[1]);
        }
        c.ellipse(12, 9, 3.5 * open, 3.5 * open, shades[0]);
        c.put(12, 9, shades[2]);
    }
    return c.cel();
}

inline constexpr uint8_t kFlowerShades[5][3] = {
    {102, 94, 109}, {195, 103, 90}, {34, 68, 88}, {92, 93, 111}, {65, 61, 67}};

inline int32_t flowerX(int area, int k) {
    return tvr2Geometry(area).left + 36 * kFlowerColumns[area][k] + 16 - kFlowerW / 2;
}

inline Bytes flowerArt(int area, int k) {
    return animation({flowerCel(kFlowerShades[area], 1)}, {picAt(0), kPause, picAt(0)}, 4, flowerX(area, k),
                     kFlowerY);
}

// Eaten: the gold flower (recoloured by area) closes; it stands 10 pixels
// left of the flower, so its pictures are 10 pixels in.
inline Bytes eatingArt() {
    std::vector<Bytes> cels;
    for (double open : {1.0, 0.7, 0.4, 0.1}) {
        Canvas c(kFlowerW + 10, kFlowerH);
        const uint8_t gold[3] = {kGoldLight, kGoldMid, kGoldDark};
        Canvas inner(kFlowerW, kFlowerH);
        inner.rect(11, 12, 13, kFlowerH, kStem);
        if (open > 0.05)
            for (int k = 0; k < 5; ++k) {
                const double a = 6.2832 * k / 5;
                inner.ellipse(12 + 6 * open * std::cos(a), 9 + 6 * open * std::sin(a), 4 * open, 4 * open, gold[1]);
            }
        inner.ellipse(12, 9, 3 * open, 3 * open, gold[0]);
        for (int32_t y = 0; y < kFlowerH; ++y)
            for (int32_t x = 0; x < kFlowerW; ++x) c.put(x + 10, y, inner.px[size_t(y * kFlowerW + x)]);
        cels.push_back(c.cel());
    }
    return oneShot(cels, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 6);
}

// A bee hovering by flower k.
inline Bytes decorationArt(int k) {
    std::vector<Bytes> cels;
    for (int wing = 0; wing < 2; ++wing) {
        Canvas c(12, 9);
        c.ellipse(6, 5.5, 4, 3, kBee);
        c.rect(5, 3, 6, 8, kInk);
        c.ellipse(4, 1.5 + wing, 2.5, 1.5, kWhite);
        c.ellipse(8, 1.5 + wing, 2.5, 1.5, kWhite);
        cels.push_back(c.cel());
    }
    const int32_t x[3] = {40, 580, 600}, y[3] = {30, 24, 70};
    return animation(cels, {picAt(0), picAt(1, 1, -1), picAt(0, 2, 0), picAt(1, 1, 1), kLoopEntry}, 6, x[k], y[k]);
}

// The stairs: a rope ladder rolled up under the top (part A) that unrolls
// down to the board (part B).
inline Bytes ladderCel(int32_t h) {
    Canvas c(kStairsW, std::max<int32_t>(h, 1));
    if (h <= 1) return c.cel();
    c.rect(2, 0, 5, h, kWoodDark);
    c.rect(kStairsW - 5, 0, kStairsW - 2, h, kWoodDark);
    for (int32_t y = 4; y < h; y += 9) c.rect(2, y, kStairsW - 2, y + 3, kWood);
    return c.cel();
}

inline Bytes stairsPartA(int area) {
    std::vector<Bytes> cels;
    std::vector<std::array<int16_t, 2>> offsets;
    for (int i = 0; i < 8; ++i) {
        Canvas c(kStairsW, 50);
        c.ellipse(kStairsW / 2.0, 8, kStairsW / 2.0 - 1, 7 - 0.8 * i, kWood);
        c.rect(2, 8, 5, 8 + 6 * i, kWoodDark);
        c.rect(kStairsW - 5, 8, kStairsW - 2, 8 + 6 * i, kWoodDark);
        for (int32_t y = 12; y < 8 + 6 * i; y += 9) c.rect(2, y, kStairsW - 2, y + 3, kWood);
        cels.push_back(c.cel());
        offsets.push_back({0, 0});
    }
    (void)area;
    return oneShot(cels, offsets, 10, -1, kStairsX, 2);
}

inline Bytes stairsPartB() {
    std::vector<Bytes> cels;
    std::vector<std::array<int16_t, 2>> offsets;
    for (int i = 0; i < 8; ++i) {
        cels.push_back(ladderCel(i < 4 ? 1 : (i - 3) * 10));
        offsets.push_back({0, 0});
    }
    return oneShot(cels, offsets, 10, -1, kStairsX, 52);
}

// ---- sounds ----------------------------------------------------------------------------------

inline Bytes soundOf(int id) {
    const int base = 300 + (id % 13) * 40;
    if (id == 13410) return tune({{220, 300}, {262, 300}, {330, 300}, {262, 300}});
    if (id == 13411) return tune({{523, 80}, {587, 80}, {659, 80}, {698, 80}, {784, 80}, {880, 160}});
    return tune({{base, 90}, {base + 120, 110}});
}

// ---- data sets --------------------------------------------------------------------------------

inline int beetlesDealt(int area, int visit) {
    const bool many = visit % 2 == 0;
    if (area < 3) return many ? 4 : 2;
    return many ? 5 : 4;
}

// The path from the bottom row up to the top row of the column, around the
// holes: the shortest, trying up, then sideways towards the column.
inline std::vector<std::pair<int, int>> flowerPath(int area, int column) {
    const TVR2Geometry& g = tvr2Geometry(area);
    const std::vector<TVR2Cell> cells = tvr2EmptyBoard(area);
    auto free = [&](int c, int r) {
        return c >= 0 && r >= 0 && c < g.columns && r < g.rows && cells[size_t(r * g.columns + c)].number != TVR2Cell::kHole;
    };
    std::vector<int> from(cells.size(), -2);
    std::deque<std::pair<int, int>> todo;
    from[size_t(column)] = -1;
    todo.push_back({column, 0});
    std::pair<int, int> end{-1, -1};
    while (!todo.empty()) {
        const auto [c, r] = todo.front();
        todo.pop_front();
        if (r == g.rows - 1) {
            end = {c, r};
            break;
        }
        const int steps[4][2] = {{0, 1}, {c <= column ? 1 : -1, 0}, {c <= column ? -1 : 1, 0}, {0, -1}};
        for (const auto& s : steps) {
            const int nc = c + s[0], nr = r + s[1];
            if (!free(nc, nr) || from[size_t(nr * g.columns + nc)] != -2) continue;
            from[size_t(nr * g.columns + nc)] = r * g.columns + c;
            todo.push_back({nc, nr});
        }
    }
    std::vector<std::pair<int, int>> path;  // bottom row first
    for (int at = end.second * g.columns + end.first; end.first >= 0 && at >= 0; at = from[size_t(at)])
        path.push_back({at % g.columns, at / g.columns});
    return path;
}

inline std::string dataSetText(int area, int level, int visit) {
    const char* colours[5] = {"purple", "green", "red", "blue", "gold"};
    const int n = beetlesDealt(area, visit);
    std::string t = "; Beetle area " + std::to_string(area + 1) + ", level " + std::to_string(level) + ", visit " +
                    std::to_string(visit) + ".\r\n; Beetle k walks the fixed tiles up to flower k.\r\nbeetles\r\n";
    int colour[5], number[5];
    for (int k = 0; k < n; ++k) {
        colour[k] = (visit + 2 * k + area) % 5;
        number[k] = (visit + level + k) % 5;
        t += k % 2 ? std::to_string(number[k] + 1) + " " + colours[colour[k]] : std::string(colours[colour[k]]) + " " + std::to_string(number[k] + 1);
        t += "\r\n";
    }
    t += "tiles\r\n";
    for (int f = 0; f < kFlowerCount[area]; ++f) {
        int step = 0;
        for (const auto& [c, r] : flowerPath(area, kFlowerColumns[area][f])) {
            int tc = colour[f], tn = (r + f + step) % 5;
            if (level == 3) {
                tc = (colour[f] + 1 + step % 2) % 5;
                tn = (number[f] + 1 + step % 3) % 5;
            }
            t += std::to_string(c + 1) + " " + std::to_string(r + 1) + " " +
                 (step % 2 ? std::to_string(tn + 1) + " " + colours[tc] : std::string(colours[tc]) + " " + std::to_string(tn + 1)) +
                 "\r\n";
            ++step;
        }
    }
    const int columns = tvr2Geometry(area).columns;
    if (level == 4) {
        t += "include 1 " + std::to_string(columns / 2) + "\r\n" + colours[(visit + 1) % 5] + "\r\n" +
             colours[(visit + 3) % 5] + "\r\n" + std::to_string(visit % 5 + 1) + "\r\n" +
             std::to_string((visit + 2) % 5 + 1) + "\r\n";
        t += "include " + std::to_string(columns / 2 + 1) + " " + std::to_string(columns) + "\r\n" +
             colours[(visit + 2) % 5] + "\r\n" + std::to_string((visit + 3) % 5 + 1) + "\r\n";
    } else {
        t += "exclude 1 " + std::to_string(columns) + "\r\n" + colours[(visit + level) % 5] + "\r\n" +
             std::to_string((visit + 2 * level) % 5 + 1) + "\r\n";
    }
    static const char* const kMessages[5] = {"\"Muito bem! Os besouros comeram as flores.\"",
                                             "\"Que caminho bonito!\"",
                                             "\"Voc\xea encontrou o caminho!\"",
                                             "\"As flores acabaram. Parab\xe9ns!\"",
                                             "\"Os besouros agradecem!\""};
    t += std::string("message ") + kMessages[(visit + area) % 5] + "\r\n";
    return t;
}

// ---- group files --------------------------------------------------------------------------------

inline Bytes areaGroupFile(int area) {
    const std::vector<fixgen::GroupResource> art = {
        {"RRGB", uint32_t(kFirstBackground + area), fixgen::rrgb(palette(area))},
        {"ASEQ", uint32_t(kFirstBackground + area), background(area)},
    };
    return fixgen::groupImage({{"RGrp", uint32_t(kFirstGroup + area), fixgen::groupImage(art)}});
}

inline std::vector<fixgen::GroupResource> commonResources() {
    std::vector<fixgen::GroupResource> r;
    for (int s = 0; s < 6; ++s)
        for (int n = 0; n < 5; ++n) {
            const auto id = [&](int base) { return uint32_t(base + 5 * s + n); };
            r.push_back({"ASEQ", id(13695), tileArt(s, n)});
            r.push_back({"ASEQ", id(13448), spitArt(s, n)});
            r.push_back({"ASEQ", id(13485), ownPicture(s, n)});
            r.push_back({"ASEQ", id(13515), walkArt(s, n, -1, 0)});
            r.push_back({"ASEQ", id(13545), walkArt(s, n, 1, 0)});
            r.push_back({"ASEQ", id(13575), walkArt(s, n, 0, 1)});
            r.push_back({"ASEQ", id(13605), walkArt(s, n, 0, -1)});
            r.push_back({"ASEQ", id(13635), ouchArt(s, n)});
            r.push_back({"ASEQ", id(13665), leaveArt(s, n)});
            r.push_back({"ASEQ", id(13739), eatArt(s, n)});
        }
    r.push_back({"ASEQ", 13725, flipArt(false)});
    r.push_back({"ASEQ", 13726, flipArt(true)});
    r.push_back({"ASEQ", uint32_t(kPlindo), plindoArt()});
    r.push_back({"ASEQ", uint32_t(kPlindoHead), plindoHeadArt()});
    r.push_back({"ASEQ", uint32_t(kEyesOpening), eyesOpeningArt()});
    r.push_back({"ASEQ", uint32_t(kEyesFollowing), eyesFollowingArt()});
    r.push_back({"ASEQ", uint32_t(kEyesClosing), eyesClosingArt()});
    for (int c = 1; c <= 5; ++c) r.push_back({"ASEQ", uint32_t(kSpits[c - 1]), spitPlindoArt(c)});
    for (int a = 0; a < 5; ++a)
        for (int k = 0; k < kFlowerCount[a]; ++k) r.push_back({"ASEQ", uint32_t(flowerId(a, k)), flowerArt(a, k)});
    r.push_back({"ASEQ", uint32_t(kEating), eatingArt()});
    for (int k = 0; k < 3; ++k) r.push_back({"ASEQ", uint32_t(kFirstDecoration + k), decorationArt(k)});
    for (int a = 0; a < 5; ++a) {
        r.push_back({"ASEQ", uint32_t(kFirstStairs + 2 * a), stairsPartA(a)});
        r.push_back({"ASEQ", uint32_t(kFirstStairs + 2 * a + 1), stairsPartB()});
    }
    for (int id = 13410; id <= 13449; ++id) r.push_back({"WAVE", uint32_t(id), soundOf(id)});
    const std::vector<fixgen::GroupResource> greeting = talk::lineResources(kGreeting, talk::greetingLine());
    r.insert(r.end(), greeting.begin(), greeting.end());
    for (int a = 0; a < 5; ++a)
        for (int l = 1; l <= 4; ++l)
            for (int v = 1; v <= 5; ++v) {
                const std::string text = dataSetText(a, l, v);
                r.push_back({"M2DS", uint32_t((a + 1) * 100 + l * 10 + v), Bytes(text.begin(), text.end())});
            }
    return r;
}

inline Bytes commonFile(const std::vector<fixgen::GroupResource>& extra = {}) {
    std::vector<fixgen::GroupResource> r = commonResources();
    r.insert(r.end(), extra.begin(), extra.end());
    return fixgen::groupImage(r);
}

inline std::vector<std::pair<std::string, Bytes>> assetFiles() {
    std::vector<std::pair<std::string, Bytes>> files;
    for (int a = 0; a < 5; ++a) files.emplace_back("TVR2-" + std::to_string(a + 1) + "P.grp", areaGroupFile(a));
    files.emplace_back("TVR2.grp", commonFile());
    return files;
}

}  // namespace sampledisc::beetles
