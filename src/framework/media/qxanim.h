// QXAnimation: the trinket that shows animation data ("ASEQ", qxanimdata.h).
//
// It shows one cel at a time at the position given by the current sequence
// entry. The data block is parsed in place and shared by the animation and
// its copies; it lives until the last of them is destroyed. Data that fails
// validation is refused with a message naming its source; the animation then
// has no sequences, draws nothing and is never hit.
//
// The frame stepper (tick, the commands, frame sounds) builds on the fields
// below: entries, entryIndex, endIndex, state, nextFrameTime, loopCount and
// the links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/qxlist.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxtrinket.h"

class QXIStream;
class QXRes;
class QXMemCanvas;

// Playback states.
enum : int32_t { kAnimStopped = 0, kAnimRunning = 1, kAnimHalted = 2, kAnimSoundStarted = 3 };

class QXAnimation : public QXTrinket {
public:
    // Takes ownership of the stream; its first block must hold the whole
    // data. A memory stream's bytes are used (and converted) in place.
    QXAnimation(QXIStream* stream, int32_t x, int32_t y, QXTrinketWindow* window);
    // Takes ownership of the resource, which stays locked while the data is
    // in use (resource bytes are read-only, so the animation works on a copy
    // shared with its own copies).
    QXAnimation(QXRes* res, int32_t x, int32_t y, QXTrinketWindow* window);
    // Data the caller keeps alive and writable for the animation's lifetime.
    QXAnimation(uint8_t* data, size_t size, int32_t x, int32_t y, QXTrinketWindow* window);
    QXAnimation(const QXAnimation& other);
    ~QXAnimation() override;

    QXScriptableObject* clone() override;
    int32_t updateRate() override;
    void draw() override;
    int32_t hitTest(const QXPoint& point) override;

    // Parses a block into the fields (validating it first); false when
    // refused, with the reason in dataError.
    bool parse(uint8_t* data, size_t size);

    // ---- positioning -------------------------------------------------------
    // 11111 stands for the registration coordinate (or 0).
    void place(int32_t x, int32_t y);
    void showEntry(int32_t force);
    void setSequence(int32_t index, int32_t force);
    void seekEntry(int32_t index, int32_t force);
    int32_t findEnd() const;
    int32_t currentFrame() const;
    int32_t frameCount() const;

    // ---- drawing -----------------------------------------------------------
    virtual void drawCelAt(int32_t x, int32_t y, const uint8_t* cel);
    virtual void drawCelClipped(int32_t x, int32_t y, const uint8_t* cel, const QXRect& clip);
    void setPixel(int32_t x, int32_t y, uint8_t color);
    int32_t getPixel(int32_t x, int32_t y);  // -1 outside the canvas
    void drawCurrentAt(const QXPoint& point, const QXRect& clip);
    void drawCurrentClippedTo(const QXRect& clip);
    void drawCurrentAtPoint(const QXPoint& point);
    void drawCurrent();
    void drawCurrentInto(int32_t x, int32_t y, QXMemCanvas* canvas);
    void drawCelInto(int32_t index, int32_t x, int32_t y, QXMemCanvas* canvas);
    void drawCelIntoClipped(int32_t index, int32_t x, int32_t y, QXMemCanvas* canvas, const QXRect& clip);
    int32_t celWidth(int32_t index) const;
    int32_t celHeight(int32_t index) const;
    uint8_t* celAt(int32_t index) const;  // null outside 0..C-1
    bool pixelHit(int32_t x, int32_t y) const;
    // which: -2 all cels, -1 the current entry's cel, 0..C-1 that cel.
    void remapColor(uint8_t from, uint8_t to, int32_t which);
    void remapColors(int32_t count, const uint8_t* from, const uint8_t* to, int32_t which);

    // ---- links -------------------------------------------------------------
    void setLoopLink(const QXLink* link);
    void setPauseLink(const QXLink* link, int32_t waitsForSounds);
    void setSpecialLink(const QXLink* link);
    void setFrameRate(int32_t rate);

    // ---- fields ------------------------------------------------------------
    int32_t regX = 0, regY = 0, regZ = 0;
    int32_t useRegistration = 1;
    int32_t frameSoundsEnabled = 1;
    int32_t syncToSound = 1;
    int32_t soundsPlaying = 0;
    int32_t pausePending = 0;
    int32_t loopCount = 0;
    int32_t soundStartDelay = 5;
    AnimEntry* entries = nullptr;
    QXRes* res = nullptr;        // owned (shared with copies by its lock count)
    QXIStream* stream = nullptr; // owned (shared with copies by its share count)
    int32_t sequenceCount = 0;
    int32_t celCount = 0;
    int32_t frameRate = 1;
    uint8_t* celArea = nullptr;
    uint8_t* celOffsets = nullptr;  // C little-endian u32, unaligned
    AnimEntry** sequences = nullptr;
    uint8_t* ownedSequences = nullptr;
    int32_t nextFrameTime = 0;
    int32_t useSharedClock = 1;
    int32_t state = kAnimStopped;
    uint8_t* currentCel = nullptr;
    int32_t entryIndex = 0;
    int32_t sequenceIndex = 0;
    int32_t shownIndex = 0;
    int32_t pauseWaitsForSounds = 0;
    QXLink* loopLink = nullptr;
    QXLink* pauseLink = nullptr;
    QXLink* soundsDoneLink = nullptr;
    QXLink* specialLink = nullptr;
    int32_t modified = 0;
    int32_t endIndex = 0;
    int32_t stopAt = -1;
    int16_t resourceId = 0;

    uint8_t* data = nullptr;     // the parsed block
    size_t dataSize = 0;
    std::string dataError;       // why the data was refused; empty when accepted

    static QXList<QXAnimation> allAnimations;
    static QXAnimation* runningAnimation;
    static int32_t defaultUseRegistration;

protected:
    void init(int32_t x, int32_t y, uint8_t* block, size_t size, const std::string& source);

private:
    void setFieldsToDefaults();
    void releaseData();
    std::shared_ptr<std::vector<uint8_t>> ownedBytes_;  // a copy of the data, shared by copies
};
