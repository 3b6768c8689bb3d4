/*
 * Drives the KY2 scene, where five stones must be pressed in the order of a data set to drain a
 * pool and drop a treasure. The tests set the player record, build the scene, press stones or call
 * its handlers, advance turns and compare the running action, described as text, with the expected
 * one. Seals live in the scene while it runs and return to the record when it is deleted, so many
 * tests delete and rebuild it to see what was kept. The win is recorded when the treasure is
 * stored, not when the pool drains. Speech, help and prize tables are checked without a scene.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "games/beetles/tvr2speech.h"
#include "games/clues/krclues.h"
#include "games/clues/krdataset.h"
#include "games/clues/ky2_fixture.h"
#include "games/clues/ky2scene.h"
#include "games/clues/ky2speech.h"
#include "games/clues/ky2stone.h"
#include "objects/rambient.h"
#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "objects/rtext.h"
#include "platform/dialog.h"
#include "platform/random.h"
#include "runtime/released.h"
#include "scenes/tool.h"

namespace {

using namespace cluetest;

TEST_F(KY2Test, BuildsTheSceneAndPlaysTheIntroduction) {
    build();
    EXPECT_EQ(playerDB->scriptInt(104), 1);
    EXPECT_EQ(gWorldMem->currentScene, 13000);
    EXPECT_EQ(scene->visit, 1);
    EXPECT_TRUE(scene->dataSetAccepted());
    ASSERT_NE(scene->clueBox, nullptr);
    EXPECT_EQ(scene->clueBox->rect.left, 239);
    EXPECT_EQ(scene->clueBox->rect.top, 2);
    EXPECT_EQ(scene->clueBox->z, 5);
    EXPECT_EQ(scene->clueBox->textColour, 59);
    for (RCharacter* c : {scene->characterA, scene->characterB, scene->gizmarkCharacter}) {
        EXPECT_EQ(c->z, 7);
        EXPECT_STREQ(c->className, "RCharacter");
    }
    EXPECT_EQ(scene->characterA->cursor, 1925);
    EXPECT_EQ(scene->characterB->cursor, 1925);
    EXPECT_EQ(scene->gizmarkCharacter->cursor, 1926);
    EXPECT_EQ(scene->gizmarkCharacter->animateSettled, 1);
    EXPECT_EQ(scene->characterB->poses[10].id, 13024);
    EXPECT_EQ(scene->toolkitCharacter, scene->characterA);
    EXPECT_EQ(scene->radioCharacter, scene->characterB);
    EXPECT_EQ(scene->toolkitHotspot->rect, (QXRect{175, 414, 249, 479}));
    EXPECT_EQ(scene->toolkitZ, 9);
    EXPECT_EQ(scene->toolkitPouch, 3);
    EXPECT_EQ(scene->backHotspot->rect, (QXRect{0, 396, 640, 480}));
    EXPECT_EQ(scene->backHotspot->z, 6);
    EXPECT_EQ(scene->backHotspot->cursor, 1933);
    EXPECT_EQ(scene->ambient->resourceId, 13049);
    EXPECT_EQ(scene->ambient->z, 2);
    EXPECT_EQ(scene->sceneSound->resourceId, 13010);
    EXPECT_EQ(scene->sceneSound->repeat, 0);
    EXPECT_EQ(scene->pool->drained, 0);
    EXPECT_EQ(scene->pool->firstWater->z, 1);
    EXPECT_EQ(scene->treasure, nullptr);
    // No reminder is timed until a treasure is waiting to be taken.
    EXPECT_EQ(scene->idleTimer, nullptr);
    // The answer of data set 1 runs star, square, octagon, triangle, trapezoid, while the stones
    // are numbered star, triangle, square, trapezoid, octagon. The two orders are easy to mix up
    // in the checks below.
    EXPECT_EQ(scene->dataSet->currentPart(), kStar);
    EXPECT_EQ(running(), "queue(A13040 B13041)");
    // A later prize says another second line.
    scene.reset();
    // Set before the build, because the second line of the introduction is chosen from the win
    // count as the scene is built.
    playerDB->current.ky2Wins = 1;
    build();
    EXPECT_EQ(running(), "queue(A13040 B13075)");
}

TEST_F(KY2Test, AFirstVisitDrawsTheVisitTheDebugValueReplacesIt) {
    std::vector<int> draws[2];
    for (auto& run : draws) {
        platform::seedRandom(31);
        for (int i = 0; i < 5; ++i) {
            // With 0 in the record the scene has to draw; the visit stored by the scene before
            // would otherwise be used again.
            playerDB->current.tvr2Visit = 0;
            build();
            EXPECT_EQ(int(playerDB->current.tvr2Visit), scene->visit);
            EXPECT_TRUE(scene->dataSetAccepted());
            run.push_back(scene->visit);
            scene.reset();
        }
    }
    // The same seed must give the same five visits, which ties the draw to the platform's seeded
    // generator.
    EXPECT_EQ(draws[0], draws[1]);
    for (int v : draws[0]) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 5);
    }
    // Kept and saved with the stones.
    EXPECT_EQ(int(savedRecord().tvr2Visit), draws[1].back());
    playerDB->current.tvr2Visit = 2;
    dbgSetTvrVisit(5);
    build();
    EXPECT_EQ(scene->visit, 5);
    EXPECT_EQ(int(playerDB->current.tvr2Visit), 5);
    // This is the answer of data set 5, so the debug value decides which set is loaded and not
    // just which number is stored.
    EXPECT_EQ(readBack(*scene->dataSet).parts,
              (std::vector<int32_t>{kTrapezoid, kOctagon, kTriangle, kSquare, kStar}));
}

TEST_F(KY2Test, ARightStoneSealsAndTheSealCannotBeInterrupted) {
    build();
    skipIntro();
    // Kept for its address, to compare once the press has given the stone another picture.
    RAnimation* pressed = scene->stones[kStar]->picture;
    pressStone(kStar);
    EXPECT_EQ(running(), "seal 0");
    // The pressed picture, replaced from inside its own press, goes on a
    // later turn.
    EXPECT_NE(scene->stones[kStar]->picture, pressed);
    // Asked before any turn passes, as the old picture is still waiting to be deleted at this
    // point.
    EXPECT_TRUE(isReleased(pressed));
    // A result of 0 means that the action refused to be cut, which is why the two clicks that
    // follow change nothing.
    EXPECT_EQ(scene->interruptAction(), 0);
    scene->characterAClicked();
    scene->backHotspotHit();
    // A dropped click leaves the toggle alone, so characterA's first answer is not lost.
    EXPECT_EQ(scene->characterAToggle, 0);
    EXPECT_EQ(running(), "seal 0");
    ASSERT_TRUE(settle());
    // The flags are listed by stone index, not in answer order; star is first in both.
    EXPECT_EQ(stonesSealed(), (std::vector<int32_t>{1, 0, 0, 0, 0}));
    EXPECT_EQ(scene->dataSet->currentPart(), kSquare);
    EXPECT_EQ(leaving.back, 0);
    // A sealed stone does nothing more.
    pick(kStar);
    EXPECT_EQ(scene->dataSet->currentPart(), kSquare);
    // A single seal sound after two presses shows that the second press started no seal.
    EXPECT_EQ(soundCount(13013), 1);
}

// With no seals to undo, the composite holds the sound 13016 by itself. The reaction waits behind
// it in the queue and comes from a cycle of three, so the fourth mistake gets A13044 again.
TEST_F(KY2Test, AWrongStoneWithNothingSealedPlaysTheSoundAndTheReactionsInTurn) {
    build();
    skipIntro();
    const char* reactions[] = {"A13044", "B13045", "sound 13046", "A13044"};
    for (const char* r : reactions) {
        SCOPED_TRACE(r);
        // The star is due first, so the triangle is wrong in each round and nothing carries over
        // but the place in the cycle.
        pressStone(kTriangle);
        EXPECT_EQ(running(), std::string("queue(both(sound 13016) ") + r + ")");
        ASSERT_TRUE(settle());
        EXPECT_EQ(stonesSealed(), (std::vector<int32_t>(5, 0)));
    }
    EXPECT_EQ(soundCount(13016), 4);
}

// A mistake undoes all progress. The reopenings run side by side with the sound in one composite,
// and the reaction is heard after them.
TEST_F(KY2Test, AWrongStoneReopensEverySealedStoneTogether) {
    build();
    skipIntro();
    for (int i : {kStar, kSquare, kOctagon}) pick(i);
    EXPECT_EQ(stonesSealed(), (std::vector<int32_t>{1, 0, 1, 0, 1}));
    // Three stones are sealed and the triangle is due fourth, so the trapezoid is wrong here
    // although it belongs to the answer.
    pressStone(kTrapezoid);
    EXPECT_EQ(running(), "queue(both(sound 13016 open 0 open 2 open 4) A13044)");
    // The queue as a whole refuses to be cut while the stones are opening, so no click can leave a
    // stone half open.
    EXPECT_EQ(scene->interruptAction(), 0);
    // The flags drop at the press, ahead of the animation: the scene's logic already treats the
    // stones as open while their pictures are still moving.
    EXPECT_EQ(stonesSealed(), (std::vector<int32_t>(5, 0)));
    EXPECT_EQ(scene->dataSet->currentPart(), kStar);
    ASSERT_TRUE(settle());
    for (int i : {kStar, kSquare, kOctagon}) {
        EXPECT_EQ(scene->stones[i]->opening, nullptr);
        // When the action is done, each stone is back on its open picture with the idle animation
        // showing and no opening animation left.
        EXPECT_EQ(scene->stones[i]->picture->resourceId, ss::kStones[i].open);
        EXPECT_EQ(scene->stones[i]->idle->visible, 1);
    }
    // The answer starts over.
    pick(kStar);
    EXPECT_EQ(scene->dataSet->currentPart(), kSquare);
}

// The win count picks the prize, and with it the drain animation, the treasure, the tool and the
// line that follows. For 6 wins the kinds have gone round once, so kind 1 comes back with drain
// 13056 and tool 17.
TEST_F(KY2Test, TheFifthSealDrainsThePoolAndDropsTheTreasure) {
    const struct {
        int16_t wins;
        int16_t drain, treasure;
        int32_t tool;
        const char* after;
    } cases[] = {{0, 13036, 13038, 16, "B13048"}, {2, 13057, 13042, 18, "B13050"}, {6, 13056, 13040, 17, "B13050"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wins);
        playerDB->current.ky2Wins = c.wins;
        build();
        skipIntro();
        sealFour();
        pressStone(kTrapezoid);
        ASSERT_EQ(running(), "seal 3");
        // The win sequence is put in place when the last seal ends, so the wait is for the seal to
        // give way to something else.
        ASSERT_TRUE(turnsUntil([&] { return running() != "seal 3"; }, 500));
        // The wrapper covers the speech, the drain and the prize, but the closing line lies
        // outside it. Once the treasure is down, that line is all that remains in the queue.
        EXPECT_EQ(running(), "queue(uncut(queue(B13047 drain " + std::to_string(scene->prizeIndex()) + " prize)) " +
                                 c.after + ")");
        // No click cuts the win sequence short.
        EXPECT_EQ(scene->interruptAction(), 0);
        ASSERT_TRUE(turnsUntil([&] { return scene->pool->drainAnim != nullptr; }, 1000));
        EXPECT_EQ(scene->pool->drainAnim->resourceId, c.drain);
        EXPECT_EQ(scene->treasure, nullptr);
        // The treasure comes after the drain, so it was still null when the drain animation began.
        ASSERT_TRUE(turnsUntil([&] { return scene->treasure != nullptr; }, 1000));
        EXPECT_EQ(scene->pool->drained, 1);
        EXPECT_EQ(scene->treasure->picture->resourceId, c.treasure);
        EXPECT_EQ(scene->treasureToolId, c.tool);
        EXPECT_EQ(scene->treasure->z, 4);
        EXPECT_EQ(running(), std::string("queue(") + c.after + ")");
        EXPECT_EQ(scene->idleSeconds, 10);
        // The stones are not saved here.
        EXPECT_EQ(sealedFlags(savedRecord()), (std::vector<int32_t>(5, 0)));
        scene.reset();
        // Actions released by the deleted scene are cleared out before the next case builds its
        // own.
        flushReleasedActions();
        // Left solved, not won: the next case starts afresh.
        EXPECT_EQ(sealedFlags(playerDB->current), (std::vector<int32_t>(5, 1)));
        // With five seals in the record the next scene would open with the pool drained and the
        // treasure out, and there would be nothing left to solve.
        for (int i = 0; i < 5; ++i) playerDB->current.ky2Sealed[i] = 0;
        playerDB->WriteCurPData();
    }
}

TEST_F(KY2Test, TheIdleReminderComesEveryTenSecondsAfterTheDrop) {
    // Five seals in the record are enough for the scene to open with the treasure on offer, which
    // spares the test the whole puzzle.
    for (int i = 0; i < 5; ++i) playerDB->current.ky2Sealed[i] = 1;
    build();
    ASSERT_TRUE(settle());
    // The count so far is noted, so the checks measure just the reminders that follow.
    const int before = soundCount(13049);
    // 10 s of 10 ms turns.
    turns(1010);
    // 1010 turns make 10.1 seconds, enough for one reminder and too short for a second.
    EXPECT_EQ(soundCount(13049), before + 1);
    // The reminder has to end before the next wait starts, so that the 10 seconds are measured
    // from a quiet scene.
    ASSERT_TRUE(settle());
    turns(1010);
    EXPECT_EQ(soundCount(13049), before + 2);
}

// The byte ranges a recorded win may change: the script name, the beetle
// game's introduction flag, the win count, the visit, in each beetle block
// the words at 0 and 8 and the eaten flowers with the previous cell, and the
// sealed flags.
bool mayChangeAtWin(size_t at) {
    if (at >= 20 && at < 40) return true;
    // These eight bytes hold the introduction flag, the win count and the visit, and the beetle
    // blocks begin right after them at 464.
    if (at >= 456 && at < 464) return true;
    // The sealed flags follow the last beetle block, 464 + 5 * 256 = 1744, and take 20 bytes, four
    // for each of the five stones.
    if (at >= 1744 && at < 1764) return true;
    if (at >= 464 && at < 464 + 5 * 256) {
        // Turns a position in the record into one within its block. Byte 984 is 520 past the
        // start, and 520 % 256 = 8, so it is the first byte of the word at 8 in the third block
        // and may change.
        const size_t in = (at - 464) % 256;
        // The range from 236 to 249 is 14 bytes long: the three flower flags, then the previous
        // column and row.
        return in < 4 || (in >= 8 && in < 12) || (in >= 236 && in < 250);
    }
    return false;
}

TEST_F(KY2Test, StoringTheTreasureRecordsTheWinByteForByte) {
    // Every byte a sentinel but what the scene needs to run.
    PlayerRecord& r = playerDB->current;
    // The fill serves two ends: a stray write changes a known byte, and the fields the win must
    // clear start out other than zero, so a missed clear is seen too.
    std::memset(&r, 0xA5, sizeof r);
    std::memset(r.name, 0, sizeof r.name);
    std::strcpy(r.name, "Ana");
    std::memset(r.scriptName, 0, sizeof r.scriptName);
    std::strcpy(r.scriptName, "KY2.mps");
    // The fill would otherwise leave the player with nonsense tool counts.
    for (int t = 0; t < kNumToolKinds; ++t) r.numTools[t] = 0;
    r.ky2Wins = 0;
    r.tvr2Visit = 1;
    for (int i = 0; i < 5; ++i) r.ky2Sealed[i] = 1;
    build();
    ASSERT_NE(scene->treasure, nullptr);
    EXPECT_EQ(running(), "queue(B13048)");
    PlayerRecord before{};
    // Copied after the build, since building the scene may write to the record as well. The
    // comparison then covers treasureStored() alone.
    std::memcpy(&before, &r, sizeof before);
    scene->treasureStored();
    const auto* was = reinterpret_cast<const uint8_t*>(&before);
    const auto* now = reinterpret_cast<const uint8_t*>(&r);
    // No turn passes between the call and this loop, so the changes found here are made by the
    // call itself and not by the movie that follows.
    for (size_t at = 0; at < sizeof r; ++at)
        if (!mayChangeAtWin(at)) {
            EXPECT_EQ(int(now[at]), int(was[at])) << "byte " << at;
        }
    EXPECT_EQ(r.tvr2Introduced, 0);
    EXPECT_EQ(int(r.ky2Wins), 1);
    EXPECT_EQ(int(r.tvr2Visit), 0);
    EXPECT_EQ(sealedFlags(r), (std::vector<int32_t>(5, 0)));
    EXPECT_STREQ(r.scriptName, "hub.mps");
    for (int a = 0; a < 5; ++a) {
        SCOPED_TRACE(a);
        const BeetleAreaBlock& b = r.beetleAreas[a];
        EXPECT_EQ(b.armsDown, 0);
        EXPECT_EQ(b.wallInProgress, 0);
        for (int f = 0; f < 3; ++f) EXPECT_EQ(b.flowerEaten[f], 0);
        EXPECT_EQ(int(b.previousColumn), 0);
        EXPECT_EQ(int(b.previousRow), 0);
    }
    // The tool count is the toolkit's to change.
    EXPECT_EQ(int(r.numTools[16]), 0);
    // Saved as it stands.
    const PlayerRecord saved = savedRecord();
    // Equality over the whole record means that the save comes after the last change to it; a save
    // made too early would differ in the fields cleared later.
    EXPECT_EQ(std::memcmp(&saved, &r, sizeof r), 0);
    // The leave movie, then "goForward".
    ASSERT_EQ(running(), "movie MVKY2.smk");
    const auto* movie = dynamic_cast<MovieAction*>(scene->action);
    EXPECT_EQ(movie->extraBuffer, 500000);
    EXPECT_EQ(movie->usePalette, 0);
    EXPECT_EQ(scene->idleTimer, nullptr);
    ASSERT_TRUE(turnsUntil([&] { return leaving.forward > 0; }, 3000));
    // Noted inside the event handler, so the prior scene is already set when goForward arrives.
    EXPECT_EQ(leaving.priorAtForward, 13000);
    // The characters, stones and clue box have been hidden for the movie and are not shown again
    // before the scene leaves.
    EXPECT_EQ(scene->characterA->visible, 0);
    EXPECT_EQ(scene->stones[0]->picture->visible, 0);
    EXPECT_EQ(scene->clueBox->visible, 0);
    // The scene's end saves the stones open.
    scene.reset();
    EXPECT_EQ(sealedFlags(savedRecord()), (std::vector<int32_t>(5, 0)));
}

// After the win every beetle area starts afresh: a fresh board, a visit to
// draw and the first introduction; the areas solved before still count.
TEST_F(KY2Test, AfterTheWinTheBeetleAreasStartAfreshAndKeepTheirSolvedFlags) {
    PlayerRecord& r = playerDB->current;
    r.tvr2Introduced = 1;
    r.tvr2Visit = 1;
    // Three kinds of area are set up: 0 to 2 solved with their arms down, 3 untouched and 4 with a
    // wall in progress. All five must end with no wall in progress, and just the first three with
    // everSolved.
    for (int a = 0; a < 5; ++a) {
        r.beetleAreas[a].armsDown = a < 3 ? 1 : 0;
        r.beetleAreas[a].everSolved = a < 3 ? 1 : 0;
        r.beetleAreas[a].wallInProgress = a == 4 ? 1 : 0;
    }
    for (int i = 0; i < 5; ++i) r.ky2Sealed[i] = 1;
    build();
    scene->treasureStored();
    scene.reset();
    const PlayerRecord saved = savedRecord();
    EXPECT_EQ(int(saved.tvr2Visit), 0);
    for (int a = 0; a < 5; ++a) {
        SCOPED_TRACE(a);
        const BeetleAreaBlock& b = saved.beetleAreas[a];
        EXPECT_EQ(b.wallInProgress, 0);
        EXPECT_EQ(b.everSolved, a < 3 ? 1 : 0);
        // The facts are taken from the saved record, so the test follows the win through to the
        // introduction the beetle game would choose.
        tvr2speech::IntroFacts facts;
        facts.armsDown = b.armsDown != 0;
        facts.introduced = saved.tvr2Introduced != 0;
        // Set to true on purpose: even a player who has heard the introduction in this run must
        // get number 1 again after the win.
        facts.heardThisRun = true;
        facts.priorScene = 13000;
        // The introduction counts areas from 1, the record's blocks from 0.
        facts.area = a + 1;
        EXPECT_EQ(tvr2speech::chooseIntroduction(facts), 1);
    }
}

// An open toolkit has to be closed before the movie can start. The closing is wrapped so that a
// click cannot cut it, and the movie then follows by itself.
TEST_F(KY2Test, StoringWithTheToolkitOpenClosesItFirst) {
    for (int i = 0; i < 5; ++i) playerDB->current.ky2Sealed[i] = 1;
    build();
    ASSERT_TRUE(settle());
    scene->openToolkit(nullptr);
    turns(50);
    ASSERT_NE(scene->toolkit, nullptr);
    scene->treasureStored();
    EXPECT_EQ(running(), "uncut(kit-)");
    EXPECT_EQ(scene->interruptAction(), 0);
    // The win is in the record at once, while the toolkit is still closing, so it does not depend
    // on the rest of the way out.
    EXPECT_EQ(int(playerDB->current.ky2Wins), 1);
    ASSERT_TRUE(turnsUntil([&] { return running() == "movie MVKY2.smk"; }, 1000));
    ASSERT_TRUE(turnsUntil([&] { return leaving.forward > 0; }, 3000));
}

TEST_F(KY2Test, StoringIsRefusedWhileTheWinSequenceRuns) {
    build();
    skipIntro();
    sealFour();
    pressStone(kTrapezoid);
    // The fifth seal's win sequence runs and may not be cut.
    ASSERT_TRUE(turnsUntil([&] { return running().rfind("queue(uncut", 0) == 0; }, 500));
    // The handler is called directly, at a time when the treasure is not yet out. It must turn the
    // call down, or the win would be counted before the prize was there to take.
    scene->treasureStored();
    EXPECT_EQ(int(playerDB->current.ky2Wins), 0);
    EXPECT_FALSE(scene->winRecorded);
}

TEST_F(KY2Test, TwoRightSealsThenLeavingKeepThemForTheNextVisit) {
    build();
    skipIntro();
    pick(kStar);
    pick(kSquare);
    scene.reset();
    // Deleting the scene is what saves the seals. Star and square have the indices 0 and 2, hence
    // the gap between the two flags.
    EXPECT_EQ(sealedFlags(savedRecord()), (std::vector<int32_t>{1, 0, 1, 0, 0}));
    build();
    // The restored seals also have to move the data set along, or the third press would be judged
    // against the star.
    EXPECT_EQ(stonesSealed(), (std::vector<int32_t>{1, 0, 1, 0, 0}));
    EXPECT_EQ(scene->pool->drained, 0);
    EXPECT_EQ(running(), "queue(A13040 B13041)");
    // The answer stands on its third stone.
    EXPECT_EQ(scene->dataSet->currentPart(), kOctagon);
    skipIntro();
    // Had the answer not been moved on, the octagon would be a mistake here and would reopen both
    // restored stones.
    for (int i : {kOctagon, kTriangle}) pick(i);
    EXPECT_EQ(scene->dataSet->currentPart(), kTrapezoid);
}

// The seals are what carries an unfinished win from one run to the next. They are saved when the
// scene goes, even in the middle of the drain, while the win count waits until the treasure is
// stored.
TEST_F(KY2Test, AQuitDuringTheDrainKeepsTheWinForTheNextVisit) {
    build();
    skipIntro();
    sealFour();
    pressStone(kTrapezoid);
    ASSERT_TRUE(turnsUntil([&] { return scene->pool->drainAnim != nullptr; }, 1000));
    // Ctrl-Q reaches the base key handler while the drain may not be cut.
    platform::dialog::queueAnswer(146, 1);
    platform::Message m{};
    m.message = platform::kMsgKeyDown;
    m.wParam = 0x11;
    setCurrentEvent(m);
    scene->keyPressed();
    setCurrentEvent(platform::Message{});
    // The quit gets through although the drain refuses clicks, since it does not depend on cutting
    // the running action.
    EXPECT_EQ(app->running, 0);
    // The run ends: the scene goes with the drain under way.
    scene.reset();
    turns(20);
    EXPECT_EQ(sealedFlags(savedRecord()), (std::vector<int32_t>(5, 1)));
    EXPECT_EQ(int(savedRecord().ky2Wins), 0);
    // The next visit finds the pool drained and the treasure offered again.
    app->running = 1;
    build();
    EXPECT_EQ(scene->pool->drained, 1);
    // There is no full pool to show on such a visit, so the first water is gone from the start and
    // no drain is played.
    EXPECT_EQ(scene->pool->firstWater, nullptr);
    ASSERT_NE(scene->treasure, nullptr);
    EXPECT_EQ(scene->treasureToolId, 16);
    EXPECT_EQ(running(), "queue(B13048)");
    EXPECT_EQ(stonesSealed(), (std::vector<int32_t>(5, 1)));
    // Leaving again without taking it keeps it.
    scene.reset();
    EXPECT_EQ(sealedFlags(savedRecord()), (std::vector<int32_t>(5, 1)));
}

// With the pool full the hotspot speaks and leaves; with the treasure waiting it repeats B13048
// and stays. The leave speech is not wrapped, so a click may cut it, unlike the one in the KY1
// scene.
TEST_F(KY2Test, TheBackHotspotLeavesOnlyWhileThePoolIsFull) {
    build();
    skipIntro();
    scene->backHotspotHit();
    EXPECT_EQ(running(), "A13042");
    ASSERT_TRUE(turnsUntil([&] { return leaving.back > 0; }, 3000));
    EXPECT_EQ(gWorldMem->priorScene, 13000);
    scene.reset();
    // A click that cuts the leave speech short leaves all the same.
    leaving = Leaving{};
    playerDB->current.ky2Wins = 3;
    build();
    skipIntro();
    scene->backHotspotHit();
    EXPECT_EQ(running(), "A13043");
    // The press serves to cut the speech. The leave is counted straight after it, with no
    // settling, so it must follow from the speech ending in either way.
    pressStone(kTriangle);
    EXPECT_EQ(leaving.back, 1);
    scene.reset();
    leaving = Leaving{};
    playerDB->current.ky2Wins = 0;
    for (int i = 0; i < 5; ++i) playerDB->current.ky2Sealed[i] = 1;
    build();
    ASSERT_TRUE(settle());
    scene->backHotspotHit();
    EXPECT_EQ(running(), "B13048");
    ASSERT_TRUE(settle());
    // A leave that came late, after the speech, would show up within these turns.
    turns(20);
    EXPECT_EQ(leaving.back, 0);
}

// An earlier win, the pool and the toggle choose the line together. While the pool is full an
// earlier win alters just the second answer, 13054 becoming 13060; once it is drained both change.
// The id for characterB is one above that for characterA in the same case.
TEST(KY2Speech, CharacterAnswersByPrizePoolAndToggle) {
    using ky2speech::Speaker;
    const struct {
        Speaker who;
        bool later, drained;
        int32_t toggle;
        int16_t speech;
    } cases[] = {
        {Speaker::characterA, false, false, 0, 13052}, {Speaker::characterA, false, false, 1, 13054},
        {Speaker::characterA, false, true, 0, 13056},  {Speaker::characterA, false, true, 1, 13058},
        {Speaker::characterA, true, false, 0, 13052},  {Speaker::characterA, true, false, 1, 13060},
        {Speaker::characterA, true, true, 0, 13062},   {Speaker::characterA, true, true, 1, 13064},
        {Speaker::characterB, false, false, 0, 13053}, {Speaker::characterB, false, false, 1, 13055},
        {Speaker::characterB, false, true, 0, 13057},  {Speaker::characterB, false, true, 1, 13059},
        {Speaker::characterB, true, false, 0, 13053},  {Speaker::characterB, true, false, 1, 13061},
        {Speaker::characterB, true, true, 0, 13063},   {Speaker::characterB, true, true, 1, 13065},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ky2speech::characterSpeech(c.who, c.later, c.drained, c.toggle), c.speech)
            << int(c.who) << " later " << c.later << " drained " << c.drained << " t " << c.toggle;
}

// An earlier win makes no difference to the help until the pool is drained. The toggle changes the
// speaker along with the lines, and after an earlier win the two speakers swap places: H1 begins
// with 13073 and H2 follows with 13074.
TEST(KY2Speech, TheHelpByPoolPrizeAndToggle) {
    using ky2speech::Speaker;
    const auto text = [](const std::vector<ky2speech::Line>& lines) {
        std::string out;
        for (const auto& l : lines)
            out += std::string(out.empty() ? "" : " ") + (l.speaker == Speaker::helpSpeaker10402 ? "H1 " : "H2 ") +
                   std::to_string(l.speech);
        return out;
    };
    const struct {
        bool drained, later;
        const char* first;
        const char* second;
    } cases[] = {{false, false, "H2 13066 H2 13067", "H1 13068 H1 13069"},
                 {false, true, "H2 13066 H2 13067", "H1 13068 H1 13069"},
                 {true, false, "H2 13070", "H1 13071 H1 13072"},
                 {true, true, "H1 13073", "H2 13074"}};
    for (const auto& c : cases) {
        EXPECT_EQ(text(ky2speech::helpSpeech(c.drained, c.later, 0)), c.first) << c.drained << " " << c.later;
        EXPECT_EQ(text(ky2speech::helpSpeech(c.drained, c.later, 1)), c.second) << c.drained << " " << c.later;
    }
}

// Counts of 0 or less give kind 0, and from then on kinds 1 to 5 repeat, so 6 wins give kind 1.
// The treasure is 13038 + 2k and the tool 16 + k, so kind 5 has 13048 and 21. The drain is 13055 +
// k from kind 1 up, but 13036 for kind 0.
TEST(KY2Prize, KindTreasureToolAndDrainByWins) {
    const struct {
        int32_t wins, kind, treasure, tool, drain;
    } cases[] = {{-2, 0, 13038, 16, 13036}, {0, 0, 13038, 16, 13036}, {1, 1, 13040, 17, 13056},
                 {2, 2, 13042, 18, 13057},  {5, 5, 13048, 21, 13060}, {6, 1, 13040, 17, 13056}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wins);
        const int32_t k = ky2speech::prizeKind(c.wins);
        EXPECT_EQ(k, c.kind);
        EXPECT_EQ(ky2speech::prizeFor(k).treasureAnim, c.treasure);
        EXPECT_EQ(ky2speech::prizeFor(k).tool, c.tool);
        EXPECT_EQ(ky2speech::prizeFor(k).drainAnim, c.drain);
        // The pool gets its drain animation from this function, so it has to agree with the prize
        // table for each kind.
        EXPECT_EQ(ky2DrainAnim(k), c.drain);
    }
}

TEST_F(KY2Test, CharacterClicksSpeakByPoolStateAndFlipTheirToggles) {
    playerDB->current.ky2Wins = 2;
    build();
    skipIntro();
    scene->characterAClicked();
    EXPECT_EQ(running(), "A13052");
    scene->characterAClicked();
    EXPECT_EQ(running(), "A13060");
    scene->characterBClicked();
    EXPECT_EQ(running(), "B13053");
    // The pool is switched by hand with no stone sealed, which shows that the answers go by the
    // pool and not by the seals.
    scene->pool->showDrained();
    scene->characterBClicked();
    // Each character has a toggle of its own. After one click characterB is on its second answer,
    // 13065, while two clicks have brought characterA back to its first, 13062.
    EXPECT_EQ(running(), "B13065");
    scene->characterAClicked();
    EXPECT_EQ(running(), "A13062");
}

TEST_F(KY2Test, TheHelpSpeaksThroughTheHelpSpeakersAndFlipsItsToggle) {
    build();
    skipIntro();
    scene->radioClicked();
    // The help is made once the speakers are there, and making it flips the toggle, so both are
    // waited for.
    ASSERT_TRUE(turnsUntil([&] { return scene->helpSpeaker1 && scene->helpToggle == 1; }, 2000));
    const std::string help = running();
    // The speaker and the speech id are written without a space, so this is H2 saying 13066.
    EXPECT_NE(help.find("H213066"), std::string::npos) << help;
    ASSERT_TRUE(settle(4000));
    EXPECT_EQ(scene->helpSpeaker1, nullptr);
    // Asked again with the pool drained (the speakers, gone now, show as ?).
    scene->pool->showDrained();
    // The toggle is at 1 from the radio help, so this request gets the second set and puts the
    // toggle back to 0. The action is not given to the scene and belongs to the test.
    const std::unique_ptr<Action> drained(scene->makeHelpAction());
    EXPECT_EQ(describe(*scene, drained.get()), "queue(?13071 ?13072)");
    EXPECT_EQ(scene->helpToggle, 0);
}

TEST_F(KY2Test, EscapeIsIgnored) {
    build();
    platform::Message m{};
    m.message = platform::kMsgKeyDown;
    m.wParam = 0x9B;
    setCurrentEvent(m);
    scene->keyPressed();
    // The empty message takes the key out of the current event, so that it is not left there for
    // later code to read.
    setCurrentEvent(platform::Message{});
    EXPECT_EQ(running(), "queue(A13040 B13041)");
}

TEST_F(KY2Test, DebugFileAndDisplay) {
    const std::string options = "outputtvr2visit D:\\ds2.txt\r\ndisplaydatasets\r\n";
    // Applied before the build, because the file and the display are made while the scene is set
    // up; the visit of 4 then appears in both as DS4.
    applyDbgParms(options.data(), int64_t(options.size()));
    playerDB->current.tvr2Visit = 4;
    build();
    std::ifstream in(host("ds2.txt"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "DS4\r\n");
    ASSERT_NE(scene->dataSetDisplay, nullptr);
    EXPECT_EQ(scene->dataSetDisplay->caption(), "DS4");
    EXPECT_EQ(scene->dataSetDisplay->z, 32700);
}

// Data sets the scene refuses: each gets one script error naming it, and
// the stones stay still while the rest of the scene works.
TEST_F(KY2Test, RefusesASetThatDoesNotNameEachStoneOnce) {
    const std::string clue = "uma pista\r\n.\r\n";
    // The last column says whether the clue box is still shown. A set with clues but a bad answer
    // keeps its box, while one without a clue line, or missing altogether, has none.
    const struct {
        const char* what;
        int16_t visit;
        std::string text;  // empty: no such resource
        bool clues;
    } cases[] = {
        {"fewer answers", 2, clue + "star\r\nsquare\r\noctagon\r\n.\r\n", true},
        {"no answer", 3, clue + ".\r\n", true},
        {"a repeat", 4, clue + "star\r\nstar\r\nsquare\r\noctagon\r\ntriangle\r\n.\r\n", true},
        {"six answers", 5, clue + "star\r\nsquare\r\noctagon\r\ntriangle\r\ntrapezoid\r\nstar\r\n.\r\n", true},
        {"no clue line", 1, ".\r\nstar\r\nsquare\r\noctagon\r\ntriangle\r\ntrapezoid\r\n.\r\n", false},
        {"missing", 7, "", false},
    };
    std::vector<GroupResource> over;
    for (const auto& c : cases)
        if (!c.text.empty()) over.push_back({"K2DS", uint32_t(c.visit), textBytes(c.text)});
    // All the faulty sets go in together, one for each visit from 1 to 5. Visit 7 is left out, so
    // that case finds no resource at all.
    loadGroupWith(over);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must raise exactly one box, so those of the case before are cleared first.
        platform::headless::clearMessageBoxLog();
        playerDB->current.tvr2Visit = c.visit;
        build();
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_NE(boxes()[0].find("K2DS " + std::to_string(c.visit)), std::string::npos) << boxes()[0];
        EXPECT_FALSE(scene->dataSetAccepted());
        EXPECT_EQ(scene->clueBox != nullptr, c.clues);
        for (KY2Stone* s : scene->stones) EXPECT_EQ(s->picture->touchy, 0);
        skipIntro();
        // Called directly, since stones that cannot be touched would not pass a press on. The
        // handler has to refuse as well, or a set with gaps could still be played.
        for (int i = 0; i < 5; ++i) scene->stoneClicked(i);
        EXPECT_EQ(scene->action, nullptr);
        EXPECT_EQ(stonesSealed(), (std::vector<int32_t>(5, 0)));
        scene->characterAClicked();
        EXPECT_EQ(running(), "A13052");
        const std::unique_ptr<Action> help(scene->makeHelpAction());
        EXPECT_NE(help, nullptr);
        scene->backHotspotHit();
        EXPECT_EQ(running(), "A13042");
        // The scene is then deleted with its leave speech barely begun, so each case ends in the
        // middle of an action too.
        turns(5);
        scene.reset();
        flushReleasedActions();
    }
}

// Deletes the scene at several points of its longer actions. The turns that follow each reset
// would run into anything still pointing at the deleted scene or its stones.
TEST_F(KY2Test, DeletedDuringTheWinSequenceTheMovieOrTheHelp) {
    // The seal, the drain and the treasure's drop.
    for (int steps : {1, 30, 80, 200}) {
        SCOPED_TRACE(steps);
        build();
        skipIntro();
        sealFour();
        pressStone(kTrapezoid);
        turns(steps);
        scene.reset();
        turns(30);
        // Deleting the scene stored its seals; the next round needs open stones to press.
        for (int i = 0; i < 5; ++i) playerDB->current.ky2Sealed[i] = 0;
    }
    // A wrong stone's reopening.
    build();
    skipIntro();
    // One seal is needed first, as a mistake with nothing sealed has no stone to reopen.
    pick(kStar);
    pressStone(kTriangle);
    turns(2);
    scene.reset();
    turns(30);
    // The leave movie.
    for (int i = 0; i < 5; ++i) playerDB->current.ky2Sealed[i] = 1;
    build();
    // The closing line has to end before the treasure is stored, so that the movie is the action
    // running when the scene is deleted.
    settle();
    scene->treasureStored();
    ASSERT_EQ(running(), "movie MVKY2.smk");
    turns(2);
    scene.reset();
    turns(30);
    // The radio help.
    build();
    skipIntro();
    scene->radioClicked();
    turns(40);
    scene.reset();
    turns(30);
}

}  // namespace
