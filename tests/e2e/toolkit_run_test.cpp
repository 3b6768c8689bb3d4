// The toolkit on the sample disc, headless: after the sign-in and the
// hub, in the meadow a key lies on the
// grass; carried over the satchel it lights the satchel up, dropped there it
// is stored (and the meadow says thank you); a click on the satchel opens
// the toolkit with the key in its slot, a second click closes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "make-sample-disc/disc_toolkit.h"
#include "make-sample-disc/sample_disc.h"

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
        args.insert(args.end(), {"--until", "30000", "--answer", "146=1", "--events", eventsFile()});
        addScreenshots(args, times);
        return runGame(args);
    }
    // {red, green, blue} of a screenshot pixel.
    std::vector<int> rgb(uint32_t t, int32_t x, int32_t y) const {
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> px = e2e::readStoredPng(e2e::readFile(shot(t)), w, h);
        if (w != 640 || h != 480) return {};
        const size_t i = 3 * (size_t(y) * 640 + size_t(x));
        return {px[i], px[i + 1], px[i + 2]};
    }
};

TEST_F(ToolkitRunTest, AKeyCarriedToTheSatchelIsStoredAndShowsInTheOpenToolkit) {
    const int32_t kx = sampledisc::kKitX, ky = sampledisc::kKitY;
    const std::string events =
        "9500 text ana\n"       // signs in on the sign-in screen
        "10000 key 13\n"
        "12000 click 48 330\n"  // the hub's signpost: the meadow
        "14000 down 335 445\n"  // the key on the grass
        "14050 move 280 445\n"
        "14100 move 200 447\n"
        "14150 move 120 448\n"
        "14200 move 80 448\n"
        "14250 move 78 448\n"
        "14300 up 78 448\n"     // dropped on the satchel
        "15500 click 80 450\n"  // the satchel opens the toolkit
        "19000 click 80 450\n"  // and closes it
        "21500 close\n";
    ASSERT_EQ(run({13900, 14220, 17000, 20500}, events), 0) << output;
    const std::string log = e2e::readFile(root / "run.log");
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    // Pickup, stored while no toolkit shows, thanks, open, close, in order.
    size_t at = 0;
    for (const char* line : {"sound 2855\n", "sound 10424\n", "sound 2854\n", "sound 10421\n", "sound 10423\n"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << log;
        at = found;
    }
    // The satchel's corner: grass at first, the bright glow while the key is over it.
    const std::vector<int> yellow{255, 255, 0};
    EXPECT_NE(rgb(13900, kx + 1, ky + 1), yellow);
    EXPECT_EQ(rgb(14220, kx + 1, ky + 1), yellow);
    EXPECT_NE(rgb(17000, kx + 1, ky + 1), yellow) << "the glow goes with the drop";
    // The open toolkit: its maroon body, and the key's card in slot 4 of
    // the first pouch (its outline on the lining).
    const fixgen::ToolkitArt art = sampledisc::discToolkitArt();
    const std::vector<int> body = rgb(17000, art.x + 4, art.y + fixgen::kToolkitArtH - 8);
    EXPECT_EQ(body, (std::vector<int>{128, 0, 0}));
    const std::vector<int> lining = rgb(17000, art.x + 150 + fixgen::kToolArtW + 4, art.y + 116 + 4);
    EXPECT_NE(rgb(17000, art.x + 150, art.y + 116), lining);
    EXPECT_NE(rgb(20500, art.x + 4, art.y + fixgen::kToolkitArtH - 8), body) << "closed again";
}

}  // namespace
