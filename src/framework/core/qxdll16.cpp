/*
 * Finds and reads resources in 16-bit NE libraries. A lookup gets the shared library object from
 * openLibrary, which reads the headers and the resource table on demand, and ends with endLookup,
 * which drops the object unless keepLibraryOpen is set. A stream looks up its resource once in the
 * constructor; fill then delivers the bytes from a cached memory copy, in one whole read or block
 * by block. Streams and lookups share the kept library and its file handle, and the enumerations
 * return pointers into shared arrays, all without a lock.
 */
#include "framework/core/qxdll16.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/qxcache.h"
#include "framework/core/qxres.h"
#include "framework/core/qxstartup.h"

bool QXIStreamDLL16::keepLibraryOpen = false;
// Counts attempts, failed ones included. A library that reopens its file in readAt is not counted
// again.
int32_t QXIStreamDLL16::libraryOpens = 0;

namespace {

constexpr uint16_t kNameTableType = 0x800F;

// Low byte first: the bytes 4D 5A give 0x5A4D. There is no bounds check, so the caller must have
// made sure that at + 1 lies inside the vector.
uint16_t get16(const std::vector<uint8_t>& v, size_t at) {
    return static_cast<uint16_t>(v[at] | (v[at + 1] << 8));
}

// The kept library: the file (or the cached copy in memory) and the parts of
// it read so far, each checked when read.
struct Library {
    std::string path;
    platform::FileHandle file = platform::kInvalidFile;
    int64_t fileSize = 0;
    QXCachedFile* cache = nullptr;  // set when reading a cached copy in memory
    const uint8_t* memBase = nullptr;
    size_t memSize = 0;
    // An empty vector means not read yet. A failed read clears its vector again, so that
    // half-filled data is not taken for a loaded part.
    std::vector<uint8_t> dos, ne, resTable, nameTable;
    bool haveNameTable = false;

    // A handle that a stream has taken over was replaced by kInvalidFile, so it is not closed here
    // as well.
    ~Library() { platform::closeFile(file); }

    // The file the library reads: the cached copy when there is a finished
    // one, else the path through the search path.
    bool openFile() {
        QXCachedFile* c = QXCachedFile::find(path.c_str());
        if (c && !c->ready()) c = nullptr;
        const std::string name = c ? c->cacheName : findFileOnPath(path.c_str());
        file = platform::openRead(name);
        if (file == platform::kInvalidFile) return false;
        fileSize = platform::fileSize(file);
        return fileSize >= 0;
    }

    bool open() {
        ++QXIStreamDLL16::libraryOpens;
        QXCachedFile* c = QXCachedFile::find(path.c_str());
        if (c && c->ready() && c->isMemoryLoad()) {
            cache = c;
            memBase = c->memory;
            // Uses the file's size and not the allocated memorySize, so the rest of the last page
            // does not count as library data.
            memSize = static_cast<size_t>(std::max(c->size, 0));
            return memBase != nullptr;
        }
        return openFile();
    }

    // The cached memory still exists as it was when the library took it.
    bool memoryValid() const {
        // The list lookup comes first because the pointer may be stale; the members are read only
        // if the object is still listed. Comparing memory and name also catches a different cached
        // file that was created at the same address.
        return memBase && QXCachedFile::all().contains(cache) && cache->ready() && cache->memory == memBase &&
               cache->sourceName == path;
    }

    // Exactly `size` bytes at `offset`, or false.
    bool readAt(int64_t offset, int64_t size, std::vector<uint8_t>& out) {
        if (offset < 0 || size < 0) return false;
        if (memBase) {
            // Compares against the room left instead of adding offset and size, which cannot
            // overflow: with 1000 bytes, offset 990 and size 20 fail because 20 exceeds 10.
            if (!memoryValid() || offset > static_cast<int64_t>(memSize) ||
                size > static_cast<int64_t>(memSize) - offset)
                return false;
            out.assign(memBase + offset, memBase + offset + size);
            return true;
        }
        // The file may have been handed to a stream: open it again.
        if (file == platform::kInvalidFile && !openFile()) return false;
        if (offset > fileSize || size > fileSize - offset) return false;
        out.resize(static_cast<size_t>(size));
        return platform::seekFile(file, offset) &&
               platform::readFile(file, out.data(), out.size()) == size;
    }

    // Loads the 64 bytes of each header once but checks the signatures on every call, so a file of
    // the wrong kind keeps failing without being read again.
    bool headers() {
        if (dos.empty() && !readAt(0, 64, dos)) {
            dos.clear();
            return false;
        }
        // 0x5A4D is the DOS signature MZ. A relocation table offset of at least 0x40 at 0x18 is
        // the usual mark of a file with a newer header, whose offset is stored at 0x3C.
        if (get16(dos, 0) != 0x5A4D || get16(dos, 0x18) < 0x40) return false;
        if (ne.empty() && !readAt(neOffset(), 64, ne)) {
            ne.clear();
            return false;
        }
        return get16(ne, 0) == 0x454E;
    }

    // Needs dos to be loaded. The value stays unsigned and is widened to 64 bits by its users, so
    // a huge offset fails the range check in readAt instead of turning negative.
    uint32_t neOffset() const {
        return static_cast<uint32_t>(dos[0x3C]) | (static_cast<uint32_t>(dos[0x3D]) << 8) |
               (static_cast<uint32_t>(dos[0x3E]) << 16) | (static_cast<uint32_t>(dos[0x3F]) << 24);
    }

    // Headers and the resource table (at least the shift).
    bool table() {
        if (!headers()) return false;
        if (resTable.empty()) {
            // Both words are offsets from the NE header: the resource table and the resident name
            // table after it. The start of the second serves as the end of the first.
            const uint16_t start = get16(ne, 0x24), end = get16(ne, 0x26);
            if (end < start + 2) return false;
            if (!readAt(int64_t{neOffset()} + start, end - start, resTable)) {
                resTable.clear();
                return false;
            }
        }
        return true;
    }

    uint16_t shift() const { return get16(resTable, 0); }

    // Offset of the type entry at `at` when a whole entry with its resource
    // entries fits in the table, else 0 (also for the terminating id 0).
    size_t entryAt(size_t at) const {
        if (at + 2 > resTable.size() || get16(resTable, at) == 0) return 0;
        if (at + 8 > resTable.size()) return 0;
        const size_t count = get16(resTable, at + 2);
        if (at + 8 + 12 * count > resTable.size()) return 0;
        return at;
    }
    // Valid just for an offset that entryAt has accepted, as the count is read unchecked. In the
    // example above it gives 46.
    size_t nextEntry(size_t at) const { return at + 8 + 12 * size_t{get16(resTable, at + 2)}; }

    bool hasNameTable() const { return entryAt(2) && get16(resTable, 2) == kNameTableType; }

    // Scaled offset and length of a resource entry; false when they do not
    // fit the stream's 32-bit fields.
    bool scaled(size_t entry, int64_t* off, int64_t* len) const {
        // Offsets and lengths are stored in units of 1 << shift: a word of 0x0120 with shift 4
        // means byte 0x1200. Rejecting shifts from 31 up also keeps the 64-bit shifts below in
        // range.
        const uint16_t s = shift();
        if (s >= 31) return false;
        *off = int64_t{get16(resTable, entry)} << s;
        *len = int64_t{get16(resTable, entry + 2)} << s;
        return *off <= INT32_MAX && *len <= INT32_MAX;
    }

    // Call it after hasNameTable() has accepted the first type entry, since the fixed offsets used
    // here are not checked again.
    bool loadNameTable() {
        if (haveNameTable) return true;
        // The name table's data is the first resource of the first type.
        if (get16(resTable, 4) < 1) return false;
        int64_t off, len;
        // The first type entry starts at 2 and its header takes 8 bytes, so its first resource
        // entry is at 10.
        if (!scaled(10, &off, &len) || !readAt(off, len, nameTable)) {
            nameTable.clear();
            return false;
        }
        // A separate flag, because a name table of length 0 is loaded and yet empty.
        haveNameTable = true;
        return true;
    }

    struct NameEntry {
        uint16_t type, id;
        std::string name;
    };

    // The name table's entries up to its end, a zero size or an entry that
    // does not hold its fields.
    std::vector<NameEntry> nameEntries() const {
        std::vector<NameEntry> out;
        size_t at = 0;
        while (at + 2 <= nameTable.size()) {
            const size_t size = get16(nameTable, at);
            // An entry has 6 bytes of size, type and id before its text. The lower limit also
            // makes sure that the loop moves forward.
            if (size < 6 || at + size > nameTable.size()) break;
            NameEntry e{get16(nameTable, at + 2), get16(nameTable, at + 4), {}};
            const char* text = reinterpret_cast<const char*>(nameTable.data() + at + 6);
            // The text ends at a zero byte or at the end of the entry: a size of 12 leaves at most
            // 6 characters.
            e.name.assign(text, strnlen(text, size - 6));
            out.push_back(std::move(e));
            at += size;
        }
        return out;
    }

    // The stored name of a named type entry (high bit clear).
    bool storedName(uint16_t typeId, std::string* out) const {
        // The id is an offset from the start of the table to a length byte followed by the text.
        // With id 64 and a 5 stored there, the name is bytes 65 to 69.
        if (typeId >= resTable.size()) return false;
        const size_t len = resTable[typeId];
        if (typeId + 1 + len > resTable.size()) return false;
        out->assign(reinterpret_cast<const char*>(resTable.data() + typeId + 1), len);
        return true;
    }

    // The type entry of a type name, or 0.
    size_t findType(const char* typeName) {
        if (!table()) return 0;
        const bool names = hasNameTable();
        const platform::ResId type = resTypeFromName(typeName);
        bool numeric = type.isNumber;
        // Integer types carry the high bit in the table, so type 10 is looked for as 0x800A. For a
        // name this value is replaced or not used.
        uint16_t wanted = static_cast<uint16_t>(type.number | 0x8000);
        if (names) {
            if (!loadNameTable()) return 0;
            if (!numeric) {
                bool found = false;
                for (const NameEntry& e : nameEntries())
                    if (e.name == typeName) {
                        wanted = e.type;
                        found = true;
                        break;
                    }
                if (!found) return 0;
                numeric = true;
            }
        }
        const size_t nameLen = std::strlen(typeName);
        // Starts after the name table's own entry when there is one. The loop ends at the
        // terminating 0 or at the first entry that does not fit in the table.
        for (size_t at = names ? nextEntry(2) : 2; entryAt(at); at = nextEntry(at)) {
            const uint16_t id = get16(resTable, at);
            if (numeric) {
                if (id == wanted) return at;
                continue;
            }
            std::string stored;
            // A stored name matches any name that starts with it.
            if (!(id & 0x8000) && storedName(id, &stored) && stored.size() <= nameLen &&
                std::memcmp(stored.data(), typeName, stored.size()) == 0)
                return at;
        }
        return 0;
    }
};

std::unique_ptr<Library> gKept;
// Holds the numbers that enumerateNames hands out by pointer; they stay valid until its next call
// or until shutdown.
std::vector<uint16_t> gNames;
QXNameArray gTypes;

void forgetKept() { gKept.reset(); }

// The kept library for a path, opened when needed; null on failure (a
// library that failed to open is not kept).
Library* openLibrary(const char* path) {
    if (QXIStreamDLL16::keepLibraryOpen && gKept && gKept->path == path) {
        if (!gKept->memBase || gKept->memoryValid()) return gKept.get();
        forgetKept();  // its cached memory is gone
    }
    if (gKept) {
        // dropLibrary also switches keeping off, so the caller's setting is saved and put back;
        // otherwise moving to a second library would end the keeping.
        const bool keep = QXIStreamDLL16::keepLibraryOpen;
        QXIStreamDLL16::dropLibrary();
        QXIStreamDLL16::keepLibraryOpen = keep;
    }
    gKept = std::make_unique<Library>();
    gKept->path = path;
    if (!gKept->open()) {
        forgetKept();
        return nullptr;
    }
    return gKept.get();
}

// Ends a lookup that openLibrary began. Unless the library is kept it is destroyed here, so
// results must have been copied out before.
void endLookup() {
    if (!QXIStreamDLL16::keepLibraryOpen) forgetKept();
}

void termLibraryStream() {
    gNames.clear();
    gNames.shrink_to_fit();
    gTypes.clear();
    QXIStreamDLL16::dropLibrary();
}

QXAppInitTerm gInitTerm{nullptr, termLibraryStream, kStartupLibraryStream};
const bool gRegistered = registerInitTerm(&gInitTerm);

bool validPath(const char* p) { return p && *p; }

}  // namespace

// Besides closing the library this clears keepLibraryOpen, so later lookups open and close it each
// time until the flag is set again.
void QXIStreamDLL16::dropLibrary() {
    forgetKept();
    keepLibraryOpen = false;
}

// Returns the default Location when the arguments, the library or the type fail.
QXIStreamDLL16::Location QXIStreamDLL16::locate(uint16_t num, const char* type, const char* path) {
    Location loc;
    if (!validPath(path) || !type || !*type) return loc;
    Library* lib = openLibrary(path);
    if (!lib) return loc;
    if (const size_t t = lib->findType(type)) {
        const size_t count = get16(lib->resTable, t + 2);
        for (size_t i = 0; i < count; ++i) {
            const size_t e = t + 8 + 12 * i;
            // The high bit is ignored on the stored id, so 0x8005 matches resource number 5.
            if ((get16(lib->resTable, e + 6) & 0x7FFF) != num) continue;
            int64_t off, len;
            if (lib->scaled(e, &off, &len)) {
                loc.size = static_cast<int32_t>(len);
                loc.offset = static_cast<int32_t>(off);
                // A resource of length 0 is reported as not found, though its offset is filled in.
                loc.found = len > 0;
            }
            break;
        }
    }
    endLookup();
    return loc;
}

void QXIStreamDLL16::enumerateNames(const char* path, const char* type, const uint16_t** numbers, int32_t* count) {
    gNames.clear();
    bool found = false;
    if (validPath(path) && type && *type)
        if (Library* lib = openLibrary(path)) {
            if (const size_t t = lib->findType(type)) {
                found = true;
                const bool names = lib->hasNameTable();
                const uint16_t typeId = get16(lib->resTable, t);
                std::vector<Library::NameEntry> entries;
                // findType has already loaded the name table, since it returns no type in such a
                // library otherwise.
                if (names) entries = lib->nameEntries();
                const size_t n = get16(lib->resTable, t + 2);
                for (size_t i = 0; i < n; ++i) {
                    const uint16_t id = get16(lib->resTable, t + 8 + 12 * i + 6);
                    // Without a name table the high bit marks a numbered resource, and entries
                    // without it are left out.
                    bool qualifies = (id & 0x8000) != 0;
                    if (names) {
                        // With a name table each resource counts as numbered unless the table has
                        // an entry with the same id and type, which means that it has a name.
                        qualifies = true;
                        for (const Library::NameEntry& e : entries)
                            if (e.id == id && (e.type | 0x8000) == typeId) qualifies = false;
                    }
                    if (qualifies) gNames.push_back(static_cast<uint16_t>(id & 0x7FFF));
                }
            }
            endLookup();
        }
    if (count) *count = found ? static_cast<int32_t>(gNames.size()) : 0;
    // A type that was not found gives a null pointer and count 0. Otherwise the pointer leads into
    // gNames, and the next call overwrites it.
    if (numbers) *numbers = found ? gNames.data() : nullptr;
}

void QXIStreamDLL16::enumerateTypes(const char* path, const char* const** names, int32_t* count) {
    gTypes.clear();
    if (validPath(path))
        if (Library* lib = openLibrary(path)) {
            if (lib->table()) {
                const bool withNames = lib->hasNameTable() && lib->loadNameTable();
                std::vector<Library::NameEntry> entries;
                if (withNames) entries = lib->nameEntries();
                for (size_t at = 2; lib->entryAt(at); at = lib->nextEntry(at)) {
                    const uint16_t id = get16(lib->resTable, at);
                    std::string name;
                    bool have = false;
                    // A predefined name is preferred for an integer type. If there is none, the
                    // library's own name table is searched, and a type that still has no name is
                    // left out.
                    if (id & 0x8000) {
                        const platform::ResId t = resTypeToName(platform::ResId::num(id & 0x7FFF));
                        if (!t.isNumber) {
                            name = t.name;
                            have = true;
                        }
                    }
                    // With a name table present, an id without the high bit is looked up there and
                    // not read as an offset to a stored name.
                    if (!have && !withNames && !(id & 0x8000)) have = lib->storedName(id, &name);
                    if (!have && withNames)
                        for (const Library::NameEntry& e : entries)
                            if (e.type == id) {
                                name = e.name;
                                have = true;
                                break;
                            }
                    if (have) gTypes.add(name);
                }
            }
            endLookup();
        }
    gTypes.publish(names, count);
}

// ---- the stream --------------------------------------------------------------

QXIStreamDLL16::QXIStreamDLL16(uint16_t num, const char* type, const char* path, int32_t blockSz, uint8_t* buf) {
    (void)gRegistered;
    // Refused arguments leave the members at their defaults. Numbers end at 32767 because the high
    // bit of an id is a flag in the table.
    if (num < 1 || num > 32767 || !type || !*type || !validPath(path) || blockSz < -1) return;
    number = num;
    typeName = type;
    libraryPath = path;
    const Location loc = locate(num, type, path);
    length = loc.size;
    offset = loc.offset;
    cachedFile = lockReadyCopy(path);
    takeBlockArguments(blockSz, buf);
    // With no buffer from the caller, the stream points straight into the cached memory and copies
    // nothing. It depends on the cached file staying alive, which the stream lock ensures.
    if (!buf && cachedMemory()) {
        inMemory = 1;
        whole = 1;
        // Only bytes that exist in the copy.
        const int64_t have = std::max<int64_t>(0, int64_t{cachedFile->size} - offset);
        length = static_cast<int32_t>(std::min<int64_t>(length, have));
        blockSize = length;
        buffer = cachedFile->memory + (length > 0 ? offset : 0);
        // Set before fill, so that fill skips its opening part and delivers the bytes at once.
        open = 1;
        fill();
    }
}

QXIStreamDLL16::QXIStreamDLL16(const QXIStreamDLL16& src)
    : QXIStream(src),
      number(src.number),
      typeName(src.typeName),
      libraryPath(src.libraryPath),
      offset(src.offset),
      cachedFile(src.cachedFile),
      inMemory(src.inMemory) {
    shareCachedCopy(cachedFile, inMemory != 0, src.buffer);
}

QXIStreamDLL16::~QXIStreamDLL16() {
    // Closed before the lock is given back, because the buffer may lie in the cached memory. The
    // qualified name calls this class's close without virtual dispatch.
    QXIStreamDLL16::close();
    if (cachedFile) {
        cachedFile->releaseStreamLock();
        // Let go of a cached copy on disk that the kept library holds open.
        if (cachedFile->streamLocks == 0 && !cachedFile->isMemoryLoad() && keepLibraryOpen && gKept &&
            gKept->path == libraryPath) {
            forgetKept();
        }
    }
    cachedFile = nullptr;
}

// Null without a cached file and also for a copy on disk, which is read through a file handle.
const uint8_t* QXIStreamDLL16::cachedMemory() const {
    return cachedFile && cachedFile->isMemoryLoad() ? cachedFile->memory : nullptr;
}

int32_t QXIStreamDLL16::fill() {
    if (typeName.empty() || length <= 0) return 0;
    const uint8_t* mem = cachedMemory();
    const int64_t memSize = mem ? cachedFile->size : 0;
    if (!open) {
        if (!mem) {
            // Uses the handle the kept library already has open. A whole read needs it just for a
            // moment and borrows it; a block stream needs it between calls and takes it over, and
            // the library reopens its file when it next reads.
            if (gKept && gKept->path == libraryPath && gKept->file != platform::kInvalidFile) {
                file = gKept->file;
                if (whole) {
                    borrowed_ = 1;  // stays the kept library's
                } else {
                    gKept->file = platform::kInvalidFile;  // taken over
                    borrowed_ = 0;
                }
            } else {
                const std::string name =
                    cachedFile ? cachedFile->cacheName : findFileOnPath(libraryPath.c_str());
                file = platform::openRead(name);
                borrowed_ = 0;
                if (file == platform::kInvalidFile) return 0;
            }
        }
        resolveBlockSize();
        if (!ensureBuffer()) {
            close();
            return 0;
        }
        open = 1;
        if (whole) {
            int64_t n = 0;
            if (mem) {
                // Limits the count to what the copy holds: offset 1200 in a copy of 1000 bytes
                // gives -200, which becomes 0.
                n = std::clamp<int64_t>(memSize - offset, 0, length);
                if (n > 0) std::memcpy(buffer, mem + offset, static_cast<size_t>(n));
            } else {
                if (platform::seekFile(file, offset))
                    n = std::max<int64_t>(platform::readFile(file, buffer, static_cast<size_t>(length)), 0);
                // All bytes are in the buffer now, so an own handle is closed, while a borrowed
                // one stays open for the library.
                if (!borrowed_) platform::closeFile(file);
                file = platform::kInvalidFile;
                borrowed_ = 0;
            }
            // Shortened to what was really read, so a failed seek or read leaves an empty stream,
            // and position is pulled back to fit.
            length = static_cast<int32_t>(n);
            if (position > length) position = length;
        }
    }
    if (whole) return deliverRest();
    const int32_t n = nextBlockCount();
    if (n <= 0) return 0;
    int64_t got = 0;
    // Seeks afresh for each block: offset 4096 and position 512 read from 4608. The sum is formed
    // in 64 bits because both parts can be large.
    const int64_t at = int64_t{offset} + position;
    if (mem) {
        got = std::clamp<int64_t>(memSize - at, 0, n);
        if (got > 0) std::memcpy(buffer, mem + at, static_cast<size_t>(got));
    } else if (platform::seekFile(file, at)) {
        got = platform::readFile(file, buffer, static_cast<size_t>(n));
    }
    // Covers a failed seek, which leaves 0, as well as a read error or a position past the end of
    // the copy.
    if (got <= 0) return 0;
    return deliverBlock(static_cast<int32_t>(got));
}

void QXIStreamDLL16::close() {
    // A borrowed handle is still in use by the kept library, which closes it itself.
    if (!borrowed_) platform::closeFile(file);
    file = platform::kInvalidFile;
    borrowed_ = 0;
    rewind(inMemory != 0);
}

// The new stream is allocated here and belongs to the caller.
QXIStream* QXIStreamDLL16::clone() const {
    auto* c = new QXIStreamDLL16(*this);
    c->refillAt(*this);
    return c;
}
