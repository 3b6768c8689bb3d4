// Shared set-up of the beetle-path tests: the scene-object fixture with a
// full 640 x 480 game window, a fixed puzzle level, and helpers for texts.
#pragma once

#include <string>

#include "games/beetles/tvr2shared.h"
#include "framework/media/qxcursor.h"
#include "objects/objects_fixture.h"
#include "platform/win.h"

namespace beetletest {

using namespace objtest;

inline int16_t gLevel = 1;
inline int16_t fixedLevel() { return gLevel; }

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class BeetleFixture : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        delete gameWindow;
        gameWindow = new QXTrinketWindow(QXRect{0, 0, 640, 480}, nullptr, 0);
        gameWindow->show();
        gameWindow->activate();
        gameWindow->afterTickHook = new QXLinkToFct(EventQ::drain);
        setLevel(1);
        tvr2::setLevelSource(fixedLevel);
    }
    void TearDown() override {
        tvr2::setLevelSource(nullptr);
        ObjectFixture::TearDown();
    }
    static void setLevel(int16_t level) { gLevel = level; }

    // A press at a window point with the point as the current event's.
    static void pressAt(int32_t x, int32_t y) {
        platform::Message m{};
        m.message = platform::kMsgLButtonDown;
        m.lParam = platform::pointLParam(x, y);
        setCurrentEvent(m);
        ObjectFixture::pressAt(x, y);
        setCurrentEvent(platform::Message{});
    }
};

}  // namespace beetletest
