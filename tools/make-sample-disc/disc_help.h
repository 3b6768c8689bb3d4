// The radio help of the mini-game scenes: "Help.grp" with group 10400,
// the radio picture shown while the helpers are there, the two help
// speakers (settled poses 10402 and 10401; speaking poses 10403 and 10404,
// the face in two looks; three fidgets each, 10405 to 10410; each the whole
// figure, a face over a body), their arrival 10412 and leave 10414, and the
// sounds of the radio click 10320, the arrival 10321 and the leave 10323.
// The pictures are drawn in palette slots 20 to 29, which every scene of
// the disc keeps bright.
#pragma once

#include <cstdint>
#include <vector>

#include "disc_hub_life.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/wave_writer.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"

namespace sampledisc {

inline constexpr const char* kHelpGroupFile = "Help.grp";
inline constexpr int16_t kHelpGroupId = 10400;

// A cel of a w x h block of colour c with a border of colour b (0: none);
// the rest of the canvas is transparent (255).
inline fixgen::Bytes helpBlock(int32_t w, int32_t h, uint8_t c, uint8_t b) {
    QXMemCanvas canvas(w, h, 8);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool edge = b != 0 && (x < 2 || y < 2 || x >= w - 2 || y >= h - 2);
            canvas.pixels[size_t(y) * size_t(canvas.rowBytes) + size_t(x)] = edge ? b : c;
        }
    return fixgen::celFromCanvas(&canvas, 255);
}

// A help speaker 50 x 130: a 40 x 40 face of colour `face` over a 50 x 90
// body of colour `body`, both framed in colour 20.
inline fixgen::Bytes helpFigure(uint8_t body, uint8_t face) {
    QXMemCanvas canvas(50, 130, 8);
    for (int32_t y = 0; y < 130; ++y)
        for (int32_t x = 0; x < 50; ++x) {
            uint8_t v = 255;
            if (y < 40 && x >= 5 && x < 45) v = x < 7 || y < 2 || x >= 43 || y >= 38 ? 20 : face;
            else if (y >= 40) v = x < 2 || y < 42 || x >= 48 || y >= 128 ? 20 : body;
            canvas.pixels[size_t(y) * size_t(canvas.rowBytes) + size_t(x)] = v;
        }
    return fixgen::celFromCanvas(&canvas, 255);
}

// One sequence at (x, y) of the given entries over the given cels.
inline fixgen::Bytes helpAnim(int32_t x, int32_t y, std::vector<fixgen::AseqEntry> entries,
                              std::vector<fixgen::Bytes> cels) {
    fixgen::AseqSpec s;
    s.frameRate = 8;
    s.cels = std::move(cels);
    fixgen::AseqSequence seq;
    seq.entries = std::move(entries);
    seq.registration = fixgen::regRecord(x, y, 0);
    s.sequences = {seq};
    return fixgen::aseq(s);
}

inline std::vector<fixgen::GroupResource> helpResources() {
    using E = fixgen::AseqEntry;
    const E end{0, 0, kAnimEnd, 0}, loop{0, 0, kAnimLoop, 0}, pause{0, 0, kAnimPause, 0};
    auto res = [](int16_t id, fixgen::Bytes b) { return fixgen::GroupResource{"ASEQ", uint32_t(id), std::move(b)}; };
    std::vector<fixgen::GroupResource> r;
    // The radio: a box with a dial.
    r.push_back(res(10400, helpAnim(40, 380, {E{0, 0, 0, 0}, loop, end}, {helpBlock(70, 50, 24, 20)})));
    // The speakers: bodies, heads and three fidgets (a hop, a sway, a nod).
    const int32_t at[2] = {470, 550};
    const int16_t bodies[2] = {10402, 10401}, heads[2] = {10403, 10404}, firstFidget[2] = {10405, 10408};
    const uint8_t colours[2] = {22, 26};
    for (int i = 0; i < 2; ++i) {
        const int32_t x = at[i], y = 330;
        // Every pose shows the whole figure, its face above its body.
        const fixgen::Bytes body = helpFigure(colours[i], 28);
        r.push_back(res(bodies[i], helpAnim(x, y - 40, {E{0, 0, 0, 0}, loop, end}, {body})));
        // The speaking pose, which stands in for the settled one while the
        // speaker talks: the face in two looks.
        r.push_back(res(heads[i], helpAnim(x, y - 40, {E{0, 0, 0, 0}, E{0, 0, 1, 0}, E{0, 0, 0, 0}, end},
                                           {helpFigure(colours[i], 28), helpFigure(colours[i], 29)})));
        const int16_t dx[3][3] = {{0, 0, 0}, {-4, 4, 0}, {0, 0, 0}}, dy[3][3] = {{-6, -10, -6}, {0, 0, 0}, {3, 6, 3}};
        for (int f = 0; f < 3; ++f) {
            std::vector<E> e;
            for (int k = 0; k < 3; ++k) e.push_back(E{dx[f][k], dy[f][k], 0, 0});
            e.push_back(pause);
            e.push_back(E{0, 0, 0, 0});
            e.push_back(end);
            r.push_back(res(int16_t(firstFidget[i] + f), helpAnim(x, y - 40, e, {body})));
        }
    }
    // The arrival and the leave: the pair sliding in from the right and out.
    std::vector<E> in, out;
    for (int k = 4; k >= 0; --k) in.push_back(E{int16_t(k * 30), 0, 0, 0});
    for (int k = 0; k <= 4; ++k) out.push_back(E{int16_t(k * 30), 0, 0, 0});
    for (auto* e : {&in, &out}) {
        e->push_back(pause);
        e->push_back(E{0, 0, 0, 0});
        e->push_back(end);
    }
    const fixgen::Bytes pair = helpBlock(130, 90, 22, 26);
    r.push_back(res(10412, helpAnim(470, 330, in, {pair})));
    r.push_back(res(10414, helpAnim(470, 330, out, {pair})));
    r.push_back({"WAVE", 10320, fixgen::riffWave(toneSamples(660, 150), 11025)});
    r.push_back({"WAVE", 10321, fixgen::riffWave(toneSamples(440, 500, 50), 11025)});
    r.push_back({"WAVE", 10323, fixgen::riffWave(toneSamples(330, 500, 50), 11025)});
    return r;
}

inline fixgen::Bytes helpGroupFile() {
    return fixgen::groupImage({fixgen::GroupResource{"RGrp", uint32_t(kHelpGroupId), fixgen::groupImage(helpResources())}});
}

}  // namespace sampledisc
