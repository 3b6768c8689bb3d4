// The ending scene: pictures, music, the two completions and the choice.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/media/qxbackground.h"
#include "objects/bgsound.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "platform/random.h"
#include "scenes/endingscene.h"
#include "scenes/shell_fixture.h"

namespace {

using fixgen::AseqEntry;
using fixgen::GroupResource;
using shelltest::ShellFixture;

// A press animation at (x, y): `frames` pictures, then a pause entry, then
// back to the first (picture 1 stands first).
fixgen::Bytes pressPicture(int x, int y, int frames) {
    // The sequence lists the pictures in order, then the pause entry, then the loop entry, so a
    // press can be followed to the pause before it goes round again. At 20 entries a second, 2
    // pictures take about 0.1 s and 30 take about 1.5 s. The tests depend on that length to place
    // the pause before or after the end of the speech.
    fixgen::AseqSpec layout;
    layout.frameRate = 20;
    fixgen::AseqSequence seq;
    for (int i = 0; i < frames; ++i) seq.entries.push_back({0, 0, int16_t(i), 0});
    seq.entries.push_back({0, 0, kAnimPause, 0});
    seq.entries.push_back({0, 0, kAnimLoop, 0});
    seq.entries.push_back({0, 0, kAnimEnd, 0});
    seq.registration = fixgen::regRecord(x, y, 5);
    layout.sequences.push_back(seq);
    for (int i = 0; i < frames; ++i) layout.cels.push_back(shelltest::block(60, 40, uint8_t(60 + i)));
    return fixgen::aseq(layout);
}

// Each picture is a block 60 wide and 40 high, so the two stand well apart, and a click at +10,
// +10 reaches just one of them.
constexpr int kQuitX = 100, kGoOnX = 400, kPicY = 300;

class EndingTest : public ShellFixture {
protected:
    void TearDown() override {
        // The scene has to go before the base fixture is torn down. A test that has already
        // deleted it leaves the pointer null, and then this delete does nothing.
        delete scene;
        scene = nullptr;
        ShellFixture::TearDown();
    }
    // pictureFrames before the pause entry (20 a second); the speech lasts
    // speechSamples at 11025 Hz.
    void writeEnding(int pictureFrames, size_t speechSamples) {
        std::vector<GroupResource> r = scenetest::sceneResources(kEndingBackground, 5, 640, 480);
        r.push_back({"ASEQ", uint32_t(kEndingQuitPicture), pressPicture(kQuitX, kPicY, pictureFrames)});
        r.push_back({"ASEQ", uint32_t(kEndingGoOnPicture), pressPicture(kGoOnX, kPicY, pictureFrames)});
        r.push_back({"WAVE", uint32_t(kEndingSpeech), objtest::wave(speechSamples)});
        // 1102 samples at 11025 Hz are about 0.1 s, so a wait of 1500 ms spans some fifteen
        // lengths of a tune.
        for (int32_t t : kEndingTunes) r.push_back({"WAVE", uint32_t(t), objtest::wave(1102)});
        // The scene's resources form a group of their own, which is stored as the single "RGrp"
        // resource inside the file's outer group.
        write("Ending.grp", fixgen::groupImage({GroupResource{"RGrp", uint32_t(kEndingGroup), fixgen::groupImage(r)}}));
    }
    EndingScene* make() {
        scene = static_cast<EndingScene*>(EndingScene::create());
        QXScriptableObject::setClass(scene, "EndingScene");
        events.bind(scene, "goForward", "goForward");
        turns(3);
        return scene;
    }
    int forwards() const { return int(std::count(events.lines.begin(), events.lines.end(), "goForward")); }

    EndingScene* scene = nullptr;
    scenetest::EventLog events;
};

TEST_F(EndingTest, PicturesStandStoppedAndATuneLoopsWithoutTheBackgroundSound) {
    writeEnding(2, 2205);
    // An id is set beforehand so that the null check below tests what the scene does and not
    // merely an empty start.
    setBackgroundSoundId(14116);
    make();
    EXPECT_EQ(currentBackgroundSound(), nullptr);
    for (RAnimation* p : {scene->quitPicture, scene->goOnPicture}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->state, kAnimStopped);
        EXPECT_EQ(p->entryIndex, 0);
        EXPECT_TRUE(p->isVisible());
        EXPECT_EQ(p->cursor, 1925);
    }
    ASSERT_NE(scene->music, nullptr);
    EXPECT_EQ(scene->music->repeat, 0);
    EXPECT_NE(std::find(std::begin(kEndingTunes), std::end(kEndingTunes), scene->music->resourceId),
              std::end(kEndingTunes));
    // No click: several tunes' length later nothing has happened.
    wait(1500);
    EXPECT_EQ(forwards(), 0);
    EXPECT_EQ(app->running, 1);
    EXPECT_EQ(scene->speechFinished, 0);
    EXPECT_EQ(scene->pictureFinished, 0);
}

TEST_F(EndingTest, TheTuneRepeatsUnderTheSameSeed) {
    writeEnding(2, 2205);
    std::vector<int32_t> first, second;
    // Both runs start from seed 77 and go through the same steps, so the six draws of one line up
    // with the six of the other.
    for (std::vector<int32_t>* run : {&first, &second}) {
        platform::seedRandom(77);
        for (int i = 0; i < 6; ++i) {
            make();
            run->push_back(scene->music->resourceId);
            delete scene;
            scene = nullptr;
            turns(2);
        }
    }
    EXPECT_EQ(first, second);
    // Across many scenes each of the three tunes comes up.
    std::vector<int32_t> seen;
    // No new seed is set here. With even picks, the chance that 30 scenes miss one of three tunes
    // is about 1 in 60,000.
    for (int i = 0; i < 30; ++i) {
        make();
        seen.push_back(scene->music->resourceId);
        delete scene;
        scene = nullptr;
    }
    for (int32_t t : kEndingTunes) EXPECT_NE(std::find(seen.begin(), seen.end(), t), seen.end()) << t;
}

// One timing case: the two lengths handed to writeEnding and the completion they should bring
// first. The name labels the test instance and the failure messages.
struct Order {
    const char* name;
    int pictureFrames;
    size_t speechSamples;
    const char* first;  // the completion that comes first
};

class EndingOrderTest : public EndingTest, public ::testing::WithParamInterface<Order> {};

// The go-on picture: "goForward" only once both the pause entry and the end
// of the speech have come, whichever comes last.
TEST_P(EndingOrderTest, GoForwardWaitsForBothCompletions) {
    writeEnding(GetParam().pictureFrames, GetParam().speechSamples);
    make();
    // Reading the sound list also empties it. Without this call the tune started by make() would
    // show up beside the speech in the check after the click.
    sounds();
    click(kGoOnX + 10, kPicY + 10);
    EXPECT_EQ(scene->choice, 1);
    EXPECT_EQ(sounds(), std::vector<int>{kEndingSpeech});
    std::string first;
    // forwards() is checked before each turn, so an event raised after only one completion fails
    // here. The limit of 300 turns ends the loop if a completion never comes. Should both flags be
    // set within the same turn, `first` stays empty and the comparison below fails.
    for (int i = 0; i < 300 && !(scene->pictureFinished && scene->speechFinished); ++i) {
        EXPECT_EQ(forwards(), 0);
        if (first.empty() && scene->pictureFinished) first = "picture";
        if (first.empty() && scene->speechFinished) first = "speech";
        turn();
    }
    EXPECT_EQ(first, GetParam().first);
    ASSERT_TRUE(scene->pictureFinished && scene->speechFinished);
    turns(2);
    EXPECT_EQ(forwards(), 1);
    EXPECT_EQ(app->running, 1);
}

// SpeechLast sets one picture (0.05 s) against 11025 samples (1 s). PictureLast sets 30 pictures
// (1.5 s) against 220 samples (0.02 s). The wide gaps keep the order clear despite the length of a
// turn.
INSTANTIATE_TEST_SUITE_P(Orders, EndingOrderTest,
                         ::testing::Values(Order{"SpeechLast", 1, 11025, "picture"}, Order{"PictureLast", 30, 220, "speech"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndingTest, TheLastClickDecidesAndQuitEndsTheRunLoop) {
    writeEnding(2, 4410);
    make();
    click(kGoOnX + 10, kPicY + 10);
    // 50 ms is less than the 0.1 s of the pictures and the 0.4 s of the speech, so the second
    // click comes while the first choice is still waiting.
    wait(50);
    click(kQuitX + 10, kPicY + 10);
    EXPECT_EQ(scene->choice, 0);
    wait(1500);
    EXPECT_EQ(forwards(), 0);
    EXPECT_EQ(app->running, 0);
}

// The flags stay set: a later completion carries the choice out again.
TEST_F(EndingTest, ALaterCompletionCarriesTheChoiceOutAgain) {
    writeEnding(2, 1102);
    make();
    click(kGoOnX + 10, kPicY + 10);
    wait(800);
    EXPECT_EQ(forwards(), 1);
    click(kGoOnX + 10, kPicY + 10);
    wait(800);
    // A lower bound, because with both flags still set the picture and the speech of the second
    // press can each raise the event.
    EXPECT_GE(forwards(), 2);
}

// The script drops the scene from inside "goForward", raised from the
// picture's pause link or the speech's end: both stay alive until then.
TEST_F(EndingTest, DroppedInsideGoForwardFromEitherCompletion) {
    for (const Order& o : {Order{"SpeechLast", 1, 4410, "picture"}, Order{"PictureLast", 30, 220, "speech"}}) {
        writeEnding(o.pictureFrames, o.speechSamples);
        make();
        // make() binds "goForward" anew in each round, so the newest entry belongs to the current
        // scene. The hook deletes the scene while the event is still being raised.
        events.entries.back()->then = [this] {
            delete scene;
            scene = nullptr;
        };
        click(kGoOnX + 10, kPicY + 10);
        wait(2000);
        EXPECT_EQ(scene, nullptr) << o.name;
        events.lines.clear();
    }
}

TEST_F(EndingTest, TheDestructorBlackensStopsTheMusicAndLetsTheGroupGo) {
    writeEnding(2, 2205);
    make();
    // openFile serves as a lookup here: it gives the group while it is open and null once the
    // scene has let it go.
    EXPECT_NE(ResourceRegistry::openFile("Ending.grp"), nullptr);
    EXPECT_TRUE(ResourceRegistry::hasResource(kEndingSpeech, "WAVE"));
    delete scene;
    scene = nullptr;
    turns(3);
    EXPECT_EQ(ResourceRegistry::openFile("Ending.grp"), nullptr);
    const std::vector<QXColor> table = windowPalette();
    // Nine points stand for the whole window: corners, edge middles and centre. The pixel is a
    // palette index, and the shift drops the low byte of the 16-bit colour parts, so 0x00FF passes
    // as black and 0x0100 does not.
    for (int32_t y : {0, 240, 479})
        for (int32_t x : {0, 320, 639}) {
            const QXColor& c = table[pixel(x, y)];
            EXPECT_EQ((c.red | c.green | c.blue) >> 8, 0) << x << "," << y;
        }
    // Nothing plays on afterwards.
    sounds();
    wait(500);
    EXPECT_TRUE(sounds().empty());
}

}  // namespace
