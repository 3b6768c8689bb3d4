// The text token reader: comment and blank lines, quoted tokens, rest of
// line, line ends, zero bytes and bounded output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/textscanner.h"

namespace {

// Each line as the list of its tokens, until a line gives no token.
std::vector<std::vector<std::string>> tokenLines(const std::string& text) {
    TextScanner s(text.data(), static_cast<int64_t>(text.size()));
    std::vector<std::vector<std::string>> lines;
    // The bound ends the loop with a failed comparison, and not a hang, if the scanner ever stops
    // moving forward.
    for (int guard = 0; guard < 100; ++guard) {
        // Needed before the first token too: the first call goes to the first line that has
        // content, which may be the very first line, and skips blank and comment lines.
        s.nextLine();
        std::vector<std::string> tokens;
        char buf[64];
        while (s.nextToken(buf, sizeof buf) > 0 || buf[0]) tokens.emplace_back(buf);
        // Skipped lines do not show up as empty lists, so a line without tokens means the end of
        // the text.
        if (tokens.empty()) break;
        lines.push_back(tokens);
    }
    return lines;
}

using Lines = std::vector<std::vector<std::string>>;

}  // namespace

TEST(TextScannerTest, LinesAndTokens) {
    // A comment sign counts only at the start of a line, after blanks if there are some; inside
    // "a#b" it is plain text. In quotes a backslash escapes a quote but stays as it is in
    // "back\slash", and a line end inside quotes belongs to the token. A quote that is not closed
    // runs to the end of the text.
    const struct {
        const char* name;
        std::string text;
        Lines want;
    } cases[] = {
        {"comments", "a b\r\n\r\n  # 12 comment\r\n; semi\r\n/ slash\r\nc\r\n", {{"a", "b"}, {"c"}}},
        {"first line comment", "# x\n  \n\tword\n", {{"word"}}},
        {"hash inside", "a#b c;d e/f\n", {{"a#b", "c;d", "e/f"}}},
        {"line ends", "a\rb\nc\r\nd\n\re", {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}},
        {"tabs", "\tx\ty \t z\t\n", {{"x", "y", "z"}}},
        {"quoted", "\"two words\" \"say \\\"hi\\\"\" \"back\\slash\"\n", {{"two words", "say \"hi\"", "back\\slash"}}},
        {"quote inside token", "ab\"cd ef\n", {{"ab\"cd", "ef"}}},
        {"quoted line end", "\"a\nb\" c\n", {{"a\nb", "c"}}},
        {"unclosed quote", "x \"rest of\ntext", {{"x", "rest of\ntext"}}},
        {"comment at the end", "a\n# no line break", {{"a"}}},
        {"no final break", "last", {{"last"}}},
        {"empty", "", {}},
        {"only comments", "#a\n;b\n/c", {}},
        {"high bytes", "\xe9t\xe9 \xff\n", {{"\xe9t\xe9", "\xff"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokenLines(c.text), c.want) << c.name;
}

// A result of 0 with an empty buffer means either empty quotes or the end of the line, and one
// call cannot tell them apart. Here the first call returns 0 and the next still reads "b".
TEST(TextScannerTest, EmptyQuotesReadAsAnEmptyToken) {
    const std::string t = "\"\" b\n";
    TextScanner s(t.data(), static_cast<int64_t>(t.size()));
    s.nextLine();
    char buf[8];
    EXPECT_EQ(s.nextToken(buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(s.nextToken(buf, sizeof buf), 1u);
    EXPECT_STREQ(buf, "b");
    EXPECT_EQ(s.nextToken(buf, sizeof buf), 0u);
    EXPECT_EQ(s.nextToken(buf, sizeof buf), 0u) << "stays empty at the line end";
}

TEST(TextScannerTest, RestOfLineKeepsInnerAndTrailingBlanks) {
    const std::string t = "word   more  words  here  \r\nnext";
    TextScanner s(t.data(), static_cast<int64_t>(t.size()));
    s.nextLine();
    char buf[64];
    s.nextToken(buf, sizeof buf);
    EXPECT_STREQ(buf, "word");
    // The blanks between the token and the rest are skipped, while the double blanks further on
    // and the two at the end are kept. The line end itself is left out.
    s.restOfLine(buf, sizeof buf);
    EXPECT_STREQ(buf, "more  words  here  ");
    s.nextLine();
    s.restOfLine(buf, sizeof buf);
    EXPECT_STREQ(buf, "next");
    // Moving on after the last line is allowed and gives an empty rest.
    s.nextLine();
    s.restOfLine(buf, sizeof buf);
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(s.atEnd());
}

// A zero byte where a line starts is not skipped: the token reads empty.
TEST(TextScannerTest, ZeroByteAtALineStartReadsEmpty) {
    // The length 5 is passed on purpose: without it the string would be built only up to the zero
    // byte and the case would test nothing.
    const std::string t = std::string("a\n\0b\n", 5);
    TextScanner s(t.data(), static_cast<int64_t>(t.size()));
    char buf[8];
    s.nextLine();
    s.nextToken(buf, sizeof buf);
    EXPECT_STREQ(buf, "a");
    s.nextLine();
    s.nextToken(buf, sizeof buf);
    EXPECT_STREQ(buf, "");
}

// Without a length the text ends at its zero byte, never beyond.
TEST(TextScannerTest, UnknownLengthEndsAtTheZeroByte) {
    const char t[] = "one two\nthree";
    // A negative length means that the length is not known.
    TextScanner s(t, -1);
    char buf[8];
    s.nextLine();
    s.restOfLine(buf, sizeof buf);
    EXPECT_STREQ(buf, "one two");
    s.nextLine();
    s.nextToken(buf, sizeof buf);
    EXPECT_STREQ(buf, "three");
    s.nextLine();
    EXPECT_TRUE(s.atEnd());
    // A null text reads as empty even when a length is given with it.
    TextScanner none(nullptr, 5);
    none.nextLine();
    EXPECT_EQ(none.nextToken(buf, sizeof buf), 0u);
}

// Output is cut to the capacity; the scanner still moves past the whole
// token, and reports its full length.
TEST(TextScannerTest, LongTokensAreCutToTheBuffer) {
    const std::string t = "abcdefghij \"quoted long text\" k\nrest of the line";
    TextScanner s(t.data(), static_cast<int64_t>(t.size()));
    // Room for four characters and the closing zero, so "abcdefghij" is stored as "abcd" while 10
    // is returned. A result of at least the buffer size tells the caller that the token was cut.
    char buf[5];
    s.nextLine();
    EXPECT_EQ(s.nextToken(buf, sizeof buf), 10u);
    EXPECT_STREQ(buf, "abcd");
    // The quotes are not counted: "quoted long text" is 16 characters.
    EXPECT_EQ(s.nextToken(buf, sizeof buf), 16u);
    EXPECT_STREQ(buf, "quot");
    EXPECT_EQ(s.nextToken(buf, sizeof buf), 1u);
    EXPECT_STREQ(buf, "k");
    s.nextLine();
    EXPECT_EQ(s.restOfLine(buf, sizeof buf), 16u);
    EXPECT_STREQ(buf, "rest");
    // A buffer of one byte has room for the closing zero alone, so the 'x' must be overwritten.
    char one[1] = {'x'};
    s.nextLine();
    EXPECT_EQ(s.nextToken(one, 1), 0u);
    EXPECT_EQ(one[0], '\0');
    // A null buffer with no capacity is accepted, and nothing is written.
    EXPECT_EQ(s.nextToken(nullptr, 0), 0u);
}
