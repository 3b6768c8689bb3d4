/*
 * Picks speech and prize ids from fixed tables and keeps no state: the caller passes in the scene
 * state, prize kind and toggle, and the toggle is only read here.
 */
#include "games/clues/ky1speech.h"

namespace ky1speech {

namespace {

constexpr Prize kPrizes[6] = {{9629, 9643, 15}, {9638, 9644, 17}, {9639, 9645, 18},
                              {9640, 9646, 19}, {9641, 9647, 20}, {9642, 9648, 21}};

}  // namespace

// Kind 0 lasts until the first win; after that the kinds cycle, so 5 wins give 5 and 6 wins give 1
// again.
int32_t prizeKind(int32_t wins) { return wins <= 0 ? 0 : (wins - 1) % 5 + 1; }

const Prize& prizeFor(int32_t kind) { return kPrizes[kind >= 0 && kind <= 5 ? kind : 0]; }

int16_t characterSpeech(Speaker speaker, int32_t state, int32_t kind, int32_t toggle) {
    // [speaker A/B][state 0/2][k = 0 t 0, k = 0 t 1, k > 0 t 0, k > 0 t 1]
    static const int16_t table[2][2][4] = {
        {{9813, 9815, 9813, 9821}, {9817, 9819, 9823, 9825}},
        {{9814, 9816, 9814, 9822}, {9818, 9820, 9824, 9826}},
    };
    if (state != 0 && state != 2) return 0;
    if (speaker != Speaker::characterA && speaker != Speaker::characterB) return 0;
    const int who = speaker == Speaker::characterA ? 0 : 1;
    // State 2 can use row 1 because state 1 has already returned. characterB in state 2 with kind
    // 3 and toggle 0 reads table[1][1][2], 9824.
    return table[who][state == 0 ? 0 : 1][(kind > 0 ? 2 : 0) + (toggle ? 1 : 0)];
}

std::vector<Line> helpSpeech(int32_t state, int32_t kind, int32_t helpToggle) {
    const bool h = helpToggle != 0;
    if (state == 0) {
        if (!h) return {{Speaker::helpSpeaker10401, 9809}, {Speaker::helpSpeaker10401, 9810}};
        return {{Speaker::helpSpeaker10402, 9811}, {Speaker::helpSpeaker10402, 9812}};
    }
    if (state != 2) return {};
    // For the same toggle, kind 0 and the later kinds use opposite speakers.
    if (kind == 0) return {h ? Line{Speaker::helpSpeaker10402, 9831} : Line{Speaker::helpSpeaker10401, 9830}};
    return {h ? Line{Speaker::helpSpeaker10401, 9833} : Line{Speaker::helpSpeaker10402, 9832}};
}

}  // namespace ky1speech
