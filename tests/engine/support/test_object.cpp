/*
 * Gives scripts an object whose activity tests can inspect, and a native command that stores its
 * words. The static registration ties the script name to a factory, which reads creation words,
 * while declareMembers binds script member names to the methods. Word lists are pulled one at a
 * time from nextArg until it yields null or an empty word. The constructor and destructor keep the
 * shared live list and counters in step, so tests can follow each object's lifetime.
 */
#include "engine/support/test_object.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/rthread.h"
#include "framework/core/qxlink.h"

namespace scripttest {

std::vector<TestThing*> TestThing::live;
int TestThing::created = 0;
int TestThing::destroyed = 0;
std::vector<std::string> notes;

namespace {

QXScriptableObject* makeThing() {
    auto* thing = new TestThing;
    for (;;) {
        const char* word = QXScriptableObject::nextArg();
        if (!word || !*word) break;
        thing->creationWords.emplace_back(word);
    }
    return thing;
}

QXSR thingRegistration("TestThing", makeThing);

void noteCommand(std::intptr_t) {
    std::string joined;
    for (;;) {
        const char* word = QXScriptableObject::nextArg();
        if (!word || !*word) break;
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    notes.push_back(joined);
}

}  // namespace

TestThing::TestThing() {
    serial = ++created;
    live.push_back(this);
}

TestThing::~TestThing() {
    ++destroyed;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// The copy goes through the constructor, so it gets its own serial and live entry; pokes and
// defaultCalls start fresh rather than being carried over.
QXScriptableObject* TestThing::clone() {
    auto* copy = new TestThing;
    copy->value = value;
    copy->creationWords = creationWords;
    copyPropertiesTo(copy);
    return copy;
}

void TestThing::declareMembers() {
    QXLinkToObj<TestThing> setter(this, &TestThing::setValue);
    QXLinkToObj<TestThing> getter(this, &TestThing::getValue);
    addDataProperty("value", &setter, &getter);
    QXLinkToObj<TestThing> label(this, &TestThing::getLabel);
    addDataProperty("label", nullptr, &label);
    QXLinkToObj<TestThing> poke(this, &TestThing::poke);
    addMethodProperty("poke", &poke);
    QXLinkToObj<TestThing> fire(this, &TestThing::fire);
    addMethodProperty("fire", &fire);
    QXLinkToObj<TestThing> finish(this, &TestThing::finish);
    addMethodProperty("finish", &finish);
    QXLinkToObj<TestThing> later(this, &TestThing::later);
    addMethodProperty("later", &later);
    QXLinkToObj<TestThing> byDefault(this, &TestThing::byDefault);
    addDefaultMethod(&byDefault);
    addEventProperty("hit");
    addEventProperty("done");
    addEventProperty("changed");
}

void TestThing::setValue(std::intptr_t text) {
    // Stored before the event fires, so a "changed" handler that reads the value sees the new
    // text.
    value = reinterpret_cast<const char*>(text);
    trigger("changed");
}

void TestThing::getValue(std::intptr_t buffer) {
    std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "%s", value.c_str());
}

void TestThing::getLabel(std::intptr_t buffer) {
    std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "thing %d", serial);
}

void TestThing::poke() {
    std::string joined;
    for (;;) {
        const char* word = nextArg();
        if (!word || !*word) break;
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    pokes.push_back(joined);
}

void TestThing::fire() {
    std::string name = nextArg();
    trigger(name.c_str());
}

void TestThing::finish() { signalDone(); }

// Unlike finish, this returns without signalDone, so completion stays open.
void TestThing::later() {}

void TestThing::byDefault() { ++defaultCalls; }

// Leaves live alone: an object that outlasts the reset still raises destroyed later, and serials
// start again at 1.
void TestThing::resetCounts() {
    created = 0;
    destroyed = 0;
}

TestThing* TestThing::last() { return live.empty() ? nullptr : live.back(); }

void registerTestCommands() {
    notes.clear();
    QXLinkToFct note(&noteCommand);
    YThread::registerFunction("Note", &note);
}

}  // namespace scripttest
