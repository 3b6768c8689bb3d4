/*
 * Runs a puzzle in which figure parts must be clicked in the order given by the visit's data set.
 * A click first plays the part's animation and then reaches partClicked, which advances or rewinds
 * the answer cursor. The state goes from playing to solved, prize shown and leaving, mostly
 * through actions whose done link starts the next step. The player record keeps the visit number,
 * the prize flag and the win count, so a prize that was shown but not stored is offered again on
 * the next entry.
 */
#include "games/clues/ky1scene.h"

#include <cstdio>
#include <iterator>
#include <initializer_list>

#include "actions/actionqueue.h"
#include "actions/charactions.h"
#include "actions/movieaction.h"
#include "actions/soundaction.h"
#include "engine/qxscriptable.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "games/clues/krclues.h"
#include "games/clues/krdataset.h"
#include "games/clues/krkeywords.h"
#include "games/equations/tvr1stagestate.h"
#include "objects/bgsound.h"
#include "objects/rambient.h"
#include "objects/rchar/rchar.h"
#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "objects/rtext.h"
#include "platform/random.h"
#include "runtime/debugopts.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/released.h"
#include "runtime/worldmem.h"
#include "scenes/toolkitactions.h"

namespace {

constexpr char kPartsFile[] = "KY1P.grp";
constexpr char kSharedFile[] = "KY1.grp";
constexpr int32_t kGroup = 9600;
constexpr int32_t kVisitedInt = 102;
constexpr int16_t kFirstPartAnim = 9622;
constexpr int16_t kClickSound = 9621;
constexpr int16_t kSceneLoop = 9620;
constexpr int16_t kPrizeSound = 9622;
constexpr int16_t kWrongSound = 9829;
constexpr int32_t kIdleSeconds = 10;
constexpr uint8_t kEscape = 0x9B;

// Set by the class registration.
QXRect backRect;
QXRect toolkitRect;
QXRect radioRect;

}  // namespace

// ---- K1ClickAnimation -----------------------------------------------------------

K1ClickAnimation::K1ClickAnimation(int16_t animId, int32_t z, int32_t index)
    : RAnimation(animId, kUseRegPoint, kUseRegPoint), index(index), clickSound(new RSound(kClickSound, -1)) {
    setZ(z);
    seekFrame(1);
    show();
    setCursor(1925);
    const QXLinkToObj<K1ClickAnimation> loop(this, &K1ClickAnimation::playDone);
    setLoopLink(&loop);
}

K1ClickAnimation::~K1ClickAnimation() {
    delete clickSound;
    delete clickLink;
}

// The press only starts the animation and its sound; the index is reported by playDone, so the
// part counts once the animation has run. Another press during play rewinds it and puts the report
// off.
void K1ClickAnimation::onMouseDown() {
    rewind();
    play();
    clickSound->play();
}

void K1ClickAnimation::playDone() {
    seekFrame(1);
    QXLink::fire(clickLink, index);
}

// ---- KY1ShowPrizeAction ---------------------------------------------------------

void KY1ShowPrizeAction::start() {
    // Finishing hangs on the prize animation's pause, because showPrize hands this link to it; the
    // prize sound may still be playing when the queue goes on.
    const QXLinkToObj<Action> done(this, &Action::finish);
    scene->showPrize(&done);
}

// ---- construction ---------------------------------------------------------------

KY1Scene::KY1Scene() {
    // The files are opened before the group is loaded from them. The destructor deletes the
    // scene's objects first, then unloads the group, then closes the files.
    ResourceRegistry::openGroupFile(kPartsFile);
    ResourceRegistry::openGroupFile(kSharedFile);
    ResourceRegistry::loadGroup(kGroup);
    loadBackground(kSceneNumber);
    if (gWorldMem) gWorldMem->currentScene = kSceneNumber;
    if (playerDB) playerDB->setScriptInt(kVisitedInt, 1);

    characterA = makeCharacter(9603, 1925);
    characterA->setPose(RCharacter::kHead, 9607, kUseRegPoint, kUseRegPoint);
    characterA->setPose(RCharacter::kBody, 9613, kUseRegPoint, kUseRegPoint);
    characterA->setPose(RCharacter::kArms, 9617, kUseRegPoint, kUseRegPoint);
    characterB = makeCharacter(9604, 1925);
    characterB->setPose(RCharacter::kHead, 9606, kUseRegPoint, kUseRegPoint);
    characterB->setPose(RCharacter::kBody, 9614, kUseRegPoint, kUseRegPoint);
    characterB->setPose(RCharacter::kArms, 9618, kUseRegPoint, kUseRegPoint);
    for (RCharacter* c : {characterA, characterB})
        for (int32_t slot : {RCharacter::kBody, RCharacter::kArms, RCharacter::kHead}) c->getPoseAnim(slot);
    characterB->setPose(10, 9620, kUseRegPoint, kUseRegPoint);
    const QXLinkToObj<KY1Scene> aClicked(this, &KY1Scene::characterAClicked);
    const QXLinkToObj<KY1Scene> bClicked(this, &KY1Scene::characterBClicked);
    characterA->bindEvent("clicked", &aClicked, nullptr);
    characterB->bindEvent("clicked", &bClicked, nullptr);
    characterA->showPose();
    characterB->showPose();
    RCharacter* gizmo = makeCharacter(9637, 1926);
    gizmo->animateSettled = 1;
    gizmo->showPose();
    gizmarkCharacter = gizmo;

    // Without a player database the scene plays on this zeroed record: no prize is pending, a
    // visit is drawn afresh and nothing is kept.
    PlayerRecord scratch{};
    PlayerRecord& record = playerDB ? playerDB->current : scratch;
    // Zero means that no visit has been drawn yet. The result lies between 1 and 5: a random 13
    // gives 13 % 5 + 1 = 4. It stays in the record until recordWin sets it back to 0, so coming
    // back before a win brings the same clues.
    if (record.tvr1Visit == 0) record.tvr1Visit = int16_t(platform::nextRandom() % 5 + 1);
    if (dbgTvrVisit() != 0) record.tvr1Visit = int16_t(dbgTvrVisit());
    visit = record.tvr1Visit;
    writeDataSetDebug();

    // The flag is set by showPrize and cleared by recordWin, so it marks a puzzle that was solved
    // while its treasure was not yet stored.
    const bool pending = record.ky1PrizeShown != 0;
    const QXLinkToObj<KY1Scene> picked(this, &KY1Scene::partClicked);
    for (int32_t i = 0; i < kPartCount; ++i) {
        // Part i uses animation 9622 + i and reports i, which partClicked compares with an index
        // into partKeywords. "chin" is entry 1 and so belongs to animation 9623; the animation ids
        // and the table must keep the same order.
        parts[i] = new K1ClickAnimation(int16_t(kFirstPartAnim + i), 2, i);
        QXScriptableObject::setClass(parts[i], "K1ClickAnimation");
        parts[i]->setClickLink(&picked);
    }

    ambient9608 = makeAmbient(9608, false);
    ambient9602 = makeAmbient(9602, true);
    ambient9636 = makeAmbient(9636, true);
    sceneSound = new RSound(kSceneLoop, 0);
    sceneSound->play();

    dataSet = new KRDataSet(visit, "K1DS", partKeywords);
    // Fixed here for the whole stay. recordWin raises ky1Wins later, but the tool it counts still
    // comes from this value and so is the one that was shown.
    prizeKind = ky1speech::prizeKind(record.ky1Wins);
    // Parts of a refused data set stay still: there is no answer to judge.
    if (pending || !dataSet->usable()) setPartsTouchy(0);
    if (!pending && dataSet->usable()) clueBox = new KRClues(140, 208, 1, 59, dataSet);

    setupToolkitHotspot(toolkitRect, characterA, 8, 5, 3, 9621, 9623);
    setupRadio(radioRect, characterB, 6, 9620);
    setupGizmarkHotspot(gizmo, 9619, 19);

    backHotspot = new RCHotSpot(backRect, 0, gameWindow);
    QXScriptableObject::setClass(backHotspot, "RCHotSpot");
    backHotspot->setZ(3);
    backHotspot->setCursor(1933);
    const QXLinkToObj<KY1Scene> back(this, &KY1Scene::backHotspotHit);
    backHotspot->bindEvent("hit", &back, nullptr);

    state = pending ? kPrizeShown : kPlaying;
    if (!pending) {
        // Prize kind 0 gets a third opening speech; for other kinds that entry is null.
        runAction(owningQueueOf({new SpeechAction(characterA, 9800), new SpeechAction(characterB, 9801),
                           prizeKind == 0 ? new SpeechAction(characterB, 9816) : nullptr}),
                  nullptr);
    } else {
        // An earlier win is not played again: the prize stands on its last picture, and prizeShown
        // is called directly, where a fresh win reaches it through the done link of the queue.
        makePrizeAnim();
        prizeAnim->seekFrame(prizeAnim->frameCount());
        prizeShown();
    }
    setBackgroundSoundId(0);
}

KY1Scene::~KY1Scene() {
    // The running action may drive the parts, the prize or the characters.
    dropRunningAction();
    clearBackground();
    delete dataSetDisplay;
    delete prizeAnim;
    delete prizeSound;
    delete backHotspot;
    delete clueBox;
    delete dataSet;
    for (RAmbientAnim* a : {ambient9608, ambient9602, ambient9636}) delete a;
    delete sceneSound;
    for (K1ClickAnimation*& p : parts) {
        delete p;
        p = nullptr;
    }
    RCharacter* gizmo = gizmarkCharacter;
    for (RCharacter* c : {characterA, characterB, gizmo}) delete c;
    dataSetDisplay = nullptr;
    prizeAnim = nullptr;
    prizeSound = nullptr;
    backHotspot = nullptr;
    clueBox = nullptr;
    dataSet = nullptr;
    ambient9608 = ambient9602 = ambient9636 = nullptr;
    sceneSound = nullptr;
    characterA = characterB = nullptr;
    // gizmarkCharacter was deleted above through its local copy; these pointers are cleared so
    // that no later step of the destruction meets a deleted character.
    toolkitCharacter = radioCharacter = gizmarkCharacter = nullptr;
    ResourceRegistry::unloadGroup(kGroup);
    ResourceRegistry::closeGroupFile(kPartsFile);
    ResourceRegistry::closeGroupFile(kSharedFile);
}

QXScriptableObject* KY1Scene::create() { return new KY1Scene; }

RCharacter* KY1Scene::makeCharacter(int16_t id, int32_t cursor) {
    auto* c = new RCharacter(id, kUseRegPoint, kUseRegPoint, 4, 0);
    QXScriptableObject::setClass(c, "RCharacter");
    c->setCursor(cursor);
    return c;
}

// With backgroundClick set, a click on the animation is passed on as a click on the scene's
// background.
RAmbientAnim* KY1Scene::makeAmbient(int16_t id, bool backgroundClick) {
    auto* a = new RAmbientAnim(id, kUseRegPoint, kUseRegPoint, 1, 0, 0);
    QXScriptableObject::setClass(a, "RAmbientAnim");
    if (backgroundClick) {
        const QXLinkToObj<SScene> background(this, &SScene::backgroundClicked);
        QXLink::store(a->mouseDownLink, &background);
    }
    a->start();
    return a;
}

// Stores the new animation without freeing an old one, so a caller must delete that first, as
// showPrize does.
void KY1Scene::makePrizeAnim() {
    prizeAnim = new RAnimation(ky1speech::prizeFor(prizeKind).prizeAnim, kUseRegPoint, kUseRegPoint);
    QXScriptableObject::setClass(prizeAnim, "RAnimation");
    prizeAnim->setZ(7);
    prizeAnim->show();
}

void KY1Scene::setPartsTouchy(int32_t touchy) {
    for (K1ClickAnimation* p : parts) p->setTouchy(touchy);
}

void KY1Scene::say(RCharacter* who, int16_t speech) { runAction(new SpeechAction(who, speech), nullptr); }

// Visit 3 is written as "DS3", to the file named by the debug options, onto the screen, or to
// both; with neither option set nothing happens.
void KY1Scene::writeDataSetDebug() {
    const char* file = dbgTvr1OutputFile();
    const bool toFile = file && *file;
    if (!toFile && !dbgDisplayDataSets()) return;
    char code[16];
    std::snprintf(code, sizeof code, "DS%d", int(visit));
    if (toFile) tvr1stage::writeDataSetCodeFile(file, code);
    if (dbgDisplayDataSets()) {
        delete dataSetDisplay;
        dataSetDisplay = new RText(590, 460, 255, 12, code, 0, 0, gameWindow);
        dataSetDisplay->setZ(32700);
    }
}

// ---- play ----------------------------------------------------------------------

void KY1Scene::keyPressed() {
    // Escape is swallowed here and does not reach the key handling of SScene.
    if (currentEventChar() == kEscape) return;
    SScene::keyPressed();
}

// For the answer "chin", "ear" the cursor starts on index 1. A click on part 1 moves it to 6, and
// a click on part 6 then steps it off the list, which solves the puzzle. A wrong part sends the
// cursor back to "chin", so the whole order has to be clicked again.
void KY1Scene::partClicked(std::intptr_t index) {
    if (toolkit) closeToolkit(nullptr);
    // The running action is interrupted first, even when the click will not count. If it refuses,
    // the click is not judged and the cursor stays where it is. The hasPart test keeps an
    // exhausted answer from being compared as -1.
    if (!interruptAction() || state != kPlaying || !dataSet->hasPart()) return;
    if (int32_t(index) == dataSet->currentPart()) {
        if (!dataSet->advancePart()) puzzleSolved();
        return;
    }
    dataSet->rewindParts();
    wrongAnswer();
}

void KY1Scene::wrongAnswer() {
    dataSet->rewindParts();
    // Wrong picks take turns through three reactions: a speech of characterA, one of characterB,
    // then a plain sound, after which the step returns to 0.
    Action* reaction = wrongReactionStep == 0   ? static_cast<Action*>(new SpeechAction(characterA, 9827))
                       : wrongReactionStep == 1 ? static_cast<Action*>(new SpeechAction(characterB, 9828))
                                                : static_cast<Action*>(new SoundAction(kWrongSound));
    runAction(reaction, nullptr);
    wrongReactionStep = wrongReactionStep >= 2 ? 0 : wrongReactionStep + 1;
}

void KY1Scene::puzzleSolved() {
    // Both steps are needed: untouchable parts take no new clicks, while the changed state makes
    // partClicked ignore a part whose animation was already running and reports late.
    state = kSolved;
    setPartsTouchy(0);
    const QXLinkToObj<KY1Scene> done(this, &KY1Scene::prizeShown);
    runAction(owningQueueOf({new SpeechAction(characterB, 9804), new KY1ShowPrizeAction(this)}), &done);
}

void KY1Scene::showPrize(const QXLink* done) {
    delete clueBox;
    clueBox = nullptr;
    // Saved before the animation starts, so a player who leaves while it runs finds the prize
    // waiting on the next entry.
    if (playerDB) {
        playerDB->current.ky1PrizeShown = 1;
        playerDB->WriteCurPData();
    }
    delete prizeAnim;
    makePrizeAnim();
    prizeAnim->setPauseLink(done, 0);
    prizeAnim->rewind();
    prizeAnim->play();
    delete prizeSound;
    prizeSound = new RSound(kPrizeSound, -1);
    const QXLinkToObj<KY1Scene> soundDone(this, &KY1Scene::prizeSoundDone);
    prizeSound->setDoneLink(&soundDone);
    prizeSound->play();
}

void KY1Scene::prizeSoundDone() {
    // The sound calls this from its own finish: it goes on a later turn.
    RSound* s = prizeSound;
    // Cleared before the release, so that neither the destructor nor another showPrize deletes the
    // same sound a second time.
    prizeSound = nullptr;
    if (s) releaseForDeletion(s);
}

// Reached after a fresh win and, for a pending prize, from the constructor. It lays out the
// treasure and starts the idle reminders; the scene then waits for treasureStored.
void KY1Scene::prizeShown() {
    const ky1speech::Prize& prize = ky1speech::prizeFor(prizeKind);
    dropTreasure(prize.treasureAnim, prize.tool, kUseRegPoint, kUseRegPoint, 7, 1);
    state = kPrizeShown;
    startIdleTimer(kIdleSeconds);
    say(characterA, ky1speech::treasureReminder(prizeKind));
}

void KY1Scene::idleTimeout() { say(characterA, ky1speech::idleReminder(prizeKind)); }

void KY1Scene::treasureStored() {
    if (!interruptAction()) return;
    // The win is written before the toolkit closes and the movie runs, so breaking off during
    // either does not lose the tool.
    recordWin();
    stopIdleTimer();
    sceneSound->stop();
    state = kLeaving;
    if (toolkit) {
        const QXLinkToObj<KY1Scene> done(this, &KY1Scene::playLeaveMovie);
        // The movie waits for the toolkit to close, since it starts only from this action's done
        // link. The wrapper keeps a click from interrupting the closing on the way.
        runAction(new NoninterruptibleAction(new CloseToolkitAction(this)), &done);
        return;
    }
    playLeaveMovie();
}

void KY1Scene::recordWin() {
    if (!playerDB) return;
    PlayerRecord& r = playerDB->current;
    ++r.ky1Wins;
    // The record is packed: its fields are written in place, not through
    // references.
    for (size_t s = 0; s < std::size(r.stages); ++s) {
        // The bridges and marked numbers of all stages in the record are reset together with the
        // win, so the next round starts from empty stages.
        r.stages[s].bridgeUp = 0;
        for (size_t k = 0; k < std::size(r.stages[s].markedNumbers); ++k) r.stages[s].markedNumbers[k] = 0;
    }
    // With both fields at 0 the next entry finds no pending prize and draws a new visit number.
    r.ky1PrizeShown = 0;
    r.tvr1Visit = 0;
    ++r.numTools[ky1speech::prizeFor(prizeKind).tool];
    playerDB->setCurScriptName("hub.mps");
    playerDB->WriteCurPData();
}

void KY1Scene::playLeaveMovie() {
    interruptAction();
    const QXLinkToObj<KY1Scene> done(this, &KY1Scene::goForward);
    runAction(new MovieAction("MVKY1.smk", 0, 0, 0, 0), &done);
    state = kLeaving;
}

void KY1Scene::goForward() {
    clearBackground();
    RCharacter* gizmo = gizmarkCharacter;
    // The pictures are only hidden here; the destructor still owns and deletes them.
    for (RCharacter* c : {characterA, characterB, gizmo})
        if (c) c->hidePose();
    for (K1ClickAnimation* p : parts) p->hide();
    for (RAmbientAnim* a : {ambient9608, ambient9602, ambient9636}) a->hideAmbient();
    // The box is already gone after a win, because showPrize deletes it, and with a pending prize
    // it was never made.
    if (clueBox) clueBox->hide();
    if (prizeAnim) prizeAnim->hide();
    // Set before the trigger, so that whatever the trigger starts can already read which scene was
    // left.
    if (gWorldMem) gWorldMem->priorScene = kSceneNumber;
    trigger("goForward");
}

void KY1Scene::goBack() {
    if (gWorldMem) gWorldMem->priorScene = kSceneNumber;
    trigger("goBack");
}

void KY1Scene::backHotspotHit() {
    if (!interruptAction()) return;
    if (toolkit) closeToolkit(nullptr);
    // While the treasure lies in the scene the way back is closed: the player hears a reminder,
    // and with no done link goBack is not reached. In the other states goBack follows the farewell
    // speech.
    if (state == kPrizeShown) {
        runAction(new NoninterruptibleAction(new SpeechAction(characterA, ky1speech::treasureReminder(prizeKind))),
                  nullptr);
        return;
    }
    const QXLinkToObj<KY1Scene> done(this, &KY1Scene::goBack);
    runAction(new NoninterruptibleAction(new SpeechAction(characterA, ky1speech::leavingBack(prizeKind))), &done);
}

// The toggle is passed by reference and belongs to one character, so the two alternate
// independently. A speech id of 0 means silence, but the toggle still flips.
void KY1Scene::characterClicked(RCharacter* who, ky1speech::Speaker speaker, int32_t& toggle) {
    if (toolkit) closeToolkit(nullptr);
    if (!interruptAction()) return;
    if (const int16_t speech = ky1speech::characterSpeech(speaker, state, prizeKind, toggle)) say(who, speech);
    toggle = toggle ? 0 : 1;
}

void KY1Scene::characterAClicked() { characterClicked(characterA, ky1speech::Speaker::characterA, characterAToggle); }
void KY1Scene::characterBClicked() { characterClicked(characterB, ky1speech::Speaker::characterB, characterBToggle); }

Action* KY1Scene::makeHelpAction() {
    const std::vector<ky1speech::Line> lines = ky1speech::helpSpeech(state, prizeKind, helpToggle);
    // Without lines there is no action, and helpToggle keeps its value; it flips only when a help
    // speech is queued.
    if (lines.empty()) return nullptr;
    auto* queue = new ActionQueue(1);
    for (const ky1speech::Line& l : lines)
        queue->addToBack(new SpeechAction(l.speaker == ky1speech::Speaker::helpSpeaker10402 ? helpSpeaker1 : helpSpeaker2,
                                          l.speech));
    helpToggle = helpToggle ? 0 : 1;
    return queue;
}

// ---- registration ------------------------------------------------------------

namespace {

QXSR* sceneClass = nullptr;
QXSR* partClass = nullptr;

void unregisterClasses() {
    delete sceneClass;
    delete partClass;
    // Null again, so that a later registration creates the objects anew.
    sceneClass = partClass = nullptr;
}

struct SceneModule {
    SceneModule() {
        registerKY1SceneClass();
        registerK1ClickAnimationClass();
    }
    ~SceneModule() { unregisterClasses(); }
};

// Registers both classes during static initialisation and removes them at exit. It must stay below
// the rectangles and the class pointers: if it were built earlier, their own initialisation could
// overwrite what the registration has set.
SceneModule sceneModule;

}  // namespace

// May be called repeatedly: the rectangles are simply set again, and the class object is created
// only while none exists.
void registerKY1SceneClass() {
    backRect = QXRect{0, 333, 640, 480};
    toolkitRect = QXRect{231, 415, 291, 480};
    radioRect = QXRect{439, 357, 487, 441};
    if (!sceneClass) sceneClass = new QXSR("KY1Scene", KY1Scene::create);
}

void registerK1ClickAnimationClass() {
    if (!partClass) partClass = new QXSR("K1ClickAnimation", RAnimation::create);
}
