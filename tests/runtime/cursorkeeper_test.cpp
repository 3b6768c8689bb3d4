// The cursor keeper: the program's cursors 1924..1937 come from the resource
// pack, are loaded once and lent out; unknown numbers get an arrow of their
// own that is kept as well.
#include <gtest/gtest.h>

#include <set>

#include "framework/media/qxcursor.h"
#include "platform/headless.h"
#include "platform/win.h"
#include "runtime/cursorkeeper.h"

namespace {

// Checks which cursors a fresh CursorKeeper holds and how its list grows as numbers are asked for.
// Each test builds its own keeper and reads list->count around getCursor calls to tell a lookup
// from a new entry. The headless platform is reset before and after each test, so no state of it
// passes to the next.
class CursorKeeperTest : public ::testing::Test {
protected:
    void SetUp() override { platform::headless::reset(); }
    void TearDown() override { platform::headless::reset(); }
};

TEST_F(CursorKeeperTest, PreloadsTheProgramsCursorsAndTheSystemOnes) {
    CursorKeeper keeper;
    // The numbers 1924 to 1937 make 14 entries, which leaves four for the system ones.
    EXPECT_EQ(keeper.list->count, 18);
    std::set<platform::Cursor> handles;
    for (int id = 1924; id <= 1937; ++id) {
        QXCursor* c = keeper.getCursor(id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->id, id) << "cursor resource " << id << " is missing";
        handles.insert(c->handle);
    }
    // A set drops duplicates, so 14 handles mean that no two numbers share a cursor.
    EXPECT_EQ(handles.size(), 14u);
    EXPECT_EQ(platform::cursorNumber(keeper.getCursor(-1)->handle), platform::kCursorArrow);
    EXPECT_EQ(platform::cursorNumber(keeper.getCursor(-2)->handle), platform::kCursorWait);
    EXPECT_EQ(keeper.list->count, 18);
}

TEST_F(CursorKeeperTest, SameNumberSameObjectAndUnknownNumbersGetAKeptArrow) {
    CursorKeeper keeper;
    QXCursor* a = keeper.getCursor(1930);
    EXPECT_EQ(keeper.getCursor(1930), a);
    EXPECT_EQ(keeper.list->count, 18);
    QXCursor* unknown = keeper.getCursor(5000);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(platform::cursorNumber(unknown->handle), platform::kCursorArrow);
    // The first request for 5000 adds an entry, 18 to 19; the second finds it again and adds none.
    EXPECT_EQ(keeper.list->count, 19);
    EXPECT_EQ(keeper.getCursor(5000), unknown);
    EXPECT_EQ(keeper.list->count, 19);
    deleteAnim(static_cast<QXCursor*>(nullptr));
}

}  // namespace
