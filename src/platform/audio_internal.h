// Shared internals of the wave output devices (not for use outside
// src/platform/audio*.cpp).
#pragma once

#include "platform/audio.h"

#include <cstdint>
#include <mutex>

namespace platform {

// One logical device. Guarded by audioMutex().
class WaveOut {
public:
    uint32_t rate = 0;
    bool paused = false;
    bool system = false;  // the system-sound output
    WaveBuffer* head = nullptr;
    WaveBuffer* tail = nullptr;
    uint64_t position = 0;  // bytes consumed since open or reset

    // Headless timing: bytes consumed since baseMs.
    uint32_t baseMs = 0;
    uint64_t sinceBase = 0;

    // Real backend: resampling phase against the physical rate.
    uint32_t phase = 0;

    WaveOut* nextDevice = nullptr;

    // Takes the next byte of the queue; false when the queue is empty. The
    // finished buffer is marked done and leaves the queue.
    bool takeByte(uint8_t& out);
    // Peeks at the next byte without consuming it.
    bool peekByte(uint8_t& out) const;
    // Returns every queued buffer done.
    void dropQueue();
};

std::recursive_mutex& audioMutex();

// Head of the list of open logical devices (guarded by audioMutex()).
WaveOut*& deviceList();

bool audioIsHeadless();

// Headless backend hooks (audio_headless.cpp).
namespace headless_audio_impl {
bool mayOpen(uint32_t rate);
void logLine(const std::string& line);
uint32_t now();
void advance(uint32_t ms);
void catchUp(WaveOut* device);  // consumes up to the current virtual time
void rebase(WaveOut* device);   // restarts timing at the current time
}  // namespace headless_audio_impl

// Real backend hooks (audio_sdl.cpp).
namespace sdl_audio {
bool ensureOpen();  // the physical output, opened once
void shutdown();
}  // namespace sdl_audio

}  // namespace platform
