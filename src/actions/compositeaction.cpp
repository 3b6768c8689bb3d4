/*
 * Combines other actions into one by listening to their completion links. A composite points each
 * child's link at itself and counts the answers; a trigger action does so with its two parts just
 * before starting them, and waits for two flags. The delay has no parts and passes on the end of
 * its alarm. A parent that is deleted takes back the links that still lead to it.
 */
#include "actions/compositeaction.h"

#include <cstdlib>

#include "objects/ralarm.h"

// ---------------------------------------------------------------------------
// CompositeAction

CompositeAction::CompositeAction(int32_t owns) : ownsActions(owns) {}

// Each child leaves the list before it is let go, so the loop reads a fresh head every time. The
// link is cleared only if it still targets this composite, since another owner may have set its
// own; left in place, it would call a deleted object.
CompositeAction::~CompositeAction() {
    while (children.head) {
        Action* child = children.head->item;
        children.remove(child);
        if (child->doneLink && child->doneLink->target() == this) child->setDoneLink(nullptr);
        if (ownsActions) child->letGoAndRelease();
        else child->letGo();
    }
}

void CompositeAction::add(Action* child) {
    if (!child) return;
    children.prepend(child);
    child->hold();
    const QXLinkToObj<CompositeAction> link(this, &CompositeAction::childDone);
    child->setDoneLink(&link);
}

void CompositeAction::start() {
    doneCount = 0;
    if (!children.head) {
        complete();
        return;
    }
    // A child may complete inside its own start, so doneCount must be reset before this loop. With
    // three children that all finish at once, the count reaches 3 only during the last start, and
    // complete runs from there.
    children.forEach([](Action* child) { child->start(); });
}

// Only the exact match completes: with three children the third call does, and a stray fourth
// compares 4 with 3 and is ignored.
void CompositeAction::childDone() {
    ++doneCount;
    if (doneCount == children.count) complete();
}

void CompositeAction::halt() {
    children.forEach([](Action* child) {
        if (!child->isDone()) child->halt();
    });
}

// One refusal decides, and the children after it are not asked. Asking can have effects: a movie
// action may open a dialog.
int32_t CompositeAction::canInterrupt() {
    for (QXListElement<Action>* e = children.head; e; e = e->next)
        if (!e->item->canInterrupt()) return 0;
    return 1;
}

void SOBCompositeActionAdapter::declareMembers() {
    SOBActionAdapter::declareMembers();
    const QXLinkToObj<SOBCompositeActionAdapter> add(this, &SOBCompositeActionAdapter::scriptAdd);
    addMethodProperty("add", &add);
}

void SOBCompositeActionAdapter::scriptAdd() {
    Action* child = findAction(nextArg());
    if (action && child) static_cast<CompositeAction*>(action)->add(child);
}

// ---------------------------------------------------------------------------
// DelayAction

DelayAction::DelayAction(int32_t seconds) : alarm(new RAlarm(seconds)) {
    const QXLinkToObj<DelayAction> link(this, &DelayAction::alarmDone);
    alarm->setDoneLink(&link);
}

DelayAction::~DelayAction() { delete alarm; }

void DelayAction::start() { alarm->start(); }

void DelayAction::halt() { alarm->running = 0; }

void DelayAction::alarmDone() { complete(); }

// ---------------------------------------------------------------------------
// TriggerAction

TriggerAction::TriggerAction(Action* f, Action* s) : first(f), second(s) {
    if (first) first->hold();
    if (second) second->hold();
}

TriggerAction::~TriggerAction() {
    for (Action* a : {first, second}) {
        if (!a) continue;
        if (a->doneLink && a->doneLink->target() == this) a->setDoneLink(nullptr);
        a->letGoAndRelease();
    }
    delete trigger;
}

void TriggerAction::start() {
    if (!first) return;
    const QXLinkToObj<TriggerAction> link(this, &TriggerAction::firstDone);
    first->setDoneLink(&link);
    first->start();
}

QXLink* TriggerAction::triggerLink() {
    if (!trigger) trigger = new QXLinkToObj<TriggerAction>(this, &TriggerAction::startSecond);
    return trigger;
}

void TriggerAction::startSecond() {
    if (!second) return;
    const QXLinkToObj<TriggerAction> link(this, &TriggerAction::secondDone);
    second->setDoneLink(&link);
    second->start();
}

// The parts may end in either order; whichever ends second finds the other flag set and completes.
void TriggerAction::firstDone() {
    firstIsDone = 1;
    if (secondIsDone) complete();
}

void TriggerAction::secondDone() {
    secondIsDone = 1;
    if (firstIsDone) complete();
}

void TriggerAction::halt() {
    if (first) first->halt();
    if (second) second->halt();
}

int32_t TriggerAction::canInterrupt() {
    if (first && !first->canInterrupt()) return 0;
    return second ? second->canInterrupt() : 1;
}

// ---------------------------------------------------------------------------

namespace {

Action* makeComposite() { return new CompositeAction(0); }
Action* makeDelay() { return new DelayAction(std::atoi(nextActionWord())); }

QXSR compositeClass("CompositeAction", scriptFactory<SOBCompositeActionAdapter, makeComposite>);
QXSR delayClass("DelayAction", scriptFactory<SOBDelayActionAdapter, makeDelay>);

}  // namespace
