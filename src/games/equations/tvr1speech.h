// What the equation scene's characters say: the entry sequence, the forward
// remarks and the replies to clicks on the characters and the radio, as
// lists of steps (a speech by one speaker, or a move of the stone guy's
// eyes and mouth, or the toolkit opening or closing). The scene turns a
// list into one owning queue of actions; the lists hold no state, the
// rotation counters are passed in and advanced here.
#pragma once

#include <cstdint>
#include <vector>

namespace tvr1speech {

enum class Speaker : uint8_t { kStoneGuy, kToolkit, kRadio, kGizmark, kHelpA, kHelpB };
enum class Move : uint8_t { kSpeak, kOpenEyes, kCloseEyes, kOpenMouth, kCloseMouth, kOpenToolkit, kCloseToolkit };

struct Step {
    Move move;
    Speaker speaker;
    int16_t speech;  // kSpeak only
    bool operator==(const Step&) const = default;
};
using Steps = std::vector<Step>;

inline constexpr Step say(Speaker who, int16_t speech) { return Step{Move::kSpeak, who, speech}; }
inline constexpr Step move(Move m) { return Step{m, Speaker::kStoneGuy, 0}; }

// Per stage (index 0 to 4) and per level (1 to 4; others count as the nearest).
inline constexpr int16_t kStoneGuyStageSpeech[5] = {9318, 9311, 9317, 9316, 9315};
inline constexpr int16_t kToolkitStageSpeech[5] = {9323, 9313, 9324, 9325, 9326};
inline constexpr int16_t kStoneGuyLevelSpeech[4] = {9303, 9303, 9304, 9306};
int16_t stoneGuyStageSpeech(int32_t stageIndex);
int16_t toolkitStageSpeech(int32_t stageIndex);
int16_t stoneGuyLevelSpeech(int32_t level);

// The remark before leaving forward, from a draw (its remainder by 5).
struct Remark {
    Speaker speaker;
    int16_t speech;
};
inline constexpr Remark kForwardRemarks[5] = {{Speaker::kRadio, 9356},
                                              {Speaker::kToolkit, 9357},
                                              {Speaker::kRadio, 9358},
                                              {Speaker::kGizmark, 9359},
                                              {Speaker::kToolkit, 9360}};
Remark forwardRemark(int32_t draw);

// The entry of a stage not yet solved.
struct EntryInputs {
    bool visitedThisRun = false;  // a stage was entered outside practice before
    bool practising = false;
    bool introHeard = false;
    int32_t level = 1;
    int32_t stageIndex = 0;
    bool berries = false;    // the branch holds at least one
    bool stageTool = false;  // the stage's own tool is at hand
};
Steps entrySteps(const EntryInputs& in);

// The stone guy's eyes open and his mouth closes around the speeches, then
// the mouth opens again; closeEyes adds the eyes closing at the end.
Steps stoneGuyFrame(const std::vector<int16_t>& speeches, bool closeEyes);

// What the click replies and the radio help read of the scene.
struct SceneView {
    int32_t state = 0;  // 0 entering, 1 playing, 2 bridge raised, 3 arrived solved
    bool berries = false;
    bool stageTool = false;
    int32_t level = 1;
    int32_t stageIndex = 0;
    bool hasThrown = false;
};

using Draw = int32_t (*)();

// Replies to clicks on the characters; empty when the state gives none.
// Each advances its own toggle as the reply requires.
Steps toolkitReply(const SceneView& view, uint8_t& toggle);
Steps radioReply(const SceneView& view, uint8_t& toggle);
// `draw` picks one of the three stage pairs (remainder by 3); it is called
// only when that reply is chosen.
Steps stoneGuyReply(const SceneView& view, uint8_t& toggle, Draw draw);

// The radio help spoken by the two help speakers; empty in state 0.
// Advances the help rotation (0, 1, 2).
Steps helpSpeech(const SceneView& view, uint8_t& helpStep);

}  // namespace tvr1speech
