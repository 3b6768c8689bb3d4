// The shape-stones puzzle of the sample disc ("KY2.mps" makes a KY2Scene),
// all drawn and sounded here. Palette slots are those of disc_equations.h.
//
// "KY2P.grp" holds group 13000:
//   RRGB/ASEQ 13000  the scene's palette and background: sky, grass, the
//             stone basin of the pool (dry inside) at kPoolX, kPoolY,
//             kPoolW x kPoolH
//   ASEQ 13026..13030  the open stones (star, triangle, square, trapezoid,
//             octagon), each kStoneSide square at its place (kStones below),
//             one picture with the shape carved dark, then a loop entry
//             star      (60, 130)    triangle  (70, 250)   square (510, 130)
//             trapezoid (520, 250)   octagon   (292, 316)
//             a press at a stone's middle (x + 28, y + 28) reaches it
//   ASEQ 13031..13035  the sealing: the carved shape turns wood, then gold
//             (three pictures, the last the sealed stone), then a loop entry
//   ASEQ 13051..13055  the opening: gold, wood, carved, then a loop entry
//   ASEQ 13002..13006  the stones' idle glint (in order trapezoid, octagon,
//             triangle, star, square): a 4 x 4 spark blinking between the
//             top corners of its stone, looping
//   ASEQ 13061, 13050  the pool's water (rippling) and its sparkles over
//             the basin, both looping
//   ASEQ 13036, 13056..13060  the drains (prize kind 0 to 5): the water
//             sinking in four pictures, then a loop entry
//   ASEQ 13038, 13040 .. 13048 (even)  the treasures (kind 0 to 5) at
//             (kTreasureX, kTreasureY), kTreasureW x kTreasureH in the
//             middle of the basin: the other key half for kind 0,
//             coloured stones for the others
//   ASEQ 13007, 13008, 13010  the toolkit, radio and Gizmark characters
//             (boxes at x kToolkitX, kRadioX, kGizmarkX, y 350, 90 high),
//             each breathing and ending on a pause; 13012, 13011 the heads,
//             13017, 13018 the bodies, 13021, 13022 the arms; 13024 the
//             radio action, 13025 the toolkit light, 13023 the Gizmark
//             action: each played once, ending on a pause
//   ASEQ 13049  clouds drifting in the top left corner (looping)
//   The toolkit character takes the treasure (drop it at (kToolkitX + 20,
//   380)); a press at (kRadioX + 25, 400) reaches the radio character's
//   body, left of the radio hotspot.
// "KY2.grp" holds at its top level:
//   K2DS 1..5  the clue data sets (kDataSets); their answers:
//             1 star, square, octagon, triangle, trapezoid
//             2 triangle, star, trapezoid, octagon, square
//             3 octagon, trapezoid, star, square, triangle
//             4 square, triangle, octagon, star, trapezoid
//             5 trapezoid, octagon, triangle, square, star
//   WAVE 13010 the scene's loop, 13011 the toolkit light, 13013 the seal,
//        13015 the drain, 13016 a wrong stone, 13046 the third reaction
//   WAVE/LIPS/LIP3 13040..13075 (13046 left out) every speech, two or
//        three syllables (under a second) in disc_talk.h's voice
// "Movies\MVKY2.smk": the leave movie, five frames of a key half rising.
#pragma once

#include <array>
#include <cmath>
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

namespace sampledisc::shapestones {

using Bytes = std::vector<uint8_t>;
using fixgen::GroupResource;
namespace eq = sampledisc::equations;
namespace es = sampledisc::equationscene;

inline constexpr const char* kPartsFile = "KY2P.grp";
inline constexpr const char* kSharedFile = "KY2.grp";
inline constexpr const char* kMovieName = "MVKY2.smk";
inline constexpr int16_t kScene = 13000;
inline constexpr int32_t kStoneSide = 56;
inline constexpr int32_t kPoolX = 220, kPoolY = 190, kPoolW = 200, kPoolH = 110;
inline constexpr int32_t kToolkitX = 185, kRadioX = 367, kGizmarkX = 560;
inline constexpr int32_t kTreasureX = 300, kTreasureY = 230, kTreasureW = 40, kTreasureH = 30;
inline constexpr int32_t kMovieW = 320, kMovieH = 240, kMovieFrames = 5;

struct StonePlace {
    int16_t open, sealed, opening, idle;
    int32_t x, y;
};
// By stone index: star, triangle, square, trapezoid, octagon.
inline constexpr StonePlace kStones[5] = {
    {13026, 13031, 13051, 13005, 60, 130},  {13027, 13032, 13052, 13004, 70, 250},
    {13028, 13033, 13053, 13006, 510, 130}, {13029, 13034, 13054, 13002, 520, 250},
    {13030, 13035, 13055, 13003, 292, 316},
};
// The drains and treasures by prize kind.
inline constexpr int16_t kDrains[6] = {13036, 13056, 13057, 13058, 13059, 13060};
inline constexpr int16_t kTreasures[6] = {13038, 13040, 13042, 13044, 13046, 13048};

// The five data sets (clue lines in code page 1252), all five shapes once.
inline const std::array<std::string, 5> kDataSets = {
    "Primeiro a estrela de cinco pontas,\r\n"
    "depois o quadrado de lados iguais,\r\n"
    "o oct\xF3gono de oito lados,\r\n"
    "o tri\xE2ngulo de tr\xEAs pontas\r\n"
    "e por fim o trap\xE9zio.\r\n"
    ".\r\nstar\r\nsquare\r\noctagon\r\ntriangle\r\ntrapezoid\r\n.\r\n",
    "Comece pelo tri\xE2ngulo,\r\n"
    "passe \xE0 estrela que brilha,\r\n"
    "toque no trap\xE9zio, depois no oct\xF3gono\r\n"
    "e termine no quadrado.\r\n"
    ".\r\ntriangle\r\nstar\r\ntrapezoid\r\noctagon\r\nsquare\r\n.\r\n",
    "O oct\xF3gono abre o caminho,\r\n"
    "segue o trap\xE9zio e logo a estrela;\r\n"
    "o quadrado vem antes do tri\xE2ngulo,\r\n"
    "que fecha a fila.\r\n"
    ".\r\noctagon\r\ntrapezoid\r\nstar\r\nsquare\r\ntriangle\r\n.\r\n",
    "Quatro lados iguais primeiro: o quadrado.\r\n"
    "Depois tr\xEAs lados: o tri\xE2ngulo.\r\n"
    "Oito lados: o oct\xF3gono. A estrela vem a seguir\r\n"
    "e o trap\xE9zio fica para o fim.\r\n"
    ".\r\nsquare\r\ntriangle\r\noctagon\r\nstar\r\ntrapezoid\r\n.\r\n",
    "O trap\xE9zio come\xE7""a, o oct\xF3gono continua,\r\n"
    "o tri\xE2ngulo e o quadrado v\xEAm depois\r\n"
    "e a estrela brilha por \xFAltimo.\r\n"
    ".\r\ntrapezoid\r\noctagon\r\ntriangle\r\nsquare\r\nstar\r\n.\r\n",
};

// ---- the stones ---------------------------------------------------------------------

// Whether (x, y) of a stone cel lies inside shape `index` (0 star, 1
// triangle, 2 square, 3 trapezoid, 4 octagon), drawn around the cel's middle.
inline bool insideShape(int index, double x, double y) {
    const double c = kStoneSide / 2.0;
    std::vector<std::pair<double, double>> poly;
    const double pi = 3.14159265358979;
    switch (index) {
        case 0:
            for (int k = 0; k < 10; ++k) {
                const double r = k % 2 ? 8 : 20, a = -pi / 2 + k * pi / 5;
                poly.push_back({c + r * std::cos(a), c + 1 + r * std::sin(a)});
            }
            break;
        case 1: poly = {{c, 9}, {c + 20, 46}, {c - 20, 46}}; break;
        case 2: poly = {{c - 16, c - 16}, {c + 16, c - 16}, {c + 16, c + 16}, {c - 16, c + 16}}; break;
        case 3: poly = {{c - 10, 14}, {c + 10, 14}, {c + 21, 42}, {c - 21, 42}}; break;
        default:
            for (int k = 0; k < 8; ++k) {
                const double a = pi / 8 + k * pi / 4;
                poly.push_back({c + 20 * std::cos(a), c + 20 * std::sin(a)});
            }
            break;
    }
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const auto [xi, yi] = poly[i];
        const auto [xj, yj] = poly[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// The stone block with its shape in `shapeColour`.
inline Bytes stoneCel(int index, uint8_t shapeColour) {
    eq::Picture p(kStoneSide, kStoneSide);
    p.rect(0, 2, kStoneSide, kStoneSide - 2, eq::kStoneDark);
    p.rect(2, 0, kStoneSide - 2, kStoneSide, eq::kStoneDark);
    p.rect(3, 3, kStoneSide - 3, kStoneSide - 3, eq::kStone);
    for (int32_t y = 0; y < kStoneSide; ++y)
        for (int32_t x = 0; x < kStoneSide; ++x)
            if (insideShape(index, x + 0.5, y + 0.5)) p.dot(x, y, shapeColour);
    return p.cel();
}
inline Bytes openStoneCel(int index) { return stoneCel(index, eq::kScorch); }
inline Bytes sealedStoneCel(int index) { return stoneCel(index, eq::kYellow); }

inline Bytes openStoneArt(int index) {
    const StonePlace& s = kStones[index];
    return eq::animation({openStoneCel(index)}, {eq::picture(0), eq::kLoop}, 8, s.x, s.y);
}

inline Bytes sealingArt(int index) {
    const StonePlace& s = kStones[index];
    return eq::animation({openStoneCel(index), stoneCel(index, eq::kWood), sealedStoneCel(index)},
                         {eq::picture(0), eq::picture(1), eq::picture(2), eq::kLoop}, 8, s.x, s.y);
}

inline Bytes openingArt(int index) {
    const StonePlace& s = kStones[index];
    return eq::animation({sealedStoneCel(index), stoneCel(index, eq::kWood), openStoneCel(index)},
                         {eq::picture(0), eq::picture(1), eq::picture(2), eq::kLoop}, 8, s.x, s.y);
}

// A spark in the stone's top left, then its top right corner.
inline Bytes idleArt(int index) {
    const StonePlace& s = kStones[index];
    std::vector<Bytes> cels;
    for (int32_t x : {4, kStoneSide - 8}) {
        eq::Picture p(kStoneSide, 8);
        p.rect(x, 4, x + 4, 8, eq::kSpark);
        cels.push_back(p.cel());
    }
    return es::loopOf(cels, 2, s.x, s.y);
}

// ---- the pool -----------------------------------------------------------------------

// The water's top `level` rows gone (0 full).
inline Bytes waterCel(int32_t level, int ripple, uint8_t tint) {
    eq::Picture p(kPoolW - 16, kPoolH - 16);
    p.rect(0, level, kPoolW - 16, kPoolH - 16, tint);
    for (int32_t y = std::max(level + 4, 8); y < kPoolH - 20; y += 14)
        for (int32_t x = (y / 14 + ripple) % 2 * 14; x < kPoolW - 24; x += 28) p.rect(x, y, x + 10, y + 2, eq::kSky);
    return p.cel();
}

inline Bytes waterArt() {
    return es::loopOf({waterCel(0, 0, eq::kWater), waterCel(0, 1, eq::kWater)}, 3, kPoolX + 8, kPoolY + 8);
}

inline Bytes sparklesArt() {
    std::vector<Bytes> cels;
    for (int k = 0; k < 3; ++k) {
        eq::Picture p(kPoolW - 16, kPoolH - 16);
        for (int i = 0; i < 4; ++i) {
            const int32_t x = 20 + ((i * 47 + k * 31) % 150), y = 12 + ((i * 29 + k * 17) % 70);
            p.rect(x, y, x + 3, y + 3, eq::kSpark);
        }
        cels.push_back(p.cel());
    }
    return es::loopOf(cels, 4, kPoolX + 8, kPoolY + 8);
}

// Kind k's drain: the water sinks in four pictures, then a loop entry.
inline Bytes drainArt(int k) {
    const uint8_t tints[6] = {eq::kWater, eq::kWater, eq::kMoss, eq::kWater, eq::kMoss, eq::kWater};
    std::vector<Bytes> cels;
    for (int32_t level : {20, 45, 70, 88}) cels.push_back(waterCel(level, 0, tints[k]));
    return eq::animation(cels, {eq::picture(0), eq::picture(1), eq::picture(2), eq::picture(3), eq::kLoop}, 6,
                         kPoolX + 8, kPoolY + 8);
}

// Kind 0: the key's other half (the blade with its teeth and half the
// ring); coloured stones for the others.
inline Bytes treasureCel(int k) {
    eq::Picture p(kTreasureW, kTreasureH);
    if (k == 0) {
        p.disc(30, 15, 9, eq::kYellow);
        p.disc(30, 15, 4, eq::kClear);
        p.rect(0, 12, 21, 18, eq::kYellow);
        p.rect(4, 18, 8, 26, eq::kYellow);
        p.rect(12, 18, 15, 23, eq::kYellow);
    } else {
        const uint8_t colours[6] = {0, eq::kBerryLight, eq::kLeaf, eq::kSpark, eq::kBerry, eq::kWood};
        p.rect(8, 5, 32, 25, colours[k]);
        p.rect(12, 8, 17, 12, eq::kEyeWhite);
    }
    return p.cel();
}

inline Bytes treasureArt(int k) {
    return eq::animation({treasureCel(k)}, {eq::picture(0), eq::kLoop}, 10, kTreasureX, kTreasureY);
}

// ---- the scene --------------------------------------------------------------------

inline Bytes backgroundCel() {
    eq::Picture p(640, 480);
    p.rect(0, 0, 640, 170, eq::kSky);
    p.rect(0, 170, 640, 480, eq::kGrass);
    for (int32_t x = 0; x < 640; x += 4) p.rect(x, 166 - (x / 8) % 5, x + 4, 170, eq::kMoss);
    // The basin: a stone rim around a dry floor.
    p.rect(kPoolX, kPoolY, kPoolX + kPoolW, kPoolY + kPoolH, eq::kStoneDark);
    p.rect(kPoolX + 8, kPoolY + 8, kPoolX + kPoolW - 8, kPoolY + kPoolH - 8, eq::kStoneLight);
    for (int32_t y = kPoolY + 20; y < kPoolY + kPoolH - 12; y += 18)
        p.rect(kPoolX + 20, y, kPoolX + kPoolW - 20, y + 1, eq::kStone);
    return p.cel();
}

inline Bytes background() {
    fixgen::AseqSpec layout;
    layout.sequences.push_back(fixgen::pictureSequence(1));
    layout.cels.push_back(backgroundCel());
    return fixgen::aseq(layout);
}

// The characters reuse the equation scene's figures at their own places.
inline constexpr es::Look kToolkitLook{kToolkitX, es::kCharW, eq::kWater, eq::kWood};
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

inline std::vector<GroupResource> sceneResources() {
    std::vector<GroupResource> r{{"RRGB", uint32_t(kScene), fixgen::rrgb(eq::palette())},
                                 {"ASEQ", uint32_t(kScene), background()}};
    for (int i = 0; i < 5; ++i) {
        const StonePlace& s = kStones[i];
        r.push_back({"ASEQ", uint32_t(s.open), openStoneArt(i)});
        r.push_back({"ASEQ", uint32_t(s.sealed), sealingArt(i)});
        r.push_back({"ASEQ", uint32_t(s.opening), openingArt(i)});
        r.push_back({"ASEQ", uint32_t(s.idle), idleArt(i)});
    }
    r.push_back({"ASEQ", 13061, waterArt()});
    r.push_back({"ASEQ", 13050, sparklesArt()});
    for (int k = 0; k < 6; ++k) {
        r.push_back({"ASEQ", uint32_t(kDrains[k]), drainArt(k)});
        r.push_back({"ASEQ", uint32_t(kTreasures[k]), treasureArt(k)});
    }
    const struct {
        int16_t settled, head, body, arms;
        const es::Look& look;
        bool radio;
    } characters[] = {{13007, 13012, 13017, 13021, kToolkitLook, false},
                      {13008, 13011, 13018, 13022, kRadioLook, true},
                      {13010, 0, 0, 0, kGizmarkLook, false}};
    for (const auto& c : characters) {
        r.push_back({"ASEQ", uint32_t(c.settled), es::settledArt(c.look, c.radio)});
        if (!c.head) continue;
        r.push_back({"ASEQ", uint32_t(c.head), es::headArt(c.look)});
        r.push_back({"ASEQ", uint32_t(c.body), bodyArt(c.look, c.radio)});
        r.push_back({"ASEQ", uint32_t(c.arms), armsArt(c.look)});
    }
    r.push_back({"ASEQ", 13024, es::movingArt(kRadioLook, true, 2)});
    r.push_back({"ASEQ", 13025, es::movingArt(kToolkitLook, false, 3)});
    r.push_back({"ASEQ", 13023, es::movingArt(kGizmarkLook, false, 4)});
    r.push_back({"ASEQ", 13049, es::cloudsArt()});
    return r;
}

inline std::vector<GroupResource> makeSharedResources() {
    std::vector<GroupResource> r;
    for (size_t v = 0; v < kDataSets.size(); ++v)
        r.push_back({"K2DS", uint32_t(v + 1), Bytes(kDataSets[v].begin(), kDataSets[v].end())});
    const struct {
        uint32_t id;
        double hz;
        int32_t ms;
    } sounds[] = {{13010, 110, 2000}, {13011, 600, 200}, {13013, 880, 300},
                  {13015, 180, 900},  {13016, 150, 400}, {13046, 220, 400}};
    for (const auto& s : sounds) r.push_back({"WAVE", s.id, eq::toneWave(s.hz, s.ms)});
    for (int id = 13040; id <= 13075; ++id)
        if (id != 13046)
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

// The leave movie: a key half rising over the water.
inline Bytes leaveMovie() {
    std::vector<fixgen::SmkFrame> frames(kMovieFrames);
    for (int32_t f = 0; f < kMovieFrames; ++f) {
        std::vector<uint8_t> px(size_t(kMovieW) * kMovieH, 1);
        for (int32_t y = kMovieH - 50; y < kMovieH; ++y)
            for (int32_t x = 0; x < kMovieW; ++x) px[size_t(y) * kMovieW + size_t(x)] = 3;
        const int32_t top = kMovieH - 80 - f * 30, left = kMovieW / 2 - 30;
        for (int32_t y = top; y < top + 10; ++y)
            for (int32_t x = left; x < left + 60; ++x)
                if (y >= 0 && y < kMovieH) px[size_t(y) * kMovieW + size_t(x)] = 2;
        frames[size_t(f)].pixels = std::move(px);
    }
    fixgen::SmkPalette p(256, {0, 0, 0});
    p[1] = {4, 10, 24};
    p[2] = {63, 60, 20};
    p[3] = {10, 22, 44};
    frames[0].palette = p;
    return fixgen::smackerMovie({uint32_t(kMovieW), uint32_t(kMovieH), 100, 0}, frames);
}

// The files below the disc's Assets folder.
inline std::vector<std::pair<std::string, Bytes>> assetFiles() {
    return {{kPartsFile, partsGroupFile()}, {kSharedFile, sharedGroupFile()}};
}

}  // namespace sampledisc::shapestones
