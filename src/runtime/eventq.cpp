/*
 * Holds callback links and named script events in one static list until drain runs them. A posted
 * link is cloned, so the caller's own may go away. A script event keeps bare pointers, so a target
 * that dies first has to be withdrawn with cancelFor.
 */
#include "runtime/eventq.h"

#include "engine/qxscriptable.h"
#include "framework/core/qxlink.h"

QXList<EventQEvent> EventQ::queue;

EventQEvent::EventQEvent(const QXLink* l, std::intptr_t value) : kind(0), link(l->clone()) {
    // Zero keeps the value the clone already carries, so 0 cannot be passed as a new value here.
    if (value != 0) link->value = value;
}

EventQEvent::EventQEvent(QXScriptableObject* t, const char* e) : kind(1), target(t), event(e) {}

EventQEvent::~EventQEvent() { delete link; }

void EventQEvent::dispatch() {
    if (kind == 0) {
        if (link) link->call();
    } else if (target && event) {
        target->trigger(event);
    }
}

void EventQ::post(const QXLink* link, std::intptr_t value) {
    if (!link) return;
    queue.add(new EventQEvent(link, value));
}

void EventQ::postEvent(QXScriptableObject* target, const char* event) {
    if (!target || !event) return;
    queue.add(new EventQEvent(target, event));
}

void EventQ::cancelLinksTo(const void* target) {
    if (!target) return;
    // Removing an entry would break the walk, so each removal starts again from the head until a
    // pass finds nothing.
    for (;;) {
        EventQEvent* found = nullptr;
        for (QXListElement<EventQEvent>* e = queue.head; e; e = e->next)
            if (e->item->kind == 0 && e->item->link && e->item->link->target() == target) {
                found = e->item;
                break;
            }
        if (!found) return;
        queue.remove(found);
        delete found;
    }
}

void EventQ::cancelFor(QXScriptableObject* target) {
    for (;;) {
        EventQEvent* found = nullptr;
        for (QXListElement<EventQEvent>* e = queue.head; e; e = e->next)
            if (e->item->kind == 1 && e->item->target == target) {
                found = e->item;
                break;
            }
        if (!found) return;
        queue.remove(found);
        delete found;
    }
}

void EventQ::drain(std::intptr_t) {
    while (queue.head) {
        EventQEvent* e = queue.head->item;
        // Unlinked before it runs, so a handler that cancels or clears events cannot delete the
        // one being dispatched.
        queue.remove(e);
        e->dispatch();
        delete e;
    }
}

void EventQ::clear() {
    while (queue.head) {
        EventQEvent* e = queue.head->item;
        queue.remove(e);
        delete e;
    }
}

int32_t EventQ::count() { return queue.count; }
