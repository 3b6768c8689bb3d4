// The scenes after the title, each in a script of its own, so that the
// player's record says where a run ended and the next run goes on there:
//   "Hub.mps"    scene 402, the hills at dusk (group 402)
//   "Noite.mps"  scene 404, the same hills at night (group 404)
// The title script signs the sample player in through "PData" and relays to
// the player's recorded script ("Hub.mps" for a new player).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"

namespace sampledisc {

using Bytes = std::vector<uint8_t>;

inline constexpr int16_t kDuskScene = 402;
inline constexpr int16_t kNightScene = 404;
inline constexpr char kSamplePlayer[] = "Amostra";

// Defined in sample_disc.h.
inline Bytes landscapePixels();
inline Bytes pictureAnimation(const Bytes& px);
inline std::vector<std::array<uint16_t, 3>> titlePalette();

// The landscape's palette slots coloured for dusk or night.
inline std::vector<std::array<uint16_t, 3>> landscapePalette(bool night) {
    std::vector<std::array<uint16_t, 3>> p = titlePalette();
    auto c = [](int v) { return static_cast<uint16_t>(v << 8); };
    for (int i = 0; i < 32; ++i)
        p[10 + i] = night ? std::array<uint16_t, 3>{c(8 + i / 2), c(12 + i), c(40 + i * 2)}
                          : std::array<uint16_t, 3>{c(90 + i * 5), c(50 + i * 3), c(120 - i * 2)};
    for (int i = 0; i < 8; ++i)
        p[50 + i] = night ? std::array<uint16_t, 3>{c(10 + i * 2), c(25 + i * 4), c(30 + i * 3)}
                          : std::array<uint16_t, 3>{c(40 + i * 5), c(70 + i * 6), c(40 + i * 3)};
    p[60] = night ? std::array<uint16_t, 3>{c(230), c(230), c(210)} : std::array<uint16_t, 3>{c(240), c(110), c(40)};
    return p;
}

// Groups 402 and 404 as nested groups of wscommon.grp.
inline void appendPlayerScenes(std::vector<fixgen::GroupResource>& groups) {
    const Bytes picture = pictureAnimation(landscapePixels());
    for (const int16_t scene : {kDuskScene, kNightScene}) {
        const std::vector<fixgen::GroupResource> art = {
            {"RRGB", static_cast<uint32_t>(scene), fixgen::rrgb(landscapePalette(scene == kNightScene))},
            {"ASEQ", static_cast<uint32_t>(scene), picture},
        };
        groups.push_back({"RGrp", static_cast<uint32_t>(scene), fixgen::groupImage(art)});
    }
}

}  // namespace sampledisc
