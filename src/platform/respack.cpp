/*
 * Decodes packs of typed resources and answers lookups on them. A bounds-checked cursor walks the
 * bytes, and parse turns them into entries whose data pointers refer to the pack's bytes, so those
 * bytes must stay in place while entries are used. Parsing is all or nothing: a pack ends up
 * either fully indexed or empty. The compiled-in pack is parsed once on first use and serves the
 * version lookup, while packs from disk keep their own copy of the bytes.
 */
#include "platform/respack.h"

#include <cstring>

#include "platform/files.h"

namespace platform {

// Generated from res/resources.txt at build time.
extern const unsigned char kProgramResPack[];
extern const size_t kProgramResPackSize;

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool sameNameAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// Pack files larger than this are refused rather than read into memory.
constexpr int64_t kMaxPackFile = int64_t{256} << 20;

// Forward-only little-endian cursor. Each read goes through take, so a false result means the data
// ran out or, for key, was malformed.
struct Reader {
    const uint8_t* p;
    size_t left;

    bool take(size_t n, const uint8_t** out) {
        // Comparing against the remaining count, not adding n to p first, keeps a huge length from
        // the data from overflowing the pointer.
        if (n > left) return false;
        *out = p;
        p += n;
        left -= n;
        return true;
    }
    bool u8(uint8_t* v) {
        const uint8_t* b;
        if (!take(1, &b)) return false;
        *v = b[0];
        return true;
    }
    bool u16(uint16_t* v) {
        const uint8_t* b;
        if (!take(2, &b)) return false;
        *v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool u32(uint32_t* v) {
        const uint8_t* b;
        if (!take(4, &b)) return false;
        *v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
             (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }
    bool key(ResId* k) {
        uint8_t kind;
        if (!u8(&kind)) return false;
        if (kind == 0) {
            k->isNumber = true;
            k->name.clear();
            return u16(&k->number);
        }
        if (kind != 1) return false;
        uint8_t n;
        const uint8_t* b;
        // The length is one byte, so a name has 1 to 255 bytes; zero is rejected.
        if (!u8(&n) || n == 0 || !take(n, &b)) return false;
        k->isNumber = false;
        k->number = 0;
        k->name.assign(reinterpret_cast<const char*>(b), n);
        return true;
    }
};

}  // namespace

bool ResId::operator==(const ResId& o) const {
    // A number never equals a name, so number 5 and the name "5" are different ids.
    if (isNumber != o.isNumber) return false;
    return isNumber ? number == o.number : sameNameAscii(name, o.name);
}

bool ResPack::parse(const uint8_t* data, size_t size, bool copy) {
    entries_.clear();
    owned_.clear();
    if (!data || size < 12) return false;
    if (copy) {
        owned_.assign(data, data + size);
        // Entries must point into the pack's own copy, so the switch happens before the reader is
        // set up.
        data = owned_.data();
    }
    Reader r{data, size};
    const uint8_t* magic;
    uint32_t version = 0, count = 0;
    // Cannot fail, since at least 12 bytes were required above.
    r.take(4, &magic);
    if (std::memcmp(magic, "QXRP", 4) != 0 || !r.u32(&version) || version != 1 || !r.u32(&count)) {
        owned_.clear();
        return false;
    }
    // Every entry needs at least 10 bytes, so a count beyond that is corrupt.
    bool ok = count <= r.left / 10;
    // Collected locally so that entries_ stays empty if a later entry turns out malformed.
    std::vector<ResEntry> entries;
    if (ok) entries.reserve(count);
    for (uint32_t i = 0; ok && i < count; ++i) {
        ResEntry e;
        uint32_t n = 0;
        const uint8_t* bytes = nullptr;
        ok = r.key(&e.type) && r.key(&e.id) && r.u32(&n) && r.take(n, &bytes);
        if (ok) {
            e.data = bytes;
            e.size = n;
            entries.push_back(std::move(e));
        }
    }
    if (!ok || r.left != 0) {
        owned_.clear();
        return false;
    }
    entries_ = std::move(entries);
    return true;
}

const ResPack& ResPack::program() {
    static ResPack pack;
    // The static initializer runs the parse exactly once, even with concurrent first callers. If
    // it fails the pack is empty and lookups find nothing.
    static const bool parsed = pack.parse(kProgramResPack, kProgramResPackSize, false);
    (void)parsed;
    return pack;
}

std::unique_ptr<ResPack> ResPack::loadFile(const char* path) {
    const FileHandle f = openRead(path);
    if (f == kInvalidFile) return nullptr;
    const int64_t size = fileSize(f);
    std::vector<uint8_t> bytes;
    // The size is checked before the resize, so a failed size query or an oversized file allocates
    // nothing.
    bool ok = size >= 0 && size <= kMaxPackFile;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = readFile(f, bytes.data(), bytes.size()) == size;
    }
    closeFile(f);
    if (!ok) return nullptr;
    auto pack = std::make_unique<ResPack>();
    // Copies, because the local buffer is gone once this function returns.
    if (!pack->parse(bytes.data(), bytes.size(), true)) return nullptr;
    return pack;
}

// Linear scan in pack order, so the first of duplicate entries wins. The pointer is valid until
// the pack is parsed again or destroyed.
const ResEntry* ResPack::find(const ResId& type, const ResId& id) const {
    for (const ResEntry& e : entries_)
        if (e.type == type && e.id == id) return &e;
    return nullptr;
}

std::vector<ResId> ResPack::types() const {
    std::vector<ResId> out;
    for (const ResEntry& e : entries_) {
        bool seen = false;
        for (const ResId& t : out) seen = seen || t == e.type;
        if (!seen) out.push_back(e.type);
    }
    return out;
}

std::vector<ResId> ResPack::names(const ResId& type) const {
    std::vector<ResId> out;
    for (const ResEntry& e : entries_)
        if (e.type == type) out.push_back(e.id);
    return out;
}

bool versionString(const char* key, std::string* value) {
    if (value) value->clear();
    if (!key) return false;
    const ResEntry* e = ResPack::program().find(ResId::num(kResTypeVersion), ResId::num(1));
    if (!e) return false;
    const char* p = reinterpret_cast<const char*>(e->data);
    const char* end = p + e->size;
    while (p < end) {
        const char* k = p;
        // Both searches stop at the block's end, so the strcmp below always meets a terminator
        // inside the block.
        const char* kEnd = static_cast<const char*>(std::memchr(k, 0, static_cast<size_t>(end - k)));
        if (!kEnd) return false;
        const char* v = kEnd + 1;
        const char* vEnd = v < end ? static_cast<const char*>(std::memchr(v, 0, static_cast<size_t>(end - v))) : nullptr;
        if (!vEnd) return false;
        if (std::strcmp(k, key) == 0) {
            if (value) value->assign(v, vEnd);
            return true;
        }
        // Steps over the value's terminator to the next key.
        p = vEnd + 1;
    }
    return false;
}

bool decodeIcon(const uint8_t* data, size_t size, IconImage* image) {
    if (!data || size < 4) return false;
    const int w = data[0] | (data[1] << 8);
    const int h = data[2] | (data[3] << 8);
    const size_t need = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    // The size must match exactly: a 16 by 16 icon needs 1024 pixel bytes, 1028 in all. The image
    // is written only after this passes.
    if (w == 0 || h == 0 || size - 4 != need) return false;
    if (image) {
        image->width = w;
        image->height = h;
        image->rgba.assign(data + 4, data + 4 + need);
    }
    return true;
}

}  // namespace platform
