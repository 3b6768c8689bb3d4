// Mouth tracks and the lip sequences built from them.
//
// A track ("LIPS" for the head, "LIP3" for the arms) is big-endian: two
// unused words, a count, then count entries of 6 bytes whose first word is
// a mouth value. A track of count n drives n - 1 frames; its last entry is
// never read. The reader keeps inside the bytes it is given: a count above
// the whole entries present is cut to them, and a count below 1 (or bytes
// too short to hold it) counts as 1, which drives no frame.
//
// A lip sequence is built against sequence 0 of a head or arms animation,
// whose entry k + 1 pictures mouth value k and whose entry 1 also places
// the rest picture (cel 0). Values and cels that name no picture entry of
// sequence 0 fall back to entry 1, so the built entries never leave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/media/qxanimdata.h"

class QXAnimation;

namespace lipsync {

// Milliseconds each mouth picture stands: the head and arms step at 9
// frames a second.
inline constexpr int32_t kFrameRate = 9;
inline constexpr int32_t kFrameMs = 1000 / kFrameRate;

// The mouth values a track drives, in frame order.
std::vector<int16_t> readTrack(const uint8_t* data, size_t size);

// Whether entry n of the sequence (ending at its first end entry) is a
// picture.
bool hasPictureEntry(const AnimEntry* sequence0, int32_t n);

// The cel each mouth value shows: the cel of entry v + 1, entry 1 for a
// value without a picture entry.
std::vector<int16_t> celsForMouths(const AnimEntry* sequence0, const std::vector<int16_t>& mouths);

// The lip sequence for the cels: per cel c a copy of {dx, dy, cel} of entry
// c + 1 (entry 1 when c + 1 is not a picture entry), then a pause, the rest
// picture (cel 0 at entry 1's offsets), a loop and an end. Empty when
// sequence 0 has no picture entry 1.
std::vector<AnimEntry> buildEntries(const AnimEntry* sequence0, const std::vector<int16_t>& cels);

// The sequence used without a track: entry 1 for one frame, then the rest.
inline std::vector<AnimEntry> defaultEntries(const AnimEntry* sequence0) {
    return buildEntries(sequence0, {0});
}

// Builds the lip sequence of a head or arms animation from the track's
// bytes (any size, none included), or the default one, appends it and
// selects it. Returns the index it was added at, or -1 when sequence 0 has
// no picture entry 1 (nothing added; sequence 0 stays selected).
int32_t addLipSequence(QXAnimation* anim, const uint8_t* track, size_t size);
int32_t addDefaultLipSequence(QXAnimation* anim);

}  // namespace lipsync
