// Resource packs: the program's own resources and resource modules on disk.
//
// A pack holds resources keyed by type and id, each a 16-bit number or a
// name; names are matched case-insensitively (ASCII), as module resources
// are. The program's pack is generated at build time from res/resources.txt
// and compiled into the program; a named module is a pack file of the same
// format on disk.
//
// Pack format (little-endian):
//   0   "QXRP"
//   4   u32 format version, 1
//   8   u32 number of entries
//   12  entries, one after another:
//         type key, id key: u8 kind (0 number, 1 name), then
//                           kind 0: u16 number; kind 1: u8 length + bytes
//         u32 data size, then that many data bytes
// A pack that runs past its end, holds an unknown kind or an empty name, or
// has bytes after its last entry is rejected as a whole.
//
// Data formats of the program's own resources:
//   VERSION (16) id 1: pairs of zero-terminated texts, key then value, in
//     code page 1252 ("ProductName", "ProductVersion", ...).
//   ICON (14) by name: u16 width, u16 height, then width*height pixels of
//     4 bytes R, G, B, A, rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Numeric resource types of modules.
enum : uint16_t {
    kResTypeCursorImage = 1,
    kResTypeBitmap = 2,
    kResTypeIconImage = 3,
    kResTypeMenu = 4,
    kResTypeDialog = 5,
    kResTypeString = 6,
    kResTypeFontDir = 7,
    kResTypeFont = 8,
    kResTypeAccelerator = 9,
    kResTypeRcData = 10,
    kResTypeCursor = 12,  // cursor group
    kResTypeIcon = 14,    // icon group
    kResTypeVersion = 16,
};

// A resource type or id: a number, or a name.
struct ResId {
    bool isNumber = true;
    uint16_t number = 0;
    std::string name;

    static ResId num(uint16_t n) {
        ResId r;
        r.number = n;
        return r;
    }
    static ResId text(std::string s) {
        ResId r;
        r.isNumber = false;
        r.name = std::move(s);
        return r;
    }
    // Numbers compare by value, names case-insensitively (ASCII).
    bool operator==(const ResId& o) const;
    bool operator!=(const ResId& o) const { return !(*this == o); }
};

struct ResEntry {
    ResId type;
    ResId id;
    const uint8_t* data = nullptr;  // points into the pack's bytes
    uint32_t size = 0;
};

class ResPack {
public:
    ResPack() = default;
    ResPack(const ResPack&) = delete;
    ResPack& operator=(const ResPack&) = delete;

    // Reads pack bytes. With `copy` the pack keeps its own copy, otherwise the
    // bytes must outlive the pack. False (and an empty pack) when malformed.
    bool parse(const uint8_t* data, size_t size, bool copy = true);

    // The program's own pack.
    static const ResPack& program();
    // A pack file on disk (a Windows-style path); null when it cannot be read
    // or is malformed.
    static std::unique_ptr<ResPack> loadFile(const char* path);

    // First entry of that type and id, null when none.
    const ResEntry* find(const ResId& type, const ResId& id) const;
    // Distinct types in the order they first appear.
    std::vector<ResId> types() const;
    // Ids of one type in pack order.
    std::vector<ResId> names(const ResId& type) const;

    const std::vector<ResEntry>& entries() const { return entries_; }

private:
    std::vector<uint8_t> owned_;
    std::vector<ResEntry> entries_;
};

// A value of the program's version block ("ProductName", "ProductVersion"),
// in code page 1252. False when the key is missing.
bool versionString(const char* key, std::string* value);

// Pixels of an icon resource.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
};
bool decodeIcon(const uint8_t* data, size_t size, IconImage* image);

// Builds pack bytes; used by the build's resource generator and by tests.
class ResPackBuilder {
public:
    void add(const ResId& type, const ResId& id, const void* data, size_t size) {
        Item it{type, id, {}};
        const auto* p = static_cast<const uint8_t*>(data);
        if (size) it.data.assign(p, p + size);
        items_.push_back(std::move(it));
    }
    void add(const ResId& type, const ResId& id, const std::vector<uint8_t>& data) {
        add(type, id, data.data(), data.size());
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out = {'Q', 'X', 'R', 'P'};
        put32(out, 1);
        put32(out, static_cast<uint32_t>(items_.size()));
        for (const Item& it : items_) {
            putKey(out, it.type);
            putKey(out, it.id);
            put32(out, static_cast<uint32_t>(it.data.size()));
            out.insert(out.end(), it.data.begin(), it.data.end());
        }
        return out;
    }

private:
    struct Item {
        ResId type, id;
        std::vector<uint8_t> data;
    };
    static void put32(std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    static void putKey(std::vector<uint8_t>& out, const ResId& k) {
        if (k.isNumber) {
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(k.number));
            out.push_back(static_cast<uint8_t>(k.number >> 8));
        } else {
            const size_t n = k.name.size() < 255 ? k.name.size() : 255;
            out.push_back(1);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), k.name.begin(), k.name.begin() + static_cast<std::ptrdiff_t>(n));
        }
    }
    std::vector<Item> items_;
};

}  // namespace platform
