// The typed cheats in a headless run of the sample disc: a jump by script
// number and a script chosen in the file dialog, which the run log shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "make-sample-disc/sample_disc.h"

namespace {

namespace fs = std::filesystem;

class CheatRunTest : public e2e::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        if (!HasFatalFailure()) makeDiscFrom();
    }

    int run(const std::string& events, std::vector<std::string> more = {}) {
        writeEvents(events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--answer", "146=1", "--events", eventsFile(), "--until", "20000"});
        args.insert(args.end(), more.begin(), more.end());
        const int code = runGame(args, {}, 30000);
        lines = e2e::splitLines(runLog());
        return code;
    }
    bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    // The number the disc's index gives a script.
    static std::string number(const std::string& script) {
        return std::to_string(sampledisc::discScriptNumbers(e2e::sampleScripts().string()).at(script));
    }

    std::vector<std::string> lines;
};

// Scene 403 greets with its line 4037 only when the jump reached it: the
// disc itself comes to it much later.
TEST_F(CheatRunTest, JarbAndAScriptNumberJumpFromTheTitle) {
    EXPECT_EQ(run("500 text jarb" + number("Talk.mps") + "\n700 key 13\n5000 close\n"), 0) << output;
    EXPECT_TRUE(logged("sound 4037")) << output;
}

// Jumps typed one after another: from the title to the ending (a coded
// scene), from there to the equation demo and on to the talking character,
// each scene known by its first sound. The text after each Enter is still
// read as letters and digits.
TEST_F(CheatRunTest, JumpsFromTheScenesJumpsReached) {
    std::string events;
    int at = 500;
    for (const char* script : {"Ending.mps", "Equacao.mps", "Talk.mps"}) {
        events += std::to_string(at) + " text jarb" + number(script) + "\n" + std::to_string(at + 200) + " key 13\n";
        at += 2500;
    }
    EXPECT_EQ(run(events + "9000 close\n"), 0) << output;
    auto next = lines.begin();
    for (const char* sound : {"sound 14100", "sound 9132", "sound 4037"}) {
        next = std::find(next, lines.end(), sound);
        ASSERT_NE(next, lines.end()) << sound << " after the ones before\n" << output;
    }
}

TEST_F(CheatRunTest, AnUnknownNumberStaysInTheScene) {
    EXPECT_EQ(run("500 text jarb77\n700 key 13\n5000 close\n"), 0) << output;
    EXPECT_FALSE(logged("sound 4037"));
}

TEST_F(CheatRunTest, PlumekTakesTheChosenScriptAndLogsIt) {
    fs::create_directories(root / "elsewhere");
    std::ofstream(root / "elsewhere" / "Talk.mps") << "wait\n";
    EXPECT_EQ(run("500 text plumek\n1000 text plumek\n5000 close\n",
                  {"--choose-file", (root / "elsewhere" / "Talk.mps").string()}),
              0)
        << output;
    std::string chosen;
    for (const std::string& l : lines)
        if (l.rfind("file dialog -> ", 0) == 0) chosen += l + "\n";
    const std::string host = fs::path(root / "elsewhere" / "Talk.mps").string();
    std::string drive = "C:" + host;
    std::replace(drive.begin(), drive.end(), '/', '\\');
    EXPECT_EQ(chosen, "file dialog -> " + drive + "\nfile dialog -> (cancel)\n") << output;
    EXPECT_TRUE(logged("sound 4037")) << "the index gives the script of that name";
}

TEST_F(CheatRunTest, ChooseFileNeedsAPath) {
    EXPECT_EQ(runGame({"--headless", "--choose-file"}, {}, 10000), 2);
    EXPECT_NE(output.find("--choose-file needs a path"), std::string::npos) << output;
}

}  // namespace
