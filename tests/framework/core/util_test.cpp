// System utilities: clocks, screen, key state, the alert box and system
// sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fixgen/wave_writer.h"
#include "framework/core/app_fixture.h"
#include "framework/core/qxres.h"
#include "framework/core/qxutil.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/respack.h"
#include "platform/win.h"

namespace hl = platform::headless;
namespace ha = platform::headless_audio;
using namespace platform;

namespace {

// Checks the system helpers against a simulated platform: a test sets the clock or injects input,
// empties the message queue where input is involved, then calls the helper and compares its
// answer. The headless platform and audio state is global, so the fixture resets both before and
// after each test. A sound left playing is also global and is stopped before those resets. The
// clock test uses no fixture and resets the platform itself. The sound tests extend the fixture
// with files on disk and follow how long a loaded resource stays in memory.
class UtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        hl::reset();
        ha::reset();
    }
    void TearDown() override {
        stopSystemSound();
        ha::reset();
        hl::reset();
    }
};

}  // namespace

// Ticks are ms * 60 / 1000 rounded down: 16 ms gives 0.96, so 0, and 17 ms gives 1.02, so 1. The
// last row needs a product wider than 32 bits, since 4294967295 * 60 is 257698037700, which
// divides to 257698037.
TEST(UtilTicksTest, TicksAtTheEdges) {
    const struct {
        uint32_t ms;
        uint32_t ticks;
    } table[] = {{0, 0}, {16, 0}, {17, 1}, {1000, 60}, {4294967295u, 257698037u}};
    for (const auto& row : table) {
        EXPECT_EQ(ticks60At(row.ms), row.ticks) << row.ms;
        hl::setTime(row.ms);
        EXPECT_EQ(::milliseconds(), row.ms);
        EXPECT_EQ(ticks60(), row.ticks) << row.ms;
    }
    // The millisecond clock is 32 bits wide and wraps from its largest value to 0. The tick count
    // is derived from it and so drops to 0 at the same moment.
    hl::setTime(0xFFFFFFFFu);
    hl::advanceTime(1);
    EXPECT_EQ(::milliseconds(), 0u);
    EXPECT_EQ(ticks60(), 0u);
    hl::reset();
}

TEST_F(UtilTest, UtilScreenIsTheVirtualScreen) {
    const QXRect r = getScreenRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, screenRect().right);
    EXPECT_EQ(r.bottom, screenRect().bottom);
    EXPECT_EQ(screenColorDepth(), 8);
}

TEST_F(UtilTest, UtilMousePointAndButtons) {
    hl::injectMouseMove(30, 40);
    hl::injectMouseButton(hl::Button::Left, true, 30, 40);
    hl::injectMouseButton(hl::Button::Right, true, 30, 40);
    Message m;
    // Each call removes one message and the loop ends when none is left, so the state read below
    // comes after all three injected events.
    while (peekMessage(m, nullptr, 0, 0, kPeekRemove)) {
    }
    // Starts at a value that is no button mask, so the check fails if getMousePoint leaves it
    // unwritten. The pointer is optional, as the nullptr call at the end shows.
    int32_t buttons = -1;
    const QXPoint p = getMousePoint(&buttons);
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 40);
    EXPECT_EQ(buttons, kMouseLeftDown | kMouseRightDown);
    EXPECT_EQ(getMousePoint(nullptr).x, 30);
}

namespace {

// One keyboard situation: the keys in held are pressed in order and stay down while the code is
// queried.
struct CharKeyCase {
    int code;
    std::vector<int> held;  // virtual keys down
    bool down;
};

class UtilCharKeyTest : public UtilTest, public ::testing::WithParamInterface<CharKeyCase> {};

}  // namespace

TEST_P(UtilCharKeyTest, KeyStateOfCharacterOrCode) {
    const CharKeyCase& c = GetParam();
    for (int vk : c.held) hl::injectKey(vk, true);
    Message m;
    while (peekMessage(m, nullptr, 0, 0, kPeekRemove)) {
    }
    EXPECT_EQ(isCharKeyDown(c.code), c.down);
}

// A letter's case decides which modifiers must be held: 'A' needs Shift and is refused when
// Control is down too, while 'a' is refused with Shift. Codes from 0x90 up stand for keys rather
// than typed characters, such as 0xB0 for F1. 0x90 and 0xFF must stay false although other keys
// are held.
INSTANTIATE_TEST_SUITE_P(Keys, UtilCharKeyTest,
                         ::testing::Values(CharKeyCase{'A', {kVkShift, kVkA}, true},
                                           CharKeyCase{'A', {kVkA}, false},
                                           CharKeyCase{'A', {kVkShift, kVkControl, kVkA}, false},
                                           CharKeyCase{'a', {kVkA}, true},
                                           CharKeyCase{'a', {kVkShift, kVkA}, false},
                                           CharKeyCase{'1', {kVk0 + 1}, true},
                                           CharKeyCase{0xB0, {kVkF1}, true},
                                           CharKeyCase{0xB0, {kVkF1 + 1}, false},
                                           CharKeyCase{0xAE, {kVkDelete}, true},
                                           CharKeyCase{0x9B, {kVkEscape}, true},
                                           CharKeyCase{0x90, {kVkNumLock, kVkF1, kVkA}, false},
                                           CharKeyCase{0xFF, {kVkF1}, false}));

TEST_F(UtilTest, UtilShiftAndControl) {
    EXPECT_FALSE(isShiftDown());
    EXPECT_FALSE(isControlDown());
    hl::injectKey(kVkShift, true);
    hl::injectKey(kVkControl, true);
    Message m;
    while (peekMessage(m, nullptr, 0, 0, kPeekRemove)) {
    }
    EXPECT_TRUE(isShiftDown());
    EXPECT_TRUE(isControlDown());
}

TEST_F(UtilTest, UtilAlertBoxTitleAndAnswer) {
    hl::clearMessageBoxLog();
    // The queued answer serves the first box only. The second finds the queue empty and gets
    // kIdOk.
    hl::queueMessageBoxAnswer(kIdNo);
    EXPECT_EQ(alertBox("Sair?", kAlertTaskModal | kAlertYesNo, nullptr), kIdNo);
    EXPECT_EQ(alertBox("x", 0, "Aviso"), kIdOk);
    ASSERT_EQ(hl::messageBoxLog().size(), 2u);
    // A null title falls back to "Alert", while a given title is passed through.
    EXPECT_EQ(hl::messageBoxLog()[0].title, "Alert");
    EXPECT_EQ(hl::messageBoxLog()[0].text, "Sair?");
    EXPECT_EQ(hl::messageBoxLog()[0].flags, kAlertTaskModal | kAlertYesNo);
    EXPECT_EQ(hl::messageBoxLog()[1].title, "Aviso");
}

namespace {

// A pack file on disk holding WAVE resources 7 (a good sound) and 8 (not a
// sound).
class UtilSoundTest : public UtilTest {
protected:
    void SetUp() override {
        UtilTest::SetUp();
        ResPackBuilder b;
        b.add(ResId::text("WAVE"), ResId::num(7), fixgen::riffWave(fixgen::ramp(2000), 11025));
        // Three bytes are too few for a RIFF header, so this resource can be found and loaded but
        // not played.
        b.add(ResId::text("WAVE"), ResId::num(8), std::vector<uint8_t>{1, 2, 3});
        pack = std::make_unique<qxtest::TempFile>("util_sounds.pak", b.bytes());
        wave = std::make_unique<qxtest::TempFile>("util_sound.wav", fixgen::riffWave(fixgen::ramp(500), 22050));
    }
    void TearDown() override {
        pack.reset();
        wave.reset();
        UtilTest::TearDown();
    }
    std::unique_ptr<qxtest::TempFile> pack, wave;
};

}  // namespace

// Follows file.resources.count, the number of resources held in memory, through successive plays.
// The play calls return 0 on success and 1 on failure.
TEST_F(UtilSoundTest, UtilWaveResourcePlaysAndIsFreedByTheNextPlay) {
    QXResFile file(pack->name.c_str());
    ASSERT_EQ(file.error, kResOk);
    EXPECT_EQ(playWaveResourceFrom(7, &file, 1), 0);
    EXPECT_EQ(file.resources.count, 1);  // kept while it plays
    // A failing play still ends the one before it, so both resource 7 and the unusable resource 8
    // must be gone.
    EXPECT_EQ(playWaveResourceFrom(8, &file, 1), 1);
    EXPECT_EQ(file.resources.count, 0);  // the first was freed, the failed one too
    EXPECT_EQ(playWaveResourceFrom(99, &file, 0), 1);
    EXPECT_EQ(file.resources.count, 0);
    // Played again so that stopSystemSound has a resource to release, which shows that stopping
    // frees it without another play.
    EXPECT_EQ(playWaveResourceFrom(7, &file, 1), 0);
    EXPECT_EQ(stopSystemSound(), 0);
    EXPECT_EQ(file.resources.count, 0);
    const std::vector<std::string>& log = ha::log();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(std::find(log.begin(), log.end(), "sys-stop"), log.end());
}

// A missing file, a null name and an unknown resource number each return 1 instead of crashing.
TEST_F(UtilSoundTest, UtilSoundFile) {
    EXPECT_EQ(playSoundFile(wave->name.c_str(), 0), 0);
    EXPECT_EQ(playSoundFile((wave->name + ".missing").c_str(), 1), 1);
    EXPECT_EQ(playSoundFile(nullptr, 1), 1);
    EXPECT_EQ(playWaveResource(12345, 1), 1);
}
