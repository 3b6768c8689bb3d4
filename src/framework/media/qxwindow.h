// Child windows of the application's frame window.
//
// A QXWindow has a window canvas, a list of native controls and fifteen
// event operations, each running its callback link when one is set. The
// window layer keeps the active child window, stacks the windows in the
// order they were activated (the modal windows above the others), supports
// one modal window and captures the mouse between a left press and release.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "framework/core/qxrect.h"
#include "platform/win.h"

class QXWndCanvas;
class QXNControl;
class QXCursor;

// Border metrics of a window kind.
struct QXFrameMetrics {
    int32_t xBorder = 0;
    int32_t yBorder = 0;
    int32_t caption = 0;
};

class QXWindow {
public:
    // The rectangle is in the frame's client coordinates; with rectIsClient 1
    // it is the wanted client rectangle. Kinds: 0 plain, 1 border,
    // 2 caption + system menu + minimize box, 3 also sizing frame and
    // maximize box. The window is created hidden.
    QXWindow(const QXRect& rect, int32_t kind, int32_t rectIsClient);
    virtual ~QXWindow();
    QXWindow(const QXWindow&) = delete;
    QXWindow& operator=(const QXWindow&) = delete;

    // Event operations: each runs its link when set; derived classes override.
    virtual void onActivated();
    virtual void onClose();
    virtual void onDeactivated();
    virtual void onPaint();
    virtual void onKeyDown();
    virtual void onKeyUp();
    virtual void onMaximize();
    virtual void onMinimize();
    virtual void onDoubleClick();
    virtual void onMouseDown();
    virtual void onMouseMove();
    virtual void onMouseUp();
    virtual void onMoved();
    virtual void onRestore();
    virtual void onSized();

    // Setters store a clone (null clears) and delete the link they replace.
    void setActivatedLink(const QXLink* l) { QXLink::store(activated_, l); }
    void setCloseLink(const QXLink* l) { QXLink::store(close_, l); }
    void setDeactivatedLink(const QXLink* l) { QXLink::store(deactivated_, l); }
    void setPaintLink(const QXLink* l) { QXLink::store(paint_, l); }
    void setKeyDownLink(const QXLink* l) { QXLink::store(keyDown_, l); }
    void setKeyUpLink(const QXLink* l) { QXLink::store(keyUp_, l); }
    void setMaximizeLink(const QXLink* l) { QXLink::store(maximize_, l); }
    void setMinimizeLink(const QXLink* l) { QXLink::store(minimize_, l); }
    void setDoubleClickLink(const QXLink* l) { QXLink::store(doubleClick_, l); }
    void setMouseDownLink(const QXLink* l) { QXLink::store(mouseDown_, l); }
    void setMouseMoveLink(const QXLink* l) { QXLink::store(mouseMove_, l); }
    void setMouseUpLink(const QXLink* l) { QXLink::store(mouseUp_, l); }
    void setMovedLink(const QXLink* l) { QXLink::store(moved_, l); }
    void setRestoreLink(const QXLink* l) { QXLink::store(restore_, l); }
    void setSizedLink(const QXLink* l) { QXLink::store(sized_, l); }
    QXLink* activatedLink() const { return activated_; }
    QXLink* closeLink() const { return close_; }
    QXLink* deactivatedLink() const { return deactivated_; }
    QXLink* paintLink() const { return paint_; }
    QXLink* keyDownLink() const { return keyDown_; }
    QXLink* keyUpLink() const { return keyUp_; }
    QXLink* maximizeLink() const { return maximize_; }
    QXLink* minimizeLink() const { return minimize_; }
    QXLink* doubleClickLink() const { return doubleClick_; }
    QXLink* mouseDownLink() const { return mouseDown_; }
    QXLink* mouseMoveLink() const { return mouseMove_; }
    QXLink* mouseUpLink() const { return mouseUp_; }
    QXLink* movedLink() const { return moved_; }
    QXLink* restoreLink() const { return restore_; }
    QXLink* sizedLink() const { return sized_; }

    void activate();
    void deactivate();
    void show();
    void hide();
    void beginModal();

    // Unless minimized or maximized: moves (keeping the size) or moves and
    // sizes the window in the frame's client coordinates, repainting.
    void moveTo(int32_t x, int32_t y);
    void moveBy(int32_t dx, int32_t dy);
    void setRect(const QXRect& rect, int32_t isClient);

    // Null frees the stored title and leaves the window's text as it was.
    void setTitle(const char* text);
    const char* title() const { return title_; }

    QXRect frameRect() const;  // window rectangle in the frame's client coordinates
    // The mouse position in client coordinates; the button bits into *buttons.
    QXPoint mousePoint(uint32_t* buttons) const;
    QXFrameMetrics frameMetrics() const;

    // The frame window procedure calls these on the active window.
    void dispatchKeyDown() { onKeyDown(); }

    void setCapture();

    QXList<QXNControl> controls;   // owned
    QXWndCanvas* canvas = nullptr; // owned
    int32_t kind = 0;
    platform::Window hwnd = nullptr;
    int32_t activatedRun = 0;      // onActivated ran for the current activation
    int32_t hidden = 1;

    // Internal steps, public for the window procedure.
    void activatedStep();
    void afterMinimize();
    bool minimized() const;
    bool maximized() const;
    bool visibleStyle() const;
    void dispatchMouse(void (QXWindow::*op)(), uint32_t message, platform::WParam wParam,
                       platform::LParam lParam);

private:
    char* title_ = nullptr;
    QXLink* activated_ = nullptr;
    QXLink* close_ = nullptr;
    QXLink* deactivated_ = nullptr;
    QXLink* paint_ = nullptr;
    QXLink* keyDown_ = nullptr;
    QXLink* keyUp_ = nullptr;
    QXLink* maximize_ = nullptr;
    QXLink* minimize_ = nullptr;
    QXLink* doubleClick_ = nullptr;
    QXLink* mouseDown_ = nullptr;
    QXLink* mouseMove_ = nullptr;
    QXLink* mouseUp_ = nullptr;
    QXLink* moved_ = nullptr;
    QXLink* restore_ = nullptr;
    QXLink* sized_ = nullptr;
};

// The window class every QXWindow belongs to.
inline constexpr const char* kQXWindowClassName = "QXWindowChildClass";
// Extra word 1 of a framework window holds this tag ("QX++").
inline constexpr std::intptr_t kQXWindowTag = 0x2B2B5851;

// Window lists: every window is in exactly one; the tail is the most
// recently activated; modalWindows is stacked above windows.
extern QXList<QXWindow> windows;
extern QXList<QXWindow> modalWindows;
extern QXWindow* activeWindow;
extern QXWindow* modalWindow;
extern bool mouseCaptured;
extern bool inSystemCommand;
extern bool restoringFromIcon;
extern bool maximizingFromIcon;
extern platform::Icon defaultIcon;

void initWindowLists();
// Clears mouseCaptured and releases the capture when it is set.
void releaseMouseCapture();
// The topmost visible child of the frame when it is a framework window.
QXWindow* topmostWindow();
// The frame's child window owned by the given window (an icon title).
platform::Window iconTitleWindow(platform::Window window);
// The QXWindow of a handle when it carries the tag, else null.
QXWindow* windowFromHandle(platform::Window window);

// Shows a canvas's cursor now (null: the standard arrow).
void showCanvasCursor(QXCursor* cursor);

platform::LResult QXWindowProc(platform::Window window, uint32_t message, platform::WParam wParam,
                               platform::LParam lParam);
