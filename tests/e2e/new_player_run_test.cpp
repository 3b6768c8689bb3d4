// A new player on the sample disc, headless, as a child plays it: signs in,
// finds the first number-equation stage's tool as the meadow puzzle's prize,
// plays stage 1 to its bridge, finds stage 2's tool on the far bank and
// goes on to stage 2. No cheat, no prepared player file. The same run says
// nothing about fonts on its output, and every speaking character of the
// stage keeps its whole figure while it talks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "make-sample-disc/disc_equation_scene.h"
#include "make-sample-disc/disc_equations.h"
#include "make-sample-disc/disc_toolkit.h"
#include "make-sample-disc/sample_disc.h"
#include "runtime/playerdb.h"

namespace {

namespace fs = std::filesystem;
namespace eq = sampledisc::equations;
namespace es = sampledisc::equationscene;

std::string clickOnNumber(uint32_t t, int n) { return e2e::clickOnTableNumber(t, 1, n); }

using e2e::drag;
using e2e::Problem;

std::string toStageOne() { return e2e::newPlayerToStageOne(); }

class NewPlayerRunTest : public e2e::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        if (!HasFatalFailure()) makeDiscFrom();
    }
    int run(const std::string& events, uint32_t until, const std::vector<uint32_t>& times) {
        writeEvents(events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--until", std::to_string(until), "--seed", "5", "--answer", "146=1", "--answer",
                                 "alert=2", "--events", eventsFile()});
        addScreenshots(args, times);
        const int code = runGame(args, {"XDG_DATA_HOME=" + (root / "data").string()});
        log = runLog();
        return code;
    }
    PlayerRecord record() const {
        const std::string file = e2e::readFile(root / "data" / "brumelos" / "kolvex.dat");
        PlayerRecord r{};
        if (file.size() >= size_t(kPlayerHeaderSize + kPlayerRecordSize))
            std::memcpy(&r, file.data() + kPlayerHeaderSize, sizeof r);
        return r;
    }
    std::vector<uint32_t> pixels(uint32_t t) const {
        int32_t w = 0, h = 0;
        return e2e::readStoredPngPixels(e2e::readFile(shot(t)), w, h);
    }
    static uint32_t rgb(uint8_t index) { return e2e::expectedSceneRgb(eq::palette(), {index})[0]; }
    // Pixels of colour `index` inside the box.
    int count(uint32_t t, uint8_t index, int32_t l, int32_t top, int32_t r, int32_t b) const {
        const std::vector<uint32_t> px = pixels(t);
        if (px.size() != 640u * 480u) return -1;
        int n = 0;
        for (int32_t y = top; y < b; ++y)
            for (int32_t x = l; x < r; ++x) n += px[size_t(y) * 640 + size_t(x)] == rgb(index);
        return n;
    }
    // Index of "sound N" at or after `from`.
    size_t soundAt(int id, size_t from = 0) const { return log.find("sound " + std::to_string(id) + "\n", from); }

    std::string log;
};

TEST_F(NewPlayerRunTest, FindsTheToolsOnTheWayAndPlaysStageOneToStageTwo) {
    // A first look: the way to stage 1 and straight back, which keeps the
    // data set the stage drew for this player in the record.
    ASSERT_EQ(run(toStageOne() + "30000 click 585 450\n", 34000, {}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    const PlayerRecord first = record();
    ASSERT_STREQ(first.name, "Ana");
    EXPECT_EQ(int(first.numTools[0]), 1) << "the meadow's prize is stage 1's tool";
    ASSERT_NE(int(first.tvr1Visit), 0);
    const std::vector<Problem> problems = e2e::problemsOf(eq::dataSetText(1, 1, (first.tvr1Visit - 1) % 5 + 1));
    ASSERT_GE(problems.size(), 3u);

    // The same from the start: on stage 1 the empty branch opens the
    // toolkit, the hammer goes onto the meadow and refills the branch, every
    // answer is hit in turn, the standing bridge leads over the river to the
    // far bank, where stage 2's tool lies; stored in the bank's satchel, the
    // sign "SEGUIR" leads to stage 2.
    fs::remove_all(root / "data");
    const int32_t slotX = sampledisc::discToolkitArt().x + 58 + 12, slotY = sampledisc::discToolkitArt().y + 36 + 10;
    std::string events = toStageOne() + drag(50000, slotX, slotY, 300, 400);
    uint32_t t = 56000;
    for (const Problem& p : problems) {
        events += clickOnNumber(t, p.c);
        t += 8500;
    }
    const uint32_t bridgeStands = t + 6000;
    events += std::to_string(bridgeStands + 1000) + " click 200 200\n";
    const uint32_t onBank = bridgeStands + 9000;
    events += drag(onBank, es::kBankToolX + 5, es::kBankToolY + 5, es::kBankKitX + 38, es::kBankKitY + 28);
    events += std::to_string(onBank + 3000) + " click " +
              std::to_string((es::kBankOnSign.left + es::kBankOnSign.right) / 2) + " " +
              std::to_string(es::kBankOnSign.bottom - 10) + "\n";
    const uint32_t onStageTwo = onBank + 8000;
    // Stage 1's welcome, every character speaking in turn, a picture a second.
    std::vector<uint32_t> times{bridgeStands, onBank - 500, onStageTwo};
    for (uint32_t at = 25000; at <= 48000; at += 1000) times.push_back(at);
    ASSERT_EQ(run(events, onStageTwo + 1000, times), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    // While they speak the characters keep their bodies: each body's middle
    // in its colour in every picture of the welcome.
    const struct {
        int32_t x, y;
        uint8_t colour;
    } bodies[] = {{es::kToolkitX + 25, es::kCharY + 60, es::kToolkitLook.body},
                  {es::kRadioX + 25, es::kCharY + 60, es::kRadioLook.body},
                  {es::kGizmarkX + 25, es::kCharY + 60, es::kGizmarkLook.body},
                  {eq::kGuyX + 85, eq::kGuyY + 160, eq::kStone}};
    for (uint32_t at = 25000; at <= 48000; at += 1000) {
        const std::vector<uint32_t> px = pixels(at);
        ASSERT_EQ(px.size(), 640u * 480u) << at;
        for (const auto& b : bodies) EXPECT_EQ(px[size_t(b.y) * 640 + size_t(b.x)], rgb(b.colour)) << at << " " << b.x;
    }

    // The refill, a hit for every answer, the bridge, the bank's tool
    // stored, then stage 2's scene sound.
    size_t at = soundAt(9124);
    ASSERT_NE(at, std::string::npos) << "the tool dropped on the stage\n" << log;
    for (size_t i = 0; i < problems.size(); ++i) {
        at = soundAt(9127, at);
        ASSERT_NE(at, std::string::npos) << "hit " << i << "\n" << log;
        ++at;
    }
    at = soundAt(9133, at);
    ASSERT_NE(at, std::string::npos) << "the bridge rises\n" << log;
    const size_t movie = log.find("movie MVInt01.smk\n", at);
    ASSERT_NE(movie, std::string::npos) << log;
    EXPECT_NE(soundAt(9120, movie), std::string::npos) << "stage 2's scene\n" << log;
    const std::vector<uint32_t> standing = pixels(bridgeStands);
    ASSERT_EQ(standing.size(), 640u * 480u);
    EXPECT_EQ(standing[size_t(eq::kBridgeY + 20) * 640 + size_t(eq::kBridgeX + 5)], rgb(eq::kWood)) << "the bridge";
    // On the bank the tool of stage 2 lies on the grass.
    EXPECT_GT(count(onBank - 500, eq::kGrass, 0, 140, 640, 200), 20000) << "the far bank";
    // Stage 2: its table's tint.
    EXPECT_GT(count(onStageTwo, eq::kStageTint[1], eq::kTableX, eq::kTableY, eq::kTableX + eq::kTableSide,
                    eq::kTableY + eq::kTableSide),
              10000)
        << "stage 2's table";
    const PlayerRecord after = record();
    EXPECT_EQ(int(after.stages[0].bridgeUp), 1);
    EXPECT_EQ(int(after.numTools[0]), 0) << "the hammer used up";
    EXPECT_EQ(int(after.numTools[1]), 1) << "stage 2's tool found on the bank";
    // Nothing about fonts: the faces the data asks for are on the disc.
    EXPECT_EQ(output.find("font"), std::string::npos) << output;
    EXPECT_EQ(output.find("QXTTFont"), std::string::npos) << output;
}

}  // namespace
