/*
 * Delivers data from memory, files and resources as consecutive blocks; the base class does the
 * position bookkeeping and the derived classes open and read the source. File and resource
 * constructors record their arguments and the length, and the first fill opens the source, settles
 * the block size and finds a buffer, unless the bytes can be read in place from the file cache.
 * After that a fill either copies one block and books it with deliverBlock, or in whole mode hands
 * out the rest with deliverRest. Closing goes back to offset 0, and a later fill delivers the data
 * again.
 */
#include "framework/core/qxstream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "framework/core/qxcache.h"
#include "framework/core/qxdll16.h"
#include "framework/core/qxres.h"
#include "framework/core/qxstartup.h"

namespace {

// File streams keep no module state; the record keeps their place in the
// start-up list.
QXAppInitTerm gInitTerm{nullptr, nullptr, kStartupFileStreams};
const bool gRegistered = registerInitTerm(&gInitTerm);

bool validBlockSize(int32_t size) { return size >= -1; }

}  // namespace

// ---- base ------------------------------------------------------------------

QXIStream::QXIStream(const QXIStream& src)
    : blockSize(src.blockSize),
      length(src.length),
      position(src.position),
      blockStart(src.blockStart),
      whole(src.whole) {}

// A change while open keeps position, which already stands behind the delivered block, so the next
// fill continues there with the new size. The current block is given up, because its buffer may be
// gone.
void QXIStream::setBuffer(int32_t size, uint8_t* buf) {
    if (!validBlockSize(size)) return;
    if (open && whole) return;
    if (open) {
        if (size == kWhole) return;
        // Must run before callerOwned is overwritten, since the flag still tells who owns the old
        // buffer.
        freeOwnedBuffer();
        callerOwned = 0;
        blockSize = size == 0 ? kDefaultBlockSize : size;
        callerOwned = buf ? 1 : 0;
        buffer = buf ? buf : new (std::nothrow) uint8_t[static_cast<size_t>(blockSize)];
        if (!buffer) open = 0;  // reopens (and allocates again) at the next fill
    } else {
        freeOwnedBuffer();
        callerOwned = 0;
        blockSize = size;
        whole = size == kWhole ? 1 : 0;
        callerOwned = buf ? 1 : 0;
        buffer = buf;
    }
    readPtr = nullptr;
}

void QXIStream::seek(int32_t offset) {
    // With 300 bytes of data, seek(500) stops at 300 and the next fill returns 0; a negative
    // offset becomes 0.
    position = std::clamp(offset, 0, std::max(length, 0));
    // Also lets a memory stream deliver again, as its fill returns 0 while readPtr is set.
    readPtr = nullptr;
}

void QXIStream::resolveBlockSize() {
    if (blockSize == 0) blockSize = kDefaultBlockSize;
    if (blockSize == kWhole) blockSize = length;
}

bool QXIStream::ensureBuffer() {
    if (buffer || callerOwned) return buffer != nullptr;
    // An empty stream in whole mode has block size 0 and still gets one byte, so false from here
    // means that the allocation failed.
    buffer = new (std::nothrow) uint8_t[static_cast<size_t>(std::max(blockSize, 1))];
    return buffer != nullptr;
}

void QXIStream::freeOwnedBuffer() {
    if (callerOwned) return;
    delete[] buffer;
    buffer = nullptr;
}

// With length 10 and position 4, readPtr becomes buffer + 4, the result is 6 and position moves to
// 10, so the next call returns 0.
int32_t QXIStream::deliverRest() {
    if (position >= length) return 0;
    readPtr = buffer + position;
    const int32_t n = length - position;
    blockStart = position;
    position = length;
    return n;
}

int32_t QXIStream::deliverBlock(int32_t n) {
    readPtr = buffer;
    blockStart = position;
    position += n;
    return n;
}

// For 10000 bytes in blocks of 4096 the successive counts are 4096, 4096, 1808 and then 0.
int32_t QXIStream::nextBlockCount() const {
    if (position >= length) return 0;
    return std::min(blockSize, length - position);
}

void QXIStream::rewind(bool inPlace) {
    if (!inPlace) freeOwnedBuffer();
    readPtr = nullptr;
    blockStart = 0;
    position = 0;
    open = inPlace ? 1 : 0;
}

// The lock taken here passes to the caller, who has to release it.
QXCachedFile* QXIStream::lockReadyCopy(const char* name) {
    QXCachedFile* c = QXCachedFile::find(name);
    if (!c || !c->ready()) return nullptr;
    c->addStreamLock();
    return c;
}

void QXIStream::takeBlockArguments(int32_t blockSz, uint8_t* buf) {
    blockSize = blockSz;
    // Whole mode needs its own flag, because resolveBlockSize later replaces -1 by the length.
    whole = blockSz == kWhole ? 1 : 0;
    callerOwned = buf ? 1 : 0;
    buffer = buf;
}

void QXIStream::shareCachedCopy(QXCachedFile* cache, bool inPlace, uint8_t* sourceBuffer) {
    if (cache) cache->addStreamLock();
    if (inPlace) {
        buffer = sourceBuffer;
        open = 1;
    }
}

// The source's position is already behind its block, so the clone starts from blockStart: a source
// holding bytes 4096 to 8191 has position 8192, and the clone fills from 4096. A source that is
// not open has no block to repeat, and the clone stays unopened.
void QXIStream::refillAt(const QXIStream& src) {
    if (!src.open) return;
    position = src.blockStart;
    readPtr = nullptr;
    fill();
}

void QXIStream::enumerateResNames(QXResFile* file, const char* typeName, const uint16_t** numbers,
                                  int32_t* count) {
    QXIStreamRes::enumerateNames(file, typeName, numbers, count);
}

void QXIStream::enumerateResTypes(QXResFile* file, const char* const** names, int32_t* count) {
    QXIStreamRes::enumerateTypes(file, names, count);
}

void QXIStream::enumerateDLL16Names(const char* libraryPath, const char* typeName, const uint16_t** numbers,
                                    int32_t* count) {
    QXIStreamDLL16::enumerateNames(libraryPath, typeName, numbers, count);
}

void QXIStream::enumerateDLL16Types(const char* libraryPath, const char* const** names, int32_t* count) {
    QXIStreamDLL16::enumerateTypes(libraryPath, names, count);
}

// ---- memory ----------------------------------------------------------------

QXIStreamMem::QXIStreamMem(int32_t len, const void* data) {
    // Null data or a length of 0 or less gives an empty stream that still counts as open.
    if (data && len > 0) {
        buffer = static_cast<uint8_t*>(const_cast<void*>(data));
        length = len;
    }
    blockSize = length;
    // The callerOwned flag keeps the memory from being deleted, and whole together with open makes
    // setBuffer ignore every call.
    callerOwned = whole = open = 1;
}

QXIStreamMem::QXIStreamMem(const QXIStreamMem& src) : QXIStream(src) {
    buffer = src.buffer;
    callerOwned = whole = open = 1;
}

int32_t QXIStreamMem::fill() {
    if (readPtr) return 0;  // the rest goes out once per seek
    return deliverRest();
}

// The buffer and the open flag stay, so the next fill starts again at the first byte of the same
// memory.
void QXIStreamMem::close() {
    readPtr = nullptr;
    blockStart = 0;
    position = 0;
}

QXIStream* QXIStreamMem::clone() const { return new QXIStreamMem(*this); }

// ---- file ------------------------------------------------------------------

QXIStreamFile::QXIStreamFile(const char* name, int32_t blockSz, uint8_t* buf) {
    (void)gRegistered;
    // Refused arguments leave fileName empty, which fill takes as a stream without data.
    if (!name || !*name || !validBlockSize(blockSz)) return;
    fileName = name;
    cachedFile = lockReadyCopy(name);
    length = statFile(name).size;
    takeBlockArguments(blockSz, buf);
    // A caller's buffer rules out reading in place; fill then copies from the cached memory into
    // that buffer.
    if (!buf && cachedMemory()) {
        // Read in place, in whole mode.
        inMemory = 1;
        // Overrides the requested block size: asking for 512-byte blocks of a 10000-byte memory
        // copy still gives one block of 10000.
        whole = 1;
        length = std::min(length, cachedFile->size);
        blockSize = length;
        buffer = cachedFile->memory;
        open = 1;
        // The data is delivered during construction, so readPtr is set at once if there is any,
        // and a further fill returns 0 until a seek or close.
        fill();
    }
}

// The clone takes its own stream lock, because each destructor releases one. The file handle is
// not copied; a clone that needs one opens it in its first fill.
QXIStreamFile::QXIStreamFile(const QXIStreamFile& src)
    : QXIStream(src), fileName(src.fileName), cachedFile(src.cachedFile), inMemory(src.inMemory) {
    shareCachedCopy(cachedFile, inMemory != 0, src.buffer);
}

QXIStreamFile::~QXIStreamFile() {
    QXIStreamFile::close();
    // The lock lasts beyond close and ends only here, so a closed stream can be filled again from
    // the same cached copy.
    if (cachedFile) cachedFile->releaseStreamLock();
    cachedFile = nullptr;
}

const uint8_t* QXIStreamFile::cachedMemory() const {
    return cachedFile && cachedFile->isMemoryLoad() ? cachedFile->memory : nullptr;
}

// Existence is tested by opening the file, so one that cannot be opened or measured is reported as
// missing. A finished copy in memory is answered without touching the disk.
QXStatResult QXIStreamFile::statFile(const char* name) {
    QXStatResult r;
    if (!name || !*name) return r;
    QXCachedFile* c = QXCachedFile::find(name);
    if (c && !c->ready()) c = nullptr;
    if (c && c->isMemoryLoad()) {
        r.exists = 1;
        r.size = c->size;
        return r;
    }
    const std::string path = c ? c->cacheName : findFileOnPath(name);
    const platform::FileHandle f = platform::openRead(path);
    if (f == platform::kInvalidFile) return r;
    const int64_t size = platform::fileSize(f);
    platform::closeFile(f);
    if (size < 0 || size > INT32_MAX) return r;
    r.exists = 1;
    r.size = static_cast<int32_t>(size);
    return r;
}

bool QXIStreamFile::openSource() {
    const std::string path = cachedFile ? cachedFile->cacheName : findFileOnPath(fileName.c_str());
    file = platform::openRead(path, true);
    filePos_ = file != platform::kInvalidFile ? 0 : -1;
    return file != platform::kInvalidFile;
}

int32_t QXIStreamFile::fill() {
    if (fileName.empty()) return 0;
    const uint8_t* mem = cachedMemory();
    if (!open) {
        if (!mem && !openSource()) return 0;
        resolveBlockSize();
        if (!ensureBuffer()) {
            platform::closeFile(file);
            file = platform::kInvalidFile;
            return 0;
        }
        open = 1;
        // Whole mode reads everything when it opens and needs no file handle afterwards; later
        // seeks are served from the buffer.
        if (whole) {
            // At most length bytes, and only what was actually read counts.
            int64_t n = length;
            if (mem) {
                n = std::min(length, cachedFile->size);
                std::memcpy(buffer, mem, static_cast<size_t>(std::max<int64_t>(n, 0)));
            } else {
                n = std::max<int64_t>(platform::readFile(file, buffer, static_cast<size_t>(length)), 0);
                platform::closeFile(file);
                file = platform::kInvalidFile;
            }
            // The length was measured at construction and the file may have shrunk since. If 600
            // of 1000 bytes arrive, length becomes 600 and a position of 800 is pulled back to
            // 600, so this fill returns 0.
            length = static_cast<int32_t>(n);
            if (position > length) position = length;
        }
    }
    if (whole) return deliverRest();
    const int32_t n = nextBlockCount();
    if (n <= 0) return 0;
    int64_t got = n;
    if (mem) {
        got = std::min(n, cachedFile->size - position);
        if (got <= 0) return 0;
        std::memcpy(buffer, mem + position, static_cast<size_t>(got));
    } else {
        // Sequential reads need no seek.
        if (filePos_ != position && !platform::seekFile(file, position)) {
            filePos_ = -1;
            return 0;
        }
        got = platform::readFile(file, buffer, static_cast<size_t>(n));
        // After 4096 bytes read at 0 both positions are 4096 and the next fill skips the seek. A
        // failed read leaves the file position unknown, and -1 forces a seek next time.
        filePos_ = got >= 0 ? int64_t{position} + got : -1;
        if (got <= 0) return 0;
    }
    // A short read advances position only by the bytes that arrived, so the next fill asks for the
    // remainder.
    return deliverBlock(static_cast<int32_t>(got));
}

void QXIStreamFile::close() {
    platform::closeFile(file);
    file = platform::kInvalidFile;
    filePos_ = -1;
    rewind(inMemory != 0);
}

QXIStream* QXIStreamFile::clone() const {
    auto* c = new QXIStreamFile(*this);
    c->refillAt(*this);
    return c;
}

// ---- resource --------------------------------------------------------------

QXIStreamRes::QXIStreamRes(uint16_t num, const char* type, QXResFile* file, int32_t blockSz, uint8_t* buf) {
    // As with files, a refused argument leaves the name empty and fill returns 0.
    if (num < 1 || num > 32767 || !type || !*type || !validBlockSize(blockSz)) return;
    number = num;
    typeName = type;
    resFile = file;
    length = statResource(num, type, file).size;
    takeBlockArguments(blockSz, buf);
}

// The held resource and its data pointer are not copied; the clone loads and locks its own when it
// is filled.
QXIStreamRes::QXIStreamRes(const QXIStreamRes& src)
    : QXIStream(src), number(src.number), typeName(src.typeName), resFile(src.resFile) {}

QXIStreamRes::~QXIStreamRes() { QXIStreamRes::close(); }

QXStatResult QXIStreamRes::statResource(uint16_t num, const char* type, QXResFile* file) {
    const QXResProbe p = QXRes::probe(num, type, file);
    QXStatResult r;
    r.exists = p.found;
    // Resource sizes are unsigned, while stream lengths are signed, hence the cap.
    r.size = p.found ? static_cast<int32_t>(std::min<uint32_t>(p.size, INT32_MAX)) : 0;
    return r;
}

void QXIStreamRes::enumerateNames(QXResFile* file, const char* type, const uint16_t** numbers, int32_t* count) {
    (file ? file : QXResFile::program())->enumerateNames(type, numbers, count);
}

void QXIStreamRes::enumerateTypes(QXResFile* file, const char* const** names, int32_t* count) {
    (file ? file : QXResFile::program())->enumerateTypes(names, count);
}

int32_t QXIStreamRes::fill() {
    if (typeName.empty()) return 0;
    if (!open) {
        auto* res = new QXRes(number, typeName.c_str(), resFile);
        const uint8_t* bytes = nullptr;
        // On failure the stream stays closed, and the next fill tries again.
        if (res->error != kResOk || res->lock(&bytes) != kResOk) {
            delete res;
            return 0;
        }
        heldRes = res;
        data = bytes;
        // The length can only shrink here, so reads stay within both the size found at
        // construction and the loaded resource.
        length = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(std::max(length, 0)), res->size));
        if (position > length) position = length;
        resolveBlockSize();
        // Three cases: whole mode without a caller's buffer points into the locked resource, whole
        // mode with one copies once and lets the resource go, and block mode keeps the resource
        // locked to copy from it at each fill.
        if (whole && !callerOwned) {
            buffer = const_cast<uint8_t*>(data);  // read in place while held
        } else if (whole) {
            std::memcpy(buffer, data, static_cast<size_t>(length));
            heldRes->unlock();
            delete heldRes;
            heldRes = nullptr;
            data = nullptr;
        } else if (!ensureBuffer()) {
            // Unlocks and deletes the resource stored above.
            close();
            return 0;
        }
        open = 1;
    }
    if (whole) return deliverRest();
    const int32_t n = nextBlockCount();
    if (n <= 0 || !data) return 0;
    std::memcpy(buffer, data + position, static_cast<size_t>(n));
    return deliverBlock(n);
}

void QXIStreamRes::close() {
    // Equal pointers mean the resource's own bytes, which must not be passed to delete[]. The test
    // needs data, so it comes before data is cleared. In whole mode a caller's buffer is kept for
    // the next opening.
    if (buffer && buffer == data)
        buffer = nullptr;  // in place: not ours
    else if (!whole)
        freeOwnedBuffer();
    if (heldRes) {
        heldRes->unlock();
        delete heldRes;
        heldRes = nullptr;
    }
    data = nullptr;
    readPtr = nullptr;
    blockStart = 0;
    position = 0;
    open = 0;
}

QXIStream* QXIStreamRes::clone() const {
    auto* c = new QXIStreamRes(*this);
    c->refillAt(*this);
    return c;
}
