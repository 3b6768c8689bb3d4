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
#include "framework/media/qxanimsound.h"
#include "framework/media/qxtrinket.h"

class QXIStream;
class QXRes;
class QXMemCanvas;
class QXWaveSound;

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
    virtual void showEntry(int32_t force);
    void setSequence(int32_t index, int32_t force);
    void seekEntry(int32_t index, int32_t force);
    int32_t findEnd() const;
    int32_t currentFrame() const;
    int32_t frameCount() const;

    // ---- drawing -----------------------------------------------------------
    // Virtual, so that a subclass's placement and colour mapping also reach
    // seekFrame, stamping and the window's own calls.
    virtual void drawCelAt(int32_t x, int32_t y, const uint8_t* cel);
    virtual void drawCelClipped(int32_t x, int32_t y, const uint8_t* cel, const QXRect& clip);
    virtual void setPixel(int32_t x, int32_t y, uint8_t color);
    int32_t getPixel(int32_t x, int32_t y);  // -1 outside the canvas
    virtual void drawCurrentAt(const QXPoint& point, const QXRect& clip);
    virtual void drawCurrentClippedTo(const QXRect& clip);
    virtual void drawCurrentAtPoint(const QXPoint& point);
    virtual void drawCurrent();
    virtual void drawCurrentInto(int32_t x, int32_t y, QXMemCanvas* canvas);
    virtual void drawCelInto(int32_t index, int32_t x, int32_t y, QXMemCanvas* canvas);
    virtual void drawCelIntoClipped(int32_t index, int32_t x, int32_t y, QXMemCanvas* canvas, const QXRect& clip);
    int32_t celWidth(int32_t index) const;
    int32_t celHeight(int32_t index) const;
    uint8_t* celAt(int32_t index) const;  // null outside 0..C-1
    virtual bool pixelHit(int32_t x, int32_t y) const;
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

    // ---- playback (qxanimplay.cpp) -----------------------------------------
    // One frame step when due, on the window's shared clock. A frame rate of
    // 0 or below counts as 1 frame per second.
    void tick() override;
    // Halted on a pause entry or at the end of a counted loop: the pause
    // link, the event "paused", then the completion.
    virtual void onPause();
    virtual void play();
    virtual void rewind();
    virtual void resume();
    virtual void stop();
    virtual void pause();
    virtual void unpause();
    // Shows the n-th picture (or the last) and stops; n <= 0 does nothing.
    virtual void seekFrame(int32_t n, int32_t force = 0);
    virtual void setStopAt(int32_t index);
    virtual void setLoopCount(int32_t n);
    // entryIndex one on, unless it stands on the end entry.
    void stepEntry();

    // ---- editing and stamping (qxanimedit.cpp) -----------------------------
    // Index -1 means the current sequence or entry throughout.
    void stamp() override;
    void unstamp() override;
    // A heap copy of the entries up to their end entry (null: only an end);
    // refused when a picture entry names no cel.
    virtual void addSequence(const AnimEntry* entries);
    // The only sequence is never removed.
    virtual void removeSequence(int32_t index);
    virtual void removeEntry(int32_t index);
    // These refuse cels outside 0..C-1 (commands aside) and the end entry.
    virtual void setEntry(const AnimEntry& entry, int32_t index);
    virtual void setEntryFields(int16_t cel, int16_t dx, int16_t dy, int16_t param, int32_t index);
    virtual void insertEntry(const AnimEntry& entry, int32_t index);
    virtual void insertEntryFields(int16_t cel, int16_t dx, int16_t dy, int16_t param, int32_t index);
    // Before the frame-th picture (from 1; -1 the current frame).
    virtual void insertFrameSound(int16_t soundId, int32_t frame);
    virtual int32_t isModified();
    // Entry of the current sequence; null outside 0..endIndex.
    AnimEntry* entryAt(int32_t index);

    // ---- frame sounds (qxanimsound.cpp) ------------------------------------
    virtual void preloadFrameSounds(int32_t sequence);
    virtual void unloadFrameSounds(int32_t sequence);
    virtual void preloadAllFrameSounds();
    virtual void unloadAllFrameSounds();
    // The cached sound for the id, made through the loader when missing.
    QXWaveSound* loadFrameSound(int16_t soundId);
    void setFrameSoundsEnabled(int32_t on);
    void setSoundsDoneLink(const QXLink* link);
    // Frame-sound entries of the current sequence: the cached sound (or
    // null), the id and 1 + the pictures before it; 0, 0 and null at the end.
    QXWaveSound* firstFrameSound(int16_t* outId, int32_t* outFrame);
    QXWaveSound* nextFrameSound(int16_t* outId, int32_t* outFrame);
    int32_t isDone(int32_t* outHalted, int32_t* outSilent);
    int32_t isBusy(int32_t* outRunning, int32_t* outSounding);
    // Sound notices (the value is the sound id).
    void frameSoundStarted(std::intptr_t soundId);
    void frameSoundStartedSync(std::intptr_t soundId);
    void frameSoundFinished(std::intptr_t soundId);
    // Called by the destructor: ends every call-out guard on this animation
    // and lets go of its frame sounds.
    void releasePlayback();

    AOSoundRecordList frameSounds;
    static QXFrameSoundLoader frameSoundLoader;
    static int32_t frameSoundCursor;

    // ---- script class "QXAnimation" (qxanimscript.cpp) ---------------------
    void toText(char* buffer) override;  // "left top resourceId"
    void declareMembers() override;
    void getFrameText(std::intptr_t buffer);
    void setFrameText(std::intptr_t text);
    void getSequenceText(std::intptr_t buffer);
    void setSequenceText(std::intptr_t text);
    void getParamText(std::intptr_t buffer);
    void setParamText(std::intptr_t text);
    // Turns a resource number into a stream for the script factory; none is
    // installed by default, and then scripts get no object.
    static QXIStream* (*dataProvider)(int16_t resourceId);

protected:
    void init(int32_t x, int32_t y, uint8_t* block, size_t size, const std::string& source);

private:
    void setFieldsToDefaults();
    void releaseData();
    std::shared_ptr<std::vector<uint8_t>> ownedBytes_;  // a copy of the data, shared by copies
};
