// Menus, popup tracking, message boxes, cursors and icons.
#include <gtest/gtest.h>

#include "fixgen/cursor_writer.h"
#include "platform/headless.h"
#include "platform/win.h"
#include "platform/wm_internal.h"

using namespace platform;

namespace {

// Resets the headless backend on both sides of each test, so that queued answers, logs and the
// current cursor do not pass from one test to the next.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override { headless::reset(); }
    void TearDown() override { headless::reset(); }
};

TEST_F(MenuTest, ItemsByPositionWithStateIdsAndText) {
    Menu m = createPopupMenu();
    ASSERT_TRUE(appendMenuItem(m, kMenuString, 10, "&Open"));
    ASSERT_TRUE(appendMenuItem(m, kMenuSeparator, 0, nullptr));
    // Inserting at 0 moves the others down: "&Open" goes from position 0 to 1 and the separator to
    // 2. The calls below address items by position, not by id.
    ASSERT_TRUE(insertMenuItem(m, 0, kMenuString | kMenuGrayed, 11, "First"));
    EXPECT_EQ(menuItemCount(m), 3);
    EXPECT_EQ(menuItemId(m, 0), 11);
    EXPECT_EQ(menuItemText(m, 1), "&Open");
    EXPECT_EQ(menuItemId(m, 2), 0);
    EXPECT_EQ(menuItemState(m, 2), kMenuSeparator);
    EXPECT_EQ(menuItemState(m, 0), kMenuGrayed);
    // All bits set stands for no such item, since 0 is the valid state of a plain enabled one.
    EXPECT_EQ(menuItemState(m, 3), 0xFFFFFFFFu);

    // The return value is the state before the call, so the first call gives 0 and the second
    // reports the check mark set by the first.
    EXPECT_EQ(checkMenuItem(m, 1, true), 0);
    EXPECT_EQ(checkMenuItem(m, 1, true), static_cast<int>(kMenuChecked));
    EXPECT_EQ(enableMenuItem(m, 0, kMenuEnabled), static_cast<int>(kMenuGrayed));
    EXPECT_EQ(menuItemState(m, 0), 0u);
    EXPECT_EQ(enableMenuItem(m, 9, kMenuGrayed), -1);

    // Modifying keeps the position; the new flags replace the old ones.
    ASSERT_TRUE(modifyMenuItem(m, 1, kMenuString | kMenuChecked, 12, "Save"));
    EXPECT_EQ(menuItemId(m, 1), 12);
    EXPECT_EQ(menuItemText(m, 1), "Save");
    EXPECT_EQ(findMenuItem(m, 12), 1);
    EXPECT_EQ(findMenuItem(m, 99), -1);
    EXPECT_TRUE(deleteMenuItem(m, 0));
    // Two items are left, at positions 0 and 1, so position 2 is refused.
    EXPECT_FALSE(deleteMenuItem(m, 2));
    EXPECT_EQ(menuItemCount(m), 2);
    EXPECT_TRUE(destroyMenu(m));
    // A destroyed handle gives -1, which keeps it apart from an empty menu with 0 items.
    EXPECT_EQ(menuItemCount(m), -1);
}

TEST_F(MenuTest, SubmenusAreOwnedUnlessRemoved) {
    Menu bar = createMenu();
    Menu sub = createPopupMenu();
    appendMenuItem(sub, kMenuString, 7, "Deep");
    // For a popup item the id argument carries the handle of the submenu. Such an item has no id
    // of its own and reports -1.
    ASSERT_TRUE(appendMenuItem(bar, kMenuPopup, reinterpret_cast<std::uintptr_t>(sub), "&File"));
    EXPECT_EQ(subMenu(bar, 0), sub);
    EXPECT_EQ(menuItemId(bar, 0), -1);
    EXPECT_EQ(menuItemState(bar, 0), kMenuPopup);
    Menu owner = nullptr;
    // The deep search returns the position inside the menu that holds the item, not inside the
    // bar, so the result is of use only together with owner.
    EXPECT_EQ(findMenuItem(bar, 7, true, &owner), 0);
    EXPECT_EQ(owner, sub);
    EXPECT_TRUE(removeMenuItem(bar, 0));
    EXPECT_TRUE(isMenu(sub));  // removed, not destroyed
    appendMenuItem(bar, kMenuPopup, reinterpret_cast<std::uintptr_t>(sub), "&File");
    // Destroying the bar takes the attached submenu with it; after removeMenuItem above it would
    // have survived and needed its own destroyMenu.
    destroyMenu(bar);
    EXPECT_FALSE(isMenu(sub));
}

TEST_F(MenuTest, SystemMenuIsACopyThatRevertDiscards) {
    WindowClass c;
    c.name = "MenuFrame";
    c.proc = defWindowProc;
    registerClass(c);
    Window w = createWindow(0, "MenuFrame", "", kStylePopup | kStyleSysMenu, 0, 0, 10, 10, nullptr, nullptr, nullptr);
    Menu sys = systemMenu(w, false);
    ASSERT_NE(sys, nullptr);
    ASSERT_EQ(menuItemCount(sys), 7);
    // The 0 in sixth place is the separator before Close.
    const uint32_t ids[] = {kScRestore, kScMove, kScSize, kScMinimize, kScMaximize, 0, kScClose};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(menuItemId(sys, i), static_cast<int>(ids[i])) << i;
    while (menuItemCount(sys) > 0) deleteMenuItem(sys, 0);
    // Asking again without revert gives the same handle, so the emptied menu stays empty for this
    // window.
    EXPECT_EQ(systemMenu(w, false), sys);
    EXPECT_EQ(menuItemCount(systemMenu(w, false)), 0);
    // Revert returns null, not the new menu, and ends the old handle. The next plain request
    // builds a fresh menu with all seven items.
    EXPECT_EQ(systemMenu(w, true), nullptr);
    EXPECT_FALSE(isMenu(sys));
    EXPECT_EQ(menuItemCount(systemMenu(w, false)), 7);
}

TEST_F(MenuTest, TrackedPopupPostsTheChosenCommand) {
    WindowClass c;
    c.name = "MenuOwner";
    c.proc = defWindowProc;
    registerClass(c);
    Window owner = createWindow(0, "MenuOwner", "", kStylePopup, 0, 0, 10, 10, nullptr, nullptr, nullptr);
    Menu pop = createPopupMenu();
    appendMenuItem(pop, kMenuString, 0, "Zero");
    appendMenuItem(pop, kMenuString | kMenuGrayed, 1, "Grey");
    Menu nested = createPopupMenu();
    appendMenuItem(nested, kMenuString, 5, "Nested");
    appendMenuItem(pop, kMenuPopup, reinterpret_cast<std::uintptr_t>(nested), "More");

    // An id of 0 is a valid choice and is posted, hence -1 for nothing posted. Answer 5 is found
    // in the nested menu. The greyed item 1, the answer -1 and the unknown id 42 all count as no
    // choice: the result is 0 and no command follows.
    struct Case {
        int answer;
        int result;
        int posted;  // -1: nothing
    } cases[] = {{0, 1, 0}, {5, 1, 5}, {1, 0, -1}, {-1, 0, -1}, {42, 0, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        headless::queuePopupAnswer(k.answer);
        EXPECT_EQ(trackPopupMenu(pop, kTrackRightButton, 5, 5, owner), k.result);
        Message m;
        // The filter takes command messages for the owner only, so other messages in the queue
        // cannot disturb the check.
        const bool got = peekMessage(m, owner, kMsgCommand, kMsgCommand, kPeekRemove);
        EXPECT_EQ(got, k.posted >= 0);
        if (got) {
            EXPECT_EQ(m.wParam, static_cast<WParam>(k.posted));
            EXPECT_EQ(m.lParam, 0);
        }
    }
    // The log lists the items that can carry a command, with the nested one in place of its parent
    // "More".
    EXPECT_EQ(headless::popupLog().back(), (std::vector<std::string>{"Zero", "Grey", "Nested"}));
    headless::queuePopupAnswer(5);
    // With this flag the result is the chosen id itself, not 1 for success.
    EXPECT_EQ(trackPopupMenu(pop, kTrackReturnCommand, 0, 0, owner), 5);
}

TEST_F(MenuTest, MessageBoxAnswersComeFromTheQueueElseTheDefaultButton) {
    struct Case {
        uint32_t flags;
        int queued;  // 0: none
        int expected;
    } cases[] = {
        {kBoxTaskModal, 0, kIdOk},
        {kBoxTaskModal | kBoxOkCancel, 0, kIdOk},
        {kBoxTaskModal | kBoxYesNo, 0, kIdYes},
        {kBoxTaskModal | kBoxYesNo | kBoxDefault2, 0, kIdNo},
        {kBoxTaskModal | kBoxYesNo, kIdNo, kIdNo},
        {kBoxTaskModal | kBoxOkCancel, kIdCancel, kIdCancel},
    };
    for (const Case& k : cases) {
        // Only a non-zero answer is queued. With none waiting, the box falls back to its default
        // button, which kBoxDefault2 moves from Yes to No.
        if (k.queued) headless::queueMessageBoxAnswer(k.queued);
        EXPECT_EQ(messageBox(nullptr, "Texto ç", "Título", k.flags), k.expected) << k.flags;
    }
    const auto& log = headless::messageBoxLog();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].text, "Texto ç");
    EXPECT_EQ(log[0].title, "Título");
    EXPECT_EQ(log[3].flags, kBoxTaskModal | kBoxYesNo | kBoxDefault2);
    EXPECT_EQ(log[4].answer, kIdNo);
    // A null title is replaced by "Error".
    messageBox(nullptr, "x", nullptr, 0);
    EXPECT_EQ(headless::messageBoxLog().back().title, "Error");
    headless::clearMessageBoxLog();
    EXPECT_TRUE(headless::messageBoxLog().empty());
}

// What the real backend's box gives for Enter, for Escape (0: Escape
// does nothing) and when a termination request closes it, and its buttons
// in order.
TEST(MessageBoxKeysTest, EnterGivesTheDefaultEscapeTheCancellingButton) {
    // Escape and forced closing differ where there is no Cancel button: a Yes/No box ignores
    // Escape but closes as No, and Abort/Retry/Ignore closes as Abort. With a Cancel button both
    // give Cancel, and a lone OK button serves for everything.
    struct Case {
        uint32_t flags;
        std::vector<int> buttons;
        int enter;
        int escape;
        int closed;
    } cases[] = {
        {kBoxOk, {kIdOk}, kIdOk, kIdOk, kIdOk},
        {kBoxOkCancel, {kIdOk, kIdCancel}, kIdOk, kIdCancel, kIdCancel},
        {kBoxOkCancel | kBoxDefault2, {kIdOk, kIdCancel}, kIdCancel, kIdCancel, kIdCancel},
        {kBoxYesNo, {kIdYes, kIdNo}, kIdYes, 0, kIdNo},
        {kBoxYesNo | kBoxDefault2, {kIdYes, kIdNo}, kIdNo, 0, kIdNo},
        {kBoxYesNoCancel | kBoxDefault3, {kIdYes, kIdNo, kIdCancel}, kIdCancel, kIdCancel, kIdCancel},
        {kBoxAbortRetryIgnore | kBoxDefault2, {kIdAbort, kIdRetry, kIdIgnore}, kIdRetry, 0, kIdAbort},
        {kBoxRetryCancel | kBoxIconStop, {kIdRetry, kIdCancel}, kIdRetry, kIdCancel, kIdCancel},
        {kBoxOk | kBoxDefault3, {kIdOk}, kIdOk, kIdOk, kIdOk},  // no third button: the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(boxButtons(c.flags), c.buttons);
        EXPECT_EQ(defaultBoxButton(c.flags), c.enter);
        EXPECT_EQ(escapeBoxButton(c.flags), c.escape);
        EXPECT_EQ(cancelBoxButton(c.flags), c.closed);
    }
}

// The labels a Portuguese system gives its boxes.
TEST(MessageBoxKeysTest, ButtonsHavePortugueseLabels) {
    // These labels are UTF-8, where C3 A3 is the letter ã.
    const std::pair<int, std::string> labels[] = {
        {kIdOk, "OK"},         {kIdCancel, "Cancelar"}, {kIdAbort, "Anular"}, {kIdRetry, "Repetir"},
        {kIdIgnore, "Ignorar"}, {kIdYes, "Sim"},         {kIdNo, "N\xC3\xA3o"},
    };
    for (const auto& [id, text] : labels) EXPECT_EQ(boxButtonText(id), text) << id;
}

// A 2x2 cursor: top row white, black; bottom row transparent.
std::vector<uint8_t> cursorResource(int16_t hx, int16_t hy) { return fixgen::cursorResource({"oX", ".."}, hx, hy); }

TEST_F(MenuTest, CursorsFromResourcesAndStandardOnes) {
    std::vector<uint8_t> data = cursorResource(1, 0);
    Cursor c = createCursorFromResource(data.data(), data.size(), 1924);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(cursorNumber(c), 1924);
    EXPECT_EQ(cursorHotSpot(c), (Point{1, 0}));
    EXPECT_FALSE(isSystemCursor(c));
    setCursor(c);
    EXPECT_EQ(headless::currentCursorNumber(), 1924);
    EXPECT_TRUE(destroyCursor(c));
    EXPECT_EQ(headless::currentCursorNumber(), kCursorArrow);  // the arrow replaces a destroyed cursor
    // A destroyed handle is recognised without being read.
    EXPECT_EQ(cursorNumber(c), 0);
    EXPECT_FALSE(isSystemCursor(c));
    EXPECT_FALSE(destroyCursor(c));

    // Standard cursors are shared: each load gives the same handle, and destroying one is refused
    // so that other users keep it.
    Cursor wait = loadSystemCursor(kCursorWait);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(loadSystemCursor(kCursorWait), wait);
    EXPECT_FALSE(destroyCursor(wait));
    setCursor(wait);
    EXPECT_EQ(headless::currentCursorNumber(), kCursorWait);
    EXPECT_EQ(loadSystemCursor(12345), nullptr);
    setCursor(nullptr);
    // With no cursor set the number is 0, the same value that a destroyed handle gives.
    EXPECT_EQ(headless::currentCursorNumber(), 0);
}

TEST_F(MenuTest, MalformedCursorAndIconDataIsRefused) {
    std::vector<uint8_t> good = cursorResource(0, 0);
    // The cuts fall at nothing at all, inside the 4-byte hot spot, inside the 40-byte bitmap
    // header behind it, and one byte short of the end.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{20}, good.size() - 1}) {
        std::vector<uint8_t> d(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_EQ(createCursorFromResource(d.data(), d.size(), 1), nullptr) << cut;
    }
    std::vector<uint8_t> odd = good;
    // Offset 12 is the low byte of the header's height, which counts the colour rows and the mask
    // rows together: 4 for a picture 2 high. An odd 3 cannot be halved.
    odd[12] = 3;  // height not twice a whole height
    EXPECT_EQ(createCursorFromResource(odd.data(), odd.size(), 1), nullptr);
    std::vector<uint8_t> huge = good;
    // Offset 9 is the second byte of the width, so 2 becomes 0x7F02, or 32514 pixels.
    huge[9] = 0x7F;  // width far beyond the data
    EXPECT_EQ(createCursorFromResource(huge.data(), huge.size(), 1), nullptr);
    EXPECT_EQ(createIconFromResource(good.data() + 4, 10, 0, 0), nullptr);
}

TEST_F(MenuTest, IconPixelsHonourTheMask) {
    std::vector<uint8_t> data = cursorResource(0, 0);
    // Icon data has no hot spot, so the first 4 bytes of the cursor resource are skipped to reach
    // the bitmap header.
    Icon ic = createIconFromResource(data.data() + 4, data.size() - 4, 2, 2);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(iconSize(ic), (Point{2, 2}));
    std::vector<uint32_t> px;
    ASSERT_TRUE(iconPixels(ic, px));
    // Pixels are alpha, red, green, blue from the top byte down, with the top row first. White and
    // black come out opaque, and masked pixels are 0 throughout.
    EXPECT_EQ(px, (std::vector<uint32_t>{0xFFFFFFFFu, 0xFF000000u, 0, 0}));
    EXPECT_EQ(createIconFromResource(data.data() + 4, data.size() - 4, 32, 32), nullptr);  // wrong size asked
    EXPECT_TRUE(destroyIcon(ic));
    Icon app = loadSystemIcon(kIconApplication);
    EXPECT_TRUE(isSystemIcon(app));
    // System icons are shared like system cursors, so they cannot be destroyed.
    EXPECT_FALSE(destroyIcon(app));
    EXPECT_EQ(iconSize(loadSystemIcon(kIconQuestion)), (Point{32, 32}));
}

}  // namespace
