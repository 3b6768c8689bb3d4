// The coded scene's Gizmark through a small subclass: the Gizmark character
// plays its action and then opens the Gizmark with its body hidden, one
// Gizmark at a time, closing and signing out through slot 19, a map choice,
// the map key, and the scene deleted with the Gizmark open.
#include <gtest/gtest.h>

#include "actions/test_actions.h"
#include "objects/rchar/rchar.h"
#include "scenes/cheats.h"
#include "scenes/gizmark.h"
#include "scenes/map.h"
#include "scenes/mapscene.h"
#include "scenes/shell_fixture.h"
#include "scenes/sscene.h"

namespace {

using actiontest::TestAction;
using shelltest::menuButtonX;
using shelltest::menuButtonY;
using shelltest::pictures;

// Runs a coded scene with a real Gizmark, driven by clicks and keys, and checks the order of what
// the scene reports. The scene's close override and the two bound events write to one log, so
// closings and events are read as a single sequence. A click on the character starts the wave;
// when that ends the scene opens the Gizmark and hides the character, and closing shows it again.
// Scene and character are made with new and belong to the fixture, which deletes them before the
// shell is torn down.
constexpr int16_t kBody = 700, kWave = 701;
constexpr int32_t kCharX = 450, kCharY = 300;

class GizmarkScene : public SScene {
public:
    explicit GizmarkScene(std::vector<std::string>* log) : log(log) {}
    // Logs before calling the base method, because scene->gizmark is null once the closing is
    // done. A call that came with no Gizmark set would show up as a different line.
    void gizmarkClosed() override {
        log->push_back(gizmark ? "closed" : "closed without a Gizmark");
        SScene::gizmarkClosed();
    }
    // Not owned: it points at the fixture's vector, which outlives the scene.
    std::vector<std::string>* log;
};

class SSceneGizmarkTest : public shelltest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // This global outlives the test, so TearDown sets it to 1 again.
        gMapIntroPending = 0;
        std::vector<fixgen::GroupResource> res = scenetest::sceneResources(7, 1, 640, 480);
        res.push_back({"ASEQ", uint32_t(kBody), pictures(1, kCharX, kCharY, 40, 60, false)});
        // The wave ends at its first pause.
        res.push_back({"ASEQ", uint32_t(kWave), pictures(2, kCharX, kCharY, 40, 60, true)});
        loadSceneGroup(res);
        character = new RCharacter(kBody, 11111, 11111, 20, 1);
        QXScriptableObject::setClass(character, "RCharacter");
        scene = new GizmarkScene(&log);
        QXScriptableObject::setClass(scene, "RScene");
        // The order of the names matters: entries[1] is gotoMapScene, and the last test replaces
        // its function by that index.
        for (const char* e : {"gotoSignIn", "gotoMapScene"}) {
            scenetest::EventLog::Entry& entry = events.bind(scene, e, e);
            entry.then = [this, e] { log.push_back(e); };
        }
    }
    void TearDown() override {
        // May already be null, as the last test deletes the scene itself; delete does nothing
        // then.
        delete scene;
        delete character;
        flushReleasedActions();
        CheatManager::destroy();
        gMapIntroPending = 1;
        ShellFixture::TearDown();
    }
    // Clicks 5 pixels inside the button's corner. Choice 5, for example, has its corner at 110 +
    // 45 = 155 and 60 + 30 = 90, so the click goes to 160, 95.
    void press(int choice) { click(menuButtonX(choice) + 5, menuButtonY(choice) + 5); }
    // The character clicked: its wave, then the Gizmark.
    void openThroughTheCharacter() {
        character->trigger("clicked");
        ASSERT_TRUE(turnsUntil([&] { return scene->gizmark != nullptr; }, 300));
        turns(3);
    }

    GizmarkScene* scene = nullptr;
    RCharacter* character = nullptr;
    std::vector<std::string> log;
    scenetest::EventLog events;
};

TEST_F(SSceneGizmarkTest, TheCharacterWavesThenTheGizmarkOpensWithTheBodyHiddenUntilItCloses) {
    scene->setupGizmarkHotspot(character, kWave, 45);
    EXPECT_EQ(scene->gizmarkZ, 45);
    character->trigger("clicked");
    EXPECT_EQ(scene->gizmark, nullptr) << "the wave plays first";
    ASSERT_NE(scene->action, nullptr);
    ASSERT_TRUE(turnsUntil([&] { return scene->gizmark != nullptr; }, 300));
    EXPECT_EQ(scene->gizmark->z, 45);
    EXPECT_EQ(character->state, RCharacter::kHidden);
    turns(3);
    press(kGizmarkClose);
    EXPECT_EQ(log, std::vector<std::string>{"closed"});
    EXPECT_EQ(scene->gizmark, nullptr);
    EXPECT_NE(character->state, RCharacter::kHidden);
    turns(3);
}

TEST_F(SSceneGizmarkTest, WithoutCharacterOrActionOrWhileBusyNothingOpens) {
    scene->setupGizmarkHotspot(character, 0, 45);
    character->trigger("clicked");
    // A hundred turns are one second of the virtual clock, time for a wave to end and open the
    // Gizmark if one had wrongly started.
    turns(100);
    EXPECT_EQ(scene->gizmark, nullptr);
    scene->setupGizmarkHotspot(nullptr, kWave, 45);
    // With no character there is nothing to click, so the handler is called directly.
    scene->gizmarkHotspotClicked();
    turns(100);
    EXPECT_EQ(scene->gizmark, nullptr);
    // A running action that refuses interruption keeps the click off.
    scene->setupGizmarkHotspot(character, kWave, 45);
    auto* busy = new TestAction("busy", TestAction::kLater, 0);
    scene->runAction(busy, nullptr);
    character->trigger("clicked");
    // The same pointer shows that the wave did not take the place of the running action.
    EXPECT_EQ(scene->action, busy);
    turns(100);
    EXPECT_EQ(scene->gizmark, nullptr);
}

TEST_F(SSceneGizmarkTest, ASecondGizmarkIsRefused) {
    scene->openGizmark();
    Gizmark* first = scene->gizmark;
    ASSERT_NE(first, nullptr);
    scene->openGizmark();
    EXPECT_EQ(scene->gizmark, first);
    turns(3);
    press(kGizmarkClose);
    EXPECT_EQ(log, std::vector<std::string>{"closed"}) << "one close for the one Gizmark";
    turns(3);
}

TEST_F(SSceneGizmarkTest, SigningOutRunsSlot19ThenGotoSignIn) {
    scene->setupGizmarkHotspot(character, kWave, 45);
    openThroughTheCharacter();
    // The answer has to be queued before the press, since the question comes up during the click.
    platform::dialog::queueAnswer(141, 1);
    press(kGizmarkSignOut);
    EXPECT_EQ(log, (std::vector<std::string>{"closed", "gotoSignIn"}));
    EXPECT_EQ(scene->gizmark, nullptr);
    EXPECT_NE(character->state, RCharacter::kHidden);
    turns(3);
}

TEST_F(SSceneGizmarkTest, AMapChoiceRaisesGotoMapSceneAndTheMapKeyOpensEveryPlace) {
    worldMem_->currentScene = 2800;
    scene->openGizmark();
    turns(3);
    key('o');  // no map open: nothing
    press(kGizmarkMap);
    ASSERT_NE(gCurrentMap, nullptr);
    auto clickable = [] {
        int n = 0;
        for (auto* e = gCurrentMap->icons.head; e; e = e->next) n += e->item->clickable ? 1 : 0;
        return n;
    };
    // Counted before the key, so the test proves that some places were closed until the key opened
    // them.
    const int before = clickable();
    key('O');
    EXPECT_GT(clickable(), before);
    for (auto* e = gCurrentMap->icons.head; e; e = e->next) EXPECT_EQ(e->item->clickable, 1);
    click(shelltest::iconX(4) + 5, shelltest::iconY(4) + 5);  // unvisited, now reachable
    EXPECT_EQ(log, std::vector<std::string>{"gotoMapScene"});
    EXPECT_STREQ(gMapSceneName, "ws105.mps");
    EXPECT_NE(scene->gizmark, nullptr) << "the Gizmark stays; the script drops the scene";
    // No next scene follows the choice here, so the test itself sets updateEnabled back to 1.
    gameWindow->updateEnabled = 1;
}

// The script drops the scene from inside the map link: the Gizmark goes
// after the call, and nothing of it reaches the deleted scene.
TEST_F(SSceneGizmarkTest, DeletingTheSceneFromTheMapLinkIsClean) {
    worldMem_->currentScene = 2800;
    scene->setupGizmarkHotspot(character, kWave, 45);
    openThroughTheCharacter();
    // Replaces the function that logged the event's name, so the empty log at the end shows that
    // gizmarkClosed was not called on the scene either. Setting scene to null keeps TearDown from
    // deleting it twice.
    events.entries[1]->then = [this] {
        delete scene;
        scene = nullptr;
    };
    press(kGizmarkMap);
    key('o');
    click(shelltest::iconX(4) + 5, shelltest::iconY(4) + 5);
    EXPECT_EQ(scene, nullptr);
    turns(5);
    press(kGizmarkClose);  // nothing is left to close
    EXPECT_TRUE(log.empty());
    gameWindow->updateEnabled = 1;
}

}  // namespace
