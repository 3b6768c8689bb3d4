// The shape-stones puzzle of the sample disc run headless: a signed-in
// player reaches "KY2.mps" from the hub's sign, seals the documented answer
// of data set 1, drags the treasure from the drained pool onto the toolkit
// character, sees the leave movie and comes back to the hub with the win
// recorded, and the beetle game starts afresh; the map's icon leads there once the place is seen; a quit while
// the pool drains keeps the solved stones for the next run.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "fixgen/aseq_writer.h"
#include "make-sample-disc/disc_actions.h"
#include "make-sample-disc/disc_equations.h"
#include "make-sample-disc/disc_gizmark.h"
#include "make-sample-disc/disc_shape_stones.h"
#include "runtime/playerdb.h"
#include "scenes/gizmark.h"
#include "scenes/map.h"

namespace {

namespace fs = std::filesystem;
namespace eq = sampledisc::equations;
namespace ss = sampledisc::shapestones;

class ShapeStonesRunTest : public e2e::DiscTest {
protected:
    int run(const std::string& events, uint32_t until, const std::vector<uint32_t>& times,
            const std::vector<std::string>& extra = {}) {
        writeEvents(events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--until", std::to_string(until), "--seed", "7", "--events", eventsFile()});
        args.insert(args.end(), extra.begin(), extra.end());
        addScreenshots(args, times);
        const int code = runGame(args, {"XDG_DATA_HOME=" + (root / "data").string()});
        log = runLog();
        return code;
    }
    std::vector<uint32_t> pixels(uint32_t t) const { return e2e::readStoredPngPixels(e2e::readFile(shot(t))); }
    static uint32_t rgb(uint8_t index) { return e2e::expectedSceneRgb(eq::palette(), {index})[0]; }
    fs::path playerFile() const { return root / "data" / "brumelos" / "kolvex.dat"; }
    bool heardInOrder(const std::vector<int>& ids) const { return e2e::heardInOrder(log, ids); }
    static std::string clickStone(uint32_t t, int index) {
        const ss::StonePlace& p = ss::kStones[index];
        return std::to_string(t) + " click " + std::to_string(p.x + ss::kStoneSide / 2) + " " +
               std::to_string(p.y + ss::kStoneSide / 2) + "\n";
    }
    // Pixels of the screenshot where `cel` at (x, y) is opaque and differs.
    int differingFromCel(uint32_t t, const fixgen::Bytes& cel, int32_t x, int32_t y) const {
        fixgen::CelImage image;
        if (!fixgen::decodeCelSimple(cel, image)) return -1;
        const std::vector<uint32_t> shotRgb = pixels(t);
        if (shotRgb.size() != 640u * 480u) return -1;
        int n = 0;
        for (int32_t cy = 0; cy < image.height; ++cy)
            for (int32_t cx = 0; cx < image.width; ++cx) {
                const int v = image.at(cx, cy);
                if (v < 0) continue;
                if (shotRgb[size_t(y + cy) * 640 + size_t(x + cx)] != rgb(uint8_t(v))) ++n;
            }
        return n;
    }

    std::string log;
};

TEST_F(ShapeStonesRunTest, TheHubsSignLeadsToThePuzzleAndItsTreasureBackToTheHub) {
    makeDiscWithFirst("players= PData\r\nplay players SetPlayer 'Ana'\r\nrelay 'Hub.mps'\r\n", root / "scripts");
    // A first run makes the record; the shape-stones visit is set to 1.
    ASSERT_EQ(run("", 3000, {}), 3) << output;
    PlayerRecord start = e2e::firstPlayerRecord(playerFile());
    ASSERT_STREQ(start.name, "Ana");
    start.tvr2Visit = 1;
    // Beetle area 1 solved before, its introduction heard.
    start.tvr2Introduced = 1;
    start.beetleAreas[0].armsDown = 1;
    start.beetleAreas[0].everSolved = 1;
    ASSERT_TRUE(e2e::writeFirstPlayerRecord(playerFile(), start));

    const std::string sign = std::to_string(sampledisc::kShapeSignX + sampledisc::kShapeSignW / 2) + " " +
                             std::to_string(sampledisc::kShapeSignY + 10);
    // The answer of data set 1: star, square, octagon, triangle, trapezoid;
    // then the treasure dragged from the drained pool onto the toolkit
    // character.
    std::string events = "5000 click " + sign + "\n";
    uint32_t t = 10000;
    for (int i : {0, 2, 4, 1, 3}) {
        events += clickStone(t, i);
        t += 1500;
    }
    const int32_t tx = ss::kTreasureX + ss::kTreasureW / 2, ty = ss::kTreasureY + ss::kTreasureH / 2;
    const std::string kit = std::to_string(ss::kToolkitX + 20) + " 380";
    events += "22000 down " + std::to_string(tx) + " " + std::to_string(ty) + "\n22100 move 260 320\n22200 move " +
              kit + "\n22300 up " + kit + "\n";
    ASSERT_EQ(run(events, 32000, {9500, 16500, 21500, 31500}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;

    // The introduction, five seals, the praise and the drain, the treasure
    // waiting.
    EXPECT_TRUE(heardInOrder({13010, 13040, 13013, 13013, 13013, 13013, 13013, 13047, 13015, 13048})) << log;
    EXPECT_FALSE(heardInOrder({13016})) << "no wrong stone\n" << log;

    // The clue box over the sky: only the text colour.
    const std::vector<uint32_t> box = pixels(9500);
    ASSERT_EQ(box.size(), 640u * 480u);
    int ink = 0, other = 0;
    for (int32_t y = 2; y < 60; ++y)
        for (int32_t x = 239; x < 600; ++x) {
            const uint32_t p = box[size_t(y) * 640 + size_t(x)];
            if (p == rgb(59)) ++ink;
            else if (p != rgb(eq::kSky)) ++other;
        }
    EXPECT_GT(ink, 100) << "the clue lines";
    EXPECT_EQ(other, 0);
    // Open stones first, each with its 4 x 4 glint over it, the water in the
    // pool.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(differingFromCel(9500, ss::openStoneCel(i), ss::kStones[i].x, ss::kStones[i].y), 16) << i;
    EXPECT_EQ(pixels(9500)[size_t(ss::kPoolY + 60) * 640 + size_t(ss::kPoolX + 100)], rgb(eq::kWater));
    // All five sealed without their glints, the pool drained and the
    // treasure in it.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(differingFromCel(21500, ss::sealedStoneCel(i), ss::kStones[i].x, ss::kStones[i].y), 0) << i;
    EXPECT_EQ(differingFromCel(21500, ss::treasureCel(0), ss::kTreasureX, ss::kTreasureY), 0);
    EXPECT_EQ(pixels(21500)[size_t(ss::kPoolY + 12) * 640 + size_t(ss::kPoolX + 100)], rgb(eq::kStoneLight));

    // The movie, then the hub.
    const size_t movie = log.find("movie MVKY2.smk\n");
    ASSERT_NE(movie, std::string::npos) << log;
    EXPECT_NE(log.find("sound 4024", movie), std::string::npos) << "the hub's bird\n" << log;
    EXPECT_EQ(pixels(31500)[5 * 640 + 5], e2e::expectedDuskRgb()[5 * 640 + 5]);

    const PlayerRecord after = e2e::firstPlayerRecord(playerFile());
    EXPECT_EQ(int(after.ky2Wins), 1);
    EXPECT_EQ(int(after.numTools[16]), 1);
    EXPECT_EQ(int(after.tvr2Visit), 0);
    EXPECT_EQ(after.tvr2Introduced, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(after.ky2Sealed[i], 0) << i;
    EXPECT_EQ(int(after.scriptInts[104]), 1);
    EXPECT_STREQ(after.scriptName, "hub.mps");
    EXPECT_EQ(after.beetleAreas[0].armsDown, 0);
    EXPECT_EQ(after.beetleAreas[0].everSolved, 1);

    // The beetle game afresh: area 1 from the hub's beetle sign deals a new
    // board and plays the first introduction, with a new visit drawn.
    const std::string beetles = std::to_string(sampledisc::kBeetleSignX + 24) + " " +
                                std::to_string(sampledisc::kBeetleSignY + 12);
    ASSERT_EQ(run("5000 click " + beetles + "\n", 20000, {}), 3) << output;
    EXPECT_TRUE(heardInOrder({13500, 13544})) << log;
    const PlayerRecord fresh = e2e::firstPlayerRecord(playerFile());
    EXPECT_EQ(fresh.tvr2Introduced, 1);
    EXPECT_GE(int(fresh.tvr2Visit), 1);
    EXPECT_LE(int(fresh.tvr2Visit), 5);
    EXPECT_EQ(fresh.beetleAreas[0].everSolved, 1);
}

// Once the puzzle has been seen, the Gizmark map's icon of the place leads
// there from the hub; its bottom strip leads back to beetle area 5.
TEST_F(ShapeStonesRunTest, TheMapsIconLeadsThereOnceSeen) {
    makeDiscWithFirst("players= PData\r\nplay players SetPlayer 'Ana'\r\nrelay 'Hub.mps'\r\n", root / "scripts");
    ASSERT_EQ(run("", 3000, {}), 3) << output;
    PlayerRecord start = e2e::firstPlayerRecord(playerFile());
    start.tvr2Visit = 2;
    start.scriptInts[104] = 1;
    ASSERT_TRUE(e2e::writeFirstPlayerRecord(playerFile(), start));
    int row = 0;
    while (MapLocationTable[row].icon != 0 && std::string(MapLocationTable[row].script) != "KY2.mps") ++row;
    ASSERT_EQ(row, 24);
    int32_t x = 0, y = 0;
    sampledisc::mapIconPlace(row, x, y);
    const std::string gizmo = std::to_string(sampledisc::kGizmarkCharX + 20) + " " +
                              std::to_string(sampledisc::kGizmarkCharY + 20) + "\n";
    const int slot = sampledisc::menuSlot(kGizmarkMap);
    std::string events = "5000 click " + gizmo;
    events += "5600 click " + std::to_string(190 + (slot % 3) * 90 + 35) + " " + std::to_string(130 + (slot / 3) * 55 + 18) +
              "\n";
    events += "6500 click " + std::to_string(x + 18) + " " + std::to_string(y + 14) + "\n";
    // Then the bottom strip: characterA's farewell, back to beetle area 5.
    events += "12000 click 625 470\n";
    ASSERT_EQ(run(events, 20000, {11500}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    EXPECT_TRUE(heardInOrder({13010, 13040})) << log;
    // Visit 2's clue box and the stones stand on the screen.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(differingFromCel(11500, ss::openStoneCel(i), ss::kStones[i].x, ss::kStones[i].y), 16) << i;
    // Area 5's background loop after the farewell.
    EXPECT_TRUE(heardInOrder({13010, 13042, 13410})) << log;
}

// Ctrl-Q while the pool drains: the run ends with the five stones kept, and
// the next run finds the pool drained and the treasure offered again.
TEST_F(ShapeStonesRunTest, AQuitDuringTheDrainOffersTheTreasureAgain) {
    makeDiscWithFirst("players= PData\r\nplay players SetPlayer 'Ana'\r\nrelay 'Hub.mps'\r\n", root / "scripts");
    ASSERT_EQ(run("", 3000, {}), 3) << output;
    PlayerRecord start = e2e::firstPlayerRecord(playerFile());
    start.tvr2Visit = 1;
    ASSERT_TRUE(e2e::writeFirstPlayerRecord(playerFile(), start));
    const std::string sign = std::to_string(sampledisc::kShapeSignX + sampledisc::kShapeSignW / 2) + " " +
                             std::to_string(sampledisc::kShapeSignY + 10);
    std::string events = "5000 click " + sign + "\n";
    uint32_t t = 10000;
    for (int i : {0, 2, 4, 1, 3}) {
        events += clickStone(t, i);
        t += 1500;
    }
    // The drain runs from about 17.2 s to 17.8 s on the virtual clock.
    events += "17400 char 17\n";
    ASSERT_EQ(run(events, 19000, {17390}, {"--answer", "146=1"}), 0) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    EXPECT_NE(log.find("dialog 146 -> 1"), std::string::npos) << log;
    // Caught in the drain: the top of the basin dry, water below, no
    // treasure yet.
    const std::vector<uint32_t> drain = pixels(17390);
    ASSERT_EQ(drain.size(), 640u * 480u);
    EXPECT_EQ(drain[size_t(ss::kPoolY + 25) * 640 + size_t(ss::kPoolX + 100)], rgb(eq::kStoneLight));
    EXPECT_EQ(drain[size_t(ss::kPoolY + 90) * 640 + size_t(ss::kPoolX + 100)], rgb(eq::kWater));
    EXPECT_GT(differingFromCel(17390, ss::treasureCel(0), ss::kTreasureX, ss::kTreasureY), 0);
    const PlayerRecord quit = e2e::firstPlayerRecord(playerFile());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(quit.ky2Sealed[i], 1) << i;
    EXPECT_EQ(int(quit.ky2Wins), 0);

    // The next run: the pool drained at once, the treasure waiting.
    ASSERT_EQ(run("5000 click " + sign + "\n", 9000, {8500}), 3) << output;
    EXPECT_TRUE(heardInOrder({13010, 13048})) << log;
    EXPECT_FALSE(heardInOrder({13040})) << log;
    EXPECT_EQ(differingFromCel(8500, ss::treasureCel(0), ss::kTreasureX, ss::kTreasureY), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(differingFromCel(8500, ss::sealedStoneCel(i), ss::kStones[i].x, ss::kStones[i].y), 0) << i;
}

}  // namespace
