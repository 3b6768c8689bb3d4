// The word-bridge pieces of the sample disc, all drawn and voiced here, in
// "TVR3.grp":
//
//   top level       the "M3DS" data sets 111 to 545 (area x 100 + level x 10
//                   + visit), the words' speeches (disc_talk.h's voice, ids
//                   from kFirstWordSpeech on), tile backgrounds 14963 and
//                   14964, falls 14965 to 14970, the Vuk 14957 with its head
//                   14958, eyes 14959 and 14960 and spits 14961 and 14962,
//                   the scepter 14980, the hub's sign 14949 (in the dusk
//                   colours) and the effect sounds
//   group 14950 + a the area's palette and background 14950 (sky, two
//                   cliffs, the gap with the area's slot places, the tray and
//                   the spit spot), the bridge ambient 14952 + a, the start
//                   and finish tile 15063 + a, the supply 15034 + a (14
//                   pictures: 14 tiles down to one) and the pacer's
//                   animations of the area
//   group 15010 + a the sealing 15018 + a (planks over every slot, the whole
//                   bridge last) and the sealed bridge's ambient 15028
//   group 15020 + a the completion animation of the area (areas 0 to 3)
//   top level, for the scene ("TVR3-1.mps" .. "TVR3-5.mps" make a
//                   TVR3Scene of their area): the companions 14981 (toolkit),
//                   14982 (radio), 14984 (Gizmark) and 14985 (the last
//                   area's), each with its head 14987, 14986, 14988, 14989
//                   and two fidgets (kFidgets); the look poses 15045 and
//                   15046 (pictures 0 to 8, the head turning from level to
//                   straight up); the named actions 14996 to 14999; the
//                   practice-map button 15061; the scene's sounds (14978,
//                   14980, 14983, 14984, the seals' 14985 + a, the loop
//                   14975); the speeches 15050 to 15270 (kFirstSpeech ..
//                   kLastSpeech, disc_talk.h's voice)
// and "Movies\MV600.smk" (lastMovie), the end of the game.
//
// What a player (and a test) presses or drags, at its stored place:
//   the Vuk          (kVukX, kVukY), kVukW x kVukH; its face is the head's
//                    box (kHeadL.. in the Vuk's box)
//   the companions   their Companion box (x, y, w, h); pressX/pressY give a
//                    point of the body; the toolkit character's bag covers
//                    the toolkit hotspot (91, 377)-(102, 404), the radio
//                    character's radio the radio hotspot (98, 451)-(117, 478)
//   the scepter      (kScepterX, kScepterY), kScepterW x kScepterH; its tip
//                    is the top middle
//   the supply       (kSupplyX, kSupplyY), kSupplyW x kSupplyH
//   a tile           kTileW x kTileH lying (kTileH x kTileW standing); the
//                    Vuk spits it to (12, 122) lying or (39, 95) standing
//                    (spitArt's last picture); the tray's places are the
//                    tray's (from (14, 207), 54 apart); on the bridge a place
//                    (column, row) of the area's Layout has its top left at
//                    (originX + 54 x column, originY + 54 x row)
//   the word tools   10 to 14 in the toolkit's pouch 2 (disc_toolkit.h's
//                    art; the hub gives one of each to a player who has none)
//   the strips       the scene's own: right (571, 0)-(640, 480), left
//                    (0, 0)-(148, 198), (0, 0)-(148, 480) once sealed
//
// One-shot animations end on a pause entry before their last picture, so
// their end links come there and the last picture is the one that stays.
// Each data set carries one solution of its area's layout as a comment:
// every tile's place, the touching ends sharing a category. In code:
// tilesInTextOrder(area, level, visit)[id] is tile id of the set as the
// reader numbers it, with its place (West or North cell) unless it is a
// spare; laying every non-spare tile on its place completes the bridge, in
// any order.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "disc_actions.h"
#include "disc_equations.h"
#include "disc_gizmark.h"
#include "disc_hub_life.h"
#include "disc_labels.h"
#include "disc_talk.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/bridge_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/smk_writer.h"
#include "fixgen/wave_writer.h"

namespace sampledisc::bridge {

using Bytes = std::vector<uint8_t>;
using equations::Picture;
using equations::picture;
using fixgen::AseqEntry;

inline constexpr const char* kGroupFile = "TVR3.grp";
inline constexpr int16_t kScene = 14950;
inline constexpr int16_t kHubSign = 14949;
inline constexpr int16_t kVuk = 14957, kVukHead = 14958, kEyesClosed = 14959, kEyesOpen = 14960;
inline constexpr int16_t kSpitHorizontal = 14961, kSpitVertical = 14962;
inline constexpr int16_t kTileHorizontal = 14963, kTileVertical = 14964, kFirstFall = 14965;
inline constexpr int16_t kFirstAmbient = 14952, kSealedAmbient = 15028, kFirstSeal = 15018;
inline constexpr int16_t kScepter = 14980, kFirstSupply = 15034, kFirstEndTile = 15063;
inline constexpr int16_t kCompletion[4] = {15024, 15040, 15042, 15044};
inline constexpr int16_t kCompletionSound[4] = {14991, 14993, 14995, 14997};
inline constexpr int16_t kFirstWordSpeech = 15400;

// The hub's sign to the word bridge, left of the number game's.
inline constexpr int32_t kSignX = 52, kSignY = 412, kSignW = 44, kSignH = 54;

// Where the pieces stand.
inline constexpr int32_t kVukX = 20, kVukY = 2, kVukW = 100, kVukH = 116;
inline constexpr int32_t kHeadL = 10, kHeadT = 0, kHeadR = 90, kHeadB = 62;  // in the Vuk's box
inline constexpr int32_t kEyesL = 24, kEyesT = 16, kEyesR = 76, kEyesB = 32;
inline constexpr int32_t kMouthX = 50, kMouthY = 46;
inline constexpr int32_t kTileW = 104, kTileH = 50;
inline constexpr int32_t kScepterX = 596, kScepterY = 120, kScepterW = 18, kScepterH = 96;
inline constexpr int32_t kSupplyX = 578, kSupplyY = 300, kSupplyW = 56, kSupplyH = 80;

// Palette slots; 0 is the tiles' ink, 255 their transparent key.
inline constexpr uint8_t kInk = 0, kClear = 255, kSkyFirst = 10, kRock = 100, kRockDark = 101, kRockLight = 102,
                         kGap = 103, kGapDeep = 104, kTileFace = 110, kTileEdge = 111, kTileLine = 112,
                         kEndStone = 113, kSkin = 120, kSkinDark = 121, kEyeWhite = 122, kPupil = 123, kMouth = 124,
                         kWood = 130, kWoodDark = 131, kGold = 140, kStaff = 141, kPlank = 150, kPlankDark = 151,
                         kGlow = 152, kBird = 160, kBat = 161, kLeaf = 162, kSpark = 170, kSlot = 180,
                         kFace = 190, kFaceDark = 191, kHair = 192, kClothRed = 193, kClothBlue = 194,
                         kClothGold = 195, kClothPurple = 196, kBoot = 197, kMetal = 198, kDial = 199;

inline std::vector<std::array<uint16_t, 3>> palette(int area) {
    std::vector<std::array<uint16_t, 3>> p(256, {0, 0, 0});
    auto c = [](int v) { return static_cast<uint16_t>(std::clamp(v, 0, 255) << 8); };
    for (int i = 0; i < 32; ++i) p[kSkyFirst + i] = {c(70 + i * 3 + area * 12), c(120 + i * 3), c(200 - area * 10)};
    const int colours[][4] = {
        {kInk, 25, 20, 15},       {kRock, 130, 110, 90},    {kRockDark, 90, 75, 60},   {kRockLight, 170, 150, 125},
        {kGap, 45, 40, 60},       {kGapDeep, 25, 20, 35},   {kTileFace, 240, 225, 185}, {kTileEdge, 150, 115, 70},
        {kTileLine, 190, 160, 115}, {kSkin, 90, 160, 90},   {kSkinDark, 50, 110, 60},  {kEyeWhite, 245, 245, 235},
        {kPupil, 30, 30, 40},     {kMouth, 110, 30, 40},    {kWood, 160, 110, 60},     {kWoodDark, 110, 70, 35},
        {kGold, 245, 200, 60},    {kStaff, 120, 80, 50},    {kPlank, 175, 125, 70},    {kPlankDark, 120, 80, 45},
        {kGlow, 255, 240, 170},   {kBird, 60, 60, 80},      {kBat, 80, 50, 90},        {kLeaf, 90, 150, 60},
        {kSpark, 255, 255, 210},  {kSlot, 75, 70, 95},      {kClear, 255, 0, 255},
        {kFace, 240, 195, 155},   {kFaceDark, 195, 140, 100}, {kHair, 80, 45, 25},     {kClothRed, 200, 60, 55},
        {kClothBlue, 60, 90, 170}, {kClothGold, 220, 170, 40}, {kClothPurple, 130, 70, 150}, {kBoot, 50, 35, 30},
        {kMetal, 150, 155, 165},  {kDial, 90, 220, 120},
    };
    for (const auto& k : colours) p[size_t(k[0])] = {c(k[1]), c(k[2]), c(k[3])};
    for (int a = 0; a < 5; ++a) p[size_t(kEndStone + a)] = {c(150 + a * 20), c(140 - a * 10), c(120 + a * 15)};
    return p;
}

// ---- the layouts ---------------------------------------------------------------------

// Each area's grid: its origin and rows of kinds (N S E W, '.' none).
struct Layout {
    int32_t originX, originY;
    int32_t startRow, finishRow;
    std::vector<std::string> rows;
    int32_t columns() const { return int32_t(rows[0].size()); }
    char at(int32_t c, int32_t r) const {
        if (r < 0 || c < 0 || r >= int32_t(rows.size()) || c >= columns()) return '.';
        return rows[size_t(r)][size_t(c)];
    }
};

inline const Layout& layout(int area) {
    static const Layout kLayouts[5] = {
        {139, 50, 6, 0, {".....NWE", "..NWESN.", "..S.N.S.", "..N.S.N.", ".NS.WES.", ".S......", "WE......"}},
        {144, 43, 4, 0, {"....WEWE", "....N.N.", "....S.S.", "..NWE.N.", "WES.N.S.", "....S.N.", "....WES."}},
        {142, 109, 0, 0, {"WEN..NWE", "..SWES..", ".NN..NN.", ".SS..SS.", "..WEWE..", "..WEWE.."}},
        {143, 69, 1, 5, {"....NWE.", "WEN.S.N.", "..S.N.S.", "..N.S.N.", "..S.N.S.", "..N.S.WE", "..SWEWE."}},
        {142, 56, 5, 5, {"..NWEN..", "..S..S..", "..N.WEN.", "..S.N.S.", "..N.SN..", "WESN.SWE", "...S...."}},
    };
    return kLayouts[std::clamp(area, 0, 4)];
}

// A place: its West or North cell.
struct Place {
    int32_t column, row;
    bool vertical;
};

inline std::vector<Place> places(const Layout& l) {
    std::vector<Place> out;
    for (int32_t r = 0; r < int32_t(l.rows.size()); ++r)
        for (int32_t c = 0; c < l.columns(); ++c) {
            if (l.at(c, r) == 'W') out.push_back({c, r, false});
            if (l.at(c, r) == 'N') out.push_back({c, r, true});
        }
    return out;
}

// ---- the words -------------------------------------------------------------------------

// Categories of words that may touch; a level adds the words after the bar
// of its theme (level 2 on: "laranja" is a fruit and a colour; level 3 on:
// compounds). Every word is written without accents, so any tile face draws it.
struct Theme {
    std::vector<const char*> words;
    const char* fromLevel2;
    const char* fromLevel3;
};
inline const std::vector<Theme>& themes() {
    static const std::vector<Theme> kThemes = {
        {{"gato", "pato", "vaca", "peixe", "sapo", "galo"}, nullptr, "beija-flor"},
        {{"azul", "verde", "roxo", "preto", "branco", "rosa"}, "laranja", nullptr},
        {{"uva", "pera", "banana", "manga", "caju", "coco"}, "laranja", nullptr},
        {{"um", "dois", "cinco", "seis", "sete", "oito"}, nullptr, nullptr},
        {{"porta", "janela", "mesa", "cama", "vaso", "tapete"}, nullptr, "guarda-roupa"},
        {{"sol", "lua", "estrela", "nuvem", "chuva", "vento"}, nullptr, "arco-iris"},
    };
    return kThemes;
}

inline std::vector<std::string> themeWords(int theme, int level) {
    const Theme& t = themes()[size_t(theme)];
    std::vector<std::string> w(t.words.begin(), t.words.end());
    if (level >= 2 && t.fromLevel2) w.push_back(t.fromLevel2);
    if (level >= 3 && t.fromLevel3) w.push_back(t.fromLevel3);
    return w;
}

// Every word once, in theme order: word k speaks as kFirstWordSpeech + k.
inline const std::vector<std::string>& allWords() {
    static const std::vector<std::string> kAll = [] {
        std::vector<std::string> out;
        for (size_t t = 0; t < themes().size(); ++t)
            for (const std::string& w : themeWords(int(t), 4))
                if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
        return out;
    }();
    return kAll;
}

inline int32_t speechId(const std::string& word) {
    const auto& all = allWords();
    const auto it = std::find(all.begin(), all.end(), word);
    return it == all.end() ? 0 : kFirstWordSpeech + int32_t(it - all.begin());
}

// The word's syllables in the disc's voice: one per vowel group.
inline std::vector<talk::Syllable> syllablesOf(const std::string& word) {
    std::vector<talk::Syllable> out;
    bool inVowel = false;
    for (char ch : word) {
        const talk::Syllable* v = nullptr;
        switch (ch) {
            case 'a': v = &talk::kA; break;
            case 'e': v = &talk::kE; break;
            case 'i': v = &talk::kI; break;
            case 'o': v = &talk::kO; break;
            case 'u': v = &talk::kU; break;
            default: break;
        }
        if (v && !inVowel) out.push_back(talk::syl(*v, 150, 30));
        inVowel = v != nullptr;
    }
    if (out.empty()) out.push_back(talk::syl(talk::kU, 150, 30));
    out.back().ms = 230;
    out.back().gapMs = 120;
    return out;
}

// ---- the data sets -----------------------------------------------------------------

// A tile of a data set and, for tiles of the solution, its place.
struct SetTile {
    std::string word1, word2;
    bool vertical = false;
    bool spare = false;
    Place place{};
};

struct DataSet {
    SetTile start, finish;
    std::vector<SetTile> tiles;  // in text order
    std::vector<std::vector<std::string>> categories;
};

// The data set of area number 1 to 5, level 1 to 4 and visit 1 to 5: the
// slot cells that touch across tiles form groups; each group takes one theme
// and every end in it a word of that theme. Level + 1 spare tiles follow.
inline DataSet dataSet(int areaNumber, int level, int visit) {
    const Layout& l = layout(areaNumber - 1);
    uint32_t seed = uint32_t(areaNumber * 100 + level * 10 + visit) * 2654435761u;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const std::vector<Place> all = places(l);
    // Which place each slot cell belongs to.
    std::map<std::pair<int32_t, int32_t>, size_t> owner;
    for (size_t i = 0; i < all.size(); ++i) {
        owner[{all[i].column, all[i].row}] = i;
        owner[all[i].vertical ? std::make_pair(all[i].column, all[i].row + 1)
                              : std::make_pair(all[i].column + 1, all[i].row)] = i;
    }
    // Groups of cells touching across tiles (union by smallest key).
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> parent;
    for (const auto& [cell, place] : owner) parent[cell] = cell;
    auto find = [&parent](std::pair<int32_t, int32_t> c) {
        while (parent[c] != c) c = parent[c];
        return c;
    };
    for (const auto& [cell, place] : owner)
        for (const auto& d : {std::make_pair(1, 0), std::make_pair(0, 1)}) {
            const std::pair<int32_t, int32_t> n{cell.first + d.first, cell.second + d.second};
            const auto o = owner.find(n);
            if (o == owner.end() || o->second == place) continue;
            const auto a = find(cell), b = find(n);
            if (a != b) parent[std::max(a, b)] = std::min(a, b);
        }
    const int themeCount = std::min(int(themes().size()), 2 + level);
    const int firstTheme = (areaNumber + visit) % int(themes().size());
    std::map<std::pair<int32_t, int32_t>, int> groupTheme;
    int nextGroup = 0;
    auto themeOf = [&](std::pair<int32_t, int32_t> cell) {
        const auto g = find(cell);
        if (!groupTheme.count(g)) groupTheme[g] = (firstTheme + nextGroup++ % themeCount) % int(themes().size());
        return groupTheme[g];
    };
    auto wordOf = [&](std::pair<int32_t, int32_t> cell) {
        const std::vector<std::string> w = themeWords(themeOf(cell), level);
        return w[next(uint32_t(w.size()))];
    };
    DataSet set;
    std::vector<SetTile> solution;
    for (const Place& p : all) {
        SetTile t;
        t.vertical = p.vertical;
        t.place = p;
        t.word1 = wordOf({p.column, p.row});
        t.word2 = wordOf(p.vertical ? std::make_pair(p.column, p.row + 1) : std::make_pair(p.column + 1, p.row));
        if (!p.vertical && p.column == 0 && p.row == l.startRow) set.start = t;
        else if (!p.vertical && p.column == l.columns() - 2 && p.row == l.finishRow) set.finish = t;
        else solution.push_back(t);
    }
    // Spares: ends of the themes in play, any orientation.
    std::set<int> inPlay;
    for (const auto& [g, theme] : groupTheme) inPlay.insert(theme);
    const std::vector<int> playing(inPlay.begin(), inPlay.end());
    for (int k = 0; k <= level; ++k) {
        SetTile t;
        t.spare = true;
        t.vertical = next(2) == 1;
        const int theme = playing[next(uint32_t(playing.size()))];
        const std::vector<std::string> w = themeWords(theme, level);
        t.word1 = w[next(uint32_t(w.size()))];
        const std::vector<std::string> w2 = themeWords(playing[next(uint32_t(playing.size()))], level);
        t.word2 = w2[next(uint32_t(w2.size()))];
        solution.push_back(t);
    }
    // Text order mixes the solution's tiles with the spares.
    for (size_t i = solution.size(); i > 1; --i) std::swap(solution[i - 1], solution[next(uint32_t(i))]);
    set.tiles = solution;
    for (int theme : playing) set.categories.push_back(themeWords(theme, level));
    return set;
}

// The "M3DS" text of a data set (fixgen's writer: the tile counter runs
// through the horizontal, then the vertical tiles), the solution first as
// comments.
inline std::string dataSetText(int areaNumber, int level, int visit) {
    const DataSet d = dataSet(areaNumber, level, visit);
    fixgen::M3dsSet set;
    set.start = {d.start.word1, d.start.word2};
    set.finish = {d.finish.word1, d.finish.word2};
    std::string t = "# Word bridge, area " + std::to_string(areaNumber) + ", level " + std::to_string(level) +
                    ", visit " + std::to_string(visit) + ".\r\n; A solution, tile by tile (id: column row):\r\n";
    int32_t id = 0;
    for (bool vertical : {false, true})
        for (const SetTile& s : d.tiles) {
            if (s.vertical != vertical) continue;
            (vertical ? set.vertical : set.horizontal).push_back({s.word1, s.word2});
            if (!s.spare)
                t += ";   " + std::to_string(id) + ": " + std::to_string(s.place.column) + " " +
                     std::to_string(s.place.row) + "\r\n";
            ++id;
        }
    std::set<std::string> said;
    for (const auto& c : d.categories) {
        set.matches.push_back(c);
        said.insert(c.begin(), c.end());
    }
    for (const std::string& w : allWords())
        if (said.count(w)) set.speeches.push_back({w, speechId(w)});
    return t + fixgen::m3dsText(set);
}

// The tiles of the text in text order, as the reader makes them (ids 0 on).
inline std::vector<SetTile> tilesInTextOrder(int areaNumber, int level, int visit) {
    const DataSet d = dataSet(areaNumber, level, visit);
    std::vector<SetTile> ordered;
    for (bool vertical : {false, true})
        for (const SetTile& s : d.tiles)
            if (s.vertical == vertical) ordered.push_back(s);
    return ordered;
}

// ---- the art --------------------------------------------------------------------------

inline Bytes animation(std::vector<Bytes> cels, std::vector<AseqEntry> entries, int8_t rate, int32_t x = -1,
                       int32_t y = -1) {
    return equations::animation(std::move(cels), std::move(entries), rate, x, y);
}
inline std::vector<AseqEntry> playedOnce(int n) { return equations::playedOnce(n); }

inline Bytes still(Picture& p, int32_t x, int32_t y) { return animation({p.cel()}, {picture(0)}, 10, x, y); }

inline Bytes tileFace(int32_t w, int32_t h, uint8_t face, bool vertical) {
    Picture p(w, h);
    p.rect(2, 0, w - 2, h, kTileEdge);
    p.rect(0, 2, w, h - 2, kTileEdge);
    p.rect(3, 3, w - 3, h - 3, face);
    if (vertical) p.rect(6, h / 2 - 1, w - 6, h / 2 + 1, kTileLine);
    else p.rect(w / 2 - 1, 6, w / 2 + 1, h - 6, kTileLine);
    return p.cel();
}

inline Bytes tileArt(bool vertical) {
    const int32_t w = vertical ? kTileH : kTileW, h = vertical ? kTileW : kTileH;
    return animation({tileFace(w, h, kTileFace, vertical)}, {picture(0)}, 10);
}

inline Bytes endTileArt(int area) { return animation({tileFace(kTileW, kTileH, uint8_t(kEndStone + area), false)}, {picture(0)}, 10); }

// A tile tumbling down from where it lay: five pictures shrinking and
// drifting towards the side it falls to (-1 left, 0 down, 1 right).
inline Bytes fallArt(bool vertical, int side) {
    std::vector<Bytes> cels;
    std::vector<AseqEntry> entries;
    for (int k = 0; k < 6; ++k) {
        const int32_t w = (vertical ? kTileH : kTileW) * (6 - k) / 6, h = (vertical ? kTileW : kTileH) * (6 - k) / 6;
        cels.push_back(tileFace(std::max(w, 8), std::max(h, 8), kTileFace, vertical));
        entries.push_back({int16_t(side * k * 14), int16_t(k * k * 8), int16_t(k), 0});
    }
    std::vector<AseqEntry> e(entries.begin(), entries.end() - 1);
    e.push_back(equations::kPause);
    e.push_back(entries.back());
    return animation(cels, e, 12);
}

// The area's background: sky, two cliffs and the gap, the slot places of
// its layout, the tray and the spit spot.
inline Bytes backgroundArt(int area) {
    const Layout& l = layout(area);
    QXMemCanvas canvas(640, 480, 8);
    const int32_t gapL = l.originX, gapR = l.originX + 54 * l.columns();
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            uint8_t v = uint8_t(kSkyFirst + std::min(31, y * 32 / 200));
            if (y > 120) {
                const bool cliff = x < gapL - 6 + int32_t(6 * std::sin(y / 17.0)) ||
                                   x > gapR + 6 + int32_t(6 * std::sin(y / 13.0));
                v = cliff ? ((x / 12 + y / 9) % 5 ? kRock : kRockDark) : (y > 380 ? kGapDeep : kGap);
            }
            canvas.pixels[size_t(y) * size_t(canvas.rowBytes) + size_t(x)] = v;
        }
    auto fill = [&](int32_t l0, int32_t t0, int32_t r0, int32_t b0, uint8_t v) {
        for (int32_t y = std::max(0, t0); y < std::min(480, b0); ++y)
            for (int32_t x = std::max(0, l0); x < std::min(640, r0); ++x)
                canvas.pixels[size_t(y) * size_t(canvas.rowBytes) + size_t(x)] = v;
    };
    // The slot cells: a dark frame around each, so the places show.
    for (int32_t r = 0; r < int32_t(l.rows.size()); ++r)
        for (int32_t c = 0; c < l.columns(); ++c) {
            if (l.at(c, r) == '.') continue;
            const int32_t x = l.originX + 54 * c, y = l.originY + 54 * r;
            fill(x, y, x + 54, y + 54, kSlot);
            fill(x + 2, y + 2, x + 52, y + 52, kGapDeep);
        }
    // The tray's places (three lying, from (14, 207), 54 apart; the lowest
    // standing one (14, 369)-(64, 473)) and the spit spot below the Vuk; the
    // toolkit and radio characters stand right of the standing place.
    fill(10, 203, 124, 373, kWoodDark);
    fill(10, 369, 68, 477, kWoodDark);
    fill(14, 207, 120, 369, kWood);
    fill(14, 369, 64, 473, kWood);
    fill(8, 118, 120, 176, kRockLight);
    fill(12, 122, 116, 172, kRock);
    fixgen::AseqSpec layoutSpec;
    layoutSpec.sequences.push_back(fixgen::pictureSequence(1));
    layoutSpec.cels.push_back(fixgen::celFromCanvas(&canvas, kClear));
    return fixgen::aseq(layoutSpec);
}

// Mist drifting in the gap while the bridge is built (a loop).
inline Bytes ambientArt(int area) {
    const Layout& l = layout(area);
    const int32_t w = 54 * l.columns();
    std::vector<Bytes> cels;
    for (int k = 0; k < 4; ++k) {
        Picture p(w, 24);
        for (int s = 0; s < 12; ++s) p.disc((s * 37 + k * 13) % (w - 8) + 4, (s * 7 + k * 5) % 16 + 4, 2, kSpark);
        cels.push_back(p.cel());
    }
    return animation(cels, {picture(0), picture(1), picture(2), picture(3), equations::kLoop}, 6, l.originX,
                     l.originY + 54 * int32_t(l.rows.size()) - 12);
}

// Planks on every slot cell: the whole bridge.
inline Bytes bridgeCel(const Layout& l, int upToRow) {
    Picture p(54 * l.columns(), 54 * int32_t(l.rows.size()));
    for (int32_t r = 0; r < int32_t(l.rows.size()) && r <= upToRow; ++r)
        for (int32_t c = 0; c < l.columns(); ++c) {
            if (l.at(c, r) == '.') continue;
            p.rect(54 * c, 54 * r, 54 * c + 54, 54 * r + 54, kPlankDark);
            for (int32_t k = 0; k < 4; ++k) p.rect(54 * c + 2, 54 * r + 2 + 13 * k, 54 * c + 52, 54 * r + 13 + 13 * k, kPlank);
        }
    return p.cel();
}

// The sealing: the planks come row by row; the whole bridge stays.
inline Bytes sealArt(int area) {
    const Layout& l = layout(area);
    std::vector<Bytes> cels;
    const int rows = int(l.rows.size());
    for (int r = 0; r < rows; ++r) cels.push_back(bridgeCel(l, r));
    return animation(cels, playedOnce(rows), 6, l.originX, l.originY);
}

// A glow running along the sealed bridge (a loop).
inline Bytes sealedAmbientArt() {
    std::vector<Bytes> cels;
    for (int k = 0; k < 4; ++k) {
        Picture p(60, 20);
        p.disc(10 + k * 13, 10, 6, kGlow);
        cels.push_back(p.cel());
    }
    return animation(cels, {picture(0), picture(1), picture(2), picture(3), equations::kLoop}, 6, 300, 20);
}

// A creature crossing the sky once: a bird, a bat or a leaf, by number.
inline Bytes pacerArt(int16_t id) {
    const int kind = id % 3;
    const uint8_t colour = kind == 0 ? kBird : kind == 1 ? kBat : kLeaf;
    const int dir = id % 2 ? 1 : -1;
    std::vector<Bytes> cels;
    for (int wing = 0; wing < 2; ++wing) {
        Picture p(20, 12);
        p.disc(10, 6, 3, colour);
        p.rect(wing ? 0 : 2, wing ? 2 : 5, 20 - (wing ? 0 : 2), wing ? 4 : 7, colour);
        cels.push_back(p.cel());
    }
    std::vector<AseqEntry> e;
    const int steps = 16;
    for (int k = 0; k < steps; ++k)
        e.push_back({int16_t(dir * k * 26), int16_t(int32_t(8 * std::sin(k / 2.0))), int16_t(k % 2), 0});
    const AseqEntry last = e.back();
    e.back() = equations::kPause;
    e.push_back(last);
    const int32_t startX = dir > 0 ? 150 : 560;
    return animation(cels, e, 8, startX, 14 + (id % 5) * 12);
}

// The supply: a stack of tiles, 14 down to 1.
inline Bytes supplyArt(int area) {
    std::vector<Bytes> cels;
    std::vector<AseqEntry> e;
    for (int n = 14; n >= 1; --n) {
        Picture p(kSupplyW, kSupplyH);
        for (int k = 0; k < n; ++k) {
            const int32_t y = kSupplyH - 6 - k * 5;
            p.rect(4 + (k % 2) * 4, y, kSupplyW - 8 + (k % 2) * 4, y + 5, kTileEdge);
            p.rect(5 + (k % 2) * 4, y + 1, kSupplyW - 9 + (k % 2) * 4, y + 4, uint8_t(k == n - 1 ? kEndStone + area : kTileFace));
        }
        cels.push_back(p.cel());
        e.push_back(picture(int16_t(14 - n)));
    }
    e.push_back(equations::kPause);
    e.push_back(picture(13));
    return animation(cels, e, 10, kSupplyX, kSupplyY);
}

inline Bytes scepterArt() {
    Picture p(kScepterW, kScepterH);
    p.rect(kScepterW / 2 - 2, 14, kScepterW / 2 + 2, kScepterH, kStaff);
    p.disc(kScepterW / 2, 9, 8, kGold);
    p.disc(kScepterW / 2 - 2, 7, 2, kSpark);
    return animation({p.cel()}, {picture(0)}, 10, kScepterX, kScepterY);
}

// The Vuk: a round green keeper; its head with a mouth (0 closed .. 5 wide)
// and eyes (0 shut .. 2 open).
inline void drawVuk(Picture& p, int32_t ox, int32_t oy, int mouth, int eyes, bool body, bool head) {
    if (body) {
        p.disc(ox + 50, oy + 86, 30, kSkinDark);
        p.disc(ox + 50, oy + 88, 26, kSkin);
        p.rect(ox + 22, oy + 108, ox + 40, oy + 116, kSkinDark);
        p.rect(ox + 60, oy + 108, ox + 78, oy + 116, kSkinDark);
    }
    if (!head) return;
    p.disc(ox + 50, oy + 30, 30, kSkinDark);
    p.disc(ox + 50, oy + 31, 27, kSkin);
    for (int32_t cx : {36, 64}) {
        if (eyes > 0) {
            p.disc(ox + cx, oy + 24, 6, kEyeWhite);
            p.disc(ox + cx + 1, oy + 25, eyes > 1 ? 3 : 2, kPupil);
        } else {
            p.rect(ox + cx - 6, oy + 23, ox + cx + 6, oy + 26, kSkinDark);
        }
    }
    if (mouth == 0) p.rect(ox + 38, oy + 45, ox + 62, oy + 48, kMouth);
    else p.rect(ox + 40 - mouth, oy + 43 - mouth, ox + 60 + mouth, oy + 46 + mouth, kMouth);
}

inline Bytes vukBodyArt() {
    Picture p(kVukW, kVukH);
    drawVuk(p, 0, 0, 0, 0, true, true);
    return animation({p.cel()}, {picture(0), equations::kLoop}, 10, kVukX, kVukY);
}

// Entry 0 the still face, entry k + 1 mouth k: the idle head shows entry 0.
inline Bytes vukHeadArt() {
    std::vector<Bytes> cels;
    std::vector<AseqEntry> e{picture(0)};
    for (int k = 0; k < talk::kMouths; ++k) {
        Picture p(kHeadR - kHeadL, kHeadB - kHeadT);
        drawVuk(p, -kHeadL, -kHeadT, k, 0, false, true);
        cels.push_back(p.cel());
        e.push_back(picture(int16_t(k)));
    }
    return animation(cels, e, 9, kVukX + kHeadL, kVukY + kHeadT);
}

// The eyes alone, cut to their box: shut to open, or open to shut.
inline Bytes eyesArt(bool opening) {
    std::vector<Bytes> cels;
    for (int k = 0; k < 3; ++k) {
        Picture whole(kVukW, kVukH);
        drawVuk(whole, 0, 0, 0, opening ? k : 2 - k, false, true);
        Picture p(kEyesR - kEyesL, kEyesB - kEyesT);
        for (int32_t y = 0; y < kEyesB - kEyesT; ++y)
            for (int32_t x = 0; x < kEyesR - kEyesL; ++x) p.dot(x, y, whole.row(kEyesT + y)[kEyesL + x]);
        cels.push_back(p.cel());
    }
    return animation(cels, playedOnce(3), 8, kVukX + kEyesL, kVukY + kEyesT);
}

// A tile flying from the Vuk's mouth to the spit spot.
inline Bytes spitArt(bool vertical) {
    const int32_t w = vertical ? kTileH : kTileW, h = vertical ? kTileW : kTileH;
    const int32_t toX = vertical ? 39 : 12, toY = vertical ? 95 : 122;
    const int32_t fromX = kVukX + kMouthX - w / 4, fromY = kVukY + kMouthY;
    std::vector<Bytes> cels;
    std::vector<AseqEntry> e;
    const int steps = 5;
    for (int k = 0; k < steps; ++k) {
        const int32_t cw = std::max(8, w * (k + 1) / steps), ch = std::max(8, h * (k + 1) / steps);
        cels.push_back(tileFace(cw, ch, kTileFace, vertical));
        const int32_t x = fromX + (toX - fromX) * k / (steps - 1), y = fromY + (toY - fromY) * k / (steps - 1);
        e.push_back({int16_t(x - fromX), int16_t(y - fromY), int16_t(k), 0});
    }
    const AseqEntry last = e.back();
    e.back() = equations::kPause;
    e.push_back(last);
    return animation(cels, e, 10, fromX, fromY);
}

// The completion: sparks rising over the sealed bridge.
inline Bytes completionArt(int area) {
    std::vector<Bytes> cels;
    for (int k = 0; k < 6; ++k) {
        Picture p(300, 120);
        for (int s = 0; s < 10; ++s) p.disc((s * 29 + k * 7 + area * 11) % 290 + 5, 110 - (s * 13 + k * 17) % 100, 3, s % 2 ? kSpark : kGold);
        cels.push_back(p.cel());
    }
    return animation(cels, playedOnce(6), 10, 190, 40);
}

// The hub's sign, in the dusk scene's colours: a plank bridge on a post.
inline Bytes hubSignArt() {
    Picture p(kSignW, kSignH);
    p.rect(kSignW / 2 - 3, 22, kSignW / 2 + 3, kSignH, kDuskHill);
    p.rect(0, 2, kSignW, 24, kDuskHill + 2);
    for (int32_t x = 3; x < kSignW - 3; x += 8) p.rect(x, 8, x + 6, 18, kDuskSun);
    p.rect(2, 5, kSignW - 2, 7, kDuskStar);
    // A loop keeps it on screen once a script shows it.
    return animation({p.cel()}, {picture(0), equations::kLoop}, 10, kSignX, kSignY);
}

inline Bytes tone(double hz, int32_t ms) { return fixgen::riffWave(toneSamples(hz, ms), 11025); }

// ---- the companions --------------------------------------------------------------------

// The scene's four companion characters. Each stands in its box (stored
// position = the box's top left; every picture of the character, its head,
// look pose and named actions is the whole figure in that box, so nothing
// of it vanishes while a pose plays). The toolkit character holds the
// toolkit's bag over the scene's toolkit hotspot (91, 377)-(102, 404) and
// the radio character the radio over the radio hotspot (98, 451)-(117, 478);
// the toolkit character leaves the tray's lowest lying place free (nothing
// of it left of x 118 above y 365).
struct Companion {
    int16_t id, head, look;  // look: the held look action, 0 none
    int32_t x, y, w, h;      // the box
    int32_t headX, headY, headR;  // in the box
    uint8_t cloth, trim;
    int item;  // 0 none, 1 the bag, 2 the radio
};
inline constexpr Companion kToolkitChar{14981, 14987, 15045, 90, 330, 50, 80, 39, 11, 9, kClothRed, kClothBlue, 1};
inline constexpr Companion kRadioChar{14982, 14986, 15046, 90, 410, 50, 70, 38, 9, 8, kClothBlue, kClothGold, 2};
inline constexpr Companion kGizmarkChar{14984, 14988, 0, 578, 222, 56, 74, 28, 12, 10, kClothGold, kClothPurple, 0};
inline constexpr Companion kLastAreaChar{14985, 14989, 0, 578, 14, 56, 100, 28, 14, 11, kClothPurple, kClothRed, 0};
// The bag and the radio in their character's box.
inline constexpr int32_t kBagL = 1, kBagT = 47, kBagR = 12, kBagB = 74;
inline constexpr int32_t kRadioL = 8, kRadioT = 41, kRadioR = 27, kRadioB = 68;
// A point on each companion's body that a press finds (screen).
inline constexpr int32_t pressX(const Companion& c) { return c.x + c.headX; }
inline constexpr int32_t pressY(const Companion& c) { return c.y + c.headY + c.headR + 8; }

// The named actions set on each (fidgets and the hotspots' actions).
inline constexpr int16_t kToolkitLight = 14999, kRadioAction = 14998, kGizmarkAction = 14997,
                         kGizmarkHide = 14996, kPracticeButton = 15061;
inline constexpr int16_t kFidgets[4][2] = {{15000, 15001}, {15002, 15003}, {15004, 15005}, {15006, 15062}};

// One picture of a companion: mouth 0..5 (-1: still), the head turned by
// `look` degrees from level (looking right) towards straight up (-1: the
// face turned to the player), the figure lifted by `lift`, the arm raised,
// and the item lit.
struct CompanionPose {
    int mouth = -1;
    int look = -1;
    int32_t lift = 0;
    bool armUp = false;
    bool lit = false;
};

inline Bytes companionCel(const Companion& c, const CompanionPose& pose) {
    Picture p(c.w, c.h);
    const int32_t hx = c.headX, hy = c.headY - pose.lift, r = c.headR;
    const int32_t bodyT = hy + r + 1, bodyB = c.h - c.h / 4 - pose.lift;
    // Legs and boots, body, the arm.
    p.rect(hx - 6, bodyB, hx - 2, c.h - 3, c.trim);
    p.rect(hx + 2, bodyB, hx + 6, c.h - 3, c.trim);
    p.rect(hx - 8, c.h - 3, hx - 1, c.h, kBoot);
    p.rect(hx + 1, c.h - 3, hx + 8, c.h, kBoot);
    p.rect(hx - 8, bodyT, hx + 9, bodyB, c.cloth);
    p.rect(hx - 8, bodyT, hx - 6, bodyB, c.trim);
    if (pose.armUp) {
        p.rect(hx + 9, bodyT - 12, hx + 13, bodyT + 4, c.cloth);
        p.disc(hx + 11, bodyT - 14, 3, kFace);
    } else {
        p.rect(hx + 9, bodyT + 2, hx + 13, bodyT + 22, c.cloth);
        p.disc(hx + 11, bodyT + 24, 3, kFace);
    }
    // The item, held in the other hand.
    if (c.item == 1) {
        p.rect(kBagR - 2, kBagT - 6, hx - 8, kBagT - 2, c.cloth);
        p.rect(kBagL, kBagT, kBagR, kBagB, pose.lit ? kGold : kWoodDark);
        p.rect(kBagL + 2, kBagT + 2, kBagR - 2, kBagB - 2, pose.lit ? kGlow : kWood);
        p.rect(kBagL + 3, kBagT + 10, kBagR - 3, kBagT + 13, kGold);
    } else if (c.item == 2) {
        p.rect(kRadioR - 2, bodyT + 10, hx - 8, bodyT + 14, c.cloth);
        p.rect(kRadioL, kRadioT, kRadioR, kRadioB, kMetal);
        p.rect(kRadioL + 3, kRadioT + 4, kRadioR - 3, kRadioT + 14, pose.lit ? kGlow : kDial);
        p.disc(kRadioL + 9, kRadioT + 20, 3, kInk);
        p.rect(kRadioR - 4, kRadioT - 8, kRadioR - 2, kRadioT, kMetal);
    }
    // The head: face, hair, eyes looking where the head turns, the mouth.
    p.disc(hx, hy, r, kFaceDark);
    p.disc(hx, hy, r - 1, kFace);
    p.rect(hx - r + 1, hy - r, hx + r, hy - r + 3, kHair);
    if (pose.look < 0) {
        p.rect(hx - 4, hy - 2, hx - 2, hy, kInk);
        p.rect(hx + 2, hy - 2, hx + 4, hy, kInk);
    } else {
        const double a = pose.look * M_PI / 180.0;
        const int32_t ex = int32_t(std::lround(3 * std::cos(a))), ey = -int32_t(std::lround(3 * std::sin(a)));
        for (int32_t side : {-3, 3}) {
            p.rect(hx + side - 1, hy - 3, hx + side + 2, hy, kEyeWhite);
            p.dot(hx + side + (ex > 0 ? 1 : 0), hy - 2 + (ey < 0 ? -1 : 0), kPupil);
        }
        p.disc(hx + 2 * ex, hy + 2 + ey, 1, kFaceDark);  // the nose points the way
    }
    const int32_t my = hy + r / 2;
    if (pose.mouth <= 0) p.rect(hx - 3, my, hx + 4, my + 1, kMouth);
    else p.rect(hx - 2 - pose.mouth / 2, my - pose.mouth / 2, hx + 3 + pose.mouth / 2, my + 1 + pose.mouth / 2, kMouth);
    return p.cel();
}

// Settled: breathing, a pause at the end of each breath.
inline Bytes companionSettled(const Companion& c) {
    CompanionPose in;
    in.lift = 1;
    return animation({companionCel(c, {}), companionCel(c, in)},
                     {picture(0), picture(0), picture(1), picture(1), picture(0), equations::kPause, equations::kLoop},
                     4, c.x, c.y);
}

// Entry 0 the still face, entry k + 1 mouth k.
inline Bytes companionHead(const Companion& c) {
    std::vector<Bytes> cels;
    std::vector<AseqEntry> e{picture(0)};
    for (int k = 0; k < talk::kMouths; ++k) {
        CompanionPose pose;
        pose.mouth = k;
        cels.push_back(companionCel(c, pose));
        e.push_back(picture(int16_t(k)));
    }
    return animation(cels, e, 9, c.x, c.y);
}

// The look pose, held on one picture at a time: picture n, counted from 1
// as the held pose seeks it, shows the head turned by max(0, n - 2) x 15
// degrees (pictures 2 to 8: level to straight up; the hold starts on 1).
inline Bytes companionLook(const Companion& c) {
    std::vector<Bytes> cels;
    std::vector<AseqEntry> e;
    for (int n = 1; n <= 9; ++n) {
        CompanionPose pose;
        pose.look = std::clamp(n - 2, 0, 6) * 15;
        cels.push_back(companionCel(c, pose));
        e.push_back(picture(int16_t(n - 1)));
    }
    return animation(cels, e, 10, c.x, c.y);
}

// A named action played once: a hop (kind 0), a wave (1) or the item lit (2).
inline Bytes companionAction(const Companion& c, int kind) {
    std::vector<Bytes> cels;
    for (int k : {0, 1, 2, 1, 0}) {
        CompanionPose pose;
        if (kind == 0) pose.lift = 2 * k;
        if (kind == 1) pose.armUp = k > 0, pose.mouth = k == 2 ? 5 : 0;
        if (kind == 2) pose.lit = k > 0;
        cels.push_back(companionCel(c, pose));
    }
    return animation(cels, playedOnce(5), 8, c.x, c.y);
}

inline std::vector<fixgen::GroupResource> companionResources(const Companion& c, int index) {
    std::vector<fixgen::GroupResource> r = {
        {"ASEQ", uint32_t(c.id), companionSettled(c)},
        {"ASEQ", uint32_t(c.head), companionHead(c)},
        {"ASEQ", uint32_t(kFidgets[index][0]), companionAction(c, 0)},
        {"ASEQ", uint32_t(kFidgets[index][1]), companionAction(c, 1)},
    };
    if (c.look) r.push_back({"ASEQ", uint32_t(c.look), companionLook(c)});
    return r;
}

// The practice-map button: "MAPA" on a board, up and pressed.
inline Bytes practiceButtonArt() {
    std::vector<Bytes> cels;
    for (uint8_t fill : {kWood, kGold}) {
        std::vector<uint8_t> px = panelPixels(44, 32, fill, kWoodDark);
        drawLabel(px, 44, 32, "MAPA", 22, 16, kInk, 12);
        Picture p(44, 32);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 44; ++x) p.dot(x, y, px[size_t(y) * 44 + size_t(x)]);
        cels.push_back(p.cel());
    }
    return animation(cels, {picture(0), equations::kPause, picture(1), equations::kPause}, 10);
}

// ---- the speeches ----------------------------------------------------------------------

inline constexpr int16_t kFirstSpeech = 15050, kLastSpeech = 15270;

// Two or three syllables in the disc's voice (under half a second).
inline std::vector<talk::Syllable> speechLine(int id) {
    const talk::Syllable vowels[] = {talk::kA, talk::kE, talk::kI, talk::kO, talk::kU};
    std::vector<talk::Syllable> line;
    const int count = 2 + id % 2;
    for (int k = 0; k < count; ++k) line.push_back(talk::syl(vowels[(id + 3 * k) % 5], 110 + 10 * (id % 3), 25));
    return line;
}

// ---- the last movie -------------------------------------------------------------------

// "Movies\MV600.smk": the finished bridge over the gap of the last area,
// plank by plank, then a closing picture with "FIM". 640 x 480, 12 frames
// of 100 ms, no sound.
inline constexpr const char* kLastMovie = "MV600.smk";
inline constexpr int32_t kLastMovieFrames = 12;
inline Bytes lastMovie() {
    const Layout& l = layout(4);
    std::vector<fixgen::SmkFrame> frames(kLastMovieFrames);
    for (int32_t f = 0; f < kLastMovieFrames; ++f) {
        std::vector<uint8_t> px(640 * 480, 1);
        if (f < kLastMovieFrames - 3) {
            for (int32_t y = 300; y < 480; ++y) std::fill(px.begin() + y * 640, px.begin() + y * 640 + 640, uint8_t(2));
            const int32_t planks = (f + 1) * int32_t(l.columns()) / (kLastMovieFrames - 3);
            for (int32_t c = 0; c < planks; ++c) {
                const int32_t x = l.originX + 54 * c;
                for (int32_t y = 280; y < 300; ++y) std::fill(px.begin() + y * 640 + x + 2, px.begin() + y * 640 + x + 52, uint8_t(3));
            }
        } else {
            drawLabel(px, 640, 480, "FIM", 320, 240, 4, 60);
        }
        frames[size_t(f)].pixels = std::move(px);
    }
    fixgen::SmkPalette p(256, {0, 0, 0});
    p[1] = {20, 30, 50};
    p[2] = {12, 10, 16};
    p[3] = {44, 31, 17};
    p[4] = {63, 60, 40};
    frames[0].palette = p;
    return fixgen::smackerMovie({640, 480, 100, 0}, frames);
}

// ---- the file -----------------------------------------------------------------------------

inline std::vector<int16_t> pacerIds(int area) {
    static const int16_t kA[4][2] = {{14976, 15049}, {14977, 15052}, {14978, 15055}, {14979, 15058}};
    static const int16_t kB[4][2] = {{15050, 15051}, {15053, 15054}, {15056, 15057}, {15059, 15060}};
    if (area < 0 || area > 3) return {};
    return {kA[area][0], kA[area][1], kB[area][0], kB[area][1]};
}

inline Bytes groupFile() {
    std::vector<fixgen::GroupResource> r = {
        {"ASEQ", uint32_t(kHubSign), hubSignArt()},
        {"ASEQ", uint32_t(kVuk), vukBodyArt()},
        {"ASEQ", uint32_t(kVukHead), vukHeadArt()},
        {"ASEQ", uint32_t(kEyesClosed), eyesArt(true)},
        {"ASEQ", uint32_t(kEyesOpen), eyesArt(false)},
        {"ASEQ", uint32_t(kSpitHorizontal), spitArt(false)},
        {"ASEQ", uint32_t(kSpitVertical), spitArt(true)},
        {"ASEQ", uint32_t(kTileHorizontal), tileArt(false)},
        {"ASEQ", uint32_t(kTileVertical), tileArt(true)},
        {"ASEQ", uint32_t(kScepter), scepterArt()},
    };
    // Falls: 14965 / 14966 down, 14967 / 14968 to the right, 14969 / 14970
    // to the left (vertical / horizontal).
    for (int k = 0; k < 3; ++k) {
        const int side = k == 0 ? 0 : k == 1 ? 1 : -1;
        r.push_back({"ASEQ", uint32_t(kFirstFall + 2 * k), fallArt(true, side)});
        r.push_back({"ASEQ", uint32_t(kFirstFall + 2 * k + 1), fallArt(false, side)});
    }
    const std::pair<int16_t, Bytes> sounds[] = {
        {14970, tone(520, 300)}, {14971, tone(420, 300)}, {14972, tone(300, 350)}, {14973, tone(200, 600)},
        {14974, tone(900, 120)}, {14975, tone(110, 2000)}, {14976, tone(150, 1500)}, {14981, tone(700, 200)},
        {14982, tone(800, 120)}, {14998, tone(330, 350)}, {14999, tone(600, 120)}, {15000, tone(500, 200)},
    };
    for (const auto& [id, wave] : sounds) r.push_back({"WAVE", uint32_t(id), wave});
    // The scene's sounds: 14978 the first greeting's fanfare, 14980 the
    // supply tool taken, 14983 a tile that fits, 14984 a tile stored in the
    // tray, 14985 + a the sealing of area a's bridge.
    const std::pair<int16_t, Bytes> sceneSounds[] = {
        {14978, tone(880, 500)}, {14980, tone(1040, 250)}, {14983, tone(760, 200)}, {14984, tone(470, 180)},
    };
    for (const auto& [id, wave] : sceneSounds) r.push_back({"WAVE", uint32_t(id), wave});
    for (int a = 0; a < 5; ++a) r.push_back({"WAVE", uint32_t(14985 + a), tone(300 + 40 * a, 900)});
    const Companion* companions[4] = {&kToolkitChar, &kRadioChar, &kGizmarkChar, &kLastAreaChar};
    for (int k = 0; k < 4; ++k)
        for (auto& res : companionResources(*companions[k], k)) r.push_back(std::move(res));
    r.push_back({"ASEQ", uint32_t(kToolkitLight), companionAction(kToolkitChar, 2)});
    r.push_back({"ASEQ", uint32_t(kRadioAction), companionAction(kRadioChar, 2)});
    r.push_back({"ASEQ", uint32_t(kGizmarkAction), companionAction(kGizmarkChar, 1)});
    r.push_back({"ASEQ", uint32_t(kGizmarkHide), companionAction(kGizmarkChar, 0)});
    r.push_back({"ASEQ", uint32_t(kPracticeButton), practiceButtonArt()});
    for (int id = kFirstSpeech; id <= kLastSpeech; ++id)
        for (auto& line : talk::lineResources(int16_t(id), speechLine(id))) r.push_back(std::move(line));
    for (const std::string& w : allWords())
        for (auto& line : talk::lineResources(int16_t(speechId(w)), syllablesOf(w))) r.push_back(line);
    for (int a = 1; a <= 5; ++a)
        for (int level = 1; level <= 4; ++level)
            for (int visit = 1; visit <= 5; ++visit) {
                const std::string text = dataSetText(a, level, visit);
                r.push_back({"M3DS", uint32_t(a * 100 + level * 10 + visit), Bytes(text.begin(), text.end())});
            }
    for (int a = 0; a < 5; ++a) {
        std::vector<fixgen::GroupResource> area = {
            {"RRGB", uint32_t(kScene), fixgen::rrgb(palette(a))},
            {"ASEQ", uint32_t(kScene), backgroundArt(a)},
            {"ASEQ", uint32_t(kFirstAmbient + a), ambientArt(a)},
            {"ASEQ", uint32_t(kFirstEndTile + a), endTileArt(a)},
            {"ASEQ", uint32_t(kFirstSupply + a), supplyArt(a)},
        };
        for (int16_t id : pacerIds(a)) area.push_back({"ASEQ", uint32_t(id), pacerArt(id)});
        r.push_back({"RGrp", uint32_t(kScene + a), fixgen::groupImage(area)});
        const std::vector<fixgen::GroupResource> sealed = {
            {"ASEQ", uint32_t(kFirstSeal + a), sealArt(a)},
            {"ASEQ", uint32_t(kSealedAmbient), sealedAmbientArt()},
        };
        r.push_back({"RGrp", uint32_t(15010 + a), fixgen::groupImage(sealed)});
        if (a < 4) {
            const std::vector<fixgen::GroupResource> done = {
                {"ASEQ", uint32_t(kCompletion[a]), completionArt(a)},
                {"WAVE", uint32_t(kCompletionSound[a]), tone(660 + 110 * a, 700)},
            };
            r.push_back({"RGrp", uint32_t(15020 + a), fixgen::groupImage(done)});
        }
    }
    return fixgen::groupImage(r);
}

}  // namespace sampledisc::bridge
