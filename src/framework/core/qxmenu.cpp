/*
 * Keeps each menu in two parallel forms, a list of nodes and a platform menu, in the same order,
 * so that one index addresses both. Resource data or an existing platform menu is imported into
 * nodes; later edits change both forms together. Insertion renumbers the application's bar depth
 * first, and dispatch walks the same tree to find a command by identifier and fire its link.
 * Ownership runs from bar to menu to node to submenu. A dying menu finds its bar through the list
 * of bars, so a bar must stay listed until its menus are gone.
 */
#include "framework/core/qxmenu.h"

#include <cstring>

#include "framework/core/qxapp.h"
#include "framework/core/qxres.h"
#include "framework/core/qxstartup.h"

QXMenubar* defaultMenubar = nullptr;
QXList<QXMenubar> menubarList;

namespace {

// The shared buffer that itemText and title answer in (256 characters).
constexpr size_t kMenuTextSize = 256;
char* menuTextBuffer = nullptr;
char fallbackBuffer[kMenuTextSize];

// Allocation is skipped when a buffer already exists, and the second function resets the pointer
// to null so that withoutAmpersands turns to the fallback buffer afterwards.
QXAppInitTerm menusRecord{[] {
                              if (!menuTextBuffer) menuTextBuffer = new char[kMenuTextSize]();
                          },
                          [] {
                              delete[] menuTextBuffer;
                              menuTextBuffer = nullptr;
                          },
                          kStartupMenus};
// The constant exists for its initializer, which registers the record while static objects are
// being constructed.
[[maybe_unused]] const bool menusRegistered = registerInitTerm(&menusRecord);

// Copies the text without its ampersands into the shared buffer.
const char* withoutAmpersands(const std::string& text) {
    char* out = menuTextBuffer ? menuTextBuffer : fallbackBuffer;
    size_t n = 0;
    for (char c : text) {
        if (c == '&') continue;
        // Stops at 255 characters so that the terminator still fits; longer text is cut without
        // notice.
        if (n + 1 >= kMenuTextSize) break;
        out[n++] = c;
    }
    out[n] = '\0';
    return out;
}

// Compares addresses, not characters. The separator value is not a readable string, so this test
// has to come before anything that reads the text.
bool isSeparatorText(const char* text) { return text == kMenuSeparatorText; }

// Called after insertions into any menu, because a menu does not know whether it hangs somewhere
// below the application's bar. The whole bar is numbered again, so an identifier may change with
// each insertion and should not be stored elsewhere.
void renumberApplicationBar() {
    if (theApp && theApp->menubar) theApp->menubar->renumber();
}

// Reader of menu resource data; every read is bounds-checked.
class MenuReader {
public:
    MenuReader(const uint8_t* d, size_t n) : data(d), size(n) {}

    bool read16(uint16_t& out) {
        // Comparing the remaining size, rather than pos + 2, cannot overflow. The bytes are
        // little-endian: 0x34 0x12 gives 0x1234.
        if (pos > size || size - pos < 2) return false;
        out = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return true;
    }
    bool readText(std::string& out) {
        const size_t start = pos;
        while (pos < size && data[pos] != 0) ++pos;
        // Text that reaches the end of the data without a zero byte is malformed.
        if (pos >= size) return false;
        out.assign(reinterpret_cast<const char*>(data + start), pos - start);
        ++pos;
        return true;
    }
    // Fills `menu` with one level of items, up to the one marked last.
    bool readLevel(platform::Menu menu, int depth) {
        // The bar itself is depth 0, so popups may sit at depths 1 to 8 and a ninth level is
        // refused. This bounds the recursion, whose depth is otherwise set by the data.
        if (depth > 8) return false;
        for (;;) {
            uint16_t flags = 0, id = 0;
            if (!read16(flags)) return false;
            const bool popup = (flags & 0x0010) != 0;
            // A popup has no identifier field; reading one here would swallow the first two bytes
            // of its text.
            if (!popup && !read16(id)) return false;
            std::string text;
            if (!readText(text)) return false;
            const uint32_t state = flags & (platform::kMenuGrayed | platform::kMenuDisabled | platform::kMenuChecked);
            if (popup) {
                platform::Menu sub = platform::createPopupMenu();
                if (!readLevel(sub, depth + 1)) {
                    // The popup is not yet attached to its parent, so nobody else would destroy
                    // it.
                    platform::destroyMenu(sub);
                    return false;
                }
                platform::appendMenuItem(menu, platform::kMenuPopup | state, reinterpret_cast<std::uintptr_t>(sub),
                                         text.c_str());
            } else if (id == 0 && text.empty() && (flags & ~0x0080u) == 0) {
                // The last-item bit is ignored in the test above, so a separator may also close a
                // level, with flags 0x0080.
                platform::appendMenuItem(menu, platform::kMenuSeparator, 0, nullptr);
            } else {
                platform::appendMenuItem(menu, platform::kMenuString | state, id, text.c_str());
            }
            // Tested only after a popup's own items have been read. With flags 0x0090 the nested
            // level comes first, then this level ends.
            if (flags & 0x0080) return true;
        }
    }

    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

}  // namespace

platform::Menu loadMenuResource(const uint8_t* data, size_t size) {
    if (!data) return nullptr;
    MenuReader r(data, size);
    uint16_t version = 0, headerSize = 0;
    if (!r.read16(version) || !r.read16(headerSize) || version != 0 || headerSize != 0) return nullptr;
    platform::Menu bar = platform::createMenu();
    // The items must use up the data exactly. A bar with popup "F" (0x0090) holding command "N"
    // (0x0080) takes 4 header bytes, 4 for the popup and 6 for the command; a fifteenth byte makes
    // the load fail.
    if (!r.readLevel(bar, 0) || r.pos != size) {
        platform::destroyMenu(bar);
        return nullptr;
    }
    return bar;
}

std::string makeItemText(const char* text, const char* mnemonic) {
    std::string s = text ? text : "";
    if (!mnemonic || std::strlen(mnemonic) < 2) return s;
    // Only the second character of the mnemonic counts: "Exit" with "&x" finds position 1 and
    // becomes "E&xit".
    const size_t at = s.find(mnemonic[1]);
    if (at != std::string::npos) s.insert(at, 1, '&');
    return s;
}

QXMenuNode::~QXMenuNode() {
    delete link;
    link = nullptr;
    delete subMenu;
    subMenu = nullptr;
}

// ---------------------------------------------------------------- QXMenu

QXMenu::QXMenu(const char* titleArg, const char* mnemonic, const QXLink* update) {
    hasTitle = titleArg != nullptr;
    if (hasTitle) titleText = makeItemText(titleArg, mnemonic);
    QXLink::store(onUpdate, update);
    handle = platform::createPopupMenu();
}

QXMenu::QXMenu(int16_t resourceNumber, QXResFile* file, const QXLink* update) {
    QXLink::store(onUpdate, update);
    resource = new QXRes(static_cast<uint16_t>(resourceNumber), "MENU", file);
    const uint8_t* data = nullptr;
    platform::Menu bar = nullptr;
    if (resource->error == kResOk) {
        if (resource->lock(&data) == kResOk && data) bar = loadMenuResource(data, resource->size);
        resource->unlock();
    }
    // Only the first drop-down of the bar is used; the temporary bar goes away in either case.
    platform::Menu first = bar ? platform::subMenu(bar, 0) : nullptr;
    if (!first) {
        // Missing or not usable: an empty menu without a handle.
        if (bar) platform::destroyMenu(bar);
        delete resource;
        resource = nullptr;
        return;
    }
    hasTitle = true;
    titleText = platform::menuItemText(bar, 0).substr(0, 64);
    handle = first;
    // The drop-down is taken off before the bar is destroyed, so that the handle kept above
    // outlives it. The title has to be read earlier, while the item is still there.
    platform::removeMenuItem(bar, 0);
    platform::destroyMenu(bar);
    importItems();
}

QXMenu::QXMenu(platform::Menu existing, const char* titleArg) {
    hasTitle = titleArg != nullptr;
    if (hasTitle) titleText = titleArg;
    // The menu takes over the handle: the destructor destroys it. Imported commands start with
    // identifier 0 and no link, whatever identifier the platform item had.
    handle = existing;
    importItems();
}

QXMenu::~QXMenu() {
    int index = 0;
    // Finds only top-level menus. A submenu gets null here, and its parent must already have taken
    // it off the platform menu.
    if (QXMenubar* bar = QXMenubar::findMenu(this, &index)) bar->detachMenu(index);
    delete onUpdate;
    onUpdate = nullptr;
    // Submenu handles belong to their own QXMenu objects, which destroy them when the nodes are
    // deleted. Emptying the platform menu first keeps it from referring to handles that are
    // already gone.
    qxmenu::detachAllItems(handle);
    items.clear(true);
    if (handle) platform::destroyMenu(handle);
    handle = nullptr;
    delete resource;
    resource = nullptr;
}

void QXMenu::importItems() { qxmenu::importItems<QXMenuNode, QXMenu>(handle, items); }

// Index-taking methods rely on this for their range check: a null node means a bad index.
QXMenuNode* QXMenu::nodeAt(int index) const { return qxmenu::itemAt(items, index); }

void QXMenu::insertNode(int position, QXMenuNode* node) { qxmenu::insertAt(items, position, node); }

void QXMenu::insertItem(int position, const char* text, const QXLink* link, const char* mnemonic) {
    if (position < 0 || position > items.count || !handle) return;
    auto* node = new QXMenuNode();
    if (isSeparatorText(text)) {
        node->kind = kMenuNodeSeparator;
        platform::insertMenuItem(handle, position, platform::kMenuSeparator, 0, nullptr);
    } else {
        node->kind = kMenuNodeCommand;
        QXLink::store(node->link, link);
        const std::string itemText = makeItemText(text, mnemonic);
        // Identifier 0 is a placeholder until the renumbering below; in a menu outside the
        // application's bar it stays.
        platform::insertMenuItem(handle, position, platform::kMenuString, 0, itemText.c_str());
    }
    insertNode(position, node);
    renumberApplicationBar();
}

void QXMenu::appendItem(const char* text, const QXLink* link, const char* mnemonic) {
    insertItem(items.count, text, link, mnemonic);
}

void QXMenu::insertSubMenu(int position, QXMenu* menu) {
    // A refused menu is not taken over, so the caller still owns it.
    if (!menu || position < 0 || position > items.count || !handle || !menu->handle) return;
    auto* node = new QXMenuNode();
    node->kind = kMenuNodeSubmenu;
    node->subMenu = menu;
    platform::insertMenuItem(handle, position, platform::kMenuPopup, reinterpret_cast<std::uintptr_t>(menu->handle),
                             menu->titleText.c_str());
    insertNode(position, node);
    renumberApplicationBar();
}

void QXMenu::appendSubMenu(QXMenu* menu) { insertSubMenu(items.count, menu); }

void QXMenu::removeItem(int index) {
    QXMenuNode* node = nodeAt(index);
    if (!node) return;
    // Comes before the node is deleted, since that may destroy a submenu together with its handle.
    // The remaining identifiers are left as they are, with a gap.
    platform::removeMenuItem(handle, index);
    items.remove(node);
    delete node;
}

QXMenu* QXMenu::detachSubMenu(int index) {
    QXMenuNode* node = nodeAt(index);
    if (!node) return nullptr;
    QXMenu* sub = nullptr;
    if (node->kind == kMenuNodeSubmenu) {
        sub = node->subMenu;
        // Clearing the pointer keeps the node's destructor from deleting the submenu, which now
        // belongs to the caller.
        node->subMenu = nullptr;
    }
    platform::removeMenuItem(handle, index);
    items.remove(node);
    delete node;
    return sub;
}

void QXMenu::checkItem(int index, bool on) {
    QXMenuNode* node = nodeAt(index);
    if (node && node->kind == kMenuNodeCommand) platform::checkMenuItem(handle, index, on);
}

bool QXMenu::isItemMarked(int index) const {
    QXMenuNode* node = nodeAt(index);
    if (!node || node->kind != kMenuNodeCommand) return false;
    return (platform::menuItemState(handle, index) & platform::kMenuChecked) != 0;
}

void QXMenu::enableItem(int index, bool on) {
    QXMenuNode* node = nodeAt(index);
    if (!node || node->kind == kMenuNodeSeparator) return;
    platform::enableMenuItem(handle, index, on ? platform::kMenuEnabled : platform::kMenuGrayed);
}

bool QXMenu::isItemEnabled(int index) const {
    QXMenuNode* node = nodeAt(index);
    if (!node) return false;
    const uint32_t state = platform::menuItemState(handle, index);
    return state != 0xFFFFFFFFu && (state & (platform::kMenuGrayed | platform::kMenuDisabled)) == 0;
}

QXLink* QXMenu::itemLink(int index) const {
    QXMenuNode* node = nodeAt(index);
    return node && node->kind == kMenuNodeCommand ? node->link : nullptr;
}

void QXMenu::setItemLink(int index, const QXLink* link) {
    QXMenuNode* node = nodeAt(index);
    if (node && node->kind == kMenuNodeCommand) QXLink::store(node->link, link);
}

QXMenu* QXMenu::subMenu(int index) const {
    QXMenuNode* node = nodeAt(index);
    return node && node->kind == kMenuNodeSubmenu ? node->subMenu : nullptr;
}

const char* QXMenu::itemText(int index) const {
    QXMenuNode* node = nodeAt(index);
    if (!node || node->kind == kMenuNodeSubmenu) return nullptr;
    if (node->kind == kMenuNodeSeparator) return kMenuSeparatorText;
    return withoutAmpersands(platform::menuItemText(handle, index));
}

void QXMenu::setItemText(int index, const char* text, const char* mnemonic) {
    QXMenuNode* node = nodeAt(index);
    if (!node || node->kind != kMenuNodeCommand) return;
    // Modifying replaces the whole item, so the check and gray state and the identifier are passed
    // along with the new text.
    const uint32_t state = platform::menuItemState(handle, index) & platform::kMenuStateMask;
    const std::string itemText = makeItemText(text, mnemonic);
    platform::modifyMenuItem(handle, index, platform::kMenuString | state,
                             static_cast<std::uintptr_t>(static_cast<uint16_t>(node->id)), itemText.c_str());
}

const char* QXMenu::title() const { return withoutAmpersands(titleText); }

void QXMenu::update() { QXLink::fire(onUpdate); }

void QXMenu::updateTree() {
    // The menu's own update runs first, so items its handler adds or removes are already in place
    // when the submenus are visited.
    update();
    items.forEach([](QXMenuNode* n) {
        if (n->kind == kMenuNodeSubmenu && n->subMenu) n->subMenu->updateTree();
    });
}

bool QXMenu::dispatch(int32_t identifier) {
    for (QXListElement<QXMenuNode>* e = items.head; e; e = e->next) {
        QXMenuNode* n = e->item;
        if (n->kind == kMenuNodeSubmenu) {
            if (n->subMenu && n->subMenu->dispatch(identifier)) return true;
        } else if (n->kind == kMenuNodeCommand && n->id == identifier) {
            QXLink::fire(n->link);
            // A matching command ends the search even without a link. Returning at once, here and
            // in the callers, also means the lists are not walked further after a handler that may
            // have changed them.
            return true;
        }
    }
    return false;
}

// The shared counter runs through submenus in place: A, a submenu with B and C, a separator, then
// D get A=0, B=1, C=2, D=3.
void QXMenu::renumber(int32_t& next) {
    int position = 0;
    // The position advances for separators and submenus too, because it must match the platform
    // menu's index, while the identifier counts commands only.
    for (QXListElement<QXMenuNode>* e = items.head; e; e = e->next, ++position) {
        QXMenuNode* n = e->item;
        if (n->kind == kMenuNodeSubmenu) {
            if (n->subMenu) n->subMenu->renumber(next);
        } else if (n->kind == kMenuNodeCommand) {
            n->id = next++;
            const uint32_t state = platform::menuItemState(handle, position) & platform::kMenuStateMask;
            const std::string text = platform::menuItemText(handle, position);
            platform::modifyMenuItem(handle, position, platform::kMenuString | state,
                                     static_cast<std::uintptr_t>(static_cast<uint16_t>(n->id)), text.c_str());
        }
    }
}

// ---------------------------------------------------------------- QXMenubar

QXMenubar::QXMenubar() {
    handle = platform::createMenu();
    menubarList.add(this);
}

QXMenubar::~QXMenubar() {
    // Each deleted menu looks up this bar and detaches itself, which shrinks the list. That lookup
    // needs the bar in menubarList, so it is unlisted only after the loop.
    while (menus.count > 0) {
        QXMenu* m = menus.head->item;
        delete m;  // takes itself out of the bar
        if (menus.count > 0 && menus.head->item == m) menus.remove(m);
    }
    menubarList.remove(this);
    if (handle) platform::destroyMenu(handle);
    handle = nullptr;
    if (theApp && theApp->menubar == this) theApp->resetMenubar();
    // A default bar deleted while another one is shown is not kept; the
    // next reset makes a fresh one.
    if (defaultMenubar == this) defaultMenubar = nullptr;
}

bool QXMenubar::isApplicationBar() const { return theApp && theApp->menubar == this; }

void QXMenubar::redraw() {
    if (isApplicationBar() && theApp->frameWindow) platform::drawMenuBar(theApp->frameWindow);
}

QXMenu* QXMenubar::menuAt(int index) const { return qxmenu::itemAt(menus, index); }

void QXMenubar::insertMenu(int position, QXMenu* menu) {
    // A menu without a handle or already in this bar is refused and stays with the caller; an
    // accepted one is deleted with the bar.
    if (!menu || !menu->handle || position < 0 || position > menus.count || menus.contains(menu)) return;
    platform::insertMenuItem(handle, position, platform::kMenuPopup, reinterpret_cast<std::uintptr_t>(menu->handle),
                             menu->titleText.c_str());
    qxmenu::insertAt(menus, position, menu);
    if (isApplicationBar()) {
        redraw();
        renumber();
    }
}

void QXMenubar::appendMenu(QXMenu* menu) { insertMenu(menus.count, menu); }

// The menu's destructor detaches it from the bar; for a bad index this deletes null, which does
// nothing.
void QXMenubar::deleteMenu(int index) { delete menuAt(index); }

QXMenu* QXMenubar::detachMenu(int index) {
    QXMenu* menu = menuAt(index);
    if (!menu) return nullptr;
    platform::removeMenuItem(handle, index);
    // Ownership passes to the caller, and the other menus keep their identifiers.
    menus.remove(menu);
    redraw();
    return menu;
}

void QXMenubar::enableMenu(int index, bool on) {
    if (!menuAt(index)) return;
    platform::enableMenuItem(handle, index, on ? platform::kMenuEnabled : platform::kMenuGrayed);
    redraw();
}

bool QXMenubar::isMenuEnabled(int index) const {
    if (!menuAt(index)) return false;
    const uint32_t state = platform::menuItemState(handle, index);
    return state != 0xFFFFFFFFu && (state & (platform::kMenuGrayed | platform::kMenuDisabled)) == 0;
}

void QXMenubar::updateMenus() {
    menus.forEach([](QXMenu* m) { m->updateTree(); });
}

bool QXMenubar::dispatch(int32_t identifier) {
    for (QXListElement<QXMenu>* e = menus.head; e; e = e->next)
        if (e->item->dispatch(identifier)) return true;
    return false;
}

void QXMenubar::renumber() {
    // Other bars keep the identifiers they have, so a bar needs numbering once it becomes the
    // application's.
    if (!isApplicationBar()) return;
    int32_t next = 0;
    for (QXListElement<QXMenu>* e = menus.head; e; e = e->next) e->item->renumber(next);
}

// Searches the listed bars but not their submenus, comparing pointers only, so it also works for a
// menu that is being destroyed.
QXMenubar* QXMenubar::findMenu(const QXMenu* menu, int* index) {
    for (QXListElement<QXMenubar>* b = menubarList.head; b; b = b->next) {
        int i = 0;
        for (QXListElement<QXMenu>* e = b->item->menus.head; e; e = e->next, ++i) {
            if (e->item == menu) {
                if (index) *index = i;
                return b->item;
            }
        }
    }
    return nullptr;
}
