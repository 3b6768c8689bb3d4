/*
 * Rebuilds a TrueType or OpenType font under a new family name and, when the cut asks for it, with
 * glyphs scaled along x and spaced apart. renamedFont splits the file into a map of tables by tag,
 * replaces the name table, lets narrowTables rewrite outlines and metrics, and then writes a new
 * directory with fresh checksums. The glyph helpers report malformed data by returning false,
 * which travels up and ends as an empty result. Checksums come last because they cover the
 * finished tables.
 */
#include "fixgen/ttf_writer.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace fixgen {

namespace {

// Reads without a bounds check; the caller must know that four bytes are there.
uint32_t be32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint16_t be16(const Bytes& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}
// Overwrites in place, where put32 appends.
void set32(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
}

// Adds up big-endian 32-bit words modulo 2^32, reading a short last word as if padded with zeros.
// The bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304, the same as for the padded
// table in the file.
uint32_t checksum(const Bytes& b, size_t from, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < length ? b[from + i + k] : 0);
        sum += word;
    }
    return sum;
}

Bytes nameTable(const std::string& family) {
    // Keeps printable ASCII without spaces and the listed delimiters: "My Font (A)" becomes
    // "MyFontA-Regular".
    const std::string postscript = [&] {
        std::string p;
        for (char c : family)
            if (c > ' ' && c < 127 && c != '(' && c != ')' && c != '/' && c != '%') p += c;
        return p + "-Regular";
    }();
    // The format wants the records sorted, so the name ids must stay in ascending order.
    const std::pair<uint16_t, std::string> names[] = {
        {1, family}, {2, "Regular"}, {3, family + " Regular"}, {4, family + " Regular"}, {6, postscript}};
    Bytes strings, table;
    put16(table, 0);
    put16(table, uint16_t(std::size(names)));
    // Where the strings begin: after the 6-byte header and five 12-byte records, at 66.
    put16(table, uint16_t(6 + 12 * std::size(names)));
    for (const auto& [id, text] : names) {
        put16(table, 3);       // Windows
        put16(table, 1);       // Unicode BMP
        put16(table, 0x409);   // English (United States)
        put16(table, id);
        put16(table, uint16_t(text.size() * 2));
        put16(table, uint16_t(strings.size()));
        // Each byte becomes one UTF-16 unit, which is why the length above is doubled.
        for (char c : text) put16(strings, uint8_t(c));
    }
    table.insert(table.end(), strings.begin(), strings.end());
    return table;
}

int16_t s16(const Bytes& b, size_t at) { return int16_t(be16(b, at)); }
void set16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

constexpr uint32_t tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint8_t(t[3]);
}

// One simple glyph (numberOfContours >= 0) with every x scaled and moved:
// the flags written out one per point, each x as its own delta, the y bytes
// as they were, no instructions; false when the data runs past its end.
bool narrowSimpleGlyph(const Bytes& g, double scale, int32_t spacing, Bytes& out) {
    const size_t contours = size_t(s16(g, 0));
    // Skips the 10-byte glyph header and the contour end points, reaching the instruction length.
    // The last end point, just before it, is the index of the last point, hence the + 1 below.
    // With two contours p is 14 and that index is at 12.
    size_t p = 10 + 2 * contours;
    if (p + 2 > g.size()) return false;
    const size_t points = contours == 0 ? 0 : size_t(be16(g, p - 2)) + 1;
    const size_t instructions = be16(g, p);
    p += 2 + instructions;
    if (p > g.size()) return false;
    std::vector<uint8_t> flags;
    while (flags.size() < points) {
        if (p >= g.size()) return false;
        const uint8_t f = g[p++];
        size_t times = 1;
        // A repeat flag is followed by a count of further points with the same flags; the loop
        // below stops at the point total if the count goes beyond it.
        if (f & 0x08) {
            if (p >= g.size()) return false;
            times += g[p++];
        }
        for (size_t k = 0; k < times && flags.size() < points; ++k) flags.push_back(f);
    }
    std::vector<int32_t> xs;
    int32_t x = 0;
    for (uint8_t f : flags) {
        // With 0x02 the delta is one byte and 0x10 gives its sign. Without 0x02, a set 0x10 means
        // the same x as before and a clear one a signed 16-bit delta.
        if (f & 0x02) {
            if (p >= g.size()) return false;
            x += (f & 0x10) ? g[p] : -int32_t(g[p]);
            ++p;
        } else if (!(f & 0x10)) {
            if (p + 2 > g.size()) return false;
            x += s16(g, p);
            p += 2;
        }
        // Scaling the absolute position keeps rounding errors from adding up. Two deltas of 3 at
        // scale 0.5 give x 2 and 3; rounding each delta on its own would end at 4.
        xs.push_back(int32_t(std::lround(x * scale)) + spacing);
    }
    out.assign(g.begin(), g.begin() + std::ptrdiff_t(10 + 2 * contours));
    put16(out, 0);
    // All flags come before the x bytes in the glyph, so these are gathered apart while the flags
    // go straight to the output.
    Bytes xBytes;
    int32_t previous = 0, xMin = 0, xMax = 0;
    for (size_t i = 0; i < points; ++i) {
        // Drops the x and repeat bits, which are chosen anew, and keeps the on-curve and y bits
        // that describe the y bytes copied below.
        uint8_t f = uint8_t(flags[i] & ~(0x02 | 0x08 | 0x10));
        const int32_t d = xs[i] - previous;
        previous = xs[i];
        if (d == 0) {
            f |= 0x10;
        } else if (d > -256 && d < 256) {
            // The short form holds the size in a byte and the sign in 0x10: a delta of -5 is flag
            // 0x02 and byte 5. A delta of 300 takes the branch below, with no flag bit and the
            // bytes 01 2C.
            f |= d > 0 ? 0x12 : 0x02;
            xBytes.push_back(uint8_t(d > 0 ? d : -d));
        } else {
            put16(xBytes, uint16_t(int16_t(d)));
        }
        out.push_back(f);
        xMin = i == 0 ? xs[i] : std::min(xMin, xs[i]);
        xMax = i == 0 ? xs[i] : std::max(xMax, xs[i]);
    }
    out.insert(out.end(), xBytes.begin(), xBytes.end());
    // After the x loop p stands on the first y byte, so this copies the y data and whatever
    // padding follows.
    out.insert(out.end(), g.begin() + std::ptrdiff_t(p), g.end());
    if (points > 0) {
        set16(out, 2, uint16_t(int16_t(xMin)));
        set16(out, 6, uint16_t(int16_t(xMax)));
    }
    return true;
}

// A composite glyph with its bounds and its components' x offsets scaled
// in place, its instructions cut off; false when a component runs past the
// glyph's end.
bool narrowCompositeGlyph(Bytes& g, double scale, int32_t spacing) {
    auto scaled = [&](size_t at, int32_t plus) {
        set16(g, at, uint16_t(int16_t(std::lround(s16(g, at) * scale) + plus)));
    };
    scaled(2, spacing);
    scaled(6, spacing);
    for (size_t p = 10, last = 10;;) {
        if (p + 4 > g.size()) return false;
        const uint16_t f = be16(g, p);
        // Remembers the flag word of the latest component, since the last one is changed once the
        // loop finds the end.
        last = p;
        p += 4;
        const size_t args = (f & 0x0001) ? 4 : 2;
        if (p + args > g.size()) return false;
        // The arguments are offsets only if 0x0002 is set; otherwise they are point numbers and
        // must stay as they are. No spacing is added, because a component chosen by the cut
        // already carries it in its own outline.
        if (f & 0x0002) {
            if (f & 0x0001) scaled(p, 0);
            else g[p] = uint8_t(int8_t(std::lround(int8_t(g[p]) * scale)));
        }
        // Steps over the arguments and the optional transform: one scale, separate x and y scales,
        // or a 2x2 matrix.
        p += args + ((f & 0x0008) ? 2 : (f & 0x0040) ? 4 : (f & 0x0080) ? 8 : 0);
        if (!(f & 0x0020)) {
            if (p > g.size()) return false;
            // The instructions are about to be cut off, so the flag announcing them must go too.
            set16(g, last, uint16_t(be16(g, last) & ~0x0100u));
            g.resize(p);
            return true;
        }
    }
}

// The glyph ids of `characters` in the font's Unicode map (format 4); none
// when the map cannot be read.
std::vector<bool> glyphsOf(const Bytes& cmap, const std::string& characters, size_t glyphs) {
    std::vector<bool> chosen(glyphs, false);
    if (cmap.size() < 4) return chosen;
    size_t sub = 0;
    // Looks for the Windows Unicode BMP entry; if there are several, the last one counts.
    for (size_t i = 0, n = be16(cmap, 2); i < n && 12 + 8 * i <= cmap.size(); ++i)
        if (be16(cmap, 4 + 8 * i) == 3 && be16(cmap, 6 + 8 * i) == 1) sub = be32(cmap, 8 + 8 * i);
    if (sub == 0 || sub + 14 > cmap.size() || be16(cmap, sub) != 4) return chosen;
    const size_t segments = be16(cmap, sub + 6) / 2;
    // The extra 2 skips the reserved word between the end codes and the start codes.
    const size_t ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                 ranges = deltas + 2 * segments;
    if (ranges + 2 * segments > cmap.size()) return chosen;
    for (unsigned char c : characters)
        for (size_t k = 0; k < segments; ++k) {
            if (c < be16(cmap, starts + 2 * k) || c > be16(cmap, ends + 2 * k)) continue;
            const size_t range = be16(cmap, ranges + 2 * k);
            size_t glyph = c;
            if (range != 0) {
                // A nonzero range is a byte distance counted from its own place in the ranges
                // array. For segment 0 starting at 0x41 with range 8, character 0x43 is read at
                // ranges + 12.
                const size_t at = ranges + 2 * k + range + 2 * (c - be16(cmap, starts + 2 * k));
                glyph = at + 2 <= cmap.size() ? be16(cmap, at) : 0;
                // Glyph 0 means the character is missing, and the delta must not be added to it.
                if (glyph == 0) break;
            }
            // The sum wraps at 16 bits, so a delta of 0xFFE0 acts as -32 and takes 65 to glyph 33.
            glyph = (glyph + be16(cmap, deltas + 2 * k)) & 0xFFFF;
            if (glyph < glyphs) chosen[glyph] = true;
            break;
        }
    return chosen;
}

// The glyphs of a TrueType font's tables in `cut`: outlines scaled along x
// and moved `spacing` units right, each advance 2 * `spacing` wider; the
// glyphs written anew with long offsets, the bounds and widths of the
// metric tables counted again. The tables of precomputed widths and kerning
// and the hinting programs are left out: they were made for the old widths
// (the renderer hints the new outlines itself).
bool narrowTables(std::map<uint32_t, Bytes>& tables, const FontCut& cut) {
    // Gives null for a table that is absent or too short. The pointers stay valid through the
    // function, because erasing other entries of a std::map does not move these.
    auto need = [&](uint32_t t, size_t size) {
        const auto it = tables.find(t);
        return it != tables.end() && it->second.size() >= size ? &it->second : nullptr;
    };
    Bytes* head = need(tag("head"), 54);
    Bytes* maxp = need(tag("maxp"), 6);
    Bytes* hhea = need(tag("hhea"), 36);
    Bytes* glyf = need(tag("glyf"), 0);
    Bytes* loca = need(tag("loca"), 0);
    Bytes* hmtx = need(tag("hmtx"), 0);
    if (!head || !maxp || !hhea || !glyf || !loca || !hmtx) return false;
    const size_t glyphs = be16(*maxp, 4), metrics = be16(*hhea, 34);
    const bool longOffsets = s16(*head, 50) == 1;
    // The offset table needs one entry more than there are glyphs. Only the first `metrics` glyphs
    // have an advance of their own; the rest store just a left bearing and share the last advance.
    if (loca->size() < (glyphs + 1) * (longOffsets ? 4 : 2) || metrics == 0 || metrics > glyphs ||
        hmtx->size() < metrics * 4 + (glyphs - metrics) * 2)
        return false;
    const Bytes* cmap = need(tag("cmap"), 0);
    // Without a character list every glyph is cut; with a list but no character map, none is.
    const std::vector<bool> chosen = cut.characters.empty() || !cmap
                                         ? std::vector<bool>(glyphs, cut.characters.empty())
                                         : glyphsOf(*cmap, cut.characters, glyphs);
    // Short offsets are stored halved.
    auto offset = [&](size_t i) {
        return longOffsets ? size_t(be32(*loca, 4 * i)) : size_t(be16(*loca, 2 * i)) * 2;
    };
    // Built apart, because the old tables are still read until the loop ends.
    Bytes newGlyf, newLoca, newHmtx;
    int32_t xMin = 0, xMax = 0, minLsb = 0, minRsb = 0, extent = 0, widest = 0;
    int64_t widths = 0, counted = 0;
    bool any = false;
    for (size_t i = 0; i < glyphs; ++i) {
        // Glyphs outside the choice pass through the same rewriting with neutral values, so they
        // lose their instructions as well.
        const double scale = chosen[i] ? cut.width : 1.0;
        const int32_t spacing = chosen[i] ? cut.spacing : 0;
        const size_t m = std::min(i, metrics - 1);
        // An advance of 1000 at scale 0.8 with spacing 10 becomes 820: the outline moves 10 to the
        // right and 10 is left after it.
        const int32_t advance = int32_t(std::lround(be16(*hmtx, 4 * m) * scale)) + 2 * spacing;
        const size_t lsbAt = i < metrics ? 4 * i + 2 : 4 * metrics + 2 * (i - metrics);
        int32_t lsb = int32_t(std::lround(s16(*hmtx, lsbAt) * scale)) + spacing;
        put32(newLoca, uint32_t(newGlyf.size()));
        const size_t from = offset(i), to = offset(i + 1);
        // Offsets must not descend or leave the table, and a glyph with data needs its full
        // 10-byte header, which the helpers read unchecked.
        if (from > to || to > glyf->size() || (to > from && to - from < 10)) return false;
        if (to > from) {
            Bytes g(glyf->begin() + std::ptrdiff_t(from), glyf->begin() + std::ptrdiff_t(to)), out;
            if (s16(g, 0) >= 0) {
                if (!narrowSimpleGlyph(g, scale, spacing, out)) return false;
            } else {
                if (!narrowCompositeGlyph(g, scale, spacing)) return false;
                out = std::move(g);
            }
            const int32_t left = s16(out, 2), right = s16(out, 6);
            // The bearing follows the new left bound; the scaled value above remains for glyphs
            // without an outline.
            lsb = left;
            xMin = any ? std::min(xMin, left) : left;
            xMax = any ? std::max(xMax, right) : right;
            minLsb = any ? std::min(minLsb, left) : left;
            minRsb = any ? std::min(minRsb, advance - right) : advance - right;
            extent = any ? std::max(extent, right) : right;
            any = true;
            newGlyf.insert(newGlyf.end(), out.begin(), out.end());
            newGlyf.resize((newGlyf.size() + 3) & ~size_t(3), 0);
        }
        if (i < metrics) put16(newHmtx, uint16_t(advance));
        put16(newHmtx, uint16_t(int16_t(lsb)));
        if (i < metrics) {
            widest = std::max(widest, advance);
            // Zero advances are left out of the average width written to OS/2.
            if (advance > 0) {
                widths += advance;
                ++counted;
            }
        }
    }
    // The closing entry gives the last glyph its end.
    put32(newLoca, uint32_t(newGlyf.size()));
    *glyf = std::move(newGlyf);
    *loca = std::move(newLoca);
    *hmtx = std::move(newHmtx);
    // The new offsets are 32-bit, so the format field must say so whatever it was before.
    set16(*head, 50, 1);
    set16(*head, 36, uint16_t(int16_t(xMin)));
    set16(*head, 40, uint16_t(int16_t(xMax)));
    set16(*hhea, 10, uint16_t(widest));
    set16(*hhea, 12, uint16_t(int16_t(minLsb)));
    set16(*hhea, 14, uint16_t(int16_t(minRsb)));
    set16(*hhea, 16, uint16_t(int16_t(extent)));
    if (Bytes* os2 = need(tag("OS/2"), 4); os2 && counted > 0) set16(*os2, 2, uint16_t(widths / counted));
    for (uint32_t dropped :
         {tag("hdmx"), tag("kern"), tag("LTSH"), tag("GPOS"), tag("fpgm"), tag("prep"), tag("cvt ")})
        tables.erase(dropped);
    // The largest glyph program is now empty. The field exists only in the longer form of the
    // table, hence the size check.
    if (maxp->size() >= 28) set16(*maxp, 26, 0);
    return true;
}

}  // namespace

Bytes renamedFont(const Bytes& font, const std::string& family, const FontCut& cut) {
    if (font.size() < 12) return {};
    const uint32_t version = be32(font, 0);
    // Version 1.0, 'true' and 'OTTO' are accepted; a font collection is not.
    if (version != 0x00010000 && version != 0x74727565 && version != 0x4F54544F) return {};
    const uint16_t count = be16(font, 4);
    if (count == 0 || 12 + size_t(count) * 16 > font.size()) return {};
    std::map<uint32_t, Bytes> tables;  // by tag, so the directory stays sorted
    for (uint16_t i = 0; i < count; ++i) {
        const size_t entry = 12 + size_t(i) * 16;
        // 64-bit values keep the sum of two large 32-bit fields from wrapping past the check
        // below.
        const uint64_t offset = be32(font, entry + 8), length = be32(font, entry + 12);
        if (offset + length > font.size()) return {};
        tables[be32(font, entry)] = Bytes(font.begin() + std::ptrdiff_t(offset),
                                          font.begin() + std::ptrdiff_t(offset + length));
    }
    constexpr uint32_t kName = 0x6E616D65, kHead = 0x68656164;
    tables[kName] = nameTable(family);
    // With a neutral cut the outlines and hinting stay untouched. A font without a glyf table can
    // be renamed but not narrowed.
    if ((cut.width != 1.0 || cut.spacing != 0) && !narrowTables(tables, cut)) return {};
    const auto head = tables.find(kHead);
    if (head == tables.end() || head->second.size() < 12) return {};
    // This field takes part in the table's checksum and the whole file's, and both must be counted
    // with it at zero.
    set32(head->second, 8, 0);

    const uint16_t n = uint16_t(tables.size());
    uint16_t power = 1, log2 = 0;
    // The largest power of two not above n, for the directory's binary search fields. Twelve
    // tables give power 8 and log2 3, so the fields are 128, 3 and 64.
    while (power * 2 <= n) {
        power = uint16_t(power * 2);
        ++log2;
    }
    Bytes out;
    put32(out, version);
    put16(out, n);
    put16(out, uint16_t(power * 16));
    put16(out, log2);
    put16(out, uint16_t(n * 16 - power * 16));
    size_t offset = 12 + size_t(n) * 16;
    // The offsets here are predictions: the loop that writes the data must keep the same table
    // order and the same padding to four bytes.
    for (const auto& [tag, data] : tables) {
        put32(out, tag);
        put32(out, checksum(data, 0, data.size()));
        put32(out, uint32_t(offset));
        put32(out, uint32_t(data.size()));
        offset += (data.size() + 3) & ~size_t(3);
    }
    size_t headAt = 0;
    for (const auto& [tag, data] : tables) {
        if (tag == kHead) headAt = out.size();
        out.insert(out.end(), data.begin(), data.end());
        out.resize((out.size() + 3) & ~size_t(3), 0);
    }
    // Makes the 32-bit sum of the finished file come out as 0xB1B0AFBA, as the format requires; it
    // must therefore be the last change to the bytes.
    set32(out, headAt + 8, 0xB1B0AFBAu - checksum(out, 0, out.size()));
    return out;
}

}  // namespace fixgen
