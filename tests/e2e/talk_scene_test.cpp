// Scene 403 of the sample disc run headless: the character walks in, says
// its greeting with its mouth following the generator's own track and its
// body in view, and a click on it answers or halts the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "make-sample-disc/disc_talk.h"
#include "make-sample-disc/sample_disc.h"

namespace {

namespace fs = std::filesystem;
namespace talk = sampledisc::talk;

// The part of the face around the mouth, in the character's box.
constexpr int32_t kMouthL = 40, kMouthT = 49, kMouthR = 62, kMouthB = 65;

class TalkSceneTest : public e2e::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        mouths = mouthPictures();
    }
    // The disc's own scripts with a first script that goes at once to
    // `first` (Talk.mps, or Hub.mps with the dusk group loaded the way the
    // title would, but synchronously, so that the times are fixed).
    void makeDisc(const std::string& first = "Talk.mps") {
        const fs::path data = e2e::copyScripts(root / "data", {"Talk.mps", "Hub.mps"});
        std::string start;
        if (first == "Hub.mps") start = "UseResourceGroupFile wscommon.grp\r\nLoadResourceGroup 402\r\n";
        e2e::writeFirstScript(data, start + "relay '" + first + "'\r\n");
        makeDiscFrom(data);
    }

    // Runs the game (1 ms turns unless told) with screenshots at the given
    // times.
    int run(const std::vector<uint32_t>& times, const std::string& events, int tickMs = 1) {
        writeEvents(events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--tick-ms", std::to_string(tickMs), "--until", "40000", "--answer", "146=1",
                                 "--events", eventsFile()});
        addScreenshots(args, times);
        return runGame(args);
    }

    // The screen colours of the mouth area for each mouth picture of the
    // head (-1 where the head is transparent).
    static std::vector<std::vector<int64_t>> mouthPictures() {
        std::vector<std::vector<int64_t>> out;
        const std::vector<uint32_t> rgb = [] {
            std::vector<uint8_t> all(256);
            for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
            return e2e::expectedSceneRgb(talk::palette(), all);
        }();
        for (int k = 0; k < talk::kMouths; ++k) {
            talk::Figure f = talk::only(true, false, false);
            f.mouth = k;
            fixgen::CelImage cel;
            EXPECT_TRUE(fixgen::decodeCelSimple(
                talk::figureCel(f, talk::kHeadL, talk::kHeadT, talk::kHeadR, talk::kHeadB), cel));
            std::vector<int64_t> area;
            for (int32_t y = kMouthT; y < kMouthB; ++y)
                for (int32_t x = kMouthL; x < kMouthR; ++x) {
                    const int v = cel.at(x - talk::kHeadL, y - talk::kHeadT);
                    area.push_back(v < 0 ? -1 : int64_t(rgb[size_t(v)]));
                }
            out.push_back(area);
        }
        return out;
    }

    // The mouth picture a screenshot shows, -1 when it shows none of them;
    // `lift` pixels higher than the head shows it (the breathing settled
    // pose lifts its head by one).
    int mouthShown(uint32_t t, int32_t lift = 0) const {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = e2e::readStoredPngPixels(e2e::readFile(shot(t)), w, h);
        if (w != 640 || h != 480) return -2;
        for (int k = 0; k < int(mouths.size()); ++k) {
            bool same = true;
            size_t i = 0;
            for (int32_t y = kMouthT; y < kMouthB && same; ++y)
                for (int32_t x = kMouthL; x < kMouthR && same; ++x, ++i) {
                    if (mouths[size_t(k)][i] < 0) continue;
                    const size_t at = size_t(talk::kY + y - lift) * 640 + size_t(talk::kX + x);
                    same = int64_t(px[at]) == mouths[size_t(k)][i];
                }
            if (same) return k;
        }
        return -1;
    }

    std::vector<std::vector<int64_t>> mouths;
};

// The generator's own track for the greeting: the mouths of frames 0 ..
// count - 2, each 111 ms from the start of the line.
std::vector<int16_t> greetingFrames() {
    std::vector<int16_t> m = talk::headMouths(talk::voiceSamples(talk::greetingLine()));
    m.pop_back();  // the last entry is never shown
    return m;
}

TEST_F(TalkSceneTest, TheMouthFollowsTheGeneratorsTrack) {
    makeDisc();
    // Shots at uneven times well inside the line (the walk takes about two
    // seconds, the greeting more than three).
    std::vector<uint32_t> times;
    for (uint32_t t = 2600; t < 4600; t += 97) times.push_back(t);
    ASSERT_EQ(run(times, "6000 close\n"), 0) << output;
    const std::vector<int16_t> frames = greetingFrames();
    std::vector<int> seen;
    for (uint32_t t : times) seen.push_back(mouthShown(t));
    for (size_t i = 0; i < times.size(); ++i) ASSERT_GE(seen[i], 0) << "no mouth picture at " << times[i];
    // Speaking, the character keeps its body: shirt and trousers in every shot.
    const std::vector<uint32_t> clothes = e2e::expectedSceneRgb(talk::palette(), {talk::kShirt, talk::kTrousers});
    for (uint32_t t : times) {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = e2e::readStoredPngPixels(e2e::readFile(shot(t)), w, h);
        ASSERT_EQ(px.size(), 640u * 480u) << t;
        EXPECT_EQ(px[size_t(talk::kY + 110) * 640 + size_t(talk::kX + 50)], clothes[0]) << "shirt at " << t;
        EXPECT_EQ(px[size_t(talk::kY + 165) * 640 + size_t(talk::kX + 42)], clothes[1]) << "trousers at " << t;
    }
    // Some start time of the line explains every shot.
    int matching = 0;
    for (uint32_t start = 1000; start < 2600; ++start) {
        bool all = true;
        for (size_t i = 0; i < times.size() && all; ++i) {
            const size_t frame = (times[i] - start) / 111;
            all = seen[i] == (frame < frames.size() ? frames[frame] : 0);
        }
        matching += all;
    }
    EXPECT_GT(matching, 0) << "no start time fits the mouths seen";
    // Shots 97 ms apart pin the start within one frame.
    EXPECT_LT(matching, 111);
    std::map<int, int> kinds;
    for (int k : seen) ++kinds[k];
    EXPECT_GE(kinds.size(), 4u);
}

TEST_F(TalkSceneTest, AClickDuringTheLineHaltsItAndAClickLaterAnswers) {
    makeDisc();
    // The character stands at (420, 190); its chest is at (470, 300).
    const std::string events =
        "3000 click 470 300\n"
        "3600 click 470 300\n"
        "7000 close\n";
    const std::vector<uint32_t> times{3100, 3500, 3800, 3900, 4000, 4100};
    ASSERT_EQ(run(times, events), 0) << output;
    // Halted: the settled pose stands with its mouth closed, breathing.
    for (uint32_t t : {3100u, 3500u})
        EXPECT_TRUE(mouthShown(t) == 0 || mouthShown(t, 1) == 0) << t;
    // The answer moves the mouth again.
    std::map<int, int> kinds;
    for (uint32_t t : {3800u, 3900u, 4000u, 4100u}) ++kinds[mouthShown(t)];
    EXPECT_GE(kinds.size(), 2u);
}

// A click on the dusk scene's balloon "OI!" relays to scene 403; the
// character then walks in and speaks.
TEST_F(TalkSceneTest, TheHubLeadsToTheTalkingCharacter) {
    makeDisc("Hub.mps");
    std::vector<uint32_t> times;
    for (uint32_t t = 17000; t < 28000; t += 500) times.push_back(t);
    const sampledisc::SignBox& balloon = sampledisc::kTalkSignBox;
    const std::string click = "17500 click " + std::to_string(balloon.x + balloon.w / 2) + " " +
                              std::to_string(balloon.y + balloon.h / 2) + "\n";
    ASSERT_EQ(run(times, click + "29000 close\n", 10), 0) << output;
    std::map<int, int> kinds;
    for (uint32_t t : times) ++kinds[mouthShown(t)];
    kinds.erase(-1);  // the hub, the walk, the settled pose breathing in
    EXPECT_GE(kinds.size(), 4u) << output;
    // The wave ends the queue: the waving figure smiles (mouth 5), then the
    // settled pose breathes with its mouth closed.
    EXPECT_GE(kinds[5], 2);
    EXPECT_TRUE(mouthShown(27500) == 0 || mouthShown(27500, 1) == 0);
    EXPECT_EQ(mouthShown(17000), -1);  // still the dusk scene
}

}  // namespace
