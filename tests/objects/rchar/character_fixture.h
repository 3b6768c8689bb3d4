// A character of small solid cels for the character, speech and character
// action tests. Cel i is a 4 x 3 block of colour 10 + i.
//
//   100 settled pose   p0 p1 pause p2 loop        at (0, 0), z 5
//   101 enter right    p3 p4 pause p5 end         at (30, 30)
//   102 exit right     p3 p4 pause p5 end         at (30, 30)
//   107 head           p0, then mouth k: cel k    at (20, 0); entry 1 at dx 2
//   108 body           p1 loop                    at (0, 20)
//   109 arms           p0 p0 p1 end               at (40, 0)
//   200 "wave"         p2 p3 p4 pause p2 end      named action
//   201 "hold"         p1 p2 p3 pause p1 end      named action
//   500 a line of 1.5 s with "LIPS" (count 10) and "LIP3" (count 3)
//   501 a line of 0.4 s without tracks
//   502 tracks without a "WAVE"
#pragma once

#include <string>
#include <vector>

#include "actions/stand_in_scene.h"
#include "actions/test_actions.h"
#include "fixgen/lip_writer.h"
#include "objects/objects_fixture.h"
#include "objects/rchar/rchar.h"
#include "objects/rsound.h"

namespace chartest {

using namespace objtest;

inline const std::vector<int16_t> kHeadMouths{1, 2, 3, 4, 5, 1, 2, 3, 4, 0};  // count 10: nine frames
inline const std::vector<int16_t> kArmMouths{1, 0, 0};                        // count 3: two frames

// Entry 0 the still picture; entry k + 1 cel k, entry 1 two pixels right.
inline std::vector<AseqEntry> headSequence() {
    std::vector<AseqEntry> s{pic(0), pic(0, 2, 0)};
    for (int16_t k = 1; k < 6; ++k) s.push_back(pic(k));
    s.push_back(kEnd);
    return s;
}

inline std::vector<GroupResource> characterResources() {
    return {
        {"ASEQ", 100, anim({{pic(0), pic(1), kPause, pic(2), kLoop, kEnd}})},
        {"ASEQ", 101, anim({{pic(3), pic(4), kPause, pic(5), kEnd}})},
        {"ASEQ", 102, anim({{pic(3), pic(4), kPause, pic(5), kEnd}})},
        {"ASEQ", 107, anim({headSequence()})},
        {"ASEQ", 108, anim({{pic(1), kLoop, kEnd}})},
        {"ASEQ", 109, anim({{pic(0), pic(0), pic(1), kEnd}})},
        {"ASEQ", 200, anim({{pic(2), pic(3), pic(4), kPause, pic(2), kEnd}})},
        {"ASEQ", 201, anim({{pic(1), pic(2), pic(3), kPause, pic(1), kEnd}})},
        {"WAVE", 500, wave(16538)},
        {"LIPS", 500, fixgen::lipTrack(kHeadMouths)},
        {"LIP3", 500, fixgen::lipTrack(kArmMouths)},
        {"WAVE", 501, wave(4410)},
        {"LIPS", 502, fixgen::lipTrack(kHeadMouths)},
        {"LIP3", 502, fixgen::lipTrack(kArmMouths)},
    };
}

// The cel an animation shows, -1 for none.
inline int shownCel(const QXAnimation* a) {
    if (!a || !a->currentCel) return -1;
    for (int32_t i = 0; i < a->celCount; ++i)
        if (a->celAt(i) == a->currentCel) return i;
    return -1;
}

class CharacterFixture : public ObjectFixture {
protected:
    // The script character "c" of number 100 with all its parts, hidden.
    RCharacter* makeCharacter(const char* name = "c", const char* number = "100") {
        auto* c = static_cast<RCharacter*>(make(name, "RCharacter", {number, "0", "0", "5"}));
        call(c, "setHead", {"107", "20", "0"});
        call(c, "setBody", {"108", "0", "20"});
        call(c, "setArms", {"109", "40", "0"});
        call(c, "setEnterRight", {"101", "30", "30"});
        call(c, "setExitRight", {"102", "30", "30"});
        call(c, "setAnim", {"200", "0", "0"});
        call(c, "setAnim", {"201", "0", "0"});
        return c;
    }
    static RAnimation* head(RCharacter* c) { return c->poses[RCharacter::kHead].anim; }
    static RAnimation* body(RCharacter* c) { return c->poses[RCharacter::kBody].anim; }
    static RAnimation* arms(RCharacter* c) { return c->poses[RCharacter::kArms].anim; }

    // One picture change of a part: the clock and the cel shown.
    struct Shown {
        uint32_t at;
        int cel;
        int32_t left;
        bool operator==(const Shown&) const = default;
    };
    // Turns (of the current step) until `until` holds, noting every change
    // of the part's picture or position while it is visible.
    std::vector<Shown> watch(const RAnimation* a, const std::function<bool()>& until, int limit = 5000) {
        std::vector<Shown> seen;
        for (int i = 0; i < limit && !until(); ++i) {
            turn();
            if (!a->visible) continue;
            const Shown now{milliseconds(), shownCel(a), a->rect.left};
            if (seen.empty() || seen.back().cel != now.cel || seen.back().left != now.left) seen.push_back(now);
        }
        return seen;
    }
};

}  // namespace chartest
