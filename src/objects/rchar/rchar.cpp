/*
 * Runs a character's activities over its settled pose. Starting a path or named action stops the
 * running one, hides the settled pose, makes the needed animation on demand and gives it a pause
 * link tagged with a fresh activity number. When that animation pauses, the link finds the
 * character again through the shared character list and actionDone deletes the animation, restores
 * or hides the settled pose and reports the end. Held frames share the same records but are
 * released without any report. Stopping runs script handlers and links that may delete the
 * character, so callers check for survival before going on.
 */
#include "objects/rchar/rchar.h"

#include <cstdio>
#include <cstdlib>

#include "engine/qxscriptable.h"
#include "objects/rsound.h"
#include "runtime/alerts.h"
#include "runtime/currentscene.h"

QXList<RCharacter> RCharacter::characters;

namespace {

uint32_t lastSerial = 0;

// A missing or non-numeric word reads as 0, so script calls with too few arguments get zeros.
int32_t numberOf(const char* word) { return word ? std::atoi(word) : 0; }
int32_t nextNumber() { return numberOf(QXScriptableObject::nextArg()); }
void writeNumber(std::intptr_t buffer, int32_t v) {
    std::snprintf(reinterpret_cast<char*>(buffer), QXScriptableObject::kGetBufferSize, "%d", v);
}
const char* textOf(std::intptr_t text) { return reinterpret_cast<const char*>(text); }

bool isExitSlot(int32_t slot) {
    return slot == RCharacter::kExitRight || slot == RCharacter::kExitLeft || slot == RCharacter::kExitCenter;
}

}  // namespace

// Link and animation belong to the record; code that deletes the animation earlier must null the
// pointer, or it is deleted twice.
ActionData::~ActionData() {
    delete link;
    delete anim;
}

// ---- construction -------------------------------------------------------------

RCharacter::RCharacter(int16_t number, int32_t x, int32_t y, int32_t z, int32_t show)
    : RAnimation(number, x, y), poses(new ActionData[kSlotCount]), id(number), serial(++lastSerial) {
    setZ(z);
    // Only the picture is hidden; the state stays kIdle, so a character made with show 0 can still
    // start an action that requires idle.
    RAnimation::hide();
    characters.append(this);
    if (show) showPose();
    const QXLinkToObj<RCharacter> press(this, &RCharacter::clicked);
    QXLink::store(mouseDownLink, &press);
}

// The token goes false first, so code further up the stack that holds a copy can tell the
// character is gone. Animations are deleted and nulled before their records, whose destructors
// then find nothing left to delete. Leaving the list makes later serial lookups fail.
RCharacter::~RCharacter() {
    *alive = false;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        delete poses[i].anim;
        poses[i].anim = nullptr;
    }
    for (QXListElement<ActionData>* e = actions.head; e; e = e->next) {
        delete e->item->anim;
        e->item->anim = nullptr;
    }
    while (actions.head) delete actions.remove(actions.head->item);
    current = nullptr;
    characters.remove(this);
    delete speechSound;
    speechSound = nullptr;
    delete completionLink;
    completionLink = nullptr;
    delete[] poses;
    poses = nullptr;
}

RCharacter* RCharacter::find(int16_t number) {
    for (QXListElement<RCharacter>* e = characters.head; e; e = e->next)
        if (int16_t(e->item->id) == number) return e->item;
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", "aChar", "..\\src\\rchar", 152);
    std::fflush(stderr);
    std::abort();
}

// The upper 32 bits hold the serial and the lower 32 the activity: serial 3 with activity 7 is
// 0x0000000300000007. Serials rather than pointers are compared, so a late link never touches a
// deleted character.
RCharacter* RCharacter::fromLinkValue(std::intptr_t v) {
    const uint32_t s = uint32_t(uint64_t(v) >> 32), a = uint32_t(uint64_t(v));
    for (QXListElement<RCharacter>* e = characters.head; e; e = e->next)
        if (e->item->serial == s) return a == 0 || e->item->activity == a ? e->item : nullptr;
    return nullptr;
}

uint32_t RCharacter::nextActivity() {
    static uint32_t last = 0;
    // Zero is skipped on wrap-around because it stands for no activity.
    if (++last == 0) ++last;
    activity = last;
    return activity;
}

QXLinkToFct RCharacter::pauseLinkFor(uint32_t a) const { return QXLinkToFct(&RCharacter::pauseReached, linkValue(a)); }
QXLinkToFct RCharacter::settledPauseLink() const { return QXLinkToFct(&RCharacter::settledPaused, linkValue(0)); }

void RCharacter::pauseReached(std::intptr_t v) {
    // actionDone clears the activity, so a second pause queued by the same animation no longer
    // matches and is dropped.
    if (RCharacter* c = fromLinkValue(v); c && c->activity != 0) c->actionDone();
}

void RCharacter::settledPaused(std::intptr_t v) {
    // The flag and state are checked on arrival, since an activity may have started while the link
    // was waiting in the queue.
    if (RCharacter* c = fromLinkValue(v); c && c->animateSettled && c->state == kIdle) c->replaySettled();
}

// ---- poses and named actions ------------------------------------------------------

RAnimation* RCharacter::makeAnimation(int16_t number, int32_t x, int32_t y) {
    auto* anim = new RAnimation(number, x, y);
    anim->setZ(z);
    anim->hide();
    const QXLinkToObj<RCharacter> press(this, &RCharacter::clicked);
    QXLink::store(anim->mouseDownLink, &press);
    return anim;
}

// Only stores the values. An animation already made for the slot keeps its old number and place,
// because getPoseAnim returns an existing one as it is.
void RCharacter::setPose(int32_t slot, int16_t number, int32_t x, int32_t y) {
    if (slot < 0 || slot >= kSlotCount) return;
    poses[slot].id = number;
    poses[slot].x = x;
    poses[slot].y = y;
}

ActionData* RCharacter::getPoseAnim(int32_t slot) {
    if (slot < 0 || slot >= kSlotCount) return nullptr;
    ActionData* rec = &poses[slot];
    if (rec->anim) return rec;
    if (rec->x < 0 && rec->y < 0) rec->x = rec->y = kUseRegPoint;
    rec->anim = makeAnimation(rec->id, rec->x, rec->y);
    // Head and arms get a z one higher than the character's own and the 9 frames a second that lip
    // sequences are timed for.
    if (slot == kHead || slot == kArms) {
        rec->anim->setZ(z + 1);
        rec->anim->setFrameRate(9);
    }
    return rec;
}

// Makes the animation if needed, as the z is kept there and not in the record; an animation made
// anew starts from the default z again.
void RCharacter::setPoseZ(int32_t slot, int32_t newZ) {
    if (ActionData* rec = getPoseAnim(slot)) rec->anim->setZ(newZ);
}

ActionData* RCharacter::findAction(int16_t number) {
    for (QXListElement<ActionData>* e = actions.head; e; e = e->next)
        if (e->item->id == number) return e->item;
    return nullptr;
}

ActionData* RCharacter::actionRecord(int16_t number) {
    if (ActionData* rec = findAction(number)) return rec;
    ActionData* rec = new ActionData;
    rec->id = number;
    actions.append(rec);
    return rec;
}

void RCharacter::setAnim(int16_t number, int32_t x, int32_t y, const QXLink* link) {
    ActionData* rec = actionRecord(number);
    rec->x = x;
    rec->y = y;
    // A null link leaves the stored one alone, so a script can move an action without losing its
    // link; setAnimLink replaces it in either case.
    if (link) QXLink::store(rec->link, link);
}

void RCharacter::setAnimLink(int16_t number, const QXLink* link) { QXLink::store(actionRecord(number)->link, link); }

void RCharacter::setAnimHidesBody(int16_t number, int32_t flag) {
    if (ActionData* rec = findAction(number)) rec->hidesBody = flag;
}

// Resolves a place with both coordinates negative and writes it back, so later animations of the
// record reuse it. (-2, -2) becomes the character's position at this moment, (-1, -1) the position
// stored in the data, and (-1, 40) is used unchanged. In mode kFromIdle the record's place is
// passed over for the character's.
void RCharacter::makeActionAnim(ActionData* rec, int32_t mode) {
    if (rec->x < 0 && rec->y < 0) {
        if (rec->x == -2 || rec->y == -2) {
            rec->x = x();
            rec->y = y();
        } else {
            rec->x = rec->y = kUseRegPoint;
        }
    }
    rec->anim = mode == kFromIdle ? makeAnimation(rec->id, x(), y())
                                  : makeAnimation(rec->id, rec->x, rec->y);
}

RAnimation* RCharacter::actionAnimFor(int16_t actionId, const char* missing) {
    ActionData* rec = findAction(actionId);
    if (!rec) {
        reportScriptError("%s", missing);
        return nullptr;
    }
    // Frame events live on the animation, so it is made ahead of the playing, at the record's own
    // place. actionDone deletes it with its events, so they serve one playing and must be added
    // again for the next.
    if (!rec->anim) makeActionAnim(rec, kInterrupting);
    return rec->anim;
}

void RCharacter::addFrameSound(int16_t actionId, int32_t frame, int16_t waveId) {
    if (RAnimation* anim = actionAnimFor(actionId, "Anim name not found -- RCharacter::addFrameSound."))
        anim->addFrameSound(frame, waveId);
}

void RCharacter::addFrameLink(int16_t actionId, int32_t frame, const QXLink* link) {
    if (RAnimation* anim = actionAnimFor(actionId, "Anim name not found -- RCharacter::addFrameLink."))
        anim->addFrameLink(frame, link);
}

int32_t RCharacter::hasActionAnim(int16_t number) {
    ActionData* rec = findAction(number);
    if (!rec) {
        reportScriptError("Anim name not found.");
        return 0;
    }
    // Tells whether an animation exists right now, which is no longer so once the action has
    // ended.
    return rec->anim ? 1 : 0;
}

// ---- activities ---------------------------------------------------------------------

void RCharacter::settle() {
    RAnimation::show();
    QXAnimation::play();
    state = kIdle;
    // Activities clear the pause link when they start, so it is set anew each time the pose
    // settles.
    if (animateSettled) {
        const QXLinkToFct replay = settledPauseLink();
        setPauseLink(&replay, 0);
    }
}

void RCharacter::showPose() { settle(); }

void RCharacter::hidePose() {
    // The stop comes before the hiding because ending an activity may show the settled pose again.
    if (state != kIdle && !stopCurrentSurvived()) return;
    RAnimation::hide();
    state = kHidden;
}

void RCharacter::replaySettled() { QXAnimation::resume(); }

void RCharacter::playPath(int16_t actionId, int32_t type, const QXLink* link) {
    // Every type but 7 wakes a hidden character. Type 7 leaves it hidden, and playNamedAction then
    // only fires the link.
    if (state == kHidden && type != 7) state = kIdle;
    if (type >= kEnterRight && type <= kExitCenter) playPose(type, link);
    else if (type == 7) playNamedAction(actionId, kFromIdle, link);
    else if (type == 8) playNamedAction(actionId, kInterrupting, link);
}

void RCharacter::playPose(int32_t slot, const QXLink* link) {
    if (slot < kEnterRight || slot > kExitCenter) return;
    if (state != kIdle && !stopCurrentSurvived()) return;
    state = kPath;
    RAnimation::hide();
    setPauseLink(nullptr, 0);
    // Stored after the stop, which takes and fires the previous activity's link; stored earlier,
    // the new link would be fired by that stop.
    setCompletionLink(link);
    ActionData* rec = getPoseAnim(slot);
    if (!rec->anim->hasData()) {
        // Nothing to walk: the path ends at once, on the settled pose.
        delete rec->anim;
        rec->anim = nullptr;
        // With current null, actionDone cannot see an exit slot, so even a failed exit ends with
        // the settled pose shown.
        current = nullptr;
        actionDone();
        return;
    }
    RAnimation* anim = rec->anim;
    anim->show();
    anim->resume();
    anim->rewind();
    anim->play();
    // The fresh number makes pauses still queued from earlier activities stale.
    const QXLinkToFct done = pauseLinkFor(nextActivity());
    anim->setPauseLink(&done, 0);
    current = rec;
}

void RCharacter::playNamedAction(int16_t number, int32_t mode, const QXLink* link) {
    // A refused action still fires its link, so whatever waits for the end carries on.
    if ((mode == kFromIdle && state != kIdle) || state == kHidden) {
        QXLink::fire(link);
        return;
    }
    if (state != kIdle && !stopCurrentSurvived()) return;
    setPauseLink(nullptr, 0);
    state = mode;
    // Looked up after the stop, since the handlers run there may have changed the records.
    ActionData* rec = findAction(number);
    setCompletionLink(link);
    if (!rec) {
        reportScriptError("Anim name not found.");
        current = nullptr;
        // An unknown action ends like a played one: the pose settles, "finished" is raised and the
        // link fires.
        actionDone();
        return;
    }
    if (!rec->anim) makeActionAnim(rec, mode);
    if (!rec->anim->hasData()) {
        delete rec->anim;
        rec->anim = nullptr;
        current = nullptr;
        actionDone();
        return;
    }
    // The settled pose is hidden only once the action is known to have data, so there is always
    // something to show in its place.
    RAnimation::hide();
    RAnimation* anim = rec->anim;
    anim->show();
    anim->resume();
    anim->rewind();
    anim->setSpecialLink(rec->link);
    anim->play();
    const QXLinkToFct done = pauseLinkFor(nextActivity());
    anim->setPauseLink(&done, 0);
    const QXLinkToObj<RCharacter> press(this, &RCharacter::clicked);
    QXLink::store(anim->mouseDownLink, &press);
    current = rec;
}

void RCharacter::actionDone() {
    bool keepHidden = false;
    activity = 0;
    if (current) {
        ActionData* rec = current;
        // Cleared before the animation is deleted, so current never points at a record whose
        // animation is being torn down.
        current = nullptr;
        delete rec->anim;
        rec->anim = nullptr;
        // A record inside the poses array is a slot, and its offset is the slot number: offset 2
        // is kExitRight, so the character stays hidden. A named action lies outside the array and
        // is judged by hidesBody.
        keepHidden = (rec >= poses && rec < poses + kSlotCount && isExitSlot(int32_t(rec - poses))) ||
                     rec->hidesBody;
    }
    if (!keepHidden) {
        settle();
    } else {
        state = kHidden;
    }
    // Moved to a local first, so a "finished" handler that starts another activity can store its
    // own link without this one firing or deleting it.
    QXLink* link = completionLink;
    completionLink = nullptr;
    // The handler may delete this character: nothing below touches it.
    trigger("finished");
    QXLink::fire(link);
    delete link;
}

// Any state other than speaking ends through actionDone, so stopping a held frame also deletes its
// animation and raises "finished".
void RCharacter::stopCurrent() {
    delete speechSound;
    speechSound = nullptr;
    if (state == kSpeaking) speechDone();
    else actionDone();
}

bool RCharacter::stopCurrentSurvived() {
    // The copy keeps the flag readable after the character, and its own token with it, has been
    // destroyed.
    const std::shared_ptr<bool> token = alive;
    stopCurrent();
    return *token;
}

void RCharacter::holdAnim(int16_t number) {
    ActionData* rec = findAction(number);
    if (!rec) {
        reportScriptError("Anim name not found.");
        return;
    }
    // Holding replaces only an action started from idle; during a path, a speech, an interrupting
    // action or another hold, and while hidden, the request is dropped.
    if (state == kFromIdle) {
        if (!stopCurrentSurvived()) return;
    } else if (state != kIdle) {
        return;
    }
    state = kHolding;
    RAnimation::hide();
    setPauseLink(nullptr, 0);
    if (!rec->anim) makeActionAnim(rec, kHolding);
    if (!rec->anim->hasData()) {
        delete rec->anim;
        rec->anim = nullptr;
        // Settles directly, so a hold without data raises no "finished" and fires no link.
        settle();
        return;
    }
    rec->anim->show();
    rec->anim->seekFrame(1, 0);
    const QXLinkToObj<RCharacter> press(this, &RCharacter::clicked);
    QXLink::store(rec->anim->mouseDownLink, &press);
    current = rec;
}

void RCharacter::setHeldAnimSequence(int32_t frame) {
    if (state == kHolding && current && current->anim) current->anim->seekFrame(frame, 0);
}

// Ends the hold quietly: the animation goes and the pose settles, with no event or link.
void RCharacter::releaseHeldAnim() {
    if (state != kHolding) return;
    if (current) {
        delete current->anim;
        current->anim = nullptr;
        current = nullptr;
    }
    settle();
}

void RCharacter::clicked() {
    if (!clickable) return;
    // Presses on the settled pose and on the part and action animations all arrive here; the event
    // is raised only if the scene agrees to interrupt its queue.
    if (!sceneInterruptQueue()) return;
    trigger("clicked");
}

// ---- script class ------------------------------------------------------------------------

void RCharacter::getClickable(std::intptr_t b) { writeNumber(b, clickable); }
void RCharacter::setClickable(std::intptr_t t) { clickable = numberOf(textOf(t)); }
void RCharacter::setCursorText(std::intptr_t t) { setCursor(numberOf(textOf(t))); }
// Gives an empty string for properties that scripts can only set.
void RCharacter::getNothing(std::intptr_t b) { reinterpret_cast<char*>(b)[0] = 0; }
void RCharacter::getAnimateSettled(std::intptr_t b) { writeNumber(b, animateSettled); }
void RCharacter::setAnimateSettled(std::intptr_t t) { animateSettled = numberOf(textOf(t)); }
void RCharacter::getZOrder(std::intptr_t b) { writeNumber(b, z); }
void RCharacter::setZOrder(std::intptr_t t) { setZ(numberOf(textOf(t))); }

void RCharacter::setAnimText(std::intptr_t t) {
    // The action number and x come from the argument words, while y is the text assigned to the
    // property.
    const int16_t number = int16_t(nextNumber());
    const int32_t x = nextNumber();
    setAnim(number, x, numberOf(textOf(t)), nullptr);
}

// Passing kPath lets the action interrupt a running activity and uses the record's own place; a
// hidden character plays nothing.
void RCharacter::scriptPlayAction() { playNamedAction(int16_t(nextNumber()), kPath, nullptr); }

void RCharacter::scriptHideSettled() {
    // Read into a local because C++ leaves the order of evaluating arguments open; two reads in
    // one call could swap the words.
    const int16_t number = int16_t(nextNumber());
    setAnimHidesBody(number, nextNumber());
}

void RCharacter::scriptSetAnim() {
    const int16_t number = int16_t(nextNumber());
    const int32_t x = nextNumber();
    const int32_t y = nextNumber();
    // The message does not stop the call: a record numbered 0 is still made or updated.
    if (number == 0) reportScriptError("Bad res id in setAnim!");
    setAnim(number, x, y, nullptr);
}

template <int32_t Slot>
void RCharacter::scriptSetPart() {
    const int16_t number = int16_t(nextNumber());
    const int32_t x = nextNumber();
    const int32_t y = nextNumber();
    setPose(Slot, number, x, y);
    // Parts get their animation at once, while path slots wait until they are first played.
    getPoseAnim(Slot);
}

template <int32_t Slot>
void RCharacter::scriptSetPath() {
    const int16_t number = int16_t(nextNumber());
    const int32_t x = nextNumber();
    setPose(Slot, number, x, nextNumber());
}

template <int32_t Slot>
void RCharacter::scriptSetPartZ() {
    setPoseZ(Slot, nextNumber());
}

void RCharacter::declareMembers() {
    // Goes straight to QXAnimation's members, passing over RAnimation's; "clickable", "cursor" and
    // "clicked" are declared below with the character's own handlers.
    QXAnimation::declareMembers();
    using L = QXLinkToObj<RCharacter>;
    struct Data {
        const char* name;
        void (RCharacter::*set)(std::intptr_t);
        void (RCharacter::*get)(std::intptr_t);
    };
    static const Data data[] = {
        {"clickable", &RCharacter::setClickable, &RCharacter::getClickable},
        {"cursor", &RCharacter::setCursorText, &RCharacter::getNothing},
        {"aoLoc", &RCharacter::setAnimText, &RCharacter::getNothing},
        {"animateSettled", &RCharacter::setAnimateSettled, &RCharacter::getAnimateSettled},
        {"zOrder", &RCharacter::setZOrder, &RCharacter::getZOrder},
        {"anim", &RCharacter::setAnimText, &RCharacter::getNothing},
    };
    for (const Data& d : data) {
        const L setter(this, d.set);
        const L getter(this, d.get);
        addDataProperty(d.name, &setter, &getter);
    }
    struct Method {
        const char* name;
        void (RCharacter::*call)();
    };
    static const Method methods[] = {
        {"playAction", &RCharacter::scriptPlayAction},
        {"playAnim", &RCharacter::scriptPlayAction},
        {"hideSettled", &RCharacter::scriptHideSettled},
        {"showPose", &RCharacter::scriptShowPose},
        {"hidePose", &RCharacter::scriptHidePose},
        {"setAnim", &RCharacter::scriptSetAnim},
        {"setHead", &RCharacter::scriptSetPart<kHead>},
        {"setBody", &RCharacter::scriptSetPart<kBody>},
        {"setArms", &RCharacter::scriptSetPart<kArms>},
        {"setEnterRight", &RCharacter::scriptSetPath<kEnterRight>},
        {"setExitRight", &RCharacter::scriptSetPath<kExitRight>},
        {"setEnterLeft", &RCharacter::scriptSetPath<kEnterLeft>},
        {"setExitLeft", &RCharacter::scriptSetPath<kExitLeft>},
        {"setEnterCenter", &RCharacter::scriptSetPath<kEnterCenter>},
        {"setExitCenter", &RCharacter::scriptSetPath<kExitCenter>},
        {"setHeadZ", &RCharacter::scriptSetPartZ<kHead>},
        {"setBodyZ", &RCharacter::scriptSetPartZ<kBody>},
        {"setArmsZ", &RCharacter::scriptSetPartZ<kArms>},
    };
    for (const Method& m : methods) {
        const L link(this, m.call);
        addMethodProperty(m.name, &link);
    }
    addEventProperty("finished");
    addEventProperty("clicked");
}

namespace {

// Arguments are taken in the order number, x, y, z. Two negative coordinates select the position
// stored in the data, so -1, -1 works while -1, 40 is taken literally. The character starts
// unshown until a script calls showPose or plays something.
QXScriptableObject* makeCharacter() {
    const int16_t number = int16_t(nextNumber());
    int32_t x = nextNumber();
    int32_t y = nextNumber();
    const int32_t z = nextNumber();
    if (x < 0 && y < 0) x = y = kUseRegPoint;
    return new RCharacter(number, x, y, z, 0);
}

QXSR characterClass("RCharacter", makeCharacter);

}  // namespace
