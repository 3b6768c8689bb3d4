// The lock scene on the sample disc's "KY3.grp": the halves restored from
// the record, the halves placed from the toolkit, the key on the lock, the
// characters and the help, and the save of the placed halves.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionqueue.h"
#include "actions/animact.h"
#include "actions/charactions.h"
#include "actions/movieaction.h"
#include "actions/resactions.h"
#include "actions/soundaction.h"
#include "fixgen/toolkit_writer.h"
#include "framework/media/qxnfnt.h"
#include "framework/media/qxtwindow.h"
#include "games/clues/clues_fixture.h"
#include "games/clues/ky3scene.h"
#include "make-sample-disc/disc_help.h"
#include "make-sample-disc/disc_lock.h"
#include "objects/bgsound.h"
#include "objects/rchar/rchar.h"
#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/worldmem.h"
#include "scenes/tool.h"
#include "scenes/toolkit.h"
#include "scenes/toolkitactions.h"

namespace {

using namespace cluetest;
namespace lk = sampledisc::lock;

// The test for null comes first in each line, otherwise a null character would match a scene
// member that is null too. A character the scene does not know gives "?".
std::string whoOf(const KY3Scene& s, const RCharacter* c) {
    if (c && c == s.characterA) return "A";
    if (c && c == s.characterB) return "B";
    if (c && c == s.helpSpeaker1) return "H1";
    if (c && c == s.helpSpeaker2) return "H2";
    return "?";
}

// The running action as text: "A17510" a speech of characterA, "sound N",
// "kit-", "movie NAME", "hide N"/"show N" (animation ids), "load N",
// "unload N", "hidekey", "anim N", "queue(...)".
std::string describe(const KY3Scene& s, Action* a) {
    if (!a) return "";
    // The current step is written first and the waiting ones follow in the order they will run, as
    // in "queue(A17510 B17511 A17512)". A queue without a current step adds no leading space,
    // because the separator is written only once there is text.
    if (auto* q = dynamic_cast<ActionQueue*>(a)) {
        std::string out = describe(s, q->current);
        for (auto* e = q->waiting.head; e; e = e->next) out += (out.empty() ? "" : " ") + describe(s, e->item);
        return "queue(" + out + ")";
    }
    // The casts are tried from top to bottom and the first match wins. A class derived from one
    // tested earlier would be described as its base, so a new derived type has to be tested above
    // it.
    if (auto* sp = dynamic_cast<SpeechAction*>(a)) return whoOf(s, sp->character.get()) + std::to_string(sp->speechId);
    if (auto* so = dynamic_cast<SoundAction*>(a)) return "sound " + std::to_string(so->waveId);
    if (auto* m = dynamic_cast<MovieAction*>(a)) return "movie " + m->fileName;
    if (dynamic_cast<CloseToolkitAction*>(a)) return "kit-";
    if (auto* h = dynamic_cast<HideAnimAction*>(a)) return "hide " + std::to_string(h->anim ? h->anim->resourceId : 0);
    if (auto* v = dynamic_cast<ShowAnimAction*>(a)) return "show " + std::to_string(v->anim ? v->anim->resourceId : 0);
    if (auto* l = dynamic_cast<LoadResourceGroupAction*>(a)) return "load " + std::to_string(l->groupId);
    if (auto* u = dynamic_cast<UnloadResourceGroupAction*>(a)) return "unload " + std::to_string(u->groupId);
    if (dynamic_cast<KY3HideKeyAction*>(a)) return "hidekey";
    if (auto* an = dynamic_cast<AnimAction*>(a))
        return "anim " + std::to_string(an->animId) + " z" + std::to_string(an->z) + " " + std::to_string(an->soundId);
    return "other";
}

// The movie of a queue's steps, or of the action itself.
MovieAction* movieIn(Action* a) {
    // Searches in running order and goes into nested queues, so the first movie due is returned.
    // An empty current step needs no check of its own, since dynamic_cast of a null pointer gives
    // null.
    if (auto* m = dynamic_cast<MovieAction*>(a)) return m;
    if (auto* q = dynamic_cast<ActionQueue*>(a)) {
        if (MovieAction* m = movieIn(q->current)) return m;
        for (auto* e = q->waiting.head; e; e = e->next)
            if (MovieAction* m = movieIn(e->item)) return m;
    }
    return nullptr;
}

// An action no click may cut short.
class Uncuttable : public Action {
public:
    int32_t canInterrupt() override { return 0; }
    // Doing nothing here means the action never reports itself done, so it stays the scene's
    // running action for as long as a test needs it.
    void start() override {}
};

// Receives the scene's goForward event and keeps a snapshot of the global state at that moment,
// since later turns could change it. The starting values 1 and -1 differ from the 0 that the tests
// expect of updates and backgroundId, so those zeros can only come from a real call.
struct Forward {
    int fired = 0;
    int32_t prior = 0;
    int32_t updates = 1;
    int32_t backgroundId = -1;
    void onForward() {
        ++fired;
        prior = gWorldMem ? gWorldMem->priorScene : 0;
        updates = gameWindow ? gameWindow->updateEnabled : -1;
        backgroundId = currentBackgroundSound() ? currentBackgroundSound()->id : 0;
    }
};

// Fills the whole record in the save test. It is neither 0 nor 1, so a field the scene writes by
// mistake stands out from one it left alone.
constexpr uint8_t kSentinel = 0xA5;

// Gives each test its own data home, player record and sample disc. A test sets the record with
// placed(), makes the scene with build(), acts on it and compares running() with the expected
// steps as text. Deleting the scene saves the halves, so tests that build more than once must
// delete the old scene before they change the record.
class KY3Test : public ClueFixture {
protected:
    void SetUp() override {
        // The data home has to exist before the player database is made, as the record is later
        // written below its root and read back from there by savedRecordBytes().
        home_ = std::make_unique<ScratchDataHome>("qxky3", "", true);
        ClueFixture::SetUp();
        // Static state that would carry over from the test before; starting it at 0 gives each
        // test the same animation timing.
        RAnimation::sharedStepTime = 0;
        playerDB = new PlayerDb;
        playerDB->SetPlayer("Ana");
        worldMem_ = new RWorldMem;
        write(lk::kGroupFile, lk::groupFile());
        write(lk::kJoinMovie, lk::joinMovie());
        write(lk::kOpenMovie, lk::openMovie());
        write("wscommon.grp", fixgen::groupImage({{"WAVE", 1908, lk::backgroundWave()}}));
        write("Toolkit.grp", fixgen::groupImage(fixgen::toolkitResources(fixgen::ToolkitArt{})));
        write(sampledisc::kHelpGroupFile, sampledisc::helpGroupFile());
        // The count font is static as well. It is released before the font library is written, so
        // that no font from an earlier test stays in use, and again in TearDown before the folder
        // is taken away.
        Tool::releaseCountFont();
        write("fonts/font.dll", fixgen::countFontLibrary());
        setFontsFolder("D:\\fonts");
    }
    void TearDown() override {
        // The scene goes first because its deletion saves to the player record, so playerDB and
        // worldMem_ must still be there. Released actions are flushed next, while the rest of the
        // game state stands, and the data home goes last.
        scene.reset();
        flushReleasedActions();
        setBackgroundSoundId(0);
        Tool::releaseCountFont();
        setFontsFolder(nullptr);
        delete worldMem_;
        delete playerDB;
        playerDB = nullptr;
        ClueFixture::TearDown();
        home_.reset();
    }

    // The record's three fields (2380 visited, 2384 and 2388 the halves).
    void placed(int32_t visited, int32_t first, int32_t second) {
        playerDB->current.ky3KeysPlaced = visited;
        playerDB->current.ky3KeyHalf[0] = first;
        playerDB->current.ky3KeyHalf[1] = second;
    }
    void build() {
        // The new scene is constructed before reset() deletes the one it replaces. With an old
        // scene still held, the new one would read the record before the old one had saved to it,
        // which is why tests call scene.reset() themselves between two builds.
        scene.reset(new KY3Scene);
        QXScriptableObject::setClass(scene.get(), "KY3Scene");
        const QXLinkToObj<Forward> forward(&leaving, &Forward::onForward);
        scene->bindEvent("goForward", &forward, nullptr);
    }
    std::string running() const { return describe(*scene, scene->action); }
    bool settle(int limit = 3000) {
        // Waits for the scene to have no action left and returns false if the limit of turns
        // passes first, so callers wrap it in ASSERT_TRUE.
        return turnsUntil([&] { return scene->action == nullptr; }, limit);
    }
    bool loggedSound(int id) const { return !logLines("sound " + std::to_string(id)).empty(); }
    // The key released with its top left at (x, y).
    void releaseKeyAt(int32_t x, int32_t y) {
        // Calls the drop handler directly, without a press or drag, so a test can choose the exact
        // pixel. The way through the pointer has a test of its own.
        scene->joinedKey->moveTo(x, y);
        scene->keyDropped();
    }
    // The player's record as the file holds it (the only player).
    std::vector<uint8_t> savedRecordBytes() const {
        std::ifstream in(home_->root + "/brumelos/kolvex.dat", std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), {});
        // A missing file reads as empty and so lands here too. The empty result then fails the
        // caller's size check instead of letting it compare bytes that are not there.
        if (file.size() < size_t(kPlayerHeaderSize + kPlayerRecordSize)) return {};
        return std::vector<uint8_t>(file.begin() + kPlayerHeaderSize, file.begin() + kPlayerHeaderSize + kPlayerRecordSize);
    }

    std::unique_ptr<ScratchDataHome> home_;
    std::unique_ptr<KY3Scene> scene;
    RWorldMem* worldMem_ = nullptr;
    Forward leaving;
};

TEST_F(KY3Test, AFirstVisitShowsNoHalfWhateverTheHalvesHold) {
    // Both halves are set but the visited field is 0, so the scene must ignore them: nothing is
    // shown, the placed flags start at 0 and the first introduction runs.
    placed(0, 1, 1);
    build();
    EXPECT_EQ(gWorldMem->currentScene, 17470);
    EXPECT_EQ(playerDB->scriptInt(105), 1);
    EXPECT_EQ(scene->firstHalfPlaced, 0);
    EXPECT_EQ(scene->secondHalfPlaced, 0);
    for (RAnimation* a : {scene->firstHalf, scene->secondHalf, scene->joinedKey}) {
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->visible, 0);
        EXPECT_EQ(a->z, 1);
    }
    EXPECT_EQ(scene->firstHalf->resourceId, 17473);
    EXPECT_EQ(scene->secondHalf->resourceId, 17472);
    EXPECT_EQ(scene->firstHalf->touchy, 0);
    EXPECT_EQ(scene->secondHalf->movable, 0);
    EXPECT_EQ(scene->joinedKey->touchy, 1);
    EXPECT_EQ(scene->joinedKey->movable, 1);
    EXPECT_EQ(scene->joinedKey->cursor, 1927);
    EXPECT_EQ(scene->joinedKey->grabCursor, 1928);
    EXPECT_EQ(scene->keyHomeX, lk::kKey.x);
    EXPECT_EQ(scene->keyHomeY, lk::kKey.y);
    EXPECT_EQ(scene->joinedKey->rect, (QXRect{lk::kKey.x, lk::kKey.y, lk::kKey.x + lk::kKey.w, lk::kKey.y + lk::kKey.h}));
    for (RCharacter* c : {scene->characterA, scene->characterB, scene->gizmarkCharacter}) EXPECT_EQ(c->z, 2);
    EXPECT_EQ(scene->characterA->cursor, 1925);
    EXPECT_EQ(scene->gizmarkCharacter->cursor, 1926);
    EXPECT_EQ(scene->gizmarkCharacter->animateSettled, 1);
    EXPECT_EQ(scene->characterB->poses[10].id, 17495);
    EXPECT_EQ(scene->toolkitCharacter, scene->characterA);
    EXPECT_EQ(scene->radioCharacter, scene->characterB);
    EXPECT_EQ(scene->toolkitHotspot->rect, (QXRect{215, 417, 290, 480}));
    EXPECT_EQ(scene->toolkitPouch, 3);
    EXPECT_EQ(scene->toolkitZ, 4);
    EXPECT_EQ(scene->gizmarkZ, 15);
    EXPECT_EQ(scene->keySound->repeat, 0);
    // This sound belongs to showing a half or the key, so with nothing restored it must be absent.
    EXPECT_FALSE(loggedSound(17480));
    EXPECT_EQ(running(), "queue(A17510 B17511 A17512)");
    // The background tune from the common file, which is closed again.
    ASSERT_NE(currentBackgroundSound(), nullptr);
    EXPECT_EQ(currentBackgroundSound()->id, 1908);
    EXPECT_EQ(backgroundSoundPlaying(), 1);
    EXPECT_EQ(ResourceRegistry::openFile("wscommon.grp"), nullptr);
}

TEST_F(KY3Test, ACommonFileTheScriptsOpenedStaysOpen) {
    // Opened before the scene is made, unlike in the test above, where the scene opened the file
    // itself and closed it again. The scene may close only what it opened.
    ResourceRegistry::openGroupFile("wscommon.grp");
    build();
    EXPECT_NE(ResourceRegistry::openFile("wscommon.grp"), nullptr);
    EXPECT_EQ(currentBackgroundSound()->id, 1908);
}

TEST_F(KY3Test, TheHalvesPlacedBeforeAreRestored) {
    // One half shows as itself; two halves show as the joined key, with both single halves hidden.
    // The introduction depends on how many halves are placed, not on which one, so the first two
    // rows expect the same text.
    const struct {
        int32_t first, second;
        bool firstShown, secondShown, keyShown;
        const char* intro;
    } cases[] = {
        {0, 1, false, true, false, "queue(B17513 A17514 sound 17515 B17516)"},
        {1, 0, true, false, false, "queue(B17513 A17514 sound 17515 B17516)"},
        {1, 1, false, false, true, "queue(B17517 A17518)"},
        {0, 0, false, false, false, "queue(A17510 B17511 A17512)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + std::to_string(c.second));
        // Sound and log start afresh for each case. Otherwise the 17480 logged by the first case
        // would still be found in the last one, which expects none.
        platform::headless_audio::reset();
        std::filesystem::remove(logPath_);
        closeGameLog();
        openGameLog(logPath_);
        placed(1, c.first, c.second);
        build();
        EXPECT_EQ(scene->firstHalf->visible, c.firstShown ? 1 : 0);
        EXPECT_EQ(scene->secondHalf->visible, c.secondShown ? 1 : 0);
        EXPECT_EQ(scene->joinedKey->visible, c.keyShown ? 1 : 0);
        EXPECT_EQ(loggedSound(17480), c.first || c.second);
        EXPECT_EQ(running(), c.intro);
        // A hidden key cannot be taken.
        if (!c.keyShown) {
            pressAt(lk::kKeyGripX, lk::kKeyGripY);
            EXPECT_EQ(gameWindow->captured, nullptr);
        }
        // Deleted before the next case sets the record, because the deletion saves this case's
        // halves.
        scene.reset();
    }
}

TEST_F(KY3Test, TheSecondHalfJoinsTheKeyThroughTheMovie) {
    placed(1, 0, 1);
    build();
    // The toolkit is opened so that the queue has to close it: the "kit-" step below appears here,
    // but not in the test where a half is given with no toolkit open.
    scene->openToolkit(nullptr);
    turns(50);
    ASSERT_NE(scene->toolkit, nullptr);
    EXPECT_EQ(scene->acceptTool(15, QXRect{}), 1);
    EXPECT_EQ(scene->firstHalfPlaced, 1);
    EXPECT_EQ(scene->firstHalf->visible, 1);
    // The half just placed is visible at once and stays so until the movie is over. Only then are
    // both halves hidden and the joined key shown, and the speech comes last.
    EXPECT_EQ(running(), "queue(sound 17482 kit- movie MVKY3x.smk hide 17473 hide 17472 show 17474 A17518)");
    MovieAction* movie = movieIn(scene->action);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->extraBuffer, 500000);
    EXPECT_EQ(movie->usePalette, 0);
    EXPECT_EQ(movie->x, 0);
    EXPECT_EQ(movie->y, 0);
    ASSERT_TRUE(settle(6000));
    EXPECT_FALSE(logLines("movie MVKY3x.smk").empty());
    EXPECT_TRUE(loggedSound(17518));
    EXPECT_EQ(scene->toolkit, nullptr);
    EXPECT_EQ(scene->firstHalf->visible, 0);
    EXPECT_EQ(scene->secondHalf->visible, 0);
    EXPECT_EQ(scene->joinedKey->visible, 1);
}

TEST_F(KY3Test, OneHalfIsTakenAndOtherToolsAreRefused) {
    placed(0, 0, 0);
    build();
    // Not a half: refused, nothing runs, nothing shows.
    EXPECT_EQ(scene->acceptTool(17, QXRect{}), 0);
    // build() had started the introduction, yet nothing runs now: offering a tool cuts the running
    // action even when the tool is then refused.
    EXPECT_EQ(scene->action, nullptr);
    EXPECT_EQ(scene->firstHalfPlaced + scene->secondHalfPlaced, 0);
    // Tool 16 is the second half and tool 15 the first, so the flag that changes here is
    // secondHalfPlaced.
    EXPECT_EQ(scene->acceptTool(16, QXRect{}), 1);
    EXPECT_EQ(scene->secondHalfPlaced, 1);
    EXPECT_EQ(scene->secondHalf->visible, 1);
    EXPECT_EQ(running(), "queue(sound 17482 B17519 A17514 sound 17515 A17520)");
    EXPECT_TRUE(loggedSound(17480));
    // A second copy of a placed half is taken as well.
    EXPECT_EQ(scene->acceptTool(16, QXRect{}), 1);
    EXPECT_EQ(running(), "queue(sound 17482 B17519 A17514 sound 17515 A17520)");
    EXPECT_EQ(scene->firstHalfPlaced, 0);
    // A running action that may not be cut: the half stays in the toolkit.
    scene->runAction(new Uncuttable, nullptr);
    EXPECT_EQ(scene->acceptTool(15, QXRect{}), 0);
    EXPECT_EQ(scene->firstHalfPlaced, 0);
    EXPECT_EQ(scene->firstHalf->visible, 0);
}

TEST_F(KY3Test, TheKeyOnTheLockOpensItAndLeavesForward) {
    placed(1, 1, 1);
    build();
    // Ends the introduction, so that running() describes only what the drop starts.
    ASSERT_TRUE(scene->interruptAction());
    // One pixel of the key inside the lock's rectangle.
    releaseKeyAt(KY3Scene::lockRect.left - lk::kKey.w + 1, KY3Scene::lockRect.bottom - 1);
    // The group is loaded before the opening animation and unloaded straight after it, before the
    // movie. The key is hidden before the animation starts, so the two are not seen together.
    EXPECT_EQ(running(), "queue(load 17480 hidekey anim 17497 z1 17484 unload 17480 movie MV501a.smk)");
    MovieAction* movie = movieIn(scene->action);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->extraBuffer, 500000);
    EXPECT_EQ(movie->usePalette, 1);
    EXPECT_EQ(movie->restoreScene, 0);
    // It may be cut no more than any queue; here it plays through.
    ASSERT_TRUE(turnsUntil([&] { return leaving.fired > 0; }, 6000));
    EXPECT_EQ(scene->joinedKey->visible, 0);
    EXPECT_TRUE(loggedSound(17484));
    // These values were taken inside the event, so the prior scene was already recorded, window
    // updates were off and the background sound was gone before the scene was left.
    EXPECT_EQ(leaving.prior, 17470);
    EXPECT_EQ(leaving.updates, 0);
    EXPECT_EQ(leaving.backgroundId, 0);
    EXPECT_EQ(leaving.fired, 1);
}

TEST_F(KY3Test, AKeyThatMissesTheLockGoesHome) {
    placed(1, 1, 1);
    build();
    ASSERT_TRUE(scene->interruptAction());
    // Its right edge just left of the lock.
    releaseKeyAt(KY3Scene::lockRect.left - lk::kKey.w, KY3Scene::lockRect.top);
    EXPECT_EQ(scene->joinedKey->x(), lk::kKey.x);
    EXPECT_EQ(scene->joinedKey->y(), lk::kKey.y);
    EXPECT_EQ(running(), "sound 17482");
    // With an action that may not be cut, only home, without sound.
    ASSERT_TRUE(scene->interruptAction());
    scene->runAction(new Uncuttable, nullptr);
    // This position does overlap the lock and would open it. The key goes home only because the
    // running action refuses to be cut, and that action is still running afterwards.
    releaseKeyAt(KY3Scene::lockRect.left, KY3Scene::lockRect.top);
    EXPECT_EQ(scene->joinedKey->x(), lk::kKey.x);
    EXPECT_EQ(running(), "other");
    EXPECT_EQ(leaving.fired, 0);
}

TEST_F(KY3Test, TheKeyDraggedOntoTheLockByThePointer) {
    placed(1, 1, 1);
    build();
    ASSERT_TRUE(scene->interruptAction());
    // The distance that brings the key's left and top edges 10 pixels inside the lock. Adding it
    // to the grip point moves the pointer by the same amount as the key.
    const int32_t dx = KY3Scene::lockRect.left + 10 - lk::kKey.x, dy = KY3Scene::lockRect.top + 10 - lk::kKey.y;
    QXPoint down{lk::kKeyGripX, lk::kKeyGripY};
    gameWindow->mouseDown(down);
    QXPoint half{lk::kKeyGripX + dx / 2, lk::kKeyGripY + dy / 2};
    gameWindow->mouseDrag(half);
    QXPoint end{lk::kKeyGripX + dx, lk::kKeyGripY + dy};
    gameWindow->mouseDrag(end);
    gameWindow->mouseUp(end);
    EXPECT_EQ(running(), "queue(load 17480 hidekey anim 17497 z1 17484 unload 17480 movie MV501a.smk)");
    // The key has moved by exactly the pointer's way, so it did not jump to the pointer when
    // gripped, and a key that hits the lock is not sent home.
    EXPECT_EQ(scene->joinedKey->x(), lk::kKey.x + dx);
}

TEST(KY3Speech, CharactersByHalvesPlacedAndToggle) {
    // The numbers follow a rule: 17522, plus 4 for each half placed, plus 2 for the toggle, plus 1
    // for characterB. For characterB with one half and toggle 1 that is 17522 + 4 + 2 + 1 = 17529.
    const struct {
        bool isA;
        int32_t placed, toggle;
        int16_t speech;
    } cases[] = {{true, 0, 0, 17522},  {true, 0, 1, 17524},  {true, 1, 0, 17526},  {true, 1, 1, 17528},
                 {true, 2, 0, 17530},  {true, 2, 1, 17532},  {false, 0, 0, 17523}, {false, 0, 1, 17525},
                 {false, 1, 0, 17527}, {false, 1, 1, 17529}, {false, 2, 0, 17531}, {false, 2, 1, 17533}};
    for (const auto& c : cases)
        EXPECT_EQ(ky3speech::characterSpeech(c.isA, c.placed, c.toggle), c.speech)
            << c.isA << " " << c.placed << " " << c.toggle;
    // The help speech is 17534 plus the number of halves placed, while the speaker changes: 10401
    // for none, 10402 for one and 10401 again for two.
    const struct {
        int32_t placed;
        int16_t speaker, speech;
    } help[] = {{0, 10401, 17534}, {1, 10402, 17535}, {2, 10401, 17536}};
    for (const auto& h : help) {
        EXPECT_EQ(ky3speech::helpSpeech(h.placed).speaker, h.speaker) << h.placed;
        EXPECT_EQ(ky3speech::helpSpeech(h.placed).speech, h.speech) << h.placed;
    }
}

TEST_F(KY3Test, CharacterClicksAndTheHelpFollowTheHalvesPlaced) {
    placed(1, 1, 1);
    build();
    scene->characterAClicked();
    EXPECT_EQ(running(), "A17530");
    // The first click flipped characterA's toggle, so the second gives the other speech.
    // characterB keeps a toggle of its own and still starts with its first line, 17531.
    scene->characterAClicked();
    EXPECT_EQ(running(), "A17532");
    scene->characterBClicked();
    EXPECT_EQ(running(), "B17531");
    // The caller owns the action made here; it is only looked at and never started.
    const std::unique_ptr<Action> help(scene->makeHelpAction());
    auto* line = dynamic_cast<SpeechAction*>(help.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->speechId, 17536);
    EXPECT_EQ(line->character.get(), scene->helpSpeaker2);
    // A click that may not cut the running action does nothing.
    scene->runAction(new Uncuttable, nullptr);
    scene->characterBClicked();
    // Still 1 from the click before: a refused click must not flip the toggle, or the next
    // accepted one would skip a line.
    EXPECT_EQ(scene->characterBToggle, 1);
    EXPECT_EQ(running(), "other");
    // The radio brings the help speakers, who say the line of one half.
    scene.reset();
    placed(1, 0, 1);
    build();
    ASSERT_TRUE(scene->interruptAction());
    scene->radioClicked();
    ASSERT_TRUE(turnsUntil([&] { return loggedSound(17535); }, 3000));
}

TEST_F(KY3Test, TheSaveWritesTheThreeFieldsAndNothingElse) {
    // In the first row the visited field is 0, so the stored halves count for nothing and are
    // saved as 0 and 0. The others save what was restored plus the tool placed during the visit: 1
    // and 0 with tool 16 becomes 1 and 1.
    const struct {
        int32_t visited, first, second;
        int32_t tool;  // placed during the visit (0: none)
        int32_t savedFirst, savedSecond;
    } cases[] = {{0, 1, 1, 0, 0, 0}, {0, 0, 0, 16, 0, 1}, {1, 1, 0, 16, 1, 1}, {1, 0, 1, 0, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.visited) + std::to_string(c.first) + std::to_string(c.second));
        std::memset(static_cast<void*>(&playerDB->current), kSentinel, sizeof playerDB->current);
        // The fill has overwritten the player's name too, so it is put back before the scene can
        // save the record.
        std::strcpy(playerDB->current.name, "Ana");
        placed(c.visited, c.first, c.second);
        build();
        if (c.tool) {
            ASSERT_EQ(scene->acceptTool(c.tool, QXRect{}), 1);
        }
        // What the scene has written so far is the reference.
        PlayerRecord before = playerDB->current;
        scene.reset();
        const std::vector<uint8_t> saved = savedRecordBytes();
        ASSERT_EQ(saved.size(), size_t(kPlayerRecordSize));
        const auto* ref = reinterpret_cast<const uint8_t*>(&before);
        for (size_t i = 0; i < saved.size(); ++i) {
            // The three fields are four bytes each, from 2380 up to but not including 2392. They
            // are left out here and checked by value below.
            if (i >= 2380 && i < 2392) continue;
            EXPECT_EQ(int(saved[i]), int(ref[i])) << "byte " << i;
        }
        PlayerRecord r{};
        std::memcpy(&r, saved.data(), sizeof r);
        // Expected in each case, also for a first visit on which no half was placed.
        EXPECT_EQ(r.ky3KeysPlaced, 1);
        EXPECT_EQ(r.ky3KeyHalf[0], c.savedFirst);
        EXPECT_EQ(r.ky3KeyHalf[1], c.savedSecond);
        leaving = Forward{};
    }
}

TEST_F(KY3Test, DeletedDuringTheMoviesTheOpeningOrTheHelp) {
    // The join movie.
    placed(1, 1, 0);
    build();
    ASSERT_EQ(scene->acceptTool(16, QXRect{}), 1);
    // Waits until the movie is really playing, so that the deletion hits it midway and not while
    // it is still waiting in the queue.
    ASSERT_TRUE(turnsUntil([&] { MovieAction* m = movieIn(scene->action); return m && m->isPlaying(); }, 600));
    scene.reset();
    // Gives anything still queued for the deleted scene the chance to run, which would show here
    // as a crash or a stray event.
    turns(30);
    // The opening animation and the last movie.
    for (int steps : {3, 80}) {
        placed(1, 1, 1);
        build();
        ASSERT_TRUE(scene->interruptAction());
        releaseKeyAt(KY3Scene::lockRect.left, KY3Scene::lockRect.top);
        turns(steps);
        scene.reset();
        turns(30);
    }
    // The radio help.
    placed(1, 0, 0);
    build();
    ASSERT_TRUE(scene->interruptAction());
    scene->radioClicked();
    turns(40);
    scene.reset();
    turns(30);
    // The counter covers all the deletions above. The queue that ends by leaving forward was cut
    // twice, and neither time may the event still arrive.
    EXPECT_EQ(leaving.fired, 0);
}

}  // namespace
