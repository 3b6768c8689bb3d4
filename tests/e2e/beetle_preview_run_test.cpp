// The beetle-path previews of the sample disc, headless: the hub's beetle
// sign leads to area 1 (the Plindo greets, flowers and stairs stand above
// the board) and a click back to the hub; while practising, the map's
// beetle icon and its stage menu lead to an area and a click back to the
// practice map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "make-sample-disc/disc_actions.h"
#include "make-sample-disc/disc_beetles.h"
#include "make-sample-disc/disc_gizmark.h"
#include "make-sample-disc/disc_practice.h"

namespace {

namespace disc = sampledisc::beetles;

// Each test plays one timed list of events through run() and then judges the result by the log and
// the screenshots. Both exist only after run() has returned, and a screenshot can be read only for
// a time that was passed to it.
class BeetlePreviewRunTest : public e2e::DiscTest {
protected:
    int run(const std::string& events, uint32_t until, const std::vector<uint32_t>& times) {
        writeEvents(events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--until", std::to_string(until), "--events", eventsFile()});
        addScreenshots(args, times);
        // The player data goes below the test's own root, which keeps runs apart from each other
        // and from the user's files.
        const int code = runGame(args, {"XDG_DATA_HOME=" + (root / "data").string()});
        log = runLog();
        return code;
    }
    // Packs each pixel as 0xRRGGBB, row by row, so (x, y) of a 640-wide picture is at y * 640 + x.
    std::vector<uint32_t> pixels(uint32_t t) const {
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgb = e2e::readStoredPng(e2e::readFile(shot(t)), w, h);
        std::vector<uint32_t> out;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            out.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
        return out;
    }
    static uint32_t rgb(int area, uint8_t index) { return e2e::expectedSceneRgb(disc::palette(area), {index})[0]; }
    // What differs from area `area` in the screenshot (empty: it shows it):
    // the Plindo's body, the first flower's heart, the slot of a face-down
    // cell.
    std::string notArea(uint32_t t, int area) const {
        const std::vector<uint32_t> px = pixels(t);
        // This must come before the probes, which index the vector without a bounds check.
        if (px.size() != 640u * 480u) return "no screenshot";
        const TVR2Geometry& g = tvr2Geometry(area);
        // The probes take their colours from the area's own palette. The cell probe lies 190 right
        // and 184 below the board's corner: five steps of 36 and six of 29, each plus 10 to land
        // inside the cell.
        const struct {
            int32_t x, y;
            uint8_t index;
            const char* what;
        } checks[] = {{250, 36, disc::kBody, "Plindo"},
                      {disc::flowerX(area, 0) + 11, disc::kFlowerY + 9, disc::kFlowerShades[area][0], "flower"},
                      {g.left + 36 * 5 + 10, g.top + 29 * 6 + 10, disc::kSlot, "cell"}};
        std::string out;
        for (const auto& c : checks) {
            const uint32_t got = px[size_t(c.y * 640 + c.x)], want = rgb(area, c.index);
            // Every probe that differs is added, with both packed colours in decimal, so a failure
            // names all the wrong parts at once.
            if (got != want) out += std::string(c.what) + " " + std::to_string(got) + " not " + std::to_string(want) + "; ";
        }
        return out;
    }

    std::string log;
};

TEST_F(BeetlePreviewRunTest, TheHubsBeetleSignLeadsToAreaOneAndAClickBack) {
    // This first script sets the player and goes straight to the hub, so no sign-in events are
    // needed and the sign can be clicked at 5000.
    makeDiscWithFirst("players= PData\r\nplay players SetPlayer 'Ana'\r\nrelay 'Hub.mps'\r\n", root / "scripts");
    const std::string sign =
        std::to_string(sampledisc::kBeetleSignX + 24) + " " + std::to_string(sampledisc::kBeetleSignY + 12);
    // The first screenshot, at 11500, comes before the click back at 12000, and the second, at
    // 16500, before the run ends at 17000. Moving an event means moving the times around it too.
    ASSERT_EQ(run("5000 click " + sign + "\n12000 click 320 300\n", 17000, {11500, 16500}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    EXPECT_NE(log.find("sound 13600\n"), std::string::npos) << "the Plindo's greeting\n" << log;
    EXPECT_EQ(notArea(11500, 0), "");
    // One differing probe is enough here, as the text is empty only when all three match.
    EXPECT_NE(notArea(16500, 0), "") << "the hub again";
    EXPECT_EQ(pixels(16500)[size_t(5 * 640 + 5)], pixels(16500)[size_t(5 * 640 + 6)]);
}

TEST_F(BeetlePreviewRunTest, WhilePractisingTheMapsBeetleIconLeadsToAnAreaAndBackToTheMap) {
    makeDiscFrom();
    int32_t x = 0, y = 0;
    // Fills x and y with the place of map entry 23; the click below lands 10 pixels inside it.
    sampledisc::mapIconPlace(23, x, y);
    // Signs in first, then two clicks bring up the practice map by 19500. The icon at 20000 opens
    // the stage menu, the click at 21500 picks stage index 2, and the one at 30000 goes back.
    const std::string toArea = "9500 text ana\n10000 key 13\n14000 click 600 30\n17000 click 570 440\n20000 click " +
                               std::to_string(x + 10) + " " + std::to_string(y + 10) + "\n21500 click " +
                               std::to_string(sampledisc::practiceStageX(2) + 5) + " " +
                               std::to_string(sampledisc::kPracticeStageY + 5) + "\n30000 click 320 300\n";
    ASSERT_EQ(run(toArea, 34000, {19500, 29500, 33500}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    // Area indices count from 0, so the 2 matches the stage index clicked above and means the
    // third area.
    EXPECT_EQ(notArea(29500, 2), "") << log;
    const std::vector<uint32_t> map = pixels(19500), after = pixels(33500);
    ASSERT_EQ(after.size(), 640u * 480u);
    // Compares the centre pixel, (320, 240), with the picture taken before the icon was clicked,
    // so no colour of the map has to be written down here.
    EXPECT_EQ(after[size_t(240 * 640 + 320)], map[size_t(240 * 640 + 320)]) << "the practice map again";
}

}  // namespace
