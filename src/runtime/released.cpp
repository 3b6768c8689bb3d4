#include "runtime/released.h"

QXList<ReleasedEntry> gReleasedActions;
ReleasedActionOps releasedActionOps;

void releaseAction(Action* action) {
    if (!action) return;
    for (QXListElement<ReleasedEntry>* e = gReleasedActions.head; e; e = e->next)
        if (e->item->action == action) return;
    if (releasedActionOps.detachAdapter) releasedActionOps.detachAdapter(action);
    gReleasedActions.addFromHead(new ReleasedEntry{action});
}

void flushReleasedActions() {
    while (gReleasedActions.head) {
        ReleasedEntry* e = gReleasedActions.head->item;
        gReleasedActions.remove(e);
        Action* a = e->action;
        delete e;
        if (releasedActionOps.destroy) releasedActionOps.destroy(a);
    }
}

void forgetReleasedActions() {
    while (gReleasedActions.head) {
        ReleasedEntry* e = gReleasedActions.head->item;
        gReleasedActions.remove(e);
        delete e;
    }
}
