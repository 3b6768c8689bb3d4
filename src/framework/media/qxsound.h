// Abstract base of every playable sound: notice links, volume, loops, and the
// open / started / paused flags shared by the wave sounds and the low-level
// mixer's sounds.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"

class QXSound {
public:
    QXSound() = default;
    QXSound(const QXSound&) = delete;
    QXSound& operator=(const QXSound&) = delete;
    // Releases nothing itself: the subclass destructors delete the links.
    virtual ~QXSound() = default;

    virtual const char* kindTag() const = 0;
    // Starts from the beginning; with async false returns when playback ended.
    virtual void play(int async) = 0;
    virtual void stop() = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual void setVolume(int32_t percent) = 0;
    virtual int32_t volume() const = 0;
    virtual uint32_t durationMs() const = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;

    // Notices: each runs its link when one is stored.
    virtual void started() { QXLink::fire(startedLink_); }
    virtual void finished() { QXLink::fire(finishedLink_); }
    virtual void paused() { QXLink::fire(pausedLink_); }
    virtual void resumed() { QXLink::fire(resumedLink_); }

    virtual void waitUntilDone() = 0;

    // Stores n when n is -1 (endless) or above 0; anything else is ignored.
    void setLoops(int32_t n) {
        if (n == -1 || n > 0) loopCount = n;
    }
    int32_t loops() const { return loopCount; }

    // Setters store a clone and delete the link they replace; null clears.
    void setStartedLink(const QXLink* link) { QXLink::store(startedLink_, link); }
    void setFinishedLink(const QXLink* link) { QXLink::store(finishedLink_, link); }
    void setPausedLink(const QXLink* link) { QXLink::store(pausedLink_, link); }
    void setResumedLink(const QXLink* link) { QXLink::store(resumedLink_, link); }
    QXLink* startedLink() const { return startedLink_; }
    QXLink* finishedLink() const { return finishedLink_; }
    QXLink* pausedLink() const { return pausedLink_; }
    QXLink* resumedLink() const { return resumedLink_; }

    // All wave sounds at once (forward to QXWaveSound).
    static void pauseAll();
    static void resumeAll();
    static void stopAll();
    // The wave output as a whole, without touching any sound's state.
    static void pauseDevice();
    static void resumeDevice();

    int32_t volumePercent = 100;
    int32_t openFlag = 0;
    int32_t startedFlag = 0;
    int32_t loopCount = 1;
    int32_t loopsDone = 0;
    int32_t pausedFlag = 0;

protected:
    // For the subclass destructors.
    void deleteLinks() {
        QXLink::store(startedLink_, nullptr);
        QXLink::store(finishedLink_, nullptr);
        QXLink::store(pausedLink_, nullptr);
        QXLink::store(resumedLink_, nullptr);
    }

private:
    QXLink* startedLink_ = nullptr;
    QXLink* finishedLink_ = nullptr;
    QXLink* pausedLink_ = nullptr;
    QXLink* resumedLink_ = nullptr;
};
