// The coded scene's toolkit and treasure through a small subclass: the
// toolkit hotspot with its light action, open and close with their links,
// the two toolkit actions, and a treasure dragged into the open toolkit,
// onto the toolkit character, over its hotspot or elsewhere.
#include <gtest/gtest.h>

#include "actions/test_actions.h"
#include "objects/rchar/rchar.h"
#include "objects/rchotspot.h"
#include "runtime/alerts.h"
#include "scenes/cheats.h"
#include "scenes/radiohelpscene.h"
#include "scenes/shell_fixture.h"
#include "scenes/sscene.h"
#include "scenes/toolkit_fixture.h"
#include "scenes/toolkitactions.h"

namespace scenetest {
namespace {

using actiontest::TestAction;

// The first is the picture of the toolkit character, the second the light animation. Both are
// built with the same registration point, so the light lies exactly over the character.
constexpr int16_t kBody = 700, kLight = 701;
constexpr int32_t kCharX = 450, kCharY = 300;  // the character, 40 x 60
// The hotspot reaches 20 pixels beyond the character on each side: 450 - 20 = 430 on the left, 450
// + 40 + 20 = 510 on the right. A point such as (440, 300) is thus in the hotspot without being on
// the character.
constexpr int32_t kSpotL = 430, kSpotT = 280, kSpotR = 510, kSpotB = 380;

class ToolScene : public SScene {
public:
    // Reads the record at the moment of the call, which lets a test check that the count was
    // written before the scene was told. Without a signed-in player storedCount is -1.
    void treasureStored() override {
        ++stored;
        // The count is in the record already.
        storedCount = playerDB ? playerDB->current.numTools[3] : -1;
    }
    int stored = 0;
    int storedCount = -1;
};

struct Done {
    int calls = 0;
    void hit() { ++calls; }
    // The link points at this object, so a Done has to outlive the links made from it and must not
    // be moved.
    QXLinkToObj<Done> link() { return QXLinkToObj<Done>(this, &Done::hit); }
};

class SSceneToolkitTest : public ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        std::vector<GroupResource> res = sceneResources(7, 1, 640, 480);
        res.push_back({"ASEQ", uint32_t(kBody), picture(40, 60, 3)});
        res.push_back({"ASEQ", uint32_t(kLight), lightAnim()});
        res.push_back({"WAVE", 720, objtest::wave(2205)});
        loadSceneGroup(res);
        toolkitFile(true);
        // The log is opened before the scene exists, since sounds() later reads from it which
        // sounds were played.
        logFile = platform::hostPath("D:\\") + "/run.log";
        ASSERT_TRUE(openGameLog(logFile));
        scene = new ToolScene;
        // The scene is made with new and not by class name, so its script class has to be set by
        // hand.
        QXScriptableObject::setClass(scene, "RScene");
    }
    void TearDown() override {
        // The scene goes first because its hotspot was given the character. A test that has
        // deleted the scene itself must leave nullptr here.
        delete scene;
        delete kitChar;
        closeGameLog();
        CheatManager::destroy();
        ToolkitFixture::TearDown();
    }
    static Bytes picture(int32_t w, int32_t h, uint8_t c) {
        QXMemCanvas canvas(w, h, 8);
        // Fills whole rows, padding included, with one colour value, which gives a plain rectangle
        // of w by h.
        for (int32_t i = 0; i < canvas.rowBytes * h; ++i) canvas.pixels[i] = c;
        fixgen::AseqSpec s;
        s.cels = {fixgen::celFromCanvas(&canvas, 255)};
        fixgen::AseqSequence seq = fixgen::pictureSequence(1);
        seq.registration = fixgen::regRecord(kCharX, kCharY, 0);
        s.sequences = {seq};
        return fixgen::aseq(s);
    }
    // Its pictures 1 and 2 are what a held light shows; played, it ends at
    // its pause entry.
    static Bytes lightAnim() {
        fixgen::AseqSpec s;
        for (uint8_t c : {uint8_t(4), uint8_t(5)}) {
            QXMemCanvas canvas(40, 60, 8);
            for (int32_t i = 0; i < canvas.rowBytes * 60; ++i) canvas.pixels[i] = c;
            s.cels.push_back(fixgen::celFromCanvas(&canvas, 255));
        }
        fixgen::AseqSequence seq;
        // The third field is a picture counted from 0 or a control code, so this reads: picture 0,
        // picture 1, pause, picture 0, end. A played light shows both colours and stops at the
        // pause.
        seq.entries = {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, kAnimPause, 0}, {0, 0, 0, 0}, {0, 0, kAnimEnd, 0}};
        seq.registration = fixgen::regRecord(kCharX, kCharY, 0);
        s.sequences = {seq};
        return fixgen::aseq(s);
    }
    void withKit(int32_t light = kLight, int32_t sound = 720, bool withCharacter = true) {
        // The character is made once and kept, so a test can set up a second scene with the same
        // one.
        if (withCharacter && !kitChar) {
            kitChar = new RCharacter(kBody, 11111, 11111, 20, 1);
            QXScriptableObject::setClass(kitChar, "RCharacter");
        }
        scene->setupToolkitHotspot(QXRect{kSpotL, kSpotT, kSpotR, kSpotB}, withCharacter ? kitChar : nullptr, 40,
                                   60, 1, light, sound);
    }
    // Looks the light up among the character's actions and gives nullptr when none is held. The
    // character must exist, so withKit has to come first.
    RAnimation* held() {
        ActionData* rec = kitChar->findAction(kLight);
        return rec ? rec->anim : nullptr;
    }
    // Collects what follows "sound " on each log line that starts with it, parted by blanks: the
    // single line "sound 720" gives "720", and no such line gives an empty string.
    std::string sounds() const {
        std::ifstream in(logFile);
        std::string line, out;
        while (std::getline(in, line))
            if (line.rfind("sound ", 0) == 0) out += (out.empty() ? "" : " ") + line.substr(6);
        return out;
    }
    // Opening takes several turns, so this waits for kOpen. A failed assertion leaves only this
    // helper, not the test that called it.
    void openKit() {
        scene->openToolkit(nullptr);
        ASSERT_NE(scene->toolkit, nullptr);
        ASSERT_TRUE(turnsUntilState(scene->toolkit, Toolkit::kOpen));
    }

    std::string logFile;
    ToolScene* scene = nullptr;
    RCharacter* kitChar = nullptr;
};

TEST_F(SSceneToolkitTest, TheHotspotPlaysTheLightThenOpensAndTheNextClickCloses) {
    withKit();
    EXPECT_EQ(scene->toolkitHotspot->cursor, 1926);
    scene->toolkitHotspot->trigger("hit");
    EXPECT_EQ(scene->toolkit, nullptr) << "the light plays first";
    ASSERT_NE(scene->action, nullptr);
    EXPECT_EQ(sounds(), "720");
    // Nothing but turns passes here: the end of the light action is what opens the toolkit.
    ASSERT_TRUE(turnsUntil([&] { return scene->toolkit != nullptr; }, 300));
    EXPECT_EQ(scene->toolkit->pouch, 1);
    EXPECT_EQ(scene->toolkit->getZ(), 61);
    EXPECT_EQ(scene->toolkit->receiver, scene) << "the scene takes the tools dragged out";
    ASSERT_TRUE(turnsUntilState(scene->toolkit, Toolkit::kOpen));
    EXPECT_EQ(scene->acceptTool(3, QXRect{0, 0, 1, 1}), 0) << "refused unless a scene takes tools";
    scene->toolkitHotspotClicked();
    ASSERT_TRUE(turnsUntil([&] { return scene->toolkit == nullptr; }, 400));
}

TEST_F(SSceneToolkitTest, WithoutCharacterOrLightTheHotspotOpensNothing) {
    // Light 0 with the usual sound 720: the log must stay empty, so without a light the sound is
    // left out as well.
    withKit(0);
    scene->toolkitHotspotClicked();
    turns(100);
    EXPECT_EQ(scene->toolkit, nullptr);
    delete scene;
    scene = new ToolScene;
    // The character from the first half still exists, but false passes nullptr to the new scene in
    // its place.
    withKit(kLight, 0, false);
    scene->toolkitHotspotClicked();
    turns(100);
    EXPECT_EQ(scene->toolkit, nullptr);
    EXPECT_EQ(sounds(), "");
}

TEST_F(SSceneToolkitTest, AClickWhileTheSceneIsBusyDoesNothing) {
    withKit();
    auto* busy = new TestAction("busy", TestAction::kLater, 0);
    scene->runAction(busy, nullptr);
    // The click has to be dropped and not kept for later: busy stays the scene's action, and no
    // toolkit appears in the 100 turns that follow.
    scene->toolkitHotspotClicked();
    EXPECT_EQ(scene->action, busy);
    turns(100);
    EXPECT_EQ(scene->toolkit, nullptr);
}

TEST_F(SSceneToolkitTest, CloseCallsItsLinkAtOnceWithoutToolkitElseWhenClosed) {
    Done done;
    const auto link = done.link();
    scene->closeToolkit(&link);
    EXPECT_EQ(done.calls, 1);
    openKit();
    scene->closeToolkit(&link);
    // Still 1 from the call without a toolkit. The closing has only begun, and the link waits for
    // its end.
    EXPECT_EQ(done.calls, 1);
    ASSERT_TRUE(turnsUntil([&] { return done.calls == 2; }, 400));
    EXPECT_EQ(scene->toolkit, nullptr) << "called when the closing has finished";
}

TEST_F(SSceneToolkitTest, OpenOnAnOpenOrOpeningToolkitCallsItsLink) {
    Done first, second, third;
    const auto l1 = first.link(), l2 = second.link(), l3 = third.link();
    scene->openToolkit(&l1);
    Toolkit* k = scene->toolkit;
    scene->openToolkit(&l2);  // still opening
    EXPECT_EQ(scene->toolkit, k);
    ASSERT_TRUE(turnsUntilState(k, Toolkit::kOpen));
    // Together with the next line this means first was never called: the second link takes the
    // place of the one that was waiting, and only the latest caller hears of the opening.
    EXPECT_EQ(first.calls + second.calls, 1) << "the waiting link is called once the opening ends";
    EXPECT_EQ(second.calls, 1);
    scene->openToolkit(&l3);
    EXPECT_EQ(third.calls, 1) << "open already: at once";
}

TEST_F(SSceneToolkitTest, TheToolkitActionsInASequence) {
    Done after;
    const auto link = after.link();
    scene->runAction(new OpenToolkitAction(scene), &link);
    ASSERT_NE(scene->toolkit, nullptr);
    EXPECT_EQ(after.calls, 0);
    ASSERT_TRUE(turnsUntilState(scene->toolkit, Toolkit::kOpen));
    EXPECT_EQ(after.calls, 1) << "completes when the toolkit has opened";
    scene->runAction(new OpenToolkitAction(scene), &link);
    EXPECT_EQ(after.calls, 2) << "open already: completes at once";

    scene->runAction(new CloseToolkitAction(scene), &link);
    ASSERT_TRUE(turnsUntil([&] { return after.calls == 3; }, 400));
    EXPECT_EQ(scene->toolkit, nullptr);
    scene->runAction(new CloseToolkitAction(scene), &link);
    EXPECT_EQ(after.calls, 4) << "no toolkit: completes at once";

    // Halted while the opening goes on: it never completes.
    auto* open = new OpenToolkitAction(scene);
    bool finished = false;
    Done never;
    const auto neverLink = never.link();
    // Started by hand and not through the scene, so the test itself has to halt the action and
    // delete it.
    open->setDoneLink(&neverLink);
    open->start();
    open->halt();
    // The halt stops only the action. The toolkit carries on to kOpen, and that event must find no
    // link to call.
    ASSERT_TRUE(turnsUntilState(scene->toolkit, Toolkit::kOpen));
    EXPECT_EQ(never.calls, 0);
    EXPECT_FALSE(finished);
    delete open;

    // A halted close drops its link.
    auto* close = new CloseToolkitAction(scene);
    close->setDoneLink(&neverLink);
    close->start();
    close->halt();
    // Were the link kept, the end of the closing would call into an action that may be deleted by
    // then. The toolkit itself still closes, as the wait below shows.
    EXPECT_EQ(scene->closeLink, nullptr);
    ASSERT_TRUE(turnsUntil([&] { return scene->toolkit == nullptr; }, 400));
    turns(2);
    EXPECT_EQ(never.calls, 0);
    delete close;
}

TEST_F(SSceneToolkitTest, ATreasureDroppedIntoTheOpenToolkitIsAdded) {
    openKit();
    scene->dropTreasure(10311, 3, 560, 420, 30, 2);
    ASSERT_NE(scene->treasure, nullptr);
    EXPECT_EQ(scene->treasure->count, 2);
    // Grabs the treasure 5 pixels inside its corner at (560, 420) and lets go over the open
    // toolkit.
    drag(565, 425, kArtX + 20, kArtY + 140);
    EXPECT_EQ(scene->treasure, nullptr);
    EXPECT_EQ(scene->toolkit->counts[3], 2);
    // One call for the whole drop, although the treasure counted for two.
    EXPECT_EQ(scene->stored, 1);
}

TEST_F(SSceneToolkitTest, ATreasureDroppedOnTheCharacterIsStoredWithoutAToolkitStaying) {
    // All counts start at 0, so the 3 found later in the record can only come from the treasure.
    // Signing in is also what gives treasureStored a record to read.
    signIn(std::vector<int16_t>(22, 0));
    withKit();
    scene->dropTreasure(10311, 3, 100, 400, 30, 3);
    drag(105, 405, kCharX + 10, kCharY + 20);
    EXPECT_EQ(scene->treasure, nullptr);
    EXPECT_EQ(scene->stored, 1);
    EXPECT_EQ(scene->storedCount, 3) << "the count reached the record before treasureStored";
    ASSERT_TRUE(turnsUntil([&] { return scene->toolkit == nullptr; }, 300));
    turn();
    EXPECT_EQ(savedCount(3), 3);
}

TEST_F(SSceneToolkitTest, OverTheHotspotTheLightShowsSequenceTwoAndElsewhereTheTreasureGoesHome) {
    withKit();
    scene->dropTreasure(10311, 3, 100, 400, 30, 1);
    EXPECT_EQ(scene->treasureHomeX, 100);
    press(105, 405);
    EXPECT_EQ(scene->treasure->getZ(), 0x7FF8);
    ASSERT_NE(held(), nullptr);
    EXPECT_EQ(held()->currentCel, held()->celAt(0));
    dragTo(300, 300);
    dragTo(kSpotL + 10, kSpotT + 20);
    // A dragged tool trails its picture by one step, so each place gets a second small move before
    // the light is checked.
    dragTo(kSpotL + 15, kSpotT + 20);
    EXPECT_EQ(held()->currentCel, held()->celAt(1));
    dragTo(200, 200);
    dragTo(200, 190);
    EXPECT_EQ(held()->currentCel, held()->celAt(0));
    release(200, 190);
    // Letting go ends the held light whether or not the treasure was stored.
    EXPECT_EQ(held(), nullptr);
    ASSERT_NE(scene->treasure, nullptr);
    EXPECT_EQ(scene->treasure->x(), 100);
    EXPECT_EQ(scene->stored, 0);
}

TEST_F(SSceneToolkitTest, DropTreasureKeepsNegativeCoordinatesAndAddsToTheSameTool) {
    // A count of 0 still makes one piece: adding 2 of the same tool below gives 1 + 2 = 3. The
    // next call names tool 9 while tool 3 lies there, and changes neither the count nor the tool.
    scene->dropTreasure(10311, 3, -3, -1, 30, 0);
    ASSERT_NE(scene->treasure, nullptr);
    EXPECT_EQ(scene->treasure->x(), -3);
    EXPECT_EQ(scene->treasure->y(), -1);
    scene->dropTreasure(10311, 3, 40, 40, 30, 2);
    EXPECT_EQ(scene->treasure->count, 3);
    scene->dropTreasure(10311, 9, 40, 40, 30, 4);
    EXPECT_EQ(scene->treasure->count, 3);
    EXPECT_EQ(scene->treasureToolId, 3);
}

// A coded scene with a help, an opening toolkit, a dragged treasure and a
// Gizmark alive goes cleanly.
class BusyRadioScene : public RadioHelpScene {
public:
    Action* makeHelpAction() override { return new TestAction("help"); }
};

TEST_F(SSceneToolkitTest, DeletingASceneWithEverythingAliveIsClean) {
    signIn(std::vector<int16_t>(22, 0));
    // The group files must be on disk before openGizmark, which needs them.
    write("Gizmark.grp", fixgen::groupImage(shelltest::gizmarkResources()));
    write("pr.grp", fixgen::groupImage({}));
    for (const char* f : shelltest::kEmptyShellFiles) write(f, fixgen::groupImage({}));
    // The fixture's scene makes room for the busy one. The pointer is cleared below so that
    // TearDown does not delete it a second time.
    delete scene;
    auto* busy = new BusyRadioScene;
    scene = nullptr;
    busy->openGizmark();
    ASSERT_NE(busy->gizmark, nullptr);
    busy->setupRadio(QXRect{0, 0, 10, 10}, nullptr, 50, 0);
    busy->radioClicked();
    busy->openToolkit(nullptr);
    busy->dropTreasure(10311, 3, 100, 400, 30, 1);
    // The button stays down and the drag stays open, so the scene is deleted with its treasure
    // still in hand. The release afterwards arrives when there is nothing left to drop.
    press(105, 405);
    dragTo(120, 410);
    delete busy;
    turns(5);
    release(120, 410);
    int left = 0;
    // Walks everything still in the window. A Tool or Toolkit found here would have outlived the
    // scene that made it.
    for (auto* e = gameWindow->trinkets.head; e; e = e->next)
        if (dynamic_cast<Tool*>(e->item) || dynamic_cast<Toolkit*>(e->item)) ++left;
    EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace scenetest
