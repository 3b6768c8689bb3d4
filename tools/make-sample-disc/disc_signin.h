// The sign-in screen and the hub's controls of the sample disc.
//
//   group 410 (sign-in, nested in wscommon.grp): palette and picture 410,
//     the push buttons "Entrar" (ASEQ 4101) and "Apagar" (ASEQ 4102), the
//     looping melody (WAVE 4110) and the greeting's lines (WAVE 4111, 4112)
//   group 420 (the hub's controls, shown over the dusk scene 402): the ball
//     the child drags (ASEQ 4201, in the dusk palette's sun and star colours)
//   install/fonts/font.dll: bitmap font 400 (NFNT), capitals, digits and a
//     few signs of 5 x 7 dots, for the hint line and the slider's stop
//
// Everything is drawn and synthesised here; signin.mps and Hub.mps use it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "disc_toolkit.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/ne_writer.h"
#include "fixgen/nfnt_writer.h"
#include "fixgen/wave_writer.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"

namespace sampledisc {

inline constexpr int16_t kSignInScene = 410;
inline constexpr int16_t kHubControls = 420;
inline constexpr uint16_t kDiscBitmapFont = 400;

// Palette slots of the sign-in picture (scene entries 10..245).
inline constexpr uint8_t kPanelFirst = 10;   // 10..41 background from top to bottom
inline constexpr uint8_t kListPaper = 80;    // list background
inline constexpr uint8_t kListBand = 81;     // highlighted line
inline constexpr uint8_t kListText = 82;     // other lines
inline constexpr uint8_t kListPicked = 83;   // the highlighted name
inline constexpr uint8_t kListTyped = 84;    // typed text and new names
inline constexpr uint8_t kTitleInk = 85;
inline constexpr uint8_t kHintInk = 86;
inline constexpr uint8_t kButtonFace = 90;   // buttons: face, pressed face, disabled face, letters
inline constexpr uint8_t kButtonDown = 91;
inline constexpr uint8_t kButtonOff = 92;
inline constexpr uint8_t kButtonInk = 93;

// Dots of the disc's small capitals: 5 x 7, '#' ink.
inline const char* discGlyph(char ch) {
    switch (ch) {
        case 'A': return ".###.#...##...#######...##...##...#";
        case 'C': return ".###.#...##....#....#....#...#.###.";
        case 'E': return "######....####.#....#....#....#####";
        case 'G': return ".###.#...##....#.####...##...#.###.";
        case 'M': return "#...###.###.#.##...##...##...##...#";
        case 'N': return "#...###..##.#.##..###...##...##...#";
        case 'O': return ".###.#...##...##...##...##...#.###.";
        case 'P': return "####.#...##...#####.#....#....#....";
        case 'R': return "####.#...##...#####.#.#..#..#.#...#";
        case 'S': return ".#####....#.....###.....#....#####.";
        case 'T': return "#####..#....#....#....#....#....#..";
        case 'U': return "#...##...##...##...##...##...#.###.";
        case 'V': return "#...##...##...##...#.#.#..#.#...#..";
        case '?': return ".###.#...#....#...#...#.........#..";
        case 'B': return "####.#...#####.#...##...##...#####.";
        case 'D': return "####.#...##...##...##...##...#####.";
        case 'F': return "######....####.#....#....#....#....";
        case 'H': return "#...##...#######...##...##...##...#";
        case 'I': return ".###...#....#....#....#....#...###.";
        case 'J': return "..###...#....#....#....##..#..##...";
        case 'K': return "#...##..#.#.#..##...#.#..#..#.#...#";
        case 'L': return "#....#....#....#....#....#....#####";
        case 'Q': return ".###.#...##...##...##.#.##..#..##.#";
        case 'W': return "#...##...##...##.#.##.#.###.###...#";
        case 'X': return "#...##...#.#.#...#...#.#.#...##...#";
        case 'Y': return "#...##...#.#.#...#....#....#....#..";
        case 'Z': return "#####....#...#...#...#...#....#####";
        case '0': return ".###.#...##..###.#.###..##...#.###.";
        case '1': return "..#...##....#....#....#....#...###.";
        case '2': return ".###.#...#....#...#...#...#...#####";
        case '3': return "#####...#...#.....#.....##...#.###.";
        case '4': return "...#...##..#.#.#..#.#####...#....#.";
        case '5': return "######....####.....#....##...#.###.";
        case '6': return "..##..#...#....####.#...##...#.###.";
        case '7': return "#####....#...#...#...#....#....#...";
        case '8': return ".###.#...##...#.###.#...##...#.###.";
        case '9': return ".###.#...##...#.####....#...#..##..";
        case '.': return "..............................##...";
        case '!': return "..#....#....#....#....#.........#..";
        default: return nullptr;
    }
}

// "NFNT" 400: the glyphs above (ascent 7, descent 1, leading 2), 6 dots a
// character; a blank and every character without dots advance 4.
inline std::vector<uint8_t> discBitmapFont() {
    fixgen::NfntFont f;
    f.lastChar = 255;
    f.ascent = 7;
    f.descent = 1;
    f.leading = 2;
    for (int c = 32; c < 256; ++c) {
        fixgen::NfntGlyph g;
        const char* dots = discGlyph(static_cast<char>(c));
        g.advance = dots ? 6 : 4;
        for (int r = 0; r < 8; ++r) {
            std::string row(5, '.');
            if (dots && r < 7) row.assign(dots + r * 5, 5);
            g.rows.push_back(row);
        }
        f.glyphs[c] = g;
    }
    return fixgen::writeNfnt(f);
}

// "font.dll" of the install folder's fonts folder.
inline Bytes discFontLibrary() {
    fixgen::NeLibrary lib;
    lib.add("NFNT", kDiscBitmapFont, discBitmapFont());
    fixgen::addCountFont(lib);  // the toolkit's count digits
    return fixgen::neLibrary(lib);
}

// Writes text in the glyphs above at (x, y), `scale` pixels a dot.
inline void drawDiscText(QXMemCanvas* c, const std::string& text, int32_t x, int32_t y, int32_t scale,
                         uint8_t index) {
    int32_t pen = x;
    for (char ch : text) {
        if (const char* g = discGlyph(ch))
            for (int r = 0; r < 7; ++r)
                for (int col = 0; col < 5; ++col)
                    if (g[r * 5 + col] == '#')
                        for (int32_t yy = 0; yy < scale; ++yy)
                            for (int32_t xx = 0; xx < scale; ++xx) {
                                const int32_t px = pen + col * scale + xx, py = y + r * scale + yy;
                                if (px >= 0 && py >= 0 && px < c->width() && py < c->height())
                                    c->pixels[size_t(py) * size_t(c->rowBytes) + size_t(px)] = index;
                            }
        pen += 6 * scale;
    }
}

inline void fillCanvas(QXMemCanvas* c, int32_t l, int32_t t, int32_t r, int32_t b, uint8_t index) {
    for (int32_t y = std::max(t, 0); y < std::min(b, c->height()); ++y)
        for (int32_t x = std::max(l, 0); x < std::min(r, c->width()); ++x)
            c->pixels[size_t(y) * size_t(c->rowBytes) + size_t(x)] = index;
}

// The sign-in palette: a calm blue background, the list's and buttons' colours.
inline std::vector<std::array<uint16_t, 3>> signInPalette() {
    std::vector<std::array<uint16_t, 3>> p(256, {0, 0, 0});
    auto c = [](int v) { return static_cast<uint16_t>(v << 8); };
    for (int i = 0; i < 32; ++i) p[kPanelFirst + i] = {c(60 + i * 2), c(110 + i * 3), c(190 + i)};
    p[kListPaper] = {c(250), c(248), c(235)};
    p[kListBand] = {c(250), c(220), c(110)};
    p[kListText] = {c(70), c(70), c(90)};
    p[kListPicked] = {c(20), c(40), c(140)};
    p[kListTyped] = {c(190), c(30), c(40)};
    p[kTitleInk] = {c(255), c(250), c(220)};
    p[kHintInk] = {c(30), c(40), c(80)};
    p[kButtonFace] = {c(80), c(170), c(80)};
    p[kButtonDown] = {c(40), c(110), c(40)};
    p[kButtonOff] = {c(150), c(150), c(150)};
    p[kButtonInk] = {c(255), c(255), c(255)};
    return p;
}

// Pictures 0..n-1 with a pause after the first, so a started animation
// stands on its first picture.
inline fixgen::AseqSequence heldSequence(int n) {
    fixgen::AseqSequence s;
    s.entries.push_back({0, 0, 0, 0});
    s.entries.push_back({0, 0, kAnimPause, 0});
    for (int16_t i = 1; i < n; ++i) s.entries.push_back({0, 0, i, 0});
    s.entries.push_back({0, 0, kAnimEnd, 0});
    return s;
}

// One picture; `looping` makes it a sequence that loops on it, which a
// script animation needs to stay shown.
inline Bytes pictureOf(QXMemCanvas& canvas, bool looping = false) {
    fixgen::AseqSpec layout;
    fixgen::AseqSequence still = fixgen::pictureSequence(1);
    if (looping) still.entries.insert(still.entries.end() - 1, fixgen::AseqEntry{0, 0, kAnimLoop, 0});
    layout.sequences.push_back(still);
    layout.cels.push_back(fixgen::celFromCanvas(&canvas, 0));
    return fixgen::aseq(layout);
}

inline Bytes signInPicture() {
    QXMemCanvas canvas(kWidth, kHeight, 8);
    for (int32_t y = 0; y < kHeight; ++y)
        fillCanvas(&canvas, 0, y, kWidth, y + 1, static_cast<uint8_t>(kPanelFirst + y * 32 / kHeight));
    // A frame around the list.
    fillCanvas(&canvas, 192, 142, 448, 222, kHintInk);
    return pictureOf(canvas);
}

// A push button: up, down and disabled pictures of 96 x 32 with its word.
inline Bytes buttonAnimation(const std::string& word) {
    fixgen::AseqSpec layout;
    layout.sequences.push_back(heldSequence(3));
    const uint8_t faces[3] = {kButtonFace, kButtonDown, kButtonOff};
    for (int i = 0; i < 3; ++i) {
        QXMemCanvas canvas(96, 32, 8);
        fillCanvas(&canvas, 0, 0, 96, 32, faces[i]);
        const int32_t w = static_cast<int32_t>(word.size()) * 12 - 2;
        const int32_t shift = i == 1 ? 1 : 0;
        drawDiscText(&canvas, word, (96 - w) / 2 + shift, 9 + shift, 2, kButtonInk);
        layout.cels.push_back(fixgen::celFromCanvas(&canvas, 0));
    }
    return fixgen::aseq(layout);
}

// 8-bit samples at 11025 Hz of notes {frequency, milliseconds}; 0 Hz rests.
inline Bytes notes(const std::vector<std::array<int, 2>>& tune, double level) {
    Bytes s;
    const int rate = 11025;
    for (const auto& n : tune) {
        const int count = rate * n[1] / 1000;
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double env = std::min(1.0, std::min(i, count - i) / 300.0);
            const double v = n[0] > 0 ? level * env * std::sin(2 * M_PI * n[0] * t) : 0.0;
            s.push_back(static_cast<uint8_t>(128 + v));
        }
    }
    return s;
}

// The background melody: two bars that loop.
inline Bytes melodySamples() {
    return notes({{523, 250}, {659, 250}, {784, 250}, {659, 250}, {587, 250}, {698, 250}, {880, 250}, {0, 250}},
                 40);
}

// The greeting's lines: a rising "Olá" and a falling "bem-vindo".
inline Bytes greetingLine(int line) {
    if (line == 1) return notes({{330, 120}, {392, 120}, {494, 200}}, 70);
    return notes({{440, 150}, {392, 150}, {330, 150}, {262, 250}}, 70);
}

inline Bytes signInGroup() {
    return fixgen::groupImage({
        {"RRGB", static_cast<uint32_t>(kSignInScene), fixgen::rrgb(signInPalette())},
        {"ASEQ", static_cast<uint32_t>(kSignInScene), signInPicture()},
        {"ASEQ", 4101, buttonAnimation("ENTRAR")},
        {"ASEQ", 4102, buttonAnimation("APAGAR")},
        {"WAVE", 4110, fixgen::riffWave(melodySamples(), 11025)},
        {"WAVE", 4111, fixgen::riffWave(greetingLine(1), 11025)},
        {"WAVE", 4112, fixgen::riffWave(greetingLine(2), 11025)},
    });
}

// ---- the hub's controls ---------------------------------------------------------------

// A ball of 24 x 24 (index 0 around it is transparent).
inline Bytes ballAnimation() {
    QXMemCanvas canvas(24, 24, 8);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            const int32_t dx = 2 * x - 23, dy = 2 * y - 23;
            uint8_t v = 0;
            if (dx * dx + dy * dy <= 23 * 23) v = kDuskSun;
            if ((dx + 8) * (dx + 8) + (dy + 8) * (dy + 8) <= 36) v = kDuskStar;
            canvas.pixels[size_t(y) * size_t(canvas.rowBytes) + size_t(x)] = v;
        }
    return pictureOf(canvas, true);
}

inline Bytes hubControlsGroup() { return fixgen::groupImage({{"ASEQ", 4201, ballAnimation()}}); }

// The nested groups this part adds to wscommon.grp.
inline std::vector<fixgen::GroupResource> signInGroups() {
    return {{"RGrp", static_cast<uint32_t>(kSignInScene), signInGroup()},
            {"RGrp", static_cast<uint32_t>(kHubControls), hubControlsGroup()}};
}

}  // namespace sampledisc
