/*
 * Keeps the supply count, its picture and its use sound in step, with use and refill both changing
 * the count through setCount.
 */
#include "games/bridge/tvr3klippers.h"

#include <algorithm>

#include "games/bridge/tvr3effect.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"

TVR3Klippers::TVR3Klippers(int32_t areaIndex, int32_t z) {
    animation = new RAnimation(static_cast<int16_t>(kFirstAnim + areaIndex), 11111, 11111);
    animation->setZ(z);
    animation->hide();
}

TVR3Klippers::~TVR3Klippers() {
    delete animation;
    delete sound;
}

void TVR3Klippers::setCount(int32_t n) {
    count = static_cast<int16_t>(std::clamp<int32_t>(n, 0, kFull));
    if (count > 0) {
        animation->seekFrame(kFull + 1 - count);
        animation->show();
    } else {
        animation->stop();
        animation->hide();
    }
}

void TVR3Klippers::use() {
    if (count <= 0) return;
    setCount(count - 1);
    playEffectSound(sound, kUseSound, this, &TVR3Klippers::soundDone);
}

void TVR3Klippers::refill() {
    animation->show();
    setCount(kFull);
}

// Runs when the use sound ends. The slot must return to null, because the next playEffectSound and
// the destructor delete whatever it holds.
void TVR3Klippers::soundDone() {
    delete sound;
    sound = nullptr;
}
