// The low-level mixer.
#include "framework/media/qxllmixer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "framework/core/qxstream.h"
#include "framework/core/qxutil.h"

namespace {

// The device is null before the first voice is added and while output is paused. The manager is
// created on demand and deletes itself when idle, so code must not keep a pointer to it across a
// service call.
platform::WaveOut* gDevice = nullptr;
LLSoundManager* gManager = nullptr;
LLSoundTuner* gTuner = nullptr;

// Built byte by byte, so p needs no alignment and the host's byte order does not matter: 22 56 00
// 00 in hex gives 0x5622, which is 22050.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool acceptedRate(uint32_t r) { return r == 22050 || r == 22000 || r == 22255 || r == 11025 || r == 11127; }

uint8_t clip(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

void (*gSink)(const std::string&) = nullptr;
size_t gLongestLine = 0;

}  // namespace

// ---------------------------------------------------------------------------
// Device

void openLLDevice(uint32_t rate) {
    // An open device keeps its rate; a second call with another rate changes nothing.
    if (!gDevice) gDevice = platform::openWaveOut(rate);
}
void resetLLDevice() { platform::resetWaveOut(gDevice); }
void closeLLDevice() {
    if (!gDevice) return;
    // The reset makes the device give back its queued buffers before it is closed.
    platform::resetWaveOut(gDevice);
    platform::closeWaveOut(gDevice);
    gDevice = nullptr;
}
platform::WaveOut* llDevice() { return gDevice; }

// ---------------------------------------------------------------------------
// Output buffers

LLSoundOutBuffer::LLSoundOutBuffer(int32_t n) : header(new platform::WaveBuffer), size(std::max(n, 0)) {
    data = new uint8_t[size_t(size) + 1];
}

LLSoundOutBuffer::~LLSoundOutBuffer() {
    // Must come before the deletes: the device may still be reading the header and the data.
    unprepare();
    delete header;
    delete[] data;
}

// In unsigned 8 bit sound 128 is the silent middle, and the mixer adds each voice as a distance
// from it.
void LLSoundOutBuffer::clear() { std::memset(data, 128, size_t(size)); }

void LLSoundOutBuffer::send() {
    prepare();
    write();
}

void LLSoundOutBuffer::prepare() {
    header->data = data;
    header->length = uint32_t(size);
    header->user = 0;
    header->flags = 0;
    header->loops = 0;
    platform::prepareWaveBuffer(gDevice, header);
}

void LLSoundOutBuffer::write() { platform::writeWaveBuffer(gDevice, header); }

bool LLSoundOutBuffer::isDone() const { return platform::waveBufferDone(header); }

void LLSoundOutBuffer::unprepare() {
    // With the device closed, or a header that was never prepared, there is nothing to undo.
    if (gDevice && (platform::waveBufferFlags(header) & platform::kWaveBufferPrepared)) {
        if (!platform::unprepareWaveBuffer(gDevice, header)) {
            // Still queued: the device must let go of it first.
            platform::resetWaveOut(gDevice);
            platform::unprepareWaveBuffer(gDevice, header);
        }
    }
}

// ---------------------------------------------------------------------------
// Manager

LLSoundManager::LLSoundManager() {
    for (LLVoice& v : voices) v = LLVoice{1, nullptr, 0};
}

LLSoundManager::~LLSoundManager() {
    // The order matters here. The sounds are stopped while this manager is still the instance,
    // then the reset frees the queue, then the buffers go while the device is open for unpreparing
    // them, and the device is closed last.
    for (LLVoice& v : voices)
        if (v.sound) v.sound->stop();
    resetLLDevice();
    while (first) {
        LLSoundOutBuffer* b = first;
        first = b->next;
        delete b;
    }
    last = nullptr;
    closeLLDevice();
}

LLSoundManager* LLSoundManager::instance() {
    if (!gManager) gManager = new LLSoundManager;
    return gManager;
}

LLSoundManager* LLSoundManager::existing() { return gManager; }

void LLSoundManager::shutdown() {
    // Still the instance while its destructor stops the voices' sounds.
    delete gManager;
    gManager = nullptr;
}

void LLSoundManager::pauseOutput() {
    // Creates the manager if there is none, so that the pause is remembered before the first
    // sound. Queued buffers stay in the list, and neither mixing nor service runs while the flag
    // is set.
    LLSoundManager* m = instance();
    if (m->pausedFlag) return;
    m->pausedFlag = 1;
    closeLLDevice();
}

void LLSoundManager::resumeOutput() {
    LLSoundManager* m = gManager;
    if (!m || !m->pausedFlag) return;
    m->pausedFlag = 0;
    // A rate of 0 means no sound has been added yet; addVoice then opens the device.
    if (m->deviceRate) openLLDevice(m->deviceRate);
}

// A null sound would match the first empty voice, so callers must pass a real one.
int LLSoundManager::findVoice(const LLSound* sound) const {
    for (int i = 0; i < kLLVoiceCount; ++i)
        if (voices[i].sound == sound) return i;
    return -1;
}

bool LLSoundManager::addVoice(LLSound* sound) {
    if (!sound) return false;
    // The first sound fixes the rate for the manager's lifetime. There is no resampling, so a
    // sound with another rate is refused.
    if (deviceRate == 0) {
        deviceRate = sound->sampleRate;
        openLLDevice(deviceRate);
    } else if (sound->sampleRate != deviceRate) {
        return false;
    }
    int chosen = -1;
    for (int i = 0; i < kLLVoiceCount && chosen < 0; ++i)
        if (voices[i].priorityClass == sound->priorityClass && !voices[i].sound) chosen = i;
    // Only class 1 may displace a running sound, and the one with the lowest sequence, the oldest,
    // gives way: of 7, 4 and 9 it is 4. Its stop() empties the slot through removeVoice before the
    // new sound moves in. Other classes fail when their voices are taken.
    if (chosen < 0 && sound->priorityClass == 1) {
        for (int i = 0; i < kLLVoiceCount; ++i) {
            if (voices[i].priorityClass != 1 || !voices[i].sound) continue;
            if (chosen < 0 || voices[i].sequence < voices[chosen].sequence) chosen = i;
        }
        if (chosen >= 0) voices[chosen].sound->stop();
    }
    if (chosen < 0) return false;
    voices[chosen].sound = sound;
    voices[chosen].sequence = nextSequence++;
    return true;
}

void LLSoundManager::removeVoice(LLSound* sound) {
    const int v = findVoice(sound);
    if (v < 0) return;
    voices[v].sound = nullptr;
    // Events already noted in queued buffers are dropped, otherwise the next sound in this slot
    // would receive them.
    for (LLSoundOutBuffer* b = first; b; b = b->next) b->voiceFlags[v] = 0;
}

void LLSoundManager::markPaused(LLSound* sound) {
    const int v = findVoice(sound);
    // Sound mixed so far still plays, so the notice is tied to the newest buffer and paused() is
    // called once that one is done. With an empty queue no notice is given.
    if (v >= 0 && last) last->voiceFlags[v] |= kLLVoicePaused;
}

void provideSoundFor(int32_t ms, const char* tag) {
    // Tops the queue up to about ms of sound: measure what waits, work out the shortfall, mix one
    // buffer from the voices and send it. It does nothing without a manager, a rate or an open
    // output.
    LLSoundManager* m = gManager;
    if (!m) return;
    if (ms == 0) ms = 60;
    LLSoundTuner* tuner = LLSoundTuner::existing();
    if (tuner) tuner->noteCall(tag);
    if (m->deviceRate == 0 || m->pausedFlag) return;
    const uint32_t rate = m->deviceRate;
    // One sample is one byte, so 60 ms at 22050 Hz is 1323 bytes.
    int64_t wanted = int64_t(rate) * ms / 1000;
    LLSoundOutBuffer* b = m->first;
    while (b && b->isDone()) b = b->next;
    // The playing buffer may be nearly over, so it does not count as queued sound.
    if (b) b = b->next;  // the one playing
    int64_t queued = 0;
    for (; b; b = b->next) queued += b->size;
    if (tuner) tuner->noteQueued(uint32_t(queued * 1000 / rate));
    wanted = std::max<int64_t>(wanted - queued, 0);
    if (wanted == 0) return;
    uint64_t most = 0;
    for (const LLVoice& v : m->voices)
        if (v.sound) most = std::max(most, v.sound->bytesAvailable());
    // A buffer holds at least 40 ms if the voices have that much. Example: 1323 bytes wanted and
    // 500 queued leave 823, which is raised to 882 at 22050 Hz.
    int64_t size = std::max<int64_t>(wanted, int64_t(rate) * 40 / 1000);
    // The longest voice limits the size, so no buffer is silence from start to end. The minimum is
    // taken in unsigned 64 bits because an endless loop reports the largest such value; converting
    // that first would make it negative.
    size = int64_t(std::min<uint64_t>(uint64_t(size), most));
    if (size <= 0) return;
    if (tuner) tuner->mixStarted();
    auto* out = new LLSoundOutBuffer(int32_t(size));
    out->clear();
    for (int i = 0; i < kLLVoiceCount; ++i) {
        LLSound* s = m->voices[i].sound;
        if (!s) continue;
        int32_t at = 0;
        // One voice may need several chunks, because a chunk stops at the end of a half or of a
        // loop pass.
        while (at < out->size) {
            const LLChunk c = s->nextChunk(out->size - at);
            // Taken before the count is tested, so a started or resumed mark is not lost when the
            // chunk holds no bytes.
            out->voiceFlags[i] |= c.flags;
            if (c.count <= 0) break;
            uint8_t* dst = out->data + at;
            if (s->volumeTable) {
                // Subtracting 128 removes the second silent middle: 200 and 190 give 262, which is
                // cut to 255. The cut comes after each voice, so the order of voices can matter in
                // loud passages.
                for (int32_t k = 0; k < c.count; ++k) dst[k] = clip(int(dst[k]) + s->volumeTable[c.data[k]] - 128);
            } else {
                for (int32_t k = 0; k < c.count; ++k) dst[k] = clip(int(dst[k]) + c.data[k] - 128);
            }
            at += c.count;
            // An ended sound keeps its voice for now; serviceQueue frees it and calls finished()
            // once this buffer has been played.
            if (s->checkEnded()) {
                out->voiceFlags[i] |= kLLVoiceEnded;
                break;
            }
        }
    }
    if (tuner) {
        tuner->mixEnded();
        tuner->noteBufferSent(uint32_t(size * 1000 / rate));
    }
    out->send();
    if (m->last)
        m->last->next = out;
    else
        m->first = out;
    // The list owns the buffer from here on; serviceQueue or the destructor deletes it.
    m->last = out;
}

void LLSoundManager::service() {
    if (gManager) gManager->serviceQueue();
}

void LLSoundManager::serviceQueue() {
    if (pausedFlag) return;
    LLSoundManager* const self = this;
    // The callbacks below may shut the manager down. The test compares only a copied pointer with
    // the global, so it works even when this object is gone, and it has to come before the next
    // use of a member.
    auto alive = [self] { return gManager == self; };
    bool retired = false;
    while (first && first->isDone()) {
        LLSoundOutBuffer* b = first;
        for (int i = 0; i < kLLVoiceCount; ++i) {
            const uint8_t f = b->voiceFlags[i];
            LLSound* s = voices[i].sound;
            if (!s || !f) continue;
            b->voiceFlags[i] = 0;
            if (f & kLLVoiceStarted) s->started();
            if (!alive()) return;
            // The sound is compared again because the callback before may have stopped it or given
            // the voice to another.
            if ((f & kLLVoiceResumed) && voices[i].sound == s) s->resumed();
            if (!alive()) return;
            if ((f & kLLVoiceEnded) && voices[i].sound == s) {
                // The voice is freed before the callback, so finished() can play the same sound
                // again and find a slot.
                voices[i].sound = nullptr;
                s->finished();
            }
            if (!alive()) return;
            if ((f & kLLVoicePaused) && voices[i].sound == s) s->paused();
            if (!alive()) return;
            if (pausedFlag) break;
        }
        if (first == b) {
            first = b->next;
            if (!first) last = nullptr;
            delete b;
        }
        retired = true;
        if (pausedFlag) return;
    }
    // When a buffer was retired, the new first one is now playing, so its started and resumed
    // notices go out at its beginning. The ended and paused marks stay set until it is done.
    if (retired && first) {
        LLSoundOutBuffer* b = first;
        for (int i = 0; i < kLLVoiceCount; ++i) {
            LLSound* s = voices[i].sound;
            const uint8_t f = b->voiceFlags[i];
            if (!s) continue;
            b->voiceFlags[i] = uint8_t(f & ~(kLLVoiceStarted | kLLVoiceResumed));
            if (f & kLLVoiceStarted) s->started();
            if (!alive()) return;
            if ((f & kLLVoiceResumed) && voices[i].sound == s) s->resumed();
            if (!alive() || pausedFlag) return;
        }
    }
    for (LLVoice& v : voices)
        if (v.sound) v.sound->refill();
    if (!alive()) return;
    // With no buffer and no voice left, the manager deletes itself and closes the device. Nothing
    // may touch a member after this call; the next instance() starts afresh and may take another
    // rate.
    if (!first) {
        for (const LLVoice& v : voices)
            if (v.sound) return;
        shutdown();
    }
}

// ---------------------------------------------------------------------------
// Sound

LLSound::LLSound(QXIStream* s, int32_t cls, int openNow) : stream(s), priorityClass(cls) {
    if (!stream) return;
    // A stream that fits into one half is switched to whole mode, so it needs no refilling later.
    if (!stream->whole && stream->length <= kLLHalfSize) {
        stream->close();
        stream->setBuffer(QXIStream::kWhole, nullptr);
    }
    heldWhole = stream->whole;
    if (heldWhole) {
        stream->seek(0);
        stream->fill();
        // This points into the stream's own memory and is not released by the sound; ownedHalves
        // stay unused in whole mode.
        halves[0].data = stream->readPtr;
    } else {
        for (int i = 0; i < 2; ++i) {
            ownedHalves[i] = new uint8_t[kLLHalfSize];
            std::memset(ownedHalves[i], 128, kLLHalfSize);
            halves[i].data = ownedHalves[i];
        }
    }
    // On failure the stream pointer becomes null, and play, stop, open, close, pause and resume
    // all return at once for such a sound.
    if (!readHeader()) {
        // The stream is its creator's: it is only let go.
        stream = nullptr;
        return;
    }
    if (openNow) open();
}

LLSound::~LLSound() {
    // The voice has to be given up before the halves it reads from are deleted.
    stop();
    delete[] ownedHalves[0];
    delete[] ownedHalves[1];
    delete[] volumeTable;
    deleteLinks();
}

bool LLSound::readHeader() {
    stream->seek(0);
    const uint8_t* p = nullptr;
    int64_t n = 0;
    if (heldWhole) {
        n = stream->fill();
        p = stream->readPtr;
    } else {
        // For a long stream only the first half's worth of bytes is searched, so both chunk
        // headers must lie within it.
        stream->setBuffer(kLLHalfSize, ownedHalves[0]);
        n = stream->fill();
        p = ownedHalves[0];
    }
    if (!p || n < 12) return false;
    if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
    uint64_t at = 12;
    bool fmt = false;
    // The position is 64 bits wide, so a huge chunk size ends the loop instead of wrapping around.
    while (at + 8 <= uint64_t(n)) {
        const uint64_t count = le32(p + at + 4);
        if (std::memcmp(p + at, "fmt ", 4) == 0) {
            if (at + 8 + 16 > uint64_t(n)) return false;
            const uint8_t* f = p + at + 8;
            sampleRate = le32(f + 4);
            // The mixer handles one byte per sample and does not convert, so only mono, 8 bits and
            // one of the accepted rates pass.
            if (!acceptedRate(sampleRate) || le16(f + 2) != 1 || le16(f + 14) != 8) return false;
            fmt = true;
            at += 8 + count;
            break;
        }
        at += 8 + count;
    }
    if (!fmt) return false;
    // The search goes on behind the format chunk; a data chunk placed before it is not found.
    while (at + 8 <= uint64_t(n)) {
        const uint64_t count = le32(p + at + 4);
        if (std::memcmp(p + at, "data", 4) == 0) {
            const uint64_t offset = at + 8;
            const uint64_t total = uint64_t(std::max(stream->length, 0));
            if (offset > total) return false;
            dataOffset = int32_t(offset);
            // The stated size is cut to what the stream holds: a stream of 1000 bytes with data at
            // 44 and a stated 5000 gives 956.
            dataLength = int32_t(std::min<uint64_t>(count, total - offset));
            return true;
        }
        at += 8 + count;
    }
    return false;
}

void LLSound::play(int async) {
    // The states are 0 stopped, 1 open and ready, 2 playing, 3 paused. A paused sound continues
    // where it was, whatever async says.
    if (!stream || state == 2) return;
    if (state == 3) {
        resume();
        return;
    }
    // Does nothing for a sound that is already open, and rewinds one that has stopped or ended. If
    // no voice is granted below, the sound stays open and silent.
    open();
    if (LLSoundManager::instance()->addVoice(this)) {
        state = 2;
        pausedFlag = 0;
        startPending = 1;
        loopsDone = 0;
        if (!async) waitUntilDone();
    }
}

void LLSound::stop() {
    if (!stream) return;
    // This also clears the pending marks, so a stopped sound gets no finished() call. Bytes
    // already mixed are still played.
    LLSoundManager::instance()->removeVoice(this);
    state = 0;
}

void LLSound::open() {
    if (!stream || state != 0) return;
    bytesConsumed = 0;
    if (heldWhole) {
        stream->seek(dataOffset);
        stream->fill();
        // The whole data acts as a single half that stays filled; looping only moves its cursor
        // back.
        halves[0] = LLHalf{stream->readPtr, stream->readPtr ? dataLength : 0, 0, 1};
        current = 0;
    } else {
        halves[0].filled = halves[1].filled = 0;
        readNextBuffer(0);
        readNextBuffer(1);
        current = 0;
    }
    loopsDone = 0;
    state = 1;
    openFlag = 1;
}

void LLSound::close() {
    if (!stream) return;
    // Uses existing() so that closing a sound does not create a manager.
    LLSoundManager* m = LLSoundManager::existing();
    if (m) m->removeVoice(this);
    state = 0;
    openFlag = 0;
}

void LLSound::pause() {
    if (!stream || state != 2) return;
    LLSoundManager::instance()->markPaused(this);
    // In this state bytesAvailable and nextChunk give nothing, yet the voice stays taken, so
    // resume() needs no new one.
    state = 3;
    pausedFlag = 1;
}

void LLSound::resume() {
    if (!stream || state != 3) return;
    state = 2;
    resumePending = 1;
    pausedFlag = 0;
}

void LLSound::setVolume(int32_t v) {
    if (v == ownVolume || v < 0) return;
    ownVolume = v;
    delete[] volumeTable;
    volumeTable = nullptr;
    // At 100 the samples pass unchanged and the mixer takes its path without a table.
    if (v == 100) return;
    volumeTable = new uint8_t[256];
    // Volumes above 100 saturate instead of wrapping around.
    for (int i = 0; i < 256; ++i)
        volumeTable[i] = uint8_t(std::clamp<int64_t>(128 + int64_t(i - 128) * v / 100, 0, 255));
}

uint32_t LLSound::durationMs() const {
    if (sampleRate == 0) return 0;
    // The product is formed in 64 bits because it can exceed 32. Example: 44100 bytes at 22050 Hz
    // last 2000 ms.
    return uint32_t(uint64_t(uint32_t(dataLength)) * 1000u / sampleRate);
}

void LLSound::waitUntilDone() {
    constexpr uint32_t kNoProgressMs = 5000;
    uint64_t lastPos = platform::waveOutPosition(gDevice);
    uint32_t still = 0;
    // The loop does the mixing and servicing itself. State leaves 2 once the last bytes are mixed,
    // or when a callback stops or pauses the sound.
    while (state == 2) {
        provideSoundFor(0, "LLSound::waitUntilDone");
        LLSoundManager::service();
        if (state != 2) break;
        platform::waitForWaveOut(1);
        const uint64_t pos = platform::waveOutPosition(gDevice);
        if (pos != lastPos) {
            lastPos = pos;
            still = 0;
        } else if (++still >= kNoProgressMs) {
            break;
        }
    }
}

void LLSound::readNextBuffer(int half) {
    if (!stream || heldWhole) return;
    int32_t n = std::min(kLLHalfSize, dataLength - bytesConsumed);
    // All data has been read: either the next pass starts at the beginning, where -1 means
    // endless, or the half stays empty.
    if (n <= 0) {
        ++loopsDone;
        if (loopCount == -1 || loopsDone < loopCount) {
            bytesConsumed = 0;
            n = std::min(kLLHalfSize, dataLength);
        } else {
            n = 0;
        }
    }
    if (n <= 0) return;
    // Queues more output before the stream is read, so that a slow read is less likely to leave
    // the device without sound.
    provideSoundFor(0, "LLSound::readNextBuffer");
    stream->seek(dataOffset + bytesConsumed);
    stream->setBuffer(n, ownedHalves[half]);
    const int32_t got = std::max(stream->fill(), 0);
    halves[half] = LLHalf{ownedHalves[half], std::min(got, n), 0, 1};
    // Advances by the amount asked for, even after a short read, so the next read starts at its
    // planned place.
    bytesConsumed += n;
}

uint64_t LLSound::bytesAvailable() const {
    if (state != 2) return 0;
    const LLHalf& h = halves[current];
    uint64_t left = uint64_t(std::max(h.length - h.cursor, 0));
    if (heldWhole) {
        if (loopCount == -1) return std::numeric_limits<uint64_t>::max();
        const int64_t more = int64_t(loopCount) - loopsDone - 1;
        // Example: 3 loops, none done, 1000 bytes of data and the cursor at 400 give 600 + 2 *
        // 1000 = 2600.
        if (more > 0) left += uint64_t(more) * uint64_t(dataLength);
    } else {
        const LLHalf& o = halves[1 - current];
        // A streamed sound counts only what is loaded now; later loops and unread data are left
        // out.
        if (o.filled) left += uint64_t(std::max(o.length - o.cursor, 0));
    }
    return left;
}

LLChunk LLSound::nextChunk(int32_t max) {
    LLChunk c;
    if (state != 2) return c;
    // Moves to the other half only if that one is filled; otherwise the chunk comes out empty and
    // the mixer leaves silence.
    if (halves[current].cursor >= halves[current].length && halves[1 - current].filled) {
        halves[current].filled = 0;
        current = 1 - current;
    }
    LLHalf& h = halves[current];
    c.count = std::max(0, std::min(max, h.length - h.cursor));
    c.data = h.data ? h.data + h.cursor : nullptr;
    if (!c.data) c.count = 0;
    if (startPending) c.flags |= kLLVoiceStarted;
    if (resumePending) c.flags |= kLLVoiceResumed;
    // Each mark goes out with one chunk only, so started() and resumed() are not repeated for
    // later buffers.
    startPending = resumePending = 0;
    h.cursor += c.count;
    return c;
}

bool LLSound::checkEnded() {
    LLHalf& h = halves[current];
    if (h.cursor < h.length) return false;
    bool ended;
    if (heldWhole) {
        ended = true;
    } else {
        // Marking the half empty is what lets refill() load it again.
        h.filled = 0;
        current = 1 - current;
        // An empty other half alone is not the end; while data remains unread, the sound is merely
        // waiting for refill().
        ended = !halves[current].filled && bytesConsumed >= dataLength;
    }
    // For a sound held whole with loopCount 3, the passes finish with loopsDone at 0, 1 and 2; the
    // first two start over and the third ends it.
    if (ended && (loopCount == -1 || loopsDone < loopCount - 1)) {
        ended = false;
        if (heldWhole) {
            ++loopsDone;
            halves[0].cursor = 0;
        }
    }
    if (ended) state = 0;
    return ended;
}

void LLSound::refill() {
    // Paused sounds are refilled too, so they have data ready when they resume.
    if (!stream || heldWhole || (state != 2 && state != 3)) return;
    const int other = 1 - current;
    if (!halves[other].filled) readNextBuffer(other);
}

// ---------------------------------------------------------------------------
// Tuner

LLSoundTuner* LLSoundTuner::instance() {
    if (!gTuner) gTuner = new LLSoundTuner;
    return gTuner;
}

LLSoundTuner* LLSoundTuner::existing() { return gTuner; }

void LLSoundTuner::reportAndEnd() {
    if (!gTuner) return;
    gTuner->report();
    delete gTuner;
    gTuner = nullptr;
}

void LLSoundTuner::noteCall(const char* tag) {
    const uint32_t now = milliseconds();
    if (!haveLastCall) {
        currentRecord = -1;
    } else {
        // The unsigned difference stays right when the millisecond counter wraps around.
        const uint32_t interval = now - lastCallTime;
        currentRecord = -1;
        for (int i = 0; i < kHistory; ++i) {
            // The history is sorted from the longest interval down, and the last entry drops out.
            // Example: 60 put into 90, 50, 20 gives 90, 60, 50. A currentRecord of -1 means this
            // call was not among the longest, and the later notes skip it.
            if (history[i].interval < interval) {
                for (int k = kHistory - 1; k > i; --k) history[k] = history[k - 1];
                history[i] = LLTunerRecord{interval, lastTag, tag, 0, 0, 0};
                currentRecord = i;
                break;
            }
        }
    }
    ++calls;
    haveLastCall = true;
    lastCallTime = now;
    // Only the pointer is kept, so tags must outlive the tuner, as string literals do.
    lastTag = tag;
}

void LLSoundTuner::noteBufferSent(uint32_t ms) {
    ++buffersSent;
    totalMs += ms;
    // Here 0 stands for no value yet, so the first buffer sets the minimum.
    if (smallestMs == 0 || ms < smallestMs) smallestMs = ms;
    largestMs = std::max(largestMs, ms);
    if (currentRecord >= 0) history[currentRecord].bufferMs = ms;
}

void LLSoundTuner::noteQueued(uint32_t ms) {
    if (currentRecord >= 0) history[currentRecord].queuedMs = ms;
}

void LLSoundTuner::noteOutputUnderrun() {
    ++outputUnderruns;
    if (currentRecord >= 0) history[currentRecord].underrun = 1;
}

void LLSoundTuner::noteReadUnderrun() { ++readUnderruns; }

void LLSoundTuner::mixStarted() { mixStart = milliseconds(); }

void LLSoundTuner::mixEnded() {
    const uint32_t t = milliseconds() - mixStart;
    if (smallestMix == 0 || t < smallestMix) smallestMix = t;
    largestMix = std::max(largestMix, t);
}

void LLSoundTuner::report() {
    char line[256];
    auto tagText = [](const char* t) { return t ? t : "-----"; };
    for (const LLTunerRecord& r : history) {
        std::snprintf(line, sizeof line, "%lu  %s  %s  (%lu msec in queue) (sent %lu msec) %s",
                      static_cast<unsigned long>(r.interval), tagText(r.previousTag), tagText(r.tag),
                      static_cast<unsigned long>(r.queuedMs), static_cast<unsigned long>(r.bufferMs),
                      r.underrun ? "[Underrun]" : "          ");
        debugLine(line);
    }
    std::snprintf(line, sizeof line, "%lu output buffer underruns.", static_cast<unsigned long>(outputUnderruns));
    debugLine(line);
    std::snprintf(line, sizeof line, "%lu read buffer underruns.", static_cast<unsigned long>(readUnderruns));
    debugLine(line);
    std::snprintf(line, sizeof line, "provideSoundFor() was called %lu times and sent %lu sound buffers.",
                  static_cast<unsigned long>(calls), static_cast<unsigned long>(buffersSent));
    debugLine(line);
    std::snprintf(line, sizeof line, "Sound buffer sizes (msec):  Ave: %lu  Min: %lu  Max: %lu",
                  static_cast<unsigned long>(buffersSent ? totalMs / buffersSent : 0),
                  static_cast<unsigned long>(smallestMs), static_cast<unsigned long>(largestMs));
    debugLine(line);
    std::snprintf(line, sizeof line, "Mix times (msec):  Min: %lu  Max: %lu", static_cast<unsigned long>(smallestMix),
                  static_cast<unsigned long>(largestMix));
    debugLine(line);
}

void debugLine(const char* text) {
    std::string s = text ? text : "";
    if (s.size() < gLongestLine)
        s.append(gLongestLine - s.size(), ' ');
    else
        gLongestLine = s.size();
    if (gSink)
        gSink(s);
    else
        std::fprintf(stderr, "%s\n", s.c_str());
}

void setDebugLineSink(void (*sink)(const std::string& line)) {
    gSink = sink;
    // A new sink has seen no lines yet, so the padding starts over.
    gLongestLine = 0;
}
