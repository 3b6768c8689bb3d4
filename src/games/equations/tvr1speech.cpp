/*
 * Builds each spoken sequence from a snapshot of the scene passed in by the caller, choosing
 * speech numbers by state, berries, tool, stage and level. Stage and level are clamped before they
 * index a table, and random draws are reduced to a table's size. The replies and the help return a
 * finished list and move the caller's counter in the same call, so asking twice gives two
 * different turns wherever a rotation applies. An empty list means that the state has no reply.
 */
#include "games/equations/tvr1speech.h"

#include "games/equations/tvr1stagestate.h"

namespace tvr1speech {

namespace {

constexpr Speaker kGuy = Speaker::kStoneGuy;
constexpr Speaker kToolkit = Speaker::kToolkit;
constexpr Speaker kRadio = Speaker::kRadio;
constexpr Speaker kA = Speaker::kHelpA;
constexpr Speaker kB = Speaker::kHelpB;

// An index outside 0 to 4 takes the nearest end, so the five-entry tables are not read out of
// bounds.
int32_t stageOf(int32_t stageIndex) { return stageIndex < 0 ? 0 : stageIndex > 4 ? 4 : stageIndex; }
// The second addition and remainder keep a negative draw in range: for -7 and 5, -7 % 5 is -2,
// plus 5 gives 3. n must be positive.
int32_t remainder(int32_t draw, int32_t n) { return ((draw % n) + n) % n; }
// Any nonzero toggle returns to 0, so a stray value also rejoins the two-way alternation.
uint8_t flipped(uint8_t toggle) { return toggle == 0 ? 1 : 0; }

void append(Steps& steps, Speaker who, std::initializer_list<int16_t> speeches) {
    for (int16_t s : speeches) steps.push_back(say(who, s));
}

Steps saying(Speaker who, std::initializer_list<int16_t> speeches) {
    Steps steps;
    append(steps, who, speeches);
    return steps;
}

// The stone guy's stage pairs of a click with no berries.
constexpr int16_t kStagePairFirst[3][5] = {{9318, 9311, 9317, 9316, 9315},
                                           {9435, 9436, 9437, 9438, 9439},
                                           {9441, 9442, 9443, 9444, 9445}};
// Indexed by the drawn row alone; the entry follows the first speech from the same row of
// kStagePairFirst, so both tables must keep the same row order.
constexpr int16_t kStagePairSecond[3] = {9312, 9440, 9446};
constexpr int16_t kToolkitLevelHint[4] = {9342, 9342, 9343, 9345};
constexpr int16_t kStoneGuyLevelHint[4] = {9447, 9447, 9448, 9449};

}  // namespace

int16_t stoneGuyStageSpeech(int32_t stageIndex) { return kStoneGuyStageSpeech[stageOf(stageIndex)]; }
int16_t toolkitStageSpeech(int32_t stageIndex) { return kToolkitStageSpeech[stageOf(stageIndex)]; }
int16_t stoneGuyLevelSpeech(int32_t level) { return kStoneGuyLevelSpeech[tvr1stage::clampLevel(level) - 1]; }

Remark forwardRemark(int32_t draw) { return kForwardRemarks[remainder(draw, 5)]; }

Steps entrySteps(const EntryInputs& in) {
    Steps steps;
    const int16_t stageSpeech = stoneGuyStageSpeech(in.stageIndex);
    // Practice takes this long form on each entry, but without speeches 9302, 9309 and 9310, and
    // with the radio's 9301 even if the intro was heard.
    if (!in.visitedThisRun || in.practising) {
        if (!in.introHeard || in.practising) steps.push_back(say(kRadio, 9301));
        steps.push_back(move(Move::kOpenEyes));
        steps.push_back(move(Move::kCloseMouth));
        if (!in.practising) steps.push_back(say(kGuy, 9302));
        steps.push_back(say(kGuy, stoneGuyLevelSpeech(in.level)));
        append(steps, kGuy, {9307, 9308});
        if (!in.practising) append(steps, kGuy, {9309, 9310});
        append(steps, kGuy, {stageSpeech, 9312});
        steps.push_back(move(Move::kOpenMouth));
        if (in.berries) steps.push_back(say(kToolkit, 9415));
    } else if (!in.berries) {
        steps.push_back(move(Move::kOpenEyes));
        steps.push_back(move(Move::kCloseMouth));
        append(steps, kGuy, {stageSpeech, 9312});
        steps.push_back(move(Move::kOpenMouth));
    } else {
        steps.push_back(say(kRadio, 9339));
    }
    // Applies after either form of the entry. Without the stage's tool the toolkit is closed again
    // at the end; with it the list leaves the toolkit open.
    if (!in.berries) {
        append(steps, kToolkit, {toolkitStageSpeech(in.stageIndex), 9375});
        steps.push_back(move(Move::kOpenToolkit));
        if (!in.stageTool) {
            append(steps, kRadio, {9329, 9377, 9378});
            steps.push_back(move(Move::kCloseToolkit));
        } else {
            append(steps, kRadio, {9328, 9376});
        }
    }
    return steps;
}

Steps stoneGuyFrame(const std::vector<int16_t>& speeches, bool closeEyes) {
    Steps steps{move(Move::kOpenEyes), move(Move::kCloseMouth)};
    for (int16_t s : speeches) steps.push_back(say(kGuy, s));
    steps.push_back(move(Move::kOpenMouth));
    if (closeEyes) steps.push_back(move(Move::kCloseEyes));
    return steps;
}

// The toggle moves only in state 1 with berries on the branch. The other replies leave it alone,
// so the alternation resumes where it stopped.
Steps toolkitReply(const SceneView& view, uint8_t& toggle) {
    switch (view.state) {
    case 1:
        if (!view.berries) return view.stageTool ? saying(kToolkit, {9327, 9379}) : saying(kToolkit, {9409});
        if (toggle == 0) {
            toggle = flipped(toggle);
            return saying(kToolkit, {9341, kToolkitLevelHint[tvr1stage::clampLevel(view.level) - 1]});
        }
        toggle = flipped(toggle);
        return saying(kToolkit, {9404});
    case 2:
        return saying(kToolkit, {9355});
    case 3:
        return saying(kToolkit, {9406});
    default:
        return {};
    }
}

Steps radioReply(const SceneView& view, uint8_t& toggle) {
    switch (view.state) {
    case 1: {
        if (!view.berries) return saying(kRadio, {int16_t(view.stageTool ? 9314 : 9408)});
        const int16_t speech = toggle == 0 ? 9346 : 9367;
        toggle = flipped(toggle);
        return saying(kRadio, {speech});
    }
    case 2:
        return saying(kRadio, {9321});
    case 3:
        return saying(kRadio, {9407});
    default:
        return {};
    }
}

// One toggle serves the replies with berries, without berries and in state 2, so a click in one
// situation decides which variant comes next in another. State 3 and the default return before the
// flip.
Steps stoneGuyReply(const SceneView& view, uint8_t& toggle, Draw draw) {
    std::vector<int16_t> speeches;
    switch (view.state) {
    case 1:
        if (!view.berries && toggle == 0) {
            // A null draw counts as 0. With draw 4 and stage index 2, the row is 1 and the guy
            // says 9437, then 9440.
            const int32_t r = remainder(draw ? draw() : 0, 3);
            speeches = {kStagePairFirst[r][stageOf(view.stageIndex)], kStagePairSecond[r]};
        } else if (!view.berries) {
            speeches = {9320};
        } else if (toggle == 0) {
            speeches = {kStoneGuyLevelHint[tvr1stage::clampLevel(view.level) - 1], 9450, 9451};
        } else {
            speeches = {stoneGuyLevelSpeech(view.level)};
        }
        break;
    case 2:
        speeches = {int16_t(toggle == 0 ? 9354 : 9322)};
        break;
    case 3:
        return stoneGuyFrame({9405}, true);
    default:
        return {};
    }
    toggle = flipped(toggle);
    // In state 1 his eyes stay open after the reply; in state 2 they close again.
    return stoneGuyFrame(speeches, view.state == 2);
}

Steps helpSpeech(const SceneView& view, uint8_t& helpStep) {
    const bool lower = tvr1stage::clampLevel(view.level) <= 2;
    // A counter above 2 restarts the rotation at step 0.
    const uint8_t step = helpStep > 2 ? 0 : helpStep;
    switch (view.state) {
    case 2: {
        // Only two turns here: a counter of 2 carried over from state 1 gives the second speech
        // and then goes back to 0.
        Steps steps = step == 0 ? saying(kA, {9416}) : saying(kB, {9417});
        helpStep = step == 0 ? 1 : 0;
        return steps;
    }
    case 3:
        return saying(kB, {9425});
    case 1:
        break;
    default:
        return {};
    }
    if (!view.berries) {
        if (!view.stageTool) return saying(kA, {9424});
        // The explanation is limited to stage index 0 before the first throw. This return and the
        // one for a missing tool leave helpStep unchanged.
        if (view.stageIndex != 0 || view.hasThrown) return saying(kA, {9418});
        // The opening explanation, in three steps.
        Steps steps;
        // Levels 1 and 2 share one wording. At step 0, level 3 hears 9430, 9431, 9429 and level 4
        // has 9432 in the middle.
        if (step == 0 && lower) steps = saying(kA, {9427, 9428, 9429});
        else if (step == 0) steps = saying(kA, {9430, int16_t(tvr1stage::clampLevel(view.level) == 3 ? 9431 : 9432), 9429});
        else if (step == 1 && lower) steps = saying(kB, {9380, 9381, 9382, 9331});
        else if (step == 1) steps = saying(kB, {9385, 9386, 9387, 9335});
        else if (lower) steps = saying(kA, {9332, 9383, 9384, 9333});
        else steps = saying(kA, {9336, 9388, 9389, 9337});
        helpStep = uint8_t(step == 2 ? 0 : step + 1);
        return steps;
    }
    // The general hints.
    Steps steps;
    // These hints continue the counter used by the explanation, so berries appearing after its
    // first step start them at step 1. The last step is the same for all levels.
    if (step == 0 && lower) steps = saying(kB, {9361, 9390, 9391, 9392});
    else if (step == 0) steps = saying(kB, {9397, 9398, 9399});
    else if (step == 1 && lower) steps = saying(kA, {9362, 9393, 9394});
    else if (step == 1) steps = saying(kA, {9366, 9400, 9401});
    else steps = saying(kB, {9363, 9395, 9396, 9364});
    helpStep = uint8_t(step == 2 ? 0 : step + 1);
    return steps;
}

}  // namespace tvr1speech
