/*
 * Builds, saves, restores and takes down one area of the word bridge, and holds the helpers from
 * which its speech and play flows are made. Construction runs from resources and player record to
 * the data set, then to the objects that hold its tiles, the characters and hotspots, and last to
 * a fresh or restored bridge. Teardown stops the running action and saves before it deletes
 * anything the save reads, and the data set outlives the tile holders. A level change reuses the
 * same save and restore steps on a temporary block. A static object registers the script class
 * that creates the scene.
 */
#include "games/bridge/tvr3scene.h"

#include <cstdlib>
#include <string>

#include "actions/actionqueue.h"
#include "actions/charactions.h"
#include "engine/qxscriptable.h"
#include "framework/media/qxtwindow.h"
#include "games/bridge/tvr3bridge.h"
#include "games/bridge/tvr3container.h"
#include "games/bridge/tvr3dataset.h"
#include "games/bridge/tvr3klippers.h"
#include "games/bridge/tvr3pacer.h"
#include "games/bridge/tvr3scepter.h"
#include "games/bridge/tvr3tile.h"
#include "games/bridge/tvr3vuk.h"
#include "games/equations/tvr1stagestate.h"
#include "objects/bgsound.h"
#include "objects/fidgmgr.h"
#include "objects/rchar/rchar.h"
#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "objects/rtext.h"
#include "platform/random.h"
#include "runtime/alerts.h"
#include "runtime/debugopts.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/released.h"
#include "runtime/worldmem.h"
#include "scenes/toolkit.h"

using namespace tvr3;

QXRect TVR3Scene::toolkitRect;
QXRect TVR3Scene::radioRect;
QXRect TVR3Scene::rightStripRect;
QXRect TVR3Scene::leftStripRect;
QXRect TVR3Scene::leftStripCompleteRect;
uint8_t TVR3Scene::placementSpeechStep = 0;
int32_t TVR3Scene::introductionHeard = 0;

void TVR3Scene::resetRunState() {
    placementSpeechStep = 0;
    introductionHeard = 0;
}

namespace {

// Area number 1 to 5; another is taken as the nearest, with a script error.
int32_t clampedArea(int32_t n) {
    if (n >= 1 && n <= 5) return n;
    // So 0 plays area 1 and 9 plays area 5; the scene is still built after the error is reported.
    const int32_t area = n < 1 ? 1 : 5;
    reportScriptError("TVR3Scene: area %d is not 1 to 5; area %d is played", int(n), int(area));
    return area;
}

}  // namespace

TVR3Scene::TVR3Scene(int16_t n) {
    // The member counts from 0 for the tables and resource numbers, while the data set and its
    // code take area + 1.
    area = clampedArea(n) - 1;

    ResourceRegistry::openGroupFile(kGroupFile);
    ResourceRegistry::loadGroup(kSceneNumber + area);
    // All areas share one background number, but each has its own group: area index 2 loads group
    // 14952 and background 14950.
    loadBackground(kSceneNumber);

    practising = playerDB && playerDB->practice ? 1 : 0;
    // Without a player record the scene plays at level 1.
    puzzleLevel = playerDB ? playerDB->getLevel(kGame) : 1;
    if (!practising) {
        if (gWorldMem) gWorldMem->currentScene = kSceneNumber;
        if (playerDB) playerDB->setScriptInt(kVisitedInt, 1);
    }

    if (practising || !playerDB) {
        // Practice draws a new visit each time and stores nothing; a draw of 7 gives visit 3.
        visit = platform::nextRandom() % 5 + 1;
    } else {
        // Zero means not drawn yet. The number is drawn once and kept in the record for all areas,
        // so a restored area gets the same data set that its saved tiles came from.
        if (playerDB->current.tvr3Visit == 0) playerDB->current.tvr3Visit = int16_t(platform::nextRandom() % 5 + 1);
        visit = playerDB->current.tvr3Visit;
    }
    // The debug value replaces the visit for this scene only and is not written to the record.
    if (dbgTvrVisit() != 0) visit = dbgTvrVisit();

    showDataSetCode();

    dataSet = new TVR3DataSet(area + 1, puzzleLevel, visit, kTileZ);

    bridge = new TVR3Bridge(area, kBridgeZ, this, dataSet);
    tray = new TVR3Tray(this);
    spitContainer = new TVR3SpitTileContainer(this);
    gTVR3Scene = this;

    klippers = new TVR3Klippers(area, kKlippersZ);
    scepter = new TVR3Scepter(kScepterZ, this);
    vuk = new TVR3Vuk(kVukZ);
    QXScriptableObject::setClass(vuk, "RCharacter");
    const QXLinkToObj<TVR3Scene> vukClick(this, &TVR3Scene::vukClicked);
    vuk->bindEvent("clicked", &vukClick, nullptr);

    toolkitChar = makeCompanion(kToolkitCharId, kToolkitHead, 1925, &TVR3Scene::toolkitCharClicked);
    toolkitChar->setAnim(kToolkitLook, kUseRegPoint, kUseRegPoint, nullptr);
    radioChar = makeCompanion(kRadioCharId, kRadioHead, 1925, &TVR3Scene::radioCharClicked);
    radioChar->setAnim(kRadioLook, kUseRegPoint, kUseRegPoint, nullptr);
    gizmarkChar = makeCompanion(kGizmarkCharId, kGizmarkHead, 1926, nullptr);
    gizmarkChar->setAnim(kGizmarkAction, kUseRegPoint, kUseRegPoint, nullptr);
    gizmarkChar->setAnimHidesBody(kGizmarkAction, 1);
    gizmarkChar->animateSettled = 1;
    // This pointer stays null in areas 0 to 3, so the loops over the characters here and in
    // setupFidgets test for null.
    if (area == 4) lastAreaChar = makeCompanion(kLastAreaCharId, kLastAreaHead, 1925, &TVR3Scene::lastAreaCharClicked);
    for (RCharacter* c : {toolkitChar, radioChar, gizmarkChar, lastAreaChar})
        if (c) c->showPose();

    setupFidgets();

    setupToolkitHotspot(toolkitRect, toolkitChar, kHotspotZ, kToolkitZ, 2, kToolkitLight, 0);
    setupRadio(radioRect, radioChar, kHotspotZ, kRadioAnim);
    setupGizmarkHotspot(gizmarkChar, kGizmarkAnim, kGizmarkZ);
    startIdleTimer(10);

    if (practising) setupPracticeMapButton(kPracticeButton, kPracticeZ, 590, 440);

    backgroundLoop = new RSound(kBackgroundLoop, 0);
    backgroundLoop->play();

    if (area <= 3) pacer = new TVR3Pacer(area, kPacerZ);

    // Practice has no strips; its way out is the practice map button. Code that uses a strip has
    // to allow for null.
    if (!practising) {
        rightStrip = makeStrip(rightStripRect, 1925, &TVR3Scene::rightStripHit);
        leftStrip = makeStrip(leftStripRect, 1931, &TVR3Scene::leftStripHit);
    }

    const BridgeAreaBlock* block = playerDB ? &playerDB->current.bridgeAreas[area] : nullptr;
    // A fresh bridge is laid in practice, without a record, or when the area was never saved. This
    // test also guards restoreState, which uses playerDB without checking it.
    if (practising || !block || block->TVR3BridgeInProgress == 0) startNewBridge();
    else restoreState();

    playIntroduction();

    setBackgroundSoundId(0);
}

TVR3Scene::~TVR3Scene() {
    // The running action drives the objects deleted below: it goes first,
    // without its continuation.
    dropRunningAction();
    clearBackground();
    // Has to come before the deletions below, because it reads the bridge, the tray, the spit
    // container and the tile supply.
    if (!practising) saveState();
    delete dataSetLabel;
    dataSetLabel = nullptr;
    delete fidgets;
    fidgets = nullptr;
    lookingChar = nullptr;
    // Goes through the addresses of the members, so that each one is also set to null after its
    // deletion.
    for (RCharacter** c : {&toolkitChar, &radioChar, &gizmarkChar, &lastAreaChar}) {
        delete *c;
        *c = nullptr;
    }
    // The bases keep plain pointers to two of them.
    toolkitCharacter = nullptr;
    gizmarkCharacter = nullptr;
    radioCharacter = nullptr;
    delete pacer;
    pacer = nullptr;
    delete backgroundLoop;
    backgroundLoop = nullptr;
    // A strip's hit may be on the call stack (its flow left the scene).
    for (RCHotSpot** strip : {&rightStrip, &leftStrip}) {
        if (!*strip) continue;
        (*strip)->hide();
        releaseForDeletion(*strip);
        *strip = nullptr;
    }
    delete vuk;
    vuk = nullptr;
    delete klippers;
    klippers = nullptr;
    delete scepter;
    scepter = nullptr;
    delete bridge;
    bridge = nullptr;
    delete tray;
    tray = nullptr;
    delete spitContainer;
    spitContainer = nullptr;
    // Cleared only if it still points here, so a scene that has since taken the global over keeps
    // it.
    if (gTVR3Scene == this) gTVR3Scene = nullptr;
    // Deleted after the bridge, the tray and the spit container, which hold tiles that come from
    // it.
    delete dataSet;
    dataSet = nullptr;
    ResourceRegistry::unloadGroup(kSealedGroup + area);
    // A completion cut short leaves its animation's group loaded.
    if (area < 4) ResourceRegistry::unloadGroup(kCompletionGroup + area);
    // Groups are unloaded before the group file they came from is closed, the reverse of the
    // constructor's order.
    ResourceRegistry::unloadGroup(kSceneNumber + area);
    ResourceRegistry::closeGroupFile(kGroupFile);
}

QXScriptableObject* TVR3Scene::create() {
    // A missing or non-numeric word becomes 0, which the constructor turns into area 1 with a
    // script error.
    const char* word = QXScriptableObject::nextArg();
    return new TVR3Scene(int16_t(std::atoi(word ? word : "")));
}

RCharacter* TVR3Scene::makeCompanion(int16_t id, int16_t headPose, int32_t cursor, void (TVR3Scene::*clicked)()) {
    auto* character = new RCharacter(id, kUseRegPoint, kUseRegPoint, kCharZ, 0);
    QXScriptableObject::setClass(character, "RCharacter");
    character->setPose(RCharacter::kHead, headPose, kUseRegPoint, kUseRegPoint);
    character->getPoseAnim(RCharacter::kHead);
    character->setCursor(cursor);
    // A null method leaves the character without a click answer, as for the Gizmark character.
    if (clicked) {
        const QXLinkToObj<TVR3Scene> link(this, clicked);
        character->bindEvent("clicked", &link, nullptr);
    }
    return character;
}

RCHotSpot* TVR3Scene::makeStrip(const QXRect& rect, int32_t cursor, void (TVR3Scene::*hit)()) {
    auto* strip = new RCHotSpot(rect, 0, gameWindow);
    QXScriptableObject::setClass(strip, "RCHotSpot");
    strip->setZ(kStripZ);
    strip->setCursor(cursor);
    const QXLinkToObj<TVR3Scene> link(this, hit);
    strip->bindEvent("hit", &link, nullptr);
    return strip;
}

void TVR3Scene::setupFidgets() {
    struct Fidget {
        RCharacter* character;
        int16_t anim;
    };
    const Fidget named[] = {{toolkitChar, 15000}, {toolkitChar, 15001}, {radioChar, 15002},   {radioChar, 15003},
                            {gizmarkChar, 15004}, {gizmarkChar, 15005}, {lastAreaChar, 15006}, {lastAreaChar, 15062}};
    // Each animation is first set on its character; only then are the fidget actions that name it
    // built below.
    for (const Fidget& f : named)
        if (f.character) f.character->setAnim(f.anim, kUseRegPoint, kUseRegPoint, nullptr);
    // This order mixes the characters so that none comes twice in a row, and that still holds when
    // the entries of a null lastAreaChar are left out.
    const Fidget order[] = {{lastAreaChar, 15006}, {toolkitChar, 15000}, {radioChar, 15002},   {gizmarkChar, 15004},
                            {lastAreaChar, 15062}, {radioChar, 15003},   {gizmarkChar, 15005}, {toolkitChar, 15001}};
    fidgets = new FidgetManager;
    for (const Fidget& f : order)
        if (f.character) fidgets->add(new CharacterAction(f.character, 7, f.anim), kFidgetSeconds);
    fidgets->start();
}

void TVR3Scene::startNewBridge() { bridge->placeEnds(); }

void TVR3Scene::saveState() {
    if (!playerDB || !bridge) return;
    PlayerRecord& record = playerDB->current;
    BridgeAreaBlock& block = record.bridgeAreas[area];
    // The bridge, the tray and the spit container each write their part into the same block
    // through this byte view; the remaining fields are set by name.
    auto* bytes = reinterpret_cast<uint8_t*>(&block);
    record.tvr3Visited = 1;
    // This flag makes the next visit restore the area instead of laying a fresh bridge.
    block.TVR3BridgeInProgress = 1;
    // The scene ended before the seal began: saved as sealed, or the full
    // bridge would come back with no place left to finish it.
    if (bridge->complete()) bridge->sealed = 1;
    bridge->saveState(bytes);
    tray->saveState(bytes);
    spitContainer->saveState(bytes);
    block.tileSupply = klippers->count;
    block.started = toolGiven;
    // Only ever set here, so a bridge solved once stays marked when a later save finds it
    // unfinished.
    if (bridge->complete() || bridge->sealed) block.everSolved = 1;
    playerDB->WriteCurPData();
}

void TVR3Scene::restoreState() {
    const BridgeAreaBlock& block = playerDB->current.bridgeAreas[area];
    const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
    // A sealed bridge needs its art loaded before it is restored, has no background pacer, and
    // gets the long left strip. The constructor therefore makes the pacer and the strips before it
    // calls this.
    if (block.TVR3BridgeSealed) {
        ResourceRegistry::loadGroup(kSealedGroup + area);
        delete pacer;
        pacer = nullptr;
        extendLeftStrip();
    }
    bridge->restoreState(bytes, dataSet);
    tray->restoreState(bytes, dataSet);
    spitContainer->restoreState(bytes, dataSet);
    klippers->setCount(block.tileSupply);
    toolGiven = block.started;
}

void TVR3Scene::extendLeftStrip() {
    if (!leftStrip) return;
    leftStrip->rect = leftStripCompleteRect;
    // The area grew without the mouse moving, so the hover state is worked out again for the new
    // rectangle.
    leftStrip->recheckHover();
}

void TVR3Scene::gizmarkClosed() {
    SScene::gizmarkClosed();
    // Without a record this falls back to the current level, so nothing changes.
    const int32_t level = playerDB ? playerDB->getLevel(kGame) : puzzleLevel;
    if (level == puzzleLevel) return;
    // A flow that may not be cut keeps the old words until the next closing.
    if (!interruptAction()) return;
    // Relies on the interrupt just accepted: a running queue may contain a TVR3SpitTileAction
    // holding the old data set, which changeLevel deletes.
    changeLevel(level);
}

void TVR3Scene::changeLevel(int32_t level) {
    // The looking pose ends first, because it follows a tile of the data set that is about to go.
    if (lookingChar) {
        lookingChar->releaseHeldAnim();
        lookingChar = nullptr;
    }
    // Has the layout of a saved area block, so the usual save and restore methods carry the tile
    // places across while the player record stays untouched.
    uint8_t scratch[kTVR3BlockSize] = {};
    bridge->saveState(scratch);
    tray->saveState(scratch);
    spitContainer->saveState(scratch);
    // All three holders must drop their tiles before the data set is deleted, or they would keep
    // pointers to tiles that no longer exist.
    bridge->letGoOfTiles();
    tray->letGoOfTiles();
    spitContainer->letGoOfTiles();
    puzzleLevel = level;
    delete dataSet;
    dataSet = new TVR3DataSet(area + 1, puzzleLevel, visit, kTileZ);
    bridge->restoreState(scratch, dataSet);
    tray->restoreState(scratch, dataSet);
    spitContainer->restoreState(scratch, dataSet);
    showDataSetCode();
}

void TVR3Scene::exitLeft() {
    // The prior scene includes the area, so area index 2 stores 14952, while the current scene was
    // stored as plain 14950.
    if (gWorldMem) gWorldMem->priorScene = kSceneNumber + area;
    trigger(phase == kPhaseComplete ? "goForward" : "goBack");
}

void TVR3Scene::exitAfterMovie() {
    // Updates are switched off before the event, so the finished scene is not drawn again between
    // the movie and the next scene.
    if (gameWindow) gameWindow->updateEnabled = 0;
    if (gWorldMem) gWorldMem->priorScene = kSceneNumber + area;
    trigger("goForward");
}

void TVR3Scene::exitToPracticeMap() { trigger("gotoPracticeMap"); }

void TVR3Scene::showDataSetCode() {
    const char* file = dbgTvr3OutputFile();
    const bool toFile = file && *file;
    // The file and the label are separate debug options; an empty file name counts as none.
    if (!toFile && !dbgDisplayDataSets()) return;
    const std::string code = tvr1stage::dataSetCode(area + 1, puzzleLevel, visit);
    if (toFile) tvr1stage::writeDataSetCodeFile(file, code);
    // changeLevel calls this again, so the label with the old level's code is removed before a new
    // one is made.
    delete dataSetLabel;
    dataSetLabel = nullptr;
    if (dbgDisplayDataSets()) {
        dataSetLabel = new RText(590, 460, 255, 12, code.c_str(), 0, 0, gameWindow);
        dataSetLabel->setZ(kLabelZ);
    }
}

const TVR3Lines& tvr3::playHelp(int32_t area, int32_t levelColumn, int32_t step) {
    // Keeps the step within 0 to 7 by wrapping, so step 9 is read as step 1.
    step &= 7;
    if (area < 4) {
        if (step == 1) return kPlayHelpOwn[area][0];
        if (step == 7) return kPlayHelpOwn[area][1];
        return kPlayHelpShared[step];
    }
    // Limits the column to the three rows of the last area's table.
    const int32_t column = levelColumn < 0 ? 0 : levelColumn > 2 ? 2 : levelColumn;
    if (step == 1 || step == 2) return kPlayHelpLastArea[column][step - 1];
    if (step == 0) return kPlayHelpShared[0];
    // Steps 3 to 7 take the shared 2 to 6; level 4 says the 4th first.
    static constexpr int32_t kLevelFourOrder[5] = {4, 2, 3, 5, 6};
    // At step 3, column 2 takes shared entry 4 and the other columns take entry 2; at step 7 every
    // column takes entry 6. The empty shared entries 1 and 7 are not reached from any area.
    return kPlayHelpShared[column == 2 ? kLevelFourOrder[step - 3] : step - 1];
}

// ---- shared helpers --------------------------------------------------------------

RCharacter* TVR3Scene::speakerFor(TVR3Speaker who) const {
    switch (who) {
    case TVR3Speaker::kVuk:
        return vuk;
    case TVR3Speaker::kToolkit:
        return toolkitChar;
    case TVR3Speaker::kRadio:
        return radioChar;
    case TVR3Speaker::kGizmark:
        return gizmarkChar;
    // Null in areas 0 to 3, where this character is not made.
    case TVR3Speaker::kLastArea:
        return lastAreaChar;
    case TVR3Speaker::kHelpA:
        return helpSpeaker1;
    case TVR3Speaker::kHelpB:
        return helpSpeaker2;
    }
    return nullptr;
}

// The speaker is looked up when the line is built, not when it is spoken, so helpSpeaker1 and
// helpSpeaker2 must be set before help lines are queued.
Action* TVR3Scene::say(TVR3Speaker who, int16_t speech) const { return new SpeechAction(speakerFor(who), speech); }

void TVR3Scene::queueLines(ActionQueue* queue, const TVR3Lines& lines) const {
    // Goes by count and not by the array's size, because the unused places of a row are
    // zero-filled and would read as Vuk lines with speech 0.
    for (int32_t i = 0; i < lines.count; ++i) queue->addToBack(say(lines.lines[i].who, lines.lines[i].speech));
}

void TVR3Scene::runWith(Action* action, void (TVR3Scene::*next)()) {
    if (!next) {
        runAction(action, nullptr);
        return;
    }
    const QXLinkToObj<TVR3Scene> done(this, next);
    runAction(action, &done);
}

int32_t TVR3Scene::levelColumn() const {
    if (puzzleLevel == 1) return 0;
    if (puzzleLevel == 2 || puzzleLevel == 3) return 1;
    return 2;
}

// Area 4 at level 3 gives row 5, and at level 4 row 6, the last of the seven rows of
// kAreaExplanation.
int32_t TVR3Scene::tableRow() const { return area < 4 ? area : 4 + levelColumn(); }

int32_t TVR3Scene::supplyCount() const { return klippers ? klippers->count : 0; }

bool TVR3Scene::bridgeSealed() const { return bridge && bridge->sealed != 0; }

// Practice counts as having the tool, whatever the toolkit holds.
bool TVR3Scene::hasAreaTool() const { return practising || Toolkit::hasTool(kFirstTool + area); }

// ---- registration ----------------------------------------------------------------

namespace {

QXSR* sceneClass = nullptr;

struct SceneModule {
    // The static object below runs this during program start, so scripts can create the scene
    // without an explicit set-up call.
    SceneModule() { registerTVR3SceneClass(); }
    ~SceneModule() { unregisterTVR3SceneClass(); }
};

SceneModule sceneModule;

}  // namespace

void registerTVR3SceneClass() {
    // The rectangles are empty until this runs, and the scene's constructor reads them for its
    // hotspots and strips, so registration has to come before any scene is made.
    TVR3Scene::toolkitRect = QXRect{91, 377, 102, 404};
    TVR3Scene::radioRect = QXRect{98, 451, 117, 478};
    TVR3Scene::rightStripRect = QXRect{571, 0, 640, 480};
    TVR3Scene::leftStripRect = QXRect{0, 0, 148, 198};
    TVR3Scene::leftStripCompleteRect = QXRect{0, 0, 148, 480};
    // A second call sets the rectangles again but does not register the class twice.
    if (!sceneClass) sceneClass = new QXSR("TVR3Scene", TVR3Scene::create);
}

void unregisterTVR3SceneClass() {
    delete sceneClass;
    // Null lets the class be registered again later and makes a repeated call harmless.
    sceneClass = nullptr;
}
