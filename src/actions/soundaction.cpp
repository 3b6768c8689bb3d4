#include "actions/soundaction.h"

#include <cstdlib>

#include "objects/rsound.h"
#include "runtime/registry.h"

SoundAction::SoundAction(int16_t id) : waveId(id), ownsSound(1) {}

SoundAction::SoundAction(RSound* s) : sound(s) {}

SoundAction::~SoundAction() {
    // A request still out must not call back into a deleted action.
    if (requested && !loaded) ResourceRegistry::cancelLoadResource(waveId, "WAVE");
    if (!sound) return;
    if (ownsSound) {
        delete sound;
    } else if (sound->doneLink && sound->doneLink->target() == this) {
        // A borrowed sound must not complete a deleted action.
        sound->setDoneLink(nullptr);
    }
    sound = nullptr;
}

void SoundAction::start() {
    if (sound || loaded || !gAsyncLoading) {
        playNow();
        return;
    }
    waiting = 1;
    if (requested) return;
    requested = 1;
    const QXLinkToObj<SoundAction> arrived(this, &SoundAction::loadDone);
    ResourceRegistry::loadResource(waveId, "WAVE", &arrived);
}

void SoundAction::loadDone() {
    loaded = 1;
    if (waiting) playNow();
}

void SoundAction::playNow() {
    waiting = 0;
    if (!sound) {
        sound = new RSound(waveId, -1);
        ownsSound = 1;
        QXScriptableObject::setClass(sound, "RSound");
    }
    const QXLinkToObj<SoundAction> done(this, &SoundAction::soundDone);
    sound->setDoneLink(&done);
    sound->play();
    // A sound that could not be made never ends: complete after its messages.
    if (!sound->hasSound()) complete();
}

void SoundAction::soundDone() { complete(); }

void SoundAction::halt() {
    if (waveId != 0) ResourceRegistry::cancelLoadResource(waveId, "WAVE");
    waiting = 0;
    // A withdrawn request is made again by the next start.
    if (!loaded) requested = 0;
    if (sound) {
        sound->setDoneLink(nullptr);
        sound->stop();
    }
}

namespace {

Action* makeSoundAction() { return new SoundAction(int16_t(std::atoi(nextActionWord()))); }

QXSR soundActionClass("SoundAction", scriptFactory<SOBSoundActionAdapter, makeSoundAction>);

}  // namespace
