// QXAnimation playback: the frame stepper and its commands.
//
// A frame step falls due 1000 / rate ms after the previous due time (not
// after the tick that took it), so a late animation catches up one frame per
// tick. Due times are compared wrap-safe. Every call out of a step (links,
// script events, completions) may delete the animation; the step then ends
// without touching it again.
#include "framework/media/qxanimplay.h"

#include <algorithm>
#include <memory>

#include "framework/core/qxlink.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxanim.h"
#include "framework/media/qxtwindow.h"
#include "framework/media/qxwave.h"
#include "platform/backend.h"

// ---- guards ------------------------------------------------------------------

QXAnimationGuard* QXAnimationGuard::top_ = nullptr;

QXAnimationGuard::QXAnimationGuard(QXAnimation* a) : animation_(a), below_(top_) { top_ = this; }

QXAnimationGuard::~QXAnimationGuard() { top_ = below_; }

void QXAnimationGuard::forget(const QXAnimation* a) {
    for (QXAnimationGuard* g = top_; g; g = g->below_)
        if (g->animation_ == a) g->animation_ = nullptr;
}

bool callOutOf(QXAnimation* a, const QXLink* link) {
    if (!link) return true;
    QXAnimationGuard guard(a);
    const std::unique_ptr<QXLink> copy(link->clone());
    copy->call();
    return guard.alive();
}

bool callOutOfWithValue(QXAnimation* a, const QXLink* link, std::intptr_t value) {
    if (!link) return true;
    QXAnimationGuard guard(a);
    const std::unique_ptr<QXLink> copy(link->clone());
    copy->callWithValue(value);
    return guard.alive();
}

bool triggerOutOf(QXAnimation* a, const char* eventName) {
    QXAnimationGuard guard(a);
    a->trigger(eventName);
    return guard.alive();
}

// ---- the frame step ----------------------------------------------------------

namespace {

// A due time of 0 means "not scheduled"; a computed one never is 0.
int32_t dueTime(uint32_t t) { return t == 0 ? 1 : int32_t(t); }

// What a command did to the frame step.
enum class Next { goOn, endStep, gone };

int32_t stepMs(const QXAnimation& a) { return 1000 / (a.frameRate > 0 ? a.frameRate : 1); }

}  // namespace

void QXAnimation::stepEntry() {
    if (entryIndex < endIndex && entries[entryIndex].cel != kAnimEnd) ++entryIndex;
}

namespace {

// Halted at the end of a counted loop: the picture shown last stays.
Next haltAtEnd(QXAnimation& a) {
    a.state = kAnimHalted;
    QXAnimationGuard guard(&a);
    a.onPause();
    if (!guard.alive()) return Next::gone;
    int32_t i = std::min(a.entryIndex, a.endIndex);
    while (i > 0 && a.entries[i].cel < 0) --i;
    a.entryIndex = std::max(i, 0);
    return Next::endStep;
}

Next frameSoundCommand(QXAnimation& a, int16_t soundId) {
    QXWaveSound* sound = a.loadFrameSound(soundId);
    if (!sound) {
        a.stepEntry();
        return Next::goOn;
    }
    const bool sync = a.syncToSound != 0;
    using L = QXLinkToObj<QXAnimation>;
    if (sync) {
        a.state = kAnimHalted;
        const L started(&a, &QXAnimation::frameSoundStartedSync, soundId);
        sound->setStartedLink(&started);
        a.soundStartDelay = int32_t(milliseconds());
    } else {
        const L started(&a, &QXAnimation::frameSoundStarted, soundId);
        sound->setStartedLink(&started);
    }
    QXAnimationGuard guard(&a);
    sound->play(1);
    if (!guard.alive()) return Next::gone;
    const L finished(&a, &QXAnimation::frameSoundFinished, soundId);
    sound->setFinishedLink(&finished);
    a.stepEntry();
    return sync ? Next::endStep : Next::goOn;
}

// Runs commands from entryIndex until a picture entry is reached (true) or
// the step ends (false; also when a call-out deleted the animation).
bool runCommands(QXAnimation& a) {
    bool jumpedBack = false;
    // Two passes over the sequence are the most a step needs; a handler that
    // keeps moving the animation back before its command must not hold the
    // step for ever.
    for (int32_t visits = 0;; ++visits) {
        if (visits > 2 * (a.endIndex + 1)) return false;
        a.entryIndex = std::clamp(a.entryIndex, 0, a.endIndex);
        const AnimEntry e = a.entries[a.entryIndex];
        if (e.cel >= 0) return true;
        Next next = Next::goOn;
        switch (e.cel) {
        case kAnimEnd:
            if (a.loopCount == 0) {
                a.state = kAnimStopped;
                a.setVisible(0);
                a.setDirtyState(kTrinketClean);
                a.entryIndex = 0;
                return false;
            }
            [[fallthrough]];
        case kAnimLoop:
            if (a.loopCount == 1) {
                a.loopCount = 0;
                next = haltAtEnd(a);
                break;
            }
            // A second jump back without a picture between would spin in
            // this step for ever ([end] looping, [loop, end]...).
            if (jumpedBack) return false;
            jumpedBack = true;
            a.entryIndex = 0;
            if (a.loopCount > 0) --a.loopCount;
            if (!callOutOf(&a, a.loopLink)) next = Next::gone;
            break;
        case kAnimPause:
            if (a.loopCount == 0) {
                a.state = kAnimHalted;
                QXAnimationGuard guard(&a);
                a.onPause();
                if (!guard.alive()) next = Next::gone;
            }
            if (next != Next::gone) a.stepEntry();
            break;
        case kAnimFrameSound:
            if (a.frameSoundsEnabled && QXAnimation::frameSoundLoader) next = frameSoundCommand(a, e.param);
            else a.stepEntry();
            break;
        default:
            if (e.cel <= kAnimSpecial) {
                if (!callOutOfWithValue(&a, a.specialLink, e.cel) || !triggerOutOf(&a, "special")) {
                    next = Next::gone;
                    break;
                }
            }
            a.stepEntry();
            break;
        }
        if (next != Next::goOn) return false;
    }
}

// Asks for a synchronised frame sound a little early, so that the picture
// after it meets the sound's real start.
void correctForSoundStart(QXAnimation& a) {
    if (!a.frameSoundsEnabled || !a.syncToSound || !QXAnimation::frameSoundLoader) return;
    const int16_t next = a.entries[a.entryIndex].cel;
    if (next == kAnimFrameSound || (next == kAnimLoop && a.entries[0].cel == kAnimFrameSound)) {
        a.nextFrameTime = dueTime(uint32_t(a.nextFrameTime) - uint32_t(a.soundStartDelay));
        a.useSharedClock = 0;
    }
}

}  // namespace

void QXAnimation::tick() {
    if (!entries || endIndex < 0) return;
    const uint32_t now = (useSharedClock && nextFrameTime != 0 && window) ? window->passClock : milliseconds();
    if (state == kAnimSoundStarted) {
        soundStartDelay = int32_t(now - uint32_t(soundStartDelay));
        nextFrameTime = dueTime(now);
        state = kAnimRunning;
    } else if (state != kAnimRunning) {
        return;
    } else if (nextFrameTime != 0 && int32_t(now - uint32_t(nextFrameTime)) < 0) {
        platform::noteDeadline(uint32_t(nextFrameTime));  // the idle loop wakes for the frame
        return;
    }
    const uint32_t base = nextFrameTime != 0 ? uint32_t(nextFrameTime) : now;
    nextFrameTime = dueTime(base + uint32_t(stepMs(*this)));
    platform::noteDeadline(uint32_t(nextFrameTime));

    runningAnimation = this;
    if (!runCommands(*this)) return;
    showEntry(0);
    if (state != kAnimHalted) stepEntry();
    if (stopAt != -1 && entryIndex == stopAt) {
        stop();
        stopAt = -1;
        return;
    }
    correctForSoundStart(*this);
}

void QXAnimation::onPause() {
    if (pauseWaitsForSounds && !pausePending && soundsPlaying > 0) {
        pausePending = 1;
        return;
    }
    pausePending = 0;
    if (!callOutOf(this, pauseLink)) return;
    if (!triggerOutOf(this, "paused")) return;
    signalDone();
}

// ---- running -------------------------------------------------------------------

void QXAnimation::play() {
    nextFrameTime = 0;
    state = kAnimRunning;
    markDirty();
}

void QXAnimation::rewind() {
    state = kAnimStopped;
    int32_t i = 0;
    while (i < endIndex && entries[i].cel < 0) ++i;
    entryIndex = i < endIndex ? i : 0;
    showEntry(0);
}

void QXAnimation::resume() {
    if (state != kAnimHalted) return;
    state = kAnimRunning;
    nextFrameTime = 0;
}

void QXAnimation::stop() {
    if (state != kAnimStopped) state = kAnimHalted;
    pausePending = 0;
    // Stopping a sound reports its end, which may drop a record: walk a copy.
    const AOSoundRecordList records = frameSounds;
    for (const auto& r : records) r->stopSound();
}

void QXAnimation::pause() {
    if (state != kAnimStopped) state = kAnimHalted;
    for (const auto& r : frameSounds) r->pauseSound();
}

void QXAnimation::unpause() {
    if (state == kAnimHalted) {
        state = kAnimRunning;
        nextFrameTime = 0;
    }
    for (const auto& r : frameSounds) r->resumeSound();
}

void QXAnimation::seekFrame(int32_t n, int32_t) {
    if (n <= 0) return;
    int32_t target = -1;
    int32_t seen = 0;
    for (int32_t i = 0; i < endIndex && seen < n; ++i)
        if (entries[i].cel >= 0) {
            target = i;
            ++seen;
        }
    if (target >= 0) seekEntry(target, 1);
    stop();
}

void QXAnimation::setStopAt(int32_t index) { stopAt = index; }
void QXAnimation::setLoopCount(int32_t n) { loopCount = n; }
