// The millisecond clock: the monotonic system clock, or the headless
// backend's virtual clock.
#include <time.h>

#include "platform/wm_internal.h"

namespace platform {

uint32_t systemMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);  // wraps at 2^32
}

uint32_t milliseconds() { return backend().now(); }

}  // namespace platform
