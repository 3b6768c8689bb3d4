// The equation scene's stage state: the per-stage resource numbers, the
// data-set visit, the marks restored from and saved to the stage block of
// the player record, the choice of the problem and the judging predicates.
// The scene object calls these; they hold no state of their own.
#pragma once

#include <cstdint>
#include <string>

#include "games/equations/tvr1dataset.h"
#include "games/equations/tvr1table.h"
#include "runtime/playerdb.h"

// Resource numbers of one stage.
struct TVR1StageArt {
    int32_t background;
    int32_t stageGroup;
    int32_t entryGroup;
    int32_t tableArt;
    int32_t branchArt;
    int32_t hitLandingArt;
    int32_t otherOpLandingArt;
    int32_t turnedTileArt;
    int32_t bridgeArt;
    int32_t bridgeSound;
};

namespace tvr1stage {

inline constexpr int32_t kMissLandingArt = 9131;
inline constexpr int32_t kMaxSavedMarks = 20;

// Stage 1 to 5 from a creation value: below 1 counts as 1, above 5 as 5.
int16_t clampStage(int32_t stage);
// Stage index 0 to 4 (other values count as the nearest).
const TVR1StageArt& artFor(int32_t stageIndex);
// Level 1 to 4 for indexing the four-row tables; other values count as the
// nearest (the record's value is not changed).
int32_t clampLevel(int32_t level);

// The visit drawn when none is recorded: 1 to 5 from the generator.
using VisitDraw = int32_t (*)();
int32_t drawVisit();  // the program generator % 5 + 1

// The data-set variant for this construction. Not practising: the record's
// visit, drawn and stored when 0. Practising: drawn, nothing stored. A
// debug visit other than 0 replaces the result and is not stored.
int16_t chooseVisit(PlayerRecord& record, bool practising, int32_t debugVisit, VisitDraw draw = drawVisit);

// Marks of a stage block put back on the table, up to the first 0: a number
// without a letter burned, one with a letter turned; numbers already marked
// are skipped.
void restoreMarks(const NumberStageBlock& block, TVR1Table& table, const TVR1DataSet& dataSet);

// One table number into the list being saved (the table's walk callback;
// `argument` is a MarkCollector).
struct MarkCollector {
    NumberStageBlock* block = nullptr;
    int32_t stored = 0;
};
void collectMarkedNumber(int16_t number, void* argument);

// Writes the block: solved (and everSolved once solved), berries, the marks
// in table order (burned ones left out when there are more than 20), at most
// 20, a 0 after fewer.
void writeStageBlock(NumberStageBlock& block, bool solved, int16_t berries, const TVR1Table& table);

// The first problem whose answer carries no mark, dropping the answered
// ones from the data set; false when none is left.
bool chooseProblem(TVR1DataSet& dataSet, const TVR1Table& table, TVR1Problem& problem);

// For a number n that is not the answer: a + b, a - b, a x b (levels 3, 4),
// or n x b = a (level 4).
bool isOtherOperationResult(int16_t a, int16_t b, int16_t n, int32_t level);

// The prior scene is the figure-parts game (9600) or a later stage of this
// game (9100 + k, k > stageIndex).
bool cameFromFurther(int32_t priorScene, int32_t stageIndex);

// "DS" with stage, level and visit.
std::string dataSetCode(int32_t stage, int32_t level, int32_t visit);
// The code written anew as one line ending in CR LF; false when the file
// could not be written (nothing else is affected).
bool writeDataSetCodeFile(const char* fileName, const std::string& code);

}  // namespace tvr1stage
