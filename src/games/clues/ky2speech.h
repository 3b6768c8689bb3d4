// What the shape-stones puzzle says and gives: the prize by prize kind, the
// answers of the two characters and the radio help by prize, pool state and
// toggle. Pure tables; the scene runs them.
#pragma once

#include <cstdint>
#include <vector>

namespace ky2speech {

enum class Speaker { characterA, characterB, helpSpeaker10401, helpSpeaker10402 };

struct Prize {
    int16_t treasureAnim;
    int32_t tool;
    int16_t drainAnim;
};

// 0 while wins <= 0, else (wins - 1) % 5 + 1.
int32_t prizeKind(int32_t wins);
// By prize kind 0 to 5 (other values count as 0).
const Prize& prizeFor(int32_t kind);

// A click on characterA or characterB.
int16_t characterSpeech(Speaker speaker, bool later, bool drained, int32_t toggle);

struct Line {
    Speaker speaker;
    int16_t speech;
};
std::vector<Line> helpSpeech(bool drained, bool later, int32_t helpToggle);

// The treasure waiting (after the prize, the back hotspot and the start of
// a visit with the pool drained), the idle reminder, the leaving speech, and
// the introduction's second line.
inline int16_t treasureWaiting(bool later) { return later ? 13050 : 13048; }
inline int16_t idleReminder(bool later) { return later ? 13051 : 13049; }
inline int16_t leavingBack(bool later) { return later ? 13043 : 13042; }
inline int16_t introSecond(bool later) { return later ? 13075 : 13041; }

}  // namespace ky2speech
