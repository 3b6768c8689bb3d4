// Repeatable random draws: headless runs with the same --seed draw the same
// random digits and the same puzzle data sets; the meadow's puzzle of the
// sample disc played with injected drags.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"

namespace {

class SeedRunTest : public e2e::DiscTest {
protected:
    // The sample disc's scripts with `first` as WS401.mps.
    void makeDisc(const std::string& first) { makeDiscWithFirst(first, root / "data"); }

    // The run log of a headless run with the extra options.
    std::string run(const std::vector<std::string>& extra) {
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--answer", "alert=1", "--answer", "146=1"});
        args.insert(args.end(), extra.begin(), extra.end());
        runGame(args, {"XDG_DATA_HOME=" + (root / "home").string()});
        return runLog();
    }
};

TEST_F(SeedRunTest, TheSameSeedDrawsTheSameDigitsAndAnotherDrawsOthers) {
    // Eight random digits from the engine in a message box.
    makeDisc("t= 'x'\r\nn= 8\r\nfor n\r\n[\r\nt= t+?\r\nn= n-1\r\n]\r\nm= MsgBox t 0 Sorte\r\nShutDown\r\n");
    const std::string first = run({"--seed", "2800"});
    EXPECT_NE(first.find("message box \"x"), std::string::npos) << first;
    EXPECT_EQ(run({"--seed", "2800"}), first);
    EXPECT_NE(run({"--seed", "7"}), first);
    // Without a seed the headless base is fixed: runs repeat too.
    const std::string plain = run({});
    EXPECT_EQ(run({}), plain);
}

TEST_F(SeedRunTest, ChosenDrawsComeFirstThenTheSeededSequence) {
    makeDisc("t= 'x'\r\nn= 8\r\nfor n\r\n[\r\nt= t+?\r\nn= n-1\r\n]\r\nm= MsgBox t 0 Sorte\r\nShutDown\r\n");
    auto digits = [](const std::string& log) {
        const size_t at = log.find("message box \"x");
        return at == std::string::npos ? std::string() : log.substr(at + 14, 8);
    };
    const std::string seeded = digits(run({"--seed", "2800"}));
    ASSERT_EQ(seeded.size(), 8u);
    EXPECT_EQ(digits(run({"--seed", "2800", "--rand", "3,1"})), "31" + seeded.substr(0, 6));
    EXPECT_EQ(digits(run({"--rand", "13,32767", "--seed", "2800"})), "37" + seeded.substr(0, 6));
    for (const char* bad : {"3,,1", "-1", "32768", "", "3,"}) {
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--rand", bad});
        EXPECT_EQ(runGame(args, {"XDG_DATA_HOME=" + (root / "home").string()}), 2) << bad;
    }
}

TEST_F(SeedRunTest, TheMeadowPuzzleIsPlayedAndPlayedAgainWithTheSameDrawsPerSeed) {
    // A signed-in player goes straight to the meadow.
    makeDisc("p= PData\r\nplay p SetPlayer 'Ana'\r\nrelay 'ws101.mps'\r\n");
    // The two orders that solve the three data sets, one after the other:
    // a wrong order buzzes and the boards go home.
    std::string events;
    for (int32_t k = 0; k < 3; ++k) events += e2e::boardDrag(3000 + 500 * k, k + 1, (k + 1) % 3 + 1);
    for (int32_t k = 0; k < 3; ++k) events += e2e::boardDrag(5600 + 500 * k, k + 1, (k + 2) % 3 + 1);
    writeEvents(events);
    auto play = [&](const char* seed, const std::string& tag) {
        return run({"--seed", seed, "--events", (root / "events.txt").string(), "--until", "14000", "--screenshot",
                    "2500:" + (root / (tag + "-first.png")).string(), "--screenshot",
                    "13500:" + (root / (tag + "-again.png")).string()});
    };
    const std::string log = play("5", "a");
    auto count = [&](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_GE(count(log, "sound 2830\n"), 3u) << log;  // the snaps
    EXPECT_EQ(count(log, "sound 2834\n"), 1u) << log;  // the cheer, once
    EXPECT_LE(count(log, "sound 2833\n"), 1u) << log;  // at most one buzz
    EXPECT_EQ(count(log, "message box \"Muito bem! Jogar outra vez?\" -> 1\n"), 1u) << log;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    // The same seed: the same log, the same first and second data set.
    EXPECT_EQ(play("5", "b"), log);
    for (const char* shot : {"-first.png", "-again.png"})
        EXPECT_EQ(e2e::readFile(root / (std::string("a") + shot)), e2e::readFile(root / (std::string("b") + shot))) << shot;
    EXPECT_NE(e2e::readFile(root / "a-first.png"), e2e::readFile(root / "a-again.png")) << "another data set after the replay";
    // Another seed draws a set that the first order gets wrong: one buzz, the
    // boards go home, and the second order solves it.
    const std::string other = play("9", "c");
    EXPECT_EQ(count(other, "sound 2833\n"), 1u) << other;
    EXPECT_EQ(count(other, "sound 2834\n"), 1u) << other;
    EXPECT_LT(other.find("sound 2833\nsound 2831\n"), other.find("sound 2834\n")) << other;
}

}  // namespace
