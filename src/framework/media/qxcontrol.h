// Native child controls placed in a QXWindow.
//
// QXNControl keeps a control's rectangle, colours, font and three callback
// links and offers moving, showing, enabling, focusing and text access on
// the control window. A derived class creates the control window (a child
// of the owner's window), attaches the object to the window's user data,
// subclasses it with QXNControlProc and receives notifications from the
// owner's window procedure. Tab moves the focus between the controls.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/qxlink.h"
#include "framework/core/qxrect.h"
#include "framework/media/qxcolor.h"
#include "platform/gfx.h"
#include "platform/win.h"

class QXWindow;
class QXFont;

// Tab modes.
inline constexpr int32_t kTabSkip = 0;     // skipped when Tab moves the focus
inline constexpr int32_t kTabStop = 1;     // a stop that passes Tab on
inline constexpr int32_t kTabReceive = 2;  // the control receives Tab itself

// Notification codes of a button press on a control (parent notification).
inline constexpr intptr_t kControlPressA = 0x04000210;
inline constexpr intptr_t kControlPressB = 0x04000000;

class QXNControl {
public:
    QXNControl(QXWindow* owner, const QXRect* rect, int32_t tabMode, const QXColor* text, const QXColor* back,
               QXFont* font);
    virtual ~QXNControl();
    QXNControl(const QXNControl&) = delete;
    QXNControl& operator=(const QXNControl&) = delete;

    // Sets up the control-colour reply: text and background colour of the
    // context, a new background brush (owned; the previous one deleted).
    virtual platform::gfx::Brush* controlColors(platform::DrawContext dc);
    virtual platform::WindowProc previousProc() = 0;
    virtual void onKillFocus();
    virtual void onFocus();
    virtual void setColors(const QXColor* text, const QXColor* back);
    // Bitmap fonts and null are ignored.
    virtual void setFont(QXFont* f);
    // a, b: see the notification table (a may carry a window handle).
    virtual void notify(intptr_t a, intptr_t b) = 0;
    virtual void setLink(const QXLink* l);
    virtual QXRect* rect() { return &controlRect; }
    virtual void setRect(const QXRect* r);
    virtual void moveTo(int32_t x, int32_t y);
    virtual void moveBy(int32_t dx, int32_t dy);
    virtual void setSize(int32_t w, int32_t h);
    virtual void show(int32_t flag);
    virtual bool isVisible();
    virtual void setText(const char* text);
    // The control window's text, at most 255 characters, as an owned string.
    virtual std::string text();
    virtual void focus();
    virtual void enable(int32_t flag);

    void setTextColor(const QXColor* c);
    void setBackColor(const QXColor* c);
    bool isEnabled() const;
    bool hasFocus() const;
    bool containsPoint(const QXPoint* p) const;

    void setKillFocusLink(const QXLink* l) { QXLink::store(killFocusLink, l); }
    void setFocusLink(const QXLink* l) { QXLink::store(focusLink, l); }

    platform::gfx::Brush* brush = nullptr;  // owned
    int32_t tabMode = 0;
    QXRect controlRect = QXRect::emptyRect;
    QXColor textColor;
    QXColor backColor;
    QXFont* font = nullptr;  // not owned
    platform::Window hwnd = nullptr;
    QXWindow* window = nullptr;
    QXLink* link = nullptr;           // owned
    QXLink* killFocusLink = nullptr;  // owned
    QXLink* focusLink = nullptr;      // owned

private:
    void placeWindow();
};

// Font message of the control windows (wParam: platform font, lParam: redraw).
inline constexpr uint32_t kMsgSetFont = 0x0030;

platform::LResult QXNControlProc(platform::Window window, uint32_t message, platform::WParam wParam,
                                 platform::LParam lParam);
