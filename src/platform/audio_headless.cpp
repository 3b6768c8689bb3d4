// Headless wave output: virtual devices driven by the virtual clock, with a
// capture of every byte they consume.
#include "platform/audio_internal.h"
#include "platform/headless.h"
#include "platform/recent.h"
#include "platform/win.h"

#include <algorithm>

namespace platform {

namespace {

// Long headless runs keep only the newest bytes.
constexpr size_t kCaptureLimit = size_t(8) << 20;

// failingRates holds the sample rates that mayOpen refuses. lastOpenRate is the last rate it
// granted, so a refused open leaves the earlier value in place.
struct HeadlessState {
    headless_audio::Capture capture;
    std::vector<std::string> log;
    std::vector<uint32_t> failingRates;
    bool noDevice = false;
    bool stall = false;
    uint32_t lastOpenRate = 0;
};

HeadlessState& state() {
    static HeadlessState s;
    return s;
}

}  // namespace

namespace headless_audio_impl {

bool mayOpen(uint32_t rate) {
    HeadlessState& s = state();
    if (s.noDevice) return false;
    if (std::find(s.failingRates.begin(), s.failingRates.end(), rate) != s.failingRates.end())
        return false;
    s.lastOpenRate = rate;
    return true;
}

void logLine(const std::string& line) { keepRecent(state().log, line); }

uint32_t now() { return milliseconds(); }

void advance(uint32_t ms) { headless::advanceTime(ms); }

void rebase(WaveOut* device) {
    device->baseMs = now();
    device->sinceBase = 0;
}

// Works out the bytes due from the whole time since baseMs, not from the time since the last call,
// so rounding does not add up. At a rate of 22050, 10 ms make 220 bytes due and 20 ms make 441,
// not twice 220.
void catchUp(WaveOut* device) {
    HeadlessState& s = state();
    const uint32_t t = now();
    // Moving the base along while nothing can play keeps this time from being paid out as a burst
    // of bytes later.
    if (device->paused || s.stall || !device->head) {
        rebase(device);
        return;
    }
    const uint32_t elapsed = t - device->baseMs;  // wrap-safe
    // A difference in the upper half of the range is a negative one: base 100 and now 90 give
    // 0xFFFFFFF6.
    if (elapsed > 0x80000000u) {  // the clock was set back: start again from now
        rebase(device);
        return;
    }
    const uint64_t target = uint64_t(device->rate) * elapsed / 1000;
    while (device->sinceBase < target) {
        uint8_t byte;
        if (!device->takeByte(byte)) {
            // Ran dry: idle from now on, no credit builds up.
            rebase(device);
            return;
        }
        // The time at which this byte was due, not the time of the call: at rate 8000, byte 16
        // after the base is stamped baseMs + 2.
        const uint32_t at = device->baseMs + uint32_t(device->sinceBase * 1000 / device->rate);
        ++device->sinceBase;
        if (!device->system) {
            if (s.capture.bytes.size() >= kCaptureLimit) {
                // The three vectors run in parallel, one element per byte, so they must be cut
                // alike. Dropping half at once keeps these costly moves rare.
                const long half = long(kCaptureLimit / 2);
                s.capture.bytes.erase(s.capture.bytes.begin(), s.capture.bytes.begin() + half);
                s.capture.timesMs.erase(s.capture.timesMs.begin(), s.capture.timesMs.begin() + half);
                s.capture.rates.erase(s.capture.rates.begin(), s.capture.rates.begin() + half);
            }
            s.capture.bytes.push_back(byte);
            s.capture.timesMs.push_back(at);
            s.capture.rates.push_back(device->rate);
        }
    }
    // Buffers of length 0 at the head are done as soon as they are reached.
    uint8_t dummy;
    if (!device->peekByte(dummy)) {
        device->dropQueue();
        rebase(device);
    }
}

}  // namespace headless_audio_impl

namespace headless_audio {

// The reference is to the live capture, so clearCapture and reset empty it for whoever still holds
// it.
const Capture& capture() {
    updateWaveOut();
    return state().capture;
}

void clearCapture() {
    updateWaveOut();
    Capture& c = state().capture;
    c.bytes.clear();
    c.timesMs.clear();
    c.rates.clear();
}

const std::vector<std::string>& log() { return state().log; }
void clearLog() { state().log.clear(); }

void setNoDevice(bool on) { state().noDevice = on; }

// Rates add up over several calls; 0 empties the list.
void setOpenFailsAtRate(uint32_t rate) {
    if (rate == 0)
        state().failingRates.clear();
    else
        state().failingRates.push_back(rate);
}

// The devices are updated under the old flag first and then rebased, so that the change counts
// only from this moment on.
void setStall(bool on) {
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    updateWaveOut();
    state().stall = on;
    for (WaveOut* d = deviceList(); d; d = d->nextDevice) headless_audio_impl::rebase(d);
}

int openDeviceCount() {
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    int n = 0;
    for (WaveOut* d = deviceList(); d; d = d->nextDevice)
        if (!d->system) ++n;
    return n;
}

uint32_t lastOpenRate() { return state().lastOpenRate; }

size_t queuedBufferCount() {
    std::lock_guard<std::recursive_mutex> lock(audioMutex());
    updateWaveOut();
    size_t n = 0;
    for (WaveOut* d = deviceList(); d; d = d->nextDevice)
        if (!d->system)
            for (WaveBuffer* b = d->head; b; b = b->nextQueued) ++n;
    return n;
}

// The system sound is stopped through its own function first, because it keeps a pointer to its
// device that the closing loop below would leave dangling.
void reset() {
    stopSystemSoundOutput();
    {
        std::lock_guard<std::recursive_mutex> lock(audioMutex());
        while (deviceList()) closeWaveOut(deviceList());
    }
    HeadlessState& s = state();
    s.capture = Capture{};
    // Cleared after the closing above, since stopping the system sound writes a log line itself.
    s.log.clear();
    s.failingRates.clear();
    s.noDevice = false;
    s.stall = false;
    s.lastOpenRate = 0;
}

}  // namespace headless_audio

}  // namespace platform
