// The sample disc: a small data disc and install folder made entirely by
// the project's own code, so that the game has something to boot.
//
//   <out>/cd/Assets/wscommon.grp   group 401 (an "RGrp" resource, written
//                                  big-endian inside the little-endian file):
//                                  palette 401, background 401 (the title
//                                  picture drawn below) and sound 401;
//                                  group 402, the dusk scene (disc_actions.h);
//                                  group 4020, its bird and sun flare
//                                  (disc_hub_life.h); group 4030, the film
//                                  reel and ambient life (disc_movie.h)
//   <out>/cd/Assets/ws101.grp      the meadow 2800 and the hub's signpost
//                                  2801 (disc_meadow.h)
//   <out>/cd/Assets/Help.grp       the radio help, group 10400 (disc_help.h)
//   <out>/cd/Assets/Toolkit.grp    the toolkit; ws101t.grp the meadow's
//                                  satchel and treasure (disc_toolkit.h)
//   <out>/cd/Movies/abertura.smk   the opening movie (disc_movie.h)
//   <out>/cd/Movies/MVInt01.smk .. MVInt08.smk  the intermission movies
//                                  (disc_movie.h)
//   <out>/cd/Assets/Ending.grp     the ending, group 14100 (disc_ending.h)
//   <out>/cd/Assets/Practice.grp   the practice map's art (disc_practice.h);
//                                  stand-in scripts for the practice places
//                                  the disc lacks join the scripts
//   <out>/cd/Assets/TVR1*.grp      the number-equation pieces and data sets
//                                  (disc_equations.h); the scene's
//                                  characters, sounds and speeches
//                                  (disc_equation_scene.h)
//   <out>/cd/Assets/TVR2*.grp      the beetle-path pieces, their art and
//                                  sounds and the "M2DS" data sets
//                                  (disc_beetles.h)
//   <out>/cd/Assets/KY1P.grp, KY1.grp  the figure-parts puzzle's art,
//                                  sounds and data sets; its leave movie
//                                  <out>/cd/Movies/MVKY1.smk
//                                  (disc_figure_parts.h)
//   <out>/cd/Assets/KY3.grp        the lock scene's art, sounds and
//                                  speeches; its movies
//                                  <out>/cd/Movies/MVKY3x.smk, MV501a.smk;
//                                  its background tune, WAVE 1908 at the top
//                                  of wscommon.grp (disc_lock.h)
//   <out>/cd/Assets/KY2P.grp, KY2.grp  the shape-stones puzzle's art,
//                                  sounds and data sets; its leave movie
//                                  <out>/cd/Movies/MVKY2.smk
//                                  (disc_shape_stones.h)
//   <out>/cd/Assets/TVR3.grp       the word-bridge pieces, art, characters,
//                                  sounds, speeches and data sets
//                                  (disc_bridge.h); the last area's movie
//                                  <out>/cd/Movies/MV600.smk
//   <out>/cd/Assets/Gizmark.grp    the Gizmark and its panels' group files
//                                  (disc_gizmark.h)
//   <out>/cd/Scripts/Scripts.grp   the scripts (from data/) as "MPS "
//                                  resources and their "ScIx" index
//   <out>/install/fonts/           the install folder's fonts: font.dll
//                                  (disc_signin.h; the toolkit's count
//                                  font 302 from disc_toolkit.h) and the
//                                  TrueType faces of disc_fonts.h
//   <out>/zebapps.ini              Path1=E:\ CDDrive=D:\ (the runner maps
//                                  D: to <out>/cd and E: to <out>/install)
//
// No script lies loose on the disc: the game finds them through the index,
// and the scripts open the art's group file and load its groups themselves.
//
// Header-only, so that the end-to-end tests make the same disc and know the
// picture the game must show.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <strings.h>

#include "disc_actions.h"
#include "disc_fonts.h"
#include "disc_help.h"
#include "disc_hub_life.h"
#include "disc_gizmark.h"
#include "disc_meadow.h"
#include "disc_player.h"
#include "disc_movie.h"
#include "disc_toolkit.h"
#include "disc_puzzle.h"
#include "disc_practice.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/wave_writer.h"
#include "framework/media/qxcanvas.h"
#include "make-sample-disc/disc_bridge.h"
#include "make-sample-disc/disc_talk.h"
#include "make-sample-disc/disc_equation_scene.h"
#include "make-sample-disc/disc_beetles.h"
#include "make-sample-disc/disc_equations.h"
#include "make-sample-disc/disc_figure_parts.h"
#include "make-sample-disc/disc_lock.h"
#include "make-sample-disc/disc_shape_stones.h"

namespace sampledisc {

using Bytes = std::vector<uint8_t>;

inline constexpr int32_t kWidth = 640;
inline constexpr int32_t kHeight = 480;
inline constexpr int16_t kTitleScene = 401;
inline constexpr uint32_t kFirstFreeScript = 1000;  // numbers of scripts without digits

// Palette slots of the title picture (all scene entries, 10..245).
inline constexpr uint8_t kSkyFirst = 10;   // 10..41 sky from top to horizon
inline constexpr uint8_t kHill = 50;       // 50..57 hill shades
inline constexpr uint8_t kSun = 60;
inline constexpr uint8_t kLetter = 70;
inline constexpr uint8_t kShadow = 71;

// The title palette (before the game brightens it): 256 {red, green, blue}.
inline std::vector<std::array<uint16_t, 3>> titlePalette() {
    std::vector<std::array<uint16_t, 3>> p(256, {0, 0, 0});
    auto c = [](int v) { return static_cast<uint16_t>(v << 8); };
    for (int i = 0; i < 32; ++i) p[kSkyFirst + i] = {c(40 + i * 3), c(90 + i * 4), c(170 + i * 2)};
    for (int i = 0; i < 8; ++i) p[kHill + i] = {c(40 + i * 6), c(110 + i * 10), c(40 + i * 4)};
    p[kSun] = {c(250), c(210), c(60)};
    p[kLetter] = {c(250), c(240), c(200)};
    p[kShadow] = {c(60), c(40), c(90)};
    return p;
}

// Block letters of 5 x 7 cells.
inline const char* glyph(char ch) {
    switch (ch) {
        case 'O': return ".###.#...##...##...##...##...#.###.";
        case 'S': return ".#####....#.....###.....#....#####.";
        case 'B': return "####.#...#####.#...##...##...#####.";
        case 'R': return "####.#...##...#####.#.#..#..#.#...#";
        case 'U': return "#...##...##...##...##...##...#.###.";
        case 'M': return "#...###.###.#.##...##...##...##...#";
        case 'E': return "######....####.#....#....#....#####";
        case 'L': return "#....#....#....#....#....#....#####";
        case 'I': return ".###...#....#....#....#....#...###.";
        case '3': return "#####...#...#.....#.....##...#.###.";
        case 'a': return ".###.....#.#####...#.####.....#####";  // the ordinal mark: a over a bar
        case '\x01': return glyph('E');  // E with an acute accent above
        default: return nullptr;
    }
}

// Draws text of block letters with their top left at (x, y), each cell
// `scale` pixels, one cell of space between letters; a shadow one cell
// below right. Returns the width drawn.
inline int32_t drawBlockText(uint8_t* pixels, int32_t pitch, const std::string& text, int32_t x, int32_t y,
                             int32_t scale) {
    auto cell = [&](int32_t cx, int32_t cy, uint8_t index) {
        for (int32_t yy = cy; yy < cy + scale; ++yy)
            for (int32_t xx = cx; xx < cx + scale; ++xx)
                if (xx >= 0 && yy >= 0 && xx < kWidth && yy < kHeight) pixels[yy * pitch + xx] = index;
    };
    int32_t pen = x;
    for (char ch : text) {
        const char* g = glyph(ch);
        if (g) {
            for (int pass = 0; pass < 2; ++pass)
                for (int r = 0; r < 7; ++r)
                    for (int col = 0; col < 5; ++col) {
                        if (g[r * 5 + col] != '#') continue;
                        const int32_t off = pass == 0 ? scale / 2 : 0;
                        cell(pen + col * scale + off, y + r * scale + off, pass == 0 ? kShadow : kLetter);
                    }
            if (ch == '\x01') {
                cell(pen + 3 * scale, y - 2 * scale, kLetter);
                cell(pen + 2 * scale, y - scale, kLetter);
            }
        }
        pen += 6 * scale;
    }
    return pen - x - scale;
}

// The title picture as palette indices, row-major, 640 x 480.
inline Bytes titlePixels() {
    Bytes px(static_cast<size_t>(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t v = static_cast<uint8_t>(kSkyFirst + std::min(31, y * 32 / 330));
            // Two rolling hills.
            const double h1 = 330 + 40 * std::sin((x + 40) / 110.0);
            const double h2 = 380 + 25 * std::sin(x / 70.0 + 1.3);
            if (y > h1) v = static_cast<uint8_t>(kHill + 2 + ((x / 16 + y / 16) % 2));
            if (y > h2) v = static_cast<uint8_t>(kHill + 5 + ((x / 24 + y / 12) % 3));
            const int32_t dx = x - 540, dy = y - 80;
            if (dx * dx + dy * dy <= 45 * 45) v = kSun;
            px[static_cast<size_t>(y) * kWidth + x] = v;
        }
    const int32_t big = 8;
    const std::string title = "OS BRUMELOS";
    const int32_t w = static_cast<int32_t>(title.size()) * 6 * big - big;
    drawBlockText(px.data(), kWidth, title, (kWidth - w) / 2, 130, big);
    const std::string sub = "3a S\x01RIE";  // "3ª SÉRIE"
    const int32_t small = 5;
    const int32_t sw = static_cast<int32_t>(sub.size()) * 6 * small - small;
    drawBlockText(px.data(), kWidth, sub, (kWidth - sw) / 2, 230, small);
    return px;
}

// A short rising chime, 8-bit unsigned at 11025 Hz.
inline Bytes chimeSamples() {
    Bytes s;
    const int rate = 11025;
    for (int i = 0; i < rate / 2; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = i < rate / 4 ? 660.0 : 880.0;
        const double env = 1.0 - static_cast<double>(i) / (rate / 2);
        s.push_back(static_cast<uint8_t>(128 + 90 * env * std::sin(2 * M_PI * f * t)));
    }
    return s;
}

// The "ASEQ" data of the title picture, encoded with the project's encoder.
inline Bytes titleAnimation() {
    QXMemCanvas canvas(kWidth, kHeight, 8);
    const Bytes px = titlePixels();
    for (int32_t y = 0; y < kHeight; ++y)
        std::copy(px.begin() + y * kWidth, px.begin() + (y + 1) * kWidth, canvas.pixels + y * canvas.rowBytes);
    fixgen::AseqSpec layout;
    layout.sequences.push_back(fixgen::pictureSequence(1));
    layout.cels.push_back(fixgen::celFromCanvas(&canvas, 0));  // index 0 is not used: nothing transparent
    return fixgen::aseq(layout);
}

inline Bytes readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string t = s.str();
    // Script lines end with CR LF.
    Bytes out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) out.push_back('\r');
        out.push_back(static_cast<uint8_t>(t[i]));
    }
    return out;
}

inline bool writeBytes(const std::filesystem::path& p, const Bytes& b) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return static_cast<bool>(out);
}

}  // namespace sampledisc

#include "make-sample-disc/disc_signin.h"

namespace sampledisc {

// The group file of the title scene's art: group 401, nested big-endian in
// a little-endian file, so a run of the disc reads both byte orders.
inline Bytes commonGroupFile() {
    const std::vector<fixgen::GroupResource> art = {
        {"RRGB", static_cast<uint32_t>(kTitleScene), fixgen::rrgb(titlePalette())},
        {"ASEQ", static_cast<uint32_t>(kTitleScene), titleAnimation()},
        {"WAVE", static_cast<uint32_t>(kTitleScene), fixgen::riffWave(chimeSamples(), 11025)},
    };
    fixgen::GroupOptions big;
    big.bigEndian = true;
    std::vector<fixgen::GroupResource> groups = {
        {"RGrp", static_cast<uint32_t>(kTitleScene), fixgen::groupImage(art, big)}, duskGroup(), hubLifeGroup(),
        movieGroup(), {"RGrp", static_cast<uint32_t>(talk::kScene), talk::group()},
        {"WAVE", static_cast<uint32_t>(lock::kBackgroundWave), lock::backgroundWave()}};
    for (const fixgen::GroupResource& g : signInGroups()) groups.push_back(g);
    return fixgen::groupImage(groups);
}

// Script numbers by file name: the digits of a name when it has some and
// they make a free number up to 32767 ("WS401.mps" is 401), else the next
// free number from kFirstFreeScript on. Names are taken in sorted order, so
// the same folder always gives the same numbers.
inline std::map<std::string, uint32_t> scriptNumbers(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::map<std::string, uint32_t> numbers;
    std::set<uint32_t> used;
    std::vector<std::string> rest;
    for (const std::string& name : names) {
        std::string digits;
        for (char c : name)
            if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
        const uint32_t n = digits.empty() || digits.size() > 5 ? 0 : static_cast<uint32_t>(std::stoul(digits));
        if (n == 0 || n > 32767 || used.count(n)) {
            rest.push_back(name);
            continue;
        }
        numbers[name] = n;
        used.insert(n);
    }
    uint32_t next = kFirstFreeScript;
    for (const std::string& name : rest) {
        while (used.count(next)) ++next;
        numbers[name] = next;
        used.insert(next);
    }
    return numbers;
}

// "Scripts.grp" of the "*.mps" files in `dataFolder`: one "MPS " resource per
// script and the index ("ScIx", 0) of lines "number name". Empty when the
// folder holds no script.
// The "*.mps" files of `dataFolder` (the extension in any case).
inline std::vector<std::string> dataScriptNames(const std::string& dataFolder) {
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder, ec)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        if (name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".mps") == 0) names.push_back(name);
    }
    return names;
}

// The numbers the disc's index gives its scripts, stand-ins included.
inline std::map<std::string, uint32_t> discScriptNumbers(const std::string& dataFolder) {
    std::vector<std::string> names = dataScriptNames(dataFolder);
    for (const auto& [name, text] : practiceStandIns({names.begin(), names.end()})) names.push_back(name);
    return scriptNumbers(names);
}

inline Bytes scriptsGroupFile(const std::string& dataFolder, std::string* error) {
    namespace fs = std::filesystem;
    std::vector<std::string> names = dataScriptNames(dataFolder);
    if (names.empty()) {
        if (error) *error = "no scripts in " + dataFolder;
        return {};
    }
    const std::map<std::string, std::string> standIns = practiceStandIns({names.begin(), names.end()});
    for (const auto& [name, text] : standIns) names.push_back(name);
    std::string index = "# The scripts of the sample disc: number and file name.\r\n";
    std::vector<fixgen::GroupResource> resources;
    for (const auto& [name, number] : scriptNumbers(names)) {
        const bool blank = name.find_first_of(" \t") != std::string::npos;
        index += std::to_string(number) + (blank ? " \"" + name + "\"" : " " + name) + "\r\n";
        const auto standIn = standIns.find(name);
        resources.push_back({"MPS ", number,
                             standIn != standIns.end() ? Bytes(standIn->second.begin(), standIn->second.end())
                                                       : readText((fs::path(dataFolder) / name).string())});
    }
    resources.push_back({"ScIx", 0, Bytes(index.begin(), index.end())});
    return fixgen::groupImage(resources);
}

// Writes the disc, the install folder and the settings file below `out`;
// the scripts come from `dataFolder`. False with a message in *error.
inline bool writeSampleDisc(const std::string& out, const std::string& dataFolder, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path root(out);
    std::error_code ec;
    // The disc is all generated: what an earlier run left there goes, so
    // that no stale loose file stands in for a resource.
    fs::remove_all(root / "cd", ec);
    fs::create_directories(root / "install" / "fonts", ec);
    const Bytes scripts = scriptsGroupFile(dataFolder, error);
    if (scripts.empty()) return false;
    const std::string ini = "[Zirandola]\r\nPath1=E:\\\r\nCDDrive=D:\\\r\n";
    const struct {
        fs::path path;
        Bytes bytes;
    } files[] = {
        {root / "cd" / "Assets" / "wscommon.grp", commonGroupFile()},
        {root / "cd" / "Assets" / kMeadowGroupFile, meadowGroupFile()},
        {root / "cd" / "Assets" / kToolkitGroupFile, toolkitGroupFile()},
        {root / "cd" / "Assets" / kMeadowToolkitFile, meadowToolkitGroupFile()},
        {root / "cd" / "Assets" / kHelpGroupFile, helpGroupFile()},
        {root / "cd" / "Assets" / kPuzzleGroupFile, puzzleGroupFile()},
        {root / "cd" / "Assets" / kEndingGroupFile, endingGroupFile()},
        {root / "cd" / "Assets" / kPracticeGroupFile, practiceGroupFile()},
        {root / "cd" / "Assets" / bridge::kGroupFile, bridge::groupFile()},
        {root / "cd" / "Scripts" / "Scripts.grp", scripts},
        {root / "cd" / "Movies" / "abertura.smk", openingMovie()},
        {root / "cd" / "Movies" / figureparts::kMovieName, figureparts::leaveMovie()},
        {root / "cd" / "Movies" / bridge::kLastMovie, bridge::lastMovie()},
        {root / "cd" / "Assets" / lock::kGroupFile, lock::groupFile()},
        {root / "cd" / "Movies" / lock::kJoinMovie, lock::joinMovie()},
        {root / "cd" / "Movies" / lock::kOpenMovie, lock::openMovie()},
        {root / "cd" / "Movies" / shapestones::kMovieName, shapestones::leaveMovie()},
        {root / "zebapps.ini", Bytes(ini.begin(), ini.end())},
        {root / "install" / "fonts" / "font.dll", discFontLibrary()},
    };
    for (const auto& f : files) {
        if (!writeBytes(f.path, f.bytes)) {
            if (error) *error = "cannot write " + f.path.string();
            return false;
        }
    }
    for (const DiscFont& font : kDiscFonts) {
        const Bytes bytes = discFontFile(font, error);
        if (bytes.empty()) return false;
        if (writeBytes(root / "install" / "fonts" / font.file, bytes)) continue;
        if (error) *error = std::string("cannot write ") + font.file;
        return false;
    }
    for (const auto& [name, bytes] : equations::assetFiles(equationscene::stageResources, equationscene::commonResources())) {
        if (writeBytes(root / "cd" / "Assets" / name, bytes)) continue;
        if (error) *error = "cannot write " + name;
        return false;
    }
    for (const auto& [name, bytes] : beetles::assetFiles()) {
        if (writeBytes(root / "cd" / "Assets" / name, bytes)) continue;
        if (error) *error = "cannot write " + name;
        return false;
    }
    for (const auto& [name, bytes] : figureparts::assetFiles()) {
        if (writeBytes(root / "cd" / "Assets" / name, bytes)) continue;
        if (error) *error = "cannot write " + name;
        return false;
    }
    for (const auto& [name, bytes] : shapestones::assetFiles()) {
        if (writeBytes(root / "cd" / "Assets" / name, bytes)) continue;
        if (error) *error = "cannot write " + name;
        return false;
    }
    for (int32_t k = 1; k <= kIntermissionCount; ++k) {
        const std::string name = "MVInt0" + std::to_string(k) + ".smk";
        if (writeBytes(root / "cd" / "Movies" / name, intermissionMovie(k))) continue;
        if (error) *error = "cannot write " + name;
        return false;
    }
    for (const auto& [name, bytes] : shellGroupFiles())  // disc_gizmark.h
        if (!writeBytes(root / "cd" / "Assets" / name, bytes)) {
            if (error) *error = "cannot write " + name;
            return false;
        }
    return true;
}

}  // namespace sampledisc
