// Resource-group parsing: the input as a group in memory (nested groups
// followed a few levels down) and as a group file on disk, every indexed
// resource looked up and read whole; the same bytes through the text
// scanner.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "runtime/resgroup.h"
#include "runtime/textscanner.h"

namespace {

// Handed to setResourceDiagnosticSink so that messages about malformed groups are dropped.
void quiet(const char*) {}

// Adding the first and last byte of each filled block touches both ends of it, so a wrong length
// or pointer shows up. The stream is deleted here, and null counts as 0. The guard stops a stream
// that never reports its end after 65536 fills.
uint64_t drainAll(QXIStream* s) {
    uint64_t sum = 0;
    if (!s) return 0;
    for (int guard = 0; guard < 1 << 16; ++guard) {
        const int32_t n = s->fill();
        if (n <= 0) break;
        sum += s->readPtr[0] + s->readPtr[n - 1];
    }
    delete s;
    return sum;
}

// The type's first letter is in the top byte: for 0x52477270, i = 0 shifts by 24 and gives 'R', i
// = 1 shifts by 16 and gives 'G'.
char typeText(uint32_t code, int i) { return static_cast<char>(code >> (24 - 8 * i)); }

void walkGroup(ResourceGroup& g, int depth) {
    for (const GroupEntry& e : g.index) {
        const char type[5] = {typeText(e.type, 0), typeText(e.type, 1), typeText(e.type, 2), typeText(e.type, 3), 0};
        const auto number = static_cast<int16_t>(e.number);
        QXIStream* s = g.getStream(type, number);
        // Only the first two letters decide, and the stream goes to the nested group instead of
        // drainAll. Groups are opened down to depth 3, where such entries are just drained, so
        // deep nesting ends.
        if (type[0] == 'R' && type[1] == 'G' && depth < 3) {
            ResourceGroup nested(s, "nested");
            walkGroup(nested, depth + 1);
        } else {
            drainAll(s);
        }
    }
    (void)g.hasResource("MPS ", 0);
}

// The process id keeps fuzzers running side by side from overwriting each other's file.
const std::string& scratchFile() {
    static const std::string host = "/tmp/qx_fuzz_group_" + std::to_string(getpid()) + ".grp";
    return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setResourceDiagnosticSink(quiet);
    // An exact copy, so that any read past the data shows.
    std::vector<uint8_t> bytes(data, data + size);

    auto* mem = new QXIStreamMem(static_cast<int32_t>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    ResourceGroup g(mem, "input");
    walkGroup(g, 0);

    // The file must be closed before it is read back, or buffered bytes could be missing from it.
    if (std::FILE* f = std::fopen(scratchFile().c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        const std::string name = platform::windowsPath(scratchFile());
        ResourceGroupFile file(name.c_str());
        for (const GroupEntry& e : file.index) {
            const char type[5] = {typeText(e.type, 0), typeText(e.type, 1), typeText(e.type, 2), typeText(e.type, 3), 0};
            drainAll(file.getResource(type, static_cast<int16_t>(e.number)));
        }
        // Asked for whether or not the index lists it; drainAll accepts a null result.
        drainAll(file.getResource("RGrp", 1));
    }

    TextScanner scan(reinterpret_cast<const char*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    char token[128];
    for (int line = 0; line < 64 && !scan.atEnd(); ++line) {
        scan.nextLine();
        scan.nextToken(token, sizeof token);
        scan.restOfLine(token, sizeof token);
    }
    return 0;
}
