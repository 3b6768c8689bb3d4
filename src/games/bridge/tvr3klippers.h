// The tile supply: how many tiles the player may still pick up (0 to 14),
// shown as picture 15 - count of the area's supply animation and hidden at
// 0. Each use takes one and plays a sound; a refill sets 14.
#pragma once

#include <cstdint>

class RAnimation;
class RSound;

class TVR3Klippers {
public:
    static constexpr int16_t kFirstAnim = 15034;
    static constexpr int16_t kFull = 14;
    static constexpr int16_t kUseSound = 14974;

    // Hidden, count 0.
    TVR3Klippers(int32_t areaIndex, int32_t z);
    ~TVR3Klippers();
    TVR3Klippers(const TVR3Klippers&) = delete;
    TVR3Klippers& operator=(const TVR3Klippers&) = delete;

    void refill();
    // Nothing at 0.
    void use();
    // Counts outside 0..14 are held to that range.
    void setCount(int32_t n);
    void soundDone();

    RAnimation* animation = nullptr;  // owned
    int16_t count = 0;
    RSound* sound = nullptr;  // owned
};
