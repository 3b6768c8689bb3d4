/*
 * Turns presses and releases on one animation into sounds, and lets the end of a sound carry the
 * next step. Both steps that report back go through playSound, which keeps a single pending link;
 * soundDone uses it up and so leads to releaseSoundDone or snapBackDone. A new sound replaces that
 * link, so a grab during the release sound drops the call to the owner.
 */
#include "games/bridge/tvr3scepter.h"

#include "games/bridge/tvr3effect.h"
#include "games/bridge/tvr3owner.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"

TVR3Scepter::TVR3Scepter(int32_t z, TVR3Owner* owner) : owner(owner) {
    animation = new RAnimation(kAnim, 11111, 11111);
    animation->setZ(z);
    animation->setMovable(1);
    animation->setCursor(1927);
    animation->setGrabCursor(1928);
    const QXLinkToObj<TVR3Scepter> down(this, &TVR3Scepter::grabbed), up(this, &TVR3Scepter::released);
    QXLink::store(animation->mouseDownLink, &down);
    QXLink::store(animation->mouseUpLink, &up);
    animation->show();
    homeX = animation->x();
    homeY = animation->y();
}

TVR3Scepter::~TVR3Scepter() {
    delete sound;
    delete animation;
    delete soundLink;
    delete snapBackLink;
}

int32_t TVR3Scepter::tipX() const { return (animation->rect.left + animation->rect.right) / 2; }
int32_t TVR3Scepter::tipY() const { return animation->rect.top + 10; }

void TVR3Scepter::playSound(int16_t id, const QXLink* link) {
    QXLink::store(soundLink, link);
    playEffectSound(sound, id, this, &TVR3Scepter::soundDone);
}

void TVR3Scepter::soundDone() {
    delete sound;
    sound = nullptr;
    // The field is emptied before the link runs, because the link may start another sound and
    // store its own link there, which a later delete of the field would destroy.
    QXLink* link = soundLink;
    soundLink = nullptr;
    QXLink::fire(link);
    delete link;
}

void TVR3Scepter::grabbed() { playSound(kGrabSound, nullptr); }

void TVR3Scepter::released() {
    const QXLinkToObj<TVR3Scepter> done(this, &TVR3Scepter::releaseSoundDone);
    playSound(kReleaseSound, &done);
}

void TVR3Scepter::releaseSoundDone() {
    if (owner) owner->scepterDropped();
}

void TVR3Scepter::snapBack(const QXLink* link) {
    QXLink::store(snapBackLink, link);
    const QXLinkToObj<TVR3Scepter> done(this, &TVR3Scepter::snapBackDone);
    playSound(kSnapBackSound, &done);
    animation->moveTo(homeX, homeY);
}

void TVR3Scepter::snapBackDone() {
    // Detached first, as in soundDone, so the link may ask for another snap-back.
    QXLink* link = snapBackLink;
    snapBackLink = nullptr;
    QXLink::fire(link);
    delete link;
}

void TVR3Scepter::cancelSnapBack() { QXLink::store(snapBackLink, nullptr); }
