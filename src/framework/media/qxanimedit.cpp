// QXAnimation sequence editing and stamping.
//
// Entries of the data block are shared with every copy of the animation:
// overwriting or removing them in place shows in the copies too. A sequence
// that must grow is first copied to the heap and from then on owned by this
// animation (ownedSequences); owned blocks hold the entries up to and
// including the end entry.
#include <algorithm>
#include <cstring>

#include "framework/media/qxanim.h"
#include "framework/media/qxbackground.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxtwindow.h"

namespace {

// Picture entries must name a cel; negative values are commands.
bool celAllowed(const QXAnimation& a, int32_t cel) { return cel < a.celCount; }

// Counts the end entry too: two pictures and an end give 3. The scan has no other limit, so the
// array must contain an end entry.
int32_t entriesUpToEnd(const AnimEntry* e) {
    int32_t n = 0;
    while (e[n].cel != kAnimEnd) ++n;
    return n + 1;
}

}  // namespace

void QXAnimation::addSequence(const AnimEntry* given) {
    // A null argument adds a sequence that holds nothing but its end entry.
    static const AnimEntry onlyEnd{0, 0, kAnimEnd, 0};
    const AnimEntry* from = given ? given : &onlyEnd;
    const int32_t n = entriesUpToEnd(from);
    // All entries are checked before anything is allocated or changed, so a refusal leaves the
    // animation as it was.
    for (int32_t i = 0; i < n; ++i)
        if (!celAllowed(*this, from[i].cel)) return;
    // The entries are copied, so the caller keeps its own array.
    auto* block = new AnimEntry[size_t(n)];
    std::copy(from, from + n, block);
    auto** table = new AnimEntry*[size_t(sequenceCount) + 1];
    auto* owned = new uint8_t[size_t(sequenceCount) + 1];
    for (int32_t i = 0; i < sequenceCount; ++i) {
        table[i] = sequences[i];
        // Without an ownership table, the existing sequences count as not owned.
        owned[i] = ownedSequences ? ownedSequences[i] : 0;
    }
    table[sequenceCount] = block;
    owned[sequenceCount] = 1;
    // Only the two tables are freed; the entry blocks live on through the pointers copied to the
    // new table.
    delete[] sequences;
    delete[] ownedSequences;
    sequences = table;
    ownedSequences = owned;
    // A refused animation had no sequence: the new one becomes current.
    if (sequenceCount++ == 0) setSequence(0, 1);
    modified = 1;
}

void QXAnimation::removeSequence(int32_t index) {
    if (index == -1) index = sequenceIndex;
    // The last remaining sequence cannot be removed.
    if (index < 0 || index >= sequenceCount || sequenceCount <= 1) return;
    // Sequences that are not owned point into shared data and must not be deleted.
    if (ownedSequences[index]) delete[] sequences[index];
    for (int32_t i = index; i + 1 < sequenceCount; ++i) {
        sequences[i] = sequences[i + 1];
        ownedSequences[i] = ownedSequences[i + 1];
    }
    --sequenceCount;
    // After the shift, index names the sequence that followed. Removing the last of three gives
    // min(2, 1) = 1.
    setSequence(std::min(index, sequenceCount - 1), 1);
    modified = 1;
}

void QXAnimation::setEntry(const AnimEntry& entry, int32_t index) {
    if (index == -1) index = entryIndex;
    // The bound excludes endIndex, so the end entry cannot be overwritten.
    if (sequenceCount <= 0 || index < 0 || index >= endIndex || !celAllowed(*this, entry.cel)) return;
    entries[index] = entry;
    modified = 1;
}

void QXAnimation::setEntryFields(int16_t cel, int16_t dx, int16_t dy, int16_t param, int32_t index) {
    // AnimEntry starts with the offsets, while the parameters here start with the cel.
    setEntry(AnimEntry{dx, dy, cel, param}, index);
}

void QXAnimation::insertEntry(const AnimEntry& entry, int32_t index) {
    if (index == -1) index = entryIndex;
    // Unlike setEntry, index may equal endIndex: the new entry then goes right before the end
    // entry.
    if (sequenceCount <= 0 || index < 0 || index > endIndex || !celAllowed(*this, entry.cel)) return;
    // Existing entries number endIndex + 1, and one is added: endIndex 3 needs 5 slots.
    const size_t grown = size_t(endIndex) + 2;
    auto* block = new AnimEntry[grown];
    std::copy(entries, entries + endIndex + 1, block);
    // The old block is freed only after copying, and only if owned. Pointers obtained earlier from
    // entryAt no longer refer to this sequence.
    if (ownedSequences[sequenceIndex]) delete[] entries;
    sequences[sequenceIndex] = block;
    ownedSequences[sequenceIndex] = 1;
    entries = block;
    // Source and target overlap and the move goes upwards, so copying starts at the back. With
    // index 1 and endIndex 3, entries 1..3 move to 2..4.
    std::copy_backward(entries + index, entries + endIndex + 1, entries + endIndex + 2);
    entries[index] = entry;
    ++endIndex;
    // Both indexes keep naming the same entries as before. An entry inserted at entryIndex
    // therefore lies behind the playback position.
    if (shownIndex >= index) ++shownIndex;
    if (entryIndex >= index) ++entryIndex;
    modified = 1;
}

void QXAnimation::insertEntryFields(int16_t cel, int16_t dx, int16_t dy, int16_t param, int32_t index) {
    insertEntry(AnimEntry{dx, dy, cel, param}, index);
}

void QXAnimation::removeEntry(int32_t index) {
    if (index == -1) index = entryIndex;
    if (sequenceCount <= 0 || index < 0 || index >= endIndex) return;
    // Moves off the entry before it disappears. Once entryIndex is past index, the decrement below
    // makes up for the entries moving down by one.
    if (index == entryIndex) seekEntry(entryIndex + 1, 0);
    if (entryIndex > index) --entryIndex;
    if (shownIndex > index) --shownIndex;
    // Shifts the tail, end entry included, within the same block; nothing is reallocated, so data
    // shared with copies changes as well.
    std::copy(entries + index + 1, entries + endIndex + 1, entries + index);
    --endIndex;
    modified = 1;
}

void QXAnimation::insertFrameSound(int16_t soundId, int32_t frame) {
    if (frame == -1) frame = currentFrame();
    if (frame <= 0 || sequenceCount <= 0) return;
    // Used when the sequence has fewer pictures than frame asks for: the sound then goes right
    // before the end entry.
    int32_t at = endIndex;
    // Frames count from 1 and only pictures count. In picture, sound, picture, end, frame 2 is
    // index 2.
    int32_t seen = 0;
    for (int32_t i = 0; i < endIndex; ++i)
        if (entries[i].cel >= 0 && ++seen == frame) {
            at = i;
            break;
        }
    // The command lands before its picture, so playback reaches the sound first; the id travels in
    // param.
    insertEntry(AnimEntry{0, 0, kAnimFrameSound, soundId}, at);
}

int32_t QXAnimation::isModified() { return modified; }

AnimEntry* QXAnimation::entryAt(int32_t index) {
    // endIndex is accepted, so the end entry can be fetched. A later insertEntry replaces the
    // block, so the pointer should not be kept.
    if (sequenceCount <= 0 || index < 0 || index > endIndex) return nullptr;
    return entries + index;
}

// ---- stamping ------------------------------------------------------------------

void QXAnimation::stamp() {
    if (isStamped()) return;
    if (window && window->background) {
        QXTBackground* bg = window->background;
        set(kAttrStamped, 1);
        bg->stamp(rect);
        invalidate();
        QXCanvas* c = bg->canvas();
        // The tag test guards the cast: only a memory canvas can take the decoded pixels.
        if (c && c->kindTag() == QXMemCanvas::classTag) drawCurrentInto(rect.left, rect.top, static_cast<QXMemCanvas*>(c));
    }
    // tick does nothing in this state, and resume and unpause react only to kAnimHalted, so
    // neither restarts a stamped animation.
    state = kAnimStopped;
    setVisible(0);
    setDirtyState(kTrinketClean);
}

void QXAnimation::unstamp() {
    if (!isStamped()) return;
    if (window && window->background) {
        window->background->unstamp();
        set(kAttrStamped, 0);
    }
    // Halted rather than running: the picture is visible again, but playback waits for resume,
    // unpause or play.
    state = kAnimHalted;
    setVisible(1);
    invalidate();
}
