// The sample disc's sign-in screen and hub run headless: typing a name (and
// Portuguese letters) signs a player in and leads to the hub, "Apagar"
// deletes a player, held keys do not type, the hub's ball follows a drag
// and its slider turns.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"

namespace {

class SignInTest : public e2e::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        // The disc's scripts, with a first script that loads the dusk scene's
        // group and goes to the sign-in at once.
        if (!HasFatalFailure()) makeDiscWithFirst(e2e::kFirstToSignIn, root / "scripts");
    }

    // Runs the disc headless with these events until `until` ms; the player
    // file goes below the test's folder.
    int run(const std::string& events, uint32_t until, std::vector<std::string> extra = {}) {
        writeEvents(events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--events", eventsFile(), "--until", std::to_string(until)});
        args.insert(args.end(), extra.begin(), extra.end());
        const int code = runGame(args, {"XDG_DATA_HOME=" + (root / "data").string()});
        log = runLog();
        return code;
    }
    std::string playerFile() const { return e2e::readFile(root / "data" / "brumelos" / "kolvex.dat"); }
    std::string shot(const std::string& name) const { return (root / name).string(); }
    // Pixels of the rectangle that differ from its top left one.
    size_t inkIn(const std::string& file, int32_t l, int32_t t, int32_t r, int32_t b) const {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = e2e::readStoredPngPixels(e2e::readFile(file), w, h);
        if (px.empty() || r > w || b > h) return 0;
        auto at = [&](int32_t x, int32_t y) { return px[size_t(y) * size_t(w) + size_t(x)]; };
        size_t n = 0;
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x) n += at(x, y) != at(l, t);
        return n;
    }
    // RGB of a pixel of a screenshot; -1 when unreadable.
    int64_t pixel(const std::string& file, int32_t x, int32_t y) const {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = e2e::readStoredPngPixels(e2e::readFile(file), w, h);
        if (px.empty() || x >= w || y >= h) return -1;
        return px[size_t(y) * size_t(w) + size_t(x)];
    }

    std::string log;
};

// The first script relays to the sign-in screen at once, which stands from
// about 0.5 s on; the greeting takes about 1.5 s after Enter, and the hub
// relays to the night 4 s after it showed.
TEST_F(SignInTest, ATypedNameSignsInAndTheGreetingLeadsToTheHub) {
    EXPECT_EQ(run("2000 text ana\n2500 key 13\n", 6000,
                  {"--screenshot", "2300:" + shot("typed.png"), "--screenshot", "5800:" + shot("hub.png")}),
              3)
        << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    const std::string file = playerFile();
    EXPECT_NE(file.find("Ana"), std::string::npos);
    EXPECT_NE(file.find("hub.mps"), std::string::npos) << "the hub's script is the one to resume with";
    // The typed name stands on the list's band; the hub is another picture.
    EXPECT_GT(inkIn(shot("typed.png"), 198, 151, 300, 172), 20u) << "ink of the name";
    EXPECT_NE(pixel(shot("typed.png"), 5, 5), pixel(shot("hub.png"), 5, 5));
}

TEST_F(SignInTest, PortugueseLettersReachTheNameAsSingleBytes) {
    EXPECT_EQ(run("2000 text \xC3\xA7 \xC3\xA3 \xC3\xA9\n2600 key 13\n", 5000), 3) << output;
    EXPECT_NE(playerFile().find("\xE7 \xE3 \xE9"), std::string::npos);
    EXPECT_EQ(run("2000 char 231\n2100 char a\n2600 key 13\n", 5000), 3) << output;
    EXPECT_NE(playerFile().find("\xE7" "a"), std::string::npos) << "a character code, and no capital for it";
}

TEST_F(SignInTest, HeldControlKeysDoNotType) {
    EXPECT_EQ(run("2000 text bo\n2100 keydown 17\n2200 key 83\n2300 keyup 17\n2400 text b\n2600 key 13\n", 5000),
              3)
        << output;
    EXPECT_NE(playerFile().find("Bob"), std::string::npos);
    EXPECT_EQ(playerFile().find("BoS"), std::string::npos);
}

TEST_F(SignInTest, ApagarDeletesTheHighlightedPlayer) {
    ASSERT_EQ(run("2000 text rui\n2600 key 13\n", 5000), 3) << output;
    ASSERT_NE(playerFile().find("Rui"), std::string::npos);
    // Next run: Rui is listed and highlighted; "Apagar" deletes him.
    EXPECT_EQ(run("2000 click 376 276\n", 3000, {"--screenshot", "1900:" + shot("listed.png")}), 3) << output;
    EXPECT_EQ(playerFile().find("Rui"), std::string::npos);
    EXPECT_GT(inkIn(shot("listed.png"), 198, 151, 300, 172), 20u) << "Rui was listed";
}

TEST_F(SignInTest, TheHubBallFollowsADragAndTheSliderTurns) {
    const std::string events =
        "2000 text ze\n2600 key 13\n"
        // The ball (24 x 24 at 300, 400): pressed at its middle, dragged by (+90, -110).
        "6700 down 312 412\n6800 move 350 380\n6900 move 402 302\n7000 up 402 302\n"
        // The slider (centre 485, 415): held at the top for a while.
        "7200 down 485 380\n8200 up 485 380\n";
    EXPECT_EQ(run(events, 9000,
                  {"--screenshot", "6600:" + shot("before.png"), "--screenshot", "8500:" + shot("after.png")}),
              3)
        << output;
    const int64_t ball = pixel(shot("before.png"), 312, 414);
    EXPECT_NE(ball, pixel(shot("after.png"), 312, 414)) << "the ball left its place";
    EXPECT_EQ(pixel(shot("after.png"), 402, 304), ball) << "and stands under the pointer's end";
    // The knob left stop 0 (left of the centre) for the top.
    EXPECT_NE(pixel(shot("before.png"), 485, 382), pixel(shot("after.png"), 485, 382));
    EXPECT_NE(pixel(shot("before.png"), 450, 415), pixel(shot("after.png"), 450, 415));
}

}  // namespace
