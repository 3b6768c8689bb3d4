// The three small objects of the beetle scene: a flower above the board
// (eaten once, through its eating animation), the Plindo (a speaking
// character with a hotspot and an eyes overlay that opens, follows the
// climb out and closes) and the stairs lowered when the last flower is
// eaten. Each operation that plays an animation calls its link when the
// animation reaches its pause; a pause posted by an overlay that was
// replaced or settled since does nothing.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"
#include "framework/core/qxrect.h"
#include "objects/rchar/rchar.h"

class RAnimation;
class RCHotSpot;
class RSound;

class TVR2Flower {
public:
    static constexpr int16_t kEating = 13738;
    static constexpr int32_t kEatingOffsetX = -10;

    TVR2Flower(int16_t animationId, int32_t area, int32_t z);
    ~TVR2Flower();
    TVR2Flower(const TVR2Flower&) = delete;
    TVR2Flower& operator=(const TVR2Flower&) = delete;

    // Plays the eating animation; an eaten flower only calls the link.
    void eat(const QXLink* link);
    // Gone at once, no link (restore).
    void removeEaten();
    void eatAnimDone();

    RAnimation* animation = nullptr;  // owned; null once gone
    int32_t area = 0;
    int32_t eaten = 0;
    QXLink* doneLink = nullptr;  // owned
};

class TVR2Plindo : public RCharacter {
public:
    static constexpr int16_t kBody = 13417;
    static constexpr int16_t kHeadPose = 13425;
    static constexpr int16_t kEyesOpening = 13442;  // its first picture: closed eyes
    static constexpr int16_t kEyesFollowing = 13786;
    static constexpr int16_t kEyesClosing = 13787;
    static constexpr int16_t kOpenSound = 13412;
    static constexpr int16_t kCloseSound = 13441;

    TVR2Plindo(const QXRect& rect, int32_t z);
    ~TVR2Plindo() override;

    QXScriptableObject* clone() override { return nullptr; }

    void setClickLink(const QXLink* link);
    // Open or close eyes call the link at once when already so.
    void openEyes(const QXLink* link);
    void followClimb(const QXLink* link);
    void closeEyes(const QXLink* link);
    // Ends any movement in the state it was heading for, calling nothing;
    // the sound plays on.
    void finishEyes();
    void eyesAnimDone(std::intptr_t movement);
    void eyesSoundDone();

    RCHotSpot* hotspot = nullptr;   // owned
    RAnimation* eyes = nullptr;     // owned; null while open and still
    RSound* eyesSound = nullptr;    // owned
    QXLink* clickLink = nullptr;    // owned
    QXLink* eyesLink = nullptr;     // owned
    int32_t eyesOpen = 0;
    int32_t movement = 0;  // the number of the latest eye movement

private:
    RAnimation* newEyes(int16_t id);
    void makeClosedEyes();
    void playEyes(const QXLink* link);
    void playSound(int16_t id);
    void endMovement();
};

class TVR2Stairs {
public:
    TVR2Stairs(int32_t area, int32_t z, const QXLink* clickLink);
    ~TVR2Stairs();
    TVR2Stairs(const TVR2Stairs&) = delete;
    TVR2Stairs& operator=(const TVR2Stairs&) = delete;

    static int16_t partAId(int32_t area);
    static int16_t soundId(int32_t area);
    static int32_t soundFrame(int32_t area);

    // Lowered stairs only call the link.
    void lower(const QXLink* link);
    // Lowered at once, no link.
    void setLowered();
    void finishLowering() { setLowered(); }
    void lowerAnimDone();

    int32_t area = 0;
    RAnimation* partA = nullptr;  // owned
    RAnimation* partB = nullptr;  // owned
    QXLink* doneLink = nullptr;   // owned
    int32_t lowered = 0;

private:
    void showLowered();
};
