/*
 * Makes mouth tracks, either from given mouth values or from sound. For sound, loudnessFrames
 * reduces samples to one level a frame, mouthsFromLoudness scales the levels to mouth values, and
 * lipTrack serialises those.
 */
#include "fixgen/lip_writer.h"

#include <algorithm>
#include <cmath>

namespace fixgen {

namespace {
// Keeps the low 16 bits, high byte first, so -1 becomes FF FF.
void put16(Bytes& out, int32_t v) {
    out.push_back(uint8_t(uint16_t(v) >> 8));
    out.push_back(uint8_t(v));
}
}  // namespace

Bytes lipTrack(const std::vector<int16_t>& mouths, const LipTrackOptions& options) {
    Bytes out;
    put16(out, options.header1);
    put16(out, options.header2);
    put16(out, options.count.value_or(int32_t(mouths.size())));
    for (size_t i = 0; i < mouths.size(); ++i) {
        put16(out, mouths[i]);
        put16(out, int32_t(i));  // unused words, written non-zero so readers cannot mistake them
        put16(out, -1);
    }
    // Only ever shortens the track; a larger cutTo leaves it whole.
    if (options.cutTo && *options.cutTo < out.size()) out.resize(*options.cutTo);
    return out;
}

std::vector<int16_t> mouthsFromLoudness(const std::vector<double>& loudness, int shapes) {
    std::vector<int16_t> out;
    const double peak = loudness.empty() ? 0.0 : *std::max_element(loudness.begin(), loudness.end());
    for (double l : loudness) {
        int v = 0;
        // Levels up to 8% of the peak stay 0. With 5 shapes, half the peak gives 1 + lround(1.5) =
        // 3 and the peak itself gives 4.
        if (peak > 0 && l > peak * 0.08) v = 1 + int(std::lround((l / peak) * (shapes - 2)));
        out.push_back(int16_t(std::clamp(v, 0, shapes - 1)));
    }
    out.push_back(0);
    return out;
}

std::vector<double> loudnessFrames(const Bytes& samples, uint32_t rate, int frameMs) {
    std::vector<double> out;
    // At least one sample, or the loop below would never advance.
    const size_t frame = std::max<size_t>(1, size_t(rate) * size_t(frameMs) / 1000);
    for (size_t start = 0; start < samples.size(); start += frame) {
        const size_t end = std::min(samples.size(), start + frame);
        double sum = 0;
        for (size_t i = start; i < end; ++i) {
            const double s = (double(samples[i]) - 128.0) / 128.0;
            sum += s * s;
        }
        out.push_back(std::sqrt(sum / double(end - start)));
    }
    return out;
}

}  // namespace fixgen
