// RAnimation: the game's script animation, a QXAnimation made from an
// "ASEQ" resource of the registry and shown in the game window.
//
// It steps on a time shared by all script animations and posts its links
// and "paused" to the deferred event queue; each picture stands at a fixed
// origin plus its entry's offset; frame events (sounds and links) fire when
// the count of shown pictures reaches their number; pictures may be drawn
// through a colour-remap table; a press raises "clicked" once the current
// scene lets it interrupt its running work. Data that is missing or refused
// makes an animation that is never drawn, hit or shown.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "framework/media/qxanim.h"

class QXMemCanvas;
class RSound;

// A sound or a link fired at a picture count.
class FrameEvent {
public:
    enum : int32_t { kSound = 0, kLink = 1 };
    // Takes the sound; keeps a clone of the link.
    FrameEvent(int32_t frame, RSound* sound);
    FrameEvent(int32_t frame, const QXLink* link);
    ~FrameEvent();
    FrameEvent(const FrameEvent&) = delete;
    FrameEvent& operator=(const FrameEvent&) = delete;

    // Plays the sound, or calls the link (plain call).
    void fire();

    int32_t kind = kSound;
    int32_t frame = 0;
    RSound* sound = nullptr;  // owned, kind 0
    QXLink* link = nullptr;   // owned, kind 1
};

// Events in the order they were added (the list does not delete them).
using FrameEventList = QXList<FrameEvent>;

class RAnimation : public QXAnimation {
public:
    // The ("ASEQ", id) resource at (x, y); 11111 stands for the position
    // stored in the data. Hidden and still.
    RAnimation(int16_t id, int32_t x, int32_t y);
    RAnimation(int16_t id, int32_t x, int32_t y, int32_t unused);
    ~RAnimation() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;
    // The script factory: id, x, y, z (negative x and y: the stored position).
    static QXScriptableObject* create();

    // ---- the trinket and animation operations it changes --------------------
    void setDragCursor() override;
    void setHoverCursor() override;
    void setX(int32_t x) override;
    void setY(int32_t y) override;
    void moveTo(int32_t x, int32_t y) override;
    void show() override;
    void hide() override;
    void moveBy(int32_t& dx, int32_t& dy) override;
    void tick() override;
    void draw() override;
    void onPause() override;
    void showEntry(int32_t force) override;
    void drawCelAt(int32_t x, int32_t y, const uint8_t* cel) override;
    void drawCelClipped(int32_t x, int32_t y, const uint8_t* cel, const QXRect& clip) override;
    void drawCurrentInto(int32_t x, int32_t y, QXMemCanvas* canvas) override;
    void drawCelInto(int32_t index, int32_t x, int32_t y, QXMemCanvas* canvas) override;
    void drawCelIntoClipped(int32_t index, int32_t x, int32_t y, QXMemCanvas* canvas, const QXRect& clip) override;

    // The press reaction; subclasses override it.
    virtual void clicked();

    // ---- operations for other code -----------------------------------------
    void setCursor(int32_t id) { cursor = id; }
    void setGrabCursor(int16_t id) { grabCursor = id; }
    // Replaces the table (count < 1: none). With copy, a private copy is
    // made and returned; otherwise the caller's pairs are borrowed.
    void* setColorRemap(int16_t count, const uint8_t* pairs, int32_t copy);
    void addFrameSound(int32_t frame, int16_t soundId);
    void addFrameLink(int32_t frame, const QXLink* link);
    void clearFrameEvents();
    void stopFrameSounds();
    // Whether entry n of sequence 0 (up to its end entry) is a picture.
    int32_t hasPictureEntry(int32_t n) const;
    // Builds the lip sequence from entries indices[i] + 1 of sequence 0 and
    // selects it; returns 0.
    int32_t buildSequence(int32_t n, const int32_t* indices);
    // Posted with value 0 for every command entry a step meets; null: none.
    void setCodeLink(const QXLink* link) { QXLink::store(codeLink, link); }
    // Whether the data was accepted (a refused animation does nothing).
    bool hasData() const { return sequenceCount > 0; }

    // The two remapping blitters (the pairs are {from, to}; the first pair
    // naming a value wins).
    static void DrawRemapped(int32_t x, int32_t y, const uint8_t* picture, QXMemCanvas* canvas, int32_t count,
                             const uint8_t* pairs);
    static void DrawRemappedClipped(int32_t x, int32_t y, const uint8_t* picture, QXMemCanvas* canvas,
                                    const QXRect& clip, int32_t count, const uint8_t* pairs);

    // ---- script members ----------------------------------------------------
    void scriptShow();
    void scriptPlay();
    void scriptAddFrameSound();
    void getClickableText(std::intptr_t buffer);
    void setClickableText(std::intptr_t text);
    void getCursorText(std::intptr_t buffer);
    void setCursorText(std::intptr_t text);
    void getGrabCursorText(std::intptr_t buffer);
    void setGrabCursorText(std::intptr_t text);

    // ---- fields ------------------------------------------------------------
    int32_t originX = 0;
    int32_t originY = 0;
    int16_t remapCount = 0;
    uint8_t* remapTable = nullptr;
    int32_t ownsRemapTable = 0;
    int32_t cursor = 1924;
    int32_t grabCursor = 1924;
    int32_t clickable = 1;
    FrameEventList* frameEvents = nullptr;  // owned with its events
    int32_t lastPictureCount = -1;
    QXLink* codeLink = nullptr;  // owned

    // The step time of the current update pass, read by the first script
    // animation alive.
    static uint32_t sharedStepTime;
    // Every script animation alive, oldest first.
    static QXList<RAnimation> scriptAnimations;

private:
    void setUp(int16_t id);
    void pressed();
    // One entry on; past the end entry: an alert and the end entry.
    void advance();
    // Halted with "paused" and the completion signal; false when the signal
    // deleted the animation.
    bool haltRule();
    void fireFrameEvents();
    void remapOrBase(int32_t x, int32_t y, const uint8_t* cel, QXMemCanvas* canvas, const QXRect* clip);
    // Bumped by clearFrameEvents, so a walk notices its events went away.
    uint32_t frameEventsEpoch_ = 0;
};
