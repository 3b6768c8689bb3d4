/*
 * Checks the stones, the pool and the prize of the KY2 scene by building it from a player record,
 * starting a change and stepping the game turn by turn. A stone switches between a sealed and an
 * open picture, and its idle picture shows only while it rests open; the pool swaps its two waters
 * for a draining animation. Sealing, opening and draining complete at a loop point, turns after
 * the call that starts them, so the tests count done links while turns pass and then run on to see
 * that no link is called twice.
 */
#include <gtest/gtest.h>

#include <memory>

#include "games/clues/ky2_fixture.h"
#include "games/clues/ky2scene.h"
#include "games/clues/ky2stone.h"
#include "objects/rambient.h"
#include "objects/ranimation.h"

namespace {

using namespace cluetest;

// The record has to be set before build(), because each stone takes its state while the scene is
// made. One stone is sealed and four are open, so a single pass covers both states.
TEST_F(KY2Test, AStoneMadeSealedRestsOnItsLastSealedPicture) {
    playerDB->current.ky2Sealed[kSquare] = 1;
    build();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const KY2Stone* s = scene->stones[i];
        const bool sealed = i == kSquare;
        EXPECT_EQ(s->index, i);
        EXPECT_EQ(s->sealed, sealed ? 1 : 0);
        EXPECT_EQ(s->picture->resourceId, sealed ? ss::kStones[i].sealed : ss::kStones[i].open);
        // Frames count from 1 here, so a picture at rest on its last frame has currentFrame()
        // equal to frameCount().
        EXPECT_EQ(s->picture->currentFrame(), s->picture->frameCount());
        EXPECT_EQ(s->picture->state, kAnimStopped);
        EXPECT_EQ(s->picture->visible, 1);
        EXPECT_EQ(s->picture->touchy, 1);
        EXPECT_EQ(s->picture->movable, 0);
        EXPECT_EQ(s->picture->cursor, 1925);
        EXPECT_EQ(s->picture->z, 3);
        EXPECT_EQ(s->picture->rect.left, ss::kStones[i].x);
        EXPECT_EQ(s->picture->rect.top, ss::kStones[i].y);
        EXPECT_NE(s->picture->mouseDownLink, nullptr);
        EXPECT_EQ(s->idle->resourceId, ss::kStones[i].idle);
        EXPECT_EQ(s->idle->z, 4);
        EXPECT_EQ(s->idle->visible, sealed ? 0 : 1);
        EXPECT_EQ(s->opening, nullptr);
    }
    // The sealed one shows the gold picture, the open ones the carved one.
    EXPECT_EQ(scene->stones[kSquare]->picture->frameCount(), 3);
}

TEST_F(KY2Test, ASealPlaysItsSoundAndReportsClicksOnlyAfterItsLoopPoint) {
    build();
    skipIntro();
    KY2Stone* star = scene->stones[kStar];
    LinkCount done;
    const QXLinkToObj<LinkCount> link = done.link();
    star->seal(&link);
    EXPECT_EQ(star->sealed, 1);
    EXPECT_EQ(star->picture->resourceId, ss::kStones[kStar].sealed);
    EXPECT_EQ(star->picture->visible, 1);
    EXPECT_EQ(star->picture->z, 3);
    // The cursor is 1924 while the stone is busy and 1925 at rest, and the missing mouseDownLink
    // is what keeps presses from the scene.
    EXPECT_EQ(star->picture->cursor, 1924);
    EXPECT_EQ(star->picture->state, kAnimRunning);
    EXPECT_EQ(star->idle->visible, 0);
    EXPECT_EQ(star->picture->mouseDownLink, nullptr);
    // This static is shared by all trinkets, so the seal must leave it at 1 or objects made later
    // would start from a different default.
    EXPECT_EQ(QXTrinket::defaultVisible, 1);
    EXPECT_TRUE(loggedSound(13013));
    // A press on the stone while it seals does not reach the scene: the
    // speech the scene runs goes on.
    scene->characterAClicked();
    ASSERT_EQ(running(), "A13052");
    pressStone(kStar);
    EXPECT_EQ(running(), "A13052");
    ASSERT_TRUE(turnsUntil([&] { return done.n > 0; }, 500));
    EXPECT_EQ(done.n, 1);
    EXPECT_EQ(star->picture->currentFrame(), star->picture->frameCount());
    EXPECT_NE(star->picture->state, kAnimRunning);
    EXPECT_EQ(star->idle->visible, 0);
    // The animation has passed its loop point once; these turns would show a second call of the
    // link if later passes reported too.
    turns(100);
    EXPECT_EQ(done.n, 1);
    // Once sealed the stone reports its presses again: the click interrupts
    // the speech (and a sealed stone does nothing more).
    scene->characterAClicked();
    ASSERT_NE(scene->action, nullptr);
    pressStone(kStar);
    EXPECT_EQ(scene->action, nullptr);
    EXPECT_NE(star->picture->mouseDownLink, nullptr);
    // A second seal of a sealed stone does nothing and never calls its link.
    star->seal(&link);
    turns(100);
    EXPECT_EQ(done.n, 1);
    EXPECT_EQ(soundCount(13013), 1);
}

TEST_F(KY2Test, StoneActionsCompleteOnceEachAtTheirLoopPoint) {
    playerDB->current.ky2Sealed[kStar] = 1;
    playerDB->current.ky2Sealed[kTriangle] = 1;
    build();
    skipIntro();
    // Two openings in one composite: each completes once, on its own.
    LinkCount both;
    auto* open0 = new OpenStoneAction(scene->stones[kStar]);
    auto* open1 = new OpenStoneAction(scene->stones[kTriangle]);
    auto* composite = new CompositeAction(1);
    composite->add(open0);
    composite->add(open1);
    const QXLinkToObj<LinkCount> bothDone = both.link();
    composite->setDoneLink(&bothDone);
    composite->start();
    // A composite holding steps that cannot be interrupted must refuse interruption as well.
    EXPECT_EQ(open0->canInterrupt(), 0);
    EXPECT_EQ(composite->canInterrupt(), 0);
    // The sealed flag drops as soon as the opening starts, not when it ends. The resting picture
    // is already exchanged for the open one but stays hidden until the opening animation has
    // finished and been removed.
    for (KY2Stone* s : {scene->stones[kStar], scene->stones[kTriangle]}) {
        EXPECT_EQ(s->sealed, 0);
        ASSERT_NE(s->opening, nullptr);
        EXPECT_EQ(s->opening->resourceId, ss::kStones[s->index].opening);
        EXPECT_EQ(s->opening->visible, 1);
        EXPECT_EQ(s->opening->cursor, 1924);
        EXPECT_EQ(s->picture->visible, 0);
        EXPECT_EQ(s->picture->resourceId, ss::kStones[s->index].open);
    }
    EXPECT_FALSE(loggedSound(13013));
    ASSERT_TRUE(turnsUntil([&] { return both.n > 0; }, 500));
    EXPECT_EQ(both.n, 1);
    // Both openings were counted, yet the composite called its own link once, after the second of
    // them.
    EXPECT_EQ(composite->doneCount, 2);
    // Completed through their links, the done flag left alone.
    EXPECT_EQ(open0->isDone(), 0);
    EXPECT_EQ(open1->isDone(), 0);
    for (KY2Stone* s : {scene->stones[kStar], scene->stones[kTriangle]}) {
        EXPECT_EQ(s->opening, nullptr);
        EXPECT_EQ(s->picture->visible, 1);
        EXPECT_EQ(s->picture->cursor, 1925);
        EXPECT_EQ(s->picture->currentFrame(), s->picture->frameCount());
        EXPECT_EQ(s->idle->visible, 1);
    }
    turns(100);
    EXPECT_EQ(both.n, 1);
    // The openings were handed over with add(), so only the composite is deleted and neither may
    // be used after this.
    delete composite;

    // A seal action: once, at the loop point, done flag 0.
    LinkCount sealed;
    auto seal = std::make_unique<SealStoneAction>(scene->stones[kSquare]);
    const QXLinkToObj<LinkCount> sealedLink = sealed.link();
    seal->setDoneLink(&sealedLink);
    seal->start();
    EXPECT_EQ(seal->canInterrupt(), 0);
    // Halting must neither complete the seal early nor stop it: the count is still 0 here and
    // reaches 1 at the loop point.
    seal->halt();  // nothing
    EXPECT_EQ(sealed.n, 0);
    ASSERT_TRUE(turnsUntil([&] { return sealed.n > 0; }, 500));
    turns(100);
    EXPECT_EQ(sealed.n, 1);
    EXPECT_EQ(seal->isDone(), 0);
    // An opening of an open stone never completes.
    LinkCount never;
    auto stray = std::make_unique<OpenStoneAction>(scene->stones[kOctagon]);
    const QXLinkToObj<LinkCount> neverLink = never.link();
    stray->setDoneLink(&neverLink);
    stray->start();
    turns(100);
    EXPECT_EQ(never.n, 0);
}

TEST_F(KY2Test, ThePoolDrainsByPrizeKindAtTheFirstWatersLayer) {
    build();
    skipIntro();
    // Kinds 3 and 5 have animations of their own, while 0 and 9 both give 13036, so a kind without
    // its own animation falls back to that one.
    const struct {
        int16_t kind, anim;
    } cases[] = {{0, 13036}, {3, 13058}, {5, 13060}, {9, 13036}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The layer given here, 12, must come back as the z of the draining animation, which takes
        // the place of the water.
        auto pool = std::make_unique<KY2Pool>(12);
        ASSERT_NE(pool->firstWater, nullptr);
        EXPECT_EQ(pool->firstWater->resourceId, 13061);
        EXPECT_EQ(pool->secondWater->resourceId, 13050);
        EXPECT_EQ(pool->firstWater->visible, 1);
        EXPECT_EQ(pool->drained, 0);
        LinkCount done;
        DrainPoolAction action(c.kind, pool.get());
        const QXLinkToObj<LinkCount> link = done.link();
        action.setDoneLink(&link);
        EXPECT_EQ(action.canInterrupt(), 0);
        action.start();
        EXPECT_EQ(pool->firstWater, nullptr);
        EXPECT_EQ(pool->secondWater, nullptr);
        ASSERT_NE(pool->drainAnim, nullptr);
        EXPECT_EQ(pool->drainAnim->resourceId, c.anim);
        EXPECT_EQ(pool->drainAnim->z, 12);
        EXPECT_EQ(pool->drainAnim->visible, 1);
        // The waters go as soon as the action starts, but the pool counts as drained only from the
        // loop point on.
        EXPECT_EQ(pool->drained, 0);
        ASSERT_TRUE(turnsUntil([&] { return done.n > 0; }, 500));
        EXPECT_EQ(pool->drained, 1);
        EXPECT_EQ(pool->drainAnim, nullptr);
        EXPECT_EQ(action.isDone(), 0);
        // A drained pool ignores a second drain.
        LinkCount again;
        const QXLinkToObj<LinkCount> againLink = again.link();
        pool->drain(1, &againLink);
        turns(60);
        EXPECT_EQ(again.n, 0);
        EXPECT_EQ(done.n, 1);
        EXPECT_EQ(pool->drainAnim, nullptr);
    }
    // The log runs on across the four cases, so 4 means one sound for each real drain and none for
    // the ignored second ones.
    EXPECT_EQ(soundCount(13015), 4);
}

TEST_F(KY2Test, ShowDrainedEmptiesThePoolAtOnce) {
    build();
    skipIntro();
    scene->pool->showDrained();
    EXPECT_EQ(scene->pool->drained, 1);
    EXPECT_EQ(scene->pool->firstWater, nullptr);
    EXPECT_EQ(scene->pool->secondWater, nullptr);
    EXPECT_EQ(scene->pool->drainAnim, nullptr);
    // The silent form: no animation and no sound, even after some turns.
    turns(30);
    EXPECT_FALSE(loggedSound(13015));
}

TEST_F(KY2Test, ThePrizeActionDropsTheTreasureAndCompletesInsideItsStart) {
    playerDB->current.ky2Wins = 3;
    build();
    skipIntro();
    // Looks at the scene at the very moment the link is called: -1 means never called, 0 called
    // with no treasure present, and otherwise the tool of the treasure.
    struct Seen {
        KY2Scene* scene;
        int32_t toolAtDone = -1;
        void done() { toolAtDone = scene->treasure ? scene->treasureToolId : 0; }
    } seen{scene.get()};
    KY2ShowPrizeAction action(scene.get());
    const QXLinkToObj<Seen> link(&seen, &Seen::done);
    action.setDoneLink(&link);
    EXPECT_NE(action.canInterrupt(), 0);
    action.start();
    // No turn has run since start(), so the link was called inside it, and the treasure, tool 19
    // for three wins, was already in the scene.
    EXPECT_EQ(seen.toolAtDone, 19);
    EXPECT_EQ(scene->idleSeconds, 10);
    EXPECT_EQ(action.isDone(), 0);
}

TEST_F(KY2Test, DeletingAStoneOrThePoolMidwayCancelsWhatIsQueuedToThem) {
    build();
    skipIntro();
    LinkCount done;
    const QXLinkToObj<LinkCount> link = done.link();
    {
        // The stone lives only in this block and is deleted three turns into its seal. The counter
        // and link outlive it, so a late call would be counted rather than lost.
        KY2Stone stone(kOctagon, 0, 9, scene.get());
        stone.seal(&link);
        turns(3);
    }
    {
        KY2Pool pool(9);
        pool.drain(0, &link);
        turns(3);
    }
    // Long enough for anything still queued to come up; the count must stay 0 for both the stone
    // and the pool.
    turns(200);
    EXPECT_EQ(done.n, 0);
}

}  // namespace
