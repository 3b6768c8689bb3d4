// Script threads: the statement compiler, the interpreter, the scheduler with
// its timers and events, script loading with the compiled format, and the
// registry of native commands.
//
// A YThread holds one compiled program (cells and argument indices into the
// one variable table) and runs it cooperatively: the scheduler task steps
// every thread a little on each turn of the run loop. The compiler state and
// most of the run-time state shared by threads are module-wide (static
// members); everything runs on the main thread.
//
// Use from the game:
//   YThread::registerFunction("Scene", &link);      // native commands first
//   YThread::synchronousEvents = 1;                  // handlers run inside the firing call
//   auto* thread = new YThread("WS401.mps", openScriptFile);
//   if (thread->loaded) thread->running = 1;         // the scheduler task steps it
//   window->rawEventLink = QXLinkToFct(&YThread::resetAllIdle)  // user activity
// Only one thread may exist at a time (the variable table is shared): a
// second one is refused with an alert and stays unloaded. Load failures show
// an alert and end the program with exit code 1 (YThread::exitProgram).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "engine/rvar.h"

class QXScriptableObject;
class QXIStream;
class QXTask;
class YThread;
class YVariable;

// One compiled instruction. For a statement cell the argument is the position
// in YThread::indices where the statement's word list begins; for a jump cell
// it is the target cell.
struct YCell {
    int32_t opcode = 0;
    int16_t argument = 0;
};

// One active counted "for" loop. Values are 16-bit and wrap.
struct YLoopRow {
    int16_t counter = 0;
    int16_t direction = 0;  // +1, -1, or 0 during the last pass
    int16_t limit = 0;
    int16_t step = 0;
    int16_t exitPc = 0;
    int32_t stackDepth = 0;  // call depth when the loop began
};

// A script handler bound to an object's event, or a timer entering the
// thread. Records live in YThread::events; links made for a record carry its
// id, never its address, so a link that outlives its record does nothing.
struct eventRecord {
    int32_t handlerPc = 0;                       // first cell of the handler
    QXScriptableObject* receiver = nullptr;      // null for a timer
    const char* receiverName = nullptr;          // variable name, timer word, or null
    YThread* thread = nullptr;                   // thread the handler runs in
    uint32_t id = 0;                             // unique while the module lives

    // Makes the record and appends it to YThread::events.
    eventRecord(int32_t pc, QXScriptableObject* object, const char* name, YThread* owner);
    // Removes the record from YThread::events.
    ~eventRecord();
    eventRecord(const eventRecord&) = delete;
    eventRecord& operator=(const eventRecord&) = delete;

    int isFor(std::intptr_t object) { return receiver == reinterpret_cast<QXScriptableObject*>(object); }
    // Called when an object with this binding is copied: `pair` points at
    // {new handler link, new owner}; binds the copy to the same procedure.
    void copyFor(std::intptr_t pair);

    // The live record of an id, null when it was deleted.
    static eventRecord* find(uint32_t id);
};

// File containing an "include" and the offset at which compiling resumes.
struct IncludeThreadStack {
    char* fileName = nullptr;  // owned
    int32_t offset = 0;
    ~IncludeThreadStack();
};

// Name of a script to return to.
struct ThreadStack {
    char* scriptName = nullptr;  // owned
    ~ThreadStack();
};

// A native command: owned copy of its name and owned clone of its link.
struct YKeyword {
    char* name = nullptr;
    QXLink* link = nullptr;
    YKeyword(const char* commandName, const QXLink* given);
    ~YKeyword();
    YKeyword(const YKeyword&) = delete;
    YKeyword& operator=(const YKeyword&) = delete;
    bool nameIs(const char* other) const;
};

// One keyword row of the statement table.
struct YStatementRow {
    int32_t code;
    const char* word;
    uint8_t length;
};
constexpr int kStatementRows = 23;
extern YStatementRow YStatementTable[kStatementRows];

// Opcodes.
enum YOpcode : int32_t {
    kOpEnd = 0,
    kOpIf = 1,
    kOpFor = 2,
    kOpBreak = 3,
    kOpProcedure = 4,
    kOpContinue = 5,
    kOpCall = 6,
    kOpProcedureHeader = 7,
    kOpForHeader = 8,
    kOpLoopIteration = 9,
    kOpBranchIfFalse = 10,
    kOpJump = 11,
    kOpCheckCondition = 12,
    kOpEndBlock = 13,
    kOpSay = 14,
    kOpReturn = 15,
    kOpReturnFromInterrupt = 16,  // trace name only
    kOpElse = 17,
    kOpAssignment = 18,
    kOpDrop = 19,
    kOpRunTimeCall = 21,
    kOpWait = 22,
    kOpIdle = 23,
    kOpSchedule = 24,
    kOpExit = 25,
    kOpSuspend = 26,
    kOpResume = 27,
    kOpPause = 28,
    kOpDebug = 29,
    kOpSet = 35,
    kOpGet = 36,
    kOpYield = 37,
    kOpPlay = 40,
    kOpRelay = 45,
    kOpQuit = 46,
};

// Scheduler values of YThread::status (a negative value: minus the index of
// the variable naming the next script).
enum : int32_t {
    kStatusStep = 0,      // one instruction per turn
    kStatusRunOn = 1,     // stepped until something ends the turn
    kStatusTurnOver = 333,
    kStatusEventDone = 777,
};

// Compile-error codes beyond those of expressions (1-5, 7) and the word
// scanner (6).
enum : int32_t {
    kErrorTooBig = 8,          // more cells, indices or nesting than allowed
    kErrorCompiledInclude = 9, // "include" of a compiled script
    kErrorNameTooLong = 10,    // an include name of 128 characters or more
    kErrorIncludeFailed = 11,  // an included file (or the file to return to) did not load
};

constexpr int kMaxCells = 8000;
constexpr int kMaxIndices = 20000;
constexpr int YTSTACK = 2048;        // stack entries allocated
constexpr int kMaxStack = 2047;      // entries usable
constexpr int kLoopRows = 128;
constexpr int kMaxTextSize = 65536;  // a script text must be smaller
constexpr int kNameSize = 128;       // file and script names are shorter

using YScriptProvider = QXIStream* (*)(const char* name);

class YThread {
public:
    // ---- compiled program --------------------------------------------------
    YCell* cells = nullptr;      // cellCount cells and one end cell
    int32_t cellCount = 0;
    int16_t* indices = nullptr;  // starts with 0 and 1; each list ends with -1
    int32_t indexCount = 0;
    int16_t* stack = nullptr;    // block stack while compiling, call stack at run time
    YVariable** words = nullptr; // the variable of each index entry, null for -1
    // What the run-on form of a cell is (QuickCell::kind).
    enum QuickKind : uint8_t {
        kQuickUnseen = 0,      // not looked at yet
        kQuickNone = 1,        // the general way only
        kQuickAssign = 2,      // name= numeric expression (assign)
        kQuickLoopStep = 3,    // counted loop step (counter)
        kQuickLoopBack = 4,    // jump back to a counted loop step over prepared cells (runLoopBack)
        kQuickElement = 5,     // name= base.index (element)
        kQuickCycleCall = 6,   // a call inside such a cycle (runCycleCall)
        kQuickCondition = 7,   // a condition on a numeric expression (assign, no target)
        kQuickStore = 8,       // base.index= number into a compact element record (element)
        kQuickText = 9,        // name= quoted plain text (assign: target, literal)
        kQuickCopy = 10,       // name= name (element: target, element)
        kQuickProperty = 40,   // set / get of a named object's member
    };
    // Run-on forms of the cells, made on first use while words are bound.
    struct QuickCell {
        uint8_t kind = kQuickUnseen;
        YVariable* counter = nullptr;
        // kQuickLoopStep: the closing jump when it runs the cycle (runLoopBack),
        // -1 when it does not, -2 until looked at.
        int32_t cycleJump = -2;
        // The cell's code in runPlainCells (a label there: its opcode's, an
        // assignment's own kind once known); null until the loop first runs.
        void* run = nullptr;
        YQuickAssign assign;
        YQuickElement element;
        // kOpCall of a procedure: the word's text when looked at, the cell
        // it names, and the header's parameter and argument pairs.
        struct Call {
            static constexpr int kText = 16;
            static constexpr int kPairs = 8;
            uint8_t kind = kQuickUnseen;  // or kQuickNone, or kQuickAssign: the target is kept
            int8_t textLength = -1;
            int8_t pairCount = -1;  // -1: the header is run by its own cell
            char text[kText] = {};
            int32_t target = 0;
            YVariable* word = nullptr;
            YVariable* parameters[kPairs] = {};
            YVariable* arguments[kPairs] = {};
            // An argument that is a numeric expression: 1 + its position in
            // quickArguments (parameter= argument prepared), 0: none.
            int16_t prepared[kPairs] = {};
        } call;
        // kind kQuickProperty: "set o member value" / "get o member target".
        YVariable* object = nullptr;
        YVariable* member = nullptr;
        YVariable* operand = nullptr;  // value (set) or target (get)
        int32_t memberId = 0;          // interned member text, 0 until found
    };
    std::vector<QuickCell> quick;
    // The calls' arguments prepared as assignments to their parameters.
    std::vector<YQuickAssign> quickArguments;
    // Where run-on lands on arriving at a cell: past ends of blocks and plain
    // jumps that leave no loop (cellCount + 1 entries, made with quick).
    std::vector<int32_t> landing;
    int32_t sp = 0;
    int32_t pc = 0;
    char scriptName[512] = {};

    // ---- run state ---------------------------------------------------------
    int32_t status = 0;
    int32_t condition = 1;
    YLoopRow loops[kLoopRows] = {};
    int32_t loopTop = -1;
    int32_t waiting = 0;
    int32_t blocked = 0;
    int32_t running = 0;
    int32_t tracing = 0;
    int32_t eventsOn = 1;
    int32_t inEvent = 0;
    int32_t eventCallDepth = 0;
    int32_t savedPc = 0;
    int32_t savedWaiting = 0;
    int32_t savedSp = 0;
    int32_t savedCondition = 1;
    int32_t savedLoopTop = -1;
    int32_t idleHandler = 0;
    int32_t scheduleHandler = 0;
    int32_t idleSeconds = 0;
    int32_t scheduleSeconds = 0;
    int32_t idleCount = 0;
    int32_t scheduleCount = 0;
    int32_t loaded = 0;
    // The full call stack was reported since the script was loaded.
    bool stackFullReported = false;
    // Set by a step that refused its event because events were suspended.
    int32_t refused = 0;
    // Set by a step that could not advance (waiting, or at the end of the
    // program): the turn ends for this thread whatever its status.
    int32_t stalled = 0;
    YScriptProvider provider = nullptr;

    // ---- module-wide compiler state ----------------------------------------
    static char* text;          // script bytes + CR + NUL while compiling
    static int32_t textSize;    // bytes of text, CR and NUL included
    static char* cursor;
    static char* tokenStart;
    static int32_t indexPos;
    static int32_t procedurePending;
    static char currentFile[kNameSize];
    static QXList<IncludeThreadStack> includeStack;
    static char includeName[kNameSize];

    // ---- module-wide run-time state ----------------------------------------
    static QXList<YThread> threads;
    static QXTask* scheduler;
    static QXList<eventRecord> events;
    static QXList<ThreadStack> scriptStack;
    static YThread* pendingThread;
    static int32_t pendingVariable;
    static const char* pendingName;
    static int16_t secondTick;
    static int32_t lastSecondMark;
    static bool haveSecondMark;
    static int32_t synchronousEvents;
    static int32_t pauseDeadline;
    static bool pauseSet;
    static char sayBuffer[256];

    // Clock in ticks of 1/60 second (ticks60 unless a test replaces it).
    static uint32_t (*clock)();
    // Shows an alert text (task-modal OK/Cancel box unless replaced).
    static int (*alert)(const char* text);  // 1 for OK
    // The cells one runPlainCells call runs before it returns at a loop step
    // (unbounded in the game; the fuzz sandbox bounds its runs).
    static int64_t runOnLimit;
    // Ends the program after a load failure (exit unless replaced). When it
    // returns, the load counts as failed and the thread stays unloaded.
    static void (*exitProgram)(int code);
    // Reports a fault of a running script that would otherwise pass
    // unseen (a call on a full call stack); shows the alert unless replaced.
    static void (*scriptFault)(const char* text);
    // Ends the run loop after the current turn ("quit").
    static void (*quitApplication)();
    // True for a thread that exists (links check this before calling).
    static bool isLive(const YThread* thread);

    // ---- construction and loading ------------------------------------------
    YThread(const char* name, YScriptProvider scriptProvider);
    explicit YThread(QXIStream* stream);
    ~YThread();
    YThread(const YThread&) = delete;
    YThread& operator=(const YThread&) = delete;

    void setScript(const char* name);
    void reset();
    void clearEvents();
    void freeCode();

    // ---- compiler ----------------------------------------------------------
    bool compile();
    bool compileStatement();
    void compileArguments();
    void compileArgumentWord(const char* word, int32_t length);
    int16_t compileArgument(const char* word, int32_t length);
    void emit(int32_t opcode, int32_t argument);
    void closeBlock();
    static char* nextToken(bool crossLines);
    static int32_t scanWord(char*& position, bool statementMode);
    static bool skipBlanks(char*& position, bool crossLines);
    void push(int32_t value);
    int16_t pop();

    // ---- interpreter -------------------------------------------------------
    void step(eventRecord* event);
    void enterInterrupt(int32_t handlerPc);
    void leaveInterrupt();
    int32_t drop(int32_t& position, char* traceText, int32_t traceSize);
    static void say(const char* line);
    static int32_t opName(int32_t opcode, int32_t* row);
    static const char* traceName(int32_t opcode);

    // ---- scheduler, timers, events -----------------------------------------
    static void runAll(std::intptr_t = 0);
    int32_t run();
    void callScript(const char* name);
    void requestScript(const char* name);
    void popScript();
    static void saveScriptStack(const char* fileName);
    static void loadScriptStack(const char* fileName);
    bool tickTimers();
    void resetIdle() { idleCount = 0; }
    static void resetAllIdle(std::intptr_t = 0);
    void block() { blocked = 1; }
    void unblock() { blocked = 0; }
    static void blockAll();
    static void unblockAll();
    // Handler links made by "set" call this with their record id.
    void interrupt(std::intptr_t recordId);

    // ---- loading and the compiled format ------------------------------------
    bool openFile(const char* name);
    bool openStream(QXIStream* stream);
    // 1 compiled script read, 0 text loaded, -1 failed (after the alert).
    int32_t loadFile(const char* name, int32_t offset, bool forInclude = false);
    int32_t loadStream(QXIStream* stream, int32_t offset, bool forInclude = false);
    bool loadCompiledFile(const char* name, bool swap);
    bool loadCompiledStream(QXIStream* stream, bool swap);
    // Reads the compiled format from memory (tag byte included).
    bool loadCompiledMemory(const uint8_t* data, int64_t size);
    bool saveCompiled(const char* name);
    static void askScriptName(char* buffer, bool save);
    static const char* popInclude(int32_t* offset);

    // ---- native commands ---------------------------------------------------
    static void registerFunction(const char* name, const QXLink* link);
    static YKeyword* findFunction(const char* name);
    static const char* firstFunction();
    static const char* nextFunction();
    static void clearFunctions();

    // ---- module ------------------------------------------------------------
    static void moduleInit();
    static void moduleTerm();

    // Last compile-error text shown ("%ld: " and the statement), for tests.
    static char lastCompileError[96];

    // Run-on without trace: runs the cells from pc on that only move pc,
    // loop rows and numbers, as step would one by one. The count run (64 bits:
    // a run-on program may run more than 2^31 cells in one call); 0 when the
    // next cell takes step. (run calls it; the fuzz sandbox calls it bounded.)
    int64_t runPlainCells();

private:
    void resetFields();
    void enterScheduler();
    void loadScriptFrom(const char* name, QXIStream* stream);
    bool takeText(const char* data, int64_t size, int32_t offset);
    int32_t takeLoaded(const std::vector<uint8_t>& data, int32_t offset, bool forInclude);
    void recordError();
    void reportCompileError();
    int32_t wordIndex(int32_t position) const;
    // The variable of the index entry at a list position (null at the end of
    // a list or outside the table).
    YVariable* wordAt(int32_t position) const {
        if (position < 0 || position >= indexCount) return nullptr;
        YVariable* v = words ? words[position] : nullptr;
        return v ? v : wordAtSlow(position);
    }
    YVariable* wordAtSlow(int32_t position) const;
    void bindWords();
    bool compiledFrom(const uint8_t* data, int64_t size, bool swap);
    void switchScript();
    bool fireTimer(int32_t handler, const char* word);
    void finishStep(int32_t opcode, const char* detail);
    void execCall(int32_t a, char* detail, int32_t detailSize);
    // execCall of a procedure without trace, and its header when the call
    // reaches one; false (nothing changed) when the general path is needed.
    bool quickCall(QuickCell::Call& q, int32_t a);
    // Looks at the call's word again: its target and the header's pairs;
    // false when the word names no cell.
    bool prepareCall(QuickCell::Call& q, int32_t a);
    void execProcedureHeader(int32_t a, char* detail, int32_t detailSize);
    void execFor(int32_t a, char* detail, int32_t detailSize);
    void execLoopIteration(int32_t a, char* detail, int32_t detailSize);
    bool execJump(int32_t target, char* detail, int32_t detailSize);
    void execCheckCondition(int32_t a, char* detail, int32_t detailSize);
    void execSay(int32_t a, char* detail, int32_t detailSize);
    void execReturn(char* detail, int32_t detailSize, int32_t* opcodeShown);
    void execAssignment(int32_t a, char* detail, int32_t detailSize);
    // The statements that step runs the same way in every mode (say,
    // assignment, drop, native commands, timers, set, get, play, ...): false
    // for any other opcode (nothing done).
    bool execStatement(int32_t opcode, int32_t a, char* detail, int32_t detailSize);
    void buildLandings();
    bool plainAssignment(int32_t a);
    // The quick form of the assignment cell with word list `list`.
    void prepareAssignment(QuickCell* q, int32_t list);
    void prepareLoopStep(QuickCell* q, int32_t list);
    // The quick form of a condition cell (or a loop on a condition word).
    void prepareCondition(QuickCell* q, int32_t list);
    // The condition of the word at list as execCheckCondition sets it,
    // through the cell's quick form when it has one (q may be null).
    int32_t quickCondition(QuickCell* q, int32_t list);
    // execReturn from a procedure without trace; false (nothing changed) in
    // an event handler or without a return address.
    bool quickReturn();
    // A jump back to a counted loop step with only prepared assignments
    // between: the cycle runs in runLoopBack (the count of cells run).
    bool prepareLoopBack(QuickCell* table, int32_t jumpPc, int32_t target);
    int64_t runLoopBack(QuickCell* table, int32_t target, int32_t jumpPc);
    // The call cell c of such a cycle, and the procedure it reaches while its
    // cells are prepared assignments, up to its return (done counts them):
    // true when the call returned to c + 1 with the loop rows as they were,
    // else false with pc the cell where the general way goes on.
    bool runCycleCall(QuickCell* table, int32_t c, int64_t& done);
    // The counted loop's next counter value and condition (row loopTop).
    void advanceLoop(YVariable* counter);
    // kept: the counter holds a kept number (YVariable::setKeptInteger).
    void advanceLoop(YLoopRow& row, YVariable* counter, bool kept);
    void execDrop(int32_t a, char* detail, int32_t detailSize);
    void execRunTimeCall(int32_t a, char* detail, int32_t detailSize);
    void execTimer(int32_t a, bool idle, char* detail, int32_t detailSize);
    void execPause(int32_t a, char* detail, int32_t detailSize);
    void execDebug(int32_t a, char* detail, int32_t detailSize);
    void execSet(int32_t a, char* detail, int32_t detailSize);
    void execGet(int32_t a, char* detail, int32_t detailSize);
    // execSet / execGet of a three-word cell in run-on without trace, for a
    // named object, an undefined name as member and a plain name as the
    // last word: 0 when that does not hold now (nothing done), 1 done, 2
    // done but the call changed what the run-on loop relies on.
    int32_t quickProperty(int32_t opcode, QuickCell& q);
    void execPlay(int32_t a, char* detail, int32_t detailSize);

    static int32_t errorLine;
    static char* errorStart;
};

// First item of a list that the test accepts, null when none.
template <class T, class F>
T* yFirstOf(const QXList<T>& list, F&& test) {
    for (QXListElement<T>* e = list.head; e; e = e->next)
        if (test(e->item)) return e->item;
    return nullptr;
}

// Byte order helpers of the compiled format (also used by data readers).
void readSwapped(void* destination, const uint8_t*& cursor, int32_t count, bool swap);
void swapBytes16Array(void* p, int32_t n);
void swapBytes32Array(void* p, int32_t n);
void swapBytes16(void* p);
