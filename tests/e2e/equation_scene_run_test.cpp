// The number-equation scene of the sample disc run headless: stage 2
// ("TVR1-2.mps") played to its end at level 3 by a signed-in player, a
// practice visit that leaves the player file alone, and the ways in from
// the hub's sign and the Gizmark's map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "fixgen/aseq_writer.h"
#include "games/equations/tvr1play.h"
#include "make-sample-disc/disc_actions.h"
#include "make-sample-disc/disc_equation_scene.h"
#include "make-sample-disc/disc_equations.h"
#include "make-sample-disc/disc_gizmark.h"
#include "make-sample-disc/disc_practice.h"
#include "runtime/playerdb.h"
#include "scenes/gizmark.h"
#include "scenes/map.h"
#include "scenes/toolkit.h"

namespace {

namespace fs = std::filesystem;
namespace eq = sampledisc::equations;

struct Problem {
    int a, b, c;
};
// A data set's text: the letter code (number, letter), the problems.
struct DataSet {
    std::vector<std::pair<int, char>> code;
    std::vector<int> revealed;
    std::vector<Problem> problems;
    bool hasLetter(int n) const {
        return std::any_of(code.begin(), code.end(), [n](const auto& e) { return e.first == n; });
    }
};
DataSet dataSetOf(const std::string& text) {
    std::istringstream in(text);
    DataSet d;
    int part = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line == ".") {
            ++part;
            continue;
        }
        std::istringstream words(line);
        if (part == 0) {
            std::string x, y;
            words >> x >> y;
            if (std::isdigit(uint8_t(x[0]))) d.code.push_back({std::stoi(x), y[0]});
            else d.code.push_back({std::stoi(y), x[0]});
        } else if (part == 1) {
            d.revealed.push_back(std::stoi(line));
        } else if (part == 2) {
            Problem p{};
            words >> p.a >> p.b >> p.c;
            d.problems.push_back(p);
        }
    }
    return d;
}

// Cells of 20 from (105, 95); stage 2 counts from 101.
constexpr int32_t kGridLeft = 105, kGridTop = 95, kCell = 20, kBase = 101;
int32_t cellLeft(int n) { return kGridLeft + (n - kBase) % 10 * kCell; }
int32_t cellTop(int n) { return kGridTop + (n - kBase) / 10 * kCell; }
std::string clickOn(uint32_t t, int n) {
    return std::to_string(t) + " click " + std::to_string(cellLeft(n) + 10) + " " + std::to_string(cellTop(n) + 10) +
           "\n";
}
// The way back: the strip right of the stone guy, left of the reeds.
constexpr const char* kBackClick = "click 585 450";
// The stage tool (tool 1) dragged out of the open toolkit onto the meadow.
std::string dragStageTool(uint32_t t) {
    const auto at = [t](int dt) { return std::to_string(t + dt); };
    return at(0) + " down 350 85\n" + at(50) + " move 340 150\n" + at(100) + " move 320 250\n" + at(150) +
           " move 300 350\n" + at(200) + " up 300 400\n";
}

// Record offsets of what the scene keeps.
constexpr size_t kStage2Block = 252, kBlockSize = 50, kMovieCounter = 2392;

class EquationSceneRunTest : public e2e::DiscTest {
protected:
    int run(const std::string& events, uint32_t until, const std::vector<uint32_t>& times,
            std::vector<std::string> more = {}) {
        writeEvents(events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--until", std::to_string(until), "--seed", "7", "--events", eventsFile()});
        args.insert(args.end(), more.begin(), more.end());
        addScreenshots(args, times);
        const int code = runGame(args, {"XDG_DATA_HOME=" + (root / "data").string()});
        log = runLog();
        return code;
    }
    // The disc with a first script that signs Ana in and relays to `script`.
    void makeDiscSignedInTo(const std::string& script) {
        makeDiscWithFirst("players= PData\r\nplay players SetPlayer 'Ana'\r\nrelay '" + script + "'\r\n",
                          root / "scripts");
    }
    std::vector<uint32_t> pixels(uint32_t t) const {
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgb = e2e::readStoredPng(e2e::readFile(shot(t)), w, h);
        std::vector<uint32_t> out;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            out.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
        return out;
    }
    // Pixels of the screenshot where `cel`, drawn at (x, y), is opaque and
    // differs from it; the text (the table's numbers and letters, drawn in
    // black) and the screen points `skip` names left out.
    template <typename Skip>
    int differingFromCel(uint32_t t, const fixgen::Bytes& cel, int32_t x, int32_t y, Skip skip) const {
        fixgen::CelImage image;
        if (!fixgen::decodeCelSimple(cel, image)) return -1;
        const std::vector<uint32_t> shotRgb = pixels(t);
        if (shotRgb.size() != 640u * 480u) return -1;
        int n = 0;
        for (int32_t cy = 0; cy < image.height; ++cy)
            for (int32_t cx = 0; cx < image.width; ++cx) {
                const int v = image.at(cx, cy);
                if (v < 0 || skip(x + cx, y + cy)) continue;
                const uint32_t got = shotRgb[size_t(y + cy) * 640 + size_t(x + cx)];
                if (got != 0 && got != rgb(uint8_t(v))) ++n;
            }
        return n;
    }
    int differingFromCel(uint32_t t, const fixgen::Bytes& cel, int32_t x, int32_t y) const {
        return differingFromCel(t, cel, x, y, [](int32_t, int32_t) { return false; });
    }
    static uint32_t rgb(uint8_t index) { return e2e::expectedSceneRgb(eq::palette(), {index})[0]; }
    fs::path playerFile() const { return root / "data" / "brumelos" / "kolvex.dat"; }
    PlayerRecord record() const { return e2e::firstPlayerRecord(playerFile()); }
    void writeRecord(const PlayerRecord& r) const { ASSERT_TRUE(e2e::writeFirstPlayerRecord(playerFile(), r)); }
    std::vector<int> sounds() const { return e2e::loggedSoundIds(log); }
    bool heardInOrder(const std::vector<int>& ids) const { return e2e::heardInOrder(log, ids); }

    std::string log;
};

TEST_F(EquationSceneRunTest, StageTwoAtLevelThreePlaysToTheBridgeAndLeavesForwardThroughTheFirstMovie) {
    makeDiscSignedInTo("TVR1-2.mps");
    // A first visit makes the player's record; leaving back saves it.
    ASSERT_EQ(run(std::string("10000 ") + kBackClick + "\n", 14000, {}), 3) << output;
    PlayerRecord start = record();
    ASSERT_STREQ(start.name, "Ana");
    // Level 3, variant 1, three berries, no marks, the stage tool owned.
    start.puzzleLevel[0] = 3;
    start.tvr1Visit = 1;
    start.numTools[1] = 1;
    start.stages[1] = NumberStageBlock{};
    start.stages[1].berries = 3;
    start.intermissionCount = 0;
    writeRecord(start);

    const DataSet set = dataSetOf(eq::dataSetText(2, 3, 1));
    ASSERT_GE(set.problems.size(), 3u);
    const Problem first = set.problems[0];
    auto inTable = [](int n) { return n >= kBase && n < kBase + 100; };
    auto revealed = [&](int n) { return std::find(set.revealed.begin(), set.revealed.end(), n) != set.revealed.end(); };
    // Another operation's result on the first problem (level 3: +, -, x).
    int other = 0;
    for (int n : {first.a + first.b, first.a - first.b, first.a * first.b})
        if (!other && inTable(n) && n != first.c && !revealed(n)) other = n;
    ASSERT_NE(other, 0);
    ASSERT_FALSE(set.hasLetter(other));
    // A later answer hit early: its letter turns, its problem is skipped.
    const int early = set.problems.back().c;
    ASSERT_NE(early, other);
    // A number that is nothing: it burns.
    int miss = kBase;
    while (miss == first.c || miss == other || set.hasLetter(miss) || miss == first.a + first.b ||
           miss == first.a - first.b || miss == first.a * first.b)
        ++miss;
    // The answers left after the early one.
    std::vector<int> answers;
    for (size_t i = 0; i + 1 < set.problems.size(); ++i) answers.push_back(set.problems[i].c);

    // The entry, three throws (a miss, another operation, a letter) that
    // empty the branch, the toolkit opened by the empty branch, the stage
    // tool dragged out, the answers, then the upper scene once the bridge
    // stands.
    std::string events = clickOn(9000, miss) + clickOn(12500, other) + clickOn(16000, early) + dragStageTool(24500);
    const uint32_t answerTimes[] = {27000, 35500, 44000, 52500};
    ASSERT_LE(answers.size(), std::size(answerTimes));
    for (size_t i = 0; i < answers.size(); ++i) events += clickOn(answerTimes[i], answers[i]);
    const uint32_t bridgeStands = answerTimes[answers.size() - 1] + 13000;
    events += std::to_string(bridgeStands + 1000) + " click 200 200\n";
    ASSERT_EQ(run(events, bridgeStands + 9000, {8800, 12000, 20000, bridgeStands, bridgeStands + 8500}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;

    // Every outcome judged: the miss (level 3 reply), another operation,
    // the letter, then the empty branch opening the toolkit and the refill.
    EXPECT_TRUE(heardInOrder({9125, 9126, 9130, 9372, 9125, 9126, 9129, 9349, 9125, 9126, 9127, 9128, 9351}))
        << log;
    EXPECT_TRUE(heardInOrder({9351, 9352, 9319, int(kToolkitOpenSound), 9328, 9376, 9124, int(kToolkitCloseSound),
                              9433}))
        << log;
    // Each answer: hit, turn, a praise; then the stage's ends and the bridge.
    const std::vector<int> all = sounds();
    auto at = std::find(all.begin(), all.end(), 9433);
    for (size_t i = 0; i < answers.size(); ++i) {
        at = std::find(at, all.end(), 9127);
        ASSERT_NE(at, all.end()) << i << "\n" << log;
        at = std::find_if(at, all.end(), [](int id) {
            return std::find(std::begin(tvr1play::kPraises), std::end(tvr1play::kPraises), id) !=
                   std::end(tvr1play::kPraises);
        });
        ASSERT_NE(at, all.end()) << i << "\n" << log;
    }
    EXPECT_TRUE(heardInOrder({9411, 9420, 9133, 9134, 9354, 9355})) << log;
    // The scene hotspot: a forward remark, the first intermission movie,
    // then the far bank, where stage 3's tool lies.
    const size_t movie = log.find("movie MVInt01.smk\n");
    ASSERT_NE(movie, std::string::npos) << log;
    const std::vector<uint32_t> bank = e2e::expectedSceneRgb(eq::palette(), sampledisc::equationscene::bankPixels());
    const std::vector<uint32_t> onBank = pixels(bridgeStands + 8500);
    ASSERT_EQ(onBank.size(), bank.size());
    size_t same = 0;
    for (size_t i = 0; i < bank.size(); ++i) same += onBank[i] == bank[i];
    EXPECT_GT(same, bank.size() * 9 / 10) << "the far bank follows";

    // The table with its numbers, the burned miss, the turned letter, the
    // standing bridge over the river.
    const auto inRevealedCell = [&](int32_t x, int32_t y) {
        return std::any_of(set.revealed.begin(), set.revealed.end(), [&](int n) {
            return x >= cellLeft(n) && x < cellLeft(n) + kCell && y >= cellTop(n) && y < cellTop(n) + kCell;
        });
    };
    EXPECT_EQ(differingFromCel(8800, eq::tableCel(2), eq::kTableX, eq::kTableY, inRevealedCell), 0);
    EXPECT_EQ(differingFromCel(12000, eq::scorchCel(), cellLeft(miss), cellTop(miss)), 0);
    EXPECT_EQ(differingFromCel(20000, eq::tileCel(2, 18), cellLeft(early), cellTop(early)), 0);
    EXPECT_EQ(differingFromCel(bridgeStands, eq::standingBridgeCel(), eq::kBridgeX, eq::kBridgeY), 0);
    // The letter in black on the turned tile; the table gone once the
    // bridge stands.
    const std::vector<uint32_t> turned = pixels(20000);
    int letterPixels = 0;
    for (int32_t y = cellTop(early); y < cellTop(early) + kCell; ++y)
        for (int32_t x = cellLeft(early); x < cellLeft(early) + kCell; ++x)
            letterPixels += turned[size_t(y) * 640 + size_t(x)] == 0;
    EXPECT_GT(letterPixels, 5);
    EXPECT_GT(differingFromCel(bridgeStands, eq::tableCel(2), eq::kTableX, eq::kTableY), 20000);
    // Before their throws the miss's and the letter's cells are the table's.
    EXPECT_GT(differingFromCel(8800, eq::scorchCel(), cellLeft(miss), cellTop(miss)), 0);
    EXPECT_GT(differingFromCel(8800, eq::tileCel(2, 18), cellLeft(early), cellTop(early)), 0);

    // The saved file: stage 2's block (solved, berries, marks in mark order)
    // and the movie counter.
    const std::string file = e2e::readFile(playerFile());
    ASSERT_GE(file.size(), size_t(kPlayerHeaderSize + kPlayerRecordSize));
    const char* rec = file.data() + kPlayerHeaderSize;
    NumberStageBlock block{};
    std::memcpy(&block, rec + kStage2Block, kBlockSize);
    EXPECT_EQ(int(block.bridgeUp), 1);
    EXPECT_EQ(int(block.everSolved), 1);
    EXPECT_EQ(int(block.berries), 10 - int(answers.size()));
    std::vector<int16_t> marks;
    for (int r : set.revealed) marks.push_back(int16_t(r));
    for (int n : {miss, early}) marks.push_back(int16_t(n));
    for (int n : answers) marks.push_back(int16_t(n));
    marks.push_back(0);
    EXPECT_EQ(std::vector<int16_t>(block.markedNumbers, block.markedNumbers + marks.size()), marks);
    int16_t movies = 0;
    std::memcpy(&movies, rec + kMovieCounter, sizeof movies);
    EXPECT_EQ(movies, 1);
    const PlayerRecord after = record();
    EXPECT_EQ(int(after.tvr1Visit), 1);
    EXPECT_EQ(int(after.numTools[1]), 0) << "the stage tool used up";
    EXPECT_EQ(int(after.puzzleLevel[0]), 3);
}

// A click on the radio brings the two help speakers (Help.grp); while
// either speaks, each keeps its whole figure: a face over its body, in the
// colours the stage's palette keeps for them.
TEST_F(EquationSceneRunTest, TheRadioHelpsSpeakersKeepTheirBodiesWhileTheySpeak) {
    makeDiscSignedInTo("TVR1-1.mps");
    std::vector<uint32_t> times;
    for (uint32_t t = 11000; t <= 14000; t += 100) times.push_back(t);
    ASSERT_EQ(run("10000 click 135 360\n", 14500, times), 3) << output;
    EXPECT_TRUE(heardInOrder({10320, 10321, 9424})) << "the help's arrival and speech\n" << log;
    const int32_t speakerX[2] = {470, 550};
    const uint8_t bodies[2] = {22, 26};
    int withFace[2] = {0, 0};
    for (uint32_t t : times) {
        const std::vector<uint32_t> px = pixels(t);
        ASSERT_EQ(px.size(), 640u * 480u) << t;
        for (int i = 0; i < 2; ++i) {
            const uint32_t face = px[size_t(310) * 640 + size_t(speakerX[i] + 25)];
            if (face != rgb(28) && face != rgb(29)) continue;
            ++withFace[i];
            EXPECT_EQ(px[size_t(375) * 640 + size_t(speakerX[i] + 25)], rgb(bodies[i])) << "speaker " << i << " at " << t;
        }
    }
    EXPECT_GE(withFace[0], 3);
    EXPECT_GE(withFace[1], 3);
}

TEST_F(EquationSceneRunTest, APracticeVisitLeavesThePlayerFileByteForByte) {
    makeDiscFrom();
    // A new player signs in; the hub's way to practice, the level
    // selection, the equation icon, stage 2.
    int32_t x = 0, y = 0;
    sampledisc::mapIconPlace(12, x, y);
    const std::string toStage = "9500 text ana\n10000 key 13\n14000 click 600 30\n17000 click 570 440\n20000 click " +
                                std::to_string(x + 10) + " " + std::to_string(y + 10) + "\n21500 click " +
                                std::to_string(sampledisc::practiceStageX(1) + 5) + " " +
                                std::to_string(sampledisc::kPracticeStageY + 5) + "\n";
    ASSERT_EQ(run(toStage, 24000, {19500}), 3) << output;
    const uint32_t mapPixel = pixels(19500)[240 * 640 + 320];
    ASSERT_NE(log.find("sound 9120"), std::string::npos) << "in the scene\n" << log;
    const std::string before = e2e::readFile(playerFile());
    ASSERT_FALSE(before.empty());
    fs::remove_all(root / "data");
    // The same, then the whole entry: the first-visit form without the
    // first visit's speeches and the toolkit left open (the stage tool
    // counts as owned); a click beside the toolkit closes it, one on a
    // number with the empty branch gets the radio's answer, and the
    // practice-map button leads back to the map.
    const std::string beside = "click 115 205\n";
    ASSERT_EQ(run(toStage + "42000 " + beside + "43500 " + beside + "46000 click 20 20\n", 50000, {49000}), 3)
        << output;
    EXPECT_TRUE(heardInOrder({9120, 9301, 9307, 9308, 9312, int(kToolkitOpenSound), 9328, 9376,
                              int(kToolkitCloseSound), 9314}))
        << log;
    for (int id : {9302, 9309, 9310}) EXPECT_FALSE(heardInOrder({9120, id})) << id << "\n" << log;
    EXPECT_EQ(pixels(49000)[240 * 640 + 320], mapPixel) << "the practice map";
    EXPECT_NE(mapPixel, rgb(eq::kGrass));
    EXPECT_EQ(log.find("movie "), std::string::npos) << log;
    EXPECT_EQ(e2e::readFile(playerFile()), before);
}

TEST_F(EquationSceneRunTest, TheHubsSignLeadsToStageOneAndTheMapToTheNextUnsolvedStage) {
    makeDiscSignedInTo("Hub.mps");
    // The number game's sign on the hub, then the way back to the hub.
    const std::string sign = std::to_string(sampledisc::kNumberSignX + 20) + " " +
                             std::to_string(sampledisc::kNumberSignY + 10);
    ASSERT_EQ(run("5000 click " + sign + "\n20000 " + kBackClick + "\n", 24000, {19000, 23500}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    EXPECT_EQ(pixels(19000)[5 * 640 + 5], rgb(eq::kSky)) << "stage 1";
    EXPECT_NE(pixels(23500)[5 * 640 + 5], rgb(eq::kSky)) << "the hub again";
    PlayerRecord r = record();
    EXPECT_EQ(int(r.scriptInts[101]), 1) << "stage visited";
    EXPECT_NE(int(r.stages[0].markedNumbers[0]), 0) << "stage 1 saved its revealed numbers";
    // Stage 1 solved: the map's equation icon leads to stage 2.
    r.stages[0].bridgeUp = 1;
    std::memset(r.stages[1].markedNumbers, 0, sizeof r.stages[1].markedNumbers);
    writeRecord(r);
    int32_t x = 0, y = 0;
    sampledisc::mapIconPlace(12, x, y);
    const std::string gizmo = std::to_string(sampledisc::kGizmarkCharX + 20) + " " +
                              std::to_string(sampledisc::kGizmarkCharY + 20) + "\n";
    const int s = sampledisc::menuSlot(kGizmarkMap);
    const std::string map = std::to_string(190 + (s % 3) * 90 + 35) + " " + std::to_string(130 + (s / 3) * 55 + 18);
    const std::string events = "5000 click " + gizmo + "5600 click " + map + "\n6100 key 79\n6400 click " +
                               std::to_string(x + 18) + " " + std::to_string(y + 14) + "\n20000 " + kBackClick +
                               "\n";
    ASSERT_EQ(run(events, 24000, {}, {"--answer", "141=2"}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    const PlayerRecord after = record();
    EXPECT_NE(int(after.stages[1].markedNumbers[0]), 0) << "stage 2 was played and saved\n" << log;
    EXPECT_EQ(int(after.stages[0].bridgeUp), 1);
}

// From a stage the Gizmark's map leads to the hub (the stage script's
// map-scene event) and signing out to the sign-in (its sign-in event).
TEST_F(EquationSceneRunTest, TheGizmarkLeavesAStageByTheMapAndBySigningOut) {
    makeDiscSignedInTo("TVR1-2.mps");
    const int32_t gizmoX = 170 + 25, gizmoY = 350 + 45;  // the Gizmark character's box
    const auto menu = [](uint32_t t, int choice) {
        const int s = sampledisc::menuSlot(choice);
        return std::to_string(t) + " click " + std::to_string(190 + (s % 3) * 90 + 35) + " " +
               std::to_string(130 + (s / 3) * 55 + 18) + "\n";
    };
    const std::string gizmo = "20000 click " + std::to_string(gizmoX) + " " + std::to_string(gizmoY) + "\n";
    int32_t x = 0, y = 0;
    sampledisc::mapIconPlace(1, x, y);  // the hub
    ASSERT_EQ(run(gizmo + menu(20600, kGizmarkMap) + "21100 key 79\n21400 click " + std::to_string(x + 18) + " " +
                      std::to_string(y + 14) + "\n",
                  26000, {25000}),
              3)
        << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    EXPECT_TRUE(heardInOrder({9120, 14116, 4024})) << "the hub's bird\n" << log;
    EXPECT_EQ(pixels(25000)[5 * 640 + 5], e2e::expectedDuskRgb()[5 * 640 + 5]);

    fs::remove_all(root / "data");
    ASSERT_EQ(run(gizmo + menu(20600, kGizmarkSignOut), 26000, {25000}, {"--answer", "141=1"}), 3) << output;
    EXPECT_NE(log.find("dialog 141 -> 1\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    const uint32_t corner = pixels(25000)[5 * 640 + 5];
    EXPECT_NE(corner, rgb(eq::kSky)) << "the stage left";
    EXPECT_NE(corner, e2e::expectedDuskRgb()[5 * 640 + 5]);
}

}  // namespace
