// One puzzle of the word-bridge game, read from an "M3DS" text: every tile
// (all made at once, hidden), the match categories that say which words may
// touch, and the speech number of each word. A tile is in play exactly while
// it is visible.
//
// Lines are dispatched by their first word, in any case: "horizontal",
// "vertical", "matches", "speech"/"speeches" open a section; "start" and
// "finish" give the two words of the fixed end tiles (ids -1, -2) in any
// section; other lines are data of the current section (ignored before the
// first): two words of a tile (ids 0, 1, ... across both tile sections), the
// words of one category, or a word and its speech number. Every stored word
// loses one leading '-'. The text ends at the first empty line word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TVR3Tile;

// Letters A to Z lower-cased, nothing else changed.
std::string tvr3Lower(const char* word);

struct TVR3MatchWord {
    std::string word;  // without one leading '-', lower-cased
};

struct TVR3MatchCategory {
    std::vector<TVR3MatchWord> words;
    // Whether the category holds the word lower-cased (no hyphen dropped).
    bool hasWord(const char* word) const;
};

struct TVR3SpeechAssoc {
    std::string word;
    int32_t speechId = 0;
};

class TVR3DataSet {
public:
    static constexpr size_t kWordSize = 64;  // a word holds at most 63 characters
    static constexpr int32_t kStartId = -1;
    static constexpr int32_t kFinishId = -2;

    static int32_t resourceNumber(int32_t areaNumber, int32_t level, int32_t visit) {
        return areaNumber * 100 + level * 10 + visit;
    }

    // Reads ("M3DS", areaNumber x 100 + level x 10 + visit). A missing
    // resource gives an empty data set and one script error.
    TVR3DataSet(int32_t areaNumber, int32_t level, int32_t visitNumber, int32_t tileZ);
    // Reads the given text instead.
    TVR3DataSet(int32_t areaNumber, const char* text, size_t length, int32_t tileZ);
    ~TVR3DataSet();
    TVR3DataSet(const TVR3DataSet&) = delete;
    TVR3DataSet& operator=(const TVR3DataSet&) = delete;

    // The first tile with that id; null when none.
    TVR3Tile* tileById(int32_t id) const;
    // A random tile not in play (rand() % hidden count); null when all are.
    TVR3Tile* pickRandomHiddenTile() const;
    bool wordsMatch(const char* a, const char* b) const;
    // The first association's speech id for the word lower-cased; 0: none.
    int32_t speechFor(const char* word) const;
    // The word of the half of the visible tile under the point; "" for none.
    std::string wordAtPoint(int32_t x, int32_t y) const;

    int32_t areaNumber = 1;
    int32_t tileZ = 4;
    std::vector<TVR3Tile*> tiles;  // owned, in text order
    std::vector<TVR3MatchCategory> matches;
    std::vector<TVR3SpeechAssoc> speeches;

private:
    void parse(const char* text, size_t length, int32_t number);
};
