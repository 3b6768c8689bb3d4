// What the figure-parts puzzle says: the prize by prize kind, the answers
// of the two characters by state and toggle, the radio help by state and
// help toggle. Pure tables; the scene runs them.
#pragma once

#include <cstdint>
#include <vector>

namespace ky1speech {

enum class Speaker { characterA, characterB, helpSpeaker10401, helpSpeaker10402 };

struct Prize {
    int16_t prizeAnim;
    int16_t treasureAnim;
    int32_t tool;
};

// 0 while wins <= 0, else (wins - 1) % 5 + 1.
int32_t prizeKind(int32_t wins);
// By prize kind 0 to 5 (other values count as 0).
const Prize& prizeFor(int32_t kind);

// A click on characterA or characterB: the speech, 0 for none (states 1
// and 3).
int16_t characterSpeech(Speaker speaker, int32_t state, int32_t kind, int32_t toggle);

struct Line {
    Speaker speaker;
    int16_t speech;
};
// The radio help; empty in states 1 and 3.
std::vector<Line> helpSpeech(int32_t state, int32_t kind, int32_t helpToggle);

// The reminders of the treasure (back hotspot in state 2, after the prize,
// the idle timer) and the back speech.
inline int16_t treasureReminder(int32_t kind) { return kind == 0 ? 9805 : 9807; }
inline int16_t idleReminder(int32_t kind) { return kind == 0 ? 9806 : 9808; }
inline int16_t leavingBack(int32_t kind) { return kind == 0 ? 9802 : 9803; }

}  // namespace ky1speech
