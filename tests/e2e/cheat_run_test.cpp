// The typed cheats in a headless run of the sample disc: a jump by script
// number and a script chosen in the file dialog, which the run log shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "make-sample-disc/sample_disc.h"

#ifndef BRUMELOS_BIN
#error "BRUMELOS_BIN must name the game binary"
#endif

namespace {

namespace fs = std::filesystem;

class CheatRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qxcheatrunXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        data = (fs::path(__FILE__).parent_path().parent_path().parent_path() / "tools" / "make-sample-disc" / "data")
                   .string();
        std::string error;
        ASSERT_TRUE(sampledisc::writeSampleDisc((root / "disc").string(), data, &error)) << error;
    }
    void TearDown() override { fs::remove_all(root); }

    int run(const std::string& events, std::vector<std::string> args = {}) {
        std::ofstream(root / "events.txt") << events;
        std::vector<std::string> all = {"--headless", "--settings", (root / "disc" / "zebapps.ini").string(),
                                        "--drive", "D=" + (root / "disc" / "cd").string(), "--drive",
                                        "E=" + (root / "disc" / "install").string(), "--log",
                                        (root / "run.log").string(), "--answer", "146=1", "--events",
                                        (root / "events.txt").string(), "--until", "20000"};
        all.insert(all.end(), args.begin(), args.end());
        e2e::Process p;
        EXPECT_TRUE(p.start(BRUMELOS_BIN, all));
        int code = -1;
        EXPECT_TRUE(p.wait(30000, &code)) << p.output();
        output = p.output();
        std::ifstream in(root / "run.log");
        lines.clear();
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return code;
    }
    bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    // The number the disc's index gives a script.
    std::string number(const std::string& script) const {
        return std::to_string(sampledisc::discScriptNumbers(data).at(script));
    }

    fs::path root;
    std::string data;
    std::string output;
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
    e2e::Process p;
    ASSERT_TRUE(p.start(BRUMELOS_BIN, {"--headless", "--choose-file"}));
    int code = -1;
    ASSERT_TRUE(p.wait(10000, &code));
    EXPECT_EQ(code, 2);
    EXPECT_NE(p.output().find("--choose-file needs a path"), std::string::npos) << p.output();
}

}  // namespace
