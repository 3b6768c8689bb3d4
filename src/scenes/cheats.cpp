/*
 * Turns typed words into tester actions. The after-message link runs keySequenceHook, which
 * appends each typed character to a rolling buffer and searches it for the registered sequences; a
 * hit calls the entry's link at once or leaves the entry pending until Enter delivers a number.
 * CheatManager's constructor installs the hook and registers its member functions, and its
 * destructor removes them. Buffer, table and pending entry are shared by the whole program, so
 * there is one watcher at a time. Scene jumps go through the link that the current scene sets.
 */
#include "scenes/cheats.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "framework/core/qxapp.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "objects/rambient.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/win.h"
#include "runtime/debugopts.h"
#include "runtime/gamemain.h"
#include "runtime/playerdb.h"
#include "runtime/scriptlookup.h"
#include "scenes/mapscene.h"

KeySequenceEntry keySequenceTable[kKeySequenceCount];

namespace {

// One past the highest table entry taken since installation. Removing a sequence leaves a hole and
// does not lower this, so loops up to it must skip null callbacks.
int32_t usedCount = 0;
char typed[kKeySequenceBufferSize + 1] = {};
int32_t lastPos = -1;
// Table index of the sequence whose number is being typed, or -1.
int32_t pendingEntry = -1;
// Static because callbacks get its address; the next number overwrites it.
int32_t number = 0;
int32_t enabled = 0;

constexpr uint8_t kEnter = 0x8D;
constexpr size_t kMaxChosenPath = 127;

void copyText(char* out, size_t size, const char* text) {
    size_t n = 0;
    if (text)
        while (n + 1 < size && text[n]) {
            out[n] = text[n];
            ++n;
        }
    out[n] = 0;
}

// The decimal number at the start of the text: an optional sign and
// digits, 0 when there are none; kept within 32 bits.
int32_t leadingNumber(const char* text) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // The cap at 2147483648 after each digit keeps the product far from 64-bit overflow, yet
        // still lets -2147483648 through; the positive side is cut to 2147483647 below.
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    return static_cast<int32_t>(v);
}

int32_t numberAt(std::intptr_t pointer) {
    const auto* p = reinterpret_cast<const int32_t*>(pointer);
    return p ? *p : 0;
}

CheatManager* theManager = nullptr;

// The game's shut-down deletes the manager.
const bool servicesSet = [] {
    gameServices.destroyCheatManager = CheatManager::destroy;
    return true;
}();

}  // namespace

// ---------------------------------------------------------------------------
// The watcher.

void installKeySequenceHook() {
    enabled = 1;
    for (KeySequenceEntry& e : keySequenceTable) {
        delete e.callback;
        e = KeySequenceEntry{};
    }
    clearKeySequenceBuffer();
    pendingEntry = -1;
    usedCount = 0;
    if (theApp) {
        QXLinkToFct link(keySequenceHook);
        theApp->setAfterMessageLink(&link);
    }
}

void removeKeySequenceHook() {
    if (theApp) theApp->setAfterMessageLink(nullptr);
    for (int32_t i = 0; i < usedCount; ++i) {
        delete keySequenceTable[i].callback;
        keySequenceTable[i].callback = nullptr;
    }
    pendingEntry = -1;
}

void addKeySequence(const QXLink* callback, const char* sequence, const char* description, int32_t userValue) {
    if (!callback || !sequence) return;
    int32_t i = 0;
    while (i < kKeySequenceCount && keySequenceTable[i].callback) ++i;
    if (i == kKeySequenceCount) return;
    KeySequenceEntry& e = keySequenceTable[i];
    copyText(e.sequence, sizeof e.sequence, sequence);
    // The mark is looked for in the 15 characters that were kept: "jarb,#" is stored as "jarb"
    // with wantsNumber set to 1.
    char* mark = std::strstr(e.sequence, ",#");
    e.wantsNumber = mark ? 1 : 0;
    if (mark) *mark = 0;
    e.callback = callback->clone();
    copyText(e.description, sizeof e.description, description);
    e.userValue = userValue;
    if (i == usedCount) ++usedCount;
}

void removeKeySequence(const char* sequence) {
    if (!sequence) return;
    for (int32_t i = 0; i < usedCount; ++i) {
        KeySequenceEntry& e = keySequenceTable[i];
        // Stored sequences have lost their ",#", so "jarb" finds its entry and "jarb,#" does not.
        if (e.callback && std::strcmp(e.sequence, sequence) == 0) {
            delete e.callback;
            e.callback = nullptr;
            if (pendingEntry == i) pendingEntry = -1;
            return;
        }
    }
}

void clearKeySequenceBuffer() {
    std::memset(typed, 0, sizeof typed);
    lastPos = -1;
}

uint8_t typedCharOfMessage() {
    platform::Message m;
    getCurrentEvent(m);
    return m.message == platform::kMsgChar ? currentEventChar() : 0;
}

void keySequenceHook(std::intptr_t) {
    const uint8_t c = typedCharOfMessage();
    if (c == 0 || !enabled) return;
    // With all 65 places used, the oldest character drops out: lastPos goes from 64 to 63, the new
    // character lands at 64 and the zero at 65.
    if (lastPos == kKeySequenceBufferSize - 1) {
        std::memmove(typed, typed + 1, kKeySequenceBufferSize - 1);
        --lastPos;
    }
    typed[++lastPos] = static_cast<char>(c);
    typed[lastPos + 1] = 0;
    for (int32_t i = 0; i < usedCount; ++i) {
        KeySequenceEntry& e = keySequenceTable[i];
        // An empty sequence is skipped because strstr would find it in any text.
        if (!e.callback || e.sequence[0] == 0 || !std::strstr(typed, e.sequence)) continue;
        // Clearing before the call keeps the same characters from matching again, and leaves later
        // entries of this loop an empty buffer to search.
        clearKeySequenceBuffer();
        if (e.wantsNumber) {
            pendingEntry = i;
        } else {
            // A plain word typed in between cancels a waiting number.
            pendingEntry = -1;
            e.callback->value = 0;
            e.callback->call();  // may change the table
        }
    }
    if (pendingEntry >= 0 && c == kEnter) {
        // After "jarb", typing "12" and Enter leaves the digits and the Enter code in the buffer,
        // and parsing stops at that code with 12. A letter before the digits gives 0.
        number = leadingNumber(typed);
        QXLink* callback = keySequenceTable[pendingEntry].callback;
        // Reset before the call, so the callback meets a watcher that waits for nothing.
        clearKeySequenceBuffer();
        pendingEntry = -1;
        if (callback) callback->callWithValue(reinterpret_cast<std::intptr_t>(&number));
    }
}

int32_t keySequenceUsedCount() { return usedCount; }
const char* keySequenceBuffer() { return typed; }
int32_t keySequencePendingEntry() { return pendingEntry; }

// ---------------------------------------------------------------------------
// The cheat manager.

CheatManager* CheatManager::instance() {
    if (!theManager) theManager = new CheatManager;
    return theManager;
}

CheatManager* CheatManager::existing() { return theManager; }

void CheatManager::destroy() {
    delete theManager;
    theManager = nullptr;
}

CheatManager::CheatManager() {
    // Must come first, as it empties the table that the loop below fills.
    installKeySequenceHook();
    using L = QXLinkToObj<CheatManager>;
    const struct {
        L link;
        const char* text;
        const char* description;
    } words[] = {
        {L(this, &CheatManager::chooseScript), "plumek", "choose the next scene's script"},
        {L(this, &CheatManager::jumpToScriptNumber), "jarb,#", "jump to the script of that number"},
        {L(this, &CheatManager::forceDataSetNumber), "fendo,#", "force the next data set"},
        {L(this, &CheatManager::toggleDataSetDisplay), "quonwerbs", "show or hide the data-set numbers"},
        {L(this, &CheatManager::backgroundAnimsOff), "tolvrix", "background animations off"},
        {L(this, &CheatManager::backgroundAnimsOn), "kestu", "background animations on"},
        {L(this, &CheatManager::setPlayerWon), "zuq", "the player has won"},
        {L(this, &CheatManager::setUpdateFlash), "brelkanifop,#", "flash the redrawn areas"},
    };
    for (const auto& w : words) addKeySequence(&w.link, w.text, w.description, 0);
}

CheatManager::~CheatManager() {
    delete scene;
    scene = nullptr;
    removeKeySequenceHook();
}

void CheatManager::setSceneLink(const QXLink* link) { QXLink::store(scene, link); }

void CheatManager::leaveFor(const char* name) {
    // The name is set first because the scene link makes the scene leave for it.
    setMapSceneName(name);
    if (scene) scene->call();
}

void CheatManager::chooseScript() {
    const std::string path = chooseScriptFile();
    if (path.empty()) return;
    // Keeps what follows the last backslash: "d:\work\abc.mps" gives "abc.mps".
    const size_t slash = path.rfind('\\');
    leaveFor(slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1);
}

void CheatManager::jumpToScriptNumber(std::intptr_t n) {
    if (const char* name = ScriptFactory::getScriptName(numberAt(n))) leaveFor(name);
}

void CheatManager::forceDataSetNumber(std::intptr_t n) { dbgSetTvrVisit(numberAt(n)); }

void CheatManager::toggleDataSetDisplay() { dbgSetDisplayDataSets(dbgDisplayDataSets() ? 0 : 1); }

void CheatManager::backgroundAnimsOff() { setAmbientAnimsOff(1); }

void CheatManager::backgroundAnimsOn() { setAmbientAnimsOff(0); }

void CheatManager::setPlayerWon() {
    if (playerDB) playerDB->current.playerWon = 1;
}

void CheatManager::setUpdateFlash(std::intptr_t n) {
    int32_t ticks = numberAt(n);
    // Holds the typed number within 0 to 100, so 250 sets 100.
    if (ticks < 0) ticks = 0;
    if (ticks > 100) ticks = 100;
    if (gameWindow) gameWindow->flashTicks = ticks;
}

std::string chooseScriptFile() {
    // The folder is put back after the dialog, which may change it, so relative paths keep their
    // meaning.
    const std::string saved = platform::currentFolder();
    std::string chosen = platform::dialog::chooseFile("Script", "*.mps");
    platform::setCurrentFolder(saved.c_str());
    // A path that does not fit the name buffer is refused, as cancelled.
    if (chosen.size() > kMaxChosenPath) chosen.clear();
    return chosen;
}
