// A TrueType font file under another family name: the tables of an sfnt
// file copied, its "name" table replaced by one naming the new family
// (Windows Unicode records for family, style, unique, full and PostScript
// name), checksums and the head's adjustment recomputed. The sample disc
// writes the faces its data asks for this way from installed font files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixgen {

using Bytes = std::vector<uint8_t>;

// `font` renamed to `family` (style "Regular"); empty when `font` is not a
// whole sfnt file (a table directory whose tables lie inside the file).
Bytes renamedFont(const Bytes& font, const std::string& family);

}  // namespace fixgen
