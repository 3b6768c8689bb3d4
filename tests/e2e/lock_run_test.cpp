// The lock scene of the sample disc run headless: a signed-in player who
// holds both key halves reaches "KY3.mps" from the hub's padlock sign, drags
// the halves out of the toolkit, sees them join, drags the key onto the lock
// and leaves through the opening movie; the record keeps the halves placed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/toolkit_writer.h"
#include "make-sample-disc/disc_actions.h"
#include "make-sample-disc/disc_equations.h"
#include "make-sample-disc/disc_lock.h"
#include "make-sample-disc/disc_toolkit.h"
#include "runtime/playerdb.h"

namespace {

namespace fs = std::filesystem;
namespace eq = sampledisc::equations;
namespace lk = sampledisc::lock;

class LockRunTest : public e2e::DiscTest {
protected:
    int run(const std::string& events, uint32_t until, const std::vector<uint32_t>& times) {
        const int code = runEvents(events, until, times);
        log = runLog();
        return code;
    }
    static uint32_t rgb(uint8_t index) { return e2e::expectedSceneRgb(eq::palette(), {index})[0]; }
    // Pixels of the screenshot inside the rectangle that differ from the
    // scene's background art.
    int differingFromBackground(uint32_t t, int32_t l, int32_t top, int32_t r, int32_t b) const {
        fixgen::CelImage image;
        if (!fixgen::decodeCelSimple(lk::backgroundCel(), image)) return -1;
        const std::vector<uint32_t> shotRgb = shotPixels(t);
        if (shotRgb.size() != 640u * 480u) return -1;
        int n = 0;
        for (int32_t y = top; y < b; ++y)
            for (int32_t x = l; x < r; ++x) {
                const int v = image.at(x, y);
                if (v >= 0 && shotRgb[size_t(y) * 640 + size_t(x)] != rgb(uint8_t(v))) ++n;
            }
        return n;
    }

    std::string log;
};

using e2e::drag;

TEST_F(LockRunTest, TheHalvesJoinAndTheKeyOpensTheLock) {
    makeDiscWithFirst("players= PData\r\nplay players SetPlayer 'Ana'\r\nrelay 'Hub.mps'\r\n", root / "scripts");
    ASSERT_EQ(run("", 3000, {}), 3) << output;
    PlayerRecord start = e2e::firstPlayerRecord(playerFile());
    ASSERT_STREQ(start.name, "Ana");
    start.numTools[15] = 1;
    start.numTools[16] = 1;
    ASSERT_TRUE(e2e::writeFirstPlayerRecord(playerFile(), start));

    const fixgen::ToolkitArt kit = sampledisc::discToolkitArt();
    // Tools 15 and 16 in the open toolkit's pouch 3 (16 lies over 15's right part).
    const int32_t tool15X = kit.x + 120 + 5, tool16X = kit.x + 136 + 20, toolY = kit.y + 64 + 10;
    const std::string sign = std::to_string(sampledisc::kLockSignX + sampledisc::kLockSignW / 2) + " " +
                             std::to_string(sampledisc::kLockSignY + 10);
    std::string events = "5000 click " + sign + "\n";
    events += "9500 click 250 455\n";  // the toolkit hotspot
    events += drag(12000, tool15X, toolY, 150, 320);
    events += drag(18000, tool16X, toolY, 150, 320);
    // The joined key onto the lock.
    events += drag(25000, lk::kKeyGripX, lk::kKeyGripY, lk::kKeyGripX + 230, lk::kKeyGripY);
    ASSERT_EQ(run(events, 33000, {9000, 24500, 32500}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;

    // The introduction of a first visit, a half, the join, the opening.
    EXPECT_TRUE(e2e::heardInOrder(log, {17510, 17511, 17512, 17480, 17482, 17519, 17482, 17518, 17484})) << log;
    const size_t join = log.find("movie MVKY3x.smk\n");
    ASSERT_NE(join, std::string::npos) << log;
    EXPECT_NE(log.find("movie MV501a.smk\n", join), std::string::npos) << log;

    // The scene as drawn: the wall, the door and the lock plate.
    EXPECT_EQ(differingFromBackground(9000, 300, 80, 470, 340), 0);
    // The joined key at home, the halves gone.
    fixgen::CelImage key;
    ASSERT_TRUE(fixgen::decodeCelSimple(lk::keyCel(), key));
    const std::vector<uint32_t> joined = shotPixels(24500);
    ASSERT_EQ(joined.size(), 640u * 480u);
    int keyInk = 0;
    for (int32_t y = 0; y < key.height; ++y)
        for (int32_t x = 0; x < key.width; ++x)
            if (key.at(x, y) >= 0 && joined[size_t(lk::kKey.y + y) * 640 + size_t(lk::kKey.x + x)] == rgb(eq::kYellow))
                ++keyInk;
    EXPECT_GT(keyInk, 200);

    const PlayerRecord after = e2e::firstPlayerRecord(playerFile());
    EXPECT_EQ(after.ky3KeysPlaced, 1);
    EXPECT_EQ(after.ky3KeyHalf[0], 1);
    EXPECT_EQ(after.ky3KeyHalf[1], 1);
    EXPECT_EQ(int(after.numTools[15]), 0);
    EXPECT_EQ(int(after.numTools[16]), 0);
    EXPECT_EQ(int(after.scriptInts[105]), 1);
}

}  // namespace
