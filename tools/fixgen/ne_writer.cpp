/*
 * Assembles a resource-only NE library in memory and can write it to disk. The add calls group
 * resources by type, and neLibrary then works in stages: name table data, resource table size and
 * names, resource data with its table entries, and lastly the headers and the finished table
 * copied to the front. That order matters because data offsets depend on the table's final size,
 * while the table's entries depend on the data offsets.
 */
#include "fixgen/ne_writer.h"

#include <algorithm>
#include <fstream>

namespace fixgen {
namespace {

void put16(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// Finds the type by number and name together, or appends it. The reference is good only until the
// vector next grows, so callers use it at once.
NeType& typeFor(std::vector<NeType>& types, uint16_t number, const std::string& name) {
    for (NeType& t : types)
        if (t.number == number && t.name == name) return t;
    types.push_back(NeType{number, name, {}});
    return types.back();
}

constexpr size_t kNeAt = 0x80;
constexpr uint16_t kNameTableType = 0x800F;
constexpr uint16_t kFirstNamedType = 200;

}  // namespace

NeLibrary& NeLibrary::add(uint16_t type, uint16_t id, const Bytes& data) {
    typeFor(types, type, std::string()).resources.push_back(NeResource{id, std::string(), data});
    return *this;
}

// Named types are stored under number 0, which keeps them apart from numeric types, whose name is
// empty.
NeLibrary& NeLibrary::add(const std::string& type, uint16_t id, const Bytes& data) {
    typeFor(types, 0, type).resources.push_back(NeResource{id, std::string(), data});
    return *this;
}

Bytes neLibrary(const NeLibrary& lib, NeLayout* layoutOut) {
    NeLayout layout;
    const size_t unit = size_t{1} << lib.shift;
    // Rounds up to a multiple of the unit: with shift 4, 17 becomes 32.
    auto align = [unit](size_t n) { return (n + unit - 1) / unit * unit; };

    // Type ids in name-table mode, and the name table's data.
    Bytes names;
    for (size_t i = 0; i < lib.types.size(); ++i) {
        const NeType& t = lib.types[i];
        uint16_t id = 0;
        if (lib.nameTable && !t.name.empty()) {
            // The number follows the position in `types`, numeric types counted too: a named type
            // at position 1 gets 0x8000 | 201 = 0x80C9.
            id = static_cast<uint16_t>(0x8000 | (kFirstNamedType + i));
            // Six bytes of fields, the name and its NUL, rounded up to an even size: a 4-letter
            // name needs 11 bytes and takes 12.
            const size_t size = (6 + t.name.size() + 1 + 1) & ~size_t{1};
            const size_t at = names.size();
            names.resize(at + size, 0);
            put16(names, at, static_cast<uint32_t>(size));
            put16(names, at + 2, id);
            put16(names, at + 4, 0);
            std::copy(t.name.begin(), t.name.end(), names.begin() + static_cast<std::ptrdiff_t>(at + 6));
        }
        layout.typeIds.push_back(id);
    }
    // A zero size word ends the list.
    if (lib.nameTable) names.resize(names.size() + 2, 0);

    // Resource table: shift, type entries, terminator, then the names.
    size_t entriesSize = 2;
    // Room for the name table's own type entry (8 bytes) and its single resource entry (12).
    if (lib.nameTable) entriesSize += 8 + 12;
    for (const NeType& t : lib.types) entriesSize += 8 + 12 * t.resources.size();
    entriesSize += 2;
    Bytes table(entriesSize, 0);
    // Appends a length-prefixed name and returns its offset from the start of the table. The high
    // bit must stay clear there, since a set bit marks a numeric type or id.
    auto addName = [&table](const std::string& s) {
        const size_t at = table.size();
        table.push_back(static_cast<uint8_t>(s.size()));
        table.insert(table.end(), s.begin(), s.end());
        return static_cast<uint16_t>(at);
    };
    put16(table, 0, lib.shift);

    const size_t resTableAt = kNeAt + 0x40;
    // The names must be placed before data offsets are known, so lay the
    // table out in two passes: names first, then entries with offsets.
    std::vector<uint16_t> typeField(lib.types.size());
    std::vector<std::vector<uint16_t>> idField(lib.types.size());
    for (size_t i = 0; i < lib.types.size(); ++i) {
        const NeType& t = lib.types[i];
        if (t.name.empty())
            typeField[i] = static_cast<uint16_t>(0x8000 | t.number);
        else
            typeField[i] = lib.nameTable ? layout.typeIds[i] : addName(t.name);
        for (const NeResource& r : t.resources)
            idField[i].push_back(r.name.empty() || lib.nameTable ? static_cast<uint16_t>(0x8000 | r.id)
                                                                 : addName(r.name));
    }
    // The table has its final size from here on, as all names have been added; the entries below
    // only overwrite space already reserved.
    const size_t residentAt = resTableAt + table.size();
    size_t dataAt = align(residentAt + 2);

    // The front of the file stays zero for now and is filled in at the end.
    Bytes file(dataAt, 0);
    size_t pos = 2;
    if (lib.nameTable) {
        layout.nameTableData = dataAt;
        layout.nameTableSize = names.size();
        put16(table, pos, kNameTableType);
        put16(table, pos + 2, 1);
        // Offsets and lengths are stored in units of 2^shift bytes, so the data must start on a
        // unit boundary.
        put16(table, pos + 8, static_cast<uint32_t>(dataAt >> lib.shift));
        put16(table, pos + 10, static_cast<uint32_t>(align(names.size()) >> lib.shift));
        put16(table, pos + 14, 0x8001);
        file.insert(file.end(), names.begin(), names.end());
        file.resize(align(file.size()), 0);
        pos += 20;
    }
    layout.firstData = file.size();
    for (size_t i = 0; i < lib.types.size(); ++i) {
        const NeType& t = lib.types[i];
        put16(table, pos, typeField[i]);
        put16(table, pos + 2, static_cast<uint32_t>(t.resources.size()));
        pos += 8;
        for (size_t k = 0; k < t.resources.size(); ++k) {
            const NeResource& r = t.resources[k];
            const size_t at = file.size();
            put16(table, pos, static_cast<uint32_t>(at >> lib.shift));
            // The length is rounded up too: 20 bytes with shift 4 are stored as 2 units, so a
            // reader sees 32 bytes, the last 12 of them zero.
            put16(table, pos + 2, static_cast<uint32_t>(align(r.data.size()) >> lib.shift));
            put16(table, pos + 4, 0x0030);
            put16(table, pos + 6, idField[i][k]);
            file.insert(file.end(), r.data.begin(), r.data.end());
            // Padding after each resource keeps the next start aligned, so shifting its offset
            // loses no bits.
            file.resize(align(file.size()), 0);
            pos += 12;
        }
    }
    put16(table, pos, 0);  // end of the types

    // DOS header with a tiny stub area, then the NE header.
    file[0] = 'M';
    file[1] = 'Z';
    put16(file, 0x18, 0x40);
    put32(file, 0x3C, static_cast<uint32_t>(kNeAt));
    file[kNeAt] = 'N';
    file[kNeAt + 1] = 'E';
    // This offset and the next count from the NE header, not from the file start: 0x80 + 0x40 puts
    // the table at 0xC0.
    put16(file, kNeAt + 0x24, 0x40);
    put16(file, kNeAt + 0x26, static_cast<uint32_t>(0x40 + table.size()));
    std::copy(table.begin(), table.end(), file.begin() + static_cast<std::ptrdiff_t>(resTableAt));
    file[residentAt] = 0;

    layout.neHeader = kNeAt;
    layout.resTable = resTableAt;
    layout.resTableSize = table.size();
    layout.fileSize = file.size();
    if (layoutOut) *layoutOut = layout;
    return file;
}

bool writeNeLibraryFile(const std::string& hostPath, const NeLibrary& library, NeLayout* layout) {
    const Bytes bytes = neLibrary(library, layout);
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, in which the write does nothing, so this
    // one test covers both.
    return static_cast<bool>(out);
}

}  // namespace fixgen
