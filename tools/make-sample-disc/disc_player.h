// The scenes after the title, each in a script of its own, so that the
// player's record says where a run ended and the next run goes on there:
//   "Hub.mps"    scene 402, the hills at dusk (group 402, disc_actions.h)
//   "Noite.mps"  scene 404, the same hills at night (group 404)
// The title script signs the sample player in through "PData" and relays to
// the player's recorded script ("Hub.mps" for a new player).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "disc_actions.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"

namespace sampledisc {

inline constexpr int16_t kNightScene = 404;
inline constexpr char kSamplePlayer[] = "Amostra";

// The dusk picture's slots coloured for the night: a dark sky, black hills,
// the last glow where the sun went down, bright stars.
inline std::vector<std::array<uint16_t, 3>> nightPalette() {
    std::vector<std::array<uint16_t, 3>> p = duskPalette();
    auto c = [](int v) { return static_cast<uint16_t>(v << 8); };
    for (int i = 0; i < 32; ++i) p[kDuskSkyFirst + i] = {c(6 + i / 2), c(10 + i), c(40 + i * 2)};
    for (int i = 0; i < 8; ++i) p[kDuskHill + i] = {c(8 + i * 2), c(14 + i * 3), c(20 + i * 3)};
    p[kDuskSun] = {c(90), c(40), c(50)};
    p[kDuskStar] = {c(255), c(255), c(240)};
    return p;
}

// Group 404 as a resource of "wscommon.grp": palette and picture 404.
inline fixgen::GroupResource nightGroup() {
    const std::vector<fixgen::GroupResource> art = {
        {"RRGB", static_cast<uint32_t>(kNightScene), fixgen::rrgb(nightPalette())},
        {"ASEQ", static_cast<uint32_t>(kNightScene), duskAnimation()},
    };
    return {"RGrp", static_cast<uint32_t>(kNightScene), fixgen::groupImage(art)};
}

}  // namespace sampledisc
