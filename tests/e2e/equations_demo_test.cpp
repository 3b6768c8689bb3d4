// The number-equation demo of the sample disc run headless: a stone guy
// carrying an equation whose answer shows after its transition, reached
// from scene 403 and leading back there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "make-sample-disc/disc_equations.h"
#include "make-sample-disc/disc_talk.h"
#include "make-sample-disc/sample_disc.h"
#include "platform/backend.h"

#ifndef BRUMELOS_BIN
#error "BRUMELOS_BIN must name the game binary"
#endif

namespace {

namespace fs = std::filesystem;
namespace eq = sampledisc::equations;
namespace talk = sampledisc::talk;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class EquationsDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qxeqdemoXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        platform::startBackend(platform::BackendKind::Headless);
    }
    void TearDown() override {
        platform::stopBackend();
        fs::remove_all(root);
    }
    // The disc's own scripts with a first script that goes at once to `first`.
    void makeDisc(const std::string& first) {
        const fs::path own =
            fs::path(__FILE__).parent_path().parent_path().parent_path() / "tools" / "make-sample-disc" / "data";
        const fs::path data = root / "data";
        fs::create_directories(data);
        for (const char* name : {"Talk.mps", "Equacao.mps"}) fs::copy_file(own / name, data / name);
        std::ofstream start(data / "WS401.mps");
        start << "relay '" << first << "'\r\n";
        start.close();
        std::string error;
        ASSERT_TRUE(sampledisc::writeSampleDisc((root / "disc").string(), data.string(), &error)) << error;
    }
    int run(const std::vector<uint32_t>& times, const std::string& events, uint32_t until) {
        std::ofstream(root / "events.txt") << events;
        std::vector<std::string> args = {"--headless",      "--settings", (root / "disc" / "zebapps.ini").string(),
                                         "--drive",         "D=" + (root / "disc" / "cd").string(),
                                         "--drive",         "E=" + (root / "disc" / "install").string(),
                                         "--log",           (root / "run.log").string(),
                                         "--until",         std::to_string(until),
                                         "--events",        (root / "events.txt").string()};
        for (uint32_t t : times) {
            args.push_back("--screenshot");
            args.push_back(std::to_string(t) + ":" + shot(t));
        }
        e2e::Process p;
        EXPECT_TRUE(p.start(BRUMELOS_BIN, args));
        int code = -1;
        EXPECT_TRUE(p.wait(60000, &code)) << p.output();
        return code;
    }
    std::string shot(uint32_t t) const { return (root / ("at" + std::to_string(t) + ".png")).string(); }
    // 0xRRGGBB pixels of a screenshot.
    std::vector<uint32_t> pixels(uint32_t t) const {
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgb = e2e::readStoredPng(readFile(shot(t)), w, h);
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

    fs::path root;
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
