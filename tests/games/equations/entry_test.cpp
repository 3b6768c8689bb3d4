/*
 * Checks which action sequence the equation scene picks on entry, arrival, clicks and leaving, and
 * that those sequences reach their ends. A test first sets the shared state (the player's stage
 * blocks and practice flag, visitedThisRun, the prior scene), then builds the scene, because the
 * choice is made during construction. Most EntryTest cases compare the text that running() gives
 * for the current action and complete it by hand with finishRunning(). The SequenceRunTest and
 * EntryToolkitTest cases let turns pass until a state or a leaving event shows up.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <vector>
#include <string>

#include "fixgen/toolkit_writer.h"
#include "framework/media/qxtwindow.h"
#include "games/equations/sequence_fixture.h"
#include "games/equations/tvr1scene.h"
#include "games/equations/tvr1stagestate.h"
#include "objects/rambient.h"
#include "objects/rchar/rchar.h"
#include "platform/random.h"
#include "runtime/alerts.h"
#include "runtime/playerdb.h"
#include "objects/ralarm.h"
#include "runtime/worldmem.h"
#include "scenes/toolkit.h"

namespace {

using namespace eqtest;

using EntryTest = SequenceTest;

// With nothing visited, no berries and no tool, the entry takes its long form: it begins with
// R9301 and closes the kit again at the end (kit-). Scene numbers count from 1 but stage blocks
// and tools from 0, so enter(2) goes with ownTool(1, ...).
TEST_F(EntryTest, FirstEntryOfANewPlayerWithoutBerriesOrTool) {
    setLevel(3);
    ownTool(1, 0);
    enter(2);
    EXPECT_EQ(scene->state, 0);
    EXPECT_TRUE(groupHeld(tvr1stage::artFor(1).entryGroup));
    EXPECT_EQ(running(*scene),
              "queue(R9301 eyes+ mouth- G9302 G9304 G9307 G9308 G9309 G9310 G9311 G9312 mouth+ "
              "T9313 T9375 kit+ R9329 R9377 R9378 kit-)");
    // What the construction records comes after the entry was chosen.
    EXPECT_EQ(int(playerDB->current.tvr1Introduced), 1);
    // The count is what later entries go by: the tests below set it to 1 to get the short
    // second-entry forms.
    EXPECT_EQ(TVR1Scene::visitedThisRun, 1);
}

// Each case changes what the scene reads when it is built. The practice case has visited 1,
// berries and no tool, yet starts with R9301 like a first visit and ends with R9328 R9376 like the
// case that owns the tool, so practice overrides all three.
TEST_F(EntryTest, EntryFormsThroughTheScene) {
    const struct {
        const char* name;
        int32_t visited;
        bool practice;
        int16_t berries;
        int16_t tool;
        const char* entry;
    } cases[] = {
        {"second entry with berries", 1, false, 4, 0, "queue(R9339)"},
        {"second entry, empty branch, tool owned", 1, false, 0, 1,
         "queue(eyes+ mouth- G9311 G9312 mouth+ T9313 T9375 kit+ R9328 R9376)"},
        {"practice: first-visit form, the tool at hand", 1, true, 4, 0,
         "queue(R9301 eyes+ mouth- G9303 G9307 G9308 G9311 G9312 mouth+ T9313 T9375 kit+ R9328 R9376)"},
    };
    for (const auto& c : cases) {
        // The previous case's scene goes before the state is rewritten, so it can't act on the new
        // values.
        scene.reset();
        TVR1Scene::visitedThisRun = c.visited;
        playerDB->practice = c.practice ? 1 : 0;
        playerDB->current.tvr1Introduced = 1;
        stageBlock(1).berries = c.berries;
        ownTool(1, c.tool);
        enter(2);
        EXPECT_EQ(running(*scene), c.entry) << c.name;
    }
    playerDB->practice = 0;
}

// A click cuts the entry short without skipping its ending: within the one call the state goes
// from 0 to 1, the entry group is released and the berry ambient starts, and only then is the
// reply queued.
TEST_F(EntryTest, AClickDuringTheEntryStillEndsIt) {
    TVR1Scene::visitedThisRun = 1;
    stageBlock(1).berries = 4;
    enter(2);
    const int32_t entryGroup = tvr1stage::artFor(1).entryGroup;
    ASSERT_EQ(running(*scene), "queue(R9339)");
    ASSERT_NE(scene->berryAmbient, nullptr);
    ASSERT_NE(scene->berryAmbient->alarm, nullptr);
    // The ambient exists from the start but its alarm stands still while the entry plays.
    EXPECT_EQ(scene->berryAmbient->alarm->running, 0);
    scene->radioCharClicked();
    // The interrupted entry's completion ran, then the click was answered.
    EXPECT_EQ(scene->state, 1);
    EXPECT_FALSE(groupHeld(entryGroup));
    EXPECT_EQ(scene->berryAmbient->alarm->running, 1);
    EXPECT_EQ(running(*scene), "queue(R9346)");
}

TEST_F(EntryTest, AnEntryWithAnEmptyBranchLeavesTheBerriesAmbientPaused) {
    TVR1Scene::visitedThisRun = 1;
    ownTool(1, 1);
    enter(2);
    // Called directly in place of playing the entry out. The stage has no berries here, so unlike
    // in the test above the alarm stays stopped.
    scene->entrySequenceDone();
    EXPECT_EQ(scene->state, 1);
    EXPECT_EQ(scene->berryAmbient->alarm->running, 0);
}

// A solved stage is in state 3 however the player got there; the prior scene only decides whether
// the characters walk in. For stage 3 the value 9103, which stage 4 stores on going forward,
// brings the arrival, while 9101, 9102 and 0 leave the scene with no action.
TEST_F(EntryTest, ArrivalOfASolvedStageByWhereThePlayerCameFrom) {
    const std::string arrival =
        "uncut(queue(load 9162 pose T pose R pose Z together(Z@9222 R@9221 T@9220) unload 9162))";
    const struct {
        int32_t prior;
        bool arrives;
    } cases[] = {{9103, true}, {9104, true}, {9600, true}, {9101, false}, {9102, false}, {0, false}};
    for (const auto& c : cases) {
        drop();
        stageBlock(2).bridgeUp = 1;
        // Has to be set before build(), as the arrival is already running when that returns.
        gWorldMem->priorScene = c.prior;
        build(3);
        EXPECT_EQ(scene->state, 3) << c.prior;
        EXPECT_EQ(running(*scene), c.arrives ? arrival : "") << c.prior;
        EXPECT_EQ(scene->doneLink, nullptr);
        // A click during the arrival is refused; the state stays.
        EXPECT_EQ(scene->interruptAction(), c.arrives ? 0 : 1) << c.prior;
        EXPECT_EQ(scene->state, 3);
    }
}

TEST_F(EntryTest, LeavingBackSetsThePriorSceneAndFiresGoBack) {
    TVR1Scene::visitedThisRun = 1;
    stageBlock(2).berries = 4;
    enter(3);
    // Comes after the scene is built and before the leaving whose events it counts.
    listen();
    scene->leaveBack();
    EXPECT_EQ(running(*scene),
              "uncut(queue(load 9161 together(Z@9116 R@9115 T@9114) unload 9161))");
    // A click while the characters leave changes nothing.
    scene->leaveBack();
    // Both clicks meet an uncut action, so neither restarts the walk nor fires the event early.
    scene->sceneHotspotHit();
    EXPECT_EQ(events.goBack, 0);
    finishRunning();
    EXPECT_EQ(events.goBack, 1);
    EXPECT_EQ(gWorldMem->priorScene, 9102);
    // Going back leaves the window updating, whereas goForward() turns updates off.
    EXPECT_EQ(gameWindow->updateEnabled, 1);
}

TEST_F(EntryTest, TheForwardRemarkIsOneOfFiveThenTheCharactersLeave) {
    const std::set<std::string> remarks{"uncut(R9356)", "uncut(T9357)", "uncut(R9358)", "uncut(Z9359)",
                                        "uncut(T9360)"};
    std::set<std::string> heard;
    // A fixed seed makes the sixteen draws the same on each run.
    platform::seedRandom(7);
    for (int i = 0; i < 16; ++i) {
        scene.reset();
        stageBlock(1).bridgeUp = 1;
        build(2);
        scene->sceneHotspotHit();
        const std::string remark = running(*scene);
        EXPECT_TRUE(remarks.count(remark)) << remark;
        heard.insert(remark);
        EXPECT_EQ(scene->interruptAction(), 0);
    }
    // Asks only for variety: sixteen draws need not bring up all five remarks.
    EXPECT_GT(heard.size(), 1u);
    // Its end leads on to the way out (solved at entry: no movie).
    finishRunning();
    // The outer queue is there even without a movie and then holds just the walk.
    EXPECT_EQ(running(*scene), "queue(uncut(queue(load 9160 together(Z@9225 R@9224 T@9223) unload 9160)))");
}

// One way of leaving forward. The stage counts from 1, a null movie means none is expected, and
// the name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique.
struct MovieCase {
    const char* name;
    int16_t stage;
    bool solvedBefore;
    bool practice;
    const char* movie;
};

class LeavingForwardTest : public SequenceTest, public ::testing::WithParamInterface<MovieCase> {};

TEST_P(LeavingForwardTest, RequestsAMovieOnlyOnAFreshlySolvedStage) {
    const MovieCase& c = GetParam();
    playerDB->practice = c.practice ? 1 : 0;
    // Set before build(), since a stage counts as solved before only if its bridge was up when the
    // scene was made.
    stageBlock(c.stage - 1).bridgeUp = c.solvedBefore ? 1 : 0;
    build(c.stage);
    scene->leaveForward();
    const std::string move = "uncut(queue(load 9160 together(Z@9225 R@9224 T@9223) unload 9160))";
    EXPECT_EQ(running(*scene), c.movie ? "queue(" + move + " movie " + c.movie + ")" : "queue(" + move + ")");
    // The count goes up as the movie is queued, before the walk or the movie has run.
    EXPECT_EQ(int(playerDB->current.intermissionCount), c.movie ? 1 : 0);
    // The outer queue could be cut, but its current step is the uncut walk, which refuses.
    EXPECT_EQ(scene->interruptAction(), 0);
    playerDB->practice = 0;
}

// The last three cases each change one thing from the first (the stage, the earlier solving,
// practice), and each alone is enough to drop the movie.
INSTANTIATE_TEST_SUITE_P(Cases, LeavingForwardTest,
                         ::testing::Values(MovieCase{"stage2", 2, false, false, "MVInt01.smk"},
                                           MovieCase{"stage5", 5, false, false, nullptr},
                                           MovieCase{"solvedBefore", 2, true, false, nullptr},
                                           MovieCase{"practising", 2, false, true, nullptr}),
                         [](const ::testing::TestParamInfo<MovieCase>& info) { return std::string(info.param.name); });

// goForward() is the final step and acts at once, with no sequence to finish. Stage 4 stores 9103
// as the prior scene, and practice swaps the goForward event for practiceMap.
TEST_F(EntryTest, GoingForwardBlackensFreezesAndFiresByPractice) {
    for (bool practice : {false, true}) {
        scene.reset();
        playerDB->practice = practice ? 1 : 0;
        // The counts and the update flag carry over from the first pass, so both are put back
        // before the second.
        events = LeavingEvents{};
        gameWindow->updateEnabled = 1;
        build(4);
        listen();
        scene->goForward();
        EXPECT_EQ(gWorldMem->priorScene, 9103);
        EXPECT_EQ(gameWindow->updateEnabled, 0);
        EXPECT_EQ(events.goForward, practice ? 0 : 1);
        EXPECT_EQ(events.practiceMap, practice ? 1 : 0);
        EXPECT_EQ(events.goBack, 0);
    }
    playerDB->practice = 0;
}

// On an unsolved stage the forward hotspot only earns a remark. It runs bare, without the uncut
// wrapper the solved stage's remarks have, so a further click may end it.
TEST_F(EntryTest, TheRemarkAboveTheBridgeLineMayBeCut) {
    TVR1Scene::visitedThisRun = 1;
    stageBlock(1).berries = 4;
    enter(2);
    scene->forwardHotspotHit();
    EXPECT_EQ(scene->state, 1);  // the entry was cut
    EXPECT_EQ(running(*scene), "T9368");
    EXPECT_EQ(scene->doneLink, nullptr);
    EXPECT_EQ(scene->interruptAction(), 1);
}

}  // namespace

namespace {

using eqtest::SequenceTest;

class SequenceRunTest : public SequenceTest {};

// Follows one visit from entry to leaving in real turns, where the tests above finish actions by
// hand. The turn limits only keep a stuck sequence from hanging the test.
TEST_F(SequenceRunTest, SequencesRunThroughToTheirEnds) {
    // The entry with berries: the speech plays, then the entry ends.
    TVR1Scene::visitedThisRun = 1;
    stageBlock(1).berries = 4;
    enter(2);
    ASSERT_EQ(running(*scene), "queue(R9339)");
    ASSERT_TRUE(turnsUntil([&] { return scene->state == 1; }, 400));
    EXPECT_EQ(scene->action, nullptr);
    EXPECT_FALSE(groupHeld(tvr1stage::artFor(1).entryGroup));
    // Back: the group loads, the characters leave, the group goes, "goBack".
    listen();
    scene->leaveBack();
    ASSERT_TRUE(turnsUntil([&] { return events.goBack == 1; }, 400));
    EXPECT_FALSE(groupHeld(9161));
    EXPECT_EQ(gWorldMem->priorScene, 9101);
    EXPECT_EQ(events.goForward, 0);
}

// Covers the whole chain from one click: the remark, then the walk, then the goForward event.
TEST_F(SequenceRunTest, TheWayForwardOfASolvedStageRunsToGoForward) {
    stageBlock(1).bridgeUp = 1;
    build(2);
    listen();
    scene->sceneHotspotHit();
    ASSERT_TRUE(turnsUntil([&] { return events.goForward == 1; }, 400));
    EXPECT_EQ(gWorldMem->priorScene, 9101);
    EXPECT_EQ(int(playerDB->current.intermissionCount), 0);
    EXPECT_EQ(gameWindow->updateEnabled, 0);
}

TEST_F(SequenceRunTest, LeavingAFreshlySolvedStageRequestsTheFirstMovie) {
    build(2);
    listen();
    // Opened before leaving, so that the movie's line lands in the log.
    startLog();
    scene->leaveForward();
    ASSERT_TRUE(turnsUntil([&] { return events.goForward == 1; }, 600));
    closeGameLog();
    std::ifstream in(logPath_);
    std::vector<std::string> movies;
    // rfind with position 0 matches only at the start of a line. Comparing the whole list also
    // catches a second movie.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("movie ", 0) == 0) movies.push_back(line);
    EXPECT_EQ(movies, std::vector<std::string>{"movie MVInt01.smk"});
    EXPECT_EQ(int(playerDB->current.intermissionCount), 1);
    EXPECT_EQ(gWorldMem->priorScene, 9101);
}

TEST_F(SequenceRunTest, AnUncutStepLetGoByTheSceneStopsWhatItWraps) {
    stageBlock(1).bridgeUp = 1;
    build(2);
    listen();
    scene->sceneHotspotHit();
    auto* uncut = dynamic_cast<NoninterruptibleAction*>(scene->action);
    ASSERT_NE(uncut, nullptr);
    auto* speech = dynamic_cast<SpeechAction*>(uncut->inner);
    ASSERT_NE(speech, nullptr);
    // Fetched while the speech still exists, as neither it nor its wrapper is touched after the
    // drop.
    RCharacter* speaker = speech->character.get();
    // Waits until the character really speaks; otherwise the check after the drop would pass
    // without anything having been stopped.
    ASSERT_TRUE(turnsUntil([&] { return speaker->state == RCharacter::kSpeaking; }, 100));
    // The scene drops its running action (as its destructor does).
    scene->runAction(nullptr, nullptr);
    EXPECT_NE(speaker->state, RCharacter::kSpeaking);
    // Time enough for a leftover remark to lead on to the way out, which must not happen.
    turns(100);
    EXPECT_EQ(events.goForward, 0);
}

// Deletes the scene in the middle of each kind of sequence and lets turns go by: no leaving event
// may come from an action whose scene is gone. The "entry" case starts nothing itself, because
// enter() already has the entry running.
TEST_F(SequenceRunTest, DeletedMidSequenceLeavesNothingRunning) {
    const struct {
        const char* name;
        void (*start)(TVR1Scene&);
    } cases[] = {
        {"entry", [](TVR1Scene&) {}},
        {"way back", [](TVR1Scene& s) { s.leaveBack(); }},
        {"forward remark", [](TVR1Scene& s) { s.sceneHotspotHit(); }},
        {"way forward", [](TVR1Scene& s) { s.leaveForward(); }},
        {"arrival", [](TVR1Scene& s) { s.arrivalSequence(); }},
        {"stone guy reply", [](TVR1Scene& s) { s.stoneGuyClicked(); }},
    };
    for (const auto& c : cases) {
        enter(2);
        listen();
        c.start(*scene);
        // Makes sure there is a sequence to break off, or the case would prove nothing.
        ASSERT_NE(scene->action, nullptr) << c.name;
        drop();
        turns(60);
        EXPECT_EQ(events.goBack + events.goForward + events.practiceMap, 0) << c.name;
    }
}

}  // namespace

namespace {

class EntryToolkitTest : public eqtest::SequenceTest {
protected:
    void SetUp() override {
        // The base set-up comes first, and the toolkit's art is then added to its files.
        SequenceTest::SetUp();
        write("Toolkit.grp", fixgen::groupImage(fixgen::toolkitResources(fixgen::ToolkitArt{})));
    }
};

// The entry opens the toolkit in both passes. With the tool owned it is left open for play;
// without it the toolkit is closed and gone by the time state 1 is reached.
TEST_F(EntryToolkitTest, TheToolkitStaysOpenWithTheStageToolAndClosesWithout) {
    for (int16_t tool : {1, 0}) {
        drop();
        TVR1Scene::visitedThisRun = 1;
        ownTool(1, tool);
        enter(2);
        ASSERT_TRUE(turnsUntil([&] { return scene->state == 1; }, 3000)) << tool;
        if (tool) {
            ASSERT_NE(scene->toolkit, nullptr);
            EXPECT_EQ(scene->toolkit->state, Toolkit::kOpen);
        } else {
            EXPECT_EQ(scene->toolkit, nullptr);
        }
    }
}

TEST_F(EntryToolkitTest, AClickOnACharacterClosesTheOpenToolkitAndAnswers) {
    TVR1Scene::visitedThisRun = 1;
    ownTool(1, 1);
    enter(2);
    // Waits for the toolkit as well as the state, since the next line reads through its pointer.
    ASSERT_TRUE(turnsUntil([&] { return scene->state == 1 && scene->toolkit; }, 3000));
    ASSERT_EQ(scene->toolkit->state, Toolkit::kOpen);
    scene->radioCharClicked();
    EXPECT_EQ(running(*scene), "queue(R9314)");
    // The reply is queued at once, while the toolkit takes some turns to close before the pointer
    // clears.
    EXPECT_TRUE(turnsUntil([&] { return scene->toolkit == nullptr; }, 3000));
}

}  // namespace
