// The word-bridge scene's speech: the introduction, the explanations that
// follow it or the area's tool, the tool prompt, the answers to clicks on
// the characters and the strips, and the radio help.
//
// Every flow builds its whole queue before it runs it, so a flow whose done
// link runs at once (an empty queue, or an interrupt that skips the chain)
// still finds its own bookkeeping done.
#include "actions/actionqueue.h"
#include "actions/compositeaction.h"
#include "actions/soundaction.h"
#include "games/bridge/tvr3actions.h"
#include "games/bridge/tvr3bridge.h"
#include "games/bridge/tvr3container.h"
#include "games/bridge/tvr3scene.h"
#include "games/bridge/tvr3tile.h"
#include "runtime/playerdb.h"
#include "scenes/toolkitactions.h"

using namespace tvr3;

namespace {

// The introduction's cases, tested in this order.
enum class Opening { kPractice, kFirstTime, kNewArea, kReturnWithTiles, kReturnToolGiven, kReturnNoTool,
                   kFirstEntryComplete, kFirstEntryOpen };

// The Vuk's hint of area 4 and the toolkit character's level lines there,
// by level column (1; 2 or 3; 4).
constexpr int16_t kVukLastAreaHint[3] = {15095, 15096, 15097};
constexpr int16_t kToolkitLastAreaHint[3] = {15183, 15184, 15185};
constexpr int16_t kToolkitLastAreaPair[3][2] = {{15191, 15192}, {15191, 15194}, {15195, 15196}};

// Any non-zero toggle counts as set, so 0 gives 1 and everything else gives 0.
uint8_t flipped(uint8_t toggle) { return toggle ? 0 : 1; }

}  // namespace

// With the area's tool already owned, the block ends after two radio lines, leaves the toolkit
// open and ignores prompt. Without it, three lines follow, the toolkit closes again, and prompt
// decides whether the Vuk adds his request.
void TVR3Scene::queueToolBlock(ActionQueue* queue, bool prompt) {
    queue->addToBack(new OpenToolkitAction(this));
    if (hasAreaTool()) {
        queue->addToBack(say(kRadio, 15120));
        queue->addToBack(say(kRadio, 15121));
        return;
    }
    for (int16_t line : {15122, 15123, 15124}) queue->addToBack(say(kRadio, line));
    queue->addToBack(new CloseToolkitAction(this));
    if (prompt) queue->addToBack(say(kVuk, 15112));
}

void TVR3Scene::playIntroduction() {
    const PlayerRecord& record = playerDB->current;
    const int32_t supply = supplyCount();
    // The value that stays when no test below matches: the area is in progress, its introduction
    // has not been heard by this scene, and the bridge is not sealed. The order matters, since
    // practice must win over whatever the player record says.
    Opening entry = Opening::kFirstEntryOpen;
    if (practising) entry = Opening::kPractice;
    else if (record.tvr3Visited == 0) entry = Opening::kFirstTime;
    else if (record.bridgeAreas[area].TVR3BridgeInProgress == 0) entry = Opening::kNewArea;
    else if (introductionHeard && supply > 0) entry = Opening::kReturnWithTiles;
    else if (introductionHeard) entry = toolGiven ? Opening::kReturnToolGiven : Opening::kReturnNoTool;
    else if (bridgeSealed()) entry = Opening::kFirstEntryComplete;

    // The phase decides which lines later clicks and help requests get, so it is set before any
    // speech runs. On kFirstEntryOpen a supply of 2 gives kPhasePlaying and a supply of 0 gives
    // kPhaseNeedTool.
    switch (entry) {
    case Opening::kReturnWithTiles: phase = kPhasePlaying; break;
    case Opening::kFirstEntryComplete: phase = kPhaseComplete; break;
    case Opening::kFirstEntryOpen: phase = supply > 0 ? kPhasePlaying : kPhaseNeedTool; break;
    default: phase = kPhaseNeedTool; break;
    }

    auto* queue = new ActionQueue(1);
    if (entry == Opening::kFirstTime) {
        // The spoken greeting and the intro sound form one entry of the queue; the toolkit
        // character's answer comes behind both.
        auto* greeting = new CompositeAction(1);
        greeting->add(say(kRadio, 15118));
        greeting->add(new SoundAction(kIntroSound));
        queue->addToBack(greeting);
        queue->addToBack(say(kToolkit, 15151));
        queue->addToBack(say(kRadio, 15119));
        queue->addToBack(say(kToolkit, 15152));
    }
    if (entry == Opening::kNewArea && area == 4) {
        // The leading 6 is the number of lines in the list and must change with it.
        const TVR3Lines lastArea{6, {{kToolkit, 15159}, {kGizmark, 15051}, {kLastArea, 15059}, {kRadio, 15128},
                                     {kLastArea, 15060}, {kLastArea, 15061}}};
        queueLines(queue, lastArea);
    }
    // These are exactly the cases that were given kPhaseNeedTool above. A player who has tiles, or
    // a finished bridge, is not sent to the toolkit again.
    const bool vukIntroduction = entry == Opening::kPractice || entry == Opening::kFirstTime ||
                                 entry == Opening::kNewArea || entry == Opening::kReturnToolGiven ||
                                 entry == Opening::kReturnNoTool || (entry == Opening::kFirstEntryOpen && supply == 0);
    if (vukIntroduction) {
        queue->addToBack(new TVR3OpenEyesAction(vuk));
        queue->addToBack(say(kVuk, area == 4 ? 15087 : 15066));
        queue->addToBack(say(kVuk, 15067));
        queue->addToBack(say(kVuk, kVukAreaLine[area]));
        queue->addToBack(say(kVuk, 15069));
        queue->addToBack(say(kToolkit, kToolkitAreaLine[area]));
        queue->addToBack(say(kToolkit, 15154));
        queueToolBlock(queue, false);
    }
    // A finished area 4 has no farewell here, so its queue stays empty.
    if (entry == Opening::kFirstEntryComplete && area < 4) queue->addToBack(say(kFarewell[area].who, kFarewell[area].speech));

    // Flags left from an earlier introduction are wiped first, then each case sets its own.
    // kFirstEntryComplete leaves all four at 0, so nothing is explained on a finished bridge.
    pendingSpitExplanation = pendingAreaExplanation = pendingVukSpeech = pendingReturnSpeeches = 0;
    // Stays null unless tiles are already at hand. In the other cases the flags keep the
    // explanations waiting until playPendingExplanations is called on its own.
    void (TVR3Scene::*next)() = nullptr;
    switch (entry) {
    case Opening::kPractice:
    case Opening::kFirstTime:
    case Opening::kReturnNoTool:
        pendingSpitExplanation = pendingAreaExplanation = pendingVukSpeech = 1;
        break;
    case Opening::kNewArea:
        pendingSpitExplanation = pendingAreaExplanation = 1;
        break;
    case Opening::kReturnWithTiles:
    case Opening::kReturnToolGiven:
        pendingReturnSpeeches = 1;
        // Area 0 gets no area explanation on a return; areas 1 to 4 do.
        pendingAreaExplanation = area != 0;
        if (entry == Opening::kReturnWithTiles) next = &TVR3Scene::playPendingExplanations;
        break;
    case Opening::kFirstEntryComplete:
        break;
    case Opening::kFirstEntryOpen:
        pendingSpitExplanation = pendingAreaExplanation = pendingVukSpeech = 1;
        if (supply > 0) next = &TVR3Scene::playPendingExplanations;
        break;
    }
    // Must come after the flags are set: with an empty queue, playPendingExplanations may run
    // inside this call and would otherwise find nothing pending.
    runWith(queue, next);
    // Practice leaves the mark alone, so it does not turn a later real entry into a return.
    if (!practising) introductionHeard = 1;
}

// Queues whatever is pending in a fixed order and clears each flag as its part is added, so a
// second call repeats nothing. With no flag set the queue is empty and control passes straight on
// to explainBlankTile, then promptForTool.
void TVR3Scene::playPendingExplanations() {
    auto* queue = new ActionQueue(1);
    if (pendingReturnSpeeches) {
        pendingReturnSpeeches = 0;
        queue->addToBack(say(kRadio, 15129));
        if (area != 0) queue->addToBack(say(kToolkit, 15164));
    }
    if (pendingSpitExplanation) {
        pendingSpitExplanation = 0;
        queue->addToBack(new TVR3OpenEyesAction(vuk));
        // The Vuk's tile is spat out within this queue, before the done link runs, so
        // explainBlankTile can look at it in spitContainer.
        queue->addToBack(new TVR3SpitTileAction(dataSet, vuk, spitContainer));
        for (int16_t line : {15070, 15072, 15073}) queue->addToBack(say(kVuk, line));
    }
    if (pendingAreaExplanation) {
        pendingAreaExplanation = 0;
        // Each part opens the eyes for itself, because the parts before it may be absent.
        queue->addToBack(new TVR3OpenEyesAction(vuk));
        queue->addToBack(say(kVuk, 15074));
        queue->addToBack(say(kVuk, 15075));
        queueLines(queue, kAreaExplanation[tableRow()]);
    }
    if (pendingVukSpeech) {
        pendingVukSpeech = 0;
        queue->addToBack(new TVR3OpenEyesAction(vuk));
        queue->addToBack(say(kVuk, 15077));
    }
    runWith(queue, &TVR3Scene::explainBlankTile);
}

void TVR3Scene::explainBlankTile() {
    // Null both when there is no container and when it holds no tile; either way the blank-tile
    // line is skipped.
    const TVR3Tile* spat = spitContainer ? spitContainer->tile : nullptr;
    // One empty word is enough to make a tile blank. The line is spoken once, and both branches
    // end in promptForTool, so the chain is never cut short here.
    if (!blankTileExplained && spat && (spat->firstWord().empty() || spat->secondWord().empty())) {
        blankTileExplained = 1;
        runWith(say(kVuk, 15115), &TVR3Scene::promptForTool);
        return;
    }
    promptForTool();
}

void TVR3Scene::promptForTool() {
    // The chain ends quietly while there is a tile to play. At a supply of 0 the player is sent
    // for the tool and the phase returns to kPhaseNeedTool, which also changes the answers to
    // clicks.
    if (supplyCount() >= 1) return;
    auto* queue = new ActionQueue(1);
    queue->addToBack(say(kToolkit, 15198));
    queue->addToBack(say(kToolkit, 15199));
    queueToolBlock(queue, true);
    runWith(queue, nullptr);
    phase = kPhaseNeedTool;
}

// ---- clicks ---------------------------------------------------------------------------

void TVR3Scene::vukClicked() {
    // A refused interrupt drops the click whole: no speech, and the toggle keeps its value, so no
    // line is skipped.
    if (!interruptAction()) return;
    auto* queue = new ActionQueue(1);
    queue->addToBack(new TVR3OpenEyesAction(vuk));
    const bool second = vukClickToggle != 0;
    if (phase == kPhaseNeedTool) {
        // The first answer depends on the area, the second is shared: area 2 says 15103 and then
        // 15106. Area 4 gives 15105, the last number before the shared line.
        queue->addToBack(say(kVuk, int16_t(second ? 15106 : 15101 + area)));
    } else if (phase == kPhasePlaying) {
        if (second) {
            queue->addToBack(say(kVuk, 15080));
            queue->addToBack(say(kVuk, 15081));
        } else {
            queue->addToBack(say(kVuk, 15084));
            queue->addToBack(say(kVuk, area < 4 ? kMismatchHint[area] : kVukLastAreaHint[levelColumn()]));
        }
    } else if (phase == kPhaseComplete && area < 4) {
        // Area 3 gives 15110, just below the shared 15111. Area 4 is kept out by the test, so
        // there the Vuk only opens his eyes.
        queue->addToBack(say(kVuk, int16_t(second ? 15111 : 15107 + area)));
    }
    // One toggle serves all phases, so a single click while the tool is needed makes the first
    // click in play give the second answer.
    vukClickToggle = flipped(vukClickToggle);
    runWith(queue, nullptr);
}

void TVR3Scene::toolkitCharClicked() {
    if (!interruptAction()) return;
    auto* queue = new ActionQueue(1);
    const bool second = toolkitCharClickToggle != 0;
    if (phase == kPhaseNeedTool) {
        if (second) {
            queue->addToBack(say(kToolkit, area == 4 ? 15175 : 15174));
        } else {
            queue->addToBack(say(kToolkit, 15176));
            queue->addToBack(say(kToolkit, 15177));
        }
    } else if (phase == kPhasePlaying) {
        if (!second) {
            queue->addToBack(say(kToolkit, 15178));
            // Areas 0 to 3 count up from 15179, so area 1 says 15180; area 4 picks by level column
            // instead.
            queue->addToBack(say(kToolkit, area < 4 ? int16_t(15179 + area) : kToolkitLastAreaHint[levelColumn()]));
        } else if (area < 3) {
            // Areas 0 to 2 have one line each, 15186 to 15188. Area 3 needs two, and area 4 takes
            // a pair from the table, so neither fits the sum.
            queue->addToBack(say(kToolkit, int16_t(15186 + area)));
        } else if (area == 3) {
            queue->addToBack(say(kToolkit, 15189));
            queue->addToBack(say(kToolkit, 15190));
        } else {
            for (int16_t line : kToolkitLastAreaPair[levelColumn()]) queue->addToBack(say(kToolkit, line));
        }
    } else if (phase == kPhaseComplete) {
        // Both clicks give the same line here, yet the toggle below still flips.
        queue->addToBack(say(kToolkit, 15197));
    }
    toolkitCharClickToggle = flipped(toolkitCharClickToggle);
    runWith(queue, nullptr);
}

void TVR3Scene::radioCharClicked() {
    if (!interruptAction()) return;
    auto* queue = new ActionQueue(1);
    const bool second = radioCharClickToggle != 0;
    if (phase == kPhaseNeedTool) {
        if (second) {
            queue->addToBack(say(kRadio, 15211));
        } else {
            queue->addToBack(say(kRadio, 15138));
            queue->addToBack(say(kRadio, 15139));
        }
    } else if (phase == kPhasePlaying) {
        // Unlike the other two characters, the radio's answers do not depend on the area.
        queue->addToBack(say(kRadio, second ? 15142 : 15141));
    } else if (phase == kPhaseComplete) {
        queue->addToBack(say(kRadio, 15143));
    }
    radioCharClickToggle = flipped(radioCharClickToggle);
    runWith(queue, nullptr);
}

void TVR3Scene::lastAreaCharClicked() {
    // The interrupt comes before the phase test, so in kPhaseComplete a click still stops the
    // current action although no line follows.
    if (!interruptAction()) return;
    if (phase == kPhaseNeedTool) {
        runWith(say(kLastArea, 15062), nullptr);
    } else if (phase == kPhasePlaying) {
        // The step runs 0, 1, 2 and back, giving 15063, 15064, 15065, then 15063 again. It is
        // advanced before the speech starts.
        const int16_t line = int16_t(15063 + lastAreaCharClickStep % 3);
        lastAreaCharClickStep = uint8_t((lastAreaCharClickStep + 1) % 3);
        runWith(say(kLastArea, line), nullptr);
    }
}

void TVR3Scene::rightStripHit() {
    if (!interruptAction()) return;
    if (phase == kPhaseNeedTool || phase == kPhasePlaying) {
        runWith(say(kToolkit, area == 4 ? 15175 : 15174), nullptr);
    } else if (phase == kPhaseComplete) {
        // The toggle picks the speaker as well as the line, and flips only in this phase: the
        // toolkit character first, the radio next.
        Action* line = rightStripToggle ? say(kRadio, 15252) : say(kToolkit, 15251);
        rightStripToggle = flipped(rightStripToggle);
        runWith(line, nullptr);
    }
}

void TVR3Scene::leftStripHit() {
    if (!interruptAction()) return;
    auto* queue = new ActionQueue(1);
    if (phase == kPhaseComplete) queue->addToBack(new TVR3CloseEyesAction(vuk));
    // Leaving hangs on the done link, so on a finished bridge the Vuk's eyes close before exitLeft
    // runs. In other phases the queue is empty and the exit follows at once.
    runWith(queue, &TVR3Scene::exitLeft);
}

// ---- the radio help -------------------------------------------------------------------

Action* TVR3Scene::makeHelpAction() {
    // The queue is built and returned without being run. helpStep moves on while building, so a
    // help action that is never played still uses up its step.
    auto* queue = new ActionQueue(1);
    if (phase == kPhaseNeedTool) {
        if (!hasAreaTool()) {
            if (helpStep == 0) {
                queue->addToBack(say(kHelpA, 15215));
            } else {
                queue->addToBack(say(kHelpB, 15216));
                queue->addToBack(say(kHelpB, 15217));
            }
        } else {
            queue->addToBack(helpStep == 0 ? say(kHelpB, 15213) : say(kHelpA, 15214));
        }
        // helpStep is shared by all phases. In play it can reach 7, and a 5 carried over to here
        // counts as the second answer and then becomes 0.
        helpStep = helpStep == 0 ? 1 : 0;
    } else if (phase == kPhasePlaying) {
        // Places still to fill, less one if the spit container holds a tile that could fill one.
        // With 12 places, 9 filled and a tile there, this is 12 - 9 - 1 = 2.
        const int32_t empty = (bridge ? bridge->places - bridge->placedCount : 0) -
                              (spitContainer && spitContainer->tile ? 1 : 0);
        // Needs exactly three tiles in the tray and at most three places left, and happens once.
        // The step below still advances, so the regular help at that step is passed over until the
        // count of eight comes round.
        if (tray && tray->tileCount == 3 && empty <= 3 && !nearlyDoneHintGiven) {
            queue->addToBack(say(kHelpB, 15264));
            queue->addToBack(say(kHelpB, 15265));
            nearlyDoneHintGiven = 1;
        } else {
            queueLines(queue, playHelp(area, levelColumn(), helpStep));
        }
        helpStep = uint8_t((helpStep + 1) % 8);
    } else if (phase == kPhaseComplete) {
        queue->addToBack(helpStep == 0 ? say(kHelpA, 15249) : say(kHelpB, 15250));
        helpStep = helpStep == 0 ? 1 : 0;
    }
    return queue;
}
