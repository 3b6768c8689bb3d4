// Writer of 16-bit NE library files holding only resources: DOS header, NE
// header, resource table with numeric and named types and ids, an optional
// name table, and the resource data aligned to 2^shift bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixgen {

using Bytes = std::vector<uint8_t>;

struct NeResource {
    uint16_t id = 1;   // numeric id (1..32767), unless `name` is set
    std::string name;  // a named id (stored by name offset; not with a name table)
    Bytes data;
};

struct NeType {
    uint16_t number = 0;  // numeric type (1..32767), unless `name` is set
    std::string name;     // a named type
    std::vector<NeResource> resources;
};

struct NeLibrary {
    uint16_t shift = 4;
    // Named types are given numbers and listed in a name table (the first
    // type, 0x800F) instead of carrying their name in the resource table.
    bool nameTable = false;
    std::vector<NeType> types;

    // Adds a resource to the numeric or named type, creating the type.
    NeLibrary& add(uint16_t type, uint16_t id, const Bytes& data);
    NeLibrary& add(const std::string& type, uint16_t id, const Bytes& data);
};

// Where the writer put each part, for tests that cut or corrupt the file.
struct NeLayout {
    size_t neHeader = 0;       // file offset of the NE header
    size_t resTable = 0;       // file offset of the resource table
    size_t resTableSize = 0;
    size_t nameTableData = 0;  // file offset of the name table's data (0 when none)
    size_t nameTableSize = 0;
    size_t firstData = 0;      // file offset of the first resource's data
    size_t fileSize = 0;
    // Number each named type got in name-table mode (with the high bit set),
    // in the order of `types`; 0 for numeric types.
    std::vector<uint16_t> typeIds;
};

Bytes neLibrary(const NeLibrary& library, NeLayout* layout = nullptr);
// Writes the image to a host path; false on failure.
bool writeNeLibraryFile(const std::string& hostPath, const NeLibrary& library, NeLayout* layout = nullptr);

}  // namespace fixgen
