/*
 * Builds word-bridge scenes through the shared fixture and checks them after creation, after being
 * saved and reopened, and after a change of puzzle level. Tests first prepare the player record,
 * the debug options or the queued random numbers, because creating the scene reads them; then they
 * call build with an area number counted from 1 and look at the scene's fields, whose area index
 * counts from 0. Destroying the scene with scene.reset() writes its state into the player record,
 * so persistence tests read the area block after that call. Practice mode leaves record and file
 * alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "actions/compositeaction.h"
#include "games/bridge/scene_fixture.h"
#include "games/bridge/tvr3pacer.h"
#include "games/bridge/tvr3scepter.h"
#include "objects/fidgmgr.h"
#include "objects/ralarm.h"
#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "objects/rtext.h"
#include "scenes/gizmark.h"
#include "scenes/sscene.h"

namespace {

using namespace bridgetest;

// Walks the linked list of registered groups. A group that is still listed but has unloadPending
// set counts as not loaded, so a test can ask right after scene.reset() without waiting for the
// registry to drop the entry.
bool groupLoaded(int32_t id) {
    for (auto* e = ResourceRegistry::groups.head; e; e = e->next)
        if (e->item->groupId == id && !e->item->unloadPending) return true;
    return false;
}


using SceneSetUpTest = BridgeSceneTest;

TEST_F(SceneSetUpTest, BuildsEveryObjectOfAnArea) {
    // Has to be queued before build, since the visit is drawn while the scene is being created.
    platform::queueRandom(2);  // the visit: 2 % 5 + 1
    setLevel(2);
    build(4);
    // Areas are numbered from 1 in build and from 0 in the scene, so build(4) gives index 3.
    EXPECT_EQ(scene->area, 3);
    EXPECT_EQ(scene->puzzleLevel, 2);
    EXPECT_EQ(scene->visit, 3);
    EXPECT_EQ(int(playerDB->current.tvr3Visit), 3);
    EXPECT_EQ(scene->practising, 0);
    EXPECT_EQ(gWorldMem->currentScene, 14950);
    EXPECT_EQ(playerDB->scriptInt(106), 1);
    EXPECT_TRUE(groupLoaded(14953));
    EXPECT_EQ(gTVR3Scene, scene.get());
    // The data set of area 4, level 2, visit 3 and a fresh bridge (the ends).
    ASSERT_NE(scene->dataSet, nullptr);
    EXPECT_EQ(scene->dataSet->tiles.size(), 26u);
    // The two end tiles count as placed from the start. They are part of the 26 tiles of the data
    // set, which leaves 24 tiles to be laid.
    EXPECT_EQ(scene->bridge->placedCount, 2);
    EXPECT_EQ(scene->bridge->z, 2);
    EXPECT_EQ(scene->tray->tileCount, 0);
    EXPECT_EQ(scene->spitContainer->tile, nullptr);
    ASSERT_NE(scene->vuk, nullptr);
    EXPECT_EQ(scene->vuk->z, 6);
    EXPECT_STREQ(scene->vuk->className, "RCharacter");
    ASSERT_NE(scene->pacer, nullptr);

    // One row of expectations per companion: the character itself, its id, the id of its head pose
    // and its cursor, so that a single loop can check the three of them.
    struct Companion {
        RCharacter* c;
        int id, head, cursor;
    };
    for (const Companion& c : {Companion{scene->toolkitChar, 14981, 14987, 1925}, Companion{scene->radioChar, 14982, 14986, 1925},
                               Companion{scene->gizmarkChar, 14984, 14988, 1926}}) {
        ASSERT_NE(c.c, nullptr);
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.c->id, c.id);
        EXPECT_EQ(c.c->z, 6);
        EXPECT_EQ(c.c->poses[RCharacter::kHead].id, c.head);
        EXPECT_NE(c.c->poses[RCharacter::kHead].anim, nullptr);
        EXPECT_EQ(c.c->cursor, c.cursor);
        EXPECT_EQ(c.c->visible, 1);
        EXPECT_STREQ(c.c->className, "RCharacter");
    }
    EXPECT_EQ(scene->lastAreaChar, nullptr);
    EXPECT_NE(scene->toolkitChar->findAction(15045), nullptr);
    EXPECT_NE(scene->radioChar->findAction(15046), nullptr);
    ASSERT_NE(scene->gizmarkChar->findAction(14996), nullptr);
    // The lookup is asserted just before, because this line dereferences its result.
    EXPECT_EQ(scene->gizmarkChar->findAction(14996)->hidesBody, 1);
    EXPECT_EQ(scene->gizmarkChar->animateSettled, 1);
    for (int id : {15000, 15001}) EXPECT_NE(scene->toolkitChar->findAction(int16_t(id)), nullptr);
    for (int id : {15002, 15003}) EXPECT_NE(scene->radioChar->findAction(int16_t(id)), nullptr);
    for (int id : {15004, 15005}) EXPECT_NE(scene->gizmarkChar->findAction(int16_t(id)), nullptr);
    ASSERT_NE(scene->fidgets, nullptr);
    // Six entries with three companions; the last area, which has a fourth companion, ends up with
    // eight.
    EXPECT_EQ(scene->fidgets->entries.count, 6);

    // The hotspots of the bases and the strips.
    ASSERT_NE(scene->toolkitHotspot, nullptr);
    EXPECT_EQ(scene->toolkitHotspot->rect, (QXRect{91, 377, 102, 404}));
    EXPECT_EQ(scene->toolkitCharacter, scene->toolkitChar);
    EXPECT_EQ(scene->toolkitPouch, 2);
    EXPECT_EQ(scene->toolkitLightAnim, 14999);
    ASSERT_NE(scene->radioHotspot, nullptr);
    EXPECT_EQ(scene->radioHotspot->rect, (QXRect{98, 451, 117, 478}));
    EXPECT_EQ(scene->radioCharacter, scene->radioChar);
    EXPECT_EQ(scene->gizmarkCharacter, scene->gizmarkChar);
    EXPECT_EQ(scene->gizmarkAnim, 14997);
    EXPECT_EQ(scene->gizmarkZ, 21);
    // The map button belongs to practice, where in turn the two strips are missing.
    EXPECT_EQ(scene->practiceMapButton, nullptr);
    ASSERT_NE(scene->rightStrip, nullptr);
    ASSERT_NE(scene->leftStrip, nullptr);
    EXPECT_EQ(scene->rightStrip->rect, (QXRect{571, 0, 640, 480}));
    // On an unfinished bridge the left strip ends at y 198. On a sealed one it reaches down to
    // 480.
    EXPECT_EQ(scene->leftStrip->rect, (QXRect{0, 0, 148, 198}));
    EXPECT_EQ(scene->rightStrip->cursor, 1925);
    EXPECT_EQ(scene->leftStrip->cursor, 1931);
    EXPECT_EQ(scene->leftStrip->z, 3);
    EXPECT_STREQ(scene->leftStrip->className, "RCHotSpot");
    // The scene's own loop plays.
    ASSERT_NE(scene->backgroundLoop, nullptr);
    EXPECT_EQ(scene->backgroundLoop->resourceId, 14975);
    // The first-time introduction waits for the tool.
    EXPECT_EQ(scene->phase, TVR3Scene::kPhaseNeedTool);
}

// The draws in their order: the visit, the pacer's two first waits, the
// looking character of a pick, the spat tile.
TEST_F(SceneSetUpTest, TheRandomDrawsComeInTheirOrder) {
    // The numbers are handed out first in, first out. The 7 gives visit 7 % 5 + 1 = 3, the 4 a
    // wait of 5 seconds, the 6 a wait of 7 seconds, the 1 picks the toolkit character and the 5
    // the spat tile. One draw more or less in between shifts every later value, which is how a
    // change of order shows up.
    for (int v : {7, 4, 6, 1, 5}) platform::queueRandom(v);
    build(1);
    EXPECT_EQ(scene->visit, 3);
    ASSERT_NE(scene->pacer->trackA, nullptr);
    EXPECT_EQ(scene->pacer->trackA->alarm->seconds, 5);
    if (scene->pacer->trackB) {
        EXPECT_EQ(scene->pacer->trackB->alarm->seconds, 7);
    } else {
        // Without a second track nobody has drawn its wait, so the 6 is thrown away by hand;
        // otherwise the pick below would get it instead of the 1.
        platform::nextRandom();
    }
    settle();
    scene->klippers->setCount(3);
    tile(0)->show();
    scene->tilePicked(tile(0));
    EXPECT_EQ(scene->lookingChar, scene->toolkitChar);
    scene->stopLookingAtTile();
    // Tile 0 was shown for the pick and must be hidden again, or the list below would hold 23
    // tiles and its indexes would shift.
    tile(0)->hide();
    std::vector<TVR3Tile*> hidden;
    for (TVR3Tile* t : scene->dataSet->tiles)
        if (!t->visible) hidden.push_back(t);
    ASSERT_EQ(hidden.size(), 24u);  // the ends are shown
    scene->runAction(new TVR3SpitTileAction(scene->dataSet, scene->vuk, scene->spitContainer), nullptr);
    settle();
    // The last queued number, 5, selects the sixth hidden tile, counted in the order of the data
    // set.
    EXPECT_EQ(scene->spitContainer->tile, hidden[5]);
}

TEST_F(SceneSetUpTest, TheLastAreaHasItsFourthCompanionAndNoPacer) {
    // Area number 5 is index 4, the one index for which no pacer is made.
    build(5);
    ASSERT_NE(scene->lastAreaChar, nullptr);
    EXPECT_EQ(scene->lastAreaChar->id, 14985);
    EXPECT_EQ(scene->lastAreaChar->poses[RCharacter::kHead].id, 14989);
    EXPECT_EQ(scene->lastAreaChar->cursor, 1925);
    for (int id : {15006, 15062}) EXPECT_NE(scene->lastAreaChar->findAction(int16_t(id)), nullptr);
    EXPECT_EQ(scene->fidgets->entries.count, 8);
    EXPECT_EQ(scene->pacer, nullptr);
}

TEST_F(SceneSetUpTest, CreationWordsOutsideOneToFiveAreClampedWithAScriptError) {
    // The word is the area number from 1. "0", "-3" and the empty word end up at index 0 and "9"
    // at index 4, each with one message box; "3" is in range and becomes index 2 without one.
    const struct {
        const char* word;
        int area;
        bool error;
    } cases[] = {{"0", 0, true}, {"9", 4, true}, {"-3", 0, true}, {"", 0, true}, {"3", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        platform::headless::clearMessageBoxLog();
        // The argument list is shared by creations, so it is emptied before the push and again
        // after the creation; a leftover word would otherwise become an argument of the next
        // object.
        QXScriptableObject::clearArgs();
        QXScriptableObject::pushArg(c.word);
        QXScriptableObject* object = QXScriptableObject::create("TVR3Scene", QXArgEnd);
        QXScriptableObject::clearArgs();
        ASSERT_NE(object, nullptr);
        // The fixture's pointer takes over ownership of the created object. The cast holds because
        // the object was asked for by that class name.
        scene.reset(static_cast<TVR3Scene*>(object));
        EXPECT_EQ(scene->area, c.area);
        EXPECT_EQ(boxes().size(), c.error ? 1u : 0u);
        // The tables of the area are there: a bridge of its layout and its tool.
        EXPECT_EQ(scene->bridge->areaIndex, c.area);
        EXPECT_EQ(scene->pacer != nullptr, c.area < 4);
        scene.reset();
    }
}

TEST_F(SceneSetUpTest, TheVisitIsDrawnOnceOrForcedByTheDebugOption) {
    // A recorded visit is used, none drawn.
    playerDB->current.tvr3Visit = 4;
    platform::queueRandom(0);
    build(1);
    EXPECT_EQ(scene->visit, 4);
    scene.reset();
    // The 0 was not consumed and has to go, or the next draw would take it.
    platform::clearQueuedRandom();
    // "tvrvisit" 3 replaces it; the record keeps its own.
    dbgSetTvrVisit(3);
    build(1);
    EXPECT_EQ(scene->visit, 3);
    EXPECT_EQ(int(playerDB->current.tvr3Visit), 4);
    scene.reset();
    // Back to 0 turns the forced visit off; left at 3 it would decide the practice rounds below as
    // well.
    dbgSetTvrVisit(0);
    // Practice draws every time and leaves the record alone.
    playerDB->practice = 1;
    // The draws give visits 1 and 4. The first differs from the recorded 4, which shows that
    // practice does not take its visit from the record.
    for (int draw : {0, 3}) {
        platform::queueRandom(draw);
        build(1);
        EXPECT_EQ(scene->visit, draw % 5 + 1);
        EXPECT_EQ(int(playerDB->current.tvr3Visit), 4);
        scene.reset();
    }
}

TEST_F(SceneSetUpTest, PracticeHasNoStripsAMapButtonAndLeavesThePlayerFileAlone) {
    // Writes the file first, so that there is a saved state to compare with after the practice
    // scene is gone.
    playerDB->WriteCurPData();
    const std::vector<uint8_t> before = savedFile();
    const PlayerRecord recordBefore = playerDB->current;
    playerDB->practice = 1;
    // An arbitrary marker: a normal build replaces currentScene with 14950, a practice build must
    // leave the 77 standing.
    gWorldMem->currentScene = 77;
    build(2);
    EXPECT_EQ(scene->practising, 1);
    EXPECT_EQ(scene->rightStrip, nullptr);
    EXPECT_EQ(scene->leftStrip, nullptr);
    ASSERT_NE(scene->practiceMapButton, nullptr);
    EXPECT_EQ(scene->practiceMapButton->z, 9);
    EXPECT_EQ(scene->practiceMapButton->rect.left, 590);
    EXPECT_EQ(scene->practiceMapButton->rect.top, 440);
    EXPECT_EQ(gWorldMem->currentScene, 77);
    EXPECT_EQ(playerDB->scriptInt(106), 0);
    // Play a little, then leave.
    scene->klippers->setCount(5);
    scene->tray->place(0, 0, tile(0));
    // Destruction is the moment a normal scene saves itself, so file and record are compared after
    // it, not before.
    scene.reset();
    EXPECT_EQ(savedFile(), before);
    EXPECT_EQ(std::memcmp(&recordBefore, &playerDB->current, sizeof recordBefore), 0);
}

// The block of a scene that lies in the record at destruction: only the
// scene's fields and the pieces' parts are written.
TEST_F(SceneSetUpTest, TheSaveWritesOnlyItsFieldsIntoTheAreaBlock) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        BridgeAreaBlock& b = areaBlock(1);
        // Fills the block with a recognisable byte, so that a field the scene does not write keeps
        // 0xA5 and any stray write stands out. The in-progress field is then set to 0, which makes
        // the build start fresh instead of restoring the filler.
        std::memset(&b, 0xA5, sizeof b);
        b.TVR3BridgeInProgress = 0;
        const PlayerRecord recordBefore = playerDB->current;
        build(2);
        // A tile in the tray, one spat, a tile laid, supply 9, the tool given.
        scene->tray->place(0, 0, tile(0));
        scene->spitContainer->put(tile(1));
        int c = 0, r = 0;
        // The flag goes with the kind of tile: true is used here with tile 12, false elsewhere
        // with the low-numbered lying tiles.
        ASSERT_TRUE(freePlace(true, c, r));
        dropOnCell(tile(12), c, r);
        ASSERT_EQ(scene->bridge->cellAt(c, r)->tile, tile(12));
        settle();
        scene->klippers->setCount(9);
        scene->toolGiven = 1;
        if (complete) {
            // Completes the bridge by hand, by count and flag, without laying the remaining tiles.
            // The bridge's own saveState is used for the expected bytes too, so both sides see the
            // same cells.
            scene->bridge->placedCount = scene->bridge->places;
            scene->bridge->sealed = 1;
        }
        // What the pieces write, onto the same sentinel.
        std::vector<uint8_t> want(sizeof b, 0xA5);
        // The expected bytes are written out singly, lowest byte first: a 32-bit 1 is 1, 0, 0, 0.
        // This pins the offsets and widths of the fields as well as their values.
        want[0] = 1, want[1] = want[2] = want[3] = 0;
        scene->bridge->saveState(want.data());
        scene->tray->saveState(want.data());
        scene->spitContainer->saveState(want.data());
        want[12] = 1, want[13] = want[14] = want[15] = 0;
        // These four bytes are expected only for a complete bridge. In the other round they keep
        // the filler, so the scene must not write a 0 there.
        if (complete) want[8] = 1, want[9] = want[10] = want[11] = 0;
        // The supply is 16 bits wide: 9, then 0. The bytes after it are still expected to hold the
        // filler.
        want[120] = 9, want[121] = 0;
        scene.reset();
        const auto* got = reinterpret_cast<const uint8_t*>(&areaBlock(1));
        EXPECT_EQ(std::vector<uint8_t>(got, got + sizeof b), want);
        // Elsewhere only the visited flag and the drawn visit changed.
        PlayerRecord expected = recordBefore;
        expected.tvr3Visited = 1;
        // The visit was drawn at random and cannot be predicted here, so the actual value is taken
        // over. The block of the area is taken over below because it was compared byte by byte
        // above.
        expected.tvr3Visit = playerDB->current.tvr3Visit;
        expected.scriptInts[106] = 1;
        expected.bridgeAreas[1] = playerDB->current.bridgeAreas[1];
        EXPECT_EQ(std::memcmp(&expected, &playerDB->current, sizeof expected), 0);
        // The file holds the record.
        PlayerDb* mine = playerDB;
        {
            PlayerDb reread;
            reread.SetPlayer("Ana");
            EXPECT_EQ(std::memcmp(&reread.current.bridgeAreas[1], &mine->current.bridgeAreas[1], sizeof b), 0);
            EXPECT_EQ(reread.current.tvr3Visited, 1);
        }
        // Puts the global pointer back to the fixture's database, whatever the second database did
        // to it, so that the next round and the teardown work on the right object.
        playerDB = mine;
    }
}

TEST_F(SceneSetUpTest, ReenteringRestoresTrayBridgeSpitTileSupplyAndTool) {
    build(3);
    int c = 0, r = 0;
    ASSERT_TRUE(freePlace(false, c, r));
    dropOnCell(tile(2), c, r);
    settle();
    scene->tray->place(0, 1, tile(1));
    scene->spitContainer->put(tile(4));
    scene->klippers->setCount(6);
    scene->toolGiven = 1;
    scene.reset();
    build(3);
    EXPECT_EQ(scene->bridge->cellAt(c, r)->tile, tile(2));
    // The two ends and the one tile that was restored.
    EXPECT_EQ(scene->bridge->placedCount, 3);
    EXPECT_TRUE(scene->tray->holds(tile(1)));
    EXPECT_EQ(scene->spitContainer->tile, tile(4));
    EXPECT_EQ(scene->klippers->count, 6);
    EXPECT_EQ(scene->toolGiven, 1);
    EXPECT_NE(scene->pacer, nullptr);
    EXPECT_EQ(scene->leftStrip->rect, (QXRect{0, 0, 148, 198}));
}

TEST_F(SceneSetUpTest, ASealedBlockShowsTheCompleteBridgeWithoutPacer) {
    BridgeAreaBlock& b = areaBlock(2);
    b.TVR3BridgeInProgress = 1;
    b.TVR3BridgeSealed = 1;
    b.everSolved = 1;
    // An id of -1 means no tile, since 0 is a valid tile id. In the bridge list the first -1 ends
    // the list, while the tray needs it in each of its entries.
    b.bridge[0] = {-1, -1, 0};
    for (auto& t : b.tray) t = {-1, -1, 0};
    b.spitTile = -1;
    b.tileSupply = 3;
    build(3);
    EXPECT_TRUE(groupLoaded(15012));
    EXPECT_EQ(scene->pacer, nullptr);
    EXPECT_EQ(scene->leftStrip->rect, (QXRect{0, 0, 148, 480}));
    EXPECT_EQ(scene->bridge->sealed, 1);
    EXPECT_EQ(scene->klippers->count, 3);
    scene.reset();
    // The group of the finished bridge is tied to the scene's lifetime and goes with it.
    EXPECT_FALSE(groupLoaded(15012));
    const int32_t sealed = areaBlock(2).TVR3BridgeSealed;
    EXPECT_EQ(sealed, 1);
}

TEST_F(SceneSetUpTest, AGarbledBlockRestoresWhatIsValidAndSavesASaneOne) {
    // The three fills cover different kinds of nonsense: read as a 16-bit supply, 0xA5A5 is
    // -23131, 0x7F7F is 32639 and 0xFFFF is -1. They all make the in-progress field nonzero, so
    // the block is taken for a saved one and does get restored.
    for (uint8_t fill : {0xA5, 0x7F, 0xFF}) {
        SCOPED_TRACE(int(fill));
        std::memset(&areaBlock(0), fill, sizeof(BridgeAreaBlock));
        build(1);
        EXPECT_GE(scene->klippers->count, 0);
        EXPECT_LE(scene->klippers->count, 14);
        EXPECT_LE(scene->tray->tileCount, 3);
        scene.reset();
        const BridgeAreaBlock& b = areaBlock(0);
        const int32_t saved = b.TVR3BridgeInProgress;
        const int16_t supply = b.tileSupply;
        EXPECT_EQ(saved, 1);
        EXPECT_GE(supply, 0);
        EXPECT_LE(supply, 14);
        // And it comes back as it was saved.
        build(1);
        // Saving and restoring must agree: the supply that was brought into 0 to 14 in the first
        // round comes back unchanged.
        EXPECT_EQ(scene->klippers->count, supply);
        scene.reset();
    }
}

TEST_F(SceneSetUpTest, APracticeSceneStartsFreshWhateverTheBlockHolds) {
    build(2);
    scene->klippers->setCount(8);
    scene->tray->place(0, 0, tile(0));
    scene.reset();
    playerDB->practice = 1;
    build(2);
    EXPECT_EQ(scene->tray->tileCount, 0);
    EXPECT_EQ(scene->klippers->count, 0);
    // Just the two ends, although a normal scene had saved its tray and supply into the same
    // block.
    EXPECT_EQ(scene->bridge->placedCount, 2);
}

TEST_F(SceneSetUpTest, ALevelChangeKeepsThePlacesWithTheNewWords) {
    setLevel(1);
    build(1);
    int c = 0, r = 0;
    ASSERT_TRUE(freePlace(false, c, r));
    dropOnCell(tile(3), c, r);
    settle();
    scene->tray->place(0, 3, tile(14));
    scene->spitContainer->put(tile(5));
    scene->klippers->setCount(7);
    scene->phase = TVR3Scene::kPhasePlaying;
    // Closing without a change keeps the data set.
    TVR3DataSet* before = scene->dataSet;
    scene->gizmarkClosed();
    EXPECT_EQ(scene->dataSet, before);
    setLevel(3);
    scene->gizmarkClosed();
    EXPECT_EQ(scene->puzzleLevel, 3);
    // The new data set may stand where the old one stood: its words tell.
    EXPECT_EQ(tile(0)->firstWord(), "l3a0");
    EXPECT_EQ(scene->bridge->dataSet, scene->dataSet);
    ASSERT_NE(scene->bridge->cellAt(c, r)->tile, nullptr);
    // The tile in the cell is a new object with the same id, not the one that was dropped.
    EXPECT_EQ(scene->bridge->cellAt(c, r)->tile, tile(3));
    EXPECT_EQ(tile(3)->firstWord(), "l3a3");
    EXPECT_TRUE(scene->tray->holds(tile(14)));
    EXPECT_EQ(tile(14)->firstWord(), "l3a14");
    EXPECT_EQ(scene->spitContainer->tile, tile(5));
    EXPECT_EQ(scene->bridge->placedCount, 3);
    EXPECT_EQ(scene->klippers->count, 7);
    EXPECT_EQ(scene->phase, TVR3Scene::kPhasePlaying);
}

TEST_F(SceneSetUpTest, ALevelChangeReleasesTheLookingCharacter) {
    setLevel(1);
    build(1);
    settle();
    scene->klippers->setCount(3);
    tile(0)->show();
    platform::queueRandom(0);
    scene->tilePicked(tile(0));
    ASSERT_EQ(scene->lookingChar, scene->radioChar);
    setLevel(2);
    scene->gizmarkClosed();
    EXPECT_EQ(scene->lookingChar, nullptr);
    // Without the release the character would stay in its holding state, looking at a tile that no
    // longer exists.
    EXPECT_NE(scene->radioChar->state, RCharacter::kHolding);
    EXPECT_EQ(tile(0)->firstWord(), "l2a0");
}

TEST_F(SceneSetUpTest, ALevelChangeWaitsWhileAFlowMayNotBeCut) {
    setLevel(1);
    build(1);
    settle();
    // Wrapped like this the delay refuses an interrupt, and a level change has to interrupt the
    // running flow before it can replace the tiles.
    scene->runAction(new NoninterruptibleAction(new DelayAction(5)), nullptr);
    TVR3DataSet* before = scene->dataSet;
    setLevel(2);
    scene->gizmarkClosed();
    EXPECT_EQ(scene->dataSet, before);
    EXPECT_EQ(scene->puzzleLevel, 1);
    EXPECT_EQ(tile(0)->firstWord(), "l1a0");
    ASSERT_TRUE(runOut());
    // The refused change was not made up for by the end of the flow; closing the gizmark again is
    // what compares the levels anew.
    scene->gizmarkClosed();
    EXPECT_EQ(scene->puzzleLevel, 2);
    EXPECT_EQ(tile(0)->firstWord(), "l2a0");
}

// A level change while a tile snaps back, falls or is spat: the running
// flow is cut and the old tiles go without anybody keeping a pointer.
TEST_F(SceneSetUpTest, ALevelChangeDuringASnapBackAFallOrASpitLeavesNoStalePointer) {
    for (const char* during : {"snap", "fall", "spit"}) {
        SCOPED_TRACE(during);
        // The round before saved its scene into this block, and restoring that would spoil the
        // starting position of the next case.
        std::memset(&areaBlock(4), 0, sizeof(BridgeAreaBlock));
        setLevel(1);
        build(5);
        settle();
        scene->klippers->setCount(5);
        scene->phase = TVR3Scene::kPhasePlaying;
        const std::string what = during;
        TVR3Tile* t = tile(what == "fall" ? kOddStanding : 0);
        if (what == "snap") {
            dropAt(t, 620, 20);  // over no container
        } else if (what == "fall") {
            // Beside the start tile, whose word it does not match.
            const TVR3BridgeLayout& l = TVR3Bridge::layout(4);
            dropOnCell(t, 2, l.startRow - 1);
        } else {
            scene->runAction(new TVR3SpitTileAction(scene->dataSet, scene->vuk, scene->spitContainer), nullptr);
        }
        // Three turns are enough to have the flow under way and too few to end it, which the
        // assertion on the action confirms.
        turns(3);
        ASSERT_NE(scene->action, nullptr);
        setLevel(4);
        scene->gizmarkClosed();
        EXPECT_EQ(scene->puzzleLevel, 4);
        // The play goes on with the new tiles.
        turns(200);
        // After many turns each new tile must be in no container or in one of the present three.
        for (TVR3Tile* x : scene->dataSet->tiles) EXPECT_TRUE(x->container == nullptr || x->container == scene->bridge ||
                                                                x->container == scene->tray || x->container == scene->spitContainer);
        scene.reset();
        flushReleasedActions();
    }
}

TEST_F(SceneSetUpTest, TheLeftExitGoesBackOrForwardByThePhase) {
    build(2);
    Leaving leaving;
    leaving.bind(scene.get());
    scene->phase = TVR3Scene::kPhasePlaying;
    scene->exitLeft();
    EXPECT_EQ(gWorldMem->priorScene, 14951);
    scene->phase = TVR3Scene::kPhaseComplete;
    scene->exitLeft();
    ASSERT_EQ(leaving.events, (std::vector<std::string>{"goBack", "goForward"}));
    // Cleared so that the value found after exitAfterMovie is known to come from that call.
    gWorldMem->priorScene = 0;
    scene->exitAfterMovie();
    EXPECT_EQ(leaving.events.back(), "goForward");
    EXPECT_EQ(gWorldMem->priorScene, 14951);
    EXPECT_EQ(gameWindow->updateEnabled, 0);
    // The exit switched the updates off on the shared window; they are switched on again for
    // whatever runs next.
    gameWindow->updateEnabled = 1;
}

TEST_F(SceneSetUpTest, TheDataSetCodeGoesToTheLabelAndTheFile) {
    setLevel(2);
    playerDB->current.tvr3Visit = 3;
    const std::string options = "outputtvr3dataset D:\\ds.txt\r\ndisplaydatasets\r\n";
    applyDbgParms(options.data(), int64_t(options.size()));
    build(1);
    ASSERT_NE(scene->dataSetLabel, nullptr);
    // The digits are area, level and visit: area 1, level 2, visit 3. The change to level 4 below
    // touches the middle digit alone and gives DS143.
    EXPECT_EQ(scene->dataSetLabel->caption(), "DS123");
    EXPECT_EQ(scene->dataSetLabel->rect.left, 590);
    EXPECT_EQ(scene->dataSetLabel->rect.top, 460);
    EXPECT_EQ(scene->dataSetLabel->z, 32700);
    // Opened in binary mode so that the carriage return and line feed arrive unchanged for the
    // comparison.
    std::ifstream in(host("ds.txt"), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, "DS123\r\n");
    // A level change writes the new code.
    setLevel(4);
    scene->gizmarkClosed();
    EXPECT_EQ(scene->dataSetLabel->caption(), "DS143");
}

TEST_F(SceneSetUpTest, WithoutTheDebugOptionsThereIsNoLabel) {
    build(1);
    EXPECT_EQ(scene->dataSetLabel, nullptr);
}

}  // namespace
