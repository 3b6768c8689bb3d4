// The game run through its command line on the headless backend: every
// start-up failure, the sample disc's title scene, the quit question and the
// end of a scripted run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/process.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "fixgen/smk_writer.h"
#include "make-sample-disc/disc_meadow.h"
#include "make-sample-disc/sample_disc.h"

#ifndef BRUMELOS_BIN
#error "BRUMELOS_BIN must name the game binary"
#endif

namespace {

namespace fs = std::filesystem;

class GameRunTest : public e2e::DiscTest {
protected:
    // The sample disc with its own scripts, or with `script` as WS401.mps.
    void makeDisc(const std::string& script = "") {
        if (script.empty()) return makeDiscFrom();
        fs::create_directories(root / "data");
        e2e::writeFirstScript(root / "data", script);
        makeDiscFrom(root / "data");
    }

    // Runs the game headless on the disc; returns the exit code.
    int run(std::vector<std::string> args, const std::string& settings = "") {
        std::vector<std::string> all = headlessArgs(settings);
        all.insert(all.end(), {"--until", "20000"});
        all.insert(all.end(), args.begin(), args.end());
        // The player file goes below the test's folder.
        const int code = runGame(all, {"XDG_DATA_HOME=" + (root / "data").string()}, 30000);
        // The "sound N" lines are left to the tests of what a player hears.
        log.clear();
        sounds.clear();
        for (const std::string& l : e2e::splitLines(runLog())) (l.rfind("sound ", 0) == 0 ? sounds : log).push_back(l);
        return code;
    }

    std::vector<std::string> log;
    std::vector<std::string> sounds;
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
    EXPECT_EQ(sounds, std::vector<std::string>{"sound 401"}) << "the title's chime";

    EXPECT_TRUE(e2e::storedPngShows(e2e::readFile(shot), e2e::expectedTitleRgb()));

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
    const std::vector<uint32_t> titleRgb = e2e::expectedTitleRgb(), duskRgb = e2e::expectedDuskRgb();
    auto wrongPixels = [&](const std::string& file, const std::vector<uint32_t>& want, bool skipControls) {
        const std::vector<uint32_t> px = e2e::readStoredPngPixels(e2e::readFile(file));
        return skipControls ? e2e::differingPixels(px, want, e2e::coveredOnTheHub) : e2e::differingPixels(px, want);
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
    EXPECT_EQ(log, (std::vector<std::string>{"dialog 146 -> 2", "dialog 146 -> 1", "exit 0"}))
        << output;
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
    EXPECT_EQ(log, (std::vector<std::string>{"until 700 reached", "exit 3"})) << output;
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
        const std::vector<uint8_t> rgb = e2e::readStoredPng(e2e::readFile(shot), w, h);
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

TEST_F(GameRunTest, NumbersAreDecimal) {
    makeDisc();
    // A leading zero keeps a number decimal.
    EXPECT_EQ(run({"--until", "010", "--tick-ms", "1"}), 3) << output;
    EXPECT_EQ(log, (std::vector<std::string>{"until 10 reached", "exit 3"})) << output;
    EXPECT_EQ(run({"--until", "08", "--tick-ms", "1"}), 3) << output;
    EXPECT_EQ(log, (std::vector<std::string>{"until 8 reached", "exit 3"})) << output;
    writeEvents("0300 close\n");
    EXPECT_EQ(run({"--answer", "146=01", "--events", (root / "events.txt").string(), "--until", "0400"}), 0)
        << output;
    EXPECT_EQ(log, (std::vector<std::string>{"dialog 146 -> 1", "exit 0"})) << output;
}

TEST_F(GameRunTest, ABlockingWaitWithUntilRunsTheClockToTheEnd) {
    makeDisc();
    // Without the focus the loop blocks in its wait for a message; with
    // nothing scheduled the clock goes on to the until time.
    for (const char* events : {"100 blur\n", "100 minimize\n"}) {
        SCOPED_TRACE(events);
        writeEvents(events);
        EXPECT_EQ(run({"--events", (root / "events.txt").string(), "--until", "5000"}), 3) << output;
        EXPECT_EQ(log, (std::vector<std::string>{"until 5000 reached", "exit 3"})) << output;
        EXPECT_EQ(output.find("would wait forever"), std::string::npos) << output;
    }
    // A screenshot due while the loop waits is still taken.
    writeEvents("100 blur\n");
    const fs::path shot = root / "waiting.png";
    EXPECT_EQ(run({"--events", (root / "events.txt").string(), "--screenshot", "3000:" + shot.string(), "--until",
                   "4000"}),
              3)
        << output;
    EXPECT_TRUE(fs::exists(shot)) << output;
}

TEST_F(GameRunTest, AnEventsFileInFallingTimeOrderLoadsAtOnce) {
    makeDisc();
    // Thirty thousand moves, each line earlier than the one before, and
    // last the earliest line of all: the close that ends the run at 1000.
    std::string text;
    for (int t = 60000; t > 30000; --t) text += std::to_string(t) + " move " + std::to_string(t % 640) + " 5\n";
    text += "1000 close\n";
    writeEvents(text);
    EXPECT_EQ(run({"--answer", "146=1", "--tick-ms", "1", "--events", (root / "events.txt").string()}), 0)
        << output;
    EXPECT_EQ(log, (std::vector<std::string>{"dialog 146 -> 1", "exit 0"})) << output;
}

TEST_F(GameRunTest, PipesAndDevicesInPlaceOfFilesAreRefused) {
    makeDisc();
    const fs::path pipe = root / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // An events file that is a device or a pipe: a bad command line.
    for (const std::string& events : {std::string("/dev/zero"), pipe.string()}) {
        SCOPED_TRACE(events);
        EXPECT_EQ(run({"--events", events}), 2) << output;
        EXPECT_NE(output.find(events + " is not a regular file"), std::string::npos) << output;
    }
    // A settings file that is a pipe reads as none: the game starts on
    // the default settings (whose disc is the same D:).
    EXPECT_EQ(run({}, pipe.string()), 3) << output;
    EXPECT_EQ(log, (std::vector<std::string>{"until 20000 reached", "exit 3"})) << output;
    EXPECT_NE(output.find(pipe.string() + " is not a regular file"), std::string::npos) << output;
    // A scripts group file that is a pipe: the first script is not found.
    const fs::path grp = root / "disc" / "cd" / "Scripts" / "Scripts.grp";
    fs::remove(grp);
    ASSERT_EQ(mkfifo(grp.c_str(), 0600), 0);
    EXPECT_EQ(run({}), 1) << output;
    EXPECT_NE(output.find("Scripts.grp is not a regular file"), std::string::npos) << output;
}

TEST_F(GameRunTest, ASettingsFileOfManyMegabytesIsRefused) {
    makeDisc();
    const fs::path big = root / "big.ini";
    {
        std::ofstream out(big);
        out << "[Zirandola]\nPath1=E:\\nowhere\\\nCDDrive=D:\\\n";
        const std::string filler(1023, ';');
        for (int i = 0; i < 5 * 1024; ++i) out << filler << "\n";
    }
    EXPECT_EQ(run({}, big.string()), 3) << output;
    EXPECT_EQ(log, (std::vector<std::string>{"until 20000 reached", "exit 3"})) << output;
    EXPECT_NE(output.find("big.ini is larger than"), std::string::npos) << output;
}

TEST_F(GameRunTest, AScriptThatCannotBeLoadedEndsThroughTheShutDownWithOne) {
    // The first script missing, a switch to a missing script, or a compiled
    // script cut short: each ends the run with 1, after the whole shut-down (the
    // sanitizer build would report what an early exit leaves).
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"missing", ""},
        {"switch to a missing script", "call nowhere.mps\r\n"},
        {"damaged compiled form", std::string("\x02\x00\x05", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.script.empty()) {
            const fs::path data = root / "only-hub";
            fs::create_directories(data);
            std::ofstream(data / "hub.mps") << "ShutDown\r\n";
            ASSERT_NO_FATAL_FAILURE(makeDiscFrom(data));
        } else {
            makeDisc(c.script);
        }
        EXPECT_EQ(run({"--trace"}), 1) << output;
        ASSERT_FALSE(log.empty()) << output;
        EXPECT_EQ(log.back(), "exit 1") << output;
        EXPECT_NE(output.find("shut-down: term functions"), std::string::npos) << output;
        EXPECT_EQ(output.find("LeakSanitizer"), std::string::npos) << output;
    }
}

TEST_F(GameRunTest, ATerminationSignalIsAConfirmedQuit) {
    makeDisc();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        e2e::Process p;
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--trace", "--tick-ms", "1", "--until", "2000000000"});
        ASSERT_TRUE(p.start(BRUMELOS_BIN, args));
        ASSERT_TRUE(p.waitForOutput("main routine", 20000)) << p.output();
        p.signal(sig);
        int code = -1;
        ASSERT_TRUE(p.wait(20000, &code)) << p.output();
        EXPECT_EQ(code, 0) << p.output();
        // No question: the log holds only the end (and the chime when it
        // started before the signal came).
        std::vector<std::string> ended;
        for (const std::string& l : e2e::splitLines(runLog()))
            if (l.rfind("sound ", 0) != 0) ended.push_back(l);
        EXPECT_EQ(ended, std::vector<std::string>{"exit 0"}) << p.output();
        EXPECT_NE(p.output().find("shut-down: term functions"), std::string::npos) << p.output();
    }
}

TEST_F(GameRunTest, BadCommandLinesAreRefused) {
    const std::vector<std::vector<std::string>> bad = {
        {"--answer", "146"}, {"--screen", "10x10"}, {"--depth", "x"}, {"--screenshot", "12"}, {"--drive", "1=x"},
        {"--until", "0x10"}, {"--until", "+5"}, {"--until", "2147483648"}, {"--until", "4294967295"},
        {"--screenshot", "2147483648:a.png"}, {"--tick-ms", "0"}, {"--depth", "0x8"}};
    for (const auto& args : bad) {
        e2e::Process p;
        std::vector<std::string> all = {"--headless"};
        all.insert(all.end(), args.begin(), args.end());
        ASSERT_TRUE(p.start(BRUMELOS_BIN, all));
        int code = -1;
        ASSERT_TRUE(p.wait(10000, &code));
        EXPECT_EQ(code, 2) << args[0] << " " << p.output();
    }
    struct BadEvents {
        const char* line;
        const char* message;
    };
    const BadEvents events[] = {
        {"100 jump 1 2\n", "bad.txt:1: unknown event kind \"jump\""},
        {"0x10 close\n", "bad.txt:1: the time must be a decimal number of ms, 0 to 2147483647"},
        {"2147483648 close\n", "bad.txt:1: the time must be a decimal number of ms, 0 to 2147483647"},
        {"100 key 0x1B\n", "bad.txt:1: expected a virtual key number"},
    };
    for (const BadEvents& b : events) {
        SCOPED_TRACE(b.line);
        std::ofstream(root / "bad.txt") << b.line;
        e2e::Process p;
        ASSERT_TRUE(p.start(BRUMELOS_BIN, {"--headless", "--events", (root / "bad.txt").string()}));
        int code = -1;
        ASSERT_TRUE(p.wait(10000, &code));
        EXPECT_EQ(code, 2);
        EXPECT_NE(p.output().find(b.message), std::string::npos) << p.output();
    }
}

// Where a screenshot differs from the dusk picture, the hub's controls left
// out: the bounding box, the count and the colours of the differing pixels.
struct DuskChange {
    int32_t left = 640, top = 480, right = 0, bottom = 0;
    size_t count = 0;
    std::set<uint32_t> colors;
};

DuskChange changeFromDusk(const std::vector<uint32_t>& px, const QXRect& within = QXRect{0, 0, 640, 480}) {
    const std::vector<uint32_t> want = e2e::expectedDuskRgb();
    DuskChange c;
    if (px.size() != want.size()) return c;
    for (int32_t y = within.top; y < within.bottom; ++y)
        for (int32_t x = within.left; x < within.right; ++x) {
            const size_t i = size_t(y) * 640 + size_t(x);
            if (e2e::coveredByHubControls(x, y)) continue;
            const uint32_t got = px[i];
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
    writeEvents(std::string(kSignIn) + "17000 close\n");
    const std::string one = (root / "bird1.png").string(), two = (root / "bird2.png").string();
    EXPECT_EQ(run({"--screenshot", "16000:" + one, "--screenshot", "16400:" + two, "--answer", "146=1", "--events",
                   (root / "events.txt").string()}),
              0)
        << output;
    EXPECT_EQ(log, (std::vector<std::string>{"dialog 146 -> 1", "exit 0"})) << output;
    std::vector<DuskChange> seen;
    for (const std::string& file : {one, two}) {
        // The sky the bird crosses (the reel, the ambient life and the
        // signpost stand lower).
        const DuskChange c = changeFromDusk(e2e::readStoredPngPixels(e2e::readFile(file)), QXRect{0, 0, 640, 240});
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
    const DuskChange during = changeFromDusk(e2e::readStoredPngPixels(e2e::readFile(flare)), box);
    EXPECT_GT(during.count, 100u);
    EXPECT_EQ(during.colors, std::set<uint32_t>{duskColor(sampledisc::kFlareRay)});
    const DuskChange later = changeFromDusk(e2e::readStoredPngPixels(e2e::readFile(after)), box);
    EXPECT_EQ(later.count, 0u);
}

// ---- the opening movie and the hub's ambient life --------------------------

// The colour the display shows for a 6-bit movie palette entry.
uint32_t movieColor(const std::array<uint8_t, 3>& six) {
    return (uint32_t(fixgen::smkLevel(six[0])) << 16) | (uint32_t(fixgen::smkLevel(six[1])) << 8) |
           fixgen::smkLevel(six[2]);
}

uint32_t rgbAt(const std::vector<uint32_t>& px, int32_t x, int32_t y) {
    const size_t i = size_t(y) * 640 + size_t(x);
    return i < px.size() ? px[i] : 0xFFFFFFFFu;
}

std::vector<uint32_t> screenshot(const std::string& file) { return e2e::readStoredPngPixels(e2e::readFile(file)); }

// After the sign-in, clicks on the reel at 15000 (the hub is up by then)
// and, optionally, once more during the movie.
std::string reelEvents(const std::string& more = "") {
    const std::string reel = std::to_string(sampledisc::kReelX + 24) + " " + std::to_string(sampledisc::kReelY + 24);
    return std::string(kSignIn) + "14950 move " + reel + "\n15000 click " + reel + "\n15050 move 300 200\n" + more +
           "19700 close\n";
}

// The movie's sky at the top of the screen: dawn before the palette change,
// morning after it; its end brings the dusk scene back.
TEST_F(GameRunTest, TheFilmReelPlaysTheOpeningMovieAndTheSceneComesBack) {
    makeDisc();
    writeEvents(reelEvents());
    const std::string dawn = (root / "dawn.png").string(), morning = (root / "morning.png").string(),
                      back = (root / "back.png").string();
    EXPECT_EQ(run({"--screenshot", "15600:" + dawn, "--screenshot", "17200:" + morning, "--screenshot",
                   "19000:" + back, "--answer", "146=1", "--events", (root / "events.txt").string()}),
              0)
        << output;
    EXPECT_EQ(log, (std::vector<std::string>{"movie abertura.smk", "dialog 146 -> 1", "exit 0"})) << output;
    const auto dawnRgb = screenshot(dawn), morningRgb = screenshot(morning);
    const uint8_t sky = sampledisc::kMovieSky;
    EXPECT_EQ(rgbAt(dawnRgb, 320, 2), movieColor(sampledisc::moviePalette(false)[sky]));
    EXPECT_EQ(rgbAt(morningRgb, 320, 2), movieColor(sampledisc::moviePalette(true)[sky]));
    // The sun has risen between the two: it stands higher in the second.
    auto sunTop = [](const std::vector<uint32_t>& px, uint32_t sun) {
        for (int32_t y = 0; y < 480; ++y)
            if (rgbAt(px, 320, y) == sun) return y;
        return -1;
    };
    const int32_t top1 = sunTop(dawnRgb, movieColor(sampledisc::moviePalette(false)[sampledisc::kMovieSun]));
    const int32_t top2 = sunTop(morningRgb, movieColor(sampledisc::moviePalette(true)[sampledisc::kMovieSun]));
    EXPECT_GT(top1, 0);
    EXPECT_GT(top2, 0);
    EXPECT_LT(top2, top1);
    const QXRect sunBox{sampledisc::kSunX - 60, sampledisc::kSunY - 60, sampledisc::kSunX + 60, sampledisc::kSunY + 60};
    EXPECT_EQ(changeFromDusk(screenshot(back), sunBox).count, 0u);
    EXPECT_EQ(rgbAt(screenshot(back), 320, 2), duskColor(sampledisc::kDuskSkyFirst));
}

// A click during the movie asks dialog 134: "&Continuar" plays on, "&Sair"
// ends it and the dusk scene is back at once.
TEST_F(GameRunTest, AClickDuringTheMovieAsksFirst) {
    makeDisc();
    const std::string reel = std::to_string(sampledisc::kReelX + 24) + " " + std::to_string(sampledisc::kReelY + 24);
    writeEvents(reelEvents("15400 click 300 200\n15800 click 300 200\n"));
    const std::string on = (root / "on.png").string(), off = (root / "off.png").string();
    EXPECT_EQ(run({"--screenshot", "15700:" + on, "--screenshot", "16200:" + off, "--answer", "134=2", "--answer",
                   "134=1", "--answer", "146=1", "--events", (root / "events.txt").string()}),
              0)
        << output;
    EXPECT_EQ(log, (std::vector<std::string>{"movie abertura.smk", "dialog 134 -> 2", "dialog 134 -> 1", "dialog 146 -> 1",
                                             "exit 0"}))
        << output;
    EXPECT_EQ(rgbAt(screenshot(on), 320, 2), movieColor(sampledisc::moviePalette(false)[sampledisc::kMovieSky]));
    EXPECT_EQ(rgbAt(screenshot(off), 320, 2), duskColor(sampledisc::kDuskSkyFirst));
}

// A game whose movie module is not beside it: the reel's movie cannot be
// opened (the movie's own error) and the game goes on to its close.
TEST_F(GameRunTest, WithoutTheMovieModuleTheMovieCannotBeOpenedAndTheGameGoesOn) {
    makeDisc();
    writeEvents(reelEvents());
    fs::create_directories(root / "alone");
    const fs::path game = root / "alone" / "brumelos";
    fs::copy_file(BRUMELOS_BIN, game);
    ASSERT_FALSE(fs::exists(root / "alone" / "libbrumelos-movie.so"));
    std::vector<std::string> args = headlessArgs();
    args.insert(args.end(), {"--until", "20000", "--answer", "146=1", "--events", (root / "events.txt").string()});
    e2e::Process p;
    ASSERT_TRUE(p.start(game.string(), args, {"XDG_DATA_HOME=" + (root / "data").string()}));
    int code = -1;
    ASSERT_TRUE(p.wait(30000, &code)) << p.output();
    EXPECT_EQ(code, 0) << p.output();
    std::vector<std::string> lines;
    for (const std::string& l : e2e::splitLines(runLog()))
        if (l.rfind("sound ", 0) != 0) lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u) << runLog();
    EXPECT_EQ(lines[0], "movie abertura.smk");
    EXPECT_NE(lines[1].find("abertura.smk cannot be opened"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "dialog 146 -> 1");
    EXPECT_EQ(lines[3], "exit 0");
    EXPECT_NE(p.output().find("movies cannot be played"), std::string::npos) << p.output();
}

// The firefly blinks all the time; the shooting star shows now and then
// and is gone between its crossings.
TEST_F(GameRunTest, TheHubHasAFireflyAndAShootingStar) {
    makeDisc();
    writeEvents(std::string(kSignIn) + "19700 close\n");
    std::vector<std::string> args = {"--answer", "146=1", "--events", (root / "events.txt").string()};
    std::vector<std::string> shots;
    for (uint32_t t = 13000; t <= 19500; t += 100) {
        shots.push_back((root / ("a" + std::to_string(t) + ".png")).string());
        args.push_back("--screenshot");
        args.push_back(std::to_string(t) + ":" + shots.back());
    }
    EXPECT_EQ(run(args), 0) << output;
    const QXRect fly{sampledisc::kFireflyX, sampledisc::kFireflyY, sampledisc::kFireflyX + sampledisc::kFireflySide,
                     sampledisc::kFireflyY + sampledisc::kFireflySide};
    const QXRect star{sampledisc::kStarX, sampledisc::kStarY,
                      sampledisc::kStarX + sampledisc::kStarSteps * sampledisc::kStarStepX + sampledisc::kStarW,
                      sampledisc::kStarY + sampledisc::kStarSteps * sampledisc::kStarStepY + sampledisc::kStarH};
    std::set<size_t> flySizes;
    int withStar = 0, withoutStar = 0, hub = 0;
    for (const std::string& file : shots) {
        const auto rgb = screenshot(file);
        // Only the pictures of the hub (the title may linger while its
        // groups are read in the background).
        if (rgbAt(rgb, 320, 2) != duskColor(sampledisc::kDuskSkyFirst)) continue;
        ++hub;
        flySizes.insert(changeFromDusk(rgb, fly).count);
        const DuskChange s = changeFromDusk(rgb, star);
        if (s.count > 0) {
            ++withStar;
            EXPECT_EQ(s.colors, std::set<uint32_t>{duskColor(sampledisc::kDuskStar)}) << file;
        } else {
            ++withoutStar;
        }
    }
    EXPECT_GE(hub, 40);
    EXPECT_GE(flySizes.size(), 3u);  // three sizes of its dot
    EXPECT_EQ(flySizes.count(0), 0u);
    EXPECT_GT(withStar, 0);
    EXPECT_GT(withoutStar, withStar);
}

}  // namespace
