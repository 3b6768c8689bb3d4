/*
 * Runs the lock scene from building it to leaving it: the constructor loads the resources, makes
 * the characters and key pictures, restores the saved halves and starts an introduction. After
 * that, input comes in through acceptTool, keyDropped and the character clicks, which ask
 * interruptAction before they start a new action. The two placed flags are the shared state: they
 * choose the speeches, the introduction and the help, and the destructor saves them. The way out
 * is a key drop on the lock, whose sequence ends in goForward.
 */
#include "games/clues/ky3scene.h"

#include <initializer_list>

#include "actions/actionqueue.h"
#include "actions/animact.h"
#include "actions/charactions.h"
#include "actions/movieaction.h"
#include "actions/resactions.h"
#include "actions/soundaction.h"
#include "engine/qxscriptable.h"
#include "framework/media/qxtwindow.h"
#include "objects/bgsound.h"
#include "objects/ranimation.h"
#include "objects/rchar/rchar.h"
#include "objects/rsound.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/worldmem.h"
#include "scenes/toolkitactions.h"

namespace {

constexpr char kCommonFile[] = "WSCommon.grp";
constexpr char kSceneFile[] = "KY3.grp";
constexpr int32_t kGroup = 17470;
// kKeySound has the same number; one names a resource group, the other a sound.
constexpr int16_t kOpeningGroup = 17480;
constexpr int32_t kBackgroundWave = 1908;
constexpr int32_t kVisitedInt = 105;
constexpr int16_t kFirstHalfAnim = 17473;
constexpr int16_t kSecondHalfAnim = 17472;
constexpr int16_t kKeyAnim = 17474;
constexpr int16_t kKeySound = 17480;
constexpr int16_t kPlacedSound = 17482;
constexpr int16_t kOpeningAnim = 17497;
constexpr int16_t kOpeningSound = 17484;
constexpr int32_t kMovieBuffer = 500000;

// Set by the class registration.
QXRect toolkitRect;
QXRect radioRect;

}  // namespace

QXRect KY3Scene::lockRect;

// ---- speech ----------------------------------------------------------------------

namespace ky3speech {

int16_t characterSpeech(bool isA, int32_t placed, int32_t toggle) {
    // The clamp keeps the result within 17522 to 17533. One half placed, toggle 1 and characterB
    // give 17522 + 4 + 2 + 1 = 17529.
    const int32_t p = placed < 0 ? 0 : placed > 2 ? 2 : placed;
    // 17522 + 4p (+2 for toggle 1), characterB one above.
    return int16_t(17522 + 4 * p + (toggle ? 2 : 0) + (isA ? 0 : 1));
}

HelpLine helpSpeech(int32_t placed) {
    if (placed <= 0) return {10401, 17534};
    if (placed == 1) return {10402, 17535};
    return {10401, 17536};
}

}  // namespace ky3speech

// ---- KY3HideKeyAction -------------------------------------------------------------

void KY3HideKeyAction::start() {
    scene->hideKey();
    finish();
}

// Halting leaves the key hidden and silent just as start does, but without calling finish.
void KY3HideKeyAction::halt() { scene->hideKey(); }

// ---- construction ----------------------------------------------------------------

KY3Scene::KY3Scene() {
    // The background sound comes from the common file; a file the scripts
    // opened before stays open for them.
    const bool commonWasOpen = ResourceRegistry::openFile(kCommonFile) != nullptr;
    ResourceRegistry::openGroupFile(kCommonFile);
    setBackgroundSoundId(kBackgroundWave);
    if (currentBackgroundSound()) startBackgroundSound();
    if (!commonWasOpen) ResourceRegistry::closeGroupFile(kCommonFile);

    // The file is opened before its group is loaded; the destructor undoes the two in reverse
    // order.
    ResourceRegistry::openGroupFile(kSceneFile);
    ResourceRegistry::loadGroup(kGroup);
    loadBackground(kSceneNumber);
    if (gWorldMem) gWorldMem->currentScene = kSceneNumber;
    if (playerDB) playerDB->setScriptInt(kVisitedInt, 1);

    characterA = makeCharacter(17475, 1925);
    characterA->setPose(RCharacter::kHead, 17483, kUseRegPoint, kUseRegPoint);
    characterA->setPose(RCharacter::kBody, 17488, kUseRegPoint, kUseRegPoint);
    characterA->setPose(RCharacter::kArms, 17492, kUseRegPoint, kUseRegPoint);
    for (int32_t slot : {RCharacter::kBody, RCharacter::kArms, RCharacter::kHead}) characterA->getPoseAnim(slot);
    characterB = makeCharacter(17476, 1925);
    characterB->setPose(RCharacter::kHead, 17482, kUseRegPoint, kUseRegPoint);
    characterB->setPose(RCharacter::kBody, 17489, kUseRegPoint, kUseRegPoint);
    characterB->setPose(RCharacter::kArms, 17493, kUseRegPoint, kUseRegPoint);
    for (int32_t slot : {RCharacter::kBody, RCharacter::kArms, RCharacter::kHead}) characterB->getPoseAnim(slot);
    characterB->setPose(10, 17495, kUseRegPoint, kUseRegPoint);
    // The head, body and arms all report through "clicked".
    const QXLinkToObj<KY3Scene> aClicked(this, &KY3Scene::characterAClicked);
    const QXLinkToObj<KY3Scene> bClicked(this, &KY3Scene::characterBClicked);
    characterA->bindEvent("clicked", &aClicked, nullptr);
    characterB->bindEvent("clicked", &bClicked, nullptr);
    characterA->showPose();
    characterB->showPose();
    RCharacter* gizmo = makeCharacter(17478, 1926);
    gizmo->animateSettled = 1;
    gizmo->showPose();
    gizmarkCharacter = gizmo;

    // The rects hold their values only once registerKY3SceneClass has run, which sceneModule's
    // constructor sees to.
    setupToolkitHotspot(toolkitRect, characterA, 3, 4, 3, 17496, 17481);
    setupRadio(radioRect, characterB, 3, 17495);
    setupGizmarkHotspot(gizmo, 17494, 15);

    firstHalf = makeKeyPicture(kFirstHalfAnim);
    secondHalf = makeKeyPicture(kSecondHalfAnim);
    // The halves only show what has been placed; the joined key alone can be grabbed.
    firstHalf->setTouchy(0);
    secondHalf->setTouchy(0);
    firstHalf->setMovable(0);
    secondHalf->setMovable(0);

    joinedKey = makeKeyPicture(kKeyAnim);
    joinedKey->setTouchy(1);
    joinedKey->setMovable(1);
    const QXLinkToObj<KY3Scene> dropped(this, &KY3Scene::keyDropped);
    QXLink::store(joinedKey->mouseUpLink, &dropped);
    joinedKey->setCursor(1927);
    joinedKey->setGrabCursor(1928);
    // Read before the player can drag the key: keyDropped moves it back here when it misses the
    // lock.
    keyHomeX = joinedKey->x();
    keyHomeY = joinedKey->y();

    keySound = new RSound(kKeySound, 0);

    // With no player database the zeroed scratch record takes the first branch below, so
    // restoreKeys, which needs playerDB, is not reached.
    PlayerRecord scratch{};
    const PlayerRecord& record = playerDB ? playerDB->current : scratch;
    if (record.ky3KeysPlaced == 0) {
        firstHalfPlaced = 0;
        secondHalfPlaced = 0;
    } else {
        restoreKeys();
    }
    playIntroduction();
}

KY3Scene::~KY3Scene() {
    // The running action may drive the halves, the key or the characters.
    dropRunningAction();
    clearBackground();
    // The halves go into the record here, when the scene is destroyed, and not at the moment they
    // are placed.
    saveKeys();
    delete firstHalf;
    delete secondHalf;
    delete joinedKey;
    delete keySound;
    firstHalf = secondHalf = joinedKey = nullptr;
    keySound = nullptr;
    RCharacter* gizmo = gizmarkCharacter;
    for (RCharacter* c : {characterA, characterB, gizmo}) delete c;
    characterA = characterB = nullptr;
    // The base class destructor runs after this body and must not find pointers to deleted
    // characters.
    toolkitCharacter = radioCharacter = gizmarkCharacter = nullptr;
    ResourceRegistry::unloadGroup(kGroup);
    ResourceRegistry::closeGroupFile(kSceneFile);
}

QXScriptableObject* KY3Scene::create() { return new KY3Scene; }

RCharacter* KY3Scene::makeCharacter(int16_t id, int32_t cursor) {
    auto* c = new RCharacter(id, kUseRegPoint, kUseRegPoint, 2, 0);
    QXScriptableObject::setClass(c, "RCharacter");
    c->setCursor(cursor);
    return c;
}

RAnimation* KY3Scene::makeKeyPicture(int16_t id) {
    auto* a = new RAnimation(id, kUseRegPoint, kUseRegPoint);
    QXScriptableObject::setClass(a, "RAnimation");
    a->setZ(1);
    a->preloadAllFrameSounds();
    // Hidden but already playing, so that show alone is enough to bring it on later.
    a->hide();
    a->play();
    return a;
}

void KY3Scene::restoreKeys() {
    const PlayerRecord& r = playerDB->current;
    firstHalfPlaced = r.ky3KeyHalf[0];
    secondHalfPlaced = r.ky3KeyHalf[1];
    // Two halves from an earlier visit show as the joined key at once, without the joining movie.
    if (firstHalfPlaced && secondHalfPlaced) joinedKey->show();
    else if (firstHalfPlaced) firstHalf->show();
    else if (secondHalfPlaced) secondHalf->show();
    if (firstHalfPlaced || secondHalfPlaced) keySound->play();
}

void KY3Scene::saveKeys() {
    if (!playerDB) return;
    PlayerRecord& r = playerDB->current;
    // Set even with no half placed: it marks that the scene has saved before, and the constructor
    // restores only then.
    r.ky3KeysPlaced = 1;
    r.ky3KeyHalf[0] = firstHalfPlaced;
    r.ky3KeyHalf[1] = secondHalfPlaced;
    playerDB->WriteCurPData();
}

void KY3Scene::playIntroduction() {
    switch (halvesPlaced()) {
    case 0:
        runAction(owningQueueOf({new SpeechAction(characterA, 17510), new SpeechAction(characterB, 17511),
                                 new SpeechAction(characterA, 17512)}),
                  nullptr);
        break;
    case 1:
        runAction(owningQueueOf({new SpeechAction(characterB, 17513), new SpeechAction(characterA, 17514),
                                 new SoundAction(17515), new SpeechAction(characterB, 17516)}),
                  nullptr);
        break;
    default:
        runAction(owningQueueOf({new SpeechAction(characterB, 17517), new SpeechAction(characterA, 17518)}), nullptr);
        break;
    }
}

// ---- play ----------------------------------------------------------------------

int32_t KY3Scene::acceptTool(int32_t toolId, QXRect) {
    // Asked before the tool is looked at, so even a tool that is then refused breaks off a running
    // action that gives way.
    if (!interruptAction()) return 0;
    if (toolId != kFirstHalfTool && toolId != kSecondHalfTool) return 0;
    // A half placed before is taken again all the same.
    if (toolId == kFirstHalfTool) {
        firstHalfPlaced = 1;
        firstHalf->show();
    } else {
        secondHalfPlaced = 1;
        secondHalf->show();
    }
    keySound->play();
    // The flags already include this drop: with tool 15 placed earlier, tool 16 brings the joining
    // sequence, while tool 15 again brings the other one.
    if (firstHalfPlaced && secondHalfPlaced) {
        // The halves stay shown until the movie is over; then the joined key takes their place.
        runAction(owningQueueOf({new SoundAction(kPlacedSound), new CloseToolkitAction(this),
                                 new MovieAction("MVKY3x.smk", 0, 0, kMovieBuffer, 0), new HideAnimAction(firstHalf),
                                 new HideAnimAction(secondHalf), new ShowAnimAction(joinedKey),
                                 new SpeechAction(characterA, 17518)}),
                  nullptr);
    } else {
        runAction(owningQueueOf({new SoundAction(kPlacedSound), new SpeechAction(characterB, 17519),
                                 new SpeechAction(characterA, 17514), new SoundAction(17515),
                                 new SpeechAction(characterA, 17520)}),
                  nullptr);
    }
    return 1;
}

void KY3Scene::keyDropped() {
    // The place is tested only if the running action gave way; otherwise the key goes home even
    // when it lies on the lock.
    if (interruptAction() && joinedKey->touchesRect(lockRect)) {
        auto* movie = new MovieAction("MV501a.smk", 0, 0, kMovieBuffer, 1);
        movie->restoreScene = 0;
        const QXLinkToObj<KY3Scene> done(this, &KY3Scene::goForward);
        // The opening group is held only around the animation, and the key is hidden before that
        // starts. The done link calls goForward after the last step, the movie.
        runAction(owningQueueOf({new LoadResourceGroupAction(kOpeningGroup), new KY3HideKeyAction(this),
                                 new AnimAction(kOpeningAnim, kUseRegPoint, kUseRegPoint, 1, kOpeningSound),
                                 new UnloadResourceGroupAction(kOpeningGroup), movie}),
                  &done);
        return;
    }
    joinedKey->moveTo(keyHomeX, keyHomeY);
    // The key is home by now whatever the answer; only the sound depends on it.
    if (interruptAction()) runAction(new SoundAction(kPlacedSound), nullptr);
}

void KY3Scene::hideKey() {
    joinedKey->hide();
    keySound->stop();
}

void KY3Scene::goForward() {
    if (gameWindow) gameWindow->updateEnabled = 0;
    setBackgroundSoundId(0);
    if (gWorldMem) gWorldMem->priorScene = kSceneNumber;
    // Last, since the script that answers may leave this scene.
    trigger("goForward");
}

void KY3Scene::characterClicked(RCharacter* who, bool isA, uint8_t& toggle) {
    if (!interruptAction()) return;
    // The toggle is used first and flipped afterwards, and a refused click leaves it alone. With
    // nothing placed, clicks on characterA give 17522, 17524, then 17522 again.
    const int16_t speech = ky3speech::characterSpeech(isA, halvesPlaced(), toggle);
    toggle = toggle ? 0 : 1;
    runAction(new SpeechAction(who, speech), nullptr);
}

void KY3Scene::characterAClicked() { characterClicked(characterA, true, characterAToggle); }
void KY3Scene::characterBClicked() { characterClicked(characterB, false, characterBToggle); }

Action* KY3Scene::makeHelpAction() {
    const ky3speech::HelpLine line = ky3speech::helpSpeech(halvesPlaced());
    // One half placed gives speaker 10402, which is helpSpeaker1, with speech 17535; 10401 goes to
    // helpSpeaker2.
    return new SpeechAction(line.speaker == 10402 ? helpSpeaker1 : helpSpeaker2, line.speech);
}

// ---- registration ------------------------------------------------------------

namespace {

QXSR* sceneClass = nullptr;

struct SceneModule {
    SceneModule() { registerKY3SceneClass(); }
    ~SceneModule() {
        delete sceneClass;
        sceneClass = nullptr;
    }
};

// Objects in one source file are initialised in the order they are defined, so this has to stay
// below the rects and sceneClass, which its constructor fills.
SceneModule sceneModule;

}  // namespace

void registerKY3SceneClass() {
    toolkitRect = QXRect{215, 417, 290, 480};
    radioRect = QXRect{423, 362, 478, 443};
    KY3Scene::lockRect = QXRect{344, 172, 417, 243};
    // Made once however often this is called; sceneModule's destructor deletes it.
    if (!sceneClass) sceneClass = new QXSR("KY3Scene", KY3Scene::create);
}
