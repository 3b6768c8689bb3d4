/*
 * Makes a character speak, move, play a named action or change its pose as a step of a scene. The
 * longer actions first request what is missing, count the arrivals, then hand the character a
 * completion link that completes the action. The character may go away at any such step, so it is
 * fetched anew through CharacterRef after calls that could end it. Halting takes the character's
 * completion link away before stopping it, so the stop does not complete the action.
 */
#include "actions/charactions.h"

#include <cstdlib>

#include "actions/animact.h"
#include "engine/rvar.h"
#include "objects/rchar/rchar.h"
#include "runtime/alerts.h"
#include "runtime/registry.h"

CharacterRef::CharacterRef(RCharacter* c) : character(c), alive(c ? c->aliveToken() : nullptr) {}

void DeferredFrameEventList::transferToCharacter(RCharacter* c, int16_t actionId) {
    if (!c) return;
    // Adding an event may end the character. The shared token can still be read then, and the loop
    // checks it before touching the character again.
    const std::shared_ptr<bool> alive = c->aliveToken();
    for (auto* e = specs.head; e && *alive; e = e->next) {
        const DeferredFrameEventSpec& s = *e->item;
        if (s.kind == DeferredFrameEventSpec::kSound) c->addFrameSound(actionId, s.frame, s.soundId);
        else c->addFrameLink(actionId, s.frame, s.link);
    }
}

namespace {

// SpeechAction requests each of these under the one speech id; its pending count of 3 must match
// the length of this table.
const char* const kSpeechTypes[] = {"LIPS", "LIP3", "WAVE"};

// An action going away takes back the completion link it gave the
// character, so the character's end of the activity calls nothing freed.
void forgetLinkTo(const CharacterRef& ref, const void* action) {
    RCharacter* c = ref.get();
    // A link that has since been replaced by another action's is left alone.
    if (c && c->completionLink && c->completionLink->target() == action) c->setCompletionLink(nullptr);
}

}  // namespace

// ---- SpeechAction ---------------------------------------------------------------------

SpeechAction::SpeechAction(RCharacter* c, int16_t id) : character(c), speechId(id) {}

SpeechAction::~SpeechAction() {
    if (pending > 0) cancelRequests();
    forgetLinkTo(character, this);
}

void SpeechAction::cancelRequests() {
    for (const char* type : kSpeechTypes) ResourceRegistry::cancelLoadResource(speechId, type);
}

void SpeechAction::start() {
    RCharacter* c = character.get();
    if (!c) {
        complete();
        return;
    }
    c->stopCurrent();
    // Stopping the current activity may run its completion and with it remove the character.
    if (!character.get()) return;
    // Set before the first request, since an arrival may come inside the call. Speech takes this
    // route whatever gAsyncLoading says.
    pending = 3;
    const QXLinkToObj<SpeechAction> arrived(this, &SpeechAction::resourceArrived);
    for (const char* type : kSpeechTypes) ResourceRegistry::loadResource(speechId, type, &arrived);
}

void SpeechAction::resourceArrived() {
    // Only the third arrival speaks. A halt sets pending to 0, so a late arrival would bring it to
    // -1 and be ignored.
    if (--pending != 0) return;
    if (RCharacter* c = character.get()) {
        const QXLinkToObj<SpeechAction> done(this, &SpeechAction::spoken);
        c->speak(speechId, &done);
    }
}

void SpeechAction::spoken() { complete(); }

void SpeechAction::halt() {
    RCharacter* c = character.get();
    if (!c) return;
    // Cleared before the stop, so that ending the speech early cannot run spoken.
    c->setCompletionLink(nullptr);
    c->stopCurrent();
    cancelRequests();
    pending = 0;
}

// ---- CharacterAction -------------------------------------------------------------------

CharacterAction::CharacterAction(RCharacter* c, int32_t t, int32_t id) : character(c), type(t), actionId(id) {}

// The link is taken back first; requests are cancelled only while the action still waits for them.
CharacterAction::~CharacterAction() {
    forgetLinkTo(character, this);
    if (waiting) {
        if (namedType()) ResourceRegistry::cancelLoadResource(actionId, "ASEQ");
        if (frameEvents) frameEvents->cancelWaves();
    }
    delete frameEvents;
}

// Frame events are tied to an action id, which only the named types carry; for the others the
// event is dropped with a script error.
bool CharacterAction::acceptsFrameEvents(const char* what) {
    if (namedType()) return true;
    reportScriptError("Frame events need a named action -- CharacterAction::%s.", what);
    return false;
}

void CharacterAction::addFrameSound(int32_t frame, int32_t waveId) {
    if (!acceptsFrameEvents("addFrameSound")) return;
    if (!frameEvents) frameEvents = new DeferredFrameEventList;
    frameEvents->addFrameSound(frame, int16_t(waveId));
}

void CharacterAction::addFrameLink(int32_t frame, const QXLink* link) {
    if (!acceptsFrameEvents("addFrameLink")) return;
    if (!frameEvents) frameEvents = new DeferredFrameEventList;
    frameEvents->addFrameLink(frame, link);
}

void CharacterAction::start() {
    RCharacter* c = character.get();
    // Types outside 1 to 8 complete at once; the factory lets such a type through, 0 with a script
    // error.
    if (!c || type < 1 || type > 8) {
        complete();
        return;
    }
    pending = 0;
    waiting = true;
    // Type 7 waits for its resources even when asynchronous loading is off. A missing animation
    // and two frame sounds make pending 3; the types without a name go on at once.
    if (namedType() && (gAsyncLoading || type == 7)) {
        if (!c->hasActionAnim(int16_t(actionId))) ++pending;
        if (frameEvents) pending += frameEvents->countWaves();
    }
    if (pending == 0) {
        goOn();
        return;
    }
    const QXLinkToObj<CharacterAction> arrived(this, &CharacterAction::resourceArrived);
    const ActionData* rec = c->findAction(int16_t(actionId));
    if (!rec || !rec->anim) ResourceRegistry::loadResource(actionId, "ASEQ", &arrived);
    if (frameEvents) frameEvents->requestWaves(&arrived);
}

void CharacterAction::resourceArrived() {
    // Once halt has cleared waiting, arrivals are ignored; otherwise the last one goes on.
    if (!waiting || --pending > 0) return;
    goOn();
}

void CharacterAction::goOn() {
    waiting = false;
    RCharacter* c = character.get();
    if (!c) return;
    if (frameEvents) {
        // The events go to the character before it plays, so that they are in place from the first
        // frame.
        frameEvents->transferToCharacter(c, int16_t(actionId));
        if (!character.get()) return;
    }
    const QXLinkToObj<CharacterAction> done(this, &CharacterAction::played);
    c->playPath(int16_t(actionId), type, &done);
}

void CharacterAction::played() { complete(); }

void CharacterAction::halt() {
    RCharacter* c = character.get();
    if (!c) return;
    // Only named types ever request an animation, so only they have one to cancel.
    if (namedType()) ResourceRegistry::cancelLoadResource(actionId, "ASEQ");
    if (frameEvents) frameEvents->cancelWaves();
    waiting = false;
    c->setCompletionLink(nullptr);
    c->stopCurrent();
}

// ---- CharacterAnimAction ----------------------------------------------------------------

CharacterAnimAction::CharacterAnimAction(RCharacter* c, int16_t id) : character(c), actionId(id) {}

CharacterAnimAction::~CharacterAnimAction() {
    forgetLinkTo(character, this);
    if (waiting) {
        ResourceRegistry::cancelLoadResource(actionId, "ASEQ");
        if (frameEvents) frameEvents->cancelWaves();
    }
    delete frameEvents;
}

// This action always has an id, so unlike CharacterAction it takes frame events without a check.
void CharacterAnimAction::addFrameSound(int32_t frame, int32_t waveId) {
    if (!frameEvents) frameEvents = new DeferredFrameEventList;
    frameEvents->addFrameSound(frame, int16_t(waveId));
}

void CharacterAnimAction::addFrameLink(int32_t frame, const QXLink* link) {
    if (!frameEvents) frameEvents = new DeferredFrameEventList;
    frameEvents->addFrameLink(frame, link);
}

void CharacterAnimAction::start() {
    RCharacter* c = character.get();
    if (!c) {
        complete();
        return;
    }
    pending = 0;
    waiting = true;
    // Follows CharacterAction::start, but waits only with asynchronous loading on.
    if (gAsyncLoading) {
        if (!c->hasActionAnim(actionId)) ++pending;
        if (frameEvents) pending += frameEvents->countWaves();
    }
    if (pending == 0) {
        goOn();
        return;
    }
    const QXLinkToObj<CharacterAnimAction> arrived(this, &CharacterAnimAction::resourceArrived);
    const ActionData* rec = c->findAction(actionId);
    if (!rec || !rec->anim) ResourceRegistry::loadResource(actionId, "ASEQ", &arrived);
    if (frameEvents) frameEvents->requestWaves(&arrived);
}

void CharacterAnimAction::resourceArrived() {
    if (!waiting || --pending > 0) return;
    goOn();
}

void CharacterAnimAction::goOn() {
    waiting = false;
    RCharacter* c = character.get();
    if (!c) return;
    if (frameEvents) {
        frameEvents->transferToCharacter(c, actionId);
        // The events now belong to the character; dropping the list keeps a second start from
        // adding them again. It is freed before the check below, so it goes even if the character
        // has gone.
        delete frameEvents;
        frameEvents = nullptr;
        if (!character.get()) return;
    }
    const QXLinkToObj<CharacterAnimAction> done(this, &CharacterAnimAction::played);
    // Played as interrupting, in place of the path call CharacterAction uses.
    c->playNamedAction(actionId, RCharacter::kInterrupting, &done);
}

void CharacterAnimAction::played() { complete(); }

void CharacterAnimAction::halt() {
    RCharacter* c = character.get();
    if (!c) return;
    ResourceRegistry::cancelLoadResource(actionId, "ASEQ");
    if (frameEvents) frameEvents->cancelWaves();
    waiting = false;
    c->setCompletionLink(nullptr);
    c->stopCurrent();
}

// ---- pose actions ---------------------------------------------------------------------------

SettledPoseAction::SettledPoseAction(RCharacter* c) : character(c) {}

// Completes in the same call, with or without a character, so a queue moves on at once.
void SettledPoseAction::start() {
    if (RCharacter* c = character.get()) c->showPose();
    complete();
}

void SettledPoseAction::halt() {
    RCharacter* c = character.get();
    if (!c) return;
    c->setCompletionLink(nullptr);
    c->stopCurrent();
}

SetHidePoseAction::SetHidePoseAction(RCharacter* c) : character(c) {}

void SetHidePoseAction::start() {
    if (RCharacter* c = character.get()) c->hidePose();
    complete();
}

void SetHidePoseAction::halt() {
    RCharacter* c = character.get();
    if (!c) return;
    c->setCompletionLink(nullptr);
    c->stopCurrent();
    // Stopping may have removed the character, so it is fetched again. The pose is then hidden
    // once more, so a halted action still ends with it hidden.
    if ((c = character.get())) c->hidePose();
}

// ---- script classes ---------------------------------------------------------------------------

void SOBCharacterActionAdapter::declareMembers() {
    SOBActionAdapter::declareMembers();
    const QXLinkToObj<SOBCharacterActionAdapter> add(this, &SOBCharacterActionAdapter::scriptAddFrameSound);
    addMethodProperty("addFrameSound", &add);
}

void SOBCharacterActionAdapter::scriptAddFrameSound() {
    // The frame comes first, then the wave id; both words are consumed even when the action was
    // released.
    const int32_t frame = std::atoi(nextArg());
    const int32_t wave = std::atoi(nextArg());
    if (auto* a = static_cast<CharacterAction*>(action)) a->addFrameSound(frame, wave);
}

namespace {

// The character a creation word names; null (with "Character not found."
// when asked) when the variable holds no character.
RCharacter* namedCharacter(bool report) {
    auto* c = dynamic_cast<RCharacter*>(theHeap.objectNamed(nextActionWord()));
    if (!c && report) reportScriptError("Character not found.");
    return c;
}

Action* makeSpeech() {
    // The character's name must be read before the speech id, hence the separate statement. An
    // unknown name gives no message here; the action just completes when started.
    RCharacter* c = namedCharacter(false);
    return new SpeechAction(c, int16_t(std::atoi(nextActionWord())));
}

Action* makeCharacterAction() {
    RCharacter* c = namedCharacter(true);
    const int32_t type = std::atoi(nextActionWord());
    // A word that is not a number also reads as 0 and ends up here. The action is still made, and
    // its start completes at once.
    if (type == 0) reportScriptError("Bad anim type.");
    // Only types 7 and 8 read a further word. The id is cut to 16 bits, so 70000 would become
    // 4464.
    const int32_t actionId = type == 7 || type == 8 ? int32_t(int16_t(std::atoi(nextActionWord()))) : 0;
    return new CharacterAction(c, type, actionId);
}

Action* makeSettled() { return new SettledPoseAction(namedCharacter(true)); }
Action* makeHide() { return new SetHidePoseAction(namedCharacter(true)); }

QXSR speechClass("SpeechAction", scriptFactory<SOBSpeechActionAdapter, makeSpeech>);
QXSR characterActionClass("CharacterAction", scriptFactory<SOBCharacterActionAdapter, makeCharacterAction>);
QXSR settledClass("SettledPoseAction", scriptFactory<SOBSettledPoseActionAdapter, makeSettled>);
QXSR hidePoseClass("SetHidePoseAction", scriptFactory<SOBSetHidePoseActionAdapter, makeHide>);

}  // namespace
