// The sample disc's data sets read back cleanly and hold what the scene
// needs: a code of the stage's hundred, answers in the table, the level's
// operators only.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "games/equations/tvr1dataset.h"
#include "make-sample-disc/disc_equations.h"

namespace {

using sampledisc::equations::dataSetText;

// Parses each of the 100 generated sets (5 stages, 4 levels, 5 variants) with TVR1DataSet and
// holds the result against the text it came from. A failure names its set as stage, level,
// variant: 235 is stage 2, level 3, variant 5.
TEST(DiscDataSets, EveryStageLevelAndVariantReadsBack) {
    for (int stage = 1; stage <= 5; ++stage)
        for (int level = 1; level <= 4; ++level)
            for (int variant = 1; variant <= 5; ++variant) {
                const std::string text = dataSetText(stage, level, variant);
                const std::string where = std::to_string(stage * 100 + level * 10 + variant);
                TVR1DataSet d(int16_t(stage), int16_t(variant), text.data(), text.size());
                EXPECT_TRUE(d.diagnostics.empty()) << where;
                // Stage 3 gives (3 - 1) * 100 + 1 = 201, so its answers have to lie in 201..300.
                const int16_t base = int16_t((stage - 1) * 100 + 1);
                EXPECT_EQ(d.tableBase(), base) << where;
                EXPECT_GE(d.numberCount(), 1) << where;
                EXPECT_LE(d.numberCount(), 2) << where;
                EXPECT_GE(d.problems.size(), 3u) << where;
                EXPECT_LE(d.problems.size(), 6u) << where;
                // The length is passed because only these four characters count, terminator or
                // not.
                EXPECT_EQ(std::string(d.operatorSymbols, 4), "+-x/") << where;
                std::string spelled;
                for (const LetterAssoc& e : d.letterCode) {
                    EXPECT_TRUE(e.letter >= 'A' && e.letter <= 'Z') << where;
                    EXPECT_EQ(d.letterFor(e.number), e.letter) << where;  // every number once
                    spelled += e.letter;
                }
                // The letters, joined in code order, must also end a line of the text after ": ",
                // so the code spells what the set announces.
                EXPECT_NE(text.find(": " + spelled + "\r\n"), std::string::npos) << where << " " << spelled;
                // Problems store multiplication as '*', whereas the symbol row above shows it as
                // 'x'.
                const std::string allowed = level <= 2 ? "+-" : level == 3 ? "+-*" : "+-*/";
                std::set<int16_t> answers;
                for (const TVR1Problem& p : d.problems) {
                    EXPECT_NE(allowed.find(p.op), std::string::npos) << where;
                    EXPECT_GE(p.c, base) << where;
                    EXPECT_LT(p.c, base + 100) << where;
                    EXPECT_NE(d.letterFor(p.c), 0) << where;
                    answers.insert(p.c);
                }
                // A repeated answer would collapse in the set and make it smaller than the problem
                // list.
                EXPECT_EQ(answers.size(), d.problems.size()) << where;
                for (int16_t i = 0; i < d.numberCount(); ++i) {
                    // A revealed number needs a letter, but must not give away an answer.
                    EXPECT_NE(d.letterFor(d.numbers()[i]), 0) << where;
                    EXPECT_EQ(answers.count(d.numbers()[i]), 0u) << where;
                }
            }
}

}  // namespace
