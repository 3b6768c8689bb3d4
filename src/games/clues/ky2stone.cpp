/*
 * Swaps the pictures, glints and sounds of the stones and the pool water, and lets actions wait
 * for the change. The stone and pool actions hand seal, open or drain a link to their own reached;
 * it sits in doneLink until the animation's loop link arrives, and fireOnce then runs it, which
 * completes the action. The seal and drain sounds report through links of their own, so they may
 * end before or after the picture.
 */
#include "games/clues/ky2stone.h"

#include "framework/core/qxlink.h"
#include "framework/media/qxtrinket.h"
#include "games/clues/ky2scene.h"
#include "objects/rambient.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "runtime/eventq.h"
#include "runtime/released.h"

namespace {

constexpr int32_t kStored = 11111;

// The columns follow KY2StoneArt: index 2 is open 13028, sealed 13033, opening 13053 and idle
// 13006.
constexpr KY2StoneArt kStoneArt[5] = {
    {13026, 13031, 13051, 13005}, {13027, 13032, 13052, 13004}, {13028, 13033, 13053, 13006},
    {13029, 13034, 13054, 13002}, {13030, 13035, 13055, 13003},
};
// The same ids in the same order stand as drainAnim in ky2speech's prize table, so a change here
// belongs there too.
constexpr int16_t kDrains[6] = {13036, 13056, 13057, 13058, 13059, 13060};

// Takes the link out of its slot and calls it: a link runs once.
void fireOnce(QXLink*& slot) {
    // The slot is emptied before the call, so the link's code can store a new link in it without
    // that one being deleted here.
    QXLink* link = slot;
    slot = nullptr;
    QXLink::fire(link);
    delete link;
}

// A sound that deletes itself (on a later turn) when it ends.
RSound* playOnce(int16_t id, const QXLink& done) {
    auto* sound = new RSound(id, -1);
    sound->setDoneLink(&done);
    sound->play();
    return sound;
}

// A picture replaced while its own press may be on the stack (a click seals
// the stone it lands on): hidden now, deleted on a later turn.
void retire(RAnimation* picture) {
    picture->hide();
    releaseForDeletion(picture);
}

void releaseSound(RSound*& sound) {
    // Cleared first, so the owner's destructor cannot delete a sound already handed over for
    // deletion.
    RSound* s = sound;
    sound = nullptr;
    if (s) releaseForDeletion(s);
}

}  // namespace

const KY2StoneArt& ky2StoneArt(int32_t index) { return kStoneArt[index >= 0 && index < 5 ? index : 0]; }

int16_t ky2DrainAnim(int32_t kind) { return kDrains[kind >= 0 && kind <= 5 ? kind : 0]; }

// ---- KY2Stone ---------------------------------------------------------------

KY2Stone::KY2Stone(int32_t index_, int32_t sealed_, int32_t z, KY2Scene* scene_)
    : index(index_), scene(scene_), sealed(sealed_ ? 1 : 0) {
    const KY2StoneArt& art = ky2StoneArt(index);
    // A stone made sealed keeps the open stone's cursor.
    picture = makePicture(sealed ? art.sealed : art.open, z, 1925);
    // A new stone is at rest and shows the end of its picture; the sealed picture is also the one
    // seal plays as the change.
    picture->seekFrame(picture->frameCount());
    setClickLink();
    picture->show();
    // Made for a sealed stone too, so that transitionDone only has to start it after an opening.
    idle = new RAmbientAnim(art.idle, kStored, kStored, z + 1, 0, 0);
    if (sealed) idle->hideAmbient();
    else idle->start();
}

KY2Stone::~KY2Stone() {
    EventQ::cancelLinksTo(this);
    delete picture;
    delete idle;
    delete opening;
    delete sealSound;
    delete doneLink;
}

RAnimation* KY2Stone::makePicture(int16_t id, int32_t z, int32_t cursor) {
    auto* a = new RAnimation(id, kStored, kStored);
    a->setZ(z);
    a->setTouchy(1);
    a->movable = 0;
    a->setCursor(cursor);
    // No click is reported until the stone says so.
    QXLink::store(a->mouseDownLink, nullptr);
    return a;
}

// Needed again for each new picture, because makePicture leaves its press link empty.
void KY2Stone::setClickLink() {
    const QXLinkToObj<KY2Stone> click(this, &KY2Stone::clicked);
    QXLink::store(picture->mouseDownLink, &click);
}

void KY2Stone::clicked() {
    if (scene) scene->stoneClicked(index);
}

void KY2Stone::seal(const QXLink* link) {
    if (sealed) return;
    const int32_t wasVisible = QXTrinket::defaultVisible;
    QXTrinket::defaultVisible = 0;
    const int32_t z = picture->getZ();
    retire(picture);
    picture = makePicture(ky2StoneArt(index).sealed, z, 1924);
    const QXLinkToObj<KY2Stone> loop(this, &KY2Stone::transitionDone);
    picture->setLoopLink(&loop);
    picture->show();
    picture->rewind();
    picture->play();
    QXTrinket::defaultVisible = wasVisible;
    idle->hideAmbient();
    // A sound from an earlier seal may still be held if the stone was opened and sealed again
    // quickly.
    delete sealSound;
    sealSound = playOnce(kSealSound, QXLinkToObj<KY2Stone>(this, &KY2Stone::sealSoundDone));
    QXLink::store(doneLink, link);
    // Set at once, not at the loop point: a second seal is refused from now on, and transitionDone
    // reads it to decide on the glint.
    sealed = 1;
}

void KY2Stone::sealSoundDone() { releaseSound(sealSound); }

void KY2Stone::open(const QXLink* link) {
    if (!sealed) return;
    const int32_t z = picture->getZ();
    retire(picture);
    picture = makePicture(ky2StoneArt(index).open, z, 1925);
    // Waits hidden while the opening plays; transitionDone shows it.
    picture->hide();
    delete opening;
    opening = makePicture(ky2StoneArt(index).opening, z, 1924);
    opening->show();
    const QXLinkToObj<KY2Stone> loop(this, &KY2Stone::transitionDone);
    opening->setLoopLink(&loop);
    opening->rewind();
    opening->play();
    QXLink::store(doneLink, link);
    sealed = 0;
}

void KY2Stone::hide() {
    picture->hide();
    if (opening) opening->hide();
}

void KY2Stone::transitionDone() {
    // Posted through the event queue: no animation call is on the stack.
    delete opening;
    opening = nullptr;
    // After a seal the picture itself carries the loop link; left there, its next loop would call
    // this method again.
    QXLink::store(picture->loopLink, nullptr);
    picture->seekFrame(picture->frameCount());
    setClickLink();
    picture->show();
    if (!sealed) idle->start();
    // Last, so the link's code finds the stone at rest and may seal or open it again.
    fireOnce(doneLink);
}

// ---- KY2Pool ----------------------------------------------------------------

KY2Pool::KY2Pool(int32_t z) {
    firstWater = new RAmbientAnim(kFirstWater, kStored, kStored, z, 0, 0);
    secondWater = new RAmbientAnim(kSecondWater, kStored, kStored, z, 0, 0);
    firstWater->start();
    secondWater->start();
}

KY2Pool::~KY2Pool() {
    EventQ::cancelLinksTo(this);
    delete firstWater;
    delete secondWater;
    delete drainAnim;
    delete drainSound;
    delete doneLink;
}

void KY2Pool::drain(int32_t kind, const QXLink* link) {
    // During a drain drained is still 0; it is the null firstWater that turns a second call away.
    if (drained || !firstWater) return;
    const int32_t z = firstWater->getZ();
    delete firstWater;
    delete secondWater;
    firstWater = secondWater = nullptr;
    delete drainAnim;
    drainAnim = new RAnimation(ky2DrainAnim(kind), kStored, kStored);
    drainAnim->setZ(z);
    drainAnim->show();
    const QXLinkToObj<KY2Pool> loop(this, &KY2Pool::drainDone);
    drainAnim->setLoopLink(&loop);
    drainAnim->rewind();
    drainAnim->play();
    delete drainSound;
    drainSound = playOnce(kDrainSound, QXLinkToObj<KY2Pool>(this, &KY2Pool::drainSoundDone));
    QXLink::store(doneLink, link);
}

void KY2Pool::drainSoundDone() { releaseSound(drainSound); }

void KY2Pool::drainDone() {
    delete drainAnim;
    drainAnim = nullptr;
    fireOnce(doneLink);
    drained = 1;
}

void KY2Pool::showDrained() {
    delete firstWater;
    delete secondWater;
    firstWater = secondWater = nullptr;
    drained = 1;
}

// ---- actions ----------------------------------------------------------------

void SealStoneAction::start() {
    const QXLinkToObj<KY2StoneAction> done(this, &KY2StoneAction::reached);
    // The stone must be open: on a sealed one seal returns without the link, and this action would
    // not complete.
    stone->seal(&done);
}

void OpenStoneAction::start() {
    const QXLinkToObj<KY2StoneAction> done(this, &KY2StoneAction::reached);
    stone->open(&done);
}

void DrainPoolAction::start() {
    const QXLinkToObj<DrainPoolAction> done(this, &DrainPoolAction::reached);
    pool->drain(kind, &done);
}

void KY2ShowPrizeAction::start() {
    scene->dropPrizeTreasure();
    complete();
}
