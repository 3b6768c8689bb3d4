// Shared set-up of the action and scene-object tests: a fresh headless
// backend and variable table, a headless application whose loop turns move
// the virtual clock by 10 ms, script objects made and held by named
// variables, counted events, the alert texts shown, and the deferred
// deletions flushed after each test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "actions/test_actions.h"
#include "engine/qxscriptable.h"
#include "engine/rvar.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxutil.h"
#include "platform/headless.h"
#include "runtime/currentscene.h"
#include "runtime/gamemain.h"
#include "runtime/released.h"

namespace actiontest {

// Counts the raisings of one event of a script object.
class EventCount {
public:
    EventCount(QXScriptableObject* object, const char* event) {
        const QXLinkToObj<EventCount> link(this, &EventCount::hit);
        bound = object && object->bindEvent(event, &link, nullptr) != 0;
    }
    void hit() { ++count; }
    int count = 0;
    bool bound = false;
};

class ActionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        theHeap.clear();
        theHeap.init();
        log().clear();
        gCurrentScene = nullptr;
    }
    void TearDown() override {
        theHeap.clear();
        flushReleasedActions();
        gCurrentScene = nullptr;
        gAsyncLoading = 0;
        delete app;
        app = nullptr;
        platform::headless::reset();
    }

    void makeApp() {
        const QXRect screen = getScreenRect();
        const QXColor black(0, 0, 0, -1);
        app = new QXApp(kAppStylePopup, &screen, &black);
        const QXLinkToFct idle(flushDeferredDeletes);
        app->setIdleLink(&idle);
        platform::headless::setTurnStep(10);
    }
    // One loop turn: idle handler (deferred deletions), tasks, clock + 10 ms.
    void turn() { app->turn(); }
    void turns(int n) {
        for (int i = 0; i < n; ++i) turn();
    }
    // Turns until the clock reads `ms` (the next turn then runs at `ms`).
    void turnsUntil(uint32_t ms) {
        while (milliseconds() < ms) turn();
    }

    // A script object of the class made from the words, held (owned) by the
    // variable `name`.
    static QXScriptableObject* make(const char* name, const char* className,
                                    std::initializer_list<const char*> words = {}) {
        QXScriptableObject::clearArgs();
        for (const char* w : words) QXScriptableObject::pushArg(w);
        QXScriptableObject* object = QXScriptableObject::create(className, QXArgEnd);
        QXScriptableObject::clearArgs();
        if (object) theHeap.setObjectNamed(name, object);
        return object;
    }
    // Calls a script method with its words.
    static int32_t call(QXScriptableObject* object, const char* method,
                        std::initializer_list<const char*> words = {}) {
        QXScriptableObject::clearArgs();
        for (const char* w : words) QXScriptableObject::pushArg(w);
        QXScriptableObject::rewindArgs();
        const int32_t r = object->invokeMethod(method, QXArgEnd);
        QXScriptableObject::clearArgs();
        return r;
    }
    // Drops the variable holding the object (an owned object is deleted).
    static void drop(QXScriptableObject* object) { theHeap.forgetObject(object); }
    static Action* actionOf(QXScriptableObject* object) {
        auto* adapter = dynamic_cast<SOBActionAdapter*>(object);
        return adapter ? adapter->action : nullptr;
    }

    static std::vector<std::string> alerts() {
        std::vector<std::string> texts;
        for (const auto& box : platform::headless::messageBoxLog()) texts.push_back(box.text);
        return texts;
    }

    QXApp* app = nullptr;
};

}  // namespace actiontest
