// Small services shared by the game: lower-casing of names, bounded copies,
// the fonts folder and its faces, painting the game window black, brightening a scene
// palette and switching the mouse input of the game window off and on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/media/qxcolor.h"

class QXLink;
class QXTTFont;
class QXTrinketWindow;

// Copies source into a destination of `size` bytes, 'A'..'Z' lowered, every
// other byte kept; a longer text is cut to size - 1 bytes. Always ends the
// destination with a zero (nothing is written when size is 0).
void lowerCopy(char* destination, size_t size, const char* source);
template <size_t N>
void lowerCopy(char (&destination)[N], const char* source) {
    lowerCopy(destination, N, source);
}
void lowerInPlace(char* text);
// The same copy without lowering.
void copyBounded(char* destination, size_t size, const char* source);

// Path1 followed by "fonts" (no trailing backslash), fixed by the first call.
const char* fontsFolder();
// Forgets the folder (tests).
void resetFontsFolder();
// A TrueType face at that character height, plain: installed from the font
// file "<fontsFolder>\<file>.ttf" when it is there, else looked up by face
// among the system's fonts (a default face when it is not there either).
QXTTFont* makeFolderFont(const char* face, const char* file, int32_t size);

// Fills the window's whole off-screen canvas with black (nothing is
// invalidated).
void blackenGameWindow(QXTrinketWindow* window);

struct QXHsv {
    float h = 0;  // degrees
    float s = 0;
    float v = 0;
};
QXHsv rgbToHsv(const QXColor& color);
void hsvToRgb(float h, float s, float v, QXColor& color);
// Entries 10..245 brighter by 0.13 in value (single precision); a result of
// 0xFF00 or more in all three channels becomes 0xFE00.
void brightenPalette(QXColor colors[kPaletteSize]);

// Off: the event-suppress bits 0xF are set on the game window's default and
// on every trinket, the background loses its click link. On: the bits are
// cleared and the background's click link becomes a clone of `link`.
void setClicksOff(int32_t off, const QXLink* link);
