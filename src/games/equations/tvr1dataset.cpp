/*
 * Turns an "M1DS" text into the letter code, revealed numbers, problems and operator symbols of
 * one game. A constructor either fetches the resource for the player's level or takes a given
 * text, and both end in parseText, which reads the four sections in one forward pass. Afterwards
 * the scene asks for the head problem, drops it when done and looks up letters by number. Oddities
 * in the text become notes in diagnostics and do not stop the reading.
 */
#include "games/equations/tvr1dataset.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/qxstream.h"
#include "games/equations/tvr1shared.h"
#include "runtime/alerts.h"
#include "runtime/registry.h"
#include "runtime/textscanner.h"

namespace {

// Reads the words of one line, each cut to TVR1DataSet::kWordSize - 1
// characters; a longer word is noted with its line.
class LineReader {
public:
    LineReader(const char* text, size_t length, std::vector<std::string>& notes)
        : scanner(text, int64_t(length)), notes(notes) {}

    // Moves to the next line; false at the end of the text.
    bool nextLine() {
        scanner.nextLine();
        return !scanner.atEnd();
    }
    const char* word(char (&out)[TVR1DataSet::kWordSize]) {
        const size_t full = scanner.nextToken(out, sizeof out);
        // nextToken returns the word's full length even when it did not fit, so 64 or more means
        // that characters were lost.
        if (full >= sizeof out) {
            char note[128];
            std::snprintf(note, sizeof note, "M1DS line %d: a word of %zu characters is cut to %zu", lineNumber(),
                          full, sizeof out - 1);
            notes.emplace_back(note);
        }
        return out;
    }
    int lineNumber() const { return scanner.lineNumber(); }

private:
    TextScanner scanner;
    std::vector<std::string>& notes;
};

bool endsSection(const char* word) { return word[0] == '.'; }

// Keeps the low 16 bits: "70000" gives 4464.
int16_t number16(const char* word) { return int16_t(equationTextToInt(word)); }

char letterOf(const char* word) {
    const char c = word[0];
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

}  // namespace

int32_t equationTextToInt(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Unsigned, so a value too large wraps instead of being undefined behaviour: "4294967297"
    // gives 1.
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + uint32_t(*p - '0');
    if (negative) value = 0u - value;
    return int32_t(value);
}

TVR1Problem::TVR1Problem(int16_t a, int16_t b, int16_t c) : a(a), b(b), c(c) {
    // Widened to 32 bits so that the sums and products of 16-bit values are compared whole. The
    // order of the tests decides ties: 2 2 4 becomes '+' although '*' fits too. Division is tested
    // by multiplying back, so 7 2 3 is not taken for a rounded quotient and gets ' '.
    const int32_t x = a, y = b, z = c;
    if (x + y == z) op = '+';
    else if (x - y == z) op = '-';
    else if (x * y == z) op = '*';
    else if (z * y == x) op = '/';
    else op = ' ';
}

int16_t TVR1DataSet::variantFor(int16_t v) { return int16_t((v - 1) % 5 + 1); }

TVR1DataSet::TVR1DataSet(int16_t stage, int16_t variant) : stage(stage), variant(variantFor(variant)) {
    parse();
    report();
}

TVR1DataSet::TVR1DataSet(int16_t stage, int16_t variant, const char* text, size_t length)
    : stage(stage), variant(variantFor(variant)) {
    // Notes are not printed here; the caller finds them in diagnostics. The resource constructor
    // prints and logs them.
    parseText(text, length);
}

void TVR1DataSet::report() {
    for (const std::string& note : diagnostics) {
        std::fprintf(stderr, "%s\n", note.c_str());
        gameLog("%s", note.c_str());
    }
}

void TVR1DataSet::parse() {
    const int32_t number = resourceNumber(equationLevel());
    const std::vector<char> text = resourceText(int16_t(number), "M1DS");
    if (text.empty()) {
        reportScriptError("Equation data set M1DS %d is missing or empty", int(number));
        return;
    }
    parseText(text.data(), text.size());
}

void TVR1DataSet::parseText(const char* text, size_t length) {
    LineReader in(text, length, diagnostics);
    char first[kWordSize];
    char second[kWordSize];
    char third[kWordSize];

    // Turns false at the end of the text and then short-circuits the remaining loops. A "." line
    // leaves it true, and the next section's nextLine moves past that line.
    bool more = true;
    // Section 1: the letter code.
    while (more && (more = in.nextLine())) {
        in.word(first);
        if (endsSection(first)) break;
        in.word(second);
        LetterAssoc entry;
        const char* letterWord = second;
        // A word that starts with a letter reads as 0, so a first word of 1 or more must be the
        // number; otherwise the two words change places.
        if (number16(first) >= 1) {
            entry.number = number16(first);
        } else {
            entry.number = number16(second);
            letterWord = first;
        }
        entry.letter = letterOf(letterWord);
        // The first character is checked so that nothing is read past the end of an empty word.
        entry.separatorAfter = letterWord[0] != 0 && letterWord[1] == ',' ? 1 : 0;
        letterCode.push_back(entry);
    }
    // Section 2: the revealed numbers.
    std::vector<IntClass> revealed;
    while (more && (more = in.nextLine())) {
        in.word(first);
        if (endsSection(first)) break;
        revealed.push_back(IntClass{equationTextToInt(first)});
    }
    numberCount_ = int32_t(revealed.size());
    numbers_.clear();
    for (const IntClass& r : revealed) numbers_.push_back(int16_t(r.value));
    // Section 3: the problems.
    while (more && (more = in.nextLine())) {
        const int line = in.lineNumber();
        in.word(first);
        if (endsSection(first)) break;
        in.word(second);
        in.word(third);
        const TVR1Problem p(number16(first), number16(second), number16(third));
        if (p.op == ' ') {
            char note[128];
            std::snprintf(note, sizeof note, "M1DS line %d: no operator gives %d ? %d = %d; problem left out", line,
                          p.a, p.b, p.c);
            diagnostics.emplace_back(note);
            // Problems without an operator never enter the queue, so a ' ' from currentProblem
            // means that none is left.
            continue;
        }
        problems.push_back(p);
    }
    // Section 4: the operator symbols.
    while (more && (more = in.nextLine())) {
        in.word(first);
        if (endsSection(first)) break;
        // Overwrites the defaults up to and including the terminating 0: "+-" sets the first two,
        // puts 0 in the third and leaves '/' in the fourth. With four characters there is no
        // terminator, so the array must not be used as a C string.
        for (size_t i = 0; i < 4; ++i) {
            operatorSymbols[i] = first[i];
            if (first[i] == 0) break;
        }
    }
}

TVR1Problem TVR1DataSet::currentProblem() const {
    if (problems.empty()) {
        TVR1Problem none;
        none.op = ' ';
        return none;
    }
    return problems.front();
}

int32_t TVR1DataSet::dropProblem() {
    if (!problems.empty()) problems.pop_front();
    return problems.empty() ? 0 : 1;
}

// The first entry wins when a number occurs twice. The pointer leads into letterCode and holds
// only until that vector changes.
const LetterAssoc* TVR1DataSet::entryFor(int16_t n) const {
    const auto it = std::find_if(letterCode.begin(), letterCode.end(),
                                 [n](const LetterAssoc& e) { return LetterAssoc::hasNumber(e, n); });
    return it == letterCode.end() ? nullptr : &*it;
}

char TVR1DataSet::letterFor(int16_t n) const {
    const LetterAssoc* e = entryFor(n);
    return e ? e->letter : 0;
}

int32_t TVR1DataSet::separatorAfter(int16_t n) const {
    const LetterAssoc* e = entryFor(n);
    return e ? e->separatorAfter : 0;
}

int16_t TVR1DataSet::tableBase() const {
    if (letterCode.empty()) return 1;
    // Integer division drops the last two digits: 147 gives 101 and 200 gives 201. Only the first
    // entry decides, so the order of the letter code in the text matters.
    return int16_t(letterCode.front().number / 100 * 100 + 1);
}
