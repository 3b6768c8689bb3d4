// The radio help through a small subclass: its chain of steps, clicks that
// skip a step, a second radio click, no speech, the fidget orders, a busy
// scene, the help group's copies and deleting the scene mid-help.
#include "scenes/radiohelpscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "actions/actionqueue.h"
#include "actions/test_actions.h"
#include "make-sample-disc/disc_help.h"
#include "objects/fidgmgr.h"
#include "objects/ranimation.h"
#include "objects/rchar/rchar.h"
#include "objects/rchotspot.h"
#include "platform/random.h"
#include "runtime/alerts.h"
#include "runtime/registry.h"
#include "scenes/cheats.h"
#include "scenes/scene_fixture.h"
#include "actions/charactions.h"

namespace scenetest {
namespace {

using actiontest::TestAction;
using objtest::anim;
using objtest::kEnd;
using objtest::kLoop;
using objtest::pic;

// Stands in for the real speech with a TestAction that lasts until the test finishes it or
// something halts it. `speech` is a borrowed pointer: the scene runs the action and lets go of it,
// so the tests set the pointer to null around a new help instead of reading an action that may be
// deleted.
class TestRadioScene : public RadioHelpScene {
public:
    Action* makeHelpAction() override {
        // Counted before the noSpeech check, so `helps` also shows that the speech step was
        // reached when no action is returned.
        ++helps;
        if (noSpeech) return nullptr;
        speech = new TestAction("speech" + std::to_string(helps));
        return speech;
    }
    int helps = 0;
    bool noSpeech = false;
    TestAction* speech = nullptr;
};

// Picture, speakers, heads and fidgets with stored positions; arrival and
// leave of three pictures; the three sounds.
std::vector<GroupResource> helpResources() {
    std::vector<GroupResource> r;
    // Each still picture gets its own x: id 10400 passes 2 and id 10404 passes 6, so no two of
    // them share a position.
    auto still = [](int x) { return anim({{pic(0), kLoop, kEnd}}, 10, 2, x, 4); };
    for (int16_t id : {10400, 10401, 10402, 10403, 10404}) r.push_back({"ASEQ", uint32_t(id), still(id - 10398)});
    for (int16_t id = 10405; id <= 10410; ++id) r.push_back({"ASEQ", uint32_t(id), anim({{pic(1), pic(2), objtest::kPause, pic(1), kEnd}}, 10, 3, 1, 1)});
    for (int16_t id : {10412, 10414}) r.push_back({"ASEQ", uint32_t(id), anim({{pic(0), pic(1), pic(2), objtest::kPause, pic(0), kEnd}}, 10, 3, 2, 2)});
    for (int16_t id : {10320, 10321, 10323}) r.push_back({"WAVE", uint32_t(id), objtest::wave(2205)});
    return r;
}

// A group already marked for unloading counts as gone, though its entry is still in the registry.
// A result of 0 therefore means that no copy is held, not that the memory has been freed.
int32_t helpCopies() {
    int32_t n = 0;
    ResourceRegistry::groups.forEach([&](ResGroupSpec* g) {
        if (g->groupId == kHelpGroup && !g->unloadPending) ++n;
    });
    return n;
}

class RadioHelpTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The file is a group inside a group: the outer image has a single RGrp resource under the
        // help group's id, and its data is the image with the pictures and sounds.
        write("Help.grp", fixgen::groupImage({GroupResource{"RGrp", uint32_t(kHelpGroup),
                                                            fixgen::groupImage(helpResources())}}));
        // The radio's holder: body 300, its reaction 301 (named actions end at
        // their pause entry).
        resourcesInMemory({{"ASEQ", 300, anim({{pic(0), kLoop, kEnd}}, 10, 2, 30, 30)},
                           {"ASEQ", 301, anim({{pic(1), pic(2), pic(3), objtest::kPause, pic(1), kEnd}}, 10, 4, 30, 30)}});
        logFile = hostDir() + "/run.log";
        ASSERT_TRUE(openGameLog(logFile));
        // The fidget draw is a global function pointer. It is kept here and put back in TearDown,
        // so a draw forced by one test does not reach the next.
        savedRandom = helpFidgetRandom;
        holder = new RCharacter(300, 11111, 11111, 5, 1);
        QXScriptableObject::setClass(holder, "RCharacter");
        scene = new TestRadioScene;
        scene->setupRadio(QXRect{0, 0, 10, 10}, holder, 50, 301);
    }
    void TearDown() override {
        // The scene goes first because it was given the holder, which it does not own. Tests that
        // delete the scene themselves set the pointer to null, which makes this delete do nothing.
        delete scene;
        delete holder;
        closeGameLog();
        helpFidgetRandom = savedRandom;
        CheatManager::destroy();
        SceneFixture::TearDown();
    }
    std::string hostDir() const { return platform::hostPath("D:\\"); }
    // The "sound N" lines of the run log so far.
    std::string sounds() const { return loggedSounds(logFile); }
    // A speech that was made but not started does not count, nor does one the scene has already
    // moved on from. The null test comes first because the pointer is empty until the scene asks
    // for a speech.
    bool speaking() const { return scene->speech && scene->speech->starts > 0 && scene->action == scene->speech; }
    // Also works while a help is running, since the radio click cuts that one and begins again.
    // The ASSERT leaves just this helper when it fails; the calling test goes on.
    void toSpeech() {
        scene->speech = nullptr;  // an earlier one is deleted later
        scene->radioClicked();
        ASSERT_TRUE(turnsUntil([&] { return speaking(); }));
    }

    std::string logFile;
    int32_t (*savedRandom)() = nullptr;
    RCharacter* holder = nullptr;
    TestRadioScene* scene = nullptr;
};

TEST_F(RadioHelpTest, ARadioClickRunsTheHelpStepByStep) {
    EXPECT_EQ(scene->radioHotspot->cursor, 1926);
    // Goes through the hotspot's event instead of calling radioClicked, so the link made by
    // setupRadio is tested too.
    scene->radioHotspot->trigger("hit");
    ASSERT_NE(scene->action, nullptr);
    EXPECT_EQ(scene->interruptAction(), 0) << "the load may not be interrupted while pending";
    EXPECT_EQ(scene->radioHelpAnim, nullptr);

    ASSERT_TRUE(turnsUntil([&] { return sounds() == "10320"; }));
    ActionData* reaction = holder->findAction(301);
    ASSERT_NE(reaction, nullptr);
    EXPECT_TRUE(reaction->anim && reaction->anim->isVisible()) << "the radio's holder reacts with the click";
    EXPECT_EQ(scene->helpSpeaker1, nullptr);
    ASSERT_TRUE(turnsUntil([&] { return scene->helpSpeaker1 != nullptr; }));
    EXPECT_EQ(sounds(), "10320 10321") << "the radio's reaction, then the arrival";
    EXPECT_EQ(helpCopies(), 1);
    EXPECT_FALSE(scene->radioHelpAnim->isVisible());
    EXPECT_FALSE(scene->helpSpeaker1->poses[RCharacter::kBody].anim &&
                 scene->helpSpeaker1->poses[RCharacter::kBody].anim->isVisible());
    EXPECT_NE(scene->helpSpeaker1->poses[RCharacter::kHead].anim, nullptr) << "the head is made at once";

    ASSERT_TRUE(turnsUntil([&] { return speaking(); }));
    EXPECT_TRUE(scene->radioHelpAnim->isVisible());
    // Ending the speech clears the speakers and the picture within this call; no turn runs before
    // the checks below. The leave is still playing then, which is why the group's unloading is
    // checked after the action has become null.
    scene->speech->finishNow();
    EXPECT_EQ(scene->helpSpeaker1, nullptr);
    EXPECT_EQ(scene->helpSpeaker2, nullptr);
    EXPECT_EQ(scene->radioHelpAnim, nullptr);
    EXPECT_EQ(sounds(), "10320 10321 10323");
    ASSERT_TRUE(turnsUntil([&] { return scene->action == nullptr; }));
    EXPECT_EQ(helpCopies(), 0) << "the leave unloads the group";
}

TEST_F(RadioHelpTest, AClickDuringTheArrivalSkipsToTheSpeech) {
    scene->radioClicked();
    ASSERT_TRUE(turnsUntil([&] { return scene->helpSpeaker1 != nullptr; }));
    ASSERT_EQ(scene->speech, nullptr);
    // The checks follow without a turn between, so the interruption itself has to show the picture
    // and start the speech.
    EXPECT_EQ(scene->interruptAction(), 1);
    EXPECT_TRUE(speaking()) << "one click skips one step";
    EXPECT_TRUE(scene->radioHelpAnim->isVisible());
}

TEST_F(RadioHelpTest, AClickDuringTheSpeechEndsItAndTheLeavePlays) {
    toSpeech();
    TestAction* speech = scene->speech;
    // The first interruption halts the speech and starts the leaving queue in its place. The
    // second, further down, finds that queue and leaves no action at all.
    EXPECT_EQ(scene->interruptAction(), 1);
    EXPECT_EQ(speech->halts, 1);
    EXPECT_EQ(scene->helpSpeaker1, nullptr);
    EXPECT_NE(scene->action, nullptr) << "the leaving queue runs";
    EXPECT_EQ(sounds(), "10320 10321 10323");
    // A click during the leave cuts it; the group does not stay loaded.
    EXPECT_EQ(scene->interruptAction(), 1);
    EXPECT_EQ(scene->action, nullptr);
    EXPECT_EQ(helpCopies(), 0);
}

TEST_F(RadioHelpTest, ASecondRadioClickDuringTheSpeechStartsAgain) {
    toSpeech();
    scene->radioClicked();
    scene->speech = nullptr;
    EXPECT_EQ(scene->helpSpeaker1, nullptr);
    EXPECT_EQ(scene->interruptAction(), 0) << "the new help's load runs";
    // Waiting for the second count keeps the first help's speech from being taken for the new one.
    ASSERT_TRUE(turnsUntil([&] { return speaking() && scene->helps == 2; }));
    EXPECT_LE(helpCopies(), 1) << "cut helps leave no copies behind";
    // Each round cuts the speech of the round before it. A help that kept its group when cut would
    // show here as more than one copy.
    for (int i = 0; i < 3; ++i) toSpeech();
    EXPECT_EQ(helpCopies(), 1);
}

// A radio click at any step cuts that help; whatever it had loaded goes
// with it, so the next help, played to its end, leaves no copy.
TEST_F(RadioHelpTest, AHelpCutAtAnyStepLeavesNoCopyOfTheGroup) {
    // Each step is known by the sounds of this help so far.
    const struct {
        const char* step;
        std::function<bool(TestRadioScene*, const std::string&)> reached;
    } cases[] = {
        {"reaction", [](TestRadioScene* s, const std::string& heard) { return heard == "10320" && !s->helpSpeaker1; }},
        {"arrival", [](TestRadioScene* s, const std::string&) { return s->helpSpeaker1 && !s->speech; }},
        {"speech", [this](TestRadioScene*, const std::string&) { return speaking(); }},
    };
    for (const auto& c : cases) {
        // The log keeps growing over the cases, so its length is noted to cut off what earlier
        // helps played. With "10320 10321 10323" logged, before is 17 and the new text starts at
        // 18, past the space. Until a new sound comes, the text is still 17 long, and min keeps
        // substr from throwing on a start beyond the end.
        const size_t before = sounds().size();
        const auto heard = [&] {
            const std::string all = sounds();
            return all.substr(std::min(all.size(), before + (before > 0 ? 1 : 0)));
        };
        scene->speech = nullptr;
        scene->radioClicked();
        ASSERT_TRUE(turnsUntil([&] { return c.reached(scene, heard()); })) << c.step;
        // This click cuts the help at the step just reached. The help it starts is then played to
        // its end, so any copy still counted afterwards was left by the one that was cut.
        scene->radioClicked();
        scene->speech = nullptr;  // a speech the cut made is gone again
        ASSERT_TRUE(turnsUntil([&] { return speaking(); })) << c.step;
        scene->speech->finishNow();
        ASSERT_TRUE(turnsUntil([&] { return scene->action == nullptr; })) << c.step;
        EXPECT_EQ(helpCopies(), 0) << c.step;
    }
    // Cut in its leave by the next help.
    toSpeech();
    scene->speech->finishNow();
    // Makes sure a leave is really running, otherwise the click below would have nothing to cut.
    ASSERT_NE(scene->action, nullptr);
    scene->speech = nullptr;
    scene->radioClicked();
    ASSERT_TRUE(turnsUntil([&] { return speaking(); }));
    scene->speech->finishNow();
    ASSERT_TRUE(turnsUntil([&] { return scene->action == nullptr; }));
    EXPECT_EQ(helpCopies(), 0) << "leave";
}

// The sample disc's help group plays through: the speakers stand where its
// art puts them, and it is gone again at the end.
TEST_F(RadioHelpTest, TheSampleDiscsHelpPlaysThrough) {
    delete scene;
    write("Help.grp", sampledisc::helpGroupFile());
    scene = new TestRadioScene;
    // The holder outlives the first scene and is handed to the new one, with the same radio values
    // as in SetUp.
    scene->setupRadio(QXRect{0, 0, 10, 10}, holder, 50, 301);
    toSpeech();
    const int32_t x[2] = {470, 550};
    RCharacter* speakers[2] = {scene->helpSpeaker1, scene->helpSpeaker2};
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(speakers[i]->isVisible()) << i;
        EXPECT_EQ(speakers[i]->x(), x[i]);
        EXPECT_EQ(speakers[i]->y(), 290);  // the face, over the body at 330
    }
    scene->speech->finishNow();
    ASSERT_TRUE(turnsUntil([&] { return scene->action == nullptr; }));
    EXPECT_EQ(sounds(), "10320 10321 10323");
    EXPECT_EQ(helpCopies(), 0);
}

TEST_F(RadioHelpTest, WithoutASpeechTheSpeakersComeAndGo) {
    scene->noSpeech = true;
    scene->radioClicked();
    // With no speech to wait for, the scene goes on to the leave in the same step: by the time the
    // count is seen, the speakers are gone and sound 10323 is logged.
    ASSERT_TRUE(turnsUntil([&] { return scene->helps == 1; }));
    EXPECT_EQ(scene->helpSpeaker1, nullptr);
    EXPECT_EQ(sounds(), "10320 10321 10323");
    ASSERT_TRUE(turnsUntil([&] { return scene->action == nullptr; }));
    EXPECT_EQ(helpCopies(), 0);
}

TEST_F(RadioHelpTest, BothSpeakersFidgetInTheDrawnOrder) {
    const struct {
        int32_t draw;
        int32_t first[3];
    } cases[] = {{9, {1, 2, 0}}, {0, {0, 1, 2}}, {5, {2, 1, 0}}, {-1, {2, 1, 0}}};
    for (const auto& c : cases) {
        // Static because a lambda that captures something cannot become a plain function pointer;
        // this one reads the variable without a capture.
        static int32_t drawn;
        drawn = c.draw;
        helpFidgetRandom = [] { return drawn; };
        scene->radioClicked();
        ASSERT_TRUE(turnsUntil([&] { return scene->helpSpeaker1Fidgets != nullptr; }));
        FidgetManager* managers[2] = {scene->helpSpeaker1Fidgets, scene->helpSpeaker2Fidgets};
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 3; ++k) {
                // The manager's entries are counted from 1, the expected order from 0.
                FidgetAction* entry = managers[s]->entryAt(k + 1);
                ASSERT_NE(entry, nullptr);
                auto* a = dynamic_cast<CharacterAction*>(entry->action);
                ASSERT_NE(a, nullptr);
                EXPECT_EQ(a->type, 7);
                // The speakers have three fidgets each, from 10405 and from 10408. A draw of 9
                // expects 10406, 10407, 10405 for the first and 10409, 10410, 10408 for the
                // second.
                EXPECT_EQ(a->actionId, (s == 0 ? 10405 : 10408) + c.first[k]) << c.draw;
            }
        scene->interruptAction();  // to the speech
        // The leave this starts is not waited for; the next round's radio click cuts it.
        scene->interruptAction();  // and away
    }
}

// The fidget order draws from the program's generator, so a seed repeats it.
TEST_F(RadioHelpTest, TheFidgetDrawRepeatsUnderASeed) {
    std::vector<int32_t> seeded, drawn;
    for (uint32_t seed : {1u, 77u, 4000000000u}) {
        platform::seedRandom(seed);
        seeded.push_back(platform::nextRandom());
        // Seeded again so that both draws are the first number after the same seed. The last seed
        // is above the signed 32-bit range.
        platform::seedRandom(seed);
        drawn.push_back(helpFidgetRandom());
    }
    EXPECT_EQ(drawn, seeded);
}

TEST_F(RadioHelpTest, ARadioClickWhileTheSceneIsBusyDoesNothing) {
    auto* busy = new TestAction("busy", TestAction::kLater, 0);
    scene->runAction(busy, nullptr);
    scene->radioClicked();
    EXPECT_EQ(scene->action, busy);
    // Enough turns for a help to show itself if the click had been stored for later instead of
    // dropped.
    turns(50);
    EXPECT_EQ(scene->helpSpeaker1, nullptr);
    EXPECT_EQ(sounds(), "");
}

TEST_F(RadioHelpTest, NonInterruptibleActionWrapsAndReports) {
    auto* inner = new TestAction("inner");
    NoninterruptibleAction wrap(inner);
    actiontest::Counter done;
    const auto link = done.link();
    wrap.setDoneLink(&link);
    EXPECT_EQ(wrap.canInterrupt(), 0);
    wrap.start();
    // The halt stops at the wrapper: the inner action runs on, and its own end is still reported
    // once through the wrapper's link. isDone stays false even then, so the link is what tells of
    // the end.
    wrap.halt();
    EXPECT_EQ(inner->halts, 0);
    inner->finishNow();
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(wrap.isDone());
}

// A click cannot cut the wrapper, but a scene letting go of its running
// action (replacing it, or going) reaches what it wraps, also inside a
// queue.
TEST_F(RadioHelpTest, ADroppedActionHaltsWhatANoninterruptibleActionWraps) {
    auto* direct = new TestAction("direct", TestAction::kLater, 0);
    scene->runAction(new NoninterruptibleAction(direct), nullptr);
    EXPECT_EQ(scene->interruptAction(), 0);
    EXPECT_EQ(direct->halts, 0);
    // Replacing the action with nothing lets go of the wrapper, and this time the halt reaches the
    // inner action, unlike the interruption above.
    scene->runAction(nullptr, nullptr);
    EXPECT_EQ(direct->halts, 1);

    auto* nested = new TestAction("nested", TestAction::kLater, 0);
    auto* queue = new ActionQueue(1);
    queue->addToBack(new NoninterruptibleAction(nested));
    scene->runAction(queue, nullptr);
    delete scene;
    scene = nullptr;
    EXPECT_EQ(nested->halts, 1);
}

TEST_F(RadioHelpTest, DeletingTheSceneMidSpeechHaltsWithoutGoingOn) {
    toSpeech();
    TestAction* speech = scene->speech;
    bool gone = false;
    // The flag is set when the action is deleted. The halted speech can still be read after the
    // scene has gone, because released actions are deleted by the flush further down.
    speech->deleted = &gone;
    delete scene;
    scene = nullptr;
    EXPECT_EQ(speech->halts, 1);
    EXPECT_EQ(sounds(), "10320 10321") << "no leave after the scene went";
    flushReleasedActions();
    EXPECT_TRUE(gone);
    EXPECT_EQ(helpCopies(), 0);
}

}  // namespace
}  // namespace scenetest
