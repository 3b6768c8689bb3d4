// Interpreter: one instruction per step.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/rthread.h"
#include "engine/rthread_link.h"
#include "engine/rvar.h"
#include "engine/rvar_quick.h"
#include "engine/qxscriptable.h"
#include "platform/files.h"

namespace {

// Trace names of the internal opcodes.
struct YOpName {
    int32_t opcode;
    const char* name;
};
constexpr YOpName YOpNames[9] = {
    {11, "jumping"},        {15, "return from procedure"}, {16, "return from interrupt"},
    {12, "check condition"}, {18, "assignment"},            {7, "procedure header"},
    {8, "for"},             {21, "run-time call"},         {9, "loop iteration"},
};

// Words with a meaning of their own after "drop".
constexpr const char* YDropTargets[11] = {
    "schedule", "idle", "stack", "wait", "file", "thread", "[", "{", "trinkets", "var", "script",
};

// Appends printf-style text to a bounded detail buffer.
void addDetail(char* buffer, int32_t size, const char* format, ...) {
    size_t used = std::strlen(buffer);
    if (used + 1 >= static_cast<size_t>(size)) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer + used, static_cast<size_t>(size) - used, format, args);
    va_end(args);
}

const char* nameOf(YVariable* v) {
    const char* n = v ? v->name() : nullptr;
    return n ? n : "";
}

const char* textOf(YVariable* v, int32_t* length = nullptr) {
    if (!v) {
        if (length) *length = 0;
        return "";
    }
    return v->text(length);
}

YVariable* resolve(YVariable* v) { return v ? v->resolved() : nullptr; }

// The raw value text of a word into buffer (kYBufferSize bytes), an element
// giving its element variable's; its length.
int32_t rawValue(YVariable* v, char* buffer) {
    int32_t r = v->evaluate(buffer);
    return r < 0 ? -r : static_cast<int32_t>(std::strlen(buffer));
}

// Removes and deletes the first event record of an object.
void dropRecordOf(QXScriptableObject* object) {
    if (!object) return;
    eventRecord* record = yFirstOf(YThread::events, 
        [object](eventRecord* r) { return r->receiver == object; });
    delete record;
}

// A plain file name in the current folder: no folder separator, drive or "..".
bool isPlainFileName(const char* name) {
    if (!name || !*name) return false;
    if (std::strchr(name, '\\') || std::strchr(name, '/') || std::strchr(name, ':')) return false;
    if (std::strstr(name, "..")) return false;
    return true;
}

int16_t clampToInt16(int32_t v) { return static_cast<int16_t>(v); }

// Bounded copy of a text into a buffer of kYBufferSize bytes.
void copyText(char* buffer, const char* text) {
    size_t n = std::strlen(text);
    if (n >= static_cast<size_t>(kYBufferSize)) n = kYBufferSize - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

}  // namespace

int32_t YThread::opName(int32_t opcode, int32_t* row) {
    for (int i = 0; i < 9; ++i) {
        if (YOpNames[i].opcode == opcode) {
            if (row) *row = i + 1;
            return opcode == kOpAssignment ? 2 : 3;
        }
    }
    for (int i = 0; i < kStatementRows; ++i) {
        if (YStatementTable[i].code == opcode) {
            if (row) *row = -i;
            return 3;
        }
    }
    if (row) *row = 0;
    return 0;
}

const char* YThread::traceName(int32_t opcode) {
    int32_t row = 0;
    if (!opName(opcode, &row)) return nullptr;
    if (row > 0) return YOpNames[row - 1].name;
    return YStatementTable[-row].word;
}

YVariable* YThread::wordAtSlow(int32_t position) const {
    int16_t index = indices[position];
    return index >= 0 ? theHeap.at(index) : nullptr;
}

void YThread::bindWords() {
    delete[] words;
    words = new YVariable*[static_cast<size_t>(indexCount > 0 ? indexCount : 1)];
    for (int32_t i = 0; i < indexCount; ++i) words[i] = indices[i] >= 0 ? theHeap.at(indices[i]) : nullptr;
    quick.assign(static_cast<size_t>(cellCount), QuickCell{});
    quickArguments.clear();
    buildLandings();
}

void YThread::buildLandings() {
    // A jump to a loop's exit leaves the loop (its row goes), so no chain
    // passes through one; execFor takes the exit from the cell after the step.
    std::vector<uint8_t> exits(static_cast<size_t>(cellCount) + 1, 0);
    for (int32_t f = 0; f + 2 < cellCount; ++f) {
        const int32_t e = cells[f + 2].argument;
        if (cells[f].opcode == kOpForHeader && e >= 0 && e <= cellCount) exits[static_cast<size_t>(e)] = 1;
    }
    landing.assign(static_cast<size_t>(cellCount) + 1, cellCount);
    for (int32_t p = 0; p <= cellCount; ++p) {
        int32_t at = p;
        // A bound on the chain: a cycle of jumps stops on one of them.
        for (int32_t hops = 0; hops < 64 && at < cellCount; ++hops) {
            const YCell& c = cells[at];
            if (c.opcode == kOpEndBlock) ++at;
            else if (c.opcode == kOpJump && c.argument >= 0 && c.argument < cellCount && !exits[c.argument]) at = c.argument;
            else break;
        }
        landing[static_cast<size_t>(p)] = at;
    }
}

int32_t YThread::wordIndex(int32_t position) const {
    if (position < 0 || position >= indexCount) return -1;
    int16_t v = indices[position];
    return v < 0 ? -1 : v;
}

void YThread::enterInterrupt(int32_t handlerPc) {
    savedPc = pc;
    savedWaiting = waiting;
    savedSp = sp;
    savedCondition = condition;
    savedLoopTop = loopTop;
    inEvent = 1;
    waiting = 0;
    pc = handlerPc;
}

void YThread::leaveInterrupt() {
    pc = savedPc;
    waiting = savedWaiting;
    sp = savedSp;
    condition = savedCondition;
    // Loops the handler left unfinished are released with it.
    if (loopTop > savedLoopTop) loopTop = savedLoopTop;
    inEvent = 0;
}

void YThread::say(const char* line) {
    std::string host = platform::hostPath("debug.say");
    if (host.empty()) return;
    std::FILE* f = std::fopen(host.c_str(), "a");
    if (!f) return;
    std::fputs(line, f);
    std::fputc('\n', f);
    std::fclose(f);
}

// ---- the step ----------------------------------------------------------------

void YThread::step(eventRecord* event) {
    refused = 0;
    stalled = 0;
    if (!running || blocked || !cells) {
        status = kStatusTurnOver;
        return;
    }
    if (event) {
        if (!eventsOn) {
            status = kStatusEventDone;
            refused = 1;
            return;
        }
        YVariable* receiver = theHeap.at(1);
        if (receiver) {
            const char* scheduleWord = YStatementTable[14].word;
            const char* idleWord = YStatementTable[15].word;
            if (event->receiverName == scheduleWord || event->receiverName == idleWord) {
                receiver->setLink(0);
                receiver->setText(event->receiverName, -1);
            } else {
                QXScriptableObject* object = event->receiver ? event->receiver : QXScriptableObject::current();
                if (object) {
                    receiver->setLink(0);
                    receiver->setObjectShared(object);
                }
            }
        }
        eventCallDepth = 0;
        if (inEvent) leaveInterrupt();
        enterInterrupt(event->handlerPc);
    }
    if (pauseSet && static_cast<int32_t>(clock() - static_cast<uint32_t>(pauseDeadline)) > 0) {
        pauseSet = false;
        pauseDeadline = 0;
        waiting = 0;
    }
    if (waiting) {
        stalled = 1;
        return;
    }

    if (pc < 0 || pc > cellCount) pc = cellCount;
    const YCell cell = cells[pc];
    ++pc;
    const int32_t a = cell.argument;
    int32_t opcode = cell.opcode;

    char detail[512];
    detail[0] = 0;
    char* d = detail;
    const int32_t ds = static_cast<int32_t>(sizeof detail);

    switch (opcode) {
    case kOpCall:
        execCall(a, d, ds);
        break;
    case kOpProcedureHeader:
        if (sp == 0) {
            while (pc < cellCount && cells[pc].opcode != kOpReturn) ++pc;
            if (pc < cellCount) ++pc;
            clearPendingScriptError();
            return;
        }
        execProcedureHeader(a, d, ds);
        break;
    case kOpForHeader:
        if (wordIndex(a) < 0) {
            clearPendingScriptError();
            return;
        }
        execFor(a, d, ds);
        break;
    case kOpLoopIteration:
        execLoopIteration(a, d, ds);
        break;
    case kOpBranchIfFalse:
        if (condition == 0) {
            opcode = kOpJump;
            if (!execJump(a, d, ds)) opcode = kOpEndBlock;  // no trace box
        } else {
            opcode = kOpEndBlock;
        }
        break;
    case kOpJump:
        if (!execJump(a, d, ds)) opcode = kOpEndBlock;
        // Run on without trace, the loop's back edge takes the loop
        // iteration and its branch in the same step: nothing can happen
        // between those cells in this mode.
        if (status == kStatusRunOn && !tracing && cells[pc].opcode == kOpLoopIteration &&
            cells[pc + 1].opcode == kOpBranchIfFalse) {
            execLoopIteration(cells[pc].argument, d, ds);
            pc += 2;
            if (condition == 0) execJump(cells[pc - 1].argument, d, ds);
        }
        break;
    case kOpCheckCondition:
        execCheckCondition(a, d, ds);
        break;
    case kOpEndBlock:
        break;
    case kOpReturn:
        execReturn(d, ds, &opcode);
        break;
    default:
        if (execStatement(opcode, a, d, ds)) break;
        // End of program (or an unknown opcode): stay on this cell; the turn
        // always ends here.
        --pc;
        status = kStatusTurnOver;
        stalled = 1;
        clearPendingScriptError();
        return;
    }
    if (scriptError) clearPendingScriptError();
    if (tracing) finishStep(opcode, detail);
}

bool YThread::execStatement(int32_t opcode, int32_t a, char* d, int32_t ds) {
    switch (opcode) {
    case kOpSay:
        execSay(a, d, ds);
        break;
    case kOpAssignment:
        execAssignment(a, d, ds);
        break;
    case kOpDrop:
        execDrop(a, d, ds);
        break;
    case kOpRunTimeCall:
        execRunTimeCall(a, d, ds);
        break;
    case kOpWait:
        waiting = 1;
        break;
    case kOpIdle:
        execTimer(a, true, d, ds);
        break;
    case kOpSchedule:
        execTimer(a, false, d, ds);
        break;
    case kOpExit:
        running = 0;
        pendingThread = this;
        break;
    case kOpSuspend:
        eventsOn = 0;
        if (tracing) addDetail(d, ds, "suspended");
        break;
    case kOpResume:
        eventsOn = 1;
        if (tracing) addDetail(d, ds, "resumed");
        break;
    case kOpPause:
        execPause(a, d, ds);
        break;
    case kOpDebug:
        execDebug(a, d, ds);
        break;
    case kOpSet:
        execSet(a, d, ds);
        break;
    case kOpGet:
        execGet(a, d, ds);
        break;
    case kOpYield: {
        int32_t length = 0;
        const char* t = textOf(wordAt(a), &length);
        if (wordIndex(a) < 0) length = 0;
        status = length == 2 ? kStatusStep : kStatusRunOn;
        if (tracing) addDetail(d, ds, "%s", t);
        break;
    }
    case kOpPlay:
        execPlay(a, d, ds);
        break;
    case kOpRelay:
        status = -static_cast<int32_t>(a >= 0 && a < indexCount ? indices[a] : -1);
        running = 0;
        pendingThread = this;
        break;
    case kOpQuit:
        if (quitApplication) quitApplication();
        status = -static_cast<int32_t>(a >= 0 && a < indexCount ? indices[a] : -1);
        running = 0;
        pendingThread = this;
        break;
    default:
        return false;
    }
    return true;
}

void YThread::finishStep(int32_t opcode, const char* detail) {
    if (!tracing) return;
    const char* name = traceName(opcode);
    if (!name) return;
    std::string box = name;
    box += '\r';
    box += detail;
    if (inEvent) box += "\r\r[interrupt]";
    if (alert(box.c_str()) != 1) tracing = 0;
}

// ---- control flow --------------------------------------------------------------

void YThread::execCall(int32_t a, char* d, int32_t ds) {
    int32_t index = wordIndex(a);
    YVariable* v = theHeap.at(index);
    if (!v) return;
    // Raw value texts, as they stand (quotes kept).
    char t[kYBufferSize];
    int32_t length = rawValue(v, t);
    // Follow names: a text naming another variable moves there. (A text
    // starting with "+" can only name a literal with that very text.)
    for (int guard = 0; guard < 256 && !(length > 0 && t[0] == '+'); ++guard) {
        int32_t next = theHeap.find(t, length);
        if (next < 0 || next == index) break;
        YVariable* nv = theHeap.at(next);
        if (!nv) break;
        index = next;
        v = nv;
        length = rawValue(v, t);
    }
    if (length > 0 && t[0] == '+') {
        if (!stack || sp >= kMaxStack) {
            // The call is not made; said once, or a runaway recursion would
            // ask for an answer at every call.
            if (!stackFullReported && scriptFault) {
                stackFullReported = true;
                std::string text = std::string("call ") + nameOf(v) + ": the call stack is full (" +
                                   std::to_string(kMaxStack) + " entries); the call is not made";
                scriptFault(text.c_str());
            }
            if (tracing) addDetail(d, ds, "stack full");
            return;
        }
        int32_t target = std::atoi(t + 1);
        push(pc);
        pc = target;
        if (inEvent) ++eventCallDepth;
        if (tracing) addDetail(d, ds, "procedure %s=%d", nameOf(v), static_cast<int>(target));
        return;
    }
    auto* entry = new ThreadStack;
    size_t n = std::strlen(scriptName);
    entry->scriptName = new char[n + 1];
    std::memcpy(entry->scriptName, scriptName, n + 1);
    scriptStack.append(entry);
    status = -index;
    running = 0;
    pendingThread = this;
    if (tracing) addDetail(d, ds, "script %s", nameOf(v));
}

void YThread::execProcedureHeader(int32_t a, char* d, int32_t ds) {
    int32_t returnCell = stack[sp - 1];
    int32_t callCell = returnCell - 1;
    if (tracing) addDetail(d, ds, "Args: ");
    if (callCell < 0 || callCell >= cellCount) return;
    int32_t callList = cells[callCell].argument;
    if (wordIndex(callList) < 0) return;
    for (int32_t k = 1;; ++k) {
        int32_t argIndex = wordIndex(callList + k);
        int32_t paramIndex = wordIndex(a + k);
        if (argIndex < 0 || paramIndex < 0) break;
        YVariable* argument = theHeap.at(argIndex);
        YVariable* parameter = theHeap.at(paramIndex);
        if (!argument || !parameter) break;
        parameter->setTextOf(argument);
        if (tracing) addDetail(d, ds, "%s <- %s [%s] ", nameOf(parameter), nameOf(argument), argument->text());
    }
}

void YThread::execFor(int32_t a, char* d, int32_t ds) {
    int32_t words = 0;
    while (wordIndex(a + words) >= 0) ++words;
    if (words == 1) {
        if (tracing) addDetail(d, ds, "loop while [%s] is true", nameOf(wordAt(a)));
        return;
    }
    if (loopTop >= kLoopRows - 1) {
        // No free loop row: the loop is refused and passed over.
        int32_t exit = (pc + 1 <= cellCount) ? cells[pc + 1].argument : cellCount;
        pc = (exit < 0 || exit > cellCount) ? cellCount : exit;
        if (tracing) addDetail(d, ds, "too many loops");
        return;
    }
    ++loopTop;
    YLoopRow& row = loops[loopTop];
    row.stackDepth = sp;
    YVariable* from = wordAt(a + 1);
    row.counter = clampToInt16(from ? from->integer() : 0);
    if (words < 3) {
        row.limit = 0;
        row.step = -1;
    } else {
        YVariable* to = wordAt(a + 2);
        row.limit = clampToInt16(to ? to->integer() : 0);
        YVariable* by = words >= 4 ? wordAt(a + 3) : nullptr;
        row.step = clampToInt16(by ? by->integer() : 1);
    }
    row.exitPc = (pc + 1 <= cellCount) ? cells[pc + 1].argument : static_cast<int16_t>(cellCount);
    row.direction = row.counter < row.limit ? 1 : -1;
    if (tracing)
        addDetail(d, ds, "counter %s: from %d to %d by %d", nameOf(wordAt(a)), row.counter,
                  row.limit, row.step);
    row.counter = static_cast<int16_t>(row.counter - row.step);
}

inline void YThread::advanceLoop(YVariable* counter) { advanceLoop(loops[loopTop], counter, false); }

inline void YThread::advanceLoop(YLoopRow& row, YVariable* counter, bool kept) {
    row.counter = static_cast<int16_t>(row.counter + row.step);
    if (kept) counter->setKeptInteger(row.counter);
    else if (counter) counter->setInteger(row.counter);
    if (row.direction == 0) {
        condition = 0;
    } else if (row.counter == row.limit) {
        condition = 1;
        row.direction = 0;
    } else if (row.direction > 0) {
        condition = row.counter < row.limit;
    } else {
        condition = row.counter > row.limit;
    }
}

void YThread::execLoopIteration(int32_t a, char* d, int32_t ds) {
    if (wordIndex(a) < 0 || wordIndex(a + 1) < 0) {
        execCheckCondition(a, d, ds);
        return;
    }
    if (loopTop < 0) {
        condition = 0;
        return;
    }
    YVariable* counter = wordAt(a);
    advanceLoop(counter);
    const YLoopRow& row = loops[loopTop];
    if (tracing) addDetail(d, ds, "counter %s=%d target=%d", nameOf(counter), row.counter, row.limit);
}

bool YThread::execJump(int32_t target, char* d, int32_t ds) {
    // A placeholder target (a "break" or "continue" outside every loop) ends
    // the program.
    int32_t to = (target < 0 || target > cellCount) ? cellCount : target;
    pc = to;
    if (loopTop >= 0 && target == loops[loopTop].exitPc) {
        if (tracing) addDetail(d, ds, "leaving a loop nested %d jumping ", static_cast<int>(loopTop));
        --loopTop;
    }
    if (!tracing) return true;
    int32_t targetOp = cells[to].opcode;
    const char* name = traceName(targetOp);
    if (!name || targetOp == kOpJump || targetOp == kOpLoopIteration) return false;
    addDetail(d, ds, "to %s ", name);
    int32_t row = 0;
    int32_t kind = opName(targetOp, &row);
    int32_t list = cells[to].argument;
    if (kind == 2) {
        addDetail(d, ds, "%s=%s", nameOf(wordAt(list)), nameOf(wordAt(list + 1)));
    } else if (row > 0 && row >= 4) {
        for (int32_t k = 0; wordIndex(list + k) >= 0; ++k)
            addDetail(d, ds, "%s ", nameOf(wordAt(list + k)));
    }
    return true;
}

void YThread::execCheckCondition(int32_t a, char* d, int32_t ds) {
    YVariable* v = wordAt(a);
    if (!v) {
        condition = 1;
        if (tracing) addDetail(d, ds, "eternal loop");
        return;
    }
    condition = v->isTrue() ? 1 : 0;
    if (tracing) addDetail(d, ds, "condition [%s] is %s", nameOf(v), condition ? "true" : "false");
}

void YThread::execSay(int32_t a, char* d, int32_t ds) {
    int32_t joined = 0;
    sayBuffer[0] = 0;
    for (int32_t k = 0; wordIndex(a + k) >= 0; ++k) {
        YVariable* v = wordAt(a + k);
        if (!v) continue;
        int32_t length = 0;
        const char* t = v->text(&length);
        if (tracing) addDetail(d, ds, "%s: %s  ", nameOf(v), t);
        if (joined + length < 256) {
            std::memcpy(sayBuffer + joined, t, static_cast<size_t>(length));
            joined += length;
            sayBuffer[joined++] = ' ';
        }
    }
    if (joined > 0) --joined;
    sayBuffer[joined] = 0;
    say(sayBuffer);
}

void YThread::execReturn(char* d, int32_t ds, int32_t* opcodeShown) {
    if (!inEvent || eventCallDepth > 0) {
        int32_t to = sp > 0 ? pop() : cellCount;
        pc = to;
        if (inEvent) --eventCallDepth;
        // Loops the procedure left by returning are released.
        while (loopTop >= 0 && loops[loopTop].stackDepth > sp) --loopTop;
        if (tracing) addDetail(d, ds, "at pc = %d", static_cast<int>(pc));
        return;
    }
    leaveInterrupt();
    if (synchronousEvents) status = kStatusEventDone;
    *opcodeShown = kOpReturnFromInterrupt;
    if (tracing) addDetail(d, ds, "at pc = %d", static_cast<int>(pc));
}

void YThread::execTimer(int32_t a, bool idle, char* d, int32_t ds) {
    YVariable* seconds = resolve(wordAt(a));
    YVariable* procedure = wordAt(a + 1);
    int32_t n = seconds ? seconds->integer() : 0;
    if (n == 0) return;
    int32_t handler = (procedure ? procedure->integer() : 0) + 1;
    if (idle) {
        idleHandler = handler;
        idleSeconds = n;
        idleCount = 0;
    } else {
        scheduleHandler = handler;
        scheduleSeconds = n;
        scheduleCount = 0;
    }
    if (tracing)
        addDetail(d, ds, idle ? "%s (pc=%ld) on %s [%ld] idle seconds" : "%s (pc=%ld) in %s [%ld] seconds",
                  nameOf(procedure), static_cast<long>(handler), nameOf(seconds), static_cast<long>(n));
}

void YThread::execPause(int32_t a, char* d, int32_t ds) {
    YVariable* v = wordAt(a);
    double s = v ? v->number() : 0.0;
    double ticks = std::trunc(s * 60.0);
    if (!(ticks > -1e9)) ticks = -1e9;  // also catches NaN
    if (ticks > 1e9) ticks = 1e9;
    pauseDeadline = static_cast<int32_t>(clock() + static_cast<uint32_t>(static_cast<int32_t>(ticks)));
    pauseSet = true;
    waiting = 1;
    if (tracing) addDetail(d, ds, "%g seconds", s);
}

void YThread::execDebug(int32_t a, char* d, int32_t ds) {
    YVariable* v = wordAt(a);
    int32_t length = 0;
    const char* t = textOf(v, &length);
    if (length <= 2 && std::strncmp("on", t, static_cast<size_t>(length)) == 0) tracing = 1;
    else if (length <= 3 && std::strncmp("off", t, static_cast<size_t>(length)) == 0) tracing = 0;
    addDetail(d, ds, "%s\r\r%s", t, scriptName);
}

// ---- values ----------------------------------------------------------------

// Makes an object of a registered class with the words from A3 on.
static void createInto(YVariable* target, const char* className, const YThread* thread, int32_t a) {
    char name[kYBufferSize];
    copyText(name, className);
    QXScriptableObject::clearArgs();
    for (int32_t k = 2;; ++k) {
        int32_t position = a + k;
        if (position >= thread->indexCount || thread->indices[position] < 0) break;
        QXScriptableObject::pushArg(textOf(theHeap.at(thread->indices[position])));
    }
    QXScriptableObject* object = QXScriptableObject::create(name, QXArgEnd);
    if (object) target->setObject(object);
    else target->setInteger(0);
}

bool YThread::prepareCall(QuickCell::Call& q, int32_t a) {
    if (q.kind == kQuickUnseen) {
        q.word = theHeap.at(wordIndex(a));
        q.kind = q.word ? kQuickAssign : kQuickNone;
    }
    if (q.kind != kQuickAssign) return false;
    // A plain name's text, as execCall reads it; names are not followed from
    // a text starting with "+".
    int32_t length = 0;
    const char* t = q.word->procedureText(&length);
    if (!t || length >= QuickCell::Call::kText) return false;
    std::memcpy(q.text, t, static_cast<size_t>(length));
    q.textLength = static_cast<int8_t>(length);
    q.target = std::atoi(t + 1);
    // The pairs execProcedureHeader takes when the target is a header.
    q.pairCount = -1;
    if (q.target >= 0 && q.target < cellCount && cells[q.target].opcode == kOpProcedureHeader) {
        const int32_t header = cells[q.target].argument;
        int32_t n = 0;
        for (int32_t k = 1;; ++k) {
            YVariable* argument = theHeap.at(wordIndex(a + k));
            YVariable* parameter = theHeap.at(wordIndex(header + k));
            if (wordIndex(a + k) < 0 || wordIndex(header + k) < 0 || !argument || !parameter) break;
            if (n == QuickCell::Call::kPairs) {
                n = -1;
                break;
            }
            // The same quick way as the assignment parameter= argument.
            const int16_t p = q.prepared[n];
            if (p && (quickArguments[p - 1].target != parameter || quickArguments[p - 1].expression != argument))
                q.prepared[n] = 0;
            YQuickAssign prepared;
            if (!q.prepared[n] && quickArguments.size() < 0x7FFF &&
                YVariable::prepareQuick(parameter, argument, &prepared)) {
                quickArguments.push_back(prepared);
                q.prepared[n] = static_cast<int16_t>(quickArguments.size());
            }
            q.arguments[n] = argument;
            q.parameters[n] = parameter;
            ++n;
        }
        q.pairCount = static_cast<int8_t>(n);
    }
    return true;
}

[[gnu::always_inline]] inline bool YThread::quickCall(QuickCell::Call& q, int32_t a) {
    // The cached target while the word holds the text it was taken from.
    int32_t length = 0;
    const char* t = q.kind == kQuickAssign ? q.word->procedureText(&length) : nullptr;
    bool same = t && length == q.textLength;
    for (int32_t i = 0; same && i < length; ++i) same = t[i] == q.text[i];  // length > 0
    if (!same && !prepareCall(q, a)) return false;
    if (!stack || sp >= kMaxStack) return false;
    stack[sp++] = static_cast<int16_t>(pc);
    pc = q.target;
    if (inEvent) ++eventCallDepth;
    if (q.pairCount >= 0) {
        // The header cell follows at once, as its own step would after the
        // call's end of statement.
        ++pc;
        if (scriptError) clearPendingScriptError();
        for (int32_t k = 0; k < q.pairCount; ++k) {
            if (const int16_t p = q.prepared[k]; p && YVariable::runPrepared(quickArguments[p - 1])) continue;
            if (!q.parameters[k]->copyNumberQuick(q.arguments[k])) q.parameters[k]->setTextOf(q.arguments[k]);
        }
    }
    return true;
}

inline bool YThread::quickReturn() {
    // execReturn from a procedure without trace.
    if (inEvent || !stack || sp <= 0) return false;
    pc = stack[--sp];
    while (loopTop >= 0 && loops[loopTop].stackDepth > sp) --loopTop;
    return true;
}

[[gnu::always_inline]] inline int32_t YThread::quickCondition(QuickCell* q, int32_t list) {
    // execCheckCondition without trace.
    if (q->kind == kQuickUnseen) prepareCondition(q, list);
    int32_t c;
    if (q->kind == kQuickCondition && YVariable::conditionOf(q->assign, &c)) return c;
    YVariable* v = wordAt(list);
    int32_t truth;
    if (v && v->integerTruth(&truth)) return truth;
    return !v || v->isTrue() ? 1 : 0;
}

int64_t YThread::runPlainCells() {
    // The checks at the start of step, which none of these cells changes.
    if (!running || blocked || !cells || pauseSet || waiting) return 0;
    // Without the run-on forms of the cells every cell takes step.
    if (!words || quick.size() != static_cast<size_t>(cellCount)) return 0;
    QuickCell* const table = quick.data();
    int64_t done = 0;
    char none[1] = {0};
    // No cell here replaces the program (another script waits for run).
    const YCell* const code = cells;
    const int32_t count = cellCount;
    const int32_t* const land = landing.data();
    // pc while the cells run (a register); pc itself around what reads it.
    int32_t at = pc;
    const int64_t limit = runOnLimit;
    // execJump without trace, then on past what only moves on.
    auto jump = [this, land, count, &at](int32_t target) {
        if (target < 0 || target > count) {
            at = count;
        } else {
            at = land[target];
        }
        if (loopTop >= 0 && target == loops[loopTop].exitPc) --loopTop;
    };
    // The branch at the cell, reading only the condition.
    auto branch = [this, code, land, &jump, &done, &at] {
        scriptError = 0;  // clearPendingScriptError, without a call
        ++done;
        ++at;
        if (condition == 0) jump(code[at - 1].argument);
        else at = land[at];
    };
    // Each cell ends with its own dispatch of the next (labels as values: an
    // indirect jump per cell kind predicts better than one shared switch).
    // The first opcodes have cases; the others take the general way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
    static void* const cases[] = {
        &&general, &&general, &&general, &&general, &&general, &&general, &&call, &&procedureHeader,
        &&forHeader, &&loopIteration, &&branchIfFalse, &&jumpCell, &&checkCondition, &&endBlock, &&general,
        &&returnCell, &&general, &&general, &&assignment, &&general, &&general, &&general, &&general, &&general,
        &&general, &&general, &&general, &&general, &&general, &&general, &&general, &&general, &&general,
        &&general, &&general, &&property, &&property};
    constexpr uint32_t kCases = sizeof cases / sizeof *cases;
    YCell cell{};
    int32_t a = 0;
    QuickCell* q = nullptr;
    // The cell at `at`.
#define RUN_ON_DISPATCH()                                                                   \
    do {                                                                                    \
        if (static_cast<uint32_t>(at) >= static_cast<uint32_t>(count)) goto out;            \
        cell = code[at];                                                                    \
        a = cell.argument;                                                                  \
        q = table + at;                                                                     \
        goto* q->run;                                                                       \
    } while (0)
    // Each step ends with the expression error of its statement cleared
    // (clearPendingScriptError, without a call).
#define RUN_ON_NEXT()        \
    do {                     \
        scriptError = 0;     \
        ++done;              \
        RUN_ON_DISPATCH();   \
    } while (0)
    // Each cell starts with the code of its opcode (the first cell tells).
    if (count > 0 && !table[0].run)
        for (int32_t c = 0; c < count; ++c)
            table[c].run = cases[static_cast<uint32_t>(code[c].opcode) < kCases ? code[c].opcode : 0];
    RUN_ON_DISPATCH();
assignment:
    // Its kind once prepared, then its own code from the next visit on.
    if (q->kind == kQuickUnseen) prepareAssignment(q, a);
    switch (q->kind) {
    case kQuickAssign: q->run = &&assignNumber; break;
    case kQuickElement: q->run = &&assignElement; break;
    case kQuickStore: q->run = &&assignStore; break;
    case kQuickText: q->run = &&assignText; break;
    case kQuickCopy: q->run = &&assignCopy; break;
    default: q->run = &&assignPlain; break;
    }
    goto* q->run;
assignNumber:
    if (!YVariable::runPrepared(q->assign) && !plainAssignment(a)) goto general;
    at = land[at + 1];
    RUN_ON_NEXT();
assignElement:
    if (!YVariable::runElement(q->element) && !plainAssignment(a)) goto general;
    at = land[at + 1];
    RUN_ON_NEXT();
assignStore:
    if (!YVariable::runStore(q->element, q->assign) && !plainAssignment(a)) goto general;
    at = land[at + 1];
    RUN_ON_NEXT();
assignText:
    if (!YVariable::runText(q->assign) && !plainAssignment(a)) goto general;
    at = land[at + 1];
    RUN_ON_NEXT();
assignCopy:
    if (!YVariable::runCopy(q->element) && !plainAssignment(a)) goto general;
    at = land[at + 1];
    RUN_ON_NEXT();
assignPlain:
    if (!plainAssignment(a)) goto general;
    at = land[at + 1];
    RUN_ON_NEXT();
jumpCell:
    if (q->kind == kQuickUnseen) q->kind = prepareLoopBack(table, at, a) ? kQuickLoopBack : kQuickNone;
    if (q->kind == kQuickLoopBack && loopTop >= 0 && a != loops[loopTop].exitPc) {
        pc = at;
        done += runLoopBack(table, a, at);
        at = pc;
        RUN_ON_NEXT();
    }
    jump(a);
    RUN_ON_NEXT();
checkCondition:
    ++at;
    condition = quickCondition(q, a);
    // The branch that follows every "if".
    if (code[at].opcode == kOpBranchIfFalse) branch();
    RUN_ON_NEXT();
loopIteration:
    if (done >= limit) goto out;
    if (q->kind == kQuickUnseen) prepareLoopStep(q, a);
    if (q->kind != kQuickLoopStep) {
        // A loop on a condition word.
        if (wordIndex(a) >= 0 && wordIndex(a + 1) >= 0) {
            ++at;
            execLoopIteration(a, none, 1);
            RUN_ON_NEXT();
        }
        ++at;
        condition = quickCondition(q, a);
    } else if (loopTop >= 0 && code[at + 1].opcode == kOpBranchIfFalse) {
        // A cycle its closing jump runs, from this step on.
        if (q->cycleJump == -2) {
            const int32_t close = code[at + 1].argument - 1;
            q->cycleJump = -1;
            if (close > at + 1 && close < count && code[close].opcode == kOpJump && code[close].argument == at) {
                QuickCell* const j = table + close;
                if (j->kind == kQuickUnseen) j->kind = prepareLoopBack(table, close, at) ? kQuickLoopBack : kQuickNone;
                if (j->kind == kQuickLoopBack) q->cycleJump = close;
            }
        }
        if (q->cycleJump >= 0 && at != loops[loopTop].exitPc) {
            pc = at;
            done += runLoopBack(table, at, q->cycleJump);
            at = pc;
            RUN_ON_NEXT();
        }
        ++at;
        advanceLoop(q->counter);  // execLoopIteration without trace
    } else {
        ++at;
        execLoopIteration(a, none, 1);
    }
    if (code[at].opcode == kOpBranchIfFalse) branch();
    RUN_ON_NEXT();
branchIfFalse:
    branch();
    RUN_ON_DISPATCH();  // branch counted the cell
endBlock:
    at = land[at];
    RUN_ON_NEXT();
forHeader:
    pc = at + 1;
    if (wordIndex(a) >= 0) execFor(a, none, 1);
    at = pc;
    RUN_ON_NEXT();
procedureHeader:
    ++at;
    if (sp == 0) {
        while (at < count && code[at].opcode != kOpReturn) ++at;
        if (at < count) ++at;
    } else {
        pc = at;
        execProcedureHeader(a, none, 1);
        at = pc;
    }
    RUN_ON_NEXT();
returnCell:
    if (inEvent && eventCallDepth <= 0) goto out;  // the end of a handler
    pc = at + 1;
    if (!quickReturn()) {
        int32_t opcode = kOpReturn;
        execReturn(none, 1, &opcode);
    }
    at = pc;
    RUN_ON_NEXT();
call:
    pc = at + 1;
    if (!quickCall(q->call, a)) execCall(a, none, 1);
    at = pc;
    if (!running || pendingThread) {
        // Another script takes over: run ends this turn.
        ++done;
        goto out;
    }
    RUN_ON_NEXT();
property: {
    pc = at;
    int32_t r = quickProperty(cell.opcode, *q);
    at = pc;
    if (r == 0) goto general;
    if (r == 2) {
        // As after step: refused and stalled stay.
        scriptError = 0;
        return done + 1;
    }
    RUN_ON_NEXT();
}
general:
    // The general way of the statement, as step takes it; the run goes on
    // only while nothing it relies on changed.
    if (cell.opcode == kOpEnd) goto out;
    pc = at + 1;
    refused = 0;
    stalled = 0;
    if (!execStatement(cell.opcode, a, none, 1)) {
        at = pc - 1;
        goto out;
    }
    at = pc;
    if (scriptError) clearPendingScriptError();
    ++done;
    if (pendingThread || stalled || refused || status != kStatusRunOn || tracing || !running || blocked || pauseSet ||
        waiting || cells != code)
        return done;
    RUN_ON_DISPATCH();
#undef RUN_ON_NEXT
#undef RUN_ON_DISPATCH
#pragma GCC diagnostic pop
out:
    pc = at;
    if (done) {
        refused = 0;
        stalled = 0;
        if (scriptError) clearPendingScriptError();
    }
    return done;
}

void YThread::prepareAssignment(QuickCell* q, int32_t list) {
    q->kind = YVariable::prepareQuick(wordAt(list), wordAt(list + 1), &q->assign)        ? kQuickAssign
              : YVariable::prepareElement(wordAt(list), wordAt(list + 1), &q->element) ? kQuickElement
              : YVariable::prepareStore(wordAt(list), wordAt(list + 1), &q->element)   ? kQuickStore
              : YVariable::prepareText(wordAt(list), wordAt(list + 1), &q->assign)     ? kQuickText
              : YVariable::prepareCopy(wordAt(list), wordAt(list + 1), &q->element)    ? kQuickCopy
                                                                                     : kQuickNone;
    // A store's value, when it is a numeric expression.
    if (q->kind == kQuickStore) {
        q->assign = YQuickAssign{};
        YVariable::prepareExpression(wordAt(list + 1), &q->assign);
    }
}

void YThread::prepareLoopStep(QuickCell* q, int32_t list) {
    q->counter = wordAt(list);
    q->kind = q->counter && wordIndex(list) >= 0 && wordIndex(list + 1) >= 0 ? kQuickLoopStep : kQuickNone;
    if (q->kind == kQuickNone && wordIndex(list) >= 0) prepareCondition(q, list);  // a loop on a condition word
}

void YThread::prepareCondition(QuickCell* q, int32_t list) {
    q->kind = wordIndex(list) >= 0 && YVariable::prepareExpression(wordAt(list), &q->assign) ? kQuickCondition
                                                                                            : kQuickNone;
}


bool YThread::prepareLoopBack(QuickCell* table, int32_t jumpPc, int32_t target) {
    // The jump closes a cycle: the loop step, its branch, then prepared
    // assignments (numbers or element reads) and calls up to the jump.
    if (target < 0 || target + 2 > jumpPc || cells[target].opcode != kOpLoopIteration ||
        cells[target + 1].opcode != kOpBranchIfFalse)
        return false;
    QuickCell* step = table + target;
    if (step->kind == kQuickUnseen) prepareLoopStep(step, cells[target].argument);
    if (step->kind != kQuickLoopStep) return false;
    for (int32_t c = target + 2; c < jumpPc; ++c) {
        QuickCell* q = table + c;
        if (cells[c].opcode == kOpCall) {
            q->kind = kQuickCycleCall;  // its procedure is looked at on each call
            continue;
        }
        if (cells[c].opcode != kOpAssignment) return false;
        const int32_t list = cells[c].argument;
        if (q->kind == kQuickUnseen) prepareAssignment(q, list);
        if (q->kind != kQuickAssign && q->kind != kQuickElement && q->kind != kQuickStore && q->kind != kQuickCopy)
            return false;
    }
    return true;
}

int64_t YThread::runLoopBack(QuickCell* table, int32_t target, int32_t jumpPc) {
    // As the jump, the loop step and the branch, then the assignments one by
    // one, until the loop ends or an assignment needs its general way (pc is
    // then that cell).
    YVariable* const counter = table[target].counter;
    const int32_t first = target + 2;
    const int32_t exit = cells[target + 1].argument;
    YLoopRow& row = loops[loopTop];
    int64_t done = 0;
    // The loop is over: the branch's jump to its exit.
    auto leave = [&] {
        pc = (exit < 0 || exit > cellCount) ? cellCount : exit;
        if (loopTop >= 0 && exit == loops[loopTop].exitPc) --loopTop;
        return done;
    };
    // Every assignment of the last pass went the inline sum way: their
    // conditions still hold, the counter and their targets hold kept
    // numbers (YVariable::setKeptInteger), only the results need a look.
    bool trusted = false;
    // Only element reads whose targets are neither the counter nor a base:
    // after a pass that went the inline way, the counter holds a kept
    // number and the targets' and bases' checks still hold.
    bool reads = true;
    for (int32_t c = first; reads && c < jumpPc; ++c) {
        const YVariable* t = table[c].element.target;
        reads = table[c].kind == kQuickElement && t != counter;
        for (int32_t d = first; reads && d < jumpPc; ++d)
            reads = table[d].element.element != t && table[d].element.element != counter;
    }
    // A bounded run stops before a loop step (pc the step: the jump is made).
    auto stop = [&] {
        pc = target;
        return done;
    };
    if (reads) {
        for (bool settled = false;; settled = true) {
            if (done >= runOnLimit) return stop();
            advanceLoop(row, counter, settled);
            ++done;
            if (condition == 0) return leave();
            int32_t c = first;
            if (settled)
                while (c < jumpPc && YVariable::runElement<true>(table[c].element)) ++c;
            else
                while (c < jumpPc && YVariable::runElement(table[c].element)) ++c;
            done += c - first;
            if (c != jumpPc) {
                pc = c;
                return done;
            }
        }
    }
    for (;;) {
        if (done >= runOnLimit) return stop();
        advanceLoop(row, counter, trusted);
        ++done;
        if (condition == 0) return leave();
        int32_t c = first;
        if (trusted) {
            for (; c < jumpPc; ++c) {
                const YQuickAssign& q = table[c].assign;
                if (!(q.op ? YVariable::storeSum<true>(q) : YVariable::storeChain(q))) break;
            }
            done += c - first;
            if (c == jumpPc) continue;
        }
        // runPrepared, noting whether every cell went the inline way.
        bool sums = true;
        for (; c < jumpPc; ++c, ++done) {
            if (table[c].kind == kQuickCycleCall) {
                sums = false;
                if (!runCycleCall(table, c, done)) return done;
                continue;
            }
            if (table[c].kind == kQuickElement || table[c].kind == kQuickCopy) {
                sums = false;
                if (!(table[c].kind == kQuickCopy ? YVariable::runCopy(table[c].element)
                                                  : YVariable::runElement(table[c].element))) {
                    pc = c;
                    return done;
                }
                continue;
            }
            if (table[c].kind == kQuickStore) {
                // Records made or variables written the general way too.
                sums = false;
                if (!YVariable::runStore(table[c].element, table[c].assign) && !plainAssignment(cells[c].argument)) {
                    pc = c;
                    return done;
                }
                if (scriptError) clearPendingScriptError();
                continue;
            }
            const YQuickAssign& q = table[c].assign;
            if ((q.op == '+' || q.op == '-') && YVariable::sumReady(q) && YVariable::storeSum(q)) continue;
            if (!q.op && YVariable::chainReady(q) && YVariable::storeChain(q)) continue;
            sums = false;
            if (!YVariable::runQuick(q)) {
                pc = c;
                return done;
            }
        }
        trusted = sums;
    }
}

bool YThread::runCycleCall(QuickCell* table, int32_t c, int64_t& done) {
    // The call cell as runPlainCells runs it, then the procedure's cells up
    // to its return while they are prepared assignments.
    if (inEvent) {
        pc = c;
        return false;
    }
    pc = c + 1;
    if (!quickCall(table[c].call, cells[c].argument)) {
        pc = c;
        return false;
    }
    if (scriptError) clearPendingScriptError();
    const int32_t top = loopTop;
    while (pc >= 0 && pc < cellCount) {
        const YCell& cell = cells[pc];
        if (cell.opcode == kOpAssignment) {
            const QuickCell& q = table[pc];
            if (!(q.kind == kQuickAssign    ? YVariable::runPrepared(q.assign)
                  : q.kind == kQuickElement ? YVariable::runElement(q.element)
                                            : q.kind == kQuickCopy && YVariable::runCopy(q.element)))
                return false;
        } else if (cell.opcode == kOpReturn && quickReturn()) {
            if (scriptError) clearPendingScriptError();
            ++done;
            return pc == c + 1 && loopTop == top;
        } else {
            return false;
        }
        ++pc;
        if (scriptError) clearPendingScriptError();
        ++done;
    }
    return false;
}

bool YThread::plainAssignment(int32_t a) {
    // execAssignment of a number into an owner-mode name that holds no
    // object: no class name to look for, no event record to drop.
    YVariable* word = wordAt(a);
    YVariable* value = wordAt(a + 1);
    if (!word || !value) return false;
    // An element still a compact record takes a lazily kept integer as it
    // is; for anything else it becomes its variable first.
    YElementSlot* record = nullptr;
    YVariable* target = word;
    if (word->type() == kYElement) {
        YElementSlot* s = word->elementSlot();
        if (s && !s->variable) record = s;
        else target = s ? s->variable : word->resolved();
    }
    auto keep = [&](int32_t i) {
        // The value the general way stores as a lazily kept integer. The
        // record is looked up again: a read may have grown the table.
        YElementSlot* r = word->tabledSlot();
        if (!r || !r->compact()) return false;
        r->store(i);
        return true;
    };
    auto promote = [&] {
        record = nullptr;
        target = word->resolved();
        return target->type() == kYName && target->mode() == kYOwner && !target->heldObject();
    };
    if (!record && (target->type() != kYName || target->mode() != kYOwner || target->heldObject())) return false;
    int32_t type = value->type();
    if (type == kYExpression) {
        double number;
        if (value->mode() == kYAlias) return false;
        if (!value->numericResult(&number)) return (!record || promote()) && value->storeTextResult(target);
        int32_t i;
        if (record && !(YVariable::integerTextOf(number, &i) && keep(i)) && !promote()) return false;
        if (!record) target->storeNumberResult(number);
        return true;
    }
    int32_t i;
    if (type == kYElement) {
        if (const YElementSlot* s = value->tabledSlot(); s && value->integerAsIs(&i)) {
            // Nothing was read or made since elementSlot: the record stands.
            if (record) {
                record->store(i);
                return true;
            }
            if (target != s->variable) target->storeIntegerText(i);
            return true;
        }
        if (record && !promote()) return false;
        value = value->resolved();
        type = value->type();
    }
    if ((type == kYName || type == kYLiteral) && value->mode() != kYAlias &&
        (value->valueType() == kYInteger || value->valueType() == kYDouble)) {
        if (record && value->keptIntegerCopy(&i)) {
            record->store(i);
            return true;
        }
        if (record && !promote()) return false;
        if (target != value && !target->copyNumberQuick(value)) target->setTextOf(value);
        return true;
    }
    if (type == kYSubstring) return (!record || promote()) && value->storeSubstringText(target);
    // A plain text (no number, no quote left, no object) that names no
    // class: execAssignment's copy of its text.
    const char* t;
    int32_t n;
    if (value->mode() == kYAlias || !value->plainText(&t, &n) || std::memchr(t, 0, static_cast<size_t>(n)) ||
        QXSR::exists(t, static_cast<size_t>(n)))
        return false;
    if (record && !promote()) return false;
    if (target != value) target->setText(t, n);
    return true;
}

void YThread::execAssignment(int32_t a, char* d, int32_t ds) {
    YVariable* target = resolve(wordAt(a));
    YVariable* value = wordAt(a + 1);
    if (!target || !value) return;
    QXScriptableObject* held = target->heldObject();
    if (held) dropRecordOf(held);

    char before[kYBufferSize];
    before[0] = 0;
    if (tracing) std::snprintf(before, sizeof before, "%s", target->text());

    // An element reference stands for its element variable: resolve it once.
    YVariable* const valueWord = value;
    if (value->type() == kYElement) value = value->resolved();
    const int32_t valueType = value->type();
    // A named reference keeps no text: its value word's text may still name
    // a class, so it goes the general way.
    const bool plainTarget = target->mode() == kYOwner;
    if (valueType == kYExpression && plainTarget) {
        // An expression gives a text or a number, never an object: store it
        // without a detour through its text, then look for a class name.
        target->setTextOf(value);
        if (target->valueType() == kYText) {
            const char* stored = target->valueText();
            if (stored && QXSR::exists(stored)) createInto(target, stored, this, a);
        }
    } else if ((valueType == kYName || valueType == kYLiteral) && value->mode() != kYAlias &&
               (value->valueType() == kYInteger || value->valueType() == kYDouble) && plainTarget) {
        // A number names no class and holds no object.
        if (target != value) target->setTextOf(value);
    } else {
        int32_t length = 0;
        const char* t = value->text(&length);
        if (QXSR::exists(t)) {
            createInto(target, t, this, a);
        } else if (value->objectOf()) {
            target->assign(value);
        } else if (target != value) {
            target->setText(t, length);
        }
    }
    if (tracing) {
        YVariable* written = wordAt(a);
        if (written && written != target)
            addDetail(d, ds, "%s=%s: %s(%s) was [%s] now [%s]", nameOf(written), nameOf(valueWord), nameOf(written),
                      nameOf(target), before, target->text());
        else
            addDetail(d, ds, "%s=%s: %s was [%s] now [%s]", nameOf(target), nameOf(valueWord), nameOf(target), before,
                      target->text());
    }
}

int32_t YThread::drop(int32_t& position, char* d, int32_t ds) {
    YVariable* v = wordAt(position);
    if (!v) return 1;
    const char* word = nameOf(v);
    int which = -1;
    for (int i = 0; i < 11; ++i)
        if (std::strcmp(word, YDropTargets[i]) == 0) which = i;
    if (which < 0) return 1;
    if (tracing) addDetail(d, ds, "\r%s", word);
    // Targets that consume the next word.
    YVariable* next = nullptr;
    if (which == 4 || which == 6 || which == 7 || which == 9 || which == 10) {
        next = wordAt(position + 1);
        if (next) ++position;
        if (next && tracing) {
            int32_t length = 0;
            const char* t = next->text(&length);
            if (length > 0) addDetail(d, ds, " %s", t);
        }
    }
    switch (which) {
    case 0:
        scheduleHandler = 0;
        break;
    case 1:
        idleHandler = 0;
        break;
    case 2:
        sp = 0;
        savedSp = 0;
        break;
    case 3:
        waiting = 0;
        savedWaiting = 0;
        break;
    case 4:
        if (next) {
            const char* fileName = next->text();
            if (isPlainFileName(fileName)) {
                platform::deleteFile(fileName);
            } else if (tracing) {
                addDetail(d, ds, " refused: not a plain file name");
            }
        }
        break;
    case 5:
        break;
    case 6:
        if (next) theHeap.dropElements(next->tableIndex());
        break;
    case 7:
        theHeap.dropScope();
        break;
    case 8:
        theHeap.dropObjects();
        break;
    case 9:
        if (next) {
            int32_t length = 0;
            const char* t = next->text(&length);
            int32_t found = theHeap.find(t, length);
            YVariable* named = theHeap.at(found);
            if (named) named->setText(nullptr, -2);
        }
        break;
    case 10:
        if (next && std::strcmp(next->text(), "stack") == 0) scriptStack.clear(true);
        break;
    default:
        break;
    }
    return 0;
}

void YThread::execDrop(int32_t a, char* d, int32_t ds) {
    for (int32_t position = a; wordIndex(position) >= 0; ++position) {
        if (drop(position, d, ds) == 0) continue;
        YVariable* v = resolve(wordAt(position));
        if (!v) continue;
        if (tracing) addDetail(d, ds, "\r%s was [%s]  ", nameOf(v), v->text());
        QXScriptableObject* held = v->heldObject();
        if (held) dropRecordOf(held);
        v->setText(nullptr, -2);
    }
}

void YThread::execRunTimeCall(int32_t a, char* d, int32_t ds) {
    YVariable* first = wordAt(a);
    if (!first) return;
    const char* name = first->text();
    YKeyword* command = findFunction(name);
    if (tracing) addDetail(d, ds, "%s ", name);
    if (!command) {
        if (tracing) addDetail(d, ds, "is undefined");
        return;
    }
    QXScriptableObject::clearArgs();
    char buffer[kYBufferSize];
    for (int32_t k = 1; wordIndex(a + k) >= 0; ++k) {
        YVariable* w = wordAt(a + k);
        if (!w) continue;
        w->textInto(buffer);
        QXScriptableObject::pushArg(buffer);
        if (tracing) addDetail(d, ds, "%s ", buffer);
    }
    QXScriptableObject::rewindArgs();
    if (command->link) command->link->call();
}

// ---- objects -----------------------------------------------------------------

void YThread::execSet(int32_t a, char* d, int32_t ds) {
    YVariable* first = wordAt(a);
    if (!first) return;
    QXScriptableObject* object = resolve(first)->objectOf();
    const char* firstName = nameOf(first);
    bool isClass = !object && QXSR::exists(firstName);
    if (!object && !isClass) {
        if (tracing) addDetail(d, ds, "%s is not a trinket", firstName);
        return;
    }
    int32_t words = 0;
    while (wordIndex(a + words) >= 0) ++words;
    if (words < 2) return;
    YVariable* memberWord = resolve(wordAt(a + 1));
    char member[kYBufferSize];
    copyText(member, textOf(memberWord));
    if (words == 2) {
        if (object) object->bindEvent(member, nullptr, nullptr);
        else QXSR::setCreationHook(firstName, nullptr);
        if (tracing) addDetail(d, ds, "remove the \"%s\" handler for %s", member, firstName);
        return;
    }
    QXScriptableObject::clearArgs();
    for (int32_t k = 2; k < words - 1; ++k) QXScriptableObject::pushArg(textOf(wordAt(a + k)));
    YVariable* valueWord = wordAt(a + words - 1);
    YVariable* value = resolve(valueWord);
    if (!value) return;
    const char* stored = value->valueText();
    if (stored && stored[0] == '+') {
        auto* record = new eventRecord(std::atoi(stored + 1) + 1, object, first->name(), this);
        YEventHandlerLink handler(record->id);
        bool bound;
        if (object) {
            YEventRecordLink recordLink(record->id);
            bound = object->bindEvent(member, &handler, &recordLink) != 0;
        } else {
            bound = QXSR::setCreationHook(firstName, &handler);
        }
        if (!bound) delete record;
        if (tracing) {
            if (bound) addDetail(d, ds, "\"%s\" for %s will trigger procedure [%s]", member, firstName, nameOf(valueWord));
            else addDetail(d, ds, "\"%s\" for %s not found", member, firstName);
        }
        return;
    }
    if (!object) return;
    int32_t length = 0;
    const char* t = value->text(&length);
    int ok = object->setProperty(member, t);
    if (tracing) {
        if (!ok) addDetail(d, ds, "%s: \"%s\" is not a data property", firstName, member);
        else if (valueWord != value) addDetail(d, ds, "%s: property \"%s\" <- %s(%s)=[%s]", firstName, member, nameOf(valueWord), nameOf(value), t);
        else if (valueWord->type() == kYLiteral) addDetail(d, ds, "%s: property \"%s\" <- [%s]", firstName, member, t);
        else addDetail(d, ds, "%s: property \"%s\" <- %s=[%s]", firstName, member, nameOf(valueWord), t);
    }
}

void YThread::execGet(int32_t a, char* d, int32_t ds) {
    int32_t words = 0;
    while (wordIndex(a + words) >= 0) ++words;
    if (words < 3) return;
    int32_t firstIndex = wordIndex(a);
    YVariable* first = theHeap.at(firstIndex);
    if (!first) return;
    YVariable* firstResolved = resolve(first);
    QXScriptableObject* object = firstResolved->objectOf();
    char property[kYBufferSize];
    copyText(property, textOf(wordAt(a + 1)));
    YVariable* target = resolve(wordAt(a + words - 1));
    if (!target) return;
    QXScriptableObject::clearArgs();
    for (int32_t k = 2; k < words - 1; ++k) QXScriptableObject::pushArg(textOf(wordAt(a + k)));

    const char* result = nullptr;
    if (std::strcmp(property, "name") == 0) {
        if (firstIndex == 1) {
            eventRecord* record = object ? yFirstOf(events, [object](eventRecord* r) { return r->receiver == object; })
                                         : nullptr;
            if (record) result = record->receiverName ? record->receiverName : theHeap.nameOfObject(object);
        } else {
            result = firstResolved->name();
        }
    } else if (object) {
        result = object->getProperty(property);
    } else {
        if (tracing) addDetail(d, ds, "%s is not a trinket", nameOf(first));
        return;
    }
    char before[kYBufferSize] = {};
    if (tracing) std::snprintf(before, sizeof before, "%s", target->text());
    if (result) target->setText(result, -1);
    if (tracing) {
        addDetail(d, ds, "property \"%s\" of %s", property, nameOf(first));
        if (result) addDetail(d, ds, ": %s was [%s] now [%s]", nameOf(target), before, target->text());
        else addDetail(d, ds, " not found");
    }
}

namespace {

// A name read as itself: no alias to follow, so resolve gives the word.
bool isPlainName(YVariable* v) { return v->type() == kYName && v->mode() != kYAlias; }

// setText(text, -1) into a plain name. The "%ld" text of an integer of at
// most nine digits stores as that integer (what setText would parse it to)
// in an owner holding no object.
void storeGotText(YVariable* target, const char* text) {
    if (target->mode() == kYOwner && !target->heldObject()) {
        const char* p = text;
        const bool negative = *p == '-';
        if (negative) ++p;
        if (*p >= '1' && *p <= '9') {
            int32_t value = 0;
            int32_t digits = 0;
            for (; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits) value = value * 10 + (*p - '0');
            if (*p == '\0') {
                target->setInteger(negative ? -value : value);
                return;
            }
        } else if (p[0] == '0' && p[1] == '\0' && !negative) {
            target->setInteger(0);
            return;
        }
    }
    target->setText(text, -1);
}

}  // namespace

int32_t YThread::quickProperty(int32_t opcode, QuickCell& q) {
    if (q.kind == kQuickUnseen) {
        q.kind = kQuickNone;
        int32_t a = cells[pc].argument;
        int32_t words = 0;
        while (wordIndex(a + words) >= 0) ++words;
        if (words != 3) return 0;
        q.object = wordAt(a);
        q.member = wordAt(a + 1);
        q.operand = wordAt(a + 2);
        if (!q.object || !q.member || !q.operand) return 0;
        q.kind = kQuickProperty;
    }
    if (q.kind != kQuickProperty) return 0;
    // The member's text is its own word while it is undefined (and no
    // expression error is pending), so its interned id stays valid.
    YVariable* member = q.member;
    if (!isPlainName(q.object) || !isPlainName(q.operand) || !isPlainName(member) ||
        member->valueType() != kYUndefined || scriptError != 0)
        return 0;
    QXScriptableObject* object = q.object->heldObject();
    if (!object) return 0;
    if (!q.memberId) {
        char text[kYBufferSize];
        copyText(text, textOf(member));
        // "get o name v" asks for the name, not a property.
        if (opcode == kOpGet && std::strcmp(text, "name") == 0) {
            q.kind = kQuickNone;
            return 0;
        }
        q.memberId = qxsFindNameId(text, std::strlen(text));
        if (!q.memberId) return 0;
    }
    const char* valueText = nullptr;
    char number[32];
    if (opcode == kOpSet) {
        // A "+" text binds an event; a quoted text reads without its quotes.
        valueText = q.operand->valueTextIn(number);
        if (!valueText || valueText[0] == '+' || valueText[0] == '\'' || valueText[0] == '"' || valueText[0] == '`')
            return 0;
    }
    // As step: the cell is passed before it runs.
    refused = 0;
    stalled = 0;
    ++pc;
    const YCell* const code = cells;
    const QuickCell* const table = quick.data();
    YVariable* const operand = q.operand;  // q may be gone after the call
    QXScriptableObject::clearArgs();
    if (opcode == kOpSet) {
        object->setPropertyId(q.memberId, valueText);
    } else if (const char* result = object->getPropertyId(q.memberId)) {
        storeGotText(operand, result);
    }
    // The call may have run a handler, blocked or ended the thread, or
    // replaced its program.
    if (!running || blocked || waiting || pauseSet || stalled || refused || tracing || pendingThread ||
        status != kStatusRunOn || cells != code || quick.data() != table)
        return 2;
    return 1;
}

void YThread::execPlay(int32_t a, char* d, int32_t ds) {
    YVariable* first = wordAt(a);
    if (!first) return;
    QXScriptableObject* object = resolve(first)->objectOf();
    if (!object) return;
    QXScriptableObject::clearArgs();
    bool wait = false;
    char method[kYBufferSize] = "default";
    bool named = false;
    YVariable* second = wordAt(a + 1);
    if (second) {
        int32_t words = 0;
        while (wordIndex(a + words) >= 0) ++words;
        const char* methodText = textOf(resolve(second));
        if (words == 2 && methodText[0] == '}') {
            wait = true;
        } else {
            copyText(method, methodText);
            named = true;
            for (int32_t k = 2; k < words; ++k) {
                const char* t = textOf(wordAt(a + k));
                if (t[0] == '}') {
                    wait = true;
                    break;
                }
                QXScriptableObject::pushArg(t);
            }
        }
    }
    if (wait) {
        blocked = 1;
        YThreadUnblockLink unblockLink(this);
        QXLink::store(object->completionLink, &unblockLink);
    }
    int ok = object->invokeMethod(method, QXArgEnd);
    if (!ok) {
        // The object may be gone if the method deleted it; it had no such method here.
        delete object->completionLink;
        object->completionLink = nullptr;
        if (wait) blocked = 0;
    }
    if (tracing) {
        if (named) addDetail(d, ds, "method \"%s\" for [%s]%s", method, nameOf(first), ok ? "" : " not found");
        else addDetail(d, ds, "default method for [%s]", nameOf(first));
        if (wait && ok) addDetail(d, ds, "\rsynchronously");
    }
}
