// Resource pack parsing: the input as pack bytes, looked up and listed, and
// every entry read as an icon.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/respack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so that any read past the data shows.
    std::vector<uint8_t> bytes(data, data + size);
    platform::ResPack pack;
    if (!pack.parse(bytes.empty() ? nullptr : bytes.data(), bytes.size(), false)) return 0;
    for (const platform::ResId& type : pack.types())
        for (const platform::ResId& id : pack.names(type)) {
            const platform::ResEntry* e = pack.find(type, id);
            if (!e) __builtin_trap();
            platform::IconImage image;
            (void)platform::decodeIcon(e->data, e->size, &image);
        }
    (void)pack.find(platform::ResId::text("WAVE"), platform::ResId::num(1));
    return 0;
}
