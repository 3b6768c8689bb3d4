// Writer of the toolkit's data: the resources of "Toolkit.grp" (a satchel
// opening and closing, four pouch tabs, the 22 tool pictures and the six
// sounds) and the digits of the count font. Drawn in the fixed colours of
// the display (0..9 and 246..255), so the toolkit looks the same over any
// scene's palette. Header-only: it draws through the framework's canvases.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/ne_writer.h"
#include "fixgen/nfnt_writer.h"
#include "fixgen/wave_writer.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"

namespace fixgen {

struct ToolkitArt {
    int32_t x = 60, y = 40;     // where the open pictures and the tabs stand
    size_t soundSamples = 2205; // length of each sound at 11025 Hz
    int8_t frameRate = 10;
    bool toolTabs = false;      // tabs show the first tool of their pouch in place of pips
};

inline constexpr int32_t kToolkitArtW = 250;
inline constexpr int32_t kToolkitArtH = 190;
inline constexpr int32_t kToolkitTabW = 26;
inline constexpr int32_t kToolkitTabH = 34;
inline constexpr int32_t kToolArtW = 24;
inline constexpr int32_t kToolArtH = 20;
inline constexpr uint8_t kArtClear = 255;  // transparent in every cel

// Fixed display colours.
inline constexpr uint8_t kArtBlack = 0, kArtMaroon = 1, kArtOlive = 3, kArtNavy = 4, kArtTeal = 6,
                         kArtSilver = 7, kArtCream = 246, kArtGrey = 247, kArtDarkGrey = 248, kArtRed = 249,
                         kArtYellow = 251, kArtBlue = 252;

// Tool pictures by tool id, in the order of the toolkit's slot table.
inline int16_t toolArtPicture(int32_t toolId) {
    static const int16_t ids[22] = {10313, 10312, 10310, 10311, 10314, 10327, 10326, 10324, 10325, 10328, 10333,
                                    10332, 10330, 10331, 10334, 10318, 10329, 10319, 10320, 10321, 10322, 10323};
    return toolId >= 0 && toolId < 22 ? ids[toolId] : 0;
}

namespace toolkitart {

struct Canvas {
    QXMemCanvas c;
    Canvas(int32_t w, int32_t h) : c(w, h, 8) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) c.pixels[size_t(y) * size_t(c.rowBytes) + size_t(x)] = kArtClear;
    }
    int32_t ox = 0, oy = 0;  // added to every position drawn
    void put(int32_t x, int32_t y, uint8_t v) {
        x += ox;
        y += oy;
        if (x >= 0 && y >= 0 && x < c.bmWidth && y < c.bmHeight) c.pixels[size_t(y) * size_t(c.rowBytes) + size_t(x)] = v;
    }
    void box(int32_t l, int32_t t, int32_t r, int32_t b, uint8_t v) {
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x) put(x, y, v);
    }
    void frame(int32_t l, int32_t t, int32_t r, int32_t b, uint8_t v) {
        for (int32_t x = l; x < r; ++x) {
            put(x, t, v);
            put(x, b - 1, v);
        }
        for (int32_t y = t; y < b; ++y) {
            put(l, y, v);
            put(r - 1, y, v);
        }
    }
    void disc(int32_t cx, int32_t cy, int32_t radius, uint8_t v) {
        for (int32_t y = cy - radius; y <= cy + radius; ++y)
            for (int32_t x = cx - radius; x <= cx + radius; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) put(x, y, v);
    }
    Bytes cel() { return celFromCanvas(&c, kArtClear); }
};

// The satchel: a maroon bag with a cream lining; `open` from 0 (shut) to 2.
inline Bytes satchelCel(int32_t pouch, int32_t open) {
    Canvas k(kToolkitArtW, kToolkitArtH);
    const int32_t lid = open == 2 ? 0 : (open == 1 ? 60 : 120);
    k.box(0, 12, kToolkitArtW, kToolkitArtH, kArtMaroon);
    k.frame(0, 12, kToolkitArtW, kToolkitArtH, kArtDarkGrey);
    // The lining where the pouch's tools lie, in the pouch's shade.
    const uint8_t lining[4] = {kArtCream, kArtSilver, kArtYellow, kArtCream};
    k.box(14, 22 + lid / 2, kToolkitArtW - 14, kToolkitArtH - 40, lining[pouch & 3]);
    // The lid folded back, the handle, the clasp strip at the bottom centre.
    k.box(20, 0, kToolkitArtW - 20, 14 + lid, kArtOlive);
    k.frame(20, 0, kToolkitArtW - 20, 14 + lid, kArtDarkGrey);
    k.box(kToolkitArtW / 2 - 20, 2, kToolkitArtW / 2 + 20, 8, kArtDarkGrey);
    k.box(kToolkitArtW / 2 - 8, kToolkitArtH - 28, kToolkitArtW / 2 + 8, kToolkitArtH - 4, kArtYellow);
    k.frame(kToolkitArtW / 2 - 8, kToolkitArtH - 28, kToolkitArtW / 2 + 8, kToolkitArtH - 4, kArtDarkGrey);
    return k.cel();
}

// A tab in its three looks: normal, pressed, selected.
inline void drawToolCard(Canvas& k, int32_t toolId, int32_t glint);
inline constexpr int32_t kFirstToolOfPouch[4] = {0, 5, 10, 15};

inline Bytes tabCel(int32_t pouch, int32_t look, bool toolPicture = false) {
    Canvas k(kToolkitTabW, kToolkitTabH);
    const uint8_t body = look == 0 ? kArtOlive : (look == 1 ? kArtDarkGrey : kArtYellow);
    k.box(0, 0, kToolkitTabW, kToolkitTabH, body);
    k.frame(0, 0, kToolkitTabW, kToolkitTabH, kArtBlack);
    if (toolPicture) {
        // The pouch's first tool on its card.
        k.ox = 1;
        k.oy = (kToolkitTabH - kToolArtH) / 2;
        drawToolCard(k, kFirstToolOfPouch[pouch], 0);
        return k.cel();
    }
    // Pips telling the pouch: 1 to 4 dots.
    for (int32_t i = 0; i <= pouch; ++i) k.disc(6 + (i % 2) * 12, 8 + (i / 2) * 12, 3, kArtCream);
    return k.cel();
}

// A tool on a small card (the card's outline is opaque all round): a
// hammer, a saw, pliers, a brush, a key, a rope... by id, in simple shapes.
inline Bytes toolCel(int32_t toolId, int32_t glint) {
    Canvas k(kToolArtW, kToolArtH);
    drawToolCard(k, toolId, glint);
    return k.cel();
}

inline void drawToolCard(Canvas& k, int32_t toolId, int32_t glint) {
    k.box(0, 0, kToolArtW, kToolArtH, kArtCream);
    k.frame(0, 0, kToolArtW, kToolArtH, kArtDarkGrey);
    const uint8_t metal = glint ? kArtSilver : kArtGrey;
    const uint8_t handle = toolId % 3 == 0 ? kArtRed : (toolId % 3 == 1 ? kArtBlue : kArtTeal);
    switch (toolId % 6) {
    case 0:  // hammer
        k.box(10, 6, 13, 17, handle);
        k.box(5, 3, 19, 7, metal);
        break;
    case 1:  // saw
        k.box(3, 8, 16, 12, metal);
        for (int32_t x = 3; x < 16; x += 2) k.put(x, 12, metal);
        k.box(16, 6, 21, 14, handle);
        break;
    case 2:  // pliers
        k.box(6, 3, 9, 12, metal);
        k.box(14, 3, 17, 12, metal);
        k.box(5, 12, 9, 17, handle);
        k.box(14, 12, 18, 17, handle);
        break;
    case 3:  // brush
        k.box(10, 3, 13, 11, handle);
        k.box(7, 11, 16, 17, metal);
        break;
    case 4:  // key
        k.disc(7, 10, 4, metal);
        k.box(11, 9, 20, 11, metal);
        k.box(17, 11, 19, 14, metal);
        break;
    default:  // rope in a coil
        k.disc(12, 10, 6, handle);
        k.disc(12, 10, 3, kArtCream);
        break;
    }
    if (glint) k.put(4, 3, kArtYellow);
    // The id in pips along the bottom, so the 22 cards differ.
    for (int32_t i = 0; i < toolId / 6 + 1; ++i) k.put(3 + 2 * i, kToolArtH - 3, kArtNavy);
}

inline AseqSequence placed(std::vector<AseqEntry> entries, int32_t x, int32_t y) {
    AseqSequence s;
    s.entries = std::move(entries);
    s.registration = regRecord(x, y, 0);
    return s;
}

inline Bytes anim(std::vector<Bytes> cels, AseqSequence sequence, int8_t rate) {
    AseqSpec layout;
    layout.frameRate = rate;
    layout.cels = std::move(cels);
    layout.sequences = {std::move(sequence)};
    return aseq(layout);
}

// A short chime: a sine of the frequency with a falling envelope.
inline Bytes chime(size_t samples, double frequency) {
    Bytes out(samples);
    for (size_t i = 0; i < samples; ++i) {
        const double t = double(i) / 11025.0;
        const double fade = 1.0 - double(i) / double(samples);
        out[i] = uint8_t(128 + std::lround(90.0 * fade * std::sin(2 * 3.14159265358979 * frequency * t)));
    }
    return riffWave(out, 11025);
}

}  // namespace toolkitart

// The resources of "Toolkit.grp": group 10300 (the open pictures 10301..10304
// running to a loop entry and the tabs 10305..10308 with three pictures),
// groups 10310..10313 (the closing pictures 10309, 10315, 10316, 10317
// halting at a pause entry), the 22 tool pictures and the sounds 10421..10425
// and 10427.
inline std::vector<GroupResource> toolkitResources(const ToolkitArt& art = {}) {
    using namespace toolkitart;
    const AseqEntry loop{0, 0, kAnimLoop, 0}, pause{0, 0, kAnimPause, 0}, end{0, 0, kAnimEnd, 0};
    auto pic = [](int16_t cel) { return AseqEntry{0, 0, cel, 0}; };
    std::vector<GroupResource> open;
    for (int32_t p = 0; p < 4; ++p) {
        open.push_back({"ASEQ", uint32_t(10301 + p),
                        anim({satchelCel(p, 2), satchelCel(p, 1), satchelCel(p, 0)},
                             placed({pic(2), pic(1), pic(0), loop, end}, art.x, art.y), art.frameRate)});
        open.push_back({"ASEQ", uint32_t(10305 + p),
                        anim({tabCel(p, 0, art.toolTabs), tabCel(p, 1, art.toolTabs), tabCel(p, 2, art.toolTabs)},
                             placed({pic(0), pic(1), pic(2), end}, art.x + kToolkitArtW - 6,
                                    art.y + 24 + p * (kToolkitTabH + 4)),
                             art.frameRate)});
    }
    std::vector<GroupResource> all = {{"RGrp", 10300, groupImage(open)}};
    const uint32_t closingPictures[4] = {10309, 10315, 10316, 10317};
    for (int32_t p = 0; p < 4; ++p) {
        const std::vector<GroupResource> closing = {
            {"ASEQ", closingPictures[p],
             anim({satchelCel(p, 1), satchelCel(p, 0)}, placed({pic(0), pic(1), pause, pic(1), end}, 0, 0),
                  art.frameRate)}};
        all.push_back({"RGrp", uint32_t(10310 + p), groupImage(closing)});
    }
    for (int32_t t = 0; t < 22; ++t)
        all.push_back({"ASEQ", uint32_t(uint16_t(toolArtPicture(t))),
                       anim({toolCel(t, 0), toolCel(t, 1)}, placed({pic(0), pic(1), loop, end}, 0, 0), 4)});
    const uint32_t sounds[6] = {10421, 10422, 10423, 10424, 10425, 10427};
    const double tones[6] = {523.0, 659.0, 392.0, 784.0, 880.0, 587.0};
    for (int i = 0; i < 6; ++i) all.push_back({"WAVE", sounds[i], chime(art.soundSamples, tones[i])});
    return all;
}

// The count font: the ten digits, 5 pixels wide and 7 high, one apart.
inline NfntFont countDigitsFont() {
    static const char* const digits[10][7] = {
        {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
        {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
        {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
        {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},
        {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
        {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
        {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."},
        {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
        {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
        {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."},
    };
    NfntFont font;
    font.lastChar = 60;
    font.ascent = 7;
    font.descent = 1;
    font.leading = 1;
    for (int d = 0; d < 10; ++d) {
        NfntGlyph g;
        g.advance = 6;
        for (const char* row : digits[d]) g.rows.push_back(row);
        g.rows.push_back(".....");
        font.glyphs['0' + d] = g;
    }
    return font;
}

// The count font as bitmap font 302 of a font library ("font.dll").
inline void addCountFont(NeLibrary& library) { library.add("NFNT", 302, writeNfnt(countDigitsFont())); }

// A font library holding only the count font.
inline Bytes countFontLibrary() {
    NeLibrary library;
    addCountFont(library);
    return neLibrary(library);
}

}  // namespace fixgen
