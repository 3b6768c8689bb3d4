// Scene 403 of the sample disc: a talking character, all drawn and voiced
// here. Group 403 (nested in wscommon.grp) holds:
//
//   RRGB/ASEQ 403   the scene's palette and background (a meadow at noon)
//   ASEQ 4030       the settled pose: the whole figure breathing, with a
//                   pause command so that animateSettled cycles it
//   ASEQ 4031       the body while speaking (trunk and legs)
//   ASEQ 4032       the head: entry 0 the still face, entry k + 1 mouth k
//                   (closed, ajar, open, wide, round, smile)
//   ASEQ 4033       the arms: entry 0 and 1 down, entry 2 raised
//   ASEQ 4034       the enter path from the right: a walk ending on a pause
//   ASEQ 4035       the waving named action (frame sound 4036 at frame 3)
//   WAVE 4036       the wave's swish
//   WAVE/LIPS/LIP3 4037 and 4038  two spoken lines and their mouth tracks,
//                   computed from each line's loudness in 111 ms frames
//
// Every part is drawn in one 100 x 200 box whose top left is the
// character's position; each cel is cut to its part, whose animation the
// script places at the part's corner of the box (kHeadL, kHeadT ...). Every
// sequence starts at offset 0, so the first picture stands where its
// animation is placed.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "fixgen/lip_writer.h"
#include "fixgen/wave_writer.h"
#include "framework/media/qxcanvas.h"

namespace sampledisc::talk {

using Bytes = std::vector<uint8_t>;

inline constexpr int16_t kScene = 403;
inline constexpr int16_t kCharacter = 4030;
inline constexpr int16_t kBody = 4031;
inline constexpr int16_t kHead = 4032;
inline constexpr int16_t kArms = 4033;
inline constexpr int16_t kEnterRight = 4034;
inline constexpr int16_t kWave = 4035;
inline constexpr int16_t kSwish = 4036;
inline constexpr int16_t kGreeting = 4037;
inline constexpr int16_t kAnswer = 4038;
inline constexpr int32_t kX = 420;  // the character's box on screen
inline constexpr int32_t kY = 190;
inline constexpr int32_t kBoxW = 100;
inline constexpr int32_t kBoxH = 200;
inline constexpr uint32_t kRate = 11025;
inline constexpr int kMouths = 6;

// Palette slots (beside the title scene's, which the background reuses).
inline constexpr uint8_t kSkin = 80, kSkinDark = 81, kShirt = 82, kShirtDark = 83, kTrousers = 84,
                         kHair = 85, kMouth = 86, kWhite = 87, kShoe = 88, kEye = 89, kGrass = 90,
                         kGrassDark = 91, kFlower = 92;

inline std::vector<std::array<uint16_t, 3>> palette() {
    std::vector<std::array<uint16_t, 3>> p(256, {0, 0, 0});
    auto c = [](int v) { return static_cast<uint16_t>(v << 8); };
    for (int i = 0; i < 32; ++i) p[size_t(10 + i)] = {c(90 + i * 3), c(150 + i * 3), c(230)};
    const int colors[][4] = {{kSkin, 240, 190, 150},   {kSkinDark, 200, 140, 100}, {kShirt, 220, 60, 60},
                             {kShirtDark, 160, 30, 40}, {kTrousers, 50, 70, 150},   {kHair, 90, 50, 20},
                             {kMouth, 120, 20, 30},     {kWhite, 250, 250, 245},    {kShoe, 40, 30, 30},
                             {kEye, 20, 20, 60},        {kGrass, 70, 170, 60},      {kGrassDark, 50, 130, 40},
                             {kFlower, 250, 230, 60}};
    for (const auto& k : colors) p[size_t(k[0])] = {c(k[1]), c(k[2]), c(k[3])};
    return p;
}

// ---- drawing -------------------------------------------------------------------

// A painter into a canvas whose top left stands at box point (ox, oy).
struct Painter {
    QXMemCanvas* canvas;
    int32_t ox, oy;
    void dot(int32_t x, int32_t y, uint8_t v) const {
        x -= ox;
        y -= oy;
        if (x >= 0 && y >= 0 && x < canvas->width() && y < canvas->height())
            canvas->pixels[size_t(y) * size_t(canvas->rowBytes) + size_t(x)] = v;
    }
    void rect(int32_t l, int32_t t, int32_t r, int32_t b, uint8_t v) const {
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x) dot(x, y, v);
    }
    void ellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint8_t v) const {
        for (int32_t y = cy - ry; y <= cy + ry; ++y)
            for (int32_t x = cx - rx; x <= cx + rx; ++x) {
                const double dx = double(x - cx) / (rx + 0.5), dy = double(y - cy) / (ry + 0.5);
                if (dx * dx + dy * dy <= 1.0) dot(x, y, v);
            }
    }
    // A thick segment from (x0, y0) to (x1, y1).
    void limb(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t half, uint8_t v) const {
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
        for (int i = 0; i <= steps; ++i) {
            const int32_t x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
            rect(x - half, y - half, x + half + 1, y + half + 1, v);
        }
    }
};

// Which parts of the figure to draw and how.
struct Figure {
    bool head = true, body = true, arms = true;
    int mouth = 0;   // 0..5
    int armPose = 0; // 0 down, 1 raised, 2..4 the right arm waving at three heights
    int legs = 0;    // 0 standing, 1 striding
    int lift = 0;    // breathing: the upper body raised by this many pixels
};

inline void drawMouth(const Painter& p, int mouth, int32_t cx, int32_t cy) {
    switch (mouth) {
        case 0: p.rect(cx - 6, cy, cx + 7, cy + 2, kMouth); break;
        case 1: p.ellipse(cx, cy + 1, 5, 2, kMouth); break;
        case 2: p.ellipse(cx, cy + 2, 6, 4, kMouth); p.rect(cx - 4, cy - 1, cx + 5, cy + 1, kWhite); break;
        case 3: p.ellipse(cx, cy + 3, 8, 6, kMouth); p.rect(cx - 6, cy - 2, cx + 7, cy, kWhite); break;
        case 4: p.ellipse(cx, cy + 2, 4, 5, kMouth); break;
        default:
            p.ellipse(cx, cy + 1, 9, 4, kMouth);
            p.rect(cx - 9, cy - 3, cx + 10, cy + 1, kSkin);
            p.rect(cx - 6, cy + 1, cx + 7, cy + 2, kWhite);
            break;
    }
}

inline void drawFigure(const Painter& p, const Figure& f) {
    const int32_t up = f.lift;
    if (f.body) {
        if (f.legs == 0) {
            p.rect(36, 138, 48, 190, kTrousers);
            p.rect(52, 138, 64, 190, kTrousers);
            p.rect(32, 190, 48, 198, kShoe);
            p.rect(52, 190, 68, 198, kShoe);
        } else {
            p.limb(44, 140, 30, 188, 6, kTrousers);
            p.limb(56, 140, 68, 188, 6, kTrousers);
            p.rect(20, 188, 36, 196, kShoe);
            p.rect(64, 188, 80, 196, kShoe);
        }
        p.rect(32, 72 - up, 68, 142, kShirt);
        p.rect(32, 72 - up, 36, 142, kShirtDark);
        p.rect(44, 72 - up, 56, 78 - up, kSkin);  // the neck's opening
    }
    if (f.head) {
        const int32_t cy = 42 - up;
        p.ellipse(50, cy, 24, 26, kSkin);
        p.ellipse(50, cy - 18, 24, 10, kHair);
        p.ellipse(26, cy + 2, 4, 6, kSkinDark);
        p.ellipse(74, cy + 2, 4, 6, kSkinDark);
        p.ellipse(41, cy - 2, 4, 4, kWhite);
        p.ellipse(59, cy - 2, 4, 4, kWhite);
        p.rect(41, cy - 3, 44, cy + 1, kEye);
        p.rect(59, cy - 3, 62, cy + 1, kEye);
        drawMouth(p, f.mouth, 50, cy + 12);
    }
    if (f.arms) {
        const int32_t sy = 78 - up;  // shoulders
        // Left arm (on the picture's left): down, or raised in a gesture.
        if (f.armPose == 1) p.limb(30, sy, 14, sy - 30, 5, kShirt), p.ellipse(14, sy - 36, 6, 6, kSkin);
        else p.limb(28, sy, 22, sy + 50, 5, kShirt), p.ellipse(21, sy + 57, 6, 6, kSkin);
        // Right arm: down, raised, or waving high, level and higher.
        static const int hand[][2] = {{78, 135}, {86, 48}, {92, 30}, {96, 56}, {84, 20}};
        const int* h = hand[std::clamp(f.armPose, 0, 4)];
        p.limb(72, sy, h[0], h[1] - up, 5, kShirt);
        p.ellipse(h[0], h[1] - up + (f.armPose == 0 ? 2 : -6), 6, 6, kSkin);
    }
}

// A cel of the figure cut to the box {l, t, r, b}.
inline Bytes figureCel(const Figure& f, int32_t l, int32_t t, int32_t r, int32_t b) {
    QXMemCanvas canvas(r - l, b - t, 8);
    for (int32_t y = 0; y < canvas.height(); ++y)
        std::fill(canvas.pixels + size_t(y) * size_t(canvas.rowBytes),
                  canvas.pixels + size_t(y) * size_t(canvas.rowBytes) + size_t(canvas.width()), uint8_t(0));
    drawFigure(Painter{&canvas, l, t}, f);
    return fixgen::celFromCanvas(&canvas, 0);
}
inline Bytes wholeCel(const Figure& f) { return figureCel(f, 0, 0, kBoxW, kBoxH); }

// Boxes of the parts.
inline constexpr int32_t kHeadL = 20, kHeadT = 10, kHeadR = 80, kHeadB = 72;
inline constexpr int32_t kArmsL = 4, kArmsT = 10, kArmsR = 100, kArmsB = 142;
inline constexpr int32_t kBodyT = 60;

inline Figure only(bool head, bool body, bool arms) {
    Figure f;
    f.head = head;
    f.body = body;
    f.arms = arms;
    return f;
}

inline fixgen::AseqSequence sequenceOf(std::vector<fixgen::AseqEntry> entries) {
    fixgen::AseqSequence s;
    s.entries = std::move(entries);
    s.entries.push_back({0, 0, -1, 0});
    return s;
}

inline Bytes animationOf(std::vector<Bytes> cels, std::vector<fixgen::AseqEntry> entries, int8_t rate) {
    fixgen::AseqSpec layout;
    layout.frameRate = rate;
    layout.cels = std::move(cels);
    layout.sequences.push_back(sequenceOf(std::move(entries)));
    return fixgen::aseq(layout);
}

// Settled pose: breathing in and out, with a pause at the end of each breath.
inline Bytes settledAnimation() {
    Figure in;
    in.lift = 1;
    return animationOf({wholeCel(Figure{}), wholeCel(in)},
                       {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 0},
                        {0, 0, -4, 0}, {0, 0, -2, 0}},
                       4);
}

inline Bytes bodyAnimation() {
    return animationOf({figureCel(only(false, true, false), 0, kBodyT, kBoxW, kBoxH)},
                       {{0, 0, 0, 0}, {0, 0, -2, 0}}, 4);
}

// The cel of mouth k is cel k; entry 0 shows the closed mouth.
inline Bytes headAnimation() {
    std::vector<Bytes> cels;
    std::vector<fixgen::AseqEntry> entries{{0, 0, 0, 0}};
    for (int k = 0; k < kMouths; ++k) {
        Figure f = only(true, false, false);
        f.mouth = k;
        cels.push_back(figureCel(f, kHeadL, kHeadT, kHeadR, kHeadB));
        entries.push_back({0, 0, int16_t(k), 0});
    }
    return animationOf(cels, entries, 9);
}

inline Bytes armsAnimation() {
    std::vector<Bytes> cels;
    for (int pose = 0; pose < 2; ++pose) {
        Figure f = only(false, false, true);
        f.armPose = pose;
        cels.push_back(figureCel(f, kArmsL, kArmsT, kArmsR, kArmsB));
    }
    return animationOf(cels, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}}, 9);
}

// Walks in from beyond the right edge in 14 strides; placed kEnterShift to
// the right of the character, every later picture offset back from there.
inline constexpr int32_t kEnterShift = 13 * 18;
inline Bytes enterAnimation() {
    Figure stride;
    stride.legs = 1;
    std::vector<fixgen::AseqEntry> entries;
    for (int i = 0; i < 14; ++i) entries.push_back({int16_t(-i * 18), int16_t(i % 2 ? -2 : 0), int16_t(i % 2), 0});
    entries.push_back({0, 0, -4, 0});
    entries.push_back({int16_t(-kEnterShift), 0, 1, 0});
    return animationOf({wholeCel(stride), wholeCel(Figure{})}, entries, 8);
}

inline Bytes waveAnimation() {
    std::vector<Bytes> cels;
    for (int pose : {2, 3, 4}) {
        Figure f;
        f.armPose = pose;
        f.mouth = 5;
        cels.push_back(wholeCel(f));
    }
    std::vector<fixgen::AseqEntry> entries;
    for (int c : {0, 1, 2, 1, 0, 1, 2, 1, 0}) entries.push_back({0, 0, int16_t(c), 0});
    entries.push_back({0, 0, -4, 0});
    entries.push_back({0, 0, 0, 0});
    return animationOf(cels, entries, 6);
}

// ---- the background --------------------------------------------------------------

inline Bytes backgroundPixels() {
    Bytes px(640 * 480);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            uint8_t v = uint8_t(10 + std::min(31, y * 32 / 300));
            if (y > 300 + 12 * std::sin(x / 90.0)) v = ((x / 20 + y / 10) % 3) ? kGrass : kGrassDark;
            if (y > 320 && (x * 7 + y * 13) % 211 == 0) v = kFlower;
            px[size_t(y) * 640 + size_t(x)] = v;
        }
    return px;
}

inline Bytes backgroundAnimation() {
    QXMemCanvas canvas(640, 480, 8);
    const Bytes px = backgroundPixels();
    for (int32_t y = 0; y < 480; ++y)
        std::copy(px.begin() + y * 640, px.begin() + (y + 1) * 640, canvas.pixels + size_t(y) * size_t(canvas.rowBytes));
    fixgen::AseqSpec layout;
    layout.sequences.push_back(fixgen::pictureSequence(1));
    layout.cels.push_back(fixgen::celFromCanvas(&canvas, 0));
    return fixgen::aseq(layout);
}

// ---- the voice ---------------------------------------------------------------------

// A syllable: its vowel's two formants (Hz), its length and the silence after it (ms).
struct Syllable {
    double f1, f2;
    int ms, gapMs;
};

inline constexpr Syllable kA{800, 1250, 0, 0}, kE{480, 1900, 0, 0}, kI{300, 2300, 0, 0}, kO{500, 900, 0, 0},
    kU{350, 750, 0, 0};
inline Syllable syl(Syllable vowel, int ms, int gapMs) { return {vowel.f1, vowel.f2, ms, gapMs}; }

// "Olá! Eu sou o Tico. Vamos brincar?"
inline std::vector<Syllable> greetingLine() {
    return {syl(kO, 150, 20),  syl(kA, 260, 240), syl(kE, 140, 10), syl(kU, 120, 80), syl(kO, 200, 60),
            syl(kU, 120, 60),  syl(kI, 150, 20),  syl(kO, 240, 260), syl(kA, 140, 20), syl(kO, 170, 90),
            syl(kI, 160, 20),  syl(kA, 300, 160)};
}
// "Gostas de conversar?"
inline std::vector<Syllable> answerLine() {
    return {syl(kO, 170, 20), syl(kA, 150, 70), syl(kE, 130, 60), syl(kO, 140, 20), syl(kE, 150, 20),
            syl(kA, 320, 150)};
}

// A short line for speech `id`: two or three syllables, about half a second.
inline std::vector<Syllable> shortLine(int id) {
    const Syllable vowels[] = {kA, kE, kI, kO, kU};
    std::vector<Syllable> line;
    const int count = 2 + id % 2;
    for (int k = 0; k < count; ++k) line.push_back(syl(vowels[(id + 2 * k) % 5], 120 + 10 * (id % 3), 30));
    return line;
}

// Vowel-like tones: harmonics of a falling pitch weighted by the vowel's
// formants, under a rising and falling envelope per syllable.
inline Bytes voiceSamples(const std::vector<Syllable>& line) {
    Bytes out;
    double phase = 0;
    size_t index = 0;
    for (const Syllable& s : line) {
        const int n = int(kRate) * s.ms / 1000;
        for (int i = 0; i < n; ++i, ++index) {
            const double t = double(i) / n;
            const double f0 = 190 + 40 * (1 - t) - 15 * std::sin(double(index) / 9000.0);
            phase += 2 * M_PI * f0 / kRate;
            double v = 0;
            for (int h = 1; h * f0 < 3400; ++h) {
                const double f = h * f0;
                auto peak = [&](double fc, double bw) { return 1.0 / (1.0 + std::pow((f - fc) / bw, 2)); };
                v += (peak(s.f1, 90) + 0.6 * peak(s.f2, 120)) / h * std::sin(h * phase);
            }
            const double env = std::min(1.0, t * 6) * std::min(1.0, (1 - t) * 4);
            out.push_back(uint8_t(std::clamp(128 + 100 * env * v, 1.0, 255.0)));
        }
        out.insert(out.end(), size_t(int(kRate) * s.gapMs / 1000), uint8_t(128));
    }
    return out;
}

// The head's track: one mouth value per 111 ms frame of the line's loudness.
inline std::vector<int16_t> headMouths(const Bytes& samples) {
    return fixgen::mouthsFromLoudness(fixgen::loudnessFrames(samples, kRate, 111), kMouths);
}
// The arms' track: raised (1) in the loudest frames, down (0) elsewhere.
inline std::vector<int16_t> armMouths(const Bytes& samples) {
    const std::vector<double> loud = fixgen::loudnessFrames(samples, kRate, 111);
    const double peak = loud.empty() ? 0 : *std::max_element(loud.begin(), loud.end());
    std::vector<int16_t> out;
    for (double l : loud) out.push_back(int16_t(peak > 0 && l > 0.7 * peak ? 1 : 0));
    out.push_back(0);
    return out;
}

// A short rising swish for the wave.
inline Bytes swishSamples() {
    Bytes s;
    uint32_t noise = 12345;
    const int n = int(kRate) * 3 / 10;
    for (int i = 0; i < n; ++i) {
        noise = noise * 1103515245u + 12345u;
        const double env = std::sin(M_PI * i / n);
        const double tone = std::sin(2 * M_PI * (600 + 900.0 * i / n) * i / kRate);
        s.push_back(uint8_t(128 + env * (40 * tone + 20 * (double((noise >> 16) & 255) / 255.0 - 0.5))));
    }
    return s;
}

// ---- the group -----------------------------------------------------------------------

inline std::vector<fixgen::GroupResource> lineResources(int16_t id, const std::vector<Syllable>& line) {
    const Bytes samples = voiceSamples(line);
    return {{"WAVE", uint32_t(id), fixgen::riffWave(samples, kRate)},
            {"LIPS", uint32_t(id), fixgen::lipTrack(headMouths(samples))},
            {"LIP3", uint32_t(id), fixgen::lipTrack(armMouths(samples))}};
}

// Group 403 as a group image (little-endian).
inline Bytes group() {
    std::vector<fixgen::GroupResource> r = {
        {"RRGB", uint32_t(kScene), fixgen::rrgb(palette())},
        {"ASEQ", uint32_t(kScene), backgroundAnimation()},
        {"ASEQ", uint32_t(kCharacter), settledAnimation()},
        {"ASEQ", uint32_t(kBody), bodyAnimation()},
        {"ASEQ", uint32_t(kHead), headAnimation()},
        {"ASEQ", uint32_t(kArms), armsAnimation()},
        {"ASEQ", uint32_t(kEnterRight), enterAnimation()},
        {"ASEQ", uint32_t(kWave), waveAnimation()},
        {"WAVE", uint32_t(kSwish), fixgen::riffWave(swishSamples(), kRate)},
    };
    for (auto& line : {lineResources(kGreeting, greetingLine()), lineResources(kAnswer, answerLine())})
        r.insert(r.end(), line.begin(), line.end());
    return fixgen::groupImage(r);
}

}  // namespace sampledisc::talk
