// The sample disc's Gizmark, headless: signed in, the player opens it from
// the hub's Gizmark character, goes through the settings, credits, club,
// progress report and level selection, travels on the map to the meadow
// and from the meadow's Gizmark back to the hub.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "make-sample-disc/disc_gizmark.h"
#include "runtime/playerdb.h"
#include "scenes/gizmark.h"
#include "make-sample-disc/disc_meadow.h"
#include "make-sample-disc/sample_disc.h"

namespace {

class GizmarkRunTest : public e2e::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        // The disc's scripts with a first script that goes to the sign-in at once.
        if (!HasFatalFailure()) makeDiscWithFirst(e2e::kFirstToSignIn, root / "scripts");
    }
    int run(const std::string& events, uint32_t until, const std::vector<uint32_t>& times) {
        writeEvents(events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--until", std::to_string(until), "--events", eventsFile(), "--answer", "141=2"});
        addScreenshots(args, times);
        const int code = runGame(args, {"XDG_DATA_HOME=" + (root / "data").string()});
        log = runLog();
        return code;
    }
    // Pixels of the screenshot inside the rectangle that differ from want.
    int differing(uint32_t t, const std::vector<uint32_t>& want, int32_t l, int32_t top, int32_t r, int32_t b) const {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = e2e::readStoredPngPixels(e2e::readFile(shot(t)), w, h);
        if (w != 640 || h != 480) return -1;
        return int(e2e::differingPixels(px, want, [&](int32_t x, int32_t y) {
            return x < l || x >= r || y < top || y >= b;
        }));
    }
    // Index of the first "sound N" line at or after `from`, npos when none.
    size_t soundAt(int id, size_t from = 0) const { return log.find("sound " + std::to_string(id) + "\n", from); }

    std::string log;
};

// Centre of menu button `choice`.
std::string menuClick(uint32_t t, int choice) {
    const int s = sampledisc::menuSlot(choice);
    return std::to_string(t) + " click " + std::to_string(190 + (s % 3) * 90 + 35) + " " +
           std::to_string(130 + (s / 3) * 55 + 18) + "\n";
}

TEST_F(GizmarkRunTest, EveryPanelOpensAndTheMapTravelsToTheMeadowAndBack) {
    const std::string gizmo = std::to_string(sampledisc::kGizmarkCharX + 20) + " " +
                              std::to_string(sampledisc::kGizmarkCharY + 20) + "\n";
    int32_t meadowX = 0, meadowY = 0, hubX = 0, hubY = 0;
    sampledisc::mapIconPlace(2, meadowX, meadowY);
    sampledisc::mapIconPlace(1, hubX, hubY);
    std::string events = "2000 text ana\n2600 key 13\n";
    events += "5000 click " + gizmo;
    events += menuClick(5600, kGizmarkSettings) + "6100 click 400 230\n6600 click 488 118\n";
    events += menuClick(7600, kGizmarkCredits) + "8100 click 488 358\n8800 click 488 118\n";
    events += menuClick(9800, kGizmarkClub) + "10300 click 95 420\n10800 click 55 440\n11300 click 545 420\n";
    events += menuClick(11800, kGizmarkProgress) + "12300 click 616 24\n";
    events += menuClick(13300, kGizmarkLevels) + "13800 click 470 193\n14300 click 580 440\n";
    events += menuClick(15000, kGizmarkSignOut);  // answered "Não"
    events += menuClick(15500, kGizmarkMap) + "16000 key 79\n";
    events += "16300 click " + std::to_string(meadowX + 18) + " " + std::to_string(meadowY + 14) + "\n";
    events += "18000 click " + gizmo + menuClick(18600, kGizmarkMap);
    events += "19200 click " + std::to_string(hubX + 18) + " " + std::to_string(hubY + 14) + "\n";
    ASSERT_EQ(run(events, 21000, {17500, 20800}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    // The greeting, the introduction of a first opening, then each panel's sounds in turn.
    size_t at = soundAt(14116);
    ASSERT_NE(at, std::string::npos) << log;
    for (int id : {14118, 14113, 14107, 14108, 14128, 14106, 14129}) {
        at = soundAt(id, at);
        EXPECT_NE(at, std::string::npos) << id << "\n" << log;
    }
    EXPECT_NE(log.find("dialog 141 -> 2"), std::string::npos) << log;
    // On the meadow, then back on the hub (the Gizmark character left out).
    const std::vector<uint32_t> meadow =
        e2e::expectedSceneRgb(sampledisc::meadowPalette(), sampledisc::meadowPixels());
    // Left of the meadow's puzzle, and between its baskets and its boards.
    EXPECT_EQ(differing(17500, meadow, 0, 0, 160, 400), 0);
    EXPECT_EQ(differing(17500, meadow, 0, 250, 640, 370), 0);
    EXPECT_EQ(differing(20800, e2e::expectedDuskRgb(), 0, 240, 110, 400), 0);
    // The level chosen and the Gizmark seen are in the saved record.
    const std::string file = e2e::readFile(root / "data" / "brumelos" / "kolvex.dat");
    ASSERT_GE(file.size(), size_t(kPlayerHeaderSize + kPlayerRecordSize));
    const auto* rec = reinterpret_cast<const PlayerRecord*>(file.data() + kPlayerHeaderSize);
    EXPECT_STREQ(rec->name, "Ana");
    EXPECT_EQ(rec->gizmarkOpened, 1);
    EXPECT_EQ(rec->puzzleLevel[1], 3);
}

}  // namespace

namespace {

// A child who leaves the level panel open in the hub and walks away finds
// the hub and the panel as they were a minute later: the hub sends nobody
// to the talking character by itself.
TEST_F(GizmarkRunTest, TheHubLeftIdleWithTheLevelPanelOpenStaysAsItIs) {
    const std::string gizmo = std::to_string(sampledisc::kGizmarkCharX + 20) + " " +
                              std::to_string(sampledisc::kGizmarkCharY + 20) + "\n";
    const std::string events = "2000 text ana\n2600 key 13\n5000 click " + gizmo + menuClick(5600, kGizmarkLevels);
    ASSERT_EQ(run(events, 70000, {8000, 69000}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    EXPECT_EQ(soundAt(4037), std::string::npos) << "no trip to the talking character\n" << log;
    // The panel's cream face at both times, left of its buttons, and the
    // whole screen the same a minute later.
    const std::vector<uint32_t> panel(640 * 480, 0xFFFBF0);
    EXPECT_EQ(differing(8000, panel, 20, 20, 280, 460), 0);
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> opened = e2e::readStoredPngPixels(e2e::readFile(shot(8000)), w, h);
    ASSERT_EQ(opened.size(), 640u * 480u);
    EXPECT_EQ(differing(69000, opened, 0, 0, 640, 480), 0);
}

}  // namespace

