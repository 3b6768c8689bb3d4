// A small X11 client for driving the game under Xvfb from the end-to-end
// tests: find the game's top-level window by process id, give it the input
// focus, send it key events and read back its pixels.
//
// libX11 is opened at run time so the test binary does not link it; every
// call fails softly (false, empty) when the library or the display is missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

class Process;

// The one lock the real-window tests share, so that one of their games runs
// at a time, also when the test runner starts them side by side.
class WindowTurn {
public:
    WindowTurn() = default;
    ~WindowTurn();  // gives the turn back
    WindowTurn(const WindowTurn&) = delete;
    WindowTurn& operator=(const WindowTurn&) = delete;
    // Waits for the turn; false when the lock cannot be used.
    bool take();

private:
    int fd_ = -1;
};

class X11Driver {
public:
    X11Driver();
    ~X11Driver();
    X11Driver(const X11Driver&) = delete;
    X11Driver& operator=(const X11Driver&) = delete;

    // The library loaded and the display named by DISPLAY opened.
    bool ok() const { return display_ != nullptr; }
    const std::string& error() const { return error_; }

    // The mapped top-level window whose _NET_WM_PID is pid; 0 when none.
    unsigned long findWindowOfPid(long pid);
    // Waits up to 10 s, while the game runs, for its window; 0 when none.
    unsigned long waitForWindowOf(Process& game);
    // Size of a window; false when it does not exist.
    bool windowSize(unsigned long window, int* width, int* height);
    // A mapped top-level window whose title (WM_NAME or _NET_WM_NAME) is
    // `title`; 0 when none.
    unsigned long findWindowNamed(const std::string& title);
    // Where a window stands on the screen (its inside, root coordinates).
    bool screenRect(unsigned long window, int* x, int* y, int* width, int* height);
    // Gives the window the input focus.
    void focus(unsigned long window);
    // Sends a press and a release of the key with this keysym to the window.
    bool sendKey(unsigned long window, unsigned long keysym);
    bool sendKeycode(unsigned long window, unsigned keycode);
    // Gives a key code without symbols the keysym (for letters the layout
    // lacks); returns the code, 0 when none is free.
    unsigned mapSpareKey(unsigned long keysym);
    // Takes the symbols off a key code again.
    void clearKey(unsigned keycode);
    // The window's pixels as 0x00RRGGBB, row by row; empty on failure.
    std::vector<uint32_t> capture(unsigned long window, int* width, int* height);
    // Asks the window to close as a window manager would (WM_DELETE_WINDOW).
    bool requestClose(unsigned long window);
    void sync();

private:
    struct Api;
    Api* api_ = nullptr;
    void* lib_ = nullptr;
    void* display_ = nullptr;
    std::string error_;
    int lastMapped_ = 0;
};

}  // namespace e2e
