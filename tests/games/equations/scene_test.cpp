/*
 * Builds the equation scene with chosen player data and debug settings, then checks what it shows,
 * what it records and what it saves when destroyed. Most tests set the level, the visit and a
 * stage block first, because the scene reads them while it is being built. They then drive it
 * through number picks and the opening and closing of the Gizmark. Resetting the scene is part of
 * the test wherever saving is checked, since destruction writes the marks, berries and solved
 * state back to the block. Stage words count from 1 but block indexes count from 0, so stage 2 is
 * block 1. The last tests create the scene by class name and stage word, and there the heap holds
 * it instead of the fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actions/test_actions.h"
#include "games/equations/equation_scene_fixture.h"
#include "games/equations/equations_fixture.h"
#include "games/equations/tvr1equation.h"
#include "games/equations/tvr1scene.h"
#include "games/equations/tvr1stoneguy.h"
#include "games/equations/tvr1stagestate.h"
#include "framework/media/qxwave.h"
#include "objects/fidgmgr.h"
#include "objects/rambient.h"
#include "objects/rchar/rchar.h"
#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "objects/rtext.h"
#include "platform/random.h"
#include "platform/files.h"
#include "runtime/debugopts.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/worldmem.h"
#include "scenes/scene_fixture.h"

namespace {

using namespace eqtest;

// The expected set number is made of three digits: stage 2, level 3 and visit 4 give 2 * 100 + 3 *
// 10 + 4 = 234. All three must be in place before build().
TEST_F(EquationSceneTest, BuildsTheStageFromRecordAndDataSet) {
    setLevel(3);
    playerDB->current.tvr1Visit = 4;
    // The list of saved numbers ends at the first 0. Its entries are 16 bits wide, as in the
    // block, so the bytes can be copied straight in.
    const int16_t saved[] = {12, 20, 16, 0};
    std::memcpy(stageBlock(1).markedNumbers, saved, sizeof saved);
    stageBlock(1).berries = 6;
    build(2);
    EXPECT_EQ(scene->stageIndex, 1);
    EXPECT_EQ(scene->visit, 4);
    EXPECT_EQ(scene->dataSet->resourceNumber(3), 234);
    EXPECT_TRUE(scene->dataSet->hasProblem());
    EXPECT_EQ(scene->state, 0);
    EXPECT_EQ(scene->solvedAtEntry, 0);
    EXPECT_EQ(scene->berryBranch->berries, 6);
    // 20 revealed (once), 12 turned with its letter, 16 burned.
    ASSERT_EQ(scene->table->markCount(), 3);
    // The set's revealed number goes into the table before the saved ones, so 20 comes first
    // although 12 stands ahead of it in the saved list.
    EXPECT_EQ(scene->table->marks[0].number, 20);
    // The block holds bare numbers, so the letter of 12 and the burned state of 16 are worked out
    // again from the data set when the table is filled.
    EXPECT_EQ(scene->table->marks[1].letter, 'L');
    EXPECT_EQ(scene->table->tileState(16), TurnedTile::kBurned);
    EXPECT_EQ(scene->table->baseNumber, 1);
    // The first problem: its answer 6 is unmarked.
    EXPECT_TRUE(scene->hasProblem);
    EXPECT_EQ(scene->problem.c, 6);
    EXPECT_EQ(scene->turnedTileAnim(), scene->turnedTileAnim_);
    // The equation shows it on the stone guy (body at (400, 100)).
    ASSERT_NE(scene->equation, nullptr);
    // 8 - 2 = 6, the answer checked above as problem.c.
    EXPECT_EQ(scene->equation->currentEquation.a, 8);
    EXPECT_EQ(scene->equation->currentEquation.b, 2);
    EXPECT_EQ(scene->equation->currentEquation.op, '-');
    EXPECT_EQ(scene->equation->rect.left, scene->stoneGuy->rect.left + 24);
    EXPECT_EQ(scene->equation->rect.top, scene->stoneGuy->rect.top + 17);
    EXPECT_EQ(scene->hitLandingAnim->visible, 0);
    EXPECT_EQ(scene->hitLandingAnim->z, 22);
    EXPECT_EQ(scene->turnedTileAnim_->z, 7);
    // What the construction records.
    EXPECT_EQ(gWorldMem->currentScene, 9200);
    EXPECT_EQ(playerDB->scriptInt(101), 1);
    EXPECT_EQ(int(playerDB->current.tvr1Introduced), 1);
    EXPECT_EQ(TVR1Scene::visitedThisRun, 1);
    // A visit already in the record is used as it stands; only a 0 there makes the scene draw one.
    EXPECT_EQ(int(playerDB->current.tvr1Visit), 4);
}

// Runs the same checks in normal play and in practice, because only the way back, the practice map
// button and the tool rule differ between the two.
TEST_F(EquationSceneTest, BuildsAmbientsCharactersHotspotsAndFidgets) {
    for (bool practice : {false, true}) {
        SCOPED_TRACE(practice);
        playerDB->practice = practice ? 1 : 0;
        build(2);
        struct Z {
            RAnimation* anim;
            int32_t z;
        };
        // Pairs each animation with its expected drawing depth; the three characters at 19 to 21
        // have higher values than the ambients and the branch.
        for (const Z& c : {Z{scene->ambientA, 3}, Z{scene->ambientB, 3}, Z{scene->ambientC, 2}, Z{scene->ambientD, 2},
                           Z{scene->berryAmbient, 4}, Z{scene->foregroundAmbient, 14}, Z{scene->branchAnim, 15},
                           Z{scene->toolkitCharacter, 19}, Z{scene->radioCharacter, 20}, Z{scene->gizmarkCharacter, 21}}) {
            ASSERT_NE(c.anim, nullptr);
            EXPECT_EQ(c.anim->z, c.z);
        }
        // A mouse-down on a background ambient is a background click.
        ASSERT_NE(scene->ambientA->mouseDownLink, nullptr);
        EXPECT_EQ(scene->ambientA->cursor, 1924);
        EXPECT_EQ(scene->berryAmbient->period, 60);
        EXPECT_EQ(scene->berryAmbient->waveId, 9141);
        ASSERT_NE(scene->backgroundSound->waveSound, nullptr);
        EXPECT_EQ(scene->backgroundSound->waveSound->loops(), -1);
        EXPECT_EQ(scene->throwSound->resourceId, 9125);
        EXPECT_EQ(scene->toolkitCharacter->cursor, 1925);
        EXPECT_EQ(scene->gizmarkCharacter->cursor, 1926);
        EXPECT_EQ(scene->gizmarkCharacter->animateSettled, 1);
        // Named actions: throws, exits hiding the body, arrivals, fidgets.
        for (int16_t id : {9127, 9114, 9223, 9220, 9194, 9195})
            EXPECT_NE(scene->toolkitCharacter->findAction(id), nullptr) << id;
        for (int16_t id : {9161, 9115, 9224, 9221, 9196, 9197})
            EXPECT_NE(scene->radioCharacter->findAction(id), nullptr) << id;
        // Action 9127 was found on the toolkit character above, so this checks that a throw is not
        // registered on the Gizmark character as well.
        EXPECT_EQ(scene->gizmarkCharacter->findAction(9127), nullptr);
        EXPECT_EQ(scene->radioCharacter->findAction(9115)->hidesBody, 1);
        EXPECT_EQ(scene->gizmarkCharacter->findAction(9225)->hidesBody, 1);
        EXPECT_EQ(scene->gizmarkCharacter->findAction(9222)->hidesBody, 0);
        EXPECT_EQ(scene->toolkitCharacter->poses[RCharacter::kHead].id, 9120);
        ASSERT_NE(scene->fidgets, nullptr);
        EXPECT_EQ(scene->fidgets->entries.count, 6);
        // The hotspots: the upper scene hidden, the strip above the bridge,
        // the way back only when not practising.
        EXPECT_EQ(scene->sceneHotspot->rect, (QXRect{0, 0, 640, 404}));
        EXPECT_EQ(scene->sceneHotspot->visible, 0);
        EXPECT_EQ(scene->sceneHotspot->cursor, 1929);
        // The lower edge is read from the bridge instead of being written as a number, so the
        // check follows the bridge if its art changes height.
        EXPECT_EQ(scene->forwardHotspot->rect, (QXRect{0, 0, 640, scene->bridge->topEdge()}));
        EXPECT_EQ(scene->forwardHotspot->z, 16);
        if (practice) {
            EXPECT_EQ(scene->backHotspot, nullptr);
            ASSERT_NE(scene->practiceMapButton, nullptr);
            EXPECT_EQ(scene->practiceMapButton->z, 24);
            // Practice counts the stage's tool as owned without this test handing one out; in
            // normal play the count in numTools decides, as the other branch shows.
            EXPECT_TRUE(scene->hasStageTool());
        } else {
            ASSERT_NE(scene->backHotspot, nullptr);
            EXPECT_EQ(scene->backHotspot->rect,
                      (QXRect{scene->stoneGuy->rect.right, 404, scene->foregroundAmbient->rect.left, 480}));
            EXPECT_EQ(scene->backHotspot->cursor, 1933);
            EXPECT_EQ(scene->practiceMapButton, nullptr);
            // Index 1 belongs to stage 2. A count of 0 means the tool is missing and 2 means it is
            // there, and the same scene sees the change without being rebuilt.
            playerDB->current.numTools[1] = 0;
            EXPECT_FALSE(scene->hasStageTool());
            playerDB->current.numTools[1] = 2;
            EXPECT_TRUE(scene->hasStageTool());
        }
        scene.reset();
    }
}

TEST_F(EquationSceneTest, DrawnVisitRepeatsUnderTheSameSeed) {
    std::vector<int> visits[2];
    for (auto& run : visits) {
        // Seeding again before each run restarts the random sequence, so both runs draw the same
        // six visits.
        platform::seedRandom(1234);
        for (int i = 0; i < 6; ++i) {
            // Each build stores the visit it drew in the record. Without this reset the later
            // builds would reuse the first draw instead of drawing again.
            playerDB->current.tvr1Visit = 0;
            build(2);
            run.push_back(scene->visit);
            scene.reset();
        }
    }
    EXPECT_EQ(visits[0], visits[1]);
    for (int v : visits[0]) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 5);
    }
}

TEST_F(EquationSceneTest, VisitFromDebugDrawOrRecord) {
    setLevel(3);
    playerDB->current.tvr1Visit = 4;
    // Debug visits above 5 wrap round in steps of five: 9 gives visit 4 and so set 234, and 6
    // below gives visit 1 and so set 231.
    dbgSetTvrVisit(9);
    build(2);
    EXPECT_EQ(scene->dataSet->resourceNumber(3), 234);
    EXPECT_EQ(int(playerDB->current.tvr1Visit), 4);
    scene.reset();
    dbgSetTvrVisit(6);
    build(2);
    // The record's 4 would have led to 234, so 231 shows that the debug visit takes precedence.
    EXPECT_EQ(scene->dataSet->resourceNumber(3), 231);
    scene.reset();
    // With 0 both here and in the record the scene draws a visit from 1 to 5 and writes it to the
    // record.
    dbgSetTvrVisit(0);
    playerDB->current.tvr1Visit = 0;
    build(2);
    EXPECT_GE(scene->visit, 1);
    EXPECT_LE(scene->visit, 5);
    EXPECT_EQ(int(playerDB->current.tvr1Visit), scene->visit);
}

TEST_F(EquationSceneTest, StagesOutsideTheRangeAreTheNearest) {
    // Stage 7 is taken as stage 5, whose index is 4, and stage 0 as stage 1, whose index is 0. The
    // data set keeps the stage counted from 1.
    build(7);
    EXPECT_EQ(scene->stageIndex, 4);
    EXPECT_EQ(scene->dataSet->stage, 5);
    scene.reset();
    build(0);
    EXPECT_EQ(scene->stageIndex, 0);
}

TEST_F(EquationSceneTest, DestructionSavesTheStageBlock) {
    playerDB->current.ky1Wins = 0x0203;  // offset 194, just before the game's fields
    build(2);
    scene->table->addTurnedTile(6, 'A', 0);
    scene->table->burnTile(7);
    scene->solved = 1;
    scene->berryBranch->berries = 9;
    // A different value in the neighbouring block shows that only the block of the stage being
    // played is written.
    stageBlock(2).berries = 5;
    scene.reset();
    EXPECT_EQ(int(stageBlock(1).bridgeUp), 1);
    // Solving sets two fields: bridgeUp, which the next entry reads to decide whether the stage is
    // solved, and everSolved.
    EXPECT_EQ(int(stageBlock(1).everSolved), 1);
    EXPECT_EQ(int(stageBlock(1).berries), 9);
    // Turned and burned tiles share one list in the order they were marked, after the revealed 20,
    // and a 0 closes it.
    EXPECT_EQ(int(stageBlock(1).markedNumbers[0]), 20);
    EXPECT_EQ(int(stageBlock(1).markedNumbers[1]), 6);
    EXPECT_EQ(int(stageBlock(1).markedNumbers[2]), 7);
    EXPECT_EQ(int(stageBlock(1).markedNumbers[3]), 0);
    EXPECT_EQ(int(stageBlock(2).berries), 5);
    // The player file holds the stage-2 block at 252 of the record.
    const std::vector<uint8_t> file = savedFile();
    const std::vector<uint8_t> image = playerDB->image();
    ASSERT_EQ(file, image);
    const uint8_t* rec = reinterpret_cast<const uint8_t*>(&playerDB->current);
    // The record is located in the file by its bytes, so the offsets below count from the start of
    // the record and not from the start of the file.
    const auto found = std::search(file.begin(), file.end(), rec, rec + sizeof(PlayerRecord));
    ASSERT_NE(found, file.end());
    const uint8_t* stored = &*found;
    EXPECT_EQ(stored[252], 1);
    EXPECT_EQ(stored[256], 1);
    EXPECT_EQ(stored[260], 9);
    // Marks take two bytes each, so the first is at 262 and the second at 264. The values are
    // small enough for the low byte alone to hold them.
    EXPECT_EQ(stored[262], 20);
    EXPECT_EQ(stored[264], 6);
    // The low byte comes first, so 0x0203 is stored as 3 and then 2. Finding it intact shows that
    // saving did not spill into the field before the game's own.
    EXPECT_EQ(stored[194], 3);
    EXPECT_EQ(stored[195], 2);
}

TEST_F(EquationSceneTest, SolvedStageArrivesInStateThree) {
    // The saved bridge alone makes the stage count as solved at entry, and the scene starts in
    // state 3 instead of 0.
    stageBlock(1).bridgeUp = 1;
    build(2);
    EXPECT_EQ(scene->solvedAtEntry, 1);
    EXPECT_EQ(scene->solved, 1);
    EXPECT_EQ(scene->state, 3);
}

TEST_F(EquationSceneTest, PracticeLeavesTheRecordAlone) {
    playerDB->WriteCurPData();
    playerDB->practice = 1;
    stageBlock(1).bridgeUp = 1;
    const int16_t saved[] = {12, 0};
    std::memcpy(stageBlock(1).markedNumbers, saved, sizeof saved);
    stageBlock(1).berries = 4;
    playerDB->WriteCurPData();
    // Both copies are taken after the last change made by the test, so any difference found at the
    // end comes from the scene.
    const std::vector<uint8_t> before = savedFile();
    PlayerRecord recordBefore = playerDB->current;
    build(2);
    EXPECT_EQ(scene->practising, 1);
    // The solved flag, the 4 berries and the marked 12 set above are all ignored, so practice
    // starts from an empty stage.
    EXPECT_EQ(scene->solvedAtEntry, 0);
    EXPECT_EQ(scene->state, 0);
    EXPECT_EQ(scene->berryBranch->berries, 0);
    EXPECT_EQ(scene->table->markCount(), 1);  // only the revealed 20
    EXPECT_GE(scene->visit, 1);
    EXPECT_LE(scene->visit, 5);
    EXPECT_EQ(TVR1Scene::visitedThisRun, 0);
    // Gives the scene a mark of its own to lose; the comparisons after the reset show that it
    // reaches neither the file nor the record.
    scene->table->burnTile(33);
    scene.reset();
    EXPECT_EQ(savedFile(), before);
    EXPECT_EQ(std::memcmp(&recordBefore, &playerDB->current, sizeof(PlayerRecord)), 0);
}

TEST_F(EquationSceneTest, DataSetCodeInAFileAndOnScreen) {
    // Reads the file afresh on each call, and in binary so that the carriage return is compared as
    // well.
    const auto fileText = [&] {
        std::ifstream in(host("ds.txt"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string options = "outputtvr1dataset D:\\ds.txt\r\ndisplaydatasets\r\n";
    applyDbgParms(options.data(), int64_t(options.size()));
    setLevel(2);
    playerDB->current.tvr1Visit = 4;
    build(3);
    // DS followed by stage 3, level 2 and visit 4.
    EXPECT_EQ(fileText(), "DS324\r\n");
    ASSERT_NE(scene->debugText, nullptr);
    EXPECT_EQ(scene->debugText->caption(), "DS324");
    EXPECT_EQ(scene->debugText->anchor(), (QXRect{590, 460, 590, 460}));
    EXPECT_EQ(scene->debugText->rect.left, 590);
    EXPECT_EQ(scene->debugText->z, 32700);
    // Its creation words: colour index 255, the point form's font of size 12 + 4.
    char words[512] = "";
    scene->debugText->toText(words);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, colour = 0, fontSize = 0;
    ASSERT_EQ(std::sscanf(words, "%d %d %d %d %d %d", &x1, &y1, &x2, &y2, &colour, &fontSize), 6) << words;
    EXPECT_EQ(colour, 255);
    EXPECT_EQ(fontSize, 16);

    // A level changed in the Gizmark writes the new code and replaces the text.
    scene->gizmarkHotspotClicked();
    setLevel(4);
    scene->gizmarkClosed();
    // The whole file is compared, so this also shows that the new code overwrites the old line and
    // is not appended to it.
    EXPECT_EQ(fileText(), "DS344\r\n");
    ASSERT_NE(scene->debugText, nullptr);
    EXPECT_EQ(scene->debugText->caption(), "DS344");
    scene.reset();

    // The file alone shows nothing; without options nothing is written.
    resetDbgParms();
    const std::string fileOnly = "outputtvr1dataset D:\\ds.txt\r\n";
    applyDbgParms(fileOnly.data(), int64_t(fileOnly.size()));
    setLevel(1);
    build(5);
    EXPECT_EQ(fileText(), "DS514\r\n");
    EXPECT_EQ(scene->debugText, nullptr);
    scene.reset();
    resetDbgParms();
    // Removes what the earlier builds wrote, so that finding the file afterwards could only mean
    // that this build had written it.
    std::filesystem::remove(host("ds.txt"));
    build(2);
    EXPECT_EQ(scene->debugText, nullptr);
    EXPECT_FALSE(std::filesystem::exists(host("ds.txt")));
}

TEST_F(EquationSceneTest, MissingDataSetShowsNoProblemAndKeepsWorking) {
    writeSharedFile(false);
    setLevel(3);
    playerDB->current.tvr1Visit = 4;
    // Empties the log so that the count below covers only the errors raised by this build.
    platform::headless::clearMessageBoxLog();
    build(2);
    // The fixture's stage lacks some art; of the errors one is about the set.
    const auto setErrors = [] {
        std::vector<std::string> out;
        for (const std::string& box : boxes())
            if (box.find("M1DS") != std::string::npos) out.push_back(box);
        return out;
    };
    // One error naming the set; base 1 and no problem.
    ASSERT_EQ(setErrors().size(), 1u);
    EXPECT_NE(setErrors()[0].find("M1DS 234"), std::string::npos) << setErrors()[0];
    EXPECT_FALSE(scene->dataSet->hasProblem());
    EXPECT_FALSE(scene->hasProblem);
    EXPECT_EQ(scene->table->baseNumber, 1);
    EXPECT_EQ(scene->equation->currentEquation.op, ' ');
    ASSERT_TRUE(skipEntry());
    EXPECT_EQ(scene->state, 1);

    // A reload finds none either: one more error, no problem, no transition.
    platform::headless::clearMessageBoxLog();
    scene->gizmarkHotspotClicked();
    setLevel(1);
    scene->gizmarkClosed();
    ASSERT_EQ(setErrors().size(), 1u);
    EXPECT_NE(setErrors()[0].find("M1DS 214"), std::string::npos) << setErrors()[0];
    EXPECT_FALSE(scene->hasProblem);
    EXPECT_EQ(scene->equation->transitionAnim->visible, 0);
    EXPECT_EQ(scene->action, nullptr);

    // Throws are still judged (nothing is the answer) and the way back leads away.
    scene->berryBranch->setBerries(3);
    scene->numberPicked(5);
    ASSERT_TRUE(turnsUntil([&] { return scene->action == nullptr; }, 3000));
    // With no problem there is no answer to match, so the picked 5 is burned.
    EXPECT_EQ(scene->table->tileState(5), TurnedTile::kBurned);
    struct Fired {
        int calls = 0;
        void hit() { ++calls; }
    } back;
    QXScriptableObject::setClass(scene.get(), "TVR1Scene");
    const QXLinkToObj<Fired> link(&back, &Fired::hit);
    scene->bindEvent("goBack", &link, nullptr);
    scene->leaveBack();
    EXPECT_TRUE(turnsUntil([&] { return back.calls == 1; }, 600));
    EXPECT_EQ(gWorldMem->priorScene, 9101);
    scene.reset();
    // Without a data set there is no revealed number, so the burned 5 takes the first place that
    // 20 holds in the other tests.
    EXPECT_EQ(int(stageBlock(1).markedNumbers[0]), 5);
}

TEST_F(EquationSceneTest, LevelChangedInTheGizmarkReloadsTheDataSet) {
    setLevel(1);
    playerDB->current.tvr1Visit = 2;
    const int16_t saved[] = {6, 0};
    std::memcpy(stageBlock(1).markedNumbers, saved, sizeof saved);
    build(2);
    ASSERT_TRUE(skipEntry());
    EXPECT_EQ(scene->problem.c, 2);
    // Kept for its address only: the same pointer after closing means that no set was loaded in
    // between.
    const TVR1DataSet* first = scene->dataSet;

    // Open and close without a change: nothing reloads.
    scene->gizmarkHotspotClicked();
    scene->gizmarkClosed();
    EXPECT_EQ(scene->dataSet, first);
    EXPECT_EQ(scene->equation->transitionAnim->visible, 0);

    // The level has to change between opening and closing the Gizmark, since the reload happens on
    // closing.
    scene->gizmarkHotspotClicked();
    setLevel(2);
    scene->gizmarkClosed();
    EXPECT_EQ(scene->dataSet->resourceNumber(2), 222);
    EXPECT_EQ(scene->table->baseNumber, 101);
    // The marks stay at their cells; the new set's revealed 130 is not turned.
    ASSERT_EQ(scene->table->markCount(), 2);
    // A mark keeps its distance from the base number, which goes from 1 to 101: 20 becomes 120 and
    // 6 becomes 106.
    EXPECT_EQ(scene->table->marks[0].number, 120);
    EXPECT_EQ(scene->table->marks[1].number, 106);
    EXPECT_EQ(scene->table->tileState(130), TVR1Table::kUnmarked);
    // 106 is marked: (105, 1, 104) comes in through a transition.
    EXPECT_EQ(scene->problem.c, 104);
    // During the transition the new equation waits in pendingEquation while currentEquation still
    // holds the old one, whose first number is 4.
    EXPECT_EQ(scene->equation->pendingEquation.a, 105);
    EXPECT_EQ(scene->equation->pendingEquation.op, '-');
    EXPECT_EQ(scene->equation->transitionAnim->visible, 1);
    EXPECT_EQ(scene->equation->currentEquation.a, 4);
    // The transition brings the new equation in; no play step follows it.
    EXPECT_TRUE(turnsUntil([&] { return scene->equation->currentEquation.a == 105; }, 300));
    EXPECT_TRUE(turnsUntil([&] { return scene->equation->transitionAnim->visible == 0; }, 300));
    EXPECT_EQ(scene->action, nullptr);
    scene.reset();
}

TEST_F(EquationSceneTest, EveryAnswerMarkedShowsNoProblem) {
    // These three numbers are all the answers of the set in use, so nothing is left to ask,
    // although the set itself was loaded.
    const int16_t saved[] = {6, 2, 12, 0};
    std::memcpy(stageBlock(1).markedNumbers, saved, sizeof saved);
    build(2);
    EXPECT_FALSE(scene->hasProblem);
    EXPECT_FALSE(scene->dataSet->hasProblem());
}

}  // namespace

namespace {

using namespace eqtest;

// Adds nothing to the fixture; it only gives the tests below a suite name of their own.
class EquationSceneScriptTest : public EquationSceneTest {};

struct Continuation {
    int calls = 0;
    void hit() { ++calls; }
};

TEST_F(EquationSceneScriptTest, DeletedWhileAnActionRunsHaltsItWithoutItsContinuation) {
    build(2);
    auto* running = new actiontest::TestAction("throw", actiontest::TestAction::kLater, 0);
    // Set when the action is destroyed. It lives outside the scene, as does the continuation, so
    // both can still be read after the scene is gone.
    bool deleted = false;
    running->deleted = &deleted;
    Continuation next;
    const QXLinkToObj<Continuation> link(&next, &Continuation::hit);
    scene->runAction(running, &link);
    // A click on a number while an action that may not be interrupted runs
    // is ignored.
    scene->numberPicked(6);
    EXPECT_EQ(scene->action, running);
    scene.reset();
    // The scene only releases the action; it is deleted when the released ones are flushed, so the
    // flag is checked after this call.
    flushReleasedActions();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(next.calls, 0);
}

TEST_F(EquationSceneScriptTest, StageWordSevenPlaysTheLastStage) {
    // A group waiting to be unloaded can still be in the registry, so it does not count as held.
    const auto heldGroup = [](int32_t id) {
        bool held = false;
        ResourceRegistry::groups.forEach([&](ResGroupSpec* g) { held = held || (g->groupId == id && !g->unloadPending); });
        return held;
    };
    // The object belongs to the heap under the name "scene". This pointer only borrows it and must
    // not be used once the name is cleared below.
    auto* made = dynamic_cast<TVR1Scene*>(make("scene", "TVR1Scene", {"7"}));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(ResourceRegistry::openFile("TVR1-5P.grp"), nullptr);
    EXPECT_NE(ResourceRegistry::openFile("TVR1.grp"), nullptr);
    EXPECT_EQ(ResourceRegistry::openFile("TVR1-7P.grp"), nullptr);
    EXPECT_TRUE(heldGroup(9105));
    // Stage 5 at level 1 gives 510, and the visit the scene settled on supplies the last digit.
    EXPECT_EQ(made->dataSet->resourceNumber(1), 510 + made->visit);
    // Background 9203: the fifth stage file's picture (seed 5) at the corners.
    turn();
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {637, 2}, {2, 477}, {637, 477}})
        EXPECT_EQ(pixel(x, y), scenetest::picturePixel(5, x, y)) << x << "," << y;

    made->solved = 1;
    made->berryBranch->setBerries(7);
    made->table->burnTile(33);
    // Clearing the name destroys the scene, which writes its block and lets go of the stage's file
    // and group.
    theHeap.setObjectNamed("scene", nullptr);
    // The block of stage 5 at record offset 402: solved, solved once, berries, marks.
    const auto* rec = reinterpret_cast<const uint8_t*>(&playerDB->current);
    // Stage blocks are 50 bytes apart: stage 2 is at 252, so stage 5 is at 252 + 3 * 50 = 402, and
    // the fields lie at the same distances inside it.
    EXPECT_EQ(rec[402], 1);
    EXPECT_EQ(rec[406], 1);
    EXPECT_EQ(rec[410], 7);
    EXPECT_EQ(rec[412], 20);  // the revealed number first
    EXPECT_EQ(rec[414], 33);
    EXPECT_EQ(rec[416], 0);
    // 402 - 50 = 352, the first byte of the block before.
    EXPECT_EQ(rec[352], 0);  // stage 4's block untouched
    EXPECT_EQ(ResourceRegistry::openFile("TVR1-5P.grp"), nullptr);
    EXPECT_FALSE(heldGroup(9105));
}

TEST_F(EquationSceneScriptTest, ScriptCreatesTheSceneFromItsStageWord) {
    struct Case {
        const char* word;
        int16_t stageIndex;
    };
    // Leading digits are read and the rest ignored, so "3abc" is stage 3 with index 2. A word
    // without digits or a negative number falls back to the first stage, and 7 to the last.
    for (const Case& c : std::vector<Case>{{"7", 4}, {"2", 1}, {"x", 0}, {"-4", 0}, {"3abc", 2}}) {
        SCOPED_TRACE(c.word);
        auto* made = dynamic_cast<TVR1Scene*>(make("scene", "TVR1Scene", {c.word}));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->stageIndex, c.stageIndex);
        // Destroys this scene before the next case creates another under the same name.
        theHeap.setObjectNamed("scene", nullptr);
    }
}

}  // namespace
