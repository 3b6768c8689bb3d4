// The stone figure carrying the equation: a speaking character with an eye
// overlay and a mouth overlay that open and close on request and report the
// end of each movement through a link. Eyes closed show 9216 (its run opens
// them), open 9217; mouth open shows 9226 (its run closes it), closed 9227.
// A replaced overlay lives until the next tick, so one replaced inside its
// own loop link is not deleted under it. Script class "TVR1StoneGuy" makes a
// plain character under that name.
#pragma once

#include <cstdint>

#include "objects/rchar/rchar.h"

class RAnimation;
class RSound;

class TVR1StoneGuy : public RCharacter {
public:
    static constexpr int16_t kBody = 9214;
    static constexpr int16_t kHeadPose = 9215;
    static constexpr int16_t kEyesClosed = 9216;
    static constexpr int16_t kEyesOpen = 9217;
    static constexpr int16_t kMouthOpen = 9226;
    static constexpr int16_t kMouthClosed = 9227;
    static constexpr int16_t kOpenEyesSound = 9139;
    static constexpr int16_t kCloseEyesSound = 9140;

    TVR1StoneGuy(int32_t z, int32_t mouthZ);
    ~TVR1StoneGuy() override;

    QXScriptableObject* clone() override { return nullptr; }
    void tick() override;
    void speechDone() override;
    void speak(int32_t speechId, const QXLink* link) override;

    void openEyes(const QXLink* link);
    void closeEyes(const QXLink* link);
    void openMouth(const QXLink* link);
    void closeMouth(const QXLink* link);
    void stopOpeningEyes();
    void stopClosingEyes();
    void stopOpeningMouth();
    void stopClosingMouth();

    void fireClicked();

    RAnimation* eyeAnim = nullptr;  // owned
    int32_t eyesOpen = 0;
    QXLink* pendingEyeLink = nullptr;  // owned
    RAnimation* mouthAnim = nullptr;   // owned
    int32_t mouthOpen = 1;
    QXLink* pendingMouthLink = nullptr;  // owned
    RSound* eyeSound = nullptr;          // owned
    RAnimation* retiredAnim = nullptr;   // owned
    int32_t mouthZ = 0;
    // Numbers of the latest eye and mouth movements: a loop link posted by
    // an overlay whose movement was stopped or replaced does nothing.
    int32_t eyeMovement = 0;
    int32_t mouthMovement = 0;

private:
    void setEyeAnim(int16_t id);
    void setMouthAnim(int16_t id);
    void retire(RAnimation* anim);
    using MovementEnd = void (TVR1StoneGuy::*)(std::intptr_t movement);
    void startEyeMovement(const QXLink* link, MovementEnd end, int16_t soundId);
    void startMouthMovement(const QXLink* link, MovementEnd end);
    void eyesOpened(std::intptr_t movement);
    void eyesClosed(std::intptr_t movement);
    void mouthOpened(std::intptr_t movement);
    void mouthClosed(std::intptr_t movement);
    void endEyes(int16_t overlay, int32_t open, bool callLink);
    void endMouth(int16_t overlay, int32_t open, bool callLink);
};
