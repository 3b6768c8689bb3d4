// Menu resource data: any bytes either build a menu bar or are refused.
#include <cstddef>
#include <cstdint>

#include "framework/core/qxmenu.h"
#include "platform/win.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (platform::Menu bar = loadMenuResource(data, size)) platform::destroyMenu(bar);
    return 0;
}
