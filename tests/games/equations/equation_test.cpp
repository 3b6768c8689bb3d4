/*
 * Checks the displayed equation and the operator palette below it. A new equation is first staged
 * with setNextEquation() and becomes visible only when applied, either directly or partway through
 * the transition animation. The tests read the five columns back as text, and the operator column
 * depends on both the player's pick and whether the answer is shown. Palette tests change the
 * player level, which sets how many operators can be picked.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/media/qxcanvas.h"
#include "games/equations/equations_fixture.h"
#include "games/equations/tvr1equation.h"

namespace {

using namespace eqtest;

// Slots in the order plus, minus, times, divide. The third is only the sign shown: equations and
// picks hold '*'.
const char kSymbols[4] = {'+', '-', 'x', '/'};

class EquationTest : public EquationFixture {
protected:
    void SetUp() override {
        EquationFixture::SetUp();
        // The art must be in place before the equation is built, as its transition animation is
        // made with it.
        resourcesInMemory(pieceResources());
        equation = std::make_unique<TVR1MagicEquation>(QXRect{100, 300, 300, 340}, QXRect{100, 350, 301, 390}, 10,
                                                       kSymbols);
        // Built directly and not through make(), so the script class is set by hand.
        QXScriptableObject::setClass(equation.get(), "TVR1MagicEquation");
    }
    void TearDown() override {
        equation.reset();
        EquationFixture::TearDown();
    }
    // Shows the equation at once, without a transition.
    void show(int16_t a, int16_t b, char op) {
        // The last field stays 0 and the answer still appears, so it is worked out from the
        // operands and the operator.
        equation->setNextEquation(TVR1Equation{a, b, op, 0});
        equation->applyNextEquation();
    }
    // In order: first operand, operator, second operand, equals sign, answer.
    std::vector<std::string> columns() const {
        std::vector<std::string> out;
        for (int i = 0; i < 5; ++i) out.push_back(equation->columnText(i));
        return out;
    }
    void pressPalette(int32_t x) { pressAt(x, 360); }

    std::unique_ptr<TVR1MagicEquation> equation;
};

using Columns = std::vector<std::string>;

TEST_F(EquationTest, NothingShowsBeforeTheFirstEquation) {
    EXPECT_EQ(columns(), (Columns{"", "", "", "", ""}));
    EXPECT_EQ(equation->getZ(), 10);
    EXPECT_EQ(equation->transitionAnim->getZ(), 11);
    EXPECT_FALSE(equation->transitionAnim->isVisible());
}

// A pick is shown even when it is wrong: '+' appears for 3 * 4. Showing the answer replaces it
// with the equation's own operator, drawn as 'x'.
TEST_F(EquationTest, OperatorColumnFollowsThePickUntilTheAnswerIsShown) {
    show(3, 4, '*');
    EXPECT_EQ(columns(), (Columns{"3", "", "4", "=", ""}));
    equation->setChosenOperator('*');
    EXPECT_EQ(equation->columnText(1), "x");
    equation->setChosenOperator('+');
    EXPECT_EQ(equation->columnText(1), "+");
    equation->showAnswer();
    EXPECT_EQ(columns(), (Columns{"3", "x", "4", "=", "12"}));
}

// Division drops the remainder (7 / 2 gives 3), and products wrap: 200 * 200 = 40000, less 65536,
// is -25536. Division by zero leaves the answer empty.
TEST_F(EquationTest, ResultsOnSixteenBits) {
    struct Case {
        int16_t a, b;
        char op;
        std::string result;
    };
    for (const Case& c : std::vector<Case>{{7, 2, '/', "3"}, {2, 5, '-', "-3"}, {200, 200, '*', "-25536"},
                                           {0, 0, '/', ""}, {9, 0, '/', ""}}) {
        show(c.a, c.b, c.op);
        equation->showAnswer();
        EXPECT_EQ(equation->columnText(4), c.result) << c.a << c.op << c.b;
    }
}

// The zero sits in the times slot, so the operator column is blank for '*', but the answer 12 does
// not depend on it.
TEST_F(EquationTest, ASymbolSlotHoldingZeroShowsNothing) {
    const char symbols[4] = {'+', '-', '\0', '/'};
    TVR1MagicEquation other(QXRect{100, 100, 300, 140}, QXRect{100, 150, 300, 190}, 10, symbols);
    other.setNextEquation(TVR1Equation{3, 4, '*', 0});
    other.applyNextEquation();
    other.showAnswer();
    EXPECT_EQ(other.columnText(1), "");
    EXPECT_EQ(other.columnText(4), "12");
}

// The animation's special frame swaps in the new equation and clears the pick; its loop mark hides
// it and fires transitionFinished. Until the special frame the old equation stays readable.
TEST_F(EquationTest, TransitionAppliesAtTheSpecialFrameAndFinishesAtTheLoop) {
    show(1, 1, '+');
    equation->setChosenOperator('-');
    EventCount finished(equation.get(), "transitionFinished");
    // Without a bound event the count would stay at 0 and the wait below would fail for the wrong
    // reason.
    ASSERT_TRUE(finished.bound);
    equation->setNextEquation(TVR1Equation{7, 2, '/', 0});
    equation->startTransition();
    EXPECT_TRUE(equation->transitionAnim->isVisible());
    EXPECT_EQ(equation->columnText(0), "1");
    ASSERT_TRUE(turnsUntil([&] { return equation->columnText(0) == "7"; }, 100));
    EXPECT_EQ(equation->chosenOperator, 0);
    EXPECT_EQ(finished.count, 0);
    ASSERT_TRUE(turnsUntil([&] { return finished.count > 0; }, 100));
    EXPECT_FALSE(equation->transitionAnim->isVisible());
    // Further turns show that the event fires once and not on each loop.
    turns(30);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(columns(), (Columns{"7", "", "2", "=", ""}));
}

TEST_F(EquationTest, ScriptMembersSetTheNextEquationAndRunTheTransition) {
    // The nine words are the equation's rectangle, the palette's rectangle and the z order.
    auto* scripted = make("eq", "TVR1MagicEquation", {"100", "200", "300", "240", "100", "250", "300", "290", "10"});
    ASSERT_NE(scripted, nullptr);
    auto* e = static_cast<TVR1MagicEquation*>(scripted);
    EXPECT_EQ(e->rect, (QXRect{100, 200, 300, 240}));
    EXPECT_EQ(e->palette->rect, (QXRect{100, 250, 300, 290}));
    // "eq nextEquation 3 + 4": the words before the last are arguments.
    QXScriptableObject::clearArgs();
    QXScriptableObject::pushArg("3");
    QXScriptableObject::pushArg("+");
    EXPECT_EQ(e->setProperty("nextEquation", "4"), 1);
    QXScriptableObject::clearArgs();
    // The property can only be set: reading it gives an empty string.
    EXPECT_EQ(get(e, "nextEquation"), "");
    EventCount finished(e, "transitionFinished");
    call(e, "startTransition");
    ASSERT_TRUE(turnsUntil([&] { return finished.count > 0; }, 100));
    EXPECT_EQ(e->columnText(0), "3");
    EXPECT_EQ(e->columnText(1), "");
    EXPECT_EQ(e->columnText(2), "4");
    EXPECT_EQ(e->columnText(3), "=");
    EXPECT_EQ(e->columnText(4), "");
    call(e, "showAnswer");
    EXPECT_EQ(e->columnText(4), "7");
}

TEST_F(EquationTest, PaletteClicksChooseByColumnAndLevel) {
    show(3, 4, '*');
    struct Case {
        int16_t level;
        int32_t x;
        char chosen;
    };
    // The palette is 201 wide from x 100: two columns of 100, three of 67,
    // four of 50; a click right of the last column picks the last one.
    const std::vector<Case> cases{{1, 100, '+'}, {1, 199, '+'}, {1, 200, '-'}, {1, 300, '-'}, {2, 250, '-'},
                                  {3, 166, '+'}, {3, 167, '-'}, {3, 250, '*'}, {3, 300, '*'}, {4, 299, '/'},
                                  {4, 300, '/'}, {4, 160, '-'}};
    for (const Case& c : cases) {
        setLevel(c.level);
        // Cleared so that a click that picks nothing fails instead of passing on the last case's
        // pick.
        equation->chosenOperator = 0;
        pressPalette(c.x);
        // At level 4, x 300 is 200 pixels in; 200 / 50 = 4 is past the last column, 3, so '/' is
        // picked.
        EXPECT_EQ(equation->chosenOperator, c.chosen) << "level " << c.level << " x " << c.x;
    }
}

TEST_F(EquationTest, PaletteShowsTwoThreeOrFourSymbols) {
    // Ink in each quarter of the palette by level: symbols sit at the centres
    // of two, three or four columns.
    auto inkBy = [&](int16_t level) {
        setLevel(level);
        QXMemCanvas c(640, 480, 8);
        // Fills the canvas with colour 7, so a pixel of another colour counts as ink from the
        // palette.
        std::memset(c.pixels, 7, size_t(c.rowBytes) * 480);
        equation->palette->drawInto(&c);
        std::vector<bool> ink(201, false);
        for (int y = 350; y < 390; ++y)
            for (int x = 100; x < 301; ++x)
                if (c.pixels[size_t(y) * size_t(c.rowBytes) + size_t(x)] != 7) ink[size_t(x - 100)] = true;
        return ink;
    };
    // Allows six pixels either side of a centre, since a symbol's ink need not touch the exact
    // middle.
    auto near = [](const std::vector<bool>& ink, int centre) {
        for (int x = centre - 6; x <= centre + 6; ++x)
            if (ink[size_t(x)]) return true;
        return false;
    };
    for (int16_t level : {int16_t(1), int16_t(2)}) {
        const auto ink = inkBy(level);
        EXPECT_TRUE(near(ink, 50) && near(ink, 150)) << level;
        // Offset 100 would hold the middle symbol of three, so ink there would mean a third
        // column.
        EXPECT_FALSE(near(ink, 100) || near(ink, 183)) << level;
    }
    // Three columns of 201 / 3 = 67 have their centres near 33, 100 and 167.
    const auto three = inkBy(3);
    EXPECT_TRUE(near(three, 33) && near(three, 100) && near(three, 167));
    const auto four = inkBy(4);
    EXPECT_TRUE(near(four, 25) && near(four, 75) && near(four, 125) && near(four, 175));
}

}  // namespace
