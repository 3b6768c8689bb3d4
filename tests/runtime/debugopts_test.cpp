// "DbgParms.txt": keywords in file order, values as written, comments and
// unknown keywords skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/drive_fixture.h"
#include "framework/core/qxpath.h"
#include "runtime/debugopts.h"
#include "runtime/settings.h"

namespace {

// Feeds option text to the parser and reads the results back through the dbg getters, the search
// path and CDDrive. Most tests pass the text straight to applyDbgParms through apply(), while the
// last two write a real DbgParms.txt and go through readDbgParms. The options are global state, so
// they are reset on both sides of each test, and the cache hook is taken out again afterwards.
class DebugOptsTest : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        resetDbgParms();
        clearSettings();
    }
    void TearDown() override {
        resetDbgParms();
        dbgSuspendFileCacheHook = nullptr;
        DriveFixture::TearDown();
    }
    static void apply(const std::string& text) { applyDbgParms(text.data(), static_cast<int64_t>(text.size())); }
    static std::vector<std::string> path() {
        std::vector<std::string> out;
        for (auto* e = searchPath.head; e; e = e->next) out.push_back(e->item->name);
        return out;
    }
};

TEST_F(DebugOptsTest, AddPathFoldersKeepFileOrderAndSpelling) {
    apply("ADDPATH C:\\One\\Dir\n# addpath c:\\comment\r\n; nocaching\n/ x\n\n  addpath \"c:\\two words\"\r\nfrobnicate c:\\x\n");
    QXPathDirectory::add("d:\\Scripts\\");
    // Both folders gain a closing backslash and the quotes are dropped, but the letter case stays.
    // The lines starting with #, ; and / have no effect, so caching is still on.
    EXPECT_EQ(path(), (std::vector<std::string>{"C:\\One\\Dir\\", "c:\\two words\\", "d:\\Scripts\\"}));
    EXPECT_EQ(dbgCachingEnabled(), 1);
}

TEST_F(DebugOptsTest, ValuesAndFlags) {
    apply("outputtvr1dataset first.txt\noutputtvr1visit Second.TXT\noutputtvr2visit b.txt extra words\n"
          "outputtvr3dataset c.txt\noutputtvr2beetlescrambleorder order.txt\ntvrvisit 4\ndisplaydatasets\n");
    // The dataset and visit keywords share one field per number, so the later line wins: first.txt
    // is replaced by Second.TXT.
    EXPECT_STREQ(dbgTvr1OutputFile(), "Second.TXT");
    // A value ends at the first space, so "extra words" is dropped.
    EXPECT_STREQ(dbgTvr2OutputFile(), "b.txt");
    EXPECT_STREQ(dbgTvr3OutputFile(), "c.txt");
    EXPECT_STREQ(dbgBeetleScrambleOrderFile(), "order.txt");
    EXPECT_EQ(dbgTvrVisit(), 4);
    EXPECT_EQ(dbgDisplayDataSets(), 1);
    dbgSetTvrVisit(2);
    dbgSetDisplayDataSets(0);
    EXPECT_EQ(dbgTvrVisit(), 2);
    EXPECT_EQ(dbgDisplayDataSets(), 0);
}

TEST_F(DebugOptsTest, StartValuesAndNonNumbers) {
    EXPECT_EQ(dbgTvr1OutputFile(), nullptr);
    EXPECT_EQ(dbgBeetleScrambleOrderFile(), nullptr);
    EXPECT_EQ(dbgTvrVisit(), 0);
    apply("tvrvisit many\n");
    // A word that is no number leaves 0 here.
    EXPECT_EQ(dbgTvrVisit(), 0);
}

// The hook's lambda captures nothing, so the counter it raises has to live outside the test.
int suspends = 0;

TEST_F(DebugOptsTest, NoCachingClearsTheFlagAndSuspendsTheCache) {
    suspends = 0;
    dbgSuspendFileCacheHook = [] { ++suspends; };
    apply("NoCaching\n");
    EXPECT_EQ(dbgCachingEnabled(), 0);
    EXPECT_EQ(suspends, 1);
}

TEST_F(DebugOptsTest, CdPathReplacesTheDiscRootAndMayEmptyIt) {
    std::snprintf(CDDrive, sizeof CDDrive, "d:\\");
    apply("cdpath E:\\Disc\\\n");
    EXPECT_STREQ(CDDrive, "E:\\Disc\\");
    apply("cdpath\n");
    // A keyword without a value is still carried out: the root becomes empty and does not keep
    // E:\Disc\.
    EXPECT_STREQ(CDDrive, "");
}

TEST_F(DebugOptsTest, LongTokensAreCutToTheirField) {
    apply("outputtvr3dataset " + std::string(300, 'x') + "\n");
    ASSERT_NE(dbgTvr3OutputFile(), nullptr);
    // Of the 300 characters 255 are kept; the rest is cut off and the option still counts.
    EXPECT_EQ(std::string(dbgTvr3OutputFile()), std::string(255, 'x'));
}

TEST_F(DebugOptsTest, TheFileIsReadFromTheCurrentFolder) {
    readDbgParms();  // none: nothing changes
    EXPECT_EQ(dbgTvrVisit(), 0);
    const std::string text = "tvrvisit 3\r\naddpath c:\\a\r\n";
    write("DbgParms.txt", std::vector<uint8_t>(text.begin(), text.end()));
    readDbgParms();
    EXPECT_EQ(dbgTvrVisit(), 3);
    EXPECT_EQ(path(), std::vector<std::string>{"c:\\a\\"});
    write("DbgParms.txt", {});
    // Without this reset the 3 read before would still be there, and the 0 below would say nothing
    // about the empty file.
    resetDbgParms();
    readDbgParms();
    EXPECT_EQ(dbgTvrVisit(), 0);
}

TEST_F(DebugOptsTest, AFileOverFourMegabytesIsNotRead) {
    std::string text = "tvrvisit 3\r\n";
    // One byte over the limit: 4 << 20 is 4194304, so the file has 4194305. The option in its
    // first line must then have no effect.
    text.resize((4u << 20) + 1, '#');
    write("DbgParms.txt", std::vector<uint8_t>(text.begin(), text.end()));
    testing::internal::CaptureStderr();
    readDbgParms();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(dbgTvrVisit(), 0);
    EXPECT_NE(err.find("DbgParms.txt is larger than 4194304 bytes"), std::string::npos) << err;
    // Cutting the last # gives exactly 4194304 bytes, which is still read.
    text.resize(4u << 20);
    write("DbgParms.txt", std::vector<uint8_t>(text.begin(), text.end()));
    readDbgParms();
    EXPECT_EQ(dbgTvrVisit(), 3);
}

}  // namespace
