// Repeatable random draws: headless runs with the same --seed draw the same
// random digits; another seed draws others.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/png_read.h"
#include "e2e/process.h"
#include "make-sample-disc/sample_disc.h"

#ifndef BRUMELOS_BIN
#error "BRUMELOS_BIN must name the game binary"
#endif

namespace {

namespace fs = std::filesystem;

class SeedRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qxseedXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        // Eight random digits from the engine in a message box.
        const std::string script =
            "t= 'x'\r\nn= 8\r\nfor n\r\n[\r\nt= t+?\r\nn= n-1\r\n]\r\nm= MsgBox t 0 Sorte\r\nShutDown\r\n";
        fs::create_directories(root / "data");
        std::ofstream(root / "data" / "WS401.mps") << script;
        std::string error;
        ASSERT_TRUE(sampledisc::writeSampleDisc((root / "disc").string(), (root / "data").string(), &error))
            << error;
    }
    void TearDown() override { fs::remove_all(root); }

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
                                         "146=1",
                                         "--until",
                                         "20000"};
        args.insert(args.end(), extra.begin(), extra.end());
        e2e::Process p;
        EXPECT_TRUE(p.start(BRUMELOS_BIN, args, {"XDG_DATA_HOME=" + (root / "data").string()}));
        int code = -1;
        EXPECT_TRUE(p.wait(30000, &code)) << p.output();
        EXPECT_EQ(code, 0) << p.output();
        return e2e::readAll(root / "run.log");
    }

    fs::path root;
};

TEST_F(SeedRunTest, TheSameSeedDrawsTheSameAndAnotherDrawsOthers) {
    const std::string first = run({"--seed", "2800"});
    EXPECT_NE(first.find("message box \"x"), std::string::npos) << first;
    EXPECT_EQ(run({"--seed", "2800"}), first);
    EXPECT_NE(run({"--seed", "7"}), first);
    // Without a seed the headless base is fixed: runs repeat too.
    const std::string plain = run({});
    EXPECT_EQ(run({}), plain);
}

}  // namespace
