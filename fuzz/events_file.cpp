// Events files of headless runs as outside data: the parser must take any
// bytes, and every event it gives has a time in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<platform::headless::ScriptedEvent> events;
    std::string error;
    if (platform::headless::parseEvents(text, events, error)) {
        uint32_t last = 0;
        for (const auto& e : events) {
            if (e.at < last || e.at > platform::headless::kMaxEventMs || !e.inject) std::abort();
            last = e.at;
        }
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
