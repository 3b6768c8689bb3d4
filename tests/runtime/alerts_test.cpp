// Script error alerts (the 255-character limit and its announcement, the
// run log) and the script classes "MsgBox" and "DlgBox".
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/qxscriptable.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "runtime/alerts.h"

namespace {

// The message box log, the queued dialog answers and the run log are global, so they are reset on
// both sides of each test.
class AlertsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        platform::dialog::reset();
    }
    void TearDown() override {
        closeGameLog();
        platform::headless::reset();
        platform::dialog::reset();
    }
    static const std::vector<platform::headless::MessageBoxRecord>& boxes() {
        return platform::headless::messageBoxLog();
    }
};

TEST_F(AlertsTest, TextsUpTo255AreShownWholeLongerOnesAreAnnouncedAndCut) {
    reportScriptError("%s", std::string(255, 'a').c_str());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, std::string(255, 'a'));
    EXPECT_EQ(boxes()[0].title, "Alert");
    EXPECT_EQ(boxes()[0].flags, 0x2000u);

    platform::headless::clearMessageBoxLog();
    // The text comes to 256 characters, one over the limit. The announcement gets a box of its
    // own, and the second box loses the 7 at the end.
    reportScriptError("%s%d", std::string(255, 'b').c_str(), 7);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].text, "The following error message is too long!");
    EXPECT_EQ(boxes()[1].text, std::string(255, 'b'));
}

TEST_F(AlertsTest, ErrorsGoToTheRunLog) {
    // The process number keeps test runs going on at the same time from writing to one file.
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-alerts_log.txt";
    ASSERT_TRUE(openGameLog(path));
    reportScriptError("Resource %d not found", 42);
    gameLog("dialog %d -> %d", 146, 1);
    // Closed before it is read, so that both lines have reached the file.
    closeGameLog();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "script error: Resource 42 not found\ndialog 146 -> 1\n");
    std::remove(path.c_str());
}

TEST_F(AlertsTest, FatalErrorsEndWithMinusOne) {
    // The statement runs in a child process, as it ends the program. An exit status keeps the low
    // 8 bits, so -1 arrives as 255.
    EXPECT_EXIT(
        {
            reportFatalScriptError("gone %s", "now");
        },
        ::testing::ExitedWithCode(255), "");
}

struct BoxCase {
    std::vector<const char*> words;
    int answer;  // headless button answer
    uint32_t flags;
    const char* caption;
    const char* returnValue;
};

TEST_F(AlertsTest, MsgBoxShowsItsTypeAndReadsBackTheAnswer) {
    // Type 1 adds 4 to the base flags 0x2000 and type 2 adds 1, while "48" is used as the flags
    // itself, without the base. Script answers are numbered by button: headless answer 6 reads as
    // "1" and 7 as "2".
    const BoxCase cases[] = {
        {{"Quer?", "1", "Pergunta"}, 7, 0x2004, "Pergunta", "2"},
        {{"Quer?", "1", "Pergunta"}, 6, 0x2004, "Pergunta", "1"},
        {{"Olá"}, 1, 0x2000, "", "1"},
        {{"Ok?", "2"}, 2, 0x2001, "", "2"},
        {{"Ok?", "2"}, 1, 0x2001, "", "1"},
        {{"raw", "48"}, 1, 48, "", "1"},
    };
    for (const BoxCase& c : cases) {
        platform::headless::clearMessageBoxLog();
        // Queued before the object is made, because the box is shown and answered during create.
        platform::headless::queueMessageBoxAnswer(c.answer);
        std::vector<const char*> words = c.words;
        QXScriptableObject* box = nullptr;
        // The argument list of create is variadic and ends at QXArgEnd, so a vector cannot be
        // passed on and each word count needs its own call.
        switch (words.size()) {
            case 1: box = QXScriptableObject::create("MsgBox", words[0], QXArgEnd); break;
            case 2: box = QXScriptableObject::create("MsgBox", words[0], words[1], QXArgEnd); break;
            default: box = QXScriptableObject::create("MsgBox", words[0], words[1], words[2], QXArgEnd); break;
        }
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].text, c.words[0]);
        EXPECT_EQ(boxes()[0].flags, c.flags);
        EXPECT_EQ(boxes()[0].title, c.caption);
        EXPECT_STREQ(box->getProperty("returnValue"), c.returnValue);
        // The answer cannot be set by a script: in the first case it reads "2" before and after
        // this write.
        box->setProperty("returnValue", "1");
        EXPECT_STREQ(box->getProperty("returnValue"), c.returnValue);
        EXPECT_EQ(box->clone(), nullptr);
        delete box;
    }
}

TEST_F(AlertsTest, DlgBoxShowsTheDialogWhileItIsMade) {
    // The dialog runs inside create, so its answer has to be waiting by then.
    platform::dialog::queueAnswer(141, 2);
    QXScriptableObject* d = QXScriptableObject::create("DlgBox", "141", QXArgEnd);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(platform::dialog::log().size(), 1u);
    EXPECT_EQ(platform::dialog::log()[0].number, 141);
    EXPECT_EQ(platform::dialog::log()[0].answer, 2);
    EXPECT_EQ(d->clone(), nullptr);
    delete d;
}

}  // namespace
