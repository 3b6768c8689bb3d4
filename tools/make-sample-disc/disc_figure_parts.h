// The figure-parts puzzle of the sample disc ("KY1.MPS" makes a KY1Scene),
// all drawn and sounded here. Palette slots are those of disc_equations.h.
//
// "KY1P.grp" holds group 9600:
//   RRGB/ASEQ 9600  the scene's palette and background: sky, a hill, the
//             stone figure standing at (kFigureX, kFigureY) with its spear
//   ASEQ 9622..9628 the seven parts (eye, chin, spear, knee, foot, nose,
//             ear), each at its own place (kParts below) over the figure:
//             a wiggle of three pictures ending at a loop entry
//             eye   (470, 62) 14 x 10     nose  (484, 74) 10 x 16
//             ear   (506, 60) 10 x 20     chin  (468, 98) 30 x 12
//             knee  (462, 240) 22 x 18    foot  (448, 300) 44 x 16
//             spear (540, 20) 10 x 260
//   ASEQ 9603, 9604, 9637  the toolkit, radio and Gizmark characters
//             (boxes at x kToolkitX, kRadioX, kGizmarkX, y 350, 90 high),
//             each breathing and ending on a pause; 9607, 9606 their heads
//             (entry 0 still, entry k + 1 mouth k), 9613, 9614 their bodies
//             while speaking, 9617, 9618 their arms; 9620 the radio
//             character's radio action, 9621 the toolkit light, 9619 the
//             Gizmark action: each played once, ending on a pause
//   ASEQ 9602, 9608, 9636  clouds, a bird, swaying grass (looping)
//   ASEQ 9629, 9638..9642  the prizes (k = 0 to 5): a star growing at
//             (kPrizeX, kPrizeY), kPrizeSide square, ending on a pause entry
//   ASEQ 9643..9648  the treasures (k = 0 to 5) at (kTreasureX, kTreasureY),
//             kTreasureW x kTreasureH: the key half for k = 0, coloured
//             stones for the others
// "KY1.grp" holds at its top level:
//   K1DS 1..5  the clue data sets (kDataSets); their answers:
//             1 eye, nose, ear          2 foot, knee, spear, chin
//             3 ear, eye, foot          4 spear, nose, knee, ear, eye
//             5 chin, foot, nose
//   WAVE 9620 the scene's loop, 9621 a part's click, 9622 the prize,
//        9623 the toolkit light, 9829 the third wrong-pick reaction
//   WAVE/LIPS/LIP3 9800..9833 (9829 left out) every speech, two or three
//        syllables (under a second) in disc_talk.h's voice
// "Movies\MVKY1.smk": the leave movie, five frames of a star rising.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "disc_equation_scene.h"
#include "disc_equations.h"
#include "disc_talk.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/smk_writer.h"

namespace sampledisc::figureparts {

using Bytes = std::vector<uint8_t>;
using fixgen::GroupResource;
namespace eq = sampledisc::equations;
namespace es = sampledisc::equationscene;

inline constexpr const char* kPartsFile = "KY1P.grp";
inline constexpr const char* kSharedFile = "KY1.grp";
inline constexpr const char* kMovieName = "MVKY1.smk";
inline constexpr int16_t kScene = 9600;
inline constexpr int32_t kFigureX = 420, kFigureY = 30;
inline constexpr int32_t kToolkitX = 235, kRadioX = 420, kGizmarkX = 570;
inline constexpr int32_t kPrizeX = 200, kPrizeY = 90, kPrizeSide = 120;
inline constexpr int32_t kTreasureX = 250, kTreasureY = 250, kTreasureW = 40, kTreasureH = 30;
inline constexpr int32_t kMovieW = 320, kMovieH = 240, kMovieFrames = 5;

struct PartPlace {
    int16_t anim;
    int32_t x, y, w, h;
};
// By part index: eye, chin, spear, knee, foot, nose, ear.
inline constexpr PartPlace kParts[7] = {
    {9622, 470, 62, 14, 10}, {9623, 468, 98, 30, 12}, {9624, 540, 20, 10, 260}, {9625, 462, 240, 22, 18},
    {9626, 448, 300, 44, 16}, {9627, 484, 74, 10, 16}, {9628, 506, 60, 10, 20},
};

// The five data sets (clue lines in code page 1252).
inline const std::array<std::string, 5> kDataSets = {
    "Primeiro toca no que v\xEA o caminho,\r\n"
    "depois no que sente o cheiro das flores\r\n"
    "e por fim no que ouve o vento.\r\n"
    ".\r\neye\r\nnose\r\near\r\n.\r\n",
    "Come\xE7""a pelo que pisa o ch\xE3o,\r\n"
    "sobe ao que se dobra para andar,\r\n"
    "passa \xE0 arma que ele segura\r\n"
    "e acaba debaixo da boca.\r\n"
    ".\r\nfoot\r\nknee\r\nspear\r\nchin\r\n.\r\n",
    "Quem ouve primeiro depois olha,\r\n"
    "e s\xF3 no fim d\xE1 um passo.\r\n"
    "Toca pela mesma ordem.\r\n"
    ".\r\near\r\neye\r\nfoot\r\n.\r\n",
    "A arma, o que cheira, o que dobra,\r\n"
    "o que ouve e, por \xFAltimo,\r\n"
    "o que v\xEA tudo isto.\r\n"
    ".\r\nspear\r\nnose\r\nknee\r\near\r\neye\r\n.\r\n",
    "Debaixo da boca come\xE7""a o caminho,\r\n"
    "desce at\xE9 ao que pisa o ch\xE3o\r\n"
    "e volta ao meio da cara.\r\n"
    ".\r\nchin\r\nfoot\r\nnose\r\n.\r\n",
};

// ---- the scene --------------------------------------------------------------------

inline Bytes backgroundCel() {
    eq::Picture p(640, 480);
    p.rect(0, 0, 640, 300, eq::kSky);
    p.rect(0, 300, 640, 480, eq::kGrass);
    for (int32_t x = 0; x < 640; x += 4) p.rect(x, 296 - (x / 8) % 6, x + 4, 300, eq::kMoss);
    // The stone figure: head, neck, trunk, legs, the arm holding the spear.
    const int32_t cx = kFigureX + 70;
    p.disc(cx, 80, 36, eq::kStone);
    p.rect(cx - 10, 112, cx + 10, 128, eq::kStoneDark);
    p.rect(cx - 36, 128, cx + 36, 230, eq::kStone);
    p.rect(cx - 30, 230, cx - 6, 300, eq::kStoneDark);
    p.rect(cx + 6, 230, cx + 30, 300, eq::kStoneDark);
    p.rect(cx + 36, 140, kParts[2].x + 2, 152, eq::kStone);
    return p.cel();
}

inline Bytes background() {
    fixgen::AseqSpec layout;
    layout.sequences.push_back(fixgen::pictureSequence(1));
    layout.cels.push_back(backgroundCel());
    return fixgen::aseq(layout);
}

// One part drawn k pixels off to the right (k = 0 at rest).
inline Bytes partCel(int index, int32_t k) {
    const PartPlace& s = kParts[index];
    eq::Picture p(s.w + 2, s.h);
    const uint8_t colour = index == 2 ? eq::kWoodDark : eq::kStoneLight;
    p.rect(k, 0, k + s.w, s.h, colour);
    if (index == 0) p.disc(k + s.w / 2, s.h / 2, 3, eq::kInk);
    if (index == 2) p.rect(k, 0, k + s.w, 14, eq::kStoneDark);
    return p.cel();
}

inline Bytes partArt(int index) {
    const PartPlace& s = kParts[index];
    return eq::animation({partCel(index, 0), partCel(index, 2)},
                         {eq::picture(0), eq::picture(1), eq::picture(0), eq::picture(1), eq::picture(0), eq::kLoop},
                         10, s.x, s.y);
}

// The characters reuse the equation scene's figures at their own places.
inline constexpr es::Look kToolkitLook{kToolkitX, es::kCharW, eq::kLeaf, eq::kWood};
inline constexpr es::Look kRadioLook{kRadioX, es::kRadioW, eq::kBerryLight, eq::kStoneDark};
inline constexpr es::Look kGizmarkLook{kGizmarkX, es::kCharW, eq::kYellow, eq::kWoodDark};

inline Bytes bodyArt(const es::Look& look, bool radio) {
    return eq::animation({es::figureCel(look, 0, 0, radio)}, {eq::picture(0), eq::kLoop}, 8, look.x, es::kCharY);
}

// Entries 0 and 1 down, 2 raised.
inline Bytes armsArt(const es::Look& look) {
    std::vector<Bytes> cels;
    for (int32_t lift : {0, 0, 20}) {
        eq::Picture p(look.w, es::kCharH);
        p.rect(35, 40 - lift, 39, 62 - lift, look.body);
        cels.push_back(p.cel());
    }
    return eq::animation(cels, {eq::picture(0), eq::picture(1), eq::picture(2)}, 8, look.x, es::kCharY);
}

// Prize k's picture r (1 to 4): a star growing.
inline Bytes prizeCel(int k, int32_t r) {
    const uint8_t colours[6] = {eq::kYellow, eq::kBerryLight, eq::kLeaf, eq::kWater, eq::kSpark, eq::kWood};
    eq::Picture p(kPrizeSide, kPrizeSide);
    const int32_t c = kPrizeSide / 2, arm = r * 14;
    p.rect(c - arm, c - 3 * r, c + arm, c + 3 * r, colours[k]);
    p.rect(c - 3 * r, c - arm, c + 3 * r, c + arm, colours[k]);
    p.disc(c, c, 4 * r, eq::kSpark);
    return p.cel();
}

inline Bytes prizeArt(int k) {
    return eq::animation({prizeCel(k, 1), prizeCel(k, 2), prizeCel(k, 3), prizeCel(k, 4)}, eq::playedOnce(4), 8,
                         kPrizeX, kPrizeY);
}

inline Bytes treasureArt(int k) {
    eq::Picture p(kTreasureW, kTreasureH);
    if (k == 0) {
        // Half a key: a ring and half the blade.
        p.disc(10, 15, 9, eq::kYellow);
        p.disc(10, 15, 4, eq::kClear);
        p.rect(19, 12, 40, 18, eq::kYellow);
        p.rect(30, 18, 34, 26, eq::kYellow);
    } else {
        const uint8_t colours[6] = {0, eq::kBerryLight, eq::kLeaf, eq::kWater, eq::kSpark, eq::kWood};
        p.disc(20, 15, 13, colours[k]);
        p.disc(16, 11, 3, eq::kEyeWhite);
    }
    return eq::animation({p.cel()}, {eq::picture(0), eq::kLoop}, 10, kTreasureX, kTreasureY);
}

inline std::vector<GroupResource> sceneResources() {
    std::vector<GroupResource> r{{"RRGB", uint32_t(kScene), fixgen::rrgb(eq::palette())},
                                 {"ASEQ", uint32_t(kScene), background()}};
    for (int i = 0; i < 7; ++i) r.push_back({"ASEQ", uint32_t(kParts[i].anim), partArt(i)});
    const struct {
        int16_t settled, head, body, arms;
        const es::Look& look;
        bool radio;
    } characters[] = {{9603, 9607, 9613, 9617, kToolkitLook, false},
                      {9604, 9606, 9614, 9618, kRadioLook, true},
                      {9637, 0, 0, 0, kGizmarkLook, false}};
    for (const auto& c : characters) {
        r.push_back({"ASEQ", uint32_t(c.settled), es::settledArt(c.look, c.radio)});
        if (!c.head) continue;
        r.push_back({"ASEQ", uint32_t(c.head), es::headArt(c.look)});
        r.push_back({"ASEQ", uint32_t(c.body), bodyArt(c.look, c.radio)});
        r.push_back({"ASEQ", uint32_t(c.arms), armsArt(c.look)});
    }
    r.push_back({"ASEQ", 9620, es::movingArt(kRadioLook, true, 2)});
    r.push_back({"ASEQ", 9621, es::movingArt(kToolkitLook, false, 3)});
    r.push_back({"ASEQ", 9619, es::movingArt(kGizmarkLook, false, 4)});
    r.push_back({"ASEQ", 9602, es::cloudsArt()});
    r.push_back({"ASEQ", 9608, es::birdArt()});
    r.push_back({"ASEQ", 9636, es::grassArt()});
    const int16_t prizes[6] = {9629, 9638, 9639, 9640, 9641, 9642};
    for (int k = 0; k < 6; ++k) {
        r.push_back({"ASEQ", uint32_t(prizes[k]), prizeArt(k)});
        r.push_back({"ASEQ", uint32_t(9643 + k), treasureArt(k)});
    }
    return r;
}

inline std::vector<GroupResource> makeSharedResources() {
    std::vector<GroupResource> r;
    for (size_t v = 0; v < kDataSets.size(); ++v)
        r.push_back({"K1DS", uint32_t(v + 1), Bytes(kDataSets[v].begin(), kDataSets[v].end())});
    const struct {
        uint32_t id;
        double hz;
        int32_t ms;
    } sounds[] = {{9620, 98, 2000}, {9621, 760, 120}, {9622, 990, 700}, {9623, 600, 200}, {9829, 150, 400}};
    for (const auto& s : sounds) r.push_back({"WAVE", s.id, eq::toneWave(s.hz, s.ms)});
    for (int id = 9800; id <= 9833; ++id)
        if (id != 9829)
            for (GroupResource& line : talk::lineResources(int16_t(id), es::speechLine(id))) r.push_back(std::move(line));
    return r;
}

// Made once per program (the voices take a while to synthesise).
inline const std::vector<GroupResource>& sharedResources() {
    static const std::vector<GroupResource> made = makeSharedResources();
    return made;
}

inline Bytes partsGroupFile() { return fixgen::groupImage({{"RGrp", uint32_t(kScene), fixgen::groupImage(sceneResources())}}); }
inline Bytes sharedGroupFile() { return fixgen::groupImage(sharedResources()); }

// The leave movie: a star rising over the dark.
inline Bytes leaveMovie() {
    std::vector<fixgen::SmkFrame> frames(kMovieFrames);
    for (int32_t f = 0; f < kMovieFrames; ++f) {
        std::vector<uint8_t> px(size_t(kMovieW) * kMovieH, 1);
        const int32_t cy = kMovieH - 40 - f * 35, cx = kMovieW / 2;
        for (int32_t y = cy - 12; y <= cy + 12; ++y)
            for (int32_t x = cx - 12; x <= cx + 12; ++x)
                if (y >= 0 && y < kMovieH && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 144) px[size_t(y) * kMovieW + size_t(x)] = 2;
        frames[size_t(f)].pixels = std::move(px);
    }
    fixgen::SmkPalette p(256, {0, 0, 0});
    p[1] = {4, 6, 24};
    p[2] = {63, 60, 20};
    frames[0].palette = p;
    return fixgen::smackerMovie({uint32_t(kMovieW), uint32_t(kMovieH), 100, 0}, frames);
}

// The files below the disc's Assets folder.
inline std::vector<std::pair<std::string, Bytes>> assetFiles() {
    return {{kPartsFile, partsGroupFile()}, {kSharedFile, sharedGroupFile()}};
}

}  // namespace sampledisc::figureparts
