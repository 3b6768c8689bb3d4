/*
 * Turns a stage's saved record and data set into a playable round and back: clamped art lookups,
 * the draw of the data-set variant, the choice of the next problem, the judging of a picked
 * number, and the copying of table marks to and from the stage block. restoreMarks and
 * writeStageBlock mirror each other through a number list that ends at a 0 or when it is full.
 */
#include "games/equations/tvr1stagestate.h"

#include <cstdio>
#include <cstdlib>

#include "platform/random.h"
#include "runtime/diskfile.h"

namespace tvr1stage {

namespace {

constexpr TVR1StageArt kStages[5] = {
    {9200, 9101, 9111, 9105, 9173, 9126, 9183, 9189, 9136, 9135},
    {9100, 9102, 9112, 9103, 9172, 9128, 9130, 9188, 9135, 9134},
    {9201, 9103, 9113, 9104, 9174, 9132, 9184, 9190, 9137, 9136},
    {9202, 9104, 9114, 9102, 9175, 9181, 9185, 9191, 9138, 9137},
    {9203, 9105, 9115, 9106, 9176, 9182, 9186, 9192, 9139, 9138},
};

}  // namespace

int16_t clampStage(int32_t stage) { return int16_t(stage < 1 ? 1 : stage > 5 ? 5 : stage); }

// The index becomes a stage number, is clamped, and turns back into a row: index 7 gives 8, clamps
// to 5 and reads row 4, while -3 reads row 0.
const TVR1StageArt& artFor(int32_t stageIndex) { return kStages[clampStage(stageIndex + 1) - 1]; }

int32_t clampLevel(int32_t level) { return level < 1 ? 1 : level > 4 ? 4 : level; }

int32_t drawVisit() { return platform::nextRandom() % 5 + 1; }

int16_t chooseVisit(PlayerRecord& record, bool practising, int32_t debugVisit, VisitDraw draw) {
    int16_t visit;
    if (practising) {
        visit = int16_t(draw());
    } else {
        // 0 stands for no visit drawn yet; storing the draw makes later calls for this record
        // return the same variant.
        if (record.tvr1Visit == 0) record.tvr1Visit = int16_t(draw());
        visit = record.tvr1Visit;
    }
    if (debugVisit != 0) visit = int16_t(debugVisit);
    return visit;
}

void restoreMarks(const NumberStageBlock& block, TVR1Table& table, const TVR1DataSet& dataSet) {
    for (int i = 0; i < kMaxSavedMarks; ++i) {
        int16_t n = block.markedNumbers[i];
        if (n == 0) break;
        // addTurnedTile appends without looking for an earlier mark, so a repeated number is
        // filtered out here.
        if (table.tileState(n) != TVR1Table::kUnmarked) continue;
        char letter = dataSet.letterFor(n);
        if (letter == 0)
            table.burnTile(n);
        else
            table.addTurnedTile(n, letter, dataSet.separatorAfter(n));
    }
}

void collectMarkedNumber(int16_t number, void* argument) {
    auto* collector = static_cast<MarkCollector*>(argument);
    if (collector->stored >= kMaxSavedMarks) return;
    collector->block->markedNumbers[collector->stored++] = number;
}

void writeStageBlock(NumberStageBlock& block, bool solved, int16_t berries, const TVR1Table& table) {
    block.bridgeUp = solved ? 1 : 0;
    if (solved) block.everSolved = 1;
    block.berries = berries;
    MarkCollector collector{&block, 0};
    // With 15 turned and 8 burned tiles the count is 23, so the burned ones are skipped and the
    // list holds 15 numbers and a 0.
    table.forEachTile(collectMarkedNumber, &collector, table.markCount() > kMaxSavedMarks ? 1 : 0);
    if (collector.stored < kMaxSavedMarks) block.markedNumbers[collector.stored] = 0;
}

bool chooseProblem(TVR1DataSet& dataSet, const TVR1Table& table, TVR1Problem& problem) {
    if (!dataSet.hasProblem()) return false;
    TVR1Problem p = dataSet.currentProblem();
    while (table.tileState(p.c) != TVR1Table::kUnmarked) {
        // Dropping changes the current problem, so p has to be read again before its answer is
        // tested.
        if (!dataSet.dropProblem()) return false;
        p = dataSet.currentProblem();
    }
    problem = p;
    return true;
}

bool isOtherOperationResult(int16_t a, int16_t b, int16_t n, int32_t level) {
    int32_t x = a, y = b, z = n;
    if (x + y == z) return true;
    if (x - y == z) return true;
    if (x * y == z && (level == 3 || level == 4)) return true;
    // Division is tested by multiplying, which needs no remainder or zero check: a 12, b 4, n 3
    // passes because 3 x 4 is 12.
    if (z * y == x && level >= 4) return true;
    return false;
}

bool cameFromFurther(int32_t priorScene, int32_t stageIndex) {
    if (priorScene == 9600) return true;
    int32_t k = priorScene - 9100;
    // From scene 9103 k is 3, which is further than stage index 1 but not than 3 itself.
    return k >= 0 && k <= 4 && k > stageIndex;
}

std::string dataSetCode(int32_t stage, int32_t level, int32_t visit) {
    char text[48];
    std::snprintf(text, sizeof text, "DS%d%d%d", int(stage), int(level), int(visit));
    return text;
}

bool writeDataSetCodeFile(const char* fileName, const std::string& code) {
    if (!fileName || !*fileName) return false;
    DiskFile file(fileName, true, true);
    return file.isOpen() && file.writeLine(code.c_str());
}

}  // namespace tvr1stage
