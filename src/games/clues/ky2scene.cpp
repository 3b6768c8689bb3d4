/*
 * Runs the stone puzzle from loading to leaving. The constructor rebuilds the position from the
 * player record, and each stone click is then compared with the data set's current part, which has
 * to stay in step with the number of sealed stones. The last seal queues the drain and the prize;
 * storing the treasure writes the win and starts a chain of completion links through the leave
 * movie to "goForward". Click handlers ask interruptAction first and do nothing if it refuses.
 */
#include "games/clues/ky2scene.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "actions/actionqueue.h"
#include "actions/charactions.h"
#include "actions/compositeaction.h"
#include "actions/movieaction.h"
#include "actions/soundaction.h"
#include "engine/qxscriptable.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "games/beetles/tvr2tiles.h"
#include "games/clues/krclues.h"
#include "games/clues/krdataset.h"
#include "games/clues/krkeywords.h"
#include "games/clues/ky2speech.h"
#include "games/clues/ky2stone.h"
#include "games/equations/tvr1stagestate.h"
#include "objects/bgsound.h"
#include "objects/rambient.h"
#include "objects/rchar/rchar.h"
#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "objects/rtext.h"
#include "platform/random.h"
#include "runtime/alerts.h"
#include "runtime/debugopts.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/worldmem.h"
#include "scenes/toolkitactions.h"

namespace {

constexpr char kPartsFile[] = "KY2P.grp";
constexpr char kSharedFile[] = "KY2.grp";
constexpr int32_t kGroup = 13000;
constexpr int32_t kVisitedInt = 104;
constexpr int32_t kStored = 11111;
constexpr int16_t kSceneLoop = 13010;
constexpr int16_t kWrongSound = 13016;
constexpr int16_t kThirdReaction = 13046;
constexpr int32_t kIdleSeconds = 10;
constexpr uint8_t kEscape = 0x9B;

// Set by the class registration.
QXRect backRect;
QXRect toolkitRect;
QXRect radioRect;

// Without a player database the scene works on a static scratch record, so callers need no null
// check. Its values last between visits while the program runs but are not written to the player
// file.
PlayerRecord& record() {
    static PlayerRecord scratch{};
    return playerDB ? playerDB->current : scratch;
}

// Each stone named exactly once.
bool namesEveryStoneOnce(KRDataSet& set) {
    int32_t seen[KY2Scene::kStoneCount] = {};
    int32_t count = 0;
    set.rewindParts();
    for (bool more = set.hasPart(); more; more = set.advancePart() != 0) {
        const int32_t part = set.currentPart();
        // The range test comes first so that seen[] is not indexed out of bounds. A bad or
        // repeated part drops the count so low that the remaining stones cannot bring it back to
        // five: parts 0, 1, 2, 3, 3 end at -99.
        if (part < 0 || part >= KY2Scene::kStoneCount || seen[part]++) count = -100;
        ++count;
    }
    // Leaves the set at its first part again, since the walk has used up the cursor.
    set.rewindParts();
    return count == KY2Scene::kStoneCount;
}

}  // namespace

// ---- construction ---------------------------------------------------------------

KY2Scene::KY2Scene() {
    ResourceRegistry::openGroupFile(kSharedFile);
    ResourceRegistry::openGroupFile(kPartsFile);
    ResourceRegistry::loadGroup(kGroup);
    loadBackground(kSceneNumber);
    if (gWorldMem) gWorldMem->currentScene = kSceneNumber;
    if (playerDB) playerDB->setScriptInt(kVisitedInt, 1);

    ambient = new RAmbientAnim(13049, kStored, kStored, 2, 0, 0);
    QXScriptableObject::setClass(ambient, "RAmbientAnim");
    ambient->start();
    sceneSound = new RSound(kSceneLoop, 0);
    sceneSound->play();

    characterA = makeCharacter(13007, 1925);
    characterA->setPose(RCharacter::kHead, 13012, kStored, kStored);
    characterA->setPose(RCharacter::kBody, 13017, kStored, kStored);
    characterA->setPose(RCharacter::kArms, 13021, kStored, kStored);
    for (int32_t slot : {RCharacter::kBody, RCharacter::kArms, RCharacter::kHead}) characterA->getPoseAnim(slot);
    const QXLinkToObj<KY2Scene> aClicked(this, &KY2Scene::characterAClicked);
    characterA->bindEvent("clicked", &aClicked, nullptr);
    characterA->showPose();

    characterB = makeCharacter(13008, 1925);
    characterB->setPose(RCharacter::kHead, 13011, kStored, kStored);
    characterB->setPose(RCharacter::kBody, 13018, kStored, kStored);
    characterB->setPose(RCharacter::kArms, 13022, kStored, kStored);
    for (int32_t slot : {RCharacter::kBody, RCharacter::kArms, RCharacter::kHead}) characterB->getPoseAnim(slot);
    characterB->setPose(10, 13024, kStored, kStored);
    const QXLinkToObj<KY2Scene> bClicked(this, &KY2Scene::characterBClicked);
    characterB->bindEvent("clicked", &bClicked, nullptr);
    characterB->showPose();

    RCharacter* gizmo = makeCharacter(13010, 1926);
    gizmo->animateSettled = 1;
    gizmo->showPose();
    gizmarkCharacter = gizmo;

    setupToolkitHotspot(toolkitRect, characterA, 8, 9, 3, 13025, 13011);
    setupRadio(radioRect, characterB, 8, 13024);
    setupGizmarkHotspot(gizmo, 13023, 20);

    PlayerRecord& r = record();
    // A stored visit of 0 means none is drawn yet; a random number of 7, for example, gives visit
    // 3. The draw stays in the record, so coming back meets the same data set until treasureStored
    // zeroes it.
    if (r.tvr2Visit == 0) r.tvr2Visit = int16_t(platform::nextRandom() % 5 + 1);
    // The debug visit replaces the stored one in the record too, not just for this scene object.
    if (dbgTvrVisit() != 0) r.tvr2Visit = int16_t(dbgTvrVisit());
    visit = r.tvr2Visit;
    // Fixed before the win is counted, so the treasure and the speeches keep matching after
    // treasureStored raises ky2Wins.
    prizeKind = ky2speech::prizeKind(r.ky2Wins);
    writeDataSetDebug();

    int32_t open = 0;
    for (int32_t i = 0; i < kStoneCount; ++i) {
        stones[i] = new KY2Stone(i, r.ky2Sealed[i], 3, this);
        if (!stones[i]->sealed) ++open;
    }
    pool = new KY2Pool(1);
    // All five flags set means the puzzle was solved earlier but its win not recorded. The pool is
    // shown drained at once and the treasure dropped again, which needs prizeKind to be set
    // already.
    if (open == 0) {
        pool->showDrained();
        dropPrizeTreasure();
    }

    dataSet = new KRDataSet(visit, "K2DS", stoneKeywords);
    // The parts are walked only if the set is usable.
    accepted = dataSet->usable() && namesEveryStoneOnce(*dataSet);
    // KRDataSet reports a set without clues or answer itself.
    if (dataSet->usable() && !accepted)
        reportScriptError("Clue data set K2DS %d does not name each of the five stones exactly once", int(visit));
    // Right stones are sealed in the order of the set, so the number of sealed stones tells how
    // far the answer has got. With two sealed, the cursor moves on twice and the third part is
    // expected next.
    dataSet->rewindParts();
    if (accepted)
        for (KY2Stone* s : stones)
            if (s->sealed) dataSet->advancePart();
    // The stones of a refused set stay still: there is no answer to judge.
    if (!accepted)
        for (KY2Stone* s : stones) s->picture->setTouchy(0);
    // Without clues clueBox stays null, which exitAfterMovie has to allow for.
    if (dataSet->clues->count > 0) clueBox = new KRClues(239, 2, 5, 59, dataSet);

    backHotspot = new RCHotSpot(backRect, 0, gameWindow);
    QXScriptableObject::setClass(backHotspot, "RCHotSpot");
    backHotspot->setZ(6);
    backHotspot->setCursor(1933);
    const QXLinkToObj<KY2Scene> back(this, &KY2Scene::backHotspotHit);
    backHotspot->bindEvent("hit", &back, nullptr);

    // The opening speech follows the restored position: only the reminder if the treasure is
    // already waiting, otherwise a line from each character.
    if (pool->drained)
        runAction(owningQueueOf({new SpeechAction(characterB, ky2speech::treasureWaiting(later()))}), nullptr);
    else
        runAction(owningQueueOf({new SpeechAction(characterA, 13040),
                                 new SpeechAction(characterB, ky2speech::introSecond(later()))}),
                  nullptr);
    setBackgroundSoundId(0);
}

KY2Scene::~KY2Scene() {
    // The running action may drive the stones, the pool or the characters.
    dropRunningAction();
    clearBackground();
    // Must run while the stones exist: saveStones reads their sealed flags, and a null stone would
    // be saved as open.
    saveStones();
    delete dataSetDisplay;
    delete ambient;
    delete sceneSound;
    RCharacter* gizmo = gizmarkCharacter;
    for (RCharacter* c : {characterA, characterB, gizmo}) delete c;
    delete pool;
    for (KY2Stone*& s : stones) {
        delete s;
        s = nullptr;
    }
    delete clueBox;
    delete backHotspot;
    delete dataSet;
    dataSetDisplay = nullptr;
    ambient = nullptr;
    sceneSound = nullptr;
    characterA = characterB = nullptr;
    // These base pointers name characters deleted above, so they are cleared before the base
    // destructor runs.
    toolkitCharacter = radioCharacter = gizmarkCharacter = nullptr;
    pool = nullptr;
    clueBox = nullptr;
    backHotspot = nullptr;
    dataSet = nullptr;
    // The group is released only after the objects built from it are gone, and the files close in
    // the reverse of their opening order.
    ResourceRegistry::unloadGroup(kGroup);
    ResourceRegistry::closeGroupFile(kPartsFile);
    ResourceRegistry::closeGroupFile(kSharedFile);
}

QXScriptableObject* KY2Scene::create() { return new KY2Scene; }

RCharacter* KY2Scene::makeCharacter(int16_t id, int32_t cursor) {
    auto* c = new RCharacter(id, kStored, kStored, 7, 0);
    QXScriptableObject::setClass(c, "RCharacter");
    c->setCursor(cursor);
    return c;
}

bool KY2Scene::drained() const { return pool && pool->drained; }

void KY2Scene::say(RCharacter* who, int16_t speech) { runAction(new SpeechAction(who, speech), nullptr); }

// The file and the on-screen text are independent outputs of the same code; visit 3 gives "DS3" in
// both.
void KY2Scene::writeDataSetDebug() {
    const char* file = dbgTvr2OutputFile();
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

void KY2Scene::keyPressed() {
    if (currentEventChar() == kEscape) return;
    SScene::keyPressed();
}

// Judges a press against the data set's current part. If the set runs 2, 0, 4, 1, 3 and stone 2 is
// sealed, stone 0 is right, stone 4 reopens stone 2, and pressing stone 2 again changes nothing.
void KY2Scene::stoneClicked(int32_t index) {
    if (!interruptAction()) return;
    if (!accepted || index < 0 || index >= kStoneCount || !dataSet->hasPart()) return;
    KY2Stone* stone = stones[index];
    if (stone->sealed) return;
    if (index == dataSet->currentPart()) {
        // The cursor does not move here; stoneSealed advances it once the seal action has ended.
        const QXLinkToObj<KY2Scene> done(this, &KY2Scene::stoneSealed);
        runAction(new SealStoneAction(stone), &done);
        return;
    }
    // Rewinding belongs together with opening every sealed stone: the first part is expected
    // again, so no stone may stay sealed.
    dataSet->rewindParts();
    auto* reopen = new CompositeAction(1);
    reopen->add(new SoundAction(kWrongSound));
    for (KY2Stone* s : stones)
        if (s->sealed) reopen->add(new OpenStoneAction(s));
    Action* reaction = nullptr;
    switch (wrongReactionStep) {
        case 0: reaction = new SpeechAction(characterA, 13044); break;
        case 1: reaction = new SpeechAction(characterB, 13045); break;
        default: reaction = new SoundAction(kThirdReaction); break;
    }
    // Steps run 0, 1, 2 and back to 0, so a fourth wrong stone draws the first reaction again. The
    // step is not in the record and restarts with each new scene.
    wrongReactionStep = uint8_t(wrongReactionStep >= 2 ? 0 : wrongReactionStep + 1);
    runAction(owningQueueOf({reopen, reaction}), nullptr);
}

// A nonzero result means more parts are left to find, so only the last seal goes on to the win
// sequence.
void KY2Scene::stoneSealed() {
    if (dataSet->advancePart()) return;
    Action* inner = owningQueueOf({new SpeechAction(characterB, 13047), new DrainPoolAction(int16_t(prizeKind), pool),
                                   new KY2ShowPrizeAction(this)});
    // Speech, drain and prize are wrapped as noninterruptible; the closing reminder is queued
    // outside that wrapper.
    runAction(owningQueueOf({new NoninterruptibleAction(inner),
                             new SpeechAction(characterB, ky2speech::treasureWaiting(later()))}),
              nullptr);
}

void KY2Scene::dropPrizeTreasure() {
    const ky2speech::Prize& prize = ky2speech::prizeFor(prizeKind);
    dropTreasure(prize.treasureAnim, prize.tool, kStored, kStored, 4, 1);
    // The timer leads to idleTimeout's reminder and is stopped once the treasure is stored.
    startIdleTimer(kIdleSeconds);
}

// Runs both from treasureStored and from the destructor. The stones themselves remain sealed after
// a win, so winRecorded must stay true for the second save to write cleared flags as well.
void KY2Scene::saveStones() {
    PlayerRecord& r = record();
    int32_t flags[kStoneCount] = {};
    bool all = true;
    for (int32_t i = 0; i < kStoneCount; ++i) {
        flags[i] = stones[i] ? stones[i]->sealed : 0;
        all = all && flags[i] != 0;
    }
    // A solved puzzle is cleared only once its win is recorded.
    if (all && winRecorded) clearFiveFlags(flags);
    std::memcpy(r.ky2Sealed, flags, sizeof flags);
    if (playerDB) playerDB->WriteCurPData();
}

// Completes the win in the record before any leaving action starts, so the win does not depend on
// the movie playing through.
void KY2Scene::treasureStored() {
    if (!interruptAction()) return;
    PlayerRecord& r = record();
    r.tvr2Introduced = 0;
    r.ky2Wins = int16_t(r.ky2Wins + 1);
    // Zero makes the next constructor draw a new visit. The beetle areas are cleared with it
    // because that game shares the visit.
    r.tvr2Visit = 0;
    for (BeetleAreaBlock& block : r.beetleAreas) clearTVR2AreaBlock(block);
    // Has to be set before saveStones; otherwise the five sealed flags would be stored and the
    // next visit would open with the pool already drained.
    winRecorded = true;
    // Comes before saveStones, which writes the player file.
    if (playerDB) playerDB->setCurScriptName("hub.mps");
    saveStones();
    stopIdleTimer();
    // An open toolkit is closed first and the movie follows from the completion link; without one
    // the movie starts directly.
    if (toolkit) {
        const QXLinkToObj<KY2Scene> done(this, &KY2Scene::playLeaveMovie);
        runAction(new NoninterruptibleAction(new CloseToolkitAction(this)), &done);
        return;
    }
    playLeaveMovie();
}

void KY2Scene::playLeaveMovie() {
    interruptAction();
    const QXLinkToObj<KY2Scene> done(this, &KY2Scene::exitAfterMovie);
    runAction(new MovieAction("MVKY2.smk", 0, 0, 500000, 0), &done);
}

// The scene objects live until the destructor, so they are hidden here before "goForward" fires.
void KY2Scene::exitAfterMovie() {
    clearBackground();
    RCharacter* gizmo = gizmarkCharacter;
    for (RCharacter* c : {characterA, characterB, gizmo})
        if (c) c->hidePose();
    for (KY2Stone* s : stones) s->hide();
    if (clueBox) clueBox->hide();
    ambient->hideAmbient();
    goForward();
}

void KY2Scene::goForward() {
    // Set ahead of the trigger so that whatever handles the event already finds this scene as the
    // prior one.
    if (gWorldMem) gWorldMem->priorScene = kSceneNumber;
    trigger("goForward");
}

void KY2Scene::goBack() {
    if (gWorldMem) gWorldMem->priorScene = kSceneNumber;
    trigger("goBack");
}

void KY2Scene::backHotspotHit() {
    if (!interruptAction()) return;
    // Once the pool is drained, the back hotspot gives only the reminder and does not leave the
    // scene.
    if (drained()) {
        say(characterB, ky2speech::treasureWaiting(later()));
        return;
    }
    const QXLinkToObj<KY2Scene> done(this, &KY2Scene::goBack);
    runAction(new SpeechAction(characterA, ky2speech::leavingBack(later())), &done);
}

void KY2Scene::characterClicked(RCharacter* who, bool isA, uint8_t& toggle) {
    if (!interruptAction()) return;
    const auto speaker = isA ? ky2speech::Speaker::characterA : ky2speech::Speaker::characterB;
    // The speech is chosen before the toggle flips, so the first click uses toggle 0. A refused
    // interruption returns earlier and does not use up a turn.
    const int16_t speech = ky2speech::characterSpeech(speaker, later(), drained(), toggle);
    toggle = toggle ? 0 : 1;
    say(who, speech);
}

void KY2Scene::characterAClicked() { characterClicked(characterA, true, characterAToggle); }
void KY2Scene::characterBClicked() { characterClicked(characterB, false, characterBToggle); }

void KY2Scene::idleTimeout() { say(characterB, ky2speech::idleReminder(later())); }

Action* KY2Scene::makeHelpAction() {
    const std::vector<ky2speech::Line> lines = ky2speech::helpSpeech(drained(), later(), helpToggle);
    helpToggle = helpToggle ? 0 : 1;
    auto* queue = new ActionQueue(1);
    // The numbering crosses over: helpSpeaker10402 is spoken by helpSpeaker1, and any other
    // speaker value by helpSpeaker2.
    for (const ky2speech::Line& l : lines)
        queue->addToBack(new SpeechAction(l.speaker == ky2speech::Speaker::helpSpeaker10402 ? helpSpeaker1 : helpSpeaker2,
                                          l.speech));
    return queue;
}

// ---- registration ------------------------------------------------------------

namespace {

QXSR* sceneClass = nullptr;

struct SceneModule {
    SceneModule() { registerKY2SceneClass(); }
    ~SceneModule() {
        delete sceneClass;
        sceneClass = nullptr;
    }
};

// Its constructor registers the class during static initialization. The rectangles and sceneClass
// are defined above it, so they are initialized before registration assigns them.
SceneModule sceneModule;

}  // namespace

void registerKY2SceneClass() {
    backRect = QXRect{0, 396, 640, 480};
    toolkitRect = QXRect{175, 414, 249, 479};
    radioRect = QXRect{406, 359, 459, 438};
    // A repeated call sets the rectangles again but keeps the existing class object, which
    // SceneModule's destructor deletes.
    if (!sceneClass) sceneClass = new QXSR("KY2Scene", KY2Scene::create);
}
