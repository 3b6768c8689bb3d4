// A TrueType font file under another family name: the tables of an sfnt
// file copied, its "name" table replaced by one naming the new family
// (Windows Unicode records for family, style, unique, full and PostScript
// name), checksums and the head's adjustment recomputed; optionally a
// condensed cut, every outline and width scaled along x. The sample disc
// writes the faces its data asks for this way from installed font files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixgen {

using Bytes = std::vector<uint8_t>;

// How the glyphs of `characters` (all when empty) are cut: outlines and
// widths `width` times as wide, then `spacing` font units more room on either
// side. A cut other than the font's own drops its hinting programs (the
// renderer then hints the outlines itself).
struct FontCut {
    double width = 1.0;
    int32_t spacing = 0;
    std::string characters;
};

// `font` renamed to `family` (style "Regular") in `cut` (TrueType outlines
// only); empty when `font` is not a whole sfnt file (a table directory whose
// tables lie inside the file) or, for another cut than the font's own, its
// glyphs cannot be read.
Bytes renamedFont(const Bytes& font, const std::string& family, const FontCut& cut = {});

}  // namespace fixgen
