// The background sound: at most one looping "WAVE" under the scenes, chosen
// by number, with a mute flag the player sets. Its samples are read into
// one shared buffer reserved at start-up; a sound larger than that buffer
// gets a buffer of its own. RBackgroundSound is the script view.
#pragma once

#include <cstdint>

#include "engine/qxscriptable.h"

class QXIStream;
class QXWaveSound;

inline constexpr int32_t kBackgroundBufferSize = 1177000;

class BackgroundSound {
public:
    // With id 0 nothing; else the "WAVE" resource (reported when missing).
    explicit BackgroundSound(int32_t id);
    ~BackgroundSound();
    BackgroundSound(const BackgroundSound&) = delete;
    BackgroundSound& operator=(const BackgroundSound&) = delete;

    // Starts it unless muted or already playing.
    void play();

    QXWaveSound* sound = nullptr;  // owned; null when the resource was missing
    QXIStream* stream = nullptr;   // owned
    int32_t id = 0;
};

void allocBackgroundSoundBuffer();
// Chooses the background sound (0: none) without starting it; the current
// number again changes nothing.
void setBackgroundSoundId(int32_t id);
void startBackgroundSound();
void stopBackgroundSound();
void pauseBackgroundSound();
void resumeBackgroundSound();
void setBackgroundSoundMuted(int32_t flag);
int32_t isBackgroundSoundMuted();
// Deletes the current background sound (the choice goes back to none).
void deleteBackgroundSound();
// Deletes the current background sound and frees the shared buffer.
void freeBackgroundSound();

BackgroundSound* currentBackgroundSound();
int32_t backgroundSoundPlaying();
const uint8_t* backgroundSoundBuffer();

class RBackgroundSound : public QXScriptableObject {
public:
    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;

    void start() { startBackgroundSound(); }
    void stop() { stopBackgroundSound(); }
    void pause() { pauseBackgroundSound(); }
    void resume() { resumeBackgroundSound(); }
};
