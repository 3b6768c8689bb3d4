// KRDataSet: the clue data set of a clue puzzle, a text resource ("K1DS"
// or "K2DS") numbered by the visit. Its first section holds the clue lines
// the player reads; the second names, one per line, the parts to pick in
// their order, as indices into the scene's keyword table. Two independent
// cursors serve it: one over the clue lines (the clue box draws them once),
// one over the answer (moved on by every right pick, rewound by a wrong one).
//
// Lines and tokens longer than the buffers are cut with a note in the run
// log. A data set without a clue line or without an answer entry is refused
// (reported once); usable() tells the scene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/qxlist.h"

struct KRClue {
    explicit KRClue(const char* line);
    ~KRClue();
    KRClue(const KRClue&) = delete;
    KRClue& operator=(const KRClue&) = delete;

    char* text = nullptr;  // owned
};

struct KRPart {
    int32_t keyword = 0;  // index into the keyword table
};

using KRClueList = QXList<KRClue>;
using KRPartList = QXList<KRPart>;
using KRClueIter = QXListLocator<KRClue>;
using KRPartIter = QXListLocator<KRPart>;

class KRDataSet {
public:
    // Longest clue line and keyword token kept (the buffers hold one more).
    static constexpr size_t kLineSize = 128;
    static constexpr size_t kTokenSize = 64;

    // Reads resource (resourceType, number); `keywords` is a table of
    // lower-case texts ended by a null entry, owned by the caller.
    KRDataSet(int32_t number, const char* resourceType, const char* const* keywords);
    // Reads a text in memory; `name` stands for the resource in notes.
    KRDataSet(const char* text, size_t length, const char* const* keywords, const std::string& name);
    ~KRDataSet();
    KRDataSet(const KRDataSet&) = delete;
    KRDataSet& operator=(const KRDataSet&) = delete;

    void rewindClues();
    // The clue line under the cursor, then the cursor steps on; null past
    // the last line (the cursor stays there).
    const char* nextClueText();
    void rewindParts();
    // Whether the answer cursor stands on an entry.
    bool hasPart() const { return partIter->current() != nullptr; }
    // The keyword index under the answer cursor; -1 when it is off the list.
    int32_t currentPart() const;
    // Steps the answer cursor; 1 while it stands on an entry, 0 past the last.
    int32_t advancePart();

    // At least one clue line and one answer entry.
    bool usable() const { return clues->count > 0 && parts->count > 0; }

    KRClueList* clues = nullptr;     // owned, with its records
    KRClueIter* clueIter = nullptr;  // owned
    KRPartList* parts = nullptr;     // owned, with its records
    KRPartIter* partIter = nullptr;  // owned

private:
    void makeLists();
    void makeCursors();
    // Both sections of the text; cut lines and tokens are noted under `name`.
    void read(const char* text, size_t length, const char* const* keywords, const std::string& name);
};

// The index of a lower-cased token in a keyword table; -1 when it is not there.
int32_t keywordIndex(const char* const* keywords, const char* token);
