// Shared set-up of the animation playback, editing, sound and script tests:
// the trinket window fixture, animation data built from entry lists, the
// virtual clock and a log of what an animation shows at each tick.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixgen/aseq_writer.h"
#include "framework/media/qxanim.h"
#include "framework/media/qxanimplay.h"
#include "framework/media/trinket_fixture.h"
#include "platform/headless.h"

namespace animtest {

using fixgen::AseqEntry;
using fixgen::Bytes;

inline AseqEntry pic(int16_t cel, int16_t dx = 0, int16_t dy = 0) { return {dx, dy, cel, 0}; }
inline AseqEntry cmd(int16_t command, int16_t param = 0) { return {0, 0, command, param}; }
inline const AseqEntry kEnd{0, 0, kAnimEnd, 0};
inline const AseqEntry kLoop{0, 0, kAnimLoop, 0};
inline const AseqEntry kPause{0, 0, kAnimPause, 0};
inline AseqEntry sound(int16_t id) { return cmd(kAnimFrameSound, id); }
inline AseqEntry special(int16_t code) { return cmd(code); }

// Cel i is a solid (i + 2) x 3 block of colour 10 + i, so cels differ in size.
inline Bytes solidCel(int i) {
    const uint8_t w = uint8_t(i + 2);
    Bytes rows;
    for (int y = 0; y < 3; ++y) {
        rows.push_back(0xFF);
        rows.push_back(uint8_t(10 + i));
        rows.push_back(w);
    }
    return fixgen::cel(int16_t(w), 3, rows);
}

inline Bytes animData(const std::vector<std::vector<AseqEntry>>& sequences, int8_t rate = 8, int cels = 4) {
    fixgen::AseqSpec layout;
    layout.frameRate = rate;
    for (const auto& s : sequences) {
        fixgen::AseqSequence seq;
        seq.entries = s;
        layout.sequences.push_back(seq);
    }
    for (int i = 0; i < cels; ++i) layout.cels.push_back(solidCel(i));
    return fixgen::aseq(layout);
}

// A link that counts its calls and may run a function.
struct Counter {
    int calls = 0;
    std::intptr_t lastValue = 0;
    std::function<void()> then;
    void hit() {
        ++calls;
        if (then) then();
    }
    void hitWith(std::intptr_t v) {
        lastValue = v;
        hit();
    }
    QXLinkToObj<Counter> link() { return QXLinkToObj<Counter>(this, &Counter::hit); }
    QXLinkToObj<Counter> valueLink() { return QXLinkToObj<Counter>(this, &Counter::hitWith); }
};

class AnimFixture : public trinkettest::WindowFixture {
protected:
    void SetUp() override {
        trinkettest::WindowFixture::SetUp();
        platform::headless::setTime(0);
    }
    void TearDown() override {
        QXAnimation::frameSoundLoader = nullptr;
        trinkettest::WindowFixture::TearDown();
    }

    // An animation over data kept by the fixture (the window owns it).
    QXAnimation* makeMany(const std::vector<std::vector<AseqEntry>>& sequences, int8_t rate = 8, int cels = 4) {
        blocks.push_back(std::make_unique<Bytes>(animData(sequences, rate, cels)));
        Bytes& b = *blocks.back();
        return new QXAnimation(b.data(), b.size(), 0, 0, window);
    }
    QXAnimation* make(const std::vector<AseqEntry>& sequence, int8_t rate = 8) { return makeMany({sequence}, rate); }

    // One update pass of the window at virtual time ms.
    void passAt(uint32_t ms) {
        platform::headless::setTime(ms);
        window->update();
    }

    // Index of the cel on show, -1 for none.
    static int shown(const QXAnimation* a) {
        for (int i = 0; i < a->celCount; ++i)
            if (a->celAt(i) == a->currentCel) return i;
        return -1;
    }
    // What the animation is doing: the cel on show, then "h" halted, "s"
    // stopped (and "-" hidden).
    static std::string look(QXAnimation* a) {
        std::string s = std::to_string(shown(a));
        if (a->state == kAnimHalted) s += "h";
        if (a->state == kAnimStopped) s += "s";
        if (!a->isVisible()) s += "-";
        return s;
    }
    // Plays and takes `steps` frame steps (one per due time), each noted
    // with look(), joined by blanks.
    std::string playSteps(QXAnimation* a, int steps) {
        a->play();
        std::string out;
        for (int i = 0; i < steps; ++i) {
            passAt(now);
            now += 125;
            if (!out.empty()) out += " ";
            out += look(a);
        }
        return out;
    }

    uint32_t now = 0;
    std::vector<std::unique_ptr<Bytes>> blocks;
};

}  // namespace animtest
