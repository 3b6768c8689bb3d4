// Repeatable random draws: headless runs with the same --seed draw the same
// random digits; another seed draws others.
#include <gtest/gtest.h>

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

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class SeedRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qxseedXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
    }
    void TearDown() override { fs::remove_all(root); }

    // The sample disc's scripts with `first` as WS401.mps.
    void makeDisc(const std::string& first) {
        const fs::path data = root / "data";
        fs::create_directories(data);
        const fs::path own = fs::path(__FILE__).parent_path().parent_path().parent_path() / "tools" /
                             "make-sample-disc" / "data";
        for (const auto& entry : fs::directory_iterator(own)) fs::copy_file(entry.path(), data / entry.path().filename());
        std::ofstream(data / "WS401.mps", std::ios::trunc | std::ios::binary) << first;
        std::string error;
        ASSERT_TRUE(sampledisc::writeSampleDisc((root / "disc").string(), data.string(), &error)) << error;
    }
    void writeEvents(const std::string& text) { std::ofstream(root / "events.txt") << text; }

    // The run log of a headless run with the extra options.
    std::string run(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--headless",
                                         "--settings",
                                         (root / "disc" / "zebapps.ini").string(),
                                         "--drive",
                                         "D=" + (root / "disc" / "cd").string(),
                                         "--drive",
                                         "E=" + (root / "disc" / "install").string(),
                                         "--log",
                                         (root / "run.log").string(),
                                         "--answer",
                                         "alert=1",
                                         "--answer",
                                         "146=1"};
        args.insert(args.end(), extra.begin(), extra.end());
        e2e::Process p;
        EXPECT_TRUE(p.start(BRUMELOS_BIN, args, {"XDG_DATA_HOME=" + (root / "home").string()}));
        int code = -1;
        EXPECT_TRUE(p.wait(60000, &code)) << p.output();
        return fileText(root / "run.log");
    }

    fs::path root;
};

TEST_F(SeedRunTest, TheSameSeedDrawsTheSameDigitsAndAnotherDrawsOthers) {
    // Eight random digits from the engine in a message box.
    makeDisc("t= 'x'\r\nn= 8\r\nfor n\r\n[\r\nt= t+?\r\nn= n-1\r\n]\r\nm= MsgBox t 0 Sorte\r\nShutDown\r\n");
    const std::string first = run({"--seed", "2800"});
    EXPECT_NE(first.find("message box \"x"), std::string::npos) << first;
    EXPECT_EQ(run({"--seed", "2800"}), first);
    EXPECT_NE(run({"--seed", "7"}), first);
    // Without a seed the headless base is fixed: runs repeat too.
    const std::string plain = run({});
    EXPECT_EQ(run({}), plain);
}

}  // namespace
