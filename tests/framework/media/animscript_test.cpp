// The script class "QXAnimation" driven by a script thread: creation through
// the data provider, the data properties "frame", "sequence" and "param",
// the methods "stamp" and "unstamp", and the events "paused" and "special".
#include <gtest/gtest.h>

#include <cstring>

#include "engine/rthread.h"
#include "engine/support/script_driver.h"
#include "framework/core/qxstream.h"
#include "framework/media/animplay_fixture.h"
#include "framework/media/qxbackground.h"

namespace animtest {
namespace {

using scripttest::ScriptDriver;

Bytes scriptData() {
    return animData({
        {pic(0), special(-500), pic(1), kPause, pic(2), kEnd},
        {pic(3), pic(2), kLoop, kEnd},
    });
}

// Animations edit their data in place ("set a param"), so each test hands
// out a fresh block.
Bytes scriptBlock;
std::vector<int> requested;

QXIStream* provider(int16_t id) {
    requested.push_back(id);
    if (id != 42) return nullptr;
    return new QXIStreamMem(int32_t(scriptBlock.size()), scriptBlock.data());
}

class AnimScriptTest : public AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        gameWindow = window;
        requested.clear();
        scriptBlock = scriptData();
        QXAnimation::dataProvider = provider;
    }
    void TearDown() override {
        QXAnimation::dataProvider = nullptr;
        QXAnimation::defaultUseRegistration = 1;
        YThread::synchronousEvents = 0;
        gameWindow = nullptr;
        AnimFixture::TearDown();
    }
    // Script turns, each followed by an update pass of the window.
    void run(ScriptDriver& d, int turns) {
        for (int i = 0; i < turns; ++i) {
            d.turn();
            window->update();
        }
    }
    static QXAnimation* only() {
        EXPECT_EQ(QXAnimation::allAnimations.count, 1);
        return QXAnimation::allAnimations.head ? QXAnimation::allAnimations.head->item : nullptr;
    }
};

TEST_F(AnimScriptTest, AScriptDrivesAnAnimationAndHearsItsEvents) {
    window->setBackground(patternBackground());
    ScriptDriver d;
    YThread::synchronousEvents = 1;
    d.run(
        "a= QXAnimation 5 6 42\n"
        "set a paused onPaused\n"
        "set a special onSpecial\n"
        "get a sequence s\n"
        "say created s\n"
        "wait\n"
        "set a sequence 2\n"
        "get a sequence s\n"
        "set a frame 2\n"
        "get a frame f\n"
        "say sequence s frame f\n"
        "play a\n"
        "wait\n"
        "procedure onSpecial\n"
        "[\n"
        "get a param 0 c\n"
        "say special c\n"
        "]\n"
        "procedure onPaused\n"
        "[\n"
        "get a frame f\n"
        "get a param 2 x\n"
        "say paused f x\n"
        "set a param 2 7\n"
        "get a param 2 x\n"
        "set a param 0 99\n"
        "get a param 0 c\n"
        "say param x c\n"
        "play a stamp\n"
        "get a visible v\n"
        "say stamped v\n"
        "play a unstamp\n"
        "get a visible v\n"
        "say unstamped v\n"
        "drop wait\n"
        "]\n");
    run(d, 3);
    QXAnimation* a = only();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(requested, std::vector<int>{42});
    EXPECT_EQ(a->resourceId, 42);

    // Run until the main flow has gone on after the pause (rate 8: 125 ms a step).
    for (int i = 0; i < 200 && d.sayLines().size() < 7; ++i) run(d, 1);
    const std::vector<std::string> events = {
        "created 1",
        "special -500",  // the param of the special entry itself, raised as it runs
        "paused 2 0",    // two pictures so far; dx of the pause entry
        "param 7 -4",    // dx written; cel 99 refused (no such cel): still the pause command
        "stamped 0",
        "unstamped 1",
    };
    std::vector<std::string> said = d.sayLines();
    ASSERT_GE(said.size(), events.size());
    EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + long(events.size())), events);
    EXPECT_EQ(a->sequences[0][3].dx, 7);
    // Stamping and unstamping left the background as it was.
    auto* bg = static_cast<AOBackground*>(window->background);
    EXPECT_EQ(bg->stamps.count, 0);
    for (int32_t y = a->rect.top; y < a->rect.bottom; ++y)
        for (int32_t x = a->rect.left; x < a->rect.right; ++x)
            ASSERT_EQ(bg->picture->pixels[size_t(y) * size_t(bg->picture->rowBytes) + size_t(x)], patternAt(x, y));

    // Released from its wait, the main flow selects sequence 2 and its second frame.
    ASSERT_GE(said.size(), 7u);
    EXPECT_EQ(said[6], "sequence 2 frame 2");
    run(d, 2);
    EXPECT_EQ(a->sequenceIndex, 1);
    EXPECT_EQ(a->state, kAnimRunning) << "the default method resumes";
    EXPECT_EQ(shown(a), 2);
    for (int i = 0; i < 10; ++i) run(d, 1);
    EXPECT_EQ(a->state, kAnimRunning);
}

TEST_F(AnimScriptTest, FactoryUsesTheRegistrationPointOrTheCreationWords) {
    for (int32_t useRegistration : {1, 0}) {
        QXAnimation::defaultUseRegistration = useRegistration;
        ScriptDriver d;
        d.run("a= QXAnimation -5 +6x 42\nwait\n");
        run(d, 3);
        QXAnimation* a = only();
        ASSERT_NE(a, nullptr);
        char text[QXScriptableObject::kGetBufferSize];
        a->toText(text);
        EXPECT_STREQ(text, useRegistration ? "0 0 42" : "-5 6 42");
        EXPECT_EQ(a->state, kAnimRunning);
        EXPECT_EQ(a->findProperty("dblClick", -1), nullptr);
        for (const char* name : {"paused", "special", "frame", "sequence", "param", "default", "stamp", "unstamp",
                                 "mouseDown", "flyOff", "place", "x", "touchy", "born"})
            EXPECT_NE(a->findProperty(name, -1), nullptr) << name;
    }
}

TEST_F(AnimScriptTest, NoObjectWithoutProviderStreamOrWindow) {
    const struct {
        const char* name;
        bool provider;
        bool window;
        const char* words;
    } cases[] = {
        {"no data provider", false, true, "1 2 42"},
        {"no stream for the number", true, true, "1 2 7"},
        {"no game window", true, false, "1 2 42"},
        {"no words at all", true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QXAnimation::dataProvider = c.provider ? provider : nullptr;
        gameWindow = c.window ? window : nullptr;
        ScriptDriver d;
        d.run(std::string("a= QXAnimation ") + c.words + "\nsay done\n");
        run(d, 3);
        EXPECT_EQ(d.sayText(), "done");
        EXPECT_EQ(QXAnimation::allAnimations.count, 0);
    }
}

TEST_F(AnimScriptTest, ParamReadsTheEntryAboutToRun) {
    QXAnimation* a = make({pic(0), pic(1, 3, 4), kEnd});
    QXScriptableObject::setClass(a, "QXAnimation");
    playSteps(a, 1);
    const struct {
        const char* selector;
        const char* want;
    } reads[] = {{"0", "1"}, {"1", "1"}, {"2", "3"}, {"3", "4"}, {"4", "0"}, {"5", "0"}, {"", "1"}, {"-1", "0"}};
    for (const auto& r : reads) {
        QXScriptableObject::clearArgs();
        QXScriptableObject::pushArg(r.selector);
        const char* got = a->getProperty("param");
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, r.want) << "selector '" << r.selector << "'";
    }
    // The end entry keeps its end.
    playSteps(a, 1);
    ASSERT_EQ(a->entryIndex, a->endIndex);
    QXScriptableObject::clearArgs();
    QXScriptableObject::pushArg("0");
    a->setProperty("param", "2");
    EXPECT_EQ(a->entries[a->endIndex].cel, kAnimEnd);
    EXPECT_FALSE(a->isModified());
}

}  // namespace
}  // namespace animtest
