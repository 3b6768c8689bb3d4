// The events-file parser of headless runs (headless_events.h).
#include "platform/headless_events.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/headless.h"

namespace platform::headless {

// Leans on from_chars, which takes no leading blanks, no '+' and no base prefix. The p != end test
// refuses trailing text such as "12a", and a number too large for long long comes back as an
// error. out is written only on success.
bool parseDecimal(const std::string& text, long long lo, long long hi, long long& out) {
    long long v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v, 10);
    if (text.empty() || ec != std::errc() || p != end || v < lo || v > hi) return false;
    out = v;
    return true;
}

namespace {

// One line of an events file; false with a message when it is malformed.
bool scheduleEvent(const std::string& line, std::string& error, std::vector<ScriptedEvent>& out) {
    // Nothing is injected here: each kind becomes a closure that is appended to out and injects
    // when it is called.
    std::istringstream in(line);
    long long at = 0;
    std::string atText, kind;
    if (!(in >> atText >> kind)) {
        error = "expected \"MS KIND ...\"";
        return false;
    }
    if (!parseDecimal(atText, 0, kMaxEventMs, at)) {
        error = "the time must be a decimal number of ms, 0 to 2147483647";
        return false;
    }
    // To the inject functions 0 means now, so a line at 0 is moved to 1. It then ties with lines
    // written for 1 and keeps its place in the file among them.
    const uint32_t t = static_cast<uint32_t>(at) == 0 ? 1 : static_cast<uint32_t>(at);
    auto add = [&](std::function<void(uint32_t)> f) { out.push_back(ScriptedEvent{t, std::move(f)}); };
    long long x = 0, y = 0;
    auto point = [&]() {
        std::string xs, ys;
        return static_cast<bool>(in >> xs >> ys) && parseDecimal(xs, -32768, 32767, x) &&
               parseDecimal(ys, -32768, 32767, y);
    };
    if (kind == "move" || kind == "click" || kind == "down" || kind == "up" || kind == "dblclick" ||
        kind == "rclick") {
        if (!point()) {
            error = "expected X Y";
            return false;
        }
        // Plain copies that the closures take by value, since x and y are gone when they run.
        const int32_t px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
        if (kind == "move") add([=](uint32_t when) { injectMouseMove(px, py, when); });
        else if (kind == "click") add([=](uint32_t when) { injectClick(Button::Left, px, py, when); });
        else if (kind == "rclick") add([=](uint32_t when) { injectClick(Button::Right, px, py, when); });
        else if (kind == "down") add([=](uint32_t when) { injectMouseButton(Button::Left, true, px, py, 1, when); });
        else if (kind == "up") add([=](uint32_t when) { injectMouseButton(Button::Left, false, px, py, 1, when); });
        else
            add([=](uint32_t when) {
                // The count of 2 on the second press lets routeMouse make it a double click,
                // provided the first press went to the same window. All four events share one time
                // and stay in this order.
                injectClick(Button::Left, px, py, when);
                injectMouseButton(Button::Left, true, px, py, 2, when);
                injectMouseButton(Button::Left, false, px, py, 1, when);
            });
    } else if (kind == "key" || kind == "keydown" || kind == "keyup") {
        std::string vk;
        long long v = 0;
        if (!(in >> vk) || !parseDecimal(vk, 1, 255, v)) {
            error = "expected a virtual key number";
            return false;
        }
        if (kind == "key") add([v](uint32_t when) { injectKeyPress(static_cast<int>(v), when); });
        else add([v, down = kind == "keydown"](uint32_t when) { injectKey(static_cast<int>(v), down, when); });
    } else if (kind == "char") {
        std::string c;
        long long v = 0;
        if (!(in >> c)) {
            error = "expected a character";
            return false;
        }
        // A lone character stands for itself and a longer number for its code: "5" types the digit
        // 5, "65" types A. Longer text that is no number from 1 to 255, such as the two UTF-8
        // bytes of an accented letter, goes through injectText.
        if (c.size() > 1 && parseDecimal(c, 1, 255, v)) add([v](uint32_t when) { injectChar(static_cast<uint8_t>(v), when); });
        else add([c](uint32_t when) { injectText(c, when); });
    } else if (kind == "text") {
        std::string rest;
        std::getline(in, rest);
        // Only the one blank after the kind is removed; further leading blanks are part of the
        // text.
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        add([rest](uint32_t when) { injectText(rest, when); });
    } else if (kind == "close") {
        add([](uint32_t when) { injectClose(when); });
    } else if (kind == "focus" || kind == "blur") {
        const bool focused = kind == "focus";
        add([focused](uint32_t when) { injectFocus(focused, when); });
    } else if (kind == "minimize") {
        add([](uint32_t when) { injectMinimize(when); });
    } else if (kind == "restore") {
        add([](uint32_t when) { injectRestore(when); });
    } else {
        error = "unknown event kind \"" + kind + "\"";
        return false;
    }
    return true;
}

}  // namespace

// out is replaced only when all lines parse and is left alone on failure. Comment and blank lines
// count in the line number of the error.
bool parseEvents(const std::string& text, std::vector<ScriptedEvent>& out, std::string& error) {
    std::istringstream in(text);
    std::vector<ScriptedEvent> events;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        // Files with CR LF line ends leave a CR here, which a text event would otherwise send as a
        // character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::string why;
        if (!scheduleEvent(line, why, events)) {
            error = std::to_string(n) + ": " + why;
            return false;
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.at < b.at; });
    out = std::move(events);
    return true;
}

}  // namespace platform::headless
