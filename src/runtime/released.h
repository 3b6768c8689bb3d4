// Released actions: actions that may still be on the call stack wait on one
// list and are deleted at the next idle turn, newest first.
#pragma once

#include "framework/core/qxlist.h"

class Action;

// One listed action (the list holds entries so that it needs no complete
// Action type).
struct ReleasedEntry {
    Action* action = nullptr;
};
// Newest first; the list does not delete the actions itself.
extern QXList<ReleasedEntry> gReleasedActions;

// How the list detaches an action from its script adapter and deletes it.
// The action module fills both; while unset, detaching does nothing and
// deleting is skipped (the action is only unlisted).
struct ReleasedActionOps {
    void (*detachAdapter)(Action* action) = nullptr;
    void (*destroy)(Action* action) = nullptr;
};
extern ReleasedActionOps releasedActionOps;

// Detaches the action from its adapter and puts it at the head of the list.
// A second release of a listed action is ignored.
void releaseAction(Action* action);

// Deletes every listed action, head first (the idle turn's first step).
void flushReleasedActions();
// Empties the list without deleting (program end).
void forgetReleasedActions();
