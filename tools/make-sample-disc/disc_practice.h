// The practice map of the sample disc: "Practice.grp" with its Gizmark and
// sign-out buttons 20815 and 20816, the three stage menus (backgrounds
// 9230, 13798, 15029 with their palettes, back buttons 9236, 13804, 15048,
// stage pictures), the intro 14130 and the stand-in scene 20817. The icons
// and the click sound 14109 come from the shell's "map.grp", the
// background 20814 and the level selection from its "Ls.grp"
// (disc_gizmark.h).
// "Practice.mps" runs the map; every practice destination the disc lacks
// gets a generated stand-in script naming the place, whose click goes back
// to the practice map.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "disc_ending.h"
#include "scenes/map.h"
#include "scenes/practicemap.h"

namespace sampledisc {

inline constexpr uint32_t kPracticeStandIn = 20817;
inline constexpr int32_t kPracticeButtonY = 420;
inline constexpr int32_t kPracticeGizmarkX = 20, kPracticeSignOutX = 560;
inline int32_t practiceStageX(int stage) { return 30 + stage * 120; }
inline constexpr int32_t kPracticeStageY = 200;

// The colours: plain(1) the bands, plain(7) and plain(8) the buttons,
// plain(9..11) the stage menus, plain(12) their pictures and the stand-in
// scene.
inline std::vector<std::array<uint16_t, 3>> practicePalette() {
    return plainPalette({{50, 110, 70},
                         {230, 210, 120},
                         {200, 200, 200},
                         {220, 120, 60},
                         {80, 150, 220},
                         {200, 90, 180},
                         {230, 220, 80},
                         {240, 170, 60},
                         {200, 70, 70},
                         {60, 80, 150},
                         {120, 60, 40},
                         {40, 110, 130},
                         {250, 240, 200}});
}

// A press button: it stands on its first picture at a pause; a press runs
// the lit pictures and comes back to the pause.
inline fixgen::Bytes practiceButton(int32_t x, int32_t y, uint8_t fill, const std::string& label) {
    return sequenceAt(x, y, 10, {0, kPauseEntry, 1, 1, 1},
                      {boxCel(60, 40, fill, kPlainWhite, label, 13), boxCel(60, 40, kPlainWhite, fill, label, 13)});
}

inline std::vector<fixgen::GroupResource> practiceResources() {
    std::vector<fixgen::GroupResource> r;
    const fixgen::Bytes palette = fixgen::rrgb(practicePalette());
    r.push_back({"RRGB", kPracticeStandIn, palette});
    r.push_back({"ASEQ", kPracticeStandIn, backdrop(640, 480, plain(12), plain(1))});
    r.push_back({"ASEQ", uint32_t(uint16_t(kPracticeGizmarkButton)), practiceButton(kPracticeGizmarkX, kPracticeButtonY, plain(7), "MENU")});
    r.push_back({"ASEQ", uint32_t(uint16_t(kPracticeSignOutButton)), practiceButton(kPracticeSignOutX, kPracticeButtonY, plain(8), "SAIR")});
    for (int e = 0; e < kPracticeSubmenus; ++e) {
        const PracticeSubmenu& m = PracticeSubmenuTable[e];
        r.push_back({"RRGB", m.background, palette});
        r.push_back({"ASEQ", m.background, backdrop(640, 480, plain(9 + e), plain(1))});
        r.push_back({"ASEQ", m.backButton, practiceButton(kPracticeGizmarkX, kPracticeButtonY, plain(7), "VOLTAR")});
        for (int s = 0; s < kPracticeStages; ++s)
            r.push_back({"ASEQ", m.stages[s].picture,
                         sequenceAt(practiceStageX(s), kPracticeStageY, 10, {0, kPauseEntry},
                                    {boxCel(100, 80 - 8 * s, plain(12), plain(9 + e), "ETAPA " + std::to_string(s + 1), 14)})});
    }
    r.push_back({"WAVE", uint32_t(kPracticeIntroSound), tune({{392, 200}, {440, 200}, {494, 200}, {523, 300}})});
    return r;
}

inline fixgen::Bytes practiceGroupFile() { return fixgen::groupImage(practiceResources()); }

// A stand-in scene for a practice destination: the place named on the
// stand-in picture; a click anywhere goes back to the practice map.
inline std::string practiceStandInScript(const std::string& name) {
    return "# A stand-in for " + name + " until the place is on the disc.\r\n"
           "UseResourceGroupFile Practice.grp\r\n"
           "hold= RScene 20817\r\n"
           "title= RText 40 200 600 240 10 0 \"" + name + "\" 0 1 0 1\r\n"
           "play title setFont \"\" \"\" 1 400\r\n"
           "play title show\r\n"
           "back= RCHotSpot 0 0 640 480 0\r\n"
           "set back cursor 1925\r\n"
           "set back hit goBack\r\n"
           "play hold start\r\n"
           "set hold goToMapScene toMapPlace\r\n"
           "wait\r\n"
           "procedure goBack\r\n"
           "[\r\n"
           "relay 'Practice.mps'\r\n"
           "]\r\n"
           "# A jump cheat typed in the scene names the next script.\r\n"
           "procedure toMapPlace\r\n"
           "[\r\n"
           "get hold mapScene place\r\n"
           "relay place\r\n"
           "]\r\n";
}

// Every script the practice map can name that `present` lacks, with its
// stand-in text.
inline std::map<std::string, std::string> practiceStandIns(const std::set<std::string>& present) {
    std::vector<std::string> names;
    for (int row = 0; MapLocationTable[row].icon != 0; ++row) {
        const MapLocation& l = MapLocationTable[row];
        if (!l.practice) continue;
        const std::string s = l.script;
        const size_t dot = s.find('.');
        names.push_back(dot == std::string::npos ? s + "p" : s.substr(0, dot) + "p" + s.substr(dot));
    }
    for (const PracticeSubmenu& m : PracticeSubmenuTable)
        for (const PracticeStage& st : m.stages) names.push_back(st.script);
    names.push_back("map.mps");
    std::map<std::string, std::string> out;
    for (const std::string& n : names) {
        bool have = false;
        for (const std::string& p : present)
            if (strcasecmp(p.c_str(), n.c_str()) == 0) have = true;
        if (!have) out[n] = practiceStandInScript(n);
    }
    return out;
}

}  // namespace sampledisc
