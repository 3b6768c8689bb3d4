// Animation actions: AnimAction makes (or takes) a script animation, fetches
// its "ASEQ", its sound and its frame sounds first when asynchronous loading
// is on, plays it from its start with the sound, completes when it reaches
// its pause command and hides it again. PlayAnimAction plays an existing
// animation the same way; ShowAnimAction and HideAnimAction show or hide one
// and complete at once.
//
// Settings given before the animation exists (frame sounds and links, a
// remap table, a frame rate, a cursor) are kept and handed over when it is
// made; DeferredFrameEventList holds the frame events.
//
// An action never leaves its pause link behind on an animation it borrows,
// and a pause link it had posted is withdrawn when it goes away. An
// animation whose data is missing completes the action at once.
#pragma once

#include <cstdint>

#include "actions/action.h"
#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"

class RAnimation;
class RCharacter;
class RSound;

struct DeferredFrameEventSpec {
    enum : int32_t { kSound = 0, kLink = 1 };
    DeferredFrameEventSpec(int32_t kind, int32_t frame, int16_t soundId, const QXLink* link);
    ~DeferredFrameEventSpec();
    DeferredFrameEventSpec(const DeferredFrameEventSpec&) = delete;
    DeferredFrameEventSpec& operator=(const DeferredFrameEventSpec&) = delete;

    int32_t kind = kSound;
    int32_t frame = 0;
    int16_t soundId = 0;     // kind 0
    QXLink* link = nullptr;  // kind 1, owned
};

using DeferredFrameEventSpecList = QXList<DeferredFrameEventSpec>;

class DeferredFrameEventList {
public:
    DeferredFrameEventList() = default;
    ~DeferredFrameEventList();
    DeferredFrameEventList(const DeferredFrameEventList&) = delete;
    DeferredFrameEventList& operator=(const DeferredFrameEventList&) = delete;

    void addFrameSound(int32_t frame, int16_t soundId);
    void addFrameLink(int32_t frame, const QXLink* link);
    int32_t countWaves() const;
    // One registry request per sound entry; the link runs once per request.
    void requestWaves(const QXLink* link);
    void cancelWaves();
    // Adds every entry to the animation, in order; the entries stay.
    void transferTo(RAnimation* anim);
    // The same for a character's named action (charactions.cpp).
    void transferToCharacter(RCharacter* character, int16_t actionId);

    DeferredFrameEventSpecList specs;  // owned with its specs
};

class AnimAction : public Action {
public:
    AnimAction(int16_t animId, int32_t x, int32_t y, int32_t z, int16_t soundId);
    AnimAction(RAnimation* anim, int16_t soundId);
    AnimAction(RAnimation* anim, RSound* sound);
    AnimAction(int16_t animId, int32_t x, int32_t y, int32_t z, RSound* sound);
    ~AnimAction() override;

    void start() override;
    void halt() override;
    // Makes the animation when it does not exist yet.
    virtual void create();
    virtual void play();
    // The pause link's target: hide, stop the sounds, complete.
    virtual void done();

    void addFrameSound(int32_t frame, int16_t soundId);
    void addFrameLink(int32_t frame, const QXLink* link);
    // Makes the animation now, then gives it the link.
    void setSpecialLink(const QXLink* link);
    void setColorRemap(int16_t count, const uint8_t* pairs, int32_t copy);
    void setFrameRate(int32_t fps);
    void setCursor(int32_t id);
    void setSoundLoops(int32_t loops) { soundLoops = loops; }

    int16_t animId = 0;
    int16_t soundId = 0;
    int32_t x = 0, y = 0, z = 0;
    int32_t pending = 0;
    RAnimation* anim = nullptr;
    RSound* sound = nullptr;
    int32_t ownsAnim = 0;
    int32_t ownsSound = 0;
    DeferredFrameEventList* deferred = nullptr;  // owned
    int16_t remapCount = 0;
    uint8_t* remapTable = nullptr;
    int32_t ownsRemapTable = 0;
    int32_t frameRate = 0;
    int32_t soundLoops = 1;
    int32_t cursor = 0;

protected:
    // The continuation of start, once per arrived resource.
    void resourceArrived();
    // The animation forgets this action's pause link.
    void takePauseLinkBack();
};

class ShowAnimAction : public Action {
public:
    explicit ShowAnimAction(RAnimation* anim) : anim(anim) {}
    void start() override;
    void halt() override;

    RAnimation* anim = nullptr;  // not owned
};

class HideAnimAction : public Action {
public:
    explicit HideAnimAction(RAnimation* anim) : anim(anim) {}
    void start() override;
    void halt() override;

    RAnimation* anim = nullptr;  // not owned
};

class PlayAnimAction : public Action {
public:
    PlayAnimAction(RAnimation* anim, int32_t soundId, int32_t hideWhenDone);
    ~PlayAnimAction() override;

    void start() override;
    void halt() override;

    RAnimation* anim = nullptr;  // not owned
    RSound* sound = nullptr;     // owned
    int32_t soundId = 0;
    int32_t hideWhenDone = 0;
    int32_t waiting = 0;  // the sound's request is out

private:
    void goOn();
    void doneStep();
    void takePauseLinkBack();
};

class SOBAnimActionAdapter : public SOBActionAdapter {
public:
    void declareMembers() override;
    void scriptAddFrameSound();
    void getCursorText(std::intptr_t buffer);
    void setCursorText(std::intptr_t text);
};
class SOBShowAnimActionAdapter : public SOBActionAdapter {};
class SOBHideAnimActionAdapter : public SOBActionAdapter {};
class SOBPlayAnimActionAdapter : public SOBActionAdapter {};
