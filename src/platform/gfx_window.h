// Glue between the drawing code and the window manager's virtual screen.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx.h"

namespace platform::gfx {

// Where a window's client area lies in the 8-bit virtual screen.
struct WindowView {
    uint8_t* pixels = nullptr;  // the screen's first pixel
    int32_t pitch = 0;
    int32_t originX = 0;        // screen position of client (0, 0)
    int32_t originY = 0;
    IRect bounds;               // bounding box of the drawable part
    std::vector<IRect> visible; // drawable part (disjoint), client coordinates
};

// False when the handle is not a live window or the screen is not there.
bool windowView(void* window, WindowView* out);
// Tells the presenter that a rectangle of the window's client area changed.
void windowDrawn(void* window, const IRect& clientRect);

// The window's own context (made on first use, kept until the window is
// destroyed); what a window canvas draws through. Null for a dead handle.
DrawContext* windowContext(void* window);
// Gives a context from windowContext back (its clip is reset).
void releaseWindowContext(void* window, DrawContext* dc);
// Makes painting (begin/end paint, erase) use the windows' own contexts.
void installPaintProvider();

// The display palette: entries 0-9 and 246-255 are the static colours,
// entries 10-245 those of the palette last realised in the foreground.
void displayColors(Rgb out[256]);
// Replaces entries 10-245 of the display palette (the rest is ignored).
void setDisplaySceneColors(const Rgb in[256]);

}  // namespace platform::gfx
