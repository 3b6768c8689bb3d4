/*
 * Handles the shared lifetime of an action, the script object that adapts it, and the runners that
 * hold it. Action and adapter point at each other, and whichever goes first clears the other's
 * pointer. An action still held when its adapter goes is marked orphaned, and the last letGo
 * releases it. Completion travels from finish through the done link to the adapter, which triggers
 * "finished" for scripts.
 */
#include "actions/action.h"

#include "engine/rvar.h"
#include "runtime/alerts.h"
#include "runtime/released.h"

int32_t gAsyncLoading = 0;

Action::~Action() {
    delete doneLink;
    doneLink = nullptr;
    if (adapter) adapter->action = nullptr;
    adapter = nullptr;
}

void Action::setDoneLink(const QXLink* link) { QXLink::store(doneLink, link); }

void Action::setAdapter(SOBActionAdapter* a) { adapter = a; }

int32_t Action::canInterrupt() { return 1; }

int32_t Action::isDone() { return done; }

void Action::halt() {}

// The flag is set before the link fires, so a handler that asks isDone already gets 1.
void Action::finish() {
    done = 1;
    QXLink::fire(doneLink);
}

void Action::detachAdapter() {
    if (!adapter) return;
    adapter->action = nullptr;
    adapter = nullptr;
}

void Action::letGo() {
    if (holds > 0) --holds;
    if (holds == 0 && orphaned) {
        orphaned = 0;
        releaseAction(this);
    }
}

// With two holds, this leaves one and marks the action orphaned; the other holder's letGo then
// releases it.
void Action::letGoAndRelease() {
    if (holds > 0) --holds;
    if (holds > 0) orphaned = 1;
    else releaseAction(this);
}

// ---------------------------------------------------------------------------

SOBActionAdapter::~SOBActionAdapter() {
    // Both pointers are cut first, so that deleting the action does not write back into this
    // adapter.
    Action* a = action;
    if (!a) return;
    action = nullptr;
    a->adapter = nullptr;
    if (!a->isHeld()) {
        delete a;
        return;
    }
    // A runner still holds it: it runs on without its "finished".
    if (a->doneLink && a->doneLink->target() == this) a->setDoneLink(nullptr);
    a->orphaned = 1;
}

// An action must be adopted before this runs to get its done link here.
void SOBActionAdapter::declareMembers() {
    const QXLinkToObj<SOBActionAdapter> start(this, &SOBActionAdapter::scriptStart);
    const QXLinkToObj<SOBActionAdapter> halt(this, &SOBActionAdapter::scriptHalt);
    addMethodProperty("start", &start);
    addMethodProperty("halt", &halt);
    addEventProperty("finished");
    if (action) {
        const QXLinkToObj<SOBActionAdapter> finished(this, &SOBActionAdapter::raiseFinished);
        action->setDoneLink(&finished);
    }
}

void SOBActionAdapter::adopt(Action* a) {
    action = a;
    if (a) a->setAdapter(this);
}

void SOBActionAdapter::scriptStart() {
    if (action) action->start();
}

void SOBActionAdapter::scriptHalt() {
    if (action) action->halt();
}

void SOBActionAdapter::raiseFinished() { trigger("finished"); }

// An unknown name and an object of another kind report the same error; an adapter without an
// action gives null silently.
Action* SOBActionAdapter::findAction(const char* name) {
    auto* adapter = dynamic_cast<SOBActionAdapter*>(theHeap.objectNamed(name ? name : ""));
    if (!adapter) {
        reportScriptError("Action name not found:  %s", name ? name : "");
        return nullptr;
    }
    return adapter->action;
}
