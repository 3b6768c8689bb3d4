// Cursor and icon resource data: any bytes give a cursor or icon, or null,
// never a read outside the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/headless.h"
#include "platform/win.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Copies, so that a read past the end hits the sanitizer's redzone.
    std::vector<uint8_t> bytes(data, data + size);
    if (platform::Cursor c = platform::createCursorFromResource(bytes.data(), bytes.size(), 1)) {
        platform::setCursor(c);
        platform::destroyCursor(c);
    }
    if (platform::Icon i = platform::createIconFromResource(bytes.data(), bytes.size(), 0, 0)) {
        std::vector<uint32_t> px;
        platform::iconPixels(i, px);
        platform::destroyIcon(i);
    }
    return 0;
}
