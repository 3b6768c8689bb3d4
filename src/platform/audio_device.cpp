// Logical wave output devices shared by both backends.
#include "platform/audio_internal.h"
#include "platform/backend.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace platform {

namespace {

constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 96000;

// Head of a singly linked list of open devices, newest first. It is guarded by audioMutex() and is
// what decides whether a handle is still valid.
WaveOut* gDevices = nullptr;

void unlink(WaveOut* device) {
    // p points at the link itself, either the list head or some nextDevice, so removing the first
    // device needs no special case.
    for (WaveOut** p = &gDevices; *p; p = &(*p)->nextDevice) {
        if (*p == device) {
            *p = device->nextDevice;
            device->nextDevice = nullptr;
            return;
        }
    }
}

// Compares addresses without reading through the handle, so a null or already closed device simply
// answers false. The caller holds the mutex.
bool isOpen(const WaveOut* device) {
    for (WaveOut* d = gDevices; d; d = d->nextDevice)
        if (d == device) return true;
    return false;
}

void catchUp(WaveOut* device) {
    if (device && isOpen(device) && audioIsHeadless()) headless_audio_impl::catchUp(device);
}

}  // namespace

// Recursive because locked functions call one another, as shutdownAudio() does closeWaveOut(), and
// because a holder of WaveOutLock may call the functions here. As a function static it exists from
// its first use, whatever the order of static initialisation.
std::recursive_mutex& audioMutex() {
    static std::recursive_mutex m;
    return m;
}

WaveOut*& deviceList() { return gDevices; }

bool audioIsHeadless() {
    // BRUMELOS_AUDIO=sdl|headless chooses the output on its own (tests of the
    // real output run while the rest of the layer is headless).
    static const int forced = [] {
        const char* a = std::getenv("BRUMELOS_AUDIO");
        if (a && std::strcmp(a, "sdl") == 0) return 0;
        if (a && std::strcmp(a, "headless") == 0) return 1;
        return -1;
    }();
    if (forced >= 0) return forced == 1;
    if (backendStarted()) return currentBackend() == BackendKind::Headless;
    // Before any backend runs: the real output only when asked for.
    const char* b = std::getenv("BRUMELOS_BACKEND");
    return !(b && std::strcmp(b, "sdl") == 0);
}

// Takes the next byte of the queue, or returns false when it is empty. A buffer is finished
// together with its last byte, not on the following call: one of 3 bytes is done after the third.
// It is unlinked before the done bit is set, so its owner can queue it again. Pausing is not
// tested here.
bool WaveOut::takeByte(uint8_t& out) {
    while (head) {
        WaveBuffer* b = head;
        if (b->consumed < b->length) {
            out = b->data[b->consumed++];
            ++position;
            if (b->consumed == b->length) {
                head = b->nextQueued;
                if (!head) tail = nullptr;
                b->nextQueued = nullptr;
                b->flags = (b->flags & ~kWaveBufferQueued) | kWaveBufferDone;
            }
            return true;
        }
        // Empty buffer: done at once.
        head = b->nextQueued;
        if (!head) tail = nullptr;
        b->nextQueued = nullptr;
        b->flags = (b->flags & ~kWaveBufferQueued) | kWaveBufferDone;
    }
    return false;
}

// Looks at the byte takeByte() would deliver next without changing anything; empty buffers are
// passed over but stay queued.
bool WaveOut::peekByte(uint8_t& out) const {
    for (const WaveBuffer* b = head; b; b = b->nextQueued) {
        if (b->consumed < b->length) {
            out = b->data[b->consumed];
            return true;
        }
    }
    return false;
}

void WaveOut::dropQueue() {
    WaveBuffer* b = head;
    while (b) {
        // Saved first, because the link is cleared before moving on.
        WaveBuffer* next = b->nextQueued;
        b->nextQueued = nullptr;
        b->flags = (b->flags & ~kWaveBufferQueued) | kWaveBufferDone;
        b = next;
    }
    head = tail = nullptr;
}

WaveOut* openWaveOut(uint32_t rate) {
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    const bool headless = audioIsHeadless();
    bool ok = rate >= kMinRate && rate <= kMaxRate;
    // The range is tested first, so a rate such as 500 is refused without starting the physical
    // output.
    if (ok) ok = headless ? headless_audio_impl::mayOpen(rate) : sdl_audio::ensureOpen();
    if (headless)
        headless_audio_impl::logLine((ok ? "open " : "open-failed ") + std::to_string(rate));
    if (!ok) return nullptr;
    auto* device = new WaveOut;
    device->rate = rate;
    if (headless) headless_audio_impl::rebase(device);
    device->nextDevice = gDevices;
    gDevices = device;
    return device;
}

void closeWaveOut(WaveOut* device) {
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    if (!isOpen(device)) return;
    // Bytes due up to this moment are consumed before the rest of the queue is dropped and marked
    // done. The device leaves the list before it is deleted, so the list holds no dead entry.
    catchUp(device);
    device->dropQueue();
    unlink(device);
    if (audioIsHeadless() && !device->system) headless_audio_impl::logLine("close");
    delete device;
}

bool prepareWaveBuffer(WaveOut* device, WaveBuffer* buffer) {
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    if (!isOpen(device) || !buffer || !buffer->data) return false;
    if (buffer->flags & kWaveBufferQueued) return false;
    buffer->flags |= kWaveBufferPrepared;
    return true;
}

bool unprepareWaveBuffer(WaveOut* device, WaveBuffer* buffer) {
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    if (!buffer) return false;
    // Catching up may finish the buffer and clear its queued bit, so a loop that retries this call
    // can succeed as time passes. A closed device is accepted, since the buffer's own flags
    // decide.
    catchUp(device);
    if (buffer->flags & kWaveBufferQueued) return false;
    buffer->flags &= ~kWaveBufferPrepared;
    return true;
}

bool writeWaveBuffer(WaveOut* device, WaveBuffer* buffer) {
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    if (!isOpen(device) || !buffer || !(buffer->flags & kWaveBufferPrepared)) return false;
    if (buffer->flags & kWaveBufferQueued) return false;
    catchUp(device);  // an idle device starts timing from now
    // The prepared bit survives, so a finished buffer can be written again without preparing it:
    // flags 0x03 (done, prepared) become 0x12 (queued, prepared), and 0x03 again after the last
    // byte.
    buffer->flags = (buffer->flags & ~kWaveBufferDone) | kWaveBufferQueued;
    buffer->consumed = 0;
    buffer->owner = device;
    buffer->nextQueued = nullptr;
    if (device->tail)
        device->tail->nextQueued = buffer;
    else
        device->head = buffer;
    device->tail = buffer;
    return true;
}

void pauseWaveOut(WaveOut* device) {
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    if (!isOpen(device)) return;
    // Must come before the paused flag is set, so that the bytes due until now still play.
    catchUp(device);
    if (audioIsHeadless()) headless_audio_impl::logLine("pause");
    device->paused = true;
}

void restartWaveOut(WaveOut* device) {
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    if (!isOpen(device)) return;
    catchUp(device);
    if (audioIsHeadless()) headless_audio_impl::logLine("restart");
    if (!device->paused) return;
    device->paused = false;
    // Restarts the timing from now, so that the time spent paused is not played as a burst. A
    // device that was already running returned above and keeps its timing.
    if (audioIsHeadless()) headless_audio_impl::rebase(device);
}

void resetWaveOut(WaveOut* device) {
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    if (!isOpen(device)) return;
    // Bytes already due are consumed before the queue is emptied, so they are not lost from the
    // headless capture.
    catchUp(device);
    if (audioIsHeadless() && !device->system) headless_audio_impl::logLine("reset");
    device->dropQueue();
    device->paused = false;
    device->position = 0;
    device->phase = 0;
    if (audioIsHeadless()) headless_audio_impl::rebase(device);
}

uint64_t waveOutPosition(WaveOut* device) {
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    if (!isOpen(device)) return 0;
    catchUp(device);
    return device->position;
}

uint32_t waveOutRate(WaveOut* device) {
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    return isOpen(device) ? device->rate : 0;
}

bool waveOutPaused(WaveOut* device) {
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    return isOpen(device) && device->paused;
}

uint32_t waveBufferFlags(const WaveBuffer* buffer) {
    if (!buffer) return 0;
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    // The owner is looked up just while the buffer is queued; for a finished or unwritten buffer
    // the flags already are the answer.
    if ((buffer->flags & kWaveBufferQueued) && isOpen(buffer->owner)) catchUp(buffer->owner);
    return buffer->flags;
}

bool waveBufferDone(const WaveBuffer* buffer) {
    return (waveBufferFlags(buffer) & kWaveBufferDone) != 0;
}

void updateWaveOut() {
    if (!audioIsHeadless()) return;
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    for (WaveOut* d = gDevices; d; d = d->nextDevice) headless_audio_impl::catchUp(d);
}

WaveOutLock::WaveOutLock() { audioMutex().lock(); }
WaveOutLock::~WaveOutLock() { audioMutex().unlock(); }

void waitForWaveOut(uint32_t ms) {
    // Zero is raised to 1 so that a wait loop advances the virtual clock on each pass. No mutex is
    // held by this function during the real sleep, which lets the device thread go on playing.
    if (ms == 0) ms = 1;
    if (audioIsHeadless()) {
        headless_audio_impl::advance(ms);
        updateWaveOut();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

void shutdownAudio() {
    {
        // Each closeWaveOut() removes the current head, so the loop over the list ends. The inner
        // block releases the mutex before SDL is shut down, so that an output thread waiting for
        // it can finish.
        std::lock_guard<std::recursive_mutex> lock(audioMutex());
        while (gDevices) closeWaveOut(gDevices);
    }
    if (!audioIsHeadless()) sdl_audio::shutdown();
}

}  // namespace platform
