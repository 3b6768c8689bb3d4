// The frame window procedure: activation and suspension, forwarding of
// mouse input to the active child window, framework key codes, and the
// frame's system menu.
#include <cstdio>

#include "framework/core/qxapp.h"
#include "framework/core/qxmenu.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxwindow.h"
#include "platform/gfx.h"

using namespace platform;

namespace {

// A key whose code reached a child window and whose key-up has not come.
struct QXKeyDownSent {
    int32_t code = 0;
    uint32_t scan = 0;  // bits 16-23 of the key message's second parameter
};

// Owns nothing but its nodes: onChar allocates the records, and onKeyUp or forgetKeysDown must
// delete them. There is at most one record per scan value.
QXList<QXKeyDownSent> keyDownSentList;
// 1 while onSysCommand carries out a restore; it lets the position change through the
// kMsgWindowPosChanging case, which otherwise pins the frame.
int32_t frameRestoring = 0;
int32_t ncDoubleClick = 0;
Cursor arrowCursor = nullptr;

Cursor theArrow() {
    if (!arrowCursor) arrowCursor = loadSystemCursor(kCursorArrow);
    return arrowCursor;
}

bool hasModal() { return modalWindow != nullptr; }

// Goes straight to defWindowProc. Sent through QXAppFrameProc, the message would land here again
// for as long as a window is modal, without end.
void drawCaptionInactive(Window frame) { defWindowProc(frame, kMsgNcActivate, 0, 0); }

// Activates the active child again as if no window were modal; the frame's
// caption is drawn inactive again when one is.
void reactivateChild(Window frame) {
    if (!::activeWindow) return;
    QXWindow* modal = modalWindow;
    // Cleared only for the activate() call and put back right after it, so code reached from
    // activate() sees no modal window.
    modalWindow = nullptr;
    ::activeWindow->activate();
    modalWindow = modal;
    if (modal) drawCaptionInactive(frame);
}

// Passes the parameters on unchanged, which suits the non-client messages it is used for: they
// carry screen coordinates. Client-area mouse messages need mapping and take the path at the end
// of QXAppFrameProc.
void forwardToChild(uint32_t message, WParam wParam, LParam lParam) {
    if (theApp->active && ::activeWindow) postMessage(::activeWindow->hwnd, message, wParam, lParam);
}

// Gives these four keys their control character plus 0x80, Escape 0x1B becoming 0x9B. Going by
// scan code keeps them apart from Ctrl combinations with the same character: Ctrl+H also yields
// 0x08 but stays 0x08, while Backspace becomes 0x88.
int32_t scanCharacter(uint32_t scan, int32_t ch) {
    switch (scan) {
    case kScanEscape: return 0x9B;
    case kScanBackspace: return 0x88;
    case kScanTab: return 0x89;
    case kScanEnter: return 0x8D;
    default: return ch;
    }
}

void paintFrame(Window frame) {
    PaintInfo info;
    if (!beginPaint(frame, info)) return;
    const QXColor& c = theApp->backgroundColor;
    // Index -1 selects the RGB components, 0 and up a palette entry; anything lower leaves the
    // background unpainted, though endPaint must still run.
    if (info.dc && c.index >= -1) {
        gfx::Palette* childPalette = ::activeWindow && ::activeWindow->canvas ? ::activeWindow->canvas->palette : nullptr;
        // The child's palette has to be selected before the fill so that the colour resolves
        // against it, and the previous one goes back before endPaint gives up the DC.
        gfx::Palette* previous = childPalette ? gfx::selectPalette(info.dc, childPalette) : nullptr;
        const gfx::ColorValue value =
            c.index == -1 ? gfx::paletteRGB(QXColor::toByte(c.red), QXColor::toByte(c.green), QXColor::toByte(c.blue))
                          : gfx::paletteIndex(static_cast<uint16_t>(c.index));
        for (const Rect& r : info.rects) gfx::fillRect(info.dc, gfx::IRect{r.left, r.top, r.right, r.bottom}, value);
        if (childPalette) gfx::selectPalette(info.dc, previous);
    }
    endPaint(frame, info);
}

LResult onSysCommand(Window frame, WParam wParam, LParam lParam) {
    QXApp* app = theApp;
    const uint32_t c = sysCommand(wParam);
    // Task switching stays possible while a window is modal, and does not suspend the application.
    const bool taskSwitch = c == kScTaskList || c == kScNextWindow || c == kScPrevWindow;
    if (hasModal() && !taskSwitch) return 0;
    if (c == kScKeyMenu && app->style == kAppStylePopup) return 0;
    if (!taskSwitch) app->enterSuspended();
    LResult result = 0;
    if (c == kAboutCommand) {
        app->about();
    } else {
        if (c == kScMinimize) {
            updateSystemMenu(true);
            app->minimize();
        } else if (c == kScMaximize) {
            updateSystemMenu(false);
            app->maximize();
        } else if (c == kScRestore) {
            // Must be set before restore() and stay set through defWindowProc below, since either
            // may trigger the position change that would otherwise be refused.
            frameRestoring = 1;
            updateSystemMenu(false);
            app->restore();
        }
        // The slot may have ended the application.
        if (theApp) result = defWindowProc(frame, kMsgSysCommand, wParam, lParam);
        frameRestoring = 0;
    }
    // Reads the global again instead of using app, which may be gone after the calls above.
    if (theApp) theApp->leaveSuspended();
    return result;
}

void onKeyDown(WParam wParam, LParam lParam) {
    const int k = static_cast<int>(wParam & 0xFF);
    if (isCharacterKey(k)) return;  // translation posts the character
    // Control as of this message, so that a quick Ctrl+F4 is not missed.
    if (k == kVkF4 && (keyState(kVkControl) & 0x8000)) {
        // onClose() may end the application, hence the fresh test of theApp on the next line.
        if ((windowStyle(theApp->frameWindow) & kStyleSysMenu) && ::activeWindow) ::activeWindow->onClose();
        if (theApp) theApp->leaveSuspended();
        return;
    }
    const int code = frameworkKeyCode(k);
    // Tests the converted code: Pause lies between Shift and Caps Lock as a virtual key (0x13),
    // but has become 0x93 and so is not dropped with them.
    if (code >= kVkShift && code <= kVkCapsLock) return;
    // Tests the raw key, because converted codes overlap this range: Page Up, 0x21, becomes 0xA1,
    // which is also the virtual key of the right Shift.
    if (k >= kVkLeftShift && k <= kVkRightAlt) return;  // side-specific modifier keys
    if (::activeWindow && ::activeWindow->activatedRun)
        postMessage(theApp->frameWindow, kMsgChar, static_cast<WParam>(code), lParam);
}

void onChar(LParam lParam) {
    Message& ev = currentEvent();
    // dispatchKeyDown takes no arguments, so the translated code is left in the current event.
    // Keys posted by onKeyDown come through here too; their codes fit the 0xFF mask, the highest
    // being F24 with 0xC7.
    ev.wParam = static_cast<WParam>(scanCharacter(scanCode(lParam), static_cast<int32_t>(ev.wParam & 0xFF)));
    if (!::activeWindow || !::activeWindow->activatedRun) return;
    const uint32_t scan = scanBits(lParam);
    // Auto-repeat brings the same scan bits again: the child gets each repeat, but only the first
    // adds a record, so a single key-up clears it.
    const bool known = keyDownSentList.firstThat([scan](QXKeyDownSent* r) { return r->scan == scan; });
    if (!known) keyDownSentList.add(new QXKeyDownSent{static_cast<int32_t>(ev.wParam), scan});
    ::activeWindow->dispatchKeyDown();
}

void onKeyUp(WParam wParam, LParam lParam) {
    // Ends the suspension that Alt+Tab began in the kMsgSysKeyDown case.
    if (static_cast<int>(wParam & 0xFF) == kVkAlt) theApp->leaveSuspended();
    const uint32_t scan = scanBits(lParam);
    QXKeyDownSent* r = keyDownSentList.firstThat([scan](QXKeyDownSent* s) { return s->scan == scan; });
    // No record means the key-down never reached a child, so its key-up is withheld as well.
    if (!r) return;
    // The message holds the virtual key, the child was given a character: for a typed "a" this
    // turns 0x41 back into 0x61.
    currentEvent().wParam = static_cast<WParam>(r->code);
    // The record leaves the list before onKeyUp() runs, so a forgetKeysDown() called from there
    // cannot delete it twice.
    keyDownSentList.remove(r);
    delete r;
    if (::activeWindow) ::activeWindow->onKeyUp();
}

void traceMessage(Window window, uint32_t message, WParam wParam, LParam lParam) {
    if (qxTraceEnabled)
        qxTrace("frame message 0x%04x wParam 0x%llx lParam 0x%llx", message, static_cast<unsigned long long>(wParam),
                static_cast<unsigned long long>(static_cast<uint64_t>(lParam)));
    (void)window;
}

}  // namespace

void forgetKeysDown() {
    keyDownSentList.clear(true);
    frameRestoring = 0;
    ncDoubleClick = 0;
}

bool isCharacterKey(int virtualKey) {
    if (keyToChar(virtualKey) != 0) return true;
    return isKeyToggled(kVkNumLock) && virtualKey >= kVkNumpad0 && virtualKey <= kVkNumpad0 + 9;
}

// The shifted ranges do not collide: 0x21-0x2F move to 0xA1-0xAF, and F1-F24 (0x70-0x87) follow at
// 0xB0-0xC7.
int frameworkKeyCode(int k) {
    if ((k >= 0x21 && k <= 0x2F) || k == kVkClear || k == kVkPause) return k + 0x80;
    if (k >= kVkF1 && k <= kVkF24) return k + 0x40;
    return k;
}

void QXApp::enterSuspended() {
    if (suspended) return;
    // Set before suspend() so that a nested call returns at once. This is a flag, not a count: one
    // leaveSuspended() undoes any number of enters.
    suspended = 1;
    suspend();
}

void QXApp::leaveSuspended() {
    if (!suspended) return;
    suspended = 0;
    resume();
}

void QXApp::appActivated() {
    if (!active) {
        blocking = 0;
        active = 1;
        wakeLoop();  // the loop polls again at once
        activate();
    }
    reactivateChild(frameWindow);
    setFocus(frameWindow);
}

void QXApp::appDeactivated() {
    // Resumes first, so that deactivate() never finds the application still suspended.
    leaveSuspended();
    if (::activeWindow) ::activeWindow->deactivate();
    if (active) {
        active = 0;
        blocking = 1;
        deactivate();
    }
    releaseMouseCapture();
}

void updateSystemMenu(bool keepMove) {
    QXApp* app = theApp;
    if (!app || !app->frameWindow) return;
    // Passing true resets the menu to the system default; without it each call would add another
    // separator and About item. The next call fetches the fresh copy to edit.
    systemMenu(app->frameWindow, true);
    Menu menu = systemMenu(app->frameWindow, false);
    if (!menu) return;
    if (app->style == kAppStylePopup || app->style == kAppStylePopupMin) {
        while (menuItemCount(menu) > 0)
            if (!deleteMenuItem(menu, 0)) break;
        return;
    }
    if (!keepMove && app->style == kAppStyleCaption) {
        const int at = findMenuItem(menu, kScMove);
        if (at >= 0) deleteMenuItem(menu, at);
    }
    appendMenuItem(menu, kMenuSeparator, 0, nullptr);
    const std::string text = "&About " + app->productName + "...";
    appendMenuItem(menu, kMenuString, kAboutCommand, text.c_str());
    flushInput();
}

LResult QXAppFrameProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
    QXApp* app = theApp;
    if (!app) return defWindowProc(window, message, wParam, lParam);
    traceMessage(window, message, wParam, lParam);

    switch (message) {
    case kMsgActivateApp:
        if (loWord(wParam)) app->appActivated();
        else app->appDeactivated();
        return 0;
    case kMsgActivate:
    case kMsgNcActivate: {
        if (wParam) setFocus(window);
        const LResult r = defWindowProc(window, message, wParam, lParam);
        // The default handling has just drawn the caption, so the inactive look has to be applied
        // after it.
        if (hasModal()) drawCaptionInactive(window);
        return r;
    }
    case kMsgSetFocus: reactivateChild(window); return 0;
    case kMsgKillFocus:
        if (::activeWindow) ::activeWindow->deactivate();
        return 0;
    case kMsgCancelMode: app->enterSuspended(); return 0;
    case kMsgClose: app->close(); return 0;
    case kMsgQueryEndSession:
        app->close();
        return theApp && theApp->running == 0 ? 1 : 0;
    case kMsgMove: {
        const LResult r = defWindowProc(window, message, wParam, lParam);
        app->move();
        return r;
    }
    case kMsgSize: {
        const LResult r = defWindowProc(window, message, wParam, lParam);
        app->size();
        if (theApp && ::activeWindow && isMaximized(::activeWindow->hwnd)) {
            const Rect client = clientRect(window);
            // Width of the child's border on one side. With a border of 4 and a 640x480 client
            // area the child becomes 648x488, so its own client area fills the frame's.
            const int32_t border = clientRectOnScreen(::activeWindow->hwnd).left - windowRect(::activeWindow->hwnd).left;
            setWindowPos(::activeWindow->hwnd, nullptr, 0, 0, client.width() + 2 * border, client.height() + 2 * border,
                         kPosNoMove | kPosNoZOrder | kPosNoActivate);
        }
        return r;
    }
    case kMsgWindowPosChanging: {
        auto* pos = reinterpret_cast<WindowPos*>(lParam);
        if (pos && app->style != kAppStyleOverlapped && !isMinimized(window) && !frameRestoring)
            pos->flags |= kPosNoMove | kPosNoSize;
        return 0;
    }
    case kMsgEraseBackground:
        invalidateRect(window, nullptr, false);
        updateWindow(window);
        return 1;
    case kMsgPaint: paintFrame(window); return 0;
    case kMsgSetCursor: {
        // Hit codes are signed 16-bit values, some negative, so the word is sign-extended before
        // the comparison.
        const int32_t hit = static_cast<int16_t>(loWord(static_cast<uint64_t>(lParam)));
        if (!isMinimized(window) && hit == kHitClient) {
            QXCursor* c = ::activeWindow && ::activeWindow->canvas ? ::activeWindow->canvas->cursor : nullptr;
            setCursor(c && c->handle ? c->handle : theArrow());
            return 1;
        }
        if (hasModal()) {
            setCursor(theArrow());
            return 1;
        }
        return defWindowProc(window, message, wParam, lParam);
    }
    case kMsgNcPaint: {
        const LResult r = defWindowProc(window, message, wParam, lParam);
        if (hasModal()) drawCaptionInactive(window);
        return r;
    }
    case kMsgNcLButtonDown: {
        if (hasModal()) return 0;
        app->enterSuspended();
        // For a caption or border press this returns only when the move or size loop is over, so
        // the application stays suspended throughout.
        const LResult r = defWindowProc(window, message, wParam, lParam);
        if (theApp) theApp->leaveSuspended();
        return r;
    }
    case kMsgNcLButtonDblClk: ncDoubleClick = 1; return defWindowProc(window, message, wParam, lParam);
    case kMsgNcLButtonUp: {
        LResult r = 0;
        // The release that ends a double click belongs to the default handling; other releases go
        // to the child.
        if (ncDoubleClick) r = defWindowProc(window, message, wParam, lParam);
        else forwardToChild(message, wParam, lParam);
        ncDoubleClick = 0;
        return r;
    }
    case kMsgNcRButtonDown:
    case kMsgNcRButtonUp:
    case kMsgNcRButtonDblClk:
    case kMsgNcMButtonDown:
    case kMsgNcMButtonUp:
    case kMsgNcMButtonDblClk: return 0;
    case kMsgNcMouseMove: forwardToChild(message, wParam, lParam); return 0;
    case kMsgSysCommand: return onSysCommand(window, wParam, lParam);
    case kMsgSysKeyDown:
        if (static_cast<int>(wParam & 0xFF) == kVkTab) app->enterSuspended();
        return defWindowProc(window, message, wParam, lParam);
    case kMsgSysChar:
        if ((wParam & 0xFF) == '-' && ::activeWindow) return defWindowProc(::activeWindow->hwnd, message, wParam, lParam);
        return defWindowProc(window, message, wParam, lParam);
    case kMsgKeyDown: onKeyDown(wParam, lParam); return 0;
    case kMsgChar: onChar(lParam); return 0;
    case kMsgKeyUp:
    case kMsgSysKeyUp:
        onKeyUp(wParam, lParam);
        return defWindowProc(window, message, wParam, lParam);
    case kMsgInitMenu:
        if (app->menubar) app->menubar->updateMenus();
        return 0;
    case kMsgCommand:
        if (app->menubar && app->menubar->dispatch(static_cast<int32_t>(loWord(wParam)))) return 0;
        return defWindowProc(window, message, wParam, lParam);
    default: break;
    }

    if (message >= kMsgFirstMouse && message <= kMsgLastMouse) {
        if (app->active && ::activeWindow) {
            // Converts from the frame's client area to the child's: with the child's origin at
            // (10,20), a click at (50,60) arrives as (40,40).
            const Point p = mapWindowPoint(window, ::activeWindow->hwnd, lParamPoint(lParam));
            postMessage(::activeWindow->hwnd, message, wParam, pointLParam(p.x, p.y));
        }
        return 0;
    }
    return defWindowProc(window, message, wParam, lParam);
}
