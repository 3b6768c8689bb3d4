// Real wave output: one SDL audio device, unsigned 8-bit mono, opened once and
// kept open. Its callback walks the buffer queues of every running logical
// device, converting each from its logical rate to the physical one, and mixes
// them with clipping.
#include "platform/audio_internal.h"

#include <SDL.h>

#include <cstdlib>

namespace platform {

namespace {

constexpr int kPhysicalRate = 22050;
constexpr Uint16 kPhysicalSamples = 512;  // about 23 ms per callback

SDL_AudioDeviceID gDevice = 0;
bool gTried = false;
bool gOwnSubsystem = false;

// Fills `n` bytes of output from one logical device, adding onto `out`.
void mixDevice(WaveOut* d, uint8_t* out, int n) {
    for (int i = 0; i < n; ++i) {
        uint8_t sample;
        if (!d->peekByte(sample)) {
            // Drop buffers of length 0 and finish a queue that ran dry.
            d->dropQueue();
            d->phase = 0;
            return;
        }
        const int mixed = int(out[i]) + int(sample) - 128;
        out[i] = uint8_t(mixed < 0 ? 0 : (mixed > 255 ? 255 : mixed));
        d->phase += d->rate;
        while (d->phase >= uint32_t(kPhysicalRate)) {
            d->phase -= kPhysicalRate;
            uint8_t skipped;
            if (!d->takeByte(skipped)) break;
        }
    }
}

void SDLCALL callback(void*, Uint8* stream, int len) {
    SDL_memset(stream, 128, size_t(len));
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    for (WaveOut* d = deviceList(); d; d = d->nextDevice)
        if (!d->paused && d->head) mixDevice(d, stream, len);
}

}  // namespace

namespace sdl_audio {

bool ensureOpen() {
    if (gDevice) return true;
    if (gTried) return false;
    gTried = true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        gOwnSubsystem = true;
    }
    SDL_AudioSpec want{};
    want.freq = kPhysicalRate;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = kPhysicalSamples;
    want.callback = callback;
    SDL_AudioSpec have{};
    gDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!gDevice) {
        if (gOwnSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        gOwnSubsystem = false;
        return false;
    }
    SDL_PauseAudioDevice(gDevice, 0);
    return true;
}

void shutdown() {
    if (gDevice) SDL_CloseAudioDevice(gDevice);
    gDevice = 0;
    if (gOwnSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gOwnSubsystem = false;
    gTried = false;
}

}  // namespace sdl_audio

}  // namespace platform
