/*
 * Builds popup menus twice over, as a system menu and as a parallel list of nodes holding the
 * handlers, and keeps the two in step by inserting at the same position in both. Tracking records
 * the popup in trackedPopup, opens it and starts a task that calls tick. The chosen command comes
 * back through dispatchCommand, which searches the nodes by the low 16 bits of their ids. After
 * its second tick without a new tracking the popup deletes itself.
 */
#include "framework/core/qxpopup.h"

#include "framework/core/qxapp.h"
#include "framework/core/qxmenu.h"
#include "framework/core/qxtask.h"
#include "framework/media/qxwindow.h"

QXPopUpMenu* trackedPopup = nullptr;
// Starts at 1: a command of 0 means "cancelled" to the window layer.
int32_t popupItemCounter = 1;

namespace {

// The system identifier of an item: the low 16 bits of its id.
std::uintptr_t systemId(int32_t id) { return static_cast<std::uintptr_t>(static_cast<uint16_t>(id)); }

// Returns the current counter and prepares the next one. After 65535 is handed out the counter
// would be 65536, whose low half is 0, so it moves on to 65537, which the system sees as 1. At
// INT32_MAX it restarts at 1 instead of overflowing.
int32_t nextItemId() {
    const int32_t id = popupItemCounter;
    // Grows without repeating; skips the values whose low 16 bits are 0.
    popupItemCounter = popupItemCounter == INT32_MAX ? 1 : popupItemCounter + 1;
    if ((popupItemCounter & 0xFFFF) == 0) ++popupItemCounter;
    return id;
}

}  // namespace

QXPUPMenuNode::~QXPUPMenuNode() {
    delete link;
    link = nullptr;
    delete subMenu;
    subMenu = nullptr;
}

QXPopUpMenu::QXPopUpMenu(const char* titleArg) {
    hasTitle = titleArg != nullptr;
    if (hasTitle) titleText = titleArg;
    handle = platform::createPopupMenu();
}

QXPopUpMenu::QXPopUpMenu(platform::Menu existing, const char* titleArg) {
    hasTitle = titleArg != nullptr;
    if (hasTitle) titleText = titleArg;
    handle = existing;
    importItems();
}

QXPopUpMenu::~QXPopUpMenu() {
    // Keeps dispatchCommand from reaching a deleted popup; destroying some other popup leaves the
    // record alone.
    if (trackedPopup == this) trackedPopup = nullptr;
    if (task) {
        if (theApp) theApp->removeTask(task);
        delete task;
        task = nullptr;
    }
    // Detaching needs the handle, so it comes first. Deleting the nodes then destroys nested
    // popups with their own handles, and this menu's handle goes last.
    qxmenu::detachAllItems(handle);
    items.clear(true);
    if (handle) platform::destroyMenu(handle);
    handle = nullptr;
}

void QXPopUpMenu::importItems() { qxmenu::importItems<QXPUPMenuNode, QXPopUpMenu>(handle, items); }

void QXPopUpMenu::insertItem(int position, const char* text, const QXLink* link) {
    if (position < 0 || position > items.count || !handle) return;
    auto* node = new QXPUPMenuNode();
    node->id = nextItemId();
    // Compared by address: the same characters at another address make an ordinary command. A
    // separator uses up an id too, though the system is given 0.
    if (text == kMenuSeparatorText) {
        node->kind = kMenuNodeSeparator;
        platform::insertMenuItem(handle, position, platform::kMenuSeparator, 0, nullptr);
    } else {
        node->kind = kMenuNodeCommand;
        platform::insertMenuItem(handle, position, platform::kMenuString, systemId(node->id), text ? text : "");
    }
    QXLink::store(node->link, link);
    qxmenu::insertAt(items, position, node);
}

void QXPopUpMenu::insertSubMenu(int position, QXPopUpMenu* menu) {
    // When refused, the menu still belongs to the caller; once inserted, the node owns it and
    // deletes it.
    if (!menu || position < 0 || position > items.count || !handle || !menu->handle) return;
    auto* node = new QXPUPMenuNode();
    node->kind = kMenuNodeSubmenu;
    node->id = nextItemId();
    node->subMenu = menu;
    platform::insertMenuItem(handle, position, platform::kMenuPopup, reinterpret_cast<std::uintptr_t>(menu->handle),
                             menu->titleText.c_str());
    qxmenu::insertAt(items, position, node);
}

void QXPopUpMenu::track(QXWindow* owner, QXPoint point, bool rightButton) {
    trackAt(owner ? owner->hwnd : nullptr, point, rightButton);
}

void QXPopUpMenu::trackAt(platform::Window owner, QXPoint point, bool rightButton) {
    // Set before the menu opens, so the command message finds this popup whenever it arrives.
    trackedPopup = this;
    const platform::Point screen = platform::clientToScreen(owner, platform::Point{point.x, point.y});
    platform::trackPopupMenu(handle, platform::kTrackLeftAlign | (rightButton ? platform::kTrackRightButton : 0),
                             screen.x, screen.y, owner);
    // A popup tracked again before its clean-up keeps its task and lives two
    // more turns.
    ticks = 0;
    if (!task) {
        QXLinkToObj<QXPopUpMenu> link(this, &QXPopUpMenu::tick);
        task = new QXTask(&link, 0);
    }
    if (theApp) theApp->addTask(task);
}

void QXPopUpMenu::tick() {
    // A popup that is tracked must have been created with new, and nothing may touch its members
    // after this delete.
    if (++ticks >= 2) delete this;
}

bool QXPopUpMenu::dispatch(int32_t identifier) {
    // Both sides are cut to 16 bits because the system menu carries only that much: node id 65537
    // answers to identifier 1. The first match in list order, nested popups included, ends the
    // search.
    const uint16_t wanted = static_cast<uint16_t>(identifier);
    for (QXListElement<QXPUPMenuNode>* e = items.head; e; e = e->next) {
        QXPUPMenuNode* n = e->item;
        if (n->kind == kMenuNodeSubmenu) {
            if (n->subMenu && n->subMenu->dispatch(identifier)) return true;
        } else if (n->kind == kMenuNodeCommand && static_cast<uint16_t>(n->id) == wanted) {
            QXLink::fire(n->link);
            return true;
        }
    }
    return false;
}

void QXPopUpMenu::dispatchCommand(int32_t identifier) {
    if (trackedPopup) trackedPopup->dispatch(identifier);
}
