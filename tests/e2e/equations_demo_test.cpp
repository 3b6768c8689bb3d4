// The number-equation demo of the sample disc run headless: a stone guy
// carrying an equation whose answer shows after its transition, reached
// from scene 403 and leading back there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "make-sample-disc/disc_equations.h"
#include "make-sample-disc/disc_talk.h"
#include "make-sample-disc/sample_disc.h"

namespace {

namespace fs = std::filesystem;
namespace eq = sampledisc::equations;
namespace talk = sampledisc::talk;

class EquationsDemoTest : public e2e::DiscTest {
protected:
    // The disc's own scripts with a first script that goes at once to `first`.
    void makeDisc(const std::string& first) {
        const fs::path data = e2e::copyScripts(root / "data", {"Talk.mps", "Equacao.mps"});
        e2e::writeFirstScript(data, "relay '" + first + "'\r\n");
        makeDiscFrom(data);
    }
    int run(const std::vector<uint32_t>& times, const std::string& events, uint32_t until) {
        writeEvents(events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--until", std::to_string(until), "--events", eventsFile()});
        addScreenshots(args, times);
        return runGame(args);
    }
    // 0xRRGGBB pixels of a screenshot.
    std::vector<uint32_t> pixels(uint32_t t) const {
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgb = e2e::readStoredPng(e2e::readFile(shot(t)), w, h);
        std::vector<uint32_t> out;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            out.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
        return out;
    }
    // Pixels of the yellow equation text in a rectangle.
    static int yellowIn(const std::vector<uint32_t>& px, int32_t l, int32_t t, int32_t r, int32_t b) {
        int n = 0;
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x) {
                const uint32_t c = px[size_t(y) * 640 + size_t(x)];
                n += (c >> 16) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) < 100;
            }
        return n;
    }
    static uint32_t sceneColour(const std::vector<std::array<uint16_t, 3>>& palette, uint8_t index) {
        return e2e::expectedSceneRgb(palette, {index})[0];
    }
};

// The equation is 410..560 wide: five columns of 30.
constexpr int32_t kTop = 268, kBottom = 312;
constexpr int32_t column(int i) { return 410 + 30 * i; }

TEST_F(EquationsDemoTest, TheAnswerShowsAfterTheTransition) {
    makeDisc("Equacao.mps");
    EXPECT_EQ(run({800, 3500}, "", 4000), 3);
    const auto before = pixels(800);
    const auto after = pixels(3500);
    EXPECT_GT(yellowIn(before, column(0), kTop, column(1), kBottom), 10);  // 2
    EXPECT_EQ(yellowIn(before, column(1), kTop, column(2), kBottom), 0);   // no operator picked
    EXPECT_GT(yellowIn(before, column(2), kTop, column(3), kBottom), 10);  // 3
    EXPECT_EQ(yellowIn(before, column(4), kTop, column(5), kBottom), 0);   // no result yet
    EXPECT_GT(yellowIn(after, column(1), kTop, column(2), kBottom), 3);    // +
    EXPECT_GT(yellowIn(after, column(4), kTop, column(5), kBottom), 10);   // 5
    // A player of level 1 gets two operators: the palette's third quarter
    // stays empty.
    EXPECT_GT(yellowIn(before, 410, 330, 485, 372), 3);
    EXPECT_GT(yellowIn(before, 485, 330, 560, 372), 3);
    EXPECT_EQ(before[size_t(200) * 640 + 300], sceneColour(eq::palette(), eq::kSky));
}

TEST_F(EquationsDemoTest, APickOnThePaletteShowsInTheEquation) {
    makeDisc("Equacao.mps");
    EXPECT_EQ(run({900}, "800 click 520 350\n", 1000), 3);
    EXPECT_GT(yellowIn(pixels(900), column(1), kTop, column(2), kBottom), 3);  // -
}

TEST_F(EquationsDemoTest, TheTalkingCharacterLeadsThereAndTheStoneGuyBack) {
    makeDisc("Talk.mps");
    EXPECT_EQ(run({400, 1500, 3000}, "500 click 33 433\n2000 click 485 240\n", 3200), 3);
    const uint32_t talkSky = e2e::expectedSceneRgb(talk::palette(), talk::backgroundPixels())[size_t(5) * 640 + 5];
    EXPECT_EQ(pixels(400)[size_t(5) * 640 + 5], talkSky);
    EXPECT_EQ(pixels(1500)[size_t(5) * 640 + 5], sceneColour(eq::palette(), eq::kSky));
    EXPECT_EQ(pixels(3000)[size_t(5) * 640 + 5], talkSky);
}

}  // namespace
