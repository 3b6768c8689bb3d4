/*
 * Runs a ring of actions through completion links: nextEntry starts an alarm for the entry's
 * delay, the alarm's end leads to delayOver, which starts the action, and the action's end leads
 * to entryDone, which moves on to the next. A current entry with an alarm is waiting; one without
 * is playing. Entry indices run from 1 to lastIndex without gaps, which the step from one entry to
 * the next relies on.
 */
#include "objects/fidgmgr.h"

#include <cstdlib>
#include <string>

#include "objects/ralarm.h"

// ---------------------------------------------------------------------------
// FidgetAction

FidgetAction::FidgetAction(Action* a, int32_t i, int32_t d, int32_t owns)
    : action(a), index(i), delay(d), ownsAction(owns) {
    // Paired with the letGo or letGoAndRelease in the destructor.
    action->hold();
}

FidgetAction::~FidgetAction() {
    if (ownsAction) action->letGoAndRelease();
    else action->letGo();
}

void FidgetAction::setDoneLink(const QXLink* link) { action->setDoneLink(link); }

void FidgetAction::halt() { action->halt(); }

void FidgetAction::start() { action->start(); }

// ---------------------------------------------------------------------------
// FidgetManager

FidgetManager::~FidgetManager() { halt(); }

FidgetAction* FidgetManager::entryAt(int32_t i) const {
    for (QXListElement<FidgetAction>* e = entries.head; e; e = e->next)
        if (e->item->index == i) return e->item;
    return nullptr;
}

void FidgetManager::dropAlarm() {
    delete alarm;
    alarm = nullptr;
}

void FidgetManager::add(Action* action, int32_t delaySeconds, int32_t ownsAction) {
    if (!action) return;
    ++lastIndex;
    entries.append(new FidgetAction(action, lastIndex, delaySeconds, ownsAction));
}

void FidgetManager::remove(Action* action) {
    // Asked before the alarm is dropped, because without the alarm an entry that is only waiting
    // would look like a playing one.
    const bool wasPlaying = playing();
    dropAlarm();
    FidgetAction* entry = entries.firstThat([action](FidgetAction* f) { return f->action == action; });
    if (!entry) return;
    entries.remove(entry);
    if (entry == current) {
        if (wasPlaying) entry->halt();
        current = nullptr;
    }
    // The action may outlive its entry, so a link back to this manager is cleared; a link somebody
    // else has set since is left alone.
    if (entry->action->doneLink && entry->action->doneLink->target() == static_cast<void*>(this))
        entry->setDoneLink(nullptr);
    const int32_t removed = entry->index;
    delete entry;
    // Taking out entry 2 of 4 turns 3 and 4 into 2 and 3, and lastIndex becomes 3.
    entries.forEach([removed](FidgetAction* f) {
        if (f->index > removed) --f->index;
    });
    --lastIndex;
}

void FidgetManager::start() {
    dropAlarm();
    index = 1;
    nextEntry();
}

void FidgetManager::nextEntry() {
    // After the last of three entries index is 4 and wraps to 1. An empty ring finds no entry and
    // stops here.
    if (index > entries.count) index = 1;
    current = entryAt(index);
    if (!current) return;
    dropAlarm();
    alarm = new RAlarm(current->delay);
    const QXLinkToObj<FidgetManager> link(this, &FidgetManager::delayOver);
    alarm->setDoneLink(&link);
    alarm->start();
}

void FidgetManager::delayOver() {
    // With the alarm gone, playing() becomes true for the current entry.
    dropAlarm();
    if (!current) return;
    const QXLinkToObj<FidgetManager> link(this, &FidgetManager::entryDone);
    current->setDoneLink(&link);
    current->start();
}

void FidgetManager::entryDone() {
    current = nullptr;
    ++index;
    nextEntry();
}

// A halted entry keeps its index, so resume goes through nextEntry, waits the whole delay again
// and plays the action from its start.
void FidgetManager::pause() {
    if (alarm) alarm->pause();
    else if (current) current->halt();
}

void FidgetManager::resume() {
    if (alarm) alarm->resume();
    else nextEntry();
}

// Forgets the entries as well, so the ring must be filled again before another start.
void FidgetManager::halt() {
    if (playing()) current->halt();
    current = nullptr;
    dropAlarm();
    while (entries.head) {
        FidgetAction* entry = entries.head->item;
        entries.remove(entry);
        if (entry->action->doneLink && entry->action->doneLink->target() == static_cast<void*>(this))
            entry->setDoneLink(nullptr);
        delete entry;
    }
    lastIndex = 0;
}

void FidgetManager::declareMembers() {
    const QXLinkToObj<FidgetManager> add(this, &FidgetManager::scriptAdd),
        remove(this, &FidgetManager::scriptRemove), start(this, &FidgetManager::start),
        pause(this, &FidgetManager::pause), resume(this, &FidgetManager::resume);
    addMethodProperty("add", &add);
    addMethodProperty("remove", &remove);
    addMethodProperty("start", &start);
    addMethodProperty("pause", &pause);
    addMethodProperty("resume", &resume);
}

void FidgetManager::scriptAdd() {
    // Copied, because the next argument is fetched before the name is used.
    const std::string name = nextArg();
    const int32_t delay = std::atoi(nextArg());
    // An unknown name adds nothing. The 0 leaves the action's ownership with the script side.
    if (Action* a = SOBActionAdapter::findAction(name.c_str())) add(a, delay, 0);
}

void FidgetManager::scriptRemove() {
    if (Action* a = SOBActionAdapter::findAction(nextArg())) remove(a);
}

namespace {

QXScriptableObject* makeFidgetManager() { return new FidgetManager; }
QXSR fidgetManagerClass("FidgetManager", makeFidgetManager);

}  // namespace
