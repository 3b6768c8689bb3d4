// The toolkit: opening on its two loads, pouches and tabs, dragging it and
// its tools, adding tools, every way of closing, the counts in the player
// record, and deletion in the middle of all of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/core/qxapp.h"
#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "platform/region.h"
#include "scenes/toolkit_fixture.h"

namespace scenetest {
namespace {

using objtest::Counter;

// Each test drives a real Toolkit turn by turn against a generated group file and asserts on its
// state, parts and rectangles. Most start from opened(), which writes the file, makes the kit and
// waits for kOpen; the rest call make() and step the states by hand. The counters openDone and
// closed record the two callbacks and show that each report comes once. kZ is the base the parts
// are stacked from: the picture at kZ, the kit at kZ + 1, tabs, Tools and hotspot at kZ + 2, Tool
// pictures at kZ + 3.
constexpr int32_t kZ = 50;

class ToolkitTest : public ToolkitFixture {
protected:
    void TearDown() override {
        // The kit has to go before the base TearDown deletes playerDB, because its destruction
        // saves the counts there. Left to the destructor it would also outlive the counters its
        // links point at, being declared before them.
        kit.reset();
        ToolkitFixture::TearDown();
    }
    Toolkit* make(int32_t pouch = 0) {
        // The new Toolkit is built before the assignment deletes the old one. A test that needs
        // the old kit's counts in the record, or only one kit alive, resets kit first.
        kit = std::make_unique<Toolkit>(kZ, pouch, &closedLink);
        return kit.get();
    }
    // Opened and through its opening.
    Toolkit* opened(int32_t pouch = 0, bool inMemory = true) {
        toolkitFile(inMemory);
        Toolkit* k = make(pouch);
        const QXLinkToObj<Counter> link = openDone.link();
        k->open(&link);
        // EXPECT and not ASSERT, because a fatal assertion returns void and this helper returns a
        // pointer. After a failure the caller goes on with a kit that is not open.
        EXPECT_TRUE(turnsUntilState(k, Toolkit::kOpen));
        return k;
    }
    // Slots may be null, as five-tool pouches leave the last two empty and closing clears them
    // all. A Tool with a count of 0 still counts as shown, since only its picture is hidden.
    bool anyToolShown() const {
        for (Tool* t : kit->tools)
            if (t && t->isVisible()) return true;
        return false;
    }

    std::unique_ptr<Toolkit> kit;
    Counter closed, openDone;
    // Built from closed.link(), so it has to stay declared after closed.
    QXLinkToObj<Counter> closedLink = closed.link();
};

TEST_F(ToolkitTest, OpensOnlyOnceBothLoadsAreInAndShowsItsPartsAtTheLoopEntry) {
    // With nothing held in memory both reads finish on later turns, so the loading state can be
    // seen after open() returns.
    toolkitFile(false);
    Toolkit* k = make();
    EXPECT_EQ(k->getZ(), kZ + 1);
    EXPECT_FALSE(k->isVisible());
    const QXLinkToObj<Counter> link = openDone.link();
    k->open(&link);
    EXPECT_EQ(k->state, Toolkit::kLoading);
    EXPECT_EQ(k->pendingLoads, 2);
    EXPECT_EQ(k->picture, nullptr) << "nothing inside the call";
    // Waits for the picture rather than a state, to look at the kit as soon as the loads have
    // turned into parts and before the animation ends.
    ASSERT_TRUE(turnsUntil([&] { return k->picture != nullptr; }, 200));
    EXPECT_EQ(k->pendingLoads, 0);
    EXPECT_TRUE(k->isVisible());
    EXPECT_EQ(k->state, Toolkit::kOpening);
    EXPECT_EQ(k->picture->getZ(), kZ);
    EXPECT_EQ(k->picture->rect, (QXRect{kArtX, kArtY, kArtX + fixgen::kToolkitArtW, kArtY + fixgen::kToolkitArtH}));
    EXPECT_EQ(k->rect.bottom, k->picture->rect.bottom - 22);
    EXPECT_EQ(k->rect.left, kArtX);
    // While it plays: tabs, Tools and the hotspot hidden, no open link.
    EXPECT_FALSE(anyToolShown());
    for (ToolkitPouch* tab : k->tabs) EXPECT_FALSE(tab->isVisible());
    EXPECT_FALSE(k->closeHotspot->isVisible());
    EXPECT_EQ(openDone.calls, 0);
    ASSERT_TRUE(turnsUntilState(k, Toolkit::kOpen));
    EXPECT_EQ(openDone.calls, 1);
    EXPECT_TRUE(anyToolShown());
    for (ToolkitPouch* tab : k->tabs) EXPECT_TRUE(tab->isVisible());
    EXPECT_TRUE(k->closeHotspot->isVisible());
    EXPECT_TRUE(k->tabs[0]->selected);
    EXPECT_EQ(k->picture->currentCel, k->picture->celAt(0)) << "the last picture, stopped";
    EXPECT_NE(k->picture->state, kAnimRunning);
    // The close strip: 12 wide (the width is even), 30 high, at the bottom centre.
    const QXRect strip = k->closeHotspot->rect;
    EXPECT_EQ(strip.right - strip.left, 12);
    EXPECT_EQ(strip.bottom, k->picture->rect.bottom);
    EXPECT_EQ(strip.top, k->picture->rect.bottom - 30);
    EXPECT_EQ(strip.left, kArtX + (fixgen::kToolkitArtW - 12) / 2);
    EXPECT_EQ(k->closeHotspot->getZ(), kZ + 2);
    EXPECT_EQ(k->tabs[2]->getZ(), kZ + 2);
    // The extra turns would expose a second call of the open link.
    turns(50);
    EXPECT_EQ(openDone.calls, 1);
    // A second open is refused.
    k->open(&link);
    EXPECT_EQ(k->state, Toolkit::kOpen);
}

TEST_F(ToolkitTest, BothLoadsAlreadyInMemoryOpenInsideTheCall) {
    toolkitFile(true);
    Toolkit* k = make();
    k->open(nullptr);
    // No turn has run since open(), so the loads completed inside the call. The null link shows
    // that a caller may open without asking for a report.
    EXPECT_EQ(k->state, Toolkit::kOpening);
    ASSERT_NE(k->picture, nullptr);
    EXPECT_TRUE(k->isVisible());
    EXPECT_EQ(k->picture->state, kAnimRunning);
}

// Offsets are relative to the picture's corner and ids run on from firstId. In pouch 1, slot 2
// lies at (60 + 112, 40 + 65) = (172, 105) and holds tool 5 + 2 = 7. Five, five, five and seven
// slots make up the 22 kinds.
TEST_F(ToolkitTest, PouchesPlaceTheirToolsByTheSlotTable) {
    struct Case {
        int32_t pouch;
        std::vector<std::pair<int32_t, int32_t>> places;
        int32_t firstId;
    };
    const Case cases[] = {
        {0, {{58, 36}, {150, 36}, {104, 76}, {58, 116}, {150, 116}}, 0},
        {1, {{58, 34}, {166, 34}, {112, 65}, {58, 96}, {166, 96}}, 5},
        {2, {{58, 38}, {92, 38}, {126, 38}, {160, 38}, {194, 38}}, 10},
        {3, {{120, 64}, {136, 64}, {62, 40}, {166, 36}, {66, 112}, {120, 124}, {178, 118}}, 15},
    };
    std::vector<int16_t> counts(22, 1);
    signIn(counts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pouch);
        Toolkit* k = opened(c.pouch);
        for (size_t i = 0; i < c.places.size(); ++i) {
            Tool* t = k->tools[i];
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->x(), kArtX + c.places[i].first);
            EXPECT_EQ(t->y(), kArtY + c.places[i].second);
            EXPECT_EQ(t->toolId, c.firstId + int32_t(i));
            EXPECT_EQ(t->picture->resourceId, fixgen::toolArtPicture(c.firstId + int32_t(i)));
            EXPECT_EQ(t->getZ(), kZ + 2);
            EXPECT_EQ(t->picture->getZ(), kZ + 3);
            EXPECT_EQ(t->pickupSoundId, 10427);
        }
        for (size_t i = c.places.size(); i < 7; ++i) EXPECT_EQ(k->tools[i], nullptr);
        // Dropped here because opened() would otherwise build the next kit while this one still
        // lives.
        kit.reset();
    }
}

TEST_F(ToolkitTest, TabsSelectOnReleaseAnywhereAndTheCurrentTabOnlyChangesItsFrame) {
    Toolkit* k = opened();
    ToolkitPouch* current = k->tabs[0];
    const QXRect r0 = current->rect;
    RAnimation* picture = k->picture;
    press(r0.left + 3, r0.top + 3);
    // A tab's cels are its frames: 0 unselected, 1 pressed, 2 selected.
    EXPECT_EQ(current->currentCel, current->celAt(1));
    release(r0.left + 3, r0.top + 3);
    EXPECT_EQ(current->currentCel, current->celAt(2));
    EXPECT_EQ(k->pouch, 0);
    // The same pointer as before the click, so choosing the current tab does not replace the
    // picture.
    EXPECT_EQ(k->picture, picture);
    // Pressed on tab 2 and released far away.
    ToolkitPouch* tab2 = k->tabs[2];
    press(tab2->rect.left + 3, tab2->rect.top + 3);
    EXPECT_EQ(tab2->currentCel, tab2->celAt(1));
    dragTo(5, 470);
    release(5, 470);
    EXPECT_EQ(k->pouch, 2);
    EXPECT_TRUE(tab2->selected);
    EXPECT_EQ(tab2->currentCel, tab2->celAt(2));
    EXPECT_FALSE(current->selected);
    EXPECT_EQ(current->currentCel, current->celAt(0));
    // The group is in memory, so the pouch change is complete when release() returns and no turns
    // are needed. Pouch 0 shows picture 10301 and pouch 2 shows 10303.
    EXPECT_EQ(k->picture->resourceId, 10303);
    EXPECT_EQ(k->tools[4]->toolId, 14);
    EXPECT_TRUE(anyToolShown() || k->tools[0]->count == 0);
    EXPECT_TRUE(k->tools[0]->isVisible());
}

TEST_F(ToolkitTest, DraggingTheOpenToolkitMovesEveryPartAndATabChangeDrawsThereToo) {
    Toolkit* k = opened(1);
    // Press on the satchel's body, away from tools, tabs and the strip.
    const int32_t px = kArtX + 6, py = kArtY + 150;
    // Guards the starting point: if a Tool, tab or the strip lay on top here, the drag would go to
    // that part and the checks below would mean nothing.
    ASSERT_EQ(gameWindow->trinketAt(QXPoint{px, py}), k);
    const QXRect tabBefore = k->tabs[3]->rect, spotBefore = k->closeHotspot->rect;
    const int32_t toolX = k->tools[0]->x(), toolPictureX = k->tools[0]->picture->x();
    // Four steps of (10, 5) each, which have to add up to exactly (40, 20) in dragX and dragY.
    drag(px, py, px + 40, py + 20);
    EXPECT_EQ(k->dragX, 40);
    EXPECT_EQ(k->dragY, 20);
    EXPECT_EQ(k->rect.left, kArtX + 40);
    EXPECT_EQ(k->picture->x(), kArtX + 40);
    EXPECT_EQ(k->picture->y(), kArtY + 20);
    EXPECT_EQ(k->tabs[3]->rect.left, tabBefore.left + 40);
    EXPECT_EQ(k->closeHotspot->rect.top, spotBefore.top + 20);
    EXPECT_EQ(k->tools[0]->x(), toolX + 40);
    EXPECT_EQ(k->tools[0]->picture->x(), toolPictureX + 40);
    // A tab change: the new picture and Tools at the dragged place.
    ToolkitPouch* tab = k->tabs[2];
    // The tab's rectangle is read again after the drag, since the tab has moved with the kit.
    press(tab->rect.left + 2, tab->rect.top + 2);
    release(tab->rect.left + 2, tab->rect.top + 2);
    EXPECT_EQ(k->picture->resourceId, 10303);
    EXPECT_EQ(k->picture->x(), kArtX + 40);
    EXPECT_EQ(k->picture->y(), kArtY + 20);
    // The drag offset is added to the slot table: 60 + 40 + 92 = 192 across and 40 + 20 + 38 = 98
    // down for slot 1 of pouch 2.
    EXPECT_EQ(k->tools[1]->x(), kArtX + 40 + 92);
    EXPECT_EQ(k->tools[1]->y(), kArtY + 20 + 38);
}

TEST_F(ToolkitTest, AMoveOfTheOpenToolkitDirtiesOneRectangleOverEveryPartsOldAndNewPlace) {
    Toolkit* k = opened(3);
    for (Tool* t : k->tools)
        if (t) t->setCount(3);
    // The update empties the dirty area left by opening and setCount, so what is found afterwards
    // comes from moveBy alone.
    gameWindow->update();
    ASSERT_TRUE(gameWindow->dirtyArea.isEmpty());
    std::vector<QXTrinket*> parts{k->picture, k->closeHotspot};
    for (Tool* t : k->tools)
        if (t && t->isVisible()) parts.push_back(t);
    for (ToolkitPouch* tab : k->tabs) parts.push_back(tab);
    std::vector<QXRect> before;
    for (QXTrinket* t : parts) before.push_back(t->rect);
    int32_t dx = 5, dy = -3;
    k->moveBy(dx, dy);
    ASSERT_FALSE(gameWindow->dirtyArea.isEmpty());
    // One rectangle has to cover everything; marking each part separately could leave a region of
    // several.
    EXPECT_EQ(gameWindow->dirtyArea.handle->rectCount(), 1u);
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(before[i].isWithinRegion(gameWindow->dirtyArea)) << i;
        EXPECT_TRUE(parts[i]->rect.isWithinRegion(gameWindow->dirtyArea)) << i;
        EXPECT_EQ(parts[i]->rect.left, before[i].left + 5) << i;
    }
}

TEST_F(ToolkitTest, AToolDraggedOutIsTakenByAnAcceptingReceiverElseItGoesBack) {
    std::vector<int16_t> counts(22, 0);
    counts[1] = 2;
    signIn(counts);
    Toolkit* k = opened();
    Tool* t = k->tools[1];
    const int32_t homeX = t->x(), homeY = t->y();
    ASSERT_EQ(t->count, 2);
    TestReceiver receiver;
    // No receiver: back in the slot, the count kept.
    drag(homeX + 4, homeY + 4, 400, 400);
    EXPECT_EQ(t->picture->x(), homeX);
    EXPECT_EQ(t->count, 2);
    k->setToolReceiver(&receiver);
    receiver.answer = 0;
    drag(homeX + 4, homeY + 4, 400, 400);
    // The receiver is offered the tool even though it refuses; an answer of 0 sends the picture
    // home and leaves the count alone.
    EXPECT_EQ(receiver.offered, (std::vector<int32_t>{1}));
    EXPECT_EQ(receiver.lastRect.left, 400 - 4);
    EXPECT_EQ(t->picture->y(), homeY);
    EXPECT_EQ(t->count, 2);
    receiver.answer = 1;
    drag(homeX + 4, homeY + 4, 400, 400);
    // An accepted drop takes one from the Tool and from the kit's own counts together. One is
    // left, so the picture returns to its slot still visible.
    EXPECT_EQ(t->count, 1);
    EXPECT_EQ(k->counts[1], 1);
    EXPECT_EQ(t->picture->x(), homeX);
    EXPECT_TRUE(t->picture->isVisible());
    drag(homeX + 4, homeY + 4, 400, 400);
    EXPECT_EQ(t->count, 0);
    EXPECT_FALSE(t->picture->isVisible());
    // Deletion writes the counts to the record, so it has to come before savedCount(). It also
    // ends the kit before the local receiver it points to goes out of scope.
    kit.reset();
    EXPECT_EQ(savedCount(1), 0);
}

TEST_F(ToolkitTest, AddingToolsWhileClosedOpenAndForAnotherPouch) {
    toolkitFile(true);
    Toolkit* k = make();
    // A kit that was never opened still counts the tool and plays a sound: 10424 while closed,
    // against 10425 when open.
    k->addTool(3, 2);
    EXPECT_EQ(k->counts[3], 2);
    ASSERT_NE(k->sound, nullptr);
    EXPECT_EQ(k->sound->resourceId, 10424);
    // Valid ids are 0 to 21, so 22 and -1 are the nearest ones outside on either side.
    k->addTool(22, 5);
    k->addTool(-1, 5);
    EXPECT_EQ(k->sound->resourceId, 10424) << "ids outside the kinds are ignored";
    kit.reset();
    k = opened();
    // Nobody is signed in, so the two tools given to the deleted kit were not carried over and
    // this one starts at 0.
    ASSERT_EQ(k->tools[3]->count, 0);
    EXPECT_FALSE(k->tools[3]->picture->isVisible());
    k->addTool(3, 1);
    EXPECT_EQ(k->sound->resourceId, 10425);
    EXPECT_EQ(k->tools[3]->count, 1);
    EXPECT_TRUE(k->tools[3]->picture->isVisible());
    // Another pouch: its Tools and tab, the old open picture kept.
    RAnimation* picture = k->picture;
    // Tool 17 belongs to pouch 3, slot 17 - 15 = 2. Adding it switches Tools and tabs at once but,
    // unlike a click on a tab, keeps the picture of pouch 0.
    k->addTool(17, 4);
    EXPECT_EQ(k->pouch, 3);
    EXPECT_TRUE(k->tabs[3]->selected);
    EXPECT_FALSE(k->tabs[0]->selected);
    EXPECT_EQ(k->tools[2]->toolId, 17);
    EXPECT_EQ(k->tools[2]->count, 4);
    EXPECT_TRUE(k->tools[2]->isVisible());
    EXPECT_EQ(k->picture, picture);
    EXPECT_EQ(k->picture->resourceId, 10301);
}

TEST_F(ToolkitTest, AnOpenToolkitClosesThroughItsPictureAndReportsFromTheTaskOnALaterTurn) {
    Toolkit* k = opened(2, false);
    // Runs inside the close report itself, so the queue is inspected at the very moment of the
    // call.
    closed.then = [&] { EXPECT_EQ(EventQ::count(), 0) << "not from inside the deferred events"; };
    // The close strip's hit closes it.
    const QXRect strip = k->closeHotspot->rect;
    pressAt(strip.left + 2, strip.top + 5);
    EXPECT_EQ(k->state, Toolkit::kCloseLoading);
    ASSERT_TRUE(turnsUntilState(k, Toolkit::kClosing));
    // The kit outlives its Tools and tabs: from kClosing on these slots are null, and code that
    // walks them has to check.
    for (Tool* t : k->tools) EXPECT_EQ(t, nullptr);
    for (ToolkitPouch* tab : k->tabs) EXPECT_EQ(tab, nullptr);
    EXPECT_FALSE(k->closeHotspot->isVisible());
    EXPECT_EQ(k->picture->resourceId, 10316);
    EXPECT_EQ(k->picture->x(), k->rect.left);
    EXPECT_FALSE(k->touchy);
    EXPECT_EQ(k->sound->resourceId, 10423);
    EXPECT_TRUE(turnsUntil([&] { return closed.calls > 0; }, 200));
    EXPECT_EQ(closed.calls, 1);
    EXPECT_EQ(k->state, Toolkit::kReported);
    EXPECT_EQ(k->closeTask, nullptr);
    // A reported kit is finished, so neither call may start a new cycle or bring a second report.
    k->close();
    k->open(nullptr);
    turns(20);
    EXPECT_EQ(closed.calls, 1);
    EXPECT_EQ(k->state, Toolkit::kReported) << "opens at most once";
}

TEST_F(ToolkitTest, ClosingBeforeItShowedReportsAtOnceOrWhenTheSoundEnds) {
    toolkitFile(true);
    Toolkit* k = make();
    k->close();
    EXPECT_EQ(closed.calls, 1) << "no picture and no sound: inside the call";
    k->close();
    EXPECT_EQ(closed.calls, 1);
    kit.reset();
    k = make();
    k->addTool(0, 1);  // a stored treasure's sound
    k->close();
    // The sound is still playing, so the close waits for it. The 1 in closed.calls is the first
    // kit's report, as both kits share the counter.
    EXPECT_EQ(k->state, Toolkit::kSoundWait);
    EXPECT_EQ(closed.calls, 1);
    k->close();
    k->addTool(1, 1);  // its sound replaces the one the close waits for
    EXPECT_EQ(k->state, Toolkit::kSoundWait);
    EXPECT_EQ(k->counts[1], 1);
    // The wait has to pass to the replacing sound. If it stayed with the old one, the report might
    // never come, or come twice.
    ASSERT_TRUE(turnsUntil([&] { return closed.calls == 2; }, 300));
    turns(10);
    EXPECT_EQ(closed.calls, 2);
}

TEST_F(ToolkitTest, ACloseFromEveryStateReportsExactlyOnce) {
    toolkitFile(false);
    struct Case {
        Toolkit::State state;
        bool atOnce;  // reported inside the call
    };
    // The cases rely on the order of the State enumerators, because the steps below compare states
    // with >= and std::min.
    const Case cases[] = {
        {Toolkit::kClosed, true},        {Toolkit::kLoading, true}, {Toolkit::kOpening, false},
        {Toolkit::kOpen, false},         {Toolkit::kCloseLoading, false},
        {Toolkit::kClosing, false},      {Toolkit::kFinishing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        closed.calls = 0;
        Toolkit* k = make();
        if (c.state != Toolkit::kClosed) k->open(nullptr);
        if (c.state >= Toolkit::kOpening) {
            // States beyond kOpen first wait for kOpen. For kClosing that gives: open, wait for
            // kOpen, close, wait for kClosing.
            ASSERT_TRUE(turnsUntilState(k, std::min(c.state, Toolkit::kOpen)));
        }
        if (c.state >= Toolkit::kCloseLoading) k->close();
        if (c.state >= Toolkit::kClosing) {
            ASSERT_TRUE(turnsUntilState(k, Toolkit::kClosing));
        }
        // Reports the pause by hand, which moves the kit to kFinishing without waiting for the
        // animation to get there.
        if (c.state == Toolkit::kFinishing) k->closeAnimationPaused();
        ASSERT_EQ(k->state, c.state);
        k->close();
        EXPECT_EQ(closed.calls, c.atOnce ? 1 : 0);
        ASSERT_TRUE(turnsUntil([&] { return closed.calls > 0; }, 300));
        // Waiting stops at the first report, so these turns are what would catch a duplicate.
        turns(30);
        EXPECT_EQ(closed.calls, 1);
        if (!c.atOnce) {
            EXPECT_EQ(k->state, Toolkit::kReported);
            EXPECT_EQ(k->closeTask, nullptr);
        }
        kit.reset();
    }
}

TEST_F(ToolkitTest, CountsComeFromTheRecordAndAreSavedAtDeletion) {
    std::vector<int16_t> counts(22, 0);
    counts[0] = 3;
    counts[21] = 1;
    signIn(counts);
    toolkitFile(true);
    Toolkit* k = make();
    EXPECT_EQ(k->counts[0], 3);
    EXPECT_EQ(k->counts[21], 1);
    EXPECT_EQ(k->counts[5], 0);
    EXPECT_TRUE(Toolkit::hasTool(0));
    EXPECT_FALSE(Toolkit::hasTool(5));
    k->addTool(5, 2);
    // hasTool() reads the player record, which the kit updates only when it is deleted. Until then
    // the two tools added exist in the kit alone.
    EXPECT_FALSE(Toolkit::hasTool(5)) << "from the record, not the living toolkit";
    EXPECT_EQ(savedCount(5), 0);
    kit.reset();
    EXPECT_TRUE(Toolkit::hasTool(5));
    EXPECT_EQ(savedCount(5), 2);
    EXPECT_EQ(savedCount(0), 3);
    // Practising: every count 6, the record left as it was.
    playerDB->practice = 1;
    EXPECT_TRUE(Toolkit::hasTool(9));
    k = make();
    for (int16_t c : k->counts) EXPECT_EQ(c, 6);
    // Changes only the practising kit's counts; deleting it has to leave 3 both in the current
    // record and in the file image.
    k->addTool(0, 1);
    kit.reset();
    EXPECT_EQ(playerDB->current.numTools[0], 3);
    EXPECT_EQ(savedCount(0), 3);
}

// ---- safe after close and delete ----------------------------------------------

TEST_F(ToolkitTest, ACloseWhileTheOpensLoadsArePendingReportsOnceAndNeverOpens) {
    toolkitFile(false);
    Toolkit* k = make();
    k->open(nullptr);
    ASSERT_EQ(k->pendingLoads, 2);
    k->close();
    EXPECT_EQ(closed.calls, 1);
    // Closing drops both requests at once, and the turns that follow give the reads time to arrive
    // and show that they no longer open anything.
    EXPECT_EQ(k->pendingLoads, 0);
    turns(60);
    EXPECT_EQ(k->picture, nullptr);
    EXPECT_EQ(closed.calls, 1);
}

TEST_F(ToolkitTest, DeletionWhileLoadingOpeningOrWithTheCloseTaskQueuedLeavesNothingBehind) {
    toolkitFile(false);
    // Deleted with both loads pending.
    make()->open(nullptr);
    kit.reset();
    // Gives the abandoned reads time to finish; a callback still tied to the deleted kit would run
    // here.
    turns(60);
    // Deleted while the open picture plays to its loop entry.
    Toolkit* k = make();
    k->open(nullptr);
    ASSERT_TRUE(turnsUntilState(k, Toolkit::kOpening));
    kit.reset();
    turns(60);
    // Deleted with the close step queued.
    k = make();
    k->open(nullptr);
    ASSERT_TRUE(turnsUntilState(k, Toolkit::kOpen));
    k->close();
    ASSERT_TRUE(turnsUntilState(k, Toolkit::kClosing));
    k->closeAnimationPaused();  // the pause, as the picture reports it
    EXPECT_EQ(k->state, Toolkit::kFinishing);
    EXPECT_FALSE(k->picture->isVisible());
    ASSERT_NE(k->closeTask, nullptr);
    // Makes sure the task really is queued, so that the reset below tests its removal. No deletion
    // in this test may produce a close report.
    ASSERT_TRUE(app->tasks.contains(k->closeTask));
    kit.reset();
    turns(20);
    EXPECT_EQ(closed.calls, 0);
}

TEST_F(ToolkitTest, ASecondCloseAndAddingToolsDuringTheClosingAreSafe) {
    Toolkit* k = opened();
    k->close();
    k->close();
    ASSERT_TRUE(turnsUntilState(k, Toolkit::kClosing));
    k->close();
    // Tool 2 is in the open pouch and tool 12 in pouch 2, which would normally switch pouches.
    // During closing only the counts change and no Tools are created.
    k->addTool(2, 3);
    k->addTool(12, 1);
    EXPECT_EQ(k->counts[2], 3);
    EXPECT_EQ(k->counts[12], 1);
    for (Tool* t : k->tools) EXPECT_EQ(t, nullptr);
    ASSERT_TRUE(turnsUntil([&] { return closed.calls > 0; }, 300));
    turns(30);
    EXPECT_EQ(closed.calls, 1);
}

TEST_F(ToolkitTest, ALoopCallbackOfAReplacedPictureDoesNothing) {
    toolkitFile(true);
    Toolkit* k = make();
    const QXLinkToObj<Counter> link = openDone.link();
    k->open(&link);
    ASSERT_EQ(k->state, Toolkit::kOpening);
    // The loop callback of an earlier picture (its number is not the current one).
    const QXLinkToObj<Toolkit> stale(k, &Toolkit::openAnimationDone, std::intptr_t(0));
    EventQ::post(&stale, 0);
    // Delivers the stale callback at once, without a turn in which the real picture could advance
    // and change the state by itself.
    EventQ::drain();
    EXPECT_EQ(k->state, Toolkit::kOpening);
    EXPECT_EQ(openDone.calls, 0);
    ASSERT_TRUE(turnsUntilState(k, Toolkit::kOpen));
    EXPECT_EQ(openDone.calls, 1);
    // And a pause callback of a picture gone by the time it arrives.
    k->close();
    ASSERT_TRUE(turnsUntilState(k, Toolkit::kClosing));
    // Number 0 is not the current picture's, so the pause is ignored; a matching one would move
    // the kit to kFinishing.
    k->closePicturePaused(0);
    EXPECT_EQ(k->state, Toolkit::kClosing);
}

}  // namespace
}  // namespace scenetest
