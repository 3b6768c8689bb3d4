// Writer of NFNT bitmap-font records.
#include "fixgen/nfnt_writer.h"

#include <algorithm>

namespace fixgen {

namespace {

// The first row sets the width. A glyph without rows takes no columns in the strike but still has
// its advance.
int glyphWidth(const NfntGlyph& g) { return g.rows.empty() ? 0 : int(g.rows[0].size()); }

void put16(std::vector<uint8_t>& out, size_t at, uint16_t v, bool be) {
    if (be) {
        out[at] = uint8_t(v >> 8);
        out[at + 1] = uint8_t(v);
    } else {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    }
}

}  // namespace

// Computes the offsets from the font alone, and writeNfnt places its parts by the same result, so
// a caller can find a field in a record without parsing it.
NfntLayout nfntLayout(const NfntFont& font) {
    NfntLayout l;
    // One entry per character plus two more: characters 0 to 127 give 130. Glyph keys are looked
    // up as positions from 0 in this table.
    const size_t n = size_t(font.lastChar - font.firstChar + 3);
    int total = 0;
    for (size_t c = 0; c < n; ++c) {
        auto it = font.glyphs.find(int(c));
        if (it != font.glyphs.end()) total += glyphWidth(it->second);
    }
    // Strike rows are whole 16-bit words: 130 columns need 9 words, or 18 bytes.
    l.rowWords = uint16_t((total + 15) / 16);
    const size_t rows = size_t(font.ascent + font.descent);
    l.strikeOffset = 26;
    l.locationOffset = 26 + size_t(l.rowWords) * 2 * rows;
    l.offsetWidthOffset = l.locationOffset + 2 * n;
    l.size = l.offsetWidthOffset + 2 * n;
    return l;
}

void patchNfnt16(std::vector<uint8_t>& record, size_t offset, uint16_t value, bool bigEndian) {
    // A patch that would pass the end of the record is ignored, and the record never grows.
    if (offset + 2 <= record.size()) put16(record, offset, value, bigEndian);
}

std::vector<uint8_t> writeNfnt(const NfntFont& font) {
    const NfntLayout l = nfntLayout(font);
    const bool be = font.bigEndian;
    const size_t n = size_t(font.lastChar - font.firstChar + 3);
    const int rows = font.ascent + font.descent;
    std::vector<uint8_t> out(l.size, 0);
    // Counted in words from this field's own position, byte 16 of the header: a table at byte 116
    // is stored as 50.
    const int owTLoc = int(l.offsetWidthOffset - 16) / 2;
    int widMax = 0;
    for (auto& [c, g] : font.glyphs) widMax = std::max<int>(widMax, g.advance);
    // Thirteen words fill the 26 bytes before the strike. The descent is stored negated in one of
    // them, so 2 becomes 0xFFFE.
    const uint16_t header[13] = {0x9000,
                                 font.firstChar,
                                 font.lastChar,
                                 uint16_t(widMax),
                                 uint16_t(font.kernMax),
                                 uint16_t(-font.descent),
                                 uint16_t(widMax),
                                 uint16_t(rows),
                                 uint16_t(owTLoc),
                                 uint16_t(font.ascent),
                                 uint16_t(font.descent),
                                 uint16_t(font.leading),
                                 l.rowWords};
    for (int i = 0; i < 13; ++i) put16(out, size_t(2 * i), header[i], be);
    const size_t rowBytes = size_t(l.rowWords) * 2;
    int column = 0;
    for (size_t c = 0; c < n; ++c) {
        // Written for absent glyphs as well: the next entry then repeats the same column, which
        // gives them a width of zero.
        put16(out, l.locationOffset + 2 * c, uint16_t(column), be);
        auto it = font.glyphs.find(int(c));
        if (it == font.glyphs.end()) {
            // Both bytes 0xFF mark an absent glyph. The pair is written bytewise, offset first and
            // advance second, whatever the byte order.
            out[l.offsetWidthOffset + 2 * c] = 0xFF;
            out[l.offsetWidthOffset + 2 * c + 1] = 0xFF;
            continue;
        }
        const NfntGlyph& g = it->second;
        out[l.offsetWidthOffset + 2 * c] = uint8_t(g.offset);
        out[l.offsetWidthOffset + 2 * c + 1] = g.advance;
        const int w = glyphWidth(g);
        // Rows beyond ascent + descent are dropped, and short or absent ones leave their pixels
        // clear.
        for (int y = 0; y < rows && y < int(g.rows.size()); ++y)
            for (int x = 0; x < w && x < int(g.rows[size_t(y)].size()); ++x)
                if (g.rows[size_t(y)][size_t(x)] == '#') {
                    const int bx = column + x;
                    // The leftmost pixel is the high bit: column 10 sets 0x20 in byte 1 of the
                    // row.
                    out[l.strikeOffset + size_t(y) * rowBytes + size_t(bx / 8)] |= uint8_t(0x80 >> (bx % 8));
                }
        column += w;
    }
    return out;
}

// Its only glyph has no rows, so the strike is empty and the location table follows the header
// directly.
NfntFont blankNfntFont() {
    NfntFont f;
    f.lastChar = 0;
    f.glyphs[0] = {0, 3, {}};
    return f;
}

}  // namespace fixgen
