// Resource-group files and loaded groups.
//
// A group is a 16-byte header {tag "RGrp", reserved, count, index offset},
// an index of count 16-byte entries {type, number, size, offset} sorted by
// type and number, and the resources' bytes. Every header and index field is
// a 32-bit integer in the group's byte order, which the tag tells; resource
// bytes are never converted. A resource of type "RGrp" is a nested group
// whose offsets count from its own first byte.
//
// A group is checked before use: the index and every entry must lie inside
// the file (or the group's bytes). A bad one finds nothing and leaves a
// diagnostic naming it and the reason.
//
// Lifetimes: streams keep what they read alive. A memory stream of a loaded
// group holds the group's bytes, and a stream of a group file holds the open
// file, so unloading a group or closing a file only drops the owner's
// reference.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/qxlink.h"
#include "framework/core/qxstream.h"
#include "runtime/diskfile.h"

// "RGrp" as a type code.
constexpr uint32_t kGroupTag = 0x52477270u;

// The type code of a type text: up to four characters, the first in the
// most significant byte; packing stops at a zero character, the missing
// characters count as zero bytes ("MPS" is not "MPS ").
uint32_t packResourceType(const char* type);

struct GroupEntry {
    uint32_t type = 0;
    uint32_t number = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

struct GroupHeader {
    uint32_t tag = 0;
    uint32_t reserved = 0;
    uint32_t count = 0;
    uint32_t indexOffset = 0;
};

// Binary search of a sorted index for (type code, number widened from 16
// bits with its sign); null when not found.
const GroupEntry* findGroupEntry(const std::vector<GroupEntry>& index, uint32_t typeCode, int16_t number);

// ---- diagnostics -----------------------------------------------------------

// Receives each diagnostic line of the resource code. The default writes it
// to stderr; null restores the default.
using ResourceDiagnosticSink = void (*)(const char* line);
void setResourceDiagnosticSink(ResourceDiagnosticSink sink);
void resourceDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The last line reported, and how many were reported since the start.
const std::string& lastResourceDiagnostic();
uint64_t resourceDiagnosticCount();

// ---- streams ---------------------------------------------------------------

// A resource of a group file, read through the file's handle. Made whole:
// the first fill reads the entire resource with one seek and one read. A
// caller may switch it to block mode before the first fill. A read that
// delivers fewer bytes than asked for yields nothing.
class ResGroupIStream : public QXIStream {
public:
    ResGroupIStream(std::shared_ptr<DiskFile> f, uint32_t offset, uint32_t size);
    ~ResGroupIStream() override;

    const char* kindTag() const override { return "ResGroupIStream"; }
    int32_t fill() override;
    void close() override;
    QXIStream* clone() const override { return nullptr; }

    std::shared_ptr<DiskFile> file;
    uint32_t baseOffset = 0;

private:
    bool readAt(int64_t at, uint8_t* into, int32_t n);
};

// The bytes of a finished background read; owns them.
class LoadedIStream : public QXIStream {
public:
    LoadedIStream(std::unique_ptr<uint8_t[]> bytes, int32_t size);
    ~LoadedIStream() override;

    const char* kindTag() const override { return "LoadedIStream"; }
    int32_t fill() override;
    void close() override;
    QXIStream* clone() const override { return nullptr; }

private:
    std::unique_ptr<uint8_t[]> owned;
};

// A memory stream over part of a loaded group that keeps the group's bytes
// alive for as long as it exists (its kind is that of a memory stream).
class GroupMemIStream : public QXIStreamMem {
public:
    GroupMemIStream(std::shared_ptr<const void> keepAlive, int32_t len, const void* data)
        : QXIStreamMem(len, data), keep(std::move(keepAlive)) {}
    QXIStream* clone() const override { return new GroupMemIStream(*this); }

private:
    GroupMemIStream(const GroupMemIStream& src) : QXIStreamMem(src), keep(src.keep) {}
    std::shared_ptr<const void> keep;
};

// ---- groups ----------------------------------------------------------------

// A whole group in memory, made from a stream that delivers the group in its
// first block. The group's bytes are never changed: the header and index
// are converted into the group's own copy, so the same bytes (a group nested
// in a loaded group) can be loaded any number of times.
class ResourceGroup {
public:
    // Takes the stream (null gives an empty group). `label` names the group
    // in diagnostics.
    explicit ResourceGroup(QXIStream* stream, const char* label = nullptr);
    ~ResourceGroup();
    ResourceGroup(const ResourceGroup&) = delete;
    ResourceGroup& operator=(const ResourceGroup&) = delete;

    // A new memory stream over the resource's bytes (the caller owns the
    // stream; it keeps the bytes alive), or null.
    QXIStream* getStream(const char* type, int16_t number) const;
    bool hasResource(const char* type, int16_t number) const { return findEntry(type, number) != nullptr; }
    const GroupEntry* findEntry(const char* type, int16_t number) const;

    bool isEmpty() const { return data == nullptr; }
    uint32_t count() const { return static_cast<uint32_t>(index.size()); }

    // Null in an empty group.
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    GroupHeader header;
    std::vector<GroupEntry> index;  // machine byte order

private:
    std::shared_ptr<QXIStream> stream;  // holds the bytes
};

// Checks a group image and reads its header and index in machine order.
// False (and `why` set) when it is not a usable group. The reserved word is
// tested only when `testReserved` is set (top-level files).
bool parseGroupImage(const uint8_t* bytes, uint64_t size, bool testReserved, GroupHeader* header,
                     std::vector<GroupEntry>* index, std::string* why);

// An open group file: its index in memory, resources read one at a time.
class ResourceGroupFile {
public:
    class LoadingList;

    // Opens the file and reads its index; never fails (a missing or bad file
    // finds nothing, with a diagnostic).
    explicit ResourceGroupFile(const char* path);
    // Waits for the file's background reads and discards them, then closes
    // the file (streams still open keep the handle until they go).
    ~ResourceGroupFile();
    ResourceGroupFile(const ResourceGroupFile&) = delete;
    ResourceGroupFile& operator=(const ResourceGroupFile&) = delete;

    // A new stream on the resource (the caller owns it), or null: the bytes
    // of a pending background read when there is one, else a stream on the
    // file.
    QXIStream* getResource(const char* type, int16_t number);
    bool hasResource(const char* type, int16_t number) const { return findEntry(type, number) != nullptr; }
    const GroupEntry* findEntry(const char* type, int16_t number) const;

    // Background loading (asyncload.cpp): starts or joins a read of the
    // resource and runs the completion exactly once, now or from the poll
    // task; cancelling drops the completion.
    void startLoading(const char* type, int16_t number, const QXLink* link);
    void cancelLoading(const char* type, int16_t number);

    uint32_t count() const { return static_cast<uint32_t>(index.size()); }
    const std::string& path() const { return pathName; }
    LoadingList* pendingLoads() const { return pending.get(); }

    std::shared_ptr<DiskFile> file;  // null when opening failed
    std::vector<GroupEntry> index;   // machine byte order; empty finds nothing

private:
    std::string pathName;
    std::shared_ptr<LoadingList> pending;
};
