// The Gizmark and its menu, and the scripted scene's Gizmark.
#include <gtest/gtest.h>

#include "objects/bgsound.h"
#include "objects/ralarm.h"
#include "objects/rpbutton.h"
#include "objects/rsound.h"
#include "scenes/clubpanel.h"
#include "scenes/gizmark.h"
#include "scenes/levelscn.h"
#include "scenes/map.h"
#include "scenes/mapscene.h"
#include "scenes/rscene.h"
#include "scenes/settingspanel.h"
#include "scenes/shell_fixture.h"

namespace {

using shelltest::menuButtonX;
using shelltest::menuButtonY;
using shelltest::ShellFixture;

// The base for both groups of Gizmark tests. Tests that call open() get a Gizmark owned by the
// fixture, whose three links write to `log`, so a test can tell which way it was left.
class GizmarkTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // With the flag at 0 no map intro is pending that could disturb the tests which open the
        // map. TearDown sets it to 1 again.
        gMapIntroPending = 0;
    }
    void TearDown() override {
        delete gizmark;
        gizmark = nullptr;
        // The mute setting is global and outlives the Gizmark, so a test that changed it must not
        // pass it on to the next.
        setBackgroundSoundMuted(0);
        gMapIntroPending = 1;
        ShellFixture::TearDown();
    }
    Gizmark* open(int32_t noMap = 0) {
        const QXLinkToObj<GizmarkTest> close(this, &GizmarkTest::closed), signOut(this, &GizmarkTest::signedOut),
            mapped(this, &GizmarkTest::mapped);
        // 30 is the base depth; the parts of the menu are stacked upwards from it.
        gizmark = new Gizmark(30, &close, &signOut, &mapped, noMap);
        turns(3);
        return gizmark;
    }
    void press(int choice) { click(menuButtonX(choice) + 5, menuButtonY(choice) + 5); }
    // Deletes the Gizmark from inside its own link, as an owner may do, so the caller must not
    // touch the object afterwards. Clearing the pointer keeps TearDown from deleting it twice.
    void closed() {
        log.push_back("close");
        delete gizmark;
        gizmark = nullptr;
    }
    void signedOut() {
        log.push_back("signOut");
        delete gizmark;
        gizmark = nullptr;
    }
    // Unlike the other two links this one leaves the Gizmark alive, so tests can look at its state
    // after a map choice.
    void mapped() { log.push_back("map"); }
    Gizmark* gizmark = nullptr;
    std::vector<std::string> log;
};

TEST_F(GizmarkTest, TheMenuItsZLayoutAndTheSeenFlag) {
    EXPECT_EQ(playerDB->current.gizmarkOpened, 0);
    open();
    ASSERT_TRUE(gizmark->menuShowing());
    // The close hotspot lies lowest, the picture one above it and the buttons on top. A click
    // therefore reaches the hotspot only where neither picture nor button covers it.
    EXPECT_EQ(gizmark->menu->closeHotspot->getZ(), 30);
    EXPECT_EQ(gizmark->menu->picture->getZ(), 31);
    for (RPButton* b : gizmark->menu->buttons) EXPECT_EQ(b->getZ(), 32);
    EXPECT_EQ(gizmark->menu->closeHotspot->cursor, 1925);
    // firstTime keeps the answer from before this opening, while the player's record is marked as
    // seen at once.
    EXPECT_EQ(gizmark->firstTime, 1);
    EXPECT_EQ(playerDB->current.gizmarkOpened, 1);
    EXPECT_NE(ResourceRegistry::openFile("map.grp"), nullptr);
    EXPECT_NE(ResourceRegistry::openFile("Gizmark.grp"), nullptr);
    delete gizmark;
    gizmark = nullptr;
    EXPECT_EQ(ResourceRegistry::openFile("map.grp"), nullptr);
    EXPECT_EQ(ResourceRegistry::openFile("pr.grp"), nullptr);
    EXPECT_EQ(ResourceRegistry::openFile("Gizmark.grp"), nullptr);
    turns(3);
}

TEST_F(GizmarkTest, TheGreetingThenTheIntroductionTheFirstTimeOnly) {
    open();
    EXPECT_EQ(sounds(), std::vector<int>{14116});
    wait(400);
    EXPECT_EQ(sounds(), std::vector<int>{14120});
    delete gizmark;
    gizmark = nullptr;
    open();  // the record was not saved in between
    wait(400);
    // This list covers the greeting and the 400 ms after it, so the missing 14120 shows that the
    // introduction was left out.
    EXPECT_EQ(sounds(), std::vector<int>{14116});
}

TEST_F(GizmarkTest, APressDuringTheGreetingSuppressesTheIntroduction) {
    open();
    // Pressing and releasing are sent separately: the press alone plays 14105 and cancels the
    // introduction, while a choice needs the release on the button too.
    mouse(true, menuButtonX(4) + 5, menuButtonY(4) + 5);
    mouse(false, 630, 470);  // released outside: no choice
    EXPECT_EQ(sounds(), (std::vector<int>{14116, 14105}));
    // Longer than the 400 ms within which the introduction starts in the test above.
    wait(500);
    EXPECT_EQ(sounds(), std::vector<int>{});
    EXPECT_TRUE(gizmark->menuShowing());
}

TEST_F(GizmarkTest, WithTheMusicMutedButtonTwoShowsAndTheyAlternate) {
    setBackgroundSoundMuted(1);
    open();
    RPButton** b = gizmark->menu->buttons;
    // The two music buttons are never shown together in this test. The visible one offers the
    // change from the present state, so a muted start shows "on".
    EXPECT_FALSE(b[kGizmarkMusicOff]->isVisible());
    EXPECT_TRUE(b[kGizmarkMusicOn]->isVisible());
    press(kGizmarkMusicOn);
    EXPECT_EQ(isBackgroundSoundMuted(), 0);
    EXPECT_TRUE(b[kGizmarkMusicOff]->isVisible());
    EXPECT_FALSE(b[kGizmarkMusicOn]->isVisible());
    press(kGizmarkMusicOff);
    EXPECT_EQ(isBackgroundSoundMuted(), 1);
    EXPECT_FALSE(b[kGizmarkMusicOff]->isVisible());
    EXPECT_TRUE(b[kGizmarkMusicOn]->isVisible());
}

TEST_F(GizmarkTest, QuitAsksFirstAndTheFirstButtonQuits) {
    open();
    // The answer is queued before the press because the dialog is asked and answered within the
    // click. Button 2 leaves the menu up and button 1 quits.
    platform::dialog::queueAnswer(147, 2);
    press(kGizmarkQuit);
    EXPECT_EQ(app->running, 1);
    EXPECT_TRUE(gizmark->menuShowing());
    platform::dialog::queueAnswer(147, 1);
    press(kGizmarkQuit);
    EXPECT_EQ(app->running, 0);
    // The quit really cleared the run flag, so it is set again before the teardown.
    app->running = 1;
}

TEST_F(GizmarkTest, SignOutAsksAndTheSecondButtonCancels) {
    open();
    platform::dialog::queueAnswer(141, 2);
    press(kGizmarkSignOut);
    EXPECT_TRUE(log.empty());
    ASSERT_NE(gizmark, nullptr);
    EXPECT_TRUE(gizmark->menuShowing());
    platform::dialog::queueAnswer(141, 1);
    press(kGizmarkSignOut);
    EXPECT_EQ(log, std::vector<std::string>{"signOut"});
    EXPECT_EQ(gizmark, nullptr);
    // Signing out makes the intro pending again, although SetUp had switched it off for this test.
    EXPECT_EQ(gMapIntroPending, 1) << "the map's intro plays again";
    turns(3);
}

TEST_F(GizmarkTest, AClickOutsideTheButtonsAndThePictureCloses) {
    open();
    click(150, 160);  // on the menu picture, off the buttons
    EXPECT_TRUE(log.empty());
    click(500, 400);
    EXPECT_EQ(log, std::vector<std::string>{"close"});
    EXPECT_EQ(gizmark, nullptr);
    turns(3);
}

TEST_F(GizmarkTest, TheCloseButtonCloses) {
    open();
    press(kGizmarkClose);
    EXPECT_EQ(log, std::vector<std::string>{"close"});
    turns(3);
}

// The 400 ms let the greeting and the introduction pass. Nothing may sound in the next 6.4 s, and
// one hint must come within the second after that. Any of the three numbers will do, as the test
// does not fix which is picked. The same gap is then checked again from the end of that hint, with
// nothing at 6 s and one hint by 8 s.
TEST_F(GizmarkTest, AHintComesSevenSecondsAfterTheMenuAndAfterEachHint) {
    open();
    wait(400);
    sounds();
    wait(6400);
    EXPECT_EQ(sounds(), std::vector<int>{});
    wait(1000);
    std::vector<int> hint = sounds();
    ASSERT_EQ(hint.size(), 1u);
    EXPECT_TRUE(hint[0] == 14110 || hint[0] == 14111 || hint[0] == 14112);
    wait(6000);
    EXPECT_EQ(sounds(), std::vector<int>{}) << "7 s after the hint ended";
    wait(2000);
    EXPECT_EQ(sounds().size(), 1u);
}

// Four panels are opened in turn, and each is closed by a click at its own spot. The log must stay
// empty to the end: going back to the menu is the Gizmark's own affair and must not reach the
// owner's links.
TEST_F(GizmarkTest, APanelReplacesTheMenuAndClosingItBringsTheMenuBack) {
    open();
    press(kGizmarkSettings);
    EXPECT_FALSE(gizmark->menuShowing());
    ASSERT_NE(gizmark->settings, nullptr);
    click(65, 215);
    wait(300);
    EXPECT_EQ(gizmark->settings, nullptr);
    EXPECT_TRUE(gizmark->menuShowing());
    press(kGizmarkClub);
    ASSERT_NE(gizmark->club, nullptr);
    click(20 + 50 * 5 + 5, 25);
    EXPECT_EQ(gizmark->club, nullptr);
    EXPECT_TRUE(gizmark->menuShowing());
    press(kGizmarkCredits);
    ASSERT_NE(gizmark->credits, nullptr);
    click(65, 215);
    wait(300);
    EXPECT_TRUE(gizmark->menuShowing());
    press(kGizmarkProgress);
    ASSERT_NE(gizmark->progress, nullptr);
    click(15, 15);
    wait(300);
    EXPECT_TRUE(gizmark->menuShowing());
    EXPECT_TRUE(log.empty());
}

TEST_F(GizmarkTest, TheMapBringsTheMenuBackWithoutAChoiceAndCallsTheMapLinkWithOne) {
    worldMem_->currentScene = 2800;
    open();
    press(kGizmarkMap);
    ASSERT_NE(gizmark->map, nullptr);
    click(605, 15);
    wait(300);
    EXPECT_EQ(gizmark->map, nullptr);
    EXPECT_TRUE(gizmark->menuShowing());
    EXPECT_TRUE(log.empty());
    press(kGizmarkMap);
    // A choice takes the other path: the map goes, the menu stays away, and the scene's name is
    // left in gMapSceneName before the owner acts on the link.
    click(shelltest::iconX(1) + 5, shelltest::iconY(1) + 5);  // the hub
    EXPECT_EQ(log, std::vector<std::string>{"map"});
    EXPECT_FALSE(gizmark->menuShowing());
    EXPECT_EQ(gizmark->map, nullptr);
    EXPECT_STREQ(gMapSceneName, "hub.mps");
    EXPECT_EQ(gMapPlaceChosen, 0);
    // Window output is set on by hand so that the teardown does not depend on how the map choice
    // left it.
    gameWindow->updateEnabled = 1;
}

TEST_F(GizmarkTest, WithNoMapTheMapButtonCallsTheMapLink) {
    // With noMap set the map group is not opened, and the button goes straight to the owner's
    // link.
    open(1);
    EXPECT_EQ(ResourceRegistry::openFile("map.grp"), nullptr);
    press(kGizmarkMap);
    EXPECT_EQ(log, std::vector<std::string>{"map"});
    EXPECT_EQ(gizmark->map, nullptr);
}

TEST_F(GizmarkTest, TheLevelSelectionAndTheLevelChangeLink) {
    objtest::Counter changes;
    const auto l = changes.link();
    open();
    // The link watches row 2 only. Column 2 in row 0 stores level 3 for that game without a call,
    // whereas column 1 in row 2 stores level 2 and calls once.
    gizmark->setLevelChangeLink(&l, 2);
    wait(400);
    sounds();
    press(kGizmarkLevels);
    ASSERT_NE(gizmark->levels, nullptr);
    EXPECT_EQ(gizmark->levels->doneButton->resourceId, 14121);
    EXPECT_EQ(sounds(), (std::vector<int>{14105, 14128}));
    // Another game's level: no call.
    click(LevelScn::gridX(2) + 5, LevelScn::gridY(0) + 5);
    click(605, 445);
    EXPECT_EQ(changes.calls, 0);
    EXPECT_EQ(playerDB->current.puzzleLevel[0], 3);
    EXPECT_TRUE(gizmark->menuShowing());
    press(kGizmarkLevels);
    click(LevelScn::gridX(1) + 5, LevelScn::gridY(2) + 5);
    click(605, 445);
    EXPECT_EQ(changes.calls, 1);
    EXPECT_EQ(playerDB->current.puzzleLevel[2], 2);
}

TEST_F(GizmarkTest, ALevelChangeLinkThatDeletesTheGizmarkEndsIt) {
    objtest::Counter changes;
    // The link runs while the done button's click is still being handled, and it deletes the
    // Gizmark that owns the level selection. Control then returns through both, so neither may use
    // its members after the call.
    changes.then = [&] {
        delete gizmark;
        gizmark = nullptr;
    };
    const auto l = changes.link();
    open();
    gizmark->setLevelChangeLink(&l, 0);
    press(kGizmarkLevels);
    click(LevelScn::gridX(3) + 5, LevelScn::gridY(0) + 5);
    click(605, 445);
    EXPECT_EQ(changes.calls, 1);
    EXPECT_EQ(gizmark, nullptr);
    turns(3);
}

// ---- the scripted scene ------------------------------------------------------

class SceneGizmarkTest : public GizmarkTest {
protected:
    void SetUp() override {
        GizmarkTest::SetUp();
        loadSceneGroup(scenetest::sceneResources(402, 2, 640, 480));
        // The scene is made through its script class, so the cast also checks that the name
        // "RScene" gives the expected type.
        scene = dynamic_cast<RScene*>(make("hub", "RScene", {"402"}));
        ASSERT_NE(scene, nullptr);
        events.bind(scene, "gizmarkClosed", "gizmarkClosed");
        events.bind(scene, "goToSignin", "goToSignin");
        events.bind(scene, "goToMapScene", "goToMapScene");
        call(scene, "start");
        turns(3);
    }
    // Not deleted by the fixture: the script heap holds it, and clearing the heap drops it. The
    // inherited `gizmark` stays null in these tests, since the scene makes its own.
    RScene* scene = nullptr;
    scenetest::EventLog events;
};

TEST_F(SceneGizmarkTest, OpenGizmarkAndItsCloseRaiseGizmarkClosed) {
    call(scene, "openGizmark", {"40"});
    ASSERT_NE(scene->gizmark, nullptr);
    EXPECT_EQ(scene->gizmark->z, 40);
    Gizmark* first = scene->gizmark;
    call(scene, "openGizmark", {"40"});
    EXPECT_EQ(scene->gizmark, first) << "a second call changes nothing";
    turns(3);
    press(kGizmarkClose);
    EXPECT_EQ(scene->gizmark, nullptr);
    EXPECT_EQ(events.joined(), "gizmarkClosed");
    turns(3);
}

TEST_F(SceneGizmarkTest, SigningOutRaisesGoToSignin) {
    call(scene, "openGizmark", {"40"});
    turns(3);
    platform::dialog::queueAnswer(141, 1);
    press(kGizmarkSignOut);
    EXPECT_EQ(scene->gizmark, nullptr);
    EXPECT_EQ(events.joined(), "goToSignin");
    turns(3);
}

TEST_F(SceneGizmarkTest, AMapChoiceRaisesGoToMapSceneWithMapSceneNamingIt) {
    worldMem_->currentScene = 2800;
    std::string named;
    // Entry 2 is "goToMapScene", the third event bound in SetUp, so the order there matters. The
    // property is read inside the event, at the moment a script would need it.
    events.entries[2]->then = [&] {
        QXScriptableObject::clearArgs();
        named = scene->getProperty("mapScene");
    };
    call(scene, "openGizmark", {"40"});
    turns(3);
    press(kGizmarkMap);
    // The key marks every place reachable while the map is open.
    key('o');
    EXPECT_EQ(gCurrentMap->icons.head->item->clickable, 1);
    click(shelltest::iconX(4) + 5, shelltest::iconY(4) + 5);  // unvisited, now reachable
    EXPECT_EQ(events.joined(), "goToMapScene");
    EXPECT_EQ(named, "ws105.mps");
    EXPECT_NE(scene->gizmark, nullptr) << "it stays until the scene ends";
    // Dropping the scene deletes the Gizmark before the queue.
    theHeap.clear();
    // The heap has just deleted the scene, so the pointer must not be used again.
    scene = nullptr;
    turns(3);
}

}  // namespace
