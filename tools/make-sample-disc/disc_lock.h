// The lock scene of the sample disc ("KY3.mps" makes a KY3Scene), all drawn
// and sounded here. Palette slots are those of disc_equations.h.
//
// "KY3.grp" holds two groups:
//   group 17470, the scene:
//     RRGB/ASEQ 17470  palette and background: a stone wall with a wooden
//               door whose lock plate fills the scene's lock rectangle
//               (344, 172)-(417, 243), and a ledge on the left under the
//               key's place
//     ASEQ 17473, 17472  the placed halves of tools 15 and 16 (kFirstHalf,
//               kSecondHalf): (110, 190) and (150, 190), each 40 x 30
//     ASEQ 17474  the joined key (kKey): (110, 190), 80 x 30; its blade
//               (kKeyGrip, (160, 205)) is opaque: a press there takes it
//     ASEQ 17475, 17476, 17478  the toolkit, radio and Gizmark characters
//               (boxes at x kToolkitX, kRadioX, kGizmarkX, y 350, 90 high),
//               breathing and ending on a pause; 17483, 17482 their heads
//               (entry 0 still, entry k + 1 mouth k), 17488, 17489 bodies,
//               17492, 17493 arms; 17495 the radio action, 17496 the toolkit
//               light, 17494 the Gizmark action: played once, ending on a pause
//     WAVE 17480 the key's hum (looped), 17481 the toolkit light, 17482 a
//          half placed (also a key that misses the lock), 17515 a chime
//     WAVE/LIPS/LIP3 17510..17536 (17515 left out) every speech, in
//          disc_talk.h's voice
//   group 17480, the opening: ASEQ 17497 the lock plate turning and the
//     door opening over it (played once, ending on a pause), WAVE 17484
//     its creak
// "Movies\MVKY3x.smk": the two halves sliding together; "Movies\MV501a.smk":
// light through the opened door.
// "wscommon.grp" holds at its top level WAVE 1908, the scene's background
// tune (sample_disc.h adds it).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "disc_equation_scene.h"
#include "disc_equations.h"
#include "disc_hub_life.h"
#include "disc_talk.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/smk_writer.h"
#include "fixgen/wave_writer.h"

namespace sampledisc::lock {

using Bytes = std::vector<uint8_t>;
using fixgen::GroupResource;
namespace eq = sampledisc::equations;
namespace es = sampledisc::equationscene;

inline constexpr const char* kGroupFile = "KY3.grp";
inline constexpr const char* kJoinMovie = "MVKY3x.smk";
inline constexpr const char* kOpenMovie = "MV501a.smk";
inline constexpr int16_t kScene = 17470;
inline constexpr int16_t kOpeningGroup = 17480;
inline constexpr int16_t kBackgroundWave = 1908;

struct Place {
    int32_t x, y, w, h;
};
inline constexpr Place kLock{344, 172, 73, 71};
inline constexpr Place kDoor{300, 90, 160, 250};
inline constexpr Place kFirstHalf{110, 190, 40, 30};
inline constexpr Place kSecondHalf{150, 190, 40, 30};
inline constexpr Place kKey{110, 190, 80, 30};
// An opaque pixel of the key (its blade).
inline constexpr int32_t kKeyGripX = 160, kKeyGripY = 205;
inline constexpr int32_t kToolkitX = 225, kRadioX = 410, kGizmarkX = 560;
inline constexpr int32_t kMovieW = 320, kMovieH = 240, kMovieFrames = 6;

// ---- the scene --------------------------------------------------------------------

inline Bytes backgroundCel() {
    eq::Picture p(640, 480);
    p.rect(0, 0, 640, 340, eq::kStoneDark);
    for (int32_t y = 0; y < 340; y += 24)
        for (int32_t x = (y / 24) % 2 ? 0 : 20; x < 640; x += 40) p.rect(x + 1, y + 1, x + 39, y + 23, eq::kStone);
    p.rect(0, 340, 640, 480, eq::kGrass);
    // The door and its lock plate with the keyhole.
    p.rect(kDoor.x - 8, kDoor.y - 8, kDoor.x + kDoor.w + 8, kDoor.y + kDoor.h, eq::kWoodDark);
    p.rect(kDoor.x, kDoor.y, kDoor.x + kDoor.w, kDoor.y + kDoor.h, eq::kWood);
    for (int32_t x = kDoor.x + 20; x < kDoor.x + kDoor.w; x += 20) p.rect(x, kDoor.y, x + 2, kDoor.y + kDoor.h, eq::kWoodDark);
    p.rect(kLock.x, kLock.y, kLock.x + kLock.w, kLock.y + kLock.h, eq::kStoneLight);
    p.rect(kLock.x + 3, kLock.y + 3, kLock.x + kLock.w - 3, kLock.y + kLock.h - 3, eq::kYellow);
    const int32_t cx = kLock.x + kLock.w / 2, cy = kLock.y + kLock.h / 2;
    p.disc(cx, cy - 8, 8, eq::kScorch);
    p.rect(cx - 3, cy - 8, cx + 3, cy + 16, eq::kScorch);
    // The ledge under the key's place.
    p.rect(kKey.x - 20, kKey.y + kKey.h + 4, kKey.x + kKey.w + 20, kKey.y + kKey.h + 14, eq::kStoneLight);
    return p.cel();
}

inline Bytes background() {
    fixgen::AseqSpec layout;
    layout.sequences.push_back(fixgen::pictureSequence(1));
    layout.cels.push_back(backgroundCel());
    return fixgen::aseq(layout);
}

// The ring and the first half of the blade (k = 0), the blade's end with
// its teeth (k = 1), drawn at dx in a picture of width w.
inline void drawHalf(eq::Picture& p, int k, int32_t dx) {
    if (k == 0) {
        p.disc(dx + 10, 15, 9, eq::kYellow);
        p.disc(dx + 10, 15, 4, eq::kClear);
        p.rect(dx + 19, 12, dx + 40, 18, eq::kYellow);
    } else {
        p.rect(dx, 12, dx + 36, 18, eq::kYellow);
        p.rect(dx + 20, 18, dx + 24, 27, eq::kYellow);
        p.rect(dx + 28, 18, dx + 32, 24, eq::kYellow);
    }
}

inline Bytes halfArt(int k) {
    const Place& at = k == 0 ? kFirstHalf : kSecondHalf;
    eq::Picture p(at.w, at.h);
    drawHalf(p, k, 0);
    eq::Picture glint(at.w, at.h);
    drawHalf(glint, k, 0);
    glint.dot(k == 0 ? 6 : 10, 13, eq::kSpark);
    return eq::animation({p.cel(), glint.cel()}, {eq::picture(0), eq::picture(0), eq::picture(1), eq::kLoop}, 4, at.x,
                         at.y);
}

inline Bytes keyCel() {
    eq::Picture p(kKey.w, kKey.h);
    drawHalf(p, 0, 0);
    drawHalf(p, 1, 40);
    return p.cel();
}

inline Bytes keyArt() { return eq::animation({keyCel()}, {eq::picture(0), eq::kLoop}, 10, kKey.x, kKey.y); }

// The lock plate turning, then the door swinging open over the lock.
inline Bytes openingArt() {
    std::vector<Bytes> cels;
    for (int32_t step = 0; step < 5; ++step) {
        eq::Picture p(kDoor.w, kDoor.h);
        const int32_t open = step * kDoor.w / 5;
        p.rect(0, 0, kDoor.w, kDoor.h, eq::kScorch);
        p.rect(open, 0, kDoor.w, kDoor.h, eq::kWood);
        if (step == 0) {
            const int32_t lx = kLock.x - kDoor.x, ly = kLock.y - kDoor.y;
            p.rect(lx, ly, lx + kLock.w, ly + kLock.h, eq::kStoneLight);
            p.rect(lx + 20, ly + 30, lx + kLock.w - 20, ly + 40, eq::kScorch);
        }
        cels.push_back(p.cel());
    }
    return eq::animation(cels, eq::playedOnce(5), 6, kDoor.x, kDoor.y);
}

inline constexpr es::Look kToolkitLook{kToolkitX, es::kCharW, eq::kLeaf, eq::kWood};
inline constexpr es::Look kRadioLook{kRadioX, es::kRadioW, eq::kBerryLight, eq::kStoneDark};
inline constexpr es::Look kGizmarkLook{kGizmarkX, es::kCharW, eq::kYellow, eq::kWoodDark};

inline Bytes bodyArt(const es::Look& look, bool radio) {
    return eq::animation({es::figureCel(look, 0, 0, radio)}, {eq::picture(0), eq::kLoop}, 8, look.x, es::kCharY);
}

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
                                 {"ASEQ", uint32_t(kScene), background()},
                                 {"ASEQ", 17473, halfArt(0)},
                                 {"ASEQ", 17472, halfArt(1)},
                                 {"ASEQ", 17474, keyArt()}};
    const struct {
        int16_t settled, head, body, arms;
        const es::Look& look;
        bool radio;
    } characters[] = {{17475, 17483, 17488, 17492, kToolkitLook, false},
                      {17476, 17482, 17489, 17493, kRadioLook, true},
                      {17478, 0, 0, 0, kGizmarkLook, false}};
    for (const auto& c : characters) {
        r.push_back({"ASEQ", uint32_t(c.settled), es::settledArt(c.look, c.radio)});
        if (!c.head) continue;
        r.push_back({"ASEQ", uint32_t(c.head), es::headArt(c.look, c.radio)});
        r.push_back({"ASEQ", uint32_t(c.body), bodyArt(c.look, c.radio)});
        r.push_back({"ASEQ", uint32_t(c.arms), armsArt(c.look)});
    }
    r.push_back({"ASEQ", 17495, es::movingArt(kRadioLook, true, 2)});
    r.push_back({"ASEQ", 17496, es::movingArt(kToolkitLook, false, 3)});
    r.push_back({"ASEQ", 17494, es::movingArt(kGizmarkLook, false, 4)});
    const struct {
        uint32_t id;
        double hz;
        int32_t ms;
    } sounds[] = {{17480, 220, 1500}, {17481, 600, 200}, {17482, 520, 300}, {17515, 880, 500}};
    for (const auto& s : sounds) r.push_back({"WAVE", s.id, eq::toneWave(s.hz, s.ms)});
    for (int id = 17510; id <= 17536; ++id)
        if (id != 17515)
            for (GroupResource& line : talk::lineResources(int16_t(id), es::speechLine(id))) r.push_back(std::move(line));
    return r;
}

inline std::vector<GroupResource> openingResources() {
    return {{"ASEQ", 17497, openingArt()}, {"WAVE", 17484, eq::toneWave(140, 600)}};
}

inline Bytes makeGroupFile() {
    return fixgen::groupImage({{"RGrp", uint32_t(kScene), fixgen::groupImage(sceneResources())},
                               {"RGrp", uint32_t(kOpeningGroup), fixgen::groupImage(openingResources())}});
}

// Made once per program (the voices take a while to synthesise).
inline const Bytes& groupFile() {
    static const Bytes made = makeGroupFile();
    return made;
}

// The scene's background tune: a few notes, looped by the scene.
inline Bytes backgroundWave() {
    Bytes s;
    for (double hz : {392.0, 440.0, 494.0, 440.0}) {
        const Bytes note = toneSamples(hz, 400, 40);
        s.insert(s.end(), note.begin(), note.end());
    }
    return fixgen::riffWave(s, 11025);
}

// ---- the movies ---------------------------------------------------------------------

// Frame f of n: k = 0 the halves sliding together, 1 the light widening.
inline Bytes movie(int k) {
    std::vector<fixgen::SmkFrame> frames(kMovieFrames);
    for (int32_t f = 0; f < kMovieFrames; ++f) {
        std::vector<uint8_t> px(size_t(kMovieW) * kMovieH, 1);
        auto fill = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
            for (int32_t y = std::max(0, t); y < std::min(kMovieH, b); ++y)
                for (int32_t x = std::max(0, l); x < std::min(kMovieW, r); ++x) px[size_t(y) * kMovieW + size_t(x)] = 2;
        };
        if (k == 0) {
            const int32_t gap = (kMovieFrames - 1 - f) * 16;
            fill(60 - gap, 110, 160 - gap / 2, 126);
            fill(160 + gap / 2, 110, 260 + gap, 126);
        } else {
            const int32_t half = 10 + f * 25;
            fill(kMovieW / 2 - half, 20, kMovieW / 2 + half, kMovieH - 20);
        }
        frames[size_t(f)].pixels = std::move(px);
    }
    fixgen::SmkPalette p(256, {0, 0, 0});
    p[1] = {6, 4, 2};
    p[2] = {63, 56, 20};
    frames[0].palette = p;
    return fixgen::smackerMovie({uint32_t(kMovieW), uint32_t(kMovieH), 100, 0}, frames);
}

inline Bytes joinMovie() { return movie(0); }
inline Bytes openMovie() { return movie(1); }

}  // namespace sampledisc::lock
