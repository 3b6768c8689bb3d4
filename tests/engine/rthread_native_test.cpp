// Native commands: registration, lookup and calls from scripts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/qxscriptable.h"
#include "engine/rthread.h"
#include "engine/support/script_driver.h"
#include "engine/support/test_object.h"

using scripttest::ScriptDriver;

namespace {

// Kept at file scope because the callbacks are plain functions with no object to record into. It
// outlives a test, so it is cleared before use.
std::vector<std::string> calls;

void first(std::intptr_t) { calls.emplace_back("first"); }
void second(std::intptr_t) { calls.emplace_back("second"); }

}  // namespace

TEST(RthreadNativeTest, FirstRegistrationWins) {
    ScriptDriver d;
    calls.clear();
    QXLinkToFct a(&first);
    QXLinkToFct b(&second);
    YThread::registerFunction("Cmd", &a);
    // Registering a taken name again must leave the first link in place.
    YThread::registerFunction("Cmd", &b);
    d.run("Cmd\n");
    d.runToEnd();
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST(RthreadNativeTest, NamesMatchExactly) {
    ScriptDriver d;
    scripttest::registerTestCommands();
    EXPECT_NE(YThread::findFunction("Note"), nullptr);
    EXPECT_EQ(YThread::findFunction("note"), nullptr);
    d.run("note lower\nNote upper\n");
    d.runToEnd();
    // The line with the lower-case name reaches no command, yet the script goes on to the next
    // line.
    EXPECT_EQ(scripttest::notes, std::vector<std::string>{"upper"});
}

TEST(RthreadNativeTest, WordsArriveAsResolvedTexts) {
    ScriptDriver d;
    scripttest::registerTestCommands();
    // One word of each kind: the quoted text arrives without its quotes, a.i with i at 2 picks the
    // second element y, 1+2 arrives as 3, and the object as the single byte A5.
    d.run("i= 2\na=[ x y\nt= TestThing\nNote 'q r' a.i 1+2 t\n");
    d.runToEnd();
    ASSERT_EQ(scripttest::notes.size(), 1u);
    EXPECT_EQ(scripttest::notes[0], "q r y 3 \xA5");
}

TEST(RthreadNativeTest, CommandNameFromAVariable) {
    ScriptDriver d;
    scripttest::registerTestCommands();
    // The first word of a line is resolved as well: alias holds Note, so Note is called with
    // "via".
    d.run("alias= Note\nalias via\n");
    d.runToEnd();
    EXPECT_EQ(scripttest::notes, std::vector<std::string>{"via"});
}

TEST(RthreadNativeTest, NullLinkIsFoundAndDoesNothing) {
    ScriptDriver d;
    YThread::registerFunction("Nothing", nullptr);
    ASSERT_NE(YThread::findFunction("Nothing"), nullptr);
    d.run("Nothing a\nsay after\n");
    d.runToEnd();
    EXPECT_EQ(d.sayText(), "after");
}

TEST(RthreadNativeTest, EnumerationInRegistrationOrder) {
    ScriptDriver d;
    YThread::registerFunction("B", nullptr);
    YThread::registerFunction("A", nullptr);
    std::vector<std::string> names;
    // nextFunction takes no argument, so the position is kept by YThread and firstFunction has to
    // start the walk. B before A rules out sorting by name.
    for (const char* n = YThread::firstFunction(); n; n = YThread::nextFunction()) names.emplace_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "A"}));
}
