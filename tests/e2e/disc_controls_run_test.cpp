// Every control of the sample disc shows a picture or a label, seen as a
// player sees it, headless: the Gizmark's buttons, the credit pages, the
// map's icons, the toolkit's pouches and the ending's two choices each hold
// pixels of their ink beside their plain face; the Gizmark's full panels
// cover what lies below them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "fixgen/toolkit_writer.h"
#include "make-sample-disc/disc_ending.h"
#include "make-sample-disc/disc_gizmark.h"
#include "make-sample-disc/disc_toolkit.h"
#include "make-sample-disc/sample_disc.h"
#include "scenes/gizmark.h"
#include "scenes/map.h"

namespace {

namespace fs = std::filesystem;

// The system entries as the screen shows them, and the ending's white.
constexpr uint32_t kNavy = 0x000080, kCream = 0xFFFBF0, kDarkGrey = 0x808080;
const uint32_t kWhite = e2e::expectedSceneRgb(sampledisc::plainPalette({}), {sampledisc::kPlainWhite})[0];

class DiscControlsRunTest : public e2e::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        if (!HasFatalFailure()) makeDiscWithFirst(e2e::kFirstToSignIn, root / "scripts");
    }
    int run(const std::string& events, uint32_t until, const std::vector<uint32_t>& times) {
        fs::remove_all(root / "data");
        writeEvents("2000 text ana\n2600 key 13\n" + events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--until", std::to_string(until), "--events", eventsFile(), "--answer", "141=2"});
        addScreenshots(args, times);
        return runGame(args, {"XDG_DATA_HOME=" + (root / "data").string()});
    }
    // Pixels of `colour` in the screenshot's box.
    int inked(uint32_t t, uint32_t colour, int32_t l, int32_t top, int32_t w, int32_t h) const {
        int32_t sw = 0, sh = 0;
        const std::vector<uint32_t> px = e2e::readStoredPngPixels(e2e::readFile(shot(t)), sw, sh);
        if (sw != 640 || sh != 480) return -1;
        int n = 0;
        for (int32_t y = top; y < top + h; ++y)
            for (int32_t x = l; x < l + w; ++x) n += (px[size_t(y) * 640 + size_t(x)] & 0xFFFFFF) == colour;
        return n;
    }
};

std::string click(uint32_t t, int32_t x, int32_t y) {
    return std::to_string(t) + " click " + std::to_string(x) + " " + std::to_string(y) + "\n";
}
std::string gizmo(uint32_t t) { return click(t, sampledisc::kGizmarkCharX + 20, sampledisc::kGizmarkCharY + 20); }
std::string menu(uint32_t t, int choice) {
    const int s = sampledisc::menuSlot(choice);
    return click(t, 190 + (s % 3) * 90 + 35, 130 + (s / 3) * 55 + 18);
}

TEST_F(DiscControlsRunTest, TheGizmarksButtonsTheCreditPagesAndTheMapsIconsCarryLabels) {
    // The menu; the credits, page by page; the map.
    std::string events = gizmo(5000);
    events += menu(6000, kGizmarkCredits) + click(7500, 488, 358) + click(8500, 488, 358) + click(9500, 488, 358);
    events += click(10500, 488, 118) + menu(11500, kGizmarkMap);
    ASSERT_EQ(run(events, 14000, {5900, 7000, 8000, 9000, 10000, 13500}), 3) << output;
    for (int choice = 0; choice < kGizmarkButtons; ++choice) {
        if (choice == kGizmarkMusicOn) continue;  // shares its place with the other music button
        const int s = sampledisc::menuSlot(choice);
        EXPECT_GT(inked(5900, kNavy, 190 + (s % 3) * 90 + 3, 130 + (s / 3) * 55 + 3, 64, 30), 15) << choice;
    }
    for (uint32_t page : {7000u, 8000u, 9000u, 10000u}) EXPECT_GT(inked(page, kNavy, 125, 95, 390, 290), 200) << page;
    for (int row = 0; row < kMapLocationCount; ++row) {
        int32_t x = 0, y = 0;
        sampledisc::mapIconPlace(row, x, y);
        EXPECT_GT(inked(13500, kNavy, x + sampledisc::kMapIconDx + 3, y + sampledisc::kMapIconDy + 3,
                        sampledisc::kMapIconW - 6, sampledisc::kMapIconH - 6),
                  10)
            << MapLocationTable[row].script;
    }
}

// The hub's board "FIM" leads to the ending.
TEST_F(DiscControlsRunTest, TheEndingsChoicesCarryTheirWords) {
    ASSERT_EQ(run(click(7000, 510, 30), 10500, {10000}), 3) << output;
    for (int32_t x : {sampledisc::kEndQuitX, sampledisc::kEndGoOnX})
        EXPECT_GT(
            inked(10000, kWhite, x + 4, sampledisc::kEndPicY + 4, sampledisc::kEndPicW - 8, sampledisc::kEndPicH - 8),
            30)
            << x;
}

// In the meadow: the satchel opens the toolkit, whose four pouch tabs each
// show their first tool on a card; the Gizmark, opened at the hub's height,
// covers the open toolkit, tabs and all, with its full level panel.
class MeadowControlsRunTest : public e2e::DiscTest {};

TEST_F(MeadowControlsRunTest, ThePouchesShowTheirToolsAndAFullPanelCoversThem) {
    makeDiscWithFirst("players= PData\r\nplay players SetPlayer 'Ana'\r\nrelay 'ws101.mps'\r\n", root / "scripts");
    writeEvents(click(2800, sampledisc::kKitX + 30, sampledisc::kKitY + 30) + gizmo(3300) + menu(3900, kGizmarkLevels));
    std::vector<std::string> args = headlessArgs();
    args.insert(args.end(), {"--until", "5500", "--events", eventsFile()});
    addScreenshots(args, {3200, 5000});
    ASSERT_EQ(runGame(args, {"XDG_DATA_HOME=" + (root / "data").string()}), 3) << output;
    ASSERT_EQ(runLog().find("alert"), std::string::npos) << runLog();
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> open = e2e::readStoredPngPixels(e2e::readFile(shot(3200)), w, h);
    const std::vector<uint32_t> panel = e2e::readStoredPngPixels(e2e::readFile(shot(5000)), w, h);
    ASSERT_EQ(open.size(), 640u * 480u);
    ASSERT_EQ(panel.size(), 640u * 480u);
    const fixgen::ToolkitArt art = sampledisc::discToolkitArt();
    std::vector<std::vector<uint32_t>> cards;
    for (int32_t pouch = 0; pouch < 4; ++pouch) {
        const int32_t l = art.x + fixgen::kToolkitArtW - 6 + 1;
        const int32_t t =
            art.y + 24 + pouch * (fixgen::kToolkitTabH + 4) + (fixgen::kToolkitTabH - fixgen::kToolArtH) / 2;
        std::vector<uint32_t> card;
        int onCard = 0, tool = 0;
        for (int32_t y = t; y < t + fixgen::kToolArtH; ++y)
            for (int32_t x = l; x < l + fixgen::kToolArtW; ++x) {
                const uint32_t c = open[size_t(y) * 640 + size_t(x)] & 0xFFFFFF;
                card.push_back(c);
                onCard += c == kCream;
                tool += c != kCream && c != kDarkGrey;  // the card's frame
            }
        EXPECT_GT(onCard, 200) << "pouch " << pouch;
        EXPECT_GT(tool, 30) << "pouch " << pouch;
        for (const std::vector<uint32_t>& other : cards) EXPECT_NE(card, other) << "pouch " << pouch;
        cards.push_back(card);
    }
    // Between the panel's title and its buttons: the cream face alone.
    const auto outside = [](int32_t x, int32_t y) { return x < 20 || x >= 620 || y < 55 || y >= 105; };
    EXPECT_EQ(e2e::differingPixels(panel, std::vector<uint32_t>(640 * 480, kCream), outside), 0u);
}

}  // namespace
