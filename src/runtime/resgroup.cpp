/*
 * Reads resource groups, either whole in memory or through an open file, and hands out streams on
 * single resources. Both kinds pass the same checks: header first, then the index range, then each
 * entry, and only then does a lookup see the index. Lookups pack the type text into a code and
 * search the sorted index by type and number. The streams returned share ownership of the group's
 * bytes or of the file handle, so they outlive the group object that made them. Failures go to the
 * diagnostic sink and leave an index that finds nothing.
 */
#include "runtime/resgroup.h"

#include <bit>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "runtime/asyncload.h"

namespace {

ResourceDiagnosticSink gSink = nullptr;
std::string gLastDiagnostic;
uint64_t gDiagnosticCount = 0;

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

// Copies the four bytes instead of casting the pointer, because an index may start at any offset
// and so at any alignment.
uint32_t load32(const uint8_t* p, bool swap) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return swap ? swap32(v) : v;
}

// The four characters of a type code, with '?' for unprintable bytes.
std::string typeText(uint32_t code) {
    std::string s(4, '?');
    for (int i = 0; i < 4; ++i) {
        // The first character is in the top byte: for 0x52477270 the shifts 24, 16, 8 and 0 give
        // 'R', 'G', 'r' and 'p'.
        const auto c = static_cast<unsigned char>(code >> (24 - 8 * i));
        if (c >= 32 && c < 127) s[static_cast<size_t>(i)] = static_cast<char>(c);
    }
    return s;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    return line;
}

// Reads the 16 header bytes. `swap` tells whether the group's byte order
// differs from the machine's.
bool parseHeader(const uint8_t* bytes, bool testReserved, GroupHeader* header, bool* swap, std::string* why) {
    uint32_t tag;
    std::memcpy(&tag, bytes, 4);
    // The tag doubles as the byte order mark. On a little-endian machine the bytes 'R' 'G' 'r' 'p'
    // load as 0x70724752, the swapped tag, so every other field must be swapped too.
    if (tag == kGroupTag) {
        *swap = false;
    } else if (tag == swap32(kGroupTag)) {
        *swap = true;
    } else {
        *why = format("not a resource group (tag 0x%08X)", tag);
        return false;
    }
    header->tag = kGroupTag;
    header->reserved = load32(bytes + 4, *swap);
    header->count = load32(bytes + 8, *swap);
    header->indexOffset = load32(bytes + 12, *swap);
    if (testReserved && header->reserved != 0) {
        *why = format("reserved header word is %u, not 0", header->reserved);
        return false;
    }
    return true;
}

bool indexFits(const GroupHeader& h, uint64_t limit, std::string* why) {
    // Summed in 64 bits: a count of 0x10000000 times 16 is 2^32, which would wrap to 0 in 32 bits
    // and seem to fit.
    const uint64_t end = static_cast<uint64_t>(h.indexOffset) + 16u * static_cast<uint64_t>(h.count);
    if (end > limit) {
        *why = format("index of %u entries at offset %u runs past the end (%llu bytes)", h.count, h.indexOffset,
                      static_cast<unsigned long long>(limit));
        return false;
    }
    return true;
}

// Converts and checks `count` raw entries; every entry must lie in `limit`.
bool parseIndex(const uint8_t* raw, uint32_t count, bool swap, uint64_t limit, std::vector<GroupEntry>* index,
                std::string* why) {
    index->clear();
    index->reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = raw + 16u * static_cast<size_t>(i);
        GroupEntry e{load32(p, swap), load32(p + 4, swap), load32(p + 8, swap), load32(p + 12, swap)};
        // The sum is widened for the same reason. The size limit exists because stream lengths are
        // int32_t.
        if (static_cast<uint64_t>(e.offset) + e.size > limit || e.size > static_cast<uint32_t>(INT32_MAX)) {
            *why = format("entry %u ('%s' %u) of %u bytes at offset %u lies outside the %llu bytes", i,
                          typeText(e.type).c_str(), e.number, e.size, e.offset,
                          static_cast<unsigned long long>(limit));
            // One bad entry drops the whole index, so callers never hold part of one.
            index->clear();
            return false;
        }
        index->push_back(e);
    }
    return true;
}

}  // namespace

// ---- codes and lookup -------------------------------------------------------

uint32_t packResourceType(const char* type) {
    uint32_t code = 0;
    int i = 0;
    if (type)
        for (; i < 4 && type[i]; ++i) code = (code << 8) | static_cast<unsigned char>(type[i]);
    // Returns early for null or empty text, which also keeps the shift below from reaching 32
    // bits, undefined for this type.
    if (i == 0) return 0;
    // Left-aligns short codes: "MPS" packs to 0x4D5053 and is shifted by 8 to 0x4D505300, while
    // "MPS " gives 0x4D505320.
    return i < 4 ? code << (8 * (4 - i)) : code;
}

const GroupEntry* findGroupEntry(const std::vector<GroupEntry>& index, uint32_t typeCode, int16_t number) {
    if (index.empty()) return nullptr;
    // Sign extension turns -1 into 0xFFFFFFFF, the form in which the index must hold negative
    // numbers.
    const auto wanted = static_cast<uint32_t>(static_cast<int32_t>(number));
    size_t low = 0;
    size_t high = index.size() - 1;
    while (low <= high) {
        const size_t mid = (low + high) / 2;
        const GroupEntry& e = index[mid];
        // The sign of the wrapped 32-bit difference gives the order, so the index must be sorted
        // the same way. For entry number 0xFFFFFFFF and wanted 1 the difference is -2: the number
        // -1 sorts before 1.
        int32_t d = static_cast<int32_t>(e.type - typeCode);
        if (d == 0) d = static_cast<int32_t>(e.number - wanted);
        if (d < 0) {
            low = mid + 1;
        } else if (d > 0) {
            // `high` is unsigned, so going below entry 0 would wrap to a huge value and keep the
            // loop running.
            if (mid == 0) return nullptr;
            high = mid - 1;
        } else {
            return &e;
        }
    }
    return nullptr;
}

bool parseGroupImage(const uint8_t* bytes, uint64_t size, bool testReserved, GroupHeader* header,
                     std::vector<GroupEntry>* index, std::string* why) {
    index->clear();
    if (!bytes || size < 16) {
        *why = format("cut short in its header (%llu bytes)", static_cast<unsigned long long>(size));
        return false;
    }
    bool swap = false;
    // The order matters: the index range is proved to lie inside the image before parseIndex reads
    // from it.
    if (!parseHeader(bytes, testReserved, header, &swap, why) || !indexFits(*header, size, why)) return false;
    return parseIndex(bytes + header->indexOffset, header->count, swap, size, index, why);
}

// ---- diagnostics ------------------------------------------------------------

void setResourceDiagnosticSink(ResourceDiagnosticSink sink) { gSink = sink; }

void resourceDiagnostic(const char* fmt, ...) {
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    // Stored and counted before the sink runs, so a sink that asks for the last line or the count
    // gets this one. Text beyond 511 characters is cut off.
    gLastDiagnostic = line;
    ++gDiagnosticCount;
    if (gSink) gSink(line);
    else std::fprintf(stderr, "brumelos: %s\n", line);
}

const std::string& lastResourceDiagnostic() { return gLastDiagnostic; }
uint64_t resourceDiagnosticCount() { return gDiagnosticCount; }

// ---- ResGroupIStream --------------------------------------------------------

ResGroupIStream::ResGroupIStream(std::shared_ptr<DiskFile> f, uint32_t offset, uint32_t size)
    : file(std::move(f)), baseOffset(offset) {
    length = static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX));
    blockSize = kWhole;
    whole = 1;
}

ResGroupIStream::~ResGroupIStream() { ResGroupIStream::close(); }

bool ResGroupIStream::readAt(int64_t at, uint8_t* into, int32_t n) {
    // An empty resource succeeds without touching the file.
    if (n <= 0) return true;
    // The handle is shared with the group file and its other streams, so its position can't be
    // relied on and every read seeks first.
    if (!file || !file->seek(at)) return false;
    const int64_t got = file->read(into, n);
    if (got == n) return true;
    resourceDiagnostic("%s: resource at offset %lld cut short (%lld of %d bytes read)", file->fileName(),
                       static_cast<long long>(at), static_cast<long long>(got), n);
    return false;
}

int32_t ResGroupIStream::fill() {
    const bool first = !open;
    if (first) {
        resolveBlockSize();
        // `open` is still 0 here, so a fill that got no buffer starts from the beginning when
        // called again.
        if (!ensureBuffer()) return 0;
    }
    if (whole) {
        // Only the first fill reads; later ones deliver from the buffer already filled.
        if (first && !readAt(baseOffset, buffer, length)) {
            // Nothing of a resource that could not be read whole.
            freeOwnedBuffer();
            return 0;
        }
        open = 1;
        return deliverRest();
    }
    open = 1;
    const int32_t n = nextBlockCount();
    if (n > 0) {
        // `position` counts from the resource's start, so the base offset is added. On failure the
        // block is not delivered.
        if (!readAt(static_cast<int64_t>(baseOffset) + position, buffer, n)) return 0;
        deliverBlock(n);
    }
    return n;
}

void ResGroupIStream::close() { rewind(false); }

// ---- LoadedIStream ----------------------------------------------------------

LoadedIStream::LoadedIStream(std::unique_ptr<uint8_t[]> bytes, int32_t size) : owned(std::move(bytes)) {
    buffer = owned.get();
    length = blockSize = size > 0 ? size : 0;
    // Marked open from the start because the bytes are already in memory; fill has nothing to
    // read.
    open = whole = callerOwned = 1;
}

// `owned` frees the bytes; the base part is left without a pointer to them.
LoadedIStream::~LoadedIStream() { buffer = nullptr; }

int32_t LoadedIStream::fill() {
    // A set read pointer means the bytes were already handed out, so the stream is at its end
    // until it is closed.
    if (readPtr) return 0;
    return deliverRest();
}

void LoadedIStream::close() {
    // Only the reading state is reset. The bytes stay, so a later fill can deliver them again.
    readPtr = nullptr;
    blockStart = 0;
    position = 0;
}

// ---- ResourceGroup ----------------------------------------------------------

ResourceGroup::ResourceGroup(QXIStream* s, const char* label) {
    // The constructor owns the stream from here: it is kept on success and deleted on failure.
    if (!s) return;
    const char* name = label && *label ? label : "group";
    s->seek(0);
    const int32_t n = s->fill();
    std::string why;
    if (n <= 0 || !s->readPtr) {
        why = "no bytes";
    } else if (parseGroupImage(s->readPtr, static_cast<uint64_t>(n), false, &header, &index, &why)) {
        // `data` points into the stream's own block, so the stream must live as long as the
        // pointer is used; that is why it is kept in `stream`.
        data = s->readPtr;
        dataSize = static_cast<uint32_t>(n);
        stream.reset(s);
        return;
    }
    resourceDiagnostic("%s: %s; the group is left empty", name, why.c_str());
    header = GroupHeader{};
    index.clear();
    delete s;
}

ResourceGroup::~ResourceGroup() = default;

const GroupEntry* ResourceGroup::findEntry(const char* type, int16_t number) const {
    if (!data) return nullptr;
    return findGroupEntry(index, packResourceType(type), number);
}

QXIStream* ResourceGroup::getStream(const char* type, int16_t number) const {
    const GroupEntry* e = findEntry(type, number);
    if (!e) return nullptr;
    // An aliasing pointer: it points at the bytes but shares the count of `stream`, so the
    // resource stream keeps the block alive after the group is deleted.
    std::shared_ptr<const void> keep(stream, data);
    return new GroupMemIStream(std::move(keep), static_cast<int32_t>(e->size), data + e->offset);
}

// ---- ResourceGroupFile ------------------------------------------------------

ResourceGroupFile::ResourceGroupFile(const char* path) : pathName(path ? path : "") {
    pending = std::make_shared<LoadingList>(this);
    auto f = std::make_shared<DiskFile>(pathName.c_str());
    if (!f->isOpen()) {
        resourceDiagnostic("%s: cannot open the group file (error %u)", pathName.c_str(), f->error());
        return;
    }
    // Set before the checks, so a file with a bad index stays open with an empty index, and
    // lookups return null.
    file = f;
    std::string why;
    const int64_t size = f->size();
    uint8_t head[16];
    GroupHeader h;
    bool swap = false;
    if (size < 0) {
        why = "size unknown";
    } else if (f->read(head, 16) != 16) {
        why = format("cut short in its header (%lld bytes)", static_cast<long long>(size));
    } else if (parseHeader(head, true, &h, &swap, &why) && indexFits(h, static_cast<uint64_t>(size), &why)) {
        // indexFits has already bounded the count by the file's size, so a corrupt header can't
        // ask for more memory than the file has bytes.
        std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[16u * static_cast<size_t>(h.count) + 1]);
        const int64_t want = 16 * static_cast<int64_t>(h.count);
        if (!raw) {
            why = "no memory for the index";
        } else if (!f->seek(h.indexOffset) || f->read(raw.get(), want) != want) {
            why = "index cut short";
        } else if (parseIndex(raw.get(), h.count, swap, static_cast<uint64_t>(size), &index, &why)) {
            return;
        }
    }
    index.clear();
    resourceDiagnostic("%s: %s; nothing will be found in it", pathName.c_str(), why.c_str());
}

ResourceGroupFile::~ResourceGroupFile() {
    // Shut down while `file` and `index` still exist, because the list was given a pointer to this
    // object.
    if (pending) pending->shutdown();
    pending.reset();
}

const GroupEntry* ResourceGroupFile::findEntry(const char* type, int16_t number) const {
    if (!file) return nullptr;
    return findGroupEntry(index, packResourceType(type), number);
}

QXIStream* ResourceGroupFile::getResource(const char* type, int16_t number) {
    if (index.empty() || !file) return nullptr;
    // A background read of the same resource is claimed first, which saves reading it from the
    // file again.
    if (pending)
        if (QXIStream* s = pending->claim(type, number)) return s;
    const GroupEntry* e = findEntry(type, number);
    if (!e) return nullptr;
    return new ResGroupIStream(file, e->offset, e->size);
}
