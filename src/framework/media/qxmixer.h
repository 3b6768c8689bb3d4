// The wave mixer: one ring of output buffers on the wave output device, into
// which every playing wave sound is mixed. Buffers are polled from an idle
// task (the pump); a sound started while others are queued joins the queued
// buffers a few buffers (the lead) after the one playing; every write into a
// queued buffer is recorded per sound so that it can be taken out again (stop,
// pause) or given a new volume.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/qxlist.h"
#include "framework/media/qxwave.h"
#include "platform/audio.h"

class QXTask;

struct QXWaveSoundQueueInfo {
    QXList<QXWaveSound> starting;
    QXList<QXWaveSound> ending;
    QXList<QXWaveSound> resuming;
    platform::WaveBuffer header;
};

struct QXWaveMixer {
    // Settings.
    int32_t bufferSize = 1024;
    int32_t bufferCount = 16;
    int32_t leadBuffers = 4;
    int32_t minQueued = 6;
    int32_t ringSize = 32;

    // Device.
    platform::WaveOut* device = nullptr;
    uint32_t deviceRate = 0;
    bool keepOpen = false;
    bool deviceEverOpened = false;  // a later failure counts as a lost device

    int32_t liveCount = 0;
    QXTask* pumpTask = nullptr;
    uint8_t* outputBuffers = nullptr;
    QXWaveSoundQueueInfo* queue = nullptr;
    int16_t* accumulator = nullptr;
    uint8_t* silence = nullptr;  // one buffer of 128s, for sounds without data
    int32_t head = -1;
    int32_t tail = -1;
    int32_t previousTail = -1;

    QXList<QXWaveSound> playing;
    QXList<QXWaveSound> draining;
    QXList<QXWaveSound> paused;
    QXList<QXWaveSound> silent;  // played while there is no device

    QXWaveSound* readAheadCursor = nullptr;
    int32_t underrunCountdown = 0;
    uint32_t lastWriteTime = 0;
    bool devicePaused = false;
    uint32_t pauseTime = 0;
};

// The one mixer.
QXWaveMixer& waveMixer();

// Device.
bool probeWaveDevice(bool keepOpen);
void openWaveDevice(uint32_t rate);
void closeWaveDevice();
void resetWaveQueue();
void restartWaveDevice();

// Mixer life (first sound made, last sound gone).
void initWaveMixer();
void termWaveMixer();

// One new buffer at the tail.
void mixNextBuffer();
// The idle task's body, once per loop turn.
void QXWaveSoundPump(std::intptr_t = 0);
void serviceHeadBuffer();
// One streaming block for the sound whose turn it is (qxwavestream.cpp).
void readAhead();

// Calls fn for every sound played silently (no device) at the time of the
// call, also when fn changes the list.
void forEachSilentSound(void (*fn)(QXWaveSound*));

// Flags of a queue record's buffer (the device catches up first).
uint32_t waveBufferState(int32_t index);
inline bool waveBufferIsDone(uint32_t flags) { return (flags & platform::kWaveBufferDone) != 0; }

// Mixing primitives over n bytes, 128 being silence, clipped to 0..255.
void addBytes(uint8_t* dst, const uint8_t* src, size_t n);
void addThroughTable(uint8_t* dst, const uint8_t* src, size_t n, const uint8_t* table);
void subtractBytes(uint8_t* dst, const uint8_t* src, size_t n);
void subtractThroughTable(uint8_t* dst, const uint8_t* src, size_t n, const uint8_t* table);
void copyThroughTable(uint8_t* dst, const uint8_t* src, size_t n, const uint8_t* table);
void accumulate(int16_t* acc, const uint8_t* src, size_t n);
void accumulateThroughTable(int16_t* acc, const uint8_t* src, size_t n, const uint8_t* table);
void mixToBytes(uint8_t* dst, const int16_t* acc, size_t n);

// Restores the default settings and forgets all state (tests; no sound may
// exist).
void resetWaveMixerForTests();
