// System utilities: clocks, screen queries, mouse and key state, the alert
// box and system sounds.
#pragma once

#include <cstdint>

#include "framework/core/qxrect.h"

class QXResFile;

// The millisecond clock, wrapping at 2^32.
uint32_t milliseconds();
// The same clock in ticks of 1/60 second: floor(ms * 3 / 50).
uint32_t ticks60();
// ticks60 for a given millisecond count (computed in 64 bits).
constexpr uint32_t ticks60At(uint32_t ms) {
    return static_cast<uint32_t>(static_cast<uint64_t>(ms) * 3u / 50u);
}
// The millisecond time at which a 1/60 s tick clock that shows `nowTick`
// at `nowMs` reaches `tick` (`nowMs` when it has already): the time to
// report as a deadline of the run loop for work due at that tick.
constexpr uint32_t msAtTick60(uint32_t tick, uint32_t nowTick, uint32_t nowMs) {
    const int32_t ahead = static_cast<int32_t>(tick - nowTick);
    return ahead <= 0 ? nowMs : nowMs + static_cast<uint32_t>((int64_t{ahead} * 50 + 2) / 3);
}

// {0, 0, screen width, screen height}.
QXRect getScreenRect();
// Bits per pixel of the display (8), 4 for four one-bit planes, 0 otherwise.
int32_t screenColorDepth();

// Mouse button bits of getMousePoint.
enum : int32_t { kMouseRightDown = 1, kMouseMiddleDown = 2, kMouseLeftDown = 4 };
// The pointer in screen coordinates; with `buttons`, the button bits too.
QXPoint getMousePoint(int32_t* buttons = nullptr);
bool isShiftDown();
bool isControlDown();
// Whether the key of a printable character (with exactly the Shift and
// Control state it needs) or of a framework key code is down.
bool isCharKeyDown(int code);

// Flags of alertBox (passed through to the message box).
enum : uint32_t {
    kAlertOk = 0x0000,
    kAlertOkCancel = 0x0001,
    kAlertYesNo = 0x0004,
    kAlertTaskModal = 0x2000,
};
// A message box without owner; title null gives "Alert". Returns the id of
// the button pressed.
int alertBox(const char* text, uint32_t flags, const char* title);

// System sounds, one at a time. 0 on success, 1 on failure.
int playSoundFile(const char* path, int async);
int playWaveResource(int16_t id, int async);
int playWaveResourceFrom(int16_t id, QXResFile* file, int async);
int stopSystemSound();

// Diagnostic trace on stderr (the program's --trace flag).
extern bool qxTraceEnabled;
void qxTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
