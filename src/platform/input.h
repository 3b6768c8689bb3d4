// Device input shared by both backends: key tables, key state, text
// conversion and the step that turns raw device events into messages.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win.h"

namespace platform::input {

// One physical key: its USB HID usage (the numbering SDL scancodes use), our
// virtual key, the set-1 scan code and whether it is an extended key.
struct KeyInfo {
    uint16_t usage = 0;
    uint8_t virtualKey = 0;
    uint8_t scan = 0;
    bool extended = false;
    uint8_t sideKey = 0;  // kVkLeftShift etc. for the modifier keys, else 0
};

// The key of a USB HID usage; null for keys the table does not know.
const KeyInfo* keyByUsage(uint16_t usage);
// The (first) key of a virtual key; null when no key has it.
const KeyInfo* keyByVirtualKey(int virtualKey);
// Every known key (for tests).
const KeyInfo* keyTable(size_t* count);

// Code page 1252 <-> Unicode.
uint32_t cp1252ToUnicode(uint8_t ch);
// 0 when the code point has no code page 1252 character (0 itself too).
uint8_t unicodeToCp1252(uint32_t codePoint);
// Decodes UTF-8 into code page 1252, dropping what the code page lacks and
// invalid sequences.
std::string utf8ToCp1252(const std::string& utf8);
std::string cp1252ToUtf8(const std::string& text);

// ---------------------------------------------------------------------------
// Raw events from a backend (screen coordinates of the virtual screen).

void mouseMove(Point screen);
// button: 0 left, 1 right, 2 middle. A point away from the pointer is moved
// to first (a move message before the button's).
void mouseButton(int button, bool down, Point screen, int clicks);
void mouseWheel(Point screen, int delta);
// A key went down or up (repeats: down while down).
void key(const KeyInfo& key, bool down);
// A character typed through text input (code page 1252).
void character(uint8_t ch);
void focus(bool focused);
// Close request for the active top-level window.
void closeRequest();
// Minimise / restore by the window system.
void systemCommand(uint32_t command);

// Keeps the queue-synchronous key state (keyState) up to date with a key
// message taken off the queue.
void syncKeyState(const Message& message);

// Key state as the layer tracks it.
void setToggled(int virtualKey, bool on);
void releaseAll();
// The kMod* keys down now.
uint8_t modifiers();
// Pointer position.
Point pointer();
void setPointer(Point screen);

}  // namespace platform::input
