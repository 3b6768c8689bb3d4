// SoundAction: plays one sound as an action and completes at its end. With
// asynchronous loading on it first asks the registry for its "WAVE"
// resource. A sound that cannot be made completes the action after its
// messages, so a queue never waits for it. A halt withdraws a pending
// request; the next start requests again.
#pragma once

#include <cstdint>

#include "actions/action.h"

class RSound;

class SoundAction : public Action {
public:
    // Plays the resource once; the action makes and owns the sound.
    explicit SoundAction(int16_t waveId);
    // Plays the given sound, which stays the caller's.
    explicit SoundAction(RSound* sound);
    ~SoundAction() override;

    void start() override;
    void halt() override;

    RSound* sound = nullptr;
    int16_t waveId = 0;
    int32_t ownsSound = 0;
    int32_t requested = 0;
    int32_t loaded = 0;
    int32_t waiting = 0;

private:
    void loadDone();
    void playNow();
    void soundDone();
};

class SOBSoundActionAdapter : public SOBActionAdapter {};
