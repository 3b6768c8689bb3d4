/*
 * Encodes frames of palette indices as a Smacker movie in two passes. The first turns every frame
 * into a list of symbols, each naming a tree and a value, and collects the values each tree needs.
 * The trees are then built from those sets, and the second pass writes each frame's symbols
 * through the resulting codes. The passes cannot be merged, since a code is unknown until all
 * values of its tree are. Header, frame sizes, frame flags, trees and frame chunks are joined
 * last.
 */
#include "fixgen/smk_writer.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace fixgen {

namespace {

// These numbers index the value sets and code tables in smackerMovie and set the order in which
// the trees are written.
enum Tree { kMmap = 0, kMclr = 1, kFull = 2, kType = 3 };
enum Block : uint16_t { kMono = 0, kFullBlock = 1, kSkip = 2, kFill = 3 };

// Run lengths a block-type code can carry, by its 6-bit index.
uint32_t runLength(int index) { return index < 59 ? uint32_t(index + 1) : 128u << (index - 59); }

// Greedy choice of the longest run that fits in n, which must be at least 1. Lengths are 1 to 59,
// then 128, 256 and so on up to 2048, so 100 blocks become a run of 59 and one of 41.
int largestRun(uint32_t n) {
    int best = 0;
    for (int i = 0; i < 64; ++i)
        if (runLength(i) <= n) best = i;
    return best;
}

// Bits packed from the lowest bit of each byte up.
struct BitWriter {
    Bytes bytes;
    uint32_t cur = 0;
    int n = 0;
    void bit(uint32_t b) {
        cur |= (b & 1u) << n;
        if (++n == 8) flushByte();
    }
    void value(uint32_t v, int bits) {
        for (int i = 0; i < bits; ++i) bit(v >> i);
    }
    void code(const std::vector<uint8_t>& path) {
        for (uint8_t b : path) bit(b);
    }
    void flushByte() {
        bytes.push_back(uint8_t(cur));
        cur = 0;
        n = 0;
    }
    // The unused high bits of a last partial byte stay zero.
    Bytes finish() {
        if (n) flushByte();
        return bytes;
    }
};

using Codes = std::map<uint32_t, std::vector<uint8_t>>;  // value -> branch bits in read order

// A balanced tree over symbols[lo, hi): codes by path; `leaf` writes a leaf.
template <class LeafFn>
void balancedTree(BitWriter& w, const std::vector<uint32_t>& symbols, size_t lo, size_t hi,
                  std::vector<uint8_t>& path, Codes& codes, LeafFn leaf) {
    // The range must not be empty, or the recursion would not end. A leaf is a 0 bit and its
    // value, a node a 1 bit followed by both halves. Three symbols get the codes 0, 10 and 11; a
    // lone symbol gets an empty code and takes no bits in the frames.
    if (hi - lo == 1) {
        w.bit(0);
        leaf(symbols[lo]);
        codes[symbols[lo]] = path;
        return;
    }
    w.bit(1);
    const size_t mid = lo + (hi - lo) / 2;
    path.push_back(0);
    balancedTree(w, symbols, lo, mid, path, codes, leaf);
    path.back() = 1;
    balancedTree(w, symbols, mid, hi, path, codes, leaf);
    path.pop_back();
}

Codes byteTree(BitWriter& w, const std::set<uint32_t>& set) {
    std::vector<uint32_t> symbols(set.begin(), set.end());
    Codes codes;
    std::vector<uint8_t> path;
    w.bit(1);
    balancedTree(w, symbols, 0, symbols.size(), path, codes, [&](uint32_t v) { w.value(v, 8); });
    w.bit(0);
    return codes;
}

// One big tree (16-bit values) into the header; its codes by value.
Codes bigTree(BitWriter& w, const std::set<uint32_t>& values) {
    Codes codes;
    // A tree without values is a single 0 bit; no frame then holds a symbol for it.
    if (values.empty()) {
        w.bit(0);
        return codes;
    }
    w.bit(1);
    std::set<uint32_t> low, high;
    for (uint32_t v : values) {
        low.insert(v & 0xFF);
        high.insert(v >> 8);
    }
    const Codes lowCodes = byteTree(w, low);
    const Codes highCodes = byteTree(w, high);
    // Three escape values that no leaf uses.
    int found = 0;
    // A decoder takes a leaf with an escape value as a reference to a recently used value, so an
    // escape must not equal a real one. With the values 0, 1 and 4 in use, the escapes are 2, 3
    // and 5.
    for (uint32_t e = 0; e < 0x10000 && found < 3; ++e)
        if (!values.count(e)) {
            w.value(e, 16);
            ++found;
        }
    if (found < 3) throw std::runtime_error("smk writer: no free escape values");
    std::vector<uint32_t> symbols(values.begin(), values.end());
    std::vector<uint8_t> path;
    // Each 16-bit leaf is spelled with the two byte trees just written, low byte first.
    balancedTree(w, symbols, 0, symbols.size(), path, codes, [&](uint32_t v) {
        w.code(lowCodes.at(v & 0xFF));
        w.code(highCodes.at(v >> 8));
    });
    w.bit(0);
    return codes;
}

struct Sym {
    int tree;
    uint32_t value;
};

// The symbols of one frame's blocks, in stream order.
std::vector<Sym> frameSymbols(const SmkOptions& o, const Bytes& px, const Bytes* prev) {
    const uint32_t bw = o.width / 4, bh = o.height / 4;
    struct Kind {
        uint16_t type;
        uint8_t colour;
        std::vector<Sym> data;
    };
    std::vector<Kind> kinds;
    kinds.reserve(size_t(bw) * bh);
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            uint8_t p[16];
            // The first frame has no predecessor, so none of its blocks can be a skip.
            bool same = prev != nullptr;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    const size_t at = size_t(by * 4 + r) * o.width + bx * 4 + c;
                    p[r * 4 + c] = px[at];
                    if (same && (*prev)[at] != px[at]) same = false;
                }
            Kind k{};
            std::set<uint8_t> colours(p, p + 16);
            if (same) {
                k.type = kSkip;
            } else if (colours.size() == 1) {
                k.type = kFill;
                k.colour = p[0];
            } else if (colours.size() == 2) {
                k.type = kMono;
                const uint8_t lo = *colours.begin(), hi = *colours.rbegin();
                // Bit i is set where pixel i, counted row by row from the top left, has the higher
                // index. The colour pair keeps that index in its high byte: colours 5 and 9 give
                // 0x0905.
                uint32_t map = 0;
                for (int i = 0; i < 16; ++i)
                    if (p[i] == hi) map |= 1u << i;
                k.data = {{kMclr, uint32_t(lo) | uint32_t(hi) << 8}, {kMmap, map}};
            } else {
                k.type = kFullBlock;
                // Each row is sent as two pixel pairs, the right pair before the left.
                for (int r = 0; r < 4; ++r) {
                    k.data.push_back({kFull, uint32_t(p[r * 4 + 2]) | uint32_t(p[r * 4 + 3]) << 8});
                    k.data.push_back({kFull, uint32_t(p[r * 4 + 0]) | uint32_t(p[r * 4 + 1]) << 8});
                }
            }
            kinds.push_back(std::move(k));
        }
    std::vector<Sym> out;
    size_t i = 0;
    while (i < kinds.size()) {
        size_t j = i + 1;
        // Blocks join a run when their types match. Fills must also match in colour, because the
        // colour sits in the type symbol and holds for the whole run; the other types carry any
        // data per block.
        while (j < kinds.size() && kinds[j].type == kinds[i].type &&
               (kinds[i].type != kFill || kinds[j].colour == kinds[i].colour))
            ++j;
        uint32_t left = uint32_t(j - i);
        size_t at = i;
        while (left > 0) {
            const int run = largestRun(left);
            const uint32_t n = runLength(run);
            // Bits 0-1 hold the type, bits 2-7 the run index and the high byte the fill colour.
            // Five fill blocks of colour 9 have run index 4 and give 0x0913.
            out.push_back({kType, uint32_t(kinds[i].type) | uint32_t(run) << 2 |
                                      (kinds[i].type == kFill ? uint32_t(kinds[i].colour) << 8 : 0u)});
            for (uint32_t b = 0; b < n; ++b, ++at)
                for (const Sym& s : kinds[at].data) out.push_back(s);
            left -= n;
        }
        i = j;
    }
    return out;
}

void le32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

SmkPalette smkUniformPalette(uint8_t r, uint8_t g, uint8_t b) { return SmkPalette(256, {r, g, b}); }

Bytes smackerMovie(const SmkOptions& o, const std::vector<SmkFrame>& frames) {
    if (o.width == 0 || o.height == 0 || o.width % 4 || o.height % 4 || frames.empty())
        throw std::runtime_error("smk writer: sides must be multiples of 4, at least one frame");
    const size_t area = size_t(o.width) * o.height;
    std::vector<std::vector<Sym>> symbols;
    std::set<uint32_t> values[4];
    for (size_t k = 0; k < frames.size(); ++k) {
        if (frames[k].pixels.size() != area) throw std::runtime_error("smk writer: frame size");
        if (!frames[k].palette.empty() && frames[k].palette.size() != 256)
            throw std::runtime_error("smk writer: palettes have 256 entries");
        // The coding loses nothing, so the previous input frame is also the picture a decoder
        // holds when it meets a skip.
        symbols.push_back(frameSymbols(o, frames[k].pixels, k ? &frames[k - 1].pixels : nullptr));
        for (const Sym& s : symbols.back()) values[s.tree].insert(s.value);
    }

    BitWriter header;
    Codes codes[4];
    // The four trees share one bit stream with no byte alignment between them.
    for (int t = 0; t < 4; ++t) codes[t] = bigTree(header, values[t]);
    const Bytes trees = header.finish();

    std::vector<Bytes> chunks;
    uint32_t maxSound = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        const SmkFrame& f = frames[k];
        Bytes c;
        if (!f.palette.empty()) {
            // The first byte counts the record in units of four bytes, itself included: 769 bytes
            // are padded to 772, so it is 193. Masking each component to 6 bits keeps it from
            // reading as one of the format's copy codes, which use the top two bits.
            c.push_back(uint8_t((1 + 768 + 3) / 4));
            for (const auto& e : f.palette)
                for (uint8_t v : e) c.push_back(v & 0x3F);
            while (c.size() % 4) c.push_back(0);
        }
        if (o.soundRate && !f.sound.empty()) {
            // The stored length includes its own four bytes.
            le32(c, uint32_t(f.sound.size() + 4));
            c.insert(c.end(), f.sound.begin(), f.sound.end());
            maxSound = std::max(maxSound, uint32_t(f.sound.size()));
        }
        BitWriter v;
        for (const Sym& s : symbols[k]) v.code(codes[s.tree].at(s.value));
        const Bytes video = v.finish();
        c.insert(c.end(), video.begin(), video.end());
        // When every tree in use has a single value, all codes are empty and the symbols above
        // produce no bits.
        c.push_back(0);  // the picture part is never empty
        while (c.size() % 4) c.push_back(0);
        chunks.push_back(std::move(c));
    }

    Bytes out = {'S', 'M', 'K', '2'};
    le32(out, o.width);
    le32(out, o.height);
    le32(out, uint32_t(frames.size()));
    le32(out, o.frameMs);
    le32(out, 0);  // flags
    for (int t = 0; t < 7; ++t) le32(out, t == 0 && o.soundRate ? maxSound : 0);
    le32(out, uint32_t(trees.size()));
    const Tree order[4] = {kMmap, kMclr, kFull, kType};
    // The sizes of the decoded trees. A tree of n leaves has 2n - 1 nodes, so at four bytes a node
    // this leaves some room: 3 values give 40 bytes.
    for (Tree t : order) le32(out, uint32_t(4 * (2 * values[t].size() + 4)));
    // The rate is cut to 24 bits so that it cannot run into the flag bits above it.
    for (int t = 0; t < 7; ++t) le32(out, t == 0 && o.soundRate ? (o.soundRate & 0xFFFFFF) | 0x40000000u : 0);
    le32(out, 0);
    // Chunk sizes are multiples of four, which leaves the low two bits free; bit 0 marks the first
    // frame as a key frame.
    for (size_t k = 0; k < chunks.size(); ++k) le32(out, uint32_t(chunks[k].size()) | (k == 0 ? 1u : 0u));
    // These conditions must match those used to build the chunks, or a decoder would take palette
    // or sound bytes for picture data.
    for (size_t k = 0; k < frames.size(); ++k)
        out.push_back(uint8_t((frames[k].palette.empty() ? 0 : 1) |
                              (o.soundRate && !frames[k].sound.empty() ? 2 : 0)));
    out.insert(out.end(), trees.begin(), trees.end());
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

}  // namespace fixgen
