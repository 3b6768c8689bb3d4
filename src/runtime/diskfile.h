// Plain disk files and background reads.
//
// A DiskFile opens or creates a file by its Windows-style name, reads,
// writes, seeks and keeps a sticky error code. Its readAsync hands a read to
// the disk reader thread (reader.h): the ticket it returns is done once the
// bytes are in the buffer, or the read failed.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

// Error codes of our own (the rest are the host's errno values).
enum : uint32_t {
    kDiskErrorGeneric = 1,     // failure without a host code
    kDiskErrorShortRead = 38,  // fewer bytes than asked for (end of file)
    kDiskErrorNoThread = 1450, // the reader thread could not be started
};

class ReadFileTicket;

class DiskFile {
public:
    // With `create` a new empty file in place of an existing one (never
    // through a link, platform::createRegularHost); otherwise
    // an existing file, read-only or, with `writable`, read-write. On failure
    // there is no handle and error() holds the reason.
    DiskFile(const char* name, bool writable = false, bool create = false);
    ~DiskFile();
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    bool isOpen() const { return handle != nullptr; }
    // The last error, 0 while nothing failed; once set it stays set.
    uint32_t error() const { return err; }
    const char* fileName() const { return name.c_str(); }

    // Reads up to n bytes at the current position and returns how many were
    // read (also in lastReadCount). Reading past the end is no error here;
    // callers that need all n bytes compare the count.
    int64_t read(void* buffer, int64_t n);
    // Writes n bytes; false (and the error set) when not all were written.
    bool write(const void* buffer, int64_t n);
    // The text without its terminating zero, then CR LF.
    bool writeLine(const char* text);
    // Moves to a position from the start; false (error set) on failure.
    bool seek(int64_t position);
    // Size in bytes, -1 without a handle or on failure.
    int64_t size();

    bool canReadAsync() const { return true; }
    // Queues a background read of `length` bytes at `offset` into `buffer`
    // (the caller's, kept alive until the ticket is done). Null without a
    // handle. The caller owns the ticket and deletes it once it is done.
    ReadFileTicket* readAsync(void* buffer, uint32_t offset, uint32_t length);

    int64_t lastReadCount = 0;

private:
    void fail();

    std::FILE* handle = nullptr;
    std::string name;
    uint32_t err = 0;
};

// One background read. The reader thread writes bytesRead, error and done;
// the main thread reads them only after it has seen done (acquire).
class ReadFileTicket {
public:
    ReadFileTicket(const DiskFile* f, void* buf, uint32_t off, uint32_t len)
        : file(f), path(f ? f->fileName() : ""), buffer(buf), offset(off), length(len) {}
    ReadFileTicket(const ReadFileTicket&) = delete;
    ReadFileTicket& operator=(const ReadFileTicket&) = delete;

    bool isDone() const { return done.load(std::memory_order_acquire) != 0; }
    // 0, or the code of the failed open, seek or read (a short read counts).
    uint32_t error() const { return err; }
    uint32_t bytesRead() const { return got; }

    const DiskFile* file;      // the requesting file; never dereferenced by the reader
    std::string path;          // the name the reader opens again
    void* buffer;              // not owned
    uint32_t offset;
    uint32_t length;
    uint32_t err = 0;
    uint32_t got = 0;
    uint64_t servedOrder = 0;  // 1, 2, ... in the order the reader served tickets
    std::atomic<int32_t> done{0};
};

// Returns once the ticket is done; blocks on a condition, never spins.
void waitForTicket(const ReadFileTicket* ticket);
