// The scene picture and palette of a scene number, shown in the game
// window: the part both scene kinds share.
#pragma once

#include <cstdint>

#include "framework/media/qxcolor.h"

// Reads ("RRGB", id) into the palette and brightens it, then has the
// window's background draw ("ASEQ", id) over its picture: the first time
// an AOBackground is made and installed, the screen canvas paints nothing
// behind and the off-screen canvas gets `offscreenColor`, and the window
// is shown; later the installed one loads the picture and the window
// repaints everything. A missing resource is reported once, naming the
// number; the palette or the picture then stays as it was.
void showScenePicture(int32_t id, QXColor palette[kPaletteSize], const QXColor& offscreenColor);
