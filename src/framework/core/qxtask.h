// Idle tasks: bodies that the application's run loop calls once per polling
// turn, in ascending priority and, for equal priorities, in the order they
// were added.
//
// A task is owned by whoever made it, never by the application. It joins the
// loop with theApp->tasks.remove(task) followed by theApp->tasks.add(task)
// (or QXApp::addTask, which does both) and leaves it when deleted.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"
#include "platform/backend.h"

class QXTask {
public:
    // Stores a clone of the link (null for none) and the priority; the task
    // does not join the loop by itself.
    explicit QXTask(const QXLink* link = nullptr, uint32_t priority = 0);
    // Leaves the application's task list (when an application exists) and
    // deletes the link. Virtual: tasks are deleted through this base.
    virtual ~QXTask();

    QXTask(const QXTask&) = delete;
    QXTask& operator=(const QXTask&) = delete;

    // The task's body: calls the link when it is set.
    virtual void run();

    // Handler convention: a clone is stored, the previous link deleted.
    void setLink(const QXLink* link);
    QXLink* link() const { return taskLink; }

    // Stores the priority; a listed task moves to its new place.
    void setPriority(uint32_t p);

    // A task whose turn did work (a script step, something drawn, data
    // copied, sound buffers filled) says so, and the loop does not wait for
    // input after that turn. Cheap enough to call every turn.
    static void noteWork() { platform::noteWork(); }

    uint32_t priority = 0;   // order key, compared unsigned
    QXLink* taskLink = nullptr;
    int32_t suspended = 0;   // while set the loop skips the task
};

// The task list's ordering: nonzero when b belongs after a
// (a->priority <= b->priority, unsigned).
int compareTaskPriority(QXTask* a, QXTask* b);

// What the loop does with each listed task: run it unless suspended.
void runTask(QXTask* task);
