/*
 * Maps counts and flags to fixed animation, tool and speech ids; it keeps no state, so the wins
 * and toggles come from the caller.
 */
#include "games/clues/ky2speech.h"

namespace ky2speech {

namespace {

constexpr Prize kPrizes[6] = {{13038, 16, 13036}, {13040, 17, 13056}, {13042, 18, 13057},
                              {13044, 19, 13058}, {13046, 20, 13059}, {13048, 21, 13060}};

}  // namespace

// Kind 0 stands for no wins; from then on the kinds cycle, so 5 wins give 5 and 6 wins give 1
// again.
int32_t prizeKind(int32_t wins) { return wins <= 0 ? 0 : (wins - 1) % 5 + 1; }

const Prize& prizeFor(int32_t kind) { return kPrizes[kind >= 0 && kind <= 5 ? kind : 0]; }

int16_t characterSpeech(Speaker speaker, bool later, bool drained, int32_t toggle) {
    // [A/B][full/drained][first t 0, first t 1, later t 0, later t 1]
    static const int16_t table[2][2][4] = {
        {{13052, 13054, 13052, 13060}, {13056, 13058, 13062, 13064}},
        {{13053, 13055, 13053, 13061}, {13057, 13059, 13063, 13065}},
    };
    if (speaker != Speaker::characterA && speaker != Speaker::characterB) return 0;
    // CharacterB with a drained pool, later set and toggle 1 reads table[1][1][3], which is 13065.
    return table[speaker == Speaker::characterA ? 0 : 1][drained ? 1 : 0][(later ? 2 : 0) + (toggle ? 1 : 0)];
}

std::vector<Line> helpSpeech(bool drained, bool later, int32_t helpToggle) {
    const bool h = helpToggle != 0;
    // While the pool is not drained, later has no effect on the help.
    if (!drained) {
        if (!h) return {{Speaker::helpSpeaker10401, 13066}, {Speaker::helpSpeaker10401, 13067}};
        return {{Speaker::helpSpeaker10402, 13068}, {Speaker::helpSpeaker10402, 13069}};
    }
    if (!later) {
        if (!h) return {{Speaker::helpSpeaker10401, 13070}};
        return {{Speaker::helpSpeaker10402, 13071}, {Speaker::helpSpeaker10402, 13072}};
    }
    return {h ? Line{Speaker::helpSpeaker10401, 13074} : Line{Speaker::helpSpeaker10402, 13073}};
}

}  // namespace ky2speech
