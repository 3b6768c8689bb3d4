// The scripted scene's toolkit and treasure: opening, closing and toggling
// the toolkit, the background click, and a treasure dragged into the open
// toolkit, onto the toolkit character, over its hotspot or elsewhere.
#include <gtest/gtest.h>

#include "actions/actionqueue.h"
#include "objects/rchar/rchar.h"
#include "scenes/rscene.h"
#include "scenes/toolkit_fixture.h"

namespace scenetest {
namespace {

// Drives a scripted scene through its script methods and the mouse, then reads the scene's toolkit
// and treasure pointers to see what came of it. SetUp loads the picture group before the scene is
// made and started, and the helpers act on that one scene pointer. The scene and its helpers'
// objects are made under names in the heap, so a test ends one by storing null under its name; the
// kept pointer is then replaced or left alone. Opening and closing take turns, so tests wait for a
// state or for a null pointer before going on.
class RSceneToolkitTest : public ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        loadSceneGroup(characterScene());
        toolkitFile(true);
        scene = static_cast<RScene*>(make("scene", "RScene", {"7"}));
        call(scene, "start");
        turn();
    }
    // The toolkit character and its hotspot, handed to the scene.
    RCharacter* character() {
        auto* c = static_cast<RCharacter*>(make("kitChar", "RCharacter", {"700", "11111", "11111", "20"}));
        c->setAnim(kLight, 11111, 11111, nullptr);
        make("kitSpot", "RCHotSpot", {"430", "280", "510", "380", "0"});
        call(scene, "setToolkitCharacter", {"kitChar"});
        call(scene, "setToolkitHotspot", {"kitSpot"});
        call(scene, "setToolkitLightAnim", {"701"});
        call(scene, "setToolkitZ", {"60"});
        return c;
    }
    // Looks the kLight record up afresh at each call, so a test can see the animation come with
    // the press and go with the release. Null stands both for no record and for a record without
    // an animation.
    RAnimation* held(RCharacter* c) {
        ActionData* rec = c->findAction(kLight);
        return rec ? rec->anim : nullptr;
    }
    // Waits for kOpen because the toolkit opens over several turns. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void openKit() {
        call(scene, "openToolkit", {"50", "0"});
        ASSERT_NE(scene->toolkit, nullptr);
        ASSERT_TRUE(turnsUntilState(scene->toolkit, Toolkit::kOpen));
    }
    // The script method takes the tool before the position and the count after the fixed 30, so
    // the parameters here are put in another order. The defaults drop one of tool 3.
    void dropAt(const char* x, const char* y, const char* count = "1", const char* tool = "3") {
        call(scene, "dropTreasure", {"10311", tool, x, y, "30", count, "10427"});
    }

    RScene* scene = nullptr;
};

TEST_F(RSceneToolkitTest, OpenCloseToggleAndTheBackgroundClick) {
    call(scene, "openToolkit", {"50", "1"});
    Toolkit* k = scene->toolkit;
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->pouch, 1);
    EXPECT_EQ(k->receiver, nullptr);
    // Asks for 2 where the first call gave 1; the unchanged pointer shows that the first toolkit
    // was kept and not replaced.
    call(scene, "openToolkit", {"50", "2"});
    EXPECT_EQ(scene->toolkit, k) << "one toolkit at a time";
    ASSERT_TRUE(turnsUntilState(k, Toolkit::kOpen));
    // A press on the bare background closes it; it goes when it has closed.
    pressAt(5, 470);
    // Accepts kCloseLoading and every state ordered after it, so the check does not depend on how
    // far the closing has got.
    EXPECT_GE(k->state, Toolkit::kCloseLoading);
    ASSERT_TRUE(turnsUntil([&] { return scene->toolkit == nullptr; }, 300));
    call(scene, "toggleToolkit", {"50", "0"});
    ASSERT_NE(scene->toolkit, nullptr);
    ASSERT_TRUE(turnsUntilState(scene->toolkit, Toolkit::kOpen));
    call(scene, "toggleToolkit", {"50", "0"});
    EXPECT_GE(scene->toolkit->state, Toolkit::kCloseLoading);
    ASSERT_TRUE(turnsUntil([&] { return scene->toolkit == nullptr; }, 300));
    // The wait for null just before this matters: it makes sure that the pointer checked next is a
    // new toolkit and not the one still closing.
    call(scene, "openToolkit", {"50", "0"});
    ASSERT_NE(scene->toolkit, nullptr);
    ASSERT_TRUE(turnsUntilState(scene->toolkit, Toolkit::kOpen));
    call(scene, "closeToolkit");
    EXPECT_GE(scene->toolkit->state, Toolkit::kCloseLoading);
    ASSERT_TRUE(turnsUntil([&] { return scene->toolkit == nullptr; }, 300));
    // With no toolkit neither a close nor a background press makes one.
    call(scene, "closeToolkit");
    pressAt(5, 470);
    EXPECT_EQ(scene->toolkit, nullptr);
}

TEST_F(RSceneToolkitTest, AQueueThatMayNotBeInterruptedKeepsTheToolkitShut) {
    // The two extra words set this action apart from "easy" below, which is made from its name
    // alone and can be interrupted.
    make("busy", "TestStepAction", {"busy", "", "busy"});
    call(scene, "addToQueueBack", {"busy"});
    call(scene, "startQueue");
    call(scene, "openToolkit", {"50", "0"});
    EXPECT_EQ(scene->toolkit, nullptr);
    make("easy", "TestStepAction", {"easy"});
    // Without the flush "easy" would stand behind "busy", and the open would be refused a second
    // time.
    scene->queue->flush();
    call(scene, "addToQueueBack", {"easy"});
    call(scene, "startQueue");
    call(scene, "openToolkit", {"50", "0"});
    EXPECT_NE(scene->toolkit, nullptr) << "an interruptible queue is interrupted first";
}

TEST_F(RSceneToolkitTest, ATreasureDroppedIntoTheOpenToolkitIsAddedAndToolTakenFires) {
    EventLog log;
    log.bind(scene, "toolTaken", "toolTaken");
    openKit();
    dropAt("560", "420", "2");
    ASSERT_NE(scene->treasure, nullptr);
    EXPECT_EQ(get(scene, "treasuresShowing"), "2");
    EXPECT_EQ(scene->treasure->treasure, 1);
    // The press lands 5 pixels inside the picture dropped at 560, 420. One drag moves the whole
    // pile: both counts of tool 3 rise by 2 and the number showing falls to 0.
    drag(565, 425, kArtX + 20, kArtY + 140);
    EXPECT_EQ(scene->treasure, nullptr);
    EXPECT_EQ(scene->toolkit->counts[3], 2);
    EXPECT_EQ(scene->toolkit->tools[3]->count, 2);
    EXPECT_EQ(log.joined(), "toolTaken");
    EXPECT_EQ(get(scene, "treasuresShowing"), "0");
}

TEST_F(RSceneToolkitTest, OverTheHotspotTheCharacterLightsUpAndATreasureDroppedElsewhereGoesHome) {
    RCharacter* c = character();
    dropAt("100", "400");
    const int32_t homeX = scene->treasureHomeX, homeY = scene->treasureHomeY;
    EXPECT_EQ(homeX, 100);
    EXPECT_EQ(homeY, 400);
    press(105, 405);
    ASSERT_NE(held(c), nullptr);
    EXPECT_EQ(held(c)->currentCel, held(c)->celAt(0));
    dragTo(300, 300);
    dragTo(kSpotL + 10, kSpotT + 20);
    EXPECT_EQ(held(c)->currentCel, held(c)->celAt(0)) << "the treasure follows one step behind";
    // The lag makes every place take two moves. The first move onto the hotspot is judged with the
    // treasure still at the step before, so cel 0 stays; this second one, 5 pixels on, finds it
    // over the hotspot and shows cel 1. Leaving takes two moves for the same reason.
    dragTo(kSpotL + 15, kSpotT + 20);
    EXPECT_EQ(held(c)->currentCel, held(c)->celAt(1));
    dragTo(200, 200);
    dragTo(200, 190);
    EXPECT_EQ(held(c)->currentCel, held(c)->celAt(0));
    release(200, 190);
    EXPECT_EQ(held(c), nullptr) << "released after the drop";
    ASSERT_NE(scene->treasure, nullptr);
    EXPECT_EQ(scene->treasure->x(), homeX);
    // The picture is checked besides the treasure itself, as both have to return to the home
    // position.
    EXPECT_EQ(scene->treasure->picture->x(), homeX);
    EXPECT_EQ(scene->treasure->picture->y(), homeY);
}

TEST_F(RSceneToolkitTest, ACharacterOrHotspotWhoseVariableWasDroppedIsNoLongerUsed) {
    character();
    // The scene was handed both objects by name in character(). Once the names hold null, the
    // release over the character's old place must count as a drop elsewhere.
    theHeap.setObjectNamed("kitChar", nullptr);
    theHeap.setObjectNamed("kitSpot", nullptr);
    dropAt("100", "400");
    drag(105, 405, kCharX + 10, kCharY + 20);
    ASSERT_NE(scene->treasure, nullptr) << "no character to drop it on: it went home";
    EXPECT_EQ(scene->treasure->x(), 100);
    EXPECT_EQ(scene->toolkit, nullptr);
}

TEST_F(RSceneToolkitTest, ATreasureDroppedOnTheCharacterIsStoredWithoutAToolkitStaying) {
    // All 22 entries start at zero, so the 3 read back for tool 3 at the end comes from this drop
    // alone.
    signIn(std::vector<int16_t>(22, 0));
    EventLog log;
    log.bind(scene, "toolTaken", "toolTaken");
    character();
    dropAt("100", "400", "3");
    drag(105, 405, kCharX + 10, kCharY + 20);
    EXPECT_EQ(scene->treasure, nullptr);
    EXPECT_EQ(log.joined(), "toolTaken");
    ASSERT_NE(scene->toolkit, nullptr) << "waits for its sound";
    // character() set the toolkit's z to 60, and the toolkit made for the storing reports 61, one
    // above it. It is never shown and lasts only until the wait below ends.
    EXPECT_EQ(scene->toolkit->getZ(), 61);
    EXPECT_FALSE(scene->toolkit->isVisible());
    ASSERT_TRUE(turnsUntil([&] { return scene->toolkit == nullptr; }, 300));
    EXPECT_EQ(savedCount(3), 3);
}

TEST_F(RSceneToolkitTest, DropTreasureAddsToTheSameToolAndPlacesByItsWords) {
    // One negative word is still taken literally, so -1, 5 gives x = -1. Only two negative words,
    // as in -3, -1 below, select the stored position.
    dropAt("-1", "5", "1", "3");
    ASSERT_NE(scene->treasure, nullptr);
    EXPECT_EQ(scene->treasure->x(), -1);
    EXPECT_EQ(scene->treasure->y(), 5);
    dropAt("40", "40", "0", "3");
    EXPECT_EQ(get(scene, "treasuresShowing"), "2") << "a count below 1 counts as 1";
    dropAt("40", "40", "4", "9");
    EXPECT_EQ(get(scene, "treasuresShowing"), "2") << "another tool is ignored";
    EXPECT_EQ(scene->treasureToolId, 3);
    // A fresh scene has no treasure yet, so the next drop makes a new one and its position words
    // can be tested.
    theHeap.setObjectNamed("scene", nullptr);
    flushReleasedActions();
    loadSceneGroup(sceneResources(7, 1, 640, 480));
    scene = static_cast<RScene*>(make("scene", "RScene", {"7"}));
    dropAt("-3", "-1");
    EXPECT_EQ(scene->treasure->x(), 0) << "both negative: the stored position";
    EXPECT_EQ(scene->treasure->y(), 0);
}

TEST_F(RSceneToolkitTest, AHaltedTreasureActionStillDropsItsTreasure) {
    make("first", "TestStepAction", {"first"});
    make("gift", "TreasureAction", {"10311", "7", "200", "200", "30", "0"});
    call(scene, "addToQueueBack", {"first"});
    call(scene, "addToQueueBack", {"gift"});
    call(scene, "startQueue");
    EXPECT_EQ(scene->treasure, nullptr);
    // Gives the press at 5, 5 something to hit. "first" is still running then, so "gift" is halted
    // before its turn and has to drop its treasure on the way out.
    make("spot", "RCHotSpot", {"0", "0", "20", "20", "0"});
    pressAt(5, 5);  // a click interrupts the queue
    ASSERT_NE(scene->treasure, nullptr);
    EXPECT_EQ(scene->treasureToolId, 7);
    EXPECT_EQ(get(scene, "treasuresShowing"), "1");
}

TEST_F(RSceneToolkitTest, TheSceneDeletesItsToolkitAndTreasureWhenItEnds) {
    signIn(std::vector<int16_t>(22, 0));
    openKit();
    // Tool 4 is put straight into the toolkit, apart from the dropped tool 3, so its saved count
    // shows that the toolkit's contents are kept although nobody closed it.
    scene->toolkit->addTool(4, 2);
    dropAt("300", "400");
    // A treasure action still waiting when the scene ends drops nothing.
    make("wait", "TestStepAction", {"wait"});
    make("late", "TreasureAction", {"10311", "8", "200", "200", "30", "0"});
    call(scene, "addToQueueBack", {"wait"});
    call(scene, "addToQueueBack", {"late"});
    call(scene, "startQueue");
    // Ends the scene with the toolkit open, a treasure lying about and the queue unfinished.
    // Unlike the click in the test before, this halt must not make "late" drop tool 8.
    theHeap.setObjectNamed("scene", nullptr);
    turns(3);
    EXPECT_EQ(savedCount(4), 2);
    EXPECT_EQ(toolsShown(), 0);
}

}  // namespace
}  // namespace scenetest
