// Fuzz target: mouth tracks against a small head animation. The first byte
// picks the head's sequence 0 (how many picture entries, commands among
// them, cels beyond them); the rest is the track. Every built lip sequence
// must show only pictures of sequence 0 or the rest picture, and the
// animation must take it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fixgen/aseq_writer.h"
#include "framework/media/qxanim.h"
#include "objects/rchar/lipsync.h"

namespace {

fixgen::Bytes headData(uint8_t shape) {
    fixgen::AseqSpec layout;
    const int cels = 1 + shape % 6;
    fixgen::AseqSequence s0;
    const int pictures = shape >> 4 & 7;  // 0: no picture entry 1
    for (int i = 0; i < pictures; ++i)
        s0.entries.push_back({int16_t(i), int16_t(-i), int16_t((i * 5 + shape) % cels), 0});
    if (shape & 0x80) s0.entries.insert(s0.entries.begin() + pictures / 2, {0, 0, kAnimPause, 0});
    s0.entries.push_back({0, 0, kAnimEnd, 0});
    layout.sequences.push_back(s0);
    for (int c = 0; c < cels; ++c) layout.cels.push_back(fixgen::cel(2, 1, {2, uint8_t(c + 1), 9}));
    return fixgen::aseq(layout);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fixgen::Bytes head = headData(data[0]);
    QXAnimation anim(head.data(), head.size(), 0, 0, nullptr);
    if (anim.sequenceCount != 1) __builtin_trap();
    const std::vector<uint8_t> track(data + 1, data + size);
    const std::vector<int16_t> mouths = lipsync::readTrack(track.data(), track.size());
    if (mouths.size() > (track.size() < 6 ? 0 : (track.size() - 6) / 6)) __builtin_trap();
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t index = pass ? lipsync::addDefaultLipSequence(&anim)
                                   : lipsync::addLipSequence(&anim, track.data(), track.size());
        const AnimEntry* s0 = anim.sequences[0];
        if (index < 0) {
            if (lipsync::hasPictureEntry(s0, 1) || anim.sequenceCount != 1) __builtin_trap();
            continue;
        }
        if (anim.sequenceIndex != index) __builtin_trap();
        const AnimEntry* built = anim.sequences[index];
        const size_t frames = pass ? 1 : mouths.size();
        for (size_t i = 0; i < frames; ++i) {
            bool found = false;
            for (int32_t k = 1; s0[k - 1].cel != kAnimEnd && !found; ++k)
                found = lipsync::hasPictureEntry(s0, k) && s0[k].cel == built[i].cel && s0[k].dx == built[i].dx &&
                        s0[k].dy == built[i].dy;
            if (!found || built[i].param != 0) __builtin_trap();
        }
        if (built[frames].cel != kAnimPause || built[frames + 1].cel != 0 || built[frames + 2].cel != kAnimLoop ||
            built[frames + 3].cel != kAnimEnd || built[frames + 1].dx != s0[1].dx)
            __builtin_trap();
        anim.removeSequence(index);
        if (anim.sequenceCount != 1) __builtin_trap();
    }
    return 0;
}
