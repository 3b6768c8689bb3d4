// Internal state of the window manager shared by its source files and the
// two backends. Not for code above the platform layer.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/backend.h"
#include "platform/win.h"
#include "platform/wm_rects.h"

namespace platform {

struct ClassObj {
    WindowClass info;
    int windowCount = 0;
};

struct WindowObj {
    ClassObj* cls = nullptr;
    WindowProc proc = nullptr;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    WindowObj* parent = nullptr;
    WindowObj* owner = nullptr;
    std::vector<WindowObj*> children;  // top of the z order first
    Rect rect;                         // parent client coordinates (screen for top-level)
    Rect restoreRect;                  // rectangle before minimise / maximise
    bool hasRestoreRect = false;
    std::string text;
    std::vector<std::intptr_t> words;
    std::intptr_t userData = 0;
    void* gfxData = nullptr;
    void (*gfxRelease)(void*) = nullptr;
    RectList update;       // client coordinates
    RectList painting;     // area taken by beginPaint while its erase message runs
    bool erasePending = false;
    bool internalPaint = false;
    bool ncDirty = false;
    bool captionActive = false;
    Menu menu = nullptr;
    Menu sysMenu = nullptr;
    Icon iconLarge = nullptr;
    Icon iconSmall = nullptr;
    std::thread::id thread;
    WindowObj* lastPopup = nullptr;
    bool destroying = false;
    bool remote = false;        // stand-in for a window of another instance
    std::string remoteClass;
};

struct MenuItem {
    uint32_t flags = 0;
    uint32_t id = 0;
    MenuObj* sub = nullptr;
    std::string text;
};

struct MenuObj {
    bool isBar = false;
    std::vector<MenuItem> items;
};

struct CursorObj {
    int number = 0;
    bool system = false;
    Point hotSpot;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> argb;  // top-down; alpha 0 transparent
    void* backendData = nullptr;
};

struct IconObj {
    bool system = false;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> argb;
};

// Posted messages come before device input, as a character made by
// translateMessage must reach the window before the key's release.
struct MessageQueue {
    std::mutex lock;
    std::deque<Message> posted;
    std::deque<Message> input;
};

// Queues a message made from device input.
bool postInputMessage(Window window, uint32_t message, WParam wParam, LParam lParam);

struct PopupItem {
    int id = 0;
    std::string text;
    bool enabled = true;
};

// What the window manager asks of the running backend.
class Backend {
public:
    virtual ~Backend() = default;
    virtual BackendKind kind() const = 0;
    // Pulls pending device input into the window manager (input.h).
    virtual void pump() = 0;
    // Blocks until input may be there (headless: delivers the next scheduled
    // event or aborts).
    virtual void waitForInput() = 0;
    virtual void endTurn(uint32_t maxWaitMs) = 0;
    virtual void present() = 0;
    virtual uint32_t now() = 0;
    // Printable characters come from the backend's text input.
    virtual bool textFromTextInput() const = 0;
    virtual int messageBox(const std::string& text, const std::string& title, uint32_t flags) = 0;
    // Returns the chosen command id, or -1 when the popup was cancelled.
    virtual int trackPopup(const std::vector<PopupItem>& items) = 0;
    virtual void showCursor(Cursor cursor) = 0;
    // A resource cursor is being destroyed.
    virtual void forgetCursor(Cursor cursor) = 0;
    // The top-level frame changed (shown, hidden, minimised, restored,
    // raised, title or icon changed).
    virtual void topLevelChanged(Window window) = 0;
    virtual void raise(Window window) = 0;
};

// The running backend (starts headless when none runs).
Backend& backend();
Backend* backendIfStarted();

struct WmState {
    std::vector<std::unique_ptr<ClassObj>> classes;
    std::unordered_set<WindowObj*> windows;
    std::vector<WindowObj*> topLevel;  // top of the z order first
    std::unordered_set<MenuObj*> menus;
    std::unordered_set<CursorObj*> cursors;
    std::unordered_set<IconObj*> icons;
    WindowObj* focus = nullptr;
    WindowObj* capture = nullptr;
    WindowObj* active = nullptr;
    bool appFocused = false;
    Cursor cursor = nullptr;
    DrawContextProvider* provider = nullptr;
};

WmState& wm();
// Null unless the handle names a live window (stand-ins included).
WindowObj* liveWindow(Window window);
MessageQueue& queueFor(std::thread::id thread);
MessageQueue& currentQueue();

// Non-client insets of a window of that style: left, top, right, bottom.
Rect ncInsets(uint32_t style, bool hasMenu);
Rect ncInsetsOf(const WindowObj* w);
// Screen position of the window's client origin.
Point clientOrigin(const WindowObj* w);
bool visibleChain(const WindowObj* w);
WindowObj* topLevelOf(WindowObj* w);

// Called by input.cpp for activation changes of the whole application.
void setApplicationFocus(bool focused);
// Invalidates the part of `parent`'s client area (parent null: the screen
// under top-level windows) that `area` covers (parent client coordinates),
// including the siblings below `except` that overlap it.
void exposeArea(WindowObj* parent, const Rect& area, WindowObj* except);

// Menu helpers.
void destroyWindowMenus(WindowObj* w);
MenuObj* liveMenu(Menu menu);

// Cursor helpers.
void resetCursorsAndIcons();

// Drawing the non-client frame and default erasing directly into the
// virtual screen.
void fillScreenRects(const std::vector<Rect>& screenRects, uint8_t index);

// Instance registry.
namespace instance {
// A top-level window of this class now exists in this process.
void announce(const std::string& className);
void withdraw(const std::string& className);
bool findOther(const std::string& className);
void request(const std::string& className, const std::string& what);
// The abstract socket name (without its leading zero byte) of a class.
std::string socketName(const std::string& className);
// Headless registry.
void seed(const std::string& className);
const std::vector<std::string>& requests();
// Serves requests of later instances (SDL: polls the listening sockets).
void poll();
void reset();
}  // namespace instance

// Headless internals used by the shared code.
namespace headless_impl {
uint32_t now();
void endTurn();
void pump();
void waitForInput();
}  // namespace headless_impl

void dropQueuedFor(WindowObj* w);
uint32_t systemMilliseconds();
// Message box buttons: ids in order, the one Enter gives, the one Escape
// gives (0: Escape does nothing), the one a box closed by a termination
// request gives, and their texts (UTF-8).
std::vector<int> boxButtons(uint32_t flags);
int defaultBoxButton(uint32_t flags);
int escapeBoxButton(uint32_t flags);
int cancelBoxButton(uint32_t flags);
const char* boxButtonText(int id);
void clearAllQueues();
void forgetScreenDirty();

// Wipes the window manager (headless reset and backend stop).
void resetWindowManager();

}  // namespace platform
