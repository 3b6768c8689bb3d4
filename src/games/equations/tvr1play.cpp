/*
 * Holds the rules of a throw as stateless functions: judge sorts the thrown number into an
 * outcome, and effectOf and replyFor turn that outcome into resource and speech numbers. Random
 * draws come in as parameters, so equal input gives equal results.
 */
#include "games/equations/tvr1play.h"

#include "games/equations/tvr1stagestate.h"

namespace tvr1play {

namespace {

constexpr StageEnd kStageEnds[5] = {
    {9121, 9148, 9353, 9419}, {9122, 9134, 9411, 9420}, {9123, 9152, 9412, 9421},
    {9124, 9156, 9413, 9422}, {9125, 9160, 9414, 0},
};

int32_t stageSlot(int32_t stageIndex) { return tvr1stage::clampStage(stageIndex + 1) - 1; }

}  // namespace

// The order of the tests matters: a number that is both the answer and a code letter counts as the
// answer.
Outcome judge(const TVR1Problem& problem, int16_t n, const TVR1DataSet& dataSet, int32_t level) {
    if (n == problem.c) return kAnswer;
    if (tvr1stage::isOtherOperationResult(problem.a, problem.b, n, tvr1stage::clampLevel(level))) return kOtherOperation;
    if (dataSet.letterFor(n) != 0) return kCodeLetter;
    return kMiss;
}

OutcomeEffect effectOf(Outcome outcome, int32_t stageIndex) {
    // Stage index 2 gives group 9153.
    const int16_t stageGroup = int16_t(9151 + stageSlot(stageIndex));
    switch (outcome) {
    case kAnswer:
    case kCodeLetter: return {kHitLanding, 9127, stageGroup};
    case kOtherOperation: return {kOtherOpLanding, 9129, 9130};
    case kMiss: break;
    }
    return {kMissLanding, 9130, 9140};
}

int16_t replyFor(Outcome outcome, int32_t level) {
    const int32_t row = tvr1stage::clampLevel(level) - 1;
    static constexpr int16_t kOtherOp[4] = {9348, 9348, 9349, 9349};
    static constexpr int16_t kMissReply[4] = {9350, 9350, 9372, 9374};
    switch (outcome) {
    case kOtherOperation: return kOtherOp[row];
    case kCodeLetter: return 9351;
    case kMiss: return kMissReply[row];
    case kAnswer: break;
    }
    return 0;
}

int16_t praiseFor(int32_t draw) {
    int32_t i = draw % 7;
    // The remainder of a negative draw is negative: -3 becomes 4 and picks 9452 instead of reading
    // before the array.
    if (i < 0) i += 7;
    return kPraises[i];
}

const StageEnd& stageEndFor(int32_t stageIndex) { return kStageEnds[stageSlot(stageIndex)]; }

Thrower throwerFor(int32_t draw) {
    if (draw % 2 == 0) return {true, 9161, 8, -5};
    return {false, 9127, 19, -12};
}

Point cellCentre(int16_t n, int16_t baseNumber, int32_t gridLeft, int32_t gridTop, int32_t cellSize) {
    // Expects n to be at least baseNumber. With base 1, n = 25 gives i = 24, so column 4 of row 2.
    const int32_t i = int32_t(n) - baseNumber;
    return {i % 10 * cellSize + gridLeft + cellSize / 2, i / 10 * cellSize + gridTop + cellSize / 2};
}

bool advanceProblem(TVR1DataSet& dataSet, const TVR1Table& table, TVR1Problem& problem) {
    // Drops before reading, so the problem just answered goes first. Skipped problems are also
    // written to problem, so its value counts only when the function returns true.
    while (dataSet.dropProblem()) {
        problem = dataSet.currentProblem();
        if (table.tileState(problem.c) == TVR1Table::kUnmarked) return true;
    }
    return false;
}

EmptyBranchReply emptyBranchReply(uint8_t toggle, bool hasStageTool) {
    if (toggle == 0) return {true, int16_t(hasStageTool ? 9314 : 9402), 0};
    return {false, 9327, int16_t(hasStageTool ? 9379 : 9403)};
}

int16_t refillSpeech(size_t problemsLeft) {
    if (problemsLeft == 10) return 9339;
    if (problemsLeft == 1) return 9434;
    return 9433;
}

}  // namespace tvr1play
