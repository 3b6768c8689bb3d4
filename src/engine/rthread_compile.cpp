// Statement compiler: tokenizer, statements, blocks, includes and cells.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/rthread.h"
#include "engine/rvar.h"

namespace {

// CR is the line end. A line feed counts as an ordinary blank, so CR LF text reads the same as CR
// text.
constexpr unsigned char CR = 0x0D;

// Deepest recursion of compileStatement ("[" blocks and bodies).
constexpr int kMaxCompileDepth = 4000;

// Scratch output shared by the recursive calls. compile() allocates both buffers and frees them
// after copying the used part into the thread, so emit() and appendIndex() may run only in
// between.
YCell* workCells = nullptr;
int16_t* workIndices = nullptr;
int compileDepth = 0;

inline bool isWordByte(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

// The first error wins; later ones that follow from it do not replace the code.
void setError(int32_t code) {
    if (scriptError == 0) scriptError = code;
}

void appendIndex(int32_t value) {
    if (YThread::indexPos >= kMaxIndices) {
        setError(kErrorTooBig);
        return;
    }
    workIndices[YThread::indexPos++] = static_cast<int16_t>(value);
}

// Argument-position token: words only (";", "[" and "]" are ordinary word
// characters here). Returns the word start and its length through `length`
// (0 for CR or NUL, which end the line).
char* argumentToken(int32_t& length) {
    // Set before the blanks are skipped, so after the last call on a line it still points in front
    // of the line end. compileStatement() rewinds to it before compiling a body.
    YThread::tokenStart = YThread::cursor;
    YThread::skipBlanks(YThread::cursor, false);
    char* start = YThread::cursor;
    unsigned char c = static_cast<unsigned char>(*start);
    length = 0;
    if (c == CR) {
        ++YThread::cursor;
        return start;
    }
    // NUL is not consumed, unlike CR, because compileStatement() must still find it to return to
    // an including file.
    if (c == 0) return start;
    length = YThread::scanWord(YThread::cursor, false);
    return start;
}

// ---- value-side helpers ------------------------------------------------------

// Compiles one argument word; the index of its variable through `index`.
int yCompileWord(const char* word, int32_t length, int32_t* index) {
    // Code starting with 's' is interned as an expression under its source text; otherwise the
    // word is a single term and that term's own index is used. On an error `index` is left
    // untouched.
    theHeap.compileExpression(word, length);
    if (scriptError) return scriptError;
    const char* code = YHeap::compiledCode();
    if (code && code[0] == 's') *index = theHeap.intern(word, length, kYExpression);
    else *index = YHeap::compiledTerm(0);
    return 0;
}

void ySetResolvedText(int32_t index, const char* value) {
    YVariable* v = theHeap.at(index);
    if (v) v->resolved()->setText(value, -1);
}

int32_t yFindOrCreate(const char* name, int32_t length) {
    return theHeap.findOrCreate(name, length, nullptr);
}

// Follows a reference to the table index of its target, and falls back to `index` itself when the
// target has no place in the table.
int32_t yResolve(int32_t index) {
    YVariable* v = theHeap.at(index);
    if (!v) return index;
    int32_t resolved = v->resolved()->tableIndex();
    return resolved >= 0 ? resolved : index;
}

int32_t yAppendElement(int32_t base) { return theHeap.appendElement(base); }

// The word's value, evaluated once at compile time, becomes the element's text.
void yStoreWordValue(int32_t element, const char* word, int32_t length) {
    YVariable temporary(word, length, static_cast<const char*>(nullptr));
    char buffer[kYBufferSize];
    int32_t r = temporary.evaluate(buffer);
    YVariable* target = theHeap.at(element);
    if (!target) return;
    // A negative result is the text length negated: -5 stores 5 bytes of the buffer.
    if (r < 0) target->setText(buffer, -r);
    else target->setText(buffer, -1);
}

void yMakeReference(int32_t index) {
    YVariable* v = theHeap.at(index);
    if (v) v->setMode(kYReference);
}

}  // namespace

// Columns are opcode, keyword and keyword length. The length must match the word, since it limits
// the comparison and also marks where the arguments begin.
YStatementRow YStatementTable[kStatementRows] = {
    {1, "if", 2},       {17, "else", 4},     {6, "call", 4},      {2, "for", 3},
    {4, "procedure", 9}, {3, "break", 5},     {5, "continue", 8},  {37, "yield", 5},
    {40, "play", 4},    {35, "set", 3},      {36, "get", 3},      {26, "suspend", 7},
    {27, "resume", 6},  {19, "drop", 4},     {24, "schedule", 8}, {23, "idle", 4},
    {22, "wait", 4},    {28, "pause", 5},    {45, "relay", 5},    {14, "say", 3},
    {25, "exit", 4},    {29, "debug", 5},    {46, "quit", 4},
};

char* YThread::text = nullptr;
int32_t YThread::textSize = 0;
char* YThread::cursor = nullptr;
char* YThread::tokenStart = nullptr;
// Next free slot in workIndices. emit() stores it in a cell as the start of the argument list that
// is about to be appended.
int32_t YThread::indexPos = 0;
// Set from the emission of a procedure header until its first argument, the name, is compiled.
int32_t YThread::procedurePending = 0;
char YThread::currentFile[kNameSize] = {};
QXList<IncludeThreadStack> YThread::includeStack;
char YThread::includeName[kNameSize] = {};
char YThread::lastCompileError[96] = {};
int32_t YThread::errorLine = 0;
// Start of the statement to report. It points into `text`, so it is useful only while that buffer
// is loaded.
char* YThread::errorStart = nullptr;

IncludeThreadStack::~IncludeThreadStack() { delete[] fileName; }

// ---- tokenizer -------------------------------------------------------------

bool YThread::skipBlanks(char*& position, bool crossLines) {
    for (;;) {
        unsigned char c = static_cast<unsigned char>(*position);
        if (isWordByte(c)) return true;
        if (c == 0) return false;
        if (c == CR && !crossLines) return false;
        ++position;
    }
}

// Returns the word length, quotes included, and moves `position` past the word. A space, a byte
// from 0x7F up or, in statement mode, '=' is consumed but not counted: "x=5" gives 1 and leaves
// `position` on the 5. A control byte such as CR stays unread.
int32_t YThread::scanWord(char*& position, bool statementMode) {
    int32_t length = 0;
    bool inDouble = false;
    bool inSingle = false;
    for (;;) {
        unsigned char c = static_cast<unsigned char>(*position);
        if (c < 0x20) {
            // Control bytes end a word even inside quotes, so a quoted text cannot contain a tab
            // or run over a line end.
            if (inDouble || inSingle) {
                char box[48];
                std::snprintf(box, sizeof box, "Unquote %.24s...", tokenStart ? tokenStart : "");
                alert(box);
                setError(6);
                return 0;
            }
            return length;
        }
        ++position;
        if (!inDouble && !inSingle && (c == 0x20 || c >= 0x7F || (statementMode && c == '=')))
            return length;
        // A quote of the other kind is plain text inside quotes, so "it's" is one closed word.
        if (c == '"' && !inSingle) inDouble = !inDouble;
        else if (c == '\'' && !inDouble) inSingle = !inSingle;
        ++length;
    }
}

// Returns the token's start and leaves the cursor behind it. A ';' comment is swallowed through
// its CR, a bracket is a token of one character, and at NUL the cursor stays put.
char* YThread::nextToken(bool crossLines) {
    tokenStart = cursor;
    skipBlanks(cursor, crossLines);
    char* token = cursor;
    unsigned char c = static_cast<unsigned char>(*cursor);
    if (c == ';') {
        tokenStart = cursor;
        while (*cursor && static_cast<unsigned char>(*cursor) != CR) ++cursor;
        if (*cursor) ++cursor;
    } else if (c == 0) {
        // end of text
    } else if (c == CR || c == '[' || c == ']') {
        ++cursor;
    } else {
        scanWord(cursor, false);
    }
    return token;
}

// ---- stack -----------------------------------------------------------------

void YThread::push(int32_t value) {
    // A push onto a full stack is dropped silently, which would pair later pops with the wrong
    // block; compileStatement() therefore tests for room first. The value -1 stands for the
    // current pc.
    if (!stack || sp >= kMaxStack) return;
    stack[sp++] = static_cast<int16_t>(value == -1 ? pc : value);
}

int16_t YThread::pop() {
    if (!stack || sp <= 0) return -1;
    return stack[--sp];
}

// ---- emitting --------------------------------------------------------------

void YThread::emit(int32_t opcode, int32_t argument) {
    if (pc >= kMaxCells) {
        setError(kErrorTooBig);
        return;
    }
    workCells[pc].opcode = opcode;
    // Argument 0 means "the list that starts at indexPos", so emit() must run before the arguments
    // are appended. For a first statement "say x" the cell gets 2, the list fills slots 2 and 3
    // (the value, then -1), and the next statement's list starts at 4.
    workCells[pc].argument = static_cast<int16_t>(argument == 0 ? indexPos : argument);
    ++pc;
}

int16_t YThread::compileArgument(const char* word, int32_t length) {
    int32_t index = 0;
    if (yCompileWord(word, length, &index) != 0 || index < 0 || index > 32767) {
        setError(scriptError ? scriptError : kErrorTooBig);
        // Index 0 only keeps the list well formed; the error just set makes the compile fail.
        index = 0;
    }
    appendIndex(index);
    return static_cast<int16_t>(index);
}

void YThread::compileArgumentWord(const char* word, int32_t length) {
    if (length <= 0) return;
    int16_t index = compileArgument(word, length);
    if (procedurePending) {
        procedurePending = 0;
        char number[16];
        // pc - 1 is the header cell just emitted, so the name's variable holds the procedure's
        // address as text. A procedure that opens the script gets "+0".
        std::snprintf(number, sizeof number, "+%d", static_cast<int>(pc - 1));
        ySetResolvedText(index, number);
    }
}

void YThread::compileArguments() {
    for (;;) {
        int32_t length = 0;
        char* word = argumentToken(length);
        if (length <= 0) break;
        compileArgumentWord(word, length);
        if (scriptError) break;
    }
    // The terminator is written for an empty list too. Clearing procedurePending here keeps a
    // procedure without a name from claiming the first argument of a later statement.
    appendIndex(-1);
    procedurePending = 0;
}

// ---- blocks ----------------------------------------------------------------

void YThread::closeBlock() {
    if (sp <= 0) return;
    int32_t s = pop();
    if (scriptError || s < 0 || s >= pc) return;
    switch (workCells[s].opcode) {
    case kOpProcedureHeader:
        emit(kOpReturn, 0);
        break;
    case kOpForHeader: {
        int32_t jump = pc;
        emit(kOpJump, s + 1);
        if (scriptError) return;
        // Fills in the placeholders left by "continue" (-2) and "break" (-1). Inner loops were
        // closed earlier and have already replaced theirs, so those still found belong to this
        // loop. With the header at cell 0 and the closing jump at 5, "continue" goes to 1 and
        // "break" to 6.
        for (int32_t c = s + 1; c < jump; ++c) {
            if (workCells[c].opcode != kOpJump) continue;
            if (workCells[c].argument == -2) workCells[c].argument = static_cast<int16_t>(s + 1);
            else if (workCells[c].argument == -1) workCells[c].argument = static_cast<int16_t>(jump + 1);
        }
        // Cell s + 2 is the loop's kOpBranchIfFalse; it leaves the loop just behind the closing
        // jump.
        workCells[s + 2].argument = static_cast<int16_t>(jump + 1);
        break;
    }
    case kOpCheckCondition:
        emit(kOpEndBlock, 0);
        if (scriptError) return;
        // The false branch lands behind the end cell, exactly where a following "else" puts its
        // own cell. With the check at 0, the branch at 1 and one body cell at 2, the end cell is 3
        // and the target 4.
        workCells[s + 1].argument = static_cast<int16_t>(pc);
        break;
    case kOpElse:
        workCells[s].opcode = kOpEndBlock;
        // The end cell of the preceding "if" turns into a jump over the else body, so a true
        // condition does not run both. With that end cell at 3, "else" at 4 and one body cell at
        // 5, cell 3 jumps to 6.
        if (s >= 1 && workCells[s - 1].opcode == kOpEndBlock) {
            workCells[s - 1].opcode = kOpJump;
            workCells[s - 1].argument = static_cast<int16_t>(pc);
            // An earlier "if" whose else body ended just before this "else"
            // (else, if, else) jumps here at the end of its own body: it must
            // pass over this else body too, not run it.
            for (int32_t c = 0; c + 1 < s - 1; ++c)
                if (workCells[c].opcode == kOpJump && workCells[c].argument == s &&
                    workCells[c + 1].opcode == kOpEndBlock)
                    workCells[c].argument = static_cast<int16_t>(pc);
        }
        break;
    default:
        break;
    }
}

// ---- statements ------------------------------------------------------------

void YThread::recordError() {
    // The statement being compiled when the error arose is the one reported.
    if (!scriptError || errorStart) return;
    errorStart = tokenStart;
}

// Compiles one statement or one bracketed block. False means a closing "]", the end of the
// outermost text or an error, and callers tell these apart by scriptError. Keyword statements push
// their first cell, emit, compile arguments and body, then call closeBlock(); the order matters
// because the patching relies on the cell layout.
bool YThread::compileStatement() {
    if (compileDepth >= kMaxCompileDepth) {
        setError(kErrorTooBig);
        errorStart = cursor;
        return false;
    }
    // Lowers the depth on every return path. It is created after the limit test, so a refused call
    // does not lower a count it did not raise.
    struct DepthGuard {
        DepthGuard() { ++compileDepth; }
        ~DepthGuard() { --compileDepth; }
    } guard;

    char* token = nextToken(true);
    // An include and the end of a text both switch the loaded text, so each fetches a fresh token
    // and is tested again. This also lets a block opened in one file continue in another.
    for (;;) {
        if (std::strncmp(token, "include ", 8) == 0) {
            char* name = token + 8;
            char* end = name;
            while (isWordByte(static_cast<unsigned char>(*end))) ++end;
            int32_t nameLength = static_cast<int32_t>(end - name);
            tokenStart = token;
            if (nameLength >= kNameSize) {
                setError(kErrorNameTooLong);
                errorStart = token;
                return false;
            }
            char fileName[kNameSize];
            std::memcpy(fileName, name, static_cast<size_t>(nameLength));
            fileName[nameLength] = 0;
            auto* record = new IncludeThreadStack;
            size_t currentLength = std::strlen(currentFile);
            record->fileName = new char[currentLength + 1];
            std::memcpy(record->fileName, currentFile, currentLength + 1);
            // Taken while `text` still holds the including file. The offset lies just behind the
            // name: a text that starts with "include a" resumes at 9.
            record->offset = static_cast<int32_t>(end - text);
            int32_t loadedKind = loadFile(fileName, 0, true);
            if (loadedKind != 0) {
                delete record;
                setError(loadedKind == 2 ? kErrorCompiledInclude : kErrorIncludeFailed);
                errorStart = token;
                return false;
            }
            // Recorded only after a successful load; until then the record is owned here and
            // deleted on failure.
            includeStack.append(record);
            token = nextToken(true);
            continue;
        }
        if (*token == 0) {
            int32_t offset = 0;
            const char* including = popInclude(&offset);
            // With no including file left, this is the real end of the script.
            if (!including) return false;
            char fileName[kNameSize];
            std::snprintf(fileName, sizeof fileName, "%s", including);
            if (loadFile(fileName, offset, true) != 0) {
                setError(kErrorIncludeFailed);
                errorStart = cursor;
                return false;
            }
            token = nextToken(true);
            continue;
        }
        break;
    }

    unsigned char first = static_cast<unsigned char>(*token);
    if (first == ';') return scriptError == 0;
    if (first == '[') {
        while (compileStatement()) {
        }
        return scriptError == 0;
    }
    if (first == ']') return false;

    // The statement starts at the token.
    tokenStart = token;
    char* statementStart = token;
    char* probe = token;
    // Scans with a separate probe so the cursor is not disturbed. If the word was ended by '=',
    // the probe stands just behind it, which is what the test of probe[-1] relies on.
    int32_t firstLength = scanWord(probe, true);
    if (scriptError) {
        recordError();
        return false;
    }

    if (firstLength > 0 && probe[-1] == '=') {
        // Assignment or array fill.
        int32_t target = yFindOrCreate(statementStart, firstLength);
        if (*probe == '[') {
            ++probe;
            cursor = probe;
            // Elements go to the variable a reference points at. The fill happens during
            // compilation and emits no cell, so running the script does not repeat it.
            int32_t base = yResolve(target);
            while (skipBlanks(cursor, false)) {
                tokenStart = cursor;
                char* wordStart = cursor;
                int32_t wordLength = scanWord(cursor, false);
                if (scriptError || wordLength <= 0) break;
                int32_t element = yAppendElement(base);
                yStoreWordValue(element, wordStart, wordLength);
            }
            tokenStart = cursor;
            if (scriptError) {
                errorStart = statementStart;
                return false;
            }
            return true;
        }
        emit(kOpAssignment, 0);
        // The target goes first in the list, before the value words: "x=5" yields target, value,
        // -1.
        appendIndex(target);
        if (*probe == '&') {
            ++probe;
            yMakeReference(target);
        }
        cursor = probe;
        compileArguments();
        if (scriptError && !errorStart) errorStart = statementStart;
        return scriptError == 0;
    }

    for (int row = 0; row < kStatementRows; ++row) {
        const YStatementRow& r = YStatementTable[row];
        if (std::strncmp(statementStart, r.word, r.length) != 0) continue;
        unsigned char after = static_cast<unsigned char>(statementStart[r.length]);
        // The keyword must end here, so "format" is not taken for "for".
        if (!(after <= 0x20 || after >= 0x80)) continue;

        if (sp >= kMaxStack) {
            setError(kErrorTooBig);
            errorStart = statementStart;
            return false;
        }
        // Must come before the first emit(): the pc saved now is the cell closeBlock() will look
        // at.
        push(-1);
        bool hasBody = false;
        switch (r.code) {
        case kOpIf:
            emit(kOpCheckCondition, 0);
            // Both cells start with the same list position. closeBlock() later overwrites this one
            // with the jump target.
            emit(kOpBranchIfFalse, 0);
            hasBody = true;
            break;
        case kOpFor:
            emit(kOpForHeader, 0);
            emit(kOpLoopIteration, 0);
            emit(kOpBranchIfFalse, 0);
            hasBody = true;
            break;
        case kOpBreak:
            // A negative placeholder, resolved when the enclosing "for" is closed.
            emit(kOpJump, -1);
            break;
        case kOpProcedure:
            emit(kOpProcedureHeader, 0);
            procedurePending = 1;
            hasBody = true;
            break;
        case kOpContinue:
            emit(kOpJump, -2);
            break;
        case kOpElse:
            emit(kOpElse, 0);
            hasBody = true;
            break;
        default:
            emit(r.code, 0);
            break;
        }
        cursor = statementStart + r.length;
        compileArguments();
        if (scriptError) {
            if (!errorStart) errorStart = statementStart;
            return false;
        }
        if (hasBody) {
            // Goes back to the line end that stopped the arguments; the body is the next statement
            // or block after it. Its result is ignored because closeBlock() and the return below
            // check scriptError.
            cursor = tokenStart;
            compileStatement();
        }
        closeBlock();
        return scriptError == 0;
    }

    // Run-time call: every word of the line, the command name first.
    emit(kOpRunTimeCall, 0);
    // nextToken() has already moved past the command name, so the cursor returns to include it as
    // the first argument. Nothing was pushed, hence no closeBlock().
    cursor = statementStart;
    compileArguments();
    if (scriptError && !errorStart) errorStart = statementStart;
    return scriptError == 0;
}

// ---- whole script ------------------------------------------------------------

void YThread::reportCompileError() {
    char* where = errorStart ? errorStart : tokenStart;
    long line = 1;
    if (text && where) {
        // The line is one more than the number of CRs before the error, counted in the text now
        // loaded; inside an include that is the included file's line.
        for (char* p = text; p < where && *p; ++p)
            if (static_cast<unsigned char>(*p) == CR) ++line;
    }
    char snippet[51] = {};
    if (where) {
        int n = 0;
        while (n < 50 && where[n]) {
            snippet[n] = where[n];
            ++n;
        }
        snippet[n] = 0;
    }
    std::snprintf(lastCompileError, sizeof lastCompileError, "%ld: %s", line, snippet);
    errorLine = static_cast<int32_t>(line);
    alert(lastCompileError);
}

// Needs a loaded text with the cursor set and scriptError at 0, which is not reset here. The
// thread's previous cells and indices are replaced even when compiling fails.
bool YThread::compile() {
    workCells = new YCell[kMaxCells];
    workIndices = new int16_t[kMaxIndices];
    workIndices[0] = 0;
    workIndices[1] = 1;
    // Slots 0 and 1 are filled in advance, so argument lists start at 2 and a list position is
    // never 0, the value emit() treats specially.
    indexPos = 2;
    pc = 0;
    sp = 0;
    errorStart = nullptr;
    compileDepth = 0;
    lastCompileError[0] = 0;

    while (compileStatement()) {
    }
    includeStack.clear(true);

    delete[] indices;
    delete[] words;
    words = nullptr;
    quick.clear();
    indexCount = indexPos;
    indices = new int16_t[static_cast<size_t>(indexCount)];
    std::memcpy(indices, workIndices, sizeof(int16_t) * static_cast<size_t>(indexCount));
    delete[] cells;
    cellCount = pc;
    // The extra cell holds kOpEnd. A branch out of an "if" that closes the script targets
    // cellCount and so lands on it.
    cells = new YCell[static_cast<size_t>(cellCount) + 1];
    std::memcpy(cells, workCells, sizeof(YCell) * static_cast<size_t>(cellCount));
    cells[cellCount].opcode = kOpEnd;
    cells[cellCount].argument = 0;
    delete[] workCells;
    delete[] workIndices;
    workCells = nullptr;
    workIndices = nullptr;

    // A stack that is not empty means some statement was opened but not closed.
    bool ok = scriptError == 0 && sp == 0;
    // Must run before `text` is deleted, since the line count and the snippet are read from it.
    if (!ok) reportCompileError();
    delete[] text;
    text = nullptr;
    textSize = 0;
    cursor = tokenStart = nullptr;
    errorStart = nullptr;
    pc = 0;
    sp = 0;
    return ok;
}
