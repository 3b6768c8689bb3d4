// RSound and SndPlyr, with their script classes "RSound" and "SndPlyr".
#include "objects/rsound.h"

#include <cstdlib>
#include <memory>

#include "framework/core/qxstream.h"
#include "framework/media/qxwave.h"
#include "objects/ralarm.h"
#include "runtime/alerts.h"
#include "runtime/registry.h"

// ---- RSound ----------------------------------------------------------------

RSound::RSound(int32_t id, int32_t rep) : resourceId(id), repeat(rep) {
    if (id == 0) {
        reportScriptError("RSound constructor -- resID is 0");
        return;
    }
    stream = ResourceRegistry::getResource(int16_t(id), "WAVE");
    if (!stream) {
        reportScriptError("Sound id not found: %d", id);
        return;
    }
    if (!stream->open) stream->setBuffer(-1, nullptr);
    waveSound = new QXWaveSound(stream, 1);
    attachWaveLinks();
    // Looping is left to the wave sound itself, while a positive repeat needs the alarm:
    // finished() starts it at each end and alarmRang() plays again. With repeat 5, a 3-second
    // sound begins about every 8 seconds.
    if (repeat == 0) {
        waveSound->setLoops(-1);
    } else if (repeat > 0) {
        alarm = new RAlarm(repeat);
        const QXLinkToObj<RSound> rang(this, &RSound::alarmRang);
        alarm->setDoneLink(&rang);
    }
}

// The wave sound goes before the stream it was built on. An object whose constructor returned
// early holds nulls here, which delete accepts.
RSound::~RSound() {
    delete waveSound;
    waveSound = nullptr;
    delete stream;
    stream = nullptr;
    delete alarm;
    alarm = nullptr;
    delete doneLink;
    doneLink = nullptr;
    delete startLink;
    startLink = nullptr;
}

void RSound::attachWaveLinks() {
    const QXLinkToObj<RSound> st(this, &RSound::started);
    const QXLinkToObj<RSound> fi(this, &RSound::finished);
    waveSound->setStartedLink(&st);
    waveSound->setFinishedLink(&fi);
}

void RSound::play() {
    if (!waveSound) {
        alertLogged("RSound::play -- No Sound ID Provided!");
        return;
    }
    gameLog("sound %d", static_cast<int>(resourceId));
    waveSound->play(1);
}

void RSound::stop() {
    if (waveSound) waveSound->stop();
}

void RSound::pause() {
    if (waveSound) waveSound->pause();
}

void RSound::resume() {
    if (waveSound) waveSound->resume();
}

void RSound::started() { QXLink::fire(startLink); }

void RSound::finished() {
    // The copy keeps this end's completion whatever "finished" does to the
    // done link; the completion may delete the sound.
    const std::unique_ptr<QXLink> done(doneLink ? doneLink->clone() : nullptr);
    // The alarm is started before any handler or completion runs, because the completion may
    // delete this object and the alarm with it.
    if (alarm) alarm->start();
    trigger("finished");
    // This must stay the last step: for a sound of SndPlyr the call lands in release(), which
    // deletes this very RSound, so no member may be touched afterwards.
    if (done) done->call();
}

// Binds the wave links again, replays, and gives the alarm its seconds for the next round. The
// alarm is not started here but in finished(), so the pause counts from the end of the sound.
void RSound::alarmRang() {
    if (!waveSound) return;
    attachWaveLinks();
    play();
    alarm->setSeconds(repeat);
}

void RSound::declareMembers() {
    using L = QXLinkToObj<RSound>;
    const L start(this, &RSound::play);
    addMethodProperty("start", &start);
    const L stopLink(this, &RSound::stop);
    addMethodProperty("stop", &stopLink);
    const L pauseLink(this, &RSound::pause);
    addMethodProperty("pause", &pauseLink);
    const L resumeLink(this, &RSound::resume);
    addMethodProperty("resume", &resumeLink);
    addEventProperty("finished");
}

// ---- SndPlyr -------------------------------------------------------------------

SndPlyr::~SndPlyr() {
    delete current;
    current = nullptr;
}

// The old sound is detached from current before it is deleted, so current does not point at a
// dying object. The done link is set before play(), so that an end reported early still reaches
// release(). Repeat -1 means neither loop nor alarm.
void SndPlyr::playSound(int32_t number) {
    RSound* old = current;
    current = nullptr;
    delete old;
    current = new RSound(number, -1);
    const QXLinkToObj<SndPlyr> done(this, &SndPlyr::release);
    current->setDoneLink(&done);
    current->play();
}

void SndPlyr::release() {
    RSound* old = current;
    current = nullptr;
    delete old;
}

void SndPlyr::scriptPlaySound() { playSound(std::atoi(nextArg())); }

void SndPlyr::declareMembers() {
    const QXLinkToObj<SndPlyr> play(this, &SndPlyr::scriptPlaySound);
    addMethodProperty("playSound", &play);
}

// ---- script classes --------------------------------------------------------------

namespace {

QXScriptableObject* makeSound() {
    // The words are read in separate statements to fix their order, id first. A word that is not a
    // number becomes 0, which is a reported error as id but an endless loop as repeat.
    const int32_t id = std::atoi(QXScriptableObject::nextArg());
    int32_t repeat = std::atoi(QXScriptableObject::nextArg());
    if (repeat < 0) repeat = -1;
    return new RSound(id, repeat);
}

QXScriptableObject* makeSndPlyr() { return new SndPlyr; }

QXSR soundClass("RSound", makeSound);
QXSR playerClass("SndPlyr", makeSndPlyr);

}  // namespace
