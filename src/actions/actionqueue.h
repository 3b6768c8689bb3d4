// ActionQueue: runs actions one after another; each completion starts the
// next, and the queue completes after the last. An owning queue (made by
// game code) releases each action when done with it and deletes the waiting
// ones with itself; a script queue ("ActionQueue") frees nothing.
#pragma once

#include <initializer_list>

#include "actions/action.h"
#include "framework/core/qxlist.h"

class ActionQueue : public Action {
public:
    explicit ActionQueue(int32_t ownsActions);
    // Deletes (owning) or forgets the waiting actions. The running action is
    // not halted and no longer calls back into this queue; an owning queue
    // releases it.
    ~ActionQueue() override;

    // Appends to the waiting actions; null is ignored.
    void addToBack(Action* action);
    // Starts the first waiting action; an empty queue finishes at once.
    // Does nothing while an action runs.
    void start() override;
    // Halts the running and the waiting actions without completing. With
    // resumeNextOnHalt set, the first waiting action reached is started
    // instead and the rest stay waiting (halted then reads 0).
    void halt() override;
    // Halts everything, ignoring resumeNextOnHalt and leaving halted as is.
    void flush();
    // 1 only when the running and every waiting action answer 1.
    int32_t canInterrupt() override;
    // The completion of the running action.
    void actionDone();
    // Starts the first waiting action beside the running one (with none
    // running: start). The queue goes on from its running action; one
    // started beside is dropped when it completes, and halts, flushes,
    // interruption checks and the destructor treat it like the running one.
    void startBeside();
    void besideDone(std::intptr_t action);

    bool hasWork() const { return current || waiting.count > 0 || beside.count > 0; }

    QXList<Action> waiting;
    Action* current = nullptr;
    QXList<Action> beside;  // started by startBeside, still running
    int32_t ownsActions;
    int32_t resumeNextOnHalt = 0;
    int32_t halted = 1;

private:
    void takeNext();
    void startCurrent();
    void haltCurrent();
    void haltBeside();
    // Done with an action: released when owning, else let go.
    void drop(Action* action);
};

// Script adapter of "ActionQueue": adds "addToBack" (a variable name).
class SOBActionQueueAdapter : public SOBActionAdapter {
public:
    void declareMembers() override;
    void scriptAddToBack();
    ActionQueue* queue() const { return static_cast<ActionQueue*>(action); }
};

// An owning queue of the actions in order (nulls are left out).
ActionQueue* owningQueueOf(std::initializer_list<Action*> actions);
