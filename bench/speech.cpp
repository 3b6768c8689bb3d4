// One update pass of the game window with 8 speaking characters (settled
// pose hidden; body, head and arms shown, head and arms stepping through
// their lip sequences at 9 frames a second), beside a pass over the same
// number of plain script animations in the same states, playing the same
// data. Each pass comes 112 ms after the one before, so every part is due.
// Reports speaking_ns and plain_ns per pass and their ratio (target 1.2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "fixgen/group_writer.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxpath.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxmixer.h"
#include "framework/media/qxtwindow.h"
#include "make-sample-disc/disc_talk.h"
#include "objects/ranimation.h"
#include "objects/rchar/rchar.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "runtime/eventq.h"
#include "runtime/gamemain.h"
#include "runtime/registry.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace talk = sampledisc::talk;
// Laid out below as four columns by two rows. The plain side holds four animations for each
// character, 32 in all.
constexpr int kCharacters = 8;

// Both windows get the same hook, so draining the event queue falls inside the timed pass on
// either side and doesn't skew the ratio.
QXTrinketWindow* newWindow() {
    auto* w = new QXTrinketWindow(QXRect{0, 0, 640, 480}, nullptr, 0);
    w->show();
    w->afterTickHook = new QXLinkToFct(EventQ::drain);
    return w;
}

double passNs(QXTrinketWindow* w) {
    const auto t0 = Clock::now();
    w->update();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

void BM_SpeakingCharactersUpdatePass(benchmark::State& state) {
    if (!platform::startBackend(platform::BackendKind::Headless)) {
        state.SkipWithError("no headless backend");
        return;
    }
    // mkdtemp writes the folder's final name over the X's, so this must be a writable array. The
    // same buffer later names the drive root and the folder to remove.
    char tmpl[] = "/tmp/qxspeechXXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    platform::setDriveRoot('D', tmpl);
    platform::setCurrentFolder("D:\\");
    const QXRect screen = getScreenRect();
    const QXColor black(0, 0, 0, -1);
    auto app = std::make_unique<QXApp>(kAppStylePopup, &screen, &black);
    // Must agree with the starting value of now below, so that the first pass comes exactly one
    // step after the animations are set up.
    platform::headless::setTime(1000);
    fixgen::saveGroupFile(std::string(tmpl) + "/talk.grp", fixgen::groupImage({{"RGrp", 403, talk::group()}}));
    ResourceRegistry::openGroupFile("talk.grp");
    ResourceRegistry::loadGroup(403);

    // The speaking characters, each at its own place.
    QXTrinketWindow* speakingWindow = newWindow();
    // The characters are given no window of their own, so gameWindow has to point at the right one
    // before they are made. It is switched again before the plain animations.
    gameWindow = speakingWindow;
    std::vector<std::unique_ptr<RCharacter>> characters;
    for (int i = 0; i < kCharacters; ++i) {
        // Character 5, for example, stands in the second column of the second row, at x 150 and y
        // 220.
        const int32_t x = (i % 4) * 150, y = (i / 4) * 220;
        auto c = std::make_unique<RCharacter>(talk::kCharacter, x, y, 10, 1);
        c->setPose(RCharacter::kBody, talk::kBody, x, y + talk::kBodyT);
        c->setPose(RCharacter::kHead, talk::kHead, x + talk::kHeadL, y + talk::kHeadT);
        c->setPose(RCharacter::kArms, talk::kArms, x + talk::kArmsL, y + talk::kArmsT);
        // The returned animations are not used here; asking for them now keeps the work of a first
        // request out of the timed passes.
        for (int slot : {RCharacter::kBody, RCharacter::kHead, RCharacter::kArms}) c->getPoseAnim(slot);
        characters.push_back(std::move(c));
    }
    // The same animations played plainly.
    QXTrinketWindow* plainWindow = newWindow();
    gameWindow = plainWindow;
    std::vector<std::unique_ptr<RAnimation>> plain;
    for (int i = 0; i < kCharacters; ++i) {
        const int32_t x = (i % 4) * 150, y = (i / 4) * 220;
        plain.push_back(std::make_unique<RAnimation>(talk::kCharacter, x, y));
        plain.push_back(std::make_unique<RAnimation>(talk::kBody, x, y + talk::kBodyT));
        plain.push_back(std::make_unique<RAnimation>(talk::kHead, x + talk::kHeadL, y + talk::kHeadT));
        plain.push_back(std::make_unique<RAnimation>(talk::kArms, x + talk::kArmsL, y + talk::kArmsT));
        // Covers the last three of the four just added: indices 1 to 3 in the first round, 5 to 7
        // in the second. The first of each four is neither shown nor played, matching the hidden
        // settled pose.
        for (size_t k = plain.size() - 3; k < plain.size(); ++k) {
            plain[k]->setFrameRate(9);
            plain[k]->setLoopCount(-1);
            plain[k]->show();
            plain[k]->play();
        }
    }

    uint32_t now = 1000;
    double speakingNs = 0, plainNs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A character that has finished its greeting starts it again, outside the timing, so no
        // pass runs with silent characters.
        for (auto& c : characters)
            if (c->state != RCharacter::kSpeaking) c->speak(talk::kGreeting, nullptr);
        QXWaveSoundPump();
        // At 9 frames a second a frame lasts 1000 / 9 = 111.1 ms, so 112 is the smallest whole
        // step that makes each one due.
        now += 112;
        platform::headless::setTime(now);
        state.ResumeTiming();
        // Both windows update at the same clock value. The benchmark's own time covers the two
        // together; only these sums tell them apart.
        speakingNs += passNs(speakingWindow);
        plainNs += passNs(plainWindow);
        ++n;
    }
    if (n > 0 && plainNs > 0) {
        state.counters["speaking_ns"] = speakingNs / double(n);
        state.counters["plain_ns"] = plainNs / double(n);
        state.counters["ratio"] = speakingNs / plainNs;
    }
    // The vectors own their objects, and a window deletes what is still attached to it, so they
    // are emptied before the windows go.
    characters.clear();
    plain.clear();
    gameWindow = nullptr;
    delete speakingWindow;
    delete plainWindow;
    EventQ::clear();
    ResourceRegistry::closeAll();
    ResourceRegistry::purge();
    app.reset();
    std::filesystem::remove_all(tmpl);
    platform::stopBackend();
}

// A fixed count gives each run the same stretch of simulated time, 600 x 112 = 67200 ms, and so
// the same mix of speech frames and restarts.
BENCHMARK(BM_SpeakingCharactersUpdatePass)->Iterations(600);

}  // namespace
