// The ways into the word-bridge scene on the sample disc, headless: the
// hub's plank sign leads to area 1, the practice map's bridge menu to every
// area, and once area 1 was seen the Gizmark map's bridge icon leads there
// too. Each area shows its gap and the Vuk opens its introduction; the left
// strip goes back to the hub, the practice-map button to the practice map.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "make-sample-disc/disc_bridge.h"
#include "make-sample-disc/disc_gizmark.h"
#include "make-sample-disc/disc_practice.h"
#include "scenes/gizmark.h"
#include "scenes/map.h"

namespace {

namespace fs = std::filesystem;
namespace br = sampledisc::bridge;

constexpr int kBridgeRow = 36;
// Each test puts this first, so its own events must be timed after 10000.
constexpr const char* kSignIn = "9500 text ana\n10000 key 13\n";
// A point of the scene's left strip that no piece covers.
constexpr int32_t kLeftStripX = 135, kLeftStripY = 185;

// Makes one complete event line. The trailing newline lets calls be joined with +, whereas click()
// gives only the action and needs at() around it.
std::string at(uint32_t t, const std::string& what) { return std::to_string(t) + " " + what + "\n"; }
std::string click(int32_t x, int32_t y) { return "click " + std::to_string(x) + " " + std::to_string(y); }

class BridgeWaysInRunTest : public e2e::DiscTest {
protected:
    // Returns the game's exit code and replaces log, so heard() counts only the latest run. The
    // times name the screenshots that pixel() can read afterwards; the tests keep them below
    // until.
    int run(const std::string& events, uint32_t until, const std::vector<uint32_t>& times,
            std::vector<std::string> more = {}) {
        writeEvents(events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--until", std::to_string(until), "--events", eventsFile()});
        args.insert(args.end(), more.begin(), more.end());
        addScreenshots(args, times);
        const int code = runGame(args, {"XDG_DATA_HOME=" + (root / "data").string()});
        log = runLog();
        return code;
    }
    // A screenshot that isn't 640x480 gives 0xFFFFFFFF instead of being indexed with the wrong row
    // width. x and y aren't checked, so callers must stay inside the picture.
    uint32_t pixel(uint32_t t, int32_t x, int32_t y) const {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = e2e::readStoredPngPixels(e2e::readFile(shot(t)), w, h);
        if (w != 640 || h != 480) return 0xFFFFFFFFu;
        return px[size_t(y) * 640 + size_t(x)];
    }
    int heard(int n) const { return e2e::timesHeard(log, n); }
    // The sky at the top of an area's preview.
    static uint32_t skyOf(int area) { return e2e::expectedSceneRgb(br::palette(area), {br::kSkyFirst})[0]; }
    static uint32_t duskAt(int32_t x, int32_t y) { return e2e::expectedDuskRgb()[size_t(y) * 640 + size_t(x)]; }

    std::string log;
};

TEST_F(BridgeWaysInRunTest, TheHubsSignLeadsToAreaOneAndAClickBack) {
    makeDiscFrom();
    const std::string sign = click(br::kSignX + br::kSignW / 2, br::kSignY + br::kSignH / 2);
    // The shot at 19000 falls between the sign click and the strip click at 20000, so it shows the
    // area; the one at 23500 shows where the strip led.
    ASSERT_EQ(run(kSignIn + at(14000, sign) + at(20000, click(kLeftStripX, kLeftStripY)), 24000, {19000, 23500}), 3)
        << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    EXPECT_EQ(heard(15118), 1) << "the first-time greeting\n" << log;
    // Areas count from 0 here, so area 1 is skyOf(0).
    EXPECT_EQ(pixel(19000, 320, 5), skyOf(0));
    EXPECT_EQ(pixel(23500, 320, 5), duskAt(320, 5)) << "the hub again";
}

TEST_F(BridgeWaysInRunTest, ThePracticeMapsBridgeMenuLeadsToEveryArea) {
    makeDiscFrom();
    int32_t x = 0, y = 0;
    sampledisc::mapIconPlace(kBridgeRow, x, y);
    ASSERT_STREQ(MapLocationTable[kBridgeRow].script, "TVR3-1.mps");
    // The first two clicks reach the practice map by 19500, when the reference shot is taken; the
    // third, at 20000, opens the bridge menu.
    const std::string toMenu = kSignIn + at(14000, click(600, 30)) + at(17000, click(570, 440)) +
                               at(20000, click(x + 10, y + 10));
    for (int area = 0; area < 5; ++area) {
        // All five runs use the same data directory, so anything the game stored for one area
        // would otherwise carry over into the next.
        fs::remove_all(root / "data");
        const std::string stage = click(sampledisc::practiceStageX(area) + 5, sampledisc::kPracticeStageY + 5);
        const std::string button = click(590 + 20, 440 + 16);  // the scene's practice-map button
        ASSERT_EQ(run(toMenu + at(21500, stage) + at(28000, button), 31000, {19500, 27000, 30500}), 3) << output;
        EXPECT_EQ(log.find("script error"), std::string::npos) << log;
        // Area index 4 has its own introduction, 15087; the other four share 15066.
        EXPECT_EQ(heard(area == 4 ? 15087 : 15066), 1) << "the Vuk's introduction, area " << area << "\n" << log;
        EXPECT_EQ(pixel(27000, 320, 5), skyOf(area)) << area;
        // Compares with the same run's shot from before the menu opened, so no expected colour has
        // to be known.
        EXPECT_EQ(pixel(30500, 320, 240), pixel(19500, 320, 240)) << "back on the practice map, area " << area;
    }
}

TEST_F(BridgeWaysInRunTest, OnceAreaOneWasSeenTheMapsBridgeIconLeadsThere) {
    makeDiscFrom();
    int32_t x = 0, y = 0;
    sampledisc::mapIconPlace(kBridgeRow, x, y);
    const int s = sampledisc::menuSlot(kGizmarkMap);
    // Slots fill rows of three, 90 apart across and 55 down. Slot 4 is column 1, row 1, so the
    // click lands at 190+90+35 = 315, 130+55+18 = 203.
    const std::string map = click(190 + (s % 3) * 90 + 35, 130 + (s / 3) * 55 + 18);
    const std::string gizmo = click(sampledisc::kGizmarkCharX + 20, sampledisc::kGizmarkCharY + 20);
    const std::string sign = click(br::kSignX + br::kSignW / 2, br::kSignY + br::kSignH / 2);
    // The order matters: the sign visit at 14000 makes area 1 seen, the strip returns to the hub,
    // and only then is the map opened and its icon clicked.
    const std::string events = kSignIn + at(14000, sign) + at(18000, click(kLeftStripX, kLeftStripY)) + at(22000, gizmo) +
                               at(22600, map) + at(23100, "key 79") + at(23400, click(x + 18, y + 14));
    ASSERT_EQ(run(events, 30000, {29500}, {"--answer", "141=2"}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    // The log covers the whole run: one introduction from the sign visit, one from the icon. A
    // count of 1 would mean the icon click didn't get there.
    EXPECT_EQ(heard(15066), 2) << "the Vuk's introduction, again on the second entry\n" << log;
    EXPECT_EQ(pixel(29500, 320, 5), skyOf(0));
}

}  // namespace
