// Low-level mixer: a self-contained mixer beside the wave mixer. LLSound reads
// an 8-bit mono RIFF WAVE stream into two 8 KB halves; LLSoundManager mixes
// up to eight voices, on request, into output buffers of just the size asked
// for and queues them on a device of its own. It is driven by calls
// (provideSoundFor, LLSoundManager::service) instead of an idle task. The
// game plays its sounds through QXWaveSound; nothing in it uses this mixer.
#pragma once

#include <cstdint>
#include <string>

#include "framework/media/qxsound.h"
#include "platform/audio.h"

class QXIStream;
class LLSound;

// Voice flag bits of an output buffer.
enum : uint8_t {
    kLLVoiceStarted = 1,
    kLLVoiceEnded = 2,
    kLLVoicePaused = 4,
    kLLVoiceResumed = 8,
};

constexpr int kLLVoiceCount = 8;
constexpr int32_t kLLHalfSize = 8192;

class LLSoundOutBuffer {
public:
    explicit LLSoundOutBuffer(int32_t size);
    ~LLSoundOutBuffer();
    LLSoundOutBuffer(const LLSoundOutBuffer&) = delete;
    LLSoundOutBuffer& operator=(const LLSoundOutBuffer&) = delete;

    void clear();  // every byte 128
    void send();   // prepare, then write
    void prepare();
    void write();
    bool isDone() const;
    void unprepare();

    LLSoundOutBuffer* next = nullptr;
    platform::WaveBuffer* header = nullptr;
    int32_t size = 0;
    uint8_t* data = nullptr;
    uint8_t voiceFlags[kLLVoiceCount] = {};
};

// The family's one device.
void openLLDevice(uint32_t rate);
void resetLLDevice();
void closeLLDevice();
platform::WaveOut* llDevice();

struct LLVoice {
    int32_t priorityClass = 1;
    LLSound* sound = nullptr;
    int32_t sequence = 0;
};

class LLSoundManager {
public:
    // The one manager, made on first use.
    static LLSoundManager* instance();
    // The manager when one exists, else null.
    static LLSoundManager* existing();

    static void service();
    static void shutdown();
    static void pauseOutput();
    static void resumeOutput();

    bool addVoice(LLSound* sound);
    void removeVoice(LLSound* sound);
    void markPaused(LLSound* sound);
    int findVoice(const LLSound* sound) const;

    LLVoice voices[kLLVoiceCount];
    LLSoundOutBuffer* first = nullptr;
    LLSoundOutBuffer* last = nullptr;
    uint32_t deviceRate = 0;
    int32_t nextSequence = 0;
    int32_t pausedFlag = 0;

private:
    LLSoundManager();
    ~LLSoundManager();
    void serviceQueue();
    friend void provideSoundFor(int32_t ms, const char* tag);
};

// Queues about `ms` milliseconds (0 means 60) of all voices, when a manager
// exists. The tag names the caller.
void provideSoundFor(int32_t ms, const char* tag = nullptr);

struct LLHalf {
    uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t cursor = 0;  // offset of the next byte
    int32_t filled = 0;
};

struct LLChunk {
    const uint8_t* data = nullptr;
    int32_t count = 0;
    uint8_t flags = 0;
};

class LLSound : public QXSound {
public:
    // The stream stays the caller's, also when its header is refused (the
    // sound then keeps none and every operation does nothing).
    LLSound(QXIStream* stream, int32_t priorityClass = 1, int openNow = 1);
    ~LLSound() override;

    const char* kindTag() const override { return "LLSound"; }
    void play(int async) override;
    void stop() override;
    void open() override;
    void close() override;
    void setVolume(int32_t percent) override;
    int32_t volume() const override { return ownVolume; }
    uint32_t durationMs() const override;
    void pause() override;
    void resume() override;
    void waitUntilDone() override;

    bool readHeader();
    void readNextBuffer(int half);
    uint64_t bytesAvailable() const;
    LLChunk nextChunk(int32_t max);
    bool checkEnded();
    void refill();

    QXIStream* stream = nullptr;
    int32_t heldWhole = 0;
    int32_t priorityClass = 1;
    int32_t state = 0;  // 0 stopped, 1 open, 2 playing, 3 paused
    int32_t startPending = 0;
    int32_t resumePending = 0;
    LLHalf halves[2];
    int32_t current = 0;
    int32_t dataLength = 0;
    int32_t dataOffset = 0;
    int32_t bytesConsumed = 0;
    uint32_t sampleRate = 0;
    int32_t ownVolume = 100;
    uint8_t* volumeTable = nullptr;  // null at volume 100

private:
    uint8_t* ownedHalves[2] = {nullptr, nullptr};
};

struct LLTunerRecord {
    uint32_t interval = 0;
    const char* previousTag = nullptr;
    const char* tag = nullptr;
    uint32_t underrun = 0;
    uint32_t bufferMs = 0;
    uint32_t queuedMs = 0;
};

// Timing statistics of provideSoundFor, written as debug lines.
class LLSoundTuner {
public:
    static constexpr int kHistory = 40;

    static LLSoundTuner* instance();
    static LLSoundTuner* existing();
    static void reportAndEnd();

    void noteCall(const char* tag);
    void noteBufferSent(uint32_t ms);
    void noteQueued(uint32_t ms);
    void noteOutputUnderrun();
    void noteReadUnderrun();
    void mixStarted();
    void mixEnded();
    void report();

    uint32_t calls = 0;
    uint32_t buffersSent = 0;
    uint32_t outputUnderruns = 0;
    uint32_t readUnderruns = 0;
    uint32_t totalMs = 0, smallestMs = 0, largestMs = 0;
    uint32_t smallestMix = 0, largestMix = 0;
    LLTunerRecord history[kHistory];
    uint32_t lastCallTime = 0;
    bool haveLastCall = false;
    const char* lastTag = nullptr;
    int32_t currentRecord = -1;
    uint32_t mixStart = 0;
};

// Writes a debug line, padded with blanks to the longest line written so far.
void debugLine(const char* text);
// Where debug lines go (stderr when none); for tests.
void setDebugLineSink(void (*sink)(const std::string& line));
