// Source blocks of the wave sounds: read in place from memory, or fed from
// the preload, the read-ahead ring and, when the ring ran dry, a direct read.
#include <algorithm>
#include <climits>
#include <cstring>

#include "framework/core/qxstream.h"
#include "framework/media/qxmixer.h"
#include "framework/media/qxwave.h"

namespace {

// Reads the next block of the stream into `block`; bytes the stream did not
// deliver are silence. Returns the count read.
int32_t readBlock(QXWaveSound* s, uint8_t* block) {
    const int32_t size = waveMixer().bufferSize;
    s->stream->setBuffer(size, block);
    int32_t n = s->stream->fill();
    if (n < 0) n = 0;
    // If 300 of 512 bytes arrive, bytes 300 to 511 become silence; a failed read silences the
    // whole block.
    if (n < size) std::memset(block + n, 128, size_t(size - n));
    return n;
}

void readIntoRing(QXWaveSound* s) {
    // Adds only delivered bytes, since readAhead compares this total with dataLength.
    s->bytesRead += readBlock(s, s->ringBlocks[s->ringWriteIndex]);
    s->ringWriteIndex = (s->ringWriteIndex + 1) % s->ringBlockCount;
    ++s->ringCount;
}

}  // namespace

const uint8_t* QXWaveSound::nextSourceBlock() {
    QXWaveMixer& m = waveMixer();
    if (!stream) return m.silence;
    const int32_t bs = m.bufferSize;
    if (heldWhole()) {
        // For data in memory ringReadIndex is a plain block counter that does not wrap. With
        // blocks of 512, data at 44 and a range from 0, index 3 seeks to 1580.
        stream->seek(int32_t(int64_t(dataOffset) + rangeStart + int64_t(ringReadIndex) * bs));
        const int32_t n = stream->fill();
        ++ringReadIndex;
        return n > 0 && stream->readPtr ? stream->readPtr : m.silence;
    }
    if (preloadBlocks && preloadIndex < preloadCount && preloadIndex < m.bufferCount)
        return preloadBlocks[preloadIndex++];
    if (!ringBlocks || ringBlockCount == 0) return m.silence;
    // An empty ring has equal read and write indices, so the block read now is the one handed out
    // next.
    if (ringCount == 0) {
        readIntoRing(this);
        ringCount = 1;
    }
    // The pointer stays inside the ring and holds its data until the write index comes round to
    // that block again.
    const uint8_t* p = ringBlocks[ringReadIndex];
    ringReadIndex = (ringReadIndex + 1) % ringBlockCount;
    --ringCount;
    return p;
}

void QXWaveSound::restartPass() {
    QXWaveMixer& m = waveMixer();
    const int64_t preload = int64_t(m.bufferCount) * m.bufferSize;
    // The preload is still in memory and is played first, so the stream continues behind it.
    if (stream) stream->seek(int32_t(std::min<int64_t>(dataOffset + rangeStart + preload, INT32_MAX)));
    bytesRead = int32_t(std::min<int64_t>(preload, dataLength));
    ringWriteIndex = ringReadIndex = ringCount = 0;
    preloadIndex = 0;
    position = rangeStart;
}

void readAhead() {
    QXWaveMixer& m = waveMixer();
    if (m.playing.count == 0) return;
    QXList<QXWaveSound>& list = m.playing;
    // The sound at the cursor may have stopped since the last call; the round then starts again at
    // the head.
    if (!m.readAheadCursor || !list.contains(m.readAheadCursor)) m.readAheadCursor = list.head->item;
    auto following = [&list](QXWaveSound* s) {
        for (QXListElement<QXWaveSound>* e = list.head; e; e = e->next)
            if (e->item == s) return e->next ? e->next->item : list.head->item;
        return list.head->item;
    };
    auto sweep = [&](auto wants) {
        QXWaveSound* const begin = m.readAheadCursor;
        do {
            QXWaveSound* s = m.readAheadCursor;
            // Moved on before the read, so the next call begins with the following sound. A sweep
            // reads at most one block, and ends after one full round.
            m.readAheadCursor = following(s);
            if (s->isStreamed() && s->ringBlocks && s->ringBlockCount > 0 && wants(s)) {
                readIntoRing(s);
                return true;
            }
        } while (m.readAheadCursor != begin);
        return false;
    };
    // Empty rings come first, since they would force a direct read during mixing. Only when there
    // are none are the others topped up.
    if (sweep([](QXWaveSound* s) { return s->ringCount == 0; })) return;
    const int32_t limit = m.bufferCount;
    sweep([limit](QXWaveSound* s) { return s->ringCount < limit && s->bytesRead < s->dataLength; });
}
