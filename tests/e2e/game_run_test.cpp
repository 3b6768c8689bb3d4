// The game run through its command line on the headless backend: every
// start-up failure, the sample disc's title scene, the quit question and the
// end of a scripted run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/png_read.h"
#include "e2e/process.h"
#include "e2e/title_picture.h"
#include "make-sample-disc/sample_disc.h"
#include "platform/backend.h"

#ifndef BRUMELOS_BIN
#error "BRUMELOS_BIN must name the game binary"
#endif

namespace {

namespace fs = std::filesystem;

using e2e::readAll;
using e2e::readStoredPng;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class GameRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qxgameXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        platform::startBackend(platform::BackendKind::Headless);
    }
    void TearDown() override { fs::remove_all(root); }

    // The sample disc with its own scripts, or with `script` as WS401.mps.
    void makeDisc(const std::string& script = "") {
        std::string data = (fs::path(__FILE__).parent_path().parent_path().parent_path() / "tools" /
                            "make-sample-disc" / "data")
                               .string();
        if (!script.empty()) {
            data = (root / "data").string();
            fs::create_directories(data);
            std::ofstream(fs::path(data) / "WS401.mps") << script;
        }
        std::string error;
        ASSERT_TRUE(sampledisc::writeSampleDisc((root / "disc").string(), data, &error)) << error;
    }
    void writeEvents(const std::string& text) { std::ofstream(root / "events.txt") << text; }

    // Runs the game headless on the disc; returns the exit code.
    int run(std::vector<std::string> args, const std::string& settings = "") {
        std::vector<std::string> all = {"--headless",
                                        "--settings",
                                        settings.empty() ? (root / "disc" / "zebapps.ini").string() : settings,
                                        "--drive",
                                        "D=" + (root / "disc" / "cd").string(),
                                        "--drive",
                                        "E=" + (root / "disc" / "install").string(),
                                        "--log",
                                        (root / "run.log").string(),
                                        "--until",
                                        "20000"};
        all.insert(all.end(), args.begin(), args.end());
        e2e::Process p;
        // The player file goes below the test's folder.
        EXPECT_TRUE(p.start(BRUMELOS_BIN, all, {"XDG_DATA_HOME=" + (root / "data").string()}));
        int code = -1;
        EXPECT_TRUE(p.wait(30000, &code)) << p.output();
        output = p.output();
        log = lines(readAll(root / "run.log"));
        return code;
    }

    fs::path root;
    std::string output;
    std::vector<std::string> log;
};

TEST_F(GameRunTest, EachStartUpFailureShowsItsDialogAndExitsZero) {
    makeDisc();
    const fs::path emptyPath = root / "empty.ini";
    std::ofstream(emptyPath) << "[Zirandola]\nPath1=\n";
    const fs::path noDisc = root / "nodisc.ini";
    std::ofstream(noDisc) << "[Zirandola]\nPath1=E:\\\nCDDrive=E:\\\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string settings;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"no wave device", {"--no-wave-device", "--depth", "4"}, "", {"dialog 129 -> 1 (default)", "exit 0"}},
        {"four bits", {"--depth", "4"}, "", {"dialog 130 -> 1 (default)", "exit 0"}},
        {"sixteen bits, No", {"--depth", "16", "--answer", "140=2"}, "", {"dialog 140 -> 2", "exit 0"}},
        {"empty Path1", {}, emptyPath.string(), {"dialog 131 -> 1 (default)", "exit 0"}},
        {"disc missing",
         {"--answer", "133=1", "--answer", "133=1", "--answer", "133=2"},
         noDisc.string(),
         {"dialog 133 -> 1", "dialog 133 -> 1", "dialog 133 -> 2", "exit 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.args, c.settings), 0) << output;
        EXPECT_EQ(log, c.log) << output;
    }
}

TEST_F(GameRunTest, SixteenBitsWithSimGoesOnToTheFirstScript) {
    makeDisc("d= DlgBox 141\r\n");
    writeEvents("500 close\n");
    EXPECT_EQ(run({"--depth", "16", "--answer", "140=1", "--answer", "146=1", "--events",
                   (root / "events.txt").string()}),
              0)
        << output;
    EXPECT_EQ(log, (std::vector<std::string>{"dialog 140 -> 1", "dialog 141 -> 1 (default)", "dialog 146 -> 1",
                                             "exit 0"}))
        << output;
}

TEST_F(GameRunTest, TheSampleDiscShowsItsTitleAndShutsDownOnSim) {
    makeDisc();
    writeEvents("# close the window after the first screenshot\n1000 close\n");
    const std::string shot = (root / "title.png").string();
    EXPECT_EQ(run({"--trace", "--screenshot", "500:" + shot, "--answer", "146=1", "--events",
                   (root / "events.txt").string()}),
              0)
        << output;
    EXPECT_EQ(log, (std::vector<std::string>{"dialog 146 -> 1", "exit 0"})) << output;

    int32_t w = 0, h = 0;
    const std::vector<uint8_t> rgb = e2e::readStoredPng(readAll(shot), w, h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    const std::vector<uint32_t> want = e2e::expectedTitleRgb();
    ASSERT_EQ(rgb.size(), want.size() * 3);
    size_t wrong = 0;
    for (size_t i = 0; i < want.size(); ++i)
        wrong += rgb[i * 3] != uint8_t(want[i] >> 16) || rgb[i * 3 + 1] != uint8_t(want[i] >> 8) ||
                 rgb[i * 3 + 2] != uint8_t(want[i]);
    EXPECT_EQ(wrong, 0u);

    // The script came from "Scripts.grp" and the art from a group: no group
    // file was missing.
    EXPECT_EQ(output.find("cannot open the group file"), std::string::npos) << output;

    // Shut-down after the loop, then the framework's term functions.
    const size_t loopEnd = output.find("frame message 0x0010");
    ASSERT_NE(loopEnd, std::string::npos) << output;
    EXPECT_NE(output.find("shut-down: term functions", loopEnd), std::string::npos) << output;
}

// The title's queue loads group 402 and waits three seconds; then the
// sign-in screen shows, and after a sign-in the dusk scene with the hub's
// controls over it.
TEST_F(GameRunTest, TheTitleMovesOnThroughTheSignInToTheDuskScene) {
    makeDisc();
    writeEvents("9500 text ana\n10000 key 13\n14500 close\n");
    const std::string title = (root / "at1s.png").string(), signIn = (root / "at9s.png").string(),
                      dusk = (root / "at13s.png").string();
    EXPECT_EQ(run({"--screenshot", "1000:" + title, "--screenshot", "9400:" + signIn, "--screenshot", "13500:" + dusk,
                   "--answer", "146=1", "--events", (root / "events.txt").string()}),
              0)
        << output;
    EXPECT_EQ(log, (std::vector<std::string>{"dialog 146 -> 1", "exit 0"})) << output;
    // The hub's controls (slider, its stop, the ball) stand over the dusk.
    auto covered = [&](size_t i) { return e2e::coveredByHubControls(int32_t(i % 640), int32_t(i / 640)); };
    const std::vector<uint32_t> titleRgb = e2e::expectedTitleRgb(), duskRgb = e2e::expectedDuskRgb();
    auto wrongPixels = [&](const std::string& file, const std::vector<uint32_t>& want, bool skipControls) {
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgb = e2e::readStoredPng(readAll(file), w, h);
        if (rgb.size() != want.size() * 3) return want.size();
        size_t wrong = 0;
        for (size_t i = 0; i < want.size(); ++i)
            if (!skipControls || !covered(i))
                wrong += rgb[i * 3] != uint8_t(want[i] >> 16) || rgb[i * 3 + 1] != uint8_t(want[i] >> 8) ||
                         rgb[i * 3 + 2] != uint8_t(want[i]);
        return wrong;
    };
    EXPECT_EQ(wrongPixels(title, titleRgb, false), 0u);
    EXPECT_GT(wrongPixels(signIn, titleRgb, false), titleRgb.size() / 2) << "the sign-in screen";
    EXPECT_GT(wrongPixels(signIn, duskRgb, false), duskRgb.size() / 2);
    EXPECT_EQ(wrongPixels(dusk, duskRgb, true), 0u);
    EXPECT_GT(wrongPixels(dusk, duskRgb, false), 0u) << "the controls are drawn";
}

TEST_F(GameRunTest, TheDiscKeepsItsScriptsInScriptsGrpAndItsArtInAGroup) {
    makeDisc();
    // Nothing loose: the scripts are "MPS " resources behind the index.
    for (const auto& e : fs::recursive_directory_iterator(root / "disc" / "cd"))
        EXPECT_NE(e.path().extension(), ".mps") << e.path();
    ASSERT_TRUE(fs::exists(root / "disc" / "cd" / "Scripts" / "Scripts.grp"));

    // The title art is in group 401 only: opening the file without loading
    // the group finds no palette, loading it shows the scene.
    struct Case {
        const char* script;
        bool found;
    };
    const Case cases[] = {
        {"UseResourceGroupFile wscommon.grp\r\nScene 401\r\nShutDown\r\n", false},
        {"LoadResourceGroup 401\r\nScene 401\r\nShutDown\r\n", false},
        {"UseResourceGroupFile wscommon.grp\r\nLoadResourceGroup 401\r\nScene 401\r\nShutDown\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        makeDisc(c.script);
        EXPECT_EQ(run({"--answer", "146=1"}), 0) << output;
        const std::vector<std::string> shown = {"dialog 146 -> 1", "exit 0"};
        if (c.found) {
            EXPECT_EQ(log, shown) << output;
        } else {
            ASSERT_EQ(log.size(), 4u) << output;
            EXPECT_EQ(log[0], "script error: Scene 401: no palette resource");
            EXPECT_EQ(log[1], "script error: Scene 401: no background picture");
        }
    }
}

TEST(SampleDiscTest, ScriptNumbersComeFromTheNameWhenFree) {
    const std::map<std::string, uint32_t> numbers =
        sampledisc::scriptNumbers({"WS401.mps", "hub.mps", "ws401.mps", "map.mps", "s99999.mps", "t40000.mps"});
    // Sorted names: "WS401.mps" takes 401 before "ws401.mps"; names without
    // free digits take numbers from 1000 on, in name order.
    const std::map<std::string, uint32_t> want = {{"WS401.mps", 401}, {"hub.mps", 1000},   {"map.mps", 1001},
                                                  {"s99999.mps", 1002}, {"t40000.mps", 1003}, {"ws401.mps", 1004}};
    EXPECT_EQ(numbers, want);
}

TEST_F(GameRunTest, ClosingWithNaoKeepsTheGameRunning) {
    makeDisc();
    writeEvents("300 close\n600 close\n");
    EXPECT_EQ(run({"--answer", "146=2", "--answer", "146=1", "--events", (root / "events.txt").string()}), 0)
        << output;
    EXPECT_EQ(log, (std::vector<std::string>{"dialog 146 -> 2", "dialog 146 -> 1", "exit 0"})) << output;
}

TEST_F(GameRunTest, TheShutDownNativeAsksTheSameQuestion) {
    makeDisc("ShutDown\r\npause 1\r\nShutDown\r\n");
    EXPECT_EQ(run({"--answer", "146=2", "--answer", "146=1"}), 0) << output;
    EXPECT_EQ(log, (std::vector<std::string>{"dialog 146 -> 2", "dialog 146 -> 1", "exit 0"})) << output;
}

TEST_F(GameRunTest, MessageBoxesAndScriptErrorsGoToTheLog) {
    makeDisc("m= MsgBox 'Quer jogar?' 1 Pergunta\r\nScene 999\r\nShutDown\r\n");
    EXPECT_EQ(run({"--answer", "alert=7", "--answer", "146=1"}), 0) << output;
    ASSERT_GE(log.size(), 3u) << output;
    EXPECT_EQ(log[0], "message box \"Quer jogar?\" -> 7");
    EXPECT_EQ(log[1].rfind("script error: Scene 999", 0), 0u) << log[1];
    EXPECT_EQ(log[log.size() - 2], "dialog 146 -> 1");
}

TEST_F(GameRunTest, UntilEndsARunThatNeverCloses) {
    makeDisc();
    EXPECT_EQ(run({"--until", "700", "--tick-ms", "20"}), 3) << output;
    EXPECT_NE(output.find("--until 700"), std::string::npos) << output;
    EXPECT_EQ(log, std::vector<std::string>{"until 700 reached"}) << output;
}

TEST_F(GameRunTest, TheWindowSitsWhereTheScreenSizeSays) {
    makeDisc();
    writeEvents("400 close\n");
    struct Case {
        const char* screen;
        int32_t w, h, x, y;
    };
    const Case cases[] = {{"800x600", 800, 600, 80, 60}, {"640x400", 640, 400, 0, -80}};
    const sampledisc::Bytes px = sampledisc::titlePixels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const std::string shot = (root / "placed.png").string();
        EXPECT_EQ(run({"--screen", c.screen, "--screenshot", "200:" + shot, "--answer", "146=1", "--events",
                       (root / "events.txt").string()}),
                  0)
            << output;
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgb = e2e::readStoredPng(readAll(shot), w, h);
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        // The sun's centre pixel (540, 80 of the picture) lands at the window's offset.
        const int32_t sx = 540 + c.x, sy = 80 + c.y;
        ASSERT_EQ(px[80 * 640 + 540], sampledisc::kSun);
        const size_t at = (size_t(sy) * size_t(w) + size_t(sx)) * 3;
        EXPECT_GT(rgb[at], 200);
        EXPECT_GT(rgb[at + 1], 180);
        EXPECT_LT(rgb[at + 2], 120);
    }
}

TEST_F(GameRunTest, BadCommandLinesAreRefused) {
    const std::vector<std::vector<std::string>> bad = {
        {"--answer", "146"}, {"--screen", "10x10"}, {"--depth", "x"}, {"--screenshot", "12"}, {"--drive", "1=x"}};
    for (const auto& args : bad) {
        e2e::Process p;
        std::vector<std::string> all = {"--headless"};
        all.insert(all.end(), args.begin(), args.end());
        ASSERT_TRUE(p.start(BRUMELOS_BIN, all));
        int code = -1;
        ASSERT_TRUE(p.wait(10000, &code));
        EXPECT_EQ(code, 2) << args[0] << " " << p.output();
    }
    std::ofstream(root / "bad.txt") << "100 jump 1 2\n";
    e2e::Process p;
    ASSERT_TRUE(p.start(BRUMELOS_BIN, {"--headless", "--events", (root / "bad.txt").string()}));
    int code = -1;
    ASSERT_TRUE(p.wait(10000, &code));
    EXPECT_EQ(code, 2);
    EXPECT_NE(p.output().find("bad.txt:1: unknown event kind \"jump\""), std::string::npos) << p.output();
}

// Where a screenshot differs from the dusk picture, the hub's controls left
// out: the bounding box, the count and the colours of the differing pixels.
struct DuskChange {
    int32_t left = 640, top = 480, right = 0, bottom = 0;
    size_t count = 0;
    std::set<uint32_t> colors;
};

DuskChange changeFromDusk(const std::vector<uint8_t>& rgb, const QXRect& within = QXRect{0, 0, 640, 480}) {
    const std::vector<uint32_t> want = e2e::expectedDuskRgb();
    DuskChange c;
    if (rgb.size() != want.size() * 3) return c;
    for (int32_t y = within.top; y < within.bottom; ++y)
        for (int32_t x = within.left; x < within.right; ++x) {
            const size_t i = size_t(y) * 640 + size_t(x);
            if (e2e::coveredByHubControls(x, y)) continue;
            const uint32_t got = (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
            if (got == want[i]) continue;
            ++c.count;
            c.colors.insert(got);
            c.left = std::min(c.left, x);
            c.top = std::min(c.top, y);
            c.right = std::max(c.right, x + 1);
            c.bottom = std::max(c.bottom, y + 1);
        }
    return c;
}

uint32_t duskColor(uint8_t index) { return e2e::expectedSceneRgb(sampledisc::duskPalette(), {index})[0]; }

// The sign-in of the dusk tests: a new player, so the dusk hub follows
// about 1.5 s after Enter.
const char* const kSignIn = "9500 text ana\n10000 key 13\n";

// Some seconds into the dusk scene the bird flies across the sky: between
// two screenshots only the bird differs from the picture, and it has moved
// on along its path.
TEST_F(GameRunTest, TheBirdFliesALoopingPathAcrossTheDuskSky) {
    makeDisc();
    writeEvents(std::string(kSignIn) + "16000 close\n");
    const std::string one = (root / "bird1.png").string(), two = (root / "bird2.png").string();
    EXPECT_EQ(run({"--screenshot", "15000:" + one, "--screenshot", "15400:" + two, "--answer", "146=1", "--events",
                   (root / "events.txt").string()}),
              0)
        << output;
    EXPECT_EQ(log, (std::vector<std::string>{"dialog 146 -> 1", "exit 0"})) << output;
    std::vector<DuskChange> seen;
    for (const std::string& file : {one, two}) {
        int32_t w = 0, h = 0;
        const DuskChange c = changeFromDusk(readStoredPng(readAll(file), w, h));
        EXPECT_GT(c.count, 10u) << file;
        EXPECT_EQ(c.colors, std::set<uint32_t>{duskColor(sampledisc::kBirdColor)}) << file;
        EXPECT_LE(c.right - c.left, sampledisc::kBirdW) << file;
        EXPECT_LE(c.bottom - c.top, sampledisc::kBirdH) << file;
        EXPECT_GE(c.top, sampledisc::kBirdY - 20) << file;
        EXPECT_LE(c.bottom, sampledisc::kBirdY + 20 + sampledisc::kBirdH) << file;
        seen.push_back(c);
    }
    // 400 ms at 10 pictures a second: four steps of the path.
    EXPECT_EQ(seen[1].left - seen[0].left, 4 * sampledisc::kBirdStepX);
}

// A click on the sun queues its flare (with its sound) and then a chime:
// the rays show around the sun, and once the flare is done the sun is as
// before.
TEST_F(GameRunTest, AClickOnTheSunShowsTheFlareAndThenPutsTheSunBack) {
    makeDisc();
    writeEvents(std::string(kSignIn) + "12500 move 170 300\n12550 click 170 300\n12600 move 600 440\n16000 close\n");
    const std::string flare = (root / "flare.png").string(), after = (root / "after.png").string();
    EXPECT_EQ(run({"--screenshot", "12900:" + flare, "--screenshot", "15000:" + after, "--answer", "146=1",
                   "--events", (root / "events.txt").string()}),
              0)
        << output;
    EXPECT_EQ(log, (std::vector<std::string>{"dialog 146 -> 1", "exit 0"})) << output;
    const QXRect box{sampledisc::kSunX - sampledisc::kFlareSize / 2, sampledisc::kSunY - sampledisc::kFlareSize / 2,
                     sampledisc::kSunX + sampledisc::kFlareSize / 2, sampledisc::kSunY + sampledisc::kFlareSize / 2};
    int32_t w = 0, h = 0;
    const DuskChange during = changeFromDusk(readStoredPng(readAll(flare), w, h), box);
    EXPECT_GT(during.count, 100u);
    EXPECT_EQ(during.colors, std::set<uint32_t>{duskColor(sampledisc::kFlareRay)});
    const DuskChange later = changeFromDusk(readStoredPng(readAll(after), w, h), box);
    EXPECT_EQ(later.count, 0u);
}

}  // namespace
