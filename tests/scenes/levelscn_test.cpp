// The level selection and the script classes "LevelScene" and "LevelButton".
#include <gtest/gtest.h>

#include "objects/ralarm.h"
#include "objects/rsound.h"
#include "scenes/levelscn.h"
#include "scenes/shell_fixture.h"

namespace {

using shelltest::ShellFixture;

class LevelTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // No Gizmark is made in these tests, so the group with the panel's resources has to be
        // opened by hand.
        ResourceRegistry::openGroupFile("Gizmark.grp");
    }
    // g is the row of the game and c the column counted from 0, so the stored level is c + 1:
    // pick(1, 2) gives game 1 level 3.
    void pick(int g, int c) { click(LevelScn::gridX(c) + 5, LevelScn::gridY(g) + 5); }
};

TEST_F(LevelTest, ANewPlayerSeesLevelOneAndAChoiceIsStoredOnDeletion) {
    LevelScn* levels = new LevelScn(20, nullptr, 0);
    turns(3);
    for (int g = 0; g < kLevelRows; ++g) {
        // Frame 3 with touchy 0 marks the chosen level, which cannot be pressed again. The others
        // show frame 1 and take presses.
        EXPECT_EQ(levels->buttons[g][0]->currentFrame(), 3) << g;
        EXPECT_EQ(levels->buttons[g][0]->touchy, 0);
        EXPECT_EQ(levels->buttons[g][1]->getZ(), 21);
    }
    EXPECT_EQ(sounds(), std::vector<int>{14125});
    EXPECT_EQ(levels->doneButton->resourceId, 14120);
    EXPECT_EQ(levels->practiceSign, nullptr);
    pick(1, 2);
    EXPECT_EQ(sounds(), std::vector<int>{14106});
    EXPECT_EQ(levels->buttons[1][2]->currentFrame(), 3);
    EXPECT_EQ(levels->buttons[1][0]->currentFrame(), 1);
    EXPECT_EQ(levels->buttons[1][0]->touchy, 1);
    EXPECT_EQ(playerDB->current.puzzleLevel[1], 1) << "nothing written before the deletion";
    delete levels;
    EXPECT_EQ(playerDB->current.puzzleLevel[1], 3);
    for (int g : {0, 2, 3, 4}) EXPECT_EQ(playerDB->current.puzzleLevel[g], 1);
    turns(3);
}

TEST_F(LevelTest, PracticeModeShowsAndStoresThePracticeLevels) {
    playerDB->practice = 1;
    // The two records differ on purpose: level 4 puts the mark in column 3 and level 2 would put
    // it in column 1, so the frame check tells which record was read.
    playerDB->current.practicePuzzleLevel[2] = 4;
    playerDB->current.puzzleLevel[2] = 2;
    LevelScn* levels = new LevelScn(20, nullptr, 0);
    turns(3);
    ASSERT_NE(levels->practiceSign, nullptr);
    EXPECT_TRUE(levels->practiceSign->isVisible());
    EXPECT_EQ(levels->buttons[2][3]->currentFrame(), 3);
    pick(2, 1);
    delete levels;
    EXPECT_EQ(playerDB->current.practicePuzzleLevel[2], 2);
    EXPECT_EQ(playerDB->current.puzzleLevel[2], 2) << "the normal levels untouched";
    playerDB->practice = 0;
    turns(3);
}

TEST_F(LevelTest, ALevelOutsideTheGridIsShownClampedAndKeptUntilChosen) {
    // For display 9 is clamped to column 3 and -3 to column 0. Only row 3 gets a choice, so only
    // its value is replaced on deletion; the other two keep 9 and -3.
    playerDB->current.puzzleLevel[0] = 9;
    playerDB->current.puzzleLevel[1] = -3;
    playerDB->current.puzzleLevel[3] = 0;
    LevelScn* levels = new LevelScn(20, nullptr, 0);
    turns(3);
    EXPECT_EQ(levels->buttons[0][3]->currentFrame(), 3);
    EXPECT_EQ(levels->buttons[1][0]->currentFrame(), 3);
    pick(3, 2);
    delete levels;
    EXPECT_EQ(playerDB->current.puzzleLevel[0], 9);
    EXPECT_EQ(playerDB->current.puzzleLevel[1], -3);
    EXPECT_EQ(playerDB->current.puzzleLevel[3], 3);
    turns(3);
}

TEST_F(LevelTest, TheReminderComesThirtySecondsAfterTheLastPress) {
    LevelScn levels(20, nullptr, 0);
    sounds();
    wait(29000);
    EXPECT_EQ(sounds(), std::vector<int>{});
    wait(1500);
    EXPECT_EQ(sounds(), std::vector<int>{14126});
    // The press comes about 20 s after the reminder. Had it not restarted the count, the next
    // reminder would fall some 10 s into the 25 s of silence checked below. With the restart it
    // comes between 25 s and 31 s after the press.
    wait(20000);
    pick(0, 1);
    EXPECT_EQ(sounds(), std::vector<int>{14106});
    wait(25000);
    EXPECT_EQ(sounds(), std::vector<int>{}) << "the press put it back to 30 s";
    wait(6000);
    EXPECT_EQ(sounds(), std::vector<int>{14126});
}

TEST_F(LevelTest, TheDoneButtonHidesThePanelAndTheOwnerMayDeleteIt) {
    LevelScn* levels = nullptr;
    int done = 0;
    bool hidden = false;
    objtest::Counter c;
    c.then = [&] {
        ++done;
        // Visibility is read inside the link because the panel is deleted on the next line. The
        // last button of the grid stands for the rest.
        hidden = !levels->background->isVisible() && !levels->buttons[4][3]->isVisible() &&
                 !levels->doneButton->isVisible();
        delete levels;
        levels = nullptr;
    };
    const auto l = c.link();
    levels = new LevelScn(20, &l, 1);
    turns(3);
    EXPECT_EQ(levels->doneButton->resourceId, 14121);
    EXPECT_EQ(sounds(), std::vector<int>{14128});
    click(605, 445);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(hidden);
    turns(3);
}

TEST_F(LevelTest, DroppingALevelSceneLeavesTheWindowBlackWithOutputOff) {
    // Output starts off so that the check for 1 shows the scene itself turned it on. Dropping the
    // scene must turn it off again.
    gameWindow->updateEnabled = 0;
    QXScriptableObject* scene = make("levels", "LevelScene");
    ASSERT_NE(scene, nullptr);
    LevelScene* ls = dynamic_cast<LevelScene*>(scene);
    ASSERT_NE(ls, nullptr);
    EXPECT_EQ(gameWindow->updateEnabled, 1);
    EXPECT_NE(gameWindow->background, nullptr);
    objtest::EventCount first(scene, "goToFirstScene");
    // Clearing the heap inside the event deletes the scene while its done button is still handling
    // the click.
    first.then = [] { theHeap.clear(); };
    turns(3);
    click(605, 445);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(gameWindow->updateEnabled, 0);
    turns(3);
}

TEST_F(LevelTest, ALevelButtonMadeByAScriptIsAnOrdinaryPushButton) {
    QXScriptableObject* b = make("b", "LevelButton", {"30", "40", "14116"});
    ASSERT_NE(b, nullptr);
    // The script name "LevelButton" does not give the C++ class LevelButton, so this cast must
    // fail and the one to RPButton must succeed.
    EXPECT_EQ(dynamic_cast<LevelButton*>(b), nullptr);
    RPButton* button = dynamic_cast<RPButton*>(b);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->x(), 30);
    objtest::EventCount hits(b, "hit");
    EXPECT_TRUE(hits.bound);
    turns(2);
    button->show();
    click(35, 45);
    EXPECT_EQ(hits.count, 1);
}

}  // namespace
