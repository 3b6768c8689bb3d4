// Objects, events, waiting for completion, timers and script switching.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/qxscriptable.h"
#include "engine/rthread.h"
#include "engine/rvar.h"
#include "engine/support/script_driver.h"
#include "engine/support/test_object.h"
#include "platform/dialog.h"
#include "platform/files.h"

using scripttest::ScriptDriver;
using scripttest::TestThing;

namespace {

// Runs turns until the thread waits, stands at its end, or the limit.
void settle(ScriptDriver& d, int limit = 200) {
    // The limit ends a script that loops forever, and reaching it is not reported, so a test that
    // depends on a certain state has to assert it afterwards.
    for (int i = 0; i < limit; ++i) {
        YThread* t = d.thread();
        if (!t || !t->running || t->waiting || t->blocked) return;
        // Standing past the last cell counts as the end only outside an event, because a handler
        // may still have to return to the main flow.
        if (t->pc >= t->cellCount && !t->inEvent) return;
        d.turn();
    }
}

// The object is shared, not handed over: the caller passes an object on its own stack, which no
// script holder may delete.
void shareObject(const char* name, QXScriptableObject* object) {
    int32_t i = theHeap.findOrCreate(name, static_cast<int32_t>(std::strlen(name)));
    theHeap.at(i)->setObjectShared(object);
}

}  // namespace

// ---- objects -------------------------------------------------------------------

TEST(RthreadObjectTest, AssignmentCreatesWithCreationWords) {
    ScriptDriver d;
    d.run("t= TestThing red 5 'x y'\nset t value hello\nget t value v\nget t label w\nsay v\n");
    settle(d);
    TestThing* thing = TestThing::last();
    ASSERT_NE(thing, nullptr);
    // The quoted 'x y' arrives as one creation word without its quotes, which gives three words
    // and not four.
    EXPECT_EQ(thing->creationWords, (std::vector<std::string>{"red", "5", "x y"}));
    EXPECT_EQ(thing->value, "hello");
    EXPECT_EQ(d.sayText(), "hello");
    EXPECT_EQ(d.var("w"), "thing " + std::to_string(thing->serial));
}

TEST(RthreadObjectTest, PlayCallsMethodsWithWords) {
    ScriptDriver d;
    d.run("t= TestThing\nplay t poke a 'b c'\nplay t\nplay t nosuch\nsay done\n");
    settle(d);
    TestThing* thing = TestThing::last();
    ASSERT_NE(thing, nullptr);
    // The words after the method name are joined with blanks, so a and 'b c' become "a b c". Only
    // the bare "play t" counts as a default call; the unknown name adds neither a poke nor a
    // default call, and the script goes on.
    EXPECT_EQ(thing->pokes, (std::vector<std::string>{"a b c"}));
    EXPECT_EQ(thing->defaultCalls, 1);
    EXPECT_EQ(d.sayText(), "done");
}

TEST(RthreadObjectTest, PlayWithBraceWaitsForCompletion) {
    ScriptDriver d;
    YThread* t = d.run("t= TestThing\nplay t later }\nsay after\n");
    // One turn creates the object and the second runs the play, which leaves the thread blocked at
    // the brace.
    d.turns(2);
    EXPECT_TRUE(t->blocked);
    d.turns(5);
    EXPECT_EQ(d.sayText(), "");
    EXPECT_EQ(t->status, kStatusTurnOver);
    // Completion clears the block at once, but the next statement needs a turn of its own before
    // "after" is said.
    TestThing::last()->signalDone();
    EXPECT_FALSE(t->blocked);
    d.turn();
    EXPECT_EQ(d.sayText(), "after");
}

TEST(RthreadObjectTest, PlayThatCompletesAtOnceOrFindsNoMethodDoesNotBlock) {
    for (const char* line : {"play t finish }\n", "play t nosuch }\n", "play t nosuch a b }\n"}) {
        ScriptDriver d;
        YThread* t = d.run(std::string("t= TestThing\n") + line + "say after\n");
        // Three turns match the three statements, so even one turn lost to blocking would leave
        // "after" unsaid. "finish" completes inside the call, and "nosuch" starts nothing that
        // could complete later.
        d.turns(3);
        EXPECT_FALSE(t->blocked) << line;
        EXPECT_EQ(d.sayText(), "after") << line;
    }
}

TEST(RthreadObjectTest, SetOnAWordWithoutObjectDoesNothing) {
    ScriptDriver d;
    d.run("set nothing value 5\nget nothing value v\nsay v\n");
    settle(d);
    // The get leaves v undefined, and an undefined word is said as its own name.
    EXPECT_EQ(d.sayText(), "v");
}

TEST(RthreadObjectTest, GetNameGivesTheVariableName) {
    ScriptDriver d;
    d.run("t= TestThing\nget t name n\nsay n\n");
    settle(d);
    EXPECT_EQ(d.sayText(), "t");
}

// ---- events ----------------------------------------------------------------------

TEST(RthreadEventTest, SynchronousHandlerRunsInsideTheFiringCall) {
    ScriptDriver d;
    // The flag is static, so it belongs to the class and not to one thread. With it set, a handler
    // runs inside the trigger call; the tests that leave it alone see handlers step on in later
    // turns.
    YThread::synchronousEvents = 1;
    d.run("t= TestThing\nset t hit h\nwait\nprocedure h\n[\nget RECEIVER name n\nsay hit n\n]\n");
    settle(d);
    ASSERT_TRUE(d.thread()->waiting);
    EXPECT_EQ(TestThing::last()->trigger("hit"), 1);
    // No turn has passed since the trigger, so the text proves that the handler ran inside the
    // call. RECEIVER resolves to the firing object, whose name is t.
    EXPECT_EQ(d.sayText(), "hit t");
    EXPECT_TRUE(d.thread()->waiting);   // main flow restored
    EXPECT_FALSE(d.thread()->inEvent);
}

TEST(RthreadEventTest, AsynchronousHandlerStepsInLaterTurns) {
    ScriptDriver d;
    d.run("t= TestThing\nset t hit h\nwait\nprocedure h\n[\nsay one\nsay two\n]\n");
    settle(d);
    TestThing::last()->trigger("hit");
    EXPECT_EQ(d.sayText(), "one");  // one instruction inside the call
    d.turn();
    EXPECT_EQ(d.sayText(), "one|two");
    // The closing bracket takes a turn too: only here does the thread leave the event and get its
    // waiting state back.
    d.turn();
    EXPECT_FALSE(d.thread()->inEvent);
    EXPECT_TRUE(d.thread()->waiting);
}

TEST(RthreadEventTest, ASecondEventAbandonsTheRunningHandler) {
    ScriptDriver d;
    YThread::synchronousEvents = 1;
    d.setTurnStepMs(100);
    d.run("t= TestThing\nset t hit h\nwait\nsay main\nprocedure h\n[\nsay one\npause 1\nsay two\n]\n");
    settle(d);
    TestThing::last()->trigger("hit");  // runs to the pause and returns
    EXPECT_EQ(d.sayText(), "one");
    TestThing::last()->trigger("hit");  // replaces the first handler
    EXPECT_EQ(d.sayText(), "one|one");
    // Thirty turns of 100 ms move the clock by three seconds, enough to end the pause. The single
    // "two" shows that the first handler was given up and not resumed after the second.
    d.turns(30);
    EXPECT_EQ(d.sayText(), "one|one|two");
    EXPECT_TRUE(d.thread()->waiting);  // the main flow still waits
}

TEST(RthreadEventTest, DropWaitInAHandlerReleasesTheMainFlow) {
    ScriptDriver d;
    YThread::synchronousEvents = 1;
    d.run("t= TestThing\nset t hit h\nwait\nsay released\nprocedure h\n[\ndrop wait\n]\n");
    settle(d);
    // The handler only lifts the wait. "released" is said by the main flow, which goes on from the
    // statement after its wait in the turns that follow.
    TestThing::last()->trigger("hit");
    d.turns(3);
    EXPECT_EQ(d.sayText(), "released");
}

TEST(RthreadEventTest, SuspendedEventsAreRefused) {
    ScriptDriver d;
    YThread::synchronousEvents = 1;
    YThread* t = d.run("t= TestThing\nset t hit h\nsuspend\nwait\nprocedure h\n[\nsay hit\n]\n");
    settle(d);
    TestThing::last()->trigger("hit");
    EXPECT_EQ(d.sayText(), "");
    // A refused event leaves its mark on the thread, so suspension can be told from an event that
    // had no binding.
    EXPECT_EQ(t->refused, 1);
}

TEST(RthreadEventTest, EventWhileBlockedIsDropped) {
    ScriptDriver d;
    YThread::synchronousEvents = 1;
    d.run("t= TestThing\nset t hit h\nplay t later }\nsay after\nprocedure h\n[\nsay hit\n]\n");
    // Creation, binding and play take three turns; the fourth finds the thread blocked and changes
    // nothing.
    d.turns(4);
    TestThing::last()->trigger("hit");
    // In synchronous mode an accepted event would have spoken before trigger returned, so the
    // empty text is enough to show that the handler did not run.
    EXPECT_EQ(d.sayText(), "");
}

TEST(RthreadEventTest, PropertySetterFiringAnEventRunsTheHandler) {
    ScriptDriver d;
    YThread::synchronousEvents = 1;
    // The event fires from within the main flow's own set statement. The handler has to finish and
    // restore the position before the main flow reaches "say after", which fixes the order of the
    // two words.
    d.run("t= TestThing\nset t changed h\nset t value 5\nsay after\nprocedure h\n[\nsay changed\n]\n");
    settle(d);
    EXPECT_EQ(d.sayText(), "changed|after");
}

TEST(RthreadEventTest, CopiedObjectRunsTheSameProcedureWithItselfAsReceiver) {
    ScriptDriver d;
    YThread::synchronousEvents = 1;
    // Assigning a to b creates a second object that carries the binding along, so both can fire
    // "hit" into the one procedure.
    d.run("a= TestThing\nset a hit h\nb= a\nwait\nprocedure h\n[\nget RECEIVER label n\nsay n\n]\n");
    settle(d);
    ASSERT_EQ(TestThing::live.size(), 2u);
    TestThing* original = TestThing::live[0];
    TestThing* copy = TestThing::live[1];
    // The copy fires first, so the order of the serial numbers shows that RECEIVER follows the
    // object that fired and not the one that was bound in the script.
    copy->trigger("hit");
    original->trigger("hit");
    EXPECT_EQ(d.sayText(), "thing " + std::to_string(copy->serial) + "|thing " + std::to_string(original->serial));
}

TEST(RthreadEventTest, ClassCreationHookRunsForNativelyClassedObjects) {
    ScriptDriver d;
    YThread::synchronousEvents = 1;
    // The set names a class instead of a variable, so the hook waits for objects of that class.
    // The script creates none itself; setClass below runs the hook.
    d.run("set TestThing born h\nwait\nprocedure h\n[\nsay classed\n]\n");
    settle(d);
    auto* thing = new TestThing;
    QXScriptableObject::setClass(thing, "TestThing");
    EXPECT_EQ(d.sayText(), "classed");
    // No script variable ever held this object, so the test deletes it.
    delete thing;
    // The hook hangs on the class name and not on the object, so deleting the object does not
    // remove it. Clearing it keeps later TestThing objects from calling a procedure of this
    // script.
    QXSR::setCreationHook("TestThing", nullptr);
}

// Top-level blocks ("if" taken or not, nested in a "for") ahead of the
// bindings leave every event on its own procedure, stepped or run on.
TEST(RthreadEventTest, BlocksBeforeTheBindingsKeepEachEventOnItsProcedure) {
    const std::string bindings =
        "a= TestThing\nset a hit toA\nb= TestThing\nset b hit toB\nwait\n"
        "procedure toA\n[\nsay A\n]\nprocedure toB\n[\nif x=1\n[\nsay inner\n]\nsay B\n]\n";
    // The first block leaves x at 1, the second leaves it at 0 and takes the else branch, and the
    // third nests an if inside an if inside a for without ever setting x.
    const char* blocks[] = {
        "x= 1\nif x=1\n[\nsay taken\n]\n",
        "x= 0\nif x=1\n[\nsay taken\n]\nelse\n[\nsay other\n]\n",
        "n= 3\nfor n\n[\nif n=2\n[\nif x=0\n[\nsay nested\n]\n]\nn= n-1\n]\n",
    };
    for (bool runOn : {false, true}) {
        for (const char* block : blocks) {
            const std::string script = block + bindings;
            ScriptDriver d;
            YThread::synchronousEvents = 1;
            d.run(script, runOn);
            settle(d);
            ASSERT_TRUE(d.thread()->waiting) << script;
            ASSERT_EQ(TestThing::live.size(), 2u) << script;
            // The blocks may have spoken on their own; clearing leaves only what the handlers say.
            d.clearSay();
            TestThing::live[0]->trigger("hit");
            EXPECT_EQ(d.sayText(), "A") << script;
            d.clearSay();
            TestThing::live[1]->trigger("hit");
            // toB holds an if of its own, so its answer depends on what the block left in x:
            // "inner|B" after the first block, "B" after the other two.
            EXPECT_EQ(d.sayText(), d.var("x") == "1" ? "inner|B" : "B") << script;
        }
    }
}

// Records deleted while their object lives on: the object's binding must not
// reach freed memory (run under AddressSanitizer).
TEST(RthreadEventTest, BindingOutlivedByItsObjectDoesNothing) {
    const char* scripts[] = {
        "p= TestThing\nq=& p\nset q hit h\nq= 0\nwait\nprocedure h\n[\nsay hit\n]\n",  // reference dropped
        "p= TestThing\nset p hit h\np= p\nwait\nprocedure h\n[\nsay hit\n]\n",         // self assignment
        "p= TestThing\nr=& p\nset r hit h\ndrop r\nwait\nprocedure h\n[\nsay hit\n]\n",  // drop of a reference
    };
    for (const char* script : scripts) {
        ScriptDriver d;
        YThread::synchronousEvents = 1;
        d.run(script);
        settle(d);
        // The object has to outlive its record for the case to mean anything, and front() must not
        // be called on an empty list.
        ASSERT_FALSE(TestThing::live.empty()) << script;
        TestThing::live.front()->trigger("hit");
        EXPECT_EQ(d.sayText(), "") << script;
    }
}

// Ownership through scripts (run under AddressSanitizer): every object is
// deleted exactly once and no holder reads a deleted one.
TEST(RthreadEventTest, ScriptOwnershipDeletesEachObjectOnce) {
    // The field said is compared as the start of the spoken text, and aliveAfter counts the
    // objects that still live while the script's variables exist.
    struct Case {
        const char* script;
        const char* said;
        int aliveAfter;
    } cases[] = {
        // x=RECEIVER then x=0 in the handler: x never owned the object, but
        // assigning over a holder drops the object's event record, so the
        // second firing finds its binding gone.
        {"t= TestThing\nset t hit h\nplay t fire hit\nplay t fire hit\nget t label n\nsay n\nwait\n"
         "procedure h\n[\nx= RECEIVER\nx= 0\nsay in\n]\n",
         "in|thing", 1},
        {"t= TestThing\nset t hit h\nplay t fire hit\nplay t fire hit\nget t label n\nsay n\nwait\n"
         "procedure h\n[\nx= RECEIVER\nsay in\n]\n",
         "in|in|thing", 1},
        // A reference whose owner drops the object reads as its own name.
        {"t= TestThing\nq=& t\ndrop t\nsay q\nwait\n", "q", 0},
        // A share from a reference does not own either.
        {"t= TestThing\nq=& t\nx= q\nx= 0\nget t label n\nsay n\nwait\n", "thing", 1},
        // Reassigning the owner undefines the reference.
        {"t= TestThing\nq=& t\nt= 5\nsay q t\nwait\n", "q 5", 0},
    };
    for (const Case& c : cases) {
        // The counts are shared by all cases, so each case starts them afresh.
        TestThing::resetCounts();
        {
            // The inner scope ends the driver, and with it the remaining holders, before created
            // and destroyed are compared.
            ScriptDriver d;
            YThread::synchronousEvents = 1;
            d.run(c.script);
            settle(d);
            std::string said = d.sayText();
            // The label text carries a serial number: compare its first word.
            EXPECT_EQ(said.substr(0, std::strlen(c.said)), c.said) << c.script;
            // This is read before the driver goes, so it shows what the script itself released. In
            // the first case the object survives x=0, because x was only a holder and t still owns
            // it.
            EXPECT_EQ(static_cast<int>(TestThing::live.size()), c.aliveAfter) << c.script;
        }
        // An object that no holder deleted would leave destroyed below created.
        EXPECT_EQ(TestThing::destroyed, TestThing::created) << c.script;
    }
}

TEST(RthreadEventTest, ObjectLivingAcrossAScriptSwitchKeepsNoDeadBinding) {
    ScriptDriver d;
    YThread::synchronousEvents = 1;
    d.writeScript("next.mps", "say next\nwait\n");
    d.run("set obj hit h\nrelay 'next.mps'\nprocedure h\n[\nsay hit\n]\n");
    // Declared after the driver, the object is destroyed before it, so it must not be owned by any
    // script variable.
    TestThing native;
    // This comes after loading but before the first turn, so "set obj hit h" already finds an
    // object to bind.
    shareObject("obj", &native);
    d.turns(6);
    EXPECT_EQ(d.sayText(), "next");
    native.trigger("hit");  // its binding belongs to the previous script
    // The event stays silent although the object lives on: the procedure it was bound to went away
    // with the relay.
    EXPECT_EQ(d.sayText(), "next");
    native.bindEvent("hit", nullptr, nullptr);
}

// ---- timers ------------------------------------------------------------------------

TEST(RthreadTimerTest, FirstTurnOnlyTakesTheFirstMark) {
    ScriptDriver d;
    // Each turn moves the clock by this step, which is enough for one timer mark per turn.
    d.setTurnStepMs(1100);
    YThread* t = d.run("idle 1 h\nwait\nprocedure h\n[\nsay idle\n]\n");
    d.turn();
    // The first mark has nothing earlier to be measured against, so it counts no idle time.
    EXPECT_EQ(t->idleCount, 0);
    d.turn();  // idle statement ran in turn 1; mark 1 now
    EXPECT_EQ(t->idleCount, 1);
}

TEST(RthreadTimerTest, IdleFiresAfterElevenMarksAndAgain) {
    ScriptDriver d;
    d.setTurnStepMs(1100);  // every turn after the first takes a mark
    d.run("idle 10 h\nwait\nprocedure h\n[\nsay idle\n]\n");
    d.turn();  // first mark; "idle 10 h" runs
    int firstFiring = -1;
    int count = 0;
    // The handler fires when the count passes 10, at mark 11, and the count then starts again,
    // which gives mark 22. A third firing at mark 33 lies beyond the loop.
    for (int mark = 1; mark <= 30; ++mark) {
        d.turn();
        size_t n = d.sayLines().size();
        if (static_cast<int>(n) > count) {
            count = static_cast<int>(n);
            if (firstFiring < 0) firstFiring = mark;
        }
    }
    EXPECT_EQ(firstFiring, 11);
    EXPECT_EQ(count, 2);  // marks 11 and 22
}

TEST(RthreadTimerTest, UserActivityRestartsTheIdleTime) {
    ScriptDriver d;
    d.setTurnStepMs(1100);
    d.run("idle 3 h\nwait\nprocedure h\n[\nsay idle\n]\n");
    for (int i = 0; i < 20; ++i) {
        d.turn();
        // Resetting after each turn keeps the count at 1 or less when it is checked, so the limit
        // of 3 is never passed in twenty turns.
        YThread::resetAllIdle();
    }
    EXPECT_EQ(d.sayText(), "");
    // Without resets the count runs 1, 2, 3, 4 and passes 3 on the fourth turn. Five turns include
    // that firing but not the next one.
    d.turns(5);
    EXPECT_EQ(d.sayText(), "idle");
}

TEST(RthreadTimerTest, ScheduleWaitsForAnIdleUserAndFiresOnce) {
    ScriptDriver d;
    d.setTurnStepMs(1100);
    d.run("schedule 3 h\nwait\nprocedure h\n[\nsay scheduled\n]\n");
    d.turn();
    // Ten turns of 1100 ms are well past the scheduled delay, so it is only the restarted idle
    // count that holds the handler back.
    for (int i = 0; i < 10; ++i) {
        d.turn();
        YThread::resetAllIdle();  // the user keeps clicking
    }
    EXPECT_EQ(d.sayText(), "");
    int fired = -1;
    for (int mark = 1; mark <= 20; ++mark) {
        d.turn();
        if (fired < 0 && !d.sayLines().empty()) fired = mark;
    }
    EXPECT_EQ(fired, 5);  // idle count above 4
    // The loop runs on to mark 20 after the firing at mark 5, so a repeat would show up as a
    // second "scheduled".
    EXPECT_EQ(d.sayText(), "scheduled");
}

TEST(RthreadTimerTest, IdleRepeatsEveryPeriodWhileSynchronousHandlersReturn) {
    // A handler return leaves status 777; that must not look like a refusal.
    ScriptDriver d;
    YThread::synchronousEvents = 1;
    d.setTurnStepMs(1100);
    d.run("idle 2 h\nwait\nprocedure h\n[\nsay idle\n]\n");
    d.turn();
    // The count passes 2 at marks 3, 6, 9 and so on up to 30, which makes ten firings. The turn
    // before this only took the first mark.
    d.turns(30);
    EXPECT_EQ(d.sayLines().size(), 10u);  // every third mark
}

TEST(RthreadTimerTest, SuspendedTimerStaysDue) {
    ScriptDriver d;
    d.setTurnStepMs(1100);
    YThread* t = d.run("idle 1 h\nsuspend\nwait\nprocedure h\n[\nsay idle\n]\n");
    d.turns(6);
    EXPECT_EQ(d.sayText(), "");
    // A firing would have restarted the count on reaching 2, so a value above 1 shows that the
    // refused one left it running and the timer still due.
    EXPECT_GT(t->idleCount, 1);
}

TEST(RthreadTimerTest, DropIdleInsideTheHandlerKeepsTheMainFlow) {
    ScriptDriver d;
    d.setTurnStepMs(1100);
    // This handler steps over several turns. It drops its own timer and the main flow's wait while
    // it runs, and must still return to "say back" afterwards.
    d.run("idle 1 h\nwait\nsay back\nprocedure h\n[\nsay fired\ndrop idle\ndrop wait\n]\n");
    d.turns(12);
    EXPECT_EQ(d.sayText(), "fired|back");
    // Zero means that no idle procedure is set. Twelve turns would otherwise have given room for a
    // second "fired".
    EXPECT_EQ(d.thread()->idleHandler, 0);
}

// A schedule fires once, also after an event handler has returned.
TEST(RthreadTimerTest, ScheduleFiresOnceAfterAnEventHandlerReturned) {
    ScriptDriver d;
    YThread::synchronousEvents = 1;
    d.setTurnStepMs(1100);
    // "play t fire hit" runs handler e to its end before the schedule is set, so the timer starts
    // on a thread that has just returned from an event.
    d.run("t= TestThing\nset t hit e\nplay t fire hit\nschedule 1 h\nwait\n"
          "procedure e\n[\nsay event\n]\nprocedure h\n[\nsay scheduled\n]\n");
    // Thirty turns are far more than this schedule needs, so a handler that was not cleared after
    // its firing would speak again.
    d.turns(30);
    EXPECT_EQ(d.sayText(), "event|scheduled");
    EXPECT_EQ(d.thread()->scheduleHandler, 0);
    EXPECT_TRUE(d.thread()->waiting);
}

TEST(RthreadTimerTest, DropScheduleInsideTheHandlerKeepsTheMainFlow) {
    ScriptDriver d;
    d.setTurnStepMs(1100);
    d.run("schedule 1 h\nwait\nsay back\nprocedure h\n[\nsay fired\ndrop schedule\ndrop wait\n]\n");
    d.turns(20);
    // Dropping the schedule from inside its own handler must neither cut the handler short nor
    // lose the place of the main flow: "drop wait" still runs, and "back" follows.
    EXPECT_EQ(d.sayText(), "fired|back");
    EXPECT_EQ(d.thread()->scheduleHandler, 0);
}

TEST(RthreadTimerTest, TimerMarksCompareAcrossTheTickWrap) {
    ScriptDriver d;
    // The factor 50/3 turns ticks into milliseconds, so the clock starts about 16 ticks before a
    // 32-bit count wraps. A turn of 1100 ms is 66 ticks, so the wrap falls among the first marks.
    // The ull suffix keeps the product from overflowing.
    ScriptDriver::setNowMs((0xFFFFFFF0ull * 50) / 3);
    d.setTurnStepMs(1100);
    YThread* t = d.run("idle 100 h\nwait\nprocedure h\n[\n]\n");
    d.turns(10);
    // Ten turns give one starting mark and nine counted ones; a comparison that broke at the wrap
    // would miss some of them.
    EXPECT_EQ(t->idleCount, 9);
}

// ---- script switching ------------------------------------------------------------------

TEST(RthreadSwitchTest, CallExitReturnsToTheCallerFromItsStart) {
    ScriptDriver d;
    d.writeScript("other.mps", "say other\nexit\n");
    d.run("say main\ncall 'other.mps'\n");
    d.turns(12);
    std::vector<std::string> lines = d.sayLines();
    // The caller starts again from its first line and calls the other script again, so the two
    // alternate without end. Only the first three lines are checked.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "main");
    EXPECT_EQ(lines[1], "other");
    EXPECT_EQ(lines[2], "main");
}

TEST(RthreadSwitchTest, MisspeltProcedureCallSwitchesScripts) {
    ScriptDriver d;
    // The file bears exactly the misspelt word, without an extension, since a call that matches no
    // procedure takes its word as a script name.
    d.writeScript("prcedure", "say switched\nwait\n");
    d.run("call prcedure\nsay never\nprocedure procedure1\n[\n]\n");
    d.turns(5);
    EXPECT_EQ(d.sayText(), "switched");
}

TEST(RthreadSwitchTest, RelayIsNotRemembered) {
    ScriptDriver d;
    d.writeScript("b.mps", "say b\nrelay 'c.mps'\n");
    d.writeScript("c.mps", "say c\nexit\n");
    d.run("say main\ncall 'b.mps'\n");
    d.turns(10);
    // The exit in c.mps goes back to main and not to b.mps, because only the call was remembered;
    // the relay put nothing on the stack.
    std::vector<std::string> lines = d.sayLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "main");
    EXPECT_EQ(lines[1], "b");
    EXPECT_EQ(lines[2], "c");
    EXPECT_EQ(lines[3], "main");
}

TEST(RthreadSwitchTest, ExitFromTheFirstScriptResetsTheThread) {
    ScriptDriver d;
    YThread* t = d.run("x= 5\nexit\n");
    d.turns(4);
    EXPECT_FALSE(t->loaded);
    EXPECT_FALSE(t->running);
    EXPECT_EQ(t->cells, nullptr);
    // The entry for x is gone with the script; a larger count would mean that a script variable
    // survived the reset.
    EXPECT_EQ(theHeap.count(), 2);
}

TEST(RthreadSwitchTest, DropScriptStackForgetsTheCaller) {
    ScriptDriver d;
    d.writeScript("b.mps", "drop script stack\nexit\n");
    YThread* t = d.run("say main\ncall 'b.mps'\n");
    d.turns(8);
    // With the caller forgotten, the exit finds nothing to return to, so "main" is said once and
    // the thread unloads.
    EXPECT_EQ(d.sayText(), "main");
    EXPECT_FALSE(t->loaded);
}

TEST(RthreadSwitchTest, SwitchNameComesFromAVariable) {
    ScriptDriver d;
    d.writeScript("dest.mps", "say dest\nwait\n");
    // The unquoted n is a variable, so its value names the script and not the letter itself.
    d.run("n= 'dest.mps'\nrelay n\n");
    d.turns(5);
    EXPECT_EQ(d.sayText(), "dest");
}

TEST(RthreadSwitchTest, QuitEndsTheLoopAndSwitches) {
    ScriptDriver d;
    d.writeScript("bye.mps", "say bye\nwait\n");
    d.run("quit 'bye.mps'\n");
    d.turns(4);
    // The request is only counted here, and the driver goes on giving turns, which is how the
    // switch to bye.mps can be seen.
    EXPECT_EQ(ScriptDriver::quitRequests, 1);
    EXPECT_EQ(d.sayText(), "bye");
}

TEST(RthreadSwitchTest, IncludeCompilesTheFileInPlace) {
    ScriptDriver d;
    d.writeScript("inc.mps", "say inside\ninclude inner.mps\nsay after\n");
    d.writeScript("inner.mps", "say innermost\n");
    d.run("say start\ninclude inc.mps\nsay end\n");
    d.runToEnd();
    // Each include stands for the statements of its file, so the text after a nested include
    // follows the innermost file's text.
    EXPECT_EQ(d.sayText(), "start|inside|innermost|after|end");
}

TEST(RthreadSwitchTest, IncludeErrorReportsTheLineInTheIncludedFile) {
    ScriptDriver d;
    d.writeScript("inc.mps", "say ok\nsay (bad\n");
    YThread* t = d.run("say start\ninclude inc.mps\n");
    EXPECT_FALSE(t->loaded);
    ASSERT_FALSE(ScriptDriver::alerts.empty());
    // The alert quotes the source text, which comes from inc.mps and appears nowhere in the main
    // script.
    EXPECT_THAT(ScriptDriver::alerts.back(), ::testing::StartsWith("2: say (bad"));
}

TEST(RthreadSwitchTest, RequestedNameTooLongIsRefused) {
    ScriptDriver d;
    YThread* t = d.run("wait\n");
    d.turn();
    std::string name(200, 'n');
    // The request itself reports nothing; the alert and the exit code come with the next turn,
    // when the switch is tried.
    t->requestScript(name.c_str());
    d.turn();
    ASSERT_FALSE(ScriptDriver::alerts.empty());
    EXPECT_EQ(ScriptDriver::alerts.back(), "can't find " + name);
    EXPECT_EQ(ScriptDriver::exitCodes, std::vector<int>{1});
    // The failed request must not stay pending, or later turns would try the same name again.
    EXPECT_EQ(YThread::pendingThread, nullptr);
}

TEST(RthreadSwitchTest, IncludeNameTooLongIsACompileError) {
    ScriptDriver d;
    YThread* t = d.run("include " + std::string(130, 'i') + "\n");
    EXPECT_FALSE(t->loaded);
    ASSERT_FALSE(ScriptDriver::alerts.empty());
    // The compiler reports this with line number and source text, unlike a file that is missing,
    // which gives "can't find".
    EXPECT_THAT(ScriptDriver::alerts.back(), ::testing::StartsWith("1: include iii"));
}

TEST(RthreadSwitchTest, SecondThreadIsRefused) {
    ScriptDriver d;
    YThread* first = d.run("wait\n");
    ASSERT_TRUE(first->loaded);
    YThread second("main.mps", nullptr);
    EXPECT_FALSE(second.loaded);
    // The refused thread never joins the list, so the first one remains the only entry.
    EXPECT_EQ(YThread::threads.count, 1);
    EXPECT_EQ(ScriptDriver::alerts.back(), "only one script thread can run");
    // A further turn shows that the refusal did not disturb the running script.
    d.turn();
    EXPECT_TRUE(first->loaded);
}

TEST(RthreadSwitchTest, CallScriptRemembersAndRequestScriptDoesNot) {
    ScriptDriver d;
    d.writeScript("next.mps", "say next\nexit\n");
    YThread* t = d.run("say main\nwait\n");
    // Two turns say "main" and reach the wait, so the switch starts from a standing script.
    d.turns(2);
    t->callScript("next.mps");
    EXPECT_EQ(YThread::scriptStack.count, 1);
    d.turns(4);  // next.mps runs and exits back to main.mps
    EXPECT_EQ(d.sayText(), "main|next|main");
    t->requestScript("next.mps");
    // The exit of next.mps has taken the remembered caller off the stack, and this request adds
    // none, so the second run of next.mps ends the thread.
    EXPECT_EQ(YThread::scriptStack.count, 0);
    t->requestScript(t->scriptName);  // the current script: nothing
    // Asking for the script that is already running is ignored and leaves the earlier request in
    // place.
    EXPECT_STREQ(YThread::pendingName, "next.mps");
    d.turns(4);
    EXPECT_EQ(d.sayText(), "main|next|main|next");
    EXPECT_FALSE(t->loaded);  // exit with nothing remembered
}

TEST(RthreadSwitchTest, ScriptWithoutANameLoadsNothing) {
    ScriptDriver d;
    YThread* t = d.run("wait\n");
    t->setScript(nullptr);  // no file dialog here: nothing is chosen
    EXPECT_FALSE(t->loaded);
    EXPECT_STREQ(t->scriptName, "");
    // Choosing nothing is not an error: the thread ends up unloaded and nameless, but no alert is
    // shown as it would be for a missing file.
    EXPECT_TRUE(ScriptDriver::alerts.empty());
}

// The chooser's answer names the script; the current folder is kept, and a
// path too long for a script name counts as nothing chosen.
TEST(RthreadSwitchTest, ScriptWithoutANameIsChosenInTheFileDialog) {
    ScriptDriver d;
    d.writeScript("picked.mps", "say picked\nwait\n");
    YThread* t = d.run("wait\n");
    std::filesystem::create_directory(d.folder() + "/sub");
    // The current folder is moved away from the one that holds the picked file, so a chooser that
    // left its own folder behind would be noticed below.
    ASSERT_TRUE(platform::setCurrentFolder(platform::windowsPath(d.folder() + "/sub").c_str()));
    const std::string before = platform::currentFolder();
    platform::dialog::queueFileAnswer(d.folder() + "/picked.mps");
    t->setScript(nullptr);
    EXPECT_TRUE(t->loaded);
    EXPECT_EQ(std::string(t->scriptName), platform::windowsPath(d.folder() + "/picked.mps"));
    EXPECT_EQ(platform::currentFolder(), before);
    platform::setCurrentFolder(platform::windowsPath(d.folder()).c_str());  // where "say" writes
    // setScript only loads here; the test marks the thread as running before it gives turns.
    t->running = 1;
    d.turns(2);
    EXPECT_EQ(d.sayText(), "picked");

    const std::string deep = d.folder() + "/" + std::string(120, 'n') + ".mps";
    // The file really exists, so the failed load below comes from the length of its path and not
    // from a missing file.
    d.writeFile(deep.substr(d.folder().size() + 1), "wait\r\n");
    platform::dialog::queueFileAnswer(deep);
    t->setScript(nullptr);
    EXPECT_FALSE(t->loaded);
    EXPECT_STREQ(t->scriptName, "");
    // Dialog answers are queued outside the driver, so they are cleared by hand before another
    // test can meet them.
    platform::dialog::reset();
}

TEST(RthreadSwitchTest, MissingIncludeIsALoadFailure) {
    ScriptDriver d;
    YThread* t = d.run("say a\ninclude gone.mps\n");
    EXPECT_FALSE(t->loaded);
    ASSERT_GE(ScriptDriver::alerts.size(), 2u);
    // The missing file is named first, and the load failure follows as a further alert, which is
    // why at least two are required.
    EXPECT_EQ(ScriptDriver::alerts[0], "can't find gone.mps");
    EXPECT_EQ(ScriptDriver::exitCodes, std::vector<int>{1});
}
