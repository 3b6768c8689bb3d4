/*
 * Builds the KY1 scene over a player record, presses its parts, characters and hotspots, and
 * checks the result after a number of turns. Most tests follow one path: set the record, build,
 * cut the introduction short, act, then compare running(), which gives the scene's current action
 * as text, with the expected speech, sound or movie ids. The record in playerDB outlives the
 * scene, so a test can delete the scene and build another to see what was kept. Prize and speech
 * choices are also checked as plain functions, without a scene.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "games/clues/krclues.h"
#include "games/clues/krdataset.h"
#include "games/clues/ky1_fixture.h"
#include "games/clues/ky1scene.h"
#include "games/clues/ky1speech.h"
#include "objects/rambient.h"
#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "objects/rtext.h"
#include "platform/random.h"
#include "scenes/tool.h"

namespace {

using namespace cluetest;

TEST_F(KY1Test, BuildsTheSceneAndPlaysTheIntroduction) {
    build();
    EXPECT_EQ(playerDB->scriptInt(102), 1);
    EXPECT_EQ(gWorldMem->currentScene, 9600);
    EXPECT_EQ(scene->state, KY1Scene::kPlaying);
    EXPECT_EQ(scene->visit, 1);
    ASSERT_NE(scene->clueBox, nullptr);
    EXPECT_EQ(scene->clueBox->rect.left, 140);
    EXPECT_EQ(scene->clueBox->rect.top, 208);
    EXPECT_EQ(scene->clueBox->z, 1);
    EXPECT_EQ(scene->clueBox->textColour, 59);
    // Part i uses animation 9622 + i, so slot 4 carries 9626. The index has to match the slot
    // because picks and the data set's answer name a part by that number.
    for (int i = 0; i < KY1Scene::kPartCount; ++i) {
        K1ClickAnimation* p = scene->parts[i];
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->resourceId, 9622 + i);
        EXPECT_EQ(p->index, i);
        EXPECT_EQ(p->z, 2);
        EXPECT_EQ(p->touchy, 1);
        EXPECT_EQ(p->cursor, 1925);
        EXPECT_EQ(p->visible, 1);
        EXPECT_STREQ(p->className, "K1ClickAnimation");
        EXPECT_EQ(p->rect.left, fp::kParts[i].x);
        EXPECT_EQ(p->rect.top, fp::kParts[i].y);
    }
    for (RCharacter* c : {scene->characterA, scene->characterB, scene->gizmarkCharacter}) EXPECT_EQ(c->z, 4);
    EXPECT_EQ(scene->characterA->cursor, 1925);
    EXPECT_EQ(scene->gizmarkCharacter->cursor, 1926);
    EXPECT_EQ(scene->gizmarkCharacter->animateSettled, 1);
    EXPECT_EQ(scene->characterB->poses[10].id, 9620);
    EXPECT_EQ(scene->toolkitCharacter, scene->characterA);
    EXPECT_EQ(scene->radioCharacter, scene->characterB);
    EXPECT_EQ(scene->backHotspot->rect, (QXRect{0, 333, 640, 480}));
    EXPECT_EQ(scene->backHotspot->z, 3);
    EXPECT_EQ(scene->backHotspot->cursor, 1933);
    EXPECT_EQ(scene->ambient9602->z, 1);
    EXPECT_NE(scene->ambient9602->mouseDownLink, nullptr);
    EXPECT_NE(scene->ambient9636->mouseDownLink, nullptr);
    EXPECT_EQ(scene->sceneSound->resourceId, 9620);
    EXPECT_EQ(scene->prizeAnim, nullptr);
    // The text gives the running action first and then those waiting, so the order of the three
    // lines is checked together with their ids.
    EXPECT_EQ(running(), "queue(A9800 B9801 B9816)");
    // A first visit after a win leaves the last line out.
    scene.reset();
    // The win count picks the introduction while the scene is being built, so it has to change
    // between the reset and the next build.
    playerDB->current.ky1Wins = 1;
    build();
    EXPECT_EQ(running(), "queue(A9800 B9801)");
}

// Kind 0 stands for no win yet, and a negative count is treated the same way. From the first win
// on, kinds 1 to 5 repeat: 5 wins give kind 5, 6 wins give kind 1 and 11 wins give kind 1 again.
// For kinds from 1 up the ids run in step, prize 9637 + k, treasure 9643 + k and tool 16 + k, but
// kind 0 breaks the run with prize 9629 and tool 15.
TEST(KY1Prize, KindAndToolByWins) {
    const struct {
        int32_t wins, kind, prize, treasure, tool;
    } cases[] = {{-1, 0, 9629, 9643, 15}, {0, 0, 9629, 9643, 15}, {1, 1, 9638, 9644, 17}, {2, 2, 9639, 9645, 18},
                 {5, 5, 9642, 9648, 21}, {6, 1, 9638, 9644, 17}, {11, 1, 9638, 9644, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wins);
        const int32_t k = ky1speech::prizeKind(c.wins);
        EXPECT_EQ(k, c.kind);
        EXPECT_EQ(ky1speech::prizeFor(k).prizeAnim, c.prize);
        EXPECT_EQ(ky1speech::prizeFor(k).treasureAnim, c.treasure);
        EXPECT_EQ(ky1speech::prizeFor(k).tool, c.tool);
    }
}

// A visit of 0 in the record means that none is chosen, and the scene then draws one from 1 to 5
// and writes it back. A visit already in the record is kept unless the debug value overrides it.
TEST_F(KY1Test, VisitFromRecordDrawOrDebugValue) {
    std::vector<int> draws[2];
    for (auto& run : draws) {
        platform::seedRandom(77);
        for (int i = 0; i < 5; ++i) {
            // Cleared before each build, since the scene before it stored its own draw and the
            // next one would take that over instead of drawing.
            playerDB->current.tvr1Visit = 0;
            build();
            EXPECT_EQ(int(playerDB->current.tvr1Visit), scene->visit);
            run.push_back(scene->visit);
            scene.reset();
        }
    }
    // Both runs start from seed 77, so equal lists show that the visits come from the seeded
    // generator and can be repeated.
    EXPECT_EQ(draws[0], draws[1]);
    for (int v : draws[0]) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 5);
    }
    // The debug value replaces the visit and is written into the record.
    playerDB->current.tvr1Visit = 2;
    dbgSetTvrVisit(4);
    build();
    EXPECT_EQ(scene->visit, 4);
    EXPECT_EQ(int(playerDB->current.tvr1Visit), 4);
    // The parts are those of data set 4, which shows that the debug value is applied before the
    // data set is loaded and not just written to the record.
    EXPECT_EQ(readBack(*scene->dataSet).parts, (std::vector<int32_t>{2, 5, 3, 6, 0}));
}

TEST_F(KY1Test, APickIsJudgedAtThePartsLoopPoint) {
    build();
    spyOnParts();
    skipIntro();
    startLog();
    // The answer of this visit begins with part 0, so part 4 is a wrong first pick and its
    // judgement can be seen as the reaction A9827.
    const fp::PartPlace& foot = fp::kParts[4];
    pressAt(foot.x + 2, foot.y + 2);
    // The press plays the part and its click; the judgement waits.
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(scene->action, nullptr);
    EXPECT_TRUE(loggedSound(9621));
    // The wait ends on the turn of the report, with 300 turns as the limit, so the checks below
    // see the scene at the moment of judgement.
    ASSERT_TRUE(turnsUntil([&] { return reported > 0; }, 300));
    EXPECT_EQ(running(), "A9827");
    // The part has played through and stands on its first frame again when it is judged.
    EXPECT_EQ(scene->parts[4]->currentFrame(), 1);
}

// A wrong pick takes the answer back to its start, and the reactions come in a cycle of three:
// A9827, B9828, sound 9829, then A9827 again.
TEST_F(KY1Test, WrongPicksRewindAndRotateTheirReactions) {
    build();
    spyOnParts();
    skipIntro();
    pick(0);
    EXPECT_EQ(scene->action, nullptr);  // a right pick says nothing
    pick(5);
    // The answer is 0, 5, 6. Part 4 in third place is wrong, so the two right picks before it are
    // lost as well.
    pick(4);
    EXPECT_EQ(running(), "A9827");
    // currentPart() gives the part that is due next, not a count of right picks; part 0 is due
    // because the answer starts over.
    EXPECT_EQ(scene->dataSet->currentPart(), 0);
    const char* reactions[] = {"B9828", "sound 9829", "A9827"};
    for (const char* r : reactions) {
        // Part 3 is wrong as a first pick too, so a mistake with no progress to lose still moves
        // the cycle on by one.
        pick(3);
        EXPECT_EQ(running(), r);
    }
    EXPECT_EQ(scene->state, KY1Scene::kPlaying);
}

TEST_F(KY1Test, TheAnswerSolvesThePuzzleAndDropsTheTreasure) {
    build();
    spyOnParts();
    skipIntro();
    // A failed round comes first, so the win below has to come from three right picks in a row and
    // not from five right ones counted across both rounds.
    for (int i : {0, 5, 4}) pick(i);
    settle();
    for (int i : {0, 5}) pick(i);
    EXPECT_EQ(scene->state, KY1Scene::kPlaying);
    pick(6);
    EXPECT_EQ(scene->state, KY1Scene::kSolved);
    EXPECT_EQ(running(), "queue(B9804 prize)");
    // The parts stop taking presses as soon as the puzzle is solved, well before the prize
    // appears, so no further pick can disturb the win sequence.
    for (K1ClickAnimation* p : scene->parts) EXPECT_EQ(p->touchy, 0);
    // Clicks during the win sequence are dropped.
    scene->characterAClicked();
    scene->backHotspotHit();
    // The toggle stays at 0, so a dropped click does not use up an answer. This differs from a
    // click in the solved state with no action running, which is silent but does advance the
    // toggle.
    EXPECT_EQ(scene->characterAToggle, 0);
    EXPECT_EQ(leaving.back, 0);
    // The prize: the clue box goes, the pending flag is saved first.
    startLog();
    ASSERT_TRUE(turnsUntil([&] { return scene->prizeAnim != nullptr; }, 1000));
    EXPECT_EQ(scene->clueBox, nullptr);
    EXPECT_EQ(scene->prizeAnim->resourceId, 9629);
    EXPECT_EQ(scene->prizeAnim->z, 7);
    EXPECT_EQ(scene->treasure, nullptr);
    // Read from the file while the treasure is still missing: if the game ends between the two,
    // the next build finds the flag and offers the prize again.
    EXPECT_EQ(int(savedRecord().ky1PrizeShown), 1);
    EXPECT_TRUE(loggedSound(9622));
    ASSERT_TRUE(turnsUntil([&] { return scene->treasure != nullptr; }, 1000));
    EXPECT_EQ(scene->treasureToolId, 15);
    EXPECT_EQ(scene->state, KY1Scene::kPrizeShown);
    EXPECT_EQ(running(), "A9805");
    EXPECT_EQ(scene->idleSeconds, 10);
    // The reminder every 10 s while nothing runs.
    ASSERT_TRUE(settle());
    // A turn is 10 ms, so the 10 seconds take about 1000 turns and the limit of 1200 leaves some
    // room.
    ASSERT_TRUE(turnsUntil([&] { return scene->action != nullptr; }, 1200));
    EXPECT_EQ(running(), "A9806");
}

TEST_F(KY1Test, APartTwiceInTheAnswerIsPickedTwice) {
    // A clue line, a dot, the answer and a closing dot. Foot is part 4 and ear is part 6, so the
    // answer reads 4, 4, 6.
    const std::string text = "twice\r\n.\r\nfoot\r\nfoot\r\near\r\n.\r\n";
    // Loaded before the scene is built, because the data set is read during the build. Number 1 is
    // that of the fixture's visit, so this set takes the place of the usual one.
    loadGroupWith({{"K1DS", 1, textBytes(text)}});
    build();
    spyOnParts();
    skipIntro();
    pick(4);
    // After one foot the second foot is still due, so the ear counts as wrong and the answer
    // starts over.
    pick(6);
    EXPECT_EQ(running(), "A9827");
    settle();
    for (int i : {4, 4}) pick(i);
    EXPECT_EQ(scene->state, KY1Scene::kPlaying);
    pick(6);
    EXPECT_EQ(scene->state, KY1Scene::kSolved);
}

// Runs the same win with the toolkit closed and open. The record is changed and saved at once in
// both cases; the open toolkit only puts its closing ahead of the movie.
TEST_F(KY1Test, StoringTheTreasureRecordsTheWinAndLeavesForward) {
    for (bool withToolkit : {false, true}) {
        SCOPED_TRACE(withToolkit);
        playerDB->current.ky1Wins = 0;
        // The pending flag makes the scene open with the prize already shown, so the puzzle need
        // not be solved first.
        playerDB->current.ky1PrizeShown = 1;
        playerDB->current.tvr1Visit = 3;
        playerDB->current.numTools[15] = 0;
        // Each stage gets values in the fields the win clears, bridgeUp and markedNumbers, and in
        // those it must keep, everSolved and berries, so both a missed clear and a clear too many
        // would show.
        for (int s = 0; s < 5; ++s) {
            NumberStageBlock b{};
            b.bridgeUp = 1;
            b.everSolved = 1;
            b.berries = 7;
            for (int k = 0; k < 20; ++k) b.markedNumbers[k] = 12;
            std::memcpy(&playerDB->current.stages[s], &b, sizeof b);
        }
        std::strcpy(playerDB->current.scriptName, "KY1.MPS");
        build();
        ASSERT_EQ(scene->state, KY1Scene::kPrizeShown);
        settle();
        // The comma keeps both calls under the if, so the 50 turns in which the toolkit opens pass
        // only in the second round.
        if (withToolkit) scene->openToolkit(nullptr), turns(50);
        scene->treasureStored();
        const PlayerRecord& r = playerDB->current;
        EXPECT_EQ(int(r.ky1Wins), 1);
        EXPECT_EQ(int(r.ky1PrizeShown), 0);
        EXPECT_EQ(int(r.tvr1Visit), 0);
        // Storing raises the count of tool 15 here, whereas the KY2 scene leaves the count alone.
        EXPECT_EQ(int(r.numTools[15]), 1);
        EXPECT_STREQ(r.scriptName, "hub.mps");
        for (int s = 0; s < 5; ++s) {
            const NumberStageBlock b = r.stages[s];
            EXPECT_EQ(int(b.bridgeUp), 0);
            EXPECT_EQ(int(b.everSolved), 1);
            EXPECT_EQ(int(b.berries), 7);
            for (int k = 0; k < 20; ++k) EXPECT_EQ(int(b.markedNumbers[k]), 0);
        }
        const PlayerRecord saved = savedRecord();
        EXPECT_EQ(int(saved.ky1Wins), 1);
        EXPECT_EQ(int(saved.stages[4].markedNumbers[19]), 0);
        EXPECT_EQ(scene->state, KY1Scene::kLeaving);
        EXPECT_EQ(scene->idleTimer, nullptr);
        EXPECT_EQ(running(), withToolkit ? "uncut(kit-)" : "movie MVKY1.smk");
        if (withToolkit) {
            EXPECT_EQ(scene->interruptAction(), 0);
        }
        ASSERT_TRUE(turnsUntil([&] { return leaving.forward > 0; }, 3000));
        // The value is noted inside the goForward call, so the prior scene has to be set before
        // the event is sent.
        EXPECT_EQ(leaving.priorAtForward, 9600);
        EXPECT_EQ(scene->characterA->visible, 0);
        scene.reset();
        // Without this the forward count of the first round would end the wait of the second at
        // once.
        leaving = Leaving{};
    }
}

TEST_F(KY1Test, ThePendingPrizeIsOfferedAgain) {
    playerDB->current.ky1PrizeShown = 1;
    playerDB->current.ky1Wins = 1;
    build();
    EXPECT_EQ(scene->state, KY1Scene::kPrizeShown);
    EXPECT_EQ(scene->clueBox, nullptr);
    for (K1ClickAnimation* p : scene->parts) EXPECT_EQ(p->touchy, 0);
    ASSERT_NE(scene->prizeAnim, nullptr);
    EXPECT_EQ(scene->prizeAnim->resourceId, 9638);
    // The prize stands on its last frame, as if its animation had run, rather than playing again
    // on each return.
    EXPECT_EQ(scene->prizeAnim->currentFrame(), scene->prizeAnim->frameCount());
    ASSERT_NE(scene->treasure, nullptr);
    EXPECT_EQ(scene->treasureToolId, 17);
    EXPECT_EQ(running(), "A9807");
}

// While the puzzle is open the hotspot speaks and then leaves. Once the prize is shown it speaks
// the reminder A9805 and stays, so the treasure is not left behind.
TEST_F(KY1Test, TheBackHotspotByState) {
    build();
    skipIntro();
    scene->backHotspotHit();
    EXPECT_EQ(running(), "uncut(A9802)");
    // It may not be cut: a second press does nothing.
    scene->backHotspotHit();
    EXPECT_EQ(running(), "uncut(A9802)");
    ASSERT_TRUE(turnsUntil([&] { return leaving.back > 0; }, 3000));
    EXPECT_EQ(gWorldMem->priorScene, 9600);
    scene.reset();
    playerDB->current.ky1PrizeShown = 1;
    build();
    settle();
    scene->backHotspotHit();
    EXPECT_EQ(running(), "uncut(A9805)");
    ASSERT_TRUE(settle());
    turns(20);
    // The single leave dates from the first half of the test; the 20 turns before give a late
    // second one time to show.
    EXPECT_EQ(leaving.back, 1);
    EXPECT_EQ(scene->state, KY1Scene::kPrizeShown);
}

TEST_F(KY1Test, EscapeInterruptsNothing) {
    build();
    platform::Message m{};
    m.message = platform::kMsgKeyDown;
    m.wParam = 0x9B;
    setCurrentEvent(m);
    scene->keyPressed();
    setCurrentEvent(platform::Message{});
    EXPECT_EQ(running(), "queue(A9800 B9801 B9816)");
}

// The toggle chooses between two lines for each state. In state 0 the prize kind alters just the
// second one, 9815 for kind 0 and 9821 for kind 2, while in state 2 it alters both. States 1 and 3
// give 0, which means silence. The id for characterB is one above that for characterA in the same
// case.
TEST(KY1Speech, CharacterAnswersByStateKindAndToggle) {
    using ky1speech::Speaker;
    const struct {
        Speaker who;
        int32_t state, kind, toggle;
        int16_t speech;
    } cases[] = {
        {Speaker::characterA, 0, 0, 0, 9813}, {Speaker::characterA, 0, 0, 1, 9815}, {Speaker::characterA, 0, 2, 0, 9813},
        {Speaker::characterA, 0, 2, 1, 9821}, {Speaker::characterA, 2, 0, 0, 9817}, {Speaker::characterA, 2, 0, 1, 9819},
        {Speaker::characterA, 2, 5, 0, 9823}, {Speaker::characterA, 2, 5, 1, 9825}, {Speaker::characterB, 0, 0, 0, 9814},
        {Speaker::characterB, 0, 0, 1, 9816}, {Speaker::characterB, 0, 1, 0, 9814}, {Speaker::characterB, 0, 1, 1, 9822},
        {Speaker::characterB, 2, 0, 0, 9818}, {Speaker::characterB, 2, 0, 1, 9820}, {Speaker::characterB, 2, 3, 0, 9824},
        {Speaker::characterB, 2, 3, 1, 9826}, {Speaker::characterA, 1, 0, 0, 0},    {Speaker::characterB, 3, 1, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ky1speech::characterSpeech(c.who, c.state, c.kind, c.toggle), c.speech)
            << int(c.who) << " state " << c.state << " k " << c.kind << " t " << c.toggle;
}

TEST_F(KY1Test, CharacterClicksSpeakAndToggleInEveryState) {
    playerDB->current.ky1Wins = 2;
    build();
    skipIntro();
    scene->characterAClicked();
    EXPECT_EQ(running(), "A9813");
    scene->characterAClicked();
    EXPECT_EQ(running(), "A9821");
    scene->characterBClicked();
    EXPECT_EQ(running(), "B9814");
    settle();
    scene->state = KY1Scene::kSolved;
    scene->characterBClicked();
    EXPECT_EQ(scene->action, nullptr);
    scene->state = KY1Scene::kPlaying;
    // The toggle goes 0 to 1 with the first click and back to 0 with the silent one, so the first
    // line returns. Had the silent click not counted, two wins would give B9822 here.
    scene->characterBClicked();
    EXPECT_EQ(running(), "B9814");  // the silent click advanced the toggle
}

// The toggle swaps the help speaker as well as the lines. The prize kind matters in state 2 but
// not in state 0, and states 1 and 3 have no help at all.
TEST(KY1Speech, TheHelpByStateKindAndToggle) {
    using ky1speech::Speaker;
    const auto text = [](const std::vector<ky1speech::Line>& lines) {
        std::string out;
        for (const auto& l : lines)
            out += std::string(out.empty() ? "" : " ") + (l.speaker == Speaker::helpSpeaker10402 ? "H1 " : "H2 ") +
                   std::to_string(l.speech);
        return out;
    };
    const struct {
        int32_t state, kind;
        const char* first;
        const char* second;
    } cases[] = {{0, 0, "H2 9809 H2 9810", "H1 9811 H1 9812"}, {0, 4, "H2 9809 H2 9810", "H1 9811 H1 9812"},
                 {2, 0, "H2 9830", "H1 9831"}, {2, 3, "H1 9832", "H2 9833"}, {1, 0, "", ""}, {3, 4, "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(text(ky1speech::helpSpeech(c.state, c.kind, 0)), c.first) << c.state << " " << c.kind;
        EXPECT_EQ(text(ky1speech::helpSpeech(c.state, c.kind, 1)), c.second) << c.state << " " << c.kind;
    }
}

TEST_F(KY1Test, TheHelpSpeaksThroughTheHelpSpeakersAndFlipsItsToggle) {
    build();
    skipIntro();
    for (int32_t state : {1, 3}) {
        scene->state = state;
        // With no help to give, the result is null and the toggle stays put, so the next real
        // request still gets the first set.
        EXPECT_EQ(scene->makeHelpAction(), nullptr);
        EXPECT_EQ(scene->helpToggle, 0);
    }
    scene->state = KY1Scene::kPlaying;
    // The radio brings the speakers; the help runs through them.
    scene->radioClicked();
    // Both conditions are needed: the help is made after the speakers have arrived, and the toggle
    // flips when it is made.
    ASSERT_TRUE(turnsUntil([&] { return scene->helpSpeaker1 && scene->helpToggle == 1; }, 2000));
    const std::string help = running();
    EXPECT_NE(help.find("9809"), std::string::npos) << help;
    EXPECT_NE(help.find("H2"), std::string::npos) << help;
}

TEST_F(KY1Test, DebugFileAndDisplay) {
    const std::string options = "outputtvr1dataset D:\\ds.txt\r\ndisplaydatasets\r\n";
    // The options have to be in force before the build, as the file is written and the display
    // made while the scene is set up.
    applyDbgParms(options.data(), int64_t(options.size()));
    playerDB->current.tvr1Visit = 3;
    build();
    std::ifstream in(host("ds.txt"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "DS3\r\n");
    ASSERT_NE(scene->dataSetDisplay, nullptr);
    EXPECT_EQ(scene->dataSetDisplay->caption(), "DS3");
    EXPECT_EQ(scene->dataSetDisplay->anchor(), (QXRect{590, 460, 590, 460}));
    EXPECT_EQ(scene->dataSetDisplay->z, 32700);
    // Its creation words: colour index 255, the point form's font of size 12 + 4.
    char words[512] = "";
    scene->dataSetDisplay->toText(words);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, colour = 0, fontSize = 0;
    // The first four numbers are the anchor's corners, followed by the colour and the font size.
    ASSERT_EQ(std::sscanf(words, "%d %d %d %d %d %d", &x1, &y1, &x2, &y2, &colour, &fontSize), 6) << words;
    EXPECT_EQ(colour, 255);
    EXPECT_EQ(fontSize, 16);
}

// A missing or unusable data set costs one message box and the puzzle itself. Characters, help and
// the way back go on working, so the player is not stuck in the scene.
TEST_F(KY1Test, ARefusedDataSetLeavesThePartsStill) {
    for (int16_t visit : {7, 2}) {
        SCOPED_TRACE(visit);
        if (visit == 2) loadGroupWith({{"K1DS", 2, textBytes("only clues\r\n.\r\nelbow\r\n")}});
        // Cleared in each round, so the count of one box below covers this build alone.
        platform::headless::clearMessageBoxLog();
        playerDB->current.tvr1Visit = visit;
        build();
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_NE(boxes()[0].find("K1DS " + std::to_string(visit)), std::string::npos);
        EXPECT_EQ(scene->clueBox, nullptr);
        for (K1ClickAnimation* p : scene->parts) EXPECT_EQ(p->touchy, 0);
        skipIntro();
        // Called directly, since untouchable parts would not pass a press on; the handler itself
        // has to ignore the click too.
        scene->partClicked(0);
        EXPECT_EQ(scene->action, nullptr);
        scene->characterAClicked();
        EXPECT_EQ(running(), "A9813");
        // This action is not handed to the scene, so the test owns it and has to delete it.
        const std::unique_ptr<Action> help(scene->makeHelpAction());
        EXPECT_NE(help, nullptr);
        scene->backHotspotHit();
        EXPECT_EQ(running(), "uncut(A9802)");
        scene.reset();
    }
}

// Deletes the scene in the middle of a long action. The turns after each reset are the real check:
// anything still pointing at the deleted scene would be run by them.
TEST_F(KY1Test, DeletedDuringThePrizeTheMovieOrTheHelp) {
    // The prize sequence.
    build();
    spyOnParts();
    skipIntro();
    for (int i : {0, 5, 6}) pick(i);
    ASSERT_TRUE(turnsUntil([&] { return scene->prizeAnim != nullptr; }, 1000));
    scene.reset();
    turns(30);
    // The leave movie.
    playerDB->current.ky1PrizeShown = 1;
    build();
    settle();
    scene->treasureStored();
    ASSERT_EQ(running(), "movie MVKY1.smk");
    turns(2);
    scene.reset();
    turns(30);
    // The radio help.
    playerDB->current.ky1PrizeShown = 0;
    build();
    skipIntro();
    scene->radioClicked();
    turns(40);
    scene.reset();
    turns(30);
}

}  // namespace
