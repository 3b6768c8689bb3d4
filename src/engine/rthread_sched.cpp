// Script threads: lifecycle, the scheduler task, timers, events, script
// switching and the module's start-up and shut-down.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/qxscriptable.h"
#include "engine/rthread.h"
#include "engine/rthread_link.h"
#include "engine/rvar.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxstartup.h"
#include "framework/core/qxtask.h"
#include "framework/core/qxutil.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/random.h"

namespace {

// Ticks of 1/60 second counted on from the millisecond clock, so that they
// keep running across its wrap (32 bits of ticks, compared wrap-safely).
uint32_t defaultClock() {
    static bool started = false;
    static uint32_t lastMs = 0;
    static uint64_t elapsedMs = 0;
    uint32_t ms = milliseconds();
    if (!started) {
        started = true;
        elapsedMs = ms;
    } else {
        // Unsigned subtraction gives the right distance across the wrap: from 4294967290 to 4 it
        // yields 10 ms.
        elapsedMs += static_cast<uint32_t>(ms - lastMs);
    }
    lastMs = ms;
    // 3/50 is 60/1000, so 1000 ms make 60 ticks. Converting the running total instead of each
    // difference keeps rounding losses from adding up.
    return static_cast<uint32_t>(elapsedMs * 3u / 50u);
}

int defaultAlert(const char* text) { return alertBox(text, kAlertOkCancel | kAlertTaskModal, nullptr); }

void defaultExit(int code) { std::exit(code); }

void defaultQuit() {
    if (theApp) theApp->quit();
}

uint32_t nextRecordId = 1;
char pendingNameBuffer[kNameSize] = {};

void copyName(char* destination, size_t size, const char* source) {
    // A null source becomes an empty string, and a longer one is cut to fit with its terminator.
    std::snprintf(destination, size, "%s", source ? source : "");
}

char* duplicate(const char* source) {
    size_t n = std::strlen(source);
    char* copy = new char[n + 1];
    std::memcpy(copy, source, n + 1);
    return copy;
}

// Refuses a name too long for the name buffers with the load-failure message.
bool nameFits(const char* name) {
    // The length must be below kNameSize to leave room for the terminator. The exit hook below may
    // return, so callers have to act on the false result.
    if (std::strlen(name) < static_cast<size_t>(kNameSize)) return true;
    std::string message = "can't find ";
    message += name;
    YThread::alert(message.c_str());
    YThread::exitProgram(1);
    return false;
}

void engineInit() { YThread::moduleInit(); }
void engineTerm() { YThread::moduleTerm(); }
QXAppInitTerm engineRecord{engineInit, engineTerm, kStartupOther, nullptr};
// The constant exists for its initialiser, which registers the start-up and shut-down functions
// during static initialisation.
const bool engineRegistered = registerInitTerm(&engineRecord);

}  // namespace

QXList<YThread> YThread::threads;
QXTask* YThread::scheduler = nullptr;
QXList<eventRecord> YThread::events;
QXList<ThreadStack> YThread::scriptStack;
YThread* YThread::pendingThread = nullptr;
int32_t YThread::pendingVariable = 0;
// Either null or a pointer to pendingNameBuffer, so it needs no freeing.
const char* YThread::pendingName = nullptr;
int16_t YThread::secondTick = 0;
int32_t YThread::lastSecondMark = 0;
bool YThread::haveSecondMark = false;
int32_t YThread::synchronousEvents = 0;
int32_t YThread::pauseDeadline = 0;
bool YThread::pauseSet = false;
char YThread::sayBuffer[256] = {};
uint32_t (*YThread::clock)() = defaultClock;
int64_t YThread::runOnLimit = INT64_MAX;
int (*YThread::alert)(const char*) = defaultAlert;
// Looks up alert at the time of the call, so replacing alert redirects script faults as well.
void (*YThread::scriptFault)(const char*) = [](const char* text) { YThread::alert(text); };
void (*YThread::exitProgram)(int) = defaultExit;
void (*YThread::quitApplication)() = defaultQuit;

// ---- records -------------------------------------------------------------------

eventRecord::eventRecord(int32_t pc, QXScriptableObject* object, const char* name, YThread* owner)
    : handlerPc(pc), receiver(object), receiverName(name), thread(owner), id(nextRecordId++) {
    // When the counter wraps, 0 is skipped and the ids go on from 1.
    if (nextRecordId == 0) nextRecordId = 1;
    YThread::events.append(this);
}

// A record deleted anywhere leaves the list, so a link that still holds its id finds nothing.
eventRecord::~eventRecord() { YThread::events.remove(this); }

eventRecord* eventRecord::find(uint32_t wanted) {
    return yFirstOf(YThread::events, [wanted](eventRecord* r) { return r->id == wanted; });
}

// Gives the copied object a record of its own with the same handler and thread, then writes the
// new id into the copied handler link. Without that the copy's events would run under the
// original's record and receiver.
void eventRecord::copyFor(std::intptr_t pair) {
    auto* copy = reinterpret_cast<QXSEventCopy*>(pair);
    if (!copy || !copy->handlerLink || !copy->newOwner) return;
    auto* record = new eventRecord(handlerPc, copy->newOwner, nullptr, thread);
    copy->handlerLink->value = static_cast<std::intptr_t>(record->id);
}

ThreadStack::~ThreadStack() { delete[] scriptName; }

// ---- lifecycle -----------------------------------------------------------------

bool YThread::isLive(const YThread* thread) {
    // Compares addresses without following the pointer, so it can be asked about a thread that has
    // already been destroyed.
    return thread && yFirstOf(threads, [thread](YThread* t) { return t == thread; }) != nullptr;
}

// Makes the one task that drives runAll. Without theApp there is no task list, so nothing happens
// and a later thread tries again.
void YThread::enterScheduler() {
    if (scheduler || !theApp) return;
    QXLinkToFct link(&YThread::runAll);
    scheduler = new QXTask(&link, 0);
    theApp->tasks.remove(scheduler);
    theApp->tasks.add(scheduler);
}

YThread::YThread(const char* name, YScriptProvider scriptProvider) : provider(scriptProvider) {
    enterScheduler();
    scriptName[0] = 0;
    if (threads.count > 0) {
        // One variable table serves every thread: a second thread would run
        // on variables the first one's loads clear.
        alert("only one script thread can run");
        return;
    }
    theHeap.init();
    setScript(name);
    // Only a thread whose script loaded is listed and scheduled. The caller still owns the object
    // either way and can read loaded to tell.
    if (loaded) threads.append(this);
    else freeCode();
}

YThread::YThread(QXIStream* stream) {
    enterScheduler();
    scriptName[0] = 0;
    if (threads.count > 0) {
        alert("only one script thread can run");
        return;
    }
    // The table is shared and may hold words from an earlier load, while compiled data needs it to
    // have just the two built-in entries.
    theHeap.clear();
    theHeap.init();
    resetFields();
    stack = new int16_t[YTSTACK];
    currentFile[0] = 0;
    loaded = openStream(stream) ? 1 : 0;
    if (loaded) threads.append(this);
    else freeCode();
}

YThread::~YThread() {
    if (pendingThread == this) pendingThread = nullptr;
    bool wasListed = threads.remove(this) != nullptr;
    // A thread turned away by the constructor was never listed, so destroying it leaves the events
    // of the running thread alone.
    if (wasListed) events.clear(true);
    if (threads.count == 0) {
        // No thread is left to use the task, the records or the table.
        delete scheduler;  // leaves the task list
        scheduler = nullptr;
        events.clear(true);
        theHeap.clear();
    }
    freeCode();
}

// Sets the run state for a fresh script: conditions true, events on, no open loop, an empty stack.
// running becomes 0, so whoever loads the script has to set it to 1 afterwards.
void YThread::resetFields() {
    blocked = inEvent = waiting = running = tracing = 0;
    stackFullReported = false;
    idleCount = idleSeconds = scheduleSeconds = scheduleCount = 0;
    idleHandler = scheduleHandler = 0;
    condition = 1;
    eventsOn = 1;
    eventCallDepth = 0;
    pc = sp = status = 0;
    loopTop = -1;
    refused = stalled = 0;
    indexPos = 0;
    scriptError = 0;
    procedurePending = 0;
}

// Null asks the user for a script, and an empty name leaves the thread with none. The outcome is
// in loaded, and a thread that loaded is not yet running.
void YThread::setScript(const char* name) {
    char chosen[kNameSize] = {};
    if (!name) {
        askScriptName(chosen, false);
        name = chosen;
    }
    // The name may live in the variable table, which the reset clears.
    if (!nameFits(name)) {
        reset();
        resetFields();
        return;
    }
    char copy[kNameSize];
    copyName(copy, sizeof copy, name);
    copyName(scriptName, sizeof scriptName, copy);
    reset();
    // A failed load may have left words behind: every load starts on a table
    // holding only SYSTEM and RECEIVER, and no record names a variable.
    events.clear(true);
    theHeap.clear();
    theHeap.init();
    resetFields();
    if (copy[0]) {
        // The previous stack is gone by now: reset() frees it after a load that worked, and the
        // freeCode() below after one that failed.
        stack = new int16_t[YTSTACK];
        loaded = openFile(copy) ? 1 : 0;
        if (!loaded) freeCode();
    }
}

void YThread::reset() {
    // Does nothing when no script is loaded, which is why setScript clears the events and the
    // table once more itself.
    if (!loaded) return;
    clearEvents();
    freeCode();
    theHeap.clear();
    theHeap.init();
    loaded = 0;
}

void YThread::clearEvents() {
    running = 0;
    events.clear(true);
}

void YThread::freeCode() {
    delete[] cells;
    delete[] indices;
    delete[] stack;
    delete[] words;
    // Nulling the pointers lets freeCode() run twice, as it does when a thread is destroyed after
    // a failed load.
    cells = nullptr;
    indices = nullptr;
    stack = nullptr;
    words = nullptr;
    quick.clear();
    cellCount = indexCount = 0;
}

// ---- scheduling ------------------------------------------------------------------

void YThread::runAll(std::intptr_t) {
    if (threads.count == 0) return;
    uint32_t tick = clock();
    if (!haveSecondMark) {
        lastSecondMark = static_cast<int32_t>(tick);
        haveSecondMark = true;
    } else if (static_cast<int32_t>(tick - static_cast<uint32_t>(lastSecondMark)) > 60) {
        secondTick = 1;
        lastSecondMark = static_cast<int32_t>(tick);
    }
    bool work = false;
    for (QXListElement<YThread>* e = threads.head; e;) {
        // Read before run(), because a step may take the thread off the list.
        QXListElement<YThread>* next = e->next;
        YThread* t = e->item;
        // A result of 1 means that a script switch is waiting. It is carried out below, once no
        // thread is in the middle of a step whose code would be freed.
        if (t->run()) break;
        if (t->running && !t->blocked && !t->waiting && t->cells && t->pc < t->cellCount) work = true;
        e = next;
    }
    // Cleared after the walk, so each thread reached in this pass sees the same second.
    secondTick = 0;
    if (pendingThread) {
        pendingThread->switchScript();
        work = true;
    }
    if (work) platform::noteWork();
}

// A requested name comes first, then a variable holding the name; with neither, the script returns
// to its caller through popScript().
void YThread::switchScript() {
    events.clear(true);
    if (pendingName) {
        char name[kNameSize];
        // Copied to the stack, and the request cleared, before setScript starts loading.
        copyName(name, sizeof name, pendingName);
        pendingName = nullptr;
        setScript(name);
        if (loaded) running = 1;
    } else if (pendingVariable) {
        YVariable* v = theHeap.at(pendingVariable);
        // Must be a copy, because setScript clears the table that holds the variable.
        std::string name = v ? v->resolvedText() : "";
        pendingVariable = 0;
        setScript(name.c_str());
        if (loaded) running = 1;
    } else {
        popScript();
    }
    pendingThread = nullptr;
}

// Runs one turn: until the status ends it, the thread stalls or a script switch is pending.
// Returns 1 for a pending switch and 0 otherwise.
int32_t YThread::run() {
    if (secondTick && tickTimers()) return 0;
    do {
        if (pendingThread) {
            // A status below -1 carries the number of the variable with the script name, negated:
            // -7 stands for variable 7.
            if (status < -1) pendingVariable = -status;
            return 1;
        }
        if (status == kStatusRunOn && !tracing && runPlainCells() > 0) {
            if (stalled) break;  // a handler run inside the last cell stalled
            // Goes to the loop condition, so a status set by the plain cells can still end the
            // turn.
            continue;
        }
        step(nullptr);
        if (stalled) break;
    } while (status != kStatusStep && status != kStatusTurnOver && status != kStatusEventDone);
    return 0;
}

// Remembers the current script on the stack so that popScript() can return to it. A null name, the
// current script or an overlong name pushes nothing.
void YThread::callScript(const char* name) {
    if (!name || std::strcmp(name, scriptName) == 0 || !nameFits(name)) return;
    auto* entry = new ThreadStack;
    entry->scriptName = duplicate(scriptName);
    scriptStack.append(entry);
    requestScript(name);
}

void YThread::requestScript(const char* name) {
    if (!name || std::strcmp(name, scriptName) == 0 || !nameFits(name)) return;
    // Only notes the request, since the running code can't be replaced during a step. The name is
    // copied because it may not outlive the call.
    copyName(pendingNameBuffer, sizeof pendingNameBuffer, name);
    pendingThread = this;
    pendingName = pendingNameBuffer;
}

void YThread::popScript() {
    ThreadStack* last = scriptStack.tail ? scriptStack.tail->item : nullptr;
    // With no caller left the script is unloaded and the thread stops.
    if (!last) {
        reset();
        running = 0;
        return;
    }
    // Copied before the entry that owns it is deleted.
    std::string name = last->scriptName ? last->scriptName : "";
    scriptStack.remove(last);
    delete last;
    setScript(name.c_str());
    if (loaded) running = 1;
}

void YThread::saveScriptStack(const char* fileName) {
    std::string host = platform::hostPath(fileName);
    std::FILE* f = host.empty() ? nullptr : std::fopen(host.c_str(), "w");
    if (!f) return;
    for (QXListElement<ThreadStack>* e = scriptStack.head; e; e = e->next)
        std::fprintf(f, "%s\n", e->item->scriptName);
    std::fclose(f);
}

void YThread::loadScriptStack(const char* fileName) {
    std::string host = platform::hostPath(fileName);
    std::FILE* f = host.empty() ? nullptr : std::fopen(host.c_str(), "r");
    if (!f) return;
    char word[kNameSize];
    // Reads up to 127 characters and adds a terminator, so kNameSize must be at least 128.
    while (std::fscanf(f, "%127s", word) == 1) {
        auto* entry = new ThreadStack;
        entry->scriptName = duplicate(word);
        // Entries are added behind those already there, so the last line of the file becomes the
        // first script to return to.
        scriptStack.append(entry);
    }
    std::fclose(f);
}

// ---- timers ------------------------------------------------------------------------

bool YThread::fireTimer(int32_t handler, const char* word) {
    auto* record = new eventRecord(handler, nullptr, word, this);
    // The id is kept because the step may delete the record; looking it up again avoids touching a
    // freed one.
    uint32_t id = record->id;
    step(record);
    delete eventRecord::find(id);  // unless the step already let it go
    // False means that the handler was refused. tickTimers then keeps its counters and tries again
    // at the next second.
    return refused == 0;
}

// Runs once per second mark. True tells run() that a handler took this turn; with a negative
// status it returns false and the turn goes on.
bool YThread::tickTimers() {
    ++scheduleCount;
    ++idleCount;
    // With scheduleSeconds at 10 this fires at the 11th count, provided that idleCount has reached
    // 5. The handler is dropped after firing, whereas the idle handler below stays and repeats.
    if (scheduleHandler && scheduleCount > scheduleSeconds && idleCount > 4) {
        if (fireTimer(scheduleHandler, YStatementTable[14].word)) {
            scheduleHandler = 0;
            idleCount = 0;
            scheduleCount = 0;
            return status >= 0;
        }
    }
    if (idleHandler && idleCount > idleSeconds) {
        if (fireTimer(idleHandler, YStatementTable[15].word)) {
            idleCount = 0;
            return status >= 0;
        }
    }
    return false;
}

void YThread::resetAllIdle(std::intptr_t) {
    for (QXListElement<YThread>* e = threads.head; e; e = e->next) e->item->resetIdle();
}

void YThread::blockAll() {
    for (QXListElement<YThread>* e = threads.head; e; e = e->next) e->item->block();
}

void YThread::unblockAll() {
    for (QXListElement<YThread>* e = threads.head; e; e = e->next) e->item->unblock();
}

// ---- events ----------------------------------------------------------------------

void YThread::interrupt(std::intptr_t recordId) {
    eventRecord* record = eventRecord::find(static_cast<uint32_t>(recordId));
    // Events that arrive while a switch is pending are dropped, as their handlers belong to a
    // script about to be unloaded.
    if (!record || pendingThread) return;
    int32_t saved = status;
    // Run-on status makes the handler run within this call. The interrupted status is put back at
    // the end.
    if (synchronousEvents) status = kStatusRunOn;
    bool first = true;
    do {
        // Only the first step starts the handler; later ones continue it without the record, which
        // may be gone by then.
        step(first ? record : nullptr);
        first = false;
        if (pendingThread && status < -1) pendingVariable = -status;
        if (stalled) break;
    } while (status != kStatusStep && !pendingThread && status != kStatusEventDone && status != kStatusTurnOver);
    if (synchronousEvents) status = saved;
}

// ---- module ------------------------------------------------------------------------

void YThread::moduleInit() {
    // Lengths are stored in 8 bits, so a statement word may have at most 255 characters.
    for (YStatementRow& row : YStatementTable) row.length = static_cast<uint8_t>(std::strlen(row.word));
    platform::seedRandomAtStart();
}

void YThread::moduleTerm() {
    clearFunctions();
    // With the list empty isLive() is false for every thread, so links that are still held do
    // nothing.
    threads.clear(false);
    delete scheduler;
    // A thread destroyed after shut-down deletes the scheduler again, which is harmless on null.
    scheduler = nullptr;
    theHeap.clear();
    events.clear(true);
    scriptStack.clear(true);
    includeStack.clear(true);
    pendingThread = nullptr;
    pendingName = nullptr;
    pendingVariable = 0;
}
