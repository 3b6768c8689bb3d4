/*
 * Checks the rules that choose a stage's art, visit and problem, and the way a stage is saved to
 * and restored from the player's record. The table tests call free functions with plain values,
 * while the fixture tests use a real number table and a small data set held in a string. Marks
 * travel both ways: saving copies the table's marked numbers into a stage block, and restoring
 * looks them up in the data set to decide how each one is marked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "games/equations/equations_fixture.h"
#include "games/equations/tvr1stagestate.h"

namespace {

using namespace eqtest;
using namespace tvr1stage;

// Letter 'L' on 12 (base 1), 20 revealed and turned, problems (8, 2, 6) and
// (9, 3, 12).
const std::string kStageSet = "12 L\r\n20 E,\r\n.\r\n20\r\n.\r\n8 2 6\r\n9 3 12\r\n.\r\n+-x/\r\n.\r\n";

// Replaces the random visit in the tests. It returns 3 every time, so a result of 3 points to a
// draw, and the counter shows whether one was made at all.
int32_t gDraws = 0;
int32_t drawThree() {
    ++gDraws;
    return 3;
}

// The table is built on the owner's raw pointer, so the owner has to exist first and go last.
class StageStateTest : public EquationFixture {
protected:
    void SetUp() override {
        EquationFixture::SetUp();
        // Resources must be in place before the table is constructed, because it takes its
        // geometry and picture from the art.
        resourcesInMemory(pieceResources());
        owner = std::make_unique<FakeTableOwner>();
        table = std::make_unique<TVR1Table>(9101, 6, 1, owner.get());
        dataSet = std::make_unique<TVR1DataSet>(2, 1, kStageSet.data(), kStageSet.size());
        gDraws = 0;
    }
    void TearDown() override {
        // Released by hand, table before owner, so that both are gone before the base fixture is
        // torn down.
        table.reset();
        owner.reset();
        EquationFixture::TearDown();
    }
    std::unique_ptr<FakeTableOwner> owner;
    std::unique_ptr<TVR1Table> table;
    std::unique_ptr<TVR1DataSet> dataSet;
};

TEST(StageTables, StagesAreClampedAndIndexTheirColumn) {
    struct Case {
        int32_t word;
        int16_t stage;
        int32_t background, stageGroup, hitLanding;
    };
    // Words below 1 count as stage 1 and words above 5 as stage 5, so 7 reads the same row as 5
    // would.
    for (const Case& c : std::vector<Case>{{0, 1, 9200, 9101, 9126},
                                           {-3, 1, 9200, 9101, 9126},
                                           {2, 2, 9100, 9102, 9128},
                                           {3, 3, 9201, 9103, 9132},
                                           {7, 5, 9203, 9105, 9182}}) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(clampStage(c.word), c.stage);
        // Stages count from 1 but the art is indexed from 0, hence the subtraction.
        const TVR1StageArt& art = artFor(clampStage(c.word) - 1);
        EXPECT_EQ(art.background, c.background);
        EXPECT_EQ(art.stageGroup, c.stageGroup);
        EXPECT_EQ(art.hitLandingArt, c.hitLanding);
    }
    // An index outside the table must still return a row, so artFor can be called without clamping
    // first.
    EXPECT_EQ(artFor(9).bridgeSound, 9138);
    EXPECT_EQ(artFor(-1).entryGroup, 9111);
    EXPECT_EQ(clampLevel(0), 1);
    EXPECT_EQ(clampLevel(9), 4);
    EXPECT_EQ(clampLevel(3), 3);
}

// A debug visit wins over everything and neither draws nor touches the record. Otherwise a
// recorded visit is reused, unless the player is practising. A draw is written back only outside
// practice: recorded 0 becomes 3, while recorded 4 in practice plays visit 3 and stays 4.
TEST(StageTables, VisitFromRecordDrawOrDebug) {
    struct Case {
        int16_t recorded;
        bool practising;
        int32_t debugVisit;
        int16_t visit, recordAfter;
        int32_t draws;
    };
    for (const Case& c : std::vector<Case>{{4, false, 0, 4, 4, 0},
                                           {4, false, 9, 9, 4, 0},
                                           {4, false, 6, 6, 4, 0},
                                           {0, false, 0, 3, 3, 1},
                                           {4, true, 0, 3, 4, 1},
                                           {0, true, 0, 3, 0, 1},
                                           {0, true, 2, 2, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.recorded << " " << c.practising << " " << c.debugVisit);
        PlayerRecord record{};
        record.tvr1Visit = c.recorded;
        gDraws = 0;
        EXPECT_EQ(chooseVisit(record, c.practising, c.debugVisit, drawThree), c.visit);
        // The unary plus makes an int copy. EXPECT_EQ takes its arguments by reference, and this
        // keeps it from binding to the record's own field.
        EXPECT_EQ(+record.tvr1Visit, c.recordAfter);
        EXPECT_EQ(gDraws, c.draws);
    }
    // The real draw is random, so only its range of 1 to 5 can be checked.
    for (int i = 0; i < 50; ++i) {
        int32_t v = drawVisit();
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 5);
    }
}

// Visits above 5 fold back by 5, so 9 reads variant 4 and 6 reads variant 1. The code text keeps
// the unfolded visit, which is why 9 appears in DS549.
TEST(StageTables, DebugVisitsReadTheirFoldedSetNumber) {
    EXPECT_EQ(TVR1DataSet::variantFor(9), 4);
    EXPECT_EQ(TVR1DataSet::variantFor(6), 1);
    EXPECT_EQ(dataSetCode(3, 2, 4), "DS324");
    EXPECT_EQ(dataSetCode(5, 4, 9), "DS549");
}

// For 8 and 2 the sum 10 and the difference 6 count at every level, the product 16 from level 3
// on, and the quotient 4 at level 4 only. A number that no operation gives, such as 5, never
// counts.
TEST(StageTables, OtherOperationResultsByLevel) {
    struct Case {
        int16_t a, b, n;
        bool atLevel[4];
    };
    for (const Case& c : std::vector<Case>{{8, 2, 10, {true, true, true, true}},
                                           {8, 2, 6, {true, true, true, true}},
                                           {8, 2, 16, {false, false, true, true}},
                                           {8, 2, 4, {false, false, false, true}},
                                           {8, 2, 5, {false, false, false, false}},
                                           {300, 300, 24464, {false, false, false, false}},
                                           {300, 300, -24464, {false, false, false, false}}}) {
        for (int level = 1; level <= 4; ++level) {
            SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.n << " level " << level);
            EXPECT_EQ(isOtherOperationResult(c.a, c.b, c.n, level), c.atLevel[level - 1]);
        }
    }
    // 300 x 300 on 32 bits is 90000, which 16 bits would wrap to 24464.
    EXPECT_TRUE(isOtherOperationResult(300, 300, int16_t(0), 1));  // 300 - 300
}

// The expected values fit prior numbers of 9100 plus a stage index. At index 2, 9102 is the stage
// itself and gives false, 9103 and 9104 lie further on, and 9105 is past the last stage. The
// number 9600 counts as further even at index 4.
TEST(StageTables, CameFromFurtherOnlyFromLaterStagesOrTheFigureGame) {
    struct Case {
        int32_t prior, stageIndex;
        bool further;
    };
    for (const Case& c : std::vector<Case>{{9103, 2, true},
                                           {9101, 2, false},
                                           {9102, 2, false},
                                           {9104, 2, true},
                                           {9105, 2, false},
                                           {9600, 0, true},
                                           {9600, 4, true},
                                           {9104, 4, false},
                                           {9200, 0, false},
                                           {0, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.prior << " " << c.stageIndex);
        EXPECT_EQ(cameFromFurther(c.prior, c.stageIndex), c.further);
    }
}

TEST_F(StageStateTest, DataSetCodeFileIsWrittenAnew) {
    ASSERT_TRUE(writeDataSetCodeFile("D:\\tvr1.txt", dataSetCode(5, 1, 1)));
    // The second write has to replace the first, so only one line is found afterwards.
    ASSERT_TRUE(writeDataSetCodeFile("D:\\tvr1.txt", dataSetCode(3, 2, 4)));
    // Binary mode keeps the line end as it was written, so the "\r\n" can be compared on every
    // host.
    std::ifstream in(host("tvr1.txt"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "DS324\r\n");
    EXPECT_FALSE(writeDataSetCodeFile("D:\\no folder\\tvr1.txt", "DS111"));
    EXPECT_FALSE(writeDataSetCodeFile("", "DS111"));
    EXPECT_FALSE(writeDataSetCodeFile(nullptr, "DS111"));
}

TEST_F(StageStateTest, RestoredMarksBurnOrTurnWithTheirLetter) {
    // The data set's number list holds only 20, so one mark exists before the restore and can show
    // that it isn't added twice.
    for (int16_t n : dataSet->numberList()) table->addTurnedTile(n, dataSet->letterFor(n), dataSet->separatorAfter(n));
    ASSERT_EQ(table->markCount(), 1);
    NumberStageBlock block{};
    const int16_t saved[] = {20, 12, 16, 0, 30};
    std::memcpy(block.markedNumbers, saved, sizeof saved);
    // Number 12 has the letter L in the data set and comes back turned, while 16 has no letter and
    // comes back burned. The 0 ends the list, so 30 stays unmarked.
    restoreMarks(block, *table, *dataSet);
    ASSERT_EQ(table->markCount(), 3);  // 20 not twice, nothing after the 0
    EXPECT_EQ(table->marks[0].number, 20);
    EXPECT_EQ(table->marks[1].number, 12);
    EXPECT_EQ(table->marks[1].kind, TurnedTile::kTurned);
    EXPECT_EQ(table->marks[1].letter, 'L');
    EXPECT_EQ(table->marks[2].number, 16);
    EXPECT_EQ(table->marks[2].kind, TurnedTile::kBurned);
    EXPECT_EQ(table->tileState(30), TVR1Table::kUnmarked);
    EXPECT_EQ(table->marks[0].separatorAfter, 1);
}

TEST_F(StageStateTest, SavingWritesTheBlockAndItsMarks) {
    // 25 marks, 6 of them burned: the 19 turned ones are kept, then 0.
    std::vector<int16_t> turned;
    for (int16_t n = 1; n <= 25; ++n) {
        // Burns 4, 8, 12, 16, 20 and 24, mixed in among the others, so the saved list must skip
        // them and still keep the order of the rest.
        if (n % 4 == 0 && n <= 24) {
            table->burnTile(n);
        } else {
            table->addTurnedTile(n, 'A', 0);
            turned.push_back(n);
        }
    }
    ASSERT_EQ(table->markCount(), 25);
    ASSERT_EQ(turned.size(), 19u);
    PlayerRecord record{};
    // A value in the neighbouring block shows that saving one stage leaves the next alone.
    record.stages[3].berries = 77;
    writeStageBlock(record.stages[2], true, 7, *table);
    EXPECT_EQ(+record.stages[2].bridgeUp, 1);
    EXPECT_EQ(+record.stages[2].everSolved, 1);
    EXPECT_EQ(+record.stages[2].berries, 7);
    for (size_t i = 0; i < 19; ++i) EXPECT_EQ(+record.stages[2].markedNumbers[i], turned[i]) << i;
    EXPECT_EQ(+record.stages[2].markedNumbers[19], 0);
    EXPECT_EQ(+record.stages[3].berries, 77);

    // Record offsets of stage 3's block.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    EXPECT_EQ(bytes[302], 1);
    EXPECT_EQ(bytes[306], 1);
    EXPECT_EQ(bytes[310], 7);
    // Each number takes two bytes and the first is 1, so its low byte comes first. The list starts
    // at 312, which puts entry 19, the closing 0, at 312 + 2 x 19 = 350 and 351.
    EXPECT_EQ(bytes[312], turned[0]);
    EXPECT_EQ(bytes[350], 0);
    EXPECT_EQ(bytes[351], 0);

    // Unsolved afterwards keeps everSolved.
    writeStageBlock(record.stages[2], false, 0, *table);
    // The bridge follows the latest save, but everSolved is only ever set, so a later unsolved
    // save must not clear it.
    EXPECT_EQ(+record.stages[2].bridgeUp, 0);
    EXPECT_EQ(+record.stages[2].everSolved, 1);
}

TEST_F(StageStateTest, TwentyMarksFillTheListWithoutAnEnd) {
    for (int16_t n = 1; n <= 20; ++n) {
        // One burned number is included because burned marks are dropped only when there are too
        // many marks for the list. Exactly 20 still fit, so 5 is kept.
        if (n == 5)
            table->burnTile(n);
        else
            table->addTurnedTile(n, 'A', 0);
    }
    PlayerRecord record{};
    record.stages[1].bridgeUp = 5;  // the next block
    writeStageBlock(record.stages[0], false, 0, *table);
    for (int16_t i = 0; i < 20; ++i) EXPECT_EQ(+record.stages[0].markedNumbers[i], i + 1);  // burned 5 kept
    EXPECT_EQ(+record.stages[0].everSolved, 0);
    EXPECT_EQ(+record.stages[1].bridgeUp, 5);

    // Fewer marks after a longer list: a 0 ends them, the rest stays.
    TVR1Table small(9101, 6, 1, owner.get());
    small.addTurnedTile(33, 'A', 0);
    writeStageBlock(record.stages[0], false, 0, small);
    EXPECT_EQ(+record.stages[0].markedNumbers[0], 33);
    EXPECT_EQ(+record.stages[0].markedNumbers[1], 0);
}

TEST_F(StageStateTest, ProblemsWithAMarkedAnswerAreDropped) {
    TVR1Problem p;
    // The first problem is taken as 8 - 2 = 6, since its answer isn't marked on the table yet.
    ASSERT_TRUE(chooseProblem(*dataSet, *table, p));
    EXPECT_EQ(p.a, 8);
    EXPECT_EQ(p.c, 6);
    EXPECT_EQ(p.op, '-');

    // Marking 6 rules that problem out, and the next one, 9 + 3 = 12, is chosen instead.
    table->addTurnedTile(6, 'A', 0);
    ASSERT_TRUE(chooseProblem(*dataSet, *table, p));
    EXPECT_EQ(p.c, 12);
    EXPECT_EQ(p.op, '+');

    // A burned answer rules a problem out just as a turned one does.
    table->burnTile(12);
    TVR1Problem kept{1, 1, 2};
    EXPECT_FALSE(chooseProblem(*dataSet, *table, kept));
    EXPECT_EQ(kept.c, 2);  // left as it was
    EXPECT_FALSE(dataSet->hasProblem());
    // The failed search has left the set without problems, so asking again fails too and doesn't
    // start over.
    EXPECT_FALSE(chooseProblem(*dataSet, *table, kept));

    TVR1DataSet empty(2, 1, "", 0);
    EXPECT_FALSE(chooseProblem(empty, *table, kept));
}

}  // namespace
