// The word-bridge scene's play: the area's tool, picking, carrying and
// dropping tiles, the completed bridge and the scepter. Each reaction is one
// owning queue run as the scene's action, most of them followed by a speech
// flow (tvr3speech.cpp) through its done link.
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "actions/actionqueue.h"
#include "actions/animact.h"
#include "actions/compositeaction.h"
#include "actions/movieaction.h"
#include "actions/resactions.h"
#include "actions/soundaction.h"
#include "framework/media/qxanimdata.h"
#include "games/bridge/tvr3actions.h"
#include "games/bridge/tvr3bridge.h"
#include "games/bridge/tvr3container.h"
#include "games/bridge/tvr3dataset.h"
#include "games/bridge/tvr3klippers.h"
#include "games/bridge/tvr3pacer.h"
#include "games/bridge/tvr3scene.h"
#include "games/bridge/tvr3scepter.h"
#include "games/bridge/tvr3tile.h"
#include "games/bridge/tvr3vuk.h"
#include "objects/rchar/rchar.h"
#include "platform/random.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "scenes/toolkitactions.h"

using namespace tvr3;

namespace {

// Answers the player's moves with queues of sounds, speeches and animations. The drop handlers
// first ask the running action to give way; if it refuses, a tile or scepter that must move is
// moved directly and the queued reaction is skipped or deleted. An accepted reaction goes to
// runWith, whose continuation carries on with the next flow or leaves the scene. A fitting tile
// that fills the last place is passed on to the completion, which seals the bridge on either path.
// While a tile is carried, one companion character keeps a held animation turned towards it.
constexpr double kPi = 3.14159265358979323846;

}  // namespace

// The strict comparison keeps the earlier entry on a tie, and the 2 added turns a table index into
// a sequence number. For 52 degrees, 45 is 7 away and 60 is 8 away, so index 3 wins and the result
// is sequence 5; 53 degrees gives sequence 6.
int32_t tvr3::lookSequenceForAngle(int32_t degrees) {
    int32_t best = 0;
    for (int32_t k = 1; k < 7; ++k)
        if (std::abs(degrees - kLookAngles[k]) < std::abs(degrees - kLookAngles[best])) best = k;
    return best + 2;
}

// Window y grows downwards, so the vertical difference is taken as eye minus point to make upward
// angles positive. Points to the left of the eye give more than 90 or less than -90, which
// lookSequenceForAngle maps to its last or first entry.
int32_t tvr3::lookAngle(int32_t eyeX, int32_t eyeY, int32_t x, int32_t y) {
    return int32_t(std::atan2(double(eyeY - y), double(x - eyeX)) * 180.0 / kPi);
}

// ---- the area's tool ---------------------------------------------------------------

int32_t TVR3Scene::acceptTool(int32_t toolId) {
    // Returns 1 only when the tool is taken. If the running action refuses to stop, the tool is
    // turned down without a sound or speech.
    if (!interruptAction()) return 0;
    // A sealed bridge needs no more tiles, so even the area's own tool is refused, before the
    // supply is looked at.
    if (bridgeSealed()) {
        runWith(owningQueueOf({new SoundAction(kRefusedSound), say(kRadio, 15150), say(kToolkit, 15209)}), nullptr);
        return 0;
    }
    // Area 2 takes tool 12, and only while the supply is empty.
    const bool areaTool = toolId == kFirstTool + area;
    if (areaTool && supplyCount() < 1) {
        runWith(owningQueueOf({new SoundAction(kToolSound), new CloseToolkitAction(this), say(kRadio, 15125)}),
                &TVR3Scene::playPendingExplanations);
        // The supply, phase and flag change now and not at the end of the queue, so cutting the
        // speech short cannot lose the refill.
        klippers->refill();
        phase = kPhasePlaying;
        toolGiven = 1;
        return 1;
    }
    // An area tool that gets this far came while tiles were still in supply. In area 2, tool 12
    // then gives 15156, tools 10, 11, 13 and 14 give 15155, and any other number keeps 15266.
    int16_t speech = 15266;  // a tool of another game
    if (areaTool) speech = 15156;
    else if (toolId >= kFirstTool && toolId < kFirstTool + 5) speech = 15155;
    runWith(owningQueueOf({new SoundAction(kRefusedSound), say(kToolkit, speech)}), nullptr);
    return 0;
}

// ---- picking and carrying --------------------------------------------------------------

bool TVR3Scene::canPickTile() {
    if (!interruptAction()) return false;
    // The supply is only tested here; klippers->use() is called in tilePicked, once the pick
    // really happens.
    if (supplyCount() >= 1) return true;
    if (emptySupplyToggle == 0)
        runWith(owningQueueOf({say(kRadio, 15138), say(kRadio, 15139)}), nullptr);
    else
        runWith(owningQueueOf({say(kToolkit, 15176), say(kToolkit, 15177)}), nullptr);
    // Flips on each refusal, so the radio and the toolkit take turns at explaining the empty
    // supply.
    emptySupplyToggle = emptySupplyToggle == 0 ? 1 : 0;
    return false;
}

void TVR3Scene::tilePicked(TVR3Tile* tile) {
    klippers->use();
    const bool radio = platform::nextRandom() % 2 == 0;
    // A character still looking from an earlier pick is released before the pointer is
    // overwritten; otherwise nothing would remember to end its held animation.
    if (lookingChar) lookingChar->releaseHeldAnim();
    lookingChar = radio ? radioChar : toolkitChar;
    lookingChar->holdAnim(radio ? kRadioLook : kToolkitLook);
    // Sets the sequence straight away, so the pose already fits the tile before it is first moved.
    lookAtTile(tile);
}

void TVR3Scene::lookAtTile(TVR3Tile* tile) {
    if (!lookingChar || !tile) return;
    const QXRect& body = lookingChar->bounds();
    const bool radio = lookingChar == radioChar;
    // The eye is an offset from the body's top left corner, different for each character. With the
    // toolkit's body at 100, 300 the eye is at 122, 300; a tile centred on 222, 250 then lies at
    // 26 degrees, nearest to 30, which selects sequence 4.
    const int32_t eyeX = body.left + (radio ? 23 : 22);
    const int32_t eyeY = body.top + (radio ? 21 : 0);
    const QXRect& r = tile->bounds();
    const int32_t angle = lookAngle(eyeX, eyeY, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    lookingChar->setHeldAnimSequence(lookSequenceForAngle(angle));
}

void TVR3Scene::stopLookingAtTile() {
    // The pointer is null when no tile is carried, so an extra call does nothing.
    if (!lookingChar) return;
    lookingChar->releaseHeldAnim();
    lookingChar = nullptr;
}

// ---- drops ---------------------------------------------------------------------------

void TVR3Scene::snapBackWith(TVR3Tile* tile, int16_t vukSpeech) {
    if (!interruptAction()) {
        tile->snapBack(nullptr);
        return;
    }
    Action* back = new TVR3SnapBackAction(tile);
    // The snap-back becomes the first step of an owning queue, so the speech follows the movement.
    // With speech 0 it runs as a plain action.
    if (vukSpeech) back = owningQueueOf({back, say(kVuk, vukSpeech)});
    runWith(back, &TVR3Scene::promptForTool);
}

void TVR3Scene::rejectBridgeDrop(TVR3Tile* tile) { snapBackWith(tile, 15210); }

void TVR3Scene::trayFull(TVR3Tile* tile) { snapBackWith(tile, 15117); }

void TVR3Scene::tileDroppedOutside(TVR3Tile* tile) { snapBackWith(tile, 0); }

// Takes over the queue on both paths, so a caller must not touch it afterwards. The flag must be
// the result of interruptAction taken before the call.
void TVR3Scene::runReaction(bool interrupted, ActionQueue* queue, void (TVR3Scene::*next)()) {
    if (interrupted) {
        runWith(queue, next);
        return;
    }
    // The scene runs one action: the one that refused goes on alone.
    delete queue;
}

void TVR3Scene::tileStoredInTray() {
    const bool interrupted = interruptAction() != 0;
    runReaction(interrupted,
                owningQueueOf({new SoundAction(kStoredSound), new TVR3SpitTileAction(dataSet, vuk, spitContainer)}),
                &TVR3Scene::explainBlankTile);
}

void TVR3Scene::dropMismatchedTile(TVR3Tile* tile) {
    // A refusal still removes the tile, but leaves mismatchStep alone, so no speech of the cycle
    // is skipped.
    if (!interruptAction()) {
        tile->fallAway(nullptr);
        return;
    }
    const int32_t column = levelColumn();
    // The last area's table is indexed by level, not by column. Column 2 is level 4 and needs
    // entry 3; levels 2 and 3 share column 1, whose entry equals entry 2.
    const int16_t hint = area < 4 ? kMismatchHint[area] : kMismatchHintLastArea[column == 2 ? 3 : column];
    ActionQueue* queue = owningQueueOf({new TVR3TileDropAction(tile), new TVR3SpitTileAction(dataSet, vuk, spitContainer),
                                        say(kVuk, 15084), say(kVuk, hint)});
    // Over four mismatches the first and third get only the area's hint, while the second and
    // fourth add two more lines; then the cycle starts again.
    if (mismatchStep == 1) {
        queue->addToBack(say(kVuk, 15080));
        queue->addToBack(say(kVuk, 15081));
    } else if (mismatchStep == 3) {
        queue->addToBack(say(kVuk, 15082));
        queue->addToBack(say(kVuk, 15083));
    }
    mismatchStep = uint8_t((mismatchStep + 1) % 4);
    runWith(queue, &TVR3Scene::explainBlankTile);
}

void TVR3Scene::tilePlaced() {
    const bool interrupted = interruptAction() != 0;
    // Completion is tested whether or not the interrupt was accepted, because a full bridge has to
    // be sealed in both cases.
    if (bridge->complete()) {
        completeBridge(interrupted);
        return;
    }
    ActionQueue* queue = owningQueueOf({new SoundAction(kPlacedSound)});
    // Makes a new action on each call, since the queue owns and deletes what it is given.
    auto spit = [&]() -> Action* { return new TVR3SpitTileAction(dataSet, vuk, spitContainer); };
    auto add = [&](std::initializer_list<Action*> actions) {
        for (Action* a : actions) queue->addToBack(a);
    };
    switch (placementSpeechStep) {
    case 0:
        add({say(kVuk, 15113), spit(), say(kVuk, 15253), say(kVuk, 15254)});
        break;
    case 1:
        add({say(kVuk, 15114), spit(), say(kVuk, 15255), say(kVuk, 15256)});
        break;
    case 2:
        add({spit(), say(kRadio, 15257)});
        break;
    default:
        add({spit()});
        break;
    }
    // Stops at 3, from where the default case gives only the sound and the new tile. The step
    // moves on even if runReaction drops the queue.
    if (placementSpeechStep < 3) ++placementSpeechStep;
    runReaction(interrupted, queue, &TVR3Scene::explainBlankTile);
}

// ---- the completed bridge ---------------------------------------------------------------

void TVR3Scene::completeBridge(bool interrupted) {
    extendLeftStrip();
    // No new background animation starts from here, but one already shown plays to its end. That
    // is why the queue below has its own pacing step before the completion animation.
    if (pacer) pacer->stop(nullptr);

    // The sealed art and the sound are loaded ahead of the seal step that uses them. Area 2 loads
    // group 15012 and sound 14987.
    ActionQueue* queue = owningQueueOf({new SoundAction(kPlacedSound), say(kCompletionSpeech[area].who, kCompletionSpeech[area].speech),
                                        new LoadResourceGroupAction(int16_t(kSealedGroup + area)),
                                        new LoadResourceAction("WAVE", kSealSound + area)});
    auto* seal = new CompositeAction(1);
    seal->add(new TVR3SealBridgeAction(bridge));
    seal->add(new SoundAction(int16_t(kSealSound + area)));
    queue->addToBack(seal);
    auto* together = new CompositeAction(1);
    together->add(say(kToolkit, 15202));
    together->add(say(kRadio, 15147));
    queue->addToBack(together);

    // Outside practice the player stays in areas 0 to 3 after the ceremony and leaves through
    // exitLeft, which goes forward once the phase is complete.
    void (TVR3Scene::*next)() = practising ? &TVR3Scene::exitToPracticeMap : nullptr;
    if (area == 4) {
        if (!practising) {
            // The game is finished from here on, whatever happens to the scene.
            if (playerDB) {
                playerDB->current.playerWon = 1;
                playerDB->WriteCurPData();
            }
            auto* movie = new MovieAction(kFinalMovie, 0, 0, kFinalMovieBuffer, 1);
            movie->restoreScene = 0;
            queue->addToBack(movie);
            next = &TVR3Scene::exitAfterMovie;
        }
    } else {
        queue->addToBack(say(kToolkit, kAfterSealSpeech[area]));
        // The animation's group is loaded just before it and unloaded just after it, so the order
        // of these steps matters.
        queue->addToBack(new LoadResourceGroupAction(int16_t(kCompletionGroup + area)));
        if (pacer) queue->addToBack(new TVR3StopPacingAction(pacer));
        auto* anim = new AnimAction(kCompletionAnim[area], kUseRegPoint, kUseRegPoint, kCharZ, kCompletionAnimSound[area]);
        anim->setFrameRate(kCompletionFrameRate);
        anim->setSoundLoops(-1);
        queue->addToBack(anim);
        queue->addToBack(new UnloadResourceGroupAction(int16_t(kCompletionGroup + area)));
        if (!practising) queue->addToBack(say(kFarewell[area].who, kFarewell[area].speech));
    }
    // Set before the ceremony runs, so leaving in the middle of it already counts as going
    // forward.
    phase = kPhaseComplete;
    if (interrupted) {
        runWith(queue, next);
        return;
    }
    // The flow that refused goes on; the bridge is sealed without the
    // ceremony, so the saved block and the next visit see it complete.
    delete queue;
    // The deleted queue held the step that loads this group, so it is loaded directly before the
    // bridge is sealed.
    ResourceRegistry::loadGroup(kSealedGroup + area);
    bridge->seal(nullptr);
}

// ---- the scepter --------------------------------------------------------------------

void TVR3Scene::scepterDropped() {
    if (!interruptAction()) {
        scepter->snapBack(nullptr);
        return;
    }
    // The word under the tip before the scepter goes home.
    const std::string word = dataSet->wordAtPoint(scepter->tipX(), scepter->tipY());
    ActionQueue* queue = owningQueueOf({new TVR3ScepterSnapBackAction(scepter)});
    // With no word under the tip, or a word whose speech is 0, the scepter just goes home.
    if (!word.empty())
        if (const int32_t speech = dataSet->speechFor(word.c_str())) queue->addToBack(say(kVuk, int16_t(speech)));
    runWith(queue, nullptr);
}
