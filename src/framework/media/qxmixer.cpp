// The wave mixer on the wave output device.
#include "framework/media/qxmixer.h"

#include <algorithm>
#include <cstring>

#include "framework/core/qxapp.h"
#include "framework/core/qxstartup.h"
#include "framework/core/qxtask.h"
#include "framework/core/qxutil.h"
#include "platform/backend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Nesting depth of mixer code that walks the queue records; the mixer is not
// torn down under it (a notice may delete the last sound).
int gBusy = 0;
// Set when termWaveMixer is called while gBusy is above zero. The outermost BusyScope acts on it
// when it ends, and initWaveMixer clears it if the mixer is wanted again before then.
bool gTermPending = false;

// Scopes nest, for example the pump around serviceHeadBuffer, and only the last one to end may
// tear the mixer down. The flag is cleared first, and liveCount is checked again because a sound
// may have been made since the request.
struct BusyScope {
    BusyScope() { ++gBusy; }
    ~BusyScope() {
        if (--gBusy == 0 && gTermPending) {
            gTermPending = false;
            if (waveMixer().liveCount == 0) termWaveMixer();
        }
    }
};

// There is no start hook, since the device is opened on demand; the end hook closes it. The record
// stands before the registration because statics of one file are built in order.
QXAppInitTerm gWaveInitTerm{nullptr, closeWaveDevice, kStartupWaveMixer};
const bool gWaveRegistered = registerInitTerm(&gWaveInitTerm);

uint8_t clip(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The output buffers are one contiguous block, so with 1024-byte buffers index 3 starts at byte
// 3072. The index must already be wrapped into the buffer count.
uint8_t* bufferData(int32_t index) {
    QXWaveMixer& m = waveMixer();
    return m.outputBuffers + size_t(index) * size_t(m.bufferSize);
}

void unprepareAll() {
    QXWaveMixer& m = waveMixer();
    if (!m.queue) return;
    for (int32_t i = 0; i < m.bufferCount; ++i) {
        platform::WaveBuffer& h = m.queue[i].header;
        if (platform::waveBufferFlags(&h) & platform::kWaveBufferPrepared)
            platform::unprepareWaveBuffer(m.device, &h);
        h.owner = nullptr;
    }
}

// Closing returns every queued buffer done; their headers are unprepared
// after that.
void dropDevice() {
    QXWaveMixer& m = waveMixer();
    platform::closeWaveOut(m.device);
    m.device = nullptr;
    unprepareAll();
}

// Runs `fn` for every sound on the list at the time of the call, taking each
// off the list first; sounds added by a notice stay for later.
template <class F>
void runMarked(QXList<QXWaveSound>& list, F fn) {
    // Marking first fixes the set to be run. The search then starts again from the head after each
    // call, because a notice may remove or delete sounds and a saved element pointer could dangle.
    for (QXListElement<QXWaveSound>* e = list.head; e; e = e->next) e->item->mark = 1;
    while (QXWaveSound* s = list.findFirst([](QXWaveSound* x) { return x->mark == 1; })) {
        list.remove(s);
        s->mark = 0;
        fn(s);
    }
}

// Records the sound's state for buffer `b` and takes its next piece of the
// pass (the caller puts the bytes in); returns the byte count and the source.
int32_t passPiece(QXWaveSound* s, int32_t b, const uint8_t*& src) {
    QXWaveMixer& m = waveMixer();
    // The mix records form a ring per sound, with lastRecord at -1 meaning empty. With 16 records
    // all held and lastRecord going from 15 to 0, firstRecord moves from 0 to 1 and the count
    // stays 16.
    if (s->lastRecord == -1) {
        s->firstRecord = s->lastRecord = 0;
        s->recordsHeld = 0;
    } else {
        s->lastRecord = (s->lastRecord + 1) % s->mixRecordCount;
    }
    if (s->recordsHeld < s->mixRecordCount)
        ++s->recordsHeld;
    else  // never more records than buffers: the oldest gives way
        s->firstRecord = (s->firstRecord + 1) % s->mixRecordCount;
    QXWaveMixRecord& r = s->mixRecords[s->lastRecord];
    // Taken before the position moves, so the record tells where this piece began, not where it
    // ended.
    r.position = s->position;
    r.loopsDone = s->loopsDone;
    r.preloadIndex = s->preloadIndex;
    r.ringReadIndex = s->ringReadIndex;
    // The range end is inclusive, hence the + 1: position 1000 with end 1499 leaves 500 bytes,
    // even if the buffer holds 1024. A sound gets one piece per buffer, so a new pass begins at
    // the start of the next buffer, never in the middle of one.
    int32_t n = std::min<int64_t>(m.bufferSize, int64_t(s->rangeEnd) - s->position + 1);
    if (n < 0) n = 0;
    r.count = n;
    // The started notice is tied to the buffer, not sent here, because the buffer may be heard
    // much later than it is mixed.
    if (s->position == s->rangeStart) m.queue[b].starting.append(s);
    s->position += n;
    src = s->nextSourceBlock();
    r.source = src;
    r.buffer = b;
    return n;
}

// The end of a pass: loop again, or drain after the last one.
void passEnd(QXWaveSound* s, int32_t b) {
    QXWaveMixer& m = waveMixer();
    // Nothing happens until the whole range has been taken. With a loop count of 2, the first end
    // raises loopsDone to 1 and restarts the pass; the second raises it to 2 and moves the sound
    // to the draining list, where it waits for its queued bytes to play. A count of -1 loops
    // without end.
    if (s->position <= s->rangeEnd) return;
    m.queue[b].ending.append(s);
    ++s->loopsDone;
    if (s->loopCount != -1 && s->loopsDone >= s->loopCount) {
        m.playing.remove(s);
        m.draining.append(s);
    } else {
        s->restartPass();
    }
}

// Done here means that no more bytes are to be mixed; queued buffers may still hold some that have
// not been heard.
bool isDone(const QXWaveSound* s) { return !waveMixer().playing.contains(const_cast<QXWaveSound*>(s)); }

// A buffer after the tail is free for writing.
bool nextBufferFree() {
    QXWaveMixer& m = waveMixer();
    if (m.tail == -1) return true;
    // Only a state of 0 counts as free. A played buffer keeps its done flag until
    // serviceHeadBuffer retires it and clears the flags.
    return waveBufferState((m.tail + 1) % m.bufferCount) == 0;
}

int32_t unplayedCount() {
    QXWaveMixer& m = waveMixer();
    if (m.head == -1 || m.tail == -1) return 0;
    int32_t n = 0;
    // Walks from head to tail, both included, across the wrap: head 14 and tail 1 of 16 visit 14,
    // 15, 0 and 1. Buffers that are played but not yet retired are left out.
    for (int32_t b = m.head;; b = (b + 1) % m.bufferCount) {
        const uint32_t f = waveBufferState(b);
        if (f != 0 && !waveBufferIsDone(f)) ++n;
        if (b == m.tail) break;
    }
    return n;
}

// Sounds played while there is no device: started at the next pump turn,
// finished after the duration of each pass.
void goSilent(QXWaveSound* s, bool resumed) {
    QXWaveMixer& m = waveMixer();
    m.playing.remove(s);
    s->silent = true;
    const uint32_t now = milliseconds();
    // The pass start is dated back by what was already played: 11025 bytes at 11025 Hz put it 1000
    // ms before now, so a resumed sound waits only for the rest. A sound not yet started gets a
    // fresh start time in serviceSilent.
    const int64_t done = s->sampleRate > 0
                             ? int64_t(std::max(s->position - s->rangeStart, 0)) * 1000 / s->sampleRate
                             : 0;
    s->silentPassStart = now - uint32_t(done);
    s->silentStartPending = !s->startedFlag;
    m.silent.append(s);
    if (resumed) s->resumed();
}

void serviceSilent() {
    forEachSilentSound([](QXWaveSound* s) {
        QXWaveMixer& m = waveMixer();
        if (s->pausedFlag) return;
        const uint32_t now = milliseconds();
        // The started notice takes a turn of its own, and the pass is timed from that turn.
        if (s->silentStartPending) {
            s->silentStartPending = false;
            s->silentPassStart = now;
            s->startedFlag = 1;
            s->started();
            return;
        }
        // One byte is one sample, so the length of a pass follows from the range: 22050 bytes at
        // 11025 Hz last 2000 ms. A sample rate of 0 gives a pass of no length, which ends at the
        // next turn.
        const uint32_t pass =
            s->sampleRate > 0
                ? uint32_t(int64_t(s->rangeEnd - s->rangeStart + 1) * 1000 / s->sampleRate)
                : 0;
        if (now - s->silentPassStart < pass) return;  // wrap-safe difference
        ++s->loopsDone;
        if (s->loopCount != -1 && s->loopsDone >= s->loopCount) {
            // The sound leaves the silent list before finish runs, so its notice finds it already
            // off the list and may play it again or delete it.
            m.silent.remove(s);
            s->silent = false;
            s->finish();
        } else {
            s->position = s->rangeStart;
            s->silentStartPending = true;
            if (s->startedFlag) {
                // The flag is cleared before the notice, so each started is answered by one
                // finished, and the notice comes last because the sound may be gone after it.
                s->startedFlag = 0;
                s->finished();
            }
        }
    });
}

}  // namespace

void forEachSilentSound(void (*fn)(QXWaveSound*)) {
    QXWaveMixer& m = waveMixer();
    // Works like runMarked, but leaves the sounds on the list and lets fn decide. The mark is 3
    // instead of 1, so this walk and a runMarked walk do not take each other's marks for their
    // own.
    for (QXListElement<QXWaveSound>* e = m.silent.head; e; e = e->next) e->item->mark = 3;
    while (QXWaveSound* s = m.silent.findFirst([](QXWaveSound* x) { return x->mark == 3; })) {
        s->mark = 0;
        fn(s);
    }
}

QXWaveMixer& waveMixer() {
    // Built on first use, so code that runs during static initialisation can already call it.
    static QXWaveMixer m;
    return m;
}

uint32_t waveBufferState(int32_t index) {
    QXWaveMixer& m = waveMixer();
    // A missing queue or an index out of range reads as 0, the same as a free buffer, so callers
    // need no check of their own.
    if (!m.queue || index < 0 || index >= m.bufferCount) return 0;
    return platform::waveBufferFlags(&m.queue[index].header);
}

// ---------------------------------------------------------------------------
// Device

bool probeWaveDevice(bool keepOpen) {
    QXWaveMixer& m = waveMixer();
    m.keepOpen = keepOpen;
    if (m.device) return true;
    // Both rates must open for the probe to succeed, and the second is tried only after the first
    // has worked. With keepOpen the device stays open at 22050. A device that is already open
    // counts as success without a test.
    openWaveDevice(11025);
    bool ok = m.device != nullptr;
    closeWaveDevice();
    if (ok) {
        openWaveDevice(22050);
        ok = m.device != nullptr;
        if (!keepOpen) closeWaveDevice();
    }
    return ok;
}

void openWaveDevice(uint32_t rate) {
    QXWaveMixer& m = waveMixer();
    // Asking for the current rate leaves the device and its queued buffers alone; another rate
    // closes it first, which ends whatever is queued. The rate is stored even when opening fails.
    if (m.device && m.deviceRate == rate) return;
    m.deviceRate = rate;
    if (m.device) dropDevice();
    m.device = platform::openWaveOut(rate);
    if (m.device) m.deviceEverOpened = true;
}

void closeWaveDevice() {
    if (waveMixer().device) dropDevice();
}

void resetWaveQueue() {
    QXWaveMixer& m = waveMixer();
    if (m.device) {
        platform::resetWaveOut(m.device);
        unprepareAll();
    }
    // Also without a device: a buffer left marked by a closed device would
    // never count as free again.
    if (m.queue)
        for (int32_t i = 0; i < m.bufferCount; ++i) m.queue[i].header.flags = 0;
    // Both at -1 mean an empty queue; the next buffer mixed is then number 0.
    m.head = m.tail = -1;
}

void restartWaveDevice() { platform::restartWaveOut(waveMixer().device); }

// ---------------------------------------------------------------------------
// Mixer life

void initWaveMixer() {
    QXWaveMixer& m = waveMixer();
    if (gTermPending) {  // made again before a deferred tear-down ran
        gTermPending = false;
        return;
    }
    m.head = m.tail = m.previousTail = -1;
    static const QXLinkToFct pumpLink(QXWaveSoundPump, 0);
    m.pumpTask = new QXTask(&pumpLink, 0);
    if (theApp) theApp->addTask(m.pumpTask);
    // The sizes are size_t because the largest settings allowed, 1048576 bytes and 4096 buffers,
    // multiply to 2^32, one more than 32 bits can hold.
    const size_t bs = uint32_t(std::max(m.bufferSize, 1)), bc = uint32_t(std::max(m.bufferCount, 2));
    m.accumulator = new int16_t[bs]();
    m.queue = new QXWaveSoundQueueInfo[bc];
    m.outputBuffers = new uint8_t[bs * bc];
    // Samples are unsigned 8-bit, so silence is 128, not 0.
    std::memset(m.outputBuffers, 128, bs * bc);
    m.silence = new uint8_t[bs];
    std::memset(m.silence, 128, bs);
    for (size_t i = 0; i < bc; ++i) m.queue[i].header.flags = 0;
}

void termWaveMixer() {
    // Code further up the call stack still uses the queue records, so the tear-down is left to the
    // outermost BusyScope.
    if (gBusy > 0) {
        gTermPending = true;
        return;
    }
    QXWaveMixer& m = waveMixer();
    delete m.pumpTask;
    m.pumpTask = nullptr;
    // A device still holding buffers must let go of them first.
    if (m.device) {
        platform::resetWaveOut(m.device);
        unprepareAll();
    }
    delete[] m.accumulator;
    m.accumulator = nullptr;
    delete[] m.outputBuffers;
    m.outputBuffers = nullptr;
    delete[] m.queue;
    m.queue = nullptr;
    delete[] m.silence;
    m.silence = nullptr;
    m.head = m.tail = m.previousTail = -1;
    m.readAheadCursor = nullptr;
}

void resetWaveMixerForTests() {
    QXWaveMixer& m = waveMixer();
    // The device is closed before the settings change, because unpreparing the buffers walks the
    // queue with the old buffer count.
    closeWaveDevice();
    m.bufferSize = 1024;
    m.bufferCount = 16;
    m.leadBuffers = 4;
    m.minQueued = 6;
    m.ringSize = 32;
    m.deviceRate = 0;
    m.keepOpen = false;
    m.deviceEverOpened = false;
    m.devicePaused = false;
    m.pauseTime = 0;
    m.underrunCountdown = 0;
    m.lastWriteTime = 0;
    m.playing.clear(false);
    m.draining.clear(false);
    m.paused.clear(false);
    m.silent.clear(false);
    QXWaveSound::delayLinks.clear(false);
}

// ---------------------------------------------------------------------------
// Settings

void QXWaveSound::setBufferSize(int32_t n) {
    QXWaveMixer& m = waveMixer();
    // The size is fixed while sounds exist, since initWaveMixer allocates the buffers from it. A
    // value out of range is ignored without notice.
    if (m.liveCount == 0 && n > 0 && n <= (1 << 20)) m.bufferSize = n;
}

void QXWaveSound::setBufferCount(int32_t n) {
    QXWaveMixer& m = waveMixer();
    if (m.liveCount != 0 || n <= 1 || n > 4096) return;
    m.bufferCount = n;
    m.ringSize = 2 * n;
    // The dependent settings are pulled in to fit: with 4 buffers, a lead of 4 becomes 3 and a
    // minimum of 6 becomes 4.
    if (m.leadBuffers >= n) m.leadBuffers = n - 1;
    if (m.minQueued > n) m.minQueued = n;
}

void QXWaveSound::setLeadBuffers(int32_t n) {
    QXWaveMixer& m = waveMixer();
    // The lead is the distance startMixing keeps from the buffer now playing, so it may not change
    // while sounds are playing, draining or paused.
    if (m.playing.count || m.draining.count || m.paused.count) return;
    if (n <= 0 || n >= m.bufferCount) return;
    m.leadBuffers = n;
    m.ringSize = 2 * m.bufferCount;
}

void QXWaveSound::setMinQueuedBuffers(int32_t n) {
    QXWaveMixer& m = waveMixer();
    if (n > 1 && n <= m.bufferCount) m.minQueued = n;
}

// ---------------------------------------------------------------------------
// Pausing the output as a whole

void QXSound::pauseAll() { QXWaveSound::pauseAll(); }
void QXSound::resumeAll() { QXWaveSound::resumeAll(); }
void QXSound::stopAll() { QXWaveSound::stopAll(); }

void QXSound::pauseDevice() {
    QXWaveMixer& m = waveMixer();
    if (m.devicePaused) return;
    m.devicePaused = true;
    m.pauseTime = milliseconds();
    if (m.device) platform::pauseWaveOut(m.device);
}

void QXSound::resumeDevice() {
    QXWaveMixer& m = waveMixer();
    if (!m.devicePaused) return;
    m.devicePaused = false;
    // The delay links are told how many milliseconds the output stood still, but only if some
    // sound was playing or draining. The unsigned difference stays right when the clock wraps.
    if (m.playing.count > 0 || m.draining.count > 0) {
        const std::intptr_t late = std::intptr_t(milliseconds() - m.pauseTime);
        QXWaveSound::delayLinks.walk([late](QXLink* l) { l->callWithValue(late); });
    }
    if (m.device) platform::restartWaveOut(m.device);
}

// ---------------------------------------------------------------------------
// Mixing primitives

namespace {

// dst + src - 128 (or dst - src + 128), clipped: on bytes with the top bit
// flipped this is a signed saturating add (or subtract).
template <bool Add>
void saturate(uint8_t* dst, const uint8_t* src, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    // Flipping the top bit turns the centre 128 into 0. For 200 + 180 this gives 72 + 52 = 124,
    // which flips back to 252, just as 200 + 180 - 128 does. For 200 + 220 the sum 72 + 92
    // saturates at 127, which is 255.
    const __m128i bias = _mm_set1_epi8(char(0x80));
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i)), bias);
        const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), bias);
        const __m128i r = Add ? _mm_adds_epi8(a, b) : _mm_subs_epi8(a, b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_xor_si128(r, bias));
    }
#endif
    // Takes the last bytes short of a block of 16, or all of them without SSE2, with the same
    // results.
    for (; i < n; ++i) dst[i] = Add ? clip(int(dst[i]) + int(src[i]) - 128) : clip(int(dst[i]) - int(src[i]) + 128);
}

}  // namespace

void addBytes(uint8_t* dst, const uint8_t* src, size_t n) { saturate<true>(dst, src, n); }
// Takes back what addBytes put in, exactly so wherever that sum did not have to be clipped.
void subtractBytes(uint8_t* dst, const uint8_t* src, size_t n) { saturate<false>(dst, src, n); }

// The table is indexed by the sample itself, so it needs 256 entries, and its results are again
// centred on 128.
void addThroughTable(uint8_t* dst, const uint8_t* src, size_t n, const uint8_t* table) {
    for (size_t i = 0; i < n; ++i) dst[i] = clip(int(dst[i]) + int(table[src[i]]) - 128);
}

void subtractThroughTable(uint8_t* dst, const uint8_t* src, size_t n, const uint8_t* table) {
    for (size_t i = 0; i < n; ++i) dst[i] = clip(int(dst[i]) - int(table[src[i]]) + 128);
}

void copyThroughTable(uint8_t* dst, const uint8_t* src, size_t n, const uint8_t* table) {
    for (size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
}

// The sum is kept around 0, with each voice adding -128 to 127, so 256 voices fit into 16 bits
// even at full level.
void accumulate(int16_t* acc, const uint8_t* src, size_t n) {
    for (size_t i = 0; i < n; ++i) acc[i] = int16_t(acc[i] + (int(src[i]) - 128));
}

void accumulateThroughTable(int16_t* acc, const uint8_t* src, size_t n, const uint8_t* table) {
    for (size_t i = 0; i < n; ++i) acc[i] = int16_t(acc[i] + (int(table[src[i]]) - 128));
}

// Clipping once at the end lets loud voices cancel out: +100, +100 and -100 give 228, while
// clipping after each add would give 155.
void mixToBytes(uint8_t* dst, const int16_t* acc, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = clip(int(acc[i]) + 128);
}

// ---------------------------------------------------------------------------
// Mixing

void QXWaveSound::startMixing(bool resuming) {
    QXWaveMixer& m = waveMixer();
    BusyScope busy;
    // The sound goes on the playing list first, because passEnd, isDone and mixNextBuffer all work
    // from that list. Without a device goSilent takes it off again.
    m.playing.append(this);
    if (!m.device || !m.queue) {
        goSilent(this, resuming);
        return;
    }
    const int32_t N = m.bufferCount;
    const bool queued = m.head != -1;
    int32_t start = -1;
    bool canJoin = false;
    if (queued) {
        // Looks for the first buffer not yet played, p places after the head. The sound joins
        // leadBuffers further on, to stay clear of what the device is reading.
        int32_t p = -1;
        for (int32_t i = 0, b = m.head;; ++i, b = (b + 1) % N) {
            const uint32_t f = waveBufferState(b);
            if (f != 0 && !waveBufferIsDone(f)) {
                p = i;
                break;
            }
            if (b == m.tail || i >= N) break;
        }
        if (p >= 0) {
            // With 16 buffers, head 14, tail 5, p 0 and a lead of 4, s is 18. The queue wraps, so
            // the limit is 5 + 16 = 21 and the sound joins at buffer 2. With tail 1 the limit is
            // 17, so it starts after the tail instead.
            const int32_t s = m.head + p + m.leadBuffers;
            canJoin = m.head <= m.tail ? s <= m.tail : s <= m.tail + N;
            start = s % N;
        }
        if (!canJoin) start = (m.tail + 1) % N;
    }
    if (canJoin) {
        for (int32_t b = start;; b = (b + 1) % N) {
            const uint8_t* src = nullptr;
            // Outside the device lock: the next block may be read from the
            // stream here.
            const int32_t n = passPiece(this, b, src);
            if (n > 0) {
                // These buffers are already queued with the device, so the lock is held while
                // their bytes change, and only for that long.
                platform::WaveOutLock lock;
                if (volumePercent == 100)
                    addBytes(bufferData(b), src, size_t(n));
                else
                    addThroughTable(bufferData(b), src, size_t(n), volumeTable);
            }
            if (resuming) {
                m.queue[b].resuming.append(this);
                resuming = false;
            }
            passEnd(this, b);
            if (b == m.tail || isDone(this)) break;
        }
    }
    const bool idle = m.tail == -1 || waveBufferIsDone(waveBufferState(m.tail));
    // The device is held while the first buffers are written, so that playing begins with a filled
    // queue and not after a single buffer.
    if (idle) platform::pauseWaveOut(m.device);
    // A resumed sound that could not join starts in the next buffer written:
    // its resumed notice runs when that buffer plays.
    if (resuming && !idle && start >= 0) {
        m.queue[start].resuming.append(this);
        resuming = false;
    }
    // A sound that plays alone fills the free buffers at once; otherwise the pump mixes it in with
    // the others. The loop stops at the end of a pass, or when a streamed sound has used up its
    // preloaded blocks and its ring is empty.
    if (m.playing.count == 1 && m.playing.head->item == this) {
        if (m.head == -1) m.head = 0;
        while (nextBufferFree()) {
            mixNextBuffer();
            if (isDone(this) || position > rangeEnd) break;
            if (isStreamed() && preloadIndex == N && ringCount == 0) break;
        }
    }
    // leadIn counts the buffers that must retire before the sound's first one: head 14 and start 2
    // of 16 give 2 + 16 - 14 = 4. Until it reaches 0, serviceHeadBuffer drops none of the sound's
    // records.
    if (!queued)
        leadIn = 0;
    else
        leadIn = m.head < start ? start - m.head : start + N - m.head;
    if (idle) {
        // A device paused as a whole stays paused until resumed as a whole.
        if (!m.devicePaused) platform::restartWaveOut(m.device);
        if (resuming) resumed();
    }
}

void mixNextBuffer() {
    QXWaveMixer& m = waveMixer();
    if (!m.queue) return;
    BusyScope busy;
    const int32_t N = m.bufferCount;
    // Kept for two uses below: to give the buffer back if nothing goes into it, and to see whether
    // the device had already run dry.
    m.previousTail = m.tail;
    if (m.tail == -1) {
        m.tail = 0;
        m.underrunCountdown = 0;
    } else {
        m.tail = (m.tail + 1) % N;
    }
    if (m.head == -1) m.head = m.tail;
    const int32_t b = m.tail;
    uint8_t* out = bufferData(b);
    int32_t length = 0;
    QXWaveSoundQueueInfo& q = m.queue[b];
    // A single sound needs no summing, so its bytes go straight into the buffer.
    if (m.playing.count == 1 && !m.playing.head->item->pausedFlag) {
        QXWaveSound* s = m.playing.head->item;
        const uint8_t* src = nullptr;
        const int32_t n = passPiece(s, b, src);
        if (n > 0) {
            if (s->volumePercent == 100)
                std::memcpy(out, src, size_t(n));
            else
                copyThroughTable(out, src, size_t(n), s->volumeTable);
        }
        length = n;
        passEnd(s, b);
    } else {
        std::fill(m.accumulator, m.accumulator + m.bufferSize, int16_t(0));
        QXListElement<QXWaveSound>* e = m.playing.head;
        while (e) {
            // Read before passEnd, which may move the sound to the draining list and so take its
            // element off this one.
            QXListElement<QXWaveSound>* next = e->next;
            QXWaveSound* s = e->item;
            if (!s->pausedFlag) {
                const uint8_t* src = nullptr;
                const int32_t n = passPiece(s, b, src);
                length = std::max(length, n);
                // A sound at volume 0 adds nothing, but passPiece has still moved it on, so it
                // keeps its time and its notices.
                if (n > 0 && s->volumePercent != 0) {
                    if (s->volumePercent == 100)
                        accumulate(m.accumulator, src, size_t(n));
                    else
                        accumulateThroughTable(m.accumulator, src, size_t(n), s->volumeTable);
                }
            }
            passEnd(s, b);
            e = next;
        }
        mixToBytes(out, m.accumulator, size_t(length));
    }
    // A buffer that only starts or ends a pass of a sound without data is
    // still written, so that its notices run.
    if (length == 0 && q.starting.count == 0 && q.ending.count == 0) {
        // Gives the claimed buffer back; if it was the first one, the queue is empty again.
        m.tail = m.previousTail;
        if (m.tail == -1) m.head = -1;
        return;
    }
    // Underrun test: the device ran dry before this buffer was written.
    const uint32_t now = milliseconds();
    if (m.underrunCountdown == 0) {
        // The buffer before this one has already been played, so there was a gap. It is the time
        // since the last write less one buffer's time: 1024 bytes at 11025 Hz last 92 ms, so a
        // write 150 ms ago makes 58 ms. With a minimum of 6, the next 5 buffers are not tested, so
        // one gap is reported once while the queue fills up.
        if (m.previousTail != -1 && waveBufferIsDone(waveBufferState(m.previousTail))) {
            m.underrunCountdown = m.minQueued - 1;
            const uint32_t rate = m.deviceRate ? m.deviceRate : 1;
            const std::intptr_t late = std::intptr_t(int64_t(uint32_t(now - m.lastWriteTime)) -
                                                     int64_t(m.bufferSize) * 1000 / rate);
            QXWaveSound::delayLinks.walk([late](QXLink* l) { l->callWithValue(late); });
        }
    } else {
        --m.underrunCountdown;
    }
    m.lastWriteTime = now;
    // The device plays the full buffer size, so the part after the longest piece must be silence;
    // the buffer still holds old bytes there.
    std::memset(out + length, 128, size_t(m.bufferSize - length));
    platform::WaveBuffer& h = q.header;
    h.data = out;
    h.length = uint32_t(m.bufferSize);
    h.user = 0;
    h.flags = 0;
    h.loops = 0;
    platform::prepareWaveBuffer(m.device, &h);
    platform::writeWaveBuffer(m.device, &h);
}

void serviceHeadBuffer() {
    QXWaveMixer& m = waveMixer();
    if (m.head == -1 || !m.queue) return;
    BusyScope busy;
    const int32_t h = m.head;
    QXWaveSoundQueueInfo& q = m.queue[h];
    // The head is the oldest buffer not yet retired, so its start notices run as soon as it gets
    // there, without waiting for it to be done. Later calls find the list empty.
    runMarked(q.starting, [](QXWaveSound* s) {
        s->startedFlag = 1;
        s->started();
    });
    if (m.head != h) return;  // a notice changed the queue
    runMarked(q.resuming, [](QXWaveSound* s) { s->resumed(); });
    if (m.head != h) return;
    if (!waveBufferIsDone(waveBufferState(h))) return;
    if (h == m.tail)
        m.head = m.tail = -1;  // the queue is empty
    else
        m.head = (h + 1) % m.bufferCount;
    platform::unprepareWaveBuffer(m.device, &q.header);
    // From here on nextBufferFree sees the buffer as free.
    q.header.flags = 0;
    for (QXListElement<QXWaveSound>* e = m.playing.head; e; e = e->next) {
        QXWaveSound* s = e->item;
        if (s->leadIn > 0) {
            // A retired buffer held either something from before the sound began, which uses up
            // one of leadIn, or its oldest piece, whose record is then dropped.
            --s->leadIn;
        } else if (s->recordsHeld > 0) {
            s->firstRecord = (s->firstRecord + 1) % s->mixRecordCount;
            --s->recordsHeld;
        }
    }
    for (QXListElement<QXWaveSound>* e = m.draining.head; e; e = e->next) {
        QXWaveSound* s = e->item;
        if (s->leadIn > 0) {
            // As above, but a draining sound keeps its last record.
            --s->leadIn;
        } else if (s->recordsHeld > 1) {
            s->firstRecord = (s->firstRecord + 1) % s->mixRecordCount;
            --s->recordsHeld;
        }
    }
    // Comes last, when the head and the records are already up to date, because finish may reset
    // the queue and close the device.
    runMarked(q.ending, [](QXWaveSound* s) { s->finish(); });
}

void QXWaveSoundPump(std::intptr_t) {
    QXWaveMixer& m = waveMixer();
    if (!m.queue) return;
    BusyScope busy;
    // Retire played buffers.
    while (m.head != -1) {
        const int32_t h = m.head;
        const bool wasTail = h == m.tail;
        serviceHeadBuffer();
        // Goes on only while buffers retire. It also stops after the old tail, since a notice may
        // have started a new queue that this turn should not walk.
        if (wasTail || m.head == h || m.head == -1) break;
    }
    // Refill.
    bool wrote = false;
    for (int32_t i = 0; i < m.bufferCount && m.queue; ++i) {
        if (m.playing.count == 0) break;
        // Tops the queue up to minQueued unplayed buffers and no further, as a longer queue would
        // gain nothing for sounds that join late.
        if (unplayedCount() >= m.minQueued) break;
        if (!nextBufferFree()) break;
        mixNextBuffer();
        wrote = true;
    }
    // Reading ahead is left to turns that mixed nothing, so one turn does not carry both loads.
    if (!wrote && m.playing.count > 0) readAhead();
    serviceSilent();
    // While sounds play the loop comes back within half a buffer's time;
    // the buffers queued ahead cover far more than that.
    if (m.playing.count > 0 || m.draining.count > 0 || m.silent.count > 0) {
        // 1024 bytes at 22050 Hz last 46 ms, which asks for the next turn within 23 ms.
        const uint32_t bufferMs = m.deviceRate ? uint32_t(int64_t(m.bufferSize) * 1000 / m.deviceRate) : 20;
        platform::noteDeadline(milliseconds() + std::max<uint32_t>(1, bufferMs / 2));
    }
}

void QXWaveSound::finish() {
    QXWaveMixer& m = waveMixer();
    // The end of one pass need not be the end of the sound. It may still be playing, or a short
    // loop may have another end waiting in a later buffer; its play state is then kept.
    bool looping = m.playing.contains(this);
    if (!looping && m.queue)
        for (int32_t i = 0; i < m.bufferCount && !looping; ++i) looping = m.queue[i].ending.contains(this);
    if (!looping) {
        m.draining.remove(this);
        freePlayState();
    }
    // With nothing left to hear, the queue is emptied. A paused sound or keepOpen holds the device
    // open.
    if (m.playing.count == 0 && m.draining.count == 0) {
        resetWaveQueue();
        if (m.paused.count == 0 && !m.keepOpen) closeWaveDevice();
    }
    if (startedFlag) {
        startedFlag = 0;
        finished();
    }
}

void QXWaveSound::unmix() {
    QXWaveMixer& m = waveMixer();
    if (mixRecords && firstRecord != -1 && m.outputBuffers) {
        platform::WaveOutLock lock;
        int32_t r = firstRecord;
        // Goes through the held records from oldest to newest and subtracts each piece from the
        // buffer it was mixed into, leaving the other sounds in place. Buffers already played are
        // passed over. The volume must still be the one the bytes were added with, or the wrong
        // amounts come off.
        for (int32_t k = 0; k < recordsHeld; ++k, r = (r + 1) % mixRecordCount) {
            const QXWaveMixRecord& rec = mixRecords[r];
            if (rec.buffer < 0 || !rec.source || rec.count <= 0) continue;
            if (waveBufferIsDone(waveBufferState(rec.buffer))) continue;
            uint8_t* dst = bufferData(rec.buffer);
            if (volumePercent == 100 || !volumeTable)
                subtractBytes(dst, rec.source, size_t(rec.count));
            else
                subtractThroughTable(dst, rec.source, size_t(rec.count), volumeTable);
        }
    }
    // The -1 makes passPiece start the record ring afresh.
    firstRecord = lastRecord = -1;
    recordsHeld = 0;
}
