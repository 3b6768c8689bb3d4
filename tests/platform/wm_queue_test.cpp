// Message queue semantics: post, send, peek ranges, get, quit, translate.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/input.h"
#include "platform/win.h"
#include "wm_recorder.h"

using namespace platform;

namespace {

using Seen = wmtest::Recorded;
using wmtest::recorded;

// Checks the message queue through one popup window whose procedure logs what reaches it. Tests
// post, send or inject input, take messages with peek or get, and compare the returned Message or
// the shared log in recorded(). SetUp must reset the platform before registering the class and
// creating the window. TranslateTest below builds on the same window and adds focus, so that
// injected keys reach it as key messages.
class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::reset();
        recorded().clear();
        // The recorder logs a message before asking the hook, so the one answered here with 42 is
        // still recorded. Returning false passes the others on to default processing.
        wmtest::hook() = [](Window, uint32_t m, WParam, LParam, LResult* r) {
            if (m != kMsgUser + 7) return false;
            *r = 42;
            return true;
        };
        WindowClass c;
        c.name = "QueueTestClass";
        c.proc = wmtest::recordingProc;
        ASSERT_TRUE(registerClass(c));
        window = createWindow(0, "QueueTestClass", "t", kStylePopup, 0, 0, 100, 100, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // Drops whatever creating the window sent, so that index 0 in a test is the first message
        // the test caused.
        recorded().clear();
    }
    void TearDown() override {
        // The hook is a static shared by the tests of the program and would outlive this fixture.
        wmtest::hook() = nullptr;
        headless::reset();
    }
    Window window = nullptr;
};

TEST_F(QueueTest, SendCallsProcedureAtOnceAndReturnsItsResult) {
    // Nothing is pumped between the send and the checks, so the procedure must have run inside the
    // call itself.
    EXPECT_EQ(sendMessage(window, kMsgUser + 7, 1, 2), 42);
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded()[0].wParam, 1u);
    // The hook would answer 42 for whatever window it is given, so 0 shows that a send to null
    // does not reach the procedure.
    EXPECT_EQ(sendMessage(nullptr, kMsgUser + 7, 0, 0), 0);
}

TEST_F(QueueTest, PeekHonoursRangesAndRemoveFlag) {
    postMessage(window, kMsgUser + 1, 0, 0);
    postMessage(window, kMsgMouseMove, 0, pointLParam(3, 4));
    postMessage(window, kMsgKeyDown, kVkDelete, 0);
    Message m;
    // The key message was posted last, yet the range finds it behind two older ones. Without the
    // remove flag it stays, and the next peek finds it again.
    ASSERT_TRUE(peekMessage(m, nullptr, kMsgFirstKey, kMsgLastKey, kPeekNoRemove));
    EXPECT_EQ(m.message, kMsgKeyDown);
    ASSERT_TRUE(peekMessage(m, nullptr, kMsgFirstKey, kMsgLastKey, kPeekRemove));
    EXPECT_FALSE(peekMessage(m, nullptr, kMsgFirstKey, kMsgLastKey, kPeekRemove));
    // A range of 0 to 0 means no filter. The two messages passed over by the key range are still
    // there in their old order.
    ASSERT_TRUE(peekMessage(m, nullptr, 0, 0, kPeekRemove));
    EXPECT_EQ(m.message, kMsgUser + 1);  // posting order
    ASSERT_TRUE(peekMessage(m, nullptr, 0, 0, kPeekRemove));
    EXPECT_EQ(m.message, kMsgMouseMove);
    EXPECT_EQ(lParamPoint(m.lParam), (Point{3, 4}));
    EXPECT_FALSE(peekMessage(m, nullptr, 0, 0, kPeekRemove));
}

TEST_F(QueueTest, QuitTakenByGetReportsNoMessage) {
    postQuitMessage(3);
    Message m;
    // The return value is false for quit, but the message is filled in all the same, with the exit
    // code in wParam.
    EXPECT_FALSE(getMessage(m, nullptr, 0, 0));
    EXPECT_EQ(m.message, kMsgQuit);
    EXPECT_EQ(m.wParam, 3u);
    // Quit is used up once taken: a message posted afterwards comes through a normal get.
    postMessage(window, kMsgUser, 0, 0);
    EXPECT_TRUE(getMessage(m, nullptr, 0, 0));
    EXPECT_EQ(dispatchMessage(m), 0);
    EXPECT_EQ(recorded().back().message, kMsgUser);
}

}  // namespace

namespace {

// Key messages as the layer makes them, then translated the way the run loop
// does it.
class TranslateTest : public QueueTest {
protected:
    // Runs the injected input through peek / translate and returns the
    // messages the window saw, in order.
    std::vector<Seen> drain() {
        recorded().clear();
        Message m;
        while (peekMessage(m, nullptr, 0, 0, kPeekRemove)) {
            // Translation comes before dispatch and queues the character ahead of input still
            // waiting, which is why a press reads as down, character, up.
            translateMessage(m);
            dispatchMessage(m);
        }
        std::vector<Seen> out;
        for (const Seen& s : recorded())
            if (s.message >= kMsgFirstKey && s.message <= kMsgLastKey) out.push_back(s);
        // Only the key range is returned, system keys included; focus and paint messages would
        // upset the counts in the tests.
        return out;
    }
    void SetUp() override {
        QueueTest::SetUp();
        headless::injectFocus(true);
        Message m;
        while (peekMessage(m, nullptr, 0, 0, kPeekRemove)) dispatchMessage(m);
        // Set after the activation messages have been dispatched, so that handling them cannot
        // move the focus away again.
        setFocus(window);
    }
};

struct CharCase {
    const char* name;
    std::vector<int> held;  // keys held down around the press
    int key;
    int expectedChar;  // -1: no character message
};

TEST_F(TranslateTest, KeyDownsGiveCodePageCharacters) {
    // Control keeps the low five bits of the letter: 'Q' is 0x51 and gives 0x11, 'A' is 0x41 and
    // gives 0x01. '[' is 0x5B and gives 0x1B, the same character as Escape.
    const CharCase cases[] = {
        {"letter", {}, 'A', 'a'},
        {"shifted letter", {kVkShift}, 'A', 'A'},
        {"ctrl q", {kVkControl}, 'Q', 0x11},
        {"ctrl a", {kVkControl}, 'A', 0x01},
        {"enter", {}, kVkReturn, 0x0D},
        {"escape", {}, kVkEscape, 0x1B},
        {"backspace", {}, kVkBack, 0x08},
        {"tab", {}, kVkTab, 0x09},
        {"ctrl [", {kVkControl}, kVkOem4, 0x1B},
        {"digit", {}, '7', '7'},
        {"shifted digit", {kVkShift}, '1', '!'},
        {"delete", {}, kVkDelete, -1},
        {"f1", {}, kVkF1, -1},
        {"shift alone", {}, kVkShift, -1},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k : c.held) headless::injectKey(k, true);
        headless::injectKeyPress(c.key);
        // Held keys are already up again before drain() runs, so 'A' for the shifted letter shows
        // that the character follows the state at the press, not at the end of the batch.
        for (int k : c.held) headless::injectKey(k, false);
        std::vector<Seen> got = drain();
        std::vector<int> chars;
        for (const Seen& s : got)
            if (s.message == kMsgChar) chars.push_back(static_cast<int>(s.wParam));
        if (c.expectedChar < 0) {
            EXPECT_TRUE(chars.empty());
        } else {
            // Exactly one character per case also means that the held Shift or Control added none
            // of its own.
            ASSERT_EQ(chars.size(), 1u);
            EXPECT_EQ(chars[0], c.expectedChar);
        }
    }
}

TEST_F(TranslateTest, CharacterCarriesTheScanCodeOfItsKey) {
    headless::injectKeyPress(kVkEscape);
    std::vector<Seen> got = drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, kMsgKeyDown);
    EXPECT_EQ(got[1].message, kMsgChar);
    EXPECT_EQ(got[2].message, kMsgKeyUp);
    EXPECT_EQ(scanCode(got[0].lParam), kScanEscape);
    EXPECT_EQ(scanBits(got[1].lParam), scanBits(got[0].lParam));
    EXPECT_TRUE(static_cast<uint32_t>(got[2].lParam) & kKeyReleasing);
}

TEST_F(TranslateTest, AutoRepeatMarksTheKeyAsAlreadyDown) {
    // Two downs with no up between them are what a held key produces.
    headless::injectKey('K', true);
    headless::injectKey('K', true);
    headless::injectKey('K', false);
    std::vector<Seen> got = drain();
    std::vector<Seen> downs;
    for (const Seen& s : got)
        if (s.message == kMsgKeyDown) downs.push_back(s);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_FALSE(static_cast<uint32_t>(downs[0].lParam) & kKeyWasDown);
    EXPECT_TRUE(static_cast<uint32_t>(downs[1].lParam) & kKeyWasDown);
}

TEST_F(TranslateTest, TextInputSuppliesPrintableCharactersOnly) {
    // In this mode the key down of C gives no character, or 'c' would show up in the list below.
    // Enter is not text, so translation still supplies its 0x0D.
    headless::setTextInputMode(true);
    headless::injectKey('C', true);
    headless::injectText("\xC3\xA7");  // c cedilla in UTF-8
    headless::injectKey('C', false);
    headless::injectKeyPress(kVkReturn);
    std::vector<Seen> got = drain();
    std::vector<int> chars;
    for (const Seen& s : got)
        if (s.message == kMsgChar) chars.push_back(static_cast<int>(s.wParam));
    // The bytes C3 A7 decode to U+00E7, delivered as the single code 0xE7.
    EXPECT_EQ(chars, (std::vector<int>{0xE7, 0x0D}));
    // The text character carries the scan code of the key that went down.
    for (const Seen& s : got) {
        if (s.message == kMsgChar && s.wParam == 0xE7) {
            EXPECT_EQ(scanCode(s.lParam), 0x2Eu);
        }
    }
}

// Text after its key went up (as a headless "text" line after Enter gives)
// carries no scan code, so the frame does not read it as that key.
TEST_F(TranslateTest, TextAfterTheKeyWentUpCarriesNoScanCode) {
    struct Case {
        const char* name;
        bool releasedFirst;
        uint32_t scan;
    };
    const Case cases[] = {{"enter still down", false, 0x1Cu}, {"enter released", true, 0u}};
    headless::setTextInputMode(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::injectKey(kVkReturn, true);
        if (c.releasedFirst) headless::injectKey(kVkReturn, false);
        headless::injectText("j");
        if (!c.releasedFirst) headless::injectKey(kVkReturn, false);
        // Enter gives a character too, so the scan codes are gathered for 'j' alone.
        std::vector<uint32_t> scans;
        for (const Seen& s : drain())
            if (s.message == kMsgChar && s.wParam == 'j') scans.push_back(scanCode(s.lParam));
        EXPECT_EQ(scans, (std::vector<uint32_t>{c.scan}));
    }
}

TEST_F(TranslateTest, NumLockDecidesWhatKeypadDigitsAre) {
    headless::setKeyToggled(kVkNumLock, true);
    headless::injectKeyPress(kVkNumpad0 + 4);
    std::vector<Seen> on = drain();
    ASSERT_GE(on.size(), 2u);
    EXPECT_EQ(on[0].wParam, static_cast<WParam>(kVkNumpad0 + 4));
    EXPECT_EQ(on[1].message, kMsgChar);
    EXPECT_EQ(on[1].wParam, static_cast<WParam>('4'));

    headless::setKeyToggled(kVkNumLock, false);
    headless::injectKeyPress(kVkNumpad0 + 4);
    std::vector<Seen> off = drain();
    // Just down and up: with NumLock off the key is the left arrow, which has no character.
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[0].wParam, static_cast<WParam>(kVkLeft));
}

TEST_F(TranslateTest, AltKeysBecomeSystemKeys) {
    headless::injectKey(kVkAlt, true);
    headless::injectKeyPress('X');
    headless::injectKey(kVkAlt, false);
    std::vector<Seen> got = drain();
    ASSERT_FALSE(got.empty());
    // The press and release of Alt itself are in this list as well and must also be system
    // messages.
    for (const Seen& s : got) {
        EXPECT_TRUE(s.message == kMsgSysKeyDown || s.message == kMsgSysKeyUp || s.message == kMsgSysChar) << s.message;
    }
}

TEST_F(TranslateTest, TextTypedWithLeftAltIsASystemCharacter) {
    struct Case {
        const char* name;
        std::vector<uint16_t> held;  // device keys (HID usages) held around the text
        uint32_t expected;
    };
    const Case cases[] = {
        {"no modifier", {}, kMsgChar},
        {"left alt", {0xE2}, kMsgSysChar},
        {"right alt (AltGr on many layouts)", {0xE6}, kMsgChar},
    };
    headless::setTextInputMode(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Device keys go straight to the input layer here because the usage tells left Alt (0xE2)
        // from right Alt (0xE6). The lookup result is dereferenced at once, so a usage added to
        // the table must be one that keyByUsage knows.
        for (uint16_t u : c.held) input::key(*input::keyByUsage(u), true);
        input::key(*input::keyByUsage(0x1B), true);  // X
        input::character('x');
        input::key(*input::keyByUsage(0x1B), false);
        for (uint16_t u : c.held) input::key(*input::keyByUsage(u), false);
        std::vector<uint32_t> chars;
        for (const Seen& s : drain())
            if (s.message == kMsgChar || s.message == kMsgSysChar) chars.push_back(s.message);
        // Comparing the whole list also checks that the X key adds no second character beside the
        // text.
        EXPECT_EQ(chars, (std::vector<uint32_t>{c.expected}));
    }
}

}  // namespace
