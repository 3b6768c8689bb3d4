// The character: states, poses, named actions, held frames, presses, and its
// lip-synchronised speech on the virtual clock.
#include "objects/rchar/rchar.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "objects/rchar/character_fixture.h"
#include "framework/media/qxmixer.h"
#include "runtime/alerts.h"

namespace {

using namespace chartest;

// Counts both of the mixer's lists, so a result of 0 means that a stopped speech has left no sound
// behind in either of them.
int32_t soundsPlaying() { return waveMixer().playing.count + waveMixer().silent.count; }

// Gives each test the in-memory character resources and one completion counter with its link. A
// test that needs other resources replaces them before it makes its character.
class RCharacterTest : public CharacterFixture {
protected:
    // The base set-up runs first, and the resources are in memory before a test body makes a
    // character from them.
    void SetUp() override {
        CharacterFixture::SetUp();
        resourcesInMemory(characterResources());
    }
    // makeCharacter() on its settled pose.
    RCharacter* shownCharacter() {
        // A character made this way stays hidden until showPose is called, so tests that need it
        // idle and visible start from here.
        RCharacter* c = makeCharacter();
        c->showPose();
        return c;
    }

    // A completion link that counts its calls.
    Counter done;
    // Must stay below done: members are initialised in the order of declaration, and this link is
    // made from the counter.
    const QXLinkToObj<Counter> link = done.link();
};

// ---- speech timing ----------------------------------------------------------------------

TEST_F(RCharacterTest, SpeechShowsNineMouthsOf111MsFromTheSoundsStartThenRests) {
    // One millisecond per turn lets the times below be compared to within 1 ms. A coarser step
    // would blur the 111 ms spacing.
    platform::headless::setTurnStep(1);
    RCharacter* c = makeCharacter();
    call(c, "showPose");
    EventCount finished(c, "finished");
    auto speakOnce = [&] {
        c->speak(500, &link);
        EXPECT_EQ(c->state, RCharacter::kSpeaking);
        EXPECT_FALSE(c->visible);
        EXPECT_TRUE(body(c)->visible);
        // Until the mixer starts the sound, both parts stand on the first
        // picture of their sequence 0.
        EXPECT_EQ(shownCel(head(c)), 0);
        EXPECT_EQ(head(c)->rect.left, 20);
        EXPECT_EQ(shownCel(arms(c)), 0);
        EXPECT_EQ(head(c)->state, kAnimStopped);
        // The counter runs on through the whole test, so the wait is for one call more than now. A
        // plain test for a call above zero would end the second speech at once.
        const int before = done.calls;
        return watch(head(c), [&] { return done.calls > before; });
    };
    // The two runs are kept apart because the second is compared with the first, picture by
    // picture.
    const std::vector<Shown> first = speakOnce();
    ASSERT_EQ(first.size(), 10u);  // nine mouths, the rest
    // The first mouth stands from the sound's start (the clock is read
    // after each 1 ms turn, and the first step follows the start by one).
    const uint32_t start = first[0].at;
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        // Mouth v shows the picture of entry (cel of entry v + 1) + 1: cel v.
        EXPECT_EQ(first[i].cel, kHeadMouths[i]);
        // The head runs at 9 frames a second, and 1000 / 9 cut to a whole number is 111. Mouth 8
        // is therefore due 888 ms after the start and the rest at 999 ms.
        EXPECT_NEAR(double(first[i].at), double(start + uint32_t(i) * 111), 1.0);
        // The step from the first mouth to the second may be off by the one turn between the
        // sound's start and the first reading. From the third mouth on, the spacing must be exact.
        if (i > 1) {
            EXPECT_EQ(first[i].at - first[i - 1].at, 111u);
        }
        EXPECT_EQ(first[i].left, 20);
    }
    // The rest: cel 0 at entry 1's offset, held to the end of the sound.
    EXPECT_EQ(first[9].cel, 0);
    // The offset tells the rest from a mouth: all nine mouths stand at 20, while the rest stands
    // two pixels further right.
    EXPECT_EQ(first[9].left, 22);
    EXPECT_EQ(first[9].at - first[8].at, 111u);
    EXPECT_EQ(done.calls, 1);
    // The rest begins about 999 ms after the start, so the completion must wait some 400 ms more.
    // It follows the sound and not the last mouth.
    EXPECT_GE(milliseconds() - start, 1400u);  // the end of the 1.5 s sound ended it
    EXPECT_EQ(c->state, RCharacter::kIdle);
    EXPECT_TRUE(c->visible);
    EXPECT_FALSE(head(c)->visible);
    EXPECT_FALSE(arms(c)->visible);
    EXPECT_FALSE(body(c)->visible);
    // During a speech each part carries an extra sequence 1 built for the line. A count of 1 shows
    // that it has been taken away again and only sequence 0 is left.
    EXPECT_EQ(head(c)->sequenceCount, 1);
    EXPECT_EQ(arms(c)->sequenceCount, 1);
    EXPECT_EQ(c->speechSound, nullptr);
    EXPECT_EQ(finished.count, 0);  // a speech fires no script event

    // A second speech must repeat the first exactly when timed from its own start, so nothing of
    // the first speech may linger in the parts.
    const std::vector<Shown> second = speakOnce();
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(second[i].cel, first[i].cel);
        EXPECT_EQ(second[i].left, first[i].left);
        EXPECT_EQ(second[i].at - second[0].at, first[i].at - first[0].at);
    }
    EXPECT_EQ(done.calls, 2);
}

TEST_F(RCharacterTest, ArmsFollowTheirOwnTrackAndPartsWithoutATrackRest) {
    platform::headless::setTurnStep(1);
    RCharacter* c = shownCharacter();
    c->speak(500, &link);
    // Watches the arms instead of the head. Their list is shorter than the head's for the same
    // line, which shows that each part reads its own track.
    const std::vector<Shown> a = watch(arms(c), [&] { return done.calls > 0; });
    // Mouth 1, then mouth 0, which shows the same picture as the rest.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].cel, 1);
    EXPECT_EQ(a[1].cel, 0);
    EXPECT_NEAR(double(a[1].at - a[0].at), 111.0, 1.0);

    // Line 501 has no tracks: entry 1 (cel 0 two pixels right) for one
    // frame, then the rest, the same picture at the same place.
    c->speak(501, &link);
    // The sequence is read directly, before a turn has passed, because the one frame and the rest
    // that follows look alike and watching could not tell them apart.
    EXPECT_EQ(head(c)->sequences[1][0].cel, 0);
    EXPECT_EQ(head(c)->sequences[1][0].dx, 2);
    EXPECT_EQ(head(c)->sequences[1][1].cel, kAnimPause);
    // The first speech already counted one call, so this wait ends at the second.
    const std::vector<Shown> h = watch(head(c), [&] { return done.calls > 1; });
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].cel, 0);
    EXPECT_EQ(h[0].left, 22);
    EXPECT_EQ(done.calls, 2);
}

// Each damaged track is played as a real speech, and the pictures seen are compared with a list
// written by hand. Every case must still reach its completion and end on the rest.
TEST_F(RCharacterTest, MalformedTracksGivePicturesByTheBoundsRules) {
    fixgen::LipTrackOptions huge, negative, cut;
    // The track holds three values but claims 32000. The expected mouths are 2 and 3, after which
    // the rest follows.
    huge.count = 32000;
    negative.count = -3;
    struct Case {
        const char* what;
        fixgen::Bytes track;
        std::vector<int> cels;  // mouths shown before the rest
    };
    // Four mouths are written and the cut is set at 24, and only two of the four are expected to
    // show.
    cut.cutTo = 6 + 6 * 3;
    std::vector<Case> cases = {
        {"count past the end", fixgen::lipTrack({2, 3, 4}, huge), {2, 3}},
        {"negative count", fixgen::lipTrack({2, 3, 4}, negative), {}},
        {"values beyond and below", fixgen::lipTrack({6, -1, -2, -32768, 32767, 5, 0}), {0, 0, 0, 0, 0, 5}},
        {"cut short", fixgen::lipTrack({4, 4, 4, 4}, cut), {4, 4}},
    };
    // Tracks of 0 to 7 bytes, the empty one included, are expected to give no mouth at all, just
    // the rest.
    for (size_t n = 0; n < 8; ++n) cases.push_back({"tiny", fixgen::Bytes(n, 0x7F), {}});
    int16_t id = 600;
    std::vector<GroupResource> resources;
    // Each case gets a number of its own, shared by its track and its sound, since speak() takes a
    // single number for the line. The 12 cases take 600 to 611.
    for (const Case& k : cases) {
        resources.push_back({"LIPS", uint32_t(id), k.track});
        resources.push_back({"WAVE", uint32_t(id), wave(13230)});
        ++id;
    }
    // SetUp has already loaded the usual set. It is dropped here, and the full set with the added
    // lines is loaded in its place before the character is made.
    ResourceRegistry::closeAll();
    ResourceRegistry::purge();
    std::vector<GroupResource> all = characterResources();
    all.insert(all.end(), resources.begin(), resources.end());
    resourcesInMemory(all);
    platform::headless::setTurnStep(1);
    RCharacter* c = shownCharacter();
    // Starts the numbers again, so the cases must be walked in the same order as when their
    // resources were made.
    id = 600;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int before = done.calls;
        c->speak(id++, &link);
        std::vector<Shown> seen = watch(head(c), [&] { return done.calls > before; });
        // Mouth 0 shows cel 0 at entry 1's offset, as the rest does; a run
        // of equal pictures shows as one change.
        std::vector<std::pair<int, int32_t>> want, got;
        // Builds picture and left edge for each mouth. The values 6, -1, -2, -32768 and 32767 all
        // count as mouth 0, which stands at 22 and not at 20.
        for (int v : k.cels) want.push_back({v, v == 0 ? 22 : 20});
        want.push_back({0, 22});
        // Watching reports changes only, so equal neighbours are merged here too. The third case
        // shrinks from five 0s, a 5 and the rest to (0, 22), (5, 20), (0, 22).
        want.erase(std::unique(want.begin(), want.end()), want.end());
        for (const Shown& x : seen) got.push_back({x.cel, x.left});
        EXPECT_EQ(got, want);
    }
}

// ---- interrupting a speech -----------------------------------------------------------------

TEST_F(RCharacterTest, PlayAnimDuringASpeechCompletesTheSpeechThenPlaysInStateOne) {
    RCharacter* c = shownCharacter();
    EventCount finished(c, "finished");
    c->speak(500, &link);
    // Lets the speech get under way, so that playAnim cuts a running speech and not one that has
    // only just been asked for.
    turns(20);
    ASSERT_EQ(c->state, RCharacter::kSpeaking);
    call(c, "playAnim", {"200"});
    // No turn passes between playAnim and this check, so the speech's link is called inside the
    // call itself, before the new animation has run.
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(c->state, RCharacter::kPath);
    EXPECT_EQ(c->speechSound, nullptr);
    EXPECT_FALSE(head(c)->visible);
    EXPECT_EQ(finished.count, 0);
    // Only the animation's own end fires the event. The completion count must still be 1
    // afterwards, as the speech's link is not used a second time.
    ASSERT_TRUE(turnsUntil([&] { return finished.count > 0; }));
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(c->state, RCharacter::kIdle);
    EXPECT_TRUE(c->visible);
    EXPECT_EQ(done.calls, 1);
}

TEST_F(RCharacterTest, ClearedLinkAndStopEndTheSpeechAtOnceCompletingNothing) {
    RCharacter* c = shownCharacter();
    c->speak(500, &link);
    turns(30);
    // Makes sure a sound is really there. Without this the count of 0 after the stop would prove
    // nothing.
    ASSERT_GT(soundsPlaying(), 0);
    // The link has to go before the stop, because stopCurrent() completes a link that is still
    // held.
    c->setCompletionLink(nullptr);
    c->stopCurrent();
    EXPECT_EQ(soundsPlaying(), 0);
    EXPECT_FALSE(head(c)->visible);
    EXPECT_FALSE(arms(c)->visible);
    EXPECT_FALSE(body(c)->visible);
    EXPECT_TRUE(c->visible);
    EXPECT_EQ(c->state, RCharacter::kIdle);
    // Runs well past the stop to catch a completion that arrives late from the sound or from a
    // part.
    turns(200);
    EXPECT_EQ(done.calls, 0);
}

TEST_F(RCharacterTest, DestroyingASpeakingCharacterCallsNothing) {
    RCharacter* c = shownCharacter();
    EventCount finished(c, "finished");
    c->speak(500, &link);
    turns(30);
    // From here on c must not be used. The character has to leave the static list as well, and the
    // turns that follow show that neither the mixer nor a part calls back for it.
    theHeap.forgetObject(c);
    EXPECT_TRUE(RCharacter::characters.count == 0);
    turns(200);
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(finished.count, 0);
}

// ---- states ----------------------------------------------------------------------------------

TEST_F(RCharacterTest, StatesOfPathsAndActions) {
    // Made without showPose on purpose, since the first checks are about the hidden state of a new
    // character.
    RCharacter* c = makeCharacter();
    EventCount finished(c, "finished");
    EXPECT_FALSE(c->visible);  // a script character waits for "showPose"
    turns(20);
    EXPECT_FALSE(c->visible);
    call(c, "showPose");
    EXPECT_TRUE(c->visible);
    EXPECT_EQ(c->state, RCharacter::kIdle);

    // An exit path ends in the hidden state and an entry path ends idle and visible. Both fire the
    // event and complete their link.
    c->playPath(0, RCharacter::kExitRight, &link);
    EXPECT_EQ(c->state, RCharacter::kPath);
    EXPECT_FALSE(c->visible);
    ASSERT_TRUE(turnsUntil([&] { return done.calls > 0; }));
    EXPECT_EQ(c->state, RCharacter::kHidden);
    EXPECT_EQ(finished.count, 1);
    EXPECT_FALSE(c->visible);
    EXPECT_EQ(c->poses[RCharacter::kExitRight].anim, nullptr);  // made again at the next play

    c->playPath(0, RCharacter::kEnterRight, &link);
    ASSERT_NE(c->poses[RCharacter::kEnterRight].anim, nullptr);
    EXPECT_TRUE(c->poses[RCharacter::kEnterRight].anim->visible);
    ASSERT_TRUE(turnsUntil([&] { return done.calls > 1; }));
    EXPECT_EQ(c->state, RCharacter::kIdle);
    EXPECT_TRUE(c->visible);
    EXPECT_EQ(finished.count, 2);

    // With the flag set for action 200, the end of that action leaves the character hidden instead
    // of bringing back its settled pose.
    call(c, "hideSettled", {"200", "1"});
    call(c, "playAction", {"200"});
    ASSERT_TRUE(turnsUntil([&] { return finished.count > 2; }));
    EXPECT_EQ(c->state, RCharacter::kHidden);
    EXPECT_FALSE(c->visible);

    // A hidden character refuses named actions at once, completing them.
    c->playNamedAction(201, RCharacter::kInterrupting, &link);
    EXPECT_EQ(done.calls, 3);
    EXPECT_EQ(c->state, RCharacter::kHidden);
}

TEST_F(RCharacterTest, FinishedComesBeforeTheLinkWhichIsTakenOutFirst) {
    RCharacter* c = shownCharacter();
    std::vector<std::string> order;
    EventCount finished(c, "finished");
    // Runs inside the event and records whether the character still holds the link. It must
    // already be gone, or the action started here would meet the link of the one just ended.
    finished.then = [&] {
        order.push_back(c->completionLink ? "finished, link still held" : "finished");
        // The handler starts the next activity of the same character.
        c->playNamedAction(201, RCharacter::kPath, nullptr);
    };
    done.then = [&] { order.push_back("link"); };
    c->playNamedAction(200, RCharacter::kPath, &link);
    // The wait ends with the link's call, which comes after the event. By then the action started
    // by the handler is already running, and the old one's completion must not disturb it.
    ASSERT_TRUE(turnsUntil([&] { return done.calls > 0; }));
    EXPECT_EQ(order, (std::vector<std::string>{"finished", "link"}));
    EXPECT_EQ(c->state, RCharacter::kPath);  // the handler's action runs
    EXPECT_NE(c->findAction(201)->anim, nullptr);
    // Without this the end of action 201 would run the handler again and start 201 once more.
    finished.then = nullptr;
    ASSERT_TRUE(turnsUntil([&] { return finished.count > 1; }));
    EXPECT_EQ(done.calls, 1);
}

TEST_F(RCharacterTest, AnimateSettledCyclesThroughPausesOrStopsAtTheFirst) {
    // The two rounds use different names and each character is removed at the end of its round, so
    // neither sees the other's setting.
    for (int flag : {1, 0}) {
        SCOPED_TRACE(flag);
        RCharacter* c = makeCharacter(flag ? "a" : "b");
        call(c, "animateSettled", {});
        c->setProperty("animateSettled", flag ? "1" : "0");
        EXPECT_EQ(get(c, "animateSettled"), flag ? "1" : "0");
        c->showPose();
        std::vector<int> cels;
        for (int i = 0; i < 150; ++i) {
            turn();
            // Records changes of picture and not turns, so a picture held for many turns counts
            // once. Eight entries need more than two rounds of 0 1 2, which a sequence that stops
            // cannot reach.
            if (cels.empty() || cels.back() != shownCel(c)) cels.push_back(shownCel(c));
        }
        if (flag) EXPECT_GE(cels.size(), 8u);  // 0 1 2 0 1 2 ...
        else EXPECT_EQ(cels, (std::vector<int>{0, 1, 2}));
        theHeap.forgetObject(c);
    }
}

TEST_F(RCharacterTest, HoldingAFrame) {
    RCharacter* c = shownCharacter();
    EventCount finished(c, "finished");

    // A hold asked for during a speech is dropped and not kept for later: after the stop the test
    // goes on from idle.
    c->speak(500, &link);
    c->holdAnim(201);
    EXPECT_EQ(c->state, RCharacter::kSpeaking);  // nothing during a speech
    c->stopCurrent();
    ASSERT_EQ(done.calls, 1);

    c->playNamedAction(200, RCharacter::kFromIdle, &link);
    ASSERT_EQ(c->state, RCharacter::kFromIdle);
    // Unlike a speech, an action started from idle gives way to the hold. It ends first, with its
    // event and its link, and only then is the held animation shown.
    c->holdAnim(201);
    EXPECT_EQ(done.calls, 2);  // the mode-3 action completed
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(c->state, RCharacter::kHolding);
    // The held animation belongs to the record of action 201, and releasing it clears that
    // pointer. The local pointer must not be used after releaseHeldAnim().
    RAnimation* held = c->findAction(201)->anim;
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(c->visible);
    EXPECT_TRUE(held->visible);
    EXPECT_EQ(shownCel(held), 1);
    turns(30);
    EXPECT_EQ(shownCel(held), 1);  // stopped on it
    c->setHeldAnimSequence(2);
    EXPECT_EQ(shownCel(held), 2);
    // Letting go is no activity of its own: neither the event count nor the link count moves.
    c->releaseHeldAnim();
    EXPECT_EQ(c->findAction(201)->anim, nullptr);
    EXPECT_EQ(c->state, RCharacter::kIdle);
    EXPECT_TRUE(c->visible);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(done.calls, 2);
}

TEST_F(RCharacterTest, SetPoseOnAMadeSlotKeepsTheOldAnimation) {
    RCharacter* c = makeCharacter();
    // The head's animation already exists at this point, so the new number 108 has nothing left to
    // create. The animation keeps resource 107 and its frame rate.
    RAnimation* old = head(c);
    c->setPose(RCharacter::kHead, 108, 1, 1);
    EXPECT_EQ(c->getPoseAnim(RCharacter::kHead)->anim, old);
    EXPECT_EQ(old->resourceId, 107);
    EXPECT_EQ(old->z, c->z + 1);
    EXPECT_EQ(old->frameRate, 9);
    EXPECT_EQ(body(c)->z, c->z);
    call(c, "setHeadZ", {"40"});
    EXPECT_EQ(old->z, 40);
}

TEST_F(RCharacterTest, NamedActionsStandWhereTheirModeAndRecordSay) {
    RCharacter* c = shownCharacter();
    // The character's place and the record's place are chosen to differ, so the left edge alone
    // tells which was used: 9 for the character, 30 for the record.
    c->moveTo(9, 7);
    c->setAnim(200, 30, 20, nullptr);
    c->playNamedAction(200, RCharacter::kFromIdle, nullptr);  // mode 3: at the character
    EXPECT_EQ(c->findAction(200)->anim->rect.left, 9);
    EXPECT_EQ(c->findAction(200)->anim->rect.top, 7);
    // Each action is stopped before the next is played, so that every placement is read from a
    // fresh start.
    c->stopCurrent();
    c->playNamedAction(200, RCharacter::kPath, nullptr);  // otherwise at the record's place
    EXPECT_EQ(c->findAction(200)->anim->rect.left, 30);
    c->stopCurrent();
    c->setAnim(201, -2, -1, nullptr);  // -2: the character's place, kept in the record
    c->playNamedAction(201, RCharacter::kPath, nullptr);
    EXPECT_EQ(c->findAction(201)->x, 9);
    EXPECT_EQ(c->findAction(201)->y, 7);
    EXPECT_EQ(c->findAction(201)->anim->rect.left, 9);
    c->stopCurrent();
}

TEST_F(RCharacterTest, ScriptMembers) {
    RCharacter* c = makeCharacter();
    // The arguments are shared by all objects, so they are cleared before and after. The property
    // takes the two pushed ones first and the assigned value last, giving action 202 at (11, 12).
    QXScriptableObject::clearArgs();
    QXScriptableObject::pushArg("202");
    QXScriptableObject::pushArg("11");
    EXPECT_EQ(c->setProperty("anim", "12"), 1);
    QXScriptableObject::clearArgs();
    ASSERT_NE(c->findAction(202), nullptr);
    EXPECT_EQ(c->findAction(202)->x, 11);
    EXPECT_EQ(c->findAction(202)->y, 12);
    // Some members can be set but read back empty, as here and for cursor below, while zOrder
    // returns what was set.
    EXPECT_EQ(get(c, "anim"), "");
    c->setProperty("zOrder", "33");
    EXPECT_EQ(get(c, "zOrder"), "33");
    EXPECT_EQ(c->z, 33);
    c->setProperty("cursor", "1930");
    EXPECT_EQ(c->cursor, 1930);
    EXPECT_EQ(get(c, "cursor"), "");
    for (const char* absent : {"show", "play", "clearFrameEvents", "addFrameSound"})
        EXPECT_EQ(c->findProperty(absent, QXScriptableObjectProperty::kMethod), nullptr) << absent;
    EXPECT_EQ(c->clone(), nullptr);
    // Both negative creation coordinates stand for the stored position.
    auto* stored = static_cast<RCharacter*>(make("s", "RCharacter", {"100", "-1", "-5", "2"}));
    EXPECT_EQ(stored->rect.left, 0);
    EXPECT_EQ(stored->z, 2);
    EXPECT_FALSE(stored->visible);
}

TEST_F(RCharacterTest, FindReturnsTheFirstOfTwoWithOneNumber) {
    RCharacter* first = makeCharacter("one");
    RCharacter* second = makeCharacter("two");
    // Both characters have the number 100. Once the first is gone, find must reach the second, so
    // the search goes in the order of creation.
    ASSERT_NE(first, second);
    EXPECT_EQ(RCharacter::find(100), first);
    theHeap.forgetObject(first);
    EXPECT_EQ(RCharacter::find(100), second);
}

TEST_F(RCharacterTest, FindOfAnUnknownNumberEndsTheProgram) {
    // The call runs in a child process, so the program's end there leaves the test itself alive.
    // The text is matched against what the child writes to its error output.
    EXPECT_DEATH(RCharacter::find(4242), "Assertion failed: aChar");
}

TEST_F(RCharacterTest, PressOnTheHeadDuringASpeechFiresClickedWhenTheSceneAllows) {
    actiontest::StandInScene scene;
    RCharacter* c = shownCharacter();
    EventCount clicked(c, "clicked");
    c->speak(500, &link);
    turns(20);
    // The settled pose is hidden during a speech, so the press lands on the head, whose left edge
    // is at 20 or 22.
    pressAt(21, 1);
    EXPECT_EQ(clicked.count, 1);

    // The last argument makes the action one that may not be interrupted. While it runs, the scene
    // turns the press away and the event does not fire.
    auto* busy = new actiontest::TestAction("busy", actiontest::TestAction::kLater, 0);
    scene.queue.addToBack(busy);
    scene.queue.start();
    pressAt(21, 1);
    EXPECT_EQ(clicked.count, 1);  // the queue refused
    // Clicks are switched off before the queue is emptied, so the last press is stopped by the
    // property alone and no longer by the queue.
    c->setProperty("clickable", "0");
    scene.queue.flush();
    pressAt(21, 1);
    EXPECT_EQ(clicked.count, 1);
    EXPECT_EQ(get(c, "clickable"), "0");
}

// ---- what the Parts leave open, and the faults mended ----------------------------------------

TEST_F(RCharacterTest, MissingAnimationsReportTheirNumberAndEndAtOnce) {
    RCharacter* c = makeCharacter();
    call(c, "setExitLeft", {"333", "0", "0"});
    call(c, "setAnim", {"334", "0", "0"});
    c->showPose();
    EventCount finished(c, "finished");
    // The slot exists but its animation cannot be loaded. The message, the event and the link all
    // come within the call, and the character falls back to idle instead of waiting for an end
    // that cannot come.
    c->playPath(0, RCharacter::kExitLeft, &link);
    EXPECT_TRUE(boxShown("333"));
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(c->state, RCharacter::kIdle);
    EXPECT_TRUE(c->visible);
    c->playNamedAction(334, RCharacter::kPath, &link);
    EXPECT_TRUE(boxShown("334"));
    EXPECT_EQ(done.calls, 2);
    EXPECT_EQ(c->state, RCharacter::kIdle);

    // A character without its settled pose still reports and completes.
    auto* bare = static_cast<RCharacter*>(make("bare", "RCharacter", {"335", "0", "0", "1"}));
    EXPECT_TRUE(boxShown("335"));
    // Nothing was ever shown for this character, yet the caller's link must still be called, or
    // whatever waits on it would hang.
    bare->playNamedAction(1, RCharacter::kPath, &link);
    EXPECT_EQ(done.calls, 3);
}

TEST_F(RCharacterTest, UnknownNamedActionReportsThenEndsThroughActionDone) {
    RCharacter* c = shownCharacter();
    EventCount finished(c, "finished");
    c->playNamedAction(999, RCharacter::kInterrupting, &link);
    EXPECT_TRUE(boxShown("Anim name not found."));
    EXPECT_EQ(c->state, RCharacter::kIdle);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(done.calls, 1);
    // The action has already ended within the call. These turns make sure it is not ended a second
    // time later.
    turns(50);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(c->hasActionAnim(999), 0);
    c->addFrameSound(999, 1, 500);
    EXPECT_TRUE(boxShown("Anim name not found -- RCharacter::addFrameSound."));
    c->addFrameLink(999, 1, &link);
    EXPECT_TRUE(boxShown("Anim name not found -- RCharacter::addFrameLink."));
    call(c, "setAnim", {"0", "1", "1"});
    EXPECT_TRUE(boxShown("Bad res id in setAnim!"));
    // The number 0 is reported but not refused: the record is still added.
    EXPECT_NE(c->findAction(0), nullptr);
}

TEST_F(RCharacterTest, SpeechWithoutItsWaveEndsAtOnceAfterTheSoundsMessage) {
    RCharacter* c = shownCharacter();
    // Other messages may have been shown before, so the test asks for growth and not for a fixed
    // number of boxes.
    const size_t before = boxes().size();
    c->speak(502, &link);
    EXPECT_GT(boxes().size(), before);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(c->state, RCharacter::kIdle);
    EXPECT_TRUE(c->visible);
    EXPECT_FALSE(head(c)->visible);
    EXPECT_EQ(head(c)->sequenceCount, 1);
}

TEST_F(RCharacterTest, AHeadWithoutMouthPicturesStaysHiddenWithAClearError) {
    ResourceRegistry::closeAll();
    ResourceRegistry::purge();
    std::vector<GroupResource> all = characterResources();
    // Cuts the head's resource down to one sequence with a single picture, which leaves no entry
    // for the mouths. The other resources stay as they were.
    for (GroupResource& r : all)
        if (r.type == "ASEQ" && r.number == 107) r.data = anim({{pic(0), kEnd}});
    resourcesInMemory(all);
    platform::headless::setTurnStep(1);
    RCharacter* c = shownCharacter();
    c->speak(500, &link);
    EXPECT_TRUE(boxShown("107"));
    EXPECT_FALSE(head(c)->visible);
    // The speech goes on without the head: the arms run through their own two pictures and the
    // link is still called at the end.
    const std::vector<Shown> a = watch(arms(c), [&] { return done.calls > 0; });
    EXPECT_EQ(a.size(), 2u);  // the arms spoke all the same
    EXPECT_EQ(head(c)->sequenceCount, 1);
}

// A character deleted from inside its own handlers or a completion link.
TEST_F(RCharacterTest, DeletedFromItsOwnFinishedClickedOrCompletion) {
    // Rounds 0 to 3 delete the character from its event, from a click during a speech, from the
    // speech's completion, and from a completion called in the middle of playPath.
    for (int where = 0; where < 4; ++where) {
        SCOPED_TRACE(where);
        RCharacter* c = makeCharacter("victim");
        c->showPose();
        EventCount finished(c, "finished");
        EventCount clicked(c, "clicked");
        // Hides the fixture's counter, so each round starts from zero and its handler goes away
        // with it.
        Counter done;
        auto kill = [c] { theHeap.forgetObject(c); };
        const QXLinkToObj<Counter> link = done.link();
        if (where == 0) {
            finished.then = kill;
            c->playNamedAction(200, RCharacter::kPath, &link);
            // The character is gone once the event returns, yet the link passed with the action
            // must still be called.
            ASSERT_TRUE(turnsUntil([&] { return done.calls > 0; }));
        } else if (where == 1) {
            clicked.then = kill;
            c->speak(500, &link);
            turns(20);
            pressAt(21, 1);
            EXPECT_EQ(clicked.count, 1);
        } else if (where == 2) {
            done.then = kill;
            c->speak(500, &link);
            ASSERT_TRUE(turnsUntil([&] { return done.calls > 0; }));
        } else {
            // A speech cut by a path whose completion deletes the character.
            done.then = kill;
            c->speak(500, &link);
            turns(20);
            Counter other;
            const QXLinkToObj<Counter> otherLink = other.link();
            // The path first ends the speech, whose link deletes the character inside this call.
            // The path must then not go on with the dead object, so its own link is never called.
            c->playPath(0, RCharacter::kEnterRight, &otherLink);
            EXPECT_EQ(done.calls, 1);
            EXPECT_EQ(other.calls, 0);
        }
        EXPECT_EQ(RCharacter::characters.count, 0);
        // Gives leftover sounds or animations time to call back into the deleted character before
        // the next round.
        turns(100);
    }
}

}  // namespace
