/*
 * Drives the actions of the stone guy, equation, bridge, number table and berries through start,
 * completion and halt. An action goes into a queue or is started directly, and its done link
 * raises a counter, so completion shows up as a change in that counter. Tests run turns to let the
 * animations advance, and checks made straight after a start see the state before that. The
 * actions point at objects local to the test body, so the order of destruction matters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "actions/actionqueue.h"
#include "framework/core/qxutil.h"
#include "games/equations/equations_fixture.h"
#include "games/equations/tvr1actions.h"
#include "games/equations/tvr1bridge.h"
#include "games/equations/tvr1equation.h"
#include "games/equations/tvr1stoneguy.h"
#include "games/equations/tvr1table.h"

namespace {

using namespace eqtest;

// Plus, minus, times, divide, in that order. There is no terminating zero, so this can't be used
// as a C string.
const char kSymbols[4] = {'+', '-', 'x', '/'};

class ActionsTest : public EquationFixture {
protected:
    void SetUp() override {
        EquationFixture::SetUp();
        resourcesInMemory(pieceResources());
        queue = std::make_unique<ActionQueue>(1);
        const auto link = queueDone.link();
        queue->setDoneLink(&link);
    }
    void TearDown() override {
        queue.reset();
        // Released actions are flushed while the base fixture is still set up, so this must come
        // before its TearDown.
        flushReleasedActions();
        EquationFixture::TearDown();
    }
    // Runs one action in the owning queue.
    void run(Action* action) {
        queue->addToBack(action);
        queue->start();
    }
    // Stays true once an action has completed, so a test must zero queueDone.calls before it waits
    // for another one.
    bool finished() const { return queueDone.calls > 0; }
    // Deletes the queue's actions now, before the objects they work on.
    void dropActions() {
        // Locals of a test body die before TearDown runs, so waiting for TearDown would be too
        // late for them. The queue is null afterwards, so run() can't follow.
        queue.reset();
        flushReleasedActions();
    }

    std::unique_ptr<ActionQueue> queue;
    // Members are destroyed in reverse order, so this counter would go before the queue if
    // TearDown didn't reset the queue first.
    Counter queueDone;
};

TEST_F(ActionsTest, StoneGuyActionInTheWantedStateCompletesInsideItsStart) {
    TVR1StoneGuy guy(9, 12);
    // A new guy already has closed eyes and an open mouth, so these first two actions have nothing
    // to play and need no turns.
    run(new SGCloseEyesAction(&guy));
    EXPECT_TRUE(finished());
    queueDone.calls = 0;
    run(new SGOpenMouthAction(&guy));
    EXPECT_TRUE(finished());
    queueDone.calls = 0;
    run(new SGOpenEyesAction(&guy));
    EXPECT_FALSE(finished());
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 300));
    EXPECT_EQ(guy.eyesOpen, 1);
}

TEST_F(ActionsTest, HaltedStoneGuyActionSetsTheEndStateAndNeverCompletes) {
    TVR1StoneGuy guy(9, 12);
    guy.stopOpeningEyes();  // eyes open
    run(new SGCloseEyesAction(&guy));
    // Waits behind the eye action, so halting the queue has to reach an action that hasn't begun
    // as well as the running one.
    run(new SGCloseMouthAction(&guy));
    turns(3);
    queue->halt();
    EXPECT_EQ(guy.eyesOpen, 0);
    EXPECT_EQ(firstColour(guy.eyeAnim), 50);
    turns(200);
    EXPECT_FALSE(finished());
    EXPECT_EQ(guy.mouthOpen, 0);  // the waiting mouth action is halted too
}

TEST_F(ActionsTest, HaltedTransitionCompletesAndNoLongerListens) {
    TVR1MagicEquation equation(QXRect{100, 300, 300, 340}, QXRect{100, 350, 300, 390}, 10, kSymbols);
    QXScriptableObject::setClass(&equation, "TVR1MagicEquation");
    Counter done;
    const auto link = done.link();
    // Runs outside the queue, so the test owns it and deletes it below.
    auto* action = new EquationTransitionAction(&equation);
    action->setDoneLink(&link);
    action->start();
    turns(2);
    action->halt();
    // Unlike the stone guy actions, a halted transition reports completion, and does so inside
    // halt().
    EXPECT_EQ(done.calls, 1);
    turns(100);  // the animation loops and fires "transitionFinished"
    EXPECT_EQ(done.calls, 1);
    delete action;
    // Ends a transition after the action is gone. The count stays at 1 only if the equation no
    // longer calls back into it.
    equation.transitionDone();
    EXPECT_EQ(done.calls, 1);
}

TEST_F(ActionsTest, TransitionCompletesAtTransitionFinished) {
    TVR1MagicEquation equation(QXRect{100, 300, 300, 340}, QXRect{100, 350, 300, 390}, 10, kSymbols);
    QXScriptableObject::setClass(&equation, "TVR1MagicEquation");
    equation.setNextEquation(TVR1Equation{6, 2, '/', 0});
    run(new EquationTransitionAction(&equation));
    EXPECT_FALSE(finished());
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 100));
    EXPECT_EQ(equation.columnText(0), "6");
    EXPECT_FALSE(equation.transitionAnim->isVisible());
}

TEST_F(ActionsTest, BridgeRiseMayNotBeInterruptedAndCompletesWhenRisen) {
    RAnimation anim(9300, 11111, 11111);
    TVR1Bridge bridge(&anim, 9301, 8, 0);
    QXScriptableObject::setClass(&bridge, "TVR1Bridge");
    auto* rise = new BridgeRiseAction(&bridge);
    run(rise);
    EXPECT_EQ(rise->canInterrupt(), 0);
    // The queue passes on the refusal of the action it is running.
    EXPECT_EQ(queue->canInterrupt(), 0);
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 200));
    EXPECT_EQ(bridge.built, 1);
}

TEST_F(ActionsTest, TurnTileMarksOnlyAfterItsAnimation) {
    FakeTableOwner owner;
    TVR1Table table(9101, 6, 101, &owner);
    auto* turnAction = new TurnTileAction(125, 'R', 1, &table, 0);
    run(turnAction);
    ASSERT_NE(turnAction->turnAnim, nullptr);
    EXPECT_EQ(turnAction->turnAnim->rect.left, 185);
    EXPECT_EQ(turnAction->turnAnim->rect.top, 95);
    EXPECT_EQ(turnAction->turnAnim->getZ(), 22);
    EXPECT_TRUE(turnAction->turnAnim->isVisible());
    // The turn animation is visible by now, but the table gets its mark only when that animation
    // ends.
    EXPECT_EQ(table.tileState(125), TVR1Table::kUnmarked);
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 200));
    ASSERT_EQ(table.markCount(), 1);
    EXPECT_EQ(table.marks[0].kind, TurnedTile::kTurned);
    EXPECT_EQ(table.marks[0].letter, 'R');
    EXPECT_EQ(table.marks[0].separatorAfter, 1);

    queueDone.calls = 0;
    // A letter of 0 still turns the tile. Its mark is appended after the first, hence marks[1].
    run(new TurnTileAction(133, 0, 0, &table, 0));
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 200));
    EXPECT_EQ(table.tileState(133), TurnedTile::kTurned);
    EXPECT_EQ(table.marks[1].letter, 0);
}

TEST_F(ActionsTest, BurnAndHideTheTable) {
    FakeTableOwner owner;
    TVR1Table table(9101, 6, 101, &owner);
    run(new BurnTileAction(140, &table));
    EXPECT_TRUE(finished());
    EXPECT_EQ(table.tileState(140), TurnedTile::kBurned);
    // Uses its own counter because the burn action has already made finished() true.
    auto* hide = new HideNumberTableAction(&table);
    Counter done;
    const auto link = done.link();
    hide->setDoneLink(&link);
    hide->start();
    EXPECT_EQ(hide->isDone(), 1);
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(table.isVisible());
    delete hide;
}

TEST_F(ActionsTest, RevealAnswerShowsItAndCompletesAfterThreeSeconds) {
    TVR1MagicEquation equation(QXRect{100, 300, 300, 340}, QXRect{100, 350, 300, 390}, 10, kSymbols);
    // 7 / 2 is shown as 3 in column 4, the result column, because the division drops the
    // remainder.
    equation.setNextEquation(TVR1Equation{7, 2, '/', 0});
    equation.applyNextEquation();
    const uint32_t t0 = milliseconds();
    run(new RevealAnswerAction(&equation));
    EXPECT_EQ(equation.columnText(4), "3");
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 500));
    const uint32_t took = milliseconds() - t0;
    // The three seconds get 10 ms of slack below and 100 ms above, since time is measured across
    // whole turns.
    EXPECT_GE(took, 2990u);
    EXPECT_LE(took, 3100u);
}

TEST_F(ActionsTest, LandingsCentreByTheirFirstOrLastPicture) {
    // 9190: a 4 x 4 first picture and a 6 x 6 last one.
    RAnimation landing(9190, 0, 0);
    // The last argument 1 centres by the 6 x 6 last picture: 50 - 3 = 47 and 60 - 3 = 57.
    run(new BerryLandingAction(&landing, 9500, 50, 60, 1));
    EXPECT_EQ(landing.rect.left, 47);
    EXPECT_EQ(landing.rect.top, 57);
    EXPECT_TRUE(landing.isVisible());
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 200));
    EXPECT_FALSE(landing.isVisible());

    queueDone.calls = 0;
    // With 0 the 4 x 4 first picture counts: 50 - 2 = 48 and 60 - 2 = 58. The same animation is
    // used again after the first landing hid it.
    run(new BerryLandingAction(&landing, 9500, 50, 60, 0));
    EXPECT_EQ(landing.rect.left, 48);
    EXPECT_EQ(landing.rect.top, 58);
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 200));
    dropActions();
}

TEST_F(ActionsTest, BerryFlightCompletesWhenTheBerryArrives) {
    auto* flight = new BerryFlightAction(100, 300, 200, 100, 0);
    const uint32_t t0 = ticks60();
    run(flight);
    ASSERT_NE(flight->berry, nullptr);
    EXPECT_EQ(flight->berry->getZ(), 22);
    EXPECT_TRUE(flight->berry->isVisible());
    ASSERT_TRUE(turnsUntil([&] { return finished(); }, 200));
    // An exact match, so t0 has to be read before run() starts the flight.
    EXPECT_EQ(ticks60() - t0, 60u);
}

TEST_F(ActionsTest, HaltedActionsLetTheirPieceFinishButNeverComplete) {
    FakeTableOwner owner;
    TVR1Table table(9101, 6, 101, &owner);
    TVR1MagicEquation equation(QXRect{100, 300, 300, 340}, QXRect{100, 350, 300, 390}, 10, kSymbols);
    RAnimation anim(9300, 11111, 11111);
    TVR1Bridge bridge(&anim, 9301, 8, 0);
    QXScriptableObject::setClass(&bridge, "TVR1Bridge");
    Counter done;
    const auto link = done.link();
    // Declared after the table, equation and bridge, so the actions are destroyed before them even
    // if the test leaves early.
    std::vector<std::unique_ptr<Action>> actions;
    actions.emplace_back(new TurnTileAction(125, 'R', 0, &table, 0));
    actions.emplace_back(new BerryFlightAction(100, 300, 200, 100, 0));
    actions.emplace_back(new RevealAnswerAction(&equation));
    actions.emplace_back(new BridgeRiseAction(&bridge));
    for (auto& a : actions) {
        a->setDoneLink(&link);
        a->start();
    }
    turns(2);
    for (auto& a : actions) a->halt();
    turns(400);
    // All four actions share this counter, so a single completion from any of them fails the test.
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(table.tileState(125), TurnedTile::kTurned);  // the turn played to its end
    EXPECT_EQ(bridge.built, 1);
    actions.clear();
}

// The actions take the stage index (0 for the first stage).
TEST(StageAnimations, IdsByStageIndex) {
    const int16_t berries[] = {9129, 9112, 9113, 9111, 9204};
    const int16_t tiles[] = {9178, 9177, 9179, 9180, 9144};
    for (int index = 0; index < 5; ++index) {
        EXPECT_EQ(flyingBerryAnimId(index), berries[index]);
        EXPECT_EQ(turningTileAnimId(index), tiles[index]);
    }
    // An index outside 0 to 4 falls back to the ids of index 0, on either side of the range.
    EXPECT_EQ(flyingBerryAnimId(-1), 9129);
    EXPECT_EQ(turningTileAnimId(5), 9178);
}

}  // namespace
