// Small actions for the action tests: each logs its starts, halts and
// deletion by name, and completes as told (in its start, through finish or
// the link directly, or later when the test says so).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "actions/action.h"

namespace actiontest {

inline std::vector<std::string>& log() {
    static std::vector<std::string> lines;
    return lines;
}
inline std::string joined() {
    std::string out;
    for (const std::string& l : log()) out += (out.empty() ? "" : " ") + l;
    return out;
}

class TestAction : public Action {
public:
    enum Completion { kLater, kFinishInStart, kDirectInStart };

    explicit TestAction(std::string n, Completion c = kLater, int32_t interruptible = 1)
        : name(std::move(n)), completion(c), interruptible(interruptible) {}
    ~TestAction() override {
        log().push_back("delete " + name);
        if (deleted) *deleted = true;
    }

    void start() override {
        ++starts;
        log().push_back("start " + name);
        if (completion == kFinishInStart) finish();
        else if (completion == kDirectInStart) complete();
    }
    void halt() override {
        ++halts;
        log().push_back("halt " + name);
        if (onHalt) onHalt();
    }
    int32_t canInterrupt() override { return interruptible; }

    // The test completes it.
    void finishNow() { finish(); }
    void completeNow() { complete(); }

    std::string name;
    Completion completion;
    int32_t interruptible;
    int starts = 0;
    int halts = 0;
    bool* deleted = nullptr;
    std::function<void()> onHalt;
};

// Counts the calls of a completion link.
struct Counter {
    int calls = 0;
    void hit() { ++calls; }
    QXLinkToObj<Counter> link() { return QXLinkToObj<Counter>(this, &Counter::hit); }
};

}  // namespace actiontest
