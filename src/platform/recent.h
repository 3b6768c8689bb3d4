// The newest entries of a record that a long run would otherwise grow
// without end (the headless device log, message boxes, dialogs): once it
// holds `limit` entries the older half goes. The run log has every entry
// already (its hooks see each as it comes); tests read what is kept.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace platform {

inline constexpr size_t kRecentLimit = 4096;

template <class T>
void keepRecent(std::vector<T>& record, T entry, size_t limit = kRecentLimit) {
    if (record.size() >= limit) record.erase(record.begin(), record.begin() + std::ptrdiff_t(record.size() - limit / 2));
    record.push_back(std::move(entry));
}

}  // namespace platform
