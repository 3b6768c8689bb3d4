// The word-bridge background's random life: one or two tracks, each of which
// waits 1 to 9 seconds, loads one animation picked at random from its list,
// plays it once untouchable and removes it, then waits again. A stop ends the
// waiting and loading at once and lets a shown animation play to its end;
// the pacer's stop link runs once every track has stopped. Nothing is saved.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"

class RAlarm;
class RAnimation;

class TVR3PacerTrack {
public:
    // Arms itself at once. ids: a zero-ended list (not owned) with at least
    // one id; maxSeconds > minSeconds.
    TVR3PacerTrack(const int16_t* ids, int32_t minSeconds, int32_t maxSeconds, int32_t z);
    // Cancels a pending load; deletes the animation, the alarm and the stop
    // link; calls no link.
    ~TVR3PacerTrack();
    TVR3PacerTrack(const TVR3PacerTrack&) = delete;
    TVR3PacerTrack& operator=(const TVR3PacerTrack&) = delete;

    // Waiting or loading: stops now and calls the link. Showing: the link
    // (replacing one stored before; null clears it) runs at the animation's
    // end and the track stays stopped.
    void stop(const QXLink* link);

    void arm();
    void alarmFired();
    void animationLoaded();
    void animationEnded();

    const int16_t* ids;  // not owned
    int32_t idCount = 0;
    int32_t minSeconds, maxSeconds;
    int32_t z;
    RAlarm* alarm = nullptr;  // owned
    int32_t pendingId = 0;
    RAnimation* animation = nullptr;  // owned
    QXLink* stopLink = nullptr;       // owned
};

class TVR3Pacer {
public:
    static constexpr int32_t kMinSeconds = 1;
    static constexpr int32_t kMaxSeconds = 10;

    // The tracks of the area index 0 to 4 (the last has none; others too).
    TVR3Pacer(int32_t index, int32_t z);
    ~TVR3Pacer();
    TVR3Pacer(const TVR3Pacer&) = delete;
    TVR3Pacer& operator=(const TVR3Pacer&) = delete;

    // Stops both tracks; the link (a clone replaces the one stored before;
    // null: none) runs once both have stopped, perhaps inside this call.
    void stop(const QXLink* link);
    void trackStopped();

    // The zero-ended id list of track 0 (A) or 1 (B) for an index; null
    // when that track has none.
    static const int16_t* trackIds(int32_t track, int32_t index);

    TVR3PacerTrack* trackA = nullptr;  // owned
    TVR3PacerTrack* trackB = nullptr;  // owned
    int32_t runningCount = 0;
    QXLink* stopLink = nullptr;  // owned
};
