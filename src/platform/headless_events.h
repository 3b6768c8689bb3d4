// Events files of headless runs (--events FILE): one event a line,
// "MS KIND ARGS", '#' comments and blank lines skipped. The parser checks
// every line whole; what it returns injects each event at its time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::headless {

// Decimal only ("010" is ten; signs other than a leading '-', spaces and
// "0x" are refused); false outside lo..hi.
bool parseDecimal(const std::string& text, long long lo, long long hi, long long& out);

// Times of events: milliseconds from the start of the run, below 2^31.
inline constexpr long long kMaxEventMs = 0x7FFFFFFFll;

struct ScriptedEvent {
    uint32_t at = 0;
    std::function<void(uint32_t)> inject;  // injects the event at the time given
};

// The events of the text, sorted by time (lines of one time in file order);
// false with "LINE: why" in `error` at the first malformed line.
bool parseEvents(const std::string& text, std::vector<ScriptedEvent>& out, std::string& error);

}  // namespace platform::headless
