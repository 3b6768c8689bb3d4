// The scepter the player drags over a word: its release sound ends in the
// owner's scepterDropped; a snap-back sends it home at once and reports when
// its sound ends. Its tip, 10 pixels below the top at the middle, points at
// the word.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"

class RAnimation;
class RSound;
class TVR3Owner;

class TVR3Scepter {
public:
    static constexpr int16_t kAnim = 14980;
    static constexpr int16_t kGrabSound = 14999;
    static constexpr int16_t kReleaseSound = 15000;
    static constexpr int16_t kSnapBackSound = 14981;

    TVR3Scepter(int32_t z, TVR3Owner* owner);
    ~TVR3Scepter();
    TVR3Scepter(const TVR3Scepter&) = delete;
    TVR3Scepter& operator=(const TVR3Scepter&) = delete;

    // Home at once; the link (may be null) runs when the snap-back sound ends.
    void snapBack(const QXLink* link);
    // The stored snap-back link goes; nothing is called.
    void cancelSnapBack();
    int32_t tipX() const;
    int32_t tipY() const;

    void grabbed();
    void released();
    void releaseSoundDone();
    void snapBackDone();
    // The effect sound; the link (a clone replaces the stored one) runs once
    // when it ends.
    void playSound(int16_t id, const QXLink* link);
    void soundDone();

    RAnimation* animation = nullptr;  // owned
    RSound* sound = nullptr;          // owned
    TVR3Owner* owner;                 // not owned
    int32_t homeX = 0, homeY = 0;
    QXLink* snapBackLink = nullptr;  // owned
    QXLink* soundLink = nullptr;     // owned
};
