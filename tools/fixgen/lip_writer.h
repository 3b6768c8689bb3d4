// Writer of mouth tracks ("LIPS" for a head, "LIP3" for arms): two unused
// header words, a count, then 6-byte entries {mouth value, two unused
// words}, every value a big-endian signed 16-bit number.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace fixgen {

using Bytes = std::vector<uint8_t>;

struct LipTrackOptions {
    // Written instead of the real entry count when set.
    std::optional<int32_t> count;
    // The image is cut to this many bytes when set (shorter than written).
    std::optional<size_t> cutTo;
    int16_t header1 = 0;
    int16_t header2 = 0;
};

// A track whose entries carry the given mouth values in order. With the
// usual data the count is mouths.size(): a track of count n drives n - 1
// frames, so callers add one closing entry after the mouths they want seen.
Bytes lipTrack(const std::vector<int16_t>& mouths, const LipTrackOptions& options = {});

// Mouth values for a loudness curve: one value per frame, 0 for silence and
// up to `shapes` - 1 for the loudest frames, with a closing 0 entry.
std::vector<int16_t> mouthsFromLoudness(const std::vector<double>& loudness, int shapes);

// Loudness (root mean square, 0..1) of 8-bit unsigned samples in frames of
// `frameMs` milliseconds at `rate` samples a second; the last frame may be
// short.
std::vector<double> loudnessFrames(const Bytes& samples, uint32_t rate, int frameMs);

}  // namespace fixgen
