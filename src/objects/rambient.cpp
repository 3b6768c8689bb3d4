/*
 * Plays background animations as endless loops or as single cycles spaced by an alarm, and
 * switches them all off and on together. With a period, the alarm's done link leads to
 * cycleStart() and the loop link to cycleEnd(); without one, the loop link repeats the sound.
 * unhook() cuts these links and hookCycle() restores them. start() reads the static frozen and
 * silenced, so they must be set correctly before it is called.
 */
#include "objects/rambient.h"

#include <cstdio>
#include <cstdlib>

#include "framework/core/qxlink.h"
#include "objects/ralarm.h"
#include "objects/rsound.h"
#include "runtime/playerdb.h"

QXList<RAmbientAnim> RAmbientAnim::all;
int32_t RAmbientAnim::frozen = 0;
int32_t RAmbientAnim::silenced = 0;

RAmbientAnim::RAmbientAnim(int16_t id, int32_t x, int32_t y, int32_t z, int32_t p, int32_t wave)
    : RAnimation(id, x, y), period(p), waveId(wave) {
    all.append(this);
    setZ(z);
    if (period != 0) {
        alarm = new RAlarm(period);
        hookCycle();
    } else {
        hookCycle();
        active = 1;
    }
    if (waveId != 0) sound = new RSound(waveId, -1);
    halt();
    RAnimation::hide();
    // The list already holds this object, so one created while the switches are on ends up halted
    // and unhooked until rearm().
    if (frozen) all.forEach([](RAmbientAnim* a) { a->halt(); });
    if (silenced) all.forEach([](RAmbientAnim* a) { a->unhook(); });
}

RAmbientAnim::~RAmbientAnim() {
    delete sound;
    sound = nullptr;
    delete alarm;
    alarm = nullptr;
    all.remove(this);
}

// Calls the base directly, because this class's own stop() also pauses the alarm and sound and
// passes over an inactive animation.
void RAmbientAnim::halt() { QXAnimation::stop(); }

void RAmbientAnim::hookCycle() {
    if (alarm) {
        const QXLinkToObj<RAmbientAnim> begin(this, &RAmbientAnim::cycleStart);
        alarm->setDoneLink(&begin);
        const QXLinkToObj<RAmbientAnim> end(this, &RAmbientAnim::cycleEnd);
        setLoopLink(&end);
    } else {
        setLoopCount(-1);
        const QXLinkToObj<RAmbientAnim> again(this, &RAmbientAnim::loopSound);
        setLoopLink(&again);
    }
}

void RAmbientAnim::unhook() {
    if (sound) sound->stop();
    // The alarm may still run out, but with no link no further cycle begins.
    if (alarm) alarm->setDoneLink(nullptr);
    setLoopLink(nullptr);
}

void RAmbientAnim::rearm() {
    hookCycle();
    if (!alarm) active = 1;
    if (sound) sound->play();
    start();
}

void RAmbientAnim::start() {
    if (frozen) {
        // Stands visible; no sound while the sounds are switched off.
        show();
        play();
        halt();
        if (sound && !silenced) sound->play();
    } else if (alarm) {
        // The count is not refilled: hidden with 4 of 10 seconds left, the next cycle comes after
        // 4.
        alarm->start();
    } else {
        if (sound && !silenced) sound->play();
        show();
        play();
    }
}

void RAmbientAnim::cycleStart() {
    show();
    rewind();
    play();
    if (sound) sound->play();
    // The alarm arrives here used up, so it is refilled. Restarting it now spaces cycles from
    // start to start: a period of 10 and a 3-second sequence leave about 7 seconds between plays.
    alarm->setSeconds(period);
    alarm->start();
    active = 1;
}

void RAmbientAnim::cycleEnd() {
    if (!showBetweenPlays) RAnimation::hide();
    active = 0;
}

void RAmbientAnim::loopSound() {
    if (sound) sound->play();
}

void RAmbientAnim::hideAmbient() {
    RAnimation::hide();
    if (sound) sound->stop();
    if (alarm) alarm->pause();
}

void RAmbientAnim::stop() {
    if (active) halt();
    if (alarm) alarm->pause();
    if (sound) sound->pause();
}

void RAmbientAnim::resume() {
    // Between cycles nothing is playing, so only the alarm and sound are resumed.
    if (active && state == kAnimHalted) QXAnimation::resume();
    if (alarm) alarm->resume();
    if (sound) sound->resume();
}

void RAmbientAnim::shutOff() {
    unhook();
    halt();
    active = 0;
}

void RAmbientAnim::setShowBetweenPlays(int32_t on) {
    showBetweenPlays = on;
    // During a cycle nothing changes yet; cycleEnd() reads the new value.
    if (alarm && !active) {
        if (on) show();
        else RAnimation::hide();
    }
}

void RAmbientAnim::getShowBetweenPlaysText(std::intptr_t b) {
    std::snprintf(reinterpret_cast<char*>(b), QXScriptableObject::kGetBufferSize, "%d", showBetweenPlays);
}

void RAmbientAnim::setShowBetweenPlaysText(std::intptr_t t) {
    setShowBetweenPlays(std::atoi(reinterpret_cast<const char*>(t)));
}

void RAmbientAnim::declareMembers() {
    RAnimation::declareMembers();
    using L = QXLinkToObj<RAmbientAnim>;
    const L start(this, &RAmbientAnim::start), pause(this, &RAmbientAnim::stop),
        resume(this, &RAmbientAnim::resume), hide(this, &RAmbientAnim::hideAmbient),
        off(this, &RAmbientAnim::shutOff);
    addMethodProperty("start", &start);
    addMethodProperty("pause", &pause);
    addMethodProperty("unPause", &resume);
    addMethodProperty("resume", &resume);
    addMethodProperty("show", &start);
    addMethodProperty("hide", &hide);
    addMethodProperty("shutOff", &off);
    const L set(this, &RAmbientAnim::setShowBetweenPlaysText), get(this, &RAmbientAnim::getShowBetweenPlaysText);
    addDataProperty("showBetweenPlays", &set, &get);
}

void setAmbientAnimsOff(int32_t off) {
    if (playerDB) playerDB->current.ambientOff = int16_t(off);
    if (off) {
        RAmbientAnim::all.forEach([](RAmbientAnim* a) { a->unhook(); });
        RAmbientAnim::silenced = 1;
        RAmbientAnim::all.forEach([](RAmbientAnim* a) { a->halt(); });
        RAmbientAnim::frozen = 1;
    } else {
        // Both switches are cleared first, because rearm() calls start(), which would otherwise
        // only stand the picture still.
        RAmbientAnim::frozen = 0;
        RAmbientAnim::silenced = 0;
        RAmbientAnim::all.forEach([](RAmbientAnim* a) { a->rearm(); });
    }
}

void clearAmbientAnimSwitches() {
    RAmbientAnim::frozen = 0;
    RAmbientAnim::silenced = 0;
}

namespace {

QXScriptableObject* makeAmbient() {
    int32_t v[6];
    // The loop fixes the reading order; nextArg() calls written as constructor arguments could be
    // evaluated in any order.
    for (int32_t& n : v) n = std::atoi(QXScriptableObject::nextArg());
    // Only the exact pair is replaced; -1, 40 is passed on as given.
    if (v[1] == -1 && v[2] == -1) v[1] = v[2] = 11111;
    return new RAmbientAnim(int16_t(v[0]), v[1], v[2], v[3], v[4], v[5]);
}

}  // namespace

QXSR ambientAnimClass("RAmbientAnim", makeAmbient);
