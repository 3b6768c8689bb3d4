// Wave sounds: construction, the two data formats, and the per-sound
// operations as they change the sound's state.
#include "framework/media/qxwave.h"

#include <algorithm>
#include <cstring>

#include "framework/core/qxapp.h"
#include "framework/core/qxstream.h"
#include "framework/core/qxtask.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxmixer.h"
#include "platform/audio.h"

namespace {

// Reads the header of a wave sound and moves the sound between closed, open, playing, paused and
// silent. The constructor finds the data and may open the sound; play opens it again, allocates
// its play state and passes it to startMixing or the paused list. What is shared lives in
// waveMixer(): the lists a sound sits on, the output buffers and the count of live sounds. Mix
// records remember where the sound stood at each buffer, which lets pause go back and setVolume
// correct sound already mixed. Both open and close begin with stop, so a sound has left the mixer
// before its blocks change.
constexpr size_t kHeaderBlock = 1024;

// Built byte by byte, so neither the machine's byte order nor the alignment of p matters: 44 AC 00
// 00 gives 44100.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// RIFF WAVE: "fmt " from offset 12, then "data" from the chunk after it, both
// within the block. Offsets are 64-bit and a chunk whose header would cross
// the block ends the walk.
QXWaveHeader parseRiff(const uint8_t* b, size_t n) {
    QXWaveHeader h;
    // Skips "RIFF", the file size and "WAVE".
    uint64_t at = 12;
    bool haveFmt = false;
    while (at + 8 <= n) {
        const uint64_t count = le32(b + at + 4);
        // In 64 bits a huge count simply passes n and ends the loop; in 32 bits it could wrap and
        // send the walk backwards. A 16-byte "fmt " chunk at 12 gives 36.
        const uint64_t next = at + 8 + count;
        if (std::memcmp(b + at, "fmt ", 4) == 0) {
            // The rate follows the format tag and channel count, at bytes 12 to 15 from the
            // chunk's start.
            if (at + 16 > n) break;  // the rate lies outside the block
            h.sampleRate = le32(b + at + 12);
            haveFmt = true;
            at = next;
            break;
        }
        at = next;
    }
    // Without a rate the result is the empty header, even if the block holds a "data" chunk.
    if (!haveFmt) return QXWaveHeader{};
    while (at + 8 <= n) {
        const uint64_t count = le32(b + at + 4);
        if (std::memcmp(b + at, "data", 4) == 0) {
            h.dataLength = int64_t(count);
            h.dataOffset = int64_t(at + 8);
            return h;
        }
        at += 8 + count;
    }
    return h;  // rate known, no data
}

QXWaveHeader parseSoundResource(const uint8_t* b, size_t n) {
    QXWaveHeader h;
    if (n < 2) return h;
    const uint16_t format = be16(b);
    size_t start;
    if (format == 1)
        start = 20;
    else if (format == 2)
        start = 14;
    else
        return h;
    if (start + 22 > n) return h;
    const uint8_t* s = b + start;
    // The rate is 16.16 fixed point and the shift drops the fraction: 0x56EE8BA3 gives 22254.
    const uint32_t rate = be32(s + 8) >> 16;
    // The byte at 20 selects the layout. Zero puts the length at 4 and the samples at 22, so a
    // format 2 resource has its data at 14 + 22 = 36.
    if (s[20] == 0) {
        h.dataLength = be32(s + 4);
        h.dataOffset = int64_t(start + 22);
    } else {
        // The length here occupies bytes 22 to 25, beyond what was checked above. The data offset
        // itself may lie outside the block, as nothing is read there.
        if (start + 26 > n) return h;
        h.dataLength = be32(s + 22);
        h.dataOffset = int64_t(start + 64);
    }
    h.sampleRate = rate;
    return h;
}

// Takes the sound off the starting, ending and resuming lists of every
// queue record.
void leaveQueueRecords(QXWaveSound* s) {
    QXWaveMixer& m = waveMixer();
    if (!m.queue) return;
    for (int32_t i = 0; i < m.bufferCount; ++i) {
        m.queue[i].starting.remove(s);
        m.queue[i].ending.remove(s);
        m.queue[i].resuming.remove(s);
    }
}

}  // namespace

QXWaveHeader parseWaveHeader(const uint8_t* block, size_t n) {
    if (!block) return QXWaveHeader{};
    // The size test comes first so that the comparisons stay inside a short block.
    if (n >= 12 && std::memcmp(block, "RIFF", 4) == 0 && std::memcmp(block + 8, "WAVE", 4) == 0)
        return parseRiff(block, n);
    return parseSoundResource(block, n);
}

QXList<QXLink> QXWaveSound::delayLinks;

QXWaveSound::QXWaveSound(QXIStream* s, int preload) {
    QXWaveMixer& m = waveMixer();
    // The first live sound sets up the shared mixer and the last one to go ends it in the
    // destructor.
    if (m.liveCount == 0) initWaveMixer();
    ++m.liveCount;
    stream = s;
    readHeader();
    rangeStart = 0;
    // rangeEnd is inclusive: 1000 bytes give 0 to 999, and no data gives -1, an empty range.
    rangeEnd = dataLength - 1;
    if (preload) {
        // The flag is set to the opposite of the wanted state, so that open() or close() does its
        // full work instead of taking the short way.
        openFlag = 0;
        open();
    } else {
        openFlag = 1;
        close();
    }
}

void QXWaveSound::readHeader() {
    if (!stream) return;
    stream->seek(0);
    uint8_t lent[kHeaderBlock];
    const bool whole = heldWhole();
    // A stream not held whole reads into this stack block, so the header must be parsed before the
    // stream is closed below.
    if (!whole) stream->setBuffer(int32_t(kHeaderBlock), lent);
    const int32_t n = stream->fill();
    QXWaveHeader h;
    if (n > 0 && stream->readPtr) h = parseWaveHeader(stream->readPtr, size_t(n));
    if (!whole) {
        // The lent buffer is gone after this call: start the stream afresh.
        stream->close();
        stream->setBuffer(int32_t(kHeaderBlock), nullptr);
    }
    // Only what the stream holds behind the data offset is sample data.
    const int64_t total = stream->length;
    // With 10000 bytes in the stream and data at 44, a header that claims 20000 is cut to 9956.
    int64_t available = h.dataOffset <= total ? total - h.dataOffset : 0;
    if (h.dataLength > available) h.dataLength = available;
    if (h.dataLength <= 0 || h.dataOffset > total) {
        h.dataLength = 0;
        if (h.dataOffset > total) h.dataOffset = 0;
    }
    dataLength = int32_t(h.dataLength);
    dataOffset = int32_t(h.dataOffset);
    // Capped so that a rate above the signed range does not turn negative.
    sampleRate = int32_t(std::min<uint32_t>(h.sampleRate, 0x7FFFFFFF));
}

QXWaveSound::~QXWaveSound() {
    // Cleared before close(), whose stop() would otherwise lead to a finished notice from a sound
    // being destroyed.
    startedFlag = 0;
    close();
    deleteLinks();
    QXWaveMixer& m = waveMixer();
    if (m.readAheadCursor == this) m.readAheadCursor = nullptr;
    if (--m.liveCount == 0) termWaveMixer();
}

bool QXWaveSound::heldWhole() const { return stream && stream->whole; }

uint32_t QXWaveSound::durationMs() const {
    if (sampleRate <= 0) return 0;
    // One byte is one sample, so 44100 bytes at 22050 last 2000 ms. The product is 64-bit because
    // 32 bits overflow beyond about 4.29 million bytes.
    return uint32_t(uint64_t(uint32_t(dataLength)) * 1000u / uint32_t(sampleRate));
}

void QXWaveSound::fillVolumeTable(uint8_t* table, int32_t v) const {
    // Scales the distance from silence at 128. At 50 percent 255 becomes 191 and 0 becomes 64; at
    // 0 percent every entry is 128.
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(128 + (i - 128) * v / 100);
}

void QXWaveSound::freePlayState() {
    delete[] volumeTable;
    volumeTable = nullptr;
    delete[] ringBlocks;
    ringBlocks = nullptr;
    delete[] ringMemory;
    ringMemory = nullptr;
    ringBlockCount = 0;
    delete[] mixRecords;
    mixRecords = nullptr;
    mixRecordCount = 0;
    recordsHeld = 0;
    // -1 means no record is in use; pause and setVolume test for it before they index mixRecords.
    firstRecord = lastRecord = -1;
}

void QXWaveSound::play(int async) {
    QXWaveMixer& m = waveMixer();
    // The mixer may have been made before the application existed.
    if (theApp && m.pumpTask && !theApp->tasks.contains(m.pumpTask)) theApp->addTask(m.pumpTask);
    if (!probeWaveDevice(m.keepOpen)) {
        // A device that was there and is gone: play silently by the clock so
        // that whoever waits for the notices is not left waiting.
        if (!m.deviceEverOpened) return;
        open();
    } else {
        open();
        // open() has already taken this sound off the lists, so the counts concern other sounds.
        // While one of them is there, even paused, the device is not opened again at this sound's
        // rate.
        if (m.playing.count == 0 && m.draining.count == 0 && m.paused.count == 0)
            openWaveDevice(uint32_t(std::max(sampleRate, 0)));
    }
    loopsDone = 0;
    const int32_t bs = m.bufferSize;
    if (isStreamed()) {
        ringBlockCount = m.ringSize;
        ringMemory = new uint8_t[size_t(ringBlockCount) * size_t(bs)];
        std::memset(ringMemory, 128, size_t(ringBlockCount) * size_t(bs));
        ringBlocks = new uint8_t*[size_t(ringBlockCount)];
        // The blocks are slices of one allocation, so only ringMemory and the pointer array need
        // freeing.
        for (int32_t i = 0; i < ringBlockCount; ++i) ringBlocks[i] = ringMemory + size_t(i) * size_t(bs);
    }
    mixRecordCount = m.bufferCount;
    mixRecords = new QXWaveMixRecord[size_t(mixRecordCount)];
    recordsHeld = 0;
    firstRecord = lastRecord = -1;
    position = rangeStart;
    ringReadIndex = ringWriteIndex = ringCount = 0;
    volumeTable = new uint8_t[256];
    // Has to follow the allocation, since setVolume fills the table only when there is one. With
    // no records yet, it leaves the output buffers alone.
    setVolume(volumePercent);
    // A sound paused before it was played waits on the paused list until resume() starts it.
    if (pausedFlag)
        m.paused.append(this);
    else
        startMixing(false);
    if (!async) waitUntilDone();
}

void QXWaveSound::stop() {
    QXWaveMixer& m = waveMixer();
    leaveQueueRecords(this);
    m.playing.remove(this);
    m.draining.remove(this);
    m.paused.remove(this);
    m.silent.remove(this);
    silent = false;
    // Needed only while other sounds keep the output going; this one has already left the lists,
    // so the counts do not include it.
    if (m.playing.count > 0 || m.draining.count > 0) unmix();
    finish();
}

void QXWaveSound::pause() {
    if (pausedFlag) return;
    pausedFlag = 1;
    QXWaveMixer& m = waveMixer();
    if (silent) {
        // Keeps the elapsed time of the pass: started at 1000 and paused at 1300 gives 300.
        // Resuming at 5000 sets the start to 4700, and the pass continues from 300.
        silentPausedAt = milliseconds() - silentPassStart;
        paused();
        return;
    }
    // A sound that is not playing only keeps the flag, which play() looks at later.
    if (!m.playing.contains(this) && !m.draining.contains(this)) return;
    leaveQueueRecords(this);
    m.playing.remove(this);
    m.draining.remove(this);
    m.paused.append(this);
    // Back to the start of the oldest buffer not yet played. A sound not yet
    // mixed anywhere keeps its state as it is.
    if (firstRecord != -1 && mixRecords) {
        const QXWaveMixRecord& r = mixRecords[firstRecord];
        const bool samePass = r.loopsDone == loopsDone;
        const int32_t filledBefore = ringCount;
        position = r.position;
        loopsDone = r.loopsDone;
        preloadIndex = r.preloadIndex;
        ringReadIndex = r.ringReadIndex;
        if (ringBlockCount > 0) {
            // Counts the blocks from the read index to the write index around the ring: with 8
            // blocks, write 2 and read 6 give 4. The added ringBlockCount corrects a negative
            // remainder.
            ringCount = ((ringWriteIndex - ringReadIndex) % ringBlockCount + ringBlockCount) % ringBlockCount;
            // Equal indices are also a full ring: blocks still to hand out
            // plus those handed out since that buffer fill every block (a
            // minimum queued near the buffer count). Counting it empty would
            // skip a whole ring of data.
            if (ringCount == 0 && samePass && filledBefore > 0) ringCount = ringBlockCount;
        }
    }
    if (m.playing.count == 0 && m.draining.count == 0)
        resetWaveQueue();
    else
        unmix();
    firstRecord = lastRecord = -1;
    recordsHeld = 0;
    paused();
}

void QXWaveSound::resume() {
    if (!pausedFlag) return;
    pausedFlag = 0;
    QXWaveMixer& m = waveMixer();
    if (silent) {
        silentPassStart = milliseconds() - silentPausedAt;
        resumed();
        return;
    }
    // A sound paused without having been played is on no list, so clearing the flag is enough.
    if (m.paused.contains(this)) {
        m.paused.remove(this);
        startMixing(true);
    }
}

void QXWaveSound::setVolume(int32_t v) {
    v = std::clamp(v, 0, 100);
    const int32_t old = volumePercent;
    volumePercent = v;
    // Without a table the sound has no play state; the stored percentage takes effect at the next
    // play().
    if (!volumeTable) return;
    uint8_t before[256];
    std::memcpy(before, volumeTable, sizeof before);
    fillVolumeTable(volumeTable, v);
    QXWaveMixer& m = waveMixer();
    if (v == old || m.head == -1 || !mixRecords || firstRecord == -1) return;
    // The difference new - old lies in -255..255 here, so it is applied as a
    // signed value instead of through a byte table.
    int16_t delta[256];
    for (int i = 0; i < 256; ++i) delta[i] = int16_t(int(volumeTable[i]) - int(before[i]));
    platform::WaveOutLock lock;
    int32_t r = firstRecord;
    // The records form a ring: with 8 of them, first 6 and 4 held, the loop visits 6, 7, 0 and 1.
    for (int32_t k = 0; k < recordsHeld; ++k, r = (r + 1) % mixRecordCount) {
        const QXWaveMixRecord& rec = mixRecords[r];
        if (rec.buffer < 0 || !rec.source) continue;
        if (waveBufferIsDone(waveBufferState(rec.buffer))) continue;
        uint8_t* dst = m.outputBuffers + size_t(rec.buffer) * size_t(m.bufferSize);
        for (int32_t i = 0; i < rec.count; ++i) {
            // The source byte selects the change, so other sounds in the buffer stay as they are.
            // From 100 to 50 percent a source byte of 228 maps to 178 instead of 228, and an
            // output byte of 200 becomes 150.
            const int s = int(dst[i]) + delta[rec.source[i]];
            dst[i] = uint8_t(s < 0 ? 0 : (s > 255 ? 255 : s));
        }
    }
}

void QXWaveSound::open() {
    stop();
    QXWaveMixer& m = waveMixer();
    const int32_t bs = m.bufferSize, bc = m.bufferCount;
    if (!stream) {
        // A sound without a stream still counts as open; nextSourceBlock then supplies silence.
        openFlag = 1;
        preloadIndex = 0;
        return;
    }
    if (!openFlag) {
        bytesRead = 0;
        openFlag = 1;
        stream->seek(dataOffset + rangeStart);
        if (isStreamed()) {
            preloadCount = bc;
            preloadMemory = new uint8_t[size_t(bc) * size_t(bs)];
            std::memset(preloadMemory, 128, size_t(bc) * size_t(bs));
            preloadBlocks = new uint8_t*[size_t(bc)];
            for (int32_t i = 0; i < bc; ++i) {
                preloadBlocks[i] = preloadMemory + size_t(i) * size_t(bs);
                stream->setBuffer(bs, preloadBlocks[i]);
                const int32_t n = stream->fill();
                // A short or failed read leaves the rest of the block at the 128 set above, and
                // bytesRead counts just what arrived.
                if (n > 0) bytesRead += n;
            }
        } else {
            stream->fill();
        }
    } else {
        // The preload is still in memory, so the stream only moves to the first byte behind it: 4
        // buffers of 1000 skip 4000 bytes.
        stream->seek(dataOffset + rangeStart + bc * bs);
        bytesRead = std::min(bc * bs, dataLength);
    }
    preloadIndex = 0;
}

void QXWaveSound::close() {
    // Comes before the preload is freed, because nextSourceBlock hands out pointers into those
    // blocks.
    stop();
    if (!openFlag) return;
    openFlag = 0;
    delete[] preloadBlocks;
    preloadBlocks = nullptr;
    delete[] preloadMemory;
    preloadMemory = nullptr;
    preloadCount = 0;
    if (stream) stream->close();
}

void QXWaveSound::setRange(int32_t start, int32_t length) {
    const bool changed = !(start == rangeStart && length == rangeEnd - rangeStart + 1);
    // The inner max keeps the clamp's bounds in order when there is no data.
    rangeStart = std::clamp(start, 0, std::max(dataLength - 1, 0));
    if (length < 0) length = dataLength;
    // With 1000 bytes, start 900 and length 200 give 1099, which is cut to 999. A length of 0 ends
    // one before the start, an empty range.
    const int64_t end = int64_t(rangeStart) + length - 1;
    rangeEnd = int32_t(std::min<int64_t>(end, int64_t(dataLength) - 1));
    // The preload begins at rangeStart, so an open sound has to read its blocks again.
    if (changed && openFlag) {
        close();
        open();
    }
}

void QXWaveSound::pauseAll() {
    // The loops end because pause() takes the head off its list.
    QXWaveMixer& m = waveMixer();
    while (m.playing.count > 0) m.playing.head->item->pause();
    while (m.draining.count > 0) m.draining.head->item->pause();
    // Sounds played silently by the clock pause too.
    forEachSilentSound([](QXWaveSound* s) { s->pause(); });
}

void QXWaveSound::resumeAll() {
    QXWaveMixer& m = waveMixer();
    while (m.paused.count > 0) m.paused.head->item->resume();
    // Silent sounds are not put on the paused list when they pause, so they need a pass of their
    // own.
    forEachSilentSound([](QXWaveSound* s) { s->resume(); });
}

void QXWaveSound::stopAll() {
    QXWaveMixer& m = waveMixer();
    while (m.playing.count > 0) m.playing.head->item->stop();
    while (m.draining.count > 0) m.draining.head->item->stop();
    while (m.paused.count > 0) m.paused.head->item->stop();
    while (m.silent.count > 0) m.silent.head->item->stop();
}

void QXWaveSound::waitUntilDone() {
    QXWaveMixer& m = waveMixer();
    if (m.playing.count > 1) return;
    // Give up only when the output makes no progress for this long (a device
    // that stalls must not hang the program).
    constexpr uint32_t kNoProgressMs = 5000;
    uint64_t lastPos = platform::waveOutPosition(m.device);
    uint32_t still = 0;
    while (m.playing.count > 0 || m.draining.count > 0 || m.silent.count > 0) {
        QXWaveSoundPump();
        // The pump may have finished the last sound; leaving here saves one more wait.
        if (m.playing.count == 0 && m.draining.count == 0 && m.silent.count == 0) break;
        platform::waitForWaveOut(1);
        const uint64_t pos = platform::waveOutPosition(m.device);
        if (pos != lastPos) {
            lastPos = pos;
            still = 0;
        } else if (++still >= kNoProgressMs) {
            break;
        }
    }
}
