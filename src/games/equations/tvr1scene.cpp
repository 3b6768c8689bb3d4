/*
 * Runs one stage of the number game, from loading its resources to saving its progress. The
 * constructor picks the data set and first problem, builds the pieces and starts either the entry
 * sequence or, for a solved stage, the open way on. A number click enters at numberPicked, which
 * spends a berry, judges the number and starts the throw; afterThrow then speaks the reply and
 * leads to nextProblem or checkBerries. When no problem is left, puzzleSolved raises the bridge
 * and bridgeRaised opens the way on. The steps are chained by links that run when an action ends,
 * with lastOutcome and problem carrying the data between them.
 */
#include "games/equations/tvr1scene.h"

#include <cstdio>
#include <cstdlib>

#include "engine/qxscriptable.h"
#include "games/equations/tvr1equation.h"
#include "games/equations/tvr1shared.h"
#include "games/equations/tvr1stagestate.h"
#include "games/equations/tvr1stoneguy.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxtwindow.h"
#include "framework/media/qxwave.h"
#include "objects/bgsound.h"
#include "objects/fidgmgr.h"
#include "objects/rambient.h"
#include "objects/ranimation.h"
#include "objects/rchar/rchar.h"
#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "objects/rtext.h"
#include "actions/actionqueue.h"
#include "actions/animact.h"
#include "actions/charactions.h"
#include "actions/compositeaction.h"
#include "actions/resactions.h"
#include "actions/soundaction.h"
#include "games/equations/tvr1actions.h"
#include "games/equations/tvr1play.h"
#include "scenes/toolkitactions.h"
#include "platform/random.h"
#include "scenes/toolkit.h"
#include "runtime/debugopts.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/released.h"
#include "runtime/worldmem.h"

// Static, so it outlives a single scene object and is still set when another stage is built in the
// same run.
int32_t TVR1Scene::visitedThisRun = 0;

namespace {

// Stage 3 gives "TVR1-3P.grp". The constructor and destructor both build the name here, so the
// file opened is the file closed.
std::string stageFileName(int32_t stage) {
    char name[32];
    std::snprintf(name, sizeof name, "TVR1-%dP.grp", int(stage));
    return name;
}

constexpr char kSharedFile[] = "TVR1.grp";
constexpr int32_t kSceneNumber = 9200;
constexpr int32_t kVisitedInt = 101;
constexpr int32_t kBackgroundSound = 9120;
constexpr int32_t kThrowSound = 9125;
constexpr int32_t kFidgetDelaySeconds = 10;
constexpr int16_t kLightAnim = 9119;
constexpr int16_t kLightSound = 9131;
constexpr int16_t kRadioAnim = 9118;
constexpr int16_t kGizmarkAnim = 9117;

}  // namespace

TVR1Scene::TVR1Scene(int16_t stageWord) {
    const int16_t stage = tvr1stage::clampStage(stageWord);
    // From here on the index is zero-based for the arrays, while file names, the data set and the
    // throw actions take the stage number, which is one higher.
    stageIndex = int16_t(stage - 1);
    state = 0;
    const TVR1StageArt& art = tvr1stage::artFor(stageIndex);

    // Both files are opened before the first group is loaded, and the destructor closes them after
    // the scene's objects are gone.
    ResourceRegistry::openGroupFile(stageFileName(stage).c_str());
    ResourceRegistry::openGroupFile(kSharedFile);
    ResourceRegistry::loadGroup(art.stageGroup);
    loadBackground(art.background);

    practising = playerDB && playerDB->practice ? 1 : 0;
    if (!practising) {
        if (gWorldMem) gWorldMem->currentScene = kSceneNumber;
        if (playerDB) playerDB->setScriptInt(kVisitedInt, 1);
    }
    NumberStageBlock* block = playerDB ? &playerDB->current.stages[stageIndex] : nullptr;
    // Practice ignores the stored bridge, so a practice stage starts unsolved even if the player
    // has solved it before. solvedAtEntry keeps this first value, while solved changes during
    // play.
    solved = solvedAtEntry = (!practising && block && block->bridgeUp != 0) ? 1 : 0;

    // Stands in when there is no player database, so chooseVisit still has a record to work on.
    PlayerRecord scratch{};
    PlayerRecord& record = playerDB ? playerDB->current : scratch;
    visit = tvr1stage::chooseVisit(record, practising != 0, dbgTvrVisit());
    // Needs the stage, level and visit but not the data set itself, so it can run before that is
    // built.
    writeDataSetDebug();

    // The entry group is requested for an unsolved stage, as a solved one skips the entry sequence
    // below.
    if (!solved) ResourceRegistry::startLoadingGroup(art.entryGroup, nullptr);
    dataSet = new TVR1DataSet(stage, visit);

    // A mouse-down on a background ambient counts as a background click.
    const QXLinkToObj<SScene> background(this, &SScene::backgroundClicked);
    ambientA = makeAmbient(9107, 3, 0, 0, &background);
    ambientB = makeAmbient(9212, 3, 0, 0, &background);
    ambientC = makeAmbient(9187, 2, 0, 0, &background);
    ambientD = makeAmbient(9213, 2, 0, 0, &background);
    berryAmbient = makeAmbient(9219, 4, 60, 9141, &background);
    // makeAmbient starts what it builds, so this one is stopped again. It resumes in a solved
    // stage or once a tool refills the branch.
    berryAmbient->stop();

    backgroundSound = new RSound(kBackgroundSound, -1);
    if (backgroundSound->waveSound) {
        backgroundSound->waveSound->setLoops(-1);
        backgroundSound->waveSound->setVolume(25);
    }
    backgroundSound->play();

    hitLandingAnim = makeHiddenAnim(art.hitLandingArt, 22);
    otherOpLandingAnim = makeHiddenAnim(art.otherOpLandingArt, 22);
    missLandingAnim_ = makeHiddenAnim(tvr1stage::kMissLandingArt, 22);
    turnedTileAnim_ = makeHiddenAnim(art.turnedTileArt, 7);

    table = new TVR1Table(art.tableArt, 6, dataSet->tableBase(), this);
    QXScriptableObject::setClass(table, "TVR1Table");
    // The turned tiles go in before restoreMarks lays the player's saved marks over the table.
    for (int16_t n : dataSet->numberList()) table->addTurnedTile(n, dataSet->letterFor(n), dataSet->separatorAfter(n));
    if (!practising && block) tvr1stage::restoreMarks(*block, *table, *dataSet);

    stoneGuy = new TVR1StoneGuy(9, 12);
    QXScriptableObject::setClass(stoneGuy, "TVR1StoneGuy");
    const QXLinkToObj<TVR1Scene> guyClicked(this, &TVR1Scene::stoneGuyClicked);
    stoneGuy->bindEvent("clicked", &guyClicked, nullptr);
    stoneGuy->showPose();
    const QXRect guy = stoneGuy->rect;
    // Both rectangles are offsets from the stone guy's, so he must be built and posed first. The
    // equation spans 24 to 140, a width of 116 for its five columns.
    equation = new TVR1MagicEquation(QXRect{guy.left + 24, guy.top + 17, guy.left + 140, guy.top + 35},
                                     QXRect{guy.left + 39, guy.top + 110, guy.left + 120, guy.top + 128}, 11,
                                     dataSet->operatorSymbols);
    QXScriptableObject::setClass(equation, "TVR1MagicEquation");

    foregroundAmbient = new RAmbientAnim(9218, kUseRegPoint, kUseRegPoint, 14, 0, 0);
    QXScriptableObject::setClass(foregroundAmbient, "RAmbientAnim");
    foregroundAmbient->start();

    branchAnim = new RAnimation(int16_t(art.branchArt), kUseRegPoint, kUseRegPoint);
    QXScriptableObject::setClass(branchAnim, "RAnimation");
    branchAnim->setZ(15);
    branchAnim->hide();
    berryBranch = new TVR1BerryBranch;
    // The branch gets its animation before setBerries, so the branch is complete when the saved
    // count arrives.
    berryBranch->branchAnim = branchAnim;
    if (!practising && block) berryBranch->setBerries(block->berries);

    bridgeAnim = new RAnimation(int16_t(art.bridgeArt), kUseRegPoint, kUseRegPoint);
    QXScriptableObject::setClass(bridgeAnim, "RAnimation");
    bridgeAnim->hide();
    bridge = new TVR1Bridge(bridgeAnim, int16_t(art.bridgeSound), 8, solvedAtEntry);
    QXScriptableObject::setClass(bridge, "TVR1Bridge");

    toolkitCharacter = makeCharacter(9108, 19, 9120, 9127, 9114, 9223, 9220);
    radioCharacter = makeCharacter(9109, 20, 9121, 9161, 9115, 9224, 9221);
    // The 0 means no throw animation: throwerFor chooses between the other two characters.
    gizmarkCharacter = makeCharacter(9193, 21, 9140, 0, 9116, 9225, 9222);
    gizmarkCharacter->animateSettled = 1;
    toolkitCharacter->setCursor(1925);
    radioCharacter->setCursor(1925);
    gizmarkCharacter->setCursor(1926);
    const QXLinkToObj<TVR1Scene> toolkitClicked(this, &TVR1Scene::toolkitCharClicked);
    const QXLinkToObj<TVR1Scene> radioClicked(this, &TVR1Scene::radioCharClicked);
    toolkitCharacter->bindEvent("clicked", &toolkitClicked, nullptr);
    radioCharacter->bindEvent("clicked", &radioClicked, nullptr);
    toolkitCharacter->showPose();
    radioCharacter->showPose();
    gizmarkCharacter->showPose();

    const QXRect kit = toolkitCharacter->bounds();
    setupToolkitHotspot(QXRect{kit.left, kit.top + 29, kit.left + 30, kit.top + 48}, toolkitCharacter, 25, 23, 0,
                        kLightAnim, kLightSound);
    const QXRect radio = radioCharacter->bounds();
    setupRadio(QXRect{radio.left + 39, radio.top, radio.left + 71, radio.top + 21}, radioCharacter, 23, kRadioAnim);
    setupGizmarkHotspot(gizmarkCharacter, kGizmarkAnim, 36);

    // Practice has no scene to walk back to through the hotspot and gets a map button instead, so
    // backHotspot is not set here.
    if (practising) setupPracticeMapButton(9237, 24, 10, 10);
    else
        backHotspot = makeHotspot(QXRect{stoneGuy->rect.right, 404, foregroundAmbient->rect.left, 480}, 17, 1933,
                                  &TVR1Scene::leaveBack);
    sceneHotspot = makeHotspot(QXRect{0, 0, 640, 404}, 17, 1929, &TVR1Scene::sceneHotspotHit);
    // Stays hidden until the bridge is up, which bridgeRaised or the solved branch below takes
    // care of.
    sceneHotspot->hide();
    // Its lower edge is the top of the bridge, so the bridge must exist by now.
    forwardHotspot = makeHotspot(QXRect{0, 0, 640, bridge->topEdge()}, 16, 1925, &TVR1Scene::forwardHotspotHit);

    throwSound = new RSound(kThrowSound, -1);
    setupFidgets();

    // Comes after the saved marks are restored, because the choice looks at the table as well as
    // the data set.
    hasProblem = tvr1stage::chooseProblem(*dataSet, *table, problem);
    if (hasProblem) {
        equation->setNextEquation(TVR1Equation{problem.a, problem.b, problem.op, 0});
        // Applied directly, so the first equation is there at once, without the transition
        // animation.
        equation->applyNextEquation();
    }

    if (!solvedAtEntry) {
        startEntrySequence();
    } else {
        sceneHotspot->show();
        // State 3 marks a stage that was already solved on arrival; a bridge raised during this
        // visit gives state 2.
        state = 3;
        berryAmbient->resume();
        if (cameFromFurther()) arrivalSequence();
    }
    // Practice leaves the record of visits untouched.
    if (!practising) {
        visitedThisRun = 1;
        if (playerDB) playerDB->current.tvr1Introduced = 1;
    }
    setBackgroundSoundId(0);
}

TVR1Scene::~TVR1Scene() {
    // The running action may use what is deleted below: halt it first,
    // without its continuation.
    dropRunningAction();
    // Must run while the table and the branch still exist, since the marks and the berry count are
    // read from them.
    if (!practising) saveStageState();
    clearBackground();
    delete debugText;
    debugText = nullptr;
    delete dataSet;
    dataSet = nullptr;
    delete fidgets;
    fidgets = nullptr;
    for (RAmbientAnim** a : {&ambientA, &ambientB, &ambientC, &ambientD, &berryAmbient}) {
        delete *a;
        *a = nullptr;
    }
    delete backgroundSound;
    backgroundSound = nullptr;
    delete table;
    table = nullptr;
    delete equation;
    equation = nullptr;
    delete stoneGuy;
    stoneGuy = nullptr;
    delete foregroundAmbient;
    foregroundAmbient = nullptr;
    delete branchAnim;
    branchAnim = nullptr;
    delete berryBranch;
    berryBranch = nullptr;
    delete bridge;
    bridge = nullptr;
    // Landing actions released earlier still point at their animation:
    // these go after them, at the next flush.
    for (RAnimation* landing : {hitLandingAnim, otherOpLandingAnim, missLandingAnim_}) {
        // Hidden right away, because the actual deletion comes later and the animation would
        // otherwise stay on screen until then.
        landing->hide();
        releaseForDeletion(landing);
    }
    delete turnedTileAnim_;
    hitLandingAnim = otherOpLandingAnim = missLandingAnim_ = turnedTileAnim_ = nullptr;
    for (RCharacter** c : {&radioCharacter, &toolkitCharacter, &gizmarkCharacter}) {
        delete *c;
        *c = nullptr;
    }
    for (RCHotSpot** h : {&sceneHotspot, &backHotspot, &forwardHotspot}) {
        delete *h;
        *h = nullptr;
    }
    // The bridge holds this pointer, so the animation goes after the bridge.
    delete bridgeAnim;
    bridgeAnim = nullptr;
    delete throwSound;
    throwSound = nullptr;
    // The group is unloaded once the pieces that show its art are deleted, and the files are
    // closed last.
    ResourceRegistry::unloadGroup(tvr1stage::artFor(stageIndex).stageGroup);
    ResourceRegistry::closeGroupFile(stageFileName(stageIndex + 1).c_str());
    ResourceRegistry::closeGroupFile(kSharedFile);
}

// Returns an ambient that is already running; a caller that wants it quiet must stop it. The
// mouse-down link goes straight into the animation's own link field.
RAmbientAnim* TVR1Scene::makeAmbient(int16_t id, int32_t z, int32_t period, int32_t waveId, const QXLink* mouseDown) {
    auto* anim = new RAmbientAnim(id, kUseRegPoint, kUseRegPoint, z, period, waveId);
    QXScriptableObject::setClass(anim, "RAmbientAnim");
    anim->start();
    anim->setCursor(1924);
    QXLink::store(anim->mouseDownLink, mouseDown);
    return anim;
}

RCharacter* TVR1Scene::makeCharacter(int16_t id, int32_t z, int16_t headPose, int16_t throwAnim, int16_t exitBack,
                                     int16_t exitForward, int16_t arrival) {
    auto* character = new RCharacter(id, kUseRegPoint, kUseRegPoint, z, 0);
    QXScriptableObject::setClass(character, "RCharacter");
    character->setPose(RCharacter::kHead, headPose, kUseRegPoint, kUseRegPoint);
    character->getPoseAnim(RCharacter::kHead);
    if (throwAnim) character->setAnim(throwAnim, kUseRegPoint, kUseRegPoint, nullptr);
    // Both exits are marked to hide the body, so the standing figure is not shown next to the one
    // that leaves. The throw and the arrival do not get this mark.
    for (int16_t exit : {exitBack, exitForward}) {
        character->setAnim(exit, kUseRegPoint, kUseRegPoint, nullptr);
        character->setAnimHidesBody(exit, 1);
    }
    character->setAnim(arrival, kUseRegPoint, kUseRegPoint, nullptr);
    return character;
}

// The hit parameter is a member function of this scene, bound to the hotspot's "hit" event. The
// hotspot keeps leading to this scene, so the destructor deletes all three hotspots.
RCHotSpot* TVR1Scene::makeHotspot(const QXRect& rect, int32_t z, int32_t cursor, void (TVR1Scene::*hit)()) {
    auto* hotspot = new RCHotSpot(rect, 0, gameWindow);
    QXScriptableObject::setClass(hotspot, "RCHotSpot");
    hotspot->setZ(z);
    hotspot->setCursor(cursor);
    const QXLinkToObj<TVR1Scene> link(this, hit);
    hotspot->bindEvent("hit", &link, nullptr);
    return hotspot;
}

void TVR1Scene::setupFidgets() {
    // In this order no character follows itself, not even from the last entry back to the first.
    const struct {
        RCharacter* character;
        int16_t anim;
    } order[] = {{toolkitCharacter, 9194}, {radioCharacter, 9196},  {gizmarkCharacter, 9198},
                 {radioCharacter, 9197},   {toolkitCharacter, 9195}, {gizmarkCharacter, 9199}};
    // A separate loop, so that the characters know all six animations before an action refers to
    // one by its number.
    for (const auto& f : order) f.character->setAnim(f.anim, kUseRegPoint, kUseRegPoint, nullptr);
    fidgets = new FidgetManager;
    for (const auto& f : order) fidgets->add(new CharacterAction(f.character, 7, f.anim), kFidgetDelaySeconds);
    fidgets->start();
}

void TVR1Scene::escapePressed() { closeToolkit(nullptr); }

// Practice counts as having the tool, so the speeches and the empty-branch help do not send the
// player off to find it.
bool TVR1Scene::hasStageTool() const { return practising || Toolkit::hasTool(stageIndex); }

RAnimation* TVR1Scene::makeHiddenAnim(int32_t id, int32_t z) {
    auto* anim = new RAnimation(int16_t(id), 0, 0);
    QXScriptableObject::setClass(anim, "RAnimation");
    anim->setZ(z);
    anim->hide();
    return anim;
}

QXScriptableObject* TVR1Scene::create() {
    const char* word = QXScriptableObject::nextArg();
    // A missing word reads as 0, which clampStage turns into a valid stage.
    return new TVR1Scene(int16_t(tvr1stage::clampStage(word ? std::atoi(word) : 0)));
}

// ---- play ----------------------------------------------------------------------

namespace {

constexpr int16_t kFlightSound = 9126;
constexpr int16_t kBridgeRiseSound = 9133;
constexpr int16_t kToolDroppedSound = 9124;

}  // namespace

// The speech is framed by closing and reopening the mouth. Without a second speech the list holds
// a null, so owningQueueOf has to accept null entries; numberPicked and nextProblem rely on this
// too.
Action* TVR1Scene::stoneGuySays(int16_t speech, int16_t second) {
    return owningQueueOf({new SGOpenEyesAction(stoneGuy), new SGCloseMouthAction(stoneGuy), new SpeechAction(stoneGuy, speech),
                    second ? new SpeechAction(stoneGuy, second) : nullptr, new SGOpenMouthAction(stoneGuy)});
}

// Runs the actions one after another and then calls next; a null next means that nothing follows.
void TVR1Scene::runQueue(std::initializer_list<Action*> actions, void (TVR1Scene::*next)()) {
    ActionQueue* queue = owningQueueOf(actions);
    if (!next) {
        runAction(queue, nullptr);
        return;
    }
    const QXLinkToObj<TVR1Scene> done(this, next);
    runAction(queue, &done);
}

void TVR1Scene::numberPicked(int16_t n) {
    // A click during a throw ends here, since the throw is wrapped as noninterruptible. No berry
    // is lost.
    if (!interruptAction()) return;
    // With the toolkit open, a click on a number just closes it and does not count as a throw.
    if (toolkit) {
        closeToolkit(nullptr);
        return;
    }
    if (berryBranch->berries < 1) {
        const tvr1play::EmptyBranchReply reply = tvr1play::emptyBranchReply(emptyBranchToggle, hasStageTool());
        if (reply.radio) runAction(new SpeechAction(radioCharacter, reply.first), nullptr);
        else
            runQueue({new SpeechAction(toolkitCharacter, reply.first), new SpeechAction(toolkitCharacter, reply.second)},
                     nullptr);
        // Flips between 0 and 1, so the radio character and the toolkit character take turns on
        // repeated clicks.
        emptyBranchToggle = emptyBranchToggle == 0 ? 1 : 0;
        return;
    }
    throwSound->play();
    // The berry is spent before the number is judged, so a right answer costs one as well.
    berryBranch->takeBerry();

    // The pieces' actions take the stage, 1 to 5.
    const int16_t stage = int16_t(stageIndex + 1);
    const tvr1play::Thrower who = tvr1play::throwerFor(platform::nextRandom());
    RCharacter* thrower = who.radio ? radioCharacter : toolkitCharacter;
    const QXRect from = thrower->bounds();
    const tvr1play::Outcome outcome = tvr1play::judge(problem, n, *dataSet, equationLevel());
    // Kept in the scene because afterThrow runs later, when the local outcome is gone.
    lastOutcome = outcome;
    const tvr1play::OutcomeEffect effect = tvr1play::effectOf(outcome, stageIndex);
    RAnimation* landing = effect.landing == tvr1play::kHitLanding       ? hitLandingAnim
                          : effect.landing == tvr1play::kOtherOpLanding ? otherOpLandingAnim
                                                                        : missLandingAnim_;
    const tvr1play::Point to = tvr1play::cellCentre(n, table->baseNumber, table->gridLeft, table->gridTop, table->cellSize);

    // Stays null for the result of another operation: that tile is neither turned nor burnt.
    Action* mark = nullptr;
    if (outcome == tvr1play::kAnswer || outcome == tvr1play::kCodeLetter)
        mark = new TurnTileAction(n, dataSet->letterFor(n), dataSet->separatorAfter(n), table, stage);
    else if (outcome == tvr1play::kMiss)
        mark = new BurnTileAction(n, table);
    // Flight, landing and mark run in this order, so the tile changes after the berry has landed.
    // For the radio character the flight starts 8 right of and 5 above the corner of its bounds.
    ActionQueue* flight = owningQueueOf({new BerryFlightAction(from.left + who.dx, from.top + who.dy, to.x, to.y, stage),
                                   new BerryLandingAction(landing, effect.landingWave, to.x, to.y,
                                                          landing == otherOpLandingAnim ? 0 : 1),
                                   mark});
    // Groups the sound with the flight, so one trigger sets off both.
    auto* together = new CompositeAction(1);
    together->add(new SoundAction(kFlightSound));
    together->add(flight);
    auto* trigger = new TriggerAction(new CharacterAnimAction(thrower, who.throwAnim), together);
    // Hands the trigger's link to the throw animation, so the animation itself decides when the
    // berry leaves the hand.
    thrower->setAnimLink(who.throwAnim, trigger->triggerLink());

    const QXLinkToObj<TVR1Scene> done(this, &TVR1Scene::afterThrow);
    // The group must be loaded before the throw and unloaded after it. The noninterruptible
    // wrapper keeps a click from stopping the queue between the two.
    runAction(new NoninterruptibleAction(owningQueueOf({new LoadResourceGroupAction(effect.group), trigger,
                                          new UnloadResourceGroupAction(effect.group)})),
              &done);
    hasThrown = 1;
}

// The right answer leads to nextProblem, which may end the stage; the other outcomes go to
// checkBerries with the problem unchanged.
void TVR1Scene::afterThrow() {
    const int32_t level = equationLevel();
    const auto outcome = tvr1play::Outcome(lastOutcome);
    if (outcome == tvr1play::kAnswer) {
        // Reveal and praise share one composite, so the result appears while the stone guy speaks.
        auto* reply = new CompositeAction(1);
        reply->add(new RevealAnswerAction(equation));
        reply->add(stoneGuySays(tvr1play::praiseFor(platform::nextRandom())));
        const QXLinkToObj<TVR1Scene> done(this, &TVR1Scene::nextProblem);
        runAction(reply, &done);
        return;
    }
    const QXLinkToObj<TVR1Scene> done(this, &TVR1Scene::checkBerries);
    runAction(stoneGuySays(tvr1play::replyFor(outcome, level)), &done);
}

void TVR1Scene::nextProblem() {
    hasProblem = tvr1play::advanceProblem(*dataSet, *table, problem);
    if (hasProblem) {
        equation->setNextEquation(TVR1Equation{problem.a, problem.b, problem.op, 0});
        const QXLinkToObj<TVR1Scene> done(this, &TVR1Scene::checkBerries);
        // The eyes close for the transition and open after it. checkBerries follows, since the
        // throw that gave the answer may have used the last berry.
        runAction(new NoninterruptibleAction(owningQueueOf({new SGCloseEyesAction(stoneGuy), new EquationTransitionAction(equation),
                                              new SGOpenEyesAction(stoneGuy)})),
                  &done);
        return;
    }
    // Set before the closing speech and the bridge, so leaving during either still saves the stage
    // as solved.
    solved = 1;
    const tvr1play::StageEnd& end = tvr1play::stageEndFor(stageIndex);
    // Practice has no closing speech; the queue then holds just a null and goes on to
    // puzzleSolved.
    Action* speech = practising ? nullptr : stoneGuySays(end.speech, end.secondSpeech);
    // Loading starts during the speech, ahead of the load action in puzzleSolved that needs the
    // same group.
    ResourceRegistry::startLoadingGroup(end.bridgeGroup, nullptr);
    runQueue({speech}, &TVR1Scene::puzzleSolved);
}

void TVR1Scene::checkBerries() {
    // With a berry left there is nothing to do, and play waits for the next click on a number.
    if (berryBranch->berries >= 1) return;
    Action* rest = nullptr;
    // Without the tool the toolkit is opened, talked about and closed again, and the stone guy has
    // the last word. With the tool it stays open, so the player can drag the tool out.
    if (!hasStageTool())
        rest = owningQueueOf({new SpeechAction(radioCharacter, 9329), new SpeechAction(radioCharacter, 9377),
                        new SpeechAction(radioCharacter, 9378), new CloseToolkitAction(this), stoneGuySays(9410)});
    else
        rest = owningQueueOf({new SpeechAction(radioCharacter, 9328), new SpeechAction(radioCharacter, 9376)});
    runQueue({new SpeechAction(toolkitCharacter, 9352), new SpeechAction(toolkitCharacter, 9319),
              new OpenToolkitAction(this), rest},
             nullptr);
}

void TVR1Scene::puzzleSolved() {
    const tvr1play::StageEnd& end = tvr1play::stageEndFor(stageIndex);
    const QXLinkToObj<TVR1Scene> done(this, &TVR1Scene::bridgeRaised);
    // One noninterruptible queue from load to unload. The table is hidden before the bridge rises,
    // and the last speeches come once it stands.
    runAction(new NoninterruptibleAction(owningQueueOf(
                  {new LoadResourceGroupAction(end.bridgeGroup), new HideNumberTableAction(table),
                   new AnimAction(end.bridgeRiseAnim, kUseRegPoint, kUseRegPoint, 8, kBridgeRiseSound),
                   new BridgeRiseAction(bridge), new SGOpenEyesAction(stoneGuy), new SGCloseMouthAction(stoneGuy),
                   new SpeechAction(stoneGuy, 9354), new SGOpenMouthAction(stoneGuy), new SGCloseEyesAction(stoneGuy),
                   new SpeechAction(toolkitCharacter, 9355), new UnloadResourceGroupAction(end.bridgeGroup)})),
              &done);
}

void TVR1Scene::bridgeRaised() {
    sceneHotspot->show();
    // State 2 means solved during this visit, and sceneView passes it to the speech rules.
    state = 2;
}

// Returns 1 just when this stage's own tool meets an empty branch; the other paths return 0. Tool
// numbers 0 to 4 match stage indexes, so stage 3 takes tool 2.
int32_t TVR1Scene::acceptTool(int32_t toolId, QXRect dropRect) {
    if (!interruptAction()) return 0;
    // A tool let go over the open toolkit is being put back, so it gets no sound and no reply.
    if (toolkit && toolkit->touchesRect(dropRect)) return 0;
    if (toolId == stageIndex) {
        // A branch that still has berries turns the tool down with a speech, and the count stays
        // as it is.
        if (berryBranch->berries > 0) {
            runQueue({new SoundAction(kToolDroppedSound), new SpeechAction(toolkitCharacter, 9340)}, nullptr);
            return 0;
        }
        berryBranch->reset();
        // The speech depends on the problems left: 10 gives 9339, 1 gives 9434 and other counts
        // give 9433.
        runQueue({new SoundAction(kToolDroppedSound), new CloseToolkitAction(this),
                  new SpeechAction(radioCharacter, tvr1play::refillSpeech(dataSet->problems.size()))},
                 nullptr);
        berryAmbient->resume();
        state = 1;
        // The help starts over, since the player's situation has changed with the full branch.
        helpStep = 0;
        return 1;
    }
    // Another stage's tool gets speech 9338, and a number outside 0 to 4 gets 9459.
    runQueue({new SoundAction(kToolDroppedSound), new SpeechAction(toolkitCharacter, toolId >= 0 && toolId <= 4 ? 9338 : 9459)},
             nullptr);
    return 0;
}

void TVR1Scene::gizmarkHotspotClicked() {
    // Noted before the base class opens the panel, so gizmarkClosed can tell whether the level
    // changed in between.
    levelAtGizmarkOpen = equationLevel();
    SScene::gizmarkHotspotClicked();
}

void TVR1Scene::gizmarkClosed() {
    SScene::gizmarkClosed();
    if (equationLevel() != levelAtGizmarkOpen) reloadDataSet();
}

// Swaps the problems for those of the new level but keeps the visit, the berries and the solved
// flag. The table gets its new base before chooseProblem, which reads the table.
void TVR1Scene::reloadDataSet() {
    delete dataSet;
    dataSet = new TVR1DataSet(int16_t(stageIndex + 1), visit);
    table->setBase(dataSet->tableBase());
    hasProblem = tvr1stage::chooseProblem(*dataSet, *table, problem);
    if (hasProblem) {
        equation->setNextEquation(TVR1Equation{problem.a, problem.b, problem.op, 0});
        // Binds no link, so a continuation left from an earlier transition does not run after this
        // one.
        equation->bindEvent("transitionFinished", nullptr, nullptr);
        equation->startTransition();
    }
    writeDataSetDebug();
}

void TVR1Scene::writeDataSetDebug() {
    const char* file = dbgTvr1OutputFile();
    const bool toFile = file && *file;
    // With both debug outputs off, it returns before the code is worked out.
    if (!toFile && !dbgDisplayDataSets()) return;
    const std::string code = tvr1stage::dataSetCode(stageIndex + 1, equationLevel(), visit);
    if (toFile) tvr1stage::writeDataSetCodeFile(file, code);
    // The scene calls this again after a level change, so the old text goes before a new one is
    // made.
    delete debugText;
    debugText = nullptr;
    if (dbgDisplayDataSets()) {
        debugText = new RText(590, 460, 255, 12, code.c_str(), 0, 0, gameWindow);
        debugText->setZ(32700);
    }
}

void TVR1Scene::saveStageState() {
    // Needs both the database and the table; without either, nothing is written. A missing branch
    // is saved as 0 berries.
    if (!playerDB || !table) return;
    tvr1stage::writeStageBlock(playerDB->current.stages[stageIndex], solved != 0,
                               berryBranch ? berryBranch->berries : int16_t(0), *table);
    playerDB->WriteCurPData();
}

bool TVR1Scene::cameFromFurther() const {
    return gWorldMem && tvr1stage::cameFromFurther(gWorldMem->priorScene, stageIndex);
}

// ---- registration ------------------------------------------------------------

namespace {

QXSR* sceneClass = nullptr;

struct SceneModule {
    SceneModule() { registerTVR1SceneClass(); }
    ~SceneModule() { unregisterTVR1SceneClass(); }
};

// Registers the class when the program loads and takes it back at exit. It stands below
// sceneClass, which its constructor fills.
SceneModule sceneModule;

}  // namespace

void registerTVR1SceneClass() {
    if (!sceneClass) sceneClass = new QXSR("TVR1Scene", TVR1Scene::create);
}

void unregisterTVR1SceneClass() {
    delete sceneClass;
    // Cleared so that a second call does no harm and the class can be registered again.
    sceneClass = nullptr;
}
