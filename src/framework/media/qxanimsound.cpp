// QXAnimation frame sounds: the loader, the per-animation records and the
// sound notices.
#include "framework/media/qxanimsound.h"

#include <algorithm>

#include "framework/core/qxlink.h"
#include "framework/core/qxstream.h"
#include "framework/media/qxanim.h"
#include "framework/media/qxanimplay.h"
#include "framework/media/qxwave.h"

// Loads, caches and tracks the sounds named by an animation's frame-sound entries. The loader
// supplies a stream, a record joins it to a wave sound, and later requests find that record by id.
// Start and finish notices keep two counts, one per record and one for the animation; the finish
// that brings the latter to zero raises the sounds-done link. The frame-sound cursor is shared by
// all animations, so one walk with firstFrameSound and nextFrameSound has to end before another
// begins.
QXFrameSoundLoader QXAnimation::frameSoundLoader = nullptr;
int32_t QXAnimation::frameSoundCursor = 0;

// ---- records -------------------------------------------------------------------

AOSoundRecord::AOSoundRecord(QXWaveSound* s, QXIStream* st, int16_t id) : sound(s), stream(st), soundId(id) {}

// The sound was built on the stream, so it must go first and never outlive its data.
AOSoundRecord::~AOSoundRecord() {
    delete sound;
    delete stream;
}

void AOSoundRecord::stopSound() {
    if (!sound) return;
    sound->setStartedLink(nullptr);
    sound->stop();
}

void AOSoundRecord::pauseSound() {
    if (sound) sound->pause();
}

void AOSoundRecord::resumeSound() {
    if (sound) sound->resume();
}

namespace {

AOSoundRecord* recordOf(const AOSoundRecordList& list, int32_t soundId) {
    for (const auto& r : list)
        if (r->soundId == soundId) return r.get();
    return nullptr;
}

// Runs fn(param) for every frame-sound entry of sequence `index` before its
// end entry (-1: the current sequence). Another sequence is selected for the
// walk and the current one selected again afterwards (without force: when
// the selection changed, the current sequence starts again at entry 0).
template <class F>
void forEachFrameSoundEntry(QXAnimation& a, int32_t index, F&& fn) {
    if (a.sequenceCount <= 0 || !a.sequences) return;
    const int32_t was = a.sequenceIndex;
    if (index != -1) a.setSequence(index, 0);
    // There is no length test: the walk relies on the end entry, which is why setParamText refuses
    // to overwrite one. The callback must not change the selected sequence, as e points into its
    // entries.
    for (const AnimEntry* e = a.entries; e->cel != kAnimEnd; ++e)
        if (e->cel == kAnimFrameSound) fn(e->param);
    if (index != -1) a.setSequence(was, 0);
}

bool linkTargets(const QXLink* link, const QXAnimation* a) { return link && link->target() == a; }

}  // namespace

// ---- loading -------------------------------------------------------------------

QXWaveSound* QXAnimation::loadFrameSound(int16_t soundId) {
    // A repeated id returns the cached sound, which keeps the list at one record per id. Failures
    // are not cached, so the next request asks the loader again.
    if (AOSoundRecord* r = recordOf(frameSounds, soundId)) return r->sound;
    if (!frameSoundLoader) return nullptr;
    QXIStream* s = frameSoundLoader(soundId);
    if (!s) return nullptr;
    auto record = std::make_shared<AOSoundRecord>(new QXWaveSound(s, 1), s, soundId);
    frameSounds.push_back(record);
    return record->sound;
}

void QXAnimation::preloadFrameSounds(int32_t sequence) {
    forEachFrameSoundEntry(*this, sequence, [this](int16_t id) { loadFrameSound(id); });
}

void QXAnimation::unloadFrameSounds(int32_t sequence) {
    if (frameSounds.empty()) return;
    forEachFrameSoundEntry(*this, sequence, [this](int16_t id) {
        // Only this animation's hold is dropped; a copy sharing the record keeps it alive. An id
        // used by other sequences goes too and has to be loaded again for them. A second entry
        // with the same id simply finds nothing left to erase.
        std::erase_if(frameSounds, [id](const std::shared_ptr<AOSoundRecord>& r) { return r->soundId == id; });
    });
}

void QXAnimation::preloadAllFrameSounds() {
    const int32_t was = sequenceIndex;
    for (int32_t i = 0; i < sequenceCount; ++i) {
        setSequence(i, 0);
        // The sequence is already selected, so -1 avoids selecting it and switching back on every
        // pass.
        preloadFrameSounds(-1);
    }
    setSequence(was, 0);
}

void QXAnimation::unloadAllFrameSounds() { frameSounds.clear(); }

void QXAnimation::releasePlayback() {
    // Comes first, so that guards held further up the call stack already see the animation as gone
    // while its sounds are being stopped.
    QXAnimationGuard::forget(this);
    // A record shared with a copy outlives this animation: a sound still
    // playing for this one must not report to it any more.
    for (const auto& r : frameSounds) {
        QXWaveSound* s = r->sound;
        // The links tell for whom the sound is playing: one that reports to a copy is left
        // playing.
        if (!s || (!linkTargets(s->startedLink(), this) && !linkTargets(s->finishedLink(), this))) continue;
        // Both links go before the stop, which leaves the sound no way to call back into this
        // animation.
        s->setStartedLink(nullptr);
        s->setFinishedLink(nullptr);
        s->stop();
    }
    unloadAllFrameSounds();
}

// ---- settings and queries ------------------------------------------------------

void QXAnimation::setFrameSoundsEnabled(int32_t on) {
    // Compares truth values, so going from 1 to 2 counts as no change.
    if ((on != 0) == (frameSoundsEnabled != 0)) return;
    frameSoundsEnabled = on;
    if (on) return;
    pausePending = 0;
    // The copied list keeps the records alive and the loop valid even if stopping a sound leads to
    // changes in frameSounds.
    const AOSoundRecordList records = frameSounds;
    for (const auto& r : records) r->stopSound();
}

void QXAnimation::setSoundsDoneLink(const QXLink* link) { QXLink::store(soundsDoneLink, link); }

namespace {

// The frame number is 1 plus the picture entries before the sound, so a sound is counted with the
// picture that follows it. For the entries cel, sound, cel, sound the walk reports 2 and then 3.
// The first loop recounts the entries before start, which keeps a resumed walk consistent.
QXWaveSound* frameSoundFrom(QXAnimation& a, int32_t start, int16_t* outId, int32_t* outFrame) {
    int32_t frame = 1;
    for (int32_t i = 0; i < start && i < a.endIndex; ++i)
        if (a.entries[i].cel >= 0) ++frame;
    for (int32_t i = std::max(start, 0); i < a.endIndex; ++i) {
        const AnimEntry& e = a.entries[i];
        if (e.cel >= 0) ++frame;
        if (e.cel != kAnimFrameSound) continue;
        QXAnimation::frameSoundCursor = i;
        if (outId) *outId = e.param;
        if (outFrame) *outFrame = frame;
        // A sound that is not loaded gives null here as well, but with outFrame at least 1;
        // outFrame 0 marks the end of the walk.
        const AOSoundRecord* r = recordOf(a.frameSounds, e.param);
        return r ? r->sound : nullptr;
    }
    // Parked at the end, so that further nextFrameSound calls keep finding nothing.
    QXAnimation::frameSoundCursor = a.endIndex;
    if (outId) *outId = 0;
    if (outFrame) *outFrame = 0;
    return nullptr;
}

}  // namespace

QXWaveSound* QXAnimation::firstFrameSound(int16_t* outId, int32_t* outFrame) {
    return frameSoundFrom(*this, 0, outId, outFrame);
}

QXWaveSound* QXAnimation::nextFrameSound(int16_t* outId, int32_t* outFrame) {
    return frameSoundFrom(*this, frameSoundCursor + 1, outId, outFrame);
}

int32_t QXAnimation::isDone(int32_t* outHalted, int32_t* outSilent) {
    const int32_t halted = state == kAnimHalted;
    const int32_t silent = std::none_of(frameSounds.begin(), frameSounds.end(),
                                        [](const std::shared_ptr<AOSoundRecord>& r) { return r->playing > 0; });
    if (outHalted) *outHalted = halted;
    if (outSilent) *outSilent = silent;
    return halted && silent;
}

int32_t QXAnimation::isBusy(int32_t* outRunning, int32_t* outSounding) {
    // Not the exact opposite of isDone: a silent animation whose state is neither halted nor one
    // of these two gives 0 from both.
    const int32_t running = state == kAnimRunning || state == kAnimSoundStarted;
    const int32_t sounding = std::any_of(frameSounds.begin(), frameSounds.end(),
                                         [](const std::shared_ptr<AOSoundRecord>& r) { return r->playing > 0; });
    if (outRunning) *outRunning = running;
    if (outSounding) *outSounding = sounding;
    return running || sounding;
}

// ---- notices -------------------------------------------------------------------

void QXAnimation::frameSoundStarted(std::intptr_t soundId) {
    AOSoundRecord* r = recordOf(frameSounds, int32_t(soundId));
    if (!r) return;
    // The same sound may be started again while it plays, so these are counts and not flags; each
    // start needs its own finish.
    ++r->playing;
    ++soundsPlaying;
    // Last: this deletes the link that is calling.
    if (r->sound) r->sound->setStartedLink(nullptr);
}

void QXAnimation::frameSoundStartedSync(std::intptr_t soundId) {
    // An unknown id must not change the state. The state is set before the call below because that
    // call ends by deleting the link that is calling.
    if (!recordOf(frameSounds, int32_t(soundId))) return;
    state = kAnimSoundStarted;
    frameSoundStarted(soundId);
}

void QXAnimation::frameSoundFinished(std::intptr_t soundId) {
    AOSoundRecord* r = recordOf(frameSounds, int32_t(soundId));
    if (!r) return;
    if (r->playing > 0) --r->playing;
    // Keeps a surplus finish from taking the count below zero or raising the done link again. With
    // two starts, the first finish leaves 1 and returns; the second reaches 0 and goes on.
    if (soundsPlaying <= 0) return;
    if (--soundsPlaying > 0) return;
    QXAnimation* previous = runningAnimation;
    QXAnimationGuard previousGuard(previous);
    runningAnimation = this;
    QXAnimationGuard guard(this);
    // A pause held back while sounds were playing is raised now, unless the animation is running
    // again. It may delete the animation, hence the guard test before the link is called.
    if (pausePending && state != kAnimRunning && state != kAnimSoundStarted) onPause();
    if (guard.alive()) callOutOf(this, soundsDoneLink);
    // An animation deleted meanwhile must not come back as the running one.
    runningAnimation = previousGuard.alive() ? previous : nullptr;
}
