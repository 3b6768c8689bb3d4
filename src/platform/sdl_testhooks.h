// Test hooks of the SDL backend: push SDL events as the devices would, and
// look at the real window. For the test suite only; each returns false when
// the SDL backend does not run.
#pragma once

#include <cstdint>

namespace platform::sdl_test {

enum class WindowEvent { FocusGained, FocusLost, Minimized, Restored, Close };

bool pushKey(uint16_t usbUsage, bool down);
bool pushText(const char* utf8);
// Window coordinates; button 1 left, 2 middle, 3 right.
bool pushMouseButton(int button, bool down, int x, int y, int clicks);
bool pushMouseMove(int x, int y);
bool pushQuit();
bool pushWindowEvent(WindowEvent which);
// Focus changes of the display (other windows on a shared test display)
// are ignored while set; pushed focus events still count.
bool ignoreRealFocus(bool on);
bool windowShown();
bool windowFullScreen();
// Size of the drawable area and the placement of the scaled screen in it.
bool presentation(int* outW, int* outH, int* scale, int* destX, int* destY);

}  // namespace platform::sdl_test
