// Menu bar and drop-down menus over the window layer's menus.
//
// A QXMenubar holds QXMenu drop-downs; a menu holds command items (with a
// handler link), separators and submenus, in the order the user sees them.
// Positions are zero-based; out-of-range positions make an operation do
// nothing (queries answer null or false); insertion positions may equal
// the item count (append). Command identifiers are given by renumber(),
// which follows every insertion into the application's bar.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "platform/win.h"

class QXMenu;
class QXRes;
class QXResFile;

// The text pointer that stands for a separator (insertItem's text argument
// and itemText's answer).
inline const char* const kMenuSeparatorText = reinterpret_cast<const char*>(static_cast<std::intptr_t>(-1));

// The item text with an ampersand before the first character equal to the
// mnemonic's second character (case-sensitive); the text unchanged when the
// mnemonic is shorter than two characters or the character does not occur.
std::string makeItemText(const char* text, const char* mnemonic);

// "MENU" resource data (little-endian): u16 version 0, u16 header size 0,
// then the items of the bar, each {u16 flags; u16 command id unless the item
// is a popup; zero-terminated text in code page 1252}. Flags: 0x0001 grayed,
// 0x0002 disabled, 0x0008 checked, 0x0010 popup (its own items follow),
// 0x0080 last item of its level. An item with flags 0, id 0 and an empty
// text is a separator. Popups nest at most 8 deep.
//
// Builds the menu bar the data describes; null when the data is malformed.
platform::Menu loadMenuResource(const uint8_t* data, size_t size);

enum QXMenuNodeKind : int32_t { kMenuNodeCommand = 0, kMenuNodeSeparator = -1, kMenuNodeSubmenu = -2 };

struct QXMenuNode {
    int32_t kind = kMenuNodeCommand;
    int32_t id = 0;
    QXLink* link = nullptr;      // owned; command items only
    QXMenu* subMenu = nullptr;   // owned; submenu items only

    QXMenuNode() = default;
    QXMenuNode(const QXMenuNode&) = delete;
    QXMenuNode& operator=(const QXMenuNode&) = delete;
    ~QXMenuNode();
};

class QXMenu {
public:
    // An empty menu titled makeItemText(title, mnemonic); keeps a clone of the
    // update link.
    QXMenu(const char* title, const char* mnemonic = nullptr, const QXLink* update = nullptr);
    // The first drop-down of the "MENU" resource of that number (empty and
    // without a handle when the resource is missing or malformed).
    QXMenu(int16_t resourceNumber, QXResFile* file, const QXLink* update = nullptr);
    // Wraps an existing popup menu and imports its items.
    QXMenu(platform::Menu handle, const char* title);
    // Leaves the bar holding it and deletes its items. Virtual: menus are
    // deleted through this base.
    virtual ~QXMenu();

    QXMenu(const QXMenu&) = delete;
    QXMenu& operator=(const QXMenu&) = delete;

    // text == kMenuSeparatorText makes a separator.
    void insertItem(int position, const char* text, const QXLink* link, const char* mnemonic = nullptr);
    void appendItem(const char* text, const QXLink* link, const char* mnemonic = nullptr);
    // The node owns the submenu.
    void insertSubMenu(int position, QXMenu* menu);
    void appendSubMenu(QXMenu* menu);
    void removeItem(int index);
    // The submenu of a submenu item, taken out without being destroyed; any
    // other item is removed and null returned.
    QXMenu* detachSubMenu(int index);

    void checkItem(int index, bool on);
    bool isItemMarked(int index) const;
    void enableItem(int index, bool on);
    bool isItemEnabled(int index) const;
    QXLink* itemLink(int index) const;
    void setItemLink(int index, const QXLink* link);
    QXMenu* subMenu(int index) const;
    // Text of a command item without ampersands (in a shared buffer valid
    // until the next call), kMenuSeparatorText for a separator, null for a
    // submenu item or a bad index.
    const char* itemText(int index) const;
    void setItemText(int index, const char* text, const char* mnemonic = nullptr);
    // The title without ampersands (shared buffer), "" when there is none.
    const char* title() const;
    int itemCount() const { return items.count; }

    // Runs before the menu opens: calls the update link when set.
    virtual void update();
    QXLink* updateLink() const { return onUpdate; }
    void setUpdateLink(const QXLink* link) { QXLink::store(onUpdate, link); }

    // Helpers of the menu bar.
    QXMenuNode* nodeAt(int index) const;
    void updateTree();                 // update, then every submenu, depth first
    bool dispatch(int32_t identifier); // first command item with that id
    void renumber(int32_t& next);      // depth first from next

    QXList<QXMenuNode> items;
    QXLink* onUpdate = nullptr;
    std::string titleText;  // with its ampersands; empty when none
    bool hasTitle = false;
    platform::Menu handle = nullptr;
    QXRes* resource = nullptr;

private:
    void importItems();
    void insertNode(int position, QXMenuNode* node);
};

class QXMenubar {
public:
    QXMenubar();
    // Deletes its menus; when it is the application's bar the application
    // falls back to its default bar.
    ~QXMenubar();

    QXMenubar(const QXMenubar&) = delete;
    QXMenubar& operator=(const QXMenubar&) = delete;

    void insertMenu(int position, QXMenu* menu);
    void appendMenu(QXMenu* menu);
    void deleteMenu(int index);
    QXMenu* detachMenu(int index);
    QXMenu* menuAt(int index) const;
    void enableMenu(int index, bool on);
    bool isMenuEnabled(int index) const;
    int menuCount() const { return menus.count; }

    void updateMenus();
    // Calls the handler of the first command item with that identifier;
    // false when no item has it.
    bool dispatch(int32_t identifier);
    // Gives the command items of the application's bar identifiers from 0.
    void renumber();

    // The bar holding the menu among its top-level menus (index in *index),
    // null when none.
    static QXMenubar* findMenu(const QXMenu* menu, int* index);

    QXList<QXMenu> menus;
    platform::Menu handle = nullptr;

private:
    bool isApplicationBar() const;
    void redraw();
};

// Helpers shared by the menus and the popup menus.
namespace qxmenu {

// The item at a position, null outside 0..count-1.
template <class T>
T* itemAt(const QXList<T>& list, int position) {
    if (position < 0 || position >= list.count) return nullptr;
    QXListLocator<T> loc(const_cast<QXList<T>*>(&list));
    loc += position;
    return loc.current();
}

// Inserts before the item at a position (position == count appends).
template <class T>
void insertAt(QXList<T>& list, int position, T* item) {
    if (position >= list.count) {
        list.add(item);
        return;
    }
    QXListLocator<T> loc(&list);
    loc += position;
    loc.insertBefore(item);
}

// Nodes for the items of an existing system menu: submenus wrapped in a new
// Menu(handle, text of up to 64 characters), items with identifier 0 as
// separators, all others as command items without a handler.
template <class Node, class Menu>
void importItems(platform::Menu handle, QXList<Node>& items) {
    const int n = platform::menuItemCount(handle);
    for (int i = 0; i < n; ++i) {
        auto* node = new Node();
        if (platform::Menu sub = platform::subMenu(handle, i)) {
            node->kind = kMenuNodeSubmenu;
            const std::string text = platform::menuItemText(handle, i).substr(0, 64);
            node->subMenu = new Menu(sub, text.c_str());
        } else if (platform::menuItemId(handle, i) == 0) {
            node->kind = kMenuNodeSeparator;
        } else {
            node->kind = kMenuNodeCommand;
        }
        items.add(node);
    }
}

// Takes every item off a system menu without destroying their submenus,
// which belong to their own objects.
inline void detachAllItems(platform::Menu handle) {
    if (!handle) return;
    for (int i = platform::menuItemCount(handle) - 1; i >= 0; --i) platform::removeMenuItem(handle, i);
}

}  // namespace qxmenu

// The empty bar the application made; replaced when it is deleted.
extern QXMenubar* defaultMenubar;
// Every menu bar that exists.
extern QXList<QXMenubar> menubarList;
