/*
 * Chains the radio help through done links: each step starts one action with runAction, and that
 * action's end calls the next step. radioClicked clears what an earlier help left, loads the group
 * and plays the reaction; speakersEnter builds the speakers and runs the arrival; speakersShown
 * reveals them and runs the derived scene's speech; helpFinished removes them and unloads the
 * group. When an interruption ends an action, step holds the following one back until
 * interruptAction has finished. Surplus copies of the help group are marked for unloading by
 * comparing with the count taken at construction.
 */
#include "scenes/radiohelpscene.h"

#include <cstdlib>

#include "actions/actionqueue.h"
#include "actions/animact.h"
#include "actions/charactions.h"
#include "actions/compositeaction.h"
#include "actions/resactions.h"
#include "actions/soundaction.h"
#include "engine/qxscriptable.h"
#include "framework/media/qxtwindow.h"
#include "objects/fidgmgr.h"
#include "objects/ranimation.h"
#include "objects/rchar/rchar.h"
#include "objects/rchotspot.h"
#include "platform/random.h"
#include "runtime/registry.h"
#include "runtime/released.h"

// ---- NoninterruptibleAction ------------------------------------------------

NoninterruptibleAction::NoninterruptibleAction(Action* wrapped) : inner(wrapped) {
    // A null action is allowed: start then reports done at once, so a queue holding this wrapper
    // can move on.
    if (!inner) return;
    const QXLinkToObj<NoninterruptibleAction> done(this, &NoninterruptibleAction::innerDone);
    inner->setDoneLink(&done);
}

NoninterruptibleAction::~NoninterruptibleAction() {
    if (inner) {
        // The link points at this wrapper, so it is removed before the inner action is let go and
        // can no longer call back here.
        inner->setDoneLink(nullptr);
        releaseAction(inner);
    }
}

// A counter and not a flag, so nested Dropping objects work: halts pass through until the last one
// is gone.
int32_t NoninterruptibleAction::dropping = 0;

void NoninterruptibleAction::halt() {
    if (dropping && inner) inner->halt();
}

void NoninterruptibleAction::start() {
    if (inner) inner->start();
    else QXLink::fire(doneLink);
}

void NoninterruptibleAction::innerDone() { QXLink::fire(doneLink); }

// ---- RadioHelpScene ----------------------------------------------------------

const int32_t helpFidgetOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

int32_t (*helpFidgetRandom)() = platform::nextRandom;

namespace {

// In these three arrays index 0 belongs to helpSpeaker1 and index 1 to helpSpeaker2, as in the
// local arrays of speakersEnter.
constexpr int32_t kSpeakerZ[2] = {10002, 10003};
constexpr int16_t kSpeakerHead[2] = {10403, 10404};
constexpr int16_t kSpeakerFidgets[2][3] = {{10405, 10406, 10407}, {10408, 10409, 10410}};
constexpr int32_t kHelpZ = 10001;
constexpr int32_t kStored = 11111;
constexpr int32_t kFidgetDelay = 5;

// Live copies of the help group in memory.
int32_t helpCopies() {
    int32_t n = 0;
    ResourceRegistry::groups.forEach([&](ResGroupSpec* g) {
        if (g->groupId == kHelpGroup && !g->unloadPending) ++n;
    });
    return n;
}

}  // namespace

RadioHelpScene::RadioHelpScene() {
    ResourceRegistry::openGroupFile("Help.grp");
    // Copies already in memory are not this scene's; settleHelpGroup leaves that many alone.
    baseHelpCopies = helpCopies();
}

RadioHelpScene::~RadioHelpScene() {
    // The help's actions may still use the speakers.
    dropRunningAction();
    deleteSpeakers();
    if (radioHotspot) {
        radioHotspot->hide();
        releaseForDeletion(radioHotspot);
        radioHotspot = nullptr;
    }
    // Comes after the running action is dropped, when no help step can load another copy, and
    // before the group file is closed.
    settleHelpGroup();
    ResourceRegistry::closeGroupFile("Help.grp");
}

// The fidget managers go before the characters because their actions point to them. Pointers are
// nulled, so the call may be repeated at any stage of the help.
void RadioHelpScene::deleteSpeakers() {
    delete helpSpeaker1Fidgets;
    helpSpeaker1Fidgets = nullptr;
    delete helpSpeaker2Fidgets;
    helpSpeaker2Fidgets = nullptr;
    delete helpSpeaker1;
    helpSpeaker1 = nullptr;
    delete helpSpeaker2;
    helpSpeaker2 = nullptr;
    delete radioHelpAnim;
    radioHelpAnim = nullptr;
}

void RadioHelpScene::settleHelpGroup() {
    int32_t live = 0;
    ResourceRegistry::groups.forEach([&](ResGroupSpec* g) {
        // Copies already pending are not counted. With a base of 1 and three live copies, the
        // first met stays and the second and third are marked.
        if (g->groupId == kHelpGroup && !g->unloadPending && ++live > baseHelpCopies) g->unloadPending = 1;
    });
}

// May be called again: the old hotspot is replaced. A null character keeps the earlier
// radioCharacter, but radioAnim is overwritten in any case.
void RadioHelpScene::setupRadio(QXRect rect, RCharacter* character, int32_t z, int16_t actionId) {
    if (radioHotspot) {
        radioHotspot->hide();
        releaseForDeletion(radioHotspot);
    }
    radioHotspot = new RCHotSpot(rect, 0, gameWindow);
    QXScriptableObject::setClass(radioHotspot, "RCHotSpot");
    radioHotspot->setZ(z);
    radioHotspot->setCursor(1926);
    const QXLinkToObj<RadioHelpScene> hit(this, &RadioHelpScene::radioClicked);
    radioHotspot->bindEvent("hit", &hit, nullptr);
    if (character) {
        radioCharacter = character;
        if (actionId != 0) character->setAnim(actionId, kStored, kStored, nullptr);
    }
    radioAnim = actionId;
}

int32_t RadioHelpScene::interruptAction() {
    // While this is above zero, a done link fired by the halted action only records its step.
    // Without that, the next step would start inside the interruption and the same click could
    // skip it too.
    ++interrupting;
    const int32_t answer = SScene::interruptAction();
    --interrupting;
    if (interrupting == 0 && deferred) {
        // Cleared before the call, so that the step can lead to a new deferral. Only the outermost
        // interruption gets here.
        const Step next = deferred;
        deferred = nullptr;
        (this->*next)();
    }
    return answer;
}

void RadioHelpScene::step(Step next) {
    if (interrupting) deferred = next;
    else (this->*next)();
}

void RadioHelpScene::radioClicked() {
    // An action that may not be interrupted, such as the group load below, makes the click do
    // nothing more.
    if (!interruptAction()) return;
    closeToolkit(nullptr);
    // A help still leaving is cut here, and what it left loaded goes.
    dropRunningAction();
    deleteSpeakers();
    settleHelpGroup();
    auto* queue = new ActionQueue(1);
    // Wrapped so that a click cannot stop the load midway; the later steps use the group's
    // resources.
    queue->addToBack(new NoninterruptibleAction(new LoadResourceGroupAction(kHelpGroup)));
    // Without a character or a reaction the queue holds the load alone, and the speakers enter
    // right after it.
    if (radioCharacter && radioAnim != 0) {
        auto* both = new CompositeAction(1);
        both->add(new CharacterAnimAction(radioCharacter, radioAnim));
        both->add(new SoundAction(kRadioClickSound));
        queue->addToBack(both);
    }
    const QXLinkToObj<RadioHelpScene> next(this, &RadioHelpScene::afterRadio);
    runAction(queue, &next);
}

void RadioHelpScene::speakersEnter() {
    deleteSpeakers();
    radioHelpAnim = new RAnimation(kHelpPicture, kStored, kStored);
    QXScriptableObject::setClass(radioHelpAnim, "RAnimation");
    radioHelpAnim->setZ(kHelpZ);
    // Stays hidden during the arrival animation; speakersShown reveals it together with the
    // speakers.
    radioHelpAnim->hide();
    RCharacter** speakers[2] = {&helpSpeaker1, &helpSpeaker2};
    const int16_t ids[2] = {kHelpSpeaker1, kHelpSpeaker2};
    for (int i = 0; i < 2; ++i) {
        auto* c = new RCharacter(ids[i], kStored, kStored, kSpeakerZ[i], 0);
        QXScriptableObject::setClass(c, "RCharacter");
        c->setPose(RCharacter::kHead, kSpeakerHead[i], kStored, kStored);
        c->getPoseAnim(RCharacter::kHead);
        for (int16_t fidget : kSpeakerFidgets[i]) c->setAnim(fidget, kStored, kStored, nullptr);
        *speakers[i] = c;
    }
    const int32_t r = helpFidgetRandom() % 6;
    // The remainder is negative for a negative draw: -7 gives -1, which becomes row 5.
    const int32_t row = r < 0 ? r + 6 : r;
    FidgetManager** managers[2] = {&helpSpeaker1Fidgets, &helpSpeaker2Fidgets};
    for (int i = 0; i < 2; ++i) {
        auto* m = new FidgetManager;
        // Both speakers use the same row. Row 3 is 1, 2, 0, so the first gets 10406, 10407, 10405
        // and the second 10409, 10410, 10408.
        for (int32_t k : helpFidgetOrders[row])
            m->add(new CharacterAction(*speakers[i], 7, kSpeakerFidgets[i][k]), kFidgetDelay);
        // Started and paused at once, so that speakersShown only has to resume them when the
        // arrival is over.
        m->start();
        m->pause();
        *managers[i] = m;
    }
    const QXLinkToObj<RadioHelpScene> next(this, &RadioHelpScene::afterArrival);
    runAction(new AnimAction(kHelpArrival, kStored, kStored, kHelpZ, kHelpArrivalSound), &next);
}

void RadioHelpScene::speakersShown() {
    if (radioHelpAnim) radioHelpAnim->show();
    if (helpSpeaker1) helpSpeaker1->showPose();
    if (helpSpeaker2) helpSpeaker2->showPose();
    if (helpSpeaker1Fidgets) helpSpeaker1Fidgets->resume();
    if (helpSpeaker2Fidgets) helpSpeaker2Fidgets->resume();
    Action* help = makeHelpAction();
    // A scene without a speech goes straight on to the leaving.
    if (!help) {
        helpFinished();
        return;
    }
    const QXLinkToObj<RadioHelpScene> next(this, &RadioHelpScene::afterSpeech);
    runAction(help, &next);
}

void RadioHelpScene::helpFinished() {
    deleteSpeakers();
    auto* queue = new ActionQueue(1);
    queue->addToBack(new AnimAction(kHelpLeave, kStored, kStored, kHelpZ, kHelpLeaveSound));
    // Queued behind the leaving animation. If the queue is cut before this runs, the copy stays
    // loaded until settleHelpGroup marks it.
    queue->addToBack(new UnloadResourceGroupAction(kHelpGroup));
    // No done link: the chain ends here.
    runAction(queue, nullptr);
}
