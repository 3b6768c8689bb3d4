/*
 * Animates a speaking figure by laying separate eye and mouth animations over a character body. A
 * request such as openEyes fires its link at once when the figure is already in that state;
 * otherwise the link is kept, the movement gets a number and the current overlay plays. The
 * overlay's loop link hands the number back, and only a match swaps the overlay, updates the state
 * and fires the kept link. The stop methods make the same swap at once and discard the link
 * unfired.
 */
#include "games/equations/tvr1stoneguy.h"

#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "runtime/eventq.h"

TVR1StoneGuy::TVR1StoneGuy(int32_t z, int32_t mouthZ) : RCharacter(kBody, 11111, 11111, z, 0), mouthZ(mouthZ) {
    setPose(kHead, kHeadPose, 11111, 11111);
    getPoseAnim(kHead);
    setPoseZ(kHead, mouthZ);
    setPose(RCharacter::kBody, kBody, 11111, 11111);
    getPoseAnim(RCharacter::kBody);
    // The eyes start closed and the mouth open, in step with the defaults eyesOpen 0 and mouthOpen
    // 1. The two setters do not touch those flags, so a different starting overlay needs a
    // different default too.
    setEyeAnim(kEyesClosed);
    setMouthAnim(kMouthOpen);
    setCursor(1925);
}

TVR1StoneGuy::~TVR1StoneGuy() {
    // Links aimed at this object are cancelled before its parts go, since one delivered later
    // would call into a deleted object.
    EventQ::cancelLinksTo(this);
    delete retiredAnim;
    delete eyeAnim;
    delete mouthAnim;
    delete eyeSound;
    delete pendingEyeLink;
    delete pendingMouthLink;
}

// There is room for one animation: retiring a second before the next tick deletes the first. Null
// and the animation already held are ignored, so the held one is not deleted while still in use.
void TVR1StoneGuy::retire(RAnimation* anim) {
    if (!anim || anim == retiredAnim) return;
    delete retiredAnim;
    retiredAnim = anim;
}

void TVR1StoneGuy::setEyeAnim(int16_t id) {
    retire(eyeAnim);
    eyeAnim = new RAnimation(id, 11111, 11111);
    QXScriptableObject::setClass(eyeAnim, "RAnimation");
    eyeAnim->setZ(z + 1);
    eyeAnim->seekFrame(1);
    eyeAnim->show();
    eyeAnim->setCursor(1925);
    // A replaced overlay takes its click link with it, so each new eye overlay is linked again; a
    // click on the eyes then counts as a click on the character.
    const QXLinkToObj<TVR1StoneGuy> clicked(this, &TVR1StoneGuy::fireClicked);
    QXLink::store(eyeAnim->mouseDownLink, &clicked);
}

void TVR1StoneGuy::setMouthAnim(int16_t id) {
    if (mouthAnim) {
        mouthAnim->hide();
        retire(mouthAnim);
    }
    mouthAnim = new RAnimation(id, 11111, 11111);
    QXScriptableObject::setClass(mouthAnim, "RAnimation");
    mouthAnim->setZ(mouthZ);
    mouthAnim->seekFrame(1);
    mouthAnim->show();
}

void TVR1StoneGuy::tick() {
    RAnimation* retired = retiredAnim;
    retiredAnim = nullptr;
    delete retired;
    RCharacter::tick();
}

void TVR1StoneGuy::fireClicked() { RCharacter::clicked(); }

void TVR1StoneGuy::speak(int32_t speechId, const QXLink* link) {
    // The mouth overlay stays hidden while the character speaks, until speechDone shows it again.
    if (mouthAnim) mouthAnim->hide();
    RCharacter::speak(speechId, link);
}

void TVR1StoneGuy::speechDone() {
    if (mouthAnim) mouthAnim->show();
    RCharacter::speechDone();
}

// ---- movements -------------------------------------------------------------------

void TVR1StoneGuy::startEyeMovement(const QXLink* link, MovementEnd end, int16_t soundId) {
    QXLink::store(pendingEyeLink, link);
    // The link carries the number of this movement. If movement 4 is replaced by 5, a late loop
    // call from 4 no longer equals eyeMovement and is ignored.
    const QXLinkToObj<TVR1StoneGuy> loop(this, end, ++eyeMovement);
    eyeAnim->setLoopLink(&loop);
    eyeAnim->play();
    // A movement started while another runs ends the other's sound.
    delete eyeSound;
    eyeSound = new RSound(soundId, -1);
    eyeSound->play();
}

void TVR1StoneGuy::startMouthMovement(const QXLink* link, MovementEnd end) {
    QXLink::store(pendingMouthLink, link);
    const QXLinkToObj<TVR1StoneGuy> loop(this, end, ++mouthMovement);
    mouthAnim->setLoopLink(&loop);
    mouthAnim->play();
}

void TVR1StoneGuy::openEyes(const QXLink* link) {
    if (eyesOpen) QXLink::fire(link);
    else startEyeMovement(link, &TVR1StoneGuy::eyesOpened, kOpenEyesSound);
}

void TVR1StoneGuy::closeEyes(const QXLink* link) {
    if (!eyesOpen) QXLink::fire(link);
    else startEyeMovement(link, &TVR1StoneGuy::eyesClosed, kCloseEyesSound);
}

void TVR1StoneGuy::openMouth(const QXLink* link) {
    if (mouthOpen) QXLink::fire(link);
    else startMouthMovement(link, &TVR1StoneGuy::mouthOpened);
}

void TVR1StoneGuy::closeMouth(const QXLink* link) {
    if (!mouthOpen) QXLink::fire(link);
    else startMouthMovement(link, &TVR1StoneGuy::mouthClosed);
}

void TVR1StoneGuy::endEyes(int16_t overlay, int32_t open, bool callLink) {
    // Counting up here too makes a loop link still queued for the finished or stopped movement
    // stale.
    ++eyeMovement;
    setEyeAnim(overlay);
    eyesOpen = open;
    delete eyeSound;
    eyeSound = nullptr;
    QXLink* link = pendingEyeLink;
    // The member is emptied before the link fires because the receiver may start another movement,
    // which stores its own link there. Only the old link, held in the local, is deleted
    // afterwards.
    pendingEyeLink = nullptr;
    if (callLink) QXLink::fire(link);
    delete link;
}

void TVR1StoneGuy::endMouth(int16_t overlay, int32_t open, bool callLink) {
    ++mouthMovement;
    setMouthAnim(overlay);
    mouthOpen = open;
    QXLink* link = pendingMouthLink;
    pendingMouthLink = nullptr;
    if (callLink) QXLink::fire(link);
    delete link;
}

void TVR1StoneGuy::eyesOpened(std::intptr_t m) {
    if (m == eyeMovement) endEyes(kEyesOpen, 1, true);
}
void TVR1StoneGuy::eyesClosed(std::intptr_t m) {
    if (m == eyeMovement) endEyes(kEyesClosed, 0, true);
}
void TVR1StoneGuy::mouthOpened(std::intptr_t m) {
    if (m == mouthMovement) endMouth(kMouthOpen, 1, true);
}
void TVR1StoneGuy::mouthClosed(std::intptr_t m) {
    if (m == mouthMovement) endMouth(kMouthClosed, 0, true);
}
void TVR1StoneGuy::stopOpeningEyes() { endEyes(kEyesOpen, 1, false); }
void TVR1StoneGuy::stopClosingEyes() { endEyes(kEyesClosed, 0, false); }
void TVR1StoneGuy::stopOpeningMouth() { endMouth(kMouthOpen, 1, false); }
void TVR1StoneGuy::stopClosingMouth() { endMouth(kMouthClosed, 0, false); }

// ---- script class ------------------------------------------------------------------

namespace {

// A plain character under the stone guy's class name.
QXScriptableObject* makeStoneGuy() {
    // The base class is looked up when an object is made, not during static initialization, so the
    // order in which the classes are set up does not matter here.
    QXSR* character = QXSR::lookup("RCharacter");
    return character && character->factory ? character->factory() : nullptr;
}

QXSR stoneGuyClass("TVR1StoneGuy", makeStoneGuy);

}  // namespace
