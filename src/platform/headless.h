// Test and scripting interface of the headless backend.
//
// Time is virtual: milliseconds() reads a clock that only these functions
// (and the per-turn step of endLoopTurn) move. Input is injected as raw
// device events, which the windowing layer turns into messages exactly as
// it does for SDL events (hit testing, capture, double clicks, key
// translation). An event may be scheduled for a later virtual time; a
// blocking getMessage with nothing queued jumps the clock to the next
// scheduled event, and with none left aborts with a message on stderr
// instead of hanging.
//
// All functions are main-thread only and start the headless backend when no
// backend runs yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win.h"

namespace platform::headless {

// Destroys every window, class, menu and cursor made through the layer,
// empties the queues, logs and answer queues, releases keys and buttons,
// forgets the instance registry, sets the clock to 0, the per-turn step to 0,
// the pointer to (0, 0) and the focus to "not focused". For test fixtures.
void reset();

// ---------------------------------------------------------------------------
// Clock

void setTime(uint32_t ms);
void advanceTime(uint32_t ms);  // wraps at 2^32
// Added to the clock by every endLoopTurn (0: the clock moves only when told).
void setTurnStep(uint32_t ms);
uint32_t turnStep();
// Added to the clock inside every update pass of a trinket window, between
// its pre-update and end-of-update hooks (0: nothing), so that passes take
// that long on the virtual clock (see updatePassElapsed in backend.h).
void setPassStep(uint32_t ms);
uint32_t passStep();

// ---------------------------------------------------------------------------
// Input (screen coordinates). `at`: virtual time at which the event happens;
// 0 or a time not after the clock means now.

enum class Button { Left, Right, Middle };

void injectMouseMove(int32_t x, int32_t y, uint32_t at = 0);
// A press or release at (x, y). `clicks` is the click count of a press (2:
// the second press of a double click, turned into the double-click message
// on classes with double clicks).
void injectMouseButton(Button button, bool down, int32_t x, int32_t y, int clicks = 1, uint32_t at = 0);
// Press and release at (x, y).
void injectClick(Button button, int32_t x, int32_t y, uint32_t at = 0);
// A key by virtual key. The scan code and extended bit come from the key
// table (input.h); auto-repeat: a down while the key is down.
void injectKey(int virtualKey, bool down, uint32_t at = 0);
// Down and up.
void injectKeyPress(int virtualKey, uint32_t at = 0);
// A character message for the focus window as the backend's text input
// would give it (code page 1252), carrying the scan code of the last key
// that went down.
void injectChar(uint8_t ch, uint32_t at = 0);
// UTF-8 text, one character message per code page 1252 character
// (characters outside the code page are dropped).
void injectText(const std::string& utf8, uint32_t at = 0);
// Whether the printable characters come from text input (injectChar /
// injectText) instead of translateMessage. Default false: translateMessage
// makes them from the key layout.
void setTextInputMode(bool fromTextInput);
// The application gains or loses the input focus (activation messages).
void injectFocus(bool focused, uint32_t at = 0);
// The user closes the window (kMsgClose to the active top-level window).
void injectClose(uint32_t at = 0);
// The window manager minimises or restores the window
// (kMsgSysCommand kScMinimize / kScRestore to the active top-level window).
void injectMinimize(uint32_t at = 0);
void injectRestore(uint32_t at = 0);
// Toggle state of Num Lock / Caps Lock.
void setKeyToggled(int virtualKey, bool on);
// Number of injected events not yet turned into messages.
size_t pendingInputCount();

// ---------------------------------------------------------------------------
// Message boxes and popup menus

// Answers for the next message boxes, in order. With the queue empty a box
// is answered with its default button (as Enter would).
void queueMessageBoxAnswer(int buttonId);
struct MessageBoxRecord {
    std::string text;
    std::string title;
    uint32_t flags = 0;
    int answer = 0;
};
// The newest boxes (platform/recent.h).
const std::vector<MessageBoxRecord>& messageBoxLog();
void clearMessageBoxLog();

// Answers for the next trackPopupMenu calls (a command id; a negative value
// cancels). With the queue empty a popup is cancelled.
void queuePopupAnswer(int commandId);
// The menu texts of the newest popups tracked, one vector of item texts per
// popup (platform/recent.h).
const std::vector<std::vector<std::string>>& popupLog();

// ---------------------------------------------------------------------------
// Single instance

// Pretends that another instance with a top-level window of this class runs,
// so findWindow(className) answers a stand-in handle.
void seedInstance(const std::string& className);
// What was asked of seeded instances: "restore" and "raise", in order.
const std::vector<std::string>& instanceRequests();

// ---------------------------------------------------------------------------
// Screen

// Number of the cursor shown (cursorNumber of currentCursor: kCursorArrow
// etc. for standard cursors, the resource number for resource cursors, 0 for
// none).
int currentCursorNumber();
// Writes the virtual screen through the display palette as a 24-bit image.
bool saveScreenshotPng(const std::string& path);
bool saveScreenshotBmp(const std::string& path);
// The same image in memory (PNG file bytes).
std::vector<uint8_t> screenshotPng();

}  // namespace platform::headless
