// Default window procedure and the drawing of window frames.
//
// What default processing does, by message:
//   close              destroys the window
//   sys command        minimise / maximise / restore carry out the command;
//                      close sends the close message; move, size, key menu
//                      and task switching do nothing (no modal loops here)
//   sys key down       Alt+F4 posts the close system command
//   activate           gives the window the focus when it becomes active
//   nc activate        redraws the caption in the new state; result 1
//   nc hit test        client, caption or border by the window's frame
//   nc paint           draws border and caption into the virtual screen
//   set cursor         children ask their parent first; over the client area
//                      the class cursor is shown (when the class has one),
//                      elsewhere the arrow
//   mouse activate     children ask their parent first, else "activate"
//   erase background   fills with the class background index when set
//                      (result 1), else nothing (result 0)
//   paint              validates (begin and end painting)
//   pos changed        sends move and size
//   query end session  1
// Everything else: 0.
#include "platform/wm_internal.h"

namespace platform {

namespace {

// Static colours of the display palette used for frames.
constexpr uint8_t kFrameBlack = 0;
constexpr uint8_t kCaptionActive = 252;   // blue
constexpr uint8_t kCaptionInactive = 248; // grey

void paintFrame(WindowObj* w) {
    if (!visibleChain(w)) return;
    Rect in = ncInsetsOf(w);
    if (in == Rect{}) return;
    Rect win = windowRect(w);
    Rect client = clientRectOnScreen(w);
    // Frame pixels not hidden by windows above.
    RectList frame(win);
    frame.subtract(client);
    for (WindowObj* cur = w; cur; cur = (cur->style & kStyleChild) ? cur->parent : nullptr) {
        WindowObj* parent = (cur->style & kStyleChild) ? cur->parent : nullptr;
        const std::vector<WindowObj*>& sib = parent ? parent->children : wm().topLevel;
        for (WindowObj* s : sib) {
            if (s == cur) break;
            if ((s->style & kStyleVisible) && !s->remote) frame.subtract(windowRect(s));
        }
        if (parent) frame.intersect(clientRectOnScreen(parent));
    }
    if (frame.empty()) return;
    RectList border = frame;
    const int32_t captionH = (w->style & kStyleCaption) == kStyleCaption ? systemMetric(kMetricCaptionHeight) : 0;
    if (captionH > 0) {
        const Rect cap{win.left + in.left, win.top + in.left, win.right - in.right, win.top + in.left + captionH};
        RectList capArea = frame;
        capArea.intersect(cap);
        border.subtract(cap);
        fillScreenRects(capArea.rects(), w->captionActive ? kCaptionActive : kCaptionInactive);
    }
    fillScreenRects(border.rects(), kFrameBlack);
}

LResult hitTest(WindowObj* w, Point p) {
    Rect win = windowRect(w);
    if (!win.contains(p)) return kHitNowhere;
    if (clientRectOnScreen(w).contains(p)) return kHitClient;
    Rect in = ncInsetsOf(w);
    const int32_t captionH = (w->style & kStyleCaption) == kStyleCaption ? systemMetric(kMetricCaptionHeight) : 0;
    if (captionH > 0 && p.y >= win.top + in.left && p.y < win.top + in.left + captionH && p.x >= win.left + in.left &&
        p.x < win.right - in.right)
        return kHitCaption;
    if (w->menu && !(w->style & kStyleChild) && p.y >= win.top + in.left + captionH && p.y < win.top + in.top) return kHitMenu;
    if (w->style & kStyleThickFrame) {
        const bool l = p.x < win.left + in.left, r = p.x >= win.right - in.right;
        const bool t = p.y < win.top + in.left, b = p.y >= win.bottom - in.bottom;
        if (t) return l ? kHitTopLeft : r ? kHitTopRight : kHitTop;
        if (b) return l ? kHitBottomLeft : r ? kHitBottomRight : kHitBottom;
        if (l) return kHitLeft;
        if (r) return kHitRight;
    }
    return kHitBorder;
}

}  // namespace

LResult defWindowProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
    WindowObj* w = liveWindow(window);
    if (!w || w->remote) return 0;
    switch (message) {
        case kMsgClose:
            destroyWindow(w);
            return 0;
        case kMsgSysCommand:
            switch (sysCommand(wParam)) {
                case kScMinimize: showWindow(w, kShowMinimize); return 0;
                case kScMaximize: showWindow(w, kShowMaximized); return 0;
                case kScRestore: showWindow(w, kShowRestore); return 0;
                case kScClose: sendMessage(w, kMsgClose, 0, 0); return 0;
                default: return 0;
            }
        case kMsgSysKeyDown:
            if (static_cast<int>(wParam) == kVkF4 && (static_cast<uint32_t>(lParam) & kKeyAltDown))
                postMessage(topLevelOf(w), kMsgSysCommand, kScClose, 0);
            return 0;
        case kMsgActivate:
            if (loWord(wParam) != kActiveNone && !(w->style & kStyleMinimize)) setFocus(w);
            return 0;
        case kMsgNcActivate:
            w->captionActive = wParam != 0;
            paintFrame(w);
            return 1;
        case kMsgNcHitTest:
            return hitTest(w, lParamPoint(lParam));
        case kMsgNcPaint:
            paintFrame(w);
            return 0;
        case kMsgSetCursor: {
            if ((w->style & kStyleChild) && w->parent) {
                if (sendMessage(w->parent, kMsgSetCursor, wParam, lParam)) return 1;
                if (!liveWindow(w)) return 0;
            }
            const int32_t hit = static_cast<int16_t>(loWord(static_cast<uint64_t>(lParam)));
            if (hit == kHitClient) {
                if (w->cls->info.cursor) {
                    setCursor(w->cls->info.cursor);
                    return 1;
                }
                return 0;
            }
            setCursor(loadSystemCursor(kCursorArrow));
            return 0;
        }
        case kMsgMouseActivate:
            if ((w->style & kStyleChild) && w->parent) {
                if (LResult r = sendMessage(w->parent, kMsgMouseActivate, wParam, lParam)) return r;
            }
            return kMouseActivate;
        case kMsgEraseBackground: {
            const int32_t index = w->cls->info.backgroundIndex;
            if (index < 0 || index > 255) return 0;
            std::vector<Rect> clip = visibleClientRects(w);
            RectList area;
            Point o = clientOrigin(w);
            const RectList& pending = !w->painting.empty() ? w->painting : w->update;
            for (const Rect& r : pending.rects()) area.add(offsetRect(r, o.x, o.y));
            RectList visible;
            for (const Rect& r : clip) {
                RectList part = area;
                part.intersect(r);
                visible.add(part);
            }
            fillScreenRects(visible.rects(), static_cast<uint8_t>(index));
            return 1;
        }
        case kMsgPaint: {
            PaintInfo info;
            beginPaint(w, info);
            endPaint(w, info);
            return 0;
        }
        case kMsgWindowPosChanged:
            return 0;
        case kMsgQueryEndSession:
            return 1;
        default:
            return 0;
    }
}

}  // namespace platform
