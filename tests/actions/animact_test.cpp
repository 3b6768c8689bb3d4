// Animation actions: making and playing at once or after the resources
// arrived, the sound that starts the animation, completion at the pause
// command, halts, recorded settings, borrowed animations and the script
// factories.
#include <gtest/gtest.h>

#include "actions/animact.h"
#include "objects/objects_fixture.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "runtime/asyncload.h"
#include "runtime/resgroup.h"

namespace objtest {
namespace {

// Three pictures, the pause, a fourth picture.
const std::vector<AseqEntry> kFlare{pic(0), pic(1), pic(2), kPause, pic(3), kEnd};

// The cases drive animation actions against one small set of resources, placed either in memory,
// where requests are answered inside the call, or in a group file, where answers come some turns
// later. Sequence 100 contains a pause command and 101 does not, and that difference decides
// whether an action completes. The helpers read the visible results: which picture is up, which
// reads are outstanding and whether a sound is still in the mixer.
class AnimActionTest : public ObjectFixture {
protected:
    // Sound 200 is the 400 ms one that outlasts the 300 ms before the pause of sequence 100. By
    // the same measure 201 and 202 last about 50 ms, short enough to be over before the pause.
    std::vector<GroupResource> resources() const {
        return {{"ASEQ", 100, anim({kFlare})},
                {"ASEQ", 101, anim({{pic(0), pic(1), kEnd}})},
                {"WAVE", 200, wave(4410)},
                {"WAVE", 201, wave(550)},
                {"WAVE", 202, wave(550)}};
    }
    // Finds the picture by comparing cel pointers, so it answers with an index into the
    // animation's own cels, or -1 when the current cel is none of them.
    static int shown(const RAnimation* a) {
        for (int i = 0; i < a->celCount; ++i)
            if (a->celAt(i) == a->currentCel) return i;
        return -1;
    }
    // "type number" of each background read still listed, in order.
    static std::vector<std::string> reads() {
        std::vector<std::string> out;
        ResourceGroupFile* f = ResourceRegistry::openFile("file.grp");
        // A file that cannot be opened and a file with no load list both count as having no reads.
        if (!f || !f->pendingLoads()) return out;
        // A withdrawn read can still be linked here, marked as cancelled or stripped of its
        // completion. Skipping those lets a test see the effect of a halt at once, without running
        // turns first.
        for (auto* e = f->pendingLoads()->records.head; e; e = e->next)
            if (!e->item->cancelled && e->item->hasCompletion())
                out.push_back(e->item->type + " " + std::to_string(e->item->number));
        return out;
    }
    // A wave counts as sounding while it is in any of three mixer sets, playing, draining or
    // silent. A missing sound, or one that holds no wave, is not sounding.
    static bool sounding(const RSound* s) {
        if (!s || !s->waveSound) return false;
        QXWaveMixer& m = waveMixer();
        return m.playing.contains(s->waveSound) || m.draining.contains(s->waveSound) ||
               m.silent.contains(s->waveSound);
    }
};

TEST_F(AnimActionTest, MadeAndStartedInsideStartWhenNothingIsToBeFetched) {
    resourcesInMemory(resources());
    for (int32_t async : {0, 1}) {
        gAsyncLoading = async;
        // The cast keeps the last argument a number, because a literal 0 would also convert to a
        // null pointer. A literal such as 200 needs no cast.
        AnimAction a(100, 4, 5, 3, int16_t(0));
        a.start();
        // No turn has run since start(), so the animation must have been made inside that call,
        // with background loading off and on alike.
        ASSERT_NE(a.anim, nullptr) << async;
        EXPECT_TRUE(a.anim->isVisible());
        EXPECT_EQ(a.anim->state, kAnimRunning);
        EXPECT_EQ(a.anim->z, 3);
        EXPECT_EQ(a.anim->clickable, 0);
        EXPECT_STREQ(a.anim->className, "RAnimation");
    }
}

TEST_F(AnimActionTest, CompletesAtThePauseCommandAndHidesTheAnimation) {
    resourcesInMemory(resources());
    AnimAction a(100, 0, 0, 0, int16_t(0));
    Counter done;
    const auto link = done.link();
    a.setDoneLink(&link);
    a.start();
    // The counts fit turns of 10 ms and pictures of 100 ms: 25 turns reach 250 ms, inside the
    // third picture, and ten more reach 350 ms, past the pause at 300 ms.
    turns(25);  // pictures 0, 1, 2
    EXPECT_EQ(done.calls, 0);
    turns(10);  // the pause: picture 3, then the pause link after the pass
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(a.anim->isVisible());
    EXPECT_EQ(a.anim->state, kAnimStopped);
    // The completion goes out through the done link and leaves the done flag at zero.
    EXPECT_EQ(a.isDone(), 0);
}

TEST_F(AnimActionTest, WithoutAPauseCommandItNeverCompletes) {
    resourcesInMemory(resources());
    AnimAction a(101, 0, 0, 0, int16_t(0));
    Counter done;
    const auto link = done.link();
    a.setDoneLink(&link);
    a.start();
    // Two pictures are over long before 100 turns. The animation then stops and hides by itself,
    // but the action waits for a pause command, which sequence 101 lacks.
    turns(100);
    EXPECT_FALSE(a.anim->isVisible());
    EXPECT_EQ(a.anim->state, kAnimStopped);
    EXPECT_EQ(done.calls, 0);
}

TEST_F(AnimActionTest, RequestsItsResourcesInOrderAndStartsAfterTheLast) {
    resourcesInFile(resources());
    gAsyncLoading = 1;
    AnimAction a(100, 0, 0, 0, 200);
    a.addFrameSound(2, 201);
    a.addFrameSound(3, 202);
    a.start();
    EXPECT_EQ(a.anim, nullptr);
    // One request for the sequence, one for the starting sound and one for each of the two frame
    // sounds. The count falls as they arrive, and the animation is made when it reaches zero.
    EXPECT_EQ(a.pending, 4);
    EXPECT_EQ(reads(), (std::vector<std::string>{"ASEQ 100", "WAVE 200", "WAVE 201", "WAVE 202"}));
    ASSERT_TRUE(turnsUntil([&] { return a.anim != nullptr; }));
    EXPECT_EQ(a.pending, 0);
    ASSERT_NE(a.anim->frameEvents, nullptr);
    // The starting sound 200 is not among the frame events, so two remain of the three sounds.
    EXPECT_EQ(a.anim->frameEvents->count, 2);
    // Because the action waited for the frame sounds too, the first event already holds its sound
    // when the animation appears.
    EXPECT_TRUE(a.anim->frameEvents->head->item->sound->hasSound());
}

TEST_F(AnimActionTest, AHaltBeforeArrivalCancelsEveryRequest) {
    resourcesInFile(resources());
    gAsyncLoading = 1;
    AnimAction a(100, 0, 0, 0, 200);
    a.addFrameSound(2, 201);
    Counter done;
    const auto link = done.link();
    a.setDoneLink(&link);
    a.start();
    // The three reads are sequence 100, the starting sound 200 and the frame sound 201.
    EXPECT_EQ(reads().size(), 3u);
    a.halt();
    EXPECT_TRUE(reads().empty());
    // Gives a read that was already under way time to end. Its arrival must neither make the
    // animation nor complete the halted action.
    turns(100);
    EXPECT_EQ(a.anim, nullptr);
    EXPECT_EQ(done.calls, 0);
}

TEST_F(AnimActionTest, WithASoundItStandsOnItsFirstPictureUntilTheSoundStartsAndCutsItAtThePause) {
    resourcesInMemory(resources());
    AnimAction a(100, 0, 0, 0, 200);
    Counter done;
    const auto link = done.link();
    a.setDoneLink(&link);
    a.start();
    ASSERT_NE(a.anim, nullptr);
    ASSERT_NE(a.sound, nullptr);
    EXPECT_TRUE(a.anim->isVisible());
    EXPECT_EQ(shown(a.anim), 0);
    // The animation is visible but does not run yet; the start of the sound sets it going, which
    // keeps picture and sound together.
    EXPECT_NE(a.anim->state, kAnimRunning);
    ASSERT_TRUE(turnsUntil([&] { return a.anim->state == kAnimRunning; }, 50));
    // The start link serves one start of the sound and is gone once the animation runs.
    EXPECT_EQ(a.sound->startLink, nullptr);
    ASSERT_TRUE(turnsUntil([&] { return done.calls == 1; }, 100));
    EXPECT_FALSE(sounding(a.sound));  // 400 ms of sound cut at 300 ms
}

TEST_F(AnimActionTest, RecordedSettingsReachTheAnimationWhenItIsMade) {
    resourcesInMemory(resources());
    AnimAction a(100, 0, 0, 0, int16_t(0));
    // One remap pair, colour 10 to colour 20. The count passed below is in pairs, not bytes, and
    // the second byte is what shows up at index 1 of the animation's table.
    const uint8_t pairs[] = {10, 20};
    a.setColorRemap(1, pairs, 1);
    a.setFrameRate(25);
    a.setCursor(1930);
    Counter frame;
    const auto link = frame.link();
    a.addFrameLink(1, &link);
    a.addFrameSound(2, 201);
    // The settings above had no animation to go to, so the action has to keep them until start()
    // makes one.
    EXPECT_EQ(a.anim, nullptr);
    a.start();
    RAnimation* r = a.anim;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->remapCount, 1);
    ASSERT_NE(r->remapTable, nullptr);
    EXPECT_NE(r->remapTable, a.remapTable);  // copied once more
    EXPECT_EQ(r->remapTable[1], 20);
    EXPECT_EQ(r->frameRate, 25);
    // An animation with a frame rate of its own no longer follows the shared clock.
    EXPECT_EQ(r->useSharedClock, 0);
    EXPECT_EQ(r->cursor, 1930);
    ASSERT_NE(r->frameEvents, nullptr);
    // The frame link and the frame sound share one list, so one of each gives two events.
    EXPECT_EQ(r->frameEvents->count, 2);
    turns(2);
    EXPECT_EQ(frame.calls, 1);
    // Settings given now go to the animation at once.
    a.setCursor(1931);
    EXPECT_EQ(r->cursor, 1931);
    a.addFrameSound(3, 202);
    EXPECT_EQ(r->frameEvents->count, 3);
}

TEST_F(AnimActionTest, AnAnimationWithoutDataCompletesAtOnceAfterTheMessage) {
    resourcesInMemory(resources());
    for (int32_t async : {0, 1}) {
        gAsyncLoading = async;
        // Without this the box from the first round would satisfy the check in the second.
        platform::headless::clearMessageBoxLog();
        AnimAction a(555, 0, 0, 0, int16_t(0));
        Counter done;
        const auto link = done.link();
        a.setDoneLink(&link);
        a.start();
        // Completing inside start() keeps whatever waits for this action from hanging on an
        // animation that can never reach a pause.
        EXPECT_EQ(done.calls, 1) << async;
        EXPECT_TRUE(boxShown("555"));
    }
    theHeap.init();
    // Sequence 556 does not exist either, yet the script object is still made. The play action
    // therefore has a target without pictures and must complete just the same.
    auto* broken = make("broken", "RAnimation", {"556", "0", "0", "0"});
    ASSERT_NE(broken, nullptr);
    PlayAnimAction play(static_cast<RAnimation*>(broken), 0, 0);
    Counter done;
    const auto link = done.link();
    play.setDoneLink(&link);
    play.start();
    EXPECT_EQ(done.calls, 1);
}

TEST_F(AnimActionTest, PlayAnimActionHaltsVisibleOnItsFirstPictureOrHidden) {
    resourcesInMemory(resources());
    for (int32_t hide : {0, 1}) {
        RAnimation anim(100, 0, 0);
        PlayAnimAction a(&anim, 0, hide);
        a.start();
        // 150 ms lie in the second picture, so the return to picture 0 after the halt is a real
        // change.
        turns(15);
        EXPECT_EQ(shown(&anim), 1);
        a.halt();
        EXPECT_EQ(anim.isVisible(), hide == 0) << hide;
        if (!hide) {
            EXPECT_EQ(shown(&anim), 0);
            EXPECT_EQ(anim.state, kAnimHalted);
        }
        // The borrowed animation must not keep a link into the action, whichever way it was
        // halted.
        EXPECT_EQ(anim.pauseLink, nullptr);
    }
}

TEST_F(AnimActionTest, BorrowedAnimationsGetTheirPauseLinkBack) {
    resourcesInMemory(resources());
    RAnimation anim(100, 0, 0);
    {
        // The action lives on the heap so that it can be deleted while the animation it borrowed
        // lives on.
        auto* play = new PlayAnimAction(&anim, 201, 1);
        Counter done;
        const auto link = done.link();
        play->setDoneLink(&link);
        play->start();
        ASSERT_TRUE(turnsUntil([&] { return done.calls == 1; }, 100));
        EXPECT_EQ(anim.pauseLink, nullptr);
        EXPECT_FALSE(anim.isVisible());
        // Played again and deleted while its pause link waits in the queue.
        play->start();
        // Stops short of the pause at 300 ms, so that the next tick can be made by hand.
        turns(25);
        platform::headless::advanceTime(100);
        // Ticking the animation directly puts its pause link in the event queue without running
        // the queue. A normal turn would deliver it at once and leave nothing waiting.
        anim.tick();
        EXPECT_GE(EventQ::count(), 1);
        delete play;
        EXPECT_EQ(anim.pauseLink, nullptr);
        turns(5);
        // The count stays at the one completion of the first run: deleting the action also
        // disarmed the link already in the queue.
        EXPECT_EQ(done.calls, 1);
    }
    {
        auto* a = new AnimAction(&anim, int16_t(0));
        a->start();
        EXPECT_NE(anim.pauseLink, nullptr);
        delete a;
        EXPECT_EQ(anim.pauseLink, nullptr);
        anim.loopCount = 0;
        turns(50);  // pausing again reaches no deleted action
    }
}

TEST_F(AnimActionTest, ShowAndHideCompleteAtOnceAlsoWhenHalted) {
    resourcesInMemory(resources());
    RAnimation anim(100, 0, 0);
    Counter done;
    const auto link = done.link();
    ShowAnimAction show(&anim);
    show.setDoneLink(&link);
    // The halt comes without any start before it and still shows the animation and completes,
    // which makes the first of the two completions counted below.
    show.halt();
    EXPECT_TRUE(anim.isVisible());
    EXPECT_EQ(anim.state, kAnimStopped);  // shown, not played
    HideAnimAction hide(&anim);
    hide.setDoneLink(&link);
    // Gives the hide action a running animation, so that its stopping is tested along with its
    // hiding.
    anim.play();
    hide.start();
    EXPECT_FALSE(anim.isVisible());
    EXPECT_EQ(anim.state, kAnimStopped);
    EXPECT_EQ(done.calls, 2);
}

TEST_F(AnimActionTest, FactoriesNamingNoAnimationMakeActionsWithoutATarget) {
    resourcesInMemory(resources());
    // An object that exists but is no animation. Naming it must have the same result as naming
    // nothing.
    make("sound", "RSound", {"201", "-1"});
    struct Case {
        const char* className;
        const char* name;
    };
    const Case cases[] = {{"ShowAnimAction", "nothing"}, {"HideAnimAction", "sound"}, {"PlayAnimAction", "nothing"}};
    for (const Case& c : cases) {
        platform::headless::clearMessageBoxLog();
        auto* adapter = static_cast<SOBActionAdapter*>(make("act", c.className, {c.name, "0", "0"}));
        ASSERT_NE(adapter, nullptr) << c.className;
        EXPECT_TRUE(boxShown(c.name)) << c.className;
        EventCount finished(adapter, "finished");
        call(adapter, "halt");
        // Without a target a halt raises nothing, while the start below raises "finished" inside
        // the call, so a script waiting for it goes on.
        EXPECT_EQ(finished.count, 0);
        call(adapter, "start");
        EXPECT_EQ(finished.count, 1) << c.className;
    }
}

TEST_F(AnimActionTest, ScriptAnimActionTakesWordsFrameSoundsAndACursor) {
    resourcesInMemory(resources());
    auto* adapter = static_cast<SOBActionAdapter*>(make("flare", "AnimAction", {"100", "-1", "-1", "7", "0"}));
    ASSERT_NE(adapter, nullptr);
    auto* a = static_cast<AnimAction*>(adapter->action);
    // The script's -1 for a coordinate is stored as 11111, whereas z is taken as written.
    EXPECT_EQ(a->x, 11111);
    EXPECT_EQ(a->y, 11111);
    EXPECT_EQ(a->z, 7);
    call(adapter, "addFrameSound", {"2", "201"});
    // The animation does not exist yet. The adapter reads the value back from the action's record,
    // and start() passes it on.
    adapter->setProperty("cursor", "1933");
    EXPECT_EQ(get(adapter, "cursor"), "1933");
    EventCount finished(adapter, "finished");
    call(adapter, "start");
    EXPECT_EQ(a->anim->cursor, 1933);
    ASSERT_TRUE(turnsUntil([&] { return finished.count == 1; }, 100));
}

TEST_F(AnimActionTest, DeferredListsCountRequestAndTransfer) {
    resourcesInMemory(resources());
    DeferredFrameEventList list;
    Counter c;
    const auto link = c.link();
    list.addFrameSound(1, 201);
    list.addFrameLink(2, &link);
    list.addFrameSound(3, 202);
    EXPECT_EQ(list.countWaves(), 2);
    Counter arrived;
    const auto arrivedLink = arrived.link();
    list.requestWaves(&arrivedLink);
    // The link is called once for each wave and not once for the list, so a caller has to count
    // the answers against countWaves().
    EXPECT_EQ(arrived.calls, 2);  // in memory: answered at once
    RAnimation anim(100, 0, 0);
    list.transferTo(&anim);
    // Transferring copies the events and leaves the list as it was: twice three events make six on
    // the animation, while the list still has three.
    list.transferTo(&anim);
    ASSERT_NE(anim.frameEvents, nullptr);
    EXPECT_EQ(anim.frameEvents->count, 6);
    EXPECT_EQ(list.specs.count, 3);
}

TEST_F(AnimActionTest, DeletedWhileItsRequestsAreOutTheyAreWithdrawn) {
    resourcesInFile(resources());
    gAsyncLoading = 1;
    auto* a = new AnimAction(100, 0, 0, 0, 200);
    a->addFrameSound(2, 201);
    a->start();
    EXPECT_EQ(reads().size(), 3u);
    delete a;
    EXPECT_TRUE(reads().empty());
    auto* anim = new RAnimation(101, 0, 0);
    auto* play = new PlayAnimAction(anim, 202, 0);
    // The single read belongs to the action, since it vanishes with the action while the animation
    // is still alive.
    play->start();
    EXPECT_EQ(reads().size(), 1u);
    delete play;
    EXPECT_TRUE(reads().empty());
    // The turns show that nothing arrives for the deleted actions. The animation was lent, not
    // given, so it is deleted here.
    turns(50);
    delete anim;
}

}  // namespace
}  // namespace objtest
