/*
 * Wraps animated moves of the game's objects as actions: start() hands the object a link, and the
 * action completes when that link fires. halt() brings the object to its end state instead of
 * waiting. The beetle actions share the over flag, which start() clears and finished() or halt()
 * sets. The spit action also keeps a count of pending animations and of the beetles still to be
 * hit, and its links are cancelled when it is halted or destroyed.
 */
#include "games/beetles/tvr2actions.h"

#include "actions/animact.h"
#include "games/beetles/tvr2beetle.h"
#include "games/beetles/tvr2owner.h"
#include "games/beetles/tvr2plindo.h"
#include "games/beetles/tvr2tiles.h"
#include "runtime/eventq.h"

// ---- beetle actions -------------------------------------------------------------

void BeetleAction::finished() {
    // Set before complete(), so that a halt() caused by the completion finds the action over and
    // does nothing.
    over = 1;
    complete();
}

void BeetleAction::halt() {
    if (!beetle || over) return;
    // Read before settle(), which ends the beetle's move. For a beetle that is leaving, the
    // pointer is dropped, so later calls do not touch it.
    const bool leaves = beetle->removeFlag != 0;
    over = 1;
    beetle->settle();
    if (leaves) beetle = nullptr;
}

void BeetleAction::run(void (TVR2Beetle::*move)(const QXLink*)) {
    over = 0;
    const QXLinkToObj<BeetleAction> done(this, &BeetleAction::finished);
    if (beetle) (beetle->*move)(&done);
}

void BugGrabAction::start() {
    over = 0;
    const QXLinkToObj<BeetleAction> done(this, &BeetleAction::finished);
    if (beetle) beetle->grab(column, row, &done);
}

void BugMoveAction::start() {
    over = 0;
    const QXLinkToObj<BeetleAction> done(this, &BeetleAction::finished);
    if (beetle) beetle->moveTo(column, row, &done);
}

void BugOuchAction::start() { run(&TVR2Beetle::ouch); }

void BugOutAction::start() {
    over = 0;
    const QXLinkToObj<BeetleAction> done(this, &BeetleAction::finished);
    if (beetle) beetle->leave(withSound, &done);
    started = 1;
}

void BugOutAction::halt() {
    // Halting before the start must still make the beetle leave, so the exit is started first and
    // then settled at once.
    if (!started) start();
    BeetleAction::halt();
}

void EatFlowerAction::start() {
    over = 0;
    const QXLinkToObj<BeetleAction> done(this, &BeetleAction::finished);
    // Two links are passed: one for the bite during the animation, which makes the flower react,
    // and one for the end of the meal.
    const QXLinkToObj<EatFlowerAction> bitten(this, &EatFlowerAction::bite);
    if (beetle) beetle->eat(&bitten, &done);
}

void EatFlowerAction::bite() {
    if (!flower) return;
    const QXLinkToObj<TVR2Owner> eaten(scene, &TVR2Owner::flowerEaten);
    flower->eat(scene ? &eaten : nullptr);
}

// ---- the Plindo's spit ----------------------------------------------------------

namespace {

constexpr int16_t kSpitAnims[5] = {13796, 13445, 13797, 13446, 13447};

// {from, to} pairs recolouring the spit by area.
constexpr uint8_t kSpitRemaps[5][4] = {
    {104, 102, 111, 109}, {104, 103, 111, 110}, {104, 100, 111, 107}, {104, 104, 111, 111}, {104, 101, 111, 108},
};

struct FrameSound {
    int32_t frame;
    int16_t id;
};
// Row n - 1 belongs to n beetles. Unused places are zero-filled, and start() skips them by testing
// for a frame above 0.
constexpr FrameSound kSpitSounds[5][5] = {
    {{2, 13446}, {18, 13447}},
    {{3, 13415}, {18, 13442}},
    {{2, 13448}, {18, 13448}, {35, 13449}},
    {{2, 13416}, {18, 13416}, {35, 13416}, {47, 13443}},
    {{2, 13417}, {18, 13417}, {35, 13417}, {47, 13417}, {63, 13444}},
};

}  // namespace

// Three beetles give entry 2, which is 13797. Counts outside 1 to 5 give 0.
int16_t SpitBeetlesAction::animationFor(int32_t beetles) {
    return beetles >= 1 && beetles <= 5 ? kSpitAnims[beetles - 1] : int16_t(0);
}

// Area 2 turns colour 104 into 100 and 111 into 107. An area out of range uses the first row.
const uint8_t* SpitBeetlesAction::remapFor(int32_t area) { return kSpitRemaps[area >= 0 && area < 5 ? area : 0]; }

SpitBeetlesAction::~SpitBeetlesAction() {
    // Queued links to this action must be gone before it is, or they would fire on a destroyed
    // object.
    EventQ::cancelLinksTo(this);
    delete spit;
}

void SpitBeetlesAction::start() {
    const int32_t c = scene ? scene->beetleCount() : 0;
    delete spit;
    spit = nullptr;
    // The tables cover one to five beetles. With any other count there is nothing to show, and the
    // action completes at once.
    if (c < 1 || c > 5) {
        complete();
        return;
    }
    spit = new AnimAction(animationFor(c), 11111, 11111, z, int16_t(0));
    spit->setColorRemap(2, remapFor(scene->areaIndex()), 0);
    const QXLinkToObj<SpitBeetlesAction> step(this, &SpitBeetlesAction::spitStep);
    spit->setSpecialLink(&step);
    const QXLinkToObj<SpitBeetlesAction> done(this, &SpitBeetlesAction::spitDone);
    spit->setDoneLink(&done);
    for (const FrameSound& s : kSpitSounds[c - 1])
        if (s.frame > 0) spit->addFrameSound(s.frame, s.id);
    // Beetles are hit from the highest place down. With three beetles the steps hit places 2, 1
    // and 0; nextPlace is then -1 and further steps do nothing.
    nextPlace = c - 1;
    // Counted before the start: a spit without art completes inside it.
    ++pending;
    spit->start();
}

void SpitBeetlesAction::spitStep() {
    if (nextPlace < 0 || !scene) return;
    scene->spitBeetle(nextPlace);
    --nextPlace;
}

void SpitBeetlesAction::spitDone() {
    // halt() sets pending to 0, so a done link that still arrives later cannot complete the
    // action.
    if (pending <= 0) return;
    if (--pending == 0) complete();
}

void SpitBeetlesAction::halt() {
    // The animation is halted first, so links it queues while stopping are cancelled by the next
    // call. The beetles are then settled without waiting for the remaining steps.
    if (spit) spit->halt();
    EventQ::cancelLinksTo(this);
    if (scene) scene->settleBeetles();
    pending = 0;
}

// ---- board, stairs, eyes --------------------------------------------------------

void TileCascadeAction::start() {
    const QXLinkToObj<Action> done(this, &Action::finish);
    if (board) board->startCascade(&done);
    else finish();
}

void LowerStairsAction::start() {
    const QXLinkToObj<Action> done(this, &Action::finish);
    // Without stairs the action finishes at once, so whatever waits for it can go on.
    if (stairs) stairs->lower(&done);
    else finish();
}

void LowerStairsAction::halt() {
    if (stairs) stairs->finishLowering();
}

// Shared by the three eye actions, which differ only in the move they pass. The action finishes
// when the move fires its link, or at once without a Plindo.
void TVR2EyesAction::run(void (TVR2Plindo::*move)(const QXLink*)) {
    const QXLinkToObj<Action> done(this, &Action::finish);
    if (plindo) (plindo->*move)(&done);
    else finish();
}

void TVR2EyesAction::halt() {
    if (plindo) plindo->finishEyes();
}

void TVR2OpenEyesAction::start() { run(&TVR2Plindo::openEyes); }
void TVR2FollowClimbAction::start() { run(&TVR2Plindo::followClimb); }
void TVR2CloseEyesAction::start() { run(&TVR2Plindo::closeEyes); }
