// Actions: the timed steps of a scene. An action is started, may be halted
// and reports its completion through one link; nothing waits or blocks.
// Scripts reach an action through its script adapter, which owns it.
//
// Completion protocol: `finish` sets the done flag and calls the link;
// combinators and most concrete actions call the link directly, leaving the
// flag 0. Either way at most once per start, never after a halt. Runners
// (queues, composites, trigger actions, the fidget manager) hold the actions
// they run with `hold`/`letGo`; an adapter deleted while its action is held
// lets go of the action instead of deleting it, and the last runner to let
// go releases it (runtime/released.h).
#pragma once

#include <cstdint>

#include "engine/qxscriptable.h"
#include "framework/core/qxlink.h"

class SOBActionAdapter;

// The asynchronous-loading switch: with 1, actions that need resources ask
// the registry for the missing ones in their start and go on when they have
// arrived; with 0 they read them synchronously. 0 at program start; scenes
// set it.
extern int32_t gAsyncLoading;

class Action {
public:
    Action() = default;
    // Deletes the completion link; clears the adapter's pointer to this.
    virtual ~Action();
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // Stores a clone of the link (null: none), deleting the one held before.
    virtual void setDoneLink(const QXLink* link);
    virtual void setAdapter(SOBActionAdapter* adapter);
    // Non-zero when the action may be interrupted now.
    virtual int32_t canInterrupt();
    virtual int32_t isDone();
    // Stops without completing; harmless on an action that never started or
    // already completed.
    virtual void halt();
    // May complete inside the call.
    virtual void start() = 0;

    // Sets done, then calls the completion link when there is one. Also the
    // target of links that other objects complete the action through.
    void finish();
    // Calls the completion link without setting done.
    void complete() const { QXLink::fire(doneLink); }
    // The adapter forgets this action and this action the adapter.
    void detachAdapter();

    // Runner bookkeeping: a runner holds each action it may start until it
    // is done with it. letGo releases an action whose adapter went away
    // while it was held, once no runner holds it any more.
    void hold() { ++holds; }
    void letGo();
    bool isHeld() const { return holds > 0; }
    // An owning runner done with the action: lets go and releases it, or,
    // while another runner still holds it, leaves the release to the last
    // one to let go.
    void letGoAndRelease();
    // The adapter went away while a runner held this action.
    bool isOrphaned() const { return orphaned != 0; }

    QXLink* doneLink = nullptr;           // owned
    int32_t done = 0;                     // set only by finish
    SOBActionAdapter* adapter = nullptr;  // not owned

private:
    friend class SOBActionAdapter;
    int32_t holds = 0;
    int32_t orphaned = 0;
};

// The script object of an action: owns it and offers "start", "halt" and
// the event "finished". One subclass per action script class.
class SOBActionAdapter : public QXScriptableObject {
public:
    SOBActionAdapter() = default;
    // Deletes the action, or only lets go of it while a runner holds it.
    ~SOBActionAdapter() override;

    // Never copied by a script assignment.
    QXScriptableObject* clone() override { return nullptr; }
    // "start", "halt", "finished"; gives the held action a completion link
    // that raises "finished".
    void declareMembers() override;

    // Takes the action made by a factory: stores it and sets its adapter.
    void adopt(Action* action);
    // "start" and "halt": nothing once the action was released.
    void scriptStart();
    void scriptHalt();
    // Raises "finished".
    void raiseFinished();

    // The action held by the script variable `name`; null (with the alert
    // "Action name not found:  %s") when the variable holds no action
    // adapter, null without a message when the adapter's action was
    // released.
    static Action* findAction(const char* name);

    Action* action = nullptr;  // owned; null once detached
};

// The factory of an action script class: the adapter made first, then the
// action (made by `make` from the creation words), adopted by the adapter.
//   Action* makeDelay() { return new DelayAction(std::atoi(nextActionWord())); }
//   QXSR delayClass("DelayAction", scriptFactory<SOBDelayActionAdapter, makeDelay>);
// Script words that name an action are the names of the variables holding
// them ("play queue addToBack 'step'"); findAction resolves them.
template <class Adapter, Action* (*make)()>
QXScriptableObject* scriptFactory() {
    auto* adapter = new Adapter;
    adapter->adopt(make());
    return adapter;
}

// The next creation word ("" past the end).
inline const char* nextActionWord() { return QXScriptableObject::nextArg(); }
