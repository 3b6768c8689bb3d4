/*
 * Checks where a target sends a dropped piece and how targets are looked up by number. A target
 * joins RContainer::all when it is made and leaves it when it is deleted, so the lookup falls back
 * to the next older one with the same number.
 */
#include <gtest/gtest.h>

#include "puzzle_fixture.h"

namespace puzzletest {
namespace {

class RContainerTest : public PuzzleFixture {};

TEST_F(RContainerTest, SnapPointTakesTheDropPointWhereItIsZeroOrMore) {
    struct Case {
        std::initializer_list<const char*> words;
        QXPoint corner;
        int32_t z;
    };
    const Case cases[] = {
        {{}, {10, 20}, -1},                 // no drop point: the corner, z kept
        {{"120", "-1", "4"}, {120, 20}, 4},  // x only
        {{"-1", "7", "-1"}, {10, 7}, -1},    // y only
        {{"0", "0", "9"}, {0, 0}, 9},        // 0 counts as a point
        {{"30", "31"}, {30, 31}, 0},         // two words: z 0
    };
    for (const Case& c : cases) {
        // A new target for each case, because snapPoint gives the target's own rectangle with left
        // and top replaced. "120", "-1", "4" turns corner (10, 20) into (120, 20), while right 50
        // and bottom 40 stay.
        RContainer* t = target(1, QXRect{10, 20, 50, 40});
        if (c.words.size() > 0) call(t, "setDropCoords", c.words);
        const QXRect& r = t->snapPoint();
        EXPECT_EQ(QXPoint(r.left, r.top), c.corner);
        EXPECT_EQ(r.right, 50);
        EXPECT_EQ(r.bottom, 40);
        EXPECT_EQ(t->dropZ, c.z);
        delete t;
    }
}

TEST_F(RContainerTest, FindGivesTheNewestAndForgetsADeletedTarget) {
    RContainer* older = target(2, QXRect{0, 0, 5, 5});
    RContainer* newer = target(2, QXRect{0, 0, 5, 5});
    EXPECT_EQ(RContainer::find(2), newer);
    EXPECT_EQ(RContainer::all.count, 2);
    delete newer;
    EXPECT_EQ(RContainer::find(2), older);
    delete older;
    EXPECT_EQ(RContainer::find(2), nullptr);
    EXPECT_EQ(RContainer::all.count, 0);
}

}  // namespace
}  // namespace puzzletest
