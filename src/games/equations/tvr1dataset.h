// The content of one game of a stage of the number-equation game, read from
// an "M1DS" text: the letter code hidden in the number table, the numbers
// that start turned, the problems in the order they are asked and the
// characters the operators are shown with.
//
// The text holds four sections, each ended by a line whose first word
// begins with "."; the end of the text ends the section it falls in and
// leaves the later ones empty:
//   1. letter code: a number and a letter word in either order ("147 b,"
//      and "b, 147" both give 147, 'B', a "," after it);
//   2. revealed numbers, one per line;
//   3. problems "a b c"; the operator is the first of +, -, *, / that fits;
//   4. operator symbols: the last line's first word, up to four characters.
// Numbers are cut to 16 bits. Problems that fit no operator and words of
// more than 63 characters are reported in `diagnostics`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct LetterAssoc {
    int16_t number = 0;
    char letter = 0;
    int32_t separatorAfter = 0;

    static bool hasNumber(const LetterAssoc& entry, int16_t n) { return entry.number == n; }
};

struct TVR1Problem {
    // The operator is derived from the three values; ' ' when none fits.
    TVR1Problem(int16_t a, int16_t b, int16_t c);
    TVR1Problem() = default;

    int16_t a = 0;
    int16_t b = 0;
    int16_t c = 0;
    char op = ' ';
};

// One revealed number while section 2 is read.
struct IntClass {
    int32_t value = 0;
};

class TVR1DataSet {
public:
    static constexpr size_t kWordSize = 64;  // a word holds at most 63 characters

    // Reads resource stage x 100 + level x 10 + variant of type "M1DS" at
    // once, level being the player's current one. A missing or empty
    // resource gives the empty data set and a script error naming it.
    TVR1DataSet(int16_t stage, int16_t variant);
    // Reads the given text instead of a resource.
    TVR1DataSet(int16_t stage, int16_t variant, const char* text, size_t length);
    ~TVR1DataSet() = default;
    TVR1DataSet(const TVR1DataSet&) = delete;
    TVR1DataSet& operator=(const TVR1DataSet&) = delete;

    // (v - 1) % 5 + 1 with a truncating remainder: 6 gives 1, 0 gives 0.
    static int16_t variantFor(int16_t variant);
    int32_t resourceNumber(int16_t level) const { return stage * 100 + level * 10 + variant; }

    void parse();
    void parseText(const char* text, size_t length);

    int16_t numberCount() const { return int16_t(numberCount_); }
    const int16_t* numbers() const { return numbers_.data(); }
    const std::vector<int16_t>& numberList() const { return numbers_; }
    bool hasProblem() const { return !problems.empty(); }
    // The head problem; {0, 0, 0, ' '} when none is left.
    TVR1Problem currentProblem() const;
    // Drops the head problem; 1 when problems remain.
    int32_t dropProblem();
    char letterFor(int16_t n) const;
    int32_t separatorAfter(int16_t n) const;
    // The first letter-code number's hundred plus 1; 1 for an empty code.
    int16_t tableBase() const;

    char operatorSymbols[4] = {'+', '-', 'x', '/'};
    int16_t stage = 0;
    int16_t variant = 0;
    std::vector<LetterAssoc> letterCode;
    std::deque<TVR1Problem> problems;
    std::vector<std::string> diagnostics;

private:
    const LetterAssoc* entryFor(int16_t n) const;
    void report();

    int32_t numberCount_ = 0;
    std::vector<int16_t> numbers_;
};

// The standard text-to-integer reading (leading blanks, a sign, the leading
// digits, 0 without digits) keeping the low 32 bits of the value.
int32_t equationTextToInt(const char* text);
