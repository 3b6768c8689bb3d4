// The word-bridge scene's speech flows: the introduction's eight cases, the
// pending explanations, the blank-tile explanation, the tool prompt, the
// click answers, the strips and the radio help, each from its table; and
// chains cut short, whose bookkeeping still runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "games/bridge/scene_fixture.h"
#include "objects/rchar/rchar.h"

namespace {

using namespace bridgetest;

// The Vuk's introduction of area index a, then the tool block with or
// without the area's tool.
std::string vukIntro(int a, bool tool) {
    // The expected flows use a short notation. A letter names the speaker (V the Vuk, T the
    // toolkit, R the radio, G the gizmark, L the last area's character, A and B the two help
    // speakers), followed by the id of the line; eyes+ and eyes- open and close the Vuk's eyes,
    // kit+ and kit- the toolkit.
    static const char* const kVukArea[5] = {"V15068", "V15088", "V15089", "V15090", "V15091"};
    static const char* const kToolkitArea[5] = {"T15153", "T15160", "T15161", "T15162", "T15163"};
    // For index 0 with the tool this gives "eyes+ V15066 V15067 V15068 V15069 T15153 T15154 kit+
    // R15120 R15121". With the tool at hand the toolkit stays open, hence no kit- in that branch;
    // without it three other radio lines follow and the toolkit closes.
    return std::string("eyes+ ") + (a == 4 ? "V15087" : "V15066") + " V15067 " + kVukArea[a] + " V15069 " +
           kToolkitArea[a] + " T15154 kit+ " + (tool ? "R15120 R15121" : "R15122 R15123 R15124 kit-");
}

// Compares speech flows as text: running() describes the action the scene is playing, help() one
// that has been made but not started. The helpers below bring the scene into a known phase, supply
// and eye position first, because these decide which lines are chosen.
class SpeechTest : public BridgeSceneTest {
protected:
    // A saved area block: no tiles placed, tray and spit empty.
    void savedBlock(int a, int supply, int toolGiven, bool sealed) {
        BridgeAreaBlock& b = areaBlock(a);
        // Zeroing alone does not make an empty block, because 0 is a valid tile id. The places for
        // tiles therefore get -1 below; one -1 at the head of the bridge list is enough to end it.
        std::memset(&b, 0, sizeof b);
        b.TVR3BridgeInProgress = 1;
        b.TVR3BridgeSealed = sealed ? 1 : 0;
        b.started = toolGiven;
        b.bridge[0] = {-1, -1, 0};
        for (auto& t : b.tray) t = {-1, -1, 0};
        b.spitTile = -1;
        b.tileSupply = int16_t(supply);
    }
    // The tools of the areas lie in the record from slot 10 on, by area index. A count of 0 takes
    // the tool away again.
    void giveTool(int a, int n = 1) { playerDB->current.numTools[10 + a] = int16_t(n); }
    // One position per flag, in the order spit, area, Vuk, return, with a dash for a flag that is
    // not set: "-a-r" means the area explanation and the return speeches are pending.
    std::string flags() const {
        return std::string(scene->pendingSpitExplanation ? "s" : "-") + (scene->pendingAreaExplanation ? "a" : "-") +
               (scene->pendingVukSpeech ? "v" : "-") + (scene->pendingReturnSpeeches ? "r" : "-");
    }
    // Built, its introduction cut short, in that phase with that supply.
    void idle(int16_t areaNumber, int32_t phase, int supply) {
        // Marks the scene as visited before, so that the first-time introduction does not play. It
        // has to be set before the build, which chooses the introduction.
        playerDB->current.tvr3Visited = 1;
        build(areaNumber);
        settle();
        // Supply and phase are set after the introduction has been ended, since building the scene
        // and running its introduction set them too.
        scene->klippers->setCount(supply);
        scene->phase = phase;
        shutEyes();
    }
    // The Vuk's eyes shut, so that an opening of the eyes shows in a queue
    // (on open eyes it completes as it starts).
    void shutEyes() {
        // Starting the closing and cancelling it at once leaves the eyes shut without waiting for
        // the animation.
        scene->vuk->closeEyes(nullptr);
        scene->vuk->cancelCloseEyes();
    }
    // A flow that refuses every interrupt.
    void blockInterrupts() { scene->runAction(new NoninterruptibleAction(new DelayAction(30)), nullptr); }
    // Help speakers for the tables (the radio help makes them while it runs).
    void helpSpeakers() {
        // Have to exist before help() is called, as the lines of the help are given to these two
        // characters.
        scene->helpSpeaker1 = new RCharacter(kHelpSpeaker1, 0, 0, 20, 0);
        scene->helpSpeaker2 = new RCharacter(kHelpSpeaker2, 0, 0, 20, 0);
    }
    // Makes the help action, describes it and deletes it without running it. Making it already
    // moves helpStep on, so two calls in a row give two different steps.
    std::string help() {
        Action* a = scene->makeHelpAction();
        EXPECT_NE(a, nullptr);
        const std::string text = describe(a);
        delete a;
        return text;
    }
};

TEST_F(SpeechTest, TheIntroductionTakesTheFirstCaseThatHoldsWithItsPhaseAndPendingFlags) {
    // The fields from practice to tool describe the player's state before the build. The queue
    // column holds just the lines that come before the Vuk's introduction, which vukIntro adds,
    // and flags is in the notation of flags().
    const struct {
        const char* name;
        int16_t areaNumber;
        bool practice, visited, saved, heard, sealed;
        int supply, toolGiven;
        bool tool;
        const char* queue;
        int32_t phase;
        const char* flags;
    } cases[] = {
        {"practice", 1, true, true, true, false, false, 5, 1, false,
         "", TVR3Scene::kPhaseNeedTool, "sav-"},
        {"first time", 1, false, false, false, false, false, 0, 0, true,
         "together(R15118 sound 14978) T15151 R15119 T15152 ", TVR3Scene::kPhaseNeedTool, "sav-"},
        {"new area, last area", 5, false, true, false, true, false, 0, 0, false,
         "T15159 G15051 L15059 R15128 L15060 L15061 ", TVR3Scene::kPhaseNeedTool, "sa--"},
        {"new area", 3, false, true, false, false, false, 0, 0, true, "", TVR3Scene::kPhaseNeedTool, "sa--"},
        {"return, tool given", 1, false, true, true, true, false, 0, 1, true,
         "", TVR3Scene::kPhaseNeedTool, "---r"},
        {"return, tool given, later area", 3, false, true, true, true, false, 0, 1, false,
         "", TVR3Scene::kPhaseNeedTool, "-a-r"},
        {"return, tool never given", 4, false, true, true, true, false, 0, 0, true,
         "", TVR3Scene::kPhaseNeedTool, "sav-"},
        {"first entry, open, empty supply", 2, false, true, true, false, false, 0, 1, false,
         "", TVR3Scene::kPhaseNeedTool, "sav-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whether the introduction was heard is kept in a static member that outlives a scene. It
        // is cleared and then set from the row, so that no row inherits it from the one before.
        TVR3Scene::resetRunState();
        TVR3Scene::introductionHeard = c.heard;
        std::memset(&playerDB->current.bridgeAreas, 0, sizeof playerDB->current.bridgeAreas);
        playerDB->practice = c.practice;
        playerDB->current.tvr3Visited = c.visited;
        const int a = c.areaNumber - 1;
        if (c.saved) savedBlock(a, c.supply, c.toolGiven, c.sealed);
        // Takes away the tools of the five areas, including the one a former row gave, before this
        // row's own tool is added.
        for (int t = 0; t < 5; ++t) giveTool(t, 0);
        if (c.tool) giveTool(a);
        build(c.areaNumber);
        // Practice counts as having the tool: its row has tool set to false and still expects the
        // lines for a tool at hand.
        EXPECT_EQ(running(), "queue(" + std::string(c.queue) + vukIntro(a, c.tool || c.practice) + ")");
        EXPECT_EQ(scene->phase, c.phase);
        EXPECT_EQ(flags(), c.flags);
        EXPECT_EQ(TVR3Scene::introductionHeard, c.practice ? c.heard : 1) << "practice never sets it";
        // No done link: the flags wait for the area's tool.
        settle();
        // Ending the introduction early must not start the explanations. A return with the tool
        // already given, for example, keeps "---r" until the tool is used.
        EXPECT_EQ(flags(), c.flags);
        scene.reset();
        // Lowered after the scene is destroyed, because a scene torn down with practice off would
        // save itself into the record.
        playerDB->practice = 0;
    }
}

TEST_F(SpeechTest, ReturnsWithTilesAndFirstEntriesPlayTheirExplanationsOrGreetingAtOnce) {
    // These rows have tiles left or a complete bridge, so there is no tool to wait for. Compare
    // the two kinds of sealed bridge: with four tiles in the supply the scene is in the playing
    // phase, with none in the complete phase.
    const struct {
        const char* name;
        int16_t areaNumber;
        bool heard, sealed;
        int supply;
        const char* queue;
        int32_t phase;
    } cases[] = {
        // The empty introduction completes inside its start: the pending
        // explanations run now (their flags cleared).
        {"return with tiles", 1, true, false, 4, "queue(R15129)", TVR3Scene::kPhasePlaying},
        {"return with tiles, later area", 2, true, false, 4,
         "queue(R15129 T15164 eyes+ V15074 V15075 V15092 T15165 R15130 G15053)", TVR3Scene::kPhasePlaying},
        {"return to a complete bridge with tiles", 3, true, true, 4,
         "queue(R15129 T15164 eyes+ V15074 V15075 V15093 T15166 R15131)", TVR3Scene::kPhasePlaying},
        {"first entry, open, tiles left", 1, false, false, 4,
         "queue(eyes+ spit V15070 V15072 V15073 eyes+ V15074 V15075 V15076 T15158 R15126 G15052 eyes+ V15077)",
         TVR3Scene::kPhasePlaying},
        {"first entry, complete", 1, false, true, 0, "queue(T15207)", TVR3Scene::kPhaseComplete},
        {"first entry, complete, area 2", 2, false, true, 0, "queue(R15148)", TVR3Scene::kPhaseComplete},
        {"first entry, complete, area 3", 3, false, true, 0, "queue(R15149)", TVR3Scene::kPhaseComplete},
        {"first entry, complete, area 4", 4, false, true, 0, "queue(T15208)", TVR3Scene::kPhaseComplete},
        {"first entry, complete, last area: nothing", 5, false, true, 0, "", TVR3Scene::kPhaseComplete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVR3Scene::resetRunState();
        TVR3Scene::introductionHeard = c.heard;
        playerDB->current.tvr3Visited = 1;
        const int a = c.areaNumber - 1;
        // The tool counts as given in each row, so what differs is the area, the supply, the seal
        // and whether the introduction was heard.
        savedBlock(a, c.supply, 1, c.sealed);
        build(c.areaNumber);
        // Read straight after the build, without settle(), because the flow in question is started
        // by the build itself.
        EXPECT_EQ(running(), c.queue);
        EXPECT_EQ(scene->phase, c.phase);
        EXPECT_EQ(flags(), "----");
        scene.reset();
    }
}

TEST_F(SpeechTest, ThePendingExplanationsPlayEachSetFlagOnceAndTheLastAreaByLevel) {
    // The last row sets the four flags together and fixes their order: return speeches, spit
    // explanation, area explanation, Vuk speech. In the return speeches area 1 has one line where
    // later areas add T15164, and in area 5 the level selects the lines, with levels 2 and 3
    // sharing theirs.
    const struct {
        int16_t areaNumber;
        int level;
        const char* flags;
        const char* queue;
    } cases[] = {
        {1, 1, "r", "queue(R15129)"},
        {4, 1, "r", "queue(R15129 T15164)"},
        {1, 1, "s", "queue(eyes+ spit V15070 V15072 V15073)"},
        {1, 1, "v", "queue(eyes+ V15077)"},
        {3, 2, "a", "queue(eyes+ V15074 V15075 V15093 T15166 R15131)"},
        {4, 1, "a", "queue(eyes+ V15074 V15075 V15094 T15167 R15132 G15050)"},
        {5, 1, "a", "queue(eyes+ V15074 V15075 V15095 R15133 T15168 R15134 G15054 T15169 R15135 T15170 G15055)"},
        {5, 2, "a", "queue(eyes+ V15074 V15075 V15096 R15133 T15168 R15134 G15054 T15171 G15056)"},
        {5, 3, "a", "queue(eyes+ V15074 V15075 V15096 R15133 T15168 R15134 G15054 T15171 G15056)"},
        {5, 4, "a", "queue(eyes+ V15074 V15075 V15097 R15136 T15172 R15137 G15057 T15173 G15058)"},
        {2, 1, "rsav",
         "queue(R15129 T15164 eyes+ spit V15070 V15072 V15073 eyes+ V15074 V15075 V15092 T15165 R15130 G15053 "
         "eyes+ V15077)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.areaNumber) + " " + std::to_string(c.level) + " " + c.flags);
        setLevel(c.level);
        // Five tiles in the supply keep the tool prompt at the end of the chain silent, so that
        // nothing is left running once the explanations have ended.
        idle(c.areaNumber, TVR3Scene::kPhasePlaying, 5);
        const std::string f = c.flags;
        scene->pendingReturnSpeeches = f.find('r') != std::string::npos;
        scene->pendingSpitExplanation = f.find('s') != std::string::npos;
        scene->pendingAreaExplanation = f.find('a') != std::string::npos;
        scene->pendingVukSpeech = f.find('v') != std::string::npos;
        scene->playPendingExplanations();
        EXPECT_EQ(running(), c.queue);
        // The flags are cleared when the flow starts, not when it ends, so an explanation that is
        // cut short does not come back.
        EXPECT_EQ(flags(), "----");
        // A second call finds nothing left to say.
        settle();
        scene->playPendingExplanations();
        EXPECT_EQ(running(), "");
        scene.reset();
    }
}

TEST_F(SpeechTest, ABlankTileInTheSpitContainerIsExplainedOncePerScene) {
    idle(1, TVR3Scene::kPhasePlaying, 5);
    scene->explainBlankTile();
    EXPECT_EQ(running(), "") << "nothing spat yet, tiles left";
    scene->spitContainer->put(tile(kOddStanding));
    scene->explainBlankTile();
    EXPECT_EQ(running(), "") << "a tile with two words";
    // The container takes one tile, so the old one is removed before the next is put in.
    scene->spitContainer->remove(tile(kOddStanding));
    scene->spitContainer->put(tile(kBlankStanding));
    scene->explainBlankTile();
    EXPECT_EQ(running(), "V15115");
    // Set as soon as the line starts, while it is still running.
    EXPECT_EQ(scene->blankTileExplained, 1);
    settle();
    scene->explainBlankTile();
    EXPECT_EQ(running(), "") << "once per scene";
    // A new scene (on a fresh block) explains it again.
    scene.reset();
    // Destroying the first scene saved the blank tile in the spit container. Without clearing the
    // block the new scene would start with that tile in place.
    std::memset(&areaBlock(0), 0, sizeof(BridgeAreaBlock));
    idle(1, TVR3Scene::kPhasePlaying, 5);
    scene->spitContainer->put(tile(kBlankStanding));
    scene->explainBlankTile();
    EXPECT_EQ(running(), "V15115");
}

TEST_F(SpeechTest, TheToolPromptAsksOnlyOnAnEmptySupplyAndSetsPhaseOne) {
    idle(2, TVR3Scene::kPhasePlaying, 3);
    scene->promptForTool();
    EXPECT_EQ(running(), "");
    EXPECT_EQ(scene->phase, TVR3Scene::kPhasePlaying) << "tiles left: nothing";
    scene->klippers->setCount(0);
    scene->promptForTool();
    EXPECT_EQ(running(), "queue(T15198 T15199 kit+ R15122 R15123 R15124 kit- V15112)");
    EXPECT_EQ(scene->phase, TVR3Scene::kPhaseNeedTool);
    settle();
    // The argument is the area index: area number 2 has its tool at index 1.
    giveTool(1);
    // Moved away from the first phase so that the check at the end shows the prompt setting it
    // again.
    scene->phase = TVR3Scene::kPhasePlaying;
    scene->promptForTool();
    EXPECT_EQ(running(), "queue(T15198 T15199 kit+ R15120 R15121)") << "the toolkit stays open";
    EXPECT_EQ(scene->phase, TVR3Scene::kPhaseNeedTool);
}

// A chain runs step by step through its done links; cut short, every step
// still does its bookkeeping (flags cleared, the blank tile counted as
// explained, phase 1 on an empty supply) while nothing of it is heard.
TEST_F(SpeechTest, AChainRunsStepByStepAndCutShortStillDoesItsBookkeeping) {
    // The empty supply lets the chain go its full length: the pending speech, then the blank tile,
    // then the tool prompt.
    idle(1, TVR3Scene::kPhasePlaying, 0);
    scene->spitContainer->put(tile(kBlankStanding));
    scene->pendingVukSpeech = 1;
    scene->playPendingExplanations();
    EXPECT_EQ(flags(), "----");
    // Runs turns until the next link of the chain is playing, giving up after 4000. The Vuk's
    // speech set off above has to end by itself before the blank-tile line can begin.
    ASSERT_TRUE(turnsUntil([&] { return running() == "V15115"; }, 4000)) << running();
    EXPECT_EQ(scene->blankTileExplained, 1);
    // Finding the text at position 0 is a test for the beginning of the string; the rest of the
    // prompt depends on the tool and does not matter here.
    ASSERT_TRUE(turnsUntil([&] { return running().rfind("queue(T15198", 0) == 0; }, 4000)) << running();
    EXPECT_EQ(scene->phase, TVR3Scene::kPhaseNeedTool);
    settle();

    // Cut short by one interrupt: the whole chain at once.
    scene->phase = TVR3Scene::kPhasePlaying;
    // Blank-tile explanation and phase are put back, so that the second run has the same
    // bookkeeping to do as the first.
    scene->blankTileExplained = 0;
    scene->pendingAreaExplanation = 1;
    scene->playPendingExplanations();
    // One interrupt ends the current flow, whose done link starts the next, which is ended in
    // turn. When the call returns the whole chain has passed and nothing is running.
    ASSERT_TRUE(scene->interruptAction());
    EXPECT_EQ(running(), "");
    EXPECT_EQ(flags(), "----");
    EXPECT_EQ(scene->blankTileExplained, 1);
    EXPECT_EQ(scene->phase, TVR3Scene::kPhaseNeedTool);

    // A click during the chain skips it all the same, then answers by the
    // phase the chain left.
    scene->phase = TVR3Scene::kPhasePlaying;
    scene->blankTileExplained = 0;
    scene->pendingVukSpeech = 1;
    scene->playPendingExplanations();
    // The click interrupts first and chooses its answer afterwards. The chain has meanwhile set
    // the phase from playing to needing the tool, and the answer belongs to that later phase.
    scene->radioCharClicked();
    EXPECT_EQ(scene->blankTileExplained, 1);
    EXPECT_EQ(scene->phase, TVR3Scene::kPhaseNeedTool);
    EXPECT_EQ(running(), "queue(R15138 R15139)") << "the radio's phase-1 answer";
}

TEST_F(SpeechTest, TheCharactersAnswerClicksByPhaseAndToggle) {
    enum Who { kVukClick, kToolkitClick, kRadioClick };
    // The phases stand here as numbers: 1 needs the tool, 2 is playing, 4 is complete. The first
    // answer belongs to a toggle of 0, the second to a toggle of 1. Some pairs are equal on
    // purpose, and in the completed last area the Vuk merely opens its eyes.
    const struct {
        Who who;
        int16_t areaNumber;
        int level;
        int32_t phase;
        const char* first;
        const char* second;
    } cases[] = {
        {kVukClick, 1, 1, 1, "queue(eyes+ V15101)", "queue(eyes+ V15106)"},
        {kVukClick, 4, 1, 1, "queue(eyes+ V15104)", "queue(eyes+ V15106)"},
        {kVukClick, 1, 1, 2, "queue(eyes+ V15084 V15076)", "queue(eyes+ V15080 V15081)"},
        {kVukClick, 2, 1, 2, "queue(eyes+ V15084 V15092)", "queue(eyes+ V15080 V15081)"},
        {kVukClick, 3, 1, 2, "queue(eyes+ V15084 V15093)", "queue(eyes+ V15080 V15081)"},
        {kVukClick, 4, 1, 2, "queue(eyes+ V15084 V15094)", "queue(eyes+ V15080 V15081)"},
        {kVukClick, 5, 1, 2, "queue(eyes+ V15084 V15095)", "queue(eyes+ V15080 V15081)"},
        {kVukClick, 5, 2, 2, "queue(eyes+ V15084 V15096)", "queue(eyes+ V15080 V15081)"},
        {kVukClick, 5, 3, 2, "queue(eyes+ V15084 V15096)", "queue(eyes+ V15080 V15081)"},
        {kVukClick, 5, 4, 2, "queue(eyes+ V15084 V15097)", "queue(eyes+ V15080 V15081)"},
        {kVukClick, 2, 1, 4, "queue(eyes+ V15108)", "queue(eyes+ V15111)"},
        {kVukClick, 5, 1, 4, "queue(eyes+)", "queue(eyes+)"},
        {kToolkitClick, 1, 1, 1, "queue(T15176 T15177)", "queue(T15174)"},
        {kToolkitClick, 5, 1, 1, "queue(T15176 T15177)", "queue(T15175)"},
        {kToolkitClick, 1, 1, 2, "queue(T15178 T15179)", "queue(T15186)"},
        {kToolkitClick, 2, 1, 2, "queue(T15178 T15180)", "queue(T15187)"},
        {kToolkitClick, 3, 1, 2, "queue(T15178 T15181)", "queue(T15188)"},
        {kToolkitClick, 4, 1, 2, "queue(T15178 T15182)", "queue(T15189 T15190)"},
        {kToolkitClick, 5, 1, 2, "queue(T15178 T15183)", "queue(T15191 T15192)"},
        {kToolkitClick, 5, 2, 2, "queue(T15178 T15184)", "queue(T15191 T15194)"},
        {kToolkitClick, 5, 3, 2, "queue(T15178 T15184)", "queue(T15191 T15194)"},
        {kToolkitClick, 5, 4, 2, "queue(T15178 T15185)", "queue(T15195 T15196)"},
        {kToolkitClick, 3, 1, 4, "queue(T15197)", "queue(T15197)"},
        {kRadioClick, 1, 1, 1, "queue(R15138 R15139)", "queue(R15211)"},
        {kRadioClick, 5, 1, 2, "queue(R15141)", "queue(R15142)"},
        {kRadioClick, 2, 1, 4, "queue(R15143)", "queue(R15143)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.who)) + " area " + std::to_string(c.areaNumber) + " level " +
                     std::to_string(c.level) + " phase " + std::to_string(c.phase));
        setLevel(c.level);
        // A new scene per row, so the toggles start at 0. The supply of 5 stays the same even in
        // phase 4, as the answers go by the phase.
        idle(c.areaNumber, c.phase, 5);
        auto click = [&] {
            if (c.who == kVukClick) scene->vukClicked();
            else if (c.who == kToolkitClick) scene->toolkitCharClicked();
            else scene->radioCharClicked();
        };
        // Refers to the toggle inside the present scene, so it must be taken after idle() has
        // built that scene and not be used after the reset.
        uint8_t& toggle = c.who == kVukClick       ? scene->vukClickToggle
                          : c.who == kToolkitClick ? scene->toolkitCharClickToggle
                                                   : scene->radioCharClickToggle;
        click();
        EXPECT_EQ(running(), c.first);
        EXPECT_EQ(toggle, 1);
        settle();
        // The first answer opened the Vuk's eyes. They are shut again, or the opening would finish
        // at once and be missing from the second description.
        shutEyes();
        click();
        EXPECT_EQ(running(), c.second);
        EXPECT_EQ(toggle, 0);
        // A refused interrupt changes nothing.
        blockInterrupts();
        click();
        EXPECT_EQ(toggle, 0);
        // The blocking action is still the running one, so the click neither replaced the flow nor
        // flipped the toggle.
        EXPECT_NE(dynamic_cast<NoninterruptibleAction*>(scene->action), nullptr);
        scene.reset();
    }
}

TEST_F(SpeechTest, TheLastAreasCharacterCyclesInPhaseTwoAndIsSilentWhenComplete) {
    idle(5, TVR3Scene::kPhaseNeedTool, 0);
    scene->lastAreaCharClicked();
    EXPECT_EQ(running(), "L15062");
    // Before the tool is given the character has one fixed line, and the step of the cycle does
    // not move.
    EXPECT_EQ(scene->lastAreaCharClickStep, 0);
    scene->phase = TVR3Scene::kPhasePlaying;
    // Three lines in turn: steps 0, 1 and 2 say L15063, L15064 and L15065, and the fourth click is
    // back at the first. Four clicks from step 0 leave the step at 1.
    for (const char* line : {"L15063", "L15064", "L15065", "L15063"}) {
        scene->lastAreaCharClicked();
        EXPECT_EQ(running(), line);
    }
    EXPECT_EQ(scene->lastAreaCharClickStep, 1);
    // Complete: the click stops the running flow and starts none.
    scene->phase = TVR3Scene::kPhaseComplete;
    scene->lastAreaCharClicked();
    EXPECT_EQ(running(), "");
    EXPECT_EQ(scene->lastAreaCharClickStep, 1);
    blockInterrupts();
    scene->phase = TVR3Scene::kPhasePlaying;
    scene->lastAreaCharClicked();
    // The phase would allow a line, but the interrupt was refused, so the step stays where it was.
    EXPECT_EQ(scene->lastAreaCharClickStep, 1) << "refused";
}

TEST_F(SpeechTest, TheRightStripSpeaksAndTheLeftStripLeavesByThePhase) {
    for (int16_t areaNumber : {1, 5}) {
        SCOPED_TRACE(areaNumber);
        idle(areaNumber, TVR3Scene::kPhaseNeedTool, 0);
        // In the first two phases the line depends on the area alone: the last area has its own,
        // and the toggle is left untouched.
        const std::string line = areaNumber == 5 ? "T15175" : "T15174";
        scene->rightStripHit();
        EXPECT_EQ(running(), line);
        scene->phase = TVR3Scene::kPhasePlaying;
        scene->rightStripHit();
        EXPECT_EQ(running(), line);
        EXPECT_EQ(scene->rightStripToggle, 0) << "flips only when complete";
        scene->phase = TVR3Scene::kPhaseComplete;
        // Once complete, the toggle switches between the toolkit and the radio, so the third hit
        // repeats the first.
        for (const char* l : {"T15251", "R15252", "T15251"}) {
            scene->rightStripHit();
            EXPECT_EQ(running(), l);
        }
        scene.reset();
    }
    // The left strip: at once "goBack" before completion, even during a flow.
    idle(2, TVR3Scene::kPhasePlaying, 4);
    Leaving leaving;
    leaving.bind(scene.get());
    // Starts an answer of the Vuk, so that the exit below meets a running flow.
    scene->vukClicked();
    scene->leftStripHit();
    EXPECT_EQ(leaving.events, std::vector<std::string>{"goBack"});
    EXPECT_EQ(worldMem_->priorScene, 14951);
    scene.reset();
    // Complete: the Vuk closes its eyes, then "goForward".
    idle(2, TVR3Scene::kPhaseComplete, 0);
    // A second recorder, since the first was bound to the scene that has just been destroyed.
    Leaving done;
    done.bind(scene.get());
    // The eyes are opened fully first; closing eyes that are shut already would leave nothing to
    // see in the queue.
    scene->vuk->openEyes(nullptr);
    scene->vuk->cancelOpenEyes();
    scene->leftStripHit();
    EXPECT_EQ(running(), "queue(eyes-)");
    // The exit waits for the end of the closing, so no event may have been sent while the queue is
    // still running.
    EXPECT_TRUE(done.events.empty());
    ASSERT_TRUE(runOut());
    EXPECT_EQ(done.events, std::vector<std::string>{"goForward"});
    // Refused: nothing.
    scene->phase = TVR3Scene::kPhasePlaying;
    blockInterrupts();
    scene->leftStripHit();
    // Still the single "goForward" from before: the refused hit added no "goBack".
    EXPECT_EQ(done.events.size(), 1u);
}

TEST_F(SpeechTest, TheHelpOfPhasesOneAndFourAlternatesWithTheStep) {
    idle(3, TVR3Scene::kPhaseNeedTool, 0);
    helpSpeakers();
    // Without the tool step 0 has speaker A and step 1 speaker B, and the step switches between
    // the two.
    EXPECT_EQ(help(), "queue(A15215)");
    EXPECT_EQ(help(), "queue(B15216 B15217)");
    EXPECT_EQ(help(), "queue(A15215)");
    // The tool arrives between two calls while the step stands at 1, so the next line is that of
    // step 1 from the other pair, not a new start.
    giveTool(2);
    EXPECT_EQ(help(), "queue(A15214)") << "step 1 with the tool";
    EXPECT_EQ(help(), "queue(B15213)");
    EXPECT_EQ(scene->helpStep, 1);
    scene->phase = TVR3Scene::kPhaseComplete;
    // The step was 1, so the complete phase begins with its second line and comes to the first one
    // after it.
    EXPECT_EQ(help(), "queue(B15250)");
    EXPECT_EQ(help(), "queue(A15249)");
    // Entering phase 4 on step 5: B 15250 and back to step 0.
    scene->helpStep = 5;
    // The playing phase counts up to step 7, so the complete phase can be entered on a higher step
    // than its own two. Such a step is treated like step 1 and then goes back to 0.
    EXPECT_EQ(help(), "queue(B15250)");
    EXPECT_EQ(scene->helpStep, 0);
    // Any other phase: an empty queue, the step kept.
    scene->phase = TVR3Scene::kPhaseBuilt;
    EXPECT_EQ(help(), "queue()");
    EXPECT_EQ(scene->helpStep, 0);
}

TEST_F(SpeechTest, ThePlayHelpWalksItsEightStepsByAreaAndLevel) {
    // By step 0 to 7: areas 1 to 4, then area 5 at levels 1, 2, 3, 4.
    const char* const kShared[8] = {"B15258 B15259", nullptr,     "B15267 B15268", "B15269 B15270",
                                    "A15260 A15261", "A15098",    "A15099",        nullptr};
    // The lines in which areas 1 to 4 differ: the first column is for step 1, the second for step
    // 7. They fill the two gaps in the shared table.
    const char* const kOwn[4][2] = {{"B15193 B15085", "B15100 B15218 B15219 B15220"},
                                    {"B15221 B15222", "B15100 B15223 B15219 B15224"},
                                    {"B15225 B15226", "B15100 B15227 B15219 B15224"},
                                    {"B15230 B15231", "B15100 B15232 B15233 B15234"}};
    // The last area has a full table of its own, by level: the first row is for level 1, the
    // second for levels 2 and 3, the third for level 4. At level 4 the A15260 A15261 pair comes at
    // step 3 instead of step 5, and the two B pairs move back by one.
    const char* const kLast[3][8] = {
        {"B15258 B15259", "B15235 B15236", "A15237 A15238 A15239", "B15267 B15268", "B15269 B15270",
         "A15260 A15261", "A15098", "A15099"},
        {"B15258 B15259", "B15240 B15241", "A15237 A15242 A15243", "B15267 B15268", "B15269 B15270",
         "A15260 A15261", "A15098", "A15099"},
        {"B15258 B15259", "B15244 B15245", "A15246 A15247 A15248 A15262 A15263", "A15260 A15261", "B15267 B15268",
         "B15269 B15270", "A15098", "A15099"},
    };
    // The level varies for area 5 alone; areas 1 to 4 are checked at level 1.
    for (int areaNumber = 1; areaNumber <= 5; ++areaNumber)
        for (int level = 1; level <= (areaNumber == 5 ? 4 : 1); ++level) {
            SCOPED_TRACE("area " + std::to_string(areaNumber) + " level " + std::to_string(level));
            setLevel(level);
            idle(int16_t(areaNumber), TVR3Scene::kPhasePlaying, 5);
            helpSpeakers();
            // Nine calls for eight steps: the ninth must give the lines of step 0 again.
            for (int step = 0; step < 9; ++step) {
                const int s = step % 8;
                const int column = level == 1 ? 0 : level == 4 ? 2 : 1;
                // Area 2 at step 7, for example, takes the second column of its own row, "B15100
                // B15223 B15219 B15224", while at step 2 it takes the shared "B15267 B15268".
                const char* expected = areaNumber == 5 ? kLast[column][s]
                                       : s == 1        ? kOwn[areaNumber - 1][0]
                                       : s == 7        ? kOwn[areaNumber - 1][1]
                                                       : kShared[s];
                EXPECT_EQ(help(), "queue(" + std::string(expected) + ")") << "step " << s;
                EXPECT_EQ(scene->helpStep, (s + 1) % 8);
            }
            scene.reset();
        }
}

TEST_F(SpeechTest, TheNearlyDoneHintComesOnceWithAFullTrayAndFewPlacesLeft) {
    // The tray holding `count` lying tiles (ids 0 on), the bridge filled
    // but for `left` places.
    auto prepare = [&](int count, int left) {
        // The old scene goes before the block is cleared, because its destruction writes to that
        // block.
        scene.reset();
        std::memset(&areaBlock(0), 0, sizeof(BridgeAreaBlock));
        idle(1, TVR3Scene::kPhasePlaying, 5);
        helpSpeakers();
        for (int id = 0; id < count; ++id) {
            tile(id)->show();
            scene->tray->place(0, id, tile(id));
        }
        ASSERT_EQ(scene->tray->tileCount, count);
        // Starts the filling behind the tiles in the tray, so that it does not lay a tile the tray
        // already holds. The second counter, for the other kind of tile, begins at 12.
        nextTile_[0] = count, nextTile_[1] = 12;
        fillAllButOne();
        // Take tiles off again until `left` places are free.
        TVR3Bridge* b = scene->bridge;
        // Both loops repeat the condition, so the removal stops at the exact number of free places
        // and not just at the end of a row.
        for (int row = 0; row < b->rows && b->places - b->placedCount < left; ++row)
            for (int column = 0; column < b->columns && b->places - b->placedCount < left; ++column) {
                TVR3Tile* t = b->cellAt(column, row)->tile;
                // Ids 24 and 25 are the fixed ends and must stay on the bridge; a cell may also be
                // empty.
                if (t && t->id >= 0 && t->id < 24) b->remove(t);
            }
        ASSERT_EQ(b->places - b->placedCount, left);
    };
    prepare(3, 1);
    EXPECT_EQ(help(), "queue(B15264 B15265)") << "one place left";
    // The hint takes the place of the lines of step 0, which are skipped: the next call goes on
    // with step 1.
    EXPECT_EQ(scene->helpStep, 1) << "the step still moves";
    EXPECT_EQ(help(), "queue(B15193 B15085)") << "once per scene";

    // Three tiles in the tray cannot fill four places, so the ordinary lines come first. With a
    // tile in the spit container there are four tiles for four places, and the hint is given.
    prepare(3, 4);
    EXPECT_EQ(help(), "queue(B15258 B15259)") << "four places, nothing spat";
    scene->spitContainer->put(tile(kOddStanding));
    EXPECT_EQ(help(), "queue(B15264 B15265)") << "four places, one of them for the spat tile";

    // One free place would be few enough, but the hint also asks for three tiles in the tray.
    prepare(2, 1);
    EXPECT_EQ(help(), "queue(B15258 B15259)") << "two tiles in the tray never give it";
}

}  // namespace
