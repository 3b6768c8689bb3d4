// The Gizmark of the sample disc and its panels, drawn and synthesised
// here: "Gizmark.grp" (group 14100: the menu and its eleven buttons, the
// greeting, introduction, press and hint sounds; and the Gizmark character),
// "settings.grp", "cd.grp" (four credit pages), "pr.grp" (the report's
// panel, bars and its "TEXT" 802), "map.grp" (the map, its ring and the 37
// icons), "Ss.grp" (group 14122: the club) and "Ls.grp" (group 14115: the
// level panel; background and palette 20814 of the level scene). The panels
// and their buttons are drawn in the system entries that every scene's
// palette keeps (0..9 and 246..255, kShell*), so they look the same over
// every scene; every button carries a short Portuguese label, the credit
// pages the project's credits, the map's icons the names of their places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc_hub_life.h"
#include "disc_labels.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/wave_writer.h"
#include "framework/media/qxcanvas.h"
#include "scenes/map.h"
#include "scenes/progressreport.h"

namespace sampledisc {

inline constexpr int16_t kGizmarkCharacter = 14101;  // in group 14100

// System entries (index 0, black, is the cels' transparent index).
inline constexpr uint8_t kShellFace = 246;    // cream: panel faces
inline constexpr uint8_t kShellFrame = 248;   // dark grey: frames
inline constexpr uint8_t kShellInk = 4;       // navy: labels, texts, bars
inline constexpr uint8_t kShellButton = 251;  // yellow: buttons
inline constexpr uint8_t kShellOther = 9;     // sky blue: the other buttons
inline constexpr uint8_t kShellOff = 247;     // grey: a disabled button
inline constexpr uint8_t kShellMap = 8;       // pale green: the map's land
inline constexpr uint8_t kShellLit = 249;     // red: a highlight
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

// A panel picture with `label` in `ink` across its middle (lines split at
// '\n', `size` pixels high).
inline std::vector<uint8_t> labelledPixels(int32_t w, int32_t h, uint8_t fill, uint8_t border, const std::string& label,
                                           uint8_t ink, int32_t size) {
    std::vector<uint8_t> px = panelPixels(w, h, fill, border);
    std::vector<std::string> lines{""};
    for (char c : label) {
        if (c == '\n') lines.emplace_back();
        else lines.back() += c;
    }
    const int32_t step = size + 2, top = h / 2 - step * int32_t(lines.size() - 1) / 2;
    for (size_t i = 0; i < lines.size(); ++i)
        drawLabel(px, w, h, lines[i], w / 2, top + step * int32_t(i), ink, size, size >= 11);
    return px;
}

// A still picture (one picture, looping so that it stays), with a label
// when one is given.
inline fixgen::Bytes stillShell(int32_t w, int32_t h, int32_t x, int32_t y, uint8_t fill, uint8_t border,
                                uint8_t mark = 0, const std::string& label = "", int32_t size = 14) {
    return shellAnimation({label.empty() ? panelPixels(w, h, fill, border, mark)
                                         : labelledPixels(w, h, fill, border, label, kShellInk, size)},
                          w, h, x, y, false);
}
// A press button with its label: up, down and disabled pictures, each
// followed by a pause.
inline fixgen::Bytes shellButton(int32_t w, int32_t h, int32_t x, int32_t y, uint8_t colour, const std::string& label,
                                 int32_t size = 12) {
    return shellAnimation({labelledPixels(w, h, colour, kShellFrame, label, kShellInk, size),
                           labelledPixels(w, h, kShellFace, kShellFrame, label, kShellInk, size),
                           labelledPixels(w, h, kShellOff, kShellFrame, label, kShellFrame, size)},
                          w, h, x, y, true);
}

inline fixgen::GroupResource shellTone(int16_t id, double hz, int32_t ms) {
    return {"WAVE", uint32_t(uint16_t(id)), fixgen::riffWave(toneSamples(hz, ms, 55), 11025)};
}

// Menu slot of each choice (the two music buttons share one).
inline int32_t menuSlot(int choice) { return choice <= 1 ? choice : choice - 1; }

// The menu's labels by choice (code page 1252).
inline const char* const kMenuLabels[11] = {"SAIR",     "SIL\xCANCIO", "M\xDASICA", "MAPA",   "CLUBE", "PROGRESSO",
                                            ("CR\xC9" "DITOS"), "N\xCDVEIS",  "TROCAR",   "FECHAR", "AJUSTES"};

inline fixgen::Bytes gizmarkGroupFile() {
    std::vector<fixgen::GroupResource> g = {
        {"ASEQ", 14100, stillShell(300, 260, 170, 110, kShellFace, kShellFrame)},
    };
    const int16_t ids[11] = {14102, 14104, 20812, 14106, 14107, 14108, 14109, 14110, 14111, 14112, 20811};
    for (int i = 0; i < 11; ++i) {
        const int32_t s = menuSlot(i);
        g.push_back({"ASEQ", uint32_t(ids[i]),
                     shellButton(70, 36, 190 + (s % 3) * 90, 130 + (s / 3) * 55, i % 2 ? kShellOther : kShellButton,
                                 kMenuLabels[i], 11)});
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
          stillShell(kGizmarkCharW, kGizmarkCharH, kGizmarkCharX, kGizmarkCharY, kShellButton, kShellFrame, 0,
                     "MENU", 13)}});
}

inline fixgen::Bytes settingsGroupFile() {
    return fixgen::groupImage({
        {"ASEQ", 20847, stillShell(400, 300, 120, 90, kShellFace, kShellFrame, 0, "ANIMA\xC7\xD5""ES", 18)},
        {"ASEQ", 20850, shellButton(36, 36, 470, 100, kShellButton, "X", 16)},
        // The switches: picture 1 the choice in force (lit), picture 2 the other.
        {"ASEQ", 20848, shellAnimation({labelledPixels(80, 60, kShellLit, kShellFrame, "LIGAR", kShellFace, 13),
                                        labelledPixels(80, 60, kShellOther, kShellFrame, "LIGAR", kShellInk, 13)},
                                       80, 60, 200, 240, true)},
        {"ASEQ", 20849, shellAnimation({labelledPixels(80, 60, kShellLit, kShellFrame, "DESLIGAR", kShellFace, 12),
                                        labelledPixels(80, 60, kShellOther, kShellFrame, "DESLIGAR", kShellInk, 12)},
                                       80, 60, 360, 240, true)},
        shellTone(14118, 990, 200),
    });
}

// The credit pages: the project's own credits (code page 1252).
inline const char* const kCreditPages[4] = {
    "OS BRUMELOS\n3\xAA S\xC9RIE\n\nDisco de exemplo do jogo",
    "Programa, cenas e jogos:\nfeitos pela equipe do projeto\ncom o seu pr\xF3prio c\xF3""digo",
    "Imagens, sons e vozes:\ndesenhados e sintetizados\npelo gerador do disco",
    "Letras: fontes Liberation\n(licen\xE7""a SIL Open Font)\n\nObrigado por jogar!",
};

inline fixgen::Bytes creditsGroupFile() {
    std::vector<fixgen::GroupResource> r;
    const int16_t pages[4] = {20802, 20803, 20804, 801};
    for (int p = 0; p < 4; ++p)
        r.push_back({"ASEQ", uint32_t(pages[p]), stillShell(400, 300, 120, 90, kShellFace, kShellFrame, 0, kCreditPages[p], 16)});
    r.push_back({"ASEQ", 20807, shellButton(36, 36, 470, 100, kShellButton, "X", 16)});
    r.push_back({"ASEQ", 20806, shellButton(36, 36, 470, 340, kShellOther, ">", 18)});
    r.push_back({"ASEQ", 20805, shellButton(36, 36, 130, 340, kShellOther, "<", 18)});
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
            for (int32_t x = 0; x < filled; ++x) px[size_t(y) * 50 + size_t(x)] = kShellInk;
        pictures.push_back(px);
    }
    return shellAnimation(pictures, 50, 8, 0, 0, false);
}

// The report's tally label ("TEXT" 802): the singular and the plural form,
// "1 certa de 2", "2 certas de 3".
inline constexpr const char* kTallyLabel = "certa de|certas de. Quantas respostas o jogador acertou";

// The name of the puzzle or game of each row of the report.
inline std::string reportRowName(int32_t puzzle) {
    switch (puzzle) {
        case 0: return "Cestos de frutas";
        case 6: return "Jogo dos n\xFAmeros";
        case 13: return "Jogo dos besouros";
        case 21: return "Ponte de palavras";
        default: return "Quebra-cabe\xE7""a " + std::to_string(puzzle + 1);
    }
}

// The report's panel: the rows' names left of their bars.
inline std::vector<uint8_t> reportPanelPixels() {
    std::vector<uint8_t> px = panelPixels(640, 480, kShellFace, kShellFrame);
    QXMemCanvas canvas(640, 480, 8);
    for (int32_t y = 0; y < 480; ++y) std::copy(px.begin() + y * 640, px.begin() + (y + 1) * 640, canvas.pixels + y * canvas.rowBytes);
    for (const ProgressRow& row : ProgressRowTable) {
        const std::string name = reportRowName(row.puzzle);
        QXTTFont font("Arial", nullptr, nullptr, nullptr);
        font.setSize(12);
        drawLabel(canvas, name, 420 - font.textWidth(name.c_str()) / 2, row.y + 4, kShellInk, 12, false);
    }
    for (int32_t y = 0; y < 480; ++y) std::copy(canvas.pixels + y * canvas.rowBytes, canvas.pixels + y * canvas.rowBytes + 640, px.begin() + y * 640);
    return px;
}

inline fixgen::Bytes reportGroupFile() {
    const std::string label = kTallyLabel;
    std::vector<fixgen::GroupResource> r = {
        {"ASEQ", 14103, shellAnimation({reportPanelPixels()}, 640, 480, 0, 0, false)},
        {"ASEQ", 20844, shellButton(32, 32, 600, 8, kShellButton, "X", 16)},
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

// The short name of the place of map row `row`, on its icon.
inline std::string mapPlaceName(int row) {
    const std::string script = MapLocationTable[row].script;
    if (script == "hub.mps") return "PRA\xC7""A";
    if (script == "ws101.mps") return "CAMPO";
    if (script == "TVR1-1.mps") return "N\xDAMEROS";
    if (script == "TVR2-1.mps") return "BESOUROS";
    if (script == "TVR3-1.mps") return "PONTE";
    if (script == "KY1.MPS") return "PISTAS";
    if (script == "KY2.mps") return "PISTAS 2";
    if (script == "KY3.mps") return "CADEADO";
    int index = 1;
    for (int i = 0; i < row; ++i) index += MapLocationTable[i].world == MapLocationTable[row].world;
    return "LUGAR " + std::to_string(index);
}

// The map's land: the four worlds named above their icons.
inline std::vector<uint8_t> mapPixels() {
    std::vector<uint8_t> px = panelPixels(640, 480, kShellMap, kShellFrame);
    const struct {
        int32_t x, y;
        const char* name;
    } worlds[] = {{160, 30, "MUNDO 1"}, {490, 30, "MUNDO 2"}, {160, 270, "MUNDO 3"}, {490, 270, "MUNDO 4"}};
    for (const auto& w : worlds) drawLabel(px, 640, 480, w.name, w.x, w.y, kShellInk, 14);
    return px;
}

// A map icon: 48 x 36 around the place mapIconPlace gives (its middle stays
// at that place + (18, 14)); plain, then visited.
inline constexpr int32_t kMapIconW = 48, kMapIconH = 36, kMapIconDx = -6, kMapIconDy = -4;

inline fixgen::Bytes mapGroupFile() {
    std::vector<fixgen::GroupResource> r = {
        {"ASEQ", 14114, shellAnimation({mapPixels()}, 640, 480, 0, 0, false)},
        {"ASEQ", 14138, shellButton(32, 32, 600, 8, kShellButton, "X", 16)},
        {"ASEQ", 14139, shellAnimation({panelPixels(73, 60, 0, kShellLit)}, 73, 60, 0, 0, false)},
        shellTone(14109, 990, 200),
        shellTone(14127, 220, 400),
        shellTone(14131, 330, 400),
        shellTone(14129, 500, 1500),
    };
    for (int row = 0; row < kMapLocationCount; ++row) {
        int32_t x = 0, y = 0;
        mapIconPlace(row, x, y);
        const std::string name = mapPlaceName(row);
        r.push_back({"ASEQ", MapLocationTable[row].icon,
                     shellAnimation({labelledPixels(kMapIconW, kMapIconH, kShellFace, kShellFrame, name, kShellInk, 9),
                                     labelledPixels(kMapIconW, kMapIconH, kShellButton, kShellFrame, name, kShellInk, 9)},
                                    kMapIconW, kMapIconH, x + kMapIconDx, y + kMapIconDy, false)});
    }
    return fixgen::groupImage(r);
}

// The club: its menu of the disc's characters and a page for each.
inline const char* const kClubNames[5] = {"TICO", ("R\xC1" "DIO"), "SACOLA", "GIZMARK", "PEDRO"};
inline const char* const kClubPages[5] = {
    "TICO\n\nMora no campo e adora conversar.",
    ("R\xC1" "DIO\n\nD\xE1 as dicas do jogo dos n\xFAmeros."),
    "SACOLA\n\nGuarda as ferramentas que voc\xEA acha.",
    "GIZMARK\n\nAbre o mapa, o progresso e os ajustes.",
    "PEDRO\n\nO homem de pedra das contas m\xE1gicas.",
};

inline fixgen::Bytes clubGroupFile() {
    std::vector<fixgen::GroupResource> g = {
        {"ASEQ", 14122, stillShell(640, 480, 0, 0, kShellFace, kShellFrame, 0, "CLUBE", 24)},
        {"ASEQ", 14128, shellButton(70, 40, 20, 420, kShellButton, "VOLTAR")},
        shellTone(14107, 880, 150),
    };
    const int16_t buttons[6] = {14123, 14124, 14125, 14126, 14127, 14134};
    for (int i = 0; i < 6; ++i)
        g.push_back({"ASEQ", uint32_t(buttons[i]),
                     shellButton(70, 40, 60 + i * 90, 400, i == 5 ? kShellButton : kShellOther,
                                 i == 5 ? "SAIR" : kClubNames[i], 11)});
    for (int c = 0; c < 5; ++c)
        g.push_back({"ASEQ", uint32_t(14129 + c), stillShell(640, 480, 0, 0, kShellFace, kShellFrame, 0, kClubPages[c], 18)});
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

// The level panel: its title above the grid of level buttons (four
// columns from x 305 to 565, rows from y 110 down), clear of them.
inline fixgen::Bytes levelPanel() {
    std::vector<uint8_t> px = panelPixels(640, 480, kShellFace, kShellFrame);
    drawLabel(px, 640, 480, "N\xCDVEIS", 435, 40, kShellInk, 20);
    return shellAnimation({px}, 640, 480, 0, 0, false);
}

inline fixgen::Bytes levelsGroupFile() {
    std::vector<fixgen::GroupResource> g = {
        {"ASEQ", 14115, levelPanel()},
        {"ASEQ", 14120, shellButton(80, 40, 540, 420, kShellButton, "PRONTO")},
        {"ASEQ", 14121, shellButton(80, 40, 540, 420, kShellButton, "PRONTO")},
        {"ASEQ", 20813, stillShell(120, 40, 20, 20, kShellButton, kShellFrame, 0, "TREINO", 14)},
        shellTone(14125, 520, 800),
        shellTone(14128, 560, 800),
        shellTone(14126, 600, 600),
        shellTone(14106, 880, 150),
    };
    for (int c = 0; c < 4; ++c)
        g.push_back({"ASEQ", uint32_t(14116 + c),
                     shellButton(50, 40, 0, 0, c % 2 ? kShellOther : kShellButton, std::to_string(c + 1), 16)});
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
