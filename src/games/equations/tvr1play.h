// The equation scene's play rules: judging a thrown number against the
// problem, the outcome's landing and group, the stone guy's replies, the
// two throwers, the throw's target point and the next problem's choice.
// The scene's action chain uses these; they hold no state.
#pragma once

#include <cstdint>

#include "games/equations/tvr1dataset.h"
#include "games/equations/tvr1table.h"

namespace tvr1play {

enum Outcome : int32_t { kAnswer = 0, kOtherOperation = 1, kCodeLetter = 2, kMiss = 3 };

// First match: the answer, another operation's result, a letter of the
// code, anything else. The level is clamped to 1..4.
Outcome judge(const TVR1Problem& problem, int16_t n, const TVR1DataSet& dataSet, int32_t level);

enum Landing : int32_t { kHitLanding, kOtherOpLanding, kMissLanding };
struct OutcomeEffect {
    Landing landing;
    int16_t landingWave;
    int16_t group;
};
OutcomeEffect effectOf(Outcome outcome, int32_t stageIndex);

// The stone guy's reply to outcomes 1 to 3 by level (clamped to 1..4).
int16_t replyFor(Outcome outcome, int32_t level);
// The praise of a right answer, from a draw (any value; its remainder by 7
// picks one).
int16_t praiseFor(int32_t draw);
inline constexpr int16_t kPraises[7] = {9347, 9369, 9370, 9371, 9452, 9453, 9454};

// Per stage: bridge group, bridge-rise animation, stage-end speeches (the
// second 0 for stage 5).
struct StageEnd {
    int16_t bridgeGroup;
    int16_t bridgeRiseAnim;
    int16_t speech;
    int16_t secondSpeech;
};
const StageEnd& stageEndFor(int32_t stageIndex);

// The two throwers: draw % 2 == 0 the radio character, else the toolkit one.
struct Thrower {
    bool radio;
    int16_t throwAnim;
    int16_t dx, dy;  // flight start from the character's left and top
};
Thrower throwerFor(int32_t draw);

// The centre of n's cell.
struct Point {
    int32_t x, y;
};
Point cellCentre(int16_t n, int16_t baseNumber, int32_t gridLeft, int32_t gridTop, int32_t cellSize);

// After a right answer: drops the answered problem and those whose answer is
// already marked; true with the next problem, false when none is left.
bool advanceProblem(TVR1DataSet& dataSet, const TVR1Table& table, TVR1Problem& problem);

// A number click while the branch is empty: the radio character's one
// speech (toggle 0) or the toolkit character's two (toggle 1).
struct EmptyBranchReply {
    bool radio;
    int16_t first;
    int16_t second;  // 0: none
};
EmptyBranchReply emptyBranchReply(uint8_t toggle, bool hasStageTool);

// The radio character's speech when the stage's tool refills the branch, by
// the problems the data set still holds.
int16_t refillSpeech(size_t problemsLeft);

}  // namespace tvr1play
