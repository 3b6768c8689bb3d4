/*
 * Walks a cursor through text held by the caller, and gathers a resource's bytes into one block. A
 * reader calls nextLine, then nextToken or restOfLine until the line is used up; an unquoted token
 * stops before the line end, which nextLine then steps over. The scanner keeps pointers into the
 * text, so the text must outlive it.
 */
#include "runtime/textscanner.h"

#include <cstring>

#include "framework/core/qxstream.h"
#include "runtime/registry.h"

namespace {

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Bounded output: keeps what fits, always ends with a zero byte.
struct Out {
    char* out;
    size_t capacity;
    size_t used = 0;
    size_t full = 0;
    // Counts characters that no longer fit as well: with capacity 4, "abcdef" is stored as "abc"
    // while full reaches 6.
    void put(char c) {
        if (capacity > 0 && used + 1 < capacity) out[used++] = c;
        ++full;
    }
    void finish() {
        if (capacity > 0) out[used] = '\0';
    }
};

}  // namespace

TextScanner::TextScanner(const char* text, int64_t length)
    : start(text ? text : ""),
      cur(start),
      end(cur + (!text ? 0 : length < 0 ? static_cast<int64_t>(std::strlen(text)) : length)) {}

void TextScanner::skipBlanks() {
    while (more() && isBlank(*cur)) ++cur;
}

void TextScanner::nextLine() {
    // Skipped on the first call, when the cursor may already stand on a usable line.
    if (started) {
        while (more() && !isLineEnd(*cur)) ++cur;
    }
    started = 1;
    while (more()) {
        const char c = *cur;
        if (isBlank(c) || isLineEnd(c)) {
            ++cur;
        } else if (c == '#' || c == '/' || c == ';') {
            while (more() && !isLineEnd(*cur) && *cur != '\0') ++cur;
        } else {
            return;
        }
    }
}

size_t TextScanner::nextToken(char* out, size_t capacity) {
    Out o{out, capacity};
    skipBlanks();
    if (!more() || isLineEnd(*cur)) {
        o.finish();
        return 0;
    }
    if (*cur == '"') {
        ++cur;
        // Only a double quote or the end of the text closes a quoted token, so it may hold blanks
        // and even line ends.
        while (more() && *cur != '"') {
            if (*cur == '\\' && cur + 1 < end && cur[1] == '"') ++cur;
            o.put(*cur++);
        }
        if (more()) ++cur;  // the closing quote
    } else {
        while (more() && !isBlank(*cur) && !isLineEnd(*cur)) o.put(*cur++);
    }
    o.finish();
    return o.full;
}

size_t TextScanner::restOfLine(char* out, size_t capacity) {
    Out o{out, capacity};
    skipBlanks();
    while (more() && !isLineEnd(*cur)) o.put(*cur++);
    o.finish();
    return o.full;
}

int32_t TextScanner::lineNumber() const {
    int32_t line = 1;
    for (const char* p = start; p < cur; ++p) {
        // CR LF counts once, at the LF; a CR standing alone counts by itself.
        if (*p == '\n') ++line;
        else if (*p == '\r' && !(p + 1 < cur && p[1] == '\n')) ++line;
    }
    return line;
}

std::vector<char> resourceText(int16_t number, const char* type) {
    std::vector<char> text;
    if (QXIStream* s = ResourceRegistry::getResource(number, type)) {
        s->seek(0);
        for (int32_t n = s->fill(); n > 0 && s->readPtr; n = s->fill())
            text.insert(text.end(), s->readPtr, s->readPtr + n);
        delete s;
    }
    return text;
}
