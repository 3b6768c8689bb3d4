/*
 * Parses a two-part text into owned clue and answer lists, each read through its own cursor. Lines
 * become clues up to one that starts with a dot; after it the first token of each line is
 * lower-cased and stored as its keyword index, up to another dot or the end. The constructors make
 * the lists, fill them and only then create the cursors on them.
 */
#include "games/clues/krdataset.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/alerts.h"
#include "runtime/helpers.h"
#include "runtime/textscanner.h"

namespace {

// One note in the run log for a line or token that did not fit.
void noteCut(const std::string& name, int32_t line, const char* what, size_t full, size_t kept) {
    gameLog("%s line %d: a %s of %zu characters is cut to %zu", name.c_str(), int(line), what, full, kept);
}

}  // namespace

KRClue::KRClue(const char* line) {
    const size_t n = std::strlen(line);
    text = new char[n + 1];
    std::memcpy(text, line, n + 1);
}

KRClue::~KRClue() { delete[] text; }

// The comparison is exact, so the token must already be lower-case. In partKeywords "chin" gives
// 1; a null table gives -1.
int32_t keywordIndex(const char* const* keywords, const char* token) {
    for (int32_t i = 0; keywords && keywords[i]; ++i)
        if (std::strcmp(keywords[i], token) == 0) return i;
    return -1;
}

KRDataSet::KRDataSet(int32_t number, const char* resourceType, const char* const* keywords) {
    makeLists();
    char name[32];
    // At most four characters of the type are used: "K1DS" and 3 give "K1DS 3".
    std::snprintf(name, sizeof name, "%.4s %d", resourceType, int(number));
    const std::vector<char> text = resourceText(int16_t(number), resourceType);
    read(text.data(), text.size(), keywords, name);
    makeCursors();
    if (!usable())
        reportScriptError("Clue data set %s is missing or has no clue line or no answer", name);
}

KRDataSet::KRDataSet(const char* text, size_t length, const char* const* keywords, const std::string& name) {
    makeLists();
    read(text, length, keywords, name);
    makeCursors();
}

KRDataSet::~KRDataSet() {
    // The cursors were made on the lists, so they go first; the records are cleared out before the
    // lists themselves are deleted.
    delete clueIter;
    delete partIter;
    clues->clear(true);
    parts->clear(true);
    delete clues;
    delete parts;
}

void KRDataSet::makeLists() {
    clues = new KRClueList;
    parts = new KRPartList;
}

void KRDataSet::makeCursors() {
    clueIter = new KRClueIter(clues);
    partIter = new KRPartIter(parts);
}

void KRDataSet::read(const char* text, size_t length, const char* const* keywords, const std::string& name) {
    if (!text || length == 0) return;
    TextScanner in(text, int64_t(length));
    char line[kLineSize];
    for (;;) {
        in.nextLine();
        // A text that ends before the dot line leaves the answer list empty, and usable() is then
        // false.
        if (in.atEnd()) return;
        const int32_t at = in.lineNumber();
        const size_t full = in.restOfLine(line, sizeof line);
        if (line[0] == '.') break;
        // A line of 128 characters or more is noted, and 127 of them are kept, since the buffer
        // also holds the ending null.
        if (full >= sizeof line) noteCut(name, at, "clue line", full, sizeof line - 1);
        clues->add(new KRClue(line));
    }
    char token[kTokenSize];
    for (;;) {
        in.nextLine();
        if (in.atEnd()) return;
        const int32_t at = in.lineNumber();
        const size_t full = in.nextToken(token, sizeof token);
        if (token[0] == '.') return;
        if (full >= sizeof token) noteCut(name, at, "keyword", full, sizeof token - 1);
        lowerInPlace(token);
        const int32_t index = keywordIndex(keywords, token);
        // An unknown word is passed over without a note and adds no step to the answer.
        if (index < 0) continue;
        auto* part = new KRPart;
        part->keyword = index;
        parts->add(part);
    }
}

void KRDataSet::rewindClues() { clueIter->toHead(); }

const char* KRDataSet::nextClueText() {
    KRClue* clue = clueIter->current();
    if (!clue) return nullptr;
    ++*clueIter;
    return clue->text;
}

void KRDataSet::rewindParts() { partIter->toHead(); }

int32_t KRDataSet::currentPart() const {
    const KRPart* part = partIter->current();
    return part ? part->keyword : -1;
}

int32_t KRDataSet::advancePart() {
    ++*partIter;
    return hasPart() ? 1 : 0;
}
