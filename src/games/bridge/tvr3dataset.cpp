/*
 * Turns the text of one puzzle into tiles, match categories and speech numbers, then answers
 * lookups on them. Both constructors end in parse, which reads line by line and lets the current
 * section decide what a data line means. Words in categories and speeches are stored lower-cased,
 * and the lookups lower-case the asked word the same way, so case does not matter. Whether a tile
 * is in play is not recorded here but read from its visibility.
 */
#include "games/bridge/tvr3dataset.h"

#include <cstdio>
#include <vector>

#include "games/bridge/tvr3tile.h"
#include "platform/random.h"
#include "runtime/alerts.h"
#include "runtime/textscanner.h"

namespace {

enum class Section { kNone, kHorizontal, kVertical, kMatches, kSpeech };

// The stored form of a data word: one leading '-' dropped.
const char* stored(const char* word) { return word[0] == '-' ? word + 1 : word; }

// Leading blanks, an optional sign, digits; anything else ends the number.
int32_t speechNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint32_t value = 0;
    // Unsigned arithmetic makes an overlong number wrap around instead of overflowing a signed
    // value. Text without digits gives 0, which speechFor also returns for an unknown word.
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + uint32_t(*p - '0');
    return int32_t(negative ? 0u - value : value);
}

// The words of the lines, each cut to 63 characters; a cut is logged with
// the data set's number and the line.
class WordReader {
public:
    WordReader(const char* text, size_t length, int32_t number) : scanner(text, int64_t(length)), number(number) {}

    void nextLine() { scanner.nextLine(); }
    const char* word(char (&out)[TVR3DataSet::kWordSize]) {
        const size_t full = scanner.nextToken(out, sizeof out);
        if (full >= sizeof out)
            gameLog("(\"M3DS\", %d) line %d: a word of %zu characters is cut to %zu", int(number), int(scanner.lineNumber()),
                    full, sizeof out - 1);
        return out;
    }

private:
    TextScanner scanner;
    int32_t number;
};

}  // namespace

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
    : areaNumber(areaNumber), tileZ(tileZ) {
    const int32_t number = resourceNumber(areaNumber, level, visitNumber);
    const std::vector<char> text = resourceText(int16_t(number), "M3DS");
    if (text.empty()) {
        reportScriptError("Word-bridge data set M3DS %d is missing or empty", int(number));
        return;
    }
    parse(text.data(), text.size(), number);
}

TVR3DataSet::TVR3DataSet(int32_t areaNumber, const char* text, size_t length, int32_t tileZ)
    : areaNumber(areaNumber), tileZ(tileZ) {
    parse(text, length, 0);
}

TVR3DataSet::~TVR3DataSet() {
    // The tray and the spit container keep bare pointers to these tiles, so they must let go of
    // them and not use them once the data set is deleted.
    for (TVR3Tile* t : tiles) delete t;
}

void TVR3DataSet::parse(const char* text, size_t length, int32_t number) {
    if (!text || length == 0) return;
    WordReader in(text, length, number);
    char first[kWordSize], a[kWordSize], b[kWordSize];
    Section section = Section::kNone;
    int32_t counter = 0;
    auto addTile = [&](const char* w1, const char* w2, int32_t vertical, int32_t id) {
        const int32_t wasVisible = QXTrinket::defaultVisible;
        // The class-wide default is switched off only while the tile is built, then restored for
        // other trinkets. A tile left visible would count as in play: random picks would pass it
        // over and restores would refuse it.
        QXTrinket::defaultVisible = 0;
        auto* tile = new TVR3Tile(0, 0, tileZ, w1, w2, vertical, id, areaNumber);
        QXTrinket::defaultVisible = wasVisible;
        tile->hide();
        tiles.push_back(tile);
    };
    for (;;) {
        in.nextLine();
        in.word(first);
        if (!first[0]) break;
        // Keywords are tested before the section, so a data line cannot begin with a bare one. In
        // a category or speech line "-start" is no keyword, and stored then turns it into "start".
        const std::string key = tvr3Lower(first);
        if (key == "horizontal") {
            section = Section::kHorizontal;
        } else if (key == "vertical") {
            section = Section::kVertical;
        } else if (key == "matches") {
            section = Section::kMatches;
        } else if (key == "speech" || key == "speeches") {
            section = Section::kSpeech;
        } else if (key == "start" || key == "finish") {
            in.word(a);
            in.word(b);
            addTile(a, b, 0, key == "start" ? kStartId : kFinishId);
        } else if (section == Section::kHorizontal || section == Section::kVertical) {
            in.word(b);
            // One counter serves both tile sections: after two horizontal lines, the first
            // vertical tile gets id 2. Saved blocks refer to tiles by these ids, so reordering
            // lines changes which tile a save means.
            addTile(first, b, section == Section::kVertical, counter++);
        } else if (section == Section::kMatches) {
            TVR3MatchCategory category;
            for (const char* w = first; w[0]; w = in.word(a)) category.words.push_back({tvr3Lower(stored(w))});
            matches.push_back(std::move(category));
        } else if (section == Section::kSpeech) {
            in.word(a);
            speeches.push_back({tvr3Lower(stored(first)), speechNumber(a)});
        }
    }
}

TVR3Tile* TVR3DataSet::tileById(int32_t id) const {
    for (TVR3Tile* t : tiles)
        if (t->id == id) return t;
    return nullptr;
}

TVR3Tile* TVR3DataSet::pickRandomHiddenTile() const {
    int32_t count = 0;
    for (TVR3Tile* t : tiles)
        if (!t->isVisible()) ++count;
    if (count == 0) return nullptr;
    // With 3 hidden tiles and a random 7, k is 1 and the second hidden tile is returned. k drops
    // only on hidden tiles, because the visibility test comes first. The tile stays hidden, so it
    // can be picked again until it is shown.
    int32_t k = platform::nextRandom() % count;
    for (TVR3Tile* t : tiles)
        if (!t->isVisible() && k-- == 0) return t;
    return nullptr;
}

// Both words must be in the same category. Sharing a third word across two categories is not
// enough.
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

std::string TVR3DataSet::wordAtPoint(int32_t x, int32_t y) const {
    for (TVR3Tile* t : tiles) {
        if (!t->hitTest(QXPoint{x, y}) || !t->isVisible()) continue;
        const QXRect r = t->rect;
        // The middle line belongs to the second word: with top 10 and bottom 20, y = 15 gives
        // word2.
        if (t->isVertical()) return y < (r.top + r.bottom) / 2 ? t->word1 : t->word2;
        return x < (r.left + r.right) / 2 ? t->word1 : t->word2;
    }
    return std::string();
}
