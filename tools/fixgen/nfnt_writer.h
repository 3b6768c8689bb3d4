// Writer of "NFNT" bitmap-font records for test fixtures.
//
// Glyphs are drawn as text rows ('#' ink, anything else blank); all rows of
// a glyph have the glyph's image width. The strike holds the glyphs side by
// side in character order; the tables are indexed by the character code
// itself, so firstChar is normally 0.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fixgen {

struct NfntGlyph {
    int8_t offset = 0;     // pen offset byte (kernMax is added when drawing)
    uint8_t advance = 0;   // advance width byte
    std::vector<std::string> rows;  // ascent + descent rows, or empty for no ink
};

struct NfntFont {
    uint16_t firstChar = 0;
    uint16_t lastChar = 127;
    int16_t kernMax = 0;
    int16_t ascent = 6;
    int16_t descent = 2;
    int16_t leading = 1;
    bool bigEndian = true;            // as stored by its original platform
    std::map<int, NfntGlyph> glyphs;  // characters without an entry are missing
};

// The record bytes.
std::vector<uint8_t> writeNfnt(const NfntFont& font);

// One character (0) with an advance and no ink: a strike of no row words,
// a 38-byte record.
NfntFont blankNfntFont();

// Offsets of parts of a written record, for tests that corrupt them.
struct NfntLayout {
    size_t strikeOffset = 26;
    size_t locationOffset = 0;
    size_t offsetWidthOffset = 0;
    size_t size = 0;
    uint16_t rowWords = 0;
};
NfntLayout nfntLayout(const NfntFont& font);

// Writes a 16-bit header field (offset 0..24) in the record's byte order.
void patchNfnt16(std::vector<uint8_t>& record, size_t offset, uint16_t value, bool bigEndian);

}  // namespace fixgen
