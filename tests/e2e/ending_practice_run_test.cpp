// The sample disc's ending and practice map, headless: the hub's two ways
// in, the ending's tune, speech and both choices, the practice map's level
// selection, its places and the stand-in scene that leads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "make-sample-disc/disc_practice.h"
#include "make-sample-disc/sample_disc.h"

namespace {

namespace fs = std::filesystem;

// Sign in as a new player; the hub follows.
const char* const kSignIn = "9500 text ana\n10000 key 13\n";

class EndingPracticeRunTest : public e2e::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        if (!HasFatalFailure()) makeDiscFrom();
    }

    int run(const std::string& events, const std::vector<uint32_t>& times, std::vector<std::string> more = {}) {
        fs::remove_all(root / "data");
        writeEvents(kSignIn + events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--until", "30000", "--events", eventsFile()});
        args.insert(args.end(), more.begin(), more.end());
        addScreenshots(args, times);
        return runGame(args, {"XDG_DATA_HOME=" + (root / "data").string()});
    }
    // The numbers of the "sound N" lines, and the other lines.
    std::vector<int> sounds() const {
        std::vector<int> out;
        std::istringstream in(runLog());
        for (std::string l; std::getline(in, l);)
            if (l.rfind("sound ", 0) == 0) out.push_back(std::stoi(l.substr(6)));
        return out;
    }
    std::string otherLines() const { return e2e::withoutSoundLines(runLog()); }
    // The screenshot's colour at (x, y).
    uint32_t at(uint32_t t, int32_t x, int32_t y) const {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = e2e::readStoredPngPixels(e2e::readFile(shot(t)), w, h);
        if (w != 640 || h != 480) return 0xFFFFFFFFu;
        return px[size_t(y) * 640 + size_t(x)];
    }
    // What the game shows for a palette entry of the practice pictures.
    static uint32_t practiceColour(uint8_t index) {
        return e2e::expectedSceneRgb(sampledisc::practicePalette(), std::vector<uint8_t>(640 * 480, index))[0];
    }
    static int count(const std::vector<int>& v, int n) { return int(std::count(v.begin(), v.end(), n)); }
};

int tuneOf(const std::vector<int>& s) {
    for (int n : s)
        if (n >= 14100 && n <= 14102) return n;
    return 0;
}

TEST_F(EndingPracticeRunTest, TheEndingGoesOnToTheHubAndItsTuneRepeatsUnderASeed) {
    const std::string events = "14000 click 510 30\n"  // the hub's way to the ending
                               "16000 click 420 340\n";  // the go-on picture
    ASSERT_EQ(run(events, {15500, 20000}, {"--seed", "9"}), 3) << output;
    const std::vector<int> first = sounds();
    const int tune = tuneOf(first);
    ASSERT_NE(tune, 0) << otherLines();
    EXPECT_EQ(count(first, 14117), 1);
    // Both pictures stand over the ending's background.
    EXPECT_NE(at(15500, 200, 340), at(15500, 320, 200));
    EXPECT_NE(at(15500, 440, 340), at(15500, 320, 200));
    // Back at the hub, whose firefly chirps again after the speech.
    const auto speech = std::find(first.begin(), first.end(), 14117);
    EXPECT_NE(std::find(speech, first.end(), 4033), first.end());
    EXPECT_EQ(otherLines(), "until 30000 reached\nexit 3\n");
    ASSERT_EQ(run(events, {}, {"--seed", "9"}), 3) << output;
    EXPECT_EQ(tuneOf(sounds()), tune);
}

TEST_F(EndingPracticeRunTest, TheQuitPictureEndsTheGame) {
    ASSERT_EQ(run("14000 click 510 30\n16000 click 180 340\n", {}), 0) << output;
    EXPECT_EQ(count(sounds(), 14117), 1);
    EXPECT_EQ(otherLines(), "exit 0\n");
}

TEST_F(EndingPracticeRunTest, PracticeLevelsThenMapThenAStandInAndBack) {
    int32_t x = 0, y = 0;
    sampledisc::mapIconPlace(3, x, y);  // "ws103.mps"
    ASSERT_STREQ(MapLocationTable[3].script, "ws103.mps");
    const int32_t ws103 = x + 10, iconY = y + 10;
    const std::string events = "14000 click 600 30\n"                   // the hub's way to practice
                               "17000 click 570 440\n"                  // the level selection is done
                               "20000 click " + std::to_string(ws103) + " " + std::to_string(iconY) + "\n"
                               "24000 click 320 400\n";                 // the stand-in leads back
    ASSERT_EQ(run(events, {16000, 19000, 22000, 26000}), 3) << output;
    const std::vector<int> s = sounds();
    EXPECT_EQ(count(s, 14125), 1);                     // the level selection's opening
    EXPECT_EQ(count(s, int(kPracticeIntroSound)), 1);  // once per run, not again on the way back
    // The map with the ws103 icon; the stand-in of "ws103p.mps"; the same
    // map again.
    EXPECT_NE(at(19000, ws103, iconY), at(19000, 320, 460));
    EXPECT_EQ(at(22000, 320, 400), practiceColour(sampledisc::plain(12)));
    EXPECT_EQ(at(26000, ws103, iconY), at(19000, ws103, iconY));
    EXPECT_EQ(at(26000, 320, 460), at(19000, 320, 460));
    EXPECT_EQ(otherLines(), "until 30000 reached\nexit 3\n");
}

}  // namespace
