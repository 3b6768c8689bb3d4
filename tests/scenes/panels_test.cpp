// The settings, credits, club and progress-report panels and the
// intermission movie names.
#include <gtest/gtest.h>

#include "make-sample-disc/disc_gizmark.h"
#include "objects/rambient.h"
#include "objects/rtext.h"
#include "scenes/clubpanel.h"
#include "scenes/intermission.h"
#include "scenes/progressreport.h"
#include "scenes/settingspanel.h"
#include "scenes/shell_fixture.h"

namespace {

using shelltest::ShellFixture;
namespace hl = platform::headless;

using Closer = objtest::Counter;  // counts its calls, may run more

// Opens the shell's files and leaves the panels to the tests, which build them on the stack or
// delete them inside the close link.
class PanelTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        openShellFiles();
    }
};

// ---- intermission movie names ------------------------------------------------

TEST_F(PanelTest, ANewPlayerGetsTheEightMoviesThenNothingAndTheCounterStays) {
    // Room for the 11 characters of a name such as MVInt01.smk and its end mark.
    char name[12];
    for (int i = 1; i <= 8; ++i) {
        IntermissionMovies::instance().nextIntermissionMovieName(name);
        char want[12];
        std::snprintf(want, sizeof want, "MVInt%02d.smk", i);
        EXPECT_STREQ(name, want);
    }
    // Past the eighth movie the call writes an empty name and leaves the counter at 8, so further
    // calls can't run it up.
    for (int i = 0; i < 3; ++i) {
        IntermissionMovies::instance().nextIntermissionMovieName(name);
        EXPECT_STREQ(name, "");
    }
    EXPECT_EQ(playerDB->current.intermissionCount, 8);
}

TEST_F(PanelTest, TwoPlayersKeepSeparateMovieCounters) {
    char name[12];
    for (int i = 0; i < 3; ++i) IntermissionMovies::instance().nextIntermissionMovieName(name);
    // Ana's count of 3 is written before the switch; without that, coming back to her could not
    // give the fourth movie.
    playerDB->WriteCurPData();
    playerDB->SetPlayer("Bia");
    IntermissionMovies::instance().nextIntermissionMovieName(name);
    EXPECT_STREQ(name, "MVInt01.smk");
    playerDB->WriteCurPData();
    playerDB->SetPlayer("Ana");
    IntermissionMovies::instance().nextIntermissionMovieName(name);
    EXPECT_STREQ(name, "MVInt04.smk");
}

// ---- settings -----------------------------------------------------------------

TEST_F(PanelTest, ARecordWithAmbientOffOpensInTheOffState) {
    // Set before the panel is built, since the constructor picks the button pictures from the
    // record. Picture 1 marks the state in force and picture 2 the other one.
    playerDB->current.ambientOff = 1;
    Closer closer;
    const auto l = closer.link();
    Settings s(50, &l);
    EXPECT_EQ(s.onButton->currentFrame(), 2);
    EXPECT_EQ(s.offButton->currentFrame(), 1);
    EXPECT_EQ(s.panel->getZ(), 50);
    EXPECT_EQ(s.closeButton->getZ(), 51);
}

TEST_F(PanelTest, ASwitchTakesEffectWhenTheClickSoundEndsAlsoForTheStateInForce) {
    Closer closer;
    const auto l = closer.link();
    Settings s(50, &l);
    turns(3);
    EXPECT_EQ(s.offButton->currentFrame(), 2);  // on state
    click(145, 215);                           // off
    EXPECT_EQ(sounds(), std::vector<int>{14118});
    // The click sound starts at once, while the record and both pictures wait for its end; the 400
    // ms wait covers that.
    EXPECT_EQ(playerDB->current.ambientOff, 0) << "not before the sound ends";
    EXPECT_EQ(s.offButton->currentFrame(), 2);
    wait(400);
    EXPECT_EQ(playerDB->current.ambientOff, 1);
    EXPECT_EQ(s.onButton->currentFrame(), 2);
    EXPECT_EQ(s.offButton->currentFrame(), 1);
    // The state already in force is applied again.
    playerDB->current.ambientOff = 7;
    // The 7 put in the record shows that a click on the state already in force writes 1 again
    // instead of being skipped.
    click(145, 215);
    wait(400);
    EXPECT_EQ(playerDB->current.ambientOff, 1);
    EXPECT_EQ(s.onButton->currentFrame(), 2);
    // Switches the ambient animations back on, because the off state also acts outside this panel.
    setAmbientAnimsOff(0);
}

TEST_F(PanelTest, SettingsCloseFromEitherStateAndTheOwnerDeletesInsideTheLink) {
    for (int off : {0, 1}) {
        playerDB->current.ambientOff = int16_t(off);
        Closer closer;
        // Declared before the panel exists because the lambda holds it by reference; by the time
        // the link runs, it points to the panel to delete.
        Settings* s = nullptr;
        closer.then = [&] {
            delete s;
            s = nullptr;
        };
        const auto l = closer.link();
        s = new Settings(50, &l);
        turns(3);
        click(65, 215);
        wait(300);
        EXPECT_EQ(closer.calls, 1) << off;
        EXPECT_EQ(s, nullptr);
        // Lets the program run on after the panel was deleted inside its own button's call.
        turns(3);
    }
    setAmbientAnimsOff(0);
}

// ---- credits ------------------------------------------------------------------

TEST_F(PanelTest, CreditsPageThroughTheirFourPages) {
    Closer closer;
    const auto l = closer.link();
    Credits c(50, &l);
    turns(3);
    EXPECT_EQ(c.page, 0);
    // On the first and last page the button that would lead nowhere doesn't exist, so its pointer
    // is null and must be tested before use.
    EXPECT_EQ(c.previousButton, nullptr);
    ASSERT_NE(c.nextButton, nullptr);
    // Three presses of the next button lead from page 0 to page 3, the last; the wait lets each
    // press act at the button's pause before the next one comes.
    for (int i = 0; i < 3; ++i) {
        click(105, 215);
        wait(300);
    }
    EXPECT_EQ(c.page, 3);
    EXPECT_EQ(c.nextButton, nullptr);
    EXPECT_EQ(c.pagePicture->resourceId, 801);
    click(145, 215);
    wait(300);
    EXPECT_EQ(c.page, 2);
    EXPECT_NE(c.nextButton, nullptr);
    EXPECT_NE(c.previousButton, nullptr);
    EXPECT_EQ(c.pagePicture->resourceId, 20804);
    // Turning pages must not run the close link.
    EXPECT_EQ(closer.calls, 0);
}

TEST_F(PanelTest, APressBeforeTheFirstPauseActsAtThatPause) {
    Closer closer;
    const auto l = closer.link();
    Credits c(50, &l);
    // Pressed at once, while the button still runs to its first pause
    // (50 ms at 20 pictures a second).
    mouse(true, 105, 215);
    EXPECT_EQ(sounds(), std::vector<int>{14113});
    EXPECT_EQ(c.page, 0);
    // 100 ms takes the button past its 50 ms pause. The mouse is still down when the page turns,
    // so the press alone does it and no release is needed.
    wait(100);
    EXPECT_EQ(c.page, 1);
    mouse(false, 105, 215);
}

// Builds a fresh panel for each page and presses next 0 to 3 times before closing, so the close
// button is tried with each set of neighbouring buttons.
TEST_F(PanelTest, CreditsCloseOnEveryPage) {
    for (int pages = 0; pages < 4; ++pages) {
        Closer closer;
        Credits* c = nullptr;
        closer.then = [&] {
            delete c;
            c = nullptr;
        };
        const auto l = closer.link();
        c = new Credits(50, &l);
        turns(3);
        for (int i = 0; i < pages; ++i) {
            click(105, 215);
            wait(300);
        }
        click(65, 215);
        wait(300);
        EXPECT_EQ(closer.calls, 1) << pages;
        EXPECT_EQ(c, nullptr);
        turns(3);
    }
}

// ---- club ---------------------------------------------------------------------

TEST_F(PanelTest, TheSixthClubButtonClosesWithTheMenuAlreadyGone) {
    Closer closer;
    ClubScn* club = nullptr;
    bool menuGone = false;
    // Looks at the club from inside its close link, before deleting it: both the menu and the
    // character page must be gone by then.
    closer.then = [&] {
        menuGone = club->menu == nullptr && club->character == nullptr;
        delete club;
        club = nullptr;
    };
    const auto l = closer.link();
    club = new ClubScn(50, &l);
    turns(3);
    EXPECT_NE(ResourceRegistry::openFile("Ss.grp"), nullptr);
    // Buttons stand 50 pixels apart from x 20, so the sixth, with index 5, starts at 270 and is
    // pressed at 275.
    click(20 + 50 * 5 + 5, 25);
    EXPECT_EQ(closer.calls, 1);
    EXPECT_TRUE(menuGone);
    // The group file must close together with the club, although it was open while the club lived.
    EXPECT_EQ(ResourceRegistry::openFile("Ss.grp"), nullptr);
    bool loaded = false;
    for (auto* e = ResourceRegistry::groups.head; e; e = e->next)
        loaded |= e->item->groupId == 14122 && !e->item->unloadPending;
    EXPECT_FALSE(loaded);
    turns(3);
}

TEST_F(PanelTest, ClubPagesOpenAndGoBackAPressOutsideOnlySounds) {
    Closer closer;
    const auto l = closer.link();
    ClubScn club(50, &l);
    turns(3);
    // Pressed, released outside: the press sound and nothing else.
    mouse(true, 25, 25);
    mouse(false, 400, 400);
    // The sound belongs to the press and the page change to the release: letting go outside the
    // button leaves the menu as it was.
    EXPECT_EQ(sounds(), std::vector<int>{14107});
    EXPECT_NE(club.menu, nullptr);
    // A second press while it plays starts a new one.
    RSound* first = club.pressSound;
    mouse(true, 75, 25);
    // A press replaces the sound object that is still playing, so a pointer kept from an earlier
    // press must not be used after this.
    EXPECT_NE(club.pressSound, first);
    EXPECT_EQ(sounds(), std::vector<int>{14107});
    mouse(false, 75, 25);
    // The release over the button opens the page. Menu and character page replace each other, so
    // one of the two pointers is null in both states.
    ASSERT_NE(club.character, nullptr);
    EXPECT_EQ(club.menu, nullptr);
    EXPECT_EQ(club.character->picture->resourceId, 14130);
    click(25, 105);
    EXPECT_NE(club.menu, nullptr);
    EXPECT_EQ(club.character, nullptr);
    wait(400);
    // The panel clears its pointer when the sound has ended, so pressSound may be null at any
    // later time.
    EXPECT_EQ(club.pressSound, nullptr) << "deleted at its end";
}

// ---- progress report ----------------------------------------------------------

class ProgressTest : public PanelTest {
protected:
    // Builds the report without a close link, for tests that don't press the close button. Scores
    // must be in the record before this call, since the rows are filled from it here.
    ProgressReport* open() {
        report = new ProgressReport(50, nullptr);
        report->open();
        return report;
    }
    // The report goes before the base fixture's teardown; the pointer is null if a close link has
    // already deleted it.
    void TearDown() override {
        delete report;
        PanelTest::TearDown();
    }
    // Finds the row by puzzle number, as the table's order need not follow those numbers; -1 if no
    // row has it.
    int rowOf(int puzzle) const {
        for (int i = 0; i < kProgressRows; ++i)
            if (ProgressRowTable[i].puzzle == puzzle) return i;
        return -1;
    }
    ProgressReport* report = nullptr;
};

// The share is right * 100 / (right + wrong) with the fraction dropped: 2 of 3 gives 66 and 4 of 7
// gives 57. A share that comes to 0 shows nothing, even with a right answer, as 1 of 201 does. The
// number right is padded to four places, which 1234 fills.
TEST_F(ProgressTest, PuzzleRowsShowTheirShareOfRightAnswers) {
    const struct {
        int puzzle, right, wrong, bar;
        const char* percent;
        const char* tally;
    } cases[] = {
        {0, 0, 9, 0, nullptr, nullptr},
        {2, 1, 200, 0, nullptr, nullptr},
        {3, 2, 1, 66, "  66%", "   2 respostas certas de 3"},
        {4, 3, 0, 100, " 100%", "   3 respostas certas de 3"},
        {5, 4, 3, 57, "  57%", "   4 respostas certas de 7"},
        {14, 1234, 0, 100, " 100%", "1234 respostas certas de 1234"},
    };
    for (const auto& c : cases) {
        playerDB->current.puzzleScores[c.puzzle].puzzleRight = int16_t(c.right);
        playerDB->current.puzzleScores[c.puzzle].puzzleWrong = int16_t(c.wrong);
    }
    open();
    for (const auto& c : cases) {
        const ProgressReport::RowParts& r = report->rows[rowOf(c.puzzle)];
        // A null percent marks a case whose row must stay without bar, percentage and tally.
        if (!c.percent) {
            EXPECT_EQ(r.bar, nullptr) << c.puzzle;
            EXPECT_EQ(r.percent, nullptr);
            EXPECT_EQ(r.tally, nullptr);
            continue;
        }
        ASSERT_NE(r.bar, nullptr) << c.puzzle;
        // The bar's picture number is the percentage itself.
        EXPECT_EQ(r.bar->currentFrame(), c.bar);
        EXPECT_EQ(r.bar->getZ(), 60);
        EXPECT_EQ(r.percent->caption(), c.percent);
        EXPECT_EQ(r.tally->caption(), c.tally);
        EXPECT_EQ(r.tally->getZ(), 62);
        const ProgressRow& row = ProgressRowTable[rowOf(c.puzzle)];
        EXPECT_EQ(r.percent->x(), row.x + 25);
    }
}

// Game rows count everSolved over five areas: areas 0, 2 and 4 make 3, so the bar shows picture 3
// and the text 60%. Here the bar counts areas, unlike the puzzle rows, and the percentage isn't
// padded.
TEST_F(ProgressTest, GameRowsCountTheAreasEverFinished) {
    for (int a : {0, 2, 4}) playerDB->current.stages[a].everSolved = 1;
    playerDB->current.stages[1].bridgeUp = 1;  // solved now but not counted here
    for (int a = 0; a < 5; ++a) playerDB->current.beetleAreas[a].everSolved = 1;
    open();
    const ProgressReport::RowParts& eq = report->rows[rowOf(6)];
    ASSERT_NE(eq.bar, nullptr);
    EXPECT_EQ(eq.bar->currentFrame(), 3);
    EXPECT_EQ(eq.percent->caption(), "60%");
    EXPECT_EQ(eq.tally, nullptr);
    const ProgressReport::RowParts& beetle = report->rows[rowOf(13)];
    EXPECT_EQ(beetle.bar->currentFrame(), 5);
    EXPECT_EQ(beetle.percent->caption(), "100%");
    // No area of this game was finished, so its row has no bar at all.
    EXPECT_EQ(report->rows[rowOf(21)].bar, nullptr);
}

// With an empty record no row may have a bar or a percentage, and the name is still shown.
TEST_F(ProgressTest, ANewPlayerSeesOnlyTheName) {
    open();
    ASSERT_NE(report->playerName, nullptr);
    EXPECT_EQ(report->playerName->caption(), "Ana");
    EXPECT_EQ(report->playerName->getZ(), 62);
    for (const auto& r : report->rows) {
        EXPECT_EQ(r.bar, nullptr);
        EXPECT_EQ(r.percent, nullptr);
    }
}

// The cut falls at 35 characters even inside a word: this label ends in "sem pon".
TEST_F(ProgressTest, TheLabelIsCutAtThirtyFiveCharacters) {
    tallyText = "uma etiqueta muito comprida sem ponto nenhum aqui";
    // The group file is closed before it is written again and then reopened, so that the new label
    // is the one read.
    ResourceRegistry::closeGroupFile("pr.grp");
    writeShellFiles();
    ResourceRegistry::openGroupFile("pr.grp");
    EXPECT_EQ(ProgressReport::tallyLabel(), tallyText.substr(0, 35));
}

// The word agrees with the number right and not with the total: 1 of 2 takes "certa", 2 of 2 takes
// "certas".
TEST_F(ProgressTest, TheDiscsTallyAgreesWithItsCount) {
    tallyText = sampledisc::kTallyLabel;
    ResourceRegistry::closeGroupFile("pr.grp");
    writeShellFiles();
    ResourceRegistry::openGroupFile("pr.grp");
    const struct {
        int puzzle, right, wrong;
        const char* tally;
    } cases[] = {
        {0, 0, 2, nullptr},
        {2, 1, 0, "   1 certa de 1"},
        {3, 1, 1, "   1 certa de 2"},
        {4, 2, 0, "   2 certas de 2"},
        {5, 2, 1, "   2 certas de 3"},
    };
    for (const auto& c : cases) {
        playerDB->current.puzzleScores[c.puzzle].puzzleRight = int16_t(c.right);
        playerDB->current.puzzleScores[c.puzzle].puzzleWrong = int16_t(c.wrong);
    }
    open();
    for (const auto& c : cases) {
        const RText* tally = report->rows[rowOf(c.puzzle)].tally;
        if (!c.tally) {
            EXPECT_EQ(tally, nullptr) << c.puzzle;
            continue;
        }
        ASSERT_NE(tally, nullptr) << c.puzzle;
        EXPECT_EQ(tally->caption(), c.tally);
    }
    // A label that offers no choice of form comes back unchanged, also for a count of 1.
    EXPECT_EQ(ProgressReport::labelFor("certas de", 1), "certas de");
}

TEST_F(ProgressTest, AMissingLabelIsReportedOnceAndLeftEmpty) {
    ResourceRegistry::closeGroupFile("pr.grp");
    playerDB->current.puzzleScores[0].puzzleRight = 1;
    playerDB->current.puzzleScores[2].puzzleRight = 1;
    // Empties the log so that the count below covers this report alone.
    hl::clearMessageBoxLog();
    open();
    // Two rows need the label, but the failed lookup is told to the player a single time.
    EXPECT_EQ(hl::messageBoxLog().size(), 1u);
    // The empty label leaves the two spaces around it: the padded 1, a space, nothing, a space and
    // the total 1.
    EXPECT_EQ(report->rows[0].tally->caption(), "   1  1");
}

TEST_F(ProgressTest, TheCloseButtonCallsTheLinkOnceAtItsPause) {
    Closer closer;
    // Sets the fixture's pointer to null as well, so that TearDown doesn't delete the report a
    // second time.
    closer.then = [&] {
        delete report;
        report = nullptr;
    };
    const auto l = closer.link();
    report = new ProgressReport(50, &l);
    report->open();
    turns(3);
    click(15, 15);
    EXPECT_EQ(sounds(), std::vector<int>{14108});
    wait(300);
    EXPECT_EQ(closer.calls, 1);
    EXPECT_EQ(report, nullptr);
    turns(3);
}

}  // namespace
