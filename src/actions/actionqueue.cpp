/*
 * Runs actions in sequence: the head of the waiting list becomes current, gets a completion link
 * back to the queue and is started, and its completion drops it and starts the next. An action is
 * taken out of its list or out of current before it is halted or dropped, so a completion it sends
 * meanwhile finds nothing to advance. Each added action is held once, and that hold ends in drop
 * or in the destructor.
 */
#include "actions/actionqueue.h"


ActionQueue::ActionQueue(int32_t owns) : ownsActions(owns) {}

ActionQueue::~ActionQueue() {
    while (waiting.head) {
        Action* a = waiting.head->item;
        waiting.remove(a);
        if (ownsActions) delete a;
        else a->letGo();
    }
    if (current) {
        Action* a = current;
        current = nullptr;
        // Only a link that still points to this queue is removed; one set since by another object
        // stays.
        if (a->doneLink && a->doneLink->target() == this) a->setDoneLink(nullptr);
        drop(a);
    }
    while (beside.head) {
        Action* a = beside.head->item;
        beside.remove(a);
        if (a->doneLink && a->doneLink->target() == this) a->setDoneLink(nullptr);
        drop(a);
    }
}

void ActionQueue::startBeside() {
    if (!current) {
        start();
        return;
    }
    if (!waiting.head) return;
    Action* a = waiting.head->item;
    waiting.remove(a);
    beside.append(a);
    // The link carries the action's address, because several actions may run beside and besideDone
    // must know which one completed. The action joins beside before its start, since it may
    // complete inside that call.
    const QXLinkToObj<ActionQueue> link(this, &ActionQueue::besideDone, reinterpret_cast<std::intptr_t>(a));
    a->setDoneLink(&link);
    a->start();
}

void ActionQueue::besideDone(std::intptr_t action) {
    Action* a = reinterpret_cast<Action*>(action);
    // An action that haltBeside already took off the list is ignored here, so it is not dropped
    // twice.
    if (!beside.remove(a)) return;
    drop(a);
}

void ActionQueue::haltBeside() {
    while (beside.head) {
        Action* a = beside.head->item;
        beside.remove(a);
        a->halt();
        drop(a);
    }
}

void ActionQueue::addToBack(Action* action) {
    if (!action) return;
    waiting.append(action);
    action->hold();
}

void ActionQueue::start() {
    if (current) return;
    if (!waiting.head) {
        finish();
        return;
    }
    takeNext();
    startCurrent();
}

void ActionQueue::startCurrent() {
    const QXLinkToObj<ActionQueue> link(this, &ActionQueue::actionDone);
    current->setDoneLink(&link);
    current->start();
}

void ActionQueue::drop(Action* action) {
    if (ownsActions) action->letGoAndRelease();
    else action->letGo();
}

void ActionQueue::actionDone() {
    Action* a = current;
    if (!a) return;
    // start returns early while current is set, so it is cleared before the next action can begin.
    // With A and B queued, A's completion starts B, and B's completes the queue.
    current = nullptr;
    drop(a);
    if (waiting.head) start();
    else complete();
}

void ActionQueue::haltCurrent() {
    if (!current) return;
    // Let go first: an action that completes on its halt must not start
    // the next one.
    Action* a = current;
    current = nullptr;
    a->halt();
    drop(a);
}

void ActionQueue::takeNext() {
    // Needs a non-empty waiting list and no current action, which would be overwritten without
    // being dropped.
    current = waiting.head->item;
    waiting.remove(current);
}

void ActionQueue::halt() {
    halted = 1;
    haltBeside();
    haltCurrent();
    while (waiting.head) {
        takeNext();
        // Works once per setting: with A running and B and C waiting, A is halted, B is started
        // and C stays waiting. With nothing waiting, the flag stays set for a later halt.
        if (resumeNextOnHalt) {
            resumeNextOnHalt = 0;
            halted = 0;
            startCurrent();
            return;
        }
        haltCurrent();
    }
}

void ActionQueue::flush() {
    haltBeside();
    haltCurrent();
    while (waiting.head) {
        takeNext();
        haltCurrent();
    }
}

int32_t ActionQueue::canInterrupt() {
    if (current && !current->canInterrupt()) return 0;
    for (QXListElement<Action>* e = beside.head; e; e = e->next)
        if (!e->item->canInterrupt()) return 0;
    for (QXListElement<Action>* e = waiting.head; e; e = e->next)
        if (!e->item->canInterrupt()) return 0;
    return 1;
}

// ---------------------------------------------------------------------------

void SOBActionQueueAdapter::declareMembers() {
    SOBActionAdapter::declareMembers();
    const QXLinkToObj<SOBActionQueueAdapter> add(this, &SOBActionQueueAdapter::scriptAddToBack);
    addMethodProperty("addToBack", &add);
}

void SOBActionQueueAdapter::scriptAddToBack() {
    Action* a = findAction(nextArg());
    if (queue() && a) queue()->addToBack(a);
}

namespace {

// The script adapters own their actions, so a script queue must only let go of them.
Action* makeQueue() { return new ActionQueue(0); }
QXSR actionQueueClass("ActionQueue", scriptFactory<SOBActionQueueAdapter, makeQueue>);

}  // namespace

ActionQueue* owningQueueOf(std::initializer_list<Action*> actions) {
    auto* queue = new ActionQueue(1);
    for (Action* a : actions) queue->addToBack(a);
    return queue;
}
