// Two actions of the equation scene's sequences: a wrapper that a click may
// not cut short, and a step that opens or closes the scene's toolkit.
#pragma once

#include "actions/action.h"

class SScene;

// Runs the inner action and completes with it; answers 0 to canInterrupt
// and ignores halts. Owns the inner action.
class UncutAction : public Action {
public:
    explicit UncutAction(Action* inner) : inner(inner) {}
    ~UncutAction() override;
    int32_t canInterrupt() override { return 0; }
    void halt() override {}
    void start() override;
    void innerDone() { complete(); }

    Action* inner;  // owned
};

// Opens (or closes) the scene's toolkit and completes when it has; a scene
// whose toolkit cannot open goes on at once.
class ToolkitStepAction : public Action {
public:
    ToolkitStepAction(SScene* scene, bool open) : scene(scene), open(open) {}
    void start() override;
    void halt() override { setDoneLink(nullptr); }
    void stepDone() { complete(); }

    SScene* scene;  // not owned
    bool open;
};
