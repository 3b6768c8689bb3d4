// The beetle scene's speech flows as played: the introductions with the
// record's flags, the tool offer, a click that cuts a flow short (its
// bookkeeping still runs), the help's queue, and the exit strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "actions/actionqueue.h"
#include "games/beetles/beetle_scene_fixture.h"
#include "games/beetles/tvr2plindo.h"
#include "objects/rtext.h"
#include "scenes/toolkit.h"

namespace {

using namespace beetletest;

// Counts how often a bound scene event fires. The link made in watch keeps this object's address,
// so a counter has to live as long as the scene can still fire.
struct Fired {
    int calls = 0;
    void hit() { ++calls; }
};

class BeetleFlowTest : public BeetleSceneTest {
protected:
    // The base class writes its files first; this then replaces TVR2.grp, so the order of the two
    // steps matters. It has to be done before a test calls build.
    void SetUp() override {
        BeetleSceneTest::SetUp();
        // The toolkit character's return long enough for its frame links
        // (pictures 3 and 17) to start the other two.
        std::vector<GroupResource> shared = sharedResources();
        std::vector<Bytes> pictures;
        // Twenty pictures reach past the frame link at 17. The fill alternates between 90 and 91,
        // so neighbouring pictures differ.
        for (int k = 0; k < 20; ++k) pictures.push_back(solidCelOf(20, 30, uint8_t(90 + k % 2)));
        // Only the data of ASEQ 13479 is swapped; the other resources are written back as
        // sharedResources gave them.
        for (GroupResource& r : shared)
            if (r.type == "ASEQ" && r.number == 13479) r.data = oneShot(pictures, {}, 40, 420);
        write("TVR2.grp", fixgen::groupImage(shared));
    }
    // Reads the record back from the saved file rather than from memory, so a test can tell that a
    // flag was really written. The record sits right after a header of kPlayerHeaderSize bytes. A
    // missing or short file gives a zeroed record, so a check for a set flag fails instead of
    // reading past the end.
    PlayerRecord savedRecord() const {
        const std::vector<uint8_t> file = savedFile();
        PlayerRecord r{};
        if (file.size() >= size_t(kPlayerHeaderSize) + sizeof r) std::memcpy(&r, file.data() + kPlayerHeaderSize, sizeof r);
        return r;
    }
    // Binds a scene event to a counter.
    void watch(const char* event, Fired& f) {
        QXScriptableObject::setClass(scene.get(), "TVR2Scene");
        // The link refers to f by address, so f must outlast the scene or the scene must be reset
        // first.
        const QXLinkToObj<Fired> link(&f, &Fired::hit);
        scene->bindEvent(event, &link, nullptr);
    }
    // The scene goes before its log is closed, so whatever its teardown logs stays out of the new
    // log. After this, speeches() starts from nothing, while the player record and the static run
    // flags carry over.
    void restart() {
        scene.reset();
        closeGameLog();
        startLog();
    }
};

TEST_F(BeetleFlowTest, AFirstEntrySavesTheIntroducedFlagAtOnceAndOffersTheTool) {
    for (const bool held : {false, true}) {
        turns(3);  // the last toolkit's counts are back in the record
        playerDB->current.tvr2Introduced = 0;
        playerDB->current.numTools[5] = held ? 1 : 0;
        // introHeardThisRun is static and the first pass leaves it at 1. Without the reset, the
        // check at the end of the second pass would hold without proving anything.
        TVR2Scene::resetRunFlags();
        startLog();
        build(1);
        // The flag reaches the file before the first line is heard.
        ASSERT_TRUE(turnsUntil([&] { return !speeches().empty(); }, 3000));
        EXPECT_EQ(savedRecord().tvr2Introduced, 1) << held;
        ASSERT_TRUE(settle());
        const std::vector<int> offer = held ? std::vector<int>{13545, 13546} : std::vector<int>{13547, 13548, 13549};
        // The first six are introduction 1 for the first area; 13501 and 13502 open the tool
        // offer, and the lines in offer depend on whether the tool is held.
        std::vector<int> want{13500, 13544, 13566, 13567, 13568, 13569, 13501, 13502};
        want.insert(want.end(), offer.begin(), offer.end());
        EXPECT_EQ(speeches(), want) << held;
        EXPECT_EQ(scene->phase, held ? TVR2Scene::kToolOffered : TVR2Scene::kToolMissing);
        EXPECT_EQ(scene->toolkit != nullptr, held) << "held: the toolkit stays open for the drag";
        EXPECT_EQ(scene->explainRulesPending, 1);
        EXPECT_EQ(TVR2Scene::introHeardThisRun, 1);
        restart();
    }
}

// The checks right after the click run without a turn in between, so the cut and the rest of the
// flow's bookkeeping must happen inside the click itself.
TEST_F(BeetleFlowTest, AClickDuringTheIntroductionCutsItShortAndAnswersInTheNewPhase) {
    startLog();
    build(1);
    ASSERT_TRUE(turnsUntil([&] { return !speeches().empty(); }, 3000));
    EXPECT_EQ(scene->phase, TVR2Scene::kIntroduction);
    scene->toolkitCharClicked();
    // The tool offer ran (the phase is set) and was cut short too: the
    // toolkit never opened.
    EXPECT_EQ(scene->phase, TVR2Scene::kToolMissing);
    EXPECT_EQ(scene->toolkit, nullptr);
    ASSERT_TRUE(settle());
    // 13500 had already begun, and 13514 is the answer for a missing tool with the toggle at 0.
    // None of the skipped lines reaches the log.
    EXPECT_EQ(speeches(), std::vector<int>({13500, 13514}));
    EXPECT_EQ(scene->toolkitCharToggle, 1);
    // The next clicks alternate and count their own toggles.
    for (void (TVR2Scene::*click)() : {&TVR2Scene::toolkitCharClicked, &TVR2Scene::radioCharClicked,
                                       &TVR2Scene::plindoClicked}) {
        (scene.get()->*click)();
        // Each answer has to finish before the next click, which would otherwise cut it short and
        // drop its later lines from the log.
        ASSERT_TRUE(settle());
    }
    // The log is cumulative, so the first two entries are from before. The toolkit toggle goes 1
    // to 0 with 13716, the radio toggle 0 to 1 with 13548 and 13549, and the Plindo's step 0 to 1
    // with 13599 and 13569.
    EXPECT_EQ(speeches(), std::vector<int>({13500, 13514, 13716, 13548, 13549, 13599, 13569}));
    EXPECT_EQ(std::vector<int>({scene->toolkitCharToggle, scene->radioCharToggle, scene->plindoStep}),
              std::vector<int>({0, 1, 1}));
}

TEST_F(BeetleFlowTest, InPracticeTheShortFirstIntroductionTouchesNoFlag) {
    playerDB->practice = 1;
    startLog();
    build(1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(speeches(), std::vector<int>({13569, 13501, 13502, 13545, 13546})) << "practice holds every tool";
    EXPECT_EQ(playerDB->current.tvr2Introduced, 0);
    EXPECT_EQ(TVR2Scene::introHeardThisRun, 0);
    EXPECT_EQ(scene->phase, TVR2Scene::kToolOffered);
    // The Plindo's step counts only 0, 1, 0 in practice while playing.
    scene->phase = TVR2Scene::kPlaying;
    // From step 0, three clicks go 1, 0, 1. Outside practice they would go 1, 2, 0, so the final 1
    // tells the two cycles apart.
    for (int k = 0; k < 3; ++k) scene->plindoClicked();
    ASSERT_TRUE(settle());
    EXPECT_EQ(int(scene->plindoStep), 1);
    // The scene is destroyed before the record is checked, so a save made on leaving would show up
    // too.
    restart();
    EXPECT_EQ(playerDB->current.beetleAreas[0].wallInProgress, 0) << "nothing saved in practice";
}

TEST_F(BeetleFlowTest, TheFirstIntroductionOfARunThenTheShortOne) {
    // With the flag already set and nothing heard in this run, introduction 3 is chosen.
    playerDB->current.tvr2Introduced = 1;
    startLog();
    build(2);
    ASSERT_TRUE(settle());
    EXPECT_EQ(speeches(), std::vector<int>({13583, 13567, 13709, 13585, 13505, 13502, 13547, 13548, 13549}));
    EXPECT_EQ(TVR2Scene::introHeardThisRun, 1);
    EXPECT_EQ(scene->explainRulesPending, 1);
    // Left and entered again: the saved game of the area, no beetles left.
    restart();
    // introHeardThisRun is still 1 from the first visit, so this entry takes introduction 2. The
    // board comes from the save, hence 13710 and 13712 rather than the fresh board's 13709.
    build(2);
    ASSERT_TRUE(settle());
    EXPECT_EQ(speeches(), std::vector<int>({13710, 13712, 13505, 13502, 13547, 13548, 13549}));
    EXPECT_EQ(scene->explainRulesPending, 0) << "no re-deal happened";
}

TEST_F(BeetleFlowTest, ASolvedAreaComesBackWithTheCharactersOnlyFromAbove) {
    // area, prior scene, return played
    const struct {
        int16_t n;
        // The scene the player comes from. Area n has scene 13399 + n, so 13402 is the area above
        // area 2, 13400 the one below, and 13404 is area 5 itself.
        int32_t prior;
        // Whether sound 13445, the mark of the characters' return, must be in the log.
        bool back;
    } cases[] = {{2, 13402, true}, {2, 13000, true}, {2, 13400, false}, {2, 0, false}, {5, 13404, false}};
    for (const auto& c : cases) {
        // Areas count from 1 in build but from 0 in the saved blocks.
        BeetleAreaBlock& b = areaBlock(c.n - 1);
        std::memset(&b, 0, sizeof b);
        b.armsDown = 1;
        b.everSolved = 1;
        b.wallInProgress = 1;
        b.puzzleLevel = 1;
        // This has to follow the clearing of the whole block, which would wipe it.
        std::memset(b.beetles, 0xFE, sizeof b.beetles);
        gWorldMem->priorScene = c.prior;
        playerDB->current.tvr2Introduced = 1;
        startLog();
        build(c.n);
        ASSERT_TRUE(settle());
        EXPECT_EQ(scene->phase, TVR2Scene::kSolvedBefore) << c.prior;
        const std::vector<int> sounds = loggedSounds();
        EXPECT_EQ(std::find(sounds.begin(), sounds.end(), 13445) != sounds.end(), c.back) << c.prior;
        // A solved area has no spoken introduction, whichever way it is entered.
        EXPECT_TRUE(speeches().empty()) << c.prior;
        EXPECT_TRUE(scene->messageText->visible);
        // Tools and clicks get the solved answers.
        scene->toolkitCharClicked();
        ASSERT_TRUE(settle());
        EXPECT_EQ(speeches(), std::vector<int>({13528}));
        restart();
    }
}

TEST_F(BeetleFlowTest, TheRuleExplanationFollowsTheFirstSpitOnly) {
    playerDB->current.numTools[5] = 2;
    build(1);
    ASSERT_TRUE(settle());
    ASSERT_EQ(scene->phase, TVR2Scene::kToolOffered);
    // With the tool held, the offer leaves the toolkit open, so it is closed before the deal.
    scene->closeToolkit(nullptr);
    ASSERT_TRUE(settle());
    // A new log here keeps the introduction and the offer out of the list checked below.
    startLog();
    deal();
    // 13551 to 13576 are the rule steps for level 1 with one flower and art set 0; 13550 comes
    // before them.
    EXPECT_EQ(speeches(), std::vector<int>({13550, 13551, 13570, 13571, 13573, 13576}));
    EXPECT_EQ(scene->phase, TVR2Scene::kPlaying);
    EXPECT_EQ(scene->explainRulesPending, 0);
    // Empty slots are null and are skipped.
    for (TVR2Beetle* b : scene->beetles) {
        if (b) {
            EXPECT_TRUE(b->picture->movable) << "the waiting beetles can be dragged";
        }
    }
}

TEST_F(BeetleFlowTest, TheHelpIsAlwaysAQueueWhilePlayingAndCountsItsStep) {
    build(1);
    ASSERT_TRUE(settle());
    const struct {
        int32_t phase;
        bool queue;
        bool none;
    } cases[] = {{TVR2Scene::kToolOffered, true, false},  // two lines
                 {TVR2Scene::kToolOffered, false, false}, // one line
                 {TVR2Scene::kPlaying, true, false},
                 {TVR2Scene::kPlaying, true, false},
                 {TVR2Scene::kPlaying, true, false},  // B13687: one line, still a queue
                 {TVR2Scene::kSolvedNow, false, false},
                 {TVR2Scene::kIntroduction, false, true}};
    // The rows run in order and share this step, so moving or adding one changes the answers of
    // those after it.
    scene->helpStep = 0;
    for (const auto& c : cases) {
        scene->phase = c.phase;
        Action* help = scene->makeHelpAction();
        EXPECT_EQ(help == nullptr, c.none) << c.phase;
        // For the introduction help is null; the cast of a null pointer gives null, which fits
        // queue being false.
        EXPECT_EQ(dynamic_cast<ActionQueue*>(help) != nullptr, c.queue) << c.phase;
        // The action is never played, so the test owns and deletes it. The step has moved on all
        // the same, because making the help is what counts it.
        delete help;
    }
    EXPECT_EQ(int(scene->helpStep), 0) << "phase 1 flipped it twice, level 1 counted 0, 1, 2 back to 0";
}

TEST_F(BeetleFlowTest, TheTopStripSpeaksUntilTheAreaIsSolvedThenClimbsOut) {
    build(1);
    ASSERT_TRUE(settle());
    Fired forward;
    watch("goForward", forward);
    startLog();
    scene->topStripHit();
    ASSERT_TRUE(settle());
    EXPECT_EQ(speeches(), std::vector<int>({13509}));
    EXPECT_EQ(forward.calls, 0);
    // Solved before: the climb-out, no movie.
    const int16_t movies = playerDB->current.intermissionCount;
    scene->phase = TVR2Scene::kSolvedBefore;
    scene->topStripHit();
    // A refused interrupt returns 0 and leaves the climb running, as the wait for goForward below
    // confirms.
    EXPECT_EQ(scene->interruptAction(), 0) << "the climb may not be cut short";
    ASSERT_TRUE(turnsUntil([&] { return forward.calls == 1; }, 3000));
    EXPECT_EQ(playerDB->current.intermissionCount, movies);
    EXPECT_EQ(gWorldMem->priorScene, 13400);
    EXPECT_EQ(scene->plindo->eyesOpen, 0) << "the eyes close before the scene is left";
}

TEST_F(BeetleFlowTest, AWinOfThisVisitNamesTheNextIntermissionMovieOutsideTheLastArea) {
    for (const int16_t n : {1, 5}) {
        build(n);
        ASSERT_TRUE(settle());
        const int16_t movies = playerDB->current.intermissionCount;
        Fired forward;
        watch("goForward", forward);
        scene->phase = TVR2Scene::kSolvedNow;
        scene->topStripHit();
        // Either end of the flow will do, since the check is on the movie count and not on how the
        // scene is left.
        ASSERT_TRUE(turnsUntil([&] { return scene->action == nullptr || forward.calls == 1; }, 3000));
        // Area 1 moves the count on by one; area 5, the last, leaves it alone.
        EXPECT_EQ(playerDB->current.intermissionCount, n == 5 ? movies : movies + 1) << n;
        // The scene must go before forward leaves scope at the end of the pass, as its link still
        // points there.
        scene.reset();
    }
}

TEST_F(BeetleFlowTest, TheBottomStripWalksOffInEveryPhaseAndGoesBack) {
    // One phase with the area unsolved and one with it solved; both must walk off and leave 13401,
    // the scene of area 2, as the prior scene.
    for (const int32_t phase : {int32_t(TVR2Scene::kToolMissing), int32_t(TVR2Scene::kSolvedNow)}) {
        build(2);
        ASSERT_TRUE(settle());
        Fired back;
        watch("goBack", back);
        scene->phase = phase;
        scene->bottomStripHit();
        EXPECT_EQ(scene->interruptAction(), 0);
        ASSERT_TRUE(turnsUntil([&] { return back.calls == 1; }, 3000)) << phase;
        EXPECT_EQ(gWorldMem->priorScene, 13401);
        scene.reset();
    }
}

// There is no check after the reset: the test passes if destroying the scene in mid-flow, and the
// turns after it, run without a crash.
TEST_F(BeetleFlowTest, TheSceneGoesDuringTheClimbAndTheWalkOff) {
    for (const bool climb : {true, false}) {
        build(3);
        ASSERT_TRUE(settle());
        scene->phase = TVR2Scene::kSolvedBefore;
        if (climb) scene->topStripHit();
        else scene->bottomStripHit();
        // Without a running action the reset would not hit the flow midway and the test would show
        // nothing.
        ASSERT_NE(scene->action, nullptr);
        turns(3);
        scene.reset();
        // These turns give anything left behind by the destroyed scene a chance to run.
        turns(3);
    }
}

}  // namespace
