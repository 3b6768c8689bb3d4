/*
 * Spares callers the null check on the current scene: without one, the interrupt question is
 * answered with 1, so a press goes on, and the other requests are dropped.
 */
#include "runtime/currentscene.h"

CurrentScene* gCurrentScene = nullptr;

int32_t sceneInterruptQueue() { return gCurrentScene ? gCurrentScene->interruptQueue() : 1; }

void sceneResumeQueueOnHalt() {
    if (gCurrentScene) gCurrentScene->resumeQueueOnHalt();
}

void sceneDropTreasure(int16_t animId, int32_t toolId, int32_t x, int32_t y, int32_t z, int32_t count,
                       int32_t pickupWaveId) {
    if (gCurrentScene) gCurrentScene->dropTreasure(animId, toolId, x, y, z, count, pickupWaveId);
}

void sceneSetClicksOff(int32_t off) {
    if (gCurrentScene) gCurrentScene->setClicksOff(off);
}
