// The Gizmark of the sample disc and its panels, drawn and synthesised
// here: "Gizmark.grp" (group 14100: the menu and its eleven buttons, the
// greeting, introduction, press and hint sounds; and the Gizmark character),
// "settings.grp", "cd.grp" (four credit pages), "pr.grp" (the report's
// panel, bars and its "TEXT" 802), "map.grp" (the map, its ring and the 37
// icons), "Ss.grp" (group 14122: the club) and "Ls.grp" (group 14115: the
// level panel; background and palette 20814 of the level scene). Pictures
// use colours that the dusk and meadow palettes both define: the light sky
// (10..41), the hill or grass shades (50..57) and the sun or flowers (60..).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc_hub_life.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/wave_writer.h"
#include "framework/media/qxcanvas.h"
#include "scenes/map.h"

namespace sampledisc {

inline constexpr int16_t kGizmarkCharacter = 14101;  // in group 14100
inline constexpr int32_t kGizmarkCharX = 232, kGizmarkCharY = 420, kGizmarkCharW = 56, kGizmarkCharH = 48;

// One picture of w x h: a frame of `border` around `fill`, with a bar of
// `mark` across the middle when mark is not 0 (transparent 0 outside).
inline std::vector<uint8_t> panelPixels(int32_t w, int32_t h, uint8_t fill, uint8_t border, uint8_t mark = 0) {
    std::vector<uint8_t> px(size_t(w) * size_t(h), fill);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool edge = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
            const bool bar = mark && y > h / 3 && y < h - h / 3 && x > w / 5 && x < w - w / 5;
            px[size_t(y) * size_t(w) + size_t(x)] = edge ? border : bar ? mark : fill;
        }
    return px;
}

// "ASEQ" of the pictures (each w x h) at the stored position (x, y, z); a
// pause follows every picture when `pauses`, and the sequence loops.
inline fixgen::Bytes shellAnimation(const std::vector<std::vector<uint8_t>>& pictures, int32_t w, int32_t h, int32_t x,
                                    int32_t y, bool pauses) {
    fixgen::AseqSpec layout;
    layout.frameRate = 12;
    fixgen::AseqSequence seq;
    for (size_t i = 0; i < pictures.size(); ++i) {
        QXMemCanvas canvas(w, h, 8);
        for (int32_t r = 0; r < h; ++r)
            std::copy(pictures[i].begin() + r * w, pictures[i].begin() + (r + 1) * w, canvas.pixels + r * canvas.rowBytes);
        layout.cels.push_back(fixgen::celFromCanvas(&canvas, 0));
        seq.entries.push_back({0, 0, int16_t(i), 0});
        if (pauses) seq.entries.push_back({0, 0, -4, 0});
    }
    seq.entries.push_back({0, 0, -2, 0});
    seq.entries.push_back({0, 0, -1, 0});
    seq.registration = fixgen::regRecord(x, y, 0);
    layout.sequences.push_back(seq);
    return fixgen::aseq(layout);
}

// A still picture (one picture, looping so that it stays).
inline fixgen::Bytes stillShell(int32_t w, int32_t h, int32_t x, int32_t y, uint8_t fill, uint8_t border,
                                uint8_t mark = 0) {
    return shellAnimation({panelPixels(w, h, fill, border, mark)}, w, h, x, y, false);
}
// A press button: up, down and disabled pictures, each followed by a pause.
inline fixgen::Bytes shellButton(int32_t w, int32_t h, int32_t x, int32_t y, uint8_t colour) {
    return shellAnimation({panelPixels(w, h, colour, 57, 41), panelPixels(w, h, 50, 57, colour),
                           panelPixels(w, h, 30, 52)},
                          w, h, x, y, true);
}

inline fixgen::GroupResource shellTone(int16_t id, double hz, int32_t ms) {
    return {"WAVE", uint32_t(uint16_t(id)), fixgen::riffWave(toneSamples(hz, ms, 55), 11025)};
}

// Menu slot of each choice (the two music buttons share one).
inline int32_t menuSlot(int choice) { return choice <= 1 ? choice : choice - 1; }

inline fixgen::Bytes gizmarkGroupFile() {
    std::vector<fixgen::GroupResource> g = {
        {"ASEQ", 14100, stillShell(300, 260, 170, 110, 41, 57)},
    };
    const int16_t ids[11] = {14102, 14104, 20812, 14106, 14107, 14108, 14109, 14110, 14111, 14112, 20811};
    for (int i = 0; i < 11; ++i) {
        const int32_t s = menuSlot(i);
        g.push_back({"ASEQ", uint32_t(ids[i]),
                     shellButton(70, 36, 190 + (s % 3) * 90, 130 + (s / 3) * 55, uint8_t(60 + i % 2))});
    }
    g.push_back(shellTone(14116, 660, 500));
    g.push_back(shellTone(14120, 440, 1200));
    g.push_back(shellTone(14105, 880, 150));
    g.push_back(shellTone(14110, 520, 600));
    g.push_back(shellTone(14111, 580, 600));
    g.push_back(shellTone(14112, 620, 600));
    // The character stands outside group 14100, which the Gizmark unloads.
    return fixgen::groupImage(
        {{"RGrp", 14100, fixgen::groupImage(g)},
         {"ASEQ", uint32_t(kGizmarkCharacter),
          stillShell(kGizmarkCharW, kGizmarkCharH, kGizmarkCharX, kGizmarkCharY, 60, 57, 50)}});
}

inline fixgen::Bytes settingsGroupFile() {
    return fixgen::groupImage({
        {"ASEQ", 20847, stillShell(400, 300, 120, 90, 41, 57)},
        {"ASEQ", 20850, shellButton(36, 36, 470, 100, 60)},
        {"ASEQ", 20848, shellAnimation({panelPixels(80, 60, 61, 57), panelPixels(80, 60, 61, 57, 50)}, 80, 60, 200,
                                       200, true)},
        {"ASEQ", 20849, shellAnimation({panelPixels(80, 60, 52, 57), panelPixels(80, 60, 52, 57, 50)}, 80, 60, 360,
                                       200, true)},
        shellTone(14118, 990, 200),
    });
}

inline fixgen::Bytes creditsGroupFile() {
    std::vector<fixgen::GroupResource> r;
    const int16_t pages[4] = {20802, 20803, 20804, 801};
    for (int p = 0; p < 4; ++p) r.push_back({"ASEQ", uint32_t(pages[p]), stillShell(400, 300, 120, 90, uint8_t(20 + p * 5), 57, 50)});
    r.push_back({"ASEQ", 20807, shellButton(36, 36, 470, 100, 60)});
    r.push_back({"ASEQ", 20806, shellButton(36, 36, 470, 340, 61)});
    r.push_back({"ASEQ", 20805, shellButton(36, 36, 130, 340, 61)});
    r.push_back(shellTone(14113, 990, 200));
    return fixgen::groupImage(r);
}

// A bar of n pictures; picture k is k * 50 / n pixels wide (at least 1).
inline fixgen::Bytes barAnimation(int n) {
    std::vector<std::vector<uint8_t>> pictures;
    for (int k = 1; k <= n; ++k) {
        std::vector<uint8_t> px(50 * 8, 0);
        const int32_t filled = std::max(1, k * 50 / n);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < filled; ++x) px[size_t(y) * 50 + size_t(x)] = 60;
        pictures.push_back(px);
    }
    return shellAnimation(pictures, 50, 8, 0, 0, false);
}

// The report's tally label ("TEXT" 802): the singular and the plural form,
// "1 certa de 2", "2 certas de 3".
inline constexpr const char* kTallyLabel = "certa de|certas de. Quantas respostas o jogador acertou";

inline fixgen::Bytes reportGroupFile() {
    const std::string label = kTallyLabel;
    std::vector<fixgen::GroupResource> r = {
        {"ASEQ", 14103, stillShell(640, 480, 0, 0, 41, 57)},
        {"ASEQ", 20844, shellButton(32, 32, 600, 8, 60)},
        {"ASEQ", 20846, barAnimation(5)},
        {"TEXT", 802, fixgen::Bytes(label.begin(), label.end())},
        shellTone(14108, 990, 200),
    };
    for (uint32_t bar : {14135u, 14136u, 14137u, 20845u}) r.push_back({"ASEQ", bar, barAnimation(100)});
    return fixgen::groupImage(r);
}

// Where icon `row` of the location table stands on the sample map: the hub
// in the middle, worlds 1 to 4 in the four corners.
inline void mapIconPlace(int row, int32_t& x, int32_t& y) {
    const MapLocation& m = MapLocationTable[row];
    if (m.world == 0) {
        x = 305;
        y = 225;
        return;
    }
    int index = 0;
    for (int i = 0; i < row; ++i) index += MapLocationTable[i].world == m.world;
    x = (m.world == 1 || m.world == 3 ? 30 : 360) + (index % 5) * 52;
    y = (m.world <= 2 ? 50 : 290) + (index / 5) * 50;
}

inline fixgen::Bytes mapGroupFile() {
    std::vector<fixgen::GroupResource> r = {
        {"ASEQ", 14114, stillShell(640, 480, 0, 0, 55, 57)},
        {"ASEQ", 14138, shellButton(32, 32, 600, 8, 60)},
        {"ASEQ", 14139, shellAnimation({panelPixels(73, 60, 0, 61)}, 73, 60, 0, 0, false)},
        shellTone(14109, 990, 200),
        shellTone(14127, 220, 400),
        shellTone(14131, 330, 400),
        shellTone(14129, 500, 1500),
    };
    for (int row = 0; row < kMapLocationCount; ++row) {
        int32_t x = 0, y = 0;
        mapIconPlace(row, x, y);
        r.push_back({"ASEQ", MapLocationTable[row].icon,
                     shellAnimation({panelPixels(36, 28, 20, 52), panelPixels(36, 28, 61, 57, 60)}, 36, 28, x, y,
                                    false)});
    }
    return fixgen::groupImage(r);
}

inline fixgen::Bytes clubGroupFile() {
    std::vector<fixgen::GroupResource> g = {
        {"ASEQ", 14122, stillShell(640, 480, 0, 0, 41, 57)},
        {"ASEQ", 14128, shellButton(70, 40, 20, 420, 60)},
        shellTone(14107, 880, 150),
    };
    const int16_t buttons[6] = {14123, 14124, 14125, 14126, 14127, 14134};
    for (int i = 0; i < 6; ++i)
        g.push_back({"ASEQ", uint32_t(buttons[i]), shellButton(70, 40, 60 + i * 90, 400, uint8_t(i == 5 ? 52 : 61))});
    for (int c = 0; c < 5; ++c)
        g.push_back({"ASEQ", uint32_t(14129 + c), stillShell(640, 480, 0, 0, uint8_t(15 + c * 5), 57, 60)});
    return fixgen::groupImage({{"RGrp", 14122, fixgen::groupImage(g)}});
}

inline std::vector<std::array<uint16_t, 3>> levelScenePalette() {
    std::vector<std::array<uint16_t, 3>> p(256, {0, 0, 0});
    auto c = [](int v) { return static_cast<uint16_t>(v << 8); };
    for (int i = 0; i < 32; ++i) p[10 + i] = {c(60 + i * 4), c(90 + i * 4), c(160 + i * 2)};
    for (int i = 0; i < 8; ++i) p[50 + i] = {c(40 + i * 10), c(60 + i * 12), c(50 + i * 6)};
    for (int i = 0; i < 4; ++i) p[60 + i] = {c(250), c(200 - i * 30), c(60 + i * 20)};
    return p;
}

inline fixgen::Bytes levelsGroupFile() {
    std::vector<fixgen::GroupResource> g = {
        {"ASEQ", 14115, stillShell(640, 480, 0, 0, 41, 57)},
        {"ASEQ", 14120, shellButton(80, 40, 540, 420, 60)},
        {"ASEQ", 14121, shellButton(80, 40, 540, 420, 61)},
        {"ASEQ", 20813, stillShell(120, 40, 20, 20, 60, 57, 50)},
        shellTone(14125, 520, 800),
        shellTone(14128, 560, 800),
        shellTone(14126, 600, 600),
        shellTone(14106, 880, 150),
    };
    for (int c = 0; c < 4; ++c) g.push_back({"ASEQ", uint32_t(14116 + c), shellButton(50, 40, 0, 0, uint8_t(60 + c % 2))});
    return fixgen::groupImage({
        {"RGrp", 14115, fixgen::groupImage(g)},
        {"RRGB", 20814, fixgen::rrgb(levelScenePalette())},
        {"ASEQ", 20814, stillShell(640, 480, 0, 0, 20, 20)},
    });
}

// The shell's group files by name.
inline std::vector<std::pair<std::string, fixgen::Bytes>> shellGroupFiles() {
    return {{"Gizmark.grp", gizmarkGroupFile()}, {"settings.grp", settingsGroupFile()},
            {"cd.grp", creditsGroupFile()},      {"pr.grp", reportGroupFile()},
            {"map.grp", mapGroupFile()},         {"Ss.grp", clubGroupFile()},
            {"Ls.grp", levelsGroupFile()}};
}

}  // namespace sampledisc
