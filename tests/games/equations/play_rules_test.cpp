/*
 * Checks the rules of play mostly as plain function calls: a thrown number is judged against the
 * current problem, and the outcome then picks landing, sound, resource group and reply. Other
 * tests cover the random draws, the end of each stage, the cell geometry and the speeches for an
 * empty or refilled branch. Out-of-range levels and indexes are tried as well, since they must
 * fall on the nearest table entry. One fixture adds a real table, because moving to the next
 * problem depends on which tiles are already marked.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "games/equations/equations_fixture.h"
#include "games/equations/tvr1play.h"

namespace {

using namespace eqtest;
using namespace tvr1play;

// Letter 'L' on 12 (base 1); problems (8, 2, 6), (4, 2, 2), (9, 3, 12), (5, 4, 1).
const std::string kPlaySet = "12 L\r\n.\r\n.\r\n8 2 6\r\n4 2 2\r\n9 3 12\r\n5 4 1\r\n.\r\n+-x/\r\n.\r\n";

std::unique_ptr<TVR1DataSet> playSet() {
    // Each call parses a new set, because advanceProblem removes problems from the one it is
    // given.
    return std::make_unique<TVR1DataSet>(2, 1, kPlaySet.data(), kPlaySet.size());
}

TEST(PlayRules, JudgingByLevelWithEffectsAndReplies) {
    auto set = playSet();
    const TVR1Problem p = set->currentProblem();
    ASSERT_EQ(p.c, 6);
    struct Case {
        int16_t n;
        Outcome atLevel[4];
    };
    const Outcome A = kAnswer, O = kOtherOperation, C = kCodeLetter, M = kMiss;
    // On (8, 2, 6) the answer 6 is the difference. The sum 10 counts as another operation at each
    // level, the product 16 from level 3, and the quotient 4 at level 4. 12 carries the letter,
    // and 7 is none of these.
    for (const Case& c : std::vector<Case>{{6, {A, A, A, A}},
                                           {10, {O, O, O, O}},
                                           {16, {M, M, O, O}},
                                           {4, {M, M, M, O}},
                                           {12, {C, C, C, C}},
                                           {7, {M, M, M, M}}}) {
        for (int level = 1; level <= 4; ++level) {
            SCOPED_TRACE(testing::Message() << c.n << " level " << level);
            EXPECT_EQ(judge(p, c.n, *set, level), c.atLevel[level - 1]);
        }
    }
    // Levels outside 1..4 count as the nearest.
    EXPECT_EQ(judge(p, 16, *set, 0), kMiss);
    EXPECT_EQ(judge(p, 4, *set, 99), kOtherOperation);

    // An answer carrying a letter is still the answer; another operation's
    // result that carries a letter counts as that operation.
    TVR1Problem onLetter{9, 3, 12};
    // 12 is both the answer to (9, 3, 12) and the tile with the letter. The answer is to be
    // recognised first, or this problem could not be solved.
    EXPECT_EQ(judge(onLetter, 12, *set, 1), kAnswer);
    TVR1Problem letterIsSum{10, 2, 8};
    // The sum 10 + 2 lands on the letter tile, and the other operation takes precedence over the
    // letter here.
    EXPECT_EQ(judge(letterIsSum, 12, *set, 1), kOtherOperation);

    struct Effect {
        Outcome outcome;
        Landing landing;
        int16_t wave, group;
    };
    for (const Effect& e : std::vector<Effect>{{kAnswer, kHitLanding, 9127, 9152},
                                               {kOtherOperation, kOtherOpLanding, 9129, 9130},
                                               {kCodeLetter, kHitLanding, 9127, 9152},
                                               {kMiss, kMissLanding, 9130, 9140}}) {
        const OutcomeEffect got = effectOf(e.outcome, 1);
        EXPECT_EQ(got.landing, e.landing) << e.outcome;
        EXPECT_EQ(got.landingWave, e.wave) << e.outcome;
        EXPECT_EQ(got.group, e.group) << e.outcome;
    }
    // For a hit the group is 9151 plus the second argument, held at 4: 0 gives 9151, 1 gives 9152,
    // and both 4 and 7 give 9155.
    EXPECT_EQ(effectOf(kAnswer, 0).group, 9151);
    EXPECT_EQ(effectOf(kCodeLetter, 4).group, 9155);
    EXPECT_EQ(effectOf(kAnswer, 7).group, 9155);

    const int16_t otherOp[4] = {9348, 9348, 9349, 9349};
    const int16_t miss[4] = {9350, 9350, 9372, 9374};
    for (int level = 1; level <= 4; ++level) {
        EXPECT_EQ(replyFor(kOtherOperation, level), otherOp[level - 1]);
        EXPECT_EQ(replyFor(kMiss, level), miss[level - 1]);
        EXPECT_EQ(replyFor(kCodeLetter, level), 9351);
    }
    EXPECT_EQ(replyFor(kMiss, 0), 9350);
    EXPECT_EQ(replyFor(kMiss, 12), 9374);
}

TEST(PlayRules, DrawsPickFromTheirTables) {
    std::set<int16_t> praises;
    // Negative draws are included because a plain remainder would give a negative index for them.
    // All 77 draws must land on the seven praises.
    for (int32_t d = -7; d < 70; ++d) praises.insert(praiseFor(d));
    EXPECT_EQ(praises, (std::set<int16_t>{9347, 9369, 9370, 9371, 9452, 9453, 9454}));
    EXPECT_EQ(praiseFor(0), 9347);
    EXPECT_EQ(praiseFor(6), 9454);

    const Thrower radio = throwerFor(4);
    EXPECT_TRUE(radio.radio);
    EXPECT_EQ(radio.throwAnim, 9161);
    EXPECT_EQ(radio.dx, 8);
    EXPECT_EQ(radio.dy, -5);
    const Thrower toolkit = throwerFor(7);
    EXPECT_FALSE(toolkit.radio);
    EXPECT_EQ(toolkit.throwAnim, 9127);
    EXPECT_EQ(toolkit.dx, 19);
    EXPECT_EQ(toolkit.dy, -12);
}

TEST(PlayRules, StageEndsAndCellCentres) {
    const int16_t speech[5] = {9353, 9411, 9412, 9413, 9414};
    const int16_t second[5] = {9419, 9420, 9421, 9422, 0};
    const int16_t rise[5] = {9148, 9134, 9152, 9156, 9160};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(stageEndFor(i).bridgeGroup, 9121 + i);
        EXPECT_EQ(stageEndFor(i).speech, speech[i]);
        EXPECT_EQ(stageEndFor(i).secondSpeech, second[i]);
        EXPECT_EQ(stageEndFor(i).bridgeRiseAnim, rise[i]);
    }
    // An index past the last stage reads the last row.
    EXPECT_EQ(stageEndFor(9).speech, 9414);

    struct Case {
        int16_t n, base;
        int32_t x, y;
    };
    // Grid at (103, 53), cells of 21: halves round toward zero.
    for (const Case& c : std::vector<Case>{{1, 1, 113, 63}, {10, 1, 302, 63}, {11, 1, 113, 84},
                                           {100, 1, 302, 252}, {345, 301, 197, 147}}) {
        // The number less the base gives row and column in tens. For 345 on base 301 that is 44,
        // row 4 and column 4: x is 103 + 4 * 21 + 10 = 197 and y is 53 + 84 + 10 = 147.
        const Point p = cellCentre(c.n, c.base, 103, 53, 21);
        EXPECT_EQ(p.x, c.x) << c.n;
        EXPECT_EQ(p.y, c.y) << c.n;
    }
}

class PlayTableTest : public EquationFixture {
protected:
    void SetUp() override {
        EquationFixture::SetUp();
        resourcesInMemory(pieceResources());
        owner = std::make_unique<FakeTableOwner>();
        table = std::make_unique<TVR1Table>(9101, 6, 1, owner.get());
    }
    void TearDown() override {
        // The table holds a pointer to its owner, so it goes first, and both go before the base
        // fixture is torn down.
        table.reset();
        owner.reset();
        EquationFixture::TearDown();
    }
    std::unique_ptr<FakeTableOwner> owner;
    std::unique_ptr<TVR1Table> table;
};

TEST_F(PlayTableTest, NextProblemSkipsAnswersAlreadyMarked) {
    auto set = playSet();
    table->addTurnedTile(6, 'A', 0);  // the answer just found
    table->burnTile(2);               // (4, 2, 2) already burned
    TVR1Problem p = set->currentProblem();
    // The step passes 6 (turned) and 2 (burned), since both kinds of mark count, and stops at 12.
    // The problems for 12 and 1 remain, hence a size of 2.
    ASSERT_TRUE(advanceProblem(*set, *table, p));
    EXPECT_EQ(p.c, 12);
    EXPECT_EQ(set->problems.size(), 2u);

    table->addTurnedTile(12, 'L', 0);
    table->addTurnedTile(1, 'A', 0);  // the last answer, marked early
    TVR1Problem kept = p;
    // With 12 and 1 marked as well, each remaining problem is passed over and the set runs empty.
    // Asking again on the empty set must also return false.
    EXPECT_FALSE(advanceProblem(*set, *table, kept));
    EXPECT_FALSE(set->hasProblem());
    EXPECT_FALSE(advanceProblem(*set, *table, kept));
}

TEST(PlayRules, EmptyBranchRepliesAndRefillSpeech) {
    struct Case {
        uint8_t toggle;
        bool tool;
        bool radio;
        int16_t first, second;
    };
    // The toggle picks who answers, 0 the radio and 1 the toolkit. Owning the tool changes the
    // radio's only speech but just the second of the toolkit's two.
    for (const Case& c : std::vector<Case>{{0, true, true, 9314, 0},
                                           {1, true, false, 9327, 9379},
                                           {0, false, true, 9402, 0},
                                           {1, false, false, 9327, 9403}}) {
        const EmptyBranchReply r = emptyBranchReply(c.toggle, c.tool);
        EXPECT_EQ(r.radio, c.radio);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.second, c.second);
    }
    EXPECT_EQ(refillSpeech(10), 9339);
    EXPECT_EQ(refillSpeech(1), 9434);
    EXPECT_EQ(refillSpeech(5), 9433);
    EXPECT_EQ(refillSpeech(0), 9433);
}

}  // namespace
