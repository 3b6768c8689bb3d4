// Timing actions that do nothing visible themselves:
// - CompositeAction runs its children side by side and completes when as
//   many child completions as children have arrived (script class
//   "CompositeAction", method "add").
// - DelayAction waits whole seconds on an alarm (script class "DelayAction",
//   word: the seconds).
// - TriggerAction runs a first action, starts a second one when its trigger
//   link is called, and completes when both have completed (game code only).
// All three call their completion link directly (done stays 0).
#pragma once

#include "actions/action.h"
#include "framework/core/qxlist.h"

class RAlarm;

class CompositeAction : public Action {
public:
    // Game code passes 1 (children released with the composite); the script
    // factory passes 0.
    explicit CompositeAction(int32_t ownsActions = 1);
    ~CompositeAction() override;

    // At the head; its completion link goes to childDone. Null is ignored.
    void add(Action* child);
    // Starts every child from the head (the last added first); with no
    // children completes at once.
    void start() override;
    // Halts the children whose done flag is 0.
    void halt() override;
    int32_t canInterrupt() override;
    void childDone();

    int32_t doneCount = 0;
    int32_t ownsActions;
    QXList<Action> children;
};

class DelayAction : public Action {
public:
    explicit DelayAction(int32_t seconds);
    ~DelayAction() override;

    void start() override;
    // Stops the alarm where it is; nothing completes.
    void halt() override;
    void alarmDone();

    RAlarm* alarm;  // owned
};

class TriggerAction : public Action {
public:
    // Takes both actions (released with the trigger action).
    TriggerAction(Action* first, Action* second);
    ~TriggerAction() override;

    // Starts the first action only.
    void start() override;
    // Halts the first, then the second.
    void halt() override;
    int32_t canInterrupt() override;
    // The link that starts the second action (made on the first call, kept
    // by the trigger action; receivers store their own clone).
    QXLink* triggerLink();
    void startSecond();
    void firstDone();
    void secondDone();

    Action* first;
    Action* second;
    int32_t firstIsDone = 0;
    int32_t secondIsDone = 0;
    QXLink* trigger = nullptr;  // owned
};

class SOBCompositeActionAdapter : public SOBActionAdapter {
public:
    void declareMembers() override;
    void scriptAdd();
};

class SOBDelayActionAdapter : public SOBActionAdapter {};
