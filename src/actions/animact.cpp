/*
 * Plays script animations as actions, together with an optional sound and events tied to frames.
 * AnimAction counts the resources it lacks, asks for them, and builds and plays the animation when
 * the count reaches zero; with synchronous loading it takes the same path with a count of one.
 * PlayAnimAction waits at most for its sound and plays an animation it borrows. Both learn of the
 * end through the animation's pause link, which they take back from a borrowed animation. Settings
 * given before the animation exists are stored and applied in create.
 */
#include "actions/animact.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/rvar.h"
#include "framework/media/qxwave.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "runtime/alerts.h"
#include "runtime/eventq.h"
#include "runtime/registry.h"

// ---- deferred frame events ---------------------------------------------------

DeferredFrameEventSpec::DeferredFrameEventSpec(int32_t k, int32_t f, int16_t id, const QXLink* l)
    : kind(k), frame(f), soundId(id), link(l ? l->clone() : nullptr) {}

DeferredFrameEventSpec::~DeferredFrameEventSpec() { delete link; }

DeferredFrameEventList::~DeferredFrameEventList() { specs.clear(true); }

void DeferredFrameEventList::addFrameSound(int32_t frame, int16_t soundId) {
    specs.append(new DeferredFrameEventSpec(DeferredFrameEventSpec::kSound, frame, soundId, nullptr));
}

void DeferredFrameEventList::addFrameLink(int32_t frame, const QXLink* link) {
    specs.append(new DeferredFrameEventSpec(DeferredFrameEventSpec::kLink, frame, 0, link));
}

// Must count exactly the entries requestWaves asks for, since callers add this number to their
// pending count. A sound id listed twice counts twice, because it is also requested twice.
int32_t DeferredFrameEventList::countWaves() const {
    int32_t n = 0;
    for (auto* e = specs.head; e; e = e->next)
        if (e->item->kind == DeferredFrameEventSpec::kSound) ++n;
    return n;
}

void DeferredFrameEventList::requestWaves(const QXLink* link) {
    for (auto* e = specs.head; e; e = e->next)
        if (e->item->kind == DeferredFrameEventSpec::kSound)
            ResourceRegistry::loadResource(e->item->soundId, "WAVE", link);
}

void DeferredFrameEventList::cancelWaves() {
    for (auto* e = specs.head; e; e = e->next)
        if (e->item->kind == DeferredFrameEventSpec::kSound)
            ResourceRegistry::cancelLoadResource(e->item->soundId, "WAVE");
}

// Each spec keeps ownership of its link after the transfer.
void DeferredFrameEventList::transferTo(RAnimation* a) {
    if (!a) return;
    for (auto* e = specs.head; e; e = e->next) {
        const DeferredFrameEventSpec& s = *e->item;
        if (s.kind == DeferredFrameEventSpec::kSound) a->addFrameSound(s.frame, s.soundId);
        else a->addFrameLink(s.frame, s.link);
    }
}

// ---- AnimAction -----------------------------------------------------------------

AnimAction::AnimAction(int16_t id, int32_t px, int32_t py, int32_t pz, int16_t sid)
    : animId(id), soundId(sid), x(px), y(py), z(pz), ownsAnim(1), ownsSound(1) {}

// Ownership follows how each part is given: an id means the action makes the object and deletes
// it, a pointer means it borrows it.
AnimAction::AnimAction(RAnimation* a, int16_t sid) : soundId(sid), anim(a), ownsAnim(0), ownsSound(1) {}

AnimAction::AnimAction(RAnimation* a, RSound* s) : anim(a), sound(s), ownsAnim(0), ownsSound(0) {}

AnimAction::AnimAction(int16_t id, int32_t px, int32_t py, int32_t pz, RSound* s)
    : animId(id), x(px), y(py), z(pz), sound(s), ownsAnim(1), ownsSound(0) {}

AnimAction::~AnimAction() {
    // Requests still out must not call back into a deleted action.
    if (pending > 0) {
        if (!anim) ResourceRegistry::cancelLoadResource(animId, "ASEQ");
        if (!sound && soundId != 0) ResourceRegistry::cancelLoadResource(soundId, "WAVE");
        if (deferred) deferred->cancelWaves();
    }
    EventQ::cancelLinksTo(this);
    // A borrowed sound outlives the action, so a start link that leads to play must not stay on
    // it.
    if (sound && !ownsSound && sound->startLink && sound->startLink->target() == this) sound->setStartLink(nullptr);
    if (ownsAnim) delete anim;
    else takePauseLinkBack();
    anim = nullptr;
    if (ownsSound) delete sound;
    sound = nullptr;
    if (ownsRemapTable) delete[] remapTable;
    remapTable = nullptr;
    delete deferred;
    deferred = nullptr;
}

void AnimAction::takePauseLinkBack() {
    if (anim && anim->pauseLink && anim->pauseLink->target() == this) anim->setPauseLink(nullptr, 0);
}

void AnimAction::start() {
    if (!gAsyncLoading) {
        pending = 0;
    } else {
        // Counts one for a missing sound, one for a missing animation and one per deferred frame
        // sound: with neither loaded and two frame sounds, pending is 1 + 1 + 2 = 4. An id of 0
        // means no sound.
        pending = (!sound && soundId != 0 ? 1 : 0) + (!anim ? 1 : 0) + (deferred ? deferred->countWaves() : 0);
    }
    if (pending == 0) {
        // Nothing to wait for: a count of one lets resourceArrived bring it to zero and go on at
        // once.
        pending = 1;
        resourceArrived();
        return;
    }
    const QXLinkToObj<AnimAction> arrived(this, &AnimAction::resourceArrived);
    // Counted before any request: a request may complete inside the call.
    if (!anim) ResourceRegistry::loadResource(animId, "ASEQ", &arrived);
    if (!sound && soundId != 0) ResourceRegistry::loadResource(soundId, "WAVE", &arrived);
    if (deferred) deferred->requestWaves(&arrived);
}

void AnimAction::resourceArrived() {
    // Each arrival takes one off, and only the last goes on to build and play.
    if (--pending > 0) return;
    pending = 0;
    create();
    if (!anim || !anim->hasData()) {
        // The animation could not be made: nothing would ever end it.
        complete();
        return;
    }
    if (soundId != 0 && !sound) {
        sound = new RSound(soundId, -1);
        ownsSound = 1;
    }
    if (!sound || !sound->hasSound()) {
        // A sound that cannot play never starts the animation: play without it.
        play();
        return;
    }
    // The first frame is shown while the sound gets going; play then runs from the sound's start
    // link, which keeps picture and sound together.
    anim->rewind();
    anim->show();
    sound->waveSound->setLoops(soundLoops);
    const QXLinkToObj<AnimAction> startPlay(this, &AnimAction::play);
    sound->setStartLink(&startPlay);
    sound->play();
}

// Does nothing when the animation exists, so the stored settings are applied only once. The new
// animation stays hidden until it is to be played.
void AnimAction::create() {
    if (anim) return;
    anim = new RAnimation(animId, x, y);
    QXScriptableObject::setClass(anim, "RAnimation");
    anim->clickable = 0;
    anim->setZ(z);
    anim->hide();
    anim->clickable = 0;
    // The entries stay in the deferred list, so a later start with asynchronous loading counts and
    // requests their waves again.
    if (deferred) deferred->transferTo(anim);
    if (remapTable) anim->setColorRemap(remapCount, remapTable, ownsRemapTable);
    // Zero means no rate was set and leaves the animation's own timing alone. A rate of its own
    // also takes the animation off the shared clock, as in setFrameRate.
    if (frameRate != 0) {
        anim->frameRate = frameRate;
        anim->useSharedClock = 0;
    }
    if (cursor != 0) anim->setCursor(cursor);
}

void AnimAction::play() {
    // The start link has done its work; left in place, it would run play again whenever the sound
    // started anew.
    if (sound) sound->setStartLink(nullptr);
    const QXLinkToObj<AnimAction> doneLink(this, &AnimAction::done);
    anim->setPauseLink(&doneLink, 0);
    anim->rewind();
    anim->show();
    // The qualified call runs QXAnimation's own play and bypasses any override in RAnimation.
    anim->QXAnimation::play();
}

void AnimAction::done() {
    if (anim) {
        anim->hide();
        anim->stopFrameSounds();
        if (!ownsAnim) takePauseLinkBack();
    }
    if (sound) sound->stop();
    // Completion comes last, because its receiver may release this action, as an owning
    // ActionQueue does.
    complete();
}

// Undoes whichever stage was reached: a part that does not exist yet has its request cancelled,
// one that exists is stopped.
void AnimAction::halt() {
    if (!anim) {
        ResourceRegistry::cancelLoadResource(animId, "ASEQ");
    } else {
        anim->stop();
        anim->hide();
        anim->stopFrameSounds();
        if (!ownsAnim) takePauseLinkBack();
    }
    if (!sound) {
        if (soundId != 0) ResourceRegistry::cancelLoadResource(soundId, "WAVE");
    } else {
        // Without this, a sound start still to come would play the animation after the halt.
        sound->setStartLink(nullptr);
        sound->stop();
    }
    if (deferred) deferred->cancelWaves();
    // A pause link already posted must not complete a halted action.
    EventQ::cancelLinksTo(this);
}

// Before the animation exists the event is stored for create; afterwards it goes straight to the
// animation. addFrameLink does the same.
void AnimAction::addFrameSound(int32_t frame, int16_t id) {
    if (anim) {
        anim->addFrameSound(frame, id);
        return;
    }
    if (!deferred) deferred = new DeferredFrameEventList;
    deferred->addFrameSound(frame, id);
}

void AnimAction::addFrameLink(int32_t frame, const QXLink* link) {
    if (anim) {
        anim->addFrameLink(frame, link);
        return;
    }
    if (!deferred) deferred = new DeferredFrameEventList;
    deferred->addFrameLink(frame, link);
}

void AnimAction::setSpecialLink(const QXLink* link) {
    // Forces creation, so the position and the settings stored so far take effect now, and later
    // settings go directly to the animation.
    create();
    anim->setSpecialLink(link);
}

// The table holds count pairs of bytes, so 3 pairs take 6 bytes. With copy set, the action keeps
// and later frees its own copy; otherwise the caller's table must stay valid until create has
// handed it over. A null table or a count of 0 or less drops the stored remap.
void AnimAction::setColorRemap(int16_t count, const uint8_t* pairs, int32_t copy) {
    if (anim) {
        anim->setColorRemap(count, pairs, copy);
        return;
    }
    remapCount = count;
    if (ownsRemapTable) delete[] remapTable;
    remapTable = nullptr;
    ownsRemapTable = copy;
    if (count <= 0 || !pairs) {
        ownsRemapTable = 0;
        return;
    }
    if (!copy) {
        remapTable = const_cast<uint8_t*>(pairs);
        return;
    }
    remapTable = new uint8_t[size_t(count) * 2];
    std::memcpy(remapTable, pairs, size_t(count) * 2);
}

void AnimAction::setFrameRate(int32_t fps) {
    if (!anim) {
        // A rate of 0 stored here counts as unset in create, while an existing animation receives
        // it as given.
        frameRate = fps;
        return;
    }
    anim->frameRate = fps;
    anim->useSharedClock = 0;
}

void AnimAction::setCursor(int32_t id) {
    if (anim) anim->setCursor(id);
    else cursor = id;
}

// ---- show and hide ----------------------------------------------------------------

void ShowAnimAction::start() {
    if (anim) anim->QXTrinket::show();
    complete();
}

void ShowAnimAction::halt() {
    // Halting jumps to the end state: the animation is shown and the completion link is called
    // too. A runner must therefore forget the action before halting it, as
    // ActionQueue::haltCurrent does. HideAnimAction behaves alike.
    if (anim) start();
}

void HideAnimAction::start() {
    if (anim) anim->hide();
    complete();
}

void HideAnimAction::halt() {
    if (anim) start();
}

// ---- PlayAnimAction -----------------------------------------------------------------

PlayAnimAction::PlayAnimAction(RAnimation* a, int32_t sid, int32_t hide) : anim(a), soundId(sid), hideWhenDone(hide) {}

PlayAnimAction::~PlayAnimAction() {
    if (waiting) ResourceRegistry::cancelLoadResource(soundId, "WAVE");
    EventQ::cancelLinksTo(this);
    takePauseLinkBack();
    delete sound;
    sound = nullptr;
}

void PlayAnimAction::takePauseLinkBack() {
    if (anim && anim->pauseLink && anim->pauseLink->target() == this) anim->setPauseLink(nullptr, 0);
}

// With no usable animation the pause link would never be called, so the action completes at once.
// A sound kept from an earlier run is used again without a new request.
void PlayAnimAction::start() {
    if (!anim || !anim->hasData()) {
        complete();
        return;
    }
    if (!gAsyncLoading || soundId == 0 || sound) {
        goOn();
        return;
    }
    const QXLinkToObj<PlayAnimAction> arrived(this, &PlayAnimAction::goOn);
    waiting = 1;
    ResourceRegistry::loadResource(soundId, "WAVE", &arrived);
}

// Reached directly from start or as the target of the sound's request. Here the sound does not
// trigger the picture: the animation is started first and the sound right after it.
void PlayAnimAction::goOn() {
    waiting = 0;
    if (soundId != 0 && !sound) sound = new RSound(soundId, -1);
    const QXLinkToObj<PlayAnimAction> doneLink(this, &PlayAnimAction::doneStep);
    anim->setPauseLink(&doneLink, 0);
    anim->rewind();
    anim->QXTrinket::show();
    anim->QXAnimation::play();
    if (sound) sound->play();
}

void PlayAnimAction::doneStep() {
    // The animation is borrowed, so a later pause in someone else's use of it must not complete
    // this action again.
    takePauseLinkBack();
    if (hideWhenDone) anim->hide();
    if (sound) sound->stop();
    complete();
}

void PlayAnimAction::halt() {
    if (!anim) return;
    waiting = 0;
    ResourceRegistry::cancelLoadResource(soundId, "WAVE");
    // The link goes before the animation is touched below, where play is called again: that brief
    // play must not complete a halted action.
    takePauseLinkBack();
    EventQ::cancelLinksTo(this);
    anim->rewind();
    // An animation that is to stay visible is rewound, shown and stopped straight after play;
    // otherwise it is just hidden.
    if (hideWhenDone == 0) {
        anim->QXTrinket::show();
        anim->QXAnimation::play();
        anim->stop();
    } else {
        anim->hide();
    }
    if (sound) sound->stop();
}

// ---- script classes -------------------------------------------------------------------

void SOBAnimActionAdapter::declareMembers() {
    SOBActionAdapter::declareMembers();
    using L = QXLinkToObj<SOBAnimActionAdapter>;
    const L add(this, &SOBAnimActionAdapter::scriptAddFrameSound);
    addMethodProperty("addFrameSound", &add);
    const L setter(this, &SOBAnimActionAdapter::setCursorText);
    const L getter(this, &SOBAnimActionAdapter::getCursorText);
    addDataProperty("cursor", &setter, &getter);
}

void SOBAnimActionAdapter::scriptAddFrameSound() {
    // Both words are read before the action is checked, so they are consumed even when the action
    // was released.
    const int32_t frame = std::atoi(nextArg());
    const int32_t id = std::atoi(nextArg());
    if (auto* a = static_cast<AnimAction*>(action)) a->addFrameSound(frame, int16_t(id));
}

void SOBAnimActionAdapter::getCursorText(std::intptr_t b) {
    const auto* a = static_cast<AnimAction*>(action);
    // The property link passes the address of the caller's text buffer as an integer; snprintf
    // cuts the text to kGetBufferSize.
    std::snprintf(reinterpret_cast<char*>(b), kGetBufferSize, "%d", a ? a->cursor : 0);
}

void SOBAnimActionAdapter::setCursorText(std::intptr_t t) {
    if (auto* a = static_cast<AnimAction*>(action)) a->setCursor(std::atoi(reinterpret_cast<const char*>(t)));
}

namespace {

// The script animation a creation word names; null with a script error.
RAnimation* namedAnimation() {
    const char* name = nextActionWord();
    auto* a = dynamic_cast<RAnimation*>(theHeap.objectNamed(name));
    // The script error does not stop the factory: the action is made with a null animation and
    // completes as soon as it is started.
    if (!a) reportScriptError("Animation not found: %s", name);
    return a;
}

Action* makeAnimAction() {
    // Each word is read in its own statement, because the order in which function arguments are
    // evaluated is not fixed. A missing word is "" and reads as 0, so leaving out the last one
    // means no sound.
    const int32_t id = std::atoi(nextActionWord());
    int32_t x = std::atoi(nextActionWord());
    int32_t y = std::atoi(nextActionWord());
    const int32_t z = std::atoi(nextActionWord());
    const int32_t sid = std::atoi(nextActionWord());
    // Only two negative coordinates together are replaced: -1 -1 becomes 11111 11111, while -1 40
    // stays as it is.
    if (x < 0 && y < 0) x = y = 11111;
    return new AnimAction(int16_t(id), x, y, z, int16_t(sid));
}

Action* makeShow() { return new ShowAnimAction(namedAnimation()); }
Action* makeHide() { return new HideAnimAction(namedAnimation()); }

Action* makePlay() {
    RAnimation* a = namedAnimation();
    const int32_t sid = std::atoi(nextActionWord());
    const int32_t hide = std::atoi(nextActionWord());
    return new PlayAnimAction(a, sid, hide);
}

QXSR animActionClass("AnimAction", scriptFactory<SOBAnimActionAdapter, makeAnimAction>);
QXSR showAnimClass("ShowAnimAction", scriptFactory<SOBShowAnimActionAdapter, makeShow>);
QXSR playAnimClass("PlayAnimAction", scriptFactory<SOBPlayAnimActionAdapter, makePlay>);
QXSR hideAnimClass("HideAnimAction", scriptFactory<SOBHideAnimActionAdapter, makeHide>);

}  // namespace
