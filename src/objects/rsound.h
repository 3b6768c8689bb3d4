// Sounds of the scenes: RSound plays a "WAVE" resource once, in an endless
// loop, or again a number of seconds after each end; SndPlyr plays one
// sound at a time on request ("playSound"). SoundAction is in
// actions/soundaction.h.
//
// RSound fires "finished" and then its done link at every end, a stop
// after the start included. The done link is copied before "finished", so
// a handler may replace it, and the end may delete the sound.
#pragma once

#include <cstdint>

#include "engine/qxscriptable.h"
#include "framework/core/qxlink.h"

class QXIStream;
class QXWaveSound;
class RAlarm;

class RSound : public QXScriptableObject {
public:
    // repeat: 0 loop endlessly, > 0 play again that many seconds after each
    // end, < 0 play once. Problems are reported; the object then has no sound.
    RSound(int32_t resourceId, int32_t repeat);
    ~RSound() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;

    void play();
    void stop();
    void pause();
    void resume();
    void setStartLink(const QXLink* link) { QXLink::store(startLink, link); }
    void setDoneLink(const QXLink* link) { QXLink::store(doneLink, link); }
    bool hasSound() const { return waveSound != nullptr; }

    RAlarm* alarm = nullptr;            // owned; only with repeat > 0
    QXWaveSound* waveSound = nullptr;   // owned
    QXIStream* stream = nullptr;        // owned
    QXLink* startLink = nullptr;        // owned
    QXLink* doneLink = nullptr;         // owned
    int32_t resourceId = 0;
    int32_t repeat = -1;

private:
    void started();
    void finished();
    void alarmRang();
    void attachWaveLinks();
};

class SndPlyr : public QXScriptableObject {
public:
    SndPlyr() = default;
    ~SndPlyr() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;

    // The current sound is deleted silently; a new one plays once.
    void playSound(int32_t number);
    void scriptPlaySound();

    RSound* current = nullptr;  // owned

private:
    void release();
};
