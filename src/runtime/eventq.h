// Deferred event queue: callback links and named script events run after
// the game window has ticked its trinkets (drained by its after-tick hook).
#pragma once

#include <cstdint>

#include "framework/core/qxlist.h"

class QXLink;
class QXScriptableObject;

class EventQEvent {
public:
    EventQEvent(const QXLink* link, std::intptr_t value);
    EventQEvent(QXScriptableObject* target, const char* event);
    ~EventQEvent();
    EventQEvent(const EventQEvent&) = delete;
    EventQEvent& operator=(const EventQEvent&) = delete;

    void dispatch();

    int32_t kind = 0;                      // 0 link, 1 script event
    QXLink* link = nullptr;                // kind 0: owned clone
    QXScriptableObject* target = nullptr;  // kind 1: not owned
    const char* event = nullptr;           // kind 1: a text that outlives the queue
};

class EventQ {
public:
    // Queues a clone of the link; a non-zero value becomes the clone's
    // stored value. Null is ignored.
    static void post(const QXLink* link, std::intptr_t value);
    // Queues a script event; a null target or name is ignored.
    static void postEvent(QXScriptableObject* target, const char* event);
    // Removes every queued script event of the target (link events stay).
    static void cancelFor(QXScriptableObject* target);
    // Removes every queued link whose target is the object (an object
    // going away that a posted link would call).
    static void cancelLinksTo(const void* target);
    // Runs events from the head until the queue is empty; events posted
    // meanwhile run in the same drain.
    static void drain(std::intptr_t = 0);
    // Deletes what is left without running it (program end).
    static void clear();
    static int32_t count();

    static QXList<EventQEvent> queue;
};
