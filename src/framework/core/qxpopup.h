// Popup (context) menus opened by a child window at a point.
//
// Items get command identifiers from a program-wide counter that only
// grows, so identifiers never repeat. After tracking, a popup stays alive
// for two more loop turns (so the chosen command, which arrives as a
// message, can still reach its handler) and then deletes itself through a
// short-lived task.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "framework/core/qxrect.h"
#include "platform/win.h"

class QXPopUpMenu;
class QXTask;
class QXWindow;

struct QXPUPMenuNode {
    int32_t kind = 0;                 // 0 command, -1 separator, -2 submenu
    int32_t id = 0;
    QXLink* link = nullptr;           // owned
    QXPopUpMenu* subMenu = nullptr;   // owned

    QXPUPMenuNode() = default;
    QXPUPMenuNode(const QXPUPMenuNode&) = delete;
    QXPUPMenuNode& operator=(const QXPUPMenuNode&) = delete;
    ~QXPUPMenuNode();
};

class QXPopUpMenu {
public:
    explicit QXPopUpMenu(const char* title = nullptr);
    // Wraps an existing popup menu and imports its items (identifier 0).
    QXPopUpMenu(platform::Menu handle, const char* title);
    // Virtual: popups are deleted through this base.
    virtual ~QXPopUpMenu();

    QXPopUpMenu(const QXPopUpMenu&) = delete;
    QXPopUpMenu& operator=(const QXPopUpMenu&) = delete;

    // Position 0..count, else nothing. A text equal to the separator pointer
    // (kMenuSeparatorText) makes a separator.
    void insertItem(int position, const char* text, const QXLink* link);
    void insertSubMenu(int position, QXPopUpMenu* menu);
    // Opens the popup at a point of the owner's client area; the chosen
    // command reaches the owner window as a command message.
    void track(QXWindow* owner, QXPoint point, bool rightButton);
    // Tracks with the owner given as a window handle.
    void trackAt(platform::Window owner, QXPoint point, bool rightButton);
    // Calls the handler of the command item with that identifier, also in
    // nested popups; true when found.
    bool dispatch(int32_t identifier);
    // dispatch on the popup being (or last) tracked.
    static void dispatchCommand(int32_t identifier);

    // The clean-up task's body.
    void tick();

    int itemCount() const { return items.count; }
    const char* title() const { return hasTitle ? titleText.c_str() : nullptr; }

    QXTask* task = nullptr;
    QXList<QXPUPMenuNode> items;
    platform::Menu handle = nullptr;
    std::string titleText;
    bool hasTitle = false;
    int32_t ticks = 0;  // loop turns since the last tracking

private:
    void importItems();
};

// The popup being tracked or last tracked; null when none.
extern QXPopUpMenu* trackedPopup;
// The next command identifier.
extern int32_t popupItemCounter;
