/*
 * These tests drive the bridge scene through whole turns of play: tools, picks, drops, mismatches,
 * placements, the scepter, and finishing or leaving an area. Most put the scene into a known idle
 * state with play(), trigger one event, and compare running(), a text form of the current action
 * flow, with an expected string. Many then repeat the event under a flow that refuses interrupts,
 * where the bookkeeping may still happen but the flow must stay as it was. Saved state matters
 * too: destroying the scene writes its area block, so loops that rebuild an area clear that block
 * first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actions/compositeaction.h"
#include "fixgen/smk_writer.h"
#include "games/bridge/scene_fixture.h"
#include "games/bridge/tvr3pacer.h"
#include "games/bridge/tvr3scepter.h"
#include "objects/ralarm.h"
#include "objects/rchotspot.h"

namespace {

using namespace bridgetest;


// Adds to the shared bridge fixture a playable starting state, an uncuttable flow, and a way to
// read the player file back. Area numbers count from 1, while areaBlock() and TVR3Bridge::layout()
// count from 0, so play(5) goes with areaBlock(4).
class ScenePlayTest : public BridgeSceneTest {
protected:
    // Built and idle, phase 2 with a supply.
    void play(int16_t area, int supply = 10) {
        // Supply and phase are set after settle(), so nothing the opening flow does can overwrite
        // them.
        build(area);
        settle();
        scene->klippers->setCount(supply);
        scene->phase = TVR3Scene::kPhasePlaying;
    }
    // A flow that refuses every interrupt.
    void blockInterrupts() { scene->runAction(new NoninterruptibleAction(new DelayAction(30)), nullptr); }
    // True only while the scene's action is still the refusing wrapper itself, so it also shows
    // that no new flow has replaced it.
    bool blocked() const { return dynamic_cast<NoninterruptibleAction*>(scene->action) != nullptr; }
    // The record as the player file holds it now.
    PlayerRecord fileRecord() {
        // The global pointer is kept aside and put back once the second PlayerDb is gone, so the
        // scene under test goes on with its own database. The inner braces matter: they end the
        // second object before the pointer is restored.
        PlayerDb* mine = playerDB;
        PlayerRecord out{};
        {
            PlayerDb reread;
            reread.SetPlayer("Ana");
            out = reread.current;
        }
        playerDB = mine;
        return out;
    }
};

TEST_F(ScenePlayTest, TheToolsAnswerByAreaSupplyAndSeal) {
    // Each row gives a tool, the supply before it and the expected answer. Taken is the return
    // value and also decides the later checks: 1 means the supply becomes 14, the phase moves to
    // playing and toolGiven is set, while 0 leaves all three as they were.
    const struct {
        const char* name;
        bool sealed;
        int tool, supply;
        int32_t taken;
        const char* queue;
    } cases[] = {
        {"area tool, empty supply", false, 11, 0, 1, "queue(sound 14980 kit- R15125)"},
        {"area tool, tiles left", false, 11, 3, 0, "queue(sound 14981 T15156)"},
        {"another area's tool", false, 14, 0, 0, "queue(sound 14981 T15155)"},
        {"the first word tool", false, 10, 0, 0, "queue(sound 14981 T15155)"},
        {"another game's tool", false, 7, 0, 0, "queue(sound 14981 T15266)"},
        {"a key half", false, 15, 0, 0, "queue(sound 14981 T15266)"},
        {"sealed, area tool", true, 11, 0, 0, "queue(sound 14981 R15150 T15209)"},
        {"sealed, other tool", true, 3, 0, 0, "queue(sound 14981 R15150 T15209)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous row's scene saved when it was reset. Without this, a sealed row
        // would hand its sealed bridge to the next one.
        std::memset(&areaBlock(1), 0, sizeof(BridgeAreaBlock));
        play(2, c.supply);
        scene->phase = TVR3Scene::kPhaseNeedTool;
        if (c.sealed) scene->bridge->sealed = 1;
        EXPECT_EQ(scene->acceptTool(c.tool, QXRect{0, 0, 10, 10}), c.taken);
        EXPECT_EQ(running(), c.queue);
        EXPECT_EQ(scene->klippers->count, c.taken ? 14 : c.supply);
        EXPECT_EQ(scene->phase, c.taken ? TVR3Scene::kPhasePlaying : TVR3Scene::kPhaseNeedTool);
        EXPECT_EQ(scene->toolGiven, c.taken);
        scene.reset();
    }
}

TEST_F(ScenePlayTest, AToolDuringAFlowThatMayNotBeCutGoesBackSilently) {
    // Area 2 with no supply would normally accept tool 11, so the refusal below can only come from
    // the running flow.
    play(2, 0);
    blockInterrupts();
    EXPECT_EQ(scene->acceptTool(11), 0);
    EXPECT_TRUE(blocked());
    EXPECT_EQ(scene->klippers->count, 0);
    EXPECT_EQ(scene->toolGiven, 0);
}

TEST_F(ScenePlayTest, RefusedPicksAlternateTheTwoEmptySupplyPairs) {
    play(1, 0);
    // The first pair is expected again on the third pick, which shows that the choice goes back
    // and forth and does not stop at the second pair.
    for (const char* want : {"queue(R15138 R15139)", "queue(T15176 T15177)", "queue(R15138 R15139)"}) {
        EXPECT_FALSE(scene->canPickTile());
        EXPECT_EQ(running(), want);
    }
    // A pick that cannot cut the running flow changes nothing.
    blockInterrupts();
    EXPECT_FALSE(scene->canPickTile());
    EXPECT_TRUE(blocked());
    // Three answered picks leave the toggle at 1. The blocked pick must not flip it, or the next
    // refusal would play the wrong pair.
    EXPECT_EQ(scene->emptySupplyToggle, 1);
    ASSERT_TRUE(runOut());
    scene->klippers->setCount(1);
    EXPECT_TRUE(scene->canPickTile());
    EXPECT_EQ(scene->action, nullptr);
}

TEST_F(ScenePlayTest, TheLookAngleChoosesTheNearestHeldSequence) {
    // Sequences 2 to 8 stand for 0 to 90 degrees in steps of 15, rounded to the nearest: 7 degrees
    // stays at 2, 8 goes to 3, and 52 and 53 fall on either side of 52.5. Angles outside that
    // range are held at the ends, so -40 gives 2 and 135 gives 8.
    const struct {
        int degrees, sequence;
    } angles[] = {{0, 2}, {7, 2}, {8, 3}, {15, 3}, {22, 3}, {23, 4}, {52, 5}, {53, 6}, {90, 8}, {-40, 2}, {135, 8}};
    for (const auto& a : angles) EXPECT_EQ(tvr3::lookSequenceForAngle(a.degrees), a.sequence) << a.degrees;
    // From an eye at (100, 100): right, straight up, straight down, upper
    // left, lower left; the angle is truncated toward zero.
    EXPECT_EQ(tvr3::lookAngle(100, 100, 150, 100), 0);
    // Screen y grows downward, so a target with a smaller y gives a positive angle.
    EXPECT_EQ(tvr3::lookAngle(100, 100, 100, 20), 90);
    EXPECT_EQ(tvr3::lookAngle(100, 100, 100, 180), -90);
    EXPECT_EQ(tvr3::lookAngle(100, 100, 50, 50), 135);
    EXPECT_EQ(tvr3::lookAngle(100, 100, 50, 150), -135);
    EXPECT_EQ(tvr3::lookAngle(100, 100, 200, 88), 6);   // 6.84 degrees
    // Truncation matters at this border: 7.97 becomes 7 and stays in sequence 2, while rounding
    // would give 8 and sequence 3.
    EXPECT_EQ(tvr3::lookAngle(100, 100, 200, 86), 7);   // 7.97 degrees
}

TEST_F(ScenePlayTest, APickCostsOneSupplyAndTurnsAHeadAfterTheTile) {
    play(1, 5);
    // The draw decides which character looks, look is the id of the animation it then holds, and
    // eyeDx and eyeDy place its eye relative to the top left of its bounds.
    struct Case {
        int draw;
        RCharacter* who;
        int16_t look;
        int eyeDx, eyeDy;
    };
    for (const Case& c : {Case{0, scene->radioChar, 15046, 23, 21}, Case{1, scene->toolkitChar, 15045, 22, 0}}) {
        SCOPED_TRACE(c.draw);
        TVR3Tile* t = tile(0);
        t->show();
        // The random value must be queued before tilePicked(), which uses it to choose the head: 0
        // gives the radio character, 1 the toolkit character.
        platform::queueRandom(c.draw);
        const int before = scene->klippers->count;
        scene->tilePicked(t);
        EXPECT_EQ(scene->klippers->count, before - 1);
        ASSERT_EQ(scene->lookingChar, c.who);
        EXPECT_EQ(c.who->state, RCharacter::kHolding);
        ASSERT_NE(c.who->current, nullptr);
        EXPECT_EQ(c.who->current->id, c.look);
        // The tile's centre straight above the eye point, then to its right,
        // then 8 degrees up.
        const QXRect body = c.who->bounds();
        const int eyeX = body.left + c.eyeDx, eyeY = body.top + c.eyeDy;
        // The third and fourth spots test the 7 to 8 degree border: 29 up over 200 across is 8.25
        // degrees, sequence 3, while 28 up is 7.97, cut to 7, sequence 2. The last spot lies to
        // the lower left, a negative angle, and is held at 2.
        const struct {
            int x, y, sequence;
        } spots[] = {{eyeX, eyeY - 200, 8}, {eyeX + 300, eyeY, 2}, {eyeX + 200, eyeY - 29, 3}, {eyeX + 200, eyeY - 28, 2}, {eyeX - 100, eyeY + 50, 2}};
        for (const auto& s : spots) {
            // The look is measured to the tile's centre, so half the tile's size is taken off to
            // put that centre on the spot.
            t->moveTo(s.x - t->rect.width() / 2, s.y - t->rect.height() / 2);
            scene->lookAtTile(t);
            ASSERT_NE(c.who->current, nullptr);
            ASSERT_NE(c.who->current->anim, nullptr);
            EXPECT_EQ(shownPicture(c.who->current->anim), s.sequence) << s.x << "," << s.y;
        }
        // Ending the look must release the character from its held frame but leave it visible.
        scene->stopLookingAtTile();
        EXPECT_EQ(scene->lookingChar, nullptr);
        EXPECT_NE(c.who->state, RCharacter::kHolding);
        EXPECT_EQ(c.who->visible, 1);
    }
}

TEST_F(ScenePlayTest, ThePickOfASpatTileByMouseAsksInterruptsAndLooks) {
    play(5, 3);
    scene->spitContainer->put(tile(2));
    const QXRect r = tile(2)->rect;
    platform::queueRandom(1);
    press((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The supply is charged on the press, before any drag, and letting the tile go over nothing
    // does not come into this count.
    EXPECT_EQ(scene->klippers->count, 2);
    EXPECT_EQ(scene->lookingChar, scene->toolkitChar);
    dragTo(300, 300);
    // Released over no container: the tile goes back alone.
    dragTo(620, 20);
    release(620, 20);
    EXPECT_EQ(scene->lookingChar, nullptr);
    EXPECT_EQ(running(), "snap");
}

TEST_F(ScenePlayTest, SnapBacksCarryTheirSpeechAndGoBackAtOnceWhenRefused) {
    // The three drop handlers share one signature, so a member pointer lets the same steps run for
    // each. They differ only in the speech queued after the snap.
    const struct {
        const char* name;
        void (TVR3Scene::*drop)(TVR3Tile*);
        const char* queue;
    } cases[] = {
        {"rejected by the bridge", &TVR3Scene::rejectBridgeDrop, "queue(snap V15210)"},
        {"tray full", &TVR3Scene::trayFull, "queue(snap V15117)"},
        {"on nothing", &TVR3Scene::tileDroppedOutside, "snap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&areaBlock(0), 0, sizeof(BridgeAreaBlock));
        play(1);
        TVR3Tile* t = tile(3);
        scene->spitContainer->put(t);
        const QXPoint home{t->rect.left, t->rect.top};
        // The handlers are called directly, with no mouse press before them, so the pick position
        // that a snap returns to has to be filled in by hand.
        t->pickX = home.x, t->pickY = home.y;
        t->moveTo(400, 400);
        (scene.get()->*c.drop)(t);
        EXPECT_EQ(running(), c.queue);
        // The tile's rectangle is already back home as soon as the snap is queued, before any turn
        // has run.
        EXPECT_EQ(t->rect.left, home.x);
        ASSERT_TRUE(runOut());
        // Refused: back at once, nothing queued.
        t->moveTo(400, 400);
        blockInterrupts();
        (scene.get()->*c.drop)(t);
        EXPECT_TRUE(blocked());
        EXPECT_EQ(t->rect.left, home.x);
        EXPECT_EQ(t->rect.top, home.y);
        scene.reset();
    }
}

TEST_F(ScenePlayTest, ATileStoredInTheTrayIsFollowedByTheNextSpit) {
    play(1);
    TVR3Tile* t = tile(4);
    dropAt(t, 60, 240);
    EXPECT_TRUE(scene->tray->holds(t));
    EXPECT_EQ(running(), "queue(sound 14984 spit)");
    ASSERT_TRUE(runOut());
    ASSERT_NE(scene->spitContainer->tile, nullptr);
    // The tray keeps the stored tile, so the next spit has to bring a different one.
    EXPECT_NE(scene->spitContainer->tile, t);
}

TEST_F(ScenePlayTest, MismatchesFallAndCountTheirExtraPairs) {
    // The extra speeches come with every second mismatch and swap between two pairs, so the
    // pattern repeats after four.
    const char* extra[] = {"", " V15080 V15081", "", " V15082 V15083", "", " V15080 V15081"};
    play(2);
    const TVR3BridgeLayout& l = TVR3Bridge::layout(1);
    (void)l;
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        scene->dropMismatchedTile(tile(kOddLying));
        EXPECT_EQ(running(), std::string("queue(fall spit V15084 V15092") + extra[k] + ")");
        settle();
    }
    // Six mismatches in a cycle of four leave the step at 2.
    EXPECT_EQ(scene->mismatchStep, 2);
}

TEST_F(ScenePlayTest, TheMismatchHintOfTheLastAreaFollowsTheLevel) {
    for (int level : {1, 2, 3, 4}) {
        SCOPED_TRACE(level);
        std::memset(&areaBlock(4), 0, sizeof(BridgeAreaBlock));
        setLevel(level);
        play(5);
        // Indexed by level minus one: level 1 has its own hint, levels 2 and 3 share one, and
        // level 4 has another.
        const int hint[] = {15095, 15096, 15096, 15097};
        // The odd standing tile beside the start tile falls off.
        dropOnCell(tile(kOddStanding), 2, TVR3Bridge::layout(4).startRow - 1);
        EXPECT_EQ(running(), "queue(fall spit V15084 V" + std::to_string(hint[level - 1]) + ")");
        EXPECT_EQ(tile(kOddStanding)->visible, 0);
        EXPECT_EQ(tile(kOddStanding)->container, nullptr);
        scene.reset();
    }
}

TEST_F(ScenePlayTest, ARefusedMismatchFallsAtOnce) {
    play(5);
    blockInterrupts();
    dropOnCell(tile(kOddStanding), 2, TVR3Bridge::layout(4).startRow - 1);
    EXPECT_TRUE(blocked());
    // With the queue refused, the tile's own falling animation is started directly. The step stays
    // at 0 because no mismatch speech was given.
    EXPECT_NE(tile(kOddStanding)->fallingAnim, nullptr);
    EXPECT_EQ(scene->mismatchStep, 0);
}

TEST_F(ScenePlayTest, ThePlacementSpeechesCountAcrossScenesAndAreas) {
    // Indexed by placement. The first two bring a speech before and a pair after the spit, the
    // third a single line after it, and later ones nothing more.
    const char* want[] = {"queue(sound 14983 V15113 spit V15253 V15254)", "queue(sound 14983 V15114 spit V15255 V15256)",
                          "queue(sound 14983 spit R15257)", "queue(sound 14983 spit)", "queue(sound 14983 spit)"};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        std::memset(&areaBlock(k % 2 ? 2 : 4), 0, sizeof(BridgeAreaBlock));
        // Areas 5 and 3 take turns, and each pass builds a new scene, so the step can only carry
        // on because it is static and not held by a scene or an area.
        play(k % 2 ? 3 : 5);
        int c = 0, r = 0;
        ASSERT_TRUE(freePlace(true, c, r));
        dropOnCell(tile(12), c, r);
        ASSERT_EQ(scene->bridge->cellAt(c, r)->tile, tile(12));
        EXPECT_EQ(running(), want[k]);
        scene.reset();
    }
    // Five placements leave the step at 3, so it stops there instead of growing or starting over.
    EXPECT_EQ(TVR3Scene::placementSpeechStep, 3);
}

// Nothing in the scene runs an uncuttable flow while a tile is carried; if
// one ran, a placed or stored tile keeps its bookkeeping and the flow goes on.
TEST_F(ScenePlayTest, APlacedOrStoredTileAfterARefusedInterruptLeavesTheRunningFlow) {
    play(1);
    blockInterrupts();
    int c = 0, r = 0;
    ASSERT_TRUE(freePlace(true, c, r));
    dropOnCell(tile(12), c, r);
    EXPECT_EQ(scene->bridge->cellAt(c, r)->tile, tile(12));
    EXPECT_EQ(scene->bridge->placedCount, 3);
    // The speech step advances although the speech itself could not be queued.
    EXPECT_EQ(TVR3Scene::placementSpeechStep, 1);
    EXPECT_TRUE(blocked());
    dropAt(tile(0), 60, 240);
    EXPECT_TRUE(scene->tray->holds(tile(0)));
    EXPECT_TRUE(blocked());
    // The spit that normally follows a stored tile belongs to the refused flow, so no new tile
    // arrives.
    EXPECT_EQ(scene->spitContainer->tile, nullptr);
    // The last tile: phase 4 and a sealed bridge, the flow still its own.
    fillAllButOne();
    dropLastTile();
    EXPECT_TRUE(blocked());
    EXPECT_EQ(scene->phase, TVR3Scene::kPhaseComplete);
    // When the flow can be queued, the bridge is sealed only after the seal has played. Here it is
    // refused, so the sealed state has to be set at once or the finished area would stay open.
    EXPECT_EQ(scene->bridge->sealed, 1);
    EXPECT_EQ(scene->leftStrip->rect, (QXRect{0, 0, 148, 480}));
}

TEST_F(ScenePlayTest, CompletingAnAreaSealsTheBridgeAndShowsItsAnimation) {
    for (bool practice : {false, true}) {
        SCOPED_TRACE(practice);
        playerDB->practice = practice ? 1 : 0;
        std::memset(&areaBlock(0), 0, sizeof(BridgeAreaBlock));
        // The fixture outlives both scenes, so its tile counters are set again before each one is
        // filled.
        nextTile_[0] = 0, nextTile_[1] = 12;
        play(1);
        // Records the scene's requests to leave. It is declared inside the loop, so each pass
        // starts with an empty list.
        Leaving leaving;
        leaving.bind(scene.get());
        fillAllButOne();
        dropLastTile();
        const std::string farewell = practice ? "" : " T15207";
        EXPECT_EQ(running(), "queue(sound 14983 T15200 load 15010 wave 14985 together(seal sound 14985) "
                             "together(T15202 R15147) T15203 load 15020 stop-pacing anim 15024 unload 15020" +
                                 farewell + ")");
        EXPECT_EQ(scene->phase, TVR3Scene::kPhaseComplete);
        if (!practice) {
            EXPECT_EQ(scene->leftStrip->rect, (QXRect{0, 0, 148, 480}));
        }
        // The pacer was stopped at once: its tracks wait no longer.
        ASSERT_NE(scene->pacer, nullptr);
        for (TVR3PacerTrack* track : {scene->pacer->trackA, scene->pacer->trackB})
            if (track && !track->animation) {
                EXPECT_EQ(track->alarm->running, 0);
            }
        // The completion animation at 16 frames a second, its sound looping.
        auto* queue = dynamic_cast<ActionQueue*>(scene->action);
        ASSERT_NE(queue, nullptr);
        AnimAction* anim = nullptr;
        // The loop does not stop at the first match, so it ends with the last AnimAction in the
        // queue.
        for (auto* e = queue->waiting.head; e; e = e->next)
            if (auto* a = dynamic_cast<AnimAction*>(e->item)) anim = a;
        ASSERT_NE(anim, nullptr);
        EXPECT_EQ(anim->frameRate, 16);
        EXPECT_EQ(anim->soundLoops, -1);
        EXPECT_EQ(anim->soundId, 14991);
        EXPECT_EQ(anim->z, 6);
        // The seal cannot be cut.
        ASSERT_TRUE(turnsUntil([&] { return scene->bridge->sealAnim != nullptr; }, 2000));
        EXPECT_EQ(scene->interruptAction(), 0);
        ASSERT_TRUE(runOut(20000));
        EXPECT_EQ(scene->bridge->sealed, 1);
        EXPECT_EQ(playerDB->current.playerWon, 0);
        // A practice game leaves for the practice map after the seal, while a normal game stays in
        // the scene.
        EXPECT_EQ(leaving.events, practice ? std::vector<std::string>{"gotoPracticeMap"} : std::vector<std::string>{});
        // Every tool is refused from now on.
        EXPECT_EQ(scene->acceptTool(10), 0);
        EXPECT_EQ(running(), "queue(sound 14981 R15150 T15209)");
        scene.reset();
        if (!practice) {
            // Saved: in progress, sealed, solved, only the end mark of the tiles.
            const BridgeAreaBlock& b = areaBlock(0);
            // EXPECT_EQ takes its arguments by reference, so it is given plain local copies
            // instead of fields of the saved block.
            const int32_t saved = b.TVR3BridgeInProgress, sealed = b.TVR3BridgeSealed, solved = b.everSolved;
            const int16_t column = b.bridge[0].column, row = b.bridge[0].row;
            EXPECT_EQ(saved, 1);
            EXPECT_EQ(sealed, 1);
            EXPECT_EQ(solved, 1);
            EXPECT_EQ(column, -1);
            EXPECT_EQ(row, -1);
        }
    }
}

TEST_F(ScenePlayTest, CompletingTheLastAreaFinishesTheGameBeforeTheSeal) {
    writeFinalMovie(3);
    play(5);
    Leaving leaving;
    leaving.bind(scene.get());
    // Logging starts before the last tile so that the movie's line, looked for at the end, is
    // caught.
    startLog();
    fillAllButOne();
    dropLastTile();
    EXPECT_EQ(running(), "queue(sound 14983 R15146 load 15014 wave 14989 together(seal sound 14989) "
                         "together(T15202 R15147) movie MV600.smk)");
    // In the file before the seal plays.
    EXPECT_EQ(playerDB->current.playerWon, 1);
    // Read through a second PlayerDb, so this proves the win is on disk and not only in memory.
    // Quitting during the seal or the movie therefore cannot lose it.
    EXPECT_EQ(fileRecord().playerWon, 1);
    EXPECT_EQ(scene->bridge->sealed, 0);
    auto* queue = dynamic_cast<ActionQueue*>(scene->action);
    ASSERT_NE(queue, nullptr);
    // The movie must be the last step, since leaving the scene follows it.
    auto* movie = dynamic_cast<MovieAction*>(queue->waiting.tail->item);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->restoreScene, 0);
    EXPECT_EQ(movie->extraBuffer, 500000);
    EXPECT_EQ(movie->usePalette, 1);
    ASSERT_TRUE(runOut(20000));
    EXPECT_EQ(leaving.events, std::vector<std::string>{"goForward"});
    EXPECT_EQ(gWorldMem->priorScene, 14954);
    EXPECT_EQ(gameWindow->updateEnabled, 0);
    // Updates are still off after the movie, so the test turns them on again itself.
    gameWindow->updateEnabled = 1;
    bool movieLogged = false;
    for (const std::string& line : logLines()) movieLogged = movieLogged || line == "movie MV600.smk";
    EXPECT_TRUE(movieLogged);
}

TEST_F(ScenePlayTest, ThePracticeOfTheLastAreaEndsAtThePracticeMap) {
    playerDB->practice = 1;
    play(5);
    Leaving leaving;
    leaving.bind(scene.get());
    fillAllButOne();
    dropLastTile();
    // The same flow as in a normal game, but with no movie at its end and no win recorded.
    EXPECT_EQ(running(), "queue(sound 14983 R15146 load 15014 wave 14989 together(seal sound 14989) "
                         "together(T15202 R15147))");
    EXPECT_EQ(playerDB->current.playerWon, 0);
    ASSERT_TRUE(runOut(20000));
    EXPECT_EQ(leaving.events, std::vector<std::string>{"gotoPracticeMap"});
    EXPECT_EQ(fileRecord().playerWon, 0);
}

TEST_F(ScenePlayTest, TheScepterNamesTheWordUnderItsTip) {
    play(1);
    int c = 0, r = 0;
    ASSERT_TRUE(freePlace(false, c, r));
    dropOnCell(tile(5), c, r);
    settle();
    // The tip over the tile's first half.
    RAnimation* s = scene->scepter->animation;
    // Cells are 54 pixels apart, as the second aim below shows, so an offset of 27 puts the tip in
    // the middle of a cell.
    const int tipX = scene->bridge->cellLeft(c) + 27, tipY = scene->bridge->cellTop(r) + 27;
    // The tip lies at the middle of the scepter's width and 10 pixels below its top, so the
    // picture is moved by the opposite amounts. The two asserts after the first aim check this.
    auto aim = [&](int x, int y) { s->moveTo(x - s->rect.width() / 2, y - 10); };
    aim(tipX, tipY);
    ASSERT_EQ(scene->scepter->tipX(), tipX);
    ASSERT_EQ(scene->scepter->tipY(), tipY);
    scene->scepterDropped();
    EXPECT_EQ(running(), "queue(scepter-back V15405)");
    EXPECT_EQ(s->rect.left, scene->scepter->homeX);
    settle();
    // The second word has no speech; nothing under the tip is only the way home.
    for (int x : {tipX + 54, 620}) {
        aim(x, tipY);
        scene->scepterDropped();
        EXPECT_EQ(running(), "queue(scepter-back)");
        settle();
    }
    // Refused: home at once, nothing queued.
    aim(tipX, tipY);
    blockInterrupts();
    scene->scepterDropped();
    EXPECT_TRUE(blocked());
    EXPECT_EQ(s->rect.left, scene->scepter->homeX);
}

// Quitting between the last tile and the seal: the area comes back complete.
TEST_F(ScenePlayTest, ABridgeLeftBeforeItsSealIsSavedSealed) {
    play(2);
    fillAllButOne();
    dropLastTile();
    // Makes sure the seal has not run yet, so the sealed state found below must come from
    // destroying the scene.
    ASSERT_EQ(scene->bridge->sealed, 0);
    scene.reset();
    const BridgeAreaBlock& b = areaBlock(1);
    const int32_t sealed = b.TVR3BridgeSealed, solved = b.everSolved;
    const int16_t column = b.bridge[0].column, row = b.bridge[0].row;
    EXPECT_EQ(sealed, 1);
    EXPECT_EQ(solved, 1);
    EXPECT_EQ(column, -1);
    EXPECT_EQ(row, -1);
    // Built again from the saved block: the bridge comes back sealed, no pacer is made, and even
    // the area's own tool is refused.
    build(2);
    EXPECT_EQ(scene->bridge->sealed, 1);
    EXPECT_EQ(scene->pacer, nullptr);
    EXPECT_EQ(scene->acceptTool(11), 0);
    EXPECT_EQ(running(), "queue(sound 14981 R15150 T15209)");
}

// What follows each reaction, through its done link.
TEST_F(ScenePlayTest, EachReactionLeadsIntoItsSpeechFlow) {
    // Runs turns until the flow's text contains the given part, and fails if it has not appeared
    // within 6000 turns.
    const auto after = [&](const std::string& part) {
        return turnsUntil([&] { return running().find(part) != std::string::npos; }, 6000);
    };
    // The area's tool: the pending explanations.
    play(2, 0);
    // The other three pending flags are cleared so that the speech reached after the tool can only
    // come from pendingVukSpeech.
    scene->pendingSpitExplanation = scene->pendingAreaExplanation = scene->pendingReturnSpeeches = 0;
    scene->pendingVukSpeech = 1;
    ASSERT_EQ(scene->acceptTool(11), 1);
    EXPECT_TRUE(after("V15077)")) << running();
    EXPECT_EQ(scene->pendingVukSpeech, 0);
    settle();
    // A fitting tile with the blank tile waiting to be picked: the blank-tile explanation.
    scene->spitContainer->put(tile(kBlankStanding));
    int c = 0, r = 0;
    ASSERT_TRUE(freePlace(true, c, r));
    dropOnCell(tile(12), c, r);
    EXPECT_TRUE(after("V15115")) << running();
    EXPECT_EQ(scene->blankTileExplained, 1);
    settle();
    // A snap-back with the supply used up: the tool prompt, phase 1.
    scene->klippers->setCount(0);
    scene->phase = TVR3Scene::kPhasePlaying;
    scene->tileDroppedOutside(tile(kBlankStanding));
    EXPECT_TRUE(after("queue(T15198 T15199 kit+")) << running();
    EXPECT_EQ(scene->phase, TVR3Scene::kPhaseNeedTool);
}

// Deleting the scene while the seal, the movie or the radio help runs leaves
// nothing that points into it.
TEST_F(ScenePlayTest, TheSceneMayGoDuringTheSealTheMovieAndTheHelp) {
    writeFinalMovie(20);
    for (const char* during : {"seal", "movie", "help"}) {
        SCOPED_TRACE(during);
        std::memset(&areaBlock(4), 0, sizeof(BridgeAreaBlock));
        // The pass before may have set this to 1, so each one starts with the game not yet won.
        playerDB->current.playerWon = 0;
        nextTile_[0] = 0, nextTile_[1] = 12;
        play(5);
        const std::string what = during;
        if (what == "help") {
            scene->radioClicked();
            ASSERT_TRUE(turnsUntil([&] { return scene->helpSpeaker1 != nullptr; }, 2000));
        } else {
            fillAllButOne();
            dropLastTile();
            if (what == "seal") {
                ASSERT_TRUE(turnsUntil([&] { return scene->bridge->sealAnim != nullptr; }, 2000));
            } else {
                ASSERT_TRUE(turnsUntil([&] {
                    auto* q = dynamic_cast<ActionQueue*>(scene->action);
                    // The movie has started only when it is the queue's current item. While it is
                    // still waiting, the seal or an earlier step is running.
                    return q && dynamic_cast<MovieAction*>(q->current);
                }, 20000));
                turns(3);
            }
        }
        scene.reset();
        // Turns go on without the scene, so anything still pointing into it would be used here.
        turns(40);
        flushReleasedActions();
        for (auto* e = ResourceRegistry::groups.head; e; e = e->next)
            if (e->item->groupId == 15014 || e->item->groupId == 14954) {
                EXPECT_EQ(e->item->unloadPending, 1);
            }
        if (what != "help") {
            // The win is written when the last tile lands, so it must survive a scene deleted
            // during the seal as well as during the movie.
            EXPECT_EQ(fileRecord().playerWon, 1);
        }
    }
}

}  // namespace
