// Pieces of the main routine on a real application and game window: the
// window's place, re-centring, the idle handler's order, "SafeDrop" and
// "Scene".
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/qxscriptable.h"
#include "engine/rthread.h"
#include "engine/rvar.h"
#include "fixgen/aseq_writer.h"
#include "fixgen/group_writer.h"
#include "framework/core/drive_fixture.h"
#include "actions/action.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxstream.h"
#include "framework/media/qxbackground.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxtrinket.h"
#include "framework/media/qxtwindow.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "runtime/gamemain.h"
#include "runtime/helpers.h"
#include "runtime/registry.h"
#include "runtime/released.h"

namespace {

// Exercises pieces of the main routine one at a time, without running its loop. GameWindowTest
// builds an application and a game window on the headless platform and puts the window in the
// global the routines read; script natives are called through callWith, which lays out their
// argument first. Test objects write their deletion into a shared log, so the order of deferred
// deletes can be compared. The window placing and the wake-up deadlines need no window and stand
// as plain tests.
TEST(GameMainTest, WindowPlaceForEachScreen) {
    struct Case {
        int32_t w, h, x, y;
    };
    // On a larger screen half the spare room goes to each side: (800 - 640) / 2 = 80 and (600 -
    // 480) / 2 = 60. A spare pixel is lost in the halving, so 641 x 481 gives 0, 0. A screen 80
    // lines too short gives -80, the whole shortfall and not half of it.
    const Case cases[] = {{640, 480, 0, 0}, {800, 600, 80, 60}, {640, 400, 0, -80}, {1024, 768, 192, 144},
                          {641, 481, 0, 0}};
    for (const Case& c : cases) {
        // Neither value is an expected result, so a call that failed to set its outputs would
        // show.
        int32_t x = -1, y = -1;
        placeGameWindow(c.w, c.h, x, y);
        EXPECT_EQ(x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(y, c.y) << c.w << "x" << c.h;
    }
}

// A trinket that paints nothing and notes its deletion.
// Logs its deletion.
class LoggedAction : public Action {
public:
    explicit LoggedAction(std::vector<std::string>* log) : log(log) {}
    // The log is written from the destructor, so it must outlive the action; the fixture's static
    // log does.
    ~LoggedAction() override { log->push_back("action deleted"); }
    void start() override {}
    std::vector<std::string>* log;
};

// A screen object that joins the window it is constructed with, which is how setClicksOff reaches
// it below without being handed it. It shares the log with LoggedAction so that the two kinds of
// deletion can be put in order.
class Pebble : public QXTrinket {
public:
    Pebble(QXTrinketWindow* w, std::vector<std::string>* l) : QXTrinket(w, 2), log(l) {}
    ~Pebble() override { log->push_back("pebble deleted"); }
    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override {}
    void draw() override {}
    std::vector<std::string>* log;
};

// A scriptable object that is no trinket: SafeDrop can find it by name but has nothing on screen
// to drop.
class Plain : public QXScriptableObject {
public:
    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override {}
};

class GameWindowTest : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        platform::headless::reset();
        const QXRect screen{0, 0, 640, 480};
        const QXColor black(0, 0, 0, -1);
        app = new QXApp(kAppStylePopup, &screen, &black);
        gameWindow = new QXTrinketWindow(QXRect{0, 0, 640, 480}, nullptr, 1);
        theHeap.init();
        log.clear();
    }
    void TearDown() override {
        // The heap goes first, while the window still exists, because the named objects in it may
        // be trinkets of that window. The window goes before the application, the reverse of their
        // making.
        theHeap.clear();
        while (gSafeDropList.head) gSafeDropList.remove(gSafeDropList.head->item);
        forgetReleasedActions();
        ResourceRegistry::closeAll();
        ResourceRegistry::purge();
        delete gameWindow;
        gameWindow = nullptr;
        delete app;
        platform::headless::reset();
        DriveFixture::TearDown();
    }
    // Natives take their arguments from a shared list and not as C++ parameters. Clearing drops
    // what an earlier call left, and rewinding after the push makes the native start reading at
    // the first word.
    static void callWith(void (*native)(std::intptr_t), const char* word) {
        QXScriptableObject::clearArgs();
        QXScriptableObject::pushArg(word);
        QXScriptableObject::rewindArgs();
        native(0);
    }

    QXApp* app = nullptr;
    // Static, so it is shared by the tests of this fixture; SetUp empties it before each one.
    static std::vector<std::string> log;
};

std::vector<std::string> GameWindowTest::log;

TEST_F(GameWindowTest, ReactivationRecentresOnlyAfterTheScreenChanged) {
    // The remembered size is set to the headless screen's own size, so the first call sees no
    // change.
    gScreenWidth = 640;
    gScreenHeight = 480;
    // Neither rule for placing the window gives 5, so a left edge still at 5 means the window was
    // not moved.
    gameWindow->moveTo(5, 5);
    recentreGameWindow();
    EXPECT_EQ(gameWindow->frameRect().left, 5);  // unchanged size: nothing moves
    gScreenWidth = 800;                           // as if the screen had been 800 wide
    recentreGameWindow();
    // 640 x 480 now: x = 0, y = (480 - 500) / 2 = -10.
    const QXRect f = gameWindow->frameRect();
    EXPECT_EQ(gScreenWidth, 640);
    EXPECT_EQ(gScreenHeight, 480);
    EXPECT_EQ(f.left, 0);
    // placeGameWindow gives y = 0 for this same 640 x 480 screen, so re-centring follows its own
    // arithmetic and the two results must not be expected to agree.
    EXPECT_EQ(f.top, -10);
}

TEST_F(GameWindowTest, SafeDropHidesAtOnceAndClearsAfterTheReleasedActions) {
    auto* p = new Pebble(gameWindow, &log);
    // The object now belongs to the heap under this name, so the test does not delete it.
    theHeap.setObjectNamed("p", p);
    callWith(scriptSafeDrop, "p");
    callWith(scriptSafeDrop, "p");  // twice before the idle turn: harmless
    EXPECT_EQ(p->visible, 0);
    // Hidden but still alive: script code running in this turn can go on using the name until the
    // idle handler clears it.
    EXPECT_EQ(theHeap.objectNamed("p"), p);
    // The second drop must not add an entry, or the flush would come to the same object twice.
    EXPECT_EQ(gSafeDropList.count, 1);
    // Released after the drop and yet deleted first in the log: the order is set by
    // flushDeferredDeletes, not by the order of the requests.
    releaseAction(new LoggedAction(&log));
    flushDeferredDeletes();
    EXPECT_EQ(log, (std::vector<std::string>{"action deleted", "pebble deleted"}));
    EXPECT_EQ(theHeap.objectNamed("p"), nullptr);
    EXPECT_EQ(gSafeDropList.count, 0);
}

TEST_F(GameWindowTest, SafeDropIgnoresNamesWithoutAScreenObject) {
    theHeap.setObjectNamed("q", new Plain);
    // Two different misses: a name whose object is no trinket, then a name with no object. Neither
    // queues anything, and the first object stays on the heap.
    callWith(scriptSafeDrop, "q");
    callWith(scriptSafeDrop, "nobody");
    EXPECT_EQ(gSafeDropList.count, 0);
    EXPECT_NE(theHeap.objectNamed("q"), nullptr);
}

// A group file with two scenes: palette and one-picture background each.
fixgen::Bytes sceneGroup() {
    // Palette and picture of a scene carry the scene's number and differ in their type alone.
    // Scene 401 is filled with colour index 20 and scene 402 with 21, so reading any one pixel
    // tells which picture is shown.
    std::vector<fixgen::GroupResource> res;
    for (int scene : {401, 402}) {
        std::vector<std::array<uint16_t, 3>> colors(256, {0, 0, 0});
        colors[20] = {0xFFFF, 0xFFFF, 0xFFFF};
        colors[21] = {0x8000, 0, 0};
        QXMemCanvas c(640, 480, 8);
        // Rows are stepped by rowBytes, which may be more than the 640 pixels of a row.
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) c.pixels[y * c.rowBytes + x] = scene == 401 ? 20 : 21;
        fixgen::AseqSpec layout;
        layout.sequences.push_back(fixgen::pictureSequence(1));
        layout.cels.push_back(fixgen::celFromCanvas(&c, 0));
        res.push_back({"RRGB", static_cast<uint32_t>(scene), fixgen::rrgb(colors)});
        res.push_back({"ASEQ", static_cast<uint32_t>(scene), fixgen::aseq(layout)});
    }
    return fixgen::groupImage(res);
}

TEST_F(GameWindowTest, SceneMakesTheBackgroundOnceThenReplacesPictureAndPalette) {
    write("scenes.grp", sceneGroup());
    ResourceRegistry::openGroupFile("D:\\scenes.grp");
    // Words that give no usable scene number must leave the window hidden and without a
    // background.
    for (const char* word : {"0", "abc", ""}) {
        callWith(scriptScene, word);
        EXPECT_EQ(gameWindow->background, nullptr) << word;
    }
    EXPECT_EQ(gameWindow->hidden, 1);
    callWith(scriptScene, "401");
    auto* bg = dynamic_cast<AOBackground*>(gameWindow->background);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(gameWindow->hidden, 0);
    EXPECT_EQ(bg->picture->pixels[100 * bg->picture->rowBytes + 100], 20);
    // The file holds 0xFFFF for white; 0xFE00 is what brightenPalette makes of it, so the stored
    // palette is the brightened one.
    EXPECT_EQ(gScenePalette[20], QXColor(0xFE00, 0xFE00, 0xFE00, -1));
    callWith(scriptScene, "402");
    // The second scene refills the same background object, so a pointer taken after the first
    // scene stays good.
    EXPECT_EQ(gameWindow->background, bg);
    EXPECT_EQ(bg->picture->pixels[100 * bg->picture->rowBytes + 100], 21);
    EXPECT_GT(gScenePalette[21].red, 0x8000);
}

// Does nothing; its address serves to recognise the link that carries it.
void backgroundClicked(std::intptr_t) {}

TEST_F(GameWindowTest, ClicksOffSuppressesMouseInputEverywhereAndBackAgain) {
    auto* background = new QXTBackground;
    gameWindow->background = background;
    background->mouseDownLink = new QXLinkToFct(backgroundClicked);
    Pebble a(gameWindow, &log);
    Pebble b(gameWindow, &log);
    a.flags = kTrinketNoKey;  // bits outside 0xF stay as they are
    // The value 7 tells this link from the one set on the background above, which has the same
    // function.
    const QXLinkToFct scene(backgroundClicked, 7);

    setClicksOff(1, &scene);
    EXPECT_EQ(a.flags, kTrinketNoKey | 0xFu);
    EXPECT_EQ(b.flags & 0xFu, 0xFu);
    EXPECT_EQ(gameWindow->defaultFlags & 0xFu, 0xFu);
    EXPECT_EQ(background->mouseDownLink, nullptr);
    // Takes its bits from the window's defaultFlags, which is why switching clicks off must change
    // the default as well as the trinkets that already exist.
    Pebble late(gameWindow, &log);  // made while clicks are off
    EXPECT_EQ(late.flags & 0xFu, 0xFu);

    setClicksOff(0, &scene);
    EXPECT_EQ(a.flags, uint32_t{kTrinketNoKey});
    EXPECT_EQ(b.flags & 0xFu, 0u);
    // Switching back on clears the bits of the late trinket too, although it never had them clear
    // before.
    EXPECT_EQ(late.flags & 0xFu, 0u);
    EXPECT_EQ(gameWindow->defaultFlags & 0xFu, 0u);
    const auto* given = dynamic_cast<const QXLinkToFct*>(background->mouseDownLink);
    ASSERT_NE(given, nullptr);
    EXPECT_NE(given, &scene);  // a clone
    EXPECT_EQ(given->function, &backgroundClicked);
    EXPECT_EQ(given->value, 7);
    // A null link is a valid request: the clone given before is taken away and no new one is put
    // in its place.
    setClicksOff(0, nullptr);
    EXPECT_EQ(background->mouseDownLink, nullptr);

    // Without a background only the bits change.
    gameWindow->background = nullptr;
    // Detached from the window on the line before, so the window is not left pointing at a deleted
    // background.
    delete background;
    setClicksOff(1, &scene);
    EXPECT_EQ(a.flags & 0xFu, 0xFu);
    QXTrinketWindow* keep = gameWindow;
    gameWindow = nullptr;
    setClicksOff(0, &scene);  // no game window: nothing happens
    // Put back so that TearDown deletes the window, and so that the trinkets on this stack are
    // destroyed while it is in place.
    gameWindow = keep;
    EXPECT_EQ(a.flags & 0xFu, 0xFu);
}

TEST_F(GameWindowTest, BlackenPaintsTheWholeOffscreenCanvasBlackWithoutInvalidating) {
    QXMemCanvas* c = gameWindow->offscreen;
    ASSERT_NE(c, nullptr);
    // Start from a colour that is not black.
    int notBlack = -1;
    for (int i = 0; i < kPaletteSize && notBlack < 0; ++i)
        if (c->colorTable[i * 3] | c->colorTable[i * 3 + 1] | c->colorTable[i * 3 + 2]) notBlack = i;
    // Needed for the test to mean anything: a canvas that was black already would pass without
    // being painted.
    ASSERT_GE(notBlack, 0);
    // Filled row by row, width() bytes each, because rowBytes may be larger than the visible row.
    for (int32_t y = 0; y < c->height(); ++y) std::memset(c->pixels + y * c->rowBytes, notBlack, size_t(c->width()));
    // Fill is off and the invalid area empty beforehand, so the checks below see what
    // blackenGameWindow itself changed.
    c->fillOn = 0;
    gameWindow->invalidArea.makeEmpty();

    blackenGameWindow(gameWindow);
    size_t notBlackPixels = 0;
    for (int32_t y = 0; y < c->height(); ++y)
        for (int32_t x = 0; x < c->width(); ++x) {
            const uint8_t p = c->pixels[y * c->rowBytes + x];
            // Judged by the colour the index leads to and not by the index, since more than one
            // table entry may be black.
            notBlackPixels += (c->colorTable[p * 3] | c->colorTable[p * 3 + 1] | c->colorTable[p * 3 + 2]) != 0;
        }
    EXPECT_EQ(notBlackPixels, 0u);
    EXPECT_EQ(c->fillOn, 1);  // the canvas keeps the fill settings
    EXPECT_EQ(c->fillColor.index, -1);
    EXPECT_TRUE(gameWindow->invalidArea.bounds().isEmpty());
    blackenGameWindow(nullptr);  // nothing to paint
}

// A clock that stands still in engine ticks, 60 to the second, so the deadlines below come out as
// exact numbers.
uint32_t fixedTicks = 600;
uint32_t fixedClock() { return fixedTicks; }

TEST(GameMainTest, ScriptPausesAndSecondHandlersWakeTheIdleLoopOnTime) {
    platform::headless::reset();
    platform::headless::setTime(1000);
    // The clock is a global function pointer; the old one is kept to be put back at the end.
    uint32_t (*engineClock)() = YThread::clock;
    YThread::clock = fixedClock;
    const std::string script = "pause 2\r\n";
    QXIStreamMem stream(static_cast<int32_t>(script.size()), script.data());
    auto* thread = new YThread(&stream);
    ASSERT_TRUE(thread->loaded);
    thread->running = 1;
    thread->step(nullptr);
    ASSERT_TRUE(YThread::pauseSet);
    uint32_t due = 0;
    // Takes out any deadline an earlier test left, so the next one found comes from
    // reportScriptDeadlines.
    platform::takeDeadline(due);
    reportScriptDeadlines();
    // The pause ends on tick 600 + 120 + 1: 121 ticks of 50/3 ms after now.
    ASSERT_TRUE(platform::takeDeadline(due));
    // 121 x 50/3 = 2016.67 ms, rounded up to 2017; rounding down would wake the loop just before
    // the tick on which the pause ends.
    EXPECT_EQ(due, 1000u + 2017u);

    // Idle and schedule handlers count seconds from the second mark.
    YThread::pauseSet = false;
    thread->waiting = 0;
    thread->idleHandler = 5;
    YThread::lastSecondMark = 590;
    YThread::haveSecondMark = true;
    reportScriptDeadlines();
    ASSERT_TRUE(platform::takeDeadline(due));
    // The mark is at 590, so the second is over at 650 and the handler is due a tick later, at
    // 651. 51 x 50/3 is exactly 850 ms.
    EXPECT_EQ(due, 1000u + 850u);  // tick 651: 51 ticks on
    thread->idleHandler = 0;
    reportScriptDeadlines();
    // With neither a pause nor a handler there is nothing to wake for, and no deadline may be
    // reported.
    EXPECT_FALSE(platform::takeDeadline(due));

    delete thread;
    YThread::clock = engineClock;
    // Leaves no second mark from the fixed clock for later tests.
    YThread::haveSecondMark = false;
    theHeap.clear();
    platform::headless::reset();
}

}  // namespace
