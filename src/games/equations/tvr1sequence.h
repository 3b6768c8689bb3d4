// The equation scene's uncut step: a wrapper that a click may not
// interrupt. Unlike the radio help's wrapper, a halt (the scene replacing
// or dropping its running action) halts the inner action, so a throw, a
// transition or an exit never runs on after the scene let go of it.
#pragma once

#include "actions/action.h"

// Runs the inner action and completes with it; answers 0 to canInterrupt.
// Owns the inner action.
class UncutAction : public Action {
public:
    explicit UncutAction(Action* inner) : inner(inner) {}
    ~UncutAction() override;
    int32_t canInterrupt() override { return 0; }
    void halt() override;
    void start() override;
    void innerDone() { complete(); }

    Action* inner;  // owned
};
