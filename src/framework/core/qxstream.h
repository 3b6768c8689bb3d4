// Buffered read-only input streams.
//
// A reader pulls data block by block with fill(): after a fill that returned
// n > 0, the n bytes at readPtr are the data bytes blockStart .. blockStart+n-1
// and position == blockStart + n. A fill that returns 0 has reached the end
// and changes nothing. A stream made with block size -1 ("whole mode")
// delivers everything from position in one block.
//
// Streams: QXIStreamMem over caller memory, QXIStreamFile over a file found
// through the search path (or its cached copy), QXIStreamRes over a resource
// of a resource file; QXIStreamDLL16 (qxdll16.h) over a resource of a 16-bit
// library file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

class QXCachedFile;
class QXRes;
class QXResFile;

class QXIStream {
public:
    // Block size meaning "all data in one block".
    static constexpr int32_t kWhole = -1;
    // Block size used for a requested block size of 0.
    static constexpr int32_t kDefaultBlockSize = 4096;

    QXIStream() = default;
    virtual ~QXIStream() = default;
    QXIStream& operator=(const QXIStream&) = delete;

    // The class's name: "QXIStreamMem", "QXIStreamFile", "QXIStreamRes",
    // "QXIStreamDLL16".
    virtual const char* kindTag() const = 0;
    // Makes the next block available; returns its byte count, 0 at the end.
    virtual int32_t fill() = 0;
    // Releases the source and any owned buffer and returns to the start; the
    // next fill opens the stream again from offset 0.
    virtual void close() = 0;
    // A new stream of the same class over the same data holding the same
    // block, or null when the class cannot be copied. The caller owns it.
    virtual QXIStream* clone() const = 0;

    // Changes the block size and buffer. Ignored while open in whole mode;
    // while open in block mode, size -1 is refused and size 0 means 4096.
    // A non-null buffer belongs to the caller and must hold `size` bytes
    // (4096 for 0, `length` for -1).
    void setBuffer(int32_t size, uint8_t* buf);
    // Moves the next fill to offset, clamped to 0..length.
    void seek(int32_t offset);

    // Module-owned result arrays, replaced by the next call of the same kind.
    // A null file means the program's own resources.
    static void enumerateResNames(QXResFile* file, const char* typeName, const uint16_t** numbers,
                                  int32_t* count);
    static void enumerateResTypes(QXResFile* file, const char* const** names, int32_t* count);
    static void enumerateDLL16Names(const char* libraryPath, const char* typeName,
                                    const uint16_t** numbers, int32_t* count);
    static void enumerateDLL16Types(const char* libraryPath, const char* const** names,
                                    int32_t* count);

    uint8_t* readPtr = nullptr;  // first byte of the current block; null when none
    uint8_t* buffer = nullptr;   // block buffer, or in whole mode all data
    int32_t blockSize = 0;       // 0: 4096; -1: everything (replaced when opened)
    int32_t length = 0;          // total number of data bytes
    int32_t position = 0;        // where the next fill starts
    int32_t blockStart = 0;      // data offset of the current block
    int32_t callerOwned = 0;     // buffer belongs to the caller
    int32_t whole = 0;           // all data in one block
    int32_t open = 0;            // the source is open or the data in memory
    int32_t shareCount = 0;      // extra owners; never read or changed here

protected:
    // Takes blockSize, length, position, blockStart and whole; the rest zero.
    QXIStream(const QXIStream& src);

    // Replaces the requested block size by its real one (4096 or length).
    void resolveBlockSize();
    // Makes sure `buffer` holds blockSize bytes, allocating an owned one
    // unless the caller gave one. False when it cannot.
    bool ensureBuffer();
    // Frees the buffer when the stream owns it (buffer becomes null); a
    // caller's buffer is kept.
    void freeOwnedBuffer();
    // Whole mode: the rest from position is one block of data in `buffer`.
    int32_t deliverRest();
    // Block mode bookkeeping after n bytes were copied to `buffer`.
    int32_t deliverBlock(int32_t n);
    // Block-mode byte count of the next fill (0 at the end).
    int32_t nextBlockCount() const;
    // Back to the start after the source was released: the owned buffer is
    // freed unless the data is read in place, and `open` stays set only then.
    void rewind(bool inPlace);
    // The finished cached copy of a file, with one stream lock taken; null
    // when there is none (a copy still being made is not used).
    static QXCachedFile* lockReadyCopy(const char* name);
    // The constructors' block size and buffer arguments.
    void takeBlockArguments(int32_t blockSz, uint8_t* buf);
    // For copies of streams over a cached file: take a stream lock, and read
    // the source's memory when it is read in place.
    void shareCachedCopy(QXCachedFile* cache, bool inPlace, uint8_t* sourceBuffer);
    // For clones of an open source: go to its current block and fill once.
    void refillAt(const QXIStream& src);
};

// Whole, open, caller-owned stream over memory the caller keeps.
class QXIStreamMem : public QXIStream {
public:
    QXIStreamMem(int32_t len, const void* data);
    ~QXIStreamMem() override { QXIStreamMem::close(); }

    const char* kindTag() const override { return "QXIStreamMem"; }
    int32_t fill() override;
    void close() override;
    QXIStream* clone() const override;

protected:
    QXIStreamMem(const QXIStreamMem& src);
};

struct QXStatResult {
    int32_t exists = 0;  // also "found" for resources
    int32_t size = 0;
};

// Stream over a data file, or over its cached copy when the file cache holds
// a finished one.
class QXIStreamFile : public QXIStream {
public:
    // Accepted with a non-empty name and a block size > 0, 0 or -1; otherwise
    // the stream is empty. `buf`, when given, belongs to the caller.
    explicit QXIStreamFile(const char* name, int32_t blockSz = 0, uint8_t* buf = nullptr);
    ~QXIStreamFile() override;

    const char* kindTag() const override { return "QXIStreamFile"; }
    int32_t fill() override;
    void close() override;
    QXIStream* clone() const override;

    // {exists, size} of a data file: from its cached copy when there is a
    // finished one, else from the file found through the search path.
    // Files of 2 GiB and more count as missing.
    static QXStatResult statFile(const char* name);

    std::string fileName;                      // as given, not resolved
    platform::FileHandle file = platform::kInvalidFile;
    QXCachedFile* cachedFile = nullptr;        // holds one stream lock
    int32_t inMemory = 0;                      // reads the cached memory in place

protected:
    QXIStreamFile(const QXIStreamFile& src);

private:
    bool openSource();
    const uint8_t* cachedMemory() const;
    int64_t filePos_ = -1;  // where the open file stands, -1 when unknown
};

// Stream over a resource of a resource file (null for the program).
class QXIStreamRes : public QXIStream {
public:
    // Accepted with a number 1..32767, a non-empty type name and a block
    // size > 0, 0 or -1; otherwise the stream is empty.
    QXIStreamRes(uint16_t number, const char* typeName, QXResFile* file = nullptr, int32_t blockSz = 0,
                 uint8_t* buf = nullptr);
    ~QXIStreamRes() override;

    const char* kindTag() const override { return "QXIStreamRes"; }
    int32_t fill() override;
    void close() override;
    QXIStream* clone() const override;

    static QXStatResult statResource(uint16_t number, const char* typeName, QXResFile* file);
    static void enumerateNames(QXResFile* file, const char* typeName, const uint16_t** numbers,
                               int32_t* count);
    static void enumerateTypes(QXResFile* file, const char* const** names, int32_t* count);

    uint16_t number = 0;
    std::string typeName;
    QXResFile* resFile = nullptr;
    QXRes* heldRes = nullptr;          // the resource while open
    const uint8_t* data = nullptr;     // its bytes while open

protected:
    QXIStreamRes(const QXIStreamRes& src);
};
