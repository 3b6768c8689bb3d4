// RAmbientAnim: a background animation of a scene (water, leaves, a light)
// that loops for ever, or plays one cycle every `period` seconds on an alarm
// of its own, optionally with a sound at each cycle; clicks do nothing.
// Every living one is in one list so that all are switched off and on
// together (setAmbientAnimsOff, which also keeps the choice in the current
// player record). Script class "RAmbientAnim" (words id, x, y, z, period,
// waveId; x = y = -1 keeps the position stored in the data).
#pragma once

#include <cstdint>

#include "framework/core/qxlist.h"
#include "objects/ranimation.h"

class RAlarm;
class RSound;

class RAmbientAnim : public RAnimation {
public:
    RAmbientAnim(int16_t id, int32_t x, int32_t y, int32_t z, int32_t period, int32_t waveId);
    ~RAmbientAnim() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;
    // Resume and pause of the whole cycle: animation, alarm and sound.
    void resume() override;
    void stop() override;
    // Neither interrupts the scene nor fires "clicked".
    void clicked() override {}

    // Looping: plays with its sound; with a period: the first cycle begins
    // `period` seconds later. While switched off it only stands visible.
    void start();
    // Hidden, its sound and alarm stopped (the alarm keeps its count).
    void hideAmbient();
    // Unhooked and halted until the global switch-on re-arms it.
    void shutOff();
    void setShowBetweenPlays(int32_t on);

    // Script member bodies.
    void getShowBetweenPlaysText(std::intptr_t buffer);
    void setShowBetweenPlaysText(std::intptr_t text);

    RAlarm* alarm = nullptr;  // owned, only with a period
    int32_t period = 0;
    int32_t waveId = 0;
    RSound* sound = nullptr;  // owned, only with a waveId
    int32_t active = 0;       // a cycle is playing
    int32_t showBetweenPlays = 0;

    // Every living ambient animation, oldest first.
    static QXList<RAmbientAnim> all;
    static int32_t frozen;    // all halted
    static int32_t silenced;  // all sounds stopped and the cycles unhooked

    // Both switches follow the global setting.
    void halt();
    void unhook();
    void rearm();

private:
    void cycleStart();
    void cycleEnd();
    void loopSound();
    void hookCycle();
};

// 1: every ambient animation halted where it stands and silenced; 0: all
// re-armed and started, each sound at once. Kept in the current player
// record's ambientOff (not saved here).
void setAmbientAnimsOff(int32_t off);
// Clears both switches without touching any animation (a player signs out).
void clearAmbientAnimSwitches();
