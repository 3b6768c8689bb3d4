// Child windows: activation, the modal window, capture and the window procedure.
#include "framework/media/qxwindow.h"

#include <cstring>

#include "framework/core/qxapp.h"
#include "framework/core/qxpopup.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcontrol.h"
#include "framework/media/qxcursor.h"

using namespace platform;

// Kept in activation order, with the tail the latest. A window joins at the head when built and
// moves to the tail each time activate() gets past its modal check.
QXList<QXWindow> windows;
QXList<QXWindow> modalWindows;
QXWindow* activeWindow = nullptr;
QXWindow* modalWindow = nullptr;
// True from setCapture() until releaseMouseCapture() or the destruction of the capturing window.
// dispatchMouse() relies on it to pair a left release with an earlier press.
bool mouseCaptured = false;
// Set while the default procedure carries out a size, move, maximize or restore command. The
// position-changing message arrives nested inside that call and reads the flag there.
bool inSystemCommand = false;
// This flag and the next keep onActivated and onDeactivated from running while a minimized window
// is restored or maximized by a system command.
bool restoringFromIcon = false;
bool maximizingFromIcon = false;
// Loaded by the constructor when both lists are empty. It serves as the drag icon and is painted
// as the content of minimized windows.
Icon defaultIcon = nullptr;

namespace {

Window frameWindow() { return theApp ? theApp->frameWindow : nullptr; }

// Passing the non-client activation message straight to the default procedure redraws the caption
// in active or inactive colours without changing which window is active.
void drawCaption(Window w, bool active) {
    if (w) defWindowProc(w, kMsgNcActivate, active ? 1 : 0, 0);
}

uint32_t styleForKind(int32_t kind) {
    // Sibling clipping keeps overlapping child windows from painting over each other, which the
    // stacking in restack() depends on.
    uint32_t style = kStyleChild | kStyleClipSiblings;
    switch (kind) {
    case 1: style |= kStyleBorder; break;
    case 2: style |= kStyleCaption | kStyleSysMenu | kStyleMinimizeBox; break;
    case 3:
        style |= kStyleCaption | kStyleSysMenu | kStyleThickFrame | kStyleMinimizeBox | kStyleMaximizeBox;
        break;
    default: break;
    }
    return style;
}

void buildChildSystemMenu(Window w, int32_t kind) {
    // The first call drops any earlier changes to the menu. The second fetches this window's own
    // copy, which is then emptied and filled again.
    systemMenu(w, true);
    Menu m = systemMenu(w, false);
    if (!m) return;
    while (menuItemCount(m) > 0) deleteMenuItem(m, 0);
    const uint32_t g = kMenuGrayed;
    const bool k2 = kind == 2;
    // Restore is appended grayed for both kinds. Kind 2 has no sizing frame or maximize box, and
    // its Move, Size and Maximize entries are grayed as well.
    appendMenuItem(m, g, kScRestore, "&Restore");
    appendMenuItem(m, k2 ? g : 0, kScMove, "&Move");
    appendMenuItem(m, k2 ? g : 0, kScSize, "&Size");
    appendMenuItem(m, 0, kScMinimize, "Mi&nimize");
    appendMenuItem(m, k2 ? g : 0, kScMaximize, "Ma&ximize");
    appendMenuItem(m, kMenuSeparator, 0, nullptr);
    appendMenuItem(m, 0, kScClose, "&Close           Ctrl-F4");
}

// Puts the windows in z order: modal windows above the others, the most
// recently activated first.
void restack(bool drawActive) {
    // Each window is placed behind the previous one, and the first goes to the top. With
    // modalWindows holding M1, M2 and windows holding A, B (tails last), the order from the top is
    // M2, M1, B, A.
    Window previous = nullptr;
    bool first = true;
    auto place = [&](QXWindow* w) {
        // Every caption is first drawn inactive. The active window's caption is redrawn at the
        // end, so at most one child looks active.
        drawCaption(w->hwnd, false);
        setWindowPos(w->hwnd, first ? nullptr : previous, 0, 0, 0, 0, kPosNoMove | kPosNoSize | kPosNoActivate);
        first = false;
        previous = w->hwnd;
        if (w->minimized()) {
            // A minimized window has a separate title window. It is placed right behind its owner
            // and becomes the new anchor, so no other window of the lists gets between the two.
            if (Window icon = iconTitleWindow(w->hwnd)) {
                setWindowPos(icon, previous, 0, 0, 0, 0, kPosNoMove | kPosNoSize | kPosNoActivate);
                previous = icon;
            }
        }
    };
    for (auto* e = modalWindows.tail; e; e = e->prev) place(e->item);
    for (auto* e = windows.tail; e; e = e->prev) place(e->item);
    if (drawActive && ::activeWindow) drawCaption(::activeWindow->hwnd, true);
}

// Searching from the tail finds the most recently activated window that is still visible, or null
// when there is none.
QXWindow* lastVisible(QXList<QXWindow>& list) {
    for (auto* e = list.tail; e; e = e->prev)
        if (isWindowVisible(e->item->hwnd)) return e->item;
    return nullptr;
}

// Control messages carry the control's window handle in lParam, and the control object is read
// from that window's user data. The result is null for a missing or dead handle, so callers must
// test it.
QXNControl* controlOf(LParam lParam) {
    Window w = reinterpret_cast<Window>(lParam);
    if (!w || !isWindow(w)) return nullptr;
    return reinterpret_cast<QXNControl*>(getWindowUserData(w));
}

void drawIcon(platform::DrawContext dc) {
    if (!defaultIcon || !dc) return;
    std::vector<uint32_t> argb;
    if (!iconPixels(defaultIcon, argb)) return;
    const Point size = iconSize(defaultIcon);
    for (int32_t y = 0; y < size.y; ++y)
        for (int32_t x = 0; x < size.x; ++x) {
            // Pixels are stored row by row: in an icon 32 wide, x 5 and y 2 give index 2 * 32 + 5
            // = 69. Fully transparent pixels are skipped and keep the background already on the
            // canvas.
            const size_t i = size_t(y) * size_t(size.x) + size_t(x);
            if (i >= argb.size() || (argb[i] >> 24) == 0) continue;
            const uint32_t c = argb[i];
            gfx::setPixel(dc, x, y, gfx::paletteRGB(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)));
        }
}

}  // namespace

void initWindowLists() {
    windows.clear(false);
    modalWindows.clear(false);
    ::activeWindow = nullptr;
    modalWindow = nullptr;
}

void showCanvasCursor(QXCursor* cursor) {
    // A cursor object without a handle is treated like no cursor at all and shows the arrow.
    Cursor h = cursor ? cursor->handle : nullptr;
    if (!h) h = loadSystemCursor(kCursorArrow);
    platform::setCursor(h);
}

QXWindow* windowFromHandle(Window window) {
    // The tag is checked before word 0 is used as a pointer. Messages that arrive during creation,
    // before the tag is set, or during destruction, after it is cleared, therefore find no object
    // and get default handling.
    if (!window || !isWindow(window) || getWindowWord(window, 1) != kQXWindowTag) return nullptr;
    return reinterpret_cast<QXWindow*>(getWindowWord(window, 0));
}

QXWindow* topmostWindow() {
    // The first visible child decides the result. If it is not a framework window the answer is
    // null, even when a framework window lies below it.
    for (Window w : childWindows(frameWindow()))
        if (isWindowVisible(w)) return windowFromHandle(w);
    return nullptr;
}

Window iconTitleWindow(Window window) {
    if (!window) return nullptr;
    // The title window is a child of the frame, not of the minimized window, so it has to be found
    // by its owner.
    for (Window w : childWindows(frameWindow()))
        if (relatedWindow(w, kRelOwner) == window) return w;
    return nullptr;
}

void releaseMouseCapture() {
    if (!mouseCaptured) return;
    // The flag is cleared before the system call, so anything that runs during the release already
    // sees the capture as gone.
    mouseCaptured = false;
    releaseCapture();
}

// ---------------------------------------------------------------- lifecycle

QXWindow::QXWindow(const QXRect& rect, int32_t k, int32_t rectIsClient) {
    hidden = 1;
    kind = k;
    // The first window registers the class, and the destructor of the last one unregisters it.
    // Both lists must be empty, because a window may be in either.
    if (windows.count == 0 && modalWindows.count == 0) {
        defaultIcon = loadSystemIcon(kIconQuestion);
        WindowClass wc;
        wc.name = kQXWindowClassName;
        wc.style = kClassOwnDC | kClassDoubleClicks | kClassHRedraw | kClassVRedraw;
        wc.proc = &QXWindowProc;
        // Two extra words per window: word 0 holds the object pointer and word 1 the tag that
        // windowFromHandle() checks.
        wc.windowExtraWords = 2;
        registerClass(wc);
    }
    const uint32_t style = styleForKind(kind);
    Rect r{rect.left, rect.top, rect.right, rect.bottom};
    // The given rectangle is grown by the borders and caption of this style, so that the client
    // area gets the wanted size.
    if (rectIsClient == 1) r = clientToWindowRect(r, style, false);
    hwnd = createWindow(0, kQXWindowClassName, nullptr, style, r.left, r.top, r.width(), r.height(), frameWindow(),
                        nullptr, nullptr);
    if (hwnd) {
        setWindowWord(hwnd, 0, reinterpret_cast<std::intptr_t>(this));
        setWindowWord(hwnd, 1, kQXWindowTag);
        if (kind == 2 || kind == 3) buildChildSystemMenu(hwnd, kind);
    }
    canvas = new QXWndCanvas(this);
    // A new window has not been activated, so it goes to the head, the bottom of the stacking
    // order. activate() moves it to the tail.
    windows.prepend(this);
}

// Controls go first, while the window still exists. The window then leaves the lists and gives up
// its modal state and capture before its handle is destroyed, and only after that is a successor
// activated.
QXWindow::~QXWindow() {
    while (controls.count > 0 && controls.head) {
        QXNControl* c = controls.head->item;
        delete c;  // removes itself from the list
        // If the control did not take itself off the list, it is removed here. Otherwise the loop
        // would delete the same pointer again.
        if (controls.head && controls.head->item == c) controls.remove(c);
    }
    windows.remove(this);
    modalWindows.remove(this);
    // This must be cleared before the successor is activated below, because activate() returns
    // early while modalWindow is set.
    if (modalWindow == this) {
        drawCaption(frameWindow(), true);
        modalWindow = nullptr;
    }
    if (mouseCaptured && captureWindow() == hwnd) mouseCaptured = false;
    delete canvas;
    canvas = nullptr;
    if (hwnd) {
        // Clearing the tag first sends the messages caused by destroyWindow() to the default
        // procedure instead of to a half-destroyed object.
        setWindowWord(hwnd, 1, 0);
        destroyWindow(hwnd);
    }
    // The successor is looked up after the handle is gone, so this window cannot be found again.
    // When another window was active, only the stacking and captions are refreshed.
    if (::activeWindow == this) {
        ::activeWindow = topmostWindow();
        if (::activeWindow) ::activeWindow->activate();
    } else {
        restack(true);
    }
    delete[] title_;
    title_ = nullptr;
    QXLink** links[] = {&activated_, &close_,     &deactivated_, &paint_,     &keyDown_,
                        &keyUp_,     &maximize_,  &minimize_,    &doubleClick_, &mouseDown_,
                        &mouseMove_, &mouseUp_,   &moved_,       &restore_,   &sized_};
    for (QXLink** l : links) {
        delete *l;
        *l = nullptr;
    }
    if (windows.count == 0 && modalWindows.count == 0) unregisterClass(kQXWindowClassName);
}

// ---------------------------------------------------------------- events

void QXWindow::onActivated() { QXLink::fire(activated_); }
void QXWindow::onClose() { QXLink::fire(close_); }
void QXWindow::onDeactivated() { QXLink::fire(deactivated_); }
void QXWindow::onPaint() { QXLink::fire(paint_); }
void QXWindow::onKeyDown() { QXLink::fire(keyDown_); }
void QXWindow::onKeyUp() { QXLink::fire(keyUp_); }
void QXWindow::onMaximize() { QXLink::fire(maximize_); }
void QXWindow::onMinimize() { QXLink::fire(minimize_); }
void QXWindow::onDoubleClick() { QXLink::fire(doubleClick_); }
void QXWindow::onMouseDown() { QXLink::fire(mouseDown_); }
void QXWindow::onMouseMove() { QXLink::fire(mouseMove_); }
void QXWindow::onMouseUp() { QXLink::fire(mouseUp_); }
void QXWindow::onMoved() { QXLink::fire(moved_); }
void QXWindow::onRestore() { QXLink::fire(restore_); }
void QXWindow::onSized() { QXLink::fire(sized_); }

// ---------------------------------------------------------------- activation

bool QXWindow::minimized() const { return hwnd && isMinimized(hwnd); }
bool QXWindow::maximized() const { return hwnd && isMaximized(hwnd); }
// Reads the window's own visible bit and does not depend on the frame being visible, unlike the
// isWindowVisible() test used when choosing a successor.
bool QXWindow::visibleStyle() const { return hwnd && (windowStyle(hwnd) & kStyleVisible) != 0; }

// Makes this the active window: the old one is deactivated, this one is shown and moved to the
// tail of its list, and activatedStep() runs the event and restacks. While a modal window is set,
// only the hidden flag changes, even for the modal window itself.
void QXWindow::activate() {
    hidden = 0;
    if (modalWindow) return;
    if (::activeWindow && ::activeWindow != this) ::activeWindow->deactivate();
    ::activeWindow = this;
    if (minimized())
        if (Window icon = iconTitleWindow(hwnd)) showWindow(icon, kShowNA);
    canvas->realizeWindowPalette();
    showWindow(hwnd, kShowNA);
    // Removing and appending makes the window the most recent of its own list. With A, B, C in the
    // list, activating A gives B, C, A.
    if (modalWindows.contains(this)) {
        modalWindows.remove(this);
        modalWindows.append(this);
    } else {
        windows.remove(this);
        windows.append(this);
    }
    activatedStep();
}

void QXWindow::activatedStep() {
    canvas->realizeWindowPalette();
    // activatedRun lets onActivated run once per activation, and deactivate() resets it. The flag
    // is set even when the event is held back during a restore or maximize from the icon, since
    // dispatchMouse() delivers nothing without it.
    if (activatedRun == 0 && visibleStyle()) {
        if (!restoringFromIcon && !maximizingFromIcon) onActivated();
        activatedRun = 1;
    }
    restack(true);
}

// Leaves the activeWindow variable alone, so the caller must replace it. onDeactivated runs only
// if the activation step was completed before.
void QXWindow::deactivate() {
    canvas->unrealizeWindowPalette();
    if (activatedRun == 1) {
        if (!restoringFromIcon && !maximizingFromIcon) onDeactivated();
        activatedRun = 0;
    }
}

void QXWindow::show() {
    hidden = 0;
    // With another window active, this one is shown without taking over. The active window's
    // canvas realizes its palette last, and the new caption is drawn inactive.
    if (::activeWindow && ::activeWindow != this) {
        canvas->realizeWindowPalette();
        ::activeWindow->canvas->realizeWindowPalette();
        drawCaption(hwnd, false);
        showWindow(hwnd, kShowNA);
        if (minimized())
            if (Window icon = iconTitleWindow(hwnd)) showWindow(icon, kShowNA);
        return;
    }
    activate();
}

void QXWindow::hide() {
    hidden = 1;
    if (minimized())
        if (Window icon = iconTitleWindow(hwnd)) showWindow(icon, kShowHide);
    // The window is hidden before a successor is searched, so lastVisible() cannot return this
    // window.
    showWindow(hwnd, kShowHide);
    if (::activeWindow != this) return;
    // Visible modal windows are preferred as successor over ordinary ones, which matches the
    // stacking order.
    QXWindow* next = lastVisible(modalWindows);
    if (!next) next = lastVisible(windows);
    ::activeWindow = next;
    // activeWindow already names the successor here, so an onDeactivated handler sees the new
    // state, and next->activate() does not deactivate anything a second time.
    deactivate();
    // The modal state has to end before next->activate(), which would otherwise return without
    // activating.
    if (modalWindow == this) {
        drawCaption(frameWindow(), true);
        modalWindow = nullptr;
    }
    if (next) next->activate();
}

// Does nothing while another modal window is set. The window changes to modalWindows and remains
// in that list after hide() has ended the modal state, so it still stacks above ordinary windows.
void QXWindow::beginModal() {
    if (modalWindow) return;
    if (!modalWindows.contains(this)) {
        windows.remove(this);
        modalWindows.append(this);
        activate();
    }
    activate();
    // Set only after activation, because activate() does nothing more than clear hidden once a
    // modal window exists.
    modalWindow = this;
    drawCaption(frameWindow(), false);
}

// Sends the minimized window to the bottom of its list and, if it was active, passes activation
// on. An open window of the same list is preferred, then an open one of the other list, then a
// minimized one.
void QXWindow::afterMinimize() {
    if (modalWindow || windows.count + modalWindows.count < 2) return;
    QXList<QXWindow>& own = modalWindows.contains(this) ? modalWindows : windows;
    QXList<QXWindow>& other = &own == &windows ? modalWindows : windows;
    own.remove(this);
    own.prepend(this);
    QXWindow* candidate = nullptr;
    QXWindow* remembered = nullptr;
    for (auto* e = own.tail; e; e = e->prev) {
        QXWindow* w = e->item;
        if (w == this) continue;
        if (!w->hidden && !w->minimized()) {
            candidate = w;
            break;
        }
        if (!w->hidden && w->minimized()) remembered = w;
    }
    if (!candidate) {
        for (auto* e = other.tail; e; e = e->prev) {
            QXWindow* w = e->item;
            if (!w->hidden && !w->minimized()) {
                candidate = w;
                break;
            }
            if (!w->hidden && w->minimized() && !remembered) remembered = w;
        }
    }
    // Minimizing a window that was not active must not change the active window, so in that case
    // only the stacking is renewed.
    const bool wasActive = ::activeWindow == this;
    if (candidate && wasActive && candidate != this) candidate->activate();
    else if (remembered && wasActive && remembered != this) remembered->activate();
    else restack(true);
}

// ---------------------------------------------------------------- geometry

void QXWindow::moveTo(int32_t x, int32_t y) {
    if (minimized() || maximized()) return;
    // frameRect() is relative to the frame's client area, the same space in which a child window
    // is moved, so its size and position can be passed on unconverted.
    const QXRect r = frameRect();
    moveWindow(hwnd, x, y, r.width(), r.height(), true);
}

void QXWindow::moveBy(int32_t dx, int32_t dy) {
    if (minimized() || maximized()) return;
    const QXRect r = frameRect();
    moveWindow(hwnd, r.left + dx, r.top + dy, r.width(), r.height(), true);
}

void QXWindow::setRect(const QXRect& rect, int32_t isClient) {
    if (minimized() || maximized()) return;
    Rect r{rect.left, rect.top, rect.right, rect.bottom};
    // Uses the window's current style, so the borders added are those it has now.
    if (isClient == 1) r = clientToWindowRect(r, windowStyle(hwnd), false);
    moveWindow(hwnd, r.left, r.top, r.width(), r.height(), true);
}

void QXWindow::setTitle(const char* text) {
    delete[] title_;
    title_ = nullptr;
    if (!text) return;
    const size_t n = std::strlen(text);
    // The extra byte holds the terminating zero, which the copy below includes.
    title_ = new char[n + 1];
    std::memcpy(title_, text, n + 1);
    setWindowText(hwnd, title_);
}

QXRect QXWindow::frameRect() const {
    const Rect r = windowRectInParent(hwnd);
    return QXRect{r.left, r.top, r.right, r.bottom};
}

QXPoint QXWindow::mousePoint(uint32_t* buttons) const {
    int32_t b = 0;
    // The position is converted to this window's client area, so it can be negative or beyond the
    // client size when the mouse is outside. buttons may be null.
    const QXPoint p = getMousePoint(&b);
    if (buttons) *buttons = uint32_t(b);
    const Point c = screenToClient(hwnd, Point{p.x, p.y});
    return QXPoint{c.x, c.y};
}

// The cases follow the styles chosen by kind in styleForKind(). With a system border 1 pixel wide,
// kind 1 reports 1 and kind 2 reports 1 + 2 = 3, while kind 3 uses the sizing frame's metrics.
QXFrameMetrics QXWindow::frameMetrics() const {
    switch (kind) {
    case 1: return {systemMetric(kMetricBorderWidth), systemMetric(kMetricBorderHeight), 0};
    case 2:
        return {systemMetric(kMetricBorderWidth) + 2, systemMetric(kMetricBorderHeight) + 2,
                systemMetric(kMetricCaptionHeight)};
    case 3:
        return {systemMetric(kMetricFrameWidth), systemMetric(kMetricFrameHeight), systemMetric(kMetricCaptionHeight)};
    default: return {0, 0, 0};
    }
}

void QXWindow::setCapture() {
    mouseCaptured = true;
    platform::setCapture(hwnd);
}

// Mouse input belongs to the active window alone. It is dropped while the application is inactive
// or the active window has not finished its activation step.
void QXWindow::dispatchMouse(void (QXWindow::*op)(), uint32_t message, WParam wParam, LParam lParam) {
    if (!theApp || !theApp->active || !::activeWindow || ::activeWindow->activatedRun != 1) return;
    if (::activeWindow != this) {
        // The point is converted to the active window's client area and the message posted there.
        // If this client area starts at 100,50 and the active one at 30,20, the point 5,5 becomes
        // 75,35.
        const Point p = mapWindowPoint(hwnd, ::activeWindow->hwnd, lParamPoint(lParam));
        postMessage(::activeWindow->hwnd, message, wParam, pointLParam(p.x, p.y));
        return;
    }
    switch (message) {
    case kMsgMouseMove: (this->*op)(); break;
    case kMsgLButtonDown:
    case kMsgLButtonDblClk:
        // Captured before the handler runs, so the release reaches this window even if the mouse
        // has left it by then.
        setCapture();
        (this->*op)();
        break;
    case kMsgLButtonUp:
        // A release without a captured press is ignored. The handler runs before the capture ends;
        // if it released the capture itself, the call after it does nothing.
        if (mouseCaptured) {
            (this->*op)();
            releaseMouseCapture();
        }
        break;
    default: break;  // right and middle buttons are not delivered
    }
}

// ---------------------------------------------------------------- procedure

LResult QXWindowProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
    QXWindow* self = theApp ? windowFromHandle(window) : nullptr;
    if (!self) return defWindowProc(window, message, wParam, lParam);
    QXWindow* active = ::activeWindow;
    switch (message) {
    case kMsgMove: {
        const LResult r = defWindowProc(window, message, wParam, lParam);
        self->onMoved();
        return r;
    }
    case kMsgSize: {
        const LResult r = defWindowProc(window, message, wParam, lParam);
        self->onSized();
        return r;
    }
    case kMsgSetFocus:
        self->activate();
        // Focus is passed on to the frame, whose window procedure forwards key presses to the
        // active window.
        setFocus(frameWindow());
        return 0;
    case kMsgPaint: {
        PaintInfo info;
        // beginPaint() and endPaint() must both run, also for a minimized window; without them the
        // area stays invalid and paint messages keep coming.
        beginPaint(window, info);
        if (self->minimized()) drawIcon(info.dc);
        else self->onPaint();
        endPaint(window, info);
        return 0;
    }
    case kMsgClose:
        // The default handling is skipped, so closing does not destroy the window by itself.
        // Whatever happens is up to onClose, and kinds 0 and 1 ignore the message.
        if (self->kind == 2 || self->kind == 3) self->onClose();
        return 0;
    case kMsgEraseBackground: {
        auto* dc = reinterpret_cast<platform::DrawContext>(wParam);
        if (!dc) return 1;
        const Rect cr = clientRect(window);
        const gfx::IRect box{cr.left, cr.top, cr.right, cr.bottom};
        if (self->minimized()) {
            gfx::fillRect(dc, box, gfx::paletteRGB(255, 255, 255));
        } else if (self->canvas) {
            // The background is drawn through the active window's palette when there is one, even
            // if this window is not the active one.
            QXWndCanvas* pc = active && active->canvas ? active->canvas : self->canvas;
            gfx::Palette* old = gfx::selectPalette(dc, pc->palette);
            const QXColor& b = self->canvas->backColor;
            // Index -2 leaves the background unpainted, -1 takes the colour's own red, green and
            // blue, and 0 or more names a palette entry.
            if (b.index != -2) {
                uint32_t v = gfx::kInvalidColor;
                if (b.index == -1)
                    v = gfx::paletteRGB(QXColor::toByte(b.red), QXColor::toByte(b.green), QXColor::toByte(b.blue));
                else if (b.index >= 0)
                    v = gfx::paletteIndex(uint16_t(b.index & 0xFFFF));
                gfx::fillRect(dc, box, v);
            }
            // The class gives each window its own device context, which keeps its selections
            // between messages, so the former palette must be put back.
            gfx::selectPalette(dc, old);
        }
        updateWindow(window);
        return 1;
    }
    case kMsgSetCursor:
        // Outside the client area the system chooses the cursor, such as the sizing arrows on a
        // border. Inside it, the active window's cursor is shown even over another window.
        if (self->minimized() || int16_t(loWord(uint64_t(lParam))) != kHitClient)
            return defWindowProc(window, message, wParam, lParam);
        showCanvasCursor(active && active->canvas ? active->canvas->cursor : nullptr);
        return 0;
    case kMsgMouseActivate:
        // Only a held left button activates the window; a right or middle press leaves the active
        // window as it is.
        if (theApp->active && isKeyDown(kVkLButton)) self->activate();
        return 0;
    case kMsgGetMinMaxInfo: {
        auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
        if (info) {
            const Rect fc = clientRect(frameWindow());
            // Twice the offset is taken off so that both sides match. With a frame 800 wide and a
            // position of -4 the width is 800 + 8 = 808, which puts the borders just outside the
            // frame.
            info->maxSize.x = fc.width() - 2 * info->maxPosition.x;
            info->maxSize.y = fc.height() - 2 * info->maxPosition.y;
        }
        return 0;
    }
    case kMsgCommand:
    case kMsgVKeyToCharItem: {
        // An lParam of zero means no control sent the message, so the command comes from a menu.
        if (lParam == 0) {
            QXPopUpMenu::dispatchCommand(int32_t(wParam));
            return 0;
        }
        QXNControl* c = controlOf(lParam);
        if (c && message == kMsgCommand) {
            c->notify(lParam, intptr_t(wParam));
            return 0;
        }
        // The Enter key in a control that asks for key translation is reported to it as a
        // notification. Other keys get the default handling.
        if (c && loWord(wParam) == 0x0D) {
            c->notify(0x0D, 0x0D);
            return 0;
        }
        return defWindowProc(window, message, wParam, lParam);
    }
    case kMsgQueryDragIcon: return reinterpret_cast<LResult>(defaultIcon);
    case kMsgWindowPosChanging:
        // Keeps the system from raising the window during the command, since restack() decides the
        // order. Minimizing does not set the flag, so the restacking after it takes effect.
        if (inSystemCommand && lParam) reinterpret_cast<WindowPos*>(lParam)->flags |= kPosNoZOrder;
        return 0;
    case kMsgNcMouseMove:
    case kMsgNcLButtonUp:
    case kMsgNcRButtonUp:
    case kMsgNcMButtonUp: {
        // Non-client messages carry screen coordinates. The message is converted to its client
        // counterpart and posted, so moving or releasing over a border or caption still reaches
        // dispatchMouse().
        const Point p = screenToClient(window, lParamPoint(lParam));
        postMessage(window, message + kNcToClientMouse, wParam, pointLParam(p.x, p.y));
        return 0;
    }
    case kMsgNcLButtonDown: {
        // A press on the border or caption of a window blocked by the modal one becomes an
        // ordinary client press, so the window cannot be moved or activated by it.
        if (modalWindow && modalWindow != self) {
            const Point p = screenToClient(window, lParamPoint(lParam));
            postMessage(window, kMsgLButtonDown, wParam, pointLParam(p.x, p.y));
            return 0;
        }
        // The default procedure may run its own loop for moving or sizing and return only when the
        // button is released. The suspended state spans that whole time and must be left again
        // afterwards.
        theApp->enterSuspended();
        if (::activeWindow != self) self->activate();
        const LResult r = defWindowProc(window, message, wParam, lParam);
        theApp->leaveSuspended();
        return r;
    }
    case kMsgSysCommand: {
        if (modalWindow && modalWindow != self) return 0;
        const uint32_t cmd = sysCommand(wParam);
        theApp->enterSuspended();
        if (cmd == kScSize || cmd == kScMove) {
            inSystemCommand = true;
        } else if (cmd == kScMaximize) {
            inSystemCommand = true;
            // Minimized has to be tested before the default handling, which changes that state.
            // The flag is then in force when the default handling activates the window.
            if (self->minimized()) maximizingFromIcon = true;
            self->onMaximize();
        } else if (cmd == kScRestore) {
            inSystemCommand = true;
            if (self->minimized()) restoringFromIcon = true;
            self->onRestore();
        }
        LResult r = 0;
        // Kinds 0 and 1 have no system menu, so the key command that would open it is not passed
        // on.
        if (!(cmd == kScKeyMenu && loWord(uint64_t(lParam)) == '-' && (self->kind == 0 || self->kind == 1)))
            r = defWindowProc(window, message, wParam, lParam);
        // onMinimize follows the default handling, whereas onMaximize and onRestore run before it.
        // The handle is tested first because self must not be used if the window was destroyed
        // meanwhile.
        if (cmd == kScMinimize && isWindow(window)) {
            self->onMinimize();
            // While a modal window is set, activation must not move to another window, so only the
            // order and captions are refreshed.
            if (!modalWindow) self->afterMinimize();
            else restack(true);
        }
        // Cleared together whatever the command was, so that later activations run their events
        // and may change the stacking order again.
        inSystemCommand = false;
        restoringFromIcon = false;
        maximizingFromIcon = false;
        theApp->leaveSuspended();
        return r;
    }
    case kMsgHScroll:
    case kMsgVScroll:
        if (QXNControl* c = controlOf(lParam)) c->notify(lParam, intptr_t(wParam));
        return 0;
    case kMsgCtlColorEdit:
    case kMsgCtlColorListBox:
    case kMsgCtlColorButton:
    case kMsgCtlColorStatic:
        if (QXNControl* c = controlOf(lParam))
            return reinterpret_cast<LResult>(c->controlColors(reinterpret_cast<platform::DrawContext>(wParam)));
        return 0;
    // The operation is passed as a pointer to a virtual member, so overrides in derived classes
    // are called. dispatchMouse() decides whether and where it is delivered.
    case kMsgMouseMove: self->dispatchMouse(&QXWindow::onMouseMove, message, wParam, lParam); return 0;
    case kMsgLButtonDown:
    case kMsgRButtonDown:
    case kMsgMButtonDown: self->dispatchMouse(&QXWindow::onMouseDown, message, wParam, lParam); return 0;
    case kMsgLButtonUp:
    case kMsgRButtonUp:
    case kMsgMButtonUp: self->dispatchMouse(&QXWindow::onMouseUp, message, wParam, lParam); return 0;
    case kMsgLButtonDblClk:
    case kMsgRButtonDblClk:
    case kMsgMButtonDblClk: self->dispatchMouse(&QXWindow::onDoubleClick, message, wParam, lParam); return 0;
    case kMsgParentNotify: {
        const uint32_t event = loWord(wParam);
        // A press on a control goes to the control's window, and the parent only hears of it here.
        // The position is in this window's client area, and the first control containing it is
        // notified.
        if (event == kMsgLButtonDown || event == kMsgRButtonDown || event == kMsgMButtonDown) {
            const QXPoint p{int32_t(loWord(uint64_t(lParam))), int32_t(hiWord(uint64_t(lParam)))};
            for (auto* e = self->controls.head; e; e = e->next) {
                if (e->item->containsPoint(&p)) {
                    e->item->notify(kControlPressA, kControlPressB | event);
                    break;
                }
            }
        }
        return 0;
    }
    default: return defWindowProc(window, message, wParam, lParam);
    }
}
