// Writer of resource-group files: a 16-byte header {"RGrp", reserved, count,
// index offset}, the index sorted by type and number, then the resources'
// bytes, all header and index fields in the chosen byte order. A nested
// group is a group image stored as a resource of type "RGrp".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixgen {

using Bytes = std::vector<uint8_t>;

struct GroupResource {
    std::string type;  // up to four characters ("MPS " keeps its blank)
    uint32_t number = 0;
    Bytes data;
};

struct GroupOptions {
    bool bigEndian = false;
    uint32_t reserved = 0;
    bool sortIndex = true;  // false keeps the given order
    // Where the index goes: right after the header, or after the data.
    bool indexAtEnd = false;
};

// Byte offsets of the parts of a written image.
struct GroupLayout {
    uint32_t indexOffset = 0;
    std::vector<uint32_t> dataOffsets;  // per index entry, in index order
};

// Type code of a text, first character in the most significant byte.
uint32_t groupTypeCode(const std::string& type);

Bytes groupImage(const std::vector<GroupResource>& resources, const GroupOptions& options = {},
                      GroupLayout* layout = nullptr);

// Overwrites one 32-bit field of an image in its byte order: the header word
// `word` (0 tag, 1 reserved, 2 count, 3 index offset), or field `field`
// (0 type, 1 number, 2 size, 3 offset) of index entry `entry`.
void patchGroupHeader(Bytes& image, int word, uint32_t value, bool bigEndian);
void patchGroupEntry(Bytes& image, uint32_t entry, int field, uint32_t value, bool bigEndian);

// Writes bytes to a host file; false on failure.
bool saveGroupFile(const std::string& hostPath, const Bytes& image);

}  // namespace fixgen
