// The toolkit on the sample disc: "Toolkit.grp" (every picture and sound of
// the toolkit, from the toolkit writer), the count font 302 for font.dll,
// and the meadow's share of it in "ws101t.grp": group 2850 holding the
// closed satchel that stands for the toolkit on the grass, its glow while a
// treasure is carried (two pictures: dim, and bright over the satchel), the
// treasure (tool 0, the first number-equation stage's tool, on its card: the
// prize of the meadow's puzzle) with its pickup chime, and the thank-you
// chime. The far bank of the number game (disc_equation_scene.h) has a
// satchel of its own and lays the later stages' tools.
#pragma once

#include <cstdint>
#include <vector>

#include "fixgen/group_writer.h"
#include "fixgen/ne_writer.h"
#include "fixgen/nfnt_writer.h"
#include "fixgen/toolkit_writer.h"

namespace sampledisc {

inline constexpr const char* kToolkitGroupFile = "Toolkit.grp";
inline constexpr const char* kMeadowToolkitFile = "ws101t.grp";
inline constexpr int16_t kMeadowToolkitGroup = 2850;
inline constexpr int16_t kKitCharacter = 2851;  // the satchel on the grass
inline constexpr int16_t kKitGlow = 2852;       // its light action
inline constexpr int16_t kTreasureTool = 2853;  // the treasure's picture (tool kMeadowTool)
inline constexpr int32_t kMeadowTool = 0;       // the tool the meadow's puzzle gives
inline constexpr int16_t kThanksSound = 2854;
inline constexpr int16_t kKeyPickupSound = 2855;
inline constexpr int32_t kKitX = 40, kKitY = 420;  // where the satchel stands
inline constexpr int32_t kKeyX = 330, kKeyY = 440;  // where the tool is laid
inline constexpr int32_t kKitW = 72, kKitH = 56;

inline fixgen::ToolkitArt discToolkitArt() {
    fixgen::ToolkitArt art;
    art.x = 190;
    art.y = 40;
    art.soundSamples = 3300;
    art.toolTabs = true;  // each pouch's tab shows its first tool
    return art;
}

inline fixgen::Bytes toolkitGroupFile() { return fixgen::groupImage(fixgen::toolkitResources(discToolkitArt())); }

// The closed satchel, with a halo of `glow` (0 none, 1 dim, 2 bright).
inline fixgen::Bytes kitCel(int glow) {
    using namespace fixgen;
    toolkitart::Canvas k(kKitW, kKitH);
    if (glow > 0) {
        const uint8_t halo = glow == 1 ? kArtCream : kArtYellow;
        k.box(0, 0, kKitW, kKitH, halo);
    }
    k.box(6, 14, kKitW - 6, kKitH - 4, kArtMaroon);
    k.frame(6, 14, kKitW - 6, kKitH - 4, kArtDarkGrey);
    k.box(10, 10, kKitW - 10, 24, kArtOlive);
    k.frame(10, 10, kKitW - 10, 24, kArtDarkGrey);
    k.box(kKitW / 2 - 12, 4, kKitW / 2 + 12, 10, kArtDarkGrey);
    k.box(kKitW / 2 - 5, 22, kKitW / 2 + 5, 32, kArtYellow);
    return k.cel();
}

// The satchel standing at (x, y) as `character`, its light action as `glow`.
inline std::vector<fixgen::GroupResource> satchelArt(int16_t character, int16_t glow, int32_t x, int32_t y) {
    using namespace fixgen;
    const AseqEntry loop{0, 0, kAnimLoop, 0}, end{0, 0, kAnimEnd, 0};
    auto pic = [](int16_t cel) { return AseqEntry{0, 0, cel, 0}; };
    return {{"ASEQ", uint32_t(character), toolkitart::anim({kitCel(0)}, toolkitart::placed({pic(0), loop, end}, x, y), 4)},
            {"ASEQ", uint32_t(glow),
             toolkitart::anim({kitCel(1), kitCel(2)}, toolkitart::placed({pic(0), pic(1), end}, x, y), 4)}};
}

// A treasure's picture: tool `tool` on its card, glinting.
inline fixgen::Bytes treasureArt(int32_t tool) {
    using namespace fixgen;
    const AseqEntry loop{0, 0, kAnimLoop, 0}, end{0, 0, kAnimEnd, 0};
    auto pic = [](int16_t cel) { return AseqEntry{0, 0, cel, 0}; };
    return toolkitart::anim({toolkitart::toolCel(tool, 0), toolkitart::toolCel(tool, 1)},
                            toolkitart::placed({pic(0), pic(1), loop, end}, 0, 0), 3);
}

inline fixgen::Bytes meadowToolkitGroupFile() {
    using namespace fixgen;
    std::vector<GroupResource> group = satchelArt(kKitCharacter, kKitGlow, kKitX, kKitY);
    group.push_back({"ASEQ", uint32_t(kTreasureTool), treasureArt(kMeadowTool)});
    group.push_back({"WAVE", uint32_t(kThanksSound), toolkitart::chime(8000, 988.0)});
    group.push_back({"WAVE", uint32_t(kKeyPickupSound), toolkitart::chime(1500, 1320.0)});
    return groupImage({{"RGrp", uint32_t(kMeadowToolkitGroup), groupImage(group)}});
}

}  // namespace sampledisc
