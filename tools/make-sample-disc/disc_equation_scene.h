// The number-equation scene of the sample disc ("TVR1-1.mps" .. "TVR1-5.mps"
// make a TVR1Scene of their stage): what the scene needs beside the pieces
// of disc_equations.h, all drawn and sounded here.
//
// In each stage file "TVR1-<s>P.grp", inside the stage group 9100 + s:
//   RRGB/ASEQ 9200, 9100, 9201, 9202, 9203   the stage's palette and
//             background (stage 1 to 5 in this order): sky, the far bank
//             (y kBankY on), the river the bridge crosses (y kRiverTop to
//             kRiverBottom), the meadow, a brook along the bottom (y 440 on)
// In "TVR1.grp", at the top level:
//   ASEQ 9108, 9109, 9193   the toolkit, radio and Gizmark characters, each
//             a breathing figure ending on a pause, in boxes at
//             (kToolkitX, kCharY) 50 x 90, (kRadioX, kCharY) 75 x 90 (the
//             radio at the box's top right, 39..71 x 0..21) and (kGizmarkX,
//             kCharY) 50 x 90
//   ASEQ 9120, 9121, 9140   their heads: entry 0 the still face, entry k + 1
//             mouth k (six mouths), each picture the whole figure in its box
//             (a speech shows the head in place of the figure)
//   ASEQ 9127, 9161         the throws: arm back, a special entry (the berry
//             leaves), arm forward, a pause, the still figure
//   ASEQ 9114..9116, 9223..9225  exits back (to the left) and forward (to the
//             right), 9220..9222 arrivals, 9194..9199 fidgets (a hop),
//             9117..9119 the Gizmark, radio and light actions: every one
//             played once (ending on a pause), in the character's box
//   ASEQ 9107 clouds (the sky strip, looping), 9212 ripples (the brook),
//             9187 a bird, 9213 swaying grass, 9219 a bird pecking at the branch (at
//             (130, 290)), 9218 reeds in the foreground at (kReedsX, 380)
//   ASEQ 9237 the practice-map button (two pictures, a pause), drawn at the
//             position the scene gives it (10, 10)
//   ASEQ 9992 the demo scene's signpost to stage 1 at (kSignX, kSignY)
//   ASEQ 9148, 9134, 9152, 9156, 9160  the bridge's rise, sparks over the
//             bridge at (kBridgeX, kBridgeY - 20), played once
//   WAVE 9120 the scene's looping sound; 9124 a tool taken, 9125 the throw,
//             9126 the flight, 9127 a hit, 9129 another operation, 9130 a
//             miss, 9131 the light, 9133 the bridge rising, 9141 the pecking
//   WAVE/LIPS/LIP3 9301..9459  every speech, two or three syllables (under
//             a second), with mouth tracks (disc_talk.h's voice)
//   RGrp 9111..9115, 9121..9125, 9130, 9140, 9151..9155, 9160..9162  the
//             groups the sequences load, each holding one short WAVE
//             (9700 + its index in kSceneGroups)
//   RRGB/ASEQ 9993  the far bank ("Margem.mps"), where the bridge of stages
//             1 to 4 leads: sky, grass, the river along the bottom with the
//             bridge's end, the signs "VOLTAR" (back over the bridge) and
//             "SEGUIR" (on to the next stage) painted on it
//   ASEQ 9994, 9995  the bank's satchel that stands for the toolkit, and its
//             glow; 9980..9984 the five stages' tools as treasures (tool
//             0..4): the bank lays the next stage's tool while the player
//             has none of it (stage 1's is the meadow's puzzle prize)
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "disc_equations.h"
#include "disc_labels.h"
#include "disc_meadow.h"
#include "disc_talk.h"
#include "disc_toolkit.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"

namespace sampledisc::equationscene {

using Bytes = std::vector<uint8_t>;
using fixgen::GroupResource;
namespace eq = sampledisc::equations;

inline constexpr int16_t kStageSign = 9992;
inline constexpr int16_t kBackgrounds[5] = {9200, 9100, 9201, 9202, 9203};
inline constexpr int32_t kCharY = 350;
inline constexpr int32_t kToolkitX = 20, kRadioX = 80, kGizmarkX = 170;
inline constexpr int32_t kCharW = 50, kRadioW = 75, kCharH = 90;
inline constexpr int32_t kReedsX = 600;
inline constexpr int32_t kBankY = 28, kRiverTop = 46, kRiverBottom = 84;
inline constexpr int32_t kRiverY = 440;
inline constexpr uint32_t kSceneGroups[] = {9111, 9112, 9113, 9114, 9115, 9121, 9122, 9123, 9124, 9125,
                                            9130, 9140, 9151, 9152, 9153, 9154, 9155, 9160, 9161, 9162};

// ---- backgrounds -------------------------------------------------------------------

inline Bytes stageBackground(int stage) {
    QXMemCanvas canvas(640, 480, 8);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const int32_t bank = kBankY + int32_t(3 * std::sin(x / (30.0 + 6 * stage)));
            uint8_t v = y < bank ? eq::kSky : y < kRiverTop ? eq::kMoss : y < kRiverBottom ? eq::kWater
                        : y < kRiverY ? eq::kGrass : eq::kWater;
            if (v == eq::kGrass && (x * 7 + y * 3 + stage) % 53 == 0) v = eq::kMoss;
            canvas.pixels[size_t(y) * size_t(canvas.rowBytes) + size_t(x)] = v;
        }
    fixgen::AseqSpec layout;
    layout.sequences.push_back(fixgen::pictureSequence(1));
    layout.cels.push_back(fixgen::celFromCanvas(&canvas, eq::kClear));
    return fixgen::aseq(layout);
}

// ---- characters ----------------------------------------------------------------------

struct Look {
    int32_t x, w;
    uint8_t body, trim;
};
inline constexpr Look kToolkitLook{kToolkitX, kCharW, eq::kLeaf, eq::kWood};
inline constexpr Look kRadioLook{kRadioX, kRadioW, eq::kBerryLight, eq::kStoneDark};
inline constexpr Look kGizmarkLook{kGizmarkX, kCharW, eq::kYellow, eq::kWoodDark};

// The figure in its box: dy lifts it, arm -1 back, 0 down, 1 forward.
inline void drawFigure(eq::Picture& p, const Look& look, int32_t dy, int arm, bool radio) {
    const int32_t cx = 25;
    p.rect(cx - 12, 34 - dy, cx + 12, 80 - dy, look.body);
    p.rect(cx - 10, 80 - dy, cx - 4, 90 - dy, look.trim);
    p.rect(cx + 4, 80 - dy, cx + 10, 90 - dy, look.trim);
    p.disc(cx, 16 - dy, 13, eq::kTile);
    p.dot(cx - 5, 13 - dy, eq::kInk);
    p.dot(cx + 5, 13 - dy, eq::kInk);
    const int32_t handY = arm < 0 ? 24 : arm > 0 ? 30 : 60;
    const int32_t handX = arm < 0 ? cx - 20 : cx + 18;
    p.rect(std::min(cx + 10, handX), std::min(40, handY) - dy, std::max(cx + 14, handX + 4), std::max(44, handY + 4) - dy,
           look.body);
    if (radio) {
        p.rect(39, 2 - dy, 71, 21 - dy, look.trim);
        p.rect(43, 6 - dy, 55, 17 - dy, eq::kStoneLight);
    }
}

inline Bytes figureCel(const Look& look, int32_t dy, int arm, bool radio) {
    eq::Picture p(look.w, kCharH);
    drawFigure(p, look, dy, arm, radio);
    return p.cel();
}

inline Bytes settledArt(const Look& look, bool radio) {
    return eq::animation({figureCel(look, 0, 0, radio), figureCel(look, 1, 0, radio)},
                         {eq::picture(0), eq::picture(0), eq::picture(1), eq::picture(1), eq::picture(0), eq::kPause,
                          eq::kLoop},
                         4, look.x, kCharY);
}

// Entry 0 the still face, entry k + 1 mouth k: with `whole` each picture is
// the whole figure, since a speech shows the head in place of the settled
// pose; else only the head on the box's top 30 rows, for a character whose
// body stays under its head.
inline Bytes headPictures(const Look& look, bool radio, bool whole) {
    std::vector<Bytes> cels;
    std::vector<fixgen::AseqEntry> entries{eq::picture(0)};
    for (int k = 0; k < talk::kMouths; ++k) {
        eq::Picture p(look.w, whole ? kCharH : 30);
        if (whole) {
            drawFigure(p, look, 0, 0, radio);
        } else {
            p.disc(25, 16, 13, eq::kTile);
            p.dot(20, 13, eq::kInk);
            p.dot(30, 13, eq::kInk);
        }
        p.rect(21, 22, 29, 23 + k, eq::kInk);
        entries.push_back(eq::picture(int16_t(cels.size())));
        cels.push_back(p.cel());
    }
    return eq::animation(cels, entries, 9, look.x, kCharY);
}
inline Bytes headArt(const Look& look, bool radio) { return headPictures(look, radio, true); }
inline Bytes headArt(const Look& look) { return headPictures(look, false, false); }

inline Bytes throwArt(const Look& look, bool radio) {
    return eq::animation({figureCel(look, 0, -1, radio), figureCel(look, 0, 1, radio), figureCel(look, 0, 0, radio)},
                         {eq::picture(0), eq::picture(0), eq::kSpecial, eq::picture(1), eq::picture(1), eq::kPause,
                          eq::picture(2)},
                         8, look.x, kCharY);
}

// Played once in the box: the figure stepping or hopping by dx, dy.
inline Bytes movingArt(const Look& look, bool radio, int32_t dy) {
    std::vector<Bytes> cels;
    for (int32_t k : {0, 1, 2, 1}) cels.push_back(figureCel(look, dy * k, k == 2 ? 1 : 0, radio));
    return eq::animation(cels, eq::playedOnce(4), 8, look.x, kCharY);
}

// ---- ambients and the rest -------------------------------------------------------------

inline Bytes loopOf(std::vector<Bytes> cels, int8_t rate, int32_t x, int32_t y) {
    std::vector<fixgen::AseqEntry> entries;
    for (size_t k = 0; k < cels.size(); ++k) entries.push_back(eq::picture(int16_t(k)));
    entries.push_back(eq::kLoop);
    return eq::animation(std::move(cels), entries, rate, x, y);
}

inline Bytes cloudsArt() {
    std::vector<Bytes> cels;
    for (int k = 0; k < 4; ++k) {
        eq::Picture p(200, 26);
        p.disc(40 + 10 * k, 14, 8, eq::kEyeWhite);
        p.disc(54 + 10 * k, 12, 10, eq::kEyeWhite);
        cels.push_back(p.cel());
    }
    return loopOf(cels, 2, 20, 0);
}

inline Bytes ripplesArt() {
    std::vector<Bytes> cels;
    for (int k = 0; k < 3; ++k) {
        eq::Picture p(300, 20);
        for (int x = 0; x < 300; x += 30) p.rect(x + 10 * k, 8, x + 10 * k + 12, 10, eq::kSky);
        cels.push_back(p.cel());
    }
    return loopOf(cels, 4, 0, 450);
}

inline Bytes birdArt() {
    std::vector<Bytes> cels;
    for (int k = 0; k < 2; ++k) {
        eq::Picture p(20, 10);
        p.rect(0, k * 4, 9, k * 4 + 2, eq::kInk);
        p.rect(10, k * 4, 20, k * 4 + 2, eq::kInk);
        cels.push_back(p.cel());
    }
    return loopOf(cels, 4, 330, 320);
}

inline Bytes grassArt() {
    std::vector<Bytes> cels;
    for (int k = 0; k < 3; ++k) {
        eq::Picture p(40, 30);
        for (int b = 0; b < 5; ++b) p.rect(4 + 8 * b + k - 1, 2, 6 + 8 * b + k - 1, 30, eq::kLeaf);
        cels.push_back(p.cel());
    }
    return loopOf(cels, 3, 320, 400);
}

inline Bytes peckingArt() {
    std::vector<Bytes> cels;
    for (int k = 0; k < 3; ++k) {
        eq::Picture p(24, 20);
        p.disc(10, 10 + k, 7, eq::kWoodDark);
        p.rect(16, 9 + 2 * k, 23, 11 + 2 * k, eq::kYellow);
        cels.push_back(p.cel());
    }
    return eq::animation(cels, eq::playedOnce(3), 6, 130, 290);
}

inline Bytes reedsArt() {
    std::vector<Bytes> cels;
    for (int k = 0; k < 2; ++k) {
        eq::Picture p(40, 100);
        for (int b = 0; b < 4; ++b) p.rect(4 + 10 * b + k, 10 + 5 * b, 7 + 10 * b + k, 100, eq::kMoss);
        cels.push_back(p.cel());
    }
    return loopOf(cels, 2, kReedsX, 380);
}

inline Bytes practiceButtonArt() {
    std::vector<Bytes> cels;
    for (uint8_t fill : {eq::kWood, eq::kYellow}) {
        eq::Picture p(40, 30);
        p.rect(0, 0, 40, 30, eq::kWoodDark);
        p.rect(3, 3, 37, 27, fill);
        cels.push_back(p.cel());
    }
    return eq::animation(cels, {eq::picture(0), eq::kPause, eq::picture(1), eq::kPause}, 10);
}

// The demo scene's signpost to stage 1, at (kSignX, kSignY), 60 x 70.
inline constexpr int32_t kSignX = 20, kSignY = 380;
inline Bytes stageSignArt() {
    eq::Picture p(60, 70);
    p.rect(26, 20, 34, 70, eq::kWoodDark);
    p.rect(0, 4, 52, 24, eq::kWood);
    for (int k = 0; k < 10; ++k) p.rect(52 + k, 4 + k, 53 + k, 24 - k, eq::kWood);
    p.rect(8, 12, 44, 15, eq::kBerry);
    return eq::animation({p.cel()}, {eq::picture(0), eq::kLoop}, 10, kSignX, kSignY);
}

inline Bytes sparksArt() {
    std::vector<Bytes> cels;
    for (int k = 1; k <= 4; ++k) {
        eq::Picture p(eq::kBridgeW, 20);
        for (int x = 10; x < eq::kBridgeW; x += 40) p.disc(x + 3 * k, 10, k + 1, eq::kSpark);
        cels.push_back(p.cel());
    }
    return eq::animation(cels, eq::playedOnce(4), 8, eq::kBridgeX, eq::kBridgeY - 20);
}

// ---- the far bank ------------------------------------------------------------------------

inline constexpr int16_t kBankScene = 9993, kBankSatchel = 9994, kBankGlow = 9995, kBankTools = 9980;
inline constexpr int32_t kBankKitX = 40, kBankKitY = 340;
inline constexpr int32_t kBankToolX = 300, kBankToolY = 330;
struct Box {
    int32_t left, top, right, bottom;
};
// The signs' boards and posts: the script's hotspots cover them whole.
inline constexpr Box kBankBackSign{20, 150, 120, 260}, kBankOnSign{520, 150, 620, 260};
inline constexpr int32_t kBankRiverY = 410;

// The bank's picture as palette indices, row-major, 640 x 480.
inline std::vector<uint8_t> bankPixels() {
    std::vector<uint8_t> px(640 * 480);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const int32_t horizon = 130 + int32_t(10 * std::sin(x / 70.0));
            uint8_t v = y < horizon ? eq::kSky : y < kBankRiverY ? eq::kGrass : eq::kWater;
            if (v == eq::kGrass && (x * 7 + y * 3) % 61 == 0) v = eq::kMoss;
            if (y >= kBankRiverY - 30 && x >= 280 && x < 360) v = (y / 10) % 2 ? eq::kWood : eq::kWoodDark;
            px[size_t(y) * 640 + size_t(x)] = v;
        }
    for (const auto& [box, direction, label] :
         {std::tuple{kBankBackSign, -1, "VOLTAR"}, std::tuple{kBankOnSign, 1, "SEGUIR"}}) {
        drawSign(px, 640, box.left, box.top + 20, box.right - box.left, box.bottom - box.top - 20, direction,
                 eq::kWoodDark, eq::kEyeWhite);
        drawLabel(px, 640, 480, label, (box.left + box.right) / 2, box.top + 8, eq::kInk, 15);
    }
    return px;
}

inline Bytes bankBackground() {
    const std::vector<uint8_t> px = bankPixels();
    QXMemCanvas canvas(640, 480, 8);
    for (int32_t y = 0; y < 480; ++y)
        std::copy(px.begin() + y * 640, px.begin() + (y + 1) * 640, canvas.pixels + size_t(y) * size_t(canvas.rowBytes));
    fixgen::AseqSpec layout;
    layout.sequences.push_back(fixgen::pictureSequence(1));
    layout.cels.push_back(fixgen::celFromCanvas(&canvas, eq::kClear));
    return fixgen::aseq(layout);
}

// ---- speeches ---------------------------------------------------------------------------

inline std::vector<talk::Syllable> speechLine(int id) { return talk::shortLine(id); }

// ---- the files ----------------------------------------------------------------------------

// Inside stage s's group: its palette and background.
inline std::vector<GroupResource> stageResources(int stage) {
    const uint32_t id = uint32_t(kBackgrounds[stage - 1]);
    return {{"RRGB", id, fixgen::rrgb(eq::palette())}, {"ASEQ", id, stageBackground(stage)}};
}

inline std::vector<GroupResource> makeCommonResources() {
    std::vector<GroupResource> r;
    struct Character {
        int16_t settled, head;
        const Look& look;
        bool radio;
        int16_t throwAnim;
        std::vector<int16_t> once;  // exits, arrival, fidgets, tool actions
    };
    const Character characters[] = {
        {9108, 9120, kToolkitLook, false, 9127, {9114, 9223, 9220, 9194, 9195, 9119}},
        {9109, 9121, kRadioLook, true, 9161, {9115, 9224, 9221, 9196, 9197, 9118}},
        {9193, 9140, kGizmarkLook, false, 0, {9116, 9225, 9222, 9198, 9199, 9117}},
    };
    for (const Character& c : characters) {
        r.push_back({"ASEQ", uint32_t(c.settled), settledArt(c.look, c.radio)});
        r.push_back({"ASEQ", uint32_t(c.head), headArt(c.look, c.radio)});
        if (c.throwAnim) r.push_back({"ASEQ", uint32_t(c.throwAnim), throwArt(c.look, c.radio)});
        for (size_t k = 0; k < c.once.size(); ++k)
            r.push_back({"ASEQ", uint32_t(c.once[k]), movingArt(c.look, c.radio, int32_t(2 + k % 3))});
    }
    r.push_back({"ASEQ", 9107, cloudsArt()});
    r.push_back({"ASEQ", 9212, ripplesArt()});
    r.push_back({"ASEQ", 9187, birdArt()});
    r.push_back({"ASEQ", 9213, grassArt()});
    r.push_back({"ASEQ", 9219, peckingArt()});
    r.push_back({"ASEQ", 9218, reedsArt()});
    r.push_back({"ASEQ", 9237, practiceButtonArt()});
    r.push_back({"ASEQ", kStageSign, stageSignArt()});
    r.push_back({"RRGB", uint32_t(kBankScene), fixgen::rrgb(eq::palette())});
    r.push_back({"ASEQ", uint32_t(kBankScene), bankBackground()});
    for (GroupResource& g : satchelArt(kBankSatchel, kBankGlow, kBankKitX, kBankKitY)) r.push_back(std::move(g));
    for (int32_t tool = 0; tool <= 4; ++tool) r.push_back({"ASEQ", uint32_t(kBankTools + tool), treasureArt(tool)});
    for (uint32_t id : {9148u, 9134u, 9152u, 9156u, 9160u}) r.push_back({"ASEQ", id, sparksArt()});
    const struct {
        uint32_t id;
        double hz;
        int32_t ms;
    } sounds[] = {{9120, 110, 2000}, {9124, 520, 200}, {9125, 700, 150}, {9126, 900, 400}, {9127, 330, 200},
                  {9129, 1200, 200}, {9130, 160, 250}, {9131, 600, 200}, {9133, 440, 600}, {9141, 1500, 120}};
    for (const auto& s : sounds) r.push_back({"WAVE", s.id, eq::toneWave(s.hz, s.ms)});
    for (int id = 9301; id <= 9459; ++id)
        for (GroupResource& line : talk::lineResources(int16_t(id), speechLine(id))) r.push_back(std::move(line));
    for (size_t k = 0; k < sizeof kSceneGroups / sizeof kSceneGroups[0]; ++k) {
        const std::vector<GroupResource> inside{{"WAVE", uint32_t(9700 + k), eq::toneWave(400 + 10.0 * double(k), 50)}};
        r.push_back({"RGrp", kSceneGroups[k], fixgen::groupImage(inside)});
    }
    return r;
}

// Made once per program (the voices take a while to synthesise).
inline const std::vector<GroupResource>& commonResources() {
    static const std::vector<GroupResource> made = makeCommonResources();
    return made;
}

}  // namespace sampledisc::equationscene
