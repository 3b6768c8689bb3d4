// Wave output device and system sounds.
//
// The device plays 8-bit unsigned mono samples (128 = silence). It is polled
// from the main thread: the caller hands it buffer descriptors whose memory
// stays the caller's and is read by the device at the moment it plays the
// bytes, so a buffer may still be edited after it was written (under the
// device lock). A buffer's done flag is set once its last byte was consumed.
//
// Opening and closing are logical: the physical output (SDL in the real
// backend) stays open once started and converts from the logical rate, so
// opening a device never reopens the hardware. Several logical devices may be
// open at once; their output is mixed.
//
// The output follows the running backend (before any backend runs: real only
// when BRUMELOS_BACKEND is "sdl"); the environment variable BRUMELOS_AUDIO
// ("sdl" or "headless") overrides that, e.g. for tests of the real output
// through SDL's disk driver while the windowing layer is headless.
//
// Headless backend: a virtual device driven by the virtual millisecond clock.
// While a device is open, running, not stalled and has buffers queued, it
// consumes rate x elapsed virtual ms / 1000 bytes; it is idle while nothing is
// queued (no credit builds up) and frozen while paused. Every consumed byte is
// appended to a capture with its virtual time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------
// Buffer descriptors

// Bits of WaveBuffer::flags.
enum : uint32_t {
    kWaveBufferDone = 0x01,      // every byte consumed (or the device was reset)
    kWaveBufferPrepared = 0x02,  // prepared for a device
    kWaveBufferQueued = 0x10,    // written and owned by the device
};

class WaveOut;

// One buffer handed to a device. The caller owns the descriptor and the data;
// both must stay alive until the buffer is done or the device was reset.
// `flags` is shared with the device thread: read it through waveBufferDone /
// waveBufferFlags (the headless device catches up with the clock there).
struct WaveBuffer {
    uint8_t* data = nullptr;
    uint32_t length = 0;  // bytes to play
    uint32_t user = 0;    // free for the caller
    uint32_t flags = 0;   // kWaveBuffer* bits; written by the device
    uint32_t loops = 0;   // unused, kept 0

    // Device bookkeeping; do not touch.
    WaveBuffer* nextQueued = nullptr;
    uint32_t consumed = 0;
    WaveOut* owner = nullptr;
};

// ---------------------------------------------------------------------------
// Devices. All functions are main-thread only and accept a null device
// (doing nothing, or answering false / 0).

// Opens a logical 8-bit mono device at `rate` samples per second (1000 to
// 96000). Returns null when there is no audio output or it cannot play at
// that rate. The device starts running.
WaveOut* openWaveOut(uint32_t rate);

// Resets (every queued buffer done) and forgets the device.
void closeWaveOut(WaveOut* device);

// Marks the buffer prepared for the device; false when the buffer is queued
// or has no data.
bool prepareWaveBuffer(WaveOut* device, WaveBuffer* buffer);

// Clears the prepared mark; false while the device still owns the buffer.
bool unprepareWaveBuffer(WaveOut* device, WaveBuffer* buffer);

// Appends a prepared buffer to the device's queue (clears done, sets queued).
// Writes while the device is paused accumulate and start together on restart.
bool writeWaveBuffer(WaveOut* device, WaveBuffer* buffer);

// Holds the output at the byte reached. Idempotent.
void pauseWaveOut(WaveOut* device);

// Continues a paused device. Does nothing when it runs.
void restartWaveOut(WaveOut* device);

// Stops at once: every queued buffer becomes done (queued bit cleared), the
// queue is empty, the position is 0 and the device runs again (not paused).
void resetWaveOut(WaveOut* device);

// Bytes consumed since the device was opened or last reset.
uint64_t waveOutPosition(WaveOut* device);

// Rate the device was opened at, 0 for null.
uint32_t waveOutRate(WaveOut* device);

bool waveOutPaused(WaveOut* device);

// The buffer's flags / done bit as the device left them. In the headless
// backend the device first consumes up to the current virtual time.
uint32_t waveBufferFlags(const WaveBuffer* buffer);
bool waveBufferDone(const WaveBuffer* buffer);

// Catches every headless device up with the virtual clock (no-op in the real
// backend, whose device runs on its own thread). The functions above call it;
// it is public for the clock and for tests.
void updateWaveOut();

// Scoped device lock: while held, the device does not read any queued buffer,
// so the caller may rewrite queued bytes consistently. Hold it briefly.
class WaveOutLock {
public:
    WaveOutLock();
    ~WaveOutLock();
    WaveOutLock(const WaveOutLock&) = delete;
    WaveOutLock& operator=(const WaveOutLock&) = delete;
};

// The one busy-wait step for code that waits for the device (sounds played
// synchronously). Real backend: sleeps about `ms` milliseconds. Headless:
// advances the virtual clock by `ms` and catches the devices up, so a wait
// loop always makes progress and never spins for ever.
void waitForWaveOut(uint32_t ms = 1);

// Releases the physical output (program end). Logical devices still open are
// closed first.
void shutdownAudio();

// ---------------------------------------------------------------------------
// System sounds: one at a time, on an output of their own. Results: 0 success,
// 1 failure (missing or unreadable file, not a RIFF WAVE of 8- or 16-bit PCM,
// no output). Synchronous plays return when the sound has ended.

// `path` is a framework path (Windows form; translated by the file layer).
int playSystemSoundFile(const char* path, bool async);
// `data` is a whole RIFF WAVE image. Asynchronous play copies what it needs,
// so the memory may be freed after the call.
int playSystemSoundMemory(const void* data, size_t size, bool async);
// Stops the system sound, if any. Always 0.
int stopSystemSoundOutput();

// ---------------------------------------------------------------------------
// Headless test API (no effect on the real backend unless stated).

namespace headless_audio {

// Every byte consumed by any headless device, in consumption order (system
// sounds excepted). Past 8 Mi bytes the older half is dropped.
struct Capture {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> timesMs;  // virtual time at which each byte played
    std::vector<uint32_t> rates;    // rate of the device that played it
};
const Capture& capture();
void clearCapture();

// Log of device calls in order: "open 22050", "open-failed 11025", "close",
// "pause", "restart", "reset", "sys-play file <path> ok", "sys-play memory
// <size> failed", "sys-stop"; the newest entries (platform/recent.h).
const std::vector<std::string>& log();
void clearLog();

// No output at all: every open fails.
void setNoDevice(bool on);
// Opens at this rate fail (call again to add more rates); 0 clears the list.
void setOpenFailsAtRate(uint32_t rate);
// A stalled device consumes nothing (time passes without progress).
void setStall(bool on);

// Logical devices open now, and the rate of the most recently opened one.
int openDeviceCount();
uint32_t lastOpenRate();
// Buffers queued (not done) on all devices.
size_t queuedBufferCount();

// Restores every switch, empties capture and log and closes all devices.
void reset();

}  // namespace headless_audio

}  // namespace platform
