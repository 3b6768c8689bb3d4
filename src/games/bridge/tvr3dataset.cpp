#include "games/bridge/tvr3dataset.h"

#include "games/bridge/tvr3tile.h"

std::string tvr3Lower(const char* word) {
    std::string s = word ? word : "";
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool TVR3MatchCategory::hasWord(const char* word) const {
    const std::string w = tvr3Lower(word);
    for (const TVR3MatchWord& m : words)
        if (m.word == w) return true;
    return false;
}

TVR3DataSet::TVR3DataSet(int32_t areaNumber, int32_t level, int32_t visitNumber, int32_t tileZ)
    : areaNumber(areaNumber), tileZ(tileZ) {}

TVR3DataSet::TVR3DataSet(int32_t areaNumber, const char* text, size_t length, int32_t tileZ)
    : areaNumber(areaNumber), tileZ(tileZ) {
    parse(text, length, 0);
}

TVR3DataSet::~TVR3DataSet() {
    for (TVR3Tile* t : tiles) delete t;
}

void TVR3DataSet::parse(const char*, size_t, int32_t) {}

TVR3Tile* TVR3DataSet::tileById(int32_t id) const {
    for (TVR3Tile* t : tiles)
        if (t->id == id) return t;
    return nullptr;
}

TVR3Tile* TVR3DataSet::pickRandomHiddenTile() const { return nullptr; }

bool TVR3DataSet::wordsMatch(const char* a, const char* b) const {
    for (const TVR3MatchCategory& c : matches)
        if (c.hasWord(a) && c.hasWord(b)) return true;
    return false;
}

int32_t TVR3DataSet::speechFor(const char* word) const {
    const std::string w = tvr3Lower(word);
    for (const TVR3SpeechAssoc& s : speeches)
        if (s.word == w) return s.speechId;
    return 0;
}

std::string TVR3DataSet::wordAtPoint(int32_t, int32_t) const { return std::string(); }
