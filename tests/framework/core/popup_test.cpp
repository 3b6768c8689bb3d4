// Popup menus: identifiers, nested dispatch and the tracked popup's life.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "framework/core/app_fixture.h"
#include "framework/core/qxmenu.h"
#include "framework/core/qxpopup.h"
#include "framework/core/qxtask.h"
#include "platform/headless.h"

namespace hl = platform::headless;
using qxtest::Recorder;

namespace {

// An owner window that routes menu commands to the tracked popup, as the
// child windows' procedure does.
struct Owner {
    // A command with a zero lp counts as a menu choice, and the low word of wp is the item
    // identifier. Everything else, including a command with a nonzero lp, goes to the default
    // procedure.
    static platform::LResult proc(platform::Window w, uint32_t m, platform::WParam wp, platform::LParam lp) {
        if (m == platform::kMsgCommand && lp == 0) {
            QXPopUpMenu::dispatchCommand(static_cast<int32_t>(platform::loWord(wp)));
            return 0;
        }
        return platform::defWindowProc(w, m, wp, lp);
    }
    // The class has to be registered before createWindow, which finds it by name.
    Owner() {
        platform::WindowClass c;
        c.name = "PopupTestOwner";
        c.proc = proc;
        platform::registerClass(c);
        window = platform::createWindow(0, c.name, "", platform::kStylePopup | platform::kStyleVisible, 30, 20, 100,
                                        100, nullptr, nullptr, nullptr);
    }
    // The window is destroyed before its class is unregistered, the reverse of construction, so
    // the class is no longer in use and the next Owner can register the same name.
    ~Owner() {
        platform::destroyWindow(window);
        platform::unregisterClass("PopupTestOwner");
    }
    platform::Window window = nullptr;
};

// Notes its own destruction.
struct WatchedPopup : QXPopUpMenu {
    explicit WatchedPopup(bool* gone) : QXPopUpMenu("ctx"), gone(gone) {}
    ~WatchedPopup() override { *gone = true; }
    // Points to the test's flag, which must outlive the popup because the destructor writes
    // through it.
    bool* gone;
};

class PopupTest : public qxtest::AppFixture {};

}  // namespace

// The set outlives the popups, each of which is destroyed at the end of its round. An identifier
// handed out again after its popup has gone would therefore fail the insert.
TEST_F(PopupTest, PopupIdentifiersNeverRepeat) {
    std::set<int32_t> seen;
    for (int round = 0; round < 3; ++round) {
        QXPopUpMenu p("p");
        for (int i = 0; i < 4; ++i) p.insertItem(i, "item", nullptr);
        for (QXListElement<QXPUPMenuNode>* e = p.items.head; e; e = e->next) {
            EXPECT_NE(e->item->id, 0);
            EXPECT_TRUE(seen.insert(e->item->id).second) << e->item->id;
        }
    }
    // Three rounds of four items give 12, which also proves that the inner loop did not run over
    // empty lists.
    EXPECT_EQ(seen.size(), 12u);
}

// dispatch is called on the outer popup with an identifier that belongs to the nested one, so it
// has to search submenus as well as its own items.
TEST_F(PopupTest, PopupDispatchReachesNestedItems) {
    Recorder top, inner;
    QXLinkToObj<Recorder> lt(&top, &Recorder::hit), li(&inner, &Recorder::hit);
    QXPopUpMenu p("p");
    p.insertItem(0, "Top", &lt);
    p.insertItem(1, kMenuSeparatorText, nullptr);
    auto* nested = new QXPopUpMenu("More");
    nested->insertItem(0, "Inner", &li);
    p.insertSubMenu(2, nested);
    EXPECT_EQ(platform::menuItemCount(p.handle), 3);
    const int32_t innerId = nested->items.head->item->id;
    EXPECT_TRUE(p.dispatch(innerId));
    EXPECT_EQ(inner.calls, 1);
    // No item has this identifier, so dispatch answers false and neither recorder is called.
    EXPECT_FALSE(p.dispatch(innerId + 1000));
    EXPECT_EQ(top.calls, 0);
    // Position 9 lies beyond the three existing entries. The insertion is dropped rather than
    // appended, and the count stays at 3.
    p.insertItem(9, "Nowhere", nullptr);
    EXPECT_EQ(p.itemCount(), 3);
}

TEST_F(PopupTest, PopupChosenCommandArrivesThenPopupGoesAfterTwoTurns) {
    Owner owner;
    bool gone = false;
    Recorder chosen;
    QXLinkToObj<Recorder> lc(&chosen, &Recorder::hit);
    // Allocated with new because the popup deletes itself through its task. From then on the
    // pointer must not be followed, so the test looks at gone instead.
    auto* popup = new WatchedPopup(&gone);
    popup->insertItem(0, "Pick", &lc);
    popup->insertItem(1, "Other", nullptr);
    // The answer must be queued before trackAt, which takes it as the user's choice.
    hl::queuePopupAnswer(popup->items.head->item->id);

    popup->trackAt(owner.window, QXPoint{5, 6}, true);
    EXPECT_EQ(trackedPopup, popup);
    ASSERT_NE(popup->task, nullptr);
    EXPECT_TRUE(app->tasks.contains(popup->task));
    ASSERT_FALSE(hl::popupLog().empty());
    EXPECT_EQ(hl::popupLog().back(), (std::vector<std::string>{"Pick", "Other"}));

    app->turn();  // the command is dispatched; the clean-up counts one turn
    EXPECT_EQ(chosen.calls, 1);
    EXPECT_FALSE(gone);
    app->turn();
    EXPECT_TRUE(gone);
    EXPECT_EQ(trackedPopup, nullptr);
    EXPECT_EQ(app->tasks.count, 0);
}

// The second trackAt restarts the countdown. Tracking, one turn, tracking again and one more turn
// leaves the popup alive; with the old countdown it would have gone at that second turn.
TEST_F(PopupTest, PopupTrackedAgainReusesItsTask) {
    Owner owner;
    bool gone = false;
    auto* popup = new WatchedPopup(&gone);
    popup->insertItem(0, "Pick", nullptr);
    popup->trackAt(owner.window, QXPoint{0, 0}, false);
    QXTask* first = popup->task;
    app->turn();
    popup->trackAt(owner.window, QXPoint{0, 0}, false);
    EXPECT_EQ(popup->task, first);
    EXPECT_EQ(app->tasks.count, 1);
    app->turn();
    EXPECT_FALSE(gone);  // lives two turns from the second tracking
    app->turn();
    EXPECT_TRUE(gone);
}

TEST_F(PopupTest, PopupCommandWithoutTrackedPopupDoesNothing) {
    ASSERT_EQ(trackedPopup, nullptr);
    QXPopUpMenu::dispatchCommand(5);  // nothing to reach
    Recorder r;
    QXLinkToObj<Recorder> l(&r, &Recorder::hit);
    auto* p = new QXPopUpMenu("x");
    p->insertItem(0, "a", &l);
    // Set by hand instead of through trackAt, so there is no task and the test deletes the popup
    // itself.
    trackedPopup = p;
    // One past the sole item's identifier matches nothing, so the recorder stays at 0.
    QXPopUpMenu::dispatchCommand(p->items.head->item->id + 1);
    EXPECT_EQ(r.calls, 0);
    delete p;
    // The destructor clears the global; otherwise a later command would be dispatched to a deleted
    // popup.
    EXPECT_EQ(trackedPopup, nullptr);
}

// Wrapping reads the native entries into nodes: kind 0 is a text item, -1 a separator and -2 a
// submenu. The submenu gets its own popup, titled with the text of the entry that opens it.
TEST_F(PopupTest, PopupWrapsAnExistingMenu) {
    platform::Menu m = platform::createPopupMenu();
    platform::appendMenuItem(m, platform::kMenuString, 12, "Twelve");
    platform::appendMenuItem(m, platform::kMenuSeparator, 0, nullptr);
    platform::Menu sub = platform::createPopupMenu();
    platform::appendMenuItem(sub, platform::kMenuString, 13, "Thirteen");
    // For a popup entry the identifier argument carries the submenu's handle, hence the cast.
    platform::appendMenuItem(m, platform::kMenuPopup, reinterpret_cast<std::uintptr_t>(sub), "Sub");
    QXPopUpMenu wrapped(m, "w");
    ASSERT_EQ(wrapped.itemCount(), 3);
    EXPECT_EQ(wrapped.items.head->item->kind, 0);
    EXPECT_EQ(wrapped.items.head->next->item->kind, -1);
    QXPUPMenuNode* last = wrapped.items.tail->item;
    EXPECT_EQ(last->kind, -2);
    ASSERT_NE(last->subMenu, nullptr);
    EXPECT_STREQ(last->subMenu->title(), "Sub");
    EXPECT_EQ(last->subMenu->itemCount(), 1);
}
