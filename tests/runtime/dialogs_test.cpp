// Dialogs by number: the table's texts, the one-at-a-time guard, missing
// numbers and the headless answers.
#include <gtest/gtest.h>

#include <string>

#include "platform/dialog.h"
#include "platform/headless.h"
#include "runtime/dialogs.h"

namespace {

// Looks dialogs up by number and runs them through showDialog without a screen, where queued
// answers or defaults stand in for the user. Each shown or missing dialog leaves a record in the
// platform's log, which the tests read to see how an answer came about. Log, queued answers and
// hook are shared state, so the dialog layer is reset around each test.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        platform::dialog::reset();
    }
    void TearDown() override { platform::dialog::reset(); }
};

TEST_F(DialogsTest, TextsAndButtonsAreTheProgramsOwn) {
    struct Want {
        int number;
        std::vector<std::string> lines;
        std::vector<std::string> buttons;
    };
    // An empty list of lines marks a dialog that shows a picture; for those only the picture flag
    // and the buttons are compared.
    const Want wants[] = {
        {129,
         {"Não foi detectada nenhuma placa de som.",
          "É necessária uma placa de som para executar Os Brumelos - 3ª Série"},
         {"&OK"}},
        {130, {"Você precisa ajustar seu monitor para 256 cores para executar Os Brumelos - 3ª Série"}, {"&OK"}},
        {131, {"A informação do perfil do Windows está incorreta.", "Por favor, reinstale o programa."}, {"&OK"}},
        {133, {"Por favor, insira o CD Os Brumelos - 3ª Série"}, {"O&k", "&Cancelar"}},
        {134, {}, {"&Sair", "&Continuar"}},
        {140, {}, {"&Sim", "&Não"}},
        {144, {}, {"&Desabilitar as animações de background", "&Deixar como está"}},
        {146, {}, {"&Sim", "&Não"}},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.number);
        const platform::dialog::Definition* d = platform::dialog::find(w.number);
        ASSERT_NE(d, nullptr);
        if (!w.lines.empty()) {
            EXPECT_FALSE(d->picture);
            EXPECT_STREQ(d->caption, "Quillmoor");
            ASSERT_EQ(d->lines.size(), w.lines.size());
            for (size_t i = 0; i < w.lines.size(); ++i) EXPECT_EQ(d->lines[i], w.lines[i]);
        } else {
            EXPECT_TRUE(d->picture);
        }
        ASSERT_EQ(d->buttons.size(), w.buttons.size());
        for (size_t i = 0; i < w.buttons.size(); ++i) {
            EXPECT_EQ(d->buttons[i].text, w.buttons[i]);
            // Button ids follow the position and start at 1, so in 133 "O&k" is 1 and "&Cancelar"
            // is 2.
            EXPECT_EQ(d->buttons[i].id, static_cast<int>(i) + 1);
        }
        EXPECT_EQ(platform::dialog::enterButton(*d), 1);
        // Escape gives 2 also where no button has that number.
        EXPECT_EQ(platform::dialog::escapeButton(*d), 2);
    }
    EXPECT_EQ(platform::dialog::plainText("O&k"), "Ok");
}

TEST_F(DialogsTest, UnknownNumbersReturnMinusOneAndAreLogged) {
    for (int n : {128, 135, 139, 5000}) {
        EXPECT_EQ(showDialog(n), -1);
        ASSERT_FALSE(platform::dialog::log().empty());
        // A missing number is logged too, with its own flag, so the log tells it from a dialog
        // that was shown.
        EXPECT_EQ(platform::dialog::log().back().number, n);
        EXPECT_TRUE(platform::dialog::log().back().missing);
    }
}

TEST_F(DialogsTest, AnswersAreTakenInOrderPerNumberThenTheDefault) {
    // Each number has its own queue: 146 gets 2 and then 1, and the 2 for 133 waits untouched
    // between them. The third question of 146 finds its queue empty and gets the default, 1.
    platform::dialog::queueAnswer(146, 2);
    platform::dialog::queueAnswer(133, 2);
    platform::dialog::queueAnswer(146, 1);
    EXPECT_EQ(showDialog(146), 2);
    EXPECT_EQ(showDialog(146), 1);
    EXPECT_EQ(showDialog(133), 2);
    EXPECT_EQ(showDialog(146), 1);
    EXPECT_TRUE(platform::dialog::log().back().defaulted);
    EXPECT_FALSE(platform::dialog::log().front().defaulted);
}

TEST_F(DialogsTest, ARepeatedUnansweredQuestionEndsOnEscape) {
    int answer = 1, asked = 0;
    // The cap of 1000 only keeps the test from running forever if the answer never changes.
    while (answer == 1 && asked < 1000) {
        answer = showDialog(133);
        ++asked;
    }
    EXPECT_EQ(answer, 2);
    // The first 99 questions get the default 1 and the 100th gets 2, the Escape answer, so a loop
    // that asks until the disc is there comes to an end.
    EXPECT_EQ(asked, 100);
}

// Starts at 99, a value not expected from showDialog, so that a 0 later proves the hook ran and
// was turned away.
int nestedResult = 99;

TEST_F(DialogsTest, OnlyOneDialogAtATime) {
    // The hook runs while showDialog(146) is still busy, which makes the call for 140 a nested
    // one.
    platform::dialog::setLogHook([](const platform::dialog::Record& r) {
        if (r.number == 146) nestedResult = showDialog(140);
    });
    EXPECT_FALSE(dialogShowing());
    EXPECT_EQ(showDialog(146), 1);
    EXPECT_EQ(nestedResult, 0);
    // The refused dialog leaves no record; only 146 is in the log.
    ASSERT_EQ(platform::dialog::log().size(), 1u);
    EXPECT_FALSE(dialogShowing());
    // The guard is released once the first dialog ends, so the same number now works.
    EXPECT_EQ(showDialog(140), 1);
}

}  // namespace
