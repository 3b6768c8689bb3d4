// Word-bridge fixtures: "M3DS" data-set texts from a description, and a
// bitmap face of fixed metrics for pictures of word tiles checked to the
// pixel (every letter and digit a solid 4 x 6 box, '-' a 4 x 1 bar on the
// box's fourth row, each 5 pixels on; ascent 6, descent 2).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fixgen/ne_writer.h"
#include "fixgen/nfnt_writer.h"

namespace fixgen {

struct M3dsTile {
    std::string word1, word2;
};

struct M3dsSpeech {
    std::string word;
    int32_t id = 0;
};

struct M3dsSet {
    M3dsTile start, finish;
    std::vector<M3dsTile> horizontal, vertical;
    std::vector<std::vector<std::string>> matches;
    std::vector<M3dsSpeech> speeches;
};

// The text: start and finish lines, then the sections in the order
// horizontal, vertical, matches, speech (CR LF line ends). Tile ids are
// 0, 1, ... over the horizontal tiles, then the vertical ones.
inline std::string m3dsText(const M3dsSet& set) {
    std::string t = "; word-bridge data set\r\n";
    auto words = [&](const std::vector<std::string>& ws) {
        for (size_t i = 0; i < ws.size(); ++i) t += (i ? " " : "") + ws[i];
        t += "\r\n";
    };
    words({"start", set.start.word1, set.start.word2});
    words({"finish", set.finish.word1, set.finish.word2});
    t += "horizontal\r\n";
    for (const M3dsTile& h : set.horizontal) words({h.word1, h.word2});
    t += "vertical\r\n";
    for (const M3dsTile& v : set.vertical) words({v.word1, v.word2});
    t += "matches\r\n";
    for (const auto& m : set.matches) words(m);
    t += "speech\r\n";
    for (const M3dsSpeech& s : set.speeches) words({s.word, std::to_string(s.id)});
    return t;
}

constexpr int kTileFaceAdvance = 5;
constexpr int kTileFaceAscent = 6;
constexpr uint16_t kTileFaceId = 310;

inline NfntFont tileTestFace() {
    NfntFont font;
    font.lastChar = 127;
    font.ascent = kTileFaceAscent;
    font.descent = 2;
    font.leading = 1;
    NfntGlyph box;
    box.advance = kTileFaceAdvance;
    for (int r = 0; r < 8; ++r) box.rows.push_back(r < 6 ? "####" : "....");
    for (int c = '0'; c <= '9'; ++c) font.glyphs[c] = box;
    for (int c = 'A'; c <= 'Z'; ++c) font.glyphs[c] = box;
    for (int c = 'a'; c <= 'z'; ++c) font.glyphs[c] = box;
    NfntGlyph bar;
    bar.advance = kTileFaceAdvance;
    for (int r = 0; r < 8; ++r) bar.rows.push_back(r == 3 ? "####" : "....");
    font.glyphs['-'] = bar;
    NfntGlyph blank;
    blank.advance = kTileFaceAdvance;
    font.glyphs[' '] = blank;
    return font;
}

// A font library ("font.dll") holding the face as bitmap font 310.
inline Bytes tileFaceLibrary() {
    NeLibrary library;
    library.add("NFNT", kTileFaceId, writeNfnt(tileTestFace()));
    return neLibrary(library);
}

}  // namespace fixgen
