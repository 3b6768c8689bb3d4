// Typed characters as the run loop hands them to the after-message link.
#pragma once

#include <string>

#include "framework/core/qxapp.h"
#include "framework/media/qxcursor.h"
#include "platform/win.h"

namespace scenetest {

inline constexpr char kTypedEnter = char(0x8D);

inline void typeChars(const std::string& chars) {
    for (char ch : chars) {
        platform::Message m;
        m.message = platform::kMsgChar;
        m.wParam = static_cast<platform::WParam>(static_cast<uint8_t>(ch));
        setCurrentEvent(m);
        theApp->afterMessage();
    }
}

}  // namespace scenetest
