// Reads back what the SDL backend's window shows, for tests under a display.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::gfx {

// The window's rendered pixels as 0xAARRGGBB rows; false when no SDL
// window with a renderer exists or reading fails.
bool captureShownWindow(std::vector<uint32_t>& argb, int* width, int* height);

}  // namespace platform::gfx
