/*
 * Holds objects for later deletion on two lists: actions, and other objects paired with their
 * deleters. Releasing adds at the head, the flush takes from the head until both lists are empty,
 * and withdrawing gives an object back undeleted.
 */
#include "runtime/released.h"

#include "actions/action.h"

QXList<Action> gReleasedActions;
QXList<ReleasedObject> gReleasedObjects;

namespace {

ReleasedObject* findObject(const void* object) {
    for (QXListElement<ReleasedObject>* e = gReleasedObjects.head; e; e = e->next)
        if (e->item->object == object) return e->item;
    return nullptr;
}

}  // namespace

void releaseAction(Action* action) {
    // Tested before detaching, so a second release leaves the adapter and the list as they are.
    if (!action || gReleasedActions.contains(action)) return;
    action->detachAdapter();
    gReleasedActions.addFromHead(action);
}

void releaseObject(void* object, void (*destroy)(void*)) {
    if (!object || findObject(object)) return;
    gReleasedObjects.addFromHead(new ReleasedObject{object, destroy});
}

bool isReleased(const void* object) {
    if (!object) return false;
    return gReleasedActions.contains(static_cast<Action*>(const_cast<void*>(object))) ||
           findObject(object) != nullptr;
}

bool withdrawRelease(const void* object) {
    if (!object) return false;
    if (gReleasedActions.remove(static_cast<Action*>(const_cast<void*>(object)))) return true;
    ReleasedObject* r = findObject(object);
    if (!r) return false;
    // Only the record is freed; the object stays alive for the caller.
    gReleasedObjects.remove(r);
    delete r;
    return true;
}

void flushReleasedActions() {
    while (gReleasedActions.head || gReleasedObjects.head) {
        while (gReleasedActions.head) {
            Action* a = gReleasedActions.head->item;
            // Off the list before the delete, so whatever the destructor releases or looks up
            // meets no dying entry.
            gReleasedActions.remove(a);
            delete a;
        }
        // One object per round: actions its deleter releases are deleted before the next object.
        if (gReleasedObjects.head) {
            ReleasedObject* r = gReleasedObjects.head->item;
            gReleasedObjects.remove(r);
            if (r->destroy) r->destroy(r->object);
            delete r;
        }
    }
}

void forgetReleasedActions() {
    gReleasedActions.clear(false);
    while (gReleasedObjects.head) {
        ReleasedObject* r = gReleasedObjects.head->item;
        gReleasedObjects.remove(r);
        delete r;
    }
}
