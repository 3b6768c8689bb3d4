/*
 * Checks what the scene says when its characters are clicked or help is asked for, and that
 * deleting it in the middle of help leaves nothing behind. play() fills the stage record and the
 * tool count before building the scene, then cuts the entry short so that a test starts in the
 * playing state. The replies are compared as text describing the queued steps, or as lists of
 * speech steps. Rotations and click toggles live in the scene, so the order of calls within a test
 * decides which reply comes next.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "actions/test_actions.h"
#include "make-sample-disc/disc_help.h"
#include "runtime/released.h"
#include "scenes/radiohelpscene.h"
#include "games/equations/sequence_fixture.h"
#include "games/equations/tvr1scene.h"
#include "objects/rchar/rchar.h"
#include "runtime/playerdb.h"

namespace {

using namespace eqtest;

class HelpTest : public SequenceTest {
protected:
    // A stone guy reply without its first step when his eyes were already
    // open (that step then completed at once).
    static std::string withoutOpenEyes(std::string text) {
        // For example "queue(eyes+ mouth- G9320 mouth+)" becomes "queue(mouth- G9320 mouth+)".
        // Text without that first step comes back unchanged, so both cases compare equal.
        const std::string open = "queue(eyes+ ";
        if (text.rfind(open, 0) == 0) text = "queue(" + text.substr(open.size());
        return text;
    }
    // The stage playing (its entry cut short) with those berries and tools.
    void play(int16_t stage, int16_t berries, int16_t toolCount) {
        // Stages count from 1 but the records and tool counts from 0: play(2, 5, 1) writes 5
        // berries and one tool at index 1.
        stageBlock(stage - 1).berries = berries;
        playerDB->current.numTools[stage - 1] = toolCount;
        build(stage);
        // The entry is started by hand when building left no action, so that the interrupt below
        // has something to cut.
        if (!scene->action) scene->startEntrySequence();
        scene->interruptAction();
    }
};

TEST_F(HelpTest, TheSceneViewReadsBranchToolLevelAndThrow) {
    setLevel(3);
    play(2, 5, 0);
    scene->hasThrown = 1;
    tvr1speech::SceneView v = scene->sceneView();
    EXPECT_EQ(v.state, 1);
    EXPECT_TRUE(v.berries);
    EXPECT_FALSE(v.stageTool);
    EXPECT_EQ(v.level, 3);
    EXPECT_EQ(v.stageIndex, 1);
    EXPECT_TRUE(v.hasThrown);
    // The live branch and the tool count are changed after the first view was taken; the second
    // view must follow them, so nothing may be kept from the first.
    scene->berryBranch->berries = 0;
    playerDB->current.numTools[1] = 2;
    v = scene->sceneView();
    EXPECT_FALSE(v.berries);
    EXPECT_TRUE(v.stageTool);
    // Another stage's tool is not this stage's.
    playerDB->current.numTools[1] = 0;
    playerDB->current.numTools[2] = 2;
    EXPECT_FALSE(scene->sceneView().stageTool);
}

TEST_F(HelpTest, CharacterClicksSpeakThroughTheScene) {
    setLevel(3);
    play(2, 5, 1);
    scene->radioCharClicked();
    // Successive radio clicks alternate between replies, and the toolkit and the stone guy have
    // toggles of their own, so their first clicks still give their first replies.
    EXPECT_EQ(running(*scene), "queue(R9346)");
    // A second click cuts the first reply and says the other one.
    scene->radioCharClicked();
    EXPECT_EQ(running(*scene), "queue(R9367)");
    scene->toolkitCharClicked();
    EXPECT_EQ(running(*scene), "queue(T9341 T9343)");
    scene->stoneGuyClicked();
    EXPECT_EQ(withoutOpenEyes(running(*scene)), "queue(mouth- G9448 G9450 G9451 mouth+)");
    EXPECT_EQ(scene->doneLink, nullptr);
}

TEST_F(HelpTest, TheStoneGuyTwiceWithNoBerries) {
    // The first reply with no berries may be any of these three pairs, so membership is tested.
    // The second click's reply is fixed.
    const std::set<std::string> pairs{"queue(mouth- G9317 G9312 mouth+)", "queue(mouth- G9437 G9440 mouth+)",
                                      "queue(mouth- G9443 G9446 mouth+)"};
    play(3, 0, 1);
    scene->stoneGuyClicked();
    EXPECT_TRUE(pairs.count(withoutOpenEyes(running(*scene)))) << running(*scene);
    scene->stoneGuyClicked();
    EXPECT_EQ(withoutOpenEyes(running(*scene)), "queue(mouth- G9320 mouth+)");
}

TEST_F(HelpTest, NoAnswerWhileAnUncutActionRunsOrWhileEntering) {
    play(2, 5, 1);
    auto* busy = new actiontest::TestAction("busy", actiontest::TestAction::kLater, 0);
    scene->runAction(busy, nullptr);
    scene->radioCharClicked();
    scene->toolkitCharClicked();
    scene->stoneGuyClicked();
    EXPECT_EQ(scene->action, busy);
    // A refused click must not move its toggle on; otherwise the next accepted click would skip a
    // reply.
    EXPECT_EQ(scene->radioClickToggle, 0);
    EXPECT_EQ(scene->toolkitClickToggle, 0);
    EXPECT_EQ(scene->stoneGuyClickToggle, 0);
    // Free again, but in state 0: no character answers and the help is empty.
    scene->runAction(nullptr, nullptr);
    scene->state = 0;
    scene->radioCharClicked();
    scene->toolkitCharClicked();
    scene->stoneGuyClicked();
    EXPECT_EQ(scene->action, nullptr);
    EXPECT_TRUE(scene->helpSpeech().empty());
}

TEST_F(HelpTest, TheOpeningExplanationRotatesAndGivesWayAfterAThrow) {
    play(1, 0, 1);
    const auto first = scene->helpSpeech();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], tvr1speech::say(tvr1speech::Speaker::kHelpA, 9427));
    // Each helpSpeech() call moves the rotation on by one. It is three long, starting with 9427,
    // 9380 and 9332, so the fourth call gives the first list again.
    EXPECT_EQ(scene->helpStep, 1);
    EXPECT_EQ(scene->helpSpeech().front(), tvr1speech::say(tvr1speech::Speaker::kHelpB, 9380));
    EXPECT_EQ(scene->helpSpeech().front(), tvr1speech::say(tvr1speech::Speaker::kHelpA, 9332));
    EXPECT_EQ(scene->helpSpeech(), first);
    // After a throw the explanation gives way to the short hint.
    scene->hasThrown = 1;
    EXPECT_EQ(scene->helpSpeech(), (tvr1speech::Steps{tvr1speech::say(tvr1speech::Speaker::kHelpA, 9418)}));
}

TEST_F(HelpTest, TheHelpActionSpeaksThroughTheHelpSpeakers) {
    play(2, 5, 1);
    // The speakers the radio help makes while it plays (the scene deletes them).
    scene->helpSpeaker1 = new RCharacter(9108, 11111, 11111, 30, 0);
    scene->helpSpeaker2 = new RCharacter(9109, 11111, 11111, 31, 0);
    scene->state = 2;
    // In state 2 the help alternates between two speeches, one for each speaker, so the third
    // action repeats the first.
    for (const char* want : {"queue(A9416)", "queue(B9417)", "queue(A9416)"}) {
        Action* help = scene->makeHelpAction();
        EXPECT_EQ(describe(*scene, help), want);
        // The action was not handed to runAction, so the test has to delete it.
        delete help;
    }
    scene->state = 0;
    EXPECT_EQ(scene->makeHelpAction(), nullptr);
}

TEST_F(HelpTest, DeletedMidHelpLeavesNothingRunning) {
    write("Help.grp", sampledisc::helpGroupFile());
    // True while the queue's current step is a speech by one of the two help speakers. Other
    // actions, an empty queue and speeches by other characters give false.
    const auto speaking = [&] {
        auto* queue = dynamic_cast<ActionQueue*>(scene->action);
        auto* speech = queue ? dynamic_cast<SpeechAction*>(queue->current) : nullptr;
        return speech && (speech->character.get() == scene->helpSpeaker1 || speech->character.get() == scene->helpSpeaker2);
    };
    const struct {
        const char* name;
        std::function<bool()> reached;
    } cases[] = {
        {"radio reaction", [&] { return scene->action != nullptr && scene->helpSpeaker1 == nullptr; }},
        {"arrival", [&] { return scene->helpSpeaker1 != nullptr && !speaking(); }},
        {"help speech", speaking},
    };
    // The deletion points follow the course of the help: the reaction before a speaker exists, a
    // speaker present but silent, then one talking.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLevel(2);
        play(2, 5, 1);
        scene->radioClicked();
        ASSERT_TRUE(turnsUntil(c.reached, 3000));
        scene.reset();
        // Released actions are flushed before the group is checked, so that a hold they may still
        // have is gone by then.
        flushReleasedActions();
        turns(60);
        EXPECT_FALSE(groupHeld(kHelpGroup));
        EXPECT_EQ(int(stageBlock(1).berries), 5);
    }
}

}  // namespace
