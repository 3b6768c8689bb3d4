// Wave sounds: a sound read from a RIFF WAVE file or a big-endian sound
// resource, played through the shared software mixer (qxmixer.h). Samples are
// 8-bit unsigned mono, 128 being silence, whatever the header says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "framework/media/qxsound.h"

class QXIStream;

// What a sound's header says: 0 everywhere when no header was recognised.
struct QXWaveHeader {
    int64_t dataLength = 0;
    int64_t dataOffset = 0;
    uint32_t sampleRate = 0;
};

// Reads the header from the first block of the data (`n` bytes). RIFF WAVE
// when bytes 0-3 are "RIFF" and 8-11 "WAVE", otherwise a sound resource of
// format 1 or 2. Never reads outside the block; the data length is not yet
// clamped to the stream.
QXWaveHeader parseWaveHeader(const uint8_t* block, size_t n);

// One output buffer a sound was mixed into, and the sound's state just before.
struct QXWaveMixRecord {
    int32_t buffer = -1;
    const uint8_t* source = nullptr;
    int32_t count = 0;
    int32_t position = 0;
    int32_t loopsDone = 0;
    int32_t preloadIndex = 0;
    int32_t ringReadIndex = 0;
};

class QXWaveSound : public QXSound {
public:
    // Reads the header; with preload the sound is opened at once (a streamed
    // sound reads its first blocks now). The stream stays the caller's.
    QXWaveSound(QXIStream* stream, int preload = 1);
    // Stops without a finished notice and closes the sound.
    ~QXWaveSound() override;

    const char* kindTag() const override { return "QXWaveSound"; }
    void play(int async) override;
    void stop() override;
    void open() override;
    void close() override;
    void setVolume(int32_t percent) override;
    int32_t volume() const override { return volumePercent; }
    uint32_t durationMs() const override;
    void pause() override;
    void resume() override;
    void waitUntilDone() override;

    // The part to play; a negative length means to the end of the data.
    void setRange(int32_t start, int32_t length);

    // Mixer side (qxmixer.cpp).
    void startMixing(bool resumed);
    void finish();
    void unmix();
    // Streaming side (qxwavestream.cpp).
    const uint8_t* nextSourceBlock();
    void restartPass();

    // True when the stream holds the whole data in memory (mixed in place).
    bool heldWhole() const;
    bool isStreamed() const { return !heldWhole(); }

    // Settings shared by every wave sound (see qxmixer.h for the meaning).
    static void setBufferSize(int32_t n);
    static void setBufferCount(int32_t n);
    static void setLeadBuffers(int32_t n);
    static void setMinQueuedBuffers(int32_t n);

    static void pauseAll();
    static void resumeAll();
    static void stopAll();

    // Links called with the number of milliseconds the output came late.
    static QXList<QXLink> delayLinks;

    int32_t dataLength = 0;
    int32_t position = 0;
    int32_t rangeStart = 0;
    int32_t rangeEnd = -1;
    int32_t dataOffset = 0;
    QXIStream* stream = nullptr;
    uint8_t* volumeTable = nullptr;  // 256 entries while playing
    int32_t sampleRate = 0;
    uint8_t** preloadBlocks = nullptr;
    uint8_t* preloadMemory = nullptr;
    int32_t preloadCount = 0;  // blocks allocated for the preload
    int32_t preloadIndex = 0;
    uint8_t** ringBlocks = nullptr;
    uint8_t* ringMemory = nullptr;
    int32_t ringBlockCount = 0;
    int32_t ringReadIndex = 0;
    int32_t ringWriteIndex = 0;
    int32_t ringCount = 0;
    int32_t bytesRead = 0;
    int32_t firstRecord = -1;
    int32_t lastRecord = -1;
    int32_t leadIn = 0;
    int32_t mark = 0;
    QXWaveMixRecord* mixRecords = nullptr;
    int32_t mixRecordCount = 0;
    int32_t recordsHeld = 0;  // records from first to last still of use

    // Played while there is no device: notices come from the clock instead.
    bool silent = false;
    bool silentStartPending = false;
    uint32_t silentPassStart = 0;   // clock at the start of the current pass
    uint32_t silentPausedAt = 0;    // elapsed ms of the pass when paused

private:
    void fillVolumeTable(uint8_t* table, int32_t v) const;
    void freePlayState();
    void readHeader();
    friend struct QXWaveMixerAccess;
};
