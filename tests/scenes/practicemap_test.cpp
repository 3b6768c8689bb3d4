// The practice map: the level selection first, the icons, the stage menus,
// the Gizmark, signing out, the keys and the saving drop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "platform/dialog.h"
#include "runtime/mouseblocker.h"
#include "runtime/scriptlookup.h"
#include "scenes/cheats.h"
#include "scenes/gizmark.h"
#include "scenes/levelscn.h"
#include "scenes/map.h"
#include "scenes/practicemap.h"
#include "scenes/shell_fixture.h"
#include "scenes/typing.h"

namespace {

using fixgen::GroupResource;
using shelltest::iconX;
using shelltest::iconY;
using shelltest::menuButtonX;
using shelltest::menuButtonY;
using shelltest::ShellFixture;

// Places where SetUp puts the test pictures. Clicks aim 5 pixels inside these corners, so pictures
// and clicks must share the same constants.
constexpr int kGizX = 20, kOutX = 80, kButtonY = 440;
// Left edge of a stage picture. The pictures are 60 wide and 110 apart, so they don't overlap, and
// the last one, at 480, ends at 540 within the 640 window.
inline int stageX(int i) { return 40 + 110 * i; }
constexpr int kStageY = 200, kBackX = 300, kBackY = 400;

// Runs up to the closing row, whose icon is 0. The comparison minds upper and lower case, so the
// script must be spelled as in the table; -1 if it isn't there.
int rowOf(const char* script) {
    for (int i = 0; MapLocationTable[i].icon != 0; ++i)
        if (std::strcmp(MapLocationTable[i].script, script) == 0) return i;
    return -1;
}

// Fixture that writes a practice group file of its own and owns one PracticeMap. make() builds the
// map the way a script would, by class name, bound events and a call of start, and events records
// what the map reports back.
class PracticeMapTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // These globals outlive a map, so each test starts from set values: no intro for the other
        // map, one due for this map and no script chosen.
        gMapIntroPending = 0;
        gPracticeIntroPending = 1;
        gPracticeScriptName[0] = 0;
        std::vector<GroupResource> r = shellResources();
        using shelltest::pictures;
        r.push_back({"ASEQ", uint32_t(kPracticeGizmarkButton), pictures(3, kGizX, kButtonY, 30, 20, true)});
        r.push_back({"ASEQ", uint32_t(kPracticeSignOutButton), pictures(3, kOutX, kButtonY, 30, 20, true)});
        for (int e = 0; e < kPracticeSubmenus; ++e) {
            const PracticeSubmenu& m = PracticeSubmenuTable[e];
            // Each submenu gets its own background colour, 7 + e, so a test can tell from the
            // palette which one is showing.
            for (const GroupResource& g : scenetest::sceneResources(int16_t(m.background), 7 + e, 640, 480))
                r.push_back(g);
            r.push_back({"ASEQ", m.backButton, pictures(3, kBackX, kBackY, 30, 20, true)});
            for (int i = 0; i < kPracticeStages; ++i)
                r.push_back({"ASEQ", m.stages[i].picture, pictures(1, stageX(i), kStageY, 60, 40, true)});
        }
        r.push_back({"WAVE", uint32_t(kPracticeIntroSound), objtest::wave(22050)});
        write(kPracticeGroupFile, fixgen::groupImage(r));
    }
    void TearDown() override {
        // The map goes first, since it still has ties to the cheat manager that is destroyed next.
        delete map;
        map = nullptr;
        CheatManager::destroy();  // the map made it on the fixture's app
        gPracticeIntroPending = 1;
        gMapIntroPending = 1;
        ShellFixture::TearDown();
    }
    // The practice flag is set before create() and start, because start chooses by it between the
    // level selection and the map. The events are bound before start too, so that none is missed.
    PracticeMap* make(int practiceFlag) {
        worldMem_->setInPracticeMode(practiceFlag);
        map = static_cast<PracticeMap*>(PracticeMap::create());
        QXScriptableObject::setClass(map, "PracticeMap");
        events.bind(map, "scriptSelected", "scriptSelected");
        events.bind(map, "goToSignin", "goToSignin");
        call(map, "start");
        turns(3);
        return map;
    }
    void clickRow(int row) { click(iconX(row) + 5, iconY(row) + 5); }
    // Counts visible icons; the list also holds those of places without practice, which are merely
    // hidden.
    int shownIcons() const {
        int n = 0;
        for (auto* e = map->icons.head; e; e = e->next) n += e->item->isVisible() ? 1 : 0;
        return n;
    }
    MapIcon* icon(const char* script) const {
        for (auto* e = map->icons.head; e; e = e->next)
            if (std::strcmp(e->item->script, script) == 0) return e->item;
        return nullptr;
    }
public:
    // Does nothing; it serves as the target of a foreign key link. It is public because the test
    // classes derived from this fixture name it as PracticeMapTest::otherKeys, which protected
    // access would not allow.
    void otherKeys() {}

protected:
    PracticeMap* map = nullptr;
    scenetest::EventLog events;
};

TEST_F(PracticeMapTest, FirstEntryShowsTheLevelSelectionThenTheMap) {
    make(0);
    ASSERT_NE(map->levels, nullptr);
    EXPECT_EQ(map->levels->background->getZ(), 10);
    EXPECT_EQ(map->levels->practiceSign != nullptr, true);
    // Set as soon as the selection shows, so a later entry goes straight to the map.
    EXPECT_EQ(worldMem_->inPracticeMode(), 1);
    EXPECT_EQ(map->gizmark, nullptr);
    EXPECT_EQ(map->icons.count, 0);
    // The done button: the selection goes inside its own done link.
    LevelScn* levels = map->levels;
    levels->done();
    EXPECT_EQ(map->levels, nullptr);
    // The selection can't be deleted while its own done() is still running. It is released here
    // and deleted by a later flush, so the saved pointer serves as an address to look up.
    EXPECT_TRUE(isReleased(levels));
    EXPECT_EQ(shownIcons(), 22);
    turns(3);
}

TEST_F(PracticeMapTest, WithTheFlagSetTheMapComesAtOnce) {
    make(1);
    EXPECT_EQ(map->levels, nullptr);
    // All 37 rows get an icon, and the 22 with the practice flag are shown. Visits play no part
    // here, unlike on the other map.
    EXPECT_EQ(map->icons.count, 37);
    EXPECT_EQ(shownIcons(), 22);
    for (auto* e = map->icons.head; e; e = e->next) {
        MapIcon* i = e->item;
        EXPECT_EQ(i->isVisible() != 0, i->practiceFlag != 0) << i->script;
        EXPECT_EQ(i->getZ(), 10);
        if (i->practiceFlag) {
            EXPECT_EQ(i->clickable, 1);
            EXPECT_NE(i->state, kAnimRunning) << i->script;
        }
    }
    EXPECT_FALSE(icon("KY1.MPS")->isVisible());
    EXPECT_FALSE(icon("hub.mps")->isVisible());
    ASSERT_NE(fullWindowCursor(), nullptr);
    // The cursor area covers the whole window and must lie below the icons and buttons at 10, or
    // it would take their clicks.
    EXPECT_EQ(fullWindowCursor()->getZ(), 0);
    EXPECT_EQ(fullWindowCursor()->cursor, 1924);
    EXPECT_EQ(map->gizmarkButton->getZ(), 10);
    EXPECT_EQ(map->signOutButton->getZ(), 10);
    EXPECT_EQ(sounds(), std::vector<int>{kPracticeIntroSound});
}

TEST_F(PracticeMapTest, APlaceNamesItsPracticeScriptOnABlackFrozenScreen) {
    make(1);
    const int row = rowOf("ws103.mps");
    ASSERT_GE(row, 0);
    // Entry 0 is scriptSelected, the first event bound in make(). These checks run inside the
    // event, so the name must be ready and the window frozen before the map reports its choice.
    events.entries[0]->then = [this] {
        EXPECT_EQ(gameWindow->updateEnabled, 0);
        EXPECT_EQ(map->icons.count, 0);
        EXPECT_EQ(get(map, "mapScene"), "ws103p.mps");
    };
    clickRow(row);
    EXPECT_EQ(events.lines, std::vector<std::string>{"scriptSelected"});
    // A p goes in before the extension: ws103.mps becomes ws103p.mps.
    EXPECT_EQ(std::string(gPracticeScriptName), "ws103p.mps");
    EXPECT_EQ(map->gizmarkButton, nullptr);
    turns(3);
}

TEST_F(PracticeMapTest, TheEquationIconOpensItsStagesAndTheBackButtonRebuildsWithoutIntro) {
    make(1);
    // Takes the intro out of the list, so that later checks see just what the clicks caused.
    sounds();
    clickRow(rowOf("TVR1-1.mps"));
    // An icon that leads to stages opens its submenu and reports nothing yet; the event waits for
    // a stage.
    EXPECT_TRUE(events.lines.empty());
    EXPECT_EQ(map->submenu, 0);
    for (int i = 0; i < kPracticeStages; ++i) {
        ASSERT_NE(map->stagePictures[i], nullptr);
        EXPECT_EQ(map->stagePictures[i]->resourceId, int16_t(9231 + i));
    }
    EXPECT_EQ(map->icons.count, 0);
    ASSERT_NE(map->backButton, nullptr);
    EXPECT_EQ(map->backButton->resourceId, 9236);
    turns(3);
    EXPECT_TRUE(samePalette(windowPalette(), onCanvas(brightened(7))));
    // The back button: the click sound, then at its next pause the map.
    click(kBackX + 5, kBackY + 5);
    EXPECT_EQ(sounds(), std::vector<int>{kPracticeClickSound});
    wait(400);
    // Going back acts at the button's pause after the click sound, hence the wait. The button is
    // then gone and the icons are built anew.
    EXPECT_EQ(map->backButton, nullptr);
    EXPECT_EQ(shownIcons(), 22);
    EXPECT_TRUE(sounds().empty());
    // Again, then stage 3.
    clickRow(rowOf("TVR1-1.mps"));
    click(stageX(2) + 5, kStageY + 5);
    EXPECT_EQ(events.lines, std::vector<std::string>{"scriptSelected"});
    // Index 2 is the third stage. Its script is taken from the submenu table as it stands, with no
    // p added.
    EXPECT_EQ(get(map, "mapScene"), "TVR1-3.mps");
    EXPECT_EQ(gameWindow->updateEnabled, 0);
    turns(3);
}

TEST_F(PracticeMapTest, TheIntroPlaysOncePerRunEvenAfterASignOut) {
    make(1);
    EXPECT_EQ(sounds(), std::vector<int>{kPracticeIntroSound});
    EXPECT_EQ(gPracticeIntroPending, 0);
    click(kOutX + 5, kButtonY + 5);
    wait(300);
    ASSERT_EQ(events.lines, std::vector<std::string>{"goToSignin"});
    EXPECT_EQ(sounds(), std::vector<int>{kPracticeClickSound});
    delete map;
    map = nullptr;
    turns(3);
    make(1);
    // The pending flag was used up by the first map and is a global, so a new map in the same run
    // stays silent.
    EXPECT_TRUE(sounds().empty());
}

TEST_F(PracticeMapTest, TheWordBridgeMenuEndsOnPicture15047) {
    EXPECT_EQ(PracticeSubmenuTable[2].stages[4].picture, 15047);
    EXPECT_STREQ(PracticeSubmenuTable[2].stages[4].script, "TVR3-5.mps");
    EXPECT_EQ(PracticeSubmenuTable[1].stages[0].picture, 13799);
}

// Adds the steps for opening the Gizmark from the map's button and for pressing a choice in its
// menu.
class PracticeGizmarkTest : public PracticeMapTest {
protected:
    void openGizmark() {
        make(1);
        sounds();
        click(kGizX + 5, kButtonY + 5);
        wait(300);
        // The click sound, then the Gizmark's greeting.
        const std::vector<int> heard = sounds();
        // More than one sound may have started by now, so the first alone is compared, and it must
        // be the click.
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard[0], kPracticeClickSound);
        ASSERT_NE(map->gizmark, nullptr);
        // The Gizmark is placed above the icons and buttons, which are at 10.
        EXPECT_EQ(map->gizmark->z, 20);
        EXPECT_EQ(map->gizmark->noMap, 1);
        wait(500);
    }
    void press(int choice) { click(menuButtonX(choice) + 5, menuButtonY(choice) + 5); }
};

// The choice goes out through the same event as a place, with map.mps as the script, and the
// Gizmark stays in being until the map itself goes.
TEST_F(PracticeGizmarkTest, ItsMapButtonChoosesTheMapWithTheGizmarkOpen) {
    openGizmark();
    press(kGizmarkMap);
    wait(500);
    EXPECT_EQ(events.lines, std::vector<std::string>{"scriptSelected"});
    EXPECT_EQ(get(map, "mapScene"), "map.mps");
    EXPECT_NE(map->gizmark, nullptr);
}

TEST_F(PracticeGizmarkTest, ItsSignOutGoesToTheSignIn) {
    openGizmark();
    // The answer is queued before the press, because the question is asked and answered while the
    // press is being handled.
    platform::dialog::queueAnswer(141, 1);
    press(kGizmarkSignOut);
    wait(500);
    EXPECT_EQ(events.lines, std::vector<std::string>{"goToSignin"});
}

TEST_F(PracticeGizmarkTest, ClosingItDeletesItAndTheMapStays) {
    openGizmark();
    // Kept as an address for the check below; the object itself must not be touched after the
    // close.
    Gizmark* g = map->gizmark;
    press(kGizmarkClose);
    wait(500);
    EXPECT_EQ(map->gizmark, nullptr);
    EXPECT_FALSE(isReleased(g));  // deleted by the flush since
    EXPECT_EQ(shownIcons(), 22);
    EXPECT_TRUE(events.lines.empty());
}

TEST_F(PracticeMapTest, TheSignOutButtonBlackensClearsAndLeaves) {
    make(1);
    click(kOutX + 5, kButtonY + 5);
    wait(300);
    // Signing out clears the icons and freezes a black window, as a choice of place does, but
    // reports the other event.
    EXPECT_EQ(events.lines, std::vector<std::string>{"goToSignin"});
    EXPECT_EQ(map->icons.count, 0);
    EXPECT_EQ(gameWindow->updateEnabled, 0);
    EXPECT_TRUE(allBlack());
}

TEST_F(PracticeMapTest, OnlyCtrlQDoesAnythingAndItsFirstButtonQuits) {
    make(1);
    // An unmodified q, Enter and 0x9B must not open the dialog; Ctrl+Q arrives as the control
    // character 0x11.
    for (uint8_t k : {uint8_t(0x9B), uint8_t('q'), uint8_t(13)}) key(k);
    EXPECT_TRUE(platform::dialog::log().empty());
    EXPECT_EQ(app->running, 1);
    platform::dialog::queueAnswer(146, 2);
    key(0x11);
    // The second button of the question leaves the program running.
    EXPECT_EQ(app->running, 1);
    platform::dialog::queueAnswer(146, 1);
    key(0x11);
    ASSERT_EQ(platform::dialog::log().size(), 2u);
    EXPECT_EQ(platform::dialog::log()[1].number, 146);
    EXPECT_EQ(app->running, 0);
}

TEST_F(PracticeMapTest, AClickOnTheBareBackgroundDoesNothing) {
    make(1);
    ASSERT_NE(gameWindow->background, nullptr);
    // The background has no press link here, so a click beside the icons has nothing to run.
    EXPECT_EQ(gameWindow->background->mouseDownLink, nullptr);
    sounds();
    click(630, 300);
    wait(300);
    EXPECT_TRUE(events.lines.empty());
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(shownIcons(), 22);
    EXPECT_EQ(gameWindow->updateEnabled, 1);
}

TEST_F(PracticeMapTest, SettingMapSceneChangesNothing) {
    make(1);
    EXPECT_EQ(get(map, "mapScene"), "");
    map->setProperty("mapScene", "ws101.mps");
    // mapScene can be read by scripts but not written: the value offered is dropped without a
    // change to the chosen name.
    EXPECT_EQ(get(map, "mapScene"), "");
    EXPECT_EQ(gPracticeScriptName[0], 0);
}

TEST_F(PracticeMapTest, APracticeNameIsCutToItsThirteenCharacters) {
    make(1);
    MapIcon* i = icon("ws103.mps");
    ASSERT_NE(i, nullptr);
    std::strcpy(i->script, "abcdefghijkl.");  // 13 characters
    // The click handler gets its icon as an integer, so the pointer is passed in that form. Adding
    // the p gives abcdefghijklp. with 14 characters, and the cut to 13 drops the dot.
    map->iconClicked(reinterpret_cast<std::intptr_t>(i));
    EXPECT_EQ(std::string(gPracticeScriptName), "abcdefghijklp");
    EXPECT_EQ(gPracticeScriptName[13], 0);
}

// The map follows the jump words as the scenes do: the script of that
// number is its choice.
TEST_F(PracticeMapTest, AJumpTypedOnTheMapNamesTheNextScript) {
    const std::string index = "12 AVeryLongSceneName.mps\r\n";
    write("Scripts.grp", fixgen::groupImage({{"ScIx", 0, fixgen::Bytes(index.begin(), index.end())}}));
    // Drops the script index in memory, so that the next lookup reads the file just written.
    ScriptFactory::destroy();
    make(1);
    scenetest::typeChars(std::string("jarb12") + scenetest::kTypedEnter);
    EXPECT_EQ(events.lines, std::vector<std::string>{"scriptSelected"});
    // The name is put in lower case and cut to 13 characters, which here removes the extension as
    // well.
    EXPECT_EQ(get(map, "mapScene"), "averylongscen");
    delete map;
    map = nullptr;
    // The cheat manager outlives the map, so the map must take back its link when it goes, or a
    // later jump word would call a deleted object.
    EXPECT_EQ(CheatManager::existing()->sceneLink(), nullptr);
    // Dropped again so that this test's one-line index doesn't reach other tests.
    ScriptFactory::destroy();
}

TEST_F(PracticeMapTest, DroppingItSavesAndALaterKeyIsHarmless) {
    make(1);
    std::strcpy(playerDB->current.scriptName, "saved.mps");
    delete map;
    map = nullptr;
    // The window outlives the map, so a key link left behind would call into freed memory at the
    // next key.
    EXPECT_EQ(gameWindow->keyDownLink(), nullptr);
    key(0x11);
    EXPECT_TRUE(platform::dialog::log().empty());
    // The global pointer is kept aside and put back below, so the second PlayerDb can't leave it
    // pointing to an object that is gone.
    PlayerDb* mine = playerDB;
    {
        PlayerDb other;
        // A separate database loads the record by name, which shows that deleting the map saved it
        // and didn't just leave it in memory.
        other.SetPlayer("Ana");
        EXPECT_STREQ(other.current.scriptName, "saved.mps");
    }
    playerDB = mine;
    turns(3);
}

// A scene that set its own key link keeps it.
TEST_F(PracticeMapTest, DroppingItLeavesAnotherKeyLink) {
    make(1);
    const QXLinkToObj<PracticeMapTest> other(this, &PracticeMapTest::otherKeys);
    gameWindow->setKeyDownLink(&other);
    // Deleting the map must compare links before clearing: it removes its own and leaves one that
    // was set later.
    delete map;
    map = nullptr;
    EXPECT_NE(gameWindow->keyDownLink(), nullptr);
    // The link is a local of this test, so it is taken off the window by hand before it goes out
    // of scope.
    gameWindow->setKeyDownLink(nullptr);
}

}  // namespace
