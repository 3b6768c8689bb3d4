/*
 * Builds a resource-group image in memory, and can then damage single fields of it or save it.
 * groupImage sizes the whole buffer first, then fills header, index and data in one pass, with
 * put32 writing every field in the chosen byte order. The patch functions work on the finished
 * bytes and must be given the byte order the image was written in.
 */
#include "fixgen/group_writer.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace fixgen {

namespace {

void put32(Bytes& b, size_t at, uint32_t v, bool big) {
    // Grows the image when a field lies past its end, so a patch there extends the buffer with
    // zeros.
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) {
        const int shift = big ? 24 - 8 * i : 8 * i;
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> shift);
    }
}

uint32_t get32(const Bytes& b, size_t at, bool big) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int shift = big ? 24 - 8 * i : 8 * i;
        v |= static_cast<uint32_t>(b[at + static_cast<size_t>(i)]) << shift;
    }
    return v;
}

}  // namespace

// Stops at four characters or a NUL and fills short types with zero bytes on the right: "MPS"
// gives 0x4D505300, while "MPS " gives 0x4D505320. The empty type is handled apart because
// shifting a 32-bit value by 32 is undefined.
uint32_t groupTypeCode(const std::string& type) {
    uint32_t code = 0;
    size_t i = 0;
    for (; i < 4 && i < type.size() && type[i]; ++i) code = (code << 8) | static_cast<uint8_t>(type[i]);
    return i == 0 ? 0 : i < 4 ? code << (8 * (4 - i)) : code;
}

Bytes groupImage(const std::vector<GroupResource>& resources, const GroupOptions& options,
                      GroupLayout* layout) {
    std::vector<size_t> order(resources.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // The stable sort keeps resources with equal type and number in their given order.
    if (options.sortIndex)
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const uint32_t ta = groupTypeCode(resources[a].type), tb = groupTypeCode(resources[b].type);
            return ta != tb ? ta < tb : resources[a].number < resources[b].number;
        });
    const bool big = options.bigEndian;
    const auto count = static_cast<uint32_t>(resources.size());
    size_t dataSize = 0;
    for (const GroupResource& r : resources) dataSize += r.data.size();
    const uint32_t indexOffset = options.indexAtEnd ? static_cast<uint32_t>(16 + dataSize) : 16u;
    // With two resources the data starts at 16 + 32 = 48 when the index comes first, otherwise at
    // 16.
    size_t dataAt = options.indexAtEnd ? 16 : 16 + 16 * static_cast<size_t>(count);

    Bytes b(16 + 16 * static_cast<size_t>(count) + dataSize, 0);
    put32(b, 0, 0x52477270u, big);
    put32(b, 4, options.reserved, big);
    put32(b, 8, count, big);
    put32(b, 12, indexOffset, big);
    GroupLayout l;
    l.indexOffset = indexOffset;
    // Data is laid down in index order, not input order, so dataAt and the recorded offsets
    // advance together with the entries.
    for (uint32_t i = 0; i < count; ++i) {
        const GroupResource& r = resources[order[i]];
        const size_t at = indexOffset + 16 * static_cast<size_t>(i);
        put32(b, at, groupTypeCode(r.type), big);
        put32(b, at + 4, r.number, big);
        put32(b, at + 8, static_cast<uint32_t>(r.data.size()), big);
        put32(b, at + 12, static_cast<uint32_t>(dataAt), big);
        std::copy(r.data.begin(), r.data.end(), b.begin() + static_cast<std::ptrdiff_t>(dataAt));
        l.dataOffsets.push_back(static_cast<uint32_t>(dataAt));
        dataAt += r.data.size();
    }
    if (layout) *layout = l;
    return b;
}

void patchGroupHeader(Bytes& image, int word, uint32_t value, bool bigEndian) {
    put32(image, 4 * static_cast<size_t>(word), value, bigEndian);
}

void patchGroupEntry(Bytes& image, uint32_t entry, int field, uint32_t value, bool bigEndian) {
    // The index is found through the image's own header, so patching header word 3 beforehand
    // redirects this write.
    const uint32_t indexOffset = get32(image, 12, bigEndian);
    put32(image, indexOffset + 16 * static_cast<size_t>(entry) + 4 * static_cast<size_t>(field), value, bigEndian);
}

bool saveGroupFile(const std::string& hostPath, const Bytes& image) {
    std::FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

}  // namespace fixgen
