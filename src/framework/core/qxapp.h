// The application object: frame window, event slots, the message loop and
// its idle tasks.
//
// There is one QXApp (theApp). Its constructor opens the frame window; run()
// takes one message per turn (polling while the application is active or
// has not yet been deactivated, waiting while it is inactive), passes it
// through the before-message handler, translates and dispatches it unless
// cancelled, then calls the after-message handler; on every polling turn it
// calls the idle handler and runs every listed task once.
//
// The application owns its frame window and handlers, not its tasks.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "framework/core/qxrect.h"
#include "framework/core/qxtask.h"
#include "framework/media/qxcolor.h"
#include "platform/win.h"

class QXMenubar;

// The program's instance: an opaque token handed to WinMain; resources of
// the program itself are looked up when a module handle equals it.
using QXInstance = const void*;

class QXApp;

// The one application object; null while none exists.
extern QXApp* theApp;
// The instance and command line given to WinMain.
extern QXInstance appInstance;
extern const char* appCmdLine;

// Frame window styles of the QXApp constructor.
enum QXAppStyle : int32_t {
    kAppStyleOverlapped = 0,  // caption, system menu, sizing frame, min/max boxes; the given rectangle
    kAppStyleCaption = 1,     // caption, system menu, minimise box; the whole screen
    kAppStylePopup = 2,       // no decoration; the whole screen (the game's)
    kAppStylePopupMin = 3,    // no decoration but a minimise box; the whole screen
};

// Command identifier of the system menu's About item.
inline constexpr uint32_t kAboutCommand = 0x200;

struct QXBorderMetrics {
    int32_t horizontalBorder = 0;
    int32_t verticalBorder = 0;
    int32_t menuHeight = 0;
    int32_t captionHeight = 0;
};

class QXApp {
public:
    // style 0..3 (QXAppStyle); rect is used by style 0 only; a background
    // with index -2 keeps the default black.
    QXApp(int32_t style, const QXRect* rect, const QXColor* background);
    virtual ~QXApp();

    QXApp(const QXApp&) = delete;
    QXApp& operator=(const QXApp&) = delete;

    // The message loop; returns after quit().
    void run();
    // One turn of the loop (run() repeats it while running). Public for
    // benchmarks and tests; returns whether a message was taken.
    bool turn();
    // Ends the loop after the current turn.
    void quit() {
        running = 0;
        wakeLoop();
    }
    // Makes a turn that is waiting for a message return (with no message),
    // for state changes made while it waits (activation, quit).
    void wakeLoop();

    // Event slots. Each calls its handler when set; close() without a
    // handler quits, about() without one shows the product name and version.
    virtual void about();
    virtual void activate();
    virtual void close();
    virtual void deactivate();
    virtual void idle();
    virtual void maximize();
    virtual void minimize();
    virtual void beforeMessage();
    virtual void afterMessage();
    virtual void move();
    virtual void resume();
    virtual void restore();
    virtual void size();
    virtual void suspend();

    // Handler setters store a clone and delete the previous link (null
    // clears); getters return the stored link.
    void setAboutLink(const QXLink* l) { QXLink::store(onAbout, l); }
    void setActivateLink(const QXLink* l) { QXLink::store(onActivate, l); }
    void setCloseLink(const QXLink* l) { QXLink::store(onClose, l); }
    void setDeactivateLink(const QXLink* l) { QXLink::store(onDeactivate, l); }
    void setIdleLink(const QXLink* l) { QXLink::store(onIdle, l); }
    void setMaximizeLink(const QXLink* l) { QXLink::store(onMaximize, l); }
    void setMinimizeLink(const QXLink* l) { QXLink::store(onMinimize, l); }
    void setBeforeMessageLink(const QXLink* l) { QXLink::store(onBeforeMessage, l); }
    void setAfterMessageLink(const QXLink* l) { QXLink::store(onAfterMessage, l); }
    void setMoveLink(const QXLink* l) { QXLink::store(onMove, l); }
    void setResumeLink(const QXLink* l) { QXLink::store(onResume, l); }
    void setRestoreLink(const QXLink* l) { QXLink::store(onRestore, l); }
    void setSizeLink(const QXLink* l) { QXLink::store(onSize, l); }
    void setSuspendLink(const QXLink* l) { QXLink::store(onSuspend, l); }
    QXLink* aboutLink() const { return onAbout; }
    QXLink* activateLink() const { return onActivate; }
    QXLink* closeLink() const { return onClose; }
    QXLink* deactivateLink() const { return onDeactivate; }
    QXLink* idleLink() const { return onIdle; }
    QXLink* maximizeLink() const { return onMaximize; }
    QXLink* minimizeLink() const { return onMinimize; }
    QXLink* beforeMessageLink() const { return onBeforeMessage; }
    QXLink* afterMessageLink() const { return onAfterMessage; }
    QXLink* moveLink() const { return onMove; }
    QXLink* resumeLink() const { return onResume; }
    QXLink* restoreLink() const { return onRestore; }
    QXLink* sizeLink() const { return onSize; }
    QXLink* suspendLink() const { return onSuspend; }

    // Shows the bar (no menu at all for style 2) and renumbers its commands.
    void setMenubar(QXMenubar* bar);
    // Takes the menu off the frame and shows the default bar again (a fresh
    // one when the default bar is the one going away).
    void resetMenubar();
    void setTitle(const char* text);
    // Ignored for index -2; otherwise stored and the frame repainted at once.
    void setBackgroundColor(const QXColor* color);
    QXBorderMetrics borderMetrics() const;

    // Adds the task to the loop (removed first, so it is never listed twice).
    void addTask(QXTask* task) {
        tasks.remove(task);
        tasks.add(task);
    }
    void removeTask(QXTask* task) { tasks.remove(task); }

    // Frame window procedure helpers (qxframe.cpp).
    void appActivated();
    void appDeactivated();
    void enterSuspended();
    void leaveSuspended();

    std::string productName;
    std::string productVersion;
    int32_t running = 0;
    QXMenubar* menubar = nullptr;
    QXColor backgroundColor{0, 0, 0, -1};
    QXRect frameRect = QXRect::emptyRect;
    std::string title;
    int32_t style = 0;
    QXList<QXTask> tasks{compareTaskPriority};
    QXLink* onAbout = nullptr;
    QXLink* onActivate = nullptr;
    QXLink* onDeactivate = nullptr;
    QXLink* onClose = nullptr;
    QXLink* onIdle = nullptr;
    QXLink* onMaximize = nullptr;
    QXLink* onMinimize = nullptr;
    QXLink* onBeforeMessage = nullptr;
    QXLink* onAfterMessage = nullptr;
    QXLink* onMove = nullptr;
    QXLink* onResume = nullptr;
    QXLink* onRestore = nullptr;
    QXLink* onSize = nullptr;
    QXLink* onSuspend = nullptr;
    int32_t active = 0;
    int32_t suspended = 0;
    int32_t blocking = 0;
    const char* cmdLine = nullptr;
    platform::Window frameWindow = nullptr;
    QXInstance instance = nullptr;
    platform::WindowClass frameClass;

    int32_t waiting = 0;  // the loop is inside its wait for a message

private:
    void loadIcons();
};

// Frame class name "ZEB: " + product name + " " + product version; built by
// checkOtherInstance (or by the first QXApp when there was none).
extern std::string frameClassName;
std::string makeFrameClassName(const std::string& productName, const std::string& productVersion);

// The product name and version of the program's version block, in code
// page 1252; both empty unless both are there.
void readVersionStrings(QXInstance instance, std::string& productName, std::string& productVersion);

// The frame window procedure (qxframe.cpp).
platform::LResult QXAppFrameProc(platform::Window window, uint32_t message, platform::WParam wParam,
                                 platform::LParam lParam);

// Rebuilds the frame's system menu: emptied for styles 2 and 3; for styles 0
// and 1 the standard items (without Move for style 1 unless keepMove), a
// separator and "&About <product name>...".
void updateSystemMenu(bool keepMove);

// Forgets the keys whose key-up is still due (the application calls it when
// it goes away).
void forgetKeysDown();

// Whether the key types a character (the layout maps it to one, or Num Lock
// is on and it is a keypad digit).
bool isCharacterKey(int virtualKey);

// The framework key code of a key that types no character: Page Up ... Help,
// Clear and Pause + 0x80, F1..F24 + 0x40, other keys unchanged.
int frameworkKeyCode(int virtualKey);
