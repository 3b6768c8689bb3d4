/*
 * Runs the keeper's overlays and its eye and spit operations as asynchronous steps. Each start
 * raises the operation counter and gives the new value to the animation's pause link; when that
 * link arrives, the step acts only if its value is still the current one. Eyes and spit share the
 * counter and the done link, so starting one makes the pending end of the other stale.
 */
#include "games/bridge/tvr3vuk.h"

#include "games/bridge/tvr3effect.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "runtime/eventq.h"

TVR3Vuk::TVR3Vuk(int32_t z) : RCharacter(kBody, 11111, 11111, z, 1) {
    setPose(kHead, kHeadPose, 11111, 11111);
    getPoseAnim(kHead);
    setPoseZ(kHead, z + 1);
    setPose(RCharacter::kBody, kBody, 11111, 11111);
    getPoseAnim(RCharacter::kBody);
    // Closed eyes match the initial eyesOpen of 0, on which openEyes and closeEyes base their
    // choice.
    setEyeAnim(kEyesClosed);
    // The head lies over the eyes: a click on it is one on the Vuk as well.
    idleHead = makeOverlay(kHeadPose);
    setCursor(kCursor);
    showPose();
}

TVR3Vuk::~TVR3Vuk() {
    EventQ::cancelLinksTo(this);
    delete eyeAnim;
    delete idleHead;
    delete spitAnim;
    delete sound;
    delete doneLink;
    eyeAnim = idleHead = spitAnim = nullptr;
    sound = nullptr;
    doneLink = nullptr;
}

// The idle head is hidden before RCharacter starts to speak, and speechDone shows it again before
// the base class ends the speech.
void TVR3Vuk::speak(int32_t speechId, const QXLink* link) {
    if (idleHead) idleHead->hide();
    RCharacter::speak(speechId, link);
}

void TVR3Vuk::speechDone() {
    if (idleHead) idleHead->show();
    RCharacter::speechDone();
}

void TVR3Vuk::playSound(int16_t id) { playEffectSound(sound, id, this, &TVR3Vuk::soundDone); }

void TVR3Vuk::soundDone() {
    delete sound;
    sound = nullptr;
}

RAnimation* TVR3Vuk::makeOverlay(int16_t id) {
    auto* overlay = new RAnimation(id, 11111, 11111);
    overlay->setZ(z + 1);
    overlay->seekFrame(1);
    overlay->show();
    overlay->setCursor(kCursor);
    const QXLinkToObj<TVR3Vuk> clicked(this, &TVR3Vuk::eyeClicked);
    QXLink::store(overlay->mouseDownLink, &clicked);
    return overlay;
}

void TVR3Vuk::setEyeAnim(int16_t id) {
    delete eyeAnim;
    eyeAnim = makeOverlay(id);
}

void TVR3Vuk::eyeClicked() { RCharacter::clicked(); }

// ---- eyes --------------------------------------------------------------------------

void TVR3Vuk::openEyes(const QXLink* link) {
    if (eyesOpen) {
        QXLink::fire(link);
        return;
    }
    // The link carries the raised counter. With operation at 4 this opening waits as 5; a spit
    // started meanwhile makes it 6, and eyesOpened then ignores the late 5.
    const QXLinkToObj<TVR3Vuk> opened(this, &TVR3Vuk::eyesOpened, ++operation);
    eyeAnim->setPauseLink(&opened, 0);
    eyeAnim->play();
    playSound(kOpenEyesSound);
    QXLink::store(doneLink, link);
}

void TVR3Vuk::closeEyes(const QXLink* link) {
    if (!eyesOpen) {
        QXLink::fire(link);
        return;
    }
    const QXLinkToObj<TVR3Vuk> closed(this, &TVR3Vuk::eyesClosed, ++operation);
    eyeAnim->setPauseLink(&closed, 0);
    eyeAnim->play();
    playSound(kCloseEyesSound);
    QXLink::store(doneLink, link);
}

void TVR3Vuk::endEyes(int16_t picture, int32_t open) {
    // Raised at the end as well, so that after a cancel the pause of the abandoned animation no
    // longer matches.
    ++operation;
    setEyeAnim(picture);
    // Set before the link fires, so a receiver that asks for the opposite change at once is judged
    // by the new state.
    eyesOpen = open;
    // The link stays stored until the next operation replaces it.
    QXLink::fire(doneLink);
}

void TVR3Vuk::eyesOpened(std::intptr_t op) {
    if (op == operation) endEyes(kEyesOpen, 1);
}

void TVR3Vuk::eyesClosed(std::intptr_t op) {
    if (op == operation) endEyes(kEyesClosed, 0);
}

void TVR3Vuk::cancelOpenEyes() {
    // Emptied first, because endEyes fires whatever link is stored.
    QXLink::store(doneLink, nullptr);
    endEyes(kEyesOpen, 1);
}

void TVR3Vuk::cancelCloseEyes() {
    QXLink::store(doneLink, nullptr);
    endEyes(kEyesClosed, 0);
}

// ---- spitting ------------------------------------------------------------------------

void TVR3Vuk::spitTile(int32_t vertical, const QXLink* link) {
    if (idleHead) idleHead->hide();
    // A spit still running is dropped here, and its link is replaced below without being called.
    delete spitAnim;
    spitAnim = new RAnimation(vertical ? kSpitVertical : kSpitHorizontal, 11111, 11111);
    spitAnim->setZ(z + 1);
    const QXLinkToObj<TVR3Vuk> done(this, &TVR3Vuk::spitDone, ++operation);
    spitAnim->setPauseLink(&done, 0);
    spitAnim->rewind();
    spitAnim->play();
    spitAnim->show();
    playSound(vertical ? kSpitVerticalSound : kSpitHorizontalSound);
    QXLink::store(doneLink, link);
}

void TVR3Vuk::endSpit() {
    ++operation;
    delete spitAnim;
    spitAnim = nullptr;
    // Shown before the link fires: if the receiver starts another spit from it, spitTile hides the
    // head again, and nothing shows it over the new animation.
    if (idleHead) idleHead->show();
    QXLink::fire(doneLink);
}

void TVR3Vuk::spitDone(std::intptr_t op) {
    if (op == operation) endSpit();
}

void TVR3Vuk::cancelSpit() {
    QXLink::store(doneLink, nullptr);
    endSpit();
}
