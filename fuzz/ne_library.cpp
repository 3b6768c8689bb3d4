// NE library parsing: the input is written as a library file and read through
// every lookup, listing and stream mode, with and without the kept library and
// from a cached copy in memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/qxcache.h"
#include "framework/core/qxdll16.h"
#include "platform/files.h"

namespace {

const std::string& libraryHost() {
    static const std::string host = "/tmp/qx_fuzz_ne_" + std::to_string(getpid()) + ".dll";
    return host;
}

void put16(std::vector<uint8_t>& b, size_t at, unsigned v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A small valid library (shift 4; types "NFNT" by name and 14 by number, or
// with a name table) that inputs can patch, so the fuzzer starts deep inside
// the format instead of at the signatures.
std::vector<uint8_t> templateLibrary(bool nameTable) {
    std::vector<uint8_t> b(0x200, 0);
    b[0] = 'M';
    b[1] = 'Z';
    put16(b, 0x18, 0x40);
    b[0x3C] = 0x80;
    b[0x80] = 'N';
    b[0x81] = 'E';
    const size_t rt = 0xC0;
    size_t at = rt + 2;
    put16(b, rt, 4);
    if (nameTable) {
        put16(b, at, 0x800F);
        put16(b, at + 2, 1);
        put16(b, at + 8, 0x1C0 >> 4);
        put16(b, at + 10, 1);
        put16(b, at + 14, 0x8001);
        at += 20;
        // Name table at 0x1C0: {12, 0x80C8, 0, "NFNT"}, then the end.
        put16(b, 0x1C0, 12);
        put16(b, 0x1C2, 0x80C8);
        std::memcpy(&b[0x1C6], "NFNT", 4);
    }
    put16(b, at, nameTable ? 0x80C8 : 0x60);  // the name sits at table offset 0x60
    put16(b, at + 2, 2);
    put16(b, at + 8, 0x180 >> 4);
    put16(b, at + 10, 2);
    put16(b, at + 14, 0x8000 | 300);
    put16(b, at + 20, 0x1A0 >> 4);
    put16(b, at + 22, 1);
    put16(b, at + 26, 0x8000 | 301);
    at += 32;
    put16(b, at, 0x800E);
    put16(b, at + 2, 1);
    put16(b, at + 8, 0x1B0 >> 4);
    put16(b, at + 10, 1);
    put16(b, at + 14, 0x8002);
    b[rt + 0x60] = 4;
    std::memcpy(&b[rt + 0x61], "NFNT", 4);
    put16(b, 0x80 + 0x24, 0x40);
    put16(b, 0x80 + 0x26, 0x40 + 0x66);
    for (size_t i = 0x180; i < 0x1C0; ++i) b[i] = static_cast<uint8_t>(i);
    return b;
}

void readAll(QXIStream& s) {
    for (int i = 0; i < 64 && s.fill() > 0; ++i) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const std::string name = platform::windowsPath(libraryHost());
    // Inputs starting with 0xA5 or 0xA6 patch the template: pairs of
    // {offset, byte} after a length byte; others are the file itself.
    std::vector<uint8_t> file(data, data + size);
    if (size >= 2 && (data[0] == 0xA5 || data[0] == 0xA6)) {
        file = templateLibrary(data[0] == 0xA6);
        file.resize(std::min<size_t>(file.size(), size_t{data[1]} * 4 + 0x40));
        for (size_t i = 2; i + 2 <= size; i += 3) {
            const size_t at = (size_t{data[i]} << 8 | data[i + 1]) % 0x200;
            if (at < file.size() && i + 2 < size) file[at] = data[i + 2];
        }
    }
    {
        const platform::FileHandle f = platform::openWrite(name);
        if (f == platform::kInvalidFile) return 0;
        platform::writeFile(f, file.data(), file.size());
        platform::closeFile(f);
    }
    const bool keep = size > 0 && (data[size - 1] & 1);
    const bool cached = size > 0 && (data[size - 1] & 2);
    if (cached) QXCachedFile::cacheInMemory(name.c_str());
    QXIStreamDLL16::keepLibraryOpen = keep;

    const char* types[] = {"NFNT", "ICON", "FOND", "N"};
    const uint16_t numbers[] = {1, 2, 10, 128, 300, 32767};
    for (const char* type : types)
        for (uint16_t n : numbers) {
            (void)QXIStreamDLL16::locate(n, type, name.c_str());
            QXIStreamDLL16 block(n, type, name.c_str(), 64);
            readAll(block);
            QXIStreamDLL16 whole(n, type, name.c_str(), QXIStream::kWhole);
            readAll(whole);
        }
    const uint16_t* ids;
    int32_t count;
    for (const char* type : types) QXIStreamDLL16::enumerateNames(name.c_str(), type, &ids, &count);
    const char* const* names;
    QXIStreamDLL16::enumerateTypes(name.c_str(), &names, &count);

    QXIStreamDLL16::dropLibrary();
    if (cached) QXCachedFile::release(name.c_str());
    std::remove(libraryHost().c_str());
    return 0;
}
