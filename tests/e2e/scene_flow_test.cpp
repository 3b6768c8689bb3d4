// The sample disc's scenes run through their scene objects, headless: a
// click skips the title's opening, Ctrl-Q asks dialog 146, the hub's
// signpost leads to the meadow 2800 and the meadow's sign back, Esc and a
// press skip the hub's opening, and the screenshots show the generator's
// own pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "make-sample-disc/disc_gizmark.h"
#include "make-sample-disc/disc_meadow.h"
#include "make-sample-disc/disc_movie.h"
#include "make-sample-disc/disc_toolkit.h"
#include "make-sample-disc/sample_disc.h"

namespace {

// The dusk picture with the signpost standing on its right hill.
std::vector<uint8_t> hubWithSignpost() {
    std::vector<uint8_t> px = sampledisc::duskPixels();
    const std::vector<uint8_t> sign = sampledisc::signpostPixels();
    for (int32_t y = 0; y < sampledisc::kSignpostH; ++y)
        for (int32_t x = 0; x < sampledisc::kSignpostW; ++x) {
            const uint8_t v = sign[size_t(y) * sampledisc::kSignpostW + size_t(x)];
            if (v) px[size_t(sampledisc::kSignpostY + y) * 640 + size_t(sampledisc::kSignpostX + x)] = v;
        }
    return px;
}

class SceneFlowTest : public e2e::DiscTest {
protected:
    // The disc's own scripts; with `first`, a first script that relays to
    // that script at once (past the title and the sign-in).
    void makeDisc(const std::string& first = "") {
        if (first.empty()) return makeDiscFrom();
        makeDiscWithFirst("relay '" + first + "'\r\n", root / "data");
    }

    int run(const std::vector<uint32_t>& times, const std::string& events, const std::vector<std::string>& more) {
        writeEvents(events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--until", "30000", "--events", eventsFile()});
        args.insert(args.end(), more.begin(), more.end());
        addScreenshots(args, times);
        return runGame(args);
    }

    // Pixels of the screenshot inside the rectangle that differ from want;
    // in the hub, where its moving life may show is left out.
    int differing(uint32_t t, const std::vector<uint32_t>& want, int32_t l = 0, int32_t top = 0, int32_t r = 640,
                  int32_t b = 480, bool hub = false) const {
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgb = e2e::readStoredPng(e2e::readFile(shot(t)), w, h);
        if (w != 640 || h != 480) return -1;
        int n = 0;
        for (int32_t y = top; y < b; ++y)
            for (int32_t x = l; x < r; ++x) {
                if (hub && sampledisc::inMovieParts(x, y)) continue;
                const size_t i = size_t(y) * 640 + size_t(x);
                const uint32_t got = (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
                if (got != want[i]) ++n;
            }
        return n;
    }
};

TEST_F(SceneFlowTest, ACtrlQIsAskedAndAClickSkipsTheTitlesOpening) {
    makeDisc();
    const std::string events =
        "600 char 17\n"        // Ctrl-Q on the title: "Nao" goes on
        "800 click 300 200\n"  // skips the opening: the sign-in follows
        "3000 close\n";
    ASSERT_EQ(run({400, 2000}, events, {"--answer", "146=2", "--answer", "146=1"}), 0) << output;
    EXPECT_EQ(differing(400, e2e::expectedTitleRgb()), 0);
    // Long before the three seconds of the opening the title is gone.
    EXPECT_GT(differing(2000, e2e::expectedTitleRgb()), 300000);
    const std::string log = e2e::readFile(root / "run.log");
    EXPECT_NE(log.find("sound 401\n"), std::string::npos) << log;
    const size_t no = log.find("dialog 146 -> 2\n"), yes = log.find("dialog 146 -> 1\n");
    ASSERT_NE(no, std::string::npos) << log;
    ASSERT_NE(yes, std::string::npos) << log;
    EXPECT_LT(no, yes);
    EXPECT_NE(log.find("exit 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
}

// The hub's sky and the signpost's place (the hub's other objects stand
// elsewhere, the shooting star is left out).
struct HubView {
    int32_t l = sampledisc::kSignpostX, t = sampledisc::kSignpostY;
    int32_t r = l + sampledisc::kSignpostW, b = t + sampledisc::kSignpostH;
};

TEST_F(SceneFlowTest, TheHubsSignpostLeadsToTheMeadowAndItsSignBack) {
    makeDisc("Hub.mps");
    const std::string events =
        "2000 key 27\n"         // Esc skips the hub's opening
        "2500 click 48 330\n"   // the signpost leads to the meadow
        "4000 click 80 320\n"   // the meadow's sign back
        "5500 click 170 320\n"  // a press on the sun skips the opening too
        "6500 close\n";
    const std::vector<uint32_t> times{1500, 2200, 3500, 5000, 6000};
    ASSERT_EQ(run(times, events, {"--answer", "146=1"}), 0) << output;
    const std::vector<uint32_t> dusk = e2e::expectedDuskRgb();
    const std::vector<uint32_t> hub = e2e::expectedSceneRgb(sampledisc::duskPalette(), hubWithSignpost());
    const std::vector<uint32_t> meadow =
        e2e::expectedSceneRgb(sampledisc::meadowPalette(), sampledisc::meadowPixels());
    const HubView v;
    // The opening runs: the hub without the bird and the signpost.
    EXPECT_EQ(differing(1500, dusk, 0, 0, 640, 240, true), 0);
    EXPECT_EQ(differing(1500, dusk, v.l, v.t, v.r, v.b), 0);
    EXPECT_EQ(differing(2200, hub, v.l, v.t, v.r, v.b), 0);
    // The meadow above its Gizmark character, with its puzzle's baskets,
    // boards and instruction drawn over it on the right: untouched left of
    // them and between the baskets and the boards.
    EXPECT_EQ(differing(3500, meadow, 0, 0, 160, sampledisc::kGizmarkCharY), 0);
    EXPECT_EQ(differing(3500, meadow, 0, 250, 640, 370), 0);
    EXPECT_GT(differing(3500, meadow, 220, 140, 620, 240), 0);
    EXPECT_EQ(differing(5000, dusk, v.l, v.t, v.r, v.b), 0);
    EXPECT_EQ(differing(6000, hub, v.l, v.t, v.r, v.b), 0);
    const std::string log = e2e::readFile(root / "run.log");
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
}

// Without input the hub's opening runs its three seconds.
TEST_F(SceneFlowTest, TheHubsOpeningRunsToItsEndWithoutInput) {
    makeDisc("Hub.mps");
    ASSERT_EQ(run({3000, 4000}, "4500 close\n", {"--answer", "146=1"}), 0) << output;
    const std::vector<uint32_t> dusk = e2e::expectedDuskRgb();
    const std::vector<uint32_t> hub = e2e::expectedSceneRgb(sampledisc::duskPalette(), hubWithSignpost());
    const HubView v;
    EXPECT_EQ(differing(3000, dusk, v.l, v.t, v.r, v.b), 0);
    EXPECT_EQ(differing(4000, hub, v.l, v.t, v.r, v.b), 0);
}

}  // namespace
