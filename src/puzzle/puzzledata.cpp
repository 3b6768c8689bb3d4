/*
 * Finds the entry of a data set by its object number through one shared backward search; the
 * result points into the set's own vector, so adding entries can leave it dangling.
 */
#include "puzzle/puzzledata.h"

namespace {

template <class Entry>
const Entry* lastWithId(const std::vector<Entry>& entries, int32_t number) {
    // With ids 4, 7, 4 added in that order, a search for 4 returns the third entry.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->id == number) return &*it;
    return nullptr;
}

}  // namespace

const AnswerEntry* DSEntry::findAnswer(int32_t number) const { return lastWithId(answers, number); }
const ContainerEntry* DSEntry::findContainer(int32_t number) const { return lastWithId(containers, number); }
const PuzzleTextEntry* DSEntry::findText(int32_t number) const { return lastWithId(texts, number); }
const PuzzleGraphicEntry* DSEntry::findGraphic(int32_t number) const { return lastWithId(graphics, number); }
