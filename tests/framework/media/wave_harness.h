// Shared fixture of the sound tests: the headless wave output, a notice log,
// sounds over memory, and a block-mode stream that counts its reads.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixgen/wave_writer.h"
#include "framework/core/qxlink.h"
#include "framework/core/qxstream.h"
#include "framework/media/qxmixer.h"
#include "framework/media/qxwave.h"
#include "platform/audio.h"
#include "platform/headless.h"
#include "platform/win.h"

namespace wavetest {

inline std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}
inline void noteEvent(char kind, std::intptr_t id) {
    std::string e(1, kind);
    e += std::to_string(id);
    events().push_back(std::move(e));
}
inline void onStarted(std::intptr_t id) { noteEvent('S', id); }
inline void onFinished(std::intptr_t id) { noteEvent('F', id); }
inline void onPaused(std::intptr_t id) { noteEvent('P', id); }
inline void onResumed(std::intptr_t id) { noteEvent('R', id); }

// Notices of `s` go to events() as S<id>, F<id>, P<id>, R<id>.
inline void attach(QXSound& s, int id) {
    const QXLinkToFct st(onStarted, id), fi(onFinished, id), pa(onPaused, id), re(onResumed, id);
    s.setStartedLink(&st);
    s.setFinishedLink(&fi);
    s.setPausedLink(&pa);
    s.setResumedLink(&re);
}

// Block-mode stream over a byte vector; counts its fills.
class BlockStream : public QXIStream {
public:
    explicit BlockStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {
        length = int32_t(data.size());
        blockSize = 1024;
    }
    ~BlockStream() override { BlockStream::close(); }
    const char* kindTag() const override { return "BlockStream"; }
    int32_t fill() override {
        if (!open) {
            resolveBlockSize();
            if (!ensureBuffer()) return 0;
            open = 1;
        }
        const int32_t n = nextBlockCount();
        if (n == 0) return 0;
        std::memcpy(buffer, data.data() + position, size_t(n));
        ++fills;
        return deliverBlock(n);
    }
    void close() override {
        freeOwnedBuffer();
        readPtr = nullptr;
        blockStart = position = 0;
        open = 0;
    }
    QXIStream* clone() const override { return nullptr; }

    std::vector<uint8_t> data;
    int fills = 0;
};

// A sound over an in-memory file image.
struct MemSound {
    explicit MemSound(fixgen::Bytes image, int id = 0)
        : bytes(std::move(image)), stream(int32_t(bytes.size()), bytes.data()), sound(&stream, 1) {
        if (id) attach(sound, id);
    }
    fixgen::Bytes bytes;
    QXIStreamMem stream;
    QXWaveSound sound;
};

// A streamed sound over a block stream.
struct StreamSound {
    explicit StreamSound(fixgen::Bytes image, int id = 0) : stream(std::move(image)), sound(&stream, 1) {
        if (id) attach(sound, id);
    }
    BlockStream stream;
    QXWaveSound sound;
};

class WaveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless_audio::reset();
        resetWaveMixerForTests();
        events().clear();
    }
    void TearDown() override {
        resetWaveMixerForTests();
        platform::headless_audio::reset();
    }

    // Advances the virtual clock, then runs one pump turn.
    static void turn(uint32_t ms = 1) {
        platform::waitForWaveOut(ms);
        QXWaveSoundPump();
    }
    // Turns of 1 ms until nothing plays, drains or waits silently (at most
    // `limitMs`).
    static void runUntilQuiet(uint32_t limitMs = 60000) {
        QXWaveMixer& m = waveMixer();
        for (uint32_t t = 0; t < limitMs; ++t) {
            if (m.playing.count == 0 && m.draining.count == 0 && m.silent.count == 0) return;
            turn(1);
        }
        ADD_FAILURE() << "sounds still active after " << limitMs << " ms";
    }
    static const std::vector<uint8_t>& captured() { return platform::headless_audio::capture().bytes; }
    static uint64_t played() { return platform::headless_audio::capture().bytes.size(); }
};

// Volume table entry as the mixer builds it.
inline uint8_t scaled(uint8_t s, int v) { return uint8_t(128 + (int(s) - 128) * v / 100); }
inline uint8_t clip(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Two sounds as the device plays them: the second `offset` bytes after the
// first, at their volumes, clipped, padded with silence to whole buffers.
inline fixgen::Bytes mixed(const fixgen::Bytes& a, int va, const fixgen::Bytes& b, int vb, size_t offset,
                           size_t buffer = 1024) {
    const size_t n = std::max(a.size(), b.empty() ? 0 : offset + b.size());
    fixgen::Bytes out((n + buffer - 1) / buffer * buffer, 128);
    for (size_t i = 0; i < out.size(); ++i) {
        int v = 128;
        if (i < a.size()) v += scaled(a[i], va) - 128;
        if (i >= offset && i - offset < b.size()) v += scaled(b[i - offset], vb) - 128;
        out[i] = clip(v);
    }
    return out;
}

// One sound alone at volume v, padded to whole buffers.
inline fixgen::Bytes alone(const fixgen::Bytes& a, int v = 100) { return mixed(a, v, {}, 100, 0); }

inline fixgen::Bytes repeated(const fixgen::Bytes& a, int times) {
    fixgen::Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), a.begin(), a.end());
    return out;
}

// base + i % period: values that two sounds can sum without clipping.
inline fixgen::Bytes pattern(size_t n, int base, int period) {
    fixgen::Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(base + int(i % size_t(period)));
    return b;
}

}  // namespace wavetest
