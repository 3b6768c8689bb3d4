/*
 * Keeps the run's scene numbers and forwards script variables and the practice flag to the player
 * database. For scripts, each property name is bound to a pair of FieldLink objects: a read runs
 * getField and prints the number into the caller's buffer, a set parses the text and runs
 * setField. Both work through the globals gWorldMem and playerDB, and give 0 or do nothing when
 * the one they need is null. Indexed properties also take their index from the script's argument
 * words.
 */
#include "runtime/worldmem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/core/qxlink.h"
#include "runtime/playerdb.h"

RWorldMem* gWorldMem = nullptr;

RWorldMem::RWorldMem() { gWorldMem = this; }

RWorldMem::~RWorldMem() {
    // A newer instance may have taken over the pointer; it stays in place when an older one goes.
    if (gWorldMem == this) gWorldMem = nullptr;
}

int RWorldMem::intVariable(int i) const { return playerDB ? playerDB->scriptInt(i) : 0; }

void RWorldMem::setIntVariable(int i, int value) {
    // Keeps the low 16 bits: 40000 is stored as -25536.
    if (playerDB) playerDB->setScriptInt(i, static_cast<int16_t>(value));
}

int RWorldMem::inPracticeMode() const { return playerDB ? playerDB->practice : 0; }

void RWorldMem::setInPracticeMode(int flag) {
    if (playerDB) playerDB->practice = flag;
}

// ---------------------------------------------------------------------------
// RWorldPort: one getter and one setter per property, chosen by its number.

namespace {

// These numbers index kFieldNames, so both lists must keep the same order; kFieldCount stays last
// because it sizes the table and ends the loop in declareMembers.
enum Field : int {
    kPriorScene,
    kCurrentScene,
    kPuzzleLevel,
    kIntVariable,
    kBridgeUp,
    kArmsDown,
    kWallInProgress,
    kBridgeSealed,
    kBridgeInProgress,
    kNumTools,
    kInPracticeMode,
    kPlayerWon,
    kPuzzleRight,
    kPuzzleWrong,
    kOsVersion,
    kCharacterChoice,
    kFieldCount
};

const char* const kFieldNames[kFieldCount] = {
    "priorScene",       "currentScene",         "puzzleLevel", "intVariable",    "bridgeUp",  "armsDown",
    "wallInProgress",   "TVR3BridgeSealed",     "TVR3BridgeInProgress",          "numTools",  "inPracticeMode",
    "playerWon",        "puzzleRight",          "puzzleWrong", "osVersion",      "characterChoice"};

// A decimal text as a number; a non-number is 0, and the low bits are kept.
int64_t decimal(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }

// Uses up one script word per call, so a property may call it only once. Numbers beyond a million
// either way become -1 before the narrowing to int, which could otherwise turn 4294967297 into the
// valid index 1.
int indexWord() {
    const long long v = std::strtoll(QXScriptableObject::nextArg(), nullptr, 10);
    return v < -1000000 || v > 1000000 ? -1 : static_cast<int>(v);
}

bool inRange(int i, int lo, int hi) { return i >= lo && i <= hi; }

// Pointers to record fields of the current player: null for an index out of
// range or without a player database.
PlayerRecord* record() { return playerDB ? &playerDB->current : nullptr; }

// Scans from area 5 down, so the highest area with a nonzero value wins: with areas 2 and 4 in
// progress the result is 4, and 0 means none.
int32_t highest(const PlayerRecord& r, bool beetles) {
    for (int a = 5; a >= 1; --a) {
        const int32_t v = beetles ? r.beetleAreas[a - 1].wallInProgress : r.bridgeAreas[a - 1].TVR3BridgeInProgress;
        if (v != 0) return a;
    }
    return 0;
}

int64_t getField(int field) {
    PlayerRecord* r = record();
    switch (field) {
        case kPriorScene: return gWorldMem ? gWorldMem->priorScene : 0;
        case kCurrentScene: return gWorldMem ? gWorldMem->currentScene : 0;
        case kOsVersion: return 32;
        case kInPracticeMode: return playerDB ? playerDB->practice : 0;
        default: break;
    }
    if (!r) {
        // The index word is taken even without a player, so the script goes on at the same word as
        // it would with one; the four fields named here have no index.
        if (field != kWallInProgress && field != kBridgeInProgress && field != kPlayerWon &&
            field != kCharacterChoice)
            indexWord();
        return 0;
    }
    switch (field) {
        case kPuzzleLevel: return playerDB->getLevel(indexWord());
        case kIntVariable: return playerDB->scriptInt(indexWord());
        case kBridgeUp: {
            const int i = indexWord();
            // Indexes count from 1 and the array from 0: index 5 reads stages[4].
            return inRange(i, 1, 5) && r->stages[i - 1].bridgeUp != 0;
        }
        case kArmsDown: {
            const int i = indexWord();
            return inRange(i, 1, 5) && r->beetleAreas[i - 1].armsDown != 0;
        }
        case kBridgeSealed: {
            const int i = indexWord();
            return inRange(i, 1, 5) && r->bridgeAreas[i - 1].TVR3BridgeSealed != 0;
        }
        case kWallInProgress: return highest(*r, true);
        case kBridgeInProgress: return highest(*r, false);
        case kNumTools: {
            const int i = indexWord();
            return inRange(i, 0, kNumToolKinds - 1) ? r->numTools[i] : 0;
        }
        case kPlayerWon: return r->playerWon;
        case kPuzzleRight:
        case kPuzzleWrong: {
            const int i = indexWord();
            if (!inRange(i, 0, kNumPuzzlePairs - 1)) return 0;
            return field == kPuzzleRight ? r->puzzleScores[i].puzzleRight : r->puzzleScores[i].puzzleWrong;
        }
        case kCharacterChoice: return r->characterChoice;
        default: return 0;
    }
}

void setField(int field, const char* text) {
    const int64_t value = decimal(text);
    // Narrowed copies for the two field widths: the text "70000" sets a 16-bit field to 4464 and a
    // 32-bit one to 70000.
    const auto i16 = static_cast<int16_t>(value);
    const auto i32 = static_cast<int32_t>(value);
    switch (field) {
        case kPriorScene:
            if (gWorldMem) gWorldMem->priorScene = i32;
            return;
        case kCurrentScene:
            if (gWorldMem) gWorldMem->currentScene = i32;
            return;
        case kInPracticeMode:
            if (playerDB) playerDB->practice = i32;
            return;
        case kOsVersion:
        case kWallInProgress:
        case kBridgeInProgress: return;
        default: break;
    }
    PlayerRecord* r = record();
    const bool indexed = field != kPlayerWon && field != kCharacterChoice;
    // Read before the null check below, so that the word is used up with or without a player, as
    // in getField.
    const int i = indexed ? indexWord() : 0;
    if (!r) return;
    switch (field) {
        // setLevel takes the value first and the index second, the reverse of setScriptInt.
        case kPuzzleLevel: playerDB->setLevel(i16, i); return;
        case kIntVariable:
            if (gWorldMem) gWorldMem->setIntVariable(i, i16);
            else playerDB->setScriptInt(i, i16);
            return;
        case kBridgeUp:
            if (inRange(i, 1, 5)) r->stages[i - 1].bridgeUp = i32;
            return;
        case kArmsDown:
            if (inRange(i, 1, 5)) r->beetleAreas[i - 1].armsDown = i32;
            return;
        case kBridgeSealed:
            if (inRange(i, 1, 5)) r->bridgeAreas[i - 1].TVR3BridgeSealed = i32;
            return;
        case kNumTools:
            if (inRange(i, 0, kNumToolKinds - 1)) r->numTools[i] = i16;
            return;
        case kPlayerWon: r->playerWon = i32; return;
        case kPuzzleRight:
            if (inRange(i, 0, kNumPuzzlePairs - 1)) r->puzzleScores[i].puzzleRight = i16;
            return;
        case kPuzzleWrong:
            if (inRange(i, 0, kNumPuzzlePairs - 1)) r->puzzleScores[i].puzzleWrong = i16;
            return;
        case kCharacterChoice: r->characterChoice = i16; return;
        default: return;
    }
}

// A link that calls one of the field accessors with the value it is given.
class FieldLink : public QXLink {
public:
    FieldLink(int field, bool setter) : field_(field), setter_(setter) {}
    void call() const override { callWithValue(value); }
    // The one argument carries either kind of pointer: a decimal text for a setter, or a buffer of
    // at least kGetBufferSize bytes for a getter.
    void callWithValue(std::intptr_t v) const override {
        if (setter_) setField(field_, reinterpret_cast<const char*>(v));
        else
            std::snprintf(reinterpret_cast<char*>(v), QXScriptableObject::kGetBufferSize, "%lld",
                          static_cast<long long>(getField(field_)));
    }
    QXLink* clone() const override { return new FieldLink(*this); }

private:
    int field_;
    bool setter_;
};

}  // namespace

void RWorldPort::declareMembers() {
    for (int f = 0; f < kFieldCount; ++f) {
        // Every property gets both links, even those whose sets setField ignores.
        const FieldLink setter(f, true), getter(f, false);
        addDataProperty(kFieldNames[f], &setter, &getter);
    }
}

namespace {

QXScriptableObject* makeWorldPort() { return new RWorldPort; }
// Constructed during static initialization with the script class name and its factory.
QXSR worldPortClass("RWorldPort", makeWorldPort);

}  // namespace
