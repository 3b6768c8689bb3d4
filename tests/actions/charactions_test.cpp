// The speech, character and pose actions with their script classes.
#include "actions/charactions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/actionqueue.h"
#include "actions/animact.h"
#include "actions/compositeaction.h"
#include "objects/rchar/character_fixture.h"
#include "objects/rchotspot.h"
#include "runtime/asyncload.h"

namespace {

using namespace chartest;

// The cases run speech, character and pose actions against a character and watch its state, its
// links and the completions that reach the action's owner. They place the spoken lines in memory,
// where an action acts inside start(), or in a group file, where it first waits for its reads.
// Many of them turn on who is completed when one action cuts off another, and on a halt or
// deletion leaving nothing behind that could complete later.
class CharacterActionTest : public CharacterFixture {
protected:
    // The character in memory; the lines 500 to 502 in memory too, or only
    // in a group file when `linesInFile`.
    void load(bool linesInFile) {
        std::vector<GroupResource> memory, file;
        // The split goes by type: with `linesInFile` whatever is not an "ASEQ" goes to the file,
        // so the character's pictures stay in memory and only its lines have to be fetched.
        for (const GroupResource& r : characterResources())
            ((linesInFile && r.type != "ASEQ") ? file : memory).push_back(r);
        resourcesInMemory(memory);
        if (!file.empty()) resourcesInFile(file);
    }
    // Types of the background reads waiting in the group file, in order.
    static std::vector<std::string> pendingReads() {
        std::vector<std::string> out;
        ResourceGroupFile* f = ResourceRegistry::openFile("file.grp");
        if (!f || !f->pendingLoads()) return out;
        // Cancelled reads are listed here as well, as nothing filters them out. An empty result
        // therefore means that no record is left at all.
        for (auto* e = f->pendingLoads()->records.head; e; e = e->next)
            out.push_back(e->item->type + " " + std::to_string(e->item->number));
        return out;
    }
    // Runs an action made by game code, counting its completions.
    struct Run {
        Counter done;
        // The link is aimed at this object's own counter, so a Run has to stay in place for as
        // long as its action can still complete.
        explicit Run(Action* a) {
            const QXLinkToObj<Counter> link = done.link();
            a->setDoneLink(&link);
        }
    };
};

TEST_F(CharacterActionTest, SpeechInMemorySpeaksInsideStartAfterFinishingTheIdleCharacter) {
    load(false);
    RCharacter* c = makeCharacter();
    c->showPose();
    EventCount finished(c, "finished");
    SpeechAction speech(c, 500);
    Run run(&speech);
    speech.start();
    EXPECT_EQ(finished.count, 1);  // stopCurrent on the idle character
    EXPECT_EQ(c->state, RCharacter::kSpeaking);
    // With the tracks and the sound in memory the requests are answered inside start(), which
    // leaves nothing pending.
    EXPECT_EQ(speech.pending, 0);
    ASSERT_TRUE(turnsUntil([&] { return run.done.calls > 0; }));
    EXPECT_EQ(run.done.calls, 1);
    EXPECT_EQ(c->state, RCharacter::kIdle);
    // The end of the speech goes to the action through its link and raises no second "finished".
    // The one counted is still that of the idle character.
    EXPECT_EQ(finished.count, 1);
}

TEST_F(CharacterActionTest, SpeechAsksForItsTracksAndSoundInOrderAndSpeaksAfterTheThird) {
    // The lines are read in the background with the loading switch off as well as on, so both
    // rounds expect the same order and the same waiting.
    for (int async : {0, 1}) {
        SCOPED_TRACE(async);
        load(true);
        gAsyncLoading = async;
        RCharacter* c = makeCharacter(async ? "a" : "b");
        c->showPose();
        EventCount finished(c, "finished");
        // A placeholder that is not empty, so the check for an empty list fails if the event never
        // comes.
        std::vector<std::string> readsWhenFinished{"none"};
        // Takes the list of reads at the moment of the event, which is the only way to tell that
        // the character was stopped before the requests went out.
        finished.then = [&] { readsWhenFinished = pendingReads(); };
        SpeechAction speech(c, 500);
        Run run(&speech);
        speech.start();
        EXPECT_TRUE(readsWhenFinished.empty());  // "finished" came before the requests
        EXPECT_EQ(pendingReads(), (std::vector<std::string>{"LIPS 500", "LIP3 500", "WAVE 500"}));
        EXPECT_EQ(speech.pending, 3);
        EXPECT_EQ(c->state, RCharacter::kIdle);
        ASSERT_TRUE(turnsUntil([&] { return speech.pending < 3; }));
        // The character must stay idle as long as even one of the three parts is missing, so the
        // state is checked on each turn before the last arrival.
        while (speech.pending > 0) {
            EXPECT_EQ(c->state, RCharacter::kIdle);
            turn();
        }
        EXPECT_EQ(c->state, RCharacter::kSpeaking);
        EXPECT_EQ(head(c)->sequenceCount, 2);  // the track arrived before the speech
        ASSERT_TRUE(turnsUntil([&] { return run.done.calls > 0; }));
        // Each round needs a fresh character and lines that are again only in the file. Leftover
        // objects or loaded resources would let the second speech start without reading.
        theHeap.clear();
        theHeap.init();
        ResourceRegistry::closeAll();
        ResourceRegistry::purge();
    }
}

TEST_F(CharacterActionTest, TwoSpeechesInACompositeTheSecondCutsTheFirst) {
    load(false);
    RCharacter* c = makeCharacter();
    c->showPose();
    // The composite starts its children newest first: 500, then 501.
    CompositeAction both(1);
    // Added in reverse, because the child added last starts first.
    both.add(new SpeechAction(c, 501));
    both.add(new SpeechAction(c, 500));
    Run run(&both);
    both.start();
    EXPECT_EQ(c->state, RCharacter::kSpeaking);
    // Cutting 500 completes its action, but that is one completion of two, so the composite goes
    // on until 501 ends.
    EXPECT_EQ(run.done.calls, 0);
    // 501 lasts 0.4 s; the composite ends with it, well before 500 would.
    ASSERT_TRUE(turnsUntil([&] { return run.done.calls > 0; }));
    EXPECT_LT(milliseconds(), 900u);
    EXPECT_EQ(run.done.calls, 1);
    EXPECT_EQ(c->state, RCharacter::kIdle);
    // 1.5 more seconds pass, so a late second completion by the cut speech would show here.
    turns(150);
    EXPECT_EQ(run.done.calls, 1);
}

TEST_F(CharacterActionTest, TypeSevenOnABusyCharacterCompletesAndTypeEightInterrupts) {
    load(false);
    RCharacter* c = makeCharacter();
    c->showPose();
    SpeechAction speech(c, 500);
    Run spoken(&speech);
    speech.start();
    // Type 7 gives way: on a busy character it completes inside start(), plays nothing and leaves
    // the speech alone.
    CharacterAction seven(c, 7, 200);
    Run sevenRun(&seven);
    seven.start();
    EXPECT_EQ(sevenRun.done.calls, 1);
    EXPECT_EQ(c->state, RCharacter::kSpeaking);
    EXPECT_EQ(spoken.done.calls, 0);
    EXPECT_EQ(c->findAction(200)->anim, nullptr);  // nothing was played

    CharacterAction eight(c, 8, 200);
    Run eightRun(&eight);
    eight.start();
    // The speech that was cut off is completed, not dropped, so a queue or composite waiting for
    // it goes on.
    EXPECT_EQ(spoken.done.calls, 1);
    EXPECT_EQ(c->state, RCharacter::kInterrupting);
    // The named action's animation exists only while it is played, which is why it was null after
    // type 7 and is present here.
    ASSERT_NE(c->findAction(200)->anim, nullptr);
    EXPECT_TRUE(c->findAction(200)->anim->visible);
    ASSERT_TRUE(turnsUntil([&] { return eightRun.done.calls > 0; }));
    EXPECT_EQ(c->state, RCharacter::kIdle);
}

TEST_F(CharacterActionTest, HaltingAQueueWithAnUnstartedSpeechShowsAHiddenCharacter) {
    load(false);
    RCharacter* c = makeCharacter();
    c->hidePose();
    ASSERT_EQ(c->state, RCharacter::kHidden);
    EventCount finished(c, "finished");
    ActionQueue queue(1);
    auto* first = new actiontest::TestAction("first");
    // This action does not finish by itself, so the speech behind it is still unstarted when the
    // queue is halted.
    queue.addToBack(first);
    queue.addToBack(new SpeechAction(c, 500));
    queue.start();
    queue.halt();
    // The halt reached the waiting speech too, and halting it stops the character, which raises
    // "finished" and brings a hidden character back to its idle pose.
    EXPECT_EQ(finished.count, 1);
    EXPECT_TRUE(c->visible);
    EXPECT_EQ(c->state, RCharacter::kIdle);
    turns(100);
    // The halted speech must not begin later on.
    EXPECT_EQ(c->speechSound, nullptr);
}

TEST_F(CharacterActionTest, FrameEventsOncePerAnimActionAndAtEveryStartOfACharacterAction) {
    load(false);
    RCharacter* c = makeCharacter();
    c->showPose();
    Counter atTwo;
    const QXLinkToObj<Counter> frameLink = atTwo.link();

    // A character action keeps its frame events and gives them to the animation at each start, so
    // the link is called once per run.
    CharacterAction every(c, 8, 201);
    every.addFrameLink(2, &frameLink);
    Run everyRun(&every);
    for (int i = 1; i <= 2; ++i) {
        every.start();
        ASSERT_TRUE(turnsUntil([&] { return everyRun.done.calls == i; }));
        EXPECT_EQ(atTwo.calls, i);
    }

    // This class hands its frame events over at the first start and keeps none. Two more runs
    // therefore add one call to the two counted above, which makes three.
    CharacterAnimAction once(c, 201);
    once.addFrameLink(2, &frameLink);
    Run onceRun(&once);
    for (int i = 1; i <= 2; ++i) {
        // The counter is never reset, so the end of run `i` shows as a total of `i`.
        once.start();
        ASSERT_TRUE(turnsUntil([&] { return onceRun.done.calls == i; }));
    }
    EXPECT_EQ(atTwo.calls, 3);
    EXPECT_EQ(once.frameEvents, nullptr);
}

TEST_F(CharacterActionTest, FrameSoundsAreFetchedWithTheAnimationWhenLoadingInTheBackground) {
    load(true);
    gAsyncLoading = 1;
    RCharacter* c = makeCharacter();
    c->showPose();
    CharacterAction wave(c, 8, 200);
    wave.addFrameSound(2, 501);
    Run run(&wave);
    wave.start();
    // The named action's "ASEQ" is in memory already; the frame sound is not.
    EXPECT_EQ(wave.pending, 1);
    EXPECT_EQ(pendingReads(), (std::vector<std::string>{"WAVE 501"}));
    // The character changes state only after the frame sound has arrived. Started earlier, the
    // animation could reach frame 2 before its sound was there.
    ASSERT_TRUE(turnsUntil([&] { return c->state == RCharacter::kInterrupting; }));
    ASSERT_TRUE(turnsUntil([&] { return run.done.calls > 0; }));
}

TEST_F(CharacterActionTest, HidingInTheMiddleOfAPathCompletesItAndSettledPoseShows) {
    load(false);
    RCharacter* c = makeCharacter();
    c->showPose();
    CharacterAction enter(c, 1, 0);
    Run entered(&enter);
    enter.start();
    // A few turns are enough to be on the path but not at its end, so the hide really cuts it off.
    turns(3);
    ASSERT_EQ(c->state, RCharacter::kPath);
    SetHidePoseAction hide(c);
    Run hidden(&hide);
    hide.start();
    // Hiding completes the action it interrupts as well as itself, both inside start().
    EXPECT_EQ(entered.done.calls, 1);
    EXPECT_EQ(hidden.done.calls, 1);
    EXPECT_EQ(c->state, RCharacter::kHidden);
    EXPECT_FALSE(c->visible);

    SettledPoseAction show(c);
    Run shown(&show);
    show.start();
    EXPECT_EQ(shown.done.calls, 1);
    EXPECT_TRUE(c->visible);
    EXPECT_EQ(c->state, RCharacter::kIdle);

    // A halted exit path completes nothing; the halt of a hide action hides.
    CharacterAction exit(c, 2, 0);
    Run exited(&exit);
    exit.start();
    exit.halt();
    EXPECT_EQ(exited.done.calls, 0);
    EXPECT_EQ(c->state, RCharacter::kHidden);  // a stopped exit path ends hidden
    EXPECT_FALSE(c->visible);
    // The hide action completed once when it was started. Halting it makes sure of the hidden
    // state and adds no second completion.
    hide.halt();
    EXPECT_EQ(hidden.done.calls, 1);
    EXPECT_EQ(c->state, RCharacter::kHidden);
    turns(100);
    EXPECT_EQ(exited.done.calls, 0);
}

TEST_F(CharacterActionTest, HaltedSpeechStopsAtOnceAndNeverCompletes) {
    // With the lines in the file the first halt falls into the waiting time, and the second one
    // below falls into the speech itself.
    load(true);
    RCharacter* c = makeCharacter();
    c->showPose();
    SpeechAction speech(c, 500);
    Run run(&speech);
    speech.start();
    speech.halt();  // before the resources came
    // The list also shows cancelled reads, so it need not be empty yet. In that case the action
    // itself must be waiting for nothing.
    EXPECT_TRUE(pendingReads().empty() || speech.pending == 0);
    turns(100);
    EXPECT_EQ(c->state, RCharacter::kIdle);
    // A halted action can be started again and then asks for its resources anew.
    speech.start();
    ASSERT_TRUE(turnsUntil([&] { return c->state == RCharacter::kSpeaking; }));
    turns(20);
    speech.halt();
    EXPECT_EQ(c->speechSound, nullptr);
    // The halt takes away the separate head and body used for speaking and leaves the character
    // itself showing.
    EXPECT_FALSE(head(c)->visible);
    EXPECT_FALSE(body(c)->visible);
    EXPECT_TRUE(c->visible);
    turns(200);
    // Neither the halt before the arrival nor the one during the speech may complete the action,
    // even after two seconds.
    EXPECT_EQ(run.done.calls, 0);
}

// ---- what the Parts leave open, and the faults mended ----------------------------------------

TEST_F(CharacterActionTest, BadTypesAndMissingCharactersCompleteAtOnce) {
    load(false);
    RCharacter* c = makeCharacter();
    c->showPose();
    // None of these three types is accepted. Such an action completes inside start() and leaves
    // the character idle, so a wrong number in a script cannot block a queue.
    for (int type : {0, 9, -1}) {
        CharacterAction bad(c, type, 200);
        Run run(&bad);
        bad.start();
        EXPECT_EQ(run.done.calls, 1) << type;
        EXPECT_EQ(c->state, RCharacter::kIdle);
    }
    // The script class reports a bad type when the action is made, before anything is started.
    make("zero", "CharacterAction", {"c", "0"});
    EXPECT_TRUE(boxShown("Bad anim type."));

    platform::headless::clearMessageBoxLog();
    QXScriptableObject* speech = make("s", "SpeechAction", {"nobody", "500"});
    EXPECT_TRUE(boxes().empty());  // a speech says nothing about its name
    // These three report the missing character when they are made. The extra arguments matter to
    // CharacterAction; the pose classes need just the name.
    for (const char* cls : {"CharacterAction", "SettledPoseAction", "SetHidePoseAction"}) {
        platform::headless::clearMessageBoxLog();
        QXScriptableObject* a = make(cls, cls, {"nobody", "8", "200"});
        EXPECT_TRUE(boxShown("Character not found.")) << cls;
        EventCount finished(a, "finished");
        call(a, "halt");
        EXPECT_EQ(finished.count, 0);
        call(a, "start");
        // Without a character the start completes at once while the halt before it raised nothing,
        // so a script can still rely on "finished".
        EXPECT_EQ(finished.count, 1) << cls;
    }
    EventCount spoken(speech, "finished");
    call(speech, "halt");
    call(speech, "start");
    EXPECT_EQ(spoken.count, 1);

    // A character deleted after the action was made counts as none.
    SpeechAction late(c, 500);
    Run run(&late);
    // The action was made with a living character and has to find out at each use that it is gone.
    // The halt and the start together give exactly one completion.
    theHeap.forgetObject(c);
    late.halt();
    late.start();
    EXPECT_EQ(run.done.calls, 1);
}

TEST_F(CharacterActionTest, PoseTypesSkipTheNamedActionAndRefuseFrameEvents) {
    load(true);
    gAsyncLoading = 1;
    RCharacter* c = makeCharacter();
    c->showPose();
    CharacterAction enter(c, 1, 0);
    Counter frame;
    const QXLinkToObj<Counter> link = frame.link();
    // Type 1 moves the character along a path and plays no named animation, so there are no frames
    // to hang an event on. Both calls are refused with a box and record nothing.
    enter.addFrameLink(1, &link);
    enter.addFrameSound(1, 501);
    EXPECT_TRUE(boxShown("CharacterAction::addFrameLink"));
    EXPECT_TRUE(boxShown("CharacterAction::addFrameSound"));
    EXPECT_EQ(enter.frameEvents, nullptr);
    platform::headless::clearMessageBoxLog();
    Run run(&enter);
    enter.start();
    // The action id is 0 here and must not be looked up, since a failed lookup would show a box
    // for a valid pose type.
    EXPECT_TRUE(boxes().empty());  // no "Anim name not found."
    // Neither an animation nor the refused frame sound is fetched, so the path starts inside
    // start() even with background loading on.
    EXPECT_TRUE(pendingReads().empty());
    EXPECT_EQ(c->state, RCharacter::kPath);
    ASSERT_TRUE(turnsUntil([&] { return run.done.calls > 0; }));
}

TEST_F(CharacterActionTest, ScriptClassesDriveTheCharacter) {
    load(false);
    RCharacter* c = makeCharacter();
    call(c, "showPose");
    // The arguments are the character's name, the type and the id of the named action.
    QXScriptableObject* wave = make("w", "CharacterAction", {"c", "8", "200"});
    call(wave, "addFrameSound", {"2", "501"});
    auto* action = static_cast<CharacterAction*>(static_cast<SOBActionAdapter*>(wave)->action);
    EXPECT_EQ(action->type, 8);
    EXPECT_EQ(action->actionId, 200);
    ASSERT_NE(action->frameEvents, nullptr);
    EXPECT_EQ(action->frameEvents->countWaves(), 1);
    EventCount waved(wave, "finished");
    call(wave, "start");
    ASSERT_TRUE(turnsUntil([&] { return waved.count > 0; }));
    QXScriptableObject* hide = make("h", "SetHidePoseAction", {"c"});
    EventCount hid(hide, "finished");
    call(hide, "start");
    EXPECT_EQ(hid.count, 1);
    EXPECT_EQ(c->state, RCharacter::kHidden);
    QXScriptableObject* settled = make("p", "SettledPoseAction", {"c"});
    call(settled, "start");
    EXPECT_EQ(c->state, RCharacter::kIdle);
    QXScriptableObject* walk = make("k", "CharacterAction", {"c", "2", "999"});
    // Type 2 has no use for a named action, so the 999 is dropped and the id stays 0.
    EXPECT_EQ(static_cast<CharacterAction*>(static_cast<SOBActionAdapter*>(walk)->action)->actionId, 0);
}

TEST_F(CharacterActionTest, AnActionDeletedWhileItsCharacterActsLeavesNoLinkBehind) {
    load(false);
    RCharacter* c = makeCharacter();
    c->showPose();
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        Action* a = kind == 0   ? static_cast<Action*>(new SpeechAction(c, 500))
                    : kind == 1 ? static_cast<Action*>(new CharacterAction(c, 8, 200))
                                : static_cast<Action*>(new CharacterAnimAction(c, 200));
        Run run(a);
        a->start();
        // While the character acts it holds a link into the action. The destructor has to take it
        // back, or the end of the act would call a deleted object.
        ASSERT_NE(c->completionLink, nullptr);
        delete a;
        EXPECT_EQ(c->completionLink, nullptr);
        // Stopping would call any link still set, so the count of zero shows that none was left.
        c->stopCurrent();
        EXPECT_EQ(run.done.calls, 0);
    }
}

// A press on the animation of a named action that the scene's queue is
// playing: the interruption stops it (deleting that animation) inside the
// press.
TEST_F(CharacterActionTest, APressOnTheRunningActionInterruptsItsQueue) {
    load(false);
    actiontest::StandInScene scene;
    RCharacter* c = makeCharacter();
    c->showPose();
    EventCount clicked(c, "clicked");
    scene.queue.addToBack(new CharacterAction(c, 8, 200));
    scene.queue.start();
    // Two turns let the queued action get going, so that its animation lies under the press.
    turns(2);
    ASSERT_NE(c->findAction(200)->anim, nullptr);
    pressAt(1, 1);
    // The click is still delivered although the animation that was pressed is deleted while the
    // press is being handled.
    EXPECT_EQ(clicked.count, 1);
    EXPECT_EQ(c->findAction(200)->anim, nullptr);
    // The queue reports its end once, and it does so inside the press, as no turn has run since.
    EXPECT_EQ(scene.events, std::vector<std::string>{"queueFinished"});
    EXPECT_EQ(c->state, RCharacter::kIdle);
    turns(50);
}

// The road from a click to a spoken answer, on the stand-in scene.
TEST_F(CharacterActionTest, AClickInterruptsTheQueueAndItsHandlerQueuesASpeech) {
    load(false);
    actiontest::StandInScene scene;
    RCharacter* c = makeCharacter();
    c->showPose();
    // The press at 55, 35 falls inside this spot.
    auto* spot = static_cast<RCHotSpot*>(make("spot", "RCHotSpot", {"50", "30", "60", "40", "0"}));
    // Stands in for the game's click handler: it fills the scene's queue, sets its own end report
    // and starts the queue again, all from within the press.
    struct Road {
        actiontest::StandInScene* scene;
        RCharacter* c;
        void hit() {
            scene->events.push_back("hit");
            scene->queue.addToBack(new SpeechAction(c, 501));
            const QXLinkToObj<Road> finished(this, &Road::queueFinished);
            scene->queue.setDoneLink(&finished);
            scene->queue.start();
        }
        void queueFinished() { scene->events.push_back("queueFinished"); }
    } road{&scene, c};
    const QXLinkToObj<Road> hit(&road, &Road::hit);
    spot->bindEvent("hit", &hit, nullptr);
    // It does not finish by itself, so the queue is still busy when the press comes and has
    // something to be interrupted.
    auto* running = new actiontest::TestAction("running");
    scene.queue.addToBack(running);
    scene.queue.start();
    pressAt(55, 35);
    // Both events come inside the press and in this order. The interruption has to be over before
    // the handler runs, or it would also throw out the speech the handler has just queued.
    ASSERT_EQ(scene.events.size(), 2u);
    EXPECT_EQ(scene.events[0], "queueFinished");  // the interrupted queue
    EXPECT_EQ(scene.events[1], "hit");
    EXPECT_EQ(c->state, RCharacter::kSpeaking);
    ASSERT_TRUE(turnsUntil([&] { return scene.events.size() > 2; }));
    // This second report comes from the link that the handler set, after the speech has ended.
    EXPECT_EQ(scene.events[2], "queueFinished");
    EXPECT_EQ(c->state, RCharacter::kIdle);
}

}  // namespace
