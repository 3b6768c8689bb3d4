// The equation scene's entry, arrival and exits.
#include <cstring>

#include "actions/actionqueue.h"
#include "actions/charactions.h"
#include "actions/compositeaction.h"
#include "actions/movieaction.h"
#include "actions/resactions.h"
#include "framework/media/qxtwindow.h"
#include "games/equations/tvr1actions.h"
#include "games/equations/tvr1scene.h"
#include "games/equations/tvr1shared.h"
#include "games/equations/tvr1stagestate.h"
#include "games/equations/tvr1stoneguy.h"
#include "objects/rambient.h"
#include "objects/rchar/rchar.h"
#include "objects/rchotspot.h"
#include "platform/random.h"
#include "runtime/helpers.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/released.h"
#include "runtime/worldmem.h"
#include "scenes/intermission.h"
#include "scenes/toolkitactions.h"

namespace {

using tvr1speech::Move;
using tvr1speech::Speaker;

constexpr int16_t kForwardGroup = 9160;
constexpr int16_t kBackGroup = 9161;
constexpr int16_t kArrivalGroup = 9162;
constexpr int16_t kAboveBridgeRemark = 9368;
// The stage index is added to this to tell the next scene where the player came from, so index 2
// is stored as 9102.
constexpr int32_t kPriorSceneBase = 9100;
constexpr int32_t kLastStageIndex = 4;

// The three characters' named actions of one way in or out.
struct CharacterMoves {
    // The constants below fill these by position, so a change of order here would give the
    // characters each other's movements.
    int16_t toolkit, radio, gizmark;
};
constexpr CharacterMoves kArrival{9220, 9221, 9222};
constexpr CharacterMoves kExitForward{9223, 9224, 9225};
constexpr CharacterMoves kExitBack{9114, 9115, 9116};

// Adds one queue step that holds all three movements, so the queue treats them as a single unit
// and whatever is added next, such as unloading their resources, comes after them.
void addTogether(ActionQueue* queue, RCharacter* toolkit, RCharacter* radio, RCharacter* gizmark,
                 const CharacterMoves& moves) {
    auto* together = new CompositeAction(1);
    together->add(new CharacterAnimAction(toolkit, moves.toolkit));
    together->add(new CharacterAnimAction(radio, moves.radio));
    together->add(new CharacterAnimAction(gizmark, moves.gizmark));
    queue->addToBack(together);
}

}  // namespace

int16_t TVR1Scene::berriesLeft() const { return berryBranch ? berryBranch->berries : 0; }

// There is no default case, so a speaker outside the listed ones gives null. The characters are
// read at the time of the call and must be set before steps are built.
RCharacter* TVR1Scene::speakerFor(Speaker speaker) const {
    switch (speaker) {
    case Speaker::kStoneGuy:
        return stoneGuy;
    case Speaker::kToolkit:
        return toolkitCharacter;
    case Speaker::kRadio:
        return radioCharacter;
    case Speaker::kGizmark:
        return gizmarkCharacter;
    case Speaker::kHelpA:
        return helpSpeaker1;
    case Speaker::kHelpB:
        return helpSpeaker2;
    }
    return nullptr;
}

// Translates the planned steps into actions one for one, keeping their order. An empty plan gives
// null, which startEntrySequence still passes to runAction together with its done link.
Action* TVR1Scene::makeSteps(const tvr1speech::Steps& steps) {
    if (steps.empty()) return nullptr;
    auto* queue = new ActionQueue(1);
    for (const tvr1speech::Step& step : steps) {
        switch (step.move) {
        case Move::kSpeak:
            queue->addToBack(new SpeechAction(speakerFor(step.speaker), step.speech));
            break;
        case Move::kOpenEyes:
            queue->addToBack(new SGOpenEyesAction(stoneGuy));
            break;
        case Move::kCloseEyes:
            queue->addToBack(new SGCloseEyesAction(stoneGuy));
            break;
        case Move::kOpenMouth:
            queue->addToBack(new SGOpenMouthAction(stoneGuy));
            break;
        case Move::kCloseMouth:
            queue->addToBack(new SGCloseMouthAction(stoneGuy));
            break;
        case Move::kOpenToolkit:
            queue->addToBack(new OpenToolkitAction(this));
            break;
        case Move::kCloseToolkit:
            queue->addToBack(new CloseToolkitAction(this));
            break;
        }
    }
    return queue;
}

// ---- entry and arrival -----------------------------------------------------------

void TVR1Scene::startEntrySequence() {
    // Loaded before any step is built and unloaded in entrySequenceDone. Both look the group up by
    // stageIndex, so the index must not change while the entry runs.
    ResourceRegistry::loadGroup(tvr1stage::artFor(stageIndex).entryGroup);
    tvr1speech::EntryInputs in;
    in.visitedThisRun = visitedThisRun != 0;
    in.practising = practising != 0;
    // Without a player database the introduction counts as not yet heard.
    in.introHeard = playerDB && playerDB->current.tvr1Introduced != 0;
    in.level = equationLevel();
    in.stageIndex = stageIndex;
    in.berries = berriesLeft() > 0;
    in.stageTool = hasStageTool();
    const QXLinkToObj<TVR1Scene> done(this, &TVR1Scene::entrySequenceDone);
    runAction(makeSteps(tvr1speech::entrySteps(in)), &done);
}

void TVR1Scene::entrySequenceDone() {
    ResourceRegistry::unloadGroup(tvr1stage::artFor(stageIndex).entryGroup);
    // The berry ambient comes back only while there are berries to throw; an empty or absent
    // branch leaves it as it is.
    if (berriesLeft() > 0 && berryAmbient) berryAmbient->resume();
    state = 1;
}

void TVR1Scene::arrivalSequence() {
    // A zero result means that the running action does not give way, as BridgeRiseAction does not;
    // the request is then dropped, not kept for later.
    if (!interruptAction()) return;
    for (RCharacter* c : {toolkitCharacter, radioCharacter, gizmarkCharacter})
        if (c) c->hidePose();
    auto* queue = new ActionQueue(1);
    queue->addToBack(new LoadResourceGroupAction(kArrivalGroup));
    // The settled poses come after the group is loaded and before the joint movement, each as its
    // own step.
    for (RCharacter* c : {toolkitCharacter, radioCharacter, gizmarkCharacter})
        queue->addToBack(new SettledPoseAction(c));
    addTogether(queue, toolkitCharacter, radioCharacter, gizmarkCharacter, kArrival);
    queue->addToBack(new UnloadResourceGroupAction(kArrivalGroup));
    // The whole queue is shielded, so no interruption can fall between loading the group and
    // unloading it. Nothing follows the arrival, hence no done link.
    runAction(new NoninterruptibleAction(queue), nullptr);
}

// ---- exits -----------------------------------------------------------------------

void TVR1Scene::sceneHotspotHit() {
    if (!interruptAction()) return;
    const tvr1speech::Remark remark = tvr1speech::forwardRemark(platform::nextRandom());
    // The way out is a chain of links: the remark ends in leaveForward, whose queue ends in
    // goForward, which triggers the change of scene.
    const QXLinkToObj<TVR1Scene> done(this, &TVR1Scene::leaveForward);
    runAction(new NoninterruptibleAction(new SpeechAction(speakerFor(remark.speaker), remark.speech)), &done);
}

void TVR1Scene::forwardHotspotHit() {
    if (!interruptAction()) return;
    // Only a remark, which leads nowhere and, unlike the one in sceneHotspotHit, is not shielded
    // from interruption.
    runAction(new SpeechAction(toolkitCharacter, kAboveBridgeRemark), nullptr);
}

void TVR1Scene::leaveForward() {
    auto* inner = new ActionQueue(1);
    inner->addToBack(new LoadResourceGroupAction(kForwardGroup));
    addTogether(inner, toolkitCharacter, radioCharacter, gizmarkCharacter, kExitForward);
    inner->addToBack(new UnloadResourceGroupAction(kForwardGroup));
    auto* outer = new ActionQueue(1);
    // Only the walk out is shielded. The movie is added to the outer queue, outside the wrapper,
    // so it stays open to interruption.
    outer->addToBack(new NoninterruptibleAction(inner));
    // A movie rewards a stage solved during this visit: none plays in practice, after the last
    // stage or when the stage was already solved on entry.
    if (!practising && stageIndex != kLastStageIndex && !solvedAtEntry) {
        char name[16] = "";
        IntermissionMovies::instance().nextIntermissionMovieName(name);
        // The name starts out empty, and if it is still empty after the call there is no movie to
        // add; the queue then holds just the walk out.
        if (name[0]) {
            auto* movie = new MovieAction(name, 0, 0, 0, 1);
            // The scene is not needed after the movie, because goForward blackens the window next.
            movie->restoreScene = 0;
            outer->addToBack(movie);
        }
    }
    const QXLinkToObj<TVR1Scene> done(this, &TVR1Scene::goForward);
    runAction(outer, &done);
}

void TVR1Scene::goForward() {
    if (gameWindow) {
        // Blackened first and only then cut off from updates, so the window stays black until
        // updates are enabled again.
        blackenGameWindow(gameWindow);
        gameWindow->updateEnabled = 0;
    }
    // Stored before the trigger, since the event's receiver may already move on to the next scene
    // and read it.
    if (gWorldMem) gWorldMem->priorScene = kPriorSceneBase + stageIndex;
    trigger(practising ? "gotoPracticeMap" : "goForward");
}

void TVR1Scene::leaveBack() {
    // The way back has the same load, move and unload steps as the way forward, but neither a
    // remark nor a movie. Its link leads to goBack, which triggers the same event in practice and
    // in the normal game.
    if (!interruptAction()) return;
    auto* queue = new ActionQueue(1);
    queue->addToBack(new LoadResourceGroupAction(kBackGroup));
    addTogether(queue, toolkitCharacter, radioCharacter, gizmarkCharacter, kExitBack);
    queue->addToBack(new UnloadResourceGroupAction(kBackGroup));
    const QXLinkToObj<TVR1Scene> done(this, &TVR1Scene::goBack);
    runAction(new NoninterruptibleAction(queue), &done);
}

void TVR1Scene::goBack() {
    if (gWorldMem) gWorldMem->priorScene = kPriorSceneBase + stageIndex;
    trigger("goBack");
}
