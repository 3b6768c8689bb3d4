/*
 * Drives the eyes of a TVR2Plindo, a TVR2Flower and a TVR2Stairs on their own, with no scene
 * around them. The tests hand a movement a link to a Counter, let turns pass, and then check which
 * picture is left and how often the link was called. Movements are also cut short, directly or
 * through an action's halt; they must then show their end state while the link stays silent. The
 * objects live on the stack, so a test or loop pass begins with fresh ones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "games/beetles/beetles_fixture.h"
#include "games/beetles/tvr2actions.h"
#include "games/beetles/tvr2plindo.h"
#include "objects/rchotspot.h"

namespace {

using namespace beetletest;

class PlindoTest : public BeetleFixture {
protected:
    // The base is set up first; the picture resources follow, before a test constructs the objects
    // that show them.
    void SetUp() override {
        BeetleFixture::SetUp();
        resourcesInMemory(pieceResources());
    }
    bool settled(const RAnimation* a) { return !a || a->state != kAnimRunning; }
};

TEST_F(PlindoTest, EyeMovementsEndInTheirStateAndCallTheirLinkOnce) {
    enum Move { kOpen, kFollow, kClose };
    struct Case {
        int startOpen;
        Move move;
        bool atOnce;  // the link is called inside the call
        int endOpen;
        int16_t overlayAfter;  // 0: none
    };
    // The first two rows ask for a state the eyes already have, so the link is called at once and
    // nothing plays. The other rows play a movement. Following ends with open eyes from either
    // start.
    for (const Case& k : std::vector<Case>{{1, kOpen, true, 1, 0},
                                           {0, kClose, true, 0, TVR2Plindo::kEyesOpening},
                                           {0, kOpen, false, 1, 0},
                                           {1, kClose, false, 0, TVR2Plindo::kEyesOpening},
                                           {0, kFollow, false, 1, 0},
                                           {1, kFollow, false, 1, 0}}) {
        TVR2Plindo plindo(QXRect{181, 0, 463, 70}, 7);
        // A new TVR2Plindo has closed eyes. For an open start the opening must run out first,
        // which shows as a null overlay; otherwise the row would measure two movements at once.
        if (k.startOpen) {
            plindo.openEyes(nullptr);
            ASSERT_TRUE(turnsUntil([&] { return plindo.eyes == nullptr; }, 300));
        }
        Counter done;
        const QXLinkToObj<Counter> link(&done, &Counter::hit);
        if (k.move == kOpen) plindo.openEyes(&link);
        else if (k.move == kClose) plindo.closeEyes(&link);
        else plindo.followClimb(&link);
        EXPECT_EQ(done.calls, k.atOnce ? 1 : 0) << k.move;
        EXPECT_EQ(plindo.eyesOpen, k.endOpen) << "eyesOpen changes when the movement starts";
        turns(100);
        // For the rows that finish at once this proves that no second call comes later; for the
        // others, that the call comes within the 100 turns.
        EXPECT_EQ(done.calls, 1) << k.move;
        EXPECT_EQ(plindo.eyesOpen, k.endOpen);
        // kEyesOpening serves as the closed picture too: closed eyes are that animation resting on
        // frame 1, while open eyes have no overlay.
        EXPECT_EQ(plindo.eyes ? plindo.eyes->resourceId : 0, k.overlayAfter) << k.move;
        if (plindo.eyes) {
            EXPECT_EQ(plindo.eyes->currentFrame(), 1);
        }
    }
}

TEST_F(PlindoTest, FinishEyesSettlesWithoutTheLinkAndTheSoundPlaysOn) {
    TVR2Plindo plindo(QXRect{181, 0, 463, 70}, 7);
    Counter done;
    const QXLinkToObj<Counter> link(&done, &Counter::hit);
    plindo.openEyes(&link);
    ASSERT_NE(plindo.eyesSound, nullptr);
    // One turn puts the opening under way, so finishEyes has a running animation to end.
    turn();
    plindo.finishEyes();
    EXPECT_EQ(plindo.eyes, nullptr);
    EXPECT_EQ(plindo.eyesOpen, 1);
    EXPECT_NE(plindo.eyesSound, nullptr);
    turns(100);
    // The 100 turns give a link that was only postponed the time to show up.
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(plindo.eyesSound, nullptr);  // deleted when it ended
    // Closing, settled: the closed picture comes back.
    plindo.closeEyes(&link);
    plindo.finishEyes();
    ASSERT_NE(plindo.eyes, nullptr);
    EXPECT_EQ(plindo.eyes->resourceId, TVR2Plindo::kEyesOpening);
    turns(100);
    EXPECT_EQ(done.calls, 0);
    // Through the actions: a halt finishes the eyes, and the action completes no more.
    TVR2OpenEyesAction open(&plindo);
    open.setDoneLink(&link);
    open.start();
    // The eyes are closed here, so this opening really plays and the halt falls in its middle.
    open.halt();
    turns(100);
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(plindo.eyes, nullptr);
    TVR2CloseEyesAction close(&plindo);
    close.setDoneLink(&link);
    close.start();
    turns(100);
    // The count was still 0, so this one call belongs to the closing that ran to its end.
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(close.isDone(), 1);
}

TEST_F(PlindoTest, OnlyTheClosedPicturePassesClicks) {
    TVR2Plindo plindo(QXRect{181, 0, 463, 70}, 7);
    // Cursor 1924 marks a picture without a click link, 1925 one that takes clicks.
    EXPECT_EQ(plindo.eyes->cursor, 1924);
    Counter clicks;
    const QXLinkToObj<Counter> link(&clicks, &Counter::hit);
    plindo.setClickLink(&link);
    EXPECT_EQ(plindo.eyes->cursor, 1925);
    EXPECT_EQ(plindo.hotspot->cursor, 1925);
    pressAt(305, 25);
    EXPECT_EQ(clicks.calls, 1);
    pressAt(400, 50);  // the hotspot
    // Two turns pass before the hotspot's click is counted; the press on the eyes above counts at
    // once.
    turns(2);
    EXPECT_EQ(clicks.calls, 2);
    // The opening is the closed picture played on: still clickable.
    plindo.openEyes(nullptr);
    EXPECT_EQ(plindo.eyes->cursor, 1925);
    ASSERT_TRUE(turnsUntil([&] { return plindo.eyes == nullptr; }, 300));
    // The following and closing overlays pass nothing.
    plindo.closeEyes(nullptr);
    EXPECT_EQ(plindo.eyes->cursor, 1924);
    QXLink* down = plindo.eyes->mouseDownLink;
    // The closing overlay may have no link or one of its own; it just must not reach the click
    // counter.
    EXPECT_TRUE(down == nullptr || down->target() != &clicks);
    // The overlay pointer is set both during and after the closing, so the resource id tells when
    // the closed picture is back.
    ASSERT_TRUE(turnsUntil([&] { return plindo.eyes && plindo.eyes->resourceId == TVR2Plindo::kEyesOpening; }, 300));
    EXPECT_EQ(plindo.eyes->cursor, 1925);
    const int before = clicks.calls;
    pressAt(305, 25);
    EXPECT_EQ(clicks.calls, before + 1);
}

TEST_F(PlindoTest, TheEatingPictureStandsLeftOfTheFlowerAtItsZRemappedByArea) {
    // Areas 0 and 2 must use three remapped colours from their own table; area 4 may have no
    // table, or one that leaves entry 1 at 65.
    for (int32_t area : {0, 2, 4}) {
        TVR2Flower flower(13727, area, 9);
        Counter done;
        const QXLinkToObj<Counter> link(&done, &Counter::hit);
        flower.eat(&link);
        ASSERT_NE(flower.animation, nullptr);
        EXPECT_EQ(flower.animation->resourceId, TVR2Flower::kEating);
        EXPECT_EQ(flower.animation->rect.left, 140);
        EXPECT_EQ(flower.animation->rect.top, 60);
        EXPECT_EQ(flower.animation->z, 9);
        EXPECT_EQ(flower.eaten, 1);
        if (area == 4) {
            EXPECT_TRUE(flower.animation->remapCount == 0 ||
                        flower.animation->remapTable[1] == 65);  // drawn with its own colours
        } else {
            ASSERT_EQ(flower.animation->remapCount, 3);
            EXPECT_EQ(flower.animation->remapTable[1], tvr2::colourRemap(area)[1]);
        }
        // The flower drops its animation when the eating ends, so null means finished.
        ASSERT_TRUE(turnsUntil([&] { return flower.animation == nullptr; }, 300));
        EXPECT_EQ(done.calls, 1);
        // A second eat changes nothing but calls its link.
        flower.eat(&link);
        EXPECT_EQ(flower.animation, nullptr);
        EXPECT_EQ(done.calls, 2);
    }
    TVR2Flower standing(13727, 1, 9);
    // The eaten state is set directly, with no eating animation.
    standing.removeEaten();
    EXPECT_EQ(standing.animation, nullptr);
    EXPECT_EQ(standing.eaten, 1);
}

TEST_F(PlindoTest, StairsSoundAtTheAreasFrameAndAHaltedLoweringShowsThemLowered) {
    // The frame of the lowering at which the sound starts, indexed by area.
    const int frames[5] = {5, 7, 2, 1, 1};
    for (int32_t area = 0; area < 5; ++area) {
        TVR2Stairs stairs(area, 11, nullptr);
        // An area owns two neighbouring ids: area 3 has 13778 and 13779, and its sound is 13433 +
        // 3 = 13436.
        EXPECT_EQ(stairs.partA->resourceId, 13772 + 2 * area);
        EXPECT_EQ(stairs.partB->resourceId, 13773 + 2 * area);
        EXPECT_EQ(stairs.partA->cursor, 1929);
        Counter done;
        const QXLinkToObj<Counter> link(&done, &Counter::hit);
        stairs.lower(&link);
        EXPECT_EQ(frameSoundIds(stairs.partA), std::vector<int>({13433 + area}));
        EXPECT_EQ(frameSoundFrames(stairs.partA), std::vector<int>({frames[area]}));
        EXPECT_EQ(stairs.lowered, 1);
        // Areas 0, 2 and 4 play the lowering to its end; areas 1 and 3 have it halted.
        if (area % 2 == 0) {
            ASSERT_TRUE(turnsUntil([&] { return done.calls == 1; }, 300));
        } else {
            // The lowering is already running, so this action is never started; its halt alone
            // must bring both parts to their last frame without calling the link.
            LowerStairsAction halted(&stairs);
            halted.halt();
            turns(100);
            EXPECT_EQ(done.calls, 0);
        }
        EXPECT_EQ(stairs.partA->currentFrame(), stairs.partA->frameCount());
        EXPECT_EQ(stairs.partB->currentFrame(), stairs.partB->frameCount());
    }
}

}  // namespace
