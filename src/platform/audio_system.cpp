// System sounds: one RIFF WAVE at a time on a logical output of its own.
// The real backend plays it (converted to 8-bit mono); the headless one only
// validates and logs it.
#include "platform/audio_internal.h"
#include "platform/audio_riff.h"
#include "platform/files.h"

#include <string>
#include <vector>

namespace platform {

namespace {

// buffer points into samples, so samples must stay unchanged until the device is closed.
struct SystemSound {
    WaveOut* device = nullptr;
    std::vector<uint8_t> samples;
    WaveBuffer buffer;
};

SystemSound& sys() {
    static SystemSound s;
    return s;
}

// Succeeds only when the whole file arrived; empty files and those above 1 GiB are refused. The
// file is closed on failure too.
bool readWholeFile(const char* path, std::vector<uint8_t>& out) {
    if (!path || !*path) return false;
    FileHandle f = openRead(path, true);
    if (f == kInvalidFile) return false;
    const int64_t size = fileSize(f);
    bool ok = size > 0 && size <= (int64_t(1) << 30);
    if (ok) {
        out.resize(size_t(size));
        size_t got = 0;
        while (got < out.size()) {
            const int64_t n = readFile(f, out.data() + got, out.size() - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        ok = got == out.size();
    }
    closeFile(f);
    return ok;
}

// Returns 0 for success and 1 for failure. The sound already playing stops first, even when the
// new data turns out to be invalid.
int play(const uint8_t* data, size_t size, bool async, const std::string& what) {
    stopSystemSoundOutput();
    RiffPcm pcm;
    const bool valid = parseRiffPcm(data, size, pcm);
    if (audioIsHeadless()) {
        headless_audio_impl::logLine("sys-play " + what + (valid ? " ok" : " failed"));
        return valid ? 0 : 1;
    }
    if (!valid) return 1;
    SystemSound& s = sys();
    s.samples = toUnsigned8Mono(pcm);
    // A valid file without one whole frame counts as played, and no device is opened for it.
    if (s.samples.empty()) return 0;
    s.device = openWaveOut(pcm.rate);
    if (!s.device) return 1;
    {
        // The device is already in the shared list, so its fields may change only under the lock.
        std::lock_guard<std::recursive_mutex> lock(audioMutex());
        s.device->system = true;
    }
    s.buffer = WaveBuffer{};
    s.buffer.data = s.samples.data();
    s.buffer.length = uint32_t(s.samples.size());
    if (!prepareWaveBuffer(s.device, &s.buffer) || !writeWaveBuffer(s.device, &s.buffer)) {
        stopSystemSoundOutput();
        return 1;
    }
    // An asynchronous sound keeps its device and samples until the next play or stop; a
    // synchronous one is waited for and released here.
    if (!async) {
        while (!waveBufferDone(&s.buffer)) waitForWaveOut(5);
        stopSystemSoundOutput();
    }
    return 0;
}

}  // namespace

int playSystemSoundFile(const char* path, bool async) {
    std::vector<uint8_t> bytes;
    const bool read = readWholeFile(path, bytes);
    const std::string what = std::string("file ") + (path ? path : "");
    if (!read) {
        // play is not reached on this path, so the earlier sound is stopped here to give the same
        // effect.
        stopSystemSoundOutput();
        if (audioIsHeadless()) headless_audio_impl::logLine("sys-play " + what + " failed");
        return 1;
    }
    return play(bytes.data(), bytes.size(), async, what);
}

// Null data is passed on with size 0 and fails in the parser, while the log still shows the size
// asked for.
int playSystemSoundMemory(const void* data, size_t size, bool async) {
    return play(static_cast<const uint8_t*>(data), data ? size : 0, async,
                "memory " + std::to_string(size));
}

// The device is closed before the samples are cleared, because its queued buffer points into them.
// Calling this with nothing playing is harmless.
int stopSystemSoundOutput() {
    if (audioIsHeadless()) headless_audio_impl::logLine("sys-stop");
    SystemSound& s = sys();
    if (s.device) {
        closeWaveOut(s.device);
        s.device = nullptr;
    }
    s.samples.clear();
    s.buffer = WaveBuffer{};
    return 0;
}

}  // namespace platform
