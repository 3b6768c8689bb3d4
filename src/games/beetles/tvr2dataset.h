// One puzzle of the beetle-path game, read from an "M2DS" text: the beetles
// the Plindo spits, the fixed tiles, the colours and numbers the random
// tiles of each band of columns may take, and the message shown once the
// area is solved. Resource number (area + 1) x 100 + level x 10 + visit.
//
// Lines start with a keyword ("beetles", "tiles", "exclude a b",
// "include a b", "message ...", in any case) or hold a record of the
// section: "red 3" / "3 red" beetles, "7 12 gold 1" tiles, one colour word
// or number for a band. The text is checked while it is read: words and the
// message are cut at 127 characters, beetles with a bad colour or a number
// outside 1-5 and those after the fifth are left out, fixed tiles off the
// area's board or with a number above 5 are skipped (one with a bad colour
// or a number below 1 still ends the fixed tiles), a sixth value of an
// include set is ignored and an empty set allows all five values. Each
// gives one line in `diagnostics` naming the data set and the line, also
// written to the run log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BeetleSpec {
    int8_t colour = -1;
    int8_t number = -1;  // 0-based
};

struct TileSpec {
    int16_t column = -1;  // 0-based
    int16_t row = -1;
    int8_t colour = -1;
    int8_t number = -1;
};

struct AllowedTilesSpec {
    int32_t firstColumn = 0;  // 0-based, both ends inclusive
    int32_t lastColumn = 0;
    int32_t colourCount = 0;
    int8_t colours[5] = {};
    int32_t numberCount = 0;
    int8_t numbers[5] = {};
};

struct AllowedValueSet {
    int32_t count = 0;
    int8_t values[5] = {};
};

class TVR2DataSet {
public:
    static constexpr size_t kWordSize = 128;  // 127 characters and the zero
    static constexpr int32_t kMaxBeetles = 5;
    enum : int32_t { kExclude = 0, kInclude = 1 };

    // Reads ("M2DS", resourceNumber(area, level, visit)), level being the
    // current player's. A missing resource gives one script error and the
    // empty data set (no beetles, every value allowed).
    TVR2DataSet(int32_t area, int32_t visit);
    // The same at a given level (1 to 4) instead of the player's.
    struct AtLevel {
        int32_t level;
    };
    TVR2DataSet(int32_t area, int32_t visit, AtLevel level);
    // Reads the given text instead.
    TVR2DataSet(int32_t area, int32_t visit, const char* text, size_t length);
    TVR2DataSet(const TVR2DataSet&) = delete;
    TVR2DataSet& operator=(const TVR2DataSet&) = delete;

    static int32_t resourceNumber(int32_t area, int32_t level, int32_t visit) {
        return (area + 1) * 100 + level * 10 + visit;
    }
    // 0 to 4 for the colour words as written (case counts), else -1.
    static int32_t colourIndex(const char* word);

    int32_t beetleCount() const { return int32_t(beetles.size()); }
    void rewindBeetles() { beetleCursor = 0; }
    // The record under the cursor, stepping it; {-1, -1} past the last.
    BeetleSpec nextBeetle();
    void rewindTiles() { tileCursor = 0; }
    // The same for fixed tiles; {-1, -1, -1, -1} past the last.
    TileSpec nextTile();
    const std::string& message() const { return message_; }
    // The values of the first band covering the column (0-based); all five
    // in order where none does.
    AllowedValueSet allowedColours(int32_t column) const;
    AllowedValueSet allowedNumbers(int32_t column) const;

    int32_t area = 0;
    int32_t number = 0;  // the resource number
    std::vector<BeetleSpec> beetles;
    std::vector<TileSpec> tiles;
    std::vector<AllowedTilesSpec> bands;
    int32_t fillMode = kExclude;  // the kind of the last band section
    std::vector<std::string> diagnostics;

private:
    void parse();
    void parseText(const char* text, size_t length);
    void note(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void report() const;
    const AllowedTilesSpec* bandFor(int32_t column) const;

    std::string message_;
    size_t beetleCursor = 0;
    size_t tileCursor = 0;
};
