// The TrueType faces that the disc's data and the game ask for by file and
// face name, written into the install folder's fonts (E:\fonts) from the
// fonts of Debian's "fonts-liberation" package, renamed to the face asked
// for (fixgen/ttf_writer.h):
//   Dado____.ttf   "Dado", the progress report's texts: Liberation Sans
//   CaslTMS_.ttf   "CaslonTwoMediumSSK", the number tables and the stone
//                  guy's equation: Liberation Sans Narrow with its figures
//                  condensed (kCondensedFigures), so that three digits at
//                  the table's size 14 stand apart inside a cell of 20
//                  pixels; the signs keep their width
//   Oldsss__.ttf   "OldStyleSeven", the beetle areas' message: Liberation
//                  Serif
// The other faces the disc names ("Arial") are the machine's own.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixgen/ttf_writer.h"

namespace sampledisc {

struct DiscFont {
    const char* file;    // in the fonts folder
    const char* face;    // the family name written into it
    const char* source;  // below kDebianFonts
    fixgen::FontCut cut;  // of the source's glyphs
};
inline const fixgen::FontCut kCondensedFigures{0.8, 40, "0123456789"};
inline constexpr const char* kDebianFonts = "/usr/share/fonts/truetype/liberation/";
inline const DiscFont kDiscFonts[] = {
    {"Dado____.ttf", "Dado", "LiberationSans-Regular.ttf", {}},
    {"CaslTMS_.ttf", "CaslonTwoMediumSSK", "LiberationSansNarrow-Regular.ttf", kCondensedFigures},
    {"Oldsss__.ttf", "OldStyleSeven", "LiberationSerif-Regular.ttf", {}},
};

// The font file of `font` for the disc; empty with a message in *error when
// the installed source cannot be read.
inline std::vector<uint8_t> discFontFile(const DiscFont& font, std::string* error) {
    const std::string path = std::string(kDebianFonts) + font.source;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<uint8_t> renamed = fixgen::renamedFont(bytes, font.face, font.cut);
    if (renamed.empty() && error) *error = "cannot read the font " + path + " (Debian package fonts-liberation)";
    return renamed;
}

}  // namespace sampledisc
