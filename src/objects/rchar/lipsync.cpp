/*
 * Turns a mouth track into an animation sequence that can be played on a head or arms animation.
 * The bytes become mouth values, the values become cels and the cels become entries, each step
 * taking its pictures from sequence 0. The result is appended to the animation and selected, and a
 * return of -1 means nothing was selected beyond sequence 0. The functions keep no state between
 * calls.
 */
#include "objects/rchar/lipsync.h"

#include "framework/media/qxanim.h"

namespace lipsync {

namespace {
int16_t readBig16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }
constexpr size_t kHeader = 6;
constexpr size_t kEntry = 6;
}  // namespace

std::vector<int16_t> readTrack(const uint8_t* data, size_t size) {
    if (!data || size < kHeader) return {};
    const size_t held = (size - kHeader) / kEntry;
    // With 24 bytes, held is 3; a stored count of 5 is cut to 3, so two mouth values come out.
    int64_t count = readBig16(data + 4);
    if (count > int64_t(held)) count = int64_t(held);
    if (count < 1) count = 1;
    std::vector<int16_t> out;
    // The count is at least 1 here, so the subtraction cannot wrap to a huge size.
    out.reserve(size_t(count - 1));
    for (int64_t i = 0; i + 1 < count; ++i) out.push_back(readBig16(data + kHeader + size_t(i) * kEntry));
    return out;
}

bool hasPictureEntry(const AnimEntry* sequence0, int32_t n) {
    if (!sequence0 || n < 0) return false;
    // Walking from the start, instead of indexing n directly, keeps an n past the end entry from
    // being read.
    for (int32_t i = 0; sequence0[i].cel != kAnimEnd; ++i)
        if (i == n) return sequence0[i].cel >= 0;
    return false;
}

std::vector<int16_t> celsForMouths(const AnimEntry* sequence0, const std::vector<int16_t>& mouths) {
    std::vector<int16_t> cels;
    cels.reserve(mouths.size());
    for (int16_t v : mouths) {
        const int32_t index = hasPictureEntry(sequence0, int32_t(v) + 1) ? int32_t(v) + 1 : 1;
        // The second test covers a sequence whose entry 1 is no picture either; cel 0 then stands
        // in.
        cels.push_back(hasPictureEntry(sequence0, index) ? sequence0[index].cel : int16_t(0));
    }
    return cels;
}

std::vector<AnimEntry> buildEntries(const AnimEntry* sequence0, const std::vector<int16_t>& cels) {
    if (!hasPictureEntry(sequence0, 1)) return {};
    const AnimEntry& first = sequence0[1];
    std::vector<AnimEntry> out;
    out.reserve(cels.size() + 4);
    for (int16_t c : cels) {
        // The cel is used as a mouth number again: mouth 3 takes the cel of entry 4, and if that
        // cel is 3, entry 4 is the one copied.
        const int32_t index = hasPictureEntry(sequence0, int32_t(c) + 1) ? int32_t(c) + 1 : 1;
        const AnimEntry& e = sequence0[index];
        out.push_back({e.dx, e.dy, e.cel, 0});
    }
    out.push_back({0, 0, kAnimPause, 0});
    out.push_back({first.dx, first.dy, 0, 0});
    out.push_back({0, 0, kAnimLoop, 0});
    out.push_back({0, 0, kAnimEnd, 0});
    return out;
}

namespace {

int32_t addBuilt(QXAnimation* anim, const std::vector<AnimEntry>& entries) {
    if (entries.empty()) return -1;
    const int32_t before = anim->sequenceCount;
    anim->addSequence(entries.data());
    // An unchanged count means the animation refused the entries, so there is no new index to
    // select.
    if (anim->sequenceCount != before + 1) return -1;
    anim->setSequence(before, 0);
    return before;
}

}  // namespace

int32_t addLipSequence(QXAnimation* anim, const uint8_t* track, size_t size) {
    if (!anim || anim->sequenceCount <= 0) return -1;
    anim->setSequence(0, 0);
    const AnimEntry* sequence0 = anim->sequences[0];
    return addBuilt(anim, buildEntries(sequence0, celsForMouths(sequence0, readTrack(track, size))));
}

int32_t addDefaultLipSequence(QXAnimation* anim) {
    if (!anim || anim->sequenceCount <= 0) return -1;
    anim->setSequence(0, 0);
    return addBuilt(anim, defaultEntries(anim->sequences[0]));
}

}  // namespace lipsync
