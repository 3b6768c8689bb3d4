// Push buttons: the press sequence, hit and press links, "default",
// "enabled", a missing animation; keyboard input and key names.
#include <gtest/gtest.h>

#include "framework/core/qxutil.h"
#include "objects/ui_fixture.h"
#include "objects/rpbutton.h"

using namespace uitest;

namespace {

// Checks push buttons and keyboard input objects through the same simulated mouse, keys and clock.
// Button tests read the frame number as the visible state, 1 for up, 2 for down and 3 for
// disabled, and collect raised events in a shared log whose order matters. Keyboard tests bind a
// link to "keyPressed" and read the "key" member, mostly from inside that link, because the name
// depends on the state of Control at the reading. Simulated input takes effect as the loop turns,
// so tests that hold Control run turns before they send the letter.
class ButtonTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        useGroup({{"ASEQ", 500, buttonAnimation()}});
    }
    // Makes a button at the given place from animation 500 and records its "hit" and "pressed"
    // events in the log, in the order raised.
    std::unique_ptr<RPButton> button(int32_t x = 100, int32_t y = 100) {
        auto* o = static_cast<RPButton*>(make("RPButton", std::to_string(x) + " " + std::to_string(y) + " 500"));
        logEvents(o, {"hit", "pressed"});
        return std::unique_ptr<RPButton>(o);
    }
};

TEST_F(ButtonTest, PressDragOffAndReleaseShowsDownThenUpAndRaisesNoHit) {
    auto b = button();
    mouse(true, 105, 105);
    EXPECT_EQ(b->currentFrame(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"pressed"}));
    // The pointer leaves with the mouse button still down. The press stays in force, which is why
    // coming back shows frame 2 again with no second "pressed".
    moveMouse(150, 150);
    EXPECT_EQ(b->currentFrame(), 1) << "off the button";
    EXPECT_EQ(b->rect.left, 100) << "a button never moves";
    moveMouse(102, 108);
    EXPECT_EQ(b->currentFrame(), 2) << "back over it";
    moveMouse(150, 150);
    // The release happens off the button, so the press ends without a "hit".
    mouse(false, 150, 150);
    EXPECT_EQ(b->currentFrame(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"pressed"}));
}

TEST_F(ButtonTest, AClickOverTheButtonRaisesPressedThenHit) {
    auto b = button();
    mouse(true, 105, 105);
    mouse(false, 106, 106);
    EXPECT_EQ(log, (std::vector<std::string>{"pressed", "hit"}));
    EXPECT_EQ(b->currentFrame(), 1);
}

TEST_F(ButtonTest, APressOffTheButtonReleasedOverItDoesNothing) {
    auto b = button();
    // The press belongs to the place where it began. Moving onto the button with the mouse already
    // down must not start one.
    mouse(true, 300, 300);
    moveMouse(105, 105);
    mouse(false, 105, 105);
    EXPECT_TRUE(log.empty());
}

TEST_F(ButtonTest, LinksRunInPlaceOfTheEvents) {
    auto b = button();
    std::vector<std::string> calls;
    const objtext::FnLink hit([&](std::intptr_t v) { calls.push_back("hit " + std::to_string(v)); });
    const objtext::FnLink press([&](std::intptr_t v) { calls.push_back("press " + std::to_string(v)); });
    // Each clone carries its own value, which the link hands to the function: 7 for the hit and 8
    // for the press.
    QXLink* h = hit.clone();
    h->value = 7;
    QXLink* p = press.clone();
    p->value = 8;
    b->setHitLink(h);
    b->setPressLink(p);
    // The clones are deleted before the click, so the test relies on the button keeping copies of
    // its own.
    delete h;
    delete p;
    mouse(true, 105, 105);
    mouse(false, 105, 105);
    EXPECT_EQ(calls, (std::vector<std::string>{"press 8", "hit 7"}));
    EXPECT_TRUE(log.empty()) << "no \"pressed\", no \"hit\"";
}

TEST_F(ButtonTest, DefaultOnADisabledButtonShowsDownThenUpAfterSixteenTicks) {
    auto b = button();
    set(b.get(), "enabled", "0");
    EXPECT_EQ(b->currentFrame(), 3);
    hl::setTime(10000);
    call(b.get(), "default");
    EXPECT_EQ(b->currentFrame(), 2);
    // Read right after "default" with no time advanced in between, so the loop below counts ticks
    // from the moment the down picture appeared.
    const uint32_t start = ticks60();
    // Draws at 0 to 15 elapsed ticks must still show frame 2. The loop ends once more than 15 have
    // passed, and the next draw is the one that brings the button up.
    while (ticks60() <= start + 15) {
        update();
        EXPECT_EQ(b->currentFrame(), 2) << "tick " << ticks60() - start;
        hl::advanceTime(5);
    }
    update();
    EXPECT_EQ(b->currentFrame(), 1) << "the up picture, not the disabled one";
    EXPECT_TRUE(log.empty()) << "\"default\" raises nothing";
}

TEST_F(ButtonTest, EnabledShowsItsFrameAndReadsBackTheNumber) {
    auto b = button();
    set(b.get(), "enabled", "0");
    EXPECT_EQ(b->currentFrame(), 3);
    EXPECT_EQ(get(b.get(), "enabled"), "0");
    mouse(true, 105, 105);
    mouse(false, 105, 105);
    EXPECT_TRUE(log.empty()) << "a disabled button takes no press";
    set(b.get(), "enabled", "5");
    // Any nonzero number enables, as 5 does here, yet the member gives back the number written and
    // not just 1.
    EXPECT_EQ(b->currentFrame(), 1);
    EXPECT_EQ(get(b.get(), "enabled"), "5");
    set(b.get(), "cursor", "1930");
    EXPECT_EQ(get(b.get(), "cursor"), "1930");
    char text[256];
    b->toText(text);
    EXPECT_STREQ(text, "100 100");
}

TEST_F(ButtonTest, AMissingAnimationIsReportedAndTheButtonIsNeverHit) {
    hl::clearMessageBoxLog();
    auto* o = make("RPButton", "100 100 501");
    ASSERT_NE(o, nullptr) << "the button exists";
    std::unique_ptr<RPButton> b(static_cast<RPButton*>(o));
    // This must hold before back() is called below, since back() on an empty log is undefined.
    ASSERT_FALSE(hl::messageBoxLog().empty());
    EXPECT_NE(hl::messageBoxLog().back().text.find("501"), std::string::npos);
    logEvents(o, {"hit", "pressed"});
    mouse(true, 100, 100);
    mouse(false, 100, 100);
    EXPECT_TRUE(log.empty());
    update();  // draws nothing, touches nothing
    EXPECT_EQ(b->currentFrame(), 0);
}

// ---- keys ----------------------------------------------------------------------

TEST(KeyNameTest, NamesOfKeyCodes) {
    // With Control the code is a control character, and the letter lies 0x40 above it: 0x13 + 0x40
    // = 0x53, "S". Codes with no name of their own, such as 0x90 and 0xE7, come back as a single
    // byte, and 0 gives an empty name.
    const struct {
        uint8_t code;
        bool control;
        std::string name;
    } cases[] = {
        {0x8D, false, "Enter"},  {0x9B, false, "Esc"},      {0xB0, false, "F1"},     {0xB9, false, "F10"},
        {0xBA, false, "F11"},    {0xBB, false, "F12"},      {'q', false, "q"},       {0x88, false, "Backspace"},
        {0x89, false, "Tab"},    {0x93, false, "Pause"},    {0xA1, false, "PageUp"}, {0xA2, false, "PageDown"},
        {0xA3, false, "End"},    {0xA4, false, "Home"},     {0xA5, false, "Left"},   {0xA6, false, "Up"},
        {0xA7, false, "Right"},  {0xA8, false, "Down"},     {0xAD, false, "Insert"}, {0xAE, false, "Delete"},
        {0x90, false, "\x90"},   {0xE7, false, "\xE7"},     {0x13, true, "Ctrl-S"},  {0x01, true, "Ctrl-A"},
        {0, false, ""},
    };
    // The cast prints the code as a number on failure; a uint8_t would be printed as a character.
    for (const auto& c : cases) EXPECT_EQ(keyName(c.code, c.control), c.name) << int(c.code);
}

class KbdInpTest : public UiFixture {};

TEST_F(KbdInpTest, KeysArriveByNameAndControlIsReadAtTheReading) {
    std::unique_ptr<QXScriptableObject> k(make("RKbdInp", ""));
    auto* input = static_cast<RKbdInp*>(k.get());
    EXPECT_EQ(get(k.get(), "key"), "") << "no key yet";
    std::vector<std::string> keys;
    // The member is read inside the event, while Control still has the state it had for that key.
    const objtext::FnLink l([&](std::intptr_t) { keys.push_back(get(input, "key")); });
    k->bindEvent("keyPressed", &l, nullptr);
    key(platform::kVkReturn);
    key(platform::kVkEscape);
    key(platform::kVkF1);
    key('Q');
    EXPECT_EQ(keys, (std::vector<std::string>{"Enter", "Esc", "F1", "q"}));
    hl::injectKey(platform::kVkControl, true);
    // Lets the loop handle the Control press before the letter arrives.
    turns(2);
    keys.clear();
    key('S');
    hl::injectKey(platform::kVkControl, false);
    turns(2);
    EXPECT_EQ(keys, (std::vector<std::string>{"Ctrl-S"}));
    // The stored code is still 0x13, but Control is up by now, so the same code reads as the bare
    // byte instead of "Ctrl-S".
    EXPECT_EQ(input->key, 0x13);
    EXPECT_EQ(get(k.get(), "key"), "\x13") << "Control is read when the key is read";
}

TEST_F(KbdInpTest, ControlReleasedBeforeTheLoopTakesTheLetterStillNamesIt) {
    std::unique_ptr<QXScriptableObject> k(make("RKbdInp", ""));
    std::vector<std::string> keys;
    const objtext::FnLink l([&](std::intptr_t) { keys.push_back(get(k.get(), "key")); });
    k->bindEvent("keyPressed", &l, nullptr);
    // All the keys are queued before the loop turns once, so Control is already released when the
    // first letter is handled. That letter must still be named with Control and the second one
    // without.
    hl::injectKey(platform::kVkControl, true);
    hl::injectKeyPress('A');
    hl::injectKey(platform::kVkControl, false);
    hl::injectKeyPress('A');
    turns(12);  // a message a turn
    EXPECT_EQ(keys, (std::vector<std::string>{"Ctrl-A", "a"}));
}

TEST_F(KbdInpTest, AnInputMadeInASceneTakesTheSceneKeyLink) {
    int sceneKeys = 0;
    const objtext::FnLink scene([&](std::intptr_t) { ++sceneKeys; });
    window->setKeyDownLink(&scene);  // as a scene's own key handler
    key('A');
    EXPECT_EQ(sceneKeys, 1);
    // Creating the input takes over the window's single key link. The scene's link is not put back
    // when the input goes, as the checks after the reset show.
    std::unique_ptr<QXScriptableObject> k(make("RKbdInp", ""));
    int inputKeys = 0;
    const objtext::FnLink l([&](std::intptr_t) { ++inputKeys; });
    k->bindEvent("keyPressed", &l, nullptr);
    key(platform::kVkEscape);
    EXPECT_EQ(sceneKeys, 1) << "the scene no longer sees Escape";
    EXPECT_EQ(inputKeys, 1);
    k.reset();
    key('A');
    EXPECT_EQ(sceneKeys, 1) << "no receiver after the input is gone";
    EXPECT_EQ(window->keyDownLink(), nullptr);
}

TEST_F(KbdInpTest, TheNewestReceivesAndDeletingAnyLeavesNoReceiver) {
    std::unique_ptr<QXScriptableObject> older(make("RKbdInp", ""));
    std::unique_ptr<QXScriptableObject> newer(make("RKbdInp", ""));
    int olderKeys = 0, newerKeys = 0;
    const objtext::FnLink a([&](std::intptr_t) { ++olderKeys; }), b([&](std::intptr_t) { ++newerKeys; });
    older->bindEvent("keyPressed", &a, nullptr);
    newer->bindEvent("keyPressed", &b, nullptr);
    key('A');
    EXPECT_EQ(olderKeys, 0);
    EXPECT_EQ(newerKeys, 1);
    // The older input no longer receives keys, but deleting it still clears the window's link, so
    // the newer one falls silent too.
    older.reset();
    EXPECT_EQ(window->keyDownLink(), nullptr);
    key('A');
    EXPECT_EQ(newerKeys, 1);
}

TEST_F(KbdInpTest, PortugueseTextArrivesAsSingleBytes) {
    std::unique_ptr<QXScriptableObject> k(make("RKbdInp", ""));
    std::string got;
    const objtext::FnLink l([&](std::intptr_t) { got += get(k.get(), "key"); });
    k->bindEvent("keyPressed", &l, nullptr);
    hl::setTextInputMode(true);
    // Each letter is typed as two UTF-8 bytes and must arrive as one: 0xC3 0xA7 encodes U+00E7 and
    // is read as the byte 0xE7. The spaces pass unchanged.
    text("\xC3\xA7 \xC3\xA3 \xC3\xA9");
    hl::setTextInputMode(false);
    EXPECT_EQ(got, "\xE7 \xE3 \xE9");
}

}  // namespace
