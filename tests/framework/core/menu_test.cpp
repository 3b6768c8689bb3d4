// Menu bar and menus: item texts, renumbering, dispatch and ownership.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app_fixture.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxmenu.h"
#include "framework/core/qxres.h"
#include "platform/headless.h"
#include "platform/respack.h"
#include "platform/win.h"

using qxtest::Recorder;

namespace {

// One row for makeItemText. The ampersand goes before the first exact match of the letter that
// follows & in the mnemonic: "&A" skips the small a in "Save As" and gives "Save &As", and "&a"
// takes the first of the three in "banana". A letter that does not occur, a mnemonic without &, an
// empty one and a null one all leave the text unchanged.
struct MnemonicCase {
    const char* text;
    const char* mnemonic;
    const char* expected;
};

class MenuItemTextTest : public ::testing::TestWithParam<MnemonicCase> {};

// An application of style 0 (the style that shows its bar) with two menus:
// File [Open, -, Recent > [One, Two]] and Edit [Cut].
class MenuTest : public qxtest::AppFixtureBase {
protected:
    // Ends with the bar shown by the application and the ids in place: Open 0, One 1, Two 2, Cut
    // 3. The separator and the entry that opens the submenu use up no number.
    void SetUp() override {
        AppFixtureBase::SetUp();
        makeApp(kAppStyleOverlapped, QXRect{0, 0, 400, 300}, QXColor(0, 0, 0, -1));
        bar = new QXMenubar();
        app->setMenubar(bar);
        file = new QXMenu("File", "&F");
        recent = new QXMenu("Recent", nullptr);
        edit = new QXMenu("Edit", "&E");
        // The links lead to recorders that are fixture members, because items are dispatched long
        // after this method has returned.
        QXLinkToObj<Recorder> lo(&open, &Recorder::hit), l1(&one, &Recorder::hit), l2(&two, &Recorder::hit),
            lc(&cut, &Recorder::hit);
        file->appendItem("Open", &lo, "&O");
        file->appendItem(kMenuSeparatorText, nullptr);
        recent->appendItem("One", &l1);
        recent->appendItem("Two", &l2);
        file->appendSubMenu(recent);
        edit->appendItem("Cut", &lc, "&t");
        bar->appendMenu(file);
        bar->appendMenu(edit);
    }
    // Deletes the bar only if the application still shows it, as some tests delete it themselves
    // or start another application. This has to come before the base class's TearDown, while app
    // can still be asked.
    void TearDown() override {
        if (app && app->menubar == bar) delete bar;
        AppFixtureBase::TearDown();
    }

    // A test that deletes the bar must set this to null, or TearDown would compare a stale
    // pointer.
    QXMenubar* bar = nullptr;
    QXMenu* file = nullptr;
    QXMenu* recent = nullptr;
    QXMenu* edit = nullptr;
    Recorder open, one, two, cut;
};

}  // namespace

TEST_P(MenuItemTextTest, InsertsOneAmpersand) {
    const MnemonicCase& c = GetParam();
    EXPECT_EQ(makeItemText(c.text, c.mnemonic), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Mnemonics, MenuItemTextTest,
                         ::testing::Values(MnemonicCase{"Open", "&O", "&Open"},
                                           MnemonicCase{"Save As", "&A", "Save &As"},
                                           MnemonicCase{"banana", "&a", "b&anana"},
                                           MnemonicCase{"Open", "&o", "Open"},
                                           MnemonicCase{"Open", "O", "Open"},
                                           MnemonicCase{"Open", "", "Open"},
                                           MnemonicCase{"Open", nullptr, "Open"}));

// Numbers follow the bar from left to right and enter a submenu where its entry stands, so the two
// items of Recent come between Open and Cut.
TEST_F(MenuTest, MenuRenumbersDepthFirstInBarOrder) {
    ASSERT_EQ(bar->menuCount(), 2);
    EXPECT_EQ(file->nodeAt(0)->id, 0);
    EXPECT_EQ(recent->nodeAt(0)->id, 1);
    EXPECT_EQ(recent->nodeAt(1)->id, 2);
    EXPECT_EQ(edit->nodeAt(0)->id, 3);
    // The platform's menu must carry the same id as the node, since a command message brings
    // nothing but that id back.
    EXPECT_EQ(platform::menuItemId(recent->handle, 1), 2);
    EXPECT_EQ(platform::windowMenu(app->frameWindow), bar->handle);
}

// Ids lead to links: 2 is Two and 3 is Cut. An id that no item has makes dispatch return false,
// and sent as a message it calls nothing.
TEST_F(MenuTest, MenuDispatchCallsTheItemWithThatIdentifier) {
    EXPECT_TRUE(bar->dispatch(2));
    EXPECT_EQ(two.calls, 1);
    EXPECT_FALSE(bar->dispatch(99));
    // Through the frame's command message.
    platform::sendMessage(app->frameWindow, platform::kMsgCommand, 3, 0);
    EXPECT_EQ(cut.calls, 1);
    platform::sendMessage(app->frameWindow, platform::kMsgCommand, 77, 0);
    EXPECT_EQ(open.calls + one.calls, 0);
}

// Inserting in front shifts every later id by one: New 0, Open 1, One 2, Two 3, Cut 4. Check marks
// and the disabled state belong to the item and not to its number, so they must survive the
// renumbering.
TEST_F(MenuTest, MenuInsertionRenumbersAndKeepsState) {
    file->checkItem(0, true);
    edit->enableItem(0, false);
    Recorder first;
    QXLinkToObj<Recorder> lf(&first, &Recorder::hit);
    file->insertItem(0, "New", &lf, "&N");
    EXPECT_EQ(file->nodeAt(0)->id, 0);
    EXPECT_EQ(file->nodeAt(1)->id, 1);   // Open moved on
    EXPECT_EQ(edit->nodeAt(0)->id, 4);
    EXPECT_TRUE(file->isItemMarked(1));
    EXPECT_FALSE(edit->isItemEnabled(0));
    EXPECT_STREQ(file->itemText(1), "Open");
    // Id 1 belonged to One before the insertion and must now reach Open.
    EXPECT_TRUE(bar->dispatch(1));
    EXPECT_EQ(open.calls, 1);
}

// itemText gives the text without ampersands while the platform's menu keeps them. Null is the
// answer for an entry that opens a submenu, here index 2, and for an index past the end, here 3.
TEST_F(MenuTest, MenuItemTextsWithoutAmpersands) {
    EXPECT_STREQ(file->itemText(0), "Open");
    EXPECT_EQ(platform::menuItemText(file->handle, 0), "&Open");
    EXPECT_EQ(file->itemText(1), kMenuSeparatorText);
    EXPECT_EQ(file->itemText(2), nullptr);
    EXPECT_EQ(file->itemText(3), nullptr);
    EXPECT_STREQ(file->title(), "File");
    EXPECT_EQ(file->titleText, "&File");
    QXMenu untitled(static_cast<const char*>(nullptr), nullptr);
    // A menu made without a title answers with an empty string, not null, so callers can use the
    // result directly.
    EXPECT_STREQ(untitled.title(), "");
    // Every ampersand is stripped when reading back, not just the first.
    edit->setItemText(0, "C&u&t", nullptr);
    EXPECT_STREQ(edit->itemText(0), "Cut");
}

// Changing the text must not reset the rest of the item: it stays checked, disabled and numbered
// 0.
TEST_F(MenuTest, MenuSetItemTextKeepsIdCheckAndEnabled) {
    file->checkItem(0, true);
    file->enableItem(0, false);
    file->setItemText(0, "Abrir", "&A");
    EXPECT_STREQ(file->itemText(0), "Abrir");
    EXPECT_TRUE(file->isItemMarked(0));
    EXPECT_FALSE(file->isItemEnabled(0));
    EXPECT_EQ(platform::menuItemId(file->handle, 0), 0);
}

// Positions for insertion run from 0 to the count, where the count itself means append; count + 1
// is dropped. Removal and queries accept only existing entries, so the count and -1 have no effect
// there.
TEST_F(MenuTest, MenuOutOfRangeIndicesDoNothing) {
    const int count = file->itemCount();
    file->removeItem(count);
    file->removeItem(-1);
    file->insertItem(count + 1, "Far", nullptr);
    EXPECT_EQ(file->itemCount(), count);
    EXPECT_EQ(file->itemLink(count), nullptr);
    EXPECT_EQ(file->subMenu(0), nullptr);
    EXPECT_EQ(file->subMenu(2), recent);
    EXPECT_FALSE(file->isItemMarked(1));  // separators have no check mark
    EXPECT_EQ(bar->menuAt(2), nullptr);
    file->insertItem(count, "Last", nullptr);  // equal to the count: appends
    EXPECT_EQ(file->itemCount(), count + 1);
}

// Detaching takes the entry out of File but hands the submenu over with its two items intact. From
// then on it belongs to the caller, who has to delete it.
TEST_F(MenuTest, MenuDetachSubMenuKeepsIt) {
    QXMenu* sub = file->detachSubMenu(2);
    ASSERT_EQ(sub, recent);
    EXPECT_EQ(file->itemCount(), 2);
    EXPECT_EQ(sub->itemCount(), 2);
    // The entry goes away even when it opens no submenu; null only says that there is nothing to
    // hand over.
    EXPECT_EQ(file->detachSubMenu(1), nullptr);  // the separator is removed
    EXPECT_EQ(file->itemCount(), 1);
    delete sub;
}

// Deleting a menu takes it out of its bar, both from the bar's own list and from the platform's
// menu, so neither keeps a reference to it. findMenu finds the bar by the menu and writes the
// position through its second argument.
TEST_F(MenuTest, MenuDeletedMenuLeavesItsBar) {
    int index = -1;
    EXPECT_EQ(QXMenubar::findMenu(edit, &index), bar);
    EXPECT_EQ(index, 1);
    delete edit;
    EXPECT_EQ(bar->menuCount(), 1);
    EXPECT_EQ(platform::menuItemCount(bar->handle), 1);
    EXPECT_EQ(QXMenubar::findMenu(file, &index), bar);
    EXPECT_EQ(index, 0);
}

// Deleting the bar on show makes the application switch to the default bar, and the frame window
// must get that bar's handle as well.
TEST_F(MenuTest, MenuBarGoneFallsBackToDefault) {
    QXMenubar* def = defaultMenubar;
    delete bar;
    bar = nullptr;
    EXPECT_EQ(app->menubar, def);
    EXPECT_EQ(platform::windowMenu(app->frameWindow), def->handle);
    // The default bar itself going away is replaced by a new one.
    delete def;
    ASSERT_NE(defaultMenubar, nullptr);
    EXPECT_NE(defaultMenubar, def);
    EXPECT_EQ(app->menubar, defaultMenubar);
}

TEST_F(MenuTest, MenuDefaultBarDeletedWhileAnotherIsShownIsNotUsedAgain) {
    // The default bar goes away while the application shows its own bar:
    // the application must neither show nor delete it again.
    delete defaultMenubar;
    // The default bar is not on show here, so it is not replaced at once; a new one is made only
    // when the application next needs it.
    EXPECT_EQ(defaultMenubar, nullptr);
    EXPECT_EQ(app->menubar, bar);
    delete bar;  // falls back to a fresh default bar
    bar = nullptr;
    ASSERT_NE(defaultMenubar, nullptr);
    EXPECT_EQ(app->menubar, defaultMenubar);
    EXPECT_EQ(platform::windowMenu(app->frameWindow), defaultMenubar->handle);
}

// The message that precedes opening runs each menu's update link, a parent before its submenus.
// The three recorders share one log, which makes their order visible.
TEST_F(MenuTest, MenuUpdateLinksRunDepthFirstBeforeOpening) {
    std::vector<std::string> log;
    Recorder uf("file", &log), ur("recent", &log), ue("edit", &log);
    QXLinkToObj<Recorder> a(&uf, &Recorder::hit), b(&ur, &Recorder::hit), c(&ue, &Recorder::hit);
    file->setUpdateLink(&a);
    recent->setUpdateLink(&b);
    edit->setUpdateLink(&c);
    platform::sendMessage(app->frameWindow, platform::kMsgInitMenu, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"file", "recent", "edit"}));
}

// renumber has no effect on a bar that the application does not show: b keeps id 0, where
// numbering would have given it 1. The bar is still entered in menubarList.
TEST_F(MenuTest, MenuBarOfAnotherOwnerIsNotRenumbered) {
    QXMenubar other;
    auto* m = new QXMenu("X", nullptr);
    m->appendItem("a", nullptr);
    m->appendItem("b", nullptr);
    other.appendMenu(m);
    other.renumber();
    EXPECT_EQ(m->nodeAt(1)->id, 0);
    EXPECT_TRUE(menubarList.contains(&other));
}

TEST_F(MenuTest, MenuPopupStyleShowsNoBar) {
    // Done while the first application still exists, since makeApp below sets up another one.
    delete bar;
    bar = nullptr;
    makeApp(kAppStylePopup, QXRect{0, 0, 10, 10}, QXColor(0, 0, 0, -1));
    QXMenubar b;
    app->setMenubar(&b);
    EXPECT_EQ(platform::windowMenu(app->frameWindow), nullptr);
    const QXBorderMetrics m = app->borderMetrics();
    EXPECT_EQ(m.menuHeight, 0);
    // b is a local, so the application must let go of it before the scope ends.
    app->setMenubar(defaultMenubar);
}

// The default bar has no menus, so it adds no height although it is set.
TEST_F(MenuTest, MenuHeightCountsOnlyWithMenus) {
    const QXBorderMetrics withMenus = app->borderMetrics();
    EXPECT_EQ(withMenus.menuHeight, platform::systemMetric(platform::kMetricMenuHeight));
    EXPECT_EQ(withMenus.horizontalBorder, platform::systemMetric(platform::kMetricFrameWidth));
    app->setMenubar(defaultMenubar);
    EXPECT_EQ(app->borderMetrics().menuHeight, 0);
    // Puts the fixture's bar back so that TearDown recognises and deletes it.
    app->setMenubar(bar);
}

// ---------------------------------------------------------------- resources

namespace {

// Little-endian writer of menu resource data.
struct MenuData {
    // The data begins with four zero bytes, ahead of the first entry.
    std::vector<uint8_t> bytes{0, 0, 0, 0};
    // Writes one entry: flags, id, text and a closing zero. Flag 0x10 marks a drop-down, which has
    // no id field. Returning the object lets entries be chained in file order.
    MenuData& item(uint16_t flags, uint16_t id, const char* text) {
        put(flags);
        if (!(flags & 0x10)) put(id);
        for (const char* p = text; *p; ++p) bytes.push_back(static_cast<uint8_t>(*p));
        bytes.push_back(0);
        return *this;
    }
    MenuData& popup(uint16_t flags, const char* text) { return item(static_cast<uint16_t>(flags | 0x10), 0, text); }
    // Low byte first, so 0x0088 is stored as 88 00.
    void put(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
};

// Bar ["&Jogo" > [Novo 100, separator, Sair 101 (checked)], "Ajuda" > [Sobre 102 (grayed)]].
std::vector<uint8_t> gameMenu() {
    // 0x80 marks the last entry of its level, and a drop-down's entries follow it directly. So
    // 0x0088 on Sair means checked and last, 0x0081 on Sobre grayed and last, and 0x80 on Ajuda
    // closes the bar.
    MenuData d;
    d.popup(0, "&Jogo").item(0, 100, "Novo").item(0, 0, "").item(0x0088, 101, "Sair");
    d.popup(0x80, "Ajuda").item(0x0081, 102, "Sobre");
    return d.bytes;
}

class MenuResourceTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        platform::ResPackBuilder b;
        b.add(platform::ResId::num(platform::kResTypeMenu), platform::ResId::num(5), gameMenu());
        std::vector<uint8_t> cut = gameMenu();
        // Number 6 is the same menu without its last three bytes: the end of "Sobre" and its
        // closing zero.
        cut.resize(cut.size() - 3);
        b.add(platform::ResId::num(platform::kResTypeMenu), platform::ResId::num(6), cut);
        pack = std::make_unique<qxtest::PackFile>("menu_test.pak", b.bytes());
        file = pack->file;
        ASSERT_EQ(file->error, kResOk);
    }
    void TearDown() override {
        pack.reset();
        MenuTest::TearDown();
    }
    std::unique_ptr<qxtest::PackFile> pack;
    // Hides the File menu that MenuTest keeps under the same name; within this class and its
    // tests, file is the resource file. It belongs to pack.
    QXResFile* file = nullptr;
};

}  // namespace

// The resource describes a whole bar, but the menu takes over only its first drop-down, Jogo. Once
// on the application's bar its items get running numbers in place of those stored in the resource,
// so Sair changes from 101 to 5.
TEST_F(MenuResourceTest, MenuFromResourceTakesTheFirstDropDown) {
    auto* m = new QXMenu(5, file);
    ASSERT_NE(m->handle, nullptr);
    ASSERT_NE(m->resource, nullptr);
    EXPECT_STREQ(m->title(), "Jogo");
    ASSERT_EQ(m->itemCount(), 3);
    EXPECT_STREQ(m->itemText(0), "Novo");
    EXPECT_EQ(m->itemText(1), kMenuSeparatorText);
    EXPECT_TRUE(m->isItemMarked(2));
    bar->appendMenu(m);
    EXPECT_EQ(m->nodeAt(2)->id, 5);  // renumbered after Open, One, Two, Cut and Novo
    delete m;
    // Deleting the menu must also release the resource it was loaded from.
    EXPECT_EQ(file->resources.count, 0);
}

// Number 6 is cut short and 7 does not exist. Both leave a menu without a handle, which ignores
// new items and which the bar refuses to take, and neither may keep a resource loaded.
TEST_F(MenuResourceTest, MenuMissingOrMalformedResourceStaysEmpty) {
    for (int16_t number : {6, 7}) {
        QXMenu m(number, file);
        EXPECT_EQ(m.handle, nullptr) << number;
        EXPECT_EQ(m.resource, nullptr);
        EXPECT_EQ(m.itemCount(), 0);
        m.appendItem("x", nullptr);  // nothing to add to
        EXPECT_EQ(m.itemCount(), 0);
        bar->appendMenu(&m);
        EXPECT_EQ(bar->menuCount(), 2);
    }
    EXPECT_EQ(file->resources.count, 0);
}

TEST(MenuResourceParseTest, EveryTruncationIsRefused) {
    platform::headless::reset();
    const std::vector<uint8_t> good = gameMenu();
    platform::Menu bar = loadMenuResource(good.data(), good.size());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(platform::menuItemCount(bar), 2);
    platform::destroyMenu(bar);
    // Cuts the data after every possible byte, from nothing to all but the last, so that each
    // field is caught ending early at least once.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(loadMenuResource(cut.data(), cut.size()), nullptr) << n;
    }
    // One byte too many is refused as well: the data must end exactly with the last entry.
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    EXPECT_EQ(loadMenuResource(trailing.data(), trailing.size()), nullptr);
    // Properly formed data, twelve drop-downs inside one another around a single item, which is
    // refused for its depth alone.
    MenuData deep;
    for (int i = 0; i < 12; ++i) deep.popup(0x80, "d");
    deep.item(0x80, 1, "leaf");
    EXPECT_EQ(loadMenuResource(deep.bytes.data(), deep.bytes.size()), nullptr);
    EXPECT_EQ(loadMenuResource(nullptr, 0), nullptr);
    platform::headless::reset();
}
