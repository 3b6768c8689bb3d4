// Dialogue lines: the order of lines, gaps, duplicates, restarts, missing
// lines and sounds, and dropping a dialogue while it plays.
#include <gtest/gtest.h>

#include "framework/media/qxwave.h"
#include "objects/ui_fixture.h"
#include "objects/rdialog.h"

using namespace uitest;

namespace {

class DialogTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        useGroup({{"WAVE", 601, tone(100)}, {"WAVE", 602, tone(100)}, {"WAVE", 603, tone(100)},
                  {"WAVE", 604, tone(100)}});
        hl::setTurnStep(5);
    }
    // As the statement "d.dialogLine = line 0 wave" gives it: the first words
    // in the argument list, the last as the value.
    static void addLine(RDialog* d, int line, int wave) {
        QXScriptableObject::clearArgs();
        QXScriptableObject::pushArg(std::to_string(line).c_str());
        QXScriptableObject::pushArg("0");
        d->setProperty("dialogLine", std::to_string(wave).c_str());
        QXScriptableObject::clearArgs();
    }
    std::unique_ptr<RDialog> dialog(std::vector<std::array<int, 2>> lines) {
        auto* d = static_cast<RDialog*>(make("RDialog", "1"));
        logEvents(d, {"finished"});
        for (const auto& l : lines) addLine(d, l[0], l[1]);
        return std::unique_ptr<RDialog>(d);
    }
    // The WAVE numbers heard, in order, until "finished" or the limit. Lines
    // are told apart by their numbers: the sound of the next line may take
    // the place in memory of the one before.
    std::vector<int> playThrough(RDialog* d, int limit = 2000) {
        std::vector<int> heard;
        int last = 0;
        for (int i = 0; i < limit && log.empty(); ++i) {
            if (d->currentSound() && d->currentLine() != last) {
                last = d->currentLine();
                for (const DialogData& l : d->lines())
                    if (l.line == d->currentLine()) {
                        heard.push_back(l.wave);
                        break;
                    }
            }
            turns(1);
        }
        return heard;
    }
};

TEST_F(DialogTest, LinesPlayInNumberOrderUntilTheFirstGap) {
    auto d = dialog({{1, 601}, {2, 602}, {4, 604}});
    call(d.get(), "start");
    EXPECT_EQ(playThrough(d.get()), (std::vector<int>{601, 602}));
    EXPECT_EQ(log, (std::vector<std::string>{"finished"}));
    log.clear();
    call(d.get(), "start");
    EXPECT_EQ(playThrough(d.get()), (std::vector<int>{601, 602})) << "again from line 1";
}

TEST_F(DialogTest, LinesGivenOutOfOrderPlayInOrderAndTheLastOfTwoWins) {
    auto d = dialog({{3, 603}, {1, 601}, {2, 602}, {2, 604}});
    call(d.get(), "start");
    EXPECT_EQ(playThrough(d.get()), (std::vector<int>{601, 604, 603}));
}

TEST_F(DialogTest, StartDuringALineBeginsAgainAndTheStoppedLineRaisesNothing) {
    auto d = dialog({{1, 601}, {2, 602}});
    call(d.get(), "start");
    for (int i = 0; i < 2000 && d->currentLine() != 2; ++i) turns(1);
    ASSERT_EQ(d->currentLine(), 2);
    turns(3);
    call(d.get(), "start");
    EXPECT_EQ(d->currentLine(), 1);
    EXPECT_EQ(playThrough(d.get()), (std::vector<int>{601, 602}));
    EXPECT_EQ(log, (std::vector<std::string>{"finished"})) << "one \"finished\"";
}

TEST_F(DialogTest, DroppingTheDialogueStopsItsSoundAndRaisesNothing) {
    auto d = dialog({{1, 601}, {2, 602}});
    call(d.get(), "start");
    turns(5);
    ASSERT_NE(d->currentSound(), nullptr);
    d.reset();
    turns(100);
    EXPECT_TRUE(log.empty());
}

TEST_F(DialogTest, NoLineOneIsReportedAndFinishesAtOnce) {
    auto d = dialog({{2, 602}});
    hl::clearMessageBoxLog();
    call(d.get(), "start");
    EXPECT_EQ(log, (std::vector<std::string>{"finished"}));
    EXPECT_EQ(hl::messageBoxLog().size(), 1u);
    EXPECT_EQ(d->currentSound(), nullptr);
}

TEST_F(DialogTest, LinesWithoutSoundCountAsEndedAtOnce) {
    // A long run of missing sounds is walked in a loop, not by recursion.
    std::vector<std::array<int, 2>> lines;
    for (int i = 1; i <= 2000; ++i) lines.push_back({i, 700});
    lines.push_back({2001, 603});
    auto d = dialog(lines);
    hl::clearMessageBoxLog();
    call(d.get(), "start");
    EXPECT_EQ(hl::messageBoxLog().size(), 2000u);
    EXPECT_EQ(playThrough(d.get()), (std::vector<int>{603}));
    EXPECT_EQ(log, (std::vector<std::string>{"finished"}));
    log.clear();
    auto e = dialog({{1, 601}, {2, 700}});
    call(e.get(), "start");
    EXPECT_EQ(playThrough(e.get()), (std::vector<int>{601}));
    EXPECT_EQ(log, (std::vector<std::string>{"finished"})) << "a missing last line ends the dialogue";
}

TEST_F(DialogTest, TheScriptMemberTakesLineNumberAndWaveFromItsWords) {
    std::unique_ptr<RDialog> d(static_cast<RDialog*>(make("RDialog", "0")));
    addLine(d.get(), 3, 603);
    ASSERT_EQ(d->lines().size(), 1u);
    EXPECT_EQ(d->lines()[0].line, 3);
    EXPECT_EQ(d->lines()[0].wave, 603);
    EXPECT_EQ(get(d.get(), "dialogLine"), "");
}

}  // namespace
