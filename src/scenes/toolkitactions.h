// Actions that open and close a coded scene's toolkit inside a sequence.
// OpenToolkitAction completes once the toolkit has opened (at once when it
// is open already); halted, it lets the opening go on and never completes.
// CloseToolkitAction completes once the toolkit has gone (at once when
// there is none); halted, its link is dropped.
#pragma once

#include "actions/action.h"

class SScene;

class OpenToolkitAction : public Action {
public:
    explicit OpenToolkitAction(SScene* scene) : scene(scene) {}
    void start() override;
    void halt() override;

    SScene* scene = nullptr;  // not owned
};

class CloseToolkitAction : public Action {
public:
    explicit CloseToolkitAction(SScene* scene) : scene(scene) {}
    void start() override;
    void halt() override;

    SScene* scene = nullptr;  // not owned
};
