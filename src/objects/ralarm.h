// RAlarm: a countdown in whole seconds on the 1/60-second tick clock,
// driven by an idle task of its own. Each tick of a running alarm counts
// at most one second, measured from the last count (or the start); once
// the count is used up the next tick stops it and calls its done link.
// Script class "RAlarm" (words: seconds): event "finished", methods
// "start", "pause", "resume", data "time".
#pragma once

#include <cstdint>

#include "engine/qxscriptable.h"
#include "framework/core/qxlink.h"

class QXTask;

class RAlarm : public QXScriptableObject {
public:
    // A count of 0 or less holds 0 seconds. Not running; the task joins the
    // application's loop (when there is an application).
    explicit RAlarm(int32_t seconds);
    // A fresh object: seconds and running copied, its own task, no done
    // link, counting from its own construction tick.
    RAlarm(const RAlarm& other);
    // Leaves the loop at once.
    ~RAlarm() override;
    RAlarm& operator=(const RAlarm&) = delete;

    QXScriptableObject* clone() override { return new RAlarm(*this); }
    void declareMembers() override;

    // startTick = now, running = 1; seconds untouched.
    void start();
    void pause() { running = 0; }
    // running = 1; startTick untouched.
    void resume() { running = 1; }
    // Replaces the done link (a clone is kept; null: none).
    void setDoneLink(const QXLink* link) { QXLink::store(doneLink, link); }
    // Counts a value greater than 0; others are ignored.
    void setSeconds(int32_t s) {
        if (s > 0) seconds = s;
    }
    // The task's work, once per loop turn.
    void tick();

    // Script members.
    void raiseFinished();
    void setTime(std::intptr_t text);
    void getTime(std::intptr_t buffer);

    // The tick clock the alarms count on (ticks60 unless a test sets one).
    static uint32_t (*clock)();

    uint32_t startTick = 0;
    int32_t seconds = 0;
    int32_t running = 0;
    QXTask* task = nullptr;      // owned
    QXLink* doneLink = nullptr;  // owned

private:
    void makeTask();
};
