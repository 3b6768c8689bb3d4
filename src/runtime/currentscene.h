// The current scripted scene as the scene objects and actions see it: the
// few scene operations they call, behind a small interface that the scene
// class implements. gCurrentScene points at the one scripted scene alive
// (its constructor sets it, its destructor clears it); null under a coded
// scene or when no scene script made one. The free functions below ask the
// current scene and, with none, answer yes and do nothing.
#pragma once

#include <cstdint>

class CurrentScene {
public:
    virtual ~CurrentScene() = default;

    // Asked before a clickable object reacts to a press: non-zero lets the
    // press go on (the scene's queue was interrupted or is empty).
    virtual int32_t interruptQueue() = 0;
    // The next halt of the scene's queue starts its first waiting action
    // instead of halting it (the start of a non-interruptible block).
    virtual void setQueueResume() = 0;
    void resumeQueueOnHalt() { setQueueResume(); }
    // Drops a treasure tool (x and y both negative: the animation's own
    // position); a count below 1 counts as 1.
    virtual void dropTreasure(int16_t animId, int32_t toolId, int32_t x, int32_t y, int32_t z, int32_t count,
                              int32_t pickupWaveId) = 0;
    // 1: mouse input of the game window and every trinket off; 0: on again.
    virtual void setClicksOff(int32_t off) = 0;
    // The number the scene was made with (its resource id).
    virtual int32_t sceneNumber() const { return 0; }
};

extern CurrentScene* gCurrentScene;

// The same operations on gCurrentScene; with no current scene
// sceneInterruptQueue answers 1 and the others do nothing.
int32_t sceneInterruptQueue();
void sceneResumeQueueOnHalt();
void sceneDropTreasure(int16_t animId, int32_t toolId, int32_t x, int32_t y, int32_t z, int32_t count,
                       int32_t pickupWaveId);
void sceneSetClicksOff(int32_t off);
