// The ending of the sample disc: "Ending.grp" with group 14100, the
// background and palette 20808, the quit picture 20809 and the go-on
// picture 20810 (each a short press that stops at a pause entry), the
// speech 14117 and three tunes 14100 to 14102, all drawn and synthesised
// here. "Ending.mps" creates the scene; the hub has a way in. Also the
// plain drawing helpers the practice map's art shares.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "disc_hub_life.h"
#include "disc_labels.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/wave_writer.h"

namespace sampledisc {

inline constexpr const char* kEndingGroupFile = "Ending.grp";
inline constexpr uint32_t kEndingDiscGroup = 14100;
// Where the two pictures stand (the hotspots of the e2e tests).
inline constexpr int32_t kEndQuitX = 140, kEndGoOnX = 380, kEndPicY = 300, kEndPicW = 120, kEndPicH = 80;
// The hub's ways to the ending and to the practice map.
inline constexpr int32_t kHubEndingL = 480, kHubEndingT = 8, kHubEndingR = 550, kHubEndingB = 58;
inline constexpr int32_t kHubPracticeL = 560, kHubPracticeT = 8, kHubPracticeR = 630, kHubPracticeB = 58;

// A palette of plain colours past the entries the system keeps: kPlainWhite
// white, then the given ones from plain(0) on.
inline constexpr uint8_t kPlainWhite = 10;
inline constexpr uint8_t plain(int i) { return uint8_t(11 + i); }
inline std::vector<std::array<uint16_t, 3>> plainPalette(const std::vector<std::array<int, 3>>& colours) {
    std::vector<std::array<uint16_t, 3>> p(256, {0, 0, 0});
    p[kPlainWhite] = {0xFE00, 0xFE00, 0xFE00};
    for (size_t i = 0; i < colours.size() && plain(int(i)) < 246; ++i)
        p[plain(int(i))] = {uint16_t(colours[i][0] << 8), uint16_t(colours[i][1] << 8), uint16_t(colours[i][2] << 8)};
    return p;
}

// A w x h box of `fill` with a two-pixel frame of `frame` (0: none) and a
// label in the frame's colour across its middle when one is given.
inline fixgen::Bytes boxCel(int32_t w, int32_t h, uint8_t fill, uint8_t frame, const std::string& label = "",
                            int32_t size = 16) {
    std::vector<uint8_t> px(size_t(w) * size_t(h), fill);
    if (frame)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) px[size_t(y) * size_t(w) + size_t(x)] = frame;
    if (!label.empty()) drawLabel(px, w, h, label, w / 2, h / 2, frame ? frame : kPlainWhite, size);
    return celOfPixels(px, w, h);
}

// A full picture of one colour with a band of another across its top.
inline fixgen::Bytes backdrop(int32_t w, int32_t h, uint8_t fill, uint8_t band) {
    std::vector<uint8_t> px(size_t(w) * size_t(h), fill);
    for (int32_t y = 0; y < h / 8; ++y)
        for (int32_t x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = band;
    fixgen::AseqSpec layout;
    layout.sequences = {fixgen::pictureSequence(1)};
    layout.cels = {celOfPixels(px, w, h)};
    return fixgen::aseq(layout);
}

// Entries of cels then a pause entry, then the loop and end entries.
inline fixgen::Bytes sequenceAt(int32_t x, int32_t y, uint8_t z, const std::vector<int16_t>& cels,
                                std::vector<fixgen::Bytes> pictures, int8_t rate = 10) {
    fixgen::AseqSpec layout;
    layout.frameRate = rate;
    fixgen::AseqSequence seq;
    for (int16_t c : cels) seq.entries.push_back({0, 0, c, 0});
    seq.entries.push_back({0, 0, -2, 0});
    seq.entries.push_back({0, 0, -1, 0});
    seq.registration = fixgen::regRecord(x, y, z);
    layout.sequences.push_back(seq);
    layout.cels = std::move(pictures);
    return fixgen::aseq(layout);
}
inline constexpr int16_t kPauseEntry = -4;

// A tune of notes (Hz, ms) at 11025 Hz.
inline fixgen::Bytes tune(const std::vector<std::array<int, 2>>& notes) {
    fixgen::Bytes s;
    for (const auto& n : notes) {
        const fixgen::Bytes t = toneSamples(n[0], n[1], 50);
        s.insert(s.end(), t.begin(), t.end());
    }
    return fixgen::riffWave(s, 11025);
}

inline std::vector<fixgen::GroupResource> endingResources() {
    const uint8_t sky = plain(0), band = plain(1), quitFill = plain(2), quitLit = plain(3), goFill = plain(4),
                  goLit = plain(5);
    std::vector<fixgen::GroupResource> r;
    r.push_back({"RRGB", 20808,
                 fixgen::rrgb(plainPalette({{40, 50, 120}, {230, 190, 80}, {190, 60, 60}, {250, 120, 110},
                                            {60, 160, 80}, {130, 240, 140}}))});
    r.push_back({"ASEQ", 20808, backdrop(640, 480, sky, band)});
    // Frame 1 stands; a click plays the lit frames and stops at the pause.
    const std::vector<int16_t> press = {0, 1, 1, 0, kPauseEntry};
    r.push_back({"ASEQ", 20809,
                 sequenceAt(kEndQuitX, kEndPicY, 10, press,
                            {boxCel(kEndPicW, kEndPicH, quitFill, kPlainWhite, "SAIR", 20),
                             boxCel(kEndPicW, kEndPicH, quitLit, kPlainWhite, "SAIR", 20)})});
    r.push_back({"ASEQ", 20810,
                 sequenceAt(kEndGoOnX, kEndPicY, 10, press,
                            {boxCel(kEndPicW, kEndPicH, goFill, kPlainWhite, "CONTINUAR", 16),
                             boxCel(kEndPicW, kEndPicH, goLit, kPlainWhite, "CONTINUAR", 16)})});
    r.push_back({"WAVE", 14117, tune({{330, 250}, {392, 250}, {523, 400}})});
    r.push_back({"WAVE", 14100, tune({{262, 300}, {330, 300}, {392, 300}, {330, 300}})});
    r.push_back({"WAVE", 14101, tune({{440, 250}, {392, 250}, {349, 250}, {330, 500}})});
    r.push_back({"WAVE", 14102, tune({{523, 200}, {494, 200}, {440, 200}, {392, 200}, {440, 400}})});
    return r;
}

inline fixgen::Bytes endingGroupFile() {
    return fixgen::groupImage({fixgen::GroupResource{"RGrp", kEndingDiscGroup, fixgen::groupImage(endingResources())}});
}

}  // namespace sampledisc
