/*
 * Keeps the undrawn values as heap-allocated list items; a draw walks to a random position,
 * unlinks that item and frees it.
 */
#include "runtime/randstep.h"

#include "platform/random.h"

RandStep::RandStep(int32_t a, int32_t b) {
    platform::seedRandom(platform::timeOfDaySeconds());
    int32_t first = a, last = b;
    // (5, 0) gives 0..4, while (3, 7) gives 3..7.
    if (b == 0) {
        first = 0;
        last = a - 1;
    }
    // The 64-bit counter can pass the largest int32_t, so a range ending there still terminates.
    for (int64_t v = first; v <= last; ++v) entries.addFromHead(new RandomStepEntry(static_cast<int32_t>(v)));
}

RandStep::~RandStep() {
    while (entries.head) {
        RandomStepEntry* e = entries.head->item;
        entries.remove(e);
        delete e;
    }
}

int32_t RandStep::next() {
    const int32_t n = entries.count;
    if (n <= 0) return -1;
    int32_t k = platform::nextRandom() % n;
    QXListElement<RandomStepEntry>* e = entries.head;
    while (k-- > 0 && e) e = e->next;
    if (!e) return -1;
    RandomStepEntry* item = e->item;
    const int32_t value = *item;
    entries.remove(item);
    delete item;
    return value;
}
