// Script loading (loose file first, then the provider), texts for the
// compiler, and the compiled script format in both byte orders.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/rthread.h"
#include "engine/rvar.h"
#include "framework/core/qxstream.h"
#include "platform/dialog.h"
#include "platform/files.h"

namespace {

// Largest file read: a compiled script of the largest program with a table
// of 32,768 variables fits easily.
constexpr int64_t kMaxCompiledSize = 16 * 1024 * 1024;

// Shows the message with the name joined straight on, so messages that take a name end in a space,
// then calls the exit hook. That hook is replaceable and may return, so each caller still returns
// its own failure value afterwards.
void failLoad(const char* message, const char* name) {
    std::string text = message;
    if (name) text += name;
    YThread::alert(text.c_str());
    YThread::exitProgram(1);
}

// Returns false only for a read error. An empty file gives true with out empty, and reading also
// ends with true once out holds more than limit bytes, so a true result doesn't prove that the end
// of the file was reached.
bool readWholeFile(platform::FileHandle file, std::vector<uint8_t>& out, int64_t limit) {
    out.clear();
    uint8_t block[4096];
    for (;;) {
        int64_t n = platform::readFile(file, block, sizeof block);
        if (n < 0) return false;
        if (n == 0) return true;
        out.insert(out.end(), block, block + n);
        if (static_cast<int64_t>(out.size()) > limit) return true;
    }
}

// Reads every block of a stream, up to the largest compiled script.
void readWholeStream(QXIStream* stream, std::vector<uint8_t>& out) {
    out.clear();
    for (;;) {
        int32_t n = stream->fill();
        // End of data, a negative count and a missing buffer all end the loop alike. The caller
        // sees just the bytes gathered so far and has to judge an empty result itself.
        if (n <= 0 || !stream->readPtr) break;
        out.insert(out.end(), stream->readPtr, stream->readPtr + n);
        if (out.size() > static_cast<size_t>(kMaxCompiledSize)) break;
    }
}

// Little-endian writer of the compiled format.
void put8(std::FILE* f, uint8_t v) { std::fputc(v, f); }
void put16(std::FILE* f, int16_t v) {
    // The unsigned copy makes the shift well defined for negative values: -2 becomes 0xFFFE and is
    // written as FE FF.
    uint16_t u = static_cast<uint16_t>(v);
    put8(f, static_cast<uint8_t>(u & 0xFF));
    put8(f, static_cast<uint8_t>(u >> 8));
}
void put32(std::FILE* f, uint32_t v) {
    // Lowest byte first on hosts of either byte order, because shifts work on the value and not on
    // its storage: 258 is written as 02 01 00 00.
    for (int i = 0; i < 4; ++i) put8(f, static_cast<uint8_t>(v >> (8 * i)));
}

// The words a variable refers to (terms of an expression, parts of an
// element, base and positions of a substring) are pieces of its own word, so
// their names together are shorter than its name. A compiled file whose
// records break this is damaged: it could make evaluation loop or explode.
bool wordsAreParts(int32_t variables) {
    // Starts at 2 because entries 0 and 1 are the built-in variables, which have no record in a
    // compiled script.
    for (int32_t i = 2; i < variables; ++i) {
        YVariable* v = theHeap.at(i);
        if (!v) return false;
        const int16_t* refs = v->indices();
        int32_t n = refs ? v->indexCount() : 0;
        int64_t total = 0;
        for (int32_t k = 0; k < n; ++k) {
            // A negative reference is no table position, so it adds nothing to the total.
            if (refs[k] < 0) continue;
            YVariable* part = theHeap.at(refs[k]);
            if (!part || part == v) return false;
            total += part->nameLength();
        }
        // Must stay a strict comparison. A three-letter "a+b" with parts "a" and "b" totals 2 and
        // passes, while a total of 3 fails. Every part is then shorter than the word that refers
        // to it, so a chain of references has to end.
        if (n > 0 && total >= v->nameLength()) return false;
    }
    return true;
}

bool hostIsLittleEndian() {
    // The value 1 has its set bit in the low byte, so the first byte in memory is 1 on a
    // little-endian host and 0 on a big-endian one.
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

}  // namespace

// ---- byte order ------------------------------------------------------------------

void swapBytes16(void* p) {
    // Works byte by byte, so p may have any alignment.
    auto* b = static_cast<uint8_t*>(p);
    uint8_t t = b[0];
    b[0] = b[1];
    b[1] = t;
}

void swapBytes16Array(void* p, int32_t n) {
    auto* b = static_cast<uint8_t*>(p);
    for (int32_t i = 0; i < n; ++i) swapBytes16(b + 2 * i);
}

void swapBytes32Array(void* p, int32_t n) {
    auto* b = static_cast<uint8_t*>(p);
    for (int32_t i = 0; i < n; ++i) {
        // Exchanges the outer and the inner pair: 01 02 03 04 becomes 04 03 02 01.
        uint8_t* w = b + 4 * i;
        uint8_t t0 = w[0], t1 = w[1];
        w[0] = w[3];
        w[1] = w[2];
        w[2] = t1;
        w[3] = t0;
    }
}

// Copies count bytes and moves the cursor past them, without a bounds check: the caller must know
// that they are there, as compiledFrom does with its have() tests. Counts other than 2 and 4 are
// copied in their stored order even when swap is set.
void readSwapped(void* destination, const uint8_t*& cursor, int32_t count, bool swap) {
    std::memcpy(destination, cursor, static_cast<size_t>(count));
    cursor += count;
    if (!swap) return;
    if (count == 4) swapBytes32Array(destination, 1);
    else if (count == 2) swapBytes16(destination);
}

// ---- texts -------------------------------------------------------------------------

bool YThread::takeText(const char* data, int64_t size, int32_t offset) {
    // The old text is freed before the copy, so data must not point into it.
    delete[] text;
    // The two extra bytes are the closing carriage return and the zero. Ten characters give a
    // textSize of 12.
    textSize = static_cast<int32_t>(size) + 2;
    text = new char[static_cast<size_t>(textSize)];
    if (size > 0) std::memcpy(text, data, static_cast<size_t>(size));
    text[size] = 0x0D;
    text[size + 1] = 0;
    if (offset < 0) offset = 0;
    // An offset past the end lands on the added carriage return, so the cursor stays inside the
    // buffer.
    if (offset > size) offset = static_cast<int32_t>(size);
    cursor = tokenStart = text + offset;
    return true;
}

// Results: 0 means text is in place and needs compile(), 1 means compiled code is installed, 2
// means an include named compiled data and nothing was loaded, -1 means failure, already reported
// through failLoad.
int32_t YThread::loadFile(const char* name, int32_t offset, bool forInclude) {
    currentFile[0] = 0;
    if (!name) name = "";
    // Refused here because the copies into currentFile below would silently cut a longer name.
    if (std::strlen(name) >= static_cast<size_t>(kNameSize)) {
        failLoad("can't find ", name);
        return -1;
    }
    platform::FileStatus st;
    platform::FileHandle file = platform::kInvalidFile;
    if (name[0] && platform::fileStatus(name, &st) && !st.isFolder) file = platform::openRead(name);
    if (file != platform::kInvalidFile) {
        std::snprintf(currentFile, sizeof currentFile, "%s", name);
        std::vector<uint8_t> data;
        bool ok = readWholeFile(file, data, kMaxCompiledSize);
        platform::closeFile(file);
        if (!ok) {
            failLoad("can't find ", name);
            return -1;
        }
        return takeLoaded(data, offset, forInclude);
    }
    if (!provider) {
        failLoad("can't find ", name);
        return -1;
    }
    // Set before loadStream, which takes the name from the stream itself when currentFile is still
    // empty.
    std::snprintf(currentFile, sizeof currentFile, "%s", name);
    QXIStream* stream = provider(name);
    int32_t result = loadStream(stream, offset, forInclude);
    // The stream made by the provider is released here, since loadStream leaves its argument to
    // the caller. A null stream has been reported by then, and deleting null does nothing.
    delete stream;
    return result;
}

int32_t YThread::loadStream(QXIStream* stream, int32_t offset, bool forInclude) {
    if (!stream) {
        failLoad("unknown script", nullptr);
        return -1;
    }
    // The kind tag has to match before the cast to QXIStreamFile. An empty currentFile means that
    // no name came in through loadFile.
    if (!currentFile[0] && std::strcmp(stream->kindTag(), "QXIStreamFile") == 0) {
        auto* fileStream = static_cast<QXIStreamFile*>(stream);
        if (fileStream->fileName.size() >= static_cast<size_t>(kNameSize)) {
            failLoad("can't find ", fileStream->fileName.c_str());
            return -1;
        }
        std::snprintf(currentFile, sizeof currentFile, "%s", fileStream->fileName.c_str());
    }
    std::vector<uint8_t> data;
    readWholeStream(stream, data);
    if (data.empty()) {
        // A stream without data names no script.
        failLoad("unknown script", nullptr);
        return -1;
    }
    return takeLoaded(data, offset, forInclude);
}

// The first byte decides the form: 1 is compiled big-endian, 2 is compiled little-endian, anything
// else is script text. Empty data counts as text too, so an empty loose file reaches compile(),
// whereas loadStream turns an empty stream away.
int32_t YThread::takeLoaded(const std::vector<uint8_t>& data, int32_t offset, bool forInclude) {
    if (!data.empty() && (data[0] == 1 || data[0] == 2)) {
        // An include needs text to go on compiling. Returning before compiledFrom leaves the
        // current cells and variables as they are.
        if (forInclude) return 2;
        if (!compiledFrom(data.data(), static_cast<int64_t>(data.size()), data[0] == 1)) {
            failLoad("damaged script ", currentFile);
            return -1;
        }
        return 1;
    }
    if (data.size() >= static_cast<size_t>(kMaxTextSize)) {
        failLoad("Script too long", nullptr);
        return -1;
    }
    takeText(reinterpret_cast<const char*>(data.data()), static_cast<int64_t>(data.size()), offset);
    return 0;
}

bool YThread::openFile(const char* name) {
    // Text still has to go through compile(), compiled data doesn't. Both then need bindWords(),
    // which runs after success alone.
    int32_t r = loadFile(name, 0);
    bool ok = r == 1 || (r == 0 && compile());
    if (ok) bindWords();
    return ok;
}

bool YThread::openStream(QXIStream* stream) {
    int32_t r = loadStream(stream, 0);
    bool ok = r == 1 || (r == 0 && compile());
    if (ok) bindWords();
    return ok;
}

// Takes the newest include entry off the stack and returns its file name, or null with offset
// untouched when the stack is empty. The result points to includeName and holds until the next
// call overwrites it, so the name is copied before the entry is deleted.
const char* YThread::popInclude(int32_t* offset) {
    IncludeThreadStack* last = includeStack.tail ? includeStack.tail->item : nullptr;
    if (!last) return nullptr;
    std::snprintf(includeName, sizeof includeName, "%s", last->fileName ? last->fileName : "");
    if (offset) *offset = last->offset;
    includeStack.remove(last);
    delete last;
    return includeName;
}

void YThread::askScriptName(char* buffer, bool) {
    // The Open chooser in the current folder, which is kept; a path too
    // long for the name buffer counts as nothing chosen.
    if (!buffer) return;
    // Emptied first, so a cancelled or overlong choice leaves an empty name, which setScript
    // treats as no script.
    buffer[0] = 0;
    const std::string saved = platform::currentFolder();
    const std::string chosen = platform::dialog::chooseFile("Script", "*.mps");
    platform::setCurrentFolder(saved.c_str());
    if (chosen.size() < static_cast<size_t>(kNameSize)) std::snprintf(buffer, kNameSize, "%s", chosen.c_str());
}

// ---- compiled format -----------------------------------------------------------------

bool YThread::loadCompiledFile(const char* name, bool swap) {
    // Unlike loadFile this reports failure by its result alone. The tag byte isn't examined: the
    // caller's swap states the byte order.
    platform::FileHandle file = platform::openRead(name);
    if (file == platform::kInvalidFile) return false;
    std::vector<uint8_t> data;
    bool ok = readWholeFile(file, data, kMaxCompiledSize);
    platform::closeFile(file);
    if (!ok || data.empty()) return false;
    return compiledFrom(data.data(), static_cast<int64_t>(data.size()), swap);
}

bool YThread::loadCompiledStream(QXIStream* stream, bool swap) {
    if (!stream) return false;
    std::vector<uint8_t> data;
    readWholeStream(stream, data);
    if (data.empty()) return false;
    return compiledFrom(data.data(), static_cast<int64_t>(data.size()), swap);
}

// Takes the byte order from the tag and refuses any other first byte, so script text isn't read as
// cells.
bool YThread::loadCompiledMemory(const uint8_t* data, int64_t size) {
    if (!data || size < 1 || (data[0] != 1 && data[0] != 2)) return false;
    return compiledFrom(data, size, data[0] == 1);
}

// Layout after the tag byte: cell count, cells of one opcode byte and a 16-bit argument, index
// count, 16-bit indices, variable count, variable records. The new arrays replace the thread's own
// only after every check has passed. The variable table is filled in place and put back to its two
// built-in entries on failure.
bool YThread::compiledFrom(const uint8_t* data, int64_t size, bool swap) {
    // Our own byte order is little-endian; a big-endian host swaps the other tag.
    if (!hostIsLittleEndian()) swap = !swap;
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    // Compares with the number of bytes left instead of forming p + n, which could point far
    // outside the data for a large count.
    auto have = [&](int64_t n) { return n >= 0 && end - p >= n; };

    uint32_t n = 0;
    if (!have(4)) return false;
    readSwapped(&n, p, 4, swap);
    // Both tests come before the allocation, so a damaged count can't ask for a huge array. Each
    // cell takes 3 bytes: n = 4 needs 12 more.
    if (n > static_cast<uint32_t>(kMaxCells) || !have(static_cast<int64_t>(n) * 3)) return false;
    auto* newCells = new YCell[n + 1];
    for (uint32_t i = 0; i < n; ++i) {
        newCells[i].opcode = static_cast<int8_t>(*p++);
        int16_t arg = 0;
        readSwapped(&arg, p, 2, swap);
        newCells[i].argument = arg;
    }
    // The extra cell closes the program, even an empty one. It isn't part of cellCount, so
    // saveCompiled doesn't write it.
    newCells[n].opcode = kOpEnd;
    newCells[n].argument = 0;

    uint32_t m = 0;
    if (!have(4)) {
        delete[] newCells;
        return false;
    }
    readSwapped(&m, p, 4, swap);
    if (m > static_cast<uint32_t>(kMaxIndices) || !have(static_cast<int64_t>(m) * 2)) {
        delete[] newCells;
        return false;
    }
    auto* newIndices = new int16_t[m > 0 ? m : 1];
    for (uint32_t i = 0; i < m; ++i) {
        int16_t v = 0;
        readSwapped(&v, p, 2, swap);
        newIndices[i] = v;
    }

    uint32_t variables = 0;
    bool ok = have(4);
    if (ok) readSwapped(&variables, p, 4, swap);
    // The stored count includes the two built-in entries, so 5 means three records for positions 2
    // to 4. The table must hold just those two beforehand, or the positions would shift. With at
    // most 32768 entries the highest position, 32767, still fits a 16-bit index.
    ok = ok && variables >= 2 && variables <= 32768 && theHeap.count() == 2;
    for (uint32_t i = 2; ok && i < variables; ++i) {
        auto* v = new YVariable();
        if (!v->readMem(p, end, swap)) {
            delete v;
            ok = false;
            break;
        }
        theHeap.append(v);
    }
    // Waits until the whole table is read, because a word may refer to a later entry.
    ok = ok && wordsAreParts(static_cast<int32_t>(variables));
    if (!ok) {
        delete[] newCells;
        delete[] newIndices;
        theHeap.clear();
        theHeap.init();
        return false;
    }
    delete[] cells;
    delete[] indices;
    delete[] words;
    // words and quick belong to the replaced code. openFile and openStream call bindWords() after
    // the load.
    words = nullptr;
    quick.clear();
    cells = newCells;
    cellCount = static_cast<int32_t>(n);
    indices = newIndices;
    indexCount = static_cast<int32_t>(m);
    pc = 0;
    return true;
}

bool YThread::saveCompiled(const char* name) {
    if (!name || !cells) return false;
    std::string host = platform::hostPath(name);
    std::FILE* f = host.empty() ? nullptr : std::fopen(host.c_str(), "wb");
    if (!f) return false;
    // Tag 2 matches the little-endian writers above, whatever the host's byte order.
    put8(f, 2);
    put32(f, static_cast<uint32_t>(cellCount));
    for (int32_t i = 0; i < cellCount; ++i) {
        put8(f, static_cast<uint8_t>(cells[i].opcode & 0xFF));
        put16(f, cells[i].argument);
    }
    put32(f, static_cast<uint32_t>(indexCount));
    for (int32_t i = 0; i < indexCount; ++i) put16(f, indices[i]);
    put32(f, static_cast<uint32_t>(theHeap.count()));
    bool ok = theHeap.write(f);
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // because buffered bytes may fail to reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}
