/*
 * Reads a beetle data set from its text resource into lists of beetles, fixed tiles and column
 * bands, then serves them to the game. parseText goes line by line: a heading word chooses the
 * state, and the lines after it are read by that state. Columns, rows and numbers are written from
 * 1 in the text and kept from 0. Faulty entries are noted in diagnostics and mostly dropped, so a
 * bad line does not stop the rest from being read.
 */
#include "games/beetles/tvr2dataset.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "games/beetles/tvr2board.h"
#include "games/beetles/tvr2shared.h"
#include "runtime/alerts.h"
#include "runtime/textscanner.h"

namespace {

// atoi's reading: blanks, a sign, the leading digits (0 without any), kept
// in 32 bits.
int32_t textToInt(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Unsigned, so that a long run of digits wraps instead of overflowing a signed value:
    // 4294967297 reads as 1.
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + uint32_t(*p - '0');
    return int32_t(negative ? 0u - value : value);
}

// Clamps rather than casts, so bad numbers stay bad: 257 in the text becomes 256, which a cast
// would turn into the valid 0, while here it becomes 127 and fails the range checks.
int8_t small(int32_t v) { return int8_t(v < -128 ? -128 : v > 127 ? 127 : v); }

void lowerInPlace(char* word) {
    for (char* p = word; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
}

// Appends v to a set of five; false when it is full.
bool include(int8_t* values, int32_t& count, int8_t v) {
    // Duplicates are kept and weigh in the draw: a band listing 1, 1 and 3 holds 0, 0, 2 and gives
    // number 0 two times in three.
    if (count >= 5) return false;
    values[count++] = v;
    return true;
}

// Drops the last entry equal to v, moving the set's last entry into its place.
void exclude(int8_t* values, int32_t& count, int8_t v) {
    for (int32_t i = count - 1; i >= 0; --i) {
        if (values[i] != v) continue;
        // Order is not kept: dropping 2 from 0, 1, 2, 3, 4 leaves 0, 1, 4, 3. A value that is not
        // in the set changes nothing.
        values[i] = values[count - 1];
        --count;
        return;
    }
}

AllowedValueSet allFive() {
    AllowedValueSet set;
    set.count = 5;
    for (int8_t i = 0; i < 5; ++i) set.values[i] = i;
    return set;
}

}  // namespace

TVR2DataSet::TVR2DataSet(int32_t area, int32_t visit)
    : area(area), number(resourceNumber(area, tvr2::level(), visit)) {
    parse();
    report();
}

TVR2DataSet::TVR2DataSet(int32_t area, int32_t visit, AtLevel level)
    : area(area), number(resourceNumber(area, level.level, visit)) {
    parse();
    report();
}

// Parses the text it is given and does not log; the notes stay in diagnostics. The resource number
// is still worked out, as note prints it.
TVR2DataSet::TVR2DataSet(int32_t area, int32_t visit, const char* text, size_t length)
    : area(area), number(resourceNumber(area, tvr2::level(), visit)) {
    parseText(text, length);
}

int32_t TVR2DataSet::colourIndex(const char* word) {
    for (int32_t c = 0; c < tvr2::kColours; ++c)
        if (std::strcmp(word, tvr2::colourWord(c)) == 0) return c;
    return -1;
}

BeetleSpec TVR2DataSet::nextBeetle() {
    // Past the end the cursor stays put and every further call returns a default BeetleSpec.
    if (beetleCursor >= beetles.size()) return BeetleSpec{};
    return beetles[beetleCursor++];
}

TileSpec TVR2DataSet::nextTile() {
    if (tileCursor >= tiles.size()) return TileSpec{};
    return tiles[tileCursor++];
}

const AllowedTilesSpec* TVR2DataSet::bandFor(int32_t column) const {
    // Both column ends belong to the band, and where bands overlap the first in the text wins.
    for (const AllowedTilesSpec& band : bands)
        if (band.firstColumn <= column && column <= band.lastColumn) return &band;
    return nullptr;
}

AllowedValueSet TVR2DataSet::allowedColours(int32_t column) const {
    const AllowedTilesSpec* band = bandFor(column);
    // A column without a band, or with a band whose colours have all been excluded, gets all five.
    // This keeps the count above zero, which the draw in tvr2Fill divides by.
    if (!band || band->colourCount <= 0) return allFive();
    AllowedValueSet set;
    set.count = band->colourCount;
    std::memcpy(set.values, band->colours, sizeof set.values);
    return set;
}

AllowedValueSet TVR2DataSet::allowedNumbers(int32_t column) const {
    const AllowedTilesSpec* band = bandFor(column);
    if (!band || band->numberCount <= 0) return allFive();
    AllowedValueSet set;
    set.count = band->numberCount;
    std::memcpy(set.values, band->numbers, sizeof set.values);
    return set;
}

void TVR2DataSet::note(int line, const char* format, ...) {
    char what[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    // The message takes at most 255 characters and the text before it at most 40, so 320 bytes
    // hold both.
    char text[320];
    std::snprintf(text, sizeof text, "(\"M2DS\", %d) line %d: %s", int(number), line, what);
    diagnostics.emplace_back(text);
}

void TVR2DataSet::report() const {
    // Passed as an argument, not as the format, because a note can quote words from the data that
    // contain a percent sign.
    for (const std::string& d : diagnostics) gameLog("%s", d.c_str());
}

void TVR2DataSet::parse() {
    const std::vector<char> text = resourceText(int16_t(number), "M2DS");
    if (text.empty()) {
        reportScriptError("Beetle data set (\"M2DS\", %d) is missing or empty", int(number));
        return;
    }
    parseText(text.data(), text.size());
}

void TVR2DataSet::parseText(const char* text, size_t length) {
    TextScanner in(text, int64_t(length));
    int line = 0;
    auto word = [&](char (&out)[kWordSize]) -> char* {
        const size_t full = in.nextToken(out, sizeof out);
        // nextToken returns the full length of the word; the buffer also holds the ending zero, so
        // a length equal to its size is already cut.
        if (full >= sizeof out) note(line, "a word of %zu characters cut to %zu", full, sizeof out - 1);
        return out;
    };

    enum { kNone, kBeetles, kTiles, kBand } state = kNone;
    bool pending = false;
    AllowedTilesSpec band;
    int bandLine = 0;
    // Runs parallel to bands, with flush adding to both, so the notes at the end can name each
    // heading's line. This relies on bands being empty at the start, so parse once per object.
    std::vector<int> bandLines;
    bool tilesEnded = false;
    auto flush = [&] {
        if (!pending) return;
        bands.push_back(band);
        bandLines.push_back(bandLine);
        pending = false;
    };

    char first[kWordSize], second[kWordSize], third[kWordSize], fourth[kWordSize];
    for (;;) {
        in.nextLine();
        line = in.lineNumber();
        word(first);
        // An empty first word ends the parse. No heading follows the last band, so it has to be
        // stored here.
        if (first[0] == 0) {
            flush();
            break;
        }
        lowerInPlace(first);
        if (std::strcmp(first, "beetles") == 0) {
            flush();
            state = kBeetles;
        } else if (std::strcmp(first, "tiles") == 0) {
            flush();
            state = kTiles;
        } else if (std::strcmp(first, "exclude") == 0 || std::strcmp(first, "include") == 0) {
            flush();
            const bool all = first[0] == 'e';
            band = AllowedTilesSpec{};
            band.firstColumn = textToInt(word(second)) - 1;
            band.lastColumn = textToInt(word(third)) - 1;
            // Exclude starts with full sets that the following lines shrink, include with empty
            // sets that they fill. A heading with columns 1 and 4 covers columns 0 to 3.
            band.colourCount = band.numberCount = all ? 5 : 0;
            for (int8_t i = 0; i < 5; ++i) band.colours[i] = band.numbers[i] = all ? i : 0;
            bandLine = line;
            pending = true;
            // One mode serves the whole data set, so the last such heading decides how tvr2Fill
            // draws, even for columns of earlier bands.
            fillMode = all ? kExclude : kInclude;
            state = kBand;
        } else if (std::strcmp(first, "message") == 0) {
            flush();
            char rest[kWordSize];
            const size_t full = in.restOfLine(rest, sizeof rest);
            if (full >= sizeof rest) note(line, "a message of %zu characters cut to %zu", full, sizeof rest - 1);
            message_ = rest;
            // Lines after a message are skipped until the next heading, as are lines before the
            // first one.
            state = kNone;
        } else if (state == kBeetles) {
            word(second);
            BeetleSpec b;
            // Colour and number may come in either order; whichever word colourIndex knows settles
            // which is which.
            if (colourIndex(first) >= 0) {
                b.colour = small(colourIndex(first));
                b.number = small(textToInt(second) - 1);
            } else {
                b.number = small(textToInt(first) - 1);
                b.colour = small(colourIndex(second));
            }
            if (b.colour < 0) note(line, "beetle \"%s %s\" left out: no colour", first, second);
            else if (b.number < 0 || b.number > 4) note(line, "beetle \"%s %s\" left out: a number outside 1-5", first, second);
            else if (beetles.size() >= size_t(kMaxBeetles)) note(line, "beetle \"%s %s\" left out: only five are kept", first, second);
            else beetles.push_back(b);
        } else if (state == kTiles) {
            word(second);
            word(third);
            word(fourth);
            TileSpec t;
            t.column = int16_t(textToInt(first) - 1);
            t.row = int16_t(textToInt(second) - 1);
            if (colourIndex(third) >= 0) {
                t.colour = small(colourIndex(third));
                t.number = small(textToInt(fourth) - 1);
            } else {
                t.number = small(textToInt(third) - 1);
                t.colour = small(colourIndex(fourth));
            }
            const TVR2Geometry& g = tvr2Geometry(area);
            // The incomplete tile is kept on purpose: tvr2Fill stops at the first one it meets, so
            // dropping it here would bring the later tiles back into use. tilesEnded only limits
            // the note to one.
            if (t.colour < 0 || t.number < 0) {
                if (!tilesEnded) note(line, "fixed tile without a colour or a number 1-5: later fixed tiles are not used");
                tilesEnded = true;
                tiles.push_back(t);
            } else if (t.number > 4) {
                note(line, "fixed tile skipped: a number outside 1-5");
            } else if (t.column < 0 || t.column >= g.columns || t.row < 0 || t.row >= g.rows) {
                note(line, "fixed tile skipped: cell %d %d is off the %d x %d board", t.column + 1, t.row + 1,
                     int(g.columns), int(g.rows));
            } else {
                tiles.push_back(t);
            }
        } else if (state == kBand) {
            const int32_t colour = colourIndex(first);
            const bool isColour = colour >= 0;
            // A word that is neither a colour nor a number reads as 0 and becomes -1, which the
            // range check below turns away.
            const int32_t v = isColour ? colour : textToInt(first) - 1;
            int8_t* values = isColour ? band.colours : band.numbers;
            int32_t& count = isColour ? band.colourCount : band.numberCount;
            if (fillMode == kExclude) {
                // No range check is needed, since a value outside 0 to 4 matches nothing in the
                // set; it is passed over without a note.
                exclude(values, count, small(v));
            } else if (v < 0 || v > 4) {
                note(line, "value \"%s\" ignored: not a colour word or a number 1-5", first);
            } else if (!include(values, count, int8_t(v))) {
                note(line, "value \"%s\" ignored: a set holds five values", first);
            }
        }
    }
    for (size_t i = 0; i < bands.size(); ++i) {
        if (bands[i].colourCount <= 0) note(bandLines[i], "band without colours: all five allowed");
        if (bands[i].numberCount <= 0) note(bandLines[i], "band without numbers: all five allowed");
    }
}
