// MovieAction: sounds, wave device, file caching and the click catcher held
// for the movie and given back at its end, a halt, a click with and without
// the question; StartNIBAction and EndNIBAction in a scene's queue.
#include "actions/movieaction.h"

#include <gtest/gtest.h>

#include "actions/stand_in_scene.h"
#include "actions/test_actions.h"
#include "framework/media/qxmixer.h"
#include "framework/media/qxwave.h"
#include "objects/movie_fixture.h"
#include "objects/rchotspot.h"
#include "objects/rsmackermovie.h"
#include "objects/rsound.h"
#include "platform/dialog.h"
#include "runtime/filecache.h"

using namespace movietest;
using objtest::Counter;

namespace {

// Plays short generated clips through a MovieAction and checks what it takes over at start and
// what it returns on each way out: natural end, click, halt, failed open and deletion. Completion
// arrives at the Counter through the done link, while mixer, file cache, catcher and dialog log
// are read directly. The dialog log and its queued answers are shared state, so they are reset
// before and after each test. The last two tests leave the movie aside and run the input-blocking
// actions, first inside a scene's queue and then on their own.
class MovieActionTest : public MovieFixture {
protected:
    void SetUp() override {
        MovieFixture::SetUp();
        platform::dialog::reset();
        resourcesInMemory({{"WAVE", 5, objtest::wave(110250)}, {"WAVE", 6, objtest::wave(110250)}});
        saveMovie("clip.smk", {16, 16, 100, 0}, solidFrames(16, 16, 5));
    }
    void TearDown() override {
        // The action goes before the base fixture is torn down, because deleting one that still
        // plays gives back the mixer device and the cache suspension. A test that deletes it
        // itself must set the pointer to null, or it would be deleted twice here.
        delete action;
        action = nullptr;
        platform::dialog::reset();
        MovieFixture::TearDown();
    }
    // Overwrites the held pointer without deleting an earlier action, so a test should call it
    // only once. It also hides the script-object make of the base fixture, which therefore needs
    // its qualified name further down.
    MovieAction* make(const char* file = "clip.smk") {
        action = new MovieAction(file, 0, 0, 0, 0);
        const auto link = done.link();
        action->setDoneLink(&link);
        return action;
    }
    static bool paused(RSound* s) { return waveMixer().paused.contains(s->waveSound); }
    static bool playing(RSound* s) { return waveMixer().playing.contains(s->waveSound); }
    static std::vector<int> dialogs() {
        std::vector<int> out;
        for (const auto& r : platform::dialog::log()) out.push_back(r.number);
        return out;
    }

    MovieAction* action = nullptr;
    Counter done;
};

TEST_F(MovieActionTest, HoldsSoundsDeviceCachingAndClicksForTheMovieAndGivesThemBack) {
    // The local sound named paused hides the static helper of the same name, which is why the
    // helper is called with its class name below.
    RSound music(5, 0), paused(6, 0);
    music.play();
    paused.play();
    turns(2);
    // This sound is already paused when the movie starts, so the test can show that the end of the
    // movie resumes it along with the music.
    paused.pause();
    ASSERT_TRUE(playing(&music));
    ASSERT_NE(waveMixer().device, nullptr);

    MovieAction* a = make();
    a->start();
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(MovieActionTest::paused(&music));
    EXPECT_TRUE(MovieActionTest::paused(&paused));
    EXPECT_EQ(waveMixer().device, nullptr);
    EXPECT_EQ(FileCache::instance()->suspendCount(), 1);
    // Later lines dereference the catcher, so a null pointer has to end the test here.
    ASSERT_NE(a->catcher, nullptr);
    EXPECT_TRUE(a->catcher->isVisible());
    EXPECT_EQ(a->catcher->z, 32766);
    EXPECT_EQ(a->catcher->cursor, 1937);
    EXPECT_EQ(a->catcher->hitEnabled, 0);
    // The point lies outside the 16 by 16 clip, so the catcher takes clicks beyond the picture as
    // well.
    EXPECT_EQ(gameWindow->trinketAt(QXPoint{30, 30}), a->catcher);
    EXPECT_STREQ(a->movie->className, "RSmackerMovie");

    ASSERT_TRUE(turnsUntil([&] { return done.calls == 1; }, 100));
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(playing(&music));
    EXPECT_TRUE(playing(&paused));  // paused before the movie, resumed all the same
    EXPECT_NE(waveMixer().device, nullptr);
    EXPECT_EQ(FileCache::instance()->suspendCount(), 0);
    EXPECT_FALSE(a->catcher->isVisible());
    EXPECT_FALSE(a->movie->isOpen());
    EXPECT_EQ(a->done, 0);  // the link is called directly
    music.stop();
    paused.stop();
}

TEST_F(MovieActionTest, AClickAsksFirstAndOnlySairEndsTheMovie) {
    MovieAction* a = make();
    a->start();
    turns(2);
    // The answer must be queued before the press, because the dialog is asked and answered inside
    // pressAt. Answer 2 keeps the movie playing and answer 1 ends it, and both presses are logged
    // as dialog 134.
    platform::dialog::queueAnswer(134, 2);  // "&Continuar"
    pressAt(8, 8);
    EXPECT_EQ(dialogs(), (std::vector<int>{134}));
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(done.calls, 0);
    platform::dialog::queueAnswer(134, 1);  // "&Sair"
    pressAt(8, 8);
    EXPECT_EQ(dialogs(), (std::vector<int>{134, 134}));
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(FileCache::instance()->suspendCount(), 0);
    EXPECT_FALSE(a->catcher->isVisible());
}

TEST_F(MovieActionTest, WithoutTheWarningAClickEndsAtOnce) {
    MovieAction* a = make();
    a->warnOnInterrupt = 0;
    a->start();
    turn();
    // No answer is queued here, and the empty log proves that the press never reached the dialog.
    pressAt(20, 20);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(done.calls, 1);
}

TEST_F(MovieActionTest, ADialogClosedOtherwiseCountsAsNo) {
    MovieAction* a = make();
    a->start();
    turn();
    // Answer 0 belongs to neither button. canInterrupt treats it like a refusal and returns 0, and
    // the movie plays on.
    platform::dialog::queueAnswer(134, 0);
    EXPECT_EQ(a->canInterrupt(), 0);
    EXPECT_TRUE(a->isPlaying());
    a->warnOnInterrupt = 0;
    EXPECT_EQ(a->canInterrupt(), 1);
}

TEST_F(MovieActionTest, AMovieNotYetPlayingAsksTooUnlessTheWarningIsOff) {
    MovieAction* a = make();
    platform::dialog::queueAnswer(134, 2);  // "&Continuar"
    EXPECT_EQ(a->canInterrupt(), 0);
    platform::dialog::queueAnswer(134, 1);  // "&Sair"
    EXPECT_EQ(a->canInterrupt(), 1);
    EXPECT_EQ(dialogs(), (std::vector<int>{134, 134}));
    EXPECT_FALSE(a->isPlaying());
    a->warnOnInterrupt = 0;
    EXPECT_EQ(a->canInterrupt(), 1);
    // The size stays at 2 because the third call returned 1 without opening a dialog. Asking alone
    // completes nothing, so the done count is still 0.
    EXPECT_EQ(dialogs().size(), 2u);
    EXPECT_EQ(done.calls, 0);
}

TEST_F(MovieActionTest, HaltRestoresEverythingAndDoesNotComplete) {
    RSound music(5, 0);
    music.play();
    turns(2);
    MovieAction* a = make();
    a->start();
    turns(2);
    a->halt();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(done.calls, 0);
    EXPECT_TRUE(playing(&music));
    EXPECT_NE(waveMixer().device, nullptr);
    EXPECT_EQ(FileCache::instance()->suspendCount(), 0);
    EXPECT_FALSE(a->catcher->isVisible());
    // A halt must also leave the window's update task in the application's task list. forEach
    // visits every task, so the flag is or-ed to keep a match found earlier.
    bool listed = false;
    app->tasks.forEach([&](QXTask* t) { listed = listed || t == gameWindow->updateTask; });
    EXPECT_TRUE(listed);
    music.stop();
}

TEST_F(MovieActionTest, SecondStartWhilePlayingDoesNothingAStartAfterTheEndMakesANewMovie) {
    MovieAction* a = make();
    a->start();
    // Both pointers are kept to tell a repeated start from a fresh one: the same pair means that
    // the second start was ignored, and the suspend count of 1 shows that caching was not
    // suspended twice.
    RSmackerMovie* first = a->movie;
    RCHotSpot* firstCatcher = a->catcher;
    a->start();
    EXPECT_EQ(a->movie, first);
    EXPECT_EQ(a->catcher, firstCatcher);
    EXPECT_EQ(FileCache::instance()->suspendCount(), 1);
    ASSERT_TRUE(turnsUntil([&] { return done.calls == 1; }, 100));
    a->start();
    EXPECT_NE(a->movie, nullptr);
    // The old movie and catcher are released but not yet deleted, so the catcher may still be read
    // two lines below. After the next turn neither pointer may be dereferenced.
    EXPECT_TRUE(isReleased(first));
    EXPECT_TRUE(isReleased(firstCatcher));
    EXPECT_FALSE(firstCatcher->isVisible());
    turn();  // the idle turn deletes the earlier pair
    EXPECT_FALSE(isReleased(first));
    ASSERT_TRUE(turnsUntil([&] { return done.calls == 2; }, 100));
}

TEST_F(MovieActionTest, AMovieThatCannotBeOpenedEndsAtOnceWithEverythingRestored) {
    RSound music(5, 0);
    music.play();
    turns(2);
    MovieAction* a = make("Movies\\missing.smk");
    a->start();
    EXPECT_TRUE(boxShown("missing.smk"));
    // No turn runs between start and this check, so the completion came from inside start. The
    // catcher was created all the same and is only hidden, which is why it can be read below.
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(playing(&music));
    EXPECT_EQ(FileCache::instance()->suspendCount(), 0);
    EXPECT_FALSE(a->catcher->isVisible());
    music.stop();
}

TEST_F(MovieActionTest, DeletingAPlayingActionGivesEverythingBack) {
    MovieAction* a = make();
    a->start();
    turn();
    delete a;
    // Cleared so that TearDown does not delete the action again. Deletion restores the state but
    // does not count as completion, hence 0 calls.
    action = nullptr;
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(FileCache::instance()->suspendCount(), 0);
    EXPECT_NE(waveMixer().device, nullptr);
}

TEST_F(MovieActionTest, ScriptClassAndItsTwoProperties) {
    // The adapter belongs to the script side and is not stored in the fixture's action member, so
    // TearDown leaves it alone.
    auto* adapter = static_cast<SOBActionAdapter*>(objtest::ObjectFixture::make(
        "film", "MovieAction", {"clip.smk", "0", "0", "500000", "1"}));
    ASSERT_NE(adapter, nullptr);
    auto* a = static_cast<MovieAction*>(adapter->action);
    EXPECT_EQ(a->fileName, "clip.smk");
    EXPECT_EQ(a->extraBuffer, 500000);
    EXPECT_EQ(a->usePalette, 1);
    EXPECT_EQ(get(adapter, "restoreScene"), "1");
    EXPECT_EQ(get(adapter, "warnOnInterrupt"), "1");
    // Properties travel as strings and end up as numbers in the inner action. They are set before
    // start because the movie that start creates carries the restoreScene value.
    adapter->setProperty("restoreScene", "0");
    adapter->setProperty("warnOnInterrupt", "0");
    EXPECT_EQ(a->restoreScene, 0);
    EXPECT_EQ(get(adapter, "warnOnInterrupt"), "0");
    objtest::EventCount finished(adapter, "finished");
    call(adapter, "start");
    EXPECT_EQ(a->movie->restoreScene, 0);
    ASSERT_TRUE(turnsUntil([&] { return finished.count == 1; }, 100));
}

TEST_F(MovieActionTest, InputBlockingActionsInAnInterruptedQueue) {
    actiontest::StandInScene scene;
    auto* a = new actiontest::TestAction("A");
    auto* b = new actiontest::TestAction("B");
    // Cleared after both actions exist, so the joined text holds only what the queue causes from
    // here on.
    actiontest::log().clear();
    scene.queue.addToBack(a);
    scene.queue.addToBack(new StartNIBAction);
    scene.queue.addToBack(b);
    scene.queue.addToBack(new EndNIBAction);
    scene.queue.start();
    EXPECT_EQ(actiontest::joined(), "start A");
    // The queue goes on with B, so the press itself does not go on.
    EXPECT_EQ(scene.interruptQueue(), 0);
    // The interrupt halts A, passes StartNIBAction, which records click value 1, and stops at B,
    // which is started rather than halted. EndNIBAction records 0 only after B finishes.
    EXPECT_EQ(a->halts, 1);
    EXPECT_EQ(b->starts, 1);
    EXPECT_EQ(scene.clicks, (std::vector<int32_t>{1}));
    b->finishNow();
    EXPECT_EQ(scene.clicks, (std::vector<int32_t>{1, 0}));
}

TEST_F(MovieActionTest, InputBlockingActionsWithoutASceneOnlyComplete) {
    ASSERT_EQ(gCurrentScene, nullptr);
    Counter c;
    const auto link = c.link();
    StartNIBAction start;
    EndNIBAction end;
    start.setDoneLink(&link);
    end.setDoneLink(&link);
    // With no current scene, start and halt of both actions each complete once, which gives the 4
    // calls checked below.
    start.start();
    start.halt();
    end.start();
    end.halt();
    EXPECT_EQ(c.calls, 4);
    actiontest::StandInScene scene;
    start.start();
    end.halt();
    start.halt();
    // Either way of running an action has the same effect on the scene: start and halt of
    // StartNIBAction both record 1, and halt of EndNIBAction records 0. These three calls raise
    // the total from 4 to 7.
    EXPECT_EQ(scene.clicks, (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(scene.queue.resumeNextOnHalt, 1);
    EXPECT_EQ(c.calls, 7);
}

}  // namespace
