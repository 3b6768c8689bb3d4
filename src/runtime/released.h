// Deferred deletion: objects that may still be on the call stack (an action
// whose completion ended its runner, a button whose click closed its panel,
// a scene ended from its own handler) are released now and deleted at the
// next idle turn, by the one flush the application's idle handler runs.
//
// Actions go on gReleasedActions (detached from their script adapters
// first); any other object goes on gReleasedObjects with its deleter. The
// flush deletes the actions, newest first, then the other objects, newest
// first, and goes on until both lists are empty (what a deletion releases
// goes in the same flush). Main thread only.
#pragma once

#include "framework/core/qxlist.h"

class Action;

// Newest first; the list does not delete the actions itself.
extern QXList<Action> gReleasedActions;

// Detaches the action from its adapter and puts it at the head of the list.
// A second release of a listed action is ignored.
void releaseAction(Action* action);

// An object of any other kind and how to delete it.
struct ReleasedObject {
    void* object = nullptr;
    void (*destroy)(void* object) = nullptr;
};
// Newest first.
extern QXList<ReleasedObject> gReleasedObjects;

// Puts the object at the head of gReleasedObjects; `destroy` deletes it at
// the flush. A second release of a listed object is ignored; null is.
void releaseObject(void* object, void (*destroy)(void* object));
// The same, deleting the object through its own type:
//   releaseForDeletion(panel);   // `delete panel` at the next idle turn
template <class T>
void releaseForDeletion(T* object) {
    releaseObject(object, [](void* p) { delete static_cast<T*>(p); });
}
// Whether an object (or action) is waiting for the flush.
bool isReleased(const void* object);
// Takes a released object off its list without deleting it (its owner
// deletes it after all); false when it was not listed.
bool withdrawRelease(const void* object);

// Deletes everything released, actions first (the idle turn's first step).
void flushReleasedActions();
// Empties both lists without deleting (program end).
void forgetReleasedActions();
