// The scenes' cheat link: while a scene lives the jump words make it fire
// its map-scene event; it is gone with the scene.
#include <gtest/gtest.h>

#include "fixgen/group_writer.h"
#include "runtime/scriptlookup.h"
#include "scenes/cheats.h"
#include "scenes/rscene.h"
#include "scenes/scene_fixture.h"
#include "scenes/sscene.h"
#include "scenes/typing.h"

namespace scenetest {
namespace {

// Types the cheat words as keys, then checks which map-scene event the living scene raises and
// what gMapSceneName holds. The link to the scene sits in one CheatManager that outlives a scene,
// so set-up and tear-down destroy it to keep tests apart. A scripted scene raises goToMapScene and
// a coded one gotoMapScene, which differ only in a capital letter.
class PlainCodedScene : public SScene {};

class SceneCheatTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        CheatManager::destroy();
        const std::string index = "12 AVeryLongSceneName.mps\r\n";
        write("Scripts.grp", fixgen::groupImage({{"ScIx", 0, Bytes(index.begin(), index.end())}}));
    }
    void TearDown() override {
        // The heap goes first, so that scenes still held there end while the manager they are
        // linked to exists.
        theHeap.clear();
        CheatManager::destroy();
        ScriptFactory::destroy();
        SceneFixture::TearDown();
    }
    static void jump() { typeChars(std::string("jarb12") + kTypedEnter); }
};

TEST_F(SceneCheatTest, TheLivingScriptedSceneFiresGoToMapScene) {
    auto* scene = static_cast<RScene*>(make("scene", "RScene", {"1"}));
    ASSERT_NE(CheatManager::existing(), nullptr) << "the first scene makes the manager";
    EventLog log;
    log.bind(scene, "goToMapScene", "goToMapScene");
    jump();
    // The index name for 12 arrives in lower case and cut to its first 13 characters, which also
    // drops the ending.
    EXPECT_STREQ(gMapSceneName, "averylongscen");
    EXPECT_EQ(log.joined(), "goToMapScene");
    typeChars("plumek");  // no answer: cancelled
    EXPECT_EQ(log.joined(), "goToMapScene");
    theHeap.setObjectNamed("scene", nullptr);
    EXPECT_EQ(CheatManager::existing()->sceneLink(), nullptr);
    gMapSceneName[0] = 0;
    jump();
    EXPECT_STREQ(gMapSceneName, "averylongscen") << "with no scene the jump only sets the name";
}

TEST_F(SceneCheatTest, ACodedSceneFiresGotoMapSceneAndPlumekTakesTheChosenFile) {
    write("Meadow.mps", Bytes{'w'});
    auto* scene = new PlainCodedScene;
    QXScriptableObject::setClass(scene, "RScene");
    EventLog log;
    log.bind(scene, "gotoMapScene", "gotoMapScene");
    jump();
    EXPECT_EQ(log.joined(), "gotoMapScene");
    const std::string before = platform::currentFolder();
    platform::dialog::queueFileAnswer(platform::hostPath("D:\\Meadow.mps"));
    typeChars("plumek");
    // The chosen file keeps its capitals and ending, unlike a jump name, and loses only its
    // folder.
    EXPECT_STREQ(gMapSceneName, "Meadow.mps");
    EXPECT_EQ(log.joined(), "gotoMapScene gotoMapScene");
    EXPECT_EQ(platform::currentFolder(), before);
    delete scene;
    EXPECT_EQ(CheatManager::existing()->sceneLink(), nullptr);
}

TEST_F(SceneCheatTest, ASceneMadeBeforeTheOldOneGoesKeepsItsLink) {
    make("first", "RScene", {"1"});
    auto* second = new PlainCodedScene;
    QXScriptableObject::setClass(second, "RScene");
    // The older scene ends after the newer one took the link, so its ending must not clear a link
    // that is no longer its own.
    theHeap.setObjectNamed("first", nullptr);
    EventLog log;
    log.bind(second, "gotoMapScene", "gotoMapScene");
    jump();
    EXPECT_EQ(log.joined(), "gotoMapScene");
    delete second;
}

}  // namespace
}  // namespace scenetest
