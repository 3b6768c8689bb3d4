// A stand-in for the scripted scene: an owning action queue with the
// "actionQInterrupt" switch, the scene's interruption of that queue, and a
// record of the treasures dropped, the clicks switched and the events the
// scene raised. Installed as the current scene while it lives.
#pragma once

#include <string>
#include <vector>

#include "actions/actionqueue.h"
#include "runtime/currentscene.h"

namespace actiontest {

class StandInScene : public CurrentScene {
public:
    StandInScene() : queue(1) { gCurrentScene = this; }
    ~StandInScene() override {
        if (gCurrentScene == this) gCurrentScene = nullptr;
    }

    int32_t interruptQueue() override {
        if (!actionQInterrupt) {
            queue.setDoneLink(nullptr);
            return 1;
        }
        while (queue.hasWork()) {
            if (!queue.canInterrupt()) return 0;
            queue.halt();
            if (!queue.halted) return 0;
            events.push_back("queueFinished");
            setClicksOff(0);
            queue.setDoneLink(nullptr);
        }
        return 1;
    }
    void setQueueResume() override { queue.resumeNextOnHalt = 1; }
    void dropTreasure(int16_t animId, int32_t toolId, int32_t x, int32_t y, int32_t z, int32_t count,
                      int32_t pickupWaveId) override {
        if (count < 1) count = 1;
        drops.push_back(std::to_string(animId) + " " + std::to_string(toolId) + " " + std::to_string(x) + " " +
                        std::to_string(y) + " " + std::to_string(z) + " " + std::to_string(count) + " " +
                        std::to_string(pickupWaveId));
    }
    void setClicksOff(int32_t off) override { clicks.push_back(off); }

    ActionQueue queue;
    int32_t actionQInterrupt = 1;
    std::vector<std::string> drops;    // "anim tool x y z count wave"
    std::vector<int32_t> clicks;       // the setClicksOff arguments
    std::vector<std::string> events;   // events raised on the scene
};

}  // namespace actiontest
