// The figure-parts puzzle of the sample disc run headless: a signed-in
// player reaches "KY1.MPS" from the hub's sign, picks the documented answer
// of data set 1, drags the treasure onto the toolkit character, sees the
// leave movie and comes back to the hub with the win recorded.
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
#include "make-sample-disc/disc_actions.h"
#include "make-sample-disc/disc_equations.h"
#include "make-sample-disc/disc_figure_parts.h"
#include "runtime/playerdb.h"

namespace {

namespace fs = std::filesystem;
namespace eq = sampledisc::equations;
namespace fp = sampledisc::figureparts;

class FigurePartsRunTest : public e2e::DiscTest {
protected:
    int run(const std::string& events, uint32_t until, const std::vector<uint32_t>& times) {
        const int code = runEvents(events, until, times);
        log = runLog();
        return code;
    }
    static uint32_t rgb(uint8_t index) { return e2e::expectedSceneRgb(eq::palette(), {index})[0]; }
    bool heardInOrder(const std::vector<int>& ids) const { return e2e::heardInOrder(log, ids); }
    static std::string clickPart(uint32_t t, int index) {
        const fp::PartPlace& p = fp::kParts[index];
        return std::to_string(t) + " click " + std::to_string(p.x + p.w / 2) + " " + std::to_string(p.y + p.h / 2) +
               "\n";
    }
    // Pixels of the screenshot where `cel` at (x, y) is opaque and differs.
    int differingFromCel(uint32_t t, const fixgen::Bytes& cel, int32_t x, int32_t y) const {
        fixgen::CelImage image;
        if (!fixgen::decodeCelSimple(cel, image)) return -1;
        const std::vector<uint32_t> shotRgb = shotPixels(t);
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

TEST_F(FigurePartsRunTest, TheHubsSignLeadsToThePuzzleAndItsTreasureBackToTheHub) {
    makeDiscWithFirst("players= PData\r\nplay players SetPlayer 'Ana'\r\nrelay 'Hub.mps'\r\n", root / "scripts");
    // A first run makes the record; the figure-parts visit is set to 1.
    ASSERT_EQ(run("", 3000, {}), 3) << output;
    PlayerRecord start = e2e::firstPlayerRecord(playerFile());
    ASSERT_STREQ(start.name, "Ana");
    start.tvr1Visit = 1;
    ASSERT_TRUE(e2e::writeFirstPlayerRecord(playerFile(), start));

    const std::string sign = std::to_string(sampledisc::kFigureSignX + sampledisc::kFigureSignW / 2) + " " +
                             std::to_string(sampledisc::kFigureSignY + 10);
    // The answer of data set 1: eye, nose, ear; then the treasure dragged
    // from its place onto the toolkit character.
    const int32_t tx = fp::kTreasureX + fp::kTreasureW / 2, ty = fp::kTreasureY + fp::kTreasureH / 2;
    std::string events = "5000 click " + sign + "\n" + clickPart(10000, 0) + clickPart(11500, 5) + clickPart(13000, 6);
    events += "19000 down " + std::to_string(tx) + " " + std::to_string(ty) + "\n19100 move 255 320\n19200 move " +
              std::to_string(fp::kToolkitX + 20) + " 380\n19300 up " + std::to_string(fp::kToolkitX + 20) + " 380\n";
    ASSERT_EQ(run(events, 30000, {9500, 18500, 29500}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;

    // The introduction, the click sounds, characterB's praise, the prize
    // sound, the treasure reminder.
    EXPECT_TRUE(heardInOrder({9620, 9800, 9621, 9621, 9621, 9804, 9622, 9805})) << log;
    EXPECT_FALSE(heardInOrder({9827})) << "no wrong pick\n" << log;

    // The clue box: over the background only the text colour.
    const std::vector<uint32_t> box = shotPixels(9500);
    ASSERT_EQ(box.size(), 640u * 480u);
    int ink = 0, other = 0;
    for (int32_t y = 208; y < 208 + 60; ++y)
        for (int32_t x = 140; x < 400; ++x) {
            const uint32_t p = box[size_t(y) * 640 + size_t(x)];
            if (p == rgb(59)) ++ink;
            else if (p != rgb(eq::kSky)) ++other;
        }
    EXPECT_GT(ink, 100) << "the clue lines";
    EXPECT_EQ(other, 0);
    // The prize at its last picture, the clue box gone.
    EXPECT_EQ(differingFromCel(18500, fp::prizeCel(0, 4), fp::kPrizeX, fp::kPrizeY), 0);
    EXPECT_GT(differingFromCel(18500, fp::prizeCel(0, 3), fp::kPrizeX, fp::kPrizeY), 0);
    const std::vector<uint32_t> prize = shotPixels(18500);
    for (int32_t x = 140; x < fp::kPrizeX; ++x) EXPECT_NE(prize[size_t(215) * 640 + size_t(x)], rgb(59)) << x;

    // The movie, then the hub.
    const size_t movie = log.find("movie MVKY1.smk\n");
    ASSERT_NE(movie, std::string::npos) << log;
    EXPECT_NE(log.find("sound 4024", movie), std::string::npos) << "the hub's bird\n" << log;
    EXPECT_EQ(shotPixels(29500)[5 * 640 + 5], e2e::expectedDuskRgb()[5 * 640 + 5]);

    const PlayerRecord after = e2e::firstPlayerRecord(playerFile());
    EXPECT_EQ(int(after.ky1Wins), 1);
    EXPECT_EQ(int(after.numTools[15]), 1);
    EXPECT_EQ(int(after.tvr1Visit), 0);
    EXPECT_EQ(int(after.ky1PrizeShown), 0);
    EXPECT_EQ(int(after.scriptInts[102]), 1);
    EXPECT_STREQ(after.scriptName, "hub.mps");
}

}  // namespace
