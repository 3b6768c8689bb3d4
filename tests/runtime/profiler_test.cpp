// Profiler: totals with pausing by priority, hits of nested starts, the
// report's bytes, and the bounds of numbers, names, labels and the file.
#include "runtime/profiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "platform/headless.h"
#include "runtime/settings.h"

namespace {

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        char tmpl[] = "/tmp/qxprofXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        platform::resetFileSystemDefaults();
        ASSERT_TRUE(platform::setDriveRoot('E', root));
        std::snprintf(Path1, sizeof Path1, "E:\\");
        platform::headless::setTime(1000);
    }
    void TearDown() override {
        Path1[0] = 0;
        platform::resetFileSystemDefaults();
        std::filesystem::remove_all(root);
        platform::headless::reset();
    }
    static void at(uint32_t ms) { platform::headless::setTime(ms); }
    std::string logText() const {
        std::ifstream in(root + "/lprofile.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::vector<std::string> boxes() {
        std::vector<std::string> out;
        for (const auto& r : platform::headless::messageBoxLog()) out.push_back(r.text);
        return out;
    }

    std::string root;
};

TEST_F(ProfilerTest, HigherPriorityTimeIsLeftOutOfTheLowerOne) {
    Profiler p;
    p.addEntry(0, "outer", 1);
    p.addEntry(1, "inner", 3);
    at(1000);
    p.startTiming(0);
    at(1100);
    p.startTiming(1);
    at(1400);
    p.endTiming(1);
    at(1500);
    p.endTiming(0);
    EXPECT_EQ(p.entries[0].totalTime, 200u);
    EXPECT_EQ(p.entries[0].callers, 0);
    EXPECT_EQ(p.entries[1].totalTime, 300u);
    EXPECT_EQ(p.entries[1].callers, 1);
    EXPECT_EQ(p.running[0].count, 0);
    EXPECT_EQ(p.running[2].count, 0);
}

TEST_F(ProfilerTest, NestedStartsCountOneHitAndOneStretch) {
    Profiler p;
    p.addEntry(4, "nested", 2);
    at(2000);
    p.startTiming(4);
    at(2010);
    p.startTiming(4);
    p.startTiming(4);
    at(2050);
    p.endTiming(4);
    p.endTiming(4);
    EXPECT_EQ(p.entries[4].totalTime, 0u);
    at(2100);
    p.endTiming(4);
    EXPECT_EQ(p.entries[4].hits, 1);
    EXPECT_EQ(p.entries[4].totalTime, 100u);
    EXPECT_EQ(p.entries[4].nesting, 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ProfilerTest, PriorityFivePausesAllAndIsNeverPaused) {
    Profiler p;
    p.addEntry(0, "p1", 1);
    p.addEntry(1, "p4", 4);
    p.addEntry(2, "top", 5);
    p.addEntry(3, "late", 4);
    at(1000);
    p.startTiming(0);
    p.startTiming(1);
    at(1100);
    p.startTiming(2);
    EXPECT_EQ(p.entries[2].callers, 2);
    at(1150);
    p.startTiming(3);  // a priority-4 start does not pause the priority-5 entry
    at(1200);
    p.endTiming(3);
    p.endTiming(2);
    at(1300);
    p.endTiming(1);
    p.endTiming(0);
    EXPECT_EQ(p.entries[2].totalTime, 100u);
    EXPECT_EQ(p.entries[2].pauseDepth, 0);
    EXPECT_EQ(p.entries[1].totalTime, 200u);  // 1000..1100 and 1200..1300
    EXPECT_EQ(p.entries[0].totalTime, 0u);    // paused by p4 from the start
}

TEST_F(ProfilerTest, EmptyReportWritesTheHeadLinesAndEndReport) {
    Profiler p;
    p.report(nullptr);
    EXPECT_EQ(logText(),
              "Profiling Report.\n\nID -- FuncName -- Execution Time -- Priority -- Callers -- NumHits\n"
              "EndReport\n\n\n");
}

TEST_F(ProfilerTest, ReportBytesWithTitleLabelsAndEntriesAppend) {
    Profiler p;
    p.addEntry(2, "draw", 2);
    p.addEntry(7, "load", 1);
    p.addLabel("-- drawing --", 2);
    at(1000);
    p.startTiming(2);
    at(1042);
    p.endTiming(2);
    p.report("pass one");
    p.report(nullptr);
    const std::string once =
        "ID -- FuncName -- Execution Time -- Priority -- Callers -- NumHits\n"
        "-- drawing --\n"
        "2 -- draw -- 42 -- 2 -- 0 -- 1\n"
        "7 -- load -- 0 -- 1 -- 0 -- 0\n"
        "EndReport\n\n\n";
    EXPECT_EQ(logText(), "Profiling Report:  pass one\n\n" + once + "Profiling Report.\n\n" + once);
}

TEST_F(ProfilerTest, RedefinedEntryKeepsItsNumberAndLosesItsCounters) {
    Profiler p;
    p.addEntry(3, "first", 1);
    p.startTiming(3);
    at(1100);
    p.endTiming(3);
    p.addEntry(3, "second", 2);
    EXPECT_STREQ(p.entries[3].name, "second");
    EXPECT_EQ(p.entries[3].priority, 2);
    EXPECT_EQ(p.entries[3].totalTime, 0u);
    EXPECT_EQ(p.entries[3].hits, 0);
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Profiler entry already exists for:  second"}));
}

TEST_F(ProfilerTest, ErrorTextsKeepTheirBlanks) {
    Profiler p;
    p.addEntry(1, "lonely", 2);
    p.endTiming(1);
    p.addEntry(2, "odd", 9);
    p.startTiming(2);
    EXPECT_EQ(boxes(), (std::vector<std::string>{"endTiming called before startTiming for:   lonely",
                                                 "Invalid profiling priority!"}));
    EXPECT_EQ(p.entries[2].hits, 1);  // timed all the same, in no list
}

TEST_F(ProfilerTest, BoundsOfNumbersNamesLabelsAndTheFile) {
    Profiler p;
    for (int id : {-1, 10, 1000}) {
        p.addEntry(id, "x", 1);
        p.startTiming(id);
        p.endTiming(id);
    }
    EXPECT_EQ(boxes().size(), 9u);
    EXPECT_EQ(boxes()[0], "Profiler entry number out of range: -1");
    p.addEntry(0, std::string(300, 'n').c_str(), 1);
    EXPECT_EQ(std::string(p.entries[0].name), std::string(127, 'n'));
    p.addLabel(std::string(300, 'l').c_str(), 0);
    EXPECT_EQ(std::string(p.findLabel(0)->text), std::string(126, 'l') + "\n");
    EXPECT_EQ(p.findLabel(5), nullptr);
    p.report(std::string(400, 't').c_str());
    const std::string text = logText();
    EXPECT_EQ(text.substr(0, 259), "Profiling Report:  " + std::string(240, 't'));
    EXPECT_NE(text.find("0 -- " + std::string(127, 'n') + " -- 0 -- 1"), std::string::npos);

    std::snprintf(Path1, sizeof Path1, "E:\\no such folder\\");
    Profiler q;
    q.report("nowhere");
    EXPECT_FALSE(std::filesystem::exists(root + "/no such folder"));
}

}  // namespace
