/*
 * Runs the flower, the Plindo's eyes and the stairs on one pattern: store the caller's link, play
 * an animation whose pause link leads back to the object, then settle the picture and call a copy
 * of the stored link. The flags `eaten`, `eyesOpen` and `lowered` change when the animation
 * starts, not when it ends. Asking again for the same change while it still plays therefore calls
 * the new link at once. The restoring and finishing methods reach the same end state without
 * calling a link.
 */
#include "games/beetles/tvr2plindo.h"

#include "framework/media/qxtwindow.h"
#include "games/beetles/tvr2shared.h"
#include "objects/ranimation.h"
#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "runtime/eventq.h"

namespace {

int32_t areaSlot(int32_t area) { return area >= 0 && area < tvr2::kAreas ? area : 0; }

// The caller owns the animation and has to show it.
RAnimation* storedAt(int16_t id, int32_t z, int32_t x = 11111, int32_t y = 11111) {
    auto* anim = new RAnimation(id, x, y);
    QXScriptableObject::setClass(anim, "RAnimation");
    anim->setZ(z);
    return anim;
}

// Calls a copy, so the call may replace the stored link.
void fireCopy(const QXLink* link) {
    if (!link) return;
    QXLink* copy = link->clone();
    copy->call();
    // Nothing but the local copy is touched after the call, so the object that stored the link may
    // already be gone.
    delete copy;
}

// Pictures count from 1, so the frame count is itself the number of the last one.
void showLastPicture(RAnimation* anim) {
    if (!anim) return;
    anim->seekFrame(anim->frameCount());
    anim->stop();
}

}  // namespace

// ---- flower ---------------------------------------------------------------------

TVR2Flower::TVR2Flower(int16_t animationId, int32_t area, int32_t z) : area(area) {
    animation = storedAt(animationId, z);
    animation->seekFrame(1);
    animation->show();
}

TVR2Flower::~TVR2Flower() {
    // Pending links are cancelled first, so that a pause already posted cannot reach a deleted
    // flower.
    EventQ::cancelLinksTo(this);
    delete animation;
    delete doneLink;
}

void TVR2Flower::eat(const QXLink* link) {
    if (eaten) {
        fireCopy(link);
        return;
    }
    // The place must be read before the resting picture is deleted. The eating animation takes it
    // over 10 pixels further left: an x of 200 becomes 190.
    int32_t x = 0, y = 0, z = 0;
    if (animation) {
        x = animation->originX;
        y = animation->originY;
        z = animation->z;
    }
    delete animation;
    animation = storedAt(kEating, z, x + kEatingOffsetX, y);
    animation->setColorRemap(tvr2::kRemapPairs, tvr2::colourRemap(areaSlot(area)), 0);
    animation->show();
    animation->rewind();
    const QXLinkToObj<TVR2Flower> done(this, &TVR2Flower::eatAnimDone);
    animation->setPauseLink(&done, 0);
    animation->play();
    eaten = 1;
    QXLink::store(doneLink, link);
}

void TVR2Flower::eatAnimDone() {
    // The picture goes before the link is called, so whoever is called finds the flower already
    // gone.
    delete animation;
    animation = nullptr;
    fireCopy(doneLink);
}

void TVR2Flower::removeEaten() {
    // A flower still being eaten counts as eaten here, so its animation is left to play.
    if (eaten) return;
    delete animation;
    animation = nullptr;
    eaten = 1;
}

// ---- Plindo ---------------------------------------------------------------------

TVR2Plindo::TVR2Plindo(const QXRect& rect, int32_t z) : RCharacter(kBody, 11111, 11111, z, 1) {
    setPose(kHead, kHeadPose, 11111, 11111);
    getPoseAnim(kHead);
    showPose();
    hotspot = new RCHotSpot(rect, 0, gameWindow);
    QXScriptableObject::setClass(hotspot, "RCHotSpot");
    hotspot->setCursor(1924);
    hotspot->setZ(z);
    eyes = newEyes(kEyesOpening);
    eyes->seekFrame(1);
    eyes->show();
    eyesOpen = 0;
}

TVR2Plindo::~TVR2Plindo() {
    EventQ::cancelLinksTo(this);
    delete hotspot;
    delete eyes;
    delete eyesSound;
    delete clickLink;
    delete eyesLink;
}

RAnimation* TVR2Plindo::newEyes(int16_t id) {
    RAnimation* anim = storedAt(id, z);
    anim->setCursor(1924);
    return anim;
}

// Overwrites `eyes` without deleting it, so it may be called only while that is null.
void TVR2Plindo::makeClosedEyes() {
    eyes = newEyes(kEyesOpening);
    if (clickLink) {
        eyes->setCursor(1925);
        QXLink::store(eyes->mouseDownLink, clickLink);
    }
    eyes->seekFrame(1);
    eyes->show();
}

void TVR2Plindo::setClickLink(const QXLink* link) {
    hotspot->setCursor(1925);
    hotspot->bindEvent("hit", link, nullptr);
    if (eyes) {
        eyes->setCursor(1925);
        QXLink::store(eyes->mouseDownLink, link);
    }
    // Kept as well because the eyes overlay is replaced again and again; makeClosedEyes gives the
    // link to the next closed one.
    QXLink::store(clickLink, link);
}

void TVR2Plindo::playEyes(const QXLink* link) {
    // The number travels with the pause link. If opening is movement 1 and followClimb starts
    // movement 2, a late pause carrying 1 no longer matches and is dropped by eyesAnimDone.
    const QXLinkToObj<TVR2Plindo> done(this, &TVR2Plindo::eyesAnimDone, ++movement);
    eyes->setPauseLink(&done, 0);
    eyes->rewind();
    eyes->play();
    eyes->show();
    // Replaces the link of a movement that was cut short, which is then not called.
    QXLink::store(eyesLink, link);
}

void TVR2Plindo::playSound(int16_t id) {
    delete eyesSound;
    eyesSound = new RSound(id, -1);
    const QXLinkToObj<TVR2Plindo> done(this, &TVR2Plindo::eyesSoundDone);
    eyesSound->setDoneLink(&done);
    eyesSound->play();
}

void TVR2Plindo::openEyes(const QXLink* link) {
    if (eyesOpen) {
        fireCopy(link);
        return;
    }
    if (!eyes) makeClosedEyes();
    playEyes(link);
    playSound(kOpenSound);
    eyesOpen = 1;
}

// Does not look at eyesOpen, since the eyes are normally open already when the climb starts; it
// plays no sound.
void TVR2Plindo::followClimb(const QXLink* link) {
    delete eyes;
    eyes = newEyes(kEyesFollowing);
    playEyes(link);
    eyesOpen = 1;
}

void TVR2Plindo::closeEyes(const QXLink* link) {
    if (!eyesOpen) {
        fireCopy(link);
        return;
    }
    delete eyes;
    eyes = newEyes(kEyesClosing);
    playEyes(link);
    playSound(kCloseSound);
    eyesOpen = 0;
}

// eyesOpen was set when the movement began, so it tells where to settle: open eyes need no
// overlay, closed eyes get their resting picture back. Raising the number makes a pause still on
// its way out of date.
void TVR2Plindo::endMovement() {
    ++movement;
    delete eyes;
    eyes = nullptr;
    if (!eyesOpen) makeClosedEyes();
}

void TVR2Plindo::eyesAnimDone(std::intptr_t m) {
    if (m != movement) return;
    endMovement();
    // Called last, when the eyes are settled, because the link may start the next movement.
    fireCopy(eyesLink);
}

void TVR2Plindo::finishEyes() {
    // Dropped before the movement ends, so its caller hears nothing.
    delete eyesLink;
    eyesLink = nullptr;
    endMovement();
}

void TVR2Plindo::eyesSoundDone() {
    delete eyesSound;
    eyesSound = nullptr;
}

// ---- stairs ---------------------------------------------------------------------

namespace {

constexpr int32_t kStairsSoundFrame[tvr2::kAreas] = {5, 7, 2, 1, 1};

}  // namespace

// The two parts of an area have neighbouring ids: area 2 uses 13776 and 13777.
int16_t TVR2Stairs::partAId(int32_t area) { return int16_t(13772 + 2 * areaSlot(area)); }
int16_t TVR2Stairs::soundId(int32_t area) { return int16_t(13433 + areaSlot(area)); }
int32_t TVR2Stairs::soundFrame(int32_t area) { return kStairsSoundFrame[areaSlot(area)]; }

TVR2Stairs::TVR2Stairs(int32_t area, int32_t z, const QXLink* clickLink) : area(area) {
    partA = storedAt(partAId(area), z);
    partB = storedAt(int16_t(partAId(area) + 1), z);
    for (RAnimation* part : {partA, partB}) {
        part->show();
        part->seekFrame(1);
        part->stop();
        part->setCursor(1929);
        QXLink::store(part->mouseDownLink, clickLink);
    }
}

TVR2Stairs::~TVR2Stairs() {
    EventQ::cancelLinksTo(this);
    delete partA;
    delete partB;
    delete doneLink;
}

void TVR2Stairs::lower(const QXLink* link) {
    if (lowered) {
        fireCopy(link);
        return;
    }
    QXLink::store(doneLink, link);
    partA->addFrameSound(soundFrame(area), soundId(area));
    const QXLinkToObj<TVR2Stairs> done(this, &TVR2Stairs::lowerAnimDone);
    // Part A carries the sound and part B the pause link, so the lowering counts as finished when
    // B pauses.
    partB->setPauseLink(&done, 0);
    partA->rewind();
    partA->play();
    partB->rewind();
    partB->play();
    lowered = 1;
}

void TVR2Stairs::showLowered() {
    showLastPicture(partA);
    showLastPicture(partB);
}

void TVR2Stairs::lowerAnimDone() {
    showLowered();
    fireCopy(doneLink);
}

void TVR2Stairs::setLowered() {
    // With no link stored, a pause that still arrives from part B shows the last pictures again
    // and calls nothing.
    lowered = 1;
    // A halted lowering completes no more.
    delete doneLink;
    doneLink = nullptr;
    showLowered();
}
