// Line-oriented token reader over text in memory. Skips blank lines and
// lines whose first non-blank character is '#', '/' or ';'; splits tokens at
// blanks and tabs; keeps a double-quoted token whole (a backslash before a
// double quote gives the quote); or hands out the rest of a line. Line ends
// are CR and LF in any mix. The text is never written; tokens are copied
// into the caller's buffer, cut to its capacity (one byte is kept for the
// terminating zero) while the scanner still moves past the whole token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TextScanner {
public:
    // A length of -1 means the text ends at its first zero byte.
    TextScanner(const char* text, int64_t length);

    // Moves to the start of the next line holding something other than
    // blanks and not a comment. The first call stays on the current line
    // when it is such a line.
    void nextLine();
    // The next token of the current line; empty at the end of the line or
    // of the text. Returns the token's full length (before any cut).
    size_t nextToken(char* out, size_t capacity);
    // The rest of the current line after its leading blanks (trailing
    // blanks kept). Returns its full length.
    size_t restOfLine(char* out, size_t capacity);

    // Whether the whole text has been read.
    bool atEnd() const { return cur >= end; }
    // The 1-based number of the line the scanner stands in.
    int32_t lineNumber() const;

    const char* start;
    const char* cur;
    const char* end;
    int32_t started = 0;

private:
    bool more() const { return cur < end; }
    void skipBlanks();
};

// The whole bytes of a resource of the registry; empty when it is missing.
std::vector<char> resourceText(int16_t number, const char* type);
