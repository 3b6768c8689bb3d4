/*
 * Counts whole seconds down on a tick clock. The constructors create a task that calls tick();
 * while running is set, each call may take one second off, and the call after the count reaches
 * zero fires the done link. start(), pause() and resume() only change running and startTick, which
 * tick() reads on its next turn. For script-made alarms the done link leads to raiseFinished().
 */
#include "objects/ralarm.h"

#include <cstdio>
#include <cstdlib>

#include "framework/core/qxapp.h"
#include "framework/core/qxtask.h"
#include "framework/core/qxutil.h"

uint32_t (*RAlarm::clock)() = ticks60;

RAlarm::RAlarm(int32_t s) {
    setSeconds(s);
    makeTask();
}

RAlarm::RAlarm(const RAlarm& other) : QXScriptableObject() {
    setSeconds(other.seconds);
    running = other.running;
    startTick = clock();
    makeTask();
}

RAlarm::~RAlarm() {
    if (theApp) theApp->removeTask(task);
    delete task;
    task = nullptr;
    delete doneLink;
    doneLink = nullptr;
}

void RAlarm::makeTask() {
    const QXLinkToObj<RAlarm> link(this, &RAlarm::tick);
    task = new QXTask(&link, 0);
    if (theApp) theApp->addTask(task);
}

void RAlarm::start() {
    startTick = clock();
    running = 1;
}

void RAlarm::tick() {
    if (!running) return;
    if (seconds > 0) {
        const uint32_t now = clock();
        // The unsigned difference survives a wrap of the clock. A start at 100 and now at 219 give
        // 119 / 60 = 1, so one second goes and the 59 spare ticks are dropped.
        if (static_cast<int32_t>(now - startTick) / 60 != 0) {
            --seconds;
            startTick = now;
        }
        // The idle loop wakes for the next second (or, with none left, the
        // next turn's end of the count).
        const uint32_t ms = milliseconds();
        platform::noteDeadline(seconds > 0 ? msAtTick60(startTick + 60, now, ms) : ms);
        return;
    }
    // Cleared before the link fires, so a handler that calls start() leaves the alarm running.
    running = 0;
    QXLink::fire(doneLink);
}

void RAlarm::raiseFinished() { trigger("finished"); }

void RAlarm::setTime(std::intptr_t text) {
    const char* t = reinterpret_cast<const char*>(text);
    // Text without a leading number reads as 0, which setSeconds() ignores.
    if (t) setSeconds(std::atoi(t));
}

void RAlarm::getTime(std::intptr_t buffer) {
    std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "%d", seconds);
}

void RAlarm::declareMembers() {
    addEventProperty("finished");
    const QXLinkToObj<RAlarm> start(this, &RAlarm::start), pause(this, &RAlarm::pause),
        resume(this, &RAlarm::resume), setter(this, &RAlarm::setTime), getter(this, &RAlarm::getTime);
    addMethodProperty("start", &start);
    addMethodProperty("pause", &pause);
    addMethodProperty("resume", &resume);
    addDataProperty("time", &setter, &getter);
}

namespace {

QXScriptableObject* makeAlarm() {
    auto* alarm = new RAlarm(std::atoi(QXScriptableObject::nextArg()));
    const QXLinkToObj<RAlarm> finished(alarm, &RAlarm::raiseFinished);
    alarm->setDoneLink(&finished);
    return alarm;
}

QXSR alarmClass("RAlarm", makeAlarm);

}  // namespace
