// Native child controls: rectangle, colours, font, focus and Tab order.
#include "framework/media/qxcontrol.h"

#include "framework/media/qxcanvas.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxnfnt.h"
#include "framework/media/qxwindow.h"

using namespace platform;

namespace {

// Drops the low byte of each component (0xFF00 gives 255) and ignores the index, so colours must
// go through resolveControlColor first.
gfx::ColorValue plainRgb(const QXColor& c) {
    return gfx::rgb(QXColor::toByte(c.red), QXColor::toByte(c.green), QXColor::toByte(c.blue));
}

// Resolves a colour for a control: -2 takes the canvas's colour (or the
// context's when that is -2 too), a palette index takes the entry's RGB.
QXColor resolveControlColor(const QXColor& given, QXWindow* owner, bool text) {
    QXColor c = given;
    QXWndCanvas* canvas = owner ? owner->canvas : nullptr;
    // This step comes before the palette lookup because the canvas colour it takes may itself be a
    // palette index. With no owner or no canvas, both steps are skipped and the colour is returned
    // as given.
    if (c.index == -2 && canvas) {
        c = text ? canvas->textColor : canvas->backColor;
        if (c.index == -2) {
            // With no draw context the value is 0, which gives black.
            const gfx::ColorValue v = canvas->dc ? (text ? canvas->dc->textColor : canvas->dc->bkColor) : 0;
            c = QXColor(QXColor::fromByte(gfx::redOf(v)), QXColor::fromByte(gfx::greenOf(v)),
                        QXColor::fromByte(gfx::blueOf(v)), -1);
        }
    }
    if (c.index >= 0 && canvas) {
        QXColor pal[kPaletteSize];
        canvas->getPalette(pal);
        const QXColor& e = pal[c.index & 0xFF];
        c = QXColor(e.red, e.green, e.blue, -1);
    }
    return c;
}

}  // namespace

QXNControl::QXNControl(QXWindow* owner, const QXRect* r, int32_t mode, const QXColor* text, const QXColor* back,
                       QXFont* f) {
    window = owner;
    // A null rectangle leaves controlRect at the empty rectangle.
    if (r) controlRect = *r;
    tabMode = mode;
    font = f;
    textColor = QXColor(0, 0, 0, -1);
    backColor = QXColor(0, 0, 0, -1);
    // Needs window to be set already, since colours resolve through its canvas. A null argument
    // leaves the black assigned above. The qualified call names this class's version, as an
    // override of a derived class cannot run during construction.
    QXNControl::setColors(text, back);
    if (window) window->controls.append(this);
}

QXNControl::~QXNControl() {
    delete link;
    delete killFocusLink;
    delete focusLink;
    link = killFocusLink = focusLink = nullptr;
    delete brush;
    brush = nullptr;
    // Takes the control out of the list that QXNControlProc walks, so the list keeps no pointer to
    // a destroyed object.
    if (window) window->controls.remove(this);
}

gfx::Brush* QXNControl::controlColors(platform::DrawContext dc) {
    if (dc) dc->textColor = plainRgb(textColor);
    // The returned brush stays owned by the control and lives only until the next call or the
    // destructor, so a caller must not keep or delete it.
    delete brush;
    brush = new gfx::Brush{false, plainRgb(backColor)};
    if (dc) {
        dc->bkColor = brush->color;
        dc->bkMode = gfx::kTransparent;
    }
    return brush;
}

void QXNControl::onKillFocus() { QXLink::fire(killFocusLink); }
void QXNControl::onFocus() { QXLink::fire(focusLink); }

void QXNControl::setColors(const QXColor* text, const QXColor* back) {
    setTextColor(text);
    setBackColor(back);
}

void QXNControl::setTextColor(const QXColor* c) {
    // The colour is resolved once, when set. A later change of the canvas colour or palette does
    // not reach the control until the setter is called again.
    if (c) textColor = resolveControlColor(*c, window, true);
}

void QXNControl::setBackColor(const QXColor* c) {
    if (c) backColor = resolveControlColor(*c, window, false);
}

void QXNControl::setFont(QXFont* f) {
    // The class tag is compared by address, not by its characters.
    if (!f || f->kindTag() == QXNFNTFont::classTag) return;
    font = f;
    if (hwnd) sendMessage(hwnd, kMsgSetFont, reinterpret_cast<WParam>(f->handle), 1);
}

void QXNControl::setLink(const QXLink* l) { QXLink::store(link, l); }

// Pushes controlRect to the control window. Before that window exists only the stored rectangle
// changes.
void QXNControl::placeWindow() {
    if (hwnd) moveWindow(hwnd, controlRect.left, controlRect.top, controlRect.width(), controlRect.height(), true);
}

void QXNControl::setRect(const QXRect* r) {
    if (r) controlRect = *r;
    placeWindow();
}

void QXNControl::moveTo(int32_t x, int32_t y) {
    // Keeps the size: {10, 20, 110, 50} moved to (5, 5) becomes {5, 5, 105, 35}. An empty
    // rectangle is left as it is, so the new position is not recorded.
    if (!controlRect.isEmpty()) {
        const int32_t w = controlRect.width(), h = controlRect.height();
        controlRect = QXRect{x, y, x + w, y + h};
    }
    placeWindow();
}

void QXNControl::moveBy(int32_t dx, int32_t dy) {
    if (!controlRect.isEmpty())
        controlRect = QXRect{controlRect.left + dx, controlRect.top + dy, controlRect.right + dx,
                             controlRect.bottom + dy};
    placeWindow();
}

void QXNControl::setSize(int32_t w, int32_t h) {
    // Left and top stay fixed; only the right and bottom edges move.
    controlRect.right = controlRect.left + w;
    controlRect.bottom = controlRect.top + h;
    placeWindow();
}

void QXNControl::show(int32_t flag) {
    if (hwnd) showWindow(hwnd, flag ? kShow : kShowHide);
}

bool QXNControl::isVisible() { return hwnd && isWindowVisible(hwnd); }

void QXNControl::setText(const char* text) {
    if (hwnd) setWindowText(hwnd, text ? text : "");
}

std::string QXNControl::text() {
    if (!hwnd) return {};
    std::string t = windowText(hwnd);
    if (t.size() > 255) t.resize(255);
    return t;
}

void QXNControl::focus() {
    if (hwnd) setFocus(hwnd);
    // Called directly because QXNControlProc reports only the loss of focus, not its arrival.
    onFocus();
}

void QXNControl::enable(int32_t flag) {
    if (hwnd) enableWindow(hwnd, flag != 0);
}

bool QXNControl::isEnabled() const { return hwnd && isWindowEnabled(hwnd); }
bool QXNControl::hasFocus() const { return hwnd && focusWindow() == hwnd; }

bool QXNControl::containsPoint(const QXPoint* p) const {
    if (!p || controlRect.isEmpty()) return false;
    // Right and bottom edges are exclusive, so controls that share an edge never both contain a
    // point on it.
    return p->x >= controlRect.left && p->x < controlRect.right && p->y >= controlRect.top &&
           p->y < controlRect.bottom;
}

LResult QXNControlProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
    // The object is found through the parent window's control list by comparing window handles; a
    // message for which no owner or control is found returns 0.
    QXWindow* owner = windowFromHandle(parentWindow(window));
    if (!owner) return 0;
    QXNControl* self = nullptr;
    for (auto* e = owner->controls.head; e; e = e->next)
        if (e->item->hwnd == window) {
            self = e->item;
            break;
        }
    if (!self) return 0;
    // The message still goes on to the previous procedure below.
    if (message == kMsgKillFocus) self->onKillFocus();
    if (message == kMsgChar && wParam == '\t' && self->tabMode != kTabReceive) {
        // The walk starts after the control and wraps; coming back to it
        // focuses nothing.
        auto* start = owner->controls.head;
        while (start && start->item != self) start = start->next;
        // Follows list order, which is the order of construction as far as the constructor's
        // append sets it. With A, B (kTabSkip) and C, Tab in A focuses C, and Tab in C wraps round
        // to A. A kTabReceive control can still be reached this way, though it does not pass Tab
        // on.
        for (auto* e = start ? start->next : nullptr;; e = e->next) {
            if (!e) e = owner->controls.head;
            if (!e || e->item == self) break;
            QXNControl* c = e->item;
            if (c->tabMode != kTabSkip && c->isVisible() && c->isEnabled()) {
                c->focus();
                break;
            }
        }
        // Tab is consumed even when no other control could take the focus, so the control never
        // sees the character.
        return 0;
    }
    WindowProc previous = self->previousProc();
    return previous ? previous(window, message, wParam, lParam) : defWindowProc(window, message, wParam, lParam);
}
