// Menus: menu bars, popup menus, system menus and popup tracking.
#include <algorithm>
#include <functional>

#include "platform/wm_internal.h"

namespace platform {

namespace {

// Registering the object in wm().menus is what makes its handle valid, since liveMenu knows a menu
// only by that set. Objects made here are deleted by freeMenu.
MenuObj* newMenu(bool bar) {
    auto* m = new MenuObj;
    m->isBar = bar;
    wm().menus.insert(m);
    return m;
}

// Deletes a menu together with its nested popups, children first. It does not clear handles held
// elsewhere, so callers drop theirs, as destroyMenu does for windows and parent items.
void freeMenu(MenuObj* m) {
    for (MenuItem& it : m->items)
        if (it.sub && liveMenu(it.sub)) freeMenu(it.sub);
    wm().menus.erase(m);
    delete m;
}

// Returns null for a dead menu as well as for a position outside 0 to size - 1, so callers need
// this one check before touching the item. The pointer goes into the items vector and is valid
// only until an item is inserted or erased.
MenuItem* itemAt(Menu menu, int position) {
    MenuObj* m = liveMenu(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
    return &m->items[static_cast<size_t>(position)];
}

// Overwrites every field of the item, so nothing of an earlier use survives. It can fail after
// flags, sub and id are already changed, which is why callers fill a local item and copy it over
// only on success.
bool fillItem(MenuItem& item, uint32_t flags, std::uintptr_t idOrSubmenu, const char* text) {
    item.flags = flags;
    item.sub = nullptr;
    item.id = 0;
    // Tested before the popup flag, so a separator ignores its id, submenu and text and ends up
    // with id 0.
    if (flags & kMenuSeparator) {
        item.text.clear();
        return true;
    }
    if (flags & kMenuPopup) {
        MenuObj* sub = liveMenu(reinterpret_cast<Menu>(idOrSubmenu));
        if (!sub) return false;
        item.sub = sub;
    } else {
        // Command ids keep their low 16 bits: 0x12345 is stored as 0x2345. findMenuItem masks the
        // id it looks for in the same way.
        item.id = static_cast<uint32_t>(idOrSubmenu & 0xFFFF);
    }
    item.text = text ? text : "";
    return true;
}

const char* const kSystemItems[] = {"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", nullptr, "&Close\tAlt+F4"};
// Runs parallel to kSystemItems, so an entry added to one needs its partner at the same index in
// the other. The 0 pairs with the null text that systemMenu turns into a separator.
constexpr uint32_t kSystemIds[] = {kScRestore, kScMove, kScSize, kScMinimize, kScMaximize, 0, kScClose};

}  // namespace

// Looks the pointer up without dereferencing it, so a handle whose menu has been freed can be
// passed in and gives null.
MenuObj* liveMenu(Menu menu) {
    if (!menu) return nullptr;
    return wm().menus.count(menu) ? menu : nullptr;
}

Menu createMenu() { return newMenu(true); }
Menu createPopupMenu() { return newMenu(false); }

// References are cleared before the memory goes: first the bar and system menu handles of the
// windows, then the items that open this menu. A menu holds no link to its parent, so all menus
// are searched. Nested popups are freed along with it.
bool destroyMenu(Menu menu) {
    MenuObj* m = liveMenu(menu);
    if (!m) return false;
    for (WindowObj* w : wm().windows) {
        if (w->menu == m) w->menu = nullptr;
        if (w->sysMenu == m) w->sysMenu = nullptr;
    }
    // A submenu destroyed on its own leaves its parent item without it.
    for (MenuObj* other : wm().menus)
        for (MenuItem& it : other->items)
            if (it.sub == m) it.sub = nullptr;
    freeMenu(m);
    return true;
}

bool isMenu(Menu menu) { return liveMenu(menu) != nullptr; }

bool insertMenuItem(Menu menu, int position, uint32_t flags, std::uintptr_t idOrSubmenu, const char* text) {
    MenuObj* m = liveMenu(menu);
    if (!m) return false;
    // A position outside the list means append: with 3 items, -1 and 7 both become 3, while 3
    // itself is already the end.
    if (position < 0 || static_cast<size_t>(position) > m->items.size()) position = static_cast<int>(m->items.size());
    MenuItem item;
    if (!fillItem(item, flags, idOrSubmenu, text)) return false;
    // A menu that contained itself would make the recursive walks in freeMenu and findMenuItem run
    // without end. Only direct containment is caught here.
    if (item.sub == m) return false;
    m->items.insert(m->items.begin() + position, item);
    return true;
}

bool appendMenuItem(Menu menu, uint32_t flags, std::uintptr_t idOrSubmenu, const char* text) {
    return insertMenuItem(menu, -1, flags, idOrSubmenu, text);
}

// Destroys the item's popup too, whereas removeMenuItem leaves the popup alive for the caller to
// reuse or destroy.
bool deleteMenuItem(Menu menu, int position) {
    MenuItem* it = itemAt(menu, position);
    if (!it) return false;
    if (it->sub && liveMenu(it->sub)) freeMenu(it->sub);
    menu->items.erase(menu->items.begin() + position);
    return true;
}

bool removeMenuItem(Menu menu, int position) {
    if (!itemAt(menu, position)) return false;
    menu->items.erase(menu->items.begin() + position);
    return true;
}

bool modifyMenuItem(Menu menu, int position, uint32_t flags, std::uintptr_t idOrSubmenu, const char* text) {
    MenuItem* it = itemAt(menu, position);
    if (!it) return false;
    MenuItem item;
    if (!fillItem(item, flags, idOrSubmenu, text)) return false;
    // The old popup is freed only when the new item does not reuse it, so changing just the text
    // or flags of a popup item keeps its submenu.
    if (it->sub && it->sub != item.sub && liveMenu(it->sub)) freeMenu(it->sub);
    *it = item;
    return true;
}

// Returns the previous check bit, 0 when it was unchecked, or -1 when there is no such item.
int checkMenuItem(Menu menu, int position, bool checked) {
    MenuItem* it = itemAt(menu, position);
    if (!it) return -1;
    int old = static_cast<int>(it->flags & kMenuChecked);
    if (checked)
        it->flags |= kMenuChecked;
    else
        it->flags &= ~kMenuChecked;
    return old;
}

int enableMenuItem(Menu menu, int position, uint32_t state) {
    MenuItem* it = itemAt(menu, position);
    if (!it) return -1;
    int old = static_cast<int>(it->flags & (kMenuGrayed | kMenuDisabled));
    // Replaces only the grayed and disabled bits; other bits in state are ignored. A state with
    // neither bit enables the item.
    it->flags = (it->flags & ~(kMenuGrayed | kMenuDisabled)) | (state & (kMenuGrayed | kMenuDisabled));
    return old;
}

uint32_t menuItemState(Menu menu, int position) {
    MenuItem* it = itemAt(menu, position);
    if (!it) return 0xFFFFFFFFu;
    return it->flags & (kMenuStateMask | kMenuPopup | kMenuSeparator);
}

// A popup item gives -1, like a missing one, while a separator gives its stored id 0.
int menuItemId(Menu menu, int position) {
    MenuItem* it = itemAt(menu, position);
    if (!it || (it->flags & kMenuPopup)) return -1;
    return static_cast<int>(it->id);
}

// Depth-first search in item order; the first match wins. The result is a position within the menu
// written to owner, which can be a nested one when deep is set, so a deep caller needs owner to
// use the position. On failure owner is left untouched.
int findMenuItem(Menu menu, uint32_t id, bool deep, Menu* owner) {
    MenuObj* m = liveMenu(menu);
    if (!m) return -1;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (!(it.flags & (kMenuPopup | kMenuSeparator)) && it.id == (id & 0xFFFF)) {
            if (owner) *owner = m;
            return static_cast<int>(i);
        }
        if (deep && it.sub) {
            int found = findMenuItem(it.sub, id, true, owner);
            if (found >= 0) return found;
        }
    }
    return -1;
}

std::string menuItemText(Menu menu, int position) {
    MenuItem* it = itemAt(menu, position);
    return it ? it->text : std::string{};
}

Menu subMenu(Menu menu, int position) {
    MenuItem* it = itemAt(menu, position);
    return it ? it->sub : nullptr;
}

int menuItemCount(Menu menu) {
    MenuObj* m = liveMenu(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

// The previous bar is neither freed nor returned, so a caller that wants to destroy it fetches it
// with windowMenu first.
bool setMenu(Window window, Menu menu) {
    WindowObj* w = liveWindow(window);
    if (!w || w->remote || (w->style & kStyleChild)) return false;
    if (menu && !liveMenu(menu)) return false;
    const bool hadBar = w->menu != nullptr;
    w->menu = menu;
    // Swapping one bar for another leaves this condition false; only gaining or losing a bar goes
    // through setWindowPos.
    if (hadBar != (menu != nullptr) && !(w->style & kStylePopup)) {
        // The client area changed size.
        Rect r = w->rect;
        setWindowPos(w, nullptr, r.left, r.top, r.width(), r.height(), kPosNoZOrder | kPosNoActivate | kPosFrameChanged);
    }
    // updateTree later turns this flag into a kMsgNcPaint message.
    w->ncDirty = true;
    return true;
}

Menu windowMenu(Window window) {
    WindowObj* w = liveWindow(window);
    return w ? w->menu : nullptr;
}

bool drawMenuBar(Window window) {
    WindowObj* w = liveWindow(window);
    if (!w) return false;
    w->ncDirty = true;
    return true;
}

// The system menu is built on first request and then kept, so changes made to it last. Reverting
// frees that copy and returns null; the next plain call builds the default items again.
Menu systemMenu(Window window, bool revert) {
    WindowObj* w = liveWindow(window);
    if (!w || w->remote) return nullptr;
    if (revert) {
        if (w->sysMenu) {
            MenuObj* m = w->sysMenu;
            w->sysMenu = nullptr;
            if (liveMenu(m)) freeMenu(m);
        }
        return nullptr;
    }
    if (!w->sysMenu) {
        MenuObj* m = newMenu(false);
        for (size_t i = 0; i < sizeof(kSystemIds) / sizeof(kSystemIds[0]); ++i) {
            if (!kSystemItems[i])
                appendMenuItem(m, kMenuSeparator, 0, nullptr);
            else
                appendMenuItem(m, kMenuString, kSystemIds[i], kSystemItems[i]);
        }
        w->sysMenu = m;
    }
    return w->sysMenu;
}

void destroyWindowMenus(WindowObj* w) {
    if (w->sysMenu && liveMenu(w->sysMenu)) freeMenu(w->sysMenu);
    w->sysMenu = nullptr;
    // The menu bar belongs to whoever made it; the window only forgets it.
    w->menu = nullptr;
}

// Returns 0 when nothing valid was chosen. Otherwise it returns the command id with
// kTrackReturnCommand, or 1 after posting kMsgCommand to the owner. With the flag, a command whose
// id is 0 cannot be told from a cancelled popup.
int trackPopupMenu(Menu menu, uint32_t flags, int32_t x, int32_t y, Window owner) {
    MenuObj* m = liveMenu(menu);
    if (!m) return 0;
    std::vector<PopupItem> items;
    // Nested popups are offered flat, each command item once.
    std::function<void(MenuObj*)> collect = [&](MenuObj* mm) {
        for (const MenuItem& it : mm->items) {
            if (it.flags & kMenuSeparator) continue;
            if (it.sub) {
                if (liveMenu(it.sub)) collect(it.sub);
                continue;
            }
            items.push_back(PopupItem{static_cast<int>(it.id), it.text, !(it.flags & (kMenuGrayed | kMenuDisabled))});
        }
    };
    collect(m);
    (void)x;
    (void)y;
    const int chosen = backend().trackPopup(items);
    bool known = false;
    // The backend's answer counts only if it names an enabled item. With 10 enabled and 11 grayed,
    // 10 is accepted, while 11 and the cancel value -1 both end in 0.
    for (const PopupItem& it : items)
        if (it.enabled && it.id == chosen) known = true;
    if (!known) return 0;
    if (flags & kTrackReturnCommand) return chosen;
    postMessage(owner, kMsgCommand, static_cast<WParam>(chosen), 0);
    return 1;
}

}  // namespace platform
