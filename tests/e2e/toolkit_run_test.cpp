// The toolkit on the sample disc, headless: after the sign-in and the
// hub, the meadow's grass is bare until the puzzle is solved; then a hammer
// (the first number-equation stage's tool) lies there. Carried over the satchel it lights the satchel up, dropped
// there it is stored (and the meadow says thank you) and counted in the
// player file; a click on the satchel opens the toolkit with the hammer in
// its slot, a second click closes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "make-sample-disc/disc_toolkit.h"
#include "make-sample-disc/sample_disc.h"
#include "runtime/playerdb.h"

namespace {

class ToolkitRunTest : public e2e::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        if (!HasFatalFailure()) makeDiscFrom();
    }

    int run(const std::vector<uint32_t>& times, const std::string& events) {
        writeEvents(events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--until", "32000", "--seed", "5", "--answer", "146=1", "--answer", "alert=2",
                                 "--events", eventsFile()});
        addScreenshots(args, times);
        return runGame(args, {"XDG_DATA_HOME=" + (root / "home").string()});
    }
    // {red, green, blue} of a screenshot pixel.
    std::vector<int> rgb(uint32_t t, int32_t x, int32_t y) const {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = e2e::readStoredPngPixels(e2e::readFile(shot(t)), w, h);
        if (w != 640 || h != 480) return {};
        const uint32_t c = px[size_t(y) * 640 + size_t(x)];
        return {int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF)};
    }
};

TEST_F(ToolkitRunTest, SolvingThePuzzleLaysAToolThatIsStoredCountedAndShownInTheOpenToolkit) {
    const int32_t kx = sampledisc::kKitX, ky = sampledisc::kKitY;
    const int32_t keyX = sampledisc::kKeyX, keyY = sampledisc::kKeyY;
    std::string events =
        "9500 text ana\n"       // signs in on the sign-in screen
        "10000 key 13\n"
        "12000 click 48 330\n"  // the hub's signpost: the meadow
        "13500 down 335 445\n"  // where the tool will lie: nothing to pick up yet
        "13600 up 335 445\n";
    // The two orders that solve the puzzle's data sets (one buzzes, the other solves).
    for (int32_t k = 0; k < 3; ++k) events += e2e::boardDrag(14000 + 500 * k, k + 1, (k + 1) % 3 + 1);
    for (int32_t k = 0; k < 3; ++k) events += e2e::boardDrag(15600 + 500 * k, k + 1, (k + 2) % 3 + 1);
    events +=
        "17500 down 335 445\n"  // the tool on the grass
        "17550 move 280 445\n"
        "17600 move 200 447\n"
        "17650 move 120 448\n"
        "17700 move 80 448\n"
        "17750 move 78 448\n"
        "17800 up 78 448\n"     // dropped on the satchel
        "21000 click 80 450\n"  // the satchel opens the toolkit
        "24500 click 80 450\n"  // and closes it
        "27000 close\n";
    ASSERT_EQ(run({13900, 17400, 17720, 22500, 26000}, events), 0) << output;
    const std::string log = runLog();
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    // Cheer, pickup, stored while no toolkit shows, thanks, open, close, in order.
    size_t at = 0;
    for (const char* line :
         {"sound 2834\n", "sound 2855\n", "sound 10424\n", "sound 2854\n", "sound 10421\n", "sound 10423\n"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << log;
        at = found;
    }
    EXPECT_EQ(log.find("sound 2855\n"), log.find("sound 2855\n", log.find("sound 2834\n")))
        << "no tool to pick up before the puzzle is solved\n" << log;
    // The tool's card outline: bare grass before the solve, the card after it.
    const std::vector<int> outline{128, 128, 128};
    EXPECT_NE(rgb(13900, keyX, keyY), outline);
    EXPECT_EQ(rgb(17400, keyX, keyY), outline);
    // The satchel's corner: grass at first, the bright glow while the tool is over it.
    const std::vector<int> yellow{255, 255, 0};
    EXPECT_NE(rgb(13900, kx + 1, ky + 1), yellow);
    EXPECT_EQ(rgb(17720, kx + 1, ky + 1), yellow);
    EXPECT_NE(rgb(22500, kx + 1, ky + 1), yellow) << "the glow goes with the drop";
    // The open toolkit: its maroon body, and the hammer's card in slot 0 of
    // the first pouch (its outline on the lining).
    const fixgen::ToolkitArt art = sampledisc::discToolkitArt();
    const std::vector<int> body = rgb(22500, art.x + 4, art.y + fixgen::kToolkitArtH - 8);
    EXPECT_EQ(body, (std::vector<int>{128, 0, 0}));
    const std::vector<int> lining = rgb(22500, art.x + 58 + fixgen::kToolArtW + 4, art.y + 36 + 4);
    EXPECT_NE(rgb(22500, art.x + 58, art.y + 36), lining);
    EXPECT_NE(rgb(26000, art.x + 4, art.y + fixgen::kToolkitArtH - 8), body) << "closed again";
    // The stored tool is counted in the player's record.
    const std::string file = e2e::readFile(root / "home" / "brumelos" / "kolvex.dat");
    ASSERT_GE(file.size(), size_t(kPlayerHeaderSize + kPlayerRecordSize));
    const auto* rec = reinterpret_cast<const PlayerRecord*>(file.data() + kPlayerHeaderSize);
    EXPECT_STREQ(rec->name, "Ana");
    EXPECT_EQ(rec->numTools[sampledisc::kMeadowTool], 1);
}

}  // namespace
