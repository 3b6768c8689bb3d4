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
//                  Plindo 13417 with head 13425 (the whole Plindo with six
//                  mouths) and eyes 13442 (closed, opening), 13786 (following), 13787 (closing), its spits
//                  13796, 13445, 13797, 13446, 13447 (one special code per
//                  beetle), the flowers 13727-13737 and their eating 13738,
//                  the decorations 13769-13771, the stairs 13772-13781, the
//                  sounds 13410-13449, and the "M2DS" data sets of every
//                  area, level and visit
//                  The scene's characters (each picture the character's
//                  whole box, stored at its corner: kToolkitBox,
//                  kRadioBox, kGizmarkBox): toolkit 13413 (head 13419,
//                  arms 13427, the satchel under the toolkit hotspot),
//                  radio 13414 (head 13418, arms 13426, the radio under
//                  the radio hotspot), Gizmark 13416 (head 13795); their
//                  named actions, played once: walk-offs 13430-13432,
//                  returns 13479-13481, climbs 13482-13484 (to the
//                  stairs), fidgets 13436-13440, 13793, 13794, the
//                  Gizmark's, radio's and toolkit light's 13433-13435;
//                  ambients 13411 (clouds) and 13412 (a butterfly); the
//                  practice-map button 13805 ("MAPA", two pictures); the
//                  landing dust 13478 (y kSpitDustY, x from the scene);
//                  the win's sparkles 13782 over the stairs; WAVE 13451
//                  (the toolkit's light); every speech 13500-13729 as
//                  WAVE/LIPS/LIP3 (two or three syllables of disc_talk.h's
//                  voice, under a second); groups 13441-13445, 13450,
//                  13460, 13470 holding a short sound each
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
// one number, or (at level 4) an include band on the left half. In area 1
// every beetle has the colour of the path, so any of them can walk it at
// levels 1, 2 and 4.
//
// Where the pictures a player (and a test) presses or drags stand:
//   the beetle tool of area a (tool a + 4) in the open toolkit: slot
//     a - 1 of pouch 1 (Toolkit's slot table: tool 5 at toolkit x + 58,
//     y + 34; the toolkit at discToolkitArt()'s x, y), a card of
//     fixgen::kToolArtW x kToolArtH
//   the waiting beetles: x 296 and 359 (two beetles, kWaitingX), 236 + 63k
//     (four), 198 + 63k (five), their pictures from y kWaitingTop, kBeetleW
//     x kBeetleH
//   cell (c, r) of area a: x left + 36c, y top + 29r (tvr2Geometry(a)),
//     32 x 25; the path of flower k (flowerPath(a, kFlowerColumns[a][k]),
//     bottom row first) is walked by clicking its cells in turn
//   the toolkit character kToolkitBox (the toolkit hotspot (48, 436) to
//     (97, 479) on its satchel), the radio character kRadioBox (the radio
//     hotspot (598, 386) to (631, 438) on its radio), the Gizmark character
//     kGizmarkBox; the Plindo (kPlindoX, kPlindoY) kPlindoW x kPlindoH; the
//     stairs kStairsX, 2 to 52 + 70, kStairsW wide; the top strip is
//     (0, 0) to (640, 70), the bottom strip (0, 445) to (640, 480)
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
#include "disc_labels.h"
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
                         kFirstStairs = 13772;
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
// Where a deal of two beetles waits: the pictures' left edges and top.
inline constexpr int32_t kWaitingX[2] = {296, 359}, kWaitingTop = 427;

// ---- palette ------------------------------------------------------------------------

// Indices 1 to 9 and 246 to 254 are the system's.
inline constexpr uint8_t kClear = 0, kSky = 11, kSkyLow = 12, kGrass = 13, kGrassDark = 14, kSoil = 15, kSlot = 16,
                         kWood = 17, kWoodDark = 18, kInk = 19, kWhite = 42, kBody = 40, kBodyDark = 41, kMouth = 44,
                         kStem = 45, kText = 39, kBee = 46;
inline constexpr uint8_t kGoldLight = 65, kGoldMid = 61, kGoldDark = 67;
inline constexpr uint8_t kSkin = 120, kSkinDark = 121, kHair = 122, kShoe = 123, kToolkitShirt = 124, kToolkitTrim = 125,
                         kRadioShirt = 126, kRadioTrim = 127, kGizmarkFur = 128, kGizmarkDark = 129, kSatchel = 130,
                         kSatchelLid = 131, kGlow = 132, kRadioCase = 133, kRadioDial = 134, kSpark = 135, kLabel = 136,
                         kButton = 137;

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
    // The radio help's speakers (slots 20 to 29).
    set(20, 50, 50, 60), set(22, 210, 130, 70), set(24, 100, 100, 120), set(26, 90, 150, 210);
    set(28, 245, 205, 170), set(29, 225, 170, 140);
    // The three characters.
    set(kSkin, 240, 195, 150), set(kSkinDark, 200, 145, 105), set(kHair, 90, 55, 25), set(kShoe, 45, 35, 30);
    set(kToolkitShirt, 60, 120, 200), set(kToolkitTrim, 30, 60, 120), set(kRadioShirt, 220, 90, 60);
    set(kRadioTrim, 120, 40, 30), set(kGizmarkFur, 170, 110, 200), set(kGizmarkDark, 100, 50, 130);
    set(kSatchel, 130, 60, 40), set(kSatchelLid, 90, 110, 40), set(kGlow, 255, 240, 130), set(kRadioCase, 60, 60, 70);
    set(kRadioDial, 180, 220, 200), set(kSpark, 255, 255, 210), set(kLabel, 250, 245, 225), set(kButton, 110, 75, 40);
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

// Head: the whole Plindo (a speech shows the head in place of the body)
// with the mouth in six openings, cel k mouth k.
inline Bytes plindoHeadArt() {
    std::vector<Bytes> cels;
    std::vector<AseqEntry> e{picAt(0)};
    for (int k = 0; k < 6; ++k) {
        Canvas c = plindoCanvas(true);
        const int32_t mx = kMouthX - kPlindoX, my = kMouthY - kPlindoY;
        c.rect(mx, my, mx + kMouthW, my + kMouthH, kBody);
        c.ellipse(mx + kMouthW / 2.0, my + 7.5, 16, 1 + 1.2 * k, kInk);
        if (k > 1) c.ellipse(mx + kMouthW / 2.0, my + 8 + 0.6 * k, 8, 0.5 + 0.6 * k, kMouth);
        cels.push_back(c.cel());
        e.push_back(picAt(int16_t(k)));
    }
    return animation(cels, e, 9, kPlindoX, kPlindoY);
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

// ---- the scene's characters --------------------------------------------------------------------

// Ids of the beetle scene's characters and what goes with them.
inline constexpr int16_t kToolkitChar = 13413, kRadioChar = 13414, kGizmarkChar = 13416;
inline constexpr int16_t kToolkitHead = 13419, kRadioHead = 13418, kGizmarkHead = 13795;
inline constexpr int16_t kToolkitArms = 13427, kRadioArms = 13426;
inline constexpr int16_t kGizmarkAction = 13433, kRadioAction = 13434, kToolkitLight = 13435;
inline constexpr int16_t kAmbientClouds = 13411, kAmbientButterfly = 13412;
inline constexpr int16_t kPracticeButton = 13805, kSpitDust = 13478, kWinSparkles = 13782;
inline constexpr int16_t kFirstSpeech = 13500, kLastSpeech = 13729;

// Where the characters stand: each picture of a character (settled pose,
// head, arms, named actions) is its whole box, stored at the box's corner.
// The toolkit character stands left of the satchel that the toolkit
// hotspot (48, 436)-(97, 479) covers, the radio character left of the
// radio under the radio hotspot (598, 386)-(631, 438), the Gizmark
// character in the top right corner.
struct CharBox {
    int32_t x, y, w, h;
};
inline constexpr CharBox kToolkitBox{0, 370, 100, 110}, kRadioBox{548, 370, 92, 110}, kGizmarkBox{584, 2, 52, 64};

enum class Who { toolkit, radio, gizmark };

inline const CharBox& boxOf(Who who) {
    return who == Who::toolkit ? kToolkitBox : who == Who::radio ? kRadioBox : kGizmarkBox;
}

// What of a figure to draw: the parts, the mouth (0 to 5, -1 the still
// face), the arms (0 down, 1 raised), a lift and the prop's glow.
struct Pose {
    bool head = true, body = true, arms = true;
    int mouth = -1, arm = 0, lift = 0, glow = 0;
};

inline void drawPerson(Canvas& c, Who who, const Pose& p) {
    const int32_t cx = 24, up = p.lift;
    const uint8_t shirt = who == Who::toolkit ? kToolkitShirt : kRadioShirt;
    const uint8_t trim = who == Who::toolkit ? kToolkitTrim : kRadioTrim;
    if (p.body) {
        // The prop: the satchel at the toolkit hotspot, the radio on its stool.
        if (who == Who::toolkit) {
            if (p.glow) c.rect(48, 64, 98, 110, kGlow);
            c.rect(52, 72, 94, 106, kSatchel);
            c.rect(56, 68, 90, 80, kSatchelLid);
            c.rect(68, 78, 78, 86, p.glow ? kWhite : kBee);
        } else {
            c.rect(58, 66, 80, 108, kWoodDark);
            c.rect(50, 16, 84, 68, kRadioCase);
            c.rect(54, 22, 80, 36, p.glow ? kGlow : kRadioDial);
            c.ellipse(67, 52, 9, 9, p.glow ? kWhite : kInk);
            c.rect(76, 2, 78, 16, kInk);
        }
        c.rect(cx - 10, 80 - up, cx - 2, 104, trim);
        c.rect(cx + 2, 80 - up, cx + 10, 104, trim);
        c.rect(cx - 13, 102, cx - 1, 108, kShoe);
        c.rect(cx + 1, 102, cx + 13, 108, kShoe);
        c.rect(cx - 13, 36 - up, cx + 13, 82 - up, shirt);
        c.rect(cx - 13, 36 - up, cx - 10, 82 - up, trim);
    }
    if (p.head) {
        const int32_t hy = 20 - up;
        c.ellipse(cx, hy, 14, 15, kSkin);
        c.ellipse(cx, hy - 10, 14, 6, kHair);
        c.ellipse(cx - 14, hy + 1, 2, 4, kSkinDark);
        c.ellipse(cx + 14, hy + 1, 2, 4, kSkinDark);
        c.rect(cx - 7, hy - 2, cx - 3, hy + 2, kInk);
        c.rect(cx + 3, hy - 2, cx + 7, hy + 2, kInk);
        const int32_t my = hy + 8;
        if (p.mouth < 0) c.rect(cx - 4, my, cx + 5, my + 1, kMouth);
        else c.ellipse(cx, my + 1, 3 + p.mouth / 2.0, 0.6 + 0.9 * p.mouth, kMouth);
    }
    if (p.arms) {
        const int32_t sy = 40 - up;
        // Left arm down; the right arm down or raised towards the prop.
        c.rect(cx - 19, sy, cx - 13, sy + 34, shirt);
        c.ellipse(cx - 16, sy + 37, 4, 4, kSkin);
        if (p.arm == 0) {
            c.rect(cx + 13, sy, cx + 19, sy + 34, shirt);
            c.ellipse(cx + 16, sy + 37, 4, 4, kSkin);
        } else {
            c.rect(cx + 13, sy - 18, cx + 19, sy + 4, shirt);
            c.ellipse(cx + 16, sy - 21, 4, 4, kSkin);
        }
    }
}

// The Gizmark character: a round furry creature with antennae.
inline void drawCreature(Canvas& c, const Pose& p) {
    const int32_t up = p.lift;
    if (p.body) {
        c.ellipse(26, 40 - up, 22, 20, kGizmarkDark);
        c.ellipse(26, 39 - up, 20, 18, kGizmarkFur);
        c.rect(14, 56, 22, 63, kShoe);
        c.rect(30, 56, 38, 63, kShoe);
        c.rect(15, 6 - up, 17, 22 - up, kInk);
        c.rect(35, 6 - up, 37, 22 - up, kInk);
        c.ellipse(16, 5 - up, 3, 3, p.glow ? kGlow : kBee);
        c.ellipse(36, 5 - up, 3, 3, p.glow ? kGlow : kBee);
    }
    if (p.head) {
        c.ellipse(18, 33 - up, 6, 7, kWhite);
        c.ellipse(34, 33 - up, 6, 7, kWhite);
        c.ellipse(19, 35 - up, 3, 3, kInk);
        c.ellipse(33, 35 - up, 3, 3, kInk);
        if (p.mouth < 0) c.rect(20, 47 - up, 33, 49 - up, kMouth);
        else c.ellipse(26, 48 - up, 5 + p.mouth / 2.0, 1 + p.mouth, kMouth);
    }
}

inline Bytes figureCel(Who who, const Pose& p) {
    const CharBox& b = boxOf(who);
    Canvas c(b.w, b.h);
    if (who == Who::gizmark) drawCreature(c, p);
    else drawPerson(c, who, p);
    return c.cel();
}

inline fixgen::AseqEntry still(int16_t cel) { return picAt(cel); }

// The settled pose: breathing, a pause at the end of each breath.
inline Bytes settledArt(Who who) {
    Pose in;
    in.lift = 1;
    const CharBox& b = boxOf(who);
    return animation({figureCel(who, Pose{}), figureCel(who, in)},
                     {still(0), still(0), still(1), still(1), still(0), kPause, kLoopEntry}, 4, b.x, b.y);
}

// The head: entry 0 the still face, entry k + 1 mouth k; each picture is the
// figure without its arms (a speech shows head and arms in place of the
// settled pose, so the two together are the whole figure).
inline Bytes headArt(Who who) {
    std::vector<Bytes> cels;
    std::vector<AseqEntry> e{still(0)};
    for (int k = 0; k < 6; ++k) {
        Pose p;
        p.arms = who == Who::gizmark;
        p.mouth = k;
        e.push_back(still(int16_t(cels.size())));
        cels.push_back(figureCel(who, p));
    }
    const CharBox& b = boxOf(who);
    return animation(cels, e, 9, b.x, b.y);
}

// The arms: entries 0 and 1 down, entry 2 raised.
inline Bytes armsArt(Who who) {
    Pose down, up;
    down.head = down.body = up.head = up.body = false;
    up.arm = 1;
    const CharBox& b = boxOf(who);
    return animation({figureCel(who, down), figureCel(who, up)}, {still(0), still(0), still(1)}, 9, b.x, b.y);
}

// A named action played once: the figure at each offset in turn, a pause
// before the last; lifts and glows by step.
inline Bytes actionArt(Who who, const std::vector<std::array<int16_t, 2>>& offsets, int lift = 0, bool glow = false,
                       int8_t rate = 10) {
    std::vector<Bytes> cels;
    Pose rest, high;
    high.lift = lift;
    high.arm = 1;
    high.glow = glow ? 1 : 0;
    cels.push_back(figureCel(who, rest));
    cels.push_back(figureCel(who, high));
    std::vector<AseqEntry> e;
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (i + 1 == offsets.size()) e.push_back(kPause);
        e.push_back(picAt(int16_t(i + 1 == offsets.size() ? 0 : i % 2), offsets[i][0], offsets[i][1]));
    }
    const CharBox& b = boxOf(who);
    return animation(cels, e, rate, b.x, b.y);
}

// In place: a hop, a wave, the prop's light.
inline Bytes fidgetArt(Who who, int kind) {
    if (kind == 0) return actionArt(who, {{0, 0}, {0, -4}, {0, -8}, {0, -4}, {0, 0}, {0, 0}}, 2);
    return actionArt(who, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, 0);
}
inline Bytes lightArt(Who who) { return actionArt(who, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, 0, true, 6); }

// Walking off downwards, out of the window.
inline Bytes walkOffArt(Who who) {
    std::vector<std::array<int16_t, 2>> o;
    for (int k = 0; k <= 8; ++k) o.push_back({0, int16_t(16 * k)});
    o.push_back({0, int16_t(boxOf(who).h + 480)});
    return actionArt(who, o, 2);
}

// Coming back from above to the box, in 24 pictures: the scene starts the
// radio character's return at the toolkit character's picture 3 and the
// Gizmark character's at picture 17.
inline Bytes returnArt(Who who) {
    std::vector<std::array<int16_t, 2>> o;
    for (int k = 22; k >= 0; --k) o.push_back({0, int16_t(-6 * k)});
    o.push_back({0, 0});
    return actionArt(who, o, 2);
}

// Climbing the lowered stairs, up out of the window.
inline Bytes climbArt(Who who) {
    const CharBox& b = boxOf(who);
    const int32_t toX = kStairsX - b.x, toY = -b.y - b.h;
    std::vector<std::array<int16_t, 2>> o;
    for (int k = 0; k <= 10; ++k) o.push_back({int16_t(toX * k / 10), int16_t(toY * k / 10)});
    o.push_back({int16_t(toX), int16_t(toY - 40)});
    return actionArt(who, o, 2);
}

// The ambients: clouds drifting in the sky, a butterfly over the grass on
// the left.
inline Bytes cloudsArt() {
    std::vector<Bytes> cels;
    std::vector<AseqEntry> e;
    for (int k = 0; k < 4; ++k) {
        Canvas c(150, 30);
        c.ellipse(30 + 6 * k, 16, 18, 9, kWhite);
        c.ellipse(50 + 6 * k, 12, 22, 11, kWhite);
        c.ellipse(72 + 6 * k, 17, 16, 8, kWhite);
        e.push_back(picAt(int16_t(k)));
        cels.push_back(c.cel());
    }
    e.push_back(kLoopEntry);
    return animation(cels, e, 2, 20, 6);
}

inline Bytes butterflyArt() {
    std::vector<Bytes> cels;
    for (int wing = 0; wing < 2; ++wing) {
        Canvas c(14, 10);
        c.rect(6, 2, 8, 9, kInk);
        c.ellipse(3.5, 4, 3.5, 3 - 1.5 * wing, kMouth);
        c.ellipse(10.5, 4, 3.5, 3 - 1.5 * wing, kMouth);
        cels.push_back(c.cel());
    }
    return animation(cels, {picAt(0), picAt(1, 3, -2), picAt(0, 6, -1), picAt(1, 3, 1), kLoopEntry}, 5, 16, 330);
}

// The practice-map button at the place the scene gives it (10, 10): a
// board labelled "MAPA", lit when pressed.
inline Bytes practiceButtonArt() {
    std::vector<Bytes> cels;
    for (uint8_t fill : {kButton, kWood}) {
        std::vector<uint8_t> px(size_t(56 * 30), kInk);
        for (int32_t y = 2; y < 28; ++y)
            for (int32_t x = 2; x < 54; ++x) px[size_t(y * 56 + x)] = fill;
        drawLabel(px, 56, 30, "MAPA", 28, 15, kLabel, 13);
        cels.push_back(celOfPixels(px, 56, 30));
    }
    return animation(cels, {picAt(0), kPause, picAt(1), kPause}, 10);
}

// Dust along the waiting row as the beetles land (drawn in 104 and 111,
// recoloured by area), placed by the scene at the spit's x.
inline constexpr int32_t kSpitDustY = 440;
inline Bytes spitDustArt() {
    std::vector<Bytes> cels;
    std::vector<AseqEntry> e;
    for (int k = 0; k < 6; ++k) {
        Canvas c(400, 30);
        for (int i = 0; i < 5; ++i) {
            c.ellipse(71 + 63 * i - 4 * k, 18, 6 + 2 * k, 4 + k / 2.0, 104);
            c.ellipse(71 + 63 * i + 4 * k, 20, 4 + k, 3, 111);
        }
        e.push_back(picAt(int16_t(k)));
        cels.push_back(c.cel());
    }
    e.push_back(kPause);
    e.push_back(picAt(int16_t(5)));
    return animation(cels, e, 10, 0, kSpitDustY);
}

// Sparkles over the lowered stairs when the area is won.
inline Bytes winSparklesArt() {
    std::vector<Bytes> cels;
    std::vector<AseqEntry> e;
    for (int k = 0; k < 6; ++k) {
        Canvas c(120, 110);
        for (int i = 0; i < 8; ++i) {
            const double a = 6.2832 * i / 8 + 0.4 * k;
            const double r = 12 + 7 * k;
            c.ellipse(60 + r * std::cos(a), 55 + r * std::sin(a), 3, 3, kSpark);
        }
        e.push_back(picAt(int16_t(k)));
        cels.push_back(c.cel());
    }
    e.push_back(kPause);
    e.push_back(picAt(int16_t(5)));
    return animation(cels, e, 8, kStairsX + kStairsW / 2 - 60, 10);
}

// Every speech of the scene: two or three short syllables, under a second.
inline std::vector<fixgen::GroupResource> speechResources() {
    std::vector<fixgen::GroupResource> r;
    for (int id = kFirstSpeech; id <= kLastSpeech; ++id)
        for (fixgen::GroupResource& line : talk::lineResources(int16_t(id), talk::shortLine(id))) r.push_back(std::move(line));
    return r;
}

// The groups the scene loads around its sequences (the spit of c beetles
// 13440 + c, the return 13450, the climb 13460, the walk-off 13470), each
// holding one short sound.
inline constexpr uint32_t kSceneGroups[] = {13441, 13442, 13443, 13444, 13445, 13450, 13460, 13470};

inline std::vector<fixgen::GroupResource> characterResources() {
    std::vector<fixgen::GroupResource> r;
    auto add = [&](int id, Bytes b) { r.push_back({"ASEQ", uint32_t(id), std::move(b)}); };
    const Who people[3] = {Who::toolkit, Who::radio, Who::gizmark};
    const int16_t bodies[3] = {kToolkitChar, kRadioChar, kGizmarkChar}, heads[3] = {kToolkitHead, kRadioHead, kGizmarkHead};
    for (int i = 0; i < 3; ++i) {
        add(bodies[i], settledArt(people[i]));
        add(heads[i], headArt(people[i]));
        add(13430 + i, walkOffArt(people[i]));
        add(13479 + i, returnArt(people[i]));
        add(13482 + i, climbArt(people[i]));
    }
    add(kToolkitArms, armsArt(Who::toolkit));
    add(kRadioArms, armsArt(Who::radio));
    // Fidgets: toolkit 13436, 13437, 13793; radio 13438, 13439, 13794; Gizmark 13440.
    add(13436, fidgetArt(Who::toolkit, 0));
    add(13437, fidgetArt(Who::toolkit, 1));
    add(13793, fidgetArt(Who::toolkit, 0));
    add(13438, fidgetArt(Who::radio, 0));
    add(13439, fidgetArt(Who::radio, 1));
    add(13794, fidgetArt(Who::radio, 0));
    add(13440, fidgetArt(Who::gizmark, 0));
    add(kGizmarkAction, lightArt(Who::gizmark));
    add(kRadioAction, lightArt(Who::radio));
    add(kToolkitLight, lightArt(Who::toolkit));
    add(kAmbientClouds, cloudsArt());
    add(kAmbientButterfly, butterflyArt());
    add(kPracticeButton, practiceButtonArt());
    add(kSpitDust, spitDustArt());
    add(kWinSparkles, winSparklesArt());
    r.push_back({"WAVE", 13451, tune({{700, 80}, {900, 120}})});
    for (size_t k = 0; k < sizeof kSceneGroups / sizeof kSceneGroups[0]; ++k) {
        const std::vector<fixgen::GroupResource> inside{{"WAVE", uint32_t(13900 + k), tune({{400 + 20 * int(k), 50}})}};
        r.push_back({"RGrp", kSceneGroups[k], fixgen::groupImage(inside)});
    }
    return r;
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
        // In area 1, the first a child plays, every beetle has the path's colour.
        colour[k] = (visit + 2 * (area == 0 ? 0 : k) + area) % 5;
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

inline std::vector<fixgen::GroupResource> makeCommonResources() {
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
    for (fixgen::GroupResource& g : characterResources()) r.push_back(std::move(g));
    for (fixgen::GroupResource& g : speechResources()) r.push_back(std::move(g));
    for (int a = 0; a < 5; ++a)
        for (int l = 1; l <= 4; ++l)
            for (int v = 1; v <= 5; ++v) {
                const std::string text = dataSetText(a, l, v);
                r.push_back({"M2DS", uint32_t((a + 1) * 100 + l * 10 + v), Bytes(text.begin(), text.end())});
            }
    return r;
}

// Made once per program (the voices take a while to synthesise).
inline const std::vector<fixgen::GroupResource>& commonResources() {
    static const std::vector<fixgen::GroupResource> made = makeCommonResources();
    return made;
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
