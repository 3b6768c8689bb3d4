// Two runs of the sample disc on one root: in the first the sample player
// signs in on the sign-in screen and goes from the title to the hills at
// dusk and on to the talking character; the player file records each scene
// script, so in the second run the same player goes from the sign-in
// straight to the character. The cache folder holds the start-up copy
// while a run lasts and is gone after a shut-down, also one by --until.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "fixgen/group_writer.h"
#include "fixgen/player_writer.h"
#include "make-sample-disc/disc_talk.h"
#include "make-sample-disc/sample_disc.h"

namespace {

namespace fs = std::filesystem;

class PlayerRunTest : public e2e::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        if (HasFatalFailure()) return;
        makeDiscFrom();
        if (HasFatalFailure()) return;
        // The second group file the game copies at start.
        fixgen::saveGroupFile((root / "disc" / "cd" / "Assets" / "help.grp").string(),
                              fixgen::groupImage({{"TEXT", 1, fixgen::Bytes{'?'}}}));
    }

    // A headless run with its homes in the root; returns the exit code.
    int run(std::vector<std::string> args) {
        std::vector<std::string> all = headlessArgs();
        all.insert(all.end(), args.begin(), args.end());
        return runGame(all, {"XDG_DATA_HOME=" + (root / "data").string(),
                             "XDG_CACHE_HOME=" + (root / "cache").string()});
    }
    fixgen::Bytes playerFile() const {
        const std::string s = e2e::readFile(root / "data" / "brumelos" / "kolvex.dat");
        return fixgen::Bytes(s.begin(), s.end());
    }
    // How many pixels of a screenshot differ from the picture; with
    // `hubControls` the hub's slider, its stop and its ball are left out.
    size_t wrongPixels(const std::string& shot, const std::vector<uint32_t>& want, bool hubControls = false) const {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = e2e::readStoredPngPixels(e2e::readFile(root / shot), w, h);
        if (w != 640 || h != 480) return want.size();
        return e2e::differingPixels(px, want, [&](int32_t x, int32_t y) { return hubControls && e2e::coveredOnTheHub(x, y); });
    }
    std::string shot(const char* name, int ms) const { return std::to_string(ms) + ":" + (root / name).string(); }

};

TEST_F(PlayerRunTest, SecondRunStartsInTheSceneTheFirstReached) {
    const std::vector<std::vector<uint32_t>> scenes = {
        e2e::expectedTitleRgb(), e2e::expectedDuskRgb(),
        e2e::expectedSceneRgb(sampledisc::talk::palette(), sampledisc::talk::backgroundPixels())};
    // The scenes one run showed, in order, from a screenshot every four
    // seconds: "T" title, "D" dusk, "K" the talking character's meadow,
    // "?" anything else. The bird and the character cover under a tenth of
    // the window.
    const auto shown = [&](const char* prefix, int upTo) {
        std::string seen;
        for (int ms = 1000; ms <= upTo; ms += 4000) {
            const std::string name = prefix + std::to_string(ms) + ".png";
            char c = '?';
            for (size_t k = 0; k < scenes.size(); ++k)
                if (wrongPixels(name, scenes[k]) < scenes[k].size() / 10) c = "TDK"[k];
            if (seen.empty() || seen.back() != c) seen += c;
        }
        return seen;
    };
    const auto shots = [&](const char* prefix, int upTo) {
        std::vector<std::string> args;
        for (int ms = 1000; ms <= upTo; ms += 4000) {
            args.push_back("--screenshot");
            args.push_back(shot((prefix + std::to_string(ms) + ".png").c_str(), ms));
        }
        return args;
    };

    // First run: title, the sign-in ("?": the name typed), dusk, the talking
    // character (the hub's balloon clicked); --until ends it through the
    // shut-down.
    std::ofstream(root / "events.txt") << "9500 text amostra\n10000 key 13\n20000 click 362 262\n";
    std::vector<std::string> args = shots("a", 33000);
    args.insert(args.end(), {"--until", "34000", "--events", (root / "events.txt").string()});
    EXPECT_EQ(run(args), 3) << output;
    EXPECT_EQ(shown("a", 33000), "T?DK");
    fixgen::Bytes file = playerFile();
    ASSERT_EQ(file.size(), 2910u) << output;
    EXPECT_EQ(fixgen::readI32(file, 4), 1);
    EXPECT_EQ(fixgen::readText(file, 8), sampledisc::kSamplePlayer);
    EXPECT_EQ(fixgen::readText(file, 8 + 20), "talk.mps");
    // The shut-down removed the start-up copies with the cache folder.
    EXPECT_FALSE(fs::exists(root / "cache" / "brumelos" / "Mirevalk"));
    EXPECT_NE(runLog().find("until 34000 reached\n"), std::string::npos) << runLog();
    EXPECT_NE(runLog().find("exit 3\n"), std::string::npos) << runLog();

    // Second run: the title, the sign-in with the player listed and
    // highlighted, then the talking character at once; closed on the quit
    // question, which saves the record and removes the cache folder.
    std::ofstream(root / "events.txt") << "9500 key 13\n14000 close\n";
    args = shots("b", 13000);
    args.insert(args.end(), {"--answer", "146=1", "--events", (root / "events.txt").string()});
    EXPECT_EQ(run(args), 0) << output;
    EXPECT_EQ(shown("b", 13000), "T?K");
    EXPECT_EQ(e2e::withoutSoundLines(runLog()), "dialog 146 -> 1\nexit 0\n");
    file = playerFile();
    ASSERT_EQ(file.size(), 2910u);
    EXPECT_EQ(fixgen::readText(file, 8 + 20), "talk.mps");
    EXPECT_FALSE(fs::exists(root / "cache" / "brumelos" / "Mirevalk"));
    EXPECT_EQ(output.find("cannot open the group file"), std::string::npos) << output;
}

TEST_F(PlayerRunTest, PlayerFileOfAnotherVersionIsKeptAsideAndTheGameGoesOn) {
    fs::create_directories(root / "data" / "brumelos");
    const fixgen::Bytes old = fixgen::playerFile({fixgen::PlayerRecordBytes("Ana")}, [] {
        fixgen::PlayerFileOptions o;
        o.version = 31;
        return o;
    }());
    std::ofstream(root / "data" / "brumelos" / "kolvex.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));
    EXPECT_EQ(run({"--until", "1000"}), 3) << output;
    EXPECT_EQ(e2e::readFile(root / "data" / "brumelos" / "kolvex.dat.bak"), std::string(old.begin(), old.end()));
    EXPECT_EQ(playerFile(), (fixgen::Bytes{0x1E, 0, 0, 0, 0, 0, 0, 0}));
    const std::string log = e2e::readFile(root / "run.log");
    EXPECT_NE(log.find("dialog 137 -> -1 (no such dialog)\nmessage box \""), std::string::npos) << log;
    EXPECT_NE(log.find("kolvex.dat.bak"), std::string::npos) << log;
    EXPECT_NE(output.find("kolvex.dat.bak"), std::string::npos) << output;
}

TEST_F(PlayerRunTest, CorruptPlayerFileEndsTheRunWithMinusOne) {
    fs::create_directories(root / "data" / "brumelos");
    fixgen::PlayerFileOptions o;
    o.count = 3;
    const fixgen::Bytes bad = fixgen::playerFile({fixgen::PlayerRecordBytes("Ana")}, o);
    std::ofstream(root / "data" / "brumelos" / "kolvex.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
    EXPECT_EQ(run({"--until", "5000"}), 255) << output;
    EXPECT_EQ(playerFile(), bad);
    const std::string log = e2e::readFile(root / "run.log");
    EXPECT_NE(log.find("message box \"O arquivo dos jogadores " + (root / "data" / "brumelos" / "kolvex.dat").string()),
              std::string::npos)
        << log;
    ASSERT_GE(log.size(), 10u);
    EXPECT_EQ(log.substr(log.size() - 10), "\nexit 255\n") << log;
}

}  // namespace
