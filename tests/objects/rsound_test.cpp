// RSound and SndPlyr: once, loop and repeat after a pause; "finished" and
// the done link copied before it; sounds deleted by their own end.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "objects/objects_fixture.h"
#include "objects/ralarm.h"
#include "objects/rsound.h"
#include "runtime/alerts.h"

namespace objtest {
namespace {

class RSoundTest : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        // Sound 200 lasts about 0.2 s and sound 201 about 0.1 s. The waits in the tests are chosen
        // from these lengths, at 10 ms a turn.
        resourcesInMemory({{"WAVE", 200, wave(2205)}, {"WAVE", 201, wave(1102)}});
    }
    // Counts the starts of a sound through its start link.
    struct Starts {
        int count = 0;
        void hit() { ++count; }
    };
    // The link is a local that is gone when this returns, so counting relies on the sound keeping
    // its own copy. The counter is held by address and must outlive the playing.
    static void countStarts(RSound* s, Starts& starts) {
        const QXLinkToObj<Starts> link(&starts, &Starts::hit);
        s->setStartLink(&link);
    }
};

// With no second word the sound loops. Each pass gives "finished" and the done link one call, and
// a stop adds exactly one more to both.
TEST_F(RSoundTest, MadeWithANumberAloneItLoopsUntilStopped) {
    auto* s = static_cast<RSound*>(make("s", "RSound", {"200"}));
    ASSERT_TRUE(s && s->hasSound());
    EventCount finished(s, "finished");
    Counter done;
    const auto link = done.link();
    s->setDoneLink(&link);
    Starts starts;
    countStarts(s, starts);
    call(s, "start");
    turns(200);  // 2 s: ten lengths of the sound
    // The wave sound reports every pass; the sound goes on playing.
    EXPECT_GE(starts.count, 8);
    // The number of passes depends on timing, so it is taken just before the stop and the later
    // checks are relative to it.
    const int passes = finished.count;
    EXPECT_EQ(done.calls, passes);
    call(s, "stop");
    EXPECT_EQ(finished.count, passes + 1);
    EXPECT_EQ(done.calls, passes + 1);
    const int startsAtStop = starts.count;
    // A further second, about five lengths of the sound, would reveal a loop that outlived the
    // stop.
    turns(100);
    EXPECT_EQ(finished.count, passes + 1);
    EXPECT_EQ(done.calls, passes + 1);
    EXPECT_EQ(starts.count, startsAtStop);
}

TEST_F(RSoundTest, ANegativeRepeatPlaysOnce) {
    auto* s = static_cast<RSound*>(make("s", "RSound", {"201", "-5"}));
    ASSERT_NE(s, nullptr);
    // The negative value given is not kept as it is: -5 is stored as -1, the value for playing
    // once.
    EXPECT_EQ(s->repeat, -1);
    EventCount finished(s, "finished");
    call(s, "start");
    // Two seconds are many times the length of sound 201, so a sound that looped would finish more
    // than once.
    turns(200);
    EXPECT_EQ(finished.count, 1);
}

TEST_F(RSoundTest, RepeatPlaysAgainThatManySecondsAfterEachEnd) {
    auto* s = static_cast<RSound*>(make("s", "RSound", {"200", "3"}));
    ASSERT_TRUE(s && s->alarm);
    EventCount finished(s, "finished");
    Starts starts;
    countStarts(s, starts);
    call(s, "start");
    ASSERT_TRUE(turnsUntil([&] { return starts.count == 1; }));
    // A stop by hand counts as an end, so it fires "finished" and also begins the pause of 3 s.
    call(s, "stop");
    EXPECT_EQ(finished.count, 1);
    const uint32_t stoppedAt = milliseconds();
    // 500 turns are 5 s, enough for the pause. The 200 ms of slack below cover the steps between
    // the alarm and the start.
    ASSERT_TRUE(turnsUntil([&] { return starts.count == 2; }, 500));
    const uint32_t again = milliseconds() - stoppedAt;
    EXPECT_GE(again, 3000u);
    EXPECT_LT(again, 3200u);
    // The natural end starts the next pause too.
    ASSERT_TRUE(turnsUntil([&] { return finished.count == 2; }, 100));
    ASSERT_TRUE(turnsUntil([&] { return starts.count == 3; }, 500));
}

TEST_F(RSoundTest, EachStartOfASoundIsARunLogLine) {
    // The process id in the name keeps test processes running at the same time from sharing one
    // log.
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-rsound_log.txt";
    ASSERT_TRUE(openGameLog(path));
    auto* s = static_cast<RSound*>(make("s", "RSound", {"201", "-1"}));
    ASSERT_NE(s, nullptr);
    call(s, "start");
    turns(200);
    call(s, "start");
    // The log is closed before it is read, so both lines are in the file.
    closeGameLog();
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "sound 201\nsound 201\n");
    std::remove(path.c_str());
}

TEST_F(RSoundTest, AFinishedHandlerThatSetsANewDoneLinkLeavesThisEndToTheOldOne) {
    auto* s = static_cast<RSound*>(make("s", "RSound", {"201", "-1"}));
    ASSERT_NE(s, nullptr);
    Counter oldDone, newDone;
    const auto oldLink = oldDone.link(), newLink = newDone.link();
    s->setDoneLink(&oldLink);
    EventCount finished(s, "finished");
    // The handler replaces the done link while an end is being reported. That end must still call
    // the old link, which was taken before the handler ran; the new one serves from the next end
    // on.
    finished.then = [&] { s->setDoneLink(&newLink); };
    call(s, "start");
    ASSERT_TRUE(turnsUntil([&] { return finished.count == 1; }));
    EXPECT_EQ(oldDone.calls, 1);
    EXPECT_EQ(newDone.calls, 0);
    // The handler is cleared so that the second end runs with the link as it now stands.
    finished.then = nullptr;
    call(s, "start");
    ASSERT_TRUE(turnsUntil([&] { return finished.count == 2; }));
    EXPECT_EQ(oldDone.calls, 1);
    EXPECT_EQ(newDone.calls, 1);
}

// Covers playing once, looping and repeating after a pause. The done link deletes the sound while
// the sound's own code is still calling it, so nothing after that call may touch the object.
TEST_F(RSoundTest, ASoundMayBeDeletedInsideItsOwnDoneLink) {
    for (const char* repeat : {"-1", "0", "2"}) {
        auto* s = new RSound(201, std::atoi(repeat));
        Counter done;
        // The pointer is captured by reference and set to null, which is how the code below learns
        // that the sound is gone.
        done.then = [&] {
            delete s;
            s = nullptr;
        };
        const auto link = done.link();
        s->setDoneLink(&link);
        s->play();
        turns(5);
        // A looping sound is ended by hand. The null check covers a sound that was already deleted
        // during the turns above.
        if (s && std::string(repeat) == "0") s->stop();
        ASSERT_TRUE(turnsUntil([&] { return s == nullptr; })) << repeat;
        // A few more turns after the deletion give any task left behind by the sound a chance to
        // run.
        turns(5);
    }
}

TEST_F(RSoundTest, ProblemsAreReportedAndTheObjectHasNoSound) {
    struct Case {
        int32_t id;
        const char* text;
    };
    // An id of 0 and an id that no resource has are reported with different texts, both from the
    // constructor.
    const Case cases[] = {{0, "RSound constructor -- resID is 0"}, {777, "Sound id not found: 777"}};
    for (const Case& c : cases) {
        platform::headless::clearMessageBoxLog();
        RSound s(c.id, -1);
        EXPECT_FALSE(s.hasSound());
        EXPECT_EQ(boxes(), std::vector<std::string>{c.text});
        s.play();
        s.stop();
        s.pause();
        s.resume();
        // Of the four calls just play adds a box; stop, pause and resume on an object without
        // sound do nothing visible.
        EXPECT_EQ(boxes(), (std::vector<std::string>{c.text, "RSound::play -- No Sound ID Provided!"}));
    }
    // The box the sound shows itself goes to the run log.
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-rsound_log.txt";
    ASSERT_TRUE(openGameLog(path));
    RSound(0, -1).play();
    closeGameLog();
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("message box \"RSound::play -- No Sound ID Provided!\" -> 1"), std::string::npos) << text;
    std::remove(path.c_str());
}

TEST_F(RSoundTest, SndPlyrCutsTheFirstSoundWithoutFinished) {
    auto* p = static_cast<SndPlyr*>(make("p", "SndPlyr"));
    ASSERT_NE(p, nullptr);
    call(p, "playSound", {"200"});
    ASSERT_NE(p->current, nullptr);
    // 30 ms is well inside the 0.2 s of sound 200, so the next request interrupts a sound that is
    // still playing.
    turns(3);
    call(p, "playSound", {"201"});
    RSound* second = p->current;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->resourceId, 201);
    Starts starts;
    countStarts(second, starts);
    // Had the first sound ended with its completion, the second would be
    // gone: the release step runs only at the end of the second.
    ASSERT_TRUE(turnsUntil([&] { return starts.count == 1; }));
    EXPECT_EQ(p->current, second);
    // The player lets go of the sound at its end, so from here the pointer in second must not be
    // used.
    ASSERT_TRUE(turnsUntil([&] { return p->current == nullptr; }));
}

TEST_F(RSoundTest, CopiesAreRefused) {
    RSound s(200, -1);
    EXPECT_EQ(s.clone(), nullptr);
    SndPlyr p;
    EXPECT_EQ(p.clone(), nullptr);
}

}  // namespace
}  // namespace objtest
