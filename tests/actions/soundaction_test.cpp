// SoundAction: playing at once or after its resource arrived, halts while
// waiting and while playing, restarts, and sounds that cannot be made.
#include <gtest/gtest.h>

#include "actions/soundaction.h"
#include "objects/objects_fixture.h"
#include "objects/rsound.h"
#include "runtime/asyncload.h"
#include "runtime/registry.h"
#include "runtime/resgroup.h"

namespace objtest {
namespace {

// True while the sound's wave is in any of the mixer's three lists, so a wave that is draining or
// silent still counts. A null sound, or one without a wave, gives false, which lets a test pass an
// action's sound before it has been made.
bool sounding(const RSound* s) {
    if (!s || !s->waveSound) return false;
    QXWaveMixer& m = waveMixer();
    return m.playing.contains(s->waveSound) || m.draining.contains(s->waveSound) || m.silent.contains(s->waveSound);
}

class SoundActionTest : public ObjectFixture {
protected:
    // Background reads whose completion still waits to be called.
    int32_t pendingReads() {
        // Cancelled records are skipped even if they are still linked in the list, so a withdrawn
        // request lowers the count at once. No file or no list of loads counts as 0.
        ResourceGroupFile* f = ResourceRegistry::openFile("file.grp");
        int32_t n = 0;
        if (f && f->pendingLoads())
            for (auto* e = f->pendingLoads()->records.head; e; e = e->next)
                n += !e->item->cancelled && e->item->hasCompletion();
        return n;
    }
};

TEST_F(SoundActionTest, PlaysInsideStartWithAsynchronousLoadingOffOrTheResourceInMemory) {
    resourcesInMemory({{"WAVE", 200, wave(1102)}});
    for (int32_t async : {0, 1}) {
        gAsyncLoading = async;
        SoundAction a(200);
        Counter done;
        const auto link = done.link();
        a.setDoneLink(&link);
        a.start();
        // No turn has run since start(), so the sound must have been made and started inside that
        // call in both passes.
        EXPECT_TRUE(sounding(a.sound)) << async;
        EXPECT_STREQ(a.sound->className, "RSound");
        ASSERT_TRUE(turnsUntil([&] { return done.calls == 1; })) << async;
        // The completion is reported through the link alone: isDone() still answers 0 after the
        // link was called.
        EXPECT_EQ(a.isDone(), 0);
    }
}

TEST_F(SoundActionTest, WaitsForItsResourceAndAHaltWithdrawsTheRequest) {
    resourcesInFile({{"WAVE", 200, wave(1102)}});
    gAsyncLoading = 1;
    SoundAction a(200);
    Counter done;
    const auto link = done.link();
    a.setDoneLink(&link);
    a.start();
    EXPECT_EQ(a.sound, nullptr);
    EXPECT_EQ(a.waiting, 1);
    EXPECT_EQ(pendingReads(), 1);
    a.halt();
    EXPECT_EQ(pendingReads(), 0);
    // These turns give a completion that escaped the halt time to arrive; it would make the sound
    // or count a call.
    turns(50);
    EXPECT_EQ(a.sound, nullptr);
    EXPECT_EQ(done.calls, 0);
    // Started again, it asks again and plays once the resource is there.
    a.start();
    EXPECT_EQ(a.requested, 1);
    ASSERT_TRUE(turnsUntil([&] { return a.sound != nullptr; }));
    EXPECT_TRUE(sounding(a.sound));
    ASSERT_TRUE(turnsUntil([&] { return done.calls == 1; }));
}

TEST_F(SoundActionTest, HaltedWhilePlayingItStopsWithoutCompleting) {
    // The wave's argument is four times the 1102 used elsewhere, so that the sound is still
    // playing when the halt comes five turns later.
    resourcesInMemory({{"WAVE", 200, wave(4410)}});
    auto* adapter = make("s", "SoundAction", {"200"});
    ASSERT_NE(adapter, nullptr);
    EventCount finished(adapter, "finished");
    call(adapter, "start");
    auto* a = static_cast<SoundAction*>(static_cast<SOBActionAdapter*>(adapter)->action);
    ASSERT_TRUE(a && sounding(a->sound));
    turns(5);
    call(adapter, "halt");
    EXPECT_FALSE(sounding(a->sound));
    turns(100);
    EXPECT_EQ(finished.count, 0);
    // A second start plays the same sound again with a fresh completion.
    RSound* sound = a->sound;
    call(adapter, "start");
    // The same pointer shows that the halt keeps the RSound and that the next start reuses it. The
    // count of 1 below therefore belongs wholly to the second run, since the halted one added
    // nothing.
    EXPECT_EQ(a->sound, sound);
    ASSERT_TRUE(turnsUntil([&] { return finished.count == 1; }));
}

TEST_F(SoundActionTest, ASoundThatCannotBeMadeCompletesAfterItsMessages) {
    resourcesInMemory({{"WAVE", 200, wave()}});
    for (int32_t async : {0, 1}) {
        gAsyncLoading = async;
        // The check below compares the whole log, so without this the second pass would find four
        // messages instead of two.
        platform::headless::clearMessageBoxLog();
        SoundAction a(999);
        Counter done;
        const auto link = done.link();
        a.setDoneLink(&link);
        a.start();
        // The link was already called when start() returned, with no turn in between, so an owner
        // waiting for this action is not held up by a missing sound.
        EXPECT_EQ(done.calls, 1) << async;
        EXPECT_EQ(boxes(), (std::vector<std::string>{"Sound id not found: 999", "RSound::play -- No Sound ID Provided!"}));
    }
}

TEST_F(SoundActionTest, AGivenSoundStaysTheCallers) {
    resourcesInMemory({{"WAVE", 200, wave(1102)}});
    // Declared outside the inner block so that it outlives the action, which only borrows it.
    RSound sound(200, -1);
    {
        SoundAction a(&sound);
        Counter done;
        const auto link = done.link();
        a.setDoneLink(&link);
        a.start();
        EXPECT_TRUE(sounding(&sound));
    }  // deleted while the sound plays: the sound no longer completes it
    ASSERT_TRUE(turnsUntil([&] { return !sounding(&sound); }));
    // A link left here would lead to an action that no longer exists.
    EXPECT_EQ(sound.doneLink, nullptr);
}

TEST_F(SoundActionTest, DeletedWhileItsRequestIsOutItIsNeverCalledBack) {
    resourcesInFile({{"WAVE", 200, wave(1102)}});
    gAsyncLoading = 1;
    auto* a = new SoundAction(200);
    a->start();
    EXPECT_EQ(pendingReads(), 1);
    delete a;
    EXPECT_EQ(pendingReads(), 0);
    // There is nothing to compare here: a callback that still reached the deleted action would
    // have to show itself during these turns.
    turns(50);
}

}  // namespace
}  // namespace objtest
