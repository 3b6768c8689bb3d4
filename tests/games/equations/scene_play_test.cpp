/*
 * Plays whole rounds in a built scene and follows each click to its end: the throw, the judgement,
 * the mark on the table, the reply, and after a right answer the next problem or the bridge. The
 * throw, the transition and the bridge refuse interruption, while a reply can be cut, and much
 * here turns on that difference. Results are read from the scene, from the log of sounds and from
 * the stage record, which outlives the scene. Because marks in that record carry over into the
 * next build, tests clear it or fill it on purpose between rounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "games/equations/equation_scene_fixture.h"
#include "games/equations/sequence_fixture.h"
#include "games/equations/tvr1equation.h"
#include "games/equations/tvr1play.h"
#include "games/equations/tvr1scene.h"
#include "objects/rchar/rchar.h"
#include "objects/rchotspot.h"
#include "runtime/released.h"
#include "scenes/toolkit.h"

namespace {

using namespace eqtest;

class EquationPlayTest : public EquationSceneTest {
protected:
    // Stage 2 with the problem (8, 2, 6) on base 1 and that many berries
    // (marks left by an earlier scene are kept).
    void play(int16_t berries, int level = 1) {
        setLevel(int16_t(level));
        playerDB->current.tvr1Visit = 1;
        stageBlock(1).berries = berries;
        build(2);
        ASSERT_TRUE(skipEntry());
        EXPECT_EQ(scene->state, 1);
        // The log starts once the entry is over, so the entry's own sounds do not count as answers
        // to a click.
        startLog();
    }
    bool idle(int limit = 2000) {
        // False means the turns ran out with an action still running. An idle scene satisfies it
        // without waiting.
        return turnsUntil([&] { return scene->action == nullptr; }, limit);
    }
    // Turns until the sound is logged.
    bool hears(int id, int limit = 2000) {
        // The whole log since startLog() is searched, so a sound heard earlier satisfies this at
        // once. To tell a repeat, compare the log's length before and after.
        return turnsUntil([&] { return logged(id); }, limit);
    }
    static bool isPraise(int id) {
        return std::find(std::begin(tvr1play::kPraises), std::end(tvr1play::kPraises), id) !=
               std::end(tvr1play::kPraises);
    }
    bool heardPraise() {
        for (int s : loggedSounds())
            if (isPraise(s)) return true;
        return false;
    }
};

TEST_F(EquationPlayTest, ThrowsAreJudgedMarkedAndAnswered) {
    struct Case {
        int level;
        int16_t n;
        int outcome;
        int tile;  // -1 unmarked, else the mark's kind
        char letter;
        int landingWave;
        int reply;  // 0: a praise
        int group;  // held while the throw plays
    };
    // The problem is (8, 2, 6). At level 1 the product 16 is a miss that burns its tile, but at
    // level 3 it is another operation's result and leaves the tile unmarked, as the sum 10 does at
    // each level tried.
    const Case cases[] = {
        {1, 6, 0, TurnedTile::kTurned, 0, 9127, 0, 9152},       {1, 10, 1, -1, 0, 9129, 9348, 9130},
        {3, 10, 1, -1, 0, 9129, 9349, 9130},                     {4, 10, 1, -1, 0, 9129, 9349, 9130},                     {1, 16, 3, TurnedTile::kBurned, 0, 9130, 9350, 9140},
        {3, 16, 1, -1, 0, 9129, 9349, 9130},                     {1, 12, 2, TurnedTile::kTurned, 'L', 9127, 9351, 9152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " n " << c.n);
        // play() keeps old marks, so the record is emptied here; otherwise a tile marked in one
        // case would still be marked in the next.
        stageBlock(1) = NumberStageBlock{};
        play(5, c.level);
        scene->numberPicked(c.n);
        // The berry is taken and the outcome judged within the click itself, before a turn has
        // run; the tile, the sounds and the reply are checked later.
        EXPECT_EQ(scene->berryBranch->berries, 4);
        EXPECT_EQ(scene->hasThrown, 1);
        EXPECT_EQ(scene->lastOutcome, c.outcome);
        ASSERT_NE(scene->action, nullptr);
        EXPECT_EQ(scene->action->canInterrupt(), 0);
        // A second click during the throw is ignored.
        scene->numberPicked(7);
        EXPECT_EQ(scene->berryBranch->berries, 4);
        // The group is held for the length of the throw, so it has to be caught now; once the
        // scene is idle it must have been let go.
        EXPECT_TRUE(turnsUntil([&] { return groupHeld(c.group); }));
        if (c.reply) EXPECT_TRUE(hears(c.reply));
        else EXPECT_TRUE(turnsUntil([&] { return heardPraise(); }));
        const std::vector<int> heard = loggedSounds();
        // The first two sounds belong to each throw whatever its outcome; the third is the
        // landing, which depends on it.
        for (int id : {9125, 9126, c.landingWave})
            EXPECT_NE(std::find(heard.begin(), heard.end(), id), heard.end()) << id;
        if (c.tile < 0) {
            EXPECT_EQ(scene->table->tileState(c.n), TVR1Table::kUnmarked);
        } else {
            ASSERT_EQ(scene->table->tileState(c.n), c.tile);
            if (c.tile == TurnedTile::kTurned) {
                const auto& marks = scene->table->marks;
                const auto it = std::find_if(marks.begin(), marks.end(), [&](const TurnedTile& t) { return t.number == c.n; });
                ASSERT_NE(it, marks.end());
                EXPECT_EQ(it->letter, c.letter);
            }
        }
        EXPECT_TRUE(idle());
        EXPECT_FALSE(groupHeld(c.group));
        if (c.outcome == 0) {
            // The next problem whose answer is unmarked: (4, 2, 2).
            EXPECT_EQ(scene->problem.c, 2);
            EXPECT_EQ(scene->equation->currentEquation.a, 4);
        } else {
            EXPECT_EQ(scene->problem.c, 6);
        }
        // The scene is deleted before the next case empties the record, so no live scene sees it
        // change.
        scene.reset();
    }
}

TEST_F(EquationPlayTest, AClickDuringTheReplyCutsItAndItsContinuationRuns) {
    // A wrong throw: the click during the reply throws again.
    play(5);
    scene->numberPicked(10);
    // The throw itself cannot be cut, so an action that can be is the reply that follows it.
    ASSERT_TRUE(turnsUntil([&] { return scene->action && scene->action->canInterrupt(); }));
    scene->numberPicked(16);
    // Five berries less two throws: the second click cut the reply and threw at once.
    EXPECT_EQ(scene->berryBranch->berries, 3);
    EXPECT_EQ(scene->lastOutcome, 3);
    EXPECT_TRUE(idle());
    scene.reset();

    // A right answer: the click ends the praise, the transition starts and
    // the click itself throws nothing.
    play(5);
    scene->numberPicked(6);
    ASSERT_TRUE(turnsUntil([&] { return scene->action && scene->action->canInterrupt(); }));
    scene->numberPicked(16);
    EXPECT_EQ(scene->berryBranch->berries, 4);
    // The problem has moved on within the click, because cutting the praise runs what was to
    // follow it. The berries stay at 4.
    EXPECT_EQ(scene->problem.c, 2);
    // The new equation is pending while it comes in and becomes the current one when the
    // transition ends, which is why currentEquation is read after idle().
    EXPECT_EQ(scene->equation->pendingEquation.a, 4);
    ASSERT_NE(scene->action, nullptr);
    EXPECT_EQ(scene->action->canInterrupt(), 0);
    EXPECT_TRUE(idle());
    EXPECT_EQ(scene->equation->currentEquation.a, 4);
}

TEST_F(EquationPlayTest, ClicksDuringTheTransitionOrTheBridgeAreIgnored) {
    // Every kind of click the scene takes, tried while an uncut step runs.
    const auto clickEverywhere = [&] {
        // Comparing the action's address afterwards shows that none of the clicks replaced or
        // ended the running step.
        Action* running = scene->action;
        scene->numberPicked(16);
        scene->radioCharClicked();
        scene->toolkitCharClicked();
        scene->stoneGuyClicked();
        scene->leaveBack();
        scene->forwardHotspotHit();
        EXPECT_EQ(scene->action, running);
        // One berry of five went on the throw that led here. Both uses of this lambda start from
        // play(5), so 4 holds for each.
        EXPECT_EQ(scene->berryBranch->berries, 4);
        EXPECT_EQ(scene->table->tileState(16), TVR1Table::kUnmarked);
    };
    // The transition to the next problem after a right answer.
    play(5);
    scene->numberPicked(6);
    ASSERT_TRUE(turnsUntil([&] { return scene->equation->transitionAnim->visible == 1; }, 3000));
    ASSERT_EQ(scene->action->canInterrupt(), 0);
    clickEverywhere();
    EXPECT_TRUE(idle());
    EXPECT_EQ(scene->equation->currentEquation.a, 4);
    EXPECT_EQ(scene->state, 1);
    scene.reset();

    // The bridge rising after the last answer.
    const int16_t saved[] = {6, 2, 0};
    // With 6 and 2 saved as marked, the scene opens on its last problem, and a single right throw
    // at 12 leads to the bridge.
    std::memcpy(stageBlock(1).markedNumbers, saved, sizeof saved);
    play(5);
    scene->numberPicked(12);
    // A hidden table while the state is not yet 2 is the stretch in which the bridge rises.
    ASSERT_TRUE(turnsUntil([&] { return scene->table->visible == 0; }, 6000));
    ASSERT_NE(scene->state, 2);
    ASSERT_EQ(scene->action->canInterrupt(), 0);
    clickEverywhere();
    EXPECT_TRUE(turnsUntil([&] { return scene->state == 2; }, 6000));
    EXPECT_EQ(scene->bridge->built, 1);
}

TEST_F(EquationPlayTest, ACorruptRecordLevelReadsInsideTheTablesAndIsKept) {
    // The player's own level slot, not the fixture's.
    setEquationLevelSource(nullptr);
    // The values lie above the levels, at zero, below zero and at the largest 16-bit number. All
    // four must read as 1, so a high value is not held at the top level.
    for (int16_t corrupt : {int16_t(9), int16_t(0), int16_t(-3), int16_t(32767)}) {
        SCOPED_TRACE(corrupt);
        stageBlock(1) = NumberStageBlock{};
        playerDB->current.puzzleLevel[0] = corrupt;
        playerDB->current.tvr1Visit = 1;
        stageBlock(1).berries = 5;
        platform::headless::clearMessageBoxLog();
        build(2);
        // Read as level 1: set 211 is found (no error) and shows its first problem.
        EXPECT_EQ(equationLevel(), 1);
        for (const std::string& box : boxes()) EXPECT_EQ(box.find("M1DS"), std::string::npos) << box;
        EXPECT_EQ(scene->problem.c, 6);
        ASSERT_TRUE(skipEntry());
        startLog();
        // 16 is level 1's miss, 10 another operation's result.
        scene->numberPicked(16);
        EXPECT_TRUE(hears(9350));
        ASSERT_TRUE(idle());
        scene->numberPicked(10);
        EXPECT_TRUE(hears(9348));
        ASSERT_TRUE(idle());
        scene->stoneGuyClicked();
        scene->radioCharClicked();
        EXPECT_FALSE(scene->helpSpeech().empty());
        scene.reset();
        // The correction applies to reading alone: the record keeps the value it had.
        EXPECT_EQ(playerDB->current.puzzleLevel[0], corrupt);
        // Five berries less the two throws; the character clicks cost nothing.
        EXPECT_EQ(int(stageBlock(1).berries), 3);
    }
}

TEST_F(EquationPlayTest, AnEmptyBranchAnswersInTurnsAndThrowsNothing) {
    struct Case {
        bool ownsTool;
        std::vector<int> first, second;
    };
    for (const Case& c : {Case{true, {9314}, {9327, 9379}}, Case{false, {9402}, {9327, 9403}}}) {
        SCOPED_TRACE(c.ownsTool);
        playerDB->current.numTools[1] = c.ownsTool ? 1 : 0;
        play(0);
        // The third click repeats the first, which shows that the two replies alternate rather
        // than the second one staying.
        for (const auto* want : {&c.first, &c.second, &c.first}) {
            // The log keeps growing over the three clicks, so its length now marks where this
            // click's sounds begin.
            const size_t before = loggedSounds().size();
            scene->numberPicked(10);
            EXPECT_TRUE(idle());
            const std::vector<int> heard = loggedSounds();
            EXPECT_EQ(std::vector<int>(heard.begin() + long(before), heard.end()), *want);
        }
        EXPECT_EQ(scene->berryBranch->berries, 0);
        EXPECT_EQ(scene->hasThrown, 0);
        EXPECT_EQ(scene->table->tileState(10), TVR1Table::kUnmarked);
        scene.reset();
    }
}

TEST_F(EquationPlayTest, TheLastBerryAtAWrongNumberEndsWithTheToolkitSpeeches) {
    playerDB->current.numTools[1] = 0;
    play(1);
    // 16 is a miss at level 1, so the last berry is spent without solving the problem, and with no
    // stage tool owned there is nothing to refill the branch.
    scene->numberPicked(16);
    // 9410 is the last speech of the sequence, so once it is heard the five before it are in the
    // log too.
    EXPECT_TRUE(hears(9410, 4000));
    // The speeches (the toolkit's own sounds aside); the toolkit opened and
    // closed between them.
    std::vector<int> speeches;
    for (int s : loggedSounds())
        if (s >= 9301 && s <= 9459) speeches.push_back(s);
    // The comparison below steps back six from the end, which would leave the vector if fewer
    // speeches were logged.
    ASSERT_GE(speeches.size(), 6u);
    EXPECT_EQ(std::vector<int>(speeches.end() - 6, speeches.end()), (std::vector<int>{9352, 9319, 9329, 9377, 9378, 9410}));
    EXPECT_TRUE(logged(kToolkitOpenSound));
    EXPECT_TRUE(logged(kToolkitCloseSound));
    EXPECT_EQ(scene->toolkit, nullptr);
}

TEST_F(EquationPlayTest, TheLastAnswerRaisesTheBridge) {
    for (bool practice : {false, true}) {
        SCOPED_TRACE(practice);
        // Each pass needs its three answers unmarked again, and the practice check at the end
        // needs bridgeUp to start at 0.
        stageBlock(1) = NumberStageBlock{};
        playerDB->practice = practice ? 1 : 0;
        play(5);
        // Practice starts with an empty branch: the stage tool refills it.
        if (practice) {
            EXPECT_EQ(scene->acceptTool(1, QXRect{300, 100, 320, 120}), 1);
        }
        // The three answers in turn; 12 carries a letter and still counts.
        for (int16_t answer : {6, 2}) {
            // The problem must have moved on before each throw. Otherwise the throw would be
            // judged against the old problem and the failure would show up far from its cause.
            ASSERT_EQ(scene->problem.c, answer);
            scene->numberPicked(answer);
            ASSERT_TRUE(idle());
        }
        ASSERT_EQ(scene->problem.c, 12);
        scene->numberPicked(12);
        EXPECT_TRUE(turnsUntil([&] { return scene->state == 2; }, 6000));
        EXPECT_EQ(scene->solved, 1);
        EXPECT_EQ(scene->table->visible, 0);
        EXPECT_EQ(scene->bridge->built, 1);
        EXPECT_EQ(scene->sceneHotspot->visible, 1);
        const std::vector<int> heard = loggedSounds();
        const auto has = [&](int id) { return std::find(heard.begin(), heard.end(), id) != heard.end(); };
        // These two are the speeches for the end of stage 2 and are left out in practice. The
        // three sounds below are heard either way.
        EXPECT_EQ(has(9411), !practice);
        EXPECT_EQ(has(9420), !practice);
        EXPECT_TRUE(has(9354));
        EXPECT_TRUE(has(9355));
        EXPECT_TRUE(has(9133));
        scene.reset();
        if (!practice) {
            EXPECT_EQ(int(stageBlock(1).bridgeUp), 1);
            EXPECT_EQ(int(stageBlock(1).everSolved), 1);
            // Three right answers took three of the five berries.
            EXPECT_EQ(int(stageBlock(1).berries), 2);
        } else {
            // In practice the bridge rises on the screen but is not entered in the record.
            EXPECT_EQ(int(stageBlock(1).bridgeUp), 0);
        }
    }
}

TEST_F(EquationPlayTest, DroppedToolsRefillOrAreRefused) {
    struct Case {
        int16_t berries;
        int32_t tool;
        int32_t taken;
        int speech;
    };
    // Stage 2's own tool is 1; three problems left: 9433.
    for (const Case& c : {Case{0, 1, 1, 9433}, Case{3, 1, 0, 9340}, Case{0, 3, 0, 9338}, Case{0, 7, 0, 9459}}) {
        SCOPED_TRACE(c.tool);
        play(c.berries);
        // The state is set to 0 by hand so that a refill shows: an accepted tool brings it back to
        // 1, a refused one leaves it at 0.
        scene->state = 0;
        EXPECT_EQ(scene->acceptTool(c.tool, QXRect{300, 100, 320, 120}), c.taken);
        EXPECT_TRUE(idle());
        EXPECT_TRUE(logged(c.speech));
        EXPECT_TRUE(logged(9124));
        // An accepted tool fills the branch to 10; a refused one leaves the count alone, as with
        // the 3 berries of the second case.
        EXPECT_EQ(scene->berryBranch->berries, c.taken ? 10 : c.berries);
        EXPECT_EQ(scene->state, c.taken ? 1 : 0);
        scene.reset();
    }
    // The refill speech by the problems left.
    EXPECT_EQ(tvr1play::refillSpeech(10), 9339);
    EXPECT_EQ(tvr1play::refillSpeech(1), 9434);
}

TEST_F(EquationPlayTest, TheOpenToolkitTakesTheFirstClickAndNoDropOnItself) {
    play(5);
    // The hotspots of the toolkit, the radio and the Gizmark character.
    const QXRect kit = scene->toolkitCharacter->bounds();
    ASSERT_NE(scene->toolkitHotspot, nullptr);
    // The hotspots are compared as offsets from the characters' bounds, so moving a character
    // moves its expected hotspot along with it.
    EXPECT_EQ(scene->toolkitHotspot->rect, (QXRect{kit.left, kit.top + 29, kit.left + 30, kit.top + 48}));
    EXPECT_EQ(scene->toolkitZ, 23);
    EXPECT_EQ(scene->toolkitLightAnim, 9119);
    EXPECT_EQ(scene->toolkitSound, 9131);
    const QXRect radio = scene->radioCharacter->bounds();
    ASSERT_NE(scene->radioHotspot, nullptr);
    EXPECT_EQ(scene->radioHotspot->rect, (QXRect{radio.left + 39, radio.top, radio.left + 71, radio.top + 21}));
    EXPECT_EQ(scene->gizmarkAnim, 9117);
    EXPECT_EQ(scene->gizmarkZ, 36);

    const auto openKit = [&] {
        scene->openToolkit(nullptr);
        // Waiting for kOpen matters, because the toolkit object exists before it has finished
        // opening.
        return turnsUntil([&] { return scene->toolkit && scene->toolkit->state == Toolkit::kOpen; });
    };
    // A number click while it is open only closes it.
    ASSERT_TRUE(openKit());
    scene->numberPicked(6);
    // The number 6 would have been the right answer, yet the click went to the open toolkit: no
    // berry is taken and nothing counts as thrown.
    EXPECT_EQ(scene->berryBranch->berries, 5);
    EXPECT_EQ(scene->hasThrown, 0);
    EXPECT_TRUE(turnsUntil([&] { return scene->toolkit == nullptr; }));
    // A tool dropped on the open toolkit is refused without a word.
    flushReleasedActions();
    ASSERT_TRUE(openKit());
    const size_t before = loggedSounds().size();
    // Tool 1 is this stage's own. It is refused here because it is dropped on the toolkit's own
    // rectangle, and no action or sound may follow.
    EXPECT_EQ(scene->acceptTool(1, scene->toolkit->rect), 0);
    EXPECT_EQ(scene->action, nullptr);
    EXPECT_EQ(loggedSounds().size(), before);
    // Esc closes it.
    scene->escapePressed();
    EXPECT_TRUE(turnsUntil([&] { return scene->toolkit == nullptr; }));
}

TEST_F(EquationPlayTest, DeletedMidThrowMidReplyMidTransitionAndMidBridge) {
    play(5);
    scene->numberPicked(6);
    // Three turns leave the throw under way. Deleting the scene and then flushing the released
    // actions must not reach back into it.
    turns(3);
    scene.reset();
    flushReleasedActions();

    play(5);
    scene->numberPicked(10);
    ASSERT_TRUE(turnsUntil([&] { return scene->action && scene->action->canInterrupt(); }));
    scene.reset();
    flushReleasedActions();

    // Mid-transition: the praise cut, the next equation coming in.
    stageBlock(1) = NumberStageBlock{};
    // The record was emptied just above, so 6 is the first answer again whatever marks the two
    // earlier scenes left.
    play(5);
    scene->numberPicked(6);
    ASSERT_TRUE(turnsUntil([&] { return scene->action && scene->action->canInterrupt(); }));
    // The cut praise's continuation starts the transition, which refuses.
    EXPECT_FALSE(scene->interruptAction());
    ASSERT_NE(scene->action, nullptr);
    // The next problem is set as soon as the praise is cut, before its equation is seen coming in.
    EXPECT_EQ(scene->problem.c, 2);
    ASSERT_TRUE(turnsUntil([&] { return scene->equation->transitionAnim->visible == 1; }));
    turns(2);
    scene.reset();
    flushReleasedActions();

    const int16_t saved[] = {6, 2, 0};
    std::memcpy(stageBlock(1).markedNumbers, saved, sizeof saved);
    play(5);
    scene->numberPicked(12);
    // The last answer has been accepted and the table is gone, so the scene is deleted with the
    // bridge still to finish.
    ASSERT_TRUE(turnsUntil([&] { return scene->solved == 1 && scene->table->visible == 0; }, 6000));
    scene.reset();
    flushReleasedActions();
    // The solved stage is kept in the record although the scene was deleted before the end of the
    // bridge sequence.
    EXPECT_EQ(int(stageBlock(1).bridgeUp), 1);
}

}  // namespace
