// A window procedure for tests that records every message it gets and can
// hand chosen messages to a hook before default processing.
#pragma once

#include <functional>
#include <vector>

#include "platform/win.h"

namespace wmtest {

struct Recorded {
    platform::Window window;
    uint32_t message;
    platform::WParam wParam;
    platform::LParam lParam;
};

// Returns true when it handled the message, its result in *result.
using Hook = std::function<bool(platform::Window, uint32_t, platform::WParam, platform::LParam, platform::LResult*)>;

inline std::vector<Recorded>& recorded() {
    static std::vector<Recorded> r;
    return r;
}

inline Hook& hook() {
    static Hook h;
    return h;
}

inline platform::LResult recordingProc(platform::Window w, uint32_t m, platform::WParam wp, platform::LParam lp) {
    recorded().push_back({w, m, wp, lp});
    platform::LResult r = 0;
    if (hook() && hook()(w, m, wp, lp, &r)) return r;
    return platform::defWindowProc(w, m, wp, lp);
}

// The recorded messages of one number, in order.
inline std::vector<Recorded> recordedOf(uint32_t message) {
    std::vector<Recorded> out;
    for (const Recorded& c : recorded())
        if (c.message == message) out.push_back(c);
    return out;
}

}  // namespace wmtest
