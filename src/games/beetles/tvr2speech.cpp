// The beetle scene's speech flows: fidgets, the five introductions, the
// tool offer, the rule explanation, the solved speech, the click answers,
// the exit strips' flows and the radio help. The words are chosen by the
// tables of tvr2speech.h; the members below turn them into actions.
#include "games/beetles/tvr2speech.h"

#include "actions/actionqueue.h"
#include "actions/charactions.h"
#include "actions/compositeaction.h"
#include "actions/movieaction.h"
#include "actions/resactions.h"
#include "actions/soundaction.h"
#include "framework/media/qxanimdata.h"
#include "games/beetles/tvr2actions.h"
#include "games/beetles/tvr2plindo.h"
#include "games/beetles/tvr2scene.h"
#include "objects/fidgmgr.h"
#include "objects/rchar/rchar.h"
#include "objects/rtext.h"
#include "runtime/playerdb.h"
#include "runtime/worldmem.h"
#include "scenes/intermission.h"
#include "scenes/toolkit.h"
#include "scenes/toolkitactions.h"

namespace tvr2speech {

namespace {

constexpr int32_t kShapeStonesScene = 13000;

// Speech numbers are narrowed to 16 bits here, so they must not exceed 32767.
Step speak(Speaker who, int32_t speech) { return {Step::kSpeak, who, int16_t(speech)}; }
Step plindo(int32_t speech) { return speak(Speaker::kPlindo, speech); }
Step toolkit(int32_t speech) { return speak(Speaker::kToolkit, speech); }
Step radio(int32_t speech) { return speak(Speaker::kRadio, speech); }
Step helpA(int32_t speech) { return speak(Speaker::kHelpA, speech); }
Step helpB(int32_t speech) { return speak(Speaker::kHelpB, speech); }
const Step kEyes{Step::kEyes, Speaker::kPlindo, 0};

// Counts any non-zero value as set, so the result is 0 or 1 even for a larger counter.
uint8_t flipped(uint8_t toggle) { return toggle == 0 ? 1 : 0; }
int32_t areaSlot(int32_t area) { return area >= 0 && area <= 4 ? area : 0; }
int32_t artSlot(int32_t set) { return set >= 0 && set <= 5 ? set : 0; }

}  // namespace

// Chooses the words and the next toggle without touching the scene; the caller stores the returned
// counter. Only kToolMissing and kPlaying alternate between two answers; the other phases hand the
// toggle back unchanged.
Answer toolkitAnswer(const View& v, uint8_t toggle) {
    switch (v.phase) {
        case TVR2Scene::kToolOffered: return {{toolkit(13512)}, toggle};
        case TVR2Scene::kToolMissing: return {{toolkit(toggle == 0 ? 13514 : 13716)}, flipped(toggle)};
        case TVR2Scene::kPlaying:
            if (toggle == 0) return {{toolkit(13515), toolkit(v.level == 3 ? 13513 : 13511)}, 1};
            // The reminder is picked by art set, not by area, because one area can show different
            // art at different levels.
            return {{toolkit(TVR2Scene::kRuleReminder[artSlot(v.artSet)]), toolkit(v.level == 3 ? 13523 : 13522)}, 0};
        case TVR2Scene::kSolvedNow: return {{toolkit(13525)}, toggle};
        case TVR2Scene::kSolvedBefore: return {{toolkit(13528)}, toggle};
        default: return {{}, toggle};
    }
}

Answer radioAnswer(const View& v, uint8_t toggle) {
    switch (v.phase) {
        case TVR2Scene::kToolOffered: return {{radio(13552)}, toggle};
        case TVR2Scene::kToolMissing:
            if (toggle == 0) return {{radio(13548), radio(13549)}, 1};
            return {{radio(13553)}, 0};
        case TVR2Scene::kPlaying:
            if (toggle == 0) return {{radio(v.level == 3 ? 13555 : 13554)}, 1};
            return {{radio(v.area == 0 ? 13556 : 13557)}, 0};
        case TVR2Scene::kSolvedNow: return {{radio(13561)}, toggle};
        case TVR2Scene::kSolvedBefore: return {{radio(13562)}, toggle};
        default: return {{}, toggle};
    }
}

// The counter runs 0, 1, 0 while the tool is offered or missing, and 0, 1, 2, 0 in play. It is
// shared by the phases, so a value left by one phase must be acceptable to the next.
Answer plindoAnswer(const View& v, uint8_t step) {
    const int32_t task = TVR2Scene::kAreaTask[areaSlot(v.area)];
    switch (v.phase) {
        case TVR2Scene::kToolOffered:
        case TVR2Scene::kToolMissing: {
            // Any non-zero step lands here, including a 2 left over from play, and the counter
            // restarts at 0.
            if (step != 0) return {{kEyes, plindo(13600)}, 0};
            Steps s{kEyes};
            if (!v.practising) s.push_back(plindo(13599));
            s.push_back(plindo(task));
            return {s, 1};
        }
        case TVR2Scene::kPlaying:
            if (step == 0) return {{kEyes, plindo(13722)}, 1};
            // When practising, every non-zero step ends here and resets to 0, so the longer
            // explanation below is reached only in a real game, at step 2.
            if (step == 1 || v.practising)
                return {{kEyes, plindo(13602), plindo(v.level == 3 ? 13601 : 13720)}, uint8_t(v.practising ? 0 : 2)};
            if (v.area == 0) return {{kEyes, plindo(13603), plindo(13604), plindo(13605)}, 0};
            return {{kEyes, plindo(13603), plindo(13717), plindo(13718), plindo(13605)}, 0};
        case TVR2Scene::kSolvedNow: return {{kEyes, plindo(step == 0 ? 13606 : 13607)}, flipped(step)};
        case TVR2Scene::kSolvedBefore: return {{kEyes, plindo(13609)}, step};
        default: return {{}, step};
    }
}

// Picks the next help words and the counter that leads to the following ones. Outside play each
// phase answers directly; kPlaying leaves the switch and is sorted by beetle on the board first,
// then by level. All these sequences share one counter.
Answer helpAnswer(const View& v, uint8_t step) {
    switch (v.phase) {
        case TVR2Scene::kToolOffered:
            if (step == 0) return {{helpB(13727), helpB(13728)}, 1};
            return {{helpA(13667)}, 0};
        case TVR2Scene::kToolMissing:
            if (step == 0) return {{helpA(13668)}, 1};
            return {{helpB(13727), helpB(13685), helpB(13686)}, 0};
        case TVR2Scene::kPlaying:
            break;
        case TVR2Scene::kSolvedNow: return {{helpA(13725)}, step};
        case TVR2Scene::kSolvedBefore: return {{helpA(13669)}, step};
        default: return {{}, step};
    }
    // Five answers in turn, steps 0 to 4, then back to 0. The default case serves step 4 and
    // anything higher, so the sequence cannot get stuck.
    if (v.beetleOnBoard) {
        switch (step) {
            case 0: return {{helpB(13693), helpB(v.level == 3 ? 13695 : 13694)}, 1};
            case 1:
                if (v.level == 1) return {{helpA(13679), helpA(13680)}, 2};
                if (v.level == 3) return {{helpA(13679), helpA(13683)}, 2};
                return {{helpA(13681), helpA(13682)}, 2};
            case 2: return {{helpB(13696)}, 3};
            case 3: return {{helpB(13724)}, 4};
            default: return {{helpA(13675), helpA(13676)}, 0};
        }
    }
    // Without a beetle the sequence is shorter, and its last return takes any higher step. For
    // example, step 4 left from the beetle sequence gives 13692 here and restarts at 0.
    if (v.level == 3) {
        if (step == 0) return {{helpA(13670), helpA(13677), helpA(13672)}, 1};
        if (step == 1) return {{helpB(13688)}, 2};
        return {{helpB(13692)}, 0};
    }
    if (v.level == 1) {
        if (step == 0) return {{helpA(13670), helpA(13671), helpA(13672)}, 1};
        if (step == 1) return {{helpB(13689)}, 2};
        return {{helpB(13687)}, 0};
    }
    // Levels 2 and 4 have only two answers, so the counter goes 0, 1, 0.
    if (step == 0) return {{helpA(13670), helpA(13671), helpA(13672)}, 1};
    return {{helpB(13687)}, 0};
}

Steps ruleSteps(const View& v) {
    const int32_t set = artSlot(v.artSet);
    Steps s{radio(13551), kEyes};
    if (v.level == 3) {
        // Only a count of exactly one flower gets its own line; any other count, zero included,
        // takes the second. Level 3 also uses its own rule table and ends with one line more,
        // 13577.
        s.insert(s.end(), {plindo(v.flowersLeft == 1 ? 13574 : 13575), plindo(TVR2Scene::kRuleLevel3[set]),
                           plindo(13573), plindo(13576), plindo(13577)});
    } else {
        s.insert(s.end(),
                 {plindo(v.flowersLeft == 1 ? 13570 : 13721), plindo(TVR2Scene::kRule[set]), plindo(13573), plindo(13576)});
    }
    return s;
}

Steps solvedSteps(int32_t area) {
    const int32_t a = areaSlot(area);
    // The first line is the radio character's, except in area 3.
    const Speaker first = a == 3 ? Speaker::kToolkit : Speaker::kRadio;
    const Speaker second = a == 3 ? Speaker::kRadio : Speaker::kToolkit;
    // Both tables are ordered by turn, not by character: in area 3 the kSolvedFirst entry is
    // spoken by the toolkit character.
    return {kEyes, plindo(13661), speak(first, TVR2Scene::kSolvedFirst[a]), speak(second, TVR2Scene::kSolvedSecond[a])};
}

Steps topStripWords(int32_t area) { return {toolkit(area == 0 ? 13509 : 13510)}; }

// The order of the tests is the priority: practising beats everything, and a solved area beats
// what the player has already heard. Results 1 to 3 are spoken introductions, 4 and 5 lead to a
// solved scene.
int32_t chooseIntroduction(const IntroFacts& f) {
    if (f.practising) return 1;
    // The conditional covers the whole "or". In area 1, a prior scene of kSceneNumber + 2 gives 2
    // > 1 and so introduction 4, while kSceneNumber itself gives 0 and so introduction 5.
    if (f.armsDown) return f.priorScene == kShapeStonesScene || f.priorScene - TVR2Scene::kSceneNumber > f.area ? 4 : 5;
    if (!f.introduced) return 1;
    return f.heardThisRun ? 2 : 3;
}

Steps introductionSteps(int32_t introduction, const IntroView& v) {
    const int32_t a = areaSlot(v.area);
    Steps s;
    switch (introduction) {
        case 1:
            // Practising drops the greeting and the opening exchange, leaving just the eyes and
            // the area's task.
            if (!v.practising) s.insert(s.end(), {toolkit(13500), radio(13544)});
            s.push_back(kEyes);
            if (!v.practising) s.insert(s.end(), {plindo(TVR2Scene::kGreeting[a]), plindo(13567), plindo(13568)});
            s.push_back(plindo(TVR2Scene::kAreaTask[a]));
            return s;
        case 2:
            s.push_back(kEyes);
            // The fresh board is tested first, so the beetle count matters only for a game already
            // in progress.
            if (v.freshBoard) s.insert(s.end(), {plindo(13709), plindo(TVR2Scene::kAreaTask[a])});
            else if (v.beetlesLeft <= 0) s.insert(s.end(), {plindo(13710), plindo(TVR2Scene::kNoBeetlesLeft[a])});
            else if (v.level == 3) s.insert(s.end(), {plindo(13663), plindo(13664)});
            else s.insert(s.end(), {plindo(13665), plindo(13666)});
            return s;
        case 3:
            s.insert(s.end(), {kEyes, plindo(TVR2Scene::kGreeting[a]), plindo(13567)});
            // With beetles left, the words stop after the greeting, because playIntroduction then
            // goes on to the rules instead of the tool offer.
            if (v.beetlesLeft == 0) s.insert(s.end(), {plindo(a == 0 ? 13568 : 13709), plindo(TVR2Scene::kAreaTask[a])});
            return s;
        default: return s;
    }
}

// Builds the offer in three parts: the request, the opening of the toolkit, and a reply that
// depends on whether the tool is held.
Steps toolOfferSteps(int32_t area, bool again, bool held) {
    Steps s;
    if (again) s.insert(s.end(), {toolkit(13526), toolkit(13527)});
    else s.insert(s.end(), {toolkit(TVR2Scene::kToolRequest[areaSlot(area)]), toolkit(13502)});
    s.push_back({Step::kOpenToolkit, Speaker::kToolkit, 0});
    // The held branch returns without a close step, so these steps leave the toolkit open; the
    // missing branch below closes it again.
    if (held) {
        s.insert(s.end(), {radio(13545), radio(13546)});
        return s;
    }
    s.insert(s.end(), {radio(13547), radio(13548), radio(13549), {Step::kCloseToolkit, Speaker::kToolkit, 0}});
    if (again) s.insert(s.end(), {kEyes, plindo(13608)});
    return s;
}

}  // namespace tvr2speech

// ---- the scene's members -------------------------------------------------------------------

namespace {

using tvr2speech::Speaker;
using tvr2speech::Step;
using tvr2speech::Steps;

constexpr int32_t kFidgetSeconds = 10;
constexpr int16_t kReturnGroup = 13450, kClimbGroup = 13460, kWalkOffGroup = 13470;
constexpr int16_t kReturnSound = 13445;
// Named actions by character (toolkit, radio, Gizmark).
constexpr int16_t kWalkOff[3] = {13430, 13431, 13432};
constexpr int16_t kReturn[3] = {13479, 13480, 13481};
constexpr int16_t kClimb[3] = {13482, 13483, 13484};
constexpr int32_t kLastArea = 4;

// Copies the scene's state at the moment of the call, so callers must change phase, level or
// flowers before taking a view, not after.
tvr2speech::View viewOf(const TVR2Scene& s) {
    tvr2speech::View v;
    v.phase = s.phase;
    v.area = s.area;
    v.level = s.level;
    v.artSet = s.artSet();
    v.flowersLeft = s.flowersLeft;
    v.practising = s.practising != 0;
    v.beetleOnBoard = s.activeBeetle != nullptr;
    return v;
}

RCharacter* speakerOf(TVR2Scene& s, Speaker who) {
    switch (who) {
        case Speaker::kToolkit: return s.toolkitCharacter;
        case Speaker::kRadio: return s.radioCharacter;
        case Speaker::kHelpA: return s.helpSpeaker1;
        case Speaker::kHelpB: return s.helpSpeaker2;
        default: return nullptr;  // the Plindo
    }
}

// Makes a new action on each call, which the caller has to hand to a queue or a run. Speaker and
// speech matter only for kSpeak steps.
Action* actionOf(TVR2Scene& s, const Step& step) {
    switch (step.kind) {
        case Step::kEyes: return s.eyes();
        case Step::kOpenToolkit: return new OpenToolkitAction(&s);
        case Step::kCloseToolkit: return new CloseToolkitAction(&s);
        default: return s.says(speakerOf(s, step.speaker), step.speech);
    }
}

// All the actions are built before the queue runs, so the character pointers are those of this
// moment, not of the moment a line is spoken.
void addSteps(TVR2Scene& s, ActionQueue* queue, const Steps& steps) {
    for (const Step& step : steps) queue->addToBack(actionOf(s, step));
}

// One step as its action, more in an owning queue (always with `queued`);
// null for none.
Action* actionOf(TVR2Scene& s, const Steps& steps, bool queued = false) {
    // Null lets answer() start nothing in a phase without words. runSteps differs: it runs even an
    // empty queue, so that its follow-up member is still called.
    if (steps.empty()) return nullptr;
    if (steps.size() == 1 && !queued) return actionOf(s, steps.front());
    auto* queue = new ActionQueue(1);
    addSteps(s, queue, steps);
    return queue;
}

// Since an empty or interrupted queue calls its done link at once, `next` may run before this
// returns. Callers therefore set phase and flags first. A null `next` means that nothing follows.
void runSteps(TVR2Scene& s, const Steps& steps, void (TVR2Scene::*next)()) {
    auto* queue = new ActionQueue(1);
    addSteps(s, queue, steps);
    s.runWith(queue, next);
}

// A click answer, after an accepted interrupt; none in phases without one.
void answer(TVR2Scene& s, const tvr2speech::Answer& a) {
    if (Action* action = actionOf(s, a.steps)) s.runWith(action, nullptr);
}

// The three characters' named actions together.
CompositeAction* together(TVR2Scene& s, const int16_t (&anims)[3]) {
    auto* all = new CompositeAction(1);
    all->add(new CharacterAnimAction(s.toolkitCharacter, anims[0]));
    all->add(new CharacterAnimAction(s.radioCharacter, anims[1]));
    all->add(new CharacterAnimAction(s.gizmarkCharacter, anims[2]));
    return all;
}

// Points into the current player's record, not at a copy. It is null without a player database or
// for an area outside 0 to 4, so callers test it.
BeetleAreaBlock* blockOf(const TVR2Scene& s) {
    return playerDB && s.area >= 0 && s.area <= kLastArea ? &playerDB->current.beetleAreas[s.area] : nullptr;
}

// Introduction 4: the characters come back, the toolkit character first,
// the radio character from frame 3 of its return, the Gizmark character
// from frame 17.
Action* returnOfTheCharacters(TVR2Scene& s) {
    RCharacter* who[3] = {s.toolkitCharacter, s.radioCharacter, s.gizmarkCharacter};
    ActionQueue* queues[3];
    CharacterAnimAction* returns[3];
    for (int i = 0; i < 3; ++i) {
        if (who[i]) who[i]->hidePose();
        queues[i] = new ActionQueue(1);
        queues[i]->addToBack(new SettledPoseAction(who[i]));
        returns[i] = new CharacterAnimAction(who[i], kReturn[i]);
        queues[i]->addToBack(returns[i]);
    }
    // The triggers are nested: t2 runs the toolkit character's queue and starts t1, which runs the
    // radio character's queue and starts the Gizmark character's.
    auto* t1 = new TriggerAction(queues[1], queues[2]);
    auto* t2 = new TriggerAction(queues[0], t1);
    // Both links hang on the toolkit character's animation, so 3 and 17 are frames of that one
    // return. Frame 3 has to stay the earlier, because it starts t1, whose own trigger fires at
    // frame 17.
    returns[0]->addFrameLink(17, t1->triggerLink());
    returns[0]->addFrameLink(3, t2->triggerLink());
    auto* both = new CompositeAction(1);
    both->add(t2);
    both->add(new SoundAction(kReturnSound));
    // The resource group is loaded before the animations and unloaded after them; being
    // uninterruptible keeps a click from cutting in between the two.
    return new NoninterruptibleAction(
        owningQueueOf({new LoadResourceGroupAction(kReturnGroup), both, new UnloadResourceGroupAction(kReturnGroup)}));
}

}  // namespace

void TVR2Scene::setupFidgets() {
    const struct {
        RCharacter* character;
        int16_t anim;
    } order[] = {{toolkitCharacter, 13436}, {radioCharacter, 13438},   {gizmarkCharacter, 13440},
                 {radioCharacter, 13439},   {toolkitCharacter, 13437}, {toolkitCharacter, 13793},
                 {radioCharacter, 13794}};
    // Both loops skip a missing character, so the manager receives at most seven fidgets, all with
    // the same kFidgetSeconds.
    for (const auto& f : order)
        if (f.character) f.character->setAnim(f.anim, kUseRegPoint, kUseRegPoint, nullptr);
    fidgets = new FidgetManager;
    for (const auto& f : order)
        if (f.character) fidgets->add(new CharacterAction(f.character, 7, f.anim), kFidgetSeconds);
    fidgets->start();
}

// Gathers the facts, chooses the introduction, records that it was heard, then sets the state and
// starts the words. The done link carries control on to offerTool or explainRules.
void TVR2Scene::playIntroduction() {
    BeetleAreaBlock* block = blockOf(*this);
    tvr2speech::IntroFacts facts;
    facts.practising = practising != 0;
    facts.armsDown = block && block->armsDown != 0;
    facts.introduced = playerDB && playerDB->current.tvr2Introduced != 0;
    facts.heardThisRun = introHeardThisRun != 0;
    facts.priorScene = gWorldMem ? gWorldMem->priorScene : 0;
    facts.area = area;
    const int32_t introduction = tvr2speech::chooseIntroduction(facts);
    // Saved as soon as introduction 1 is chosen, so leaving midway still counts as heard.
    // Practising does not mark the player.
    if (introduction == 1 && !practising && playerDB) {
        playerDB->current.tvr2Introduced = 1;
        playerDB->WriteCurPData();
    }
    // Set only after the choice above. An introduced player gets introduction 3 on the first visit
    // of a run and 2 on later ones; setting it earlier would make the first visit choose 2.
    if (!practising) introHeardThisRun = 1;

    // The bookkeeping comes before the run: an interrupted or empty queue
    // calls its done link at once.
    tvr2speech::IntroView v;
    v.area = area;
    v.practising = practising != 0;
    switch (introduction) {
        case 1:
            v.level = level;
            explainRulesPending = 1;
            runSteps(*this, tvr2speech::introductionSteps(1, v), &TVR2Scene::offerTool);
            return;
        case 2: {
            explainRulesPending = 0;
            // The redeal precedes the view so that level and beetlesLeft are read as it leaves
            // them.
            const int32_t redealt = redealForPuzzleLevel();
            v.level = level;
            v.beetlesLeft = beetlesLeft;
            v.freshBoard = !block || block->wallInProgress == 0;
            // The rules become pending only if a redeal happened and there is no game to resume;
            // otherwise the 0 set above stands.
            if (v.freshBoard || beetlesLeft <= 0) explainRulesPending = redealt;
            runSteps(*this, tvr2speech::introductionSteps(2, v), &TVR2Scene::offerTool);
            return;
        }
        case 3:
            redealForPuzzleLevel();
            v.level = level;
            v.beetlesLeft = beetlesLeft;
            if (beetlesLeft == 0) {
                explainRulesPending = 1;
                runSteps(*this, tvr2speech::introductionSteps(3, v), &TVR2Scene::offerTool);
            } else {
                // Beetles remain, so the tool offer is skipped: the phase becomes kPlaying before
                // the words start, and clicks during them get the answers for play.
                phase = kPlaying;
                runSteps(*this, tvr2speech::introductionSteps(3, v), &TVR2Scene::explainRules);
            }
            return;
        case 4:
            phase = kSolvedBefore;
            runWith(owningQueueOf({returnOfTheCharacters(*this)}), nullptr);
            return;
        default:
            phase = kSolvedBefore;
            runWith(new ActionQueue(1), nullptr);
            return;
    }
}

// Follows introductions 1, 2 and 3 as their done link. With beetles left there is nothing to offer
// and play resumes at once.
void TVR2Scene::offerTool() {
    if (beetlesLeft > 0) {
        phase = kPlaying;
        redealForPuzzleLevel();
        return;
    }
    // Tools are numbered by area: area 2 asks for kFirstBeetleTool + 2.
    const bool held = Toolkit::hasTool(area + kFirstBeetleTool) != 0;
    phase = held ? kToolOffered : kToolMissing;
    runSteps(*this, tvr2speech::toolOfferSteps(area, false, held), nullptr);
}

// Does nothing while beetles remain. Otherwise it checks the toolkit anew, since the tool may have
// been gained or used up since the first offer.
void TVR2Scene::offerToolAgain() {
    if (beetlesLeft > 0) return;
    const bool held = Toolkit::hasTool(area + kFirstBeetleTool) != 0;
    phase = held ? kToolOffered : kToolMissing;
    runSteps(*this, tvr2speech::toolOfferSteps(area, true, held), nullptr);
}

void TVR2Scene::explainRules() {
    // The beetles are enabled before the explanation starts, not when it ends.
    enableBeetles();
    runSteps(*this, tvr2speech::ruleSteps(viewOf(*this)), nullptr);
}

void TVR2Scene::playSolvedSpeech() {
    if (messageText) messageText->show();
    // Set before the speech, so clicks during it already get the solved answers. kSolvedNow,
    // unlike kSolvedBefore, also lets topStripHit play a movie.
    phase = kSolvedNow;
    runSteps(*this, tvr2speech::solvedSteps(area), nullptr);
}

void TVR2Scene::toolkitCharClicked() {
    // A refused interrupt returns before the toggle changes, so no answer is skipped. The view is
    // taken afterwards because interrupting can run a done link such as offerTool, which changes
    // the phase.
    if (!interruptAction()) return;
    const tvr2speech::Answer a = tvr2speech::toolkitAnswer(viewOf(*this), toolkitCharToggle);
    toolkitCharToggle = a.counter;
    answer(*this, a);
}

void TVR2Scene::radioCharClicked() {
    if (!interruptAction()) return;
    const tvr2speech::Answer a = tvr2speech::radioAnswer(viewOf(*this), radioCharToggle);
    radioCharToggle = a.counter;
    answer(*this, a);
}

// Works like the two character clicks, but its counter can reach 2 in play.
void TVR2Scene::plindoClicked() {
    if (!interruptAction()) return;
    const tvr2speech::Answer a = tvr2speech::plindoAnswer(viewOf(*this), plindoStep);
    plindoStep = a.counter;
    answer(*this, a);
}

void TVR2Scene::topStripHit() {
    if (!interruptAction()) return;
    // Before the area is solved the strip only gives words, and no exit follows.
    if (phase == kToolOffered || phase == kToolMissing || phase == kPlaying) {
        runWith(actionOf(*this, tvr2speech::topStripWords(area)), nullptr);
        return;
    }
    if (phase != kSolvedNow && phase != kSolvedBefore) return;
    // The climb-out: the characters climb the stairs (the Plindo's eyes
    // follow them when open), its eyes close, and the next intermission
    // movie plays after a win of this visit.
    CompositeAction* climb = together(*this, kClimb);
    // Added to the same composite, so the eyes follow while the characters climb.
    if (plindo && plindo->eyesOpen) climb->add(new TVR2FollowClimbAction(plindo));
    auto* queue = new ActionQueue(1);
    // Only the climb and its resource group are uninterruptible. The closing eyes and the movie
    // stay outside, and exitForward, as the done link of the whole queue, still runs if they are
    // cut short.
    queue->addToBack(new NoninterruptibleAction(
        owningQueueOf({new LoadResourceGroupAction(kClimbGroup), climb, new UnloadResourceGroupAction(kClimbGroup)})));
    queue->addToBack(new TVR2CloseEyesAction(plindo));
    // All three conditions must hold: a real game, an area before the last, and a win on this
    // visit. Area 4 goes straight to the exit.
    if (!practising && area != kLastArea && phase == kSolvedNow) {
        char name[16] = "";
        IntermissionMovies::instance().nextIntermissionMovieName(name);
        // An empty name means there is no movie to play, and the queue ends with the eyes.
        if (name[0]) {
            auto* movie = new MovieAction(name, 0, 0, 0, 1);
            movie->restoreScene = 0;
            queue->addToBack(movie);
        }
    }
    runWith(queue, &TVR2Scene::exitForward);
}

// Unlike the top strip this works in every phase: the characters walk off, then exitBack runs.
void TVR2Scene::bottomStripHit() {
    if (!interruptAction()) return;
    runWith(new NoninterruptibleAction(owningQueueOf({new LoadResourceGroupAction(kWalkOffGroup),
                                                      together(*this, kWalkOff),
                                                      new UnloadResourceGroupAction(kWalkOffGroup)})),
            &TVR2Scene::exitBack);
}

// Hands the help action back instead of running it, and returns null for a phase without words.
// The counter advances when the action is built, so each call moves on to the next help.
Action* TVR2Scene::makeHelpAction() {
    const tvr2speech::Answer a = tvr2speech::helpAnswer(viewOf(*this), helpStep);
    helpStep = a.counter;
    // In play even a single line, such as 13696, comes wrapped in a queue.
    return actionOf(*this, a.steps, phase == kPlaying);
}
