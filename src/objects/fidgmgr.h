// FidgetManager keeps an idle character alive: a ring of actions played one
// after another, each after its own delay in seconds counted from the end
// of the one before, for as long as it runs. It is an action (game code
// starts it like any other) and the script object "FidgetManager" at once
// (methods "add", "remove", "start", "pause", "resume"); it never completes.
//
// Entries made by code own their actions; entries made by the script
// method "add" leave them to their script adapters.
#pragma once

#include "actions/action.h"
#include "engine/qxscriptable.h"
#include "framework/core/qxlist.h"

class RAlarm;

// One entry of the ring; start, halt and the completion link go to its
// action.
class FidgetAction : public Action {
public:
    FidgetAction(Action* action, int32_t index, int32_t delay, int32_t ownsAction);
    // Releases an owned action; lets go of the others.
    ~FidgetAction() override;

    void setDoneLink(const QXLink* link) override;
    void halt() override;
    void start() override;

    Action* action;
    int32_t index;
    int32_t delay;
    int32_t ownsAction;
};

class FidgetManager : public Action, public QXScriptableObject {
public:
    FidgetManager() = default;
    ~FidgetManager() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;

    // Appends an entry with the next index; null is ignored.
    void add(Action* action, int32_t delaySeconds, int32_t ownsAction = 1);
    // Drops the pending delay, takes the action's entry out (halting it when
    // it plays) and closes the gap in the numbering.
    void remove(Action* action);
    // Begins the ring at entry 1 (a pending delay is dropped first).
    void start() override;
    // Stops the delay where it is, or halts the playing entry.
    void pause();
    // Lets the delay run on, or waits for and replays the current entry.
    void resume();
    // Empties the manager.
    void halt() override;

    // The steps of the ring.
    void nextEntry();
    void delayOver();
    void entryDone();

    // Script members.
    void scriptAdd();
    void scriptRemove();

    // The entry of that index, or null.
    FidgetAction* entryAt(int32_t index) const;
    bool playing() const { return current && !alarm; }

    QXList<FidgetAction> entries;
    FidgetAction* current = nullptr;
    RAlarm* alarm = nullptr;  // owned
    int32_t index = 1;
    int32_t lastIndex = 0;

private:
    void dropAlarm();
};
