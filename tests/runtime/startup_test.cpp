// The start-up check and the settings file through the headless backend:
// every branch shows its dialog, and the disc question repeats on "O&k".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "framework/core/drive_fixture.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/ini.h"
#include "runtime/settings.h"
#include "runtime/startup.h"

namespace {

class StartupTest : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        platform::headless::reset();
        platform::dialog::reset();
        clearSettings();
        // A lambda left here by an earlier test may refer to that test's locals, which no longer
        // exist.
        hook = nullptr;
        writeSettings("[Zirandola]\nPath1=d:\\install\\\nCDDrive=d:\\disc\\\n");
        // This lambda captures nothing and passes each record to the static member, so a test can
        // set a capturing function there without touching the log hook.
        platform::dialog::setLogHook([](const platform::dialog::Record& r) {
            if (hook) hook(r);
        });
    }
    void TearDown() override {
        platform::dialog::reset();
        platform::ini::setSettingsFile("");
        DriveFixture::TearDown();
    }
    // The temporary stream closes at the end of its statement, so the text is completely on disk
    // before the file is made the settings file.
    void writeSettings(const std::string& text) {
        std::ofstream(host("zebapps.ini")) << text;
        platform::ini::setSettingsFile(host("zebapps.ini"));
    }
    // The size is what counts, because a file of zero bytes is treated as no disc; the byte value
    // is arbitrary.
    void writeDisc(size_t bytes) { write("disc/assets/wscommon.grp", std::vector<uint8_t>(bytes, 7)); }
    static std::vector<int> shown() {
        std::vector<int> n;
        for (const auto& r : platform::dialog::log()) n.push_back(r.number);
        return n;
    }

    static std::function<void(const platform::dialog::Record&)> hook;
};

std::function<void(const platform::dialog::Record&)> StartupTest::hook;

struct CheckCase {
    const char* name;
    bool wave;
    int depth;
    // Pairs of dialog number and button number, queued before the check runs; for dialog 140,
    // button 1 is Yes and 2 is No.
    std::vector<std::pair<int, int>> answers;
    int result;
    std::vector<int> dialogs;
};

TEST_F(StartupTest, EachBranchShowsItsDialog) {
    const CheckCase cases[] = {
        {"no wave device", false, 16, {}, kStartupNoWaveDevice, {129}},
        {"four bits", true, 4, {}, kStartupTooFewColors, {130}},
        {"sixteen bits, No", true, 16, {{140, 2}}, kStartupDeepScreenEnded, {140}},
        {"sixteen bits, Yes", true, 16, {{140, 1}}, kStartupOk, {140}},
        {"eight bits", true, 8, {}, kStartupOk, {}},
    };
    // With the disc file in place, dialog 133 stays away and each case shows just the dialog of
    // its own branch.
    writeDisc(10);
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the settings would otherwise carry over from the previous case, and its
        // dialogs would be counted again.
        platform::dialog::reset();
        clearSettings();
        platform::dialog::setWaveDevicePresent(c.wave);
        platform::dialog::setColorDepth(c.depth);
        for (auto [n, b] : c.answers) platform::dialog::queueAnswer(n, b);
        EXPECT_EQ(checkEnvironment(), c.result);
        EXPECT_EQ(shown(), c.dialogs);
    }
}

// The wave device is checked before the settings are read, so both strings are still as
// clearSettings left them in SetUp.
TEST_F(StartupTest, NoWaveDeviceLeavesTheSettingsUnread) {
    platform::dialog::setWaveDevicePresent(false);
    EXPECT_EQ(checkEnvironment(), kStartupNoWaveDevice);
    EXPECT_STREQ(Path1, "");
    EXPECT_STREQ(CDDrive, "");
}

TEST_F(StartupTest, AnEmptyValueFailsWithDialog131) {
    writeDisc(10);
    // The first text has an empty Path1; the second has a good Path1 but only blanks for CDDrive,
    // which trimming leaves empty. A key that is present but empty is an error, while a missing
    // key gets its default.
    for (const char* text : {"[Zirandola]\nPath1=\n", "[zirandola]\nPATH1 = d:\\x\\\nCDDrive=   \n"}) {
        SCOPED_TRACE(text);
        platform::dialog::reset();
        writeSettings(text);
        EXPECT_EQ(checkEnvironment(), kStartupNoSettings);
        EXPECT_EQ(shown(), std::vector<int>{131});
    }
}

TEST_F(StartupTest, MissingFileOrKeysGiveTheDefaults) {
    // The key is there but in another section, so it must not be found.
    writeSettings("[Other]\nPath1=x\n");
    EXPECT_EQ(readSettings(), 1);
    EXPECT_STREQ(Path1, kDefaultPath1);
    EXPECT_STREQ(CDDrive, kDefaultCDDrive);
    platform::ini::setSettingsFile(host("missing.ini"));
    EXPECT_EQ(readSettings(), 1);
    EXPECT_STREQ(Path1, kDefaultPath1);
}

TEST_F(StartupTest, LongValuesAreCutTo255Characters) {
    // 400 characters are stored as the first 255, and the read still reports success instead of
    // refusing the value.
    writeSettings("[Zirandola]\nPath1=" + std::string(400, 'a') + "\n");
    EXPECT_EQ(readSettings(), 1);
    EXPECT_EQ(std::string(Path1), std::string(255, 'a'));
}

TEST_F(StartupTest, DiscQuestionRepeatsOnOkAndEndsOnCancel) {
    // Three times button 1 asks again and then button 2 ends the check, so the log holds four
    // dialogs.
    for (int i = 0; i < 3; ++i) platform::dialog::queueAnswer(133, 1);
    platform::dialog::queueAnswer(133, 2);
    EXPECT_EQ(checkEnvironment(), kStartupNoDisc);
    EXPECT_EQ(shown(), (std::vector<int>{133, 133, 133, 133}));
}

TEST_F(StartupTest, AnEmptyDiscFileCountsAsMissing) {
    writeDisc(0);
    platform::dialog::queueAnswer(133, 2);
    EXPECT_EQ(checkEnvironment(), kStartupNoDisc);
    EXPECT_EQ(shown(), std::vector<int>{133});
}

// The first question finds no disc and is answered with 1. While the second is up the hook writes
// the file, so the look after that answer succeeds. The third answer, which would cancel, is not
// used.
TEST_F(StartupTest, TheGameStartsWhenTheDiscAppearsBetweenTwoAnswers) {
    platform::dialog::queueAnswer(133, 1);
    platform::dialog::queueAnswer(133, 1);
    platform::dialog::queueAnswer(133, 2);
    int seen = 0;
    hook = [&](const platform::dialog::Record&) {
        if (++seen == 2) writeDisc(5);
    };
    EXPECT_EQ(checkEnvironment(), kStartupOk);
    EXPECT_EQ(shown(), (std::vector<int>{133, 133}));
}

TEST_F(StartupTest, NeitherButtonGoesOnWithoutTheDisc) {
    // Button 0 is neither the repeat (1) nor the cancel (2). The check then ends with success
    // although there is still no disc file.
    platform::dialog::queueAnswer(133, 0);
    EXPECT_EQ(checkEnvironment(), kStartupOk);
}

TEST(IniTest, SectionsAndKeysIgnoreCaseAndValuesAreTrimmed) {
    // Mixed line ends, blanks inside the brackets and around the key, and a line without "=" must
    // all be accepted. The blank inside "c:\x y\" belongs to the value and stays.
    const std::string text = "; comment\n[A]\nk=1\n[ Zirandola ]\r\n  PaTh1 =  c:\\x y\\  \r\nk2\n[B]\nPath1=no\n";
    std::string v;
    ASSERT_TRUE(platform::ini::findValue(text, "zirandola", "path1", &v));
    EXPECT_EQ(v, "c:\\x y\\");
    // The key exists in [A] only, so the search must stay inside the named section.
    EXPECT_FALSE(platform::ini::findValue(text, "Zirandola", "k", &v));
    EXPECT_FALSE(platform::ini::findValue(text, "C", "Path1", &v));
}

}  // namespace

namespace {

TEST_F(StartupTest, ABareSettingsNameIsLookedForByOptionThenHereThenInTheUserFolder) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv
    // below.
    const std::string savedValue = saved ? saved : "";
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", host("config").c_str(), 1), 0);
    write("config/brumelos/zebapps.ini", {'x'});
    platform::ini::setSettingsFile("");
    // SetUp wrote this file into the current folder, where it would be found first and hide the
    // one in the user folder.
    std::filesystem::remove(host("zebapps.ini"));
    EXPECT_EQ(platform::ini::locate("zebapps.ini"), host("config") + "/brumelos/zebapps.ini");
    write("zebapps.ini", {'y'});  // the current folder (D:\) comes first
    // Compared as paths and not as text, so a doubled separator makes no difference.
    EXPECT_EQ(std::filesystem::path(platform::ini::locate("zebapps.ini")), std::filesystem::path(host("zebapps.ini")));
    // The chosen path comes back as it was given, whatever name is asked for.
    platform::ini::setSettingsFile("/elsewhere/chosen.ini");  // the option comes before both
    EXPECT_EQ(platform::ini::locate("zebapps.ini"), "/elsewhere/chosen.ini");
    if (saved) setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
