/*
 * Implements tasks that fire a stored link, and keeps the application's list in step when a task
 * changes priority or is destroyed.
 */
#include "framework/core/qxtask.h"

#include "framework/core/qxapp.h"

QXTask::QXTask(const QXLink* link, uint32_t p) : priority(p) { QXLink::store(taskLink, link); }

QXTask::~QXTask() {
    if (theApp) theApp->tasks.remove(this);
    delete taskLink;
    taskLink = nullptr;
}

void QXTask::run() { QXLink::fire(taskLink); }

void QXTask::setLink(const QXLink* link) { QXLink::store(taskLink, link); }

void QXTask::setPriority(uint32_t p) {
    priority = p;
    if (theApp && theApp->tasks.contains(this)) {
        // Taking the task out and adding it again moves it to its new place.
        theApp->tasks.remove(this);
        theApp->tasks.add(this);
    }
}

int compareTaskPriority(QXTask* a, QXTask* b) { return a->priority <= b->priority ? 1 : 0; }

void runTask(QXTask* task) {
    if (!task->suspended) task->run();
}
