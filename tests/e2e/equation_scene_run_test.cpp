// The number-equation scene of the sample disc run headless: stage 2
// ("TVR1-2.mps") played by a signed-in player, a right number thrown at,
// the next problem brought in, and the stage block saved when the player
// leaves back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "games/equations/tvr1play.h"
#include "make-sample-disc/disc_equations.h"
#include "make-sample-disc/sample_disc.h"
#include "platform/backend.h"
#include "runtime/playerdb.h"

#ifndef BRUMELOS_BIN
#error "BRUMELOS_BIN must name the game binary"
#endif

namespace {

namespace fs = std::filesystem;
namespace eq = sampledisc::equations;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The problems "a b c" of a data set's text, in order.
struct Problem {
    int a, b, c;
};
std::vector<Problem> problemsOf(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int dots = 0;
    std::vector<Problem> out;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == ".") {
            if (++dots == 3) break;
            continue;
        }
        if (dots != 2) continue;
        Problem p{};
        if (std::sscanf(line.c_str(), "%d %d %d", &p.a, &p.b, &p.c) == 3) out.push_back(p);
    }
    return out;
}

// Cells of 20 from (105, 95); stage 2 counts from 101.
constexpr int32_t kGridLeft = 105, kGridTop = 95, kCell = 20, kBase = 101;
int32_t cellLeft(int n) { return kGridLeft + (n - kBase) % 10 * kCell; }
int32_t cellTop(int n) { return kGridTop + (n - kBase) / 10 * kCell; }
// The way back: the strip right of the stone guy, left of the reeds.
constexpr const char* kBackClick = "click 585 450";

class EquationSceneRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qxeqsceneXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        platform::startBackend(platform::BackendKind::Headless);
        const fs::path own =
            fs::path(__FILE__).parent_path().parent_path().parent_path() / "tools" / "make-sample-disc" / "data";
        fs::create_directories(root / "scripts");
        for (const auto& e : fs::directory_iterator(own)) fs::copy_file(e.path(), root / "scripts" / e.path().filename());
        // Ana signs in and goes straight to stage 2.
        std::ofstream(root / "scripts" / "WS401.mps", std::ios::trunc)
            << "players= PData\r\nplay players SetPlayer 'Ana'\r\nrelay 'TVR1-2.mps'\r\n";
        std::string error;
        ASSERT_TRUE(sampledisc::writeSampleDisc((root / "disc").string(), (root / "scripts").string(), &error))
            << error;
    }
    void TearDown() override {
        platform::stopBackend();
        fs::remove_all(root);
    }
    int run(const std::string& events, uint32_t until, const std::vector<uint32_t>& times) {
        std::ofstream(root / "events.txt", std::ios::trunc) << events;
        std::vector<std::string> args = {"--headless", "--settings", (root / "disc" / "zebapps.ini").string(),
                                         "--drive",    "D=" + (root / "disc" / "cd").string(),
                                         "--drive",    "E=" + (root / "disc" / "install").string(),
                                         "--log",      (root / "run.log").string(),
                                         "--until",    std::to_string(until),
                                         "--seed",     "7",
                                         "--events",   (root / "events.txt").string()};
        for (uint32_t t : times) {
            args.push_back("--screenshot");
            args.push_back(std::to_string(t) + ":" + shot(t));
        }
        e2e::Process p;
        EXPECT_TRUE(p.start(BRUMELOS_BIN, args, {"XDG_DATA_HOME=" + (root / "data").string()}));
        int code = -1;
        EXPECT_TRUE(p.wait(60000, &code)) << p.output();
        log = readFile(root / "run.log");
        return code;
    }
    std::string shot(uint32_t t) const { return (root / ("at" + std::to_string(t) + ".png")).string(); }
    uint32_t pixel(uint32_t t, int32_t x, int32_t y) const {
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgb = e2e::readStoredPng(readFile(shot(t)), w, h);
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
        if (i + 2 >= rgb.size()) return 0xFFFFFFFF;
        return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
    fs::path playerFile() const { return root / "data" / "brumelos" / "kolvex.dat"; }
    PlayerRecord record() const {
        const std::string file = readFile(playerFile());
        PlayerRecord r{};
        if (file.size() >= size_t(kPlayerHeaderSize + kPlayerRecordSize))
            std::memcpy(&r, file.data() + kPlayerHeaderSize, sizeof r);
        return r;
    }
    void writeRecord(const PlayerRecord& r) const {
        std::string file = readFile(playerFile());
        ASSERT_GE(file.size(), size_t(kPlayerHeaderSize + kPlayerRecordSize));
        std::memcpy(file.data() + kPlayerHeaderSize, &r, sizeof r);
        std::ofstream(playerFile(), std::ios::binary | std::ios::trunc) << file;
    }
    // "sound N" lines of the log from `from` on, in order.
    std::vector<int> soundsAfter(size_t from = 0) const {
        std::vector<int> out;
        std::istringstream in(log.substr(from));
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("sound ", 0) == 0) out.push_back(std::atoi(line.c_str() + 6));
        return out;
    }

    fs::path root;
    std::string log;
};

TEST_F(EquationSceneRunTest, ARightNumberTurnsItsTileBringsTheNextProblemAndIsSaved) {
    // A first visit with an empty branch; leaving back saves the visit drawn.
    EXPECT_EQ(run(std::string("10000 ") + kBackClick + "\n", 14000, {}), 3);
    PlayerRecord first = record();
    EXPECT_STREQ(first.name, "Ana");
    const int visit = first.tvr1Visit;
    ASSERT_GE(visit, 1);
    ASSERT_LE(visit, 5);
    EXPECT_EQ(int(first.tvr1Introduced), 1);
    EXPECT_EQ(int(first.stages[1].bridgeUp), 0);
    EXPECT_EQ(int(first.stages[1].berries), 0);

    // Level 3, a full branch, no marks kept.
    first.puzzleLevel[0] = 3;
    first.stages[1].berries = 10;
    std::memset(first.stages[1].markedNumbers, 0, sizeof first.stages[1].markedNumbers);
    writeRecord(first);
    const std::vector<Problem> problems = problemsOf(eq::dataSetText(2, 3, visit));
    ASSERT_GE(problems.size(), 2u);
    const int c = problems[0].c;
    const std::string events = "12000 click " + std::to_string(cellLeft(c) + 10) + " " + std::to_string(cellTop(c) + 10) +
                               "\n22000 " + kBackClick + "\n";
    EXPECT_EQ(run(events, 24000, {11000, 21000}), 3);

    // The throw, its hit, a praise, then the transition to the next problem.
    const std::vector<int> heard = soundsAfter();
    auto at = std::find(heard.begin(), heard.end(), 9125);
    ASSERT_NE(at, heard.end()) << log;
    for (int id : {9126, 9127}) {
        at = std::find(at, heard.end(), id);
        ASSERT_NE(at, heard.end()) << id << "\n" << log;
    }
    at = std::find_if(at, heard.end(), [](int id) {
        return std::find(std::begin(tvr1play::kPraises), std::end(tvr1play::kPraises), id) != std::end(tvr1play::kPraises);
    });
    ASSERT_NE(at, heard.end()) << log;
    EXPECT_NE(std::find(at, heard.end(), 9132), heard.end()) << log;
    EXPECT_EQ(std::find(heard.begin(), heard.end(), 9130), heard.end()) << "no miss\n" << log;

    // The answer's cell: plain before, the turned tile's edge after.
    const uint32_t tileEdge = e2e::expectedSceneRgb(eq::palette(), {eq::kTileEdge})[0];
    EXPECT_NE(pixel(11000, cellLeft(c) + 1, cellTop(c) + 10), tileEdge);
    EXPECT_EQ(pixel(21000, cellLeft(c) + 1, cellTop(c) + 10), tileEdge);

    // Saved on the way back: one berry thrown, the answer marked, the visit
    // kept, the stage not solved.
    const PlayerRecord after = record();
    EXPECT_EQ(int(after.tvr1Visit), visit);
    EXPECT_EQ(int(after.stages[1].berries), 9);
    EXPECT_EQ(int(after.stages[1].bridgeUp), 0);
    const int16_t* marks = after.stages[1].markedNumbers;
    EXPECT_NE(std::find(marks, marks + 20, int16_t(c)), marks + 20);
    EXPECT_EQ(std::find(marks, marks + 20, int16_t(problems[1].c)), marks + 20);
}

}  // namespace
