// The number-equation pieces of the sample disc, all drawn and sounded here.
//
//   TVR1-<s>P.grp   stage s (1 to 5): group 9100 + s holding the stage's
//                   table art (209 x 209 at (100, 90), cells of 20 from
//                   (105, 95)), branch (eleven pictures, 10 berries to none),
//                   hit and other-operation landings, turned tile, turning
//                   tile, bridge (rising, a pause, the standing bridge as
//                   last cel), bridge sound and flying berry, by the ids
//                   the scene uses for that stage
//   TVR1.grp        top level: the "M1DS" data sets 111 to 545 (stage x 100
//                   + level x 10 + variant), the miss landing 9131, the
//                   equation's transition 9133 (a special entry, then a
//                   loop), the stone guy 9214 with head 9215 and overlays
//                   9216, 9217, 9226, 9227, their sounds (9128 turn, 9132
//                   transition, 9139 and 9140 eyes), and scene 9990 of the
//                   demo script "Equacao.mps" (palette and background)
//                   and the eyes 9991 that lead there from scene 403
//
// Landings, turning tiles and bridges end on a pause entry before their last
// picture, so an animation action completes there and the last cel is the
// picture that stays.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "disc_hub_life.h"
#include "disc_talk.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/wave_writer.h"
#include "framework/media/qxcanvas.h"

namespace sampledisc::equations {

using Bytes = std::vector<uint8_t>;
using fixgen::AseqEntry;

inline constexpr int16_t kDemoScene = 9990;
inline constexpr int16_t kSignpost = 9991;  // in the colours of scene 403
inline constexpr int16_t kMissLanding = 9131;
inline constexpr int16_t kTransition = 9133;
inline constexpr int16_t kStoneGuy = 9214;
inline constexpr int16_t kStoneHead = 9215;
inline constexpr int16_t kEyesClosed = 9216;
inline constexpr int16_t kEyesOpen = 9217;
inline constexpr int16_t kMouthOpen = 9226;
inline constexpr int16_t kMouthClosed = 9227;
inline constexpr int16_t kTurnSound = 9128;
inline constexpr int16_t kTransitionSound = 9132;
inline constexpr int16_t kEyesOpenSound = 9139;
inline constexpr int16_t kEyesCloseSound = 9140;

// Per-stage ids, stage 1 to 5.
struct StageArt {
    int16_t table, branch, hitLanding, otherLanding, turnedTile, bridge, bridgeSound, berry, turningTile;
};
inline constexpr StageArt kStages[5] = {
    {9105, 9173, 9126, 9183, 9189, 9136, 9135, 9129, 9178},
    {9103, 9172, 9128, 9130, 9188, 9135, 9134, 9112, 9177},
    {9104, 9174, 9132, 9184, 9190, 9137, 9136, 9113, 9179},
    {9102, 9175, 9181, 9185, 9191, 9138, 9137, 9111, 9180},
    {9106, 9176, 9182, 9186, 9192, 9139, 9138, 9204, 9144},
};

// The table and the stone guy stand where the scene expects them; the
// bridge crosses the river along the top, and the far bank above it is the
// scene's way forward.
inline constexpr int32_t kTableX = 100, kTableY = 90, kTableSide = 209;
inline constexpr int32_t kGuyX = 400, kGuyY = 170, kGuyW = 170, kGuyH = 220;
inline constexpr int32_t kBridgeX = 330, kBridgeY = 40, kBridgeW = 300, kBridgeH = 40;

// Palette slots; index 0 is the ink of the table's numbers.
inline constexpr uint8_t kInk = 0, kClear = 255, kStone = 120, kStoneDark = 121, kStoneLight = 122,
                         kTile = 123, kTileEdge = 124, kBerry = 125, kBerryLight = 126, kLeaf = 127,
                         kWood = 128, kWoodDark = 129, kScorch = 130, kSpark = 131, kYellow = 132, kWater = 133,
                         kSky = 134, kGrass = 135, kEyeWhite = 136, kMoss = 137;
// A tint of the table and tiles for each stage.
inline constexpr uint8_t kStageTint[5] = {140, 141, 142, 143, 144};

inline std::vector<std::array<uint16_t, 3>> palette() {
    std::vector<std::array<uint16_t, 3>> p(256, {0, 0, 0});
    auto c = [](int v) { return static_cast<uint16_t>(v << 8); };
    const int colours[][4] = {
        {kInk, 20, 15, 10},         {kStone, 140, 135, 125},    {kStoneDark, 90, 85, 80},  {kStoneLight, 190, 185, 175},
        {kTile, 235, 215, 170},     {kTileEdge, 150, 110, 60},  {kBerry, 120, 30, 110},    {kBerryLight, 190, 80, 170},
        {kLeaf, 60, 140, 50},       {kWood, 150, 100, 50},      {kWoodDark, 100, 60, 30},  {kScorch, 50, 40, 35},
        {kSpark, 250, 250, 200},    {kYellow, 250, 250, 0},     {kWater, 40, 90, 170},     {kSky, 120, 170, 220},
        {kGrass, 80, 150, 60},      {kEyeWhite, 245, 245, 240}, {kMoss, 100, 130, 70},     {140, 170, 160, 140},
        {141, 150, 165, 170},       {142, 175, 150, 150},       {143, 160, 170, 140},      {144, 165, 155, 175},
        {kClear, 255, 0, 255},
        // The radio help's speakers and radio (slots 20 to 29, disc_help.h).
        {20, 50, 50, 60},           {22, 210, 130, 70},         {24, 100, 100, 120},       {26, 90, 150, 210},
        {28, 245, 205, 170},        {29, 225, 170, 140},
    };
    for (const auto& k : colours) p[size_t(k[0])] = {c(k[1]), c(k[2]), c(k[3])};
    return p;
}

// ---- drawing ---------------------------------------------------------------------

// A w x h canvas cleared to the transparent index.
struct Picture {
    QXMemCanvas canvas;
    Picture(int32_t w, int32_t h) : canvas(w, h, 8) {
        for (int32_t y = 0; y < h; ++y)
            std::fill(row(y), row(y) + w, kClear);
    }
    uint8_t* row(int32_t y) { return canvas.pixels + size_t(y) * size_t(canvas.rowBytes); }
    void dot(int32_t x, int32_t y, uint8_t v) {
        if (x >= 0 && y >= 0 && x < canvas.width() && y < canvas.height()) row(y)[x] = v;
    }
    void rect(int32_t l, int32_t t, int32_t r, int32_t b, uint8_t v) {
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x) dot(x, y, v);
    }
    void disc(int32_t cx, int32_t cy, int32_t r, uint8_t v) {
        for (int32_t y = cy - r; y <= cy + r; ++y)
            for (int32_t x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) dot(x, y, v);
    }
    Bytes cel() { return fixgen::celFromCanvas(&canvas, kClear); }
};

inline fixgen::AseqEntry picture(int16_t cel) { return {0, 0, cel, 0}; }
inline constexpr fixgen::AseqEntry kPause{0, 0, -4, 0};
inline constexpr fixgen::AseqEntry kLoop{0, 0, -2, 0};
inline constexpr fixgen::AseqEntry kEnd{0, 0, -1, 0};
inline constexpr fixgen::AseqEntry kSpecial{0, 0, -500, 0};

// One sequence of the entries (the end entry added), optionally at a stored
// position.
inline Bytes animation(std::vector<Bytes> cels, std::vector<AseqEntry> entries, int8_t rate, int32_t x = -1,
                       int32_t y = -1) {
    fixgen::AseqSpec layout;
    layout.frameRate = rate;
    layout.cels = std::move(cels);
    fixgen::AseqSequence s;
    s.entries = std::move(entries);
    s.entries.push_back(kEnd);
    if (x >= 0) s.registration = fixgen::regRecord(x, y, 0);
    layout.sequences.push_back(s);
    return fixgen::aseq(layout);
}

// Pictures 0..n-2, a pause, then the last picture: the shape of every
// animation an animation action plays once.
inline std::vector<AseqEntry> playedOnce(int n) {
    std::vector<AseqEntry> e;
    for (int16_t i = 0; i + 1 < n; ++i) e.push_back(picture(i));
    e.push_back(kPause);
    e.push_back(picture(int16_t(n - 1)));
    return e;
}

// ---- the stage art ---------------------------------------------------------------

inline Bytes tableCel(int stage) {
    Picture p(kTableSide, kTableSide);
    p.rect(0, 0, kTableSide, kTableSide, kStoneDark);
    p.rect(2, 2, kTableSide - 2, kTableSide - 2, kStageTint[stage - 1]);
    for (int k = 0; k <= 10; ++k) {
        p.rect(4 + 20 * k, 4, 5 + 20 * k, 205, kStone);
        p.rect(4, 4 + 20 * k, 205, 5 + 20 * k, kStone);
    }
    return p.cel();
}

inline Bytes tableArt(int stage) { return animation({tableCel(stage)}, {picture(0)}, 10, kTableX, kTableY); }

inline Bytes tileCel(int stage, int32_t width) {
    Picture p(20, 20);
    const int32_t l = 10 - width / 2;
    p.rect(l, 1, l + width, 19, kTileEdge);
    p.rect(l + 1, 2, l + width - 1, 18, width >= 18 ? kTile : kStageTint[stage - 1]);
    return p.cel();
}

inline Bytes turnedTileArt(int stage) { return animation({tileCel(stage, 18)}, {picture(0)}, 10); }

inline Bytes turningTileArt(int stage) {
    std::vector<Bytes> cels;
    for (int32_t w : {16, 10, 4, 10, 18}) cels.push_back(tileCel(stage, w));
    return animation(cels, playedOnce(5), 15);
}

// A splash of berry juice (hit) or a spark (other operation) growing.
inline Bytes landingArt(bool hit) {
    std::vector<Bytes> cels;
    for (int r = 3; r <= 12; r += 3) {
        Picture p(28, 28);
        if (hit) {
            p.disc(14, 14, r, kBerry);
            p.disc(14 - r / 3, 14 - r / 3, r / 3, kBerryLight);
        } else {
            for (int k = -r; k <= r; ++k) {
                p.dot(14 + k, 14, kSpark);
                p.dot(14, 14 + k, kSpark);
                p.dot(14 + k / 2, 14 + k / 2, kYellow);
                p.dot(14 - k / 2, 14 + k / 2, kYellow);
            }
        }
        cels.push_back(p.cel());
    }
    return animation(cels, playedOnce(4), 12);
}

// A miss: the berry bursts and leaves a scorch (its last cel marks burned
// numbers).
inline Bytes missCel(int r) {
    Picture p(20, 20);
    p.disc(10, 10, r, r == 6 ? kScorch : kBerry);
    return p.cel();
}
inline Bytes scorchCel() { return missCel(6); }
inline Bytes missLandingArt() { return animation({missCel(4), missCel(8), scorchCel()}, playedOnce(3), 10); }

inline Bytes berryArt() {
    std::vector<Bytes> cels;
    for (int k = 0; k < 4; ++k) {
        Picture p(12, 12);
        p.disc(6, 6, 5, kBerry);
        p.dot(3 + k * 2, 3, kBerryLight);
        p.dot(4 + k * 2, 4, kBerryLight);
        cels.push_back(p.cel());
    }
    return animation(cels, {picture(0), picture(1), picture(2), picture(3)}, 12);
}

// The branch with 10 berries (picture 1) down to none (picture 11).
inline Bytes branchArt() {
    std::vector<Bytes> cels;
    std::vector<AseqEntry> entries;
    for (int left = 10; left >= 0; --left) {
        Picture p(120, 40);
        p.rect(0, 18, 120, 23, kWood);
        for (int k = 0; k < 5; ++k) p.disc(12 + 24 * k, 14, 5, kLeaf);
        for (int k = 0; k < left; ++k) p.disc(8 + 11 * k, 30, 4, kBerry);
        entries.push_back(picture(int16_t(cels.size())));
        cels.push_back(p.cel());
    }
    return animation(cels, entries, 10, 20, 300);
}

inline Bytes bridgeCel(int planks) {
    Picture p(kBridgeW, kBridgeH);
    for (int k = 0; k < planks; ++k) {
        p.rect(20 * k, 10, 20 * k + 18, 30, kWood);
        p.rect(20 * k, 28, 20 * k + 18, 30, kWoodDark);
    }
    if (planks == 15) p.rect(0, 6, kBridgeW, 9, kWoodDark);  // the rail of the standing bridge
    return p.cel();
}
// The last cel, at (kBridgeX, kBridgeY): the standing bridge.
inline Bytes standingBridgeCel() { return bridgeCel(15); }

inline Bytes bridgeArt() {
    std::vector<Bytes> cels;
    for (int planks = 3; planks <= 15; planks += 3) cels.push_back(bridgeCel(planks));
    return animation(cels, playedOnce(5), 8, kBridgeX, kBridgeY);
}

// ---- shared art ------------------------------------------------------------------

// The scene writes the equation on the guy's forehead, (24, 17) to (140, 35)
// of his picture, and the operators on the slab below, (39, 110) to (120,
// 128): both bands stay clear, the eyes and the mouth sit between them.
inline constexpr int32_t kEquationBandTop = 13, kEquationBandBottom = 39;
inline constexpr int32_t kEyesX = kGuyX + 45, kEyesY = kGuyY + 42, kMouthX = kGuyX + 65, kMouthY = kGuyY + 76;

inline Bytes stoneGuyArt() {
    Picture p(kGuyW, kGuyH);
    p.disc(85, 62, 60, kStone);
    p.rect(8, 92, 162, kGuyH, kStone);
    p.rect(8, 92, 13, kGuyH, kStoneDark);
    p.rect(157, 92, 162, kGuyH, kStoneDark);
    p.rect(20, kEquationBandTop, 146, kEquationBandBottom, kStoneDark);  // the forehead the equation is written on
    p.rect(14, 98, 156, 142, kStoneDark);  // the slab the operators stand on
    p.disc(30, 70, 7, kMoss);
    p.disc(140, 190, 9, kMoss);
    return animation({p.cel()}, {picture(0), kLoop}, 4, kGuyX, kGuyY);
}

// The head used while speaking: the mouth region, closed then open wider.
inline Bytes stoneHeadArt() {
    std::vector<Bytes> cels;
    for (int open : {1, 1, 3, 6, 9, 5, 2}) {
        Picture p(50, 20);
        p.rect(0, 0, 50, 20, kStone);
        p.rect(5, 10 - open / 2, 45, 10 + (open + 1) / 2, kInk);
        cels.push_back(p.cel());
    }
    std::vector<AseqEntry> e;
    for (int16_t i = 0; i < 7; ++i) e.push_back(picture(i));
    return animation(cels, e, 10, kMouthX - 5, kMouthY - 2);
}

// Eyes: lids from closed (0) to open (4) or back; a run ends on its loop.
inline Bytes eyesArt(bool opening) {
    std::vector<Bytes> cels;
    for (int k = 0; k < 5; ++k) {
        const int open = opening ? k : 4 - k;
        Picture p(80, 24);
        for (int32_t cx : {16, 64}) {
            p.disc(cx, 12, 10, kStoneDark);
            if (open > 0) {
                p.rect(cx - 9, 12 - open * 2, cx + 10, 12 + open * 2, kEyeWhite);
                p.disc(cx, 12, std::min(4, open + 1), kInk);
            } else {
                p.rect(cx - 9, 11, cx + 10, 13, kInk);
            }
        }
        cels.push_back(p.cel());
    }
    return animation(cels, {picture(0), picture(1), picture(2), picture(3), picture(4), kLoop}, 10, kEyesX, kEyesY);
}

inline Bytes mouthArt(bool closing) {
    std::vector<Bytes> cels;
    for (int k = 0; k < 4; ++k) {
        const int open = closing ? 8 - 2 * k : 2 + 2 * k;
        Picture p(40, 16);
        p.rect(0, 8 - open / 2, 40, 8 + open / 2, kInk);
        cels.push_back(p.cel());
    }
    return animation(cels, {picture(0), picture(1), picture(2), picture(3), kLoop}, 10, kMouthX, kMouthY);
}

// Sparkles over the equation: the new equation comes in at the special
// entry, the loop ends the transition.
inline Bytes transitionArt() {
    std::vector<Bytes> cels;
    for (int k = 0; k < 5; ++k) {
        Picture p(180, 50);
        for (int s = 0; s < 9; ++s) {
            const int32_t x = (s * 41 + k * 17) % 170 + 5, y = (s * 23 + k * 11) % 40 + 5;
            p.disc(x, y, 1 + (k + s) % 3, s % 2 ? kSpark : kYellow);
        }
        cels.push_back(p.cel());
    }
    return animation(cels, {picture(0), picture(1), picture(2), kSpecial, picture(3), picture(4), kLoop}, 12,
                     kGuyX - 5, kGuyY + 95);
}

// The way to the demo from scene 403: a pair of eyes peering out of the
// grass, in that scene's colours.
inline Bytes signpostArt() {
    Picture p(48, 26);
    for (int32_t cx : {12, 36}) {
        p.disc(cx, 13, 11, talk::kShoe);
        p.disc(cx, 13, 9, talk::kWhite);
        p.disc(cx + 2, 14, 4, talk::kEye);
    }
    // A loop keeps it on screen once a script plays it.
    return animation({p.cel()}, {picture(0), kLoop}, 10);
}

// The demo scene: sky, a river bank and grass.
inline Bytes demoBackground() {
    QXMemCanvas canvas(640, 480, 8);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            uint8_t v = y < 260 ? kSky : y < 300 + int32_t(8 * std::sin(x / 60.0)) ? kGrass : kWater;
            if (v == kWater && (x * 3 + y * 7) % 97 == 0) v = kSky;
            canvas.pixels[size_t(y) * size_t(canvas.rowBytes) + size_t(x)] = v;
        }
    fixgen::AseqSpec layout;
    layout.sequences.push_back(fixgen::pictureSequence(1));
    layout.cels.push_back(fixgen::celFromCanvas(&canvas, kClear));
    return fixgen::aseq(layout);
}

// ---- data sets -------------------------------------------------------------------

inline const char* const kWords[] = {"GATO",  "CASA",   "BOLA",   "FLOR",   "PATO",   "LIVRO",  "PEIXE",
                                     "AMIGO", "SAPO",   "FOCA",   "NINHO",  "PONTE",  "PEDRA",  "FOLHA",
                                     "BARCO", "CAVALO", "JANELA", "ESCOLA", "SAPATO", "CADERNO", "ABACAXI"};

// Which operator the data-set reader derives for (a, b, c).
inline char derivedOperator(int32_t a, int32_t b, int32_t c) {
    if (a + b == c) return '+';
    if (a - b == c) return '-';
    if (a * b == c) return '*';
    if (c * b == a) return '/';
    return ' ';
}

struct Problem {
    int32_t a, b, c;
};

// The data set of stage, level and variant: a letter code spelling a short
// word (its numbers the revealed numbers and the answers), one or two
// revealed numbers, three to six problems of the level's operators (1 and
// 2: + and -, 3: also x, 4: also /), symbols "+-x/".
inline std::string dataSetText(int stage, int level, int variant) {
    uint32_t seed = uint32_t(stage * 100 + level * 10 + variant) * 2654435761u;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const int32_t base = (stage - 1) * 100 + 1;
    // Every letter of the word codes a number: one or two revealed, the
    // rest (three to six) the answers.
    const std::string word = kWords[next(sizeof kWords / sizeof kWords[0])];
    const int revealedCount = word.size() >= 5 && word.size() <= 7 ? 1 + int(next(2)) : 1;
    const int problemCount = std::min(6, int(word.size()) - revealedCount);
    std::vector<int32_t> used;
    // A number of the stage's hundred not used yet; never a whole hundred,
    // whose table base would differ from the hundred it folds into.
    auto freeNumber = [&](auto accept) {
        for (;;) {
            const int32_t n = base + int32_t(next(100));
            if (n % 100 != 0 && std::find(used.begin(), used.end(), n) == used.end() && accept(n)) {
                used.push_back(n);
                return n;
            }
        }
    };
    const char ops[] = {'+', '-', '*', '/'};
    const int opCount = level <= 2 ? 2 : level;
    std::vector<Problem> problems;
    while (int(problems.size()) < problemCount) {
        const char op = ops[next(uint32_t(opCount))];
        Problem p{};
        if (op == '+') {
            p.c = freeNumber([](int32_t n) { return n >= 2; });
            p.a = 1 + int32_t(next(uint32_t(p.c - 1)));
            p.b = p.c - p.a;
        } else if (op == '-') {
            p.c = freeNumber([](int32_t) { return true; });
            p.b = 1 + int32_t(next(40));
            p.a = p.c + p.b;
        } else if (op == '*') {
            p.b = 2 + int32_t(next(8));
            const int32_t b = p.b;
            p.c = freeNumber([b](int32_t n) { return n % b == 0 && n / b != 2; });
            p.a = p.c / p.b;
        } else {
            p.b = 2 + int32_t(next(8));
            p.c = freeNumber([](int32_t) { return true; });
            p.a = p.c * p.b;
        }
        if (derivedOperator(p.a, p.b, p.c) != op) {
            used.pop_back();
            continue;
        }
        problems.push_back(p);
    }
    std::vector<int32_t> revealed;
    for (int k = 0; k < revealedCount; ++k) revealed.push_back(freeNumber([](int32_t) { return true; }));

    std::string t = "; stage " + std::to_string(stage) + ", level " + std::to_string(level) + ", variant " +
                    std::to_string(variant) + ": " + word + "\r\n";
    // The letters in the word's order: the revealed numbers first, then the
    // answers, so the first entry names the table's hundred.
    size_t letter = 0;
    auto codeLine = [&](int32_t n) {
        const char c = char(word[letter++] - 'A' + 'a');
        t += (letter % 2 ? std::to_string(n) + " " + c : std::string(1, c) + " " + std::to_string(n)) + "\r\n";
    };
    for (int32_t n : revealed) codeLine(n);
    for (const Problem& p : problems) codeLine(p.c);
    t += ".\r\n";
    for (int32_t n : revealed) t += std::to_string(n) + "\r\n";
    t += ".\r\n";
    for (const Problem& p : problems)
        t += std::to_string(p.a) + " " + std::to_string(p.b) + " " + std::to_string(p.c) + "\r\n";
    t += ".\r\n+-x/\r\n.\r\n";
    return t;
}

// ---- the files -------------------------------------------------------------------

inline Bytes toneWave(double hz, int32_t ms) { return fixgen::riffWave(toneSamples(hz, ms), 11025); }

// `extra` joins the stage group (the scene's art, disc_equation_scene.h).
inline Bytes stageGroupFile(int stage, const std::vector<fixgen::GroupResource>& extra = {}) {
    const StageArt& s = kStages[stage - 1];
    std::vector<fixgen::GroupResource> art = {
        {"ASEQ", uint32_t(s.table), tableArt(stage)},
        {"ASEQ", uint32_t(s.branch), branchArt()},
        {"ASEQ", uint32_t(s.hitLanding), landingArt(true)},
        {"ASEQ", uint32_t(s.otherLanding), landingArt(false)},
        {"ASEQ", uint32_t(s.turnedTile), turnedTileArt(stage)},
        {"ASEQ", uint32_t(s.turningTile), turningTileArt(stage)},
        {"ASEQ", uint32_t(s.bridge), bridgeArt()},
        {"ASEQ", uint32_t(s.berry), berryArt()},
        {"WAVE", uint32_t(s.bridgeSound), toneWave(180 + 20 * stage, 900)},
    };
    art.insert(art.end(), extra.begin(), extra.end());
    return fixgen::groupImage({{"RGrp", uint32_t(9100 + stage), fixgen::groupImage(art)}});
}

// `extra` joins the top level.
inline Bytes commonFile(const std::vector<fixgen::GroupResource>& extra = {}) {
    std::vector<fixgen::GroupResource> r = {
        {"RRGB", uint32_t(kDemoScene), fixgen::rrgb(palette())},
        {"ASEQ", uint32_t(kDemoScene), demoBackground()},
        {"ASEQ", uint32_t(kSignpost), signpostArt()},
        {"ASEQ", uint32_t(kMissLanding), missLandingArt()},
        {"ASEQ", uint32_t(kTransition), transitionArt()},
        {"ASEQ", uint32_t(kStoneGuy), stoneGuyArt()},
        {"ASEQ", uint32_t(kStoneHead), stoneHeadArt()},
        {"ASEQ", uint32_t(kEyesClosed), eyesArt(true)},
        {"ASEQ", uint32_t(kEyesOpen), eyesArt(false)},
        {"ASEQ", uint32_t(kMouthOpen), mouthArt(true)},
        {"ASEQ", uint32_t(kMouthClosed), mouthArt(false)},
        {"WAVE", uint32_t(kTurnSound), toneWave(660, 200)},
        {"WAVE", uint32_t(kTransitionSound), toneWave(880, 500)},
        {"WAVE", uint32_t(kEyesOpenSound), toneWave(300, 400)},
        {"WAVE", uint32_t(kEyesCloseSound), toneWave(250, 400)},
    };
    for (int stage = 1; stage <= 5; ++stage)
        for (int level = 1; level <= 4; ++level)
            for (int variant = 1; variant <= 5; ++variant) {
                const std::string text = dataSetText(stage, level, variant);
                r.push_back({"M1DS", uint32_t(stage * 100 + level * 10 + variant), Bytes(text.begin(), text.end())});
            }
    r.insert(r.end(), extra.begin(), extra.end());
    return fixgen::groupImage(r);
}

// The files below the disc's Assets folder, with the extra resources of
// each stage group and of the top level.
using ExtraResources = std::vector<fixgen::GroupResource> (*)(int stage);
inline std::vector<std::pair<std::string, Bytes>> assetFiles(ExtraResources stageExtra = nullptr,
                                                              const std::vector<fixgen::GroupResource>& commonExtra = {}) {
    std::vector<std::pair<std::string, Bytes>> files;
    for (int stage = 1; stage <= 5; ++stage)
        files.emplace_back("TVR1-" + std::to_string(stage) + "P.grp",
                           stageGroupFile(stage, stageExtra ? stageExtra(stage) : std::vector<fixgen::GroupResource>{}));
    files.emplace_back("TVR1.grp", commonFile(commonExtra));
    return files;
}

}  // namespace sampledisc::equations
