#include "fixgen/ttf_writer.h"

#include <algorithm>
#include <map>

namespace fixgen {

namespace {

uint32_t be32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint16_t be16(const Bytes& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}
void set32(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
}

uint32_t checksum(const Bytes& b, size_t from, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < length ? b[from + i + k] : 0);
        sum += word;
    }
    return sum;
}

Bytes nameTable(const std::string& family) {
    const std::string postscript = [&] {
        std::string p;
        for (char c : family)
            if (c > ' ' && c < 127 && c != '(' && c != ')' && c != '/' && c != '%') p += c;
        return p + "-Regular";
    }();
    const std::pair<uint16_t, std::string> names[] = {
        {1, family}, {2, "Regular"}, {3, family + " Regular"}, {4, family + " Regular"}, {6, postscript}};
    Bytes strings, table;
    put16(table, 0);
    put16(table, uint16_t(std::size(names)));
    put16(table, uint16_t(6 + 12 * std::size(names)));
    for (const auto& [id, text] : names) {
        put16(table, 3);       // Windows
        put16(table, 1);       // Unicode BMP
        put16(table, 0x409);   // English (United States)
        put16(table, id);
        put16(table, uint16_t(text.size() * 2));
        put16(table, uint16_t(strings.size()));
        for (char c : text) put16(strings, uint8_t(c));
    }
    table.insert(table.end(), strings.begin(), strings.end());
    return table;
}

}  // namespace

Bytes renamedFont(const Bytes& font, const std::string& family) {
    if (font.size() < 12) return {};
    const uint32_t version = be32(font, 0);
    if (version != 0x00010000 && version != 0x74727565 && version != 0x4F54544F) return {};
    const uint16_t count = be16(font, 4);
    if (count == 0 || 12 + size_t(count) * 16 > font.size()) return {};
    std::map<uint32_t, Bytes> tables;  // by tag, so the directory stays sorted
    for (uint16_t i = 0; i < count; ++i) {
        const size_t entry = 12 + size_t(i) * 16;
        const uint64_t offset = be32(font, entry + 8), length = be32(font, entry + 12);
        if (offset + length > font.size()) return {};
        tables[be32(font, entry)] = Bytes(font.begin() + std::ptrdiff_t(offset),
                                          font.begin() + std::ptrdiff_t(offset + length));
    }
    constexpr uint32_t kName = 0x6E616D65, kHead = 0x68656164;
    tables[kName] = nameTable(family);
    const auto head = tables.find(kHead);
    if (head == tables.end() || head->second.size() < 12) return {};
    set32(head->second, 8, 0);

    const uint16_t n = uint16_t(tables.size());
    uint16_t power = 1, log2 = 0;
    while (power * 2 <= n) {
        power = uint16_t(power * 2);
        ++log2;
    }
    Bytes out;
    put32(out, version);
    put16(out, n);
    put16(out, uint16_t(power * 16));
    put16(out, log2);
    put16(out, uint16_t(n * 16 - power * 16));
    size_t offset = 12 + size_t(n) * 16;
    for (const auto& [tag, data] : tables) {
        put32(out, tag);
        put32(out, checksum(data, 0, data.size()));
        put32(out, uint32_t(offset));
        put32(out, uint32_t(data.size()));
        offset += (data.size() + 3) & ~size_t(3);
    }
    size_t headAt = 0;
    for (const auto& [tag, data] : tables) {
        if (tag == kHead) headAt = out.size();
        out.insert(out.end(), data.begin(), data.end());
        out.resize((out.size() + 3) & ~size_t(3), 0);
    }
    set32(out, headAt + 8, 0xB1B0AFBAu - checksum(out, 0, out.size()));
    return out;
}

}  // namespace fixgen
