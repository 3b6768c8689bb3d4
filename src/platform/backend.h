// Backend selection, the run loop's wait hook and the virtual screen.
//
// Two backends sit under the windowing layer (win.h):
//   sdl       one real SDL2 window presenting the virtual screen, real input;
//   headless  no display; input is injected and time is virtual (headless.h).
// The backend is chosen once at start-up, by the command-line flag
// "--backend sdl|headless" or else the environment variable
// BRUMELOS_BACKEND, else sdl. Code above the layer never depends on which one
// runs.
//
// Virtual screen: an 8-bit palette framebuffer (640 x 480 unless set before
// start-up) with a 256-entry display palette. The drawing layer writes into
// it and reports changed rectangles; the SDL backend converts only those
// through the palette into a streaming texture and shows it scaled by the
// largest whole factor that fits the window, nearest-neighbour, centred on
// black. F11 toggles full screen in the SDL backend (the key is not passed
// on to the program).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win.h"

namespace platform {

enum class BackendKind { Sdl, Headless };

// Reads "--backend NAME" / "--backend=NAME" from the arguments (removing it
// when `remove` is set), else BRUMELOS_BACKEND, else sdl. An unknown name
// prints a message on stderr and gives headless.
BackendKind chooseBackend(int& argc, char** argv, bool remove = false);
// Parses a backend name ("sdl", "headless"); false when unknown.
bool parseBackendName(const std::string& name, BackendKind& out);

// Starts the backend (idempotent for the same kind). False with a message on
// stderr when the SDL backend cannot open a display; the caller may then
// fall back to headless.
bool startBackend(BackendKind kind);
// Ends the backend: closes the SDL window, destroys every remaining window.
void stopBackend();
bool backendStarted();
// The running backend; headless before any start (so that tests need no
// set-up). Any windowing call before startBackend starts the headless one.
BackendKind currentBackend();
const char* backendName(BackendKind kind);

// ---------------------------------------------------------------------------
// Run-loop pacing

namespace detail {
extern std::atomic<bool> workNoted;
}

// Tasks call this whenever a turn of theirs did work (a script step,
// something drawn, a copy in progress, audio buffers to fill). Cheap: one
// relaxed store.
inline void noteWork() { detail::workNoted.store(true, std::memory_order_relaxed); }

// Reads and clears the work note.
inline bool takeWorkNote() { return detail::workNoted.exchange(false, std::memory_order_relaxed); }

// Tasks whose next work falls due at a known time (milliseconds(), e.g.
// the next animation frame) report it during their turn; an idle turn then
// sleeps no longer than the earliest time reported. Main thread only.
void noteDeadline(uint32_t at);
// Reads and clears the earliest deadline of the turn (false: none).
bool takeDeadline(uint32_t& at);

// A program-wide alarm: `fn` runs on the main thread once milliseconds()
// reaches `at`. It is checked at the end of every loop turn and inside a
// blocking wait for input, which never sleeps past it (the headless backend
// moves its clock to it when no scheduled event comes first). The alarm is
// cleared before `fn` runs; `fn` may set the next one. Null `fn`: no alarm.
void setAlarm(uint32_t at, void (*fn)());
// How long an idle turn may sleep from `now`: `maxWaitMs`, or less when
// the turn's deadline (taken and cleared) or the alarm comes sooner.
uint32_t waitLimit(uint32_t maxWaitMs, uint32_t now);
// Runs the alarm when it is due; true when it ran.
bool runAlarmIfDue();
// The alarm's time (false: no alarm).
bool alarmTime(uint32_t& at);

// The run loop calls this once at the end of every polling turn. When the
// turn did no work (takeWorkNote false), the SDL backend waits for the next
// event, at most until the earliest deadline, the alarm, or `maxWaitMs`
// from now; after work it never waits. It then presents changed parts of
// the virtual screen. The headless backend advances the virtual clock by
// its per-turn step (headless.h) and never waits. Both run a due alarm.
void endLoopTurn(uint32_t maxWaitMs = 1);

// Called by a trinket window's update pass after its pre-update hook: the
// headless backend advances the virtual clock by its pass step (headless.h,
// 0 unless set); the SDL backend does nothing.
void updatePassElapsed();

// ---------------------------------------------------------------------------
// Virtual screen

struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const PaletteEntry&) const = default;
};

struct ScreenBuffer {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;     // bytes per row (== width)
    uint8_t* pixels = nullptr;  // top-down rows of palette indices
};

// Size of the virtual screen; may be changed only before startBackend (false
// afterwards, or for sizes outside 64..4096). startBackend applies the
// environment setting BRUMELOS_SCREEN=WIDTHxHEIGHT (e.g. "800x600") when given.
bool setScreenSize(int32_t width, int32_t height);
// The framebuffer (allocated on first use, all index 0).
ScreenBuffer screenBuffer();
Rect screenRect();

// The display palette (all black at start).
const PaletteEntry* displayPalette();
// Replaces entries [first, first + count); every pixel must be shown anew.
void setDisplayPalette(int first, int count, const PaletteEntry* entries);

// The drawing layer reports every rectangle of the framebuffer it changed
// (screen coordinates; clipped to the screen). Presenting converts only
// these.
void markScreenDirty(const Rect& rect);
// The rectangles changed since the last present (merged, disjoint).
std::vector<Rect> dirtyScreenRects();
// Presents now (SDL; headless only forgets the dirty rectangles).
void presentScreen();
// Converts a rectangle of the framebuffer (clipped to the screen) through the
// display palette into 0xFFRRGGBB pixels, `outPitch` pixels a row; what
// presenting does with every changed rectangle.
void screenToArgb(const Rect& rect, uint32_t* out, int32_t outPitch);

}  // namespace platform
