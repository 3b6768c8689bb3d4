// The application object and its message loop, on the headless backend.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "framework/core/app_fixture.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxmenu.h"
#include "framework/core/qxstartup.h"
#include "framework/core/qxutil.h"
#include "framework/core/qxwinmain.h"
#include "framework/media/qxcursor.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/respack.h"

namespace hl = platform::headless;
using qxtest::AppFixture;
using qxtest::Recorder;

namespace {

// A window of its own class that counts the messages dispatched to it.
struct Target {
    // Static because the window procedure is a plain function without an object; the constructor
    // empties it so that each test starts from nothing.
    static inline std::vector<uint32_t> received;
    static platform::LResult proc(platform::Window w, uint32_t m, platform::WParam wp, platform::LParam lp) {
        // Messages below kMsgUser, such as those sent while the window is created, are passed on
        // but not recorded, so tests can compare the list exactly.
        if (m >= platform::kMsgUser) received.push_back(m);
        return platform::defWindowProc(w, m, wp, lp);
    }
    platform::Window window = nullptr;
    Target() {
        received.clear();
        platform::WindowClass c;
        c.name = "AppTestTarget";
        c.proc = proc;
        platform::registerClass(c);
        window = platform::createWindow(0, c.name, "", platform::kStylePopup, 0, 0, 10, 10, nullptr, nullptr, nullptr);
    }
    ~Target() {
        // Undoes the constructor in reverse: the window goes first, because its class is in use as
        // long as the window exists.
        platform::destroyWindow(window);
        platform::unregisterClass("AppTestTarget");
    }
};

}  // namespace

TEST_F(AppFixture, AppCancelledMessageSkipsDispatchButNotAfterHandler) {
    Target target;
    Recorder before, after;
    before.onCall = [] {
        // currentEvent gives a reference, so the change reaches the message the loop is about to
        // handle. Only the first of the two posted messages is turned into a null message.
        platform::Message& ev = currentEvent();
        if (ev.message == platform::kMsgUser + 1) ev.message = platform::kMsgNull;
    };
    QXLinkToObj<Recorder> beforeLink(&before, &Recorder::hit);
    QXLinkToObj<Recorder> afterLink(&after, &Recorder::hit);
    app->setBeforeMessageLink(&beforeLink);
    app->setAfterMessageLink(&afterLink);

    platform::postMessage(target.window, platform::kMsgUser + 1, 0, 0);
    platform::postMessage(target.window, platform::kMsgUser + 2, 0, 0);
    runTurns(2);

    // Both links run for both messages, including the cancelled one; only the delivery to the
    // window differs.
    EXPECT_EQ(before.calls, 2);
    EXPECT_EQ(after.calls, 2);
    EXPECT_EQ(Target::received, std::vector<uint32_t>{platform::kMsgUser + 2});
}

TEST_F(AppFixture, AppIdleAndTasksRunOnEveryTurnBeforeFirstActivation) {
    Recorder idle, task;
    QXLinkToObj<Recorder> idleLink(&idle, &Recorder::hit);
    QXLinkToObj<Recorder> taskLink(&task, &Recorder::hit);
    app->setIdleLink(&idleLink);
    QXTask t(&taskLink, 0);
    app->addTask(&t);

    // The application has never been active here, and that alone does not make the loop wait: five
    // turns give five calls each, and blocking stays 0. Waiting starts only after an activation
    // has been followed by a deactivation, as the next test does.
    ASSERT_EQ(app->active, 0);
    runTurns(5);
    EXPECT_EQ(idle.calls, 5);
    EXPECT_EQ(task.calls, 5);
    EXPECT_EQ(app->blocking, 0);
}

TEST_F(AppFixture, AppWaitsWhileInactiveAndRunsNeitherIdleNorTasks) {
    std::vector<uint32_t> idleTimes, taskTimes;
    Recorder idle, task;
    idle.onCallWithTime = &idleTimes;
    task.onCallWithTime = &taskTimes;
    QXLinkToObj<Recorder> idleLink(&idle, &Recorder::hit);
    QXLinkToObj<Recorder> taskLink(&task, &Recorder::hit);
    app->setIdleLink(&idleLink);
    QXTask t(&taskLink, 0);
    app->addTask(&t);

    // Focus has to be gained before it is lost, since an application that was never active does
    // not block. The changes arrive through the loop, hence the turns until each shows.
    hl::injectFocus(true);
    runUntil([&] { return app->active != 0; });
    hl::injectFocus(false);
    runUntil([&] { return app->active == 0; });
    EXPECT_EQ(app->blocking, 1);
    const uint32_t deactivatedAt = platform::milliseconds();
    // Calls made up to the deactivation are dropped, so the first entry left in each list is the
    // first call after the wait.
    idleTimes.clear();
    taskTimes.clear();

    // The focus event is due 500 ms ahead. If the deactivation was at 40, the first idle and task
    // calls must not be earlier than 540; checking the front entry is enough because times are
    // appended in the order of the calls.
    hl::injectFocus(true, deactivatedAt + 500);
    runUntil([&] { return app->active != 0; });
    EXPECT_GE(platform::milliseconds(), deactivatedAt + 500);
    EXPECT_EQ(app->blocking, 0);
    // Nothing ran while waiting; the turn that reactivated polls again.
    ASSERT_FALSE(idleTimes.empty());
    EXPECT_GE(idleTimes.front(), deactivatedAt + 500);
    ASSERT_FALSE(taskTimes.empty());
    EXPECT_GE(taskTimes.front(), deactivatedAt + 500);
}

TEST_F(AppFixture, AppActivationSlotsRunOncePerChange) {
    Recorder act, deact;
    QXLinkToObj<Recorder> actLink(&act, &Recorder::hit);
    QXLinkToObj<Recorder> deactLink(&deact, &Recorder::hit);
    app->setActivateLink(&actLink);
    app->setDeactivateLink(&deactLink);
    // Called directly, without the loop. The second call of each pair finds the state already
    // changed and must not run the link again, so four calls give one activation and one
    // deactivation.
    app->appActivated();
    app->appActivated();
    app->appDeactivated();
    app->appDeactivated();
    EXPECT_EQ(act.calls, 1);
    EXPECT_EQ(deact.calls, 1);
}

TEST_F(AppFixture, AppSuspendAndResumeArePaired) {
    std::vector<std::string> log;
    Recorder sus("suspend", &log), res("resume", &log);
    QXLinkToObj<Recorder> susLink(&sus, &Recorder::hit);
    QXLinkToObj<Recorder> resLink(&res, &Recorder::hit);
    app->setSuspendLink(&susLink);
    app->setResumeLink(&resLink);
    // A leave without an enter before it must do nothing, and repeated enters or leaves count
    // once, so five calls log just two words.
    app->leaveSuspended();
    app->enterSuspended();
    app->enterSuspended();
    app->leaveSuspended();
    app->leaveSuspended();
    EXPECT_EQ(log, (std::vector<std::string>{"suspend", "resume"}));
}

TEST_F(AppFixture, AppCloseWithoutHandlerEndsTheLoop) {
    // The clock has to move with the turns, or the close due at 50 ms would not be reached. No
    // close link is set, so the close itself must end run; the clock check shows that the loop did
    // not stop early.
    hl::setTurnStep(1);
    hl::injectFocus(true);
    hl::injectClose(50);
    app->run();
    EXPECT_EQ(app->running, 0);
    EXPECT_GE(platform::milliseconds(), 50u);
}

TEST_F(AppFixture, AppCloseHandlerReplacesTheQuit) {
    Recorder closer;
    // With a link set, the close no longer quits by itself, so this handler has to do it for run
    // to return.
    closer.onCall = [] { theApp->quit(); };
    QXLinkToObj<Recorder> closeLink(&closer, &Recorder::hit);
    app->setCloseLink(&closeLink);
    hl::setTurnStep(1);
    hl::injectClose(5);
    hl::injectClose(10);
    app->run();
    // The handler quit on the first close; the second is still queued.
    EXPECT_EQ(closer.calls, 1);
    Recorder quiet;
    QXLinkToObj<Recorder> quietLink(&quiet, &Recorder::hit);
    app->setCloseLink(&quietLink);
    // The quit ended the loop, and runUntil steps turn directly instead of calling run. The flag
    // is set by hand so that the last check can tell whether the second close cleared it again.
    app->running = 1;
    runUntil([&] { return quiet.calls > 0; });
    EXPECT_EQ(app->running, 1);  // a handler that does not quit keeps the loop going
}

TEST_F(AppFixture, AppQuitMessageDoesNotEndTheLoop) {
    Recorder idle;
    QXLinkToObj<Recorder> idleLink(&idle, &Recorder::hit);
    app->setIdleLink(&idleLink);
    // A posted quit message is not what stops this loop: after three turns running is still 1 and
    // idle has been called on each of them.
    platform::postQuitMessage(0);
    app->running = 1;
    runTurns(3);
    EXPECT_EQ(app->running, 1);
    EXPECT_EQ(idle.calls, 3);
}

TEST_F(AppFixture, AppDefaultAboutShowsProductNameAndVersion) {
    std::string name, version;
    // The expected texts are read from the version data rather than written here, so the test
    // holds when the product name or version changes. ASSERT is used because the later comparisons
    // mean nothing without them.
    ASSERT_TRUE(platform::versionString("ProductName", &name));
    ASSERT_TRUE(platform::versionString("ProductVersion", &version));
    EXPECT_EQ(app->productName, name);
    EXPECT_EQ(app->productVersion, version);
    EXPECT_EQ(app->title, name);
    EXPECT_EQ(frameClassName, "ZEB: " + name + " " + version);

    hl::clearMessageBoxLog();
    app->about();
    ASSERT_EQ(hl::messageBoxLog().size(), 1u);
    EXPECT_EQ(hl::messageBoxLog()[0].text, name + " " + version);
    EXPECT_EQ(hl::messageBoxLog()[0].title, "About");
    EXPECT_EQ(hl::messageBoxLog()[0].flags, kAlertTaskModal);

    Recorder about;
    QXLinkToObj<Recorder> aboutLink(&about, &Recorder::hit);
    app->setAboutLink(&aboutLink);
    // The link replaces the default box instead of adding to it, so the log still has its single
    // entry from the first call.
    app->about();
    EXPECT_EQ(about.calls, 1);
    EXPECT_EQ(hl::messageBoxLog().size(), 1u);
}

TEST_F(AppFixture, AppHandlerSettersStoreClones) {
    Recorder r;
    {
        QXLinkToObj<Recorder> link(&r, &Recorder::hit);
        app->setIdleLink(&link);
        // The local link is destroyed at the end of this block, so the application has to hold a
        // copy of its own; the idle call below goes through that copy.
        EXPECT_NE(app->idleLink(), &link);
    }
    app->idle();
    EXPECT_EQ(r.calls, 1);
    // Null removes the handler, and idle with no handler is a no-op, so the count stays at 1.
    app->setIdleLink(nullptr);
    EXPECT_EQ(app->idleLink(), nullptr);
    app->idle();
    EXPECT_EQ(r.calls, 1);
}

TEST_F(AppFixture, AppFrameCoversTheScreenWithoutMenu) {
    const QXRect screen = getScreenRect();
    EXPECT_EQ(app->frameRect, screen);
    const platform::Rect r = platform::windowRect(app->frameWindow);
    EXPECT_EQ(r.right - r.left, screen.width());
    EXPECT_EQ(r.bottom - r.top, screen.height());
    EXPECT_EQ(app->style, kAppStylePopup);
    EXPECT_TRUE(platform::windowStyle(app->frameWindow) & platform::kStylePopup);
    EXPECT_EQ(platform::windowMenu(app->frameWindow), nullptr);
    // The application still refers to the default menu bar even though no menu is attached to the
    // frame window.
    EXPECT_EQ(app->menubar, defaultMenubar);
    const QXBorderMetrics m = app->borderMetrics();
    EXPECT_EQ(m.horizontalBorder + m.verticalBorder + m.menuHeight + m.captionHeight, 0);
}

TEST_F(AppFixture, AppBackgroundColorNothingIsIgnored) {
    const QXColor before = app->backgroundColor;
    // Has the same red, green and blue as the colour set below; only the fourth argument differs,
    // so that value alone decides that the first call is ignored and the second accepted.
    const QXColor nothing(0xFF00, 0, 0, QXColor::kNothing);
    app->setBackgroundColor(&nothing);
    EXPECT_EQ(app->backgroundColor, before);
    const QXColor red(0xFF00, 0, 0, -1);
    app->setBackgroundColor(&red);
    EXPECT_EQ(app->backgroundColor, red);
}

TEST_F(AppFixture, AppRunPaintsTheFrameBlack) {
    hl::setTurnStep(1);
    hl::injectClose(5);
    app->run();
    const platform::ScreenBuffer screen = platform::screenBuffer();
    ASSERT_NE(screen.pixels, nullptr);
    const platform::PaletteEntry* pal = platform::displayPalette();
    // Samples a coarse grid, as checking every pixel would be slow. The steps of 37 and 41 differ
    // so that the samples do not fall on one simple square pattern.
    for (int y = 0; y < screen.height; y += 37)
        for (int x = 0; x < screen.width; x += 41) {
            // A pixel holds a palette index, not a colour, and rows are pitch apart, which need
            // not equal the width.
            const platform::PaletteEntry& e = pal[screen.pixels[y * screen.pitch + x]];
            ASSERT_EQ(e.red + e.green + e.blue, 0) << "at " << x << "," << y;
        }
}

// Styles give different decorations and system menus.
struct StyleCase {
    int32_t style;
    bool hasMove;    // the Move item stays
    bool hasAbout;   // separator and About appended
};

// Built on the base fixture, which makes no application in SetUp, so each case can create its own
// with the style under test.
class AppStyleTest : public qxtest::AppFixtureBase, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(AppStyleTest, SystemMenuByStyle) {
    const StyleCase c = GetParam();
    const QXRect rect{10, 20, 330, 260};
    const QXColor black(0, 0, 0, -1);
    makeApp(c.style, rect, black);
    platform::Menu menu = platform::systemMenu(app->frameWindow, false);
    ASSERT_NE(menu, nullptr);
    const int n = platform::menuItemCount(menu);
    // Styles without the About item must have an empty system menu, so the checks below do not
    // apply to them.
    if (!c.hasAbout) {
        EXPECT_EQ(n, 0);
        return;
    }
    // Guards the positions counted from the end: with n = 9, About is at 8 and its separator at 7,
    // and with fewer than two items n - 2 would be negative.
    ASSERT_GE(n, 2);
    EXPECT_EQ(platform::menuItemId(menu, n - 1), static_cast<int>(kAboutCommand));
    EXPECT_EQ(platform::menuItemText(menu, n - 1), "&About " + app->productName + "...");
    EXPECT_TRUE(platform::menuItemState(menu, n - 2) & platform::kMenuSeparator);
    EXPECT_EQ(platform::findMenuItem(menu, platform::kScMove) >= 0, c.hasMove);
    // Only the overlapped style keeps the rectangle it was given; the other style that gets this
    // far covers the whole screen.
    if (c.style == kAppStyleOverlapped) EXPECT_EQ(app->frameRect, rect);
    else EXPECT_EQ(app->frameRect, getScreenRect());
}

INSTANTIATE_TEST_SUITE_P(Styles, AppStyleTest,
                         ::testing::Values(StyleCase{0, true, true}, StyleCase{1, false, true},
                                           StyleCase{2, false, false}, StyleCase{3, false, false}));

TEST_F(AppFixture, AppMinimizeKeepsMoveForCaptionStyle) {
    // The style is passed at construction, so the popup application made by the fixture has to go
    // first. TearDown deletes the replacement.
    delete app;
    const QXColor black(0, 0, 0, -1);
    const QXRect none = QXRect::emptyRect;
    app = new QXApp(kAppStyleCaption, &none, &black);
    std::vector<std::string> log;
    Recorder minimize("minimize", &log);
    QXLinkToObj<Recorder> link(&minimize, &Recorder::hit);
    app->setMinimizeLink(&link);
    // Windows uses the low four bits of a system command internally, so the handler must ignore
    // them when it compares. The added 0x3 checks that the command is still recognised as a
    // minimize.
    platform::sendMessage(app->frameWindow, platform::kMsgSysCommand, platform::kScMinimize | 0x3, 0);
    EXPECT_EQ(log, std::vector<std::string>{"minimize"});
    platform::Menu menu = platform::systemMenu(app->frameWindow, false);
    EXPECT_GE(platform::findMenuItem(menu, platform::kScMove), 0);
    // The Move item is there only while the frame is minimized: it was found after the minimize
    // and must be gone after the restore.
    platform::sendMessage(app->frameWindow, platform::kMsgSysCommand, platform::kScRestore, 0);
    menu = platform::systemMenu(app->frameWindow, false);
    EXPECT_LT(platform::findMenuItem(menu, platform::kScMove), 0);
}

TEST_F(AppFixture, AppAboutItemRunsBetweenSuspendAndResume) {
    std::vector<std::string> log;
    Recorder sus("suspend", &log), res("resume", &log), about("about", &log);
    QXLinkToObj<Recorder> a(&sus, &Recorder::hit), b(&res, &Recorder::hit), c(&about, &Recorder::hit);
    app->setSuspendLink(&a);
    app->setResumeLink(&b);
    app->setAboutLink(&c);
    // sendMessage returns after the frame has handled the command, so no turns are needed. The
    // three recorders share one log, which is what makes their order visible.
    platform::sendMessage(app->frameWindow, platform::kMsgSysCommand, kAboutCommand, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"suspend", "about", "resume"}));
}

TEST_F(AppFixture, AppKeyboardMenuIgnoredForPopupStyle) {
    std::vector<std::string> log;
    Recorder sus("suspend", &log);
    QXLinkToObj<Recorder> a(&sus, &Recorder::hit);
    app->setSuspendLink(&a);
    // The suspend link serves as the probe: had the command been let through to open the menu,
    // suspend would have been logged.
    platform::sendMessage(app->frameWindow, platform::kMsgSysCommand, platform::kScKeyMenu, 0);
    EXPECT_TRUE(log.empty());
}

// ---------------------------------------------------------------- tasks

TEST_F(AppFixture, TaskRunsInPriorityThenInsertionOrder) {
    std::vector<std::string> log;
    Recorder a("a", &log), b("b", &log), c("c", &log), d("d", &log);
    QXLinkToObj<Recorder> la(&a, &Recorder::hit), lb(&b, &Recorder::hit), lc(&c, &Recorder::hit),
        ld(&d, &Recorder::hit);
    // Lower numbers run first and equal ones keep the order of adding. The tasks are added as d,
    // a, b, c, so b (0) leads, a and c (both 5) follow in that order, and d comes last. Its
    // 0xFFFFFFFF would be -1 and run first if priorities were compared as signed.
    QXTask ta(&la, 5), tb(&lb, 0), tc(&lc, 5), td(&ld, 0xFFFFFFFFu);
    for (QXTask* t : {&td, &ta, &tb, &tc}) app->addTask(t);
    app->addTask(&tb);  // adding again does not list it twice
    runTurns(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "c", "d"}));
}

TEST_F(AppFixture, TaskSuspendedIsSkippedUntilCleared) {
    Recorder r;
    QXLinkToObj<Recorder> link(&r, &Recorder::hit);
    QXTask t(&link, 0);
    app->addTask(&t);
    // Suspending leaves the task listed, so clearing the flag is enough for it to run again,
    // without another addTask.
    t.suspended = 1;
    runTurns(2);
    EXPECT_EQ(r.calls, 0);
    t.suspended = 0;
    runTurns(1);
    EXPECT_EQ(r.calls, 1);
}

TEST_F(AppFixture, TaskDeletingItselfLeavesTheWalkIntact) {
    std::vector<std::string> log;
    // Its destructor takes it off the list while the loop is walking that list, so the walk must
    // not use the task after running it. Such a task has to be made with new.
    struct SelfDeleting : QXTask {
        std::vector<std::string>* log;
        explicit SelfDeleting(std::vector<std::string>* l) : log(l) {}
        void run() override {
            log->push_back("self");
            delete this;
        }
    };
    Recorder b("b", &log), c("c", &log);
    QXLinkToObj<Recorder> lb(&b, &Recorder::hit), lc(&c, &Recorder::hit);
    QXTask tb(&lb, 0), tc(&lc, 0);
    app->addTask(new SelfDeleting(&log));
    app->addTask(&tb);
    app->addTask(&tc);
    runTurns(2);
    // The first turn gives self, b, c and the second b, c: nothing is skipped after the deletion
    // and the deleted task does not come back.
    EXPECT_EQ(log, (std::vector<std::string>{"self", "b", "c", "b", "c"}));
    EXPECT_EQ(app->tasks.count, 2);
}

TEST_F(AppFixture, TaskAddedDuringTurnRunsWhenNotYetPassed) {
    std::vector<std::string> log;
    Recorder x("x", &log), y("y", &log), last("last", &log);
    QXLinkToObj<Recorder> lx(&x, &Recorder::hit), ly(&y, &Recorder::hit), ll(&last, &Recorder::hit);
    QXTask ahead(&lx, 5);   // lands after the adder: runs in the same turn
    QXTask behind(&ly, 0);  // lands before the adder: waits for the next turn
    QXTask tail(&ll, 10);
    struct Adder : QXTask {
        std::vector<QXTask*> toAdd;
        std::vector<std::string>* log = nullptr;
        void run() override {
            log->push_back("adder");
            for (QXTask* t : toAdd) theApp->addTask(t);
            // The adder stays listed and runs again on the second turn; emptied here, it has
            // nothing to add then.
            toAdd.clear();
        }
    } adder;
    adder.log = &log;
    adder.toAdd = {&ahead, &behind};
    // Set before addTask, so the value is merely stored and then used to place the adder between
    // the priorities 0 and 5 of the tasks it will add.
    adder.setPriority(1);
    app->addTask(&adder);
    app->addTask(&tail);
    runTurns(1);
    EXPECT_EQ(log, (std::vector<std::string>{"adder", "x", "last"}));
    log.clear();
    runTurns(1);
    EXPECT_EQ(log, (std::vector<std::string>{"y", "adder", "x", "last"}));
}

TEST_F(AppFixture, TaskSetPriorityMovesListedTaskOnly) {
    std::vector<std::string> log;
    Recorder a("a", &log), b("b", &log);
    QXLinkToObj<Recorder> la(&a, &Recorder::hit), lb(&b, &Recorder::hit);
    QXTask ta(&la, 0), tb(&lb, 0);
    tb.setPriority(7);  // not listed: only stored
    EXPECT_EQ(tb.priority, 7u);
    EXPECT_FALSE(app->tasks.contains(&tb));
    app->addTask(&ta);
    app->addTask(&tb);
    // Both tasks are listed now, so this must move ta at once: from 0, ahead of tb at 7, to 9,
    // behind it. Without the move the log would read a, b.
    ta.setPriority(9);
    runTurns(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

TEST_F(AppFixture, TaskDestructorLeavesTheListAndAppDoesNotOwnTasks) {
    Recorder r;
    QXLinkToObj<Recorder> link(&r, &Recorder::hit);
    auto* t = new QXTask(&link, 0);
    app->addTask(t);
    EXPECT_EQ(app->tasks.count, 1);
    delete t;
    EXPECT_EQ(app->tasks.count, 0);

    QXTask survivor(&link, 0);
    app->addTask(&survivor);
    delete app;  // empties the list, does not delete the task
    // Keeps TearDown from deleting the application a second time. The survivor is then run and
    // later destroyed with no application left.
    app = nullptr;
    survivor.run();
    EXPECT_EQ(r.calls, 1);
}

TEST(TaskTest, CompareIsUnsignedLessOrEqual) {
    // 0x80000000 would be negative as a signed number and sort before 1. Equal priorities must
    // compare true as well, which goes with the "or equal" in the test's name. The null links are
    // fine because these tasks are not run.
    QXTask a(nullptr, 1), b(nullptr, 1), big(nullptr, 0x80000000u);
    EXPECT_TRUE(compareTaskPriority(&a, &b));
    EXPECT_TRUE(compareTaskPriority(&a, &big));
    EXPECT_FALSE(compareTaskPriority(&big, &a));
}

// ---------------------------------------------------------------- entry

namespace {
// At namespace scope because the entry functions are plain pointers without arguments and have no
// other place to write to.
std::vector<std::string> entryLog;
void entryInit() { entryLog.push_back("init"); }
void entryTerm() { entryLog.push_back("term"); }
void entryMain() { entryLog.push_back("main"); }
}  // namespace

class WinMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        hl::reset();
        entryLog.clear();
        // The records are chained through their own next fields and WinMain empties the list, so
        // the pointers are collected first for TearDown to register again.
        for (QXAppInitTerm* r = startupListHead(); r; r = r->next) saved.push_back(r);
        registerInitTerm(&record);
    }
    void TearDown() override {
        gameMainRoutine = nullptr;
        // Takes the fixture's own record off the list before that member is destroyed, then the
        // saved ones go back, so that later tests find the list as it was.
        clearStartupList();
        for (QXAppInitTerm* r : saved) registerInitTerm(r);
        hl::reset();
    }
    QXAppInitTerm record{entryInit, entryTerm, kStartupOther};
    std::vector<QXAppInitTerm*> saved;
};

TEST_F(WinMainTest, RunsInitsMainAndTermsThenReturnsZero) {
    gameMainRoutine = entryMain;
    // Only its address matters, as a distinct instance handle to compare with; static, so
    // appInstance does not point at a dead local afterwards.
    static const char instance = 0;
    EXPECT_EQ(WinMain(&instance, nullptr, "--x", 1), 0);
    EXPECT_EQ(entryLog, (std::vector<std::string>{"init", "main", "term"}));
    EXPECT_EQ(appInstance, &instance);
    EXPECT_STREQ(appCmdLine, "--x");
    EXPECT_EQ(startupListHead(), nullptr);
}

TEST_F(WinMainTest, SecondInstanceRaisesTheFirstAndRunsNothing) {
    std::string name, version;
    readVersionStrings(nullptr, name, version);
    // The name is built by the same functions the program uses, so the seeded instance matches the
    // one WinMain looks for.
    hl::seedInstance(makeFrameClassName(name, version));
    gameMainRoutine = entryMain;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    EXPECT_TRUE(entryLog.empty());
    const std::vector<std::string>& asked = hl::instanceRequests();
    ASSERT_FALSE(asked.empty());
    // Only the first and last requests are fixed: restoring has to come before raising, and other
    // requests may lie between them.
    EXPECT_EQ(asked.front(), "restore");
    EXPECT_EQ(asked.back(), "raise");
}

TEST_F(WinMainTest, InitsAndTermsRunInRankOrderWhateverTheRegistrationOrder) {
    // Lambdas without captures convert to the plain function pointers a record needs, so they
    // reach the results through a static pointer rather than a captured vector.
    static std::vector<int>* order = nullptr;
    std::vector<int> seen;
    order = &seen;
    // Each record logs its rank (+100 for its term function).
    static QXAppInitTerm late{[] { order->push_back(kStartupFileStreams); },
                              [] { order->push_back(100 + kStartupFileStreams); }, kStartupFileStreams};
    // Has no init function, which must be skipped without upsetting the order; that is why its
    // rank appears in the result only with 100 added.
    static QXAppInitTerm first{nullptr, [] { order->push_back(100 + kStartupSearchPath); }, kStartupSearchPath};
    static QXAppInitTerm middle{[] { order->push_back(kStartupMenus); }, [] { order->push_back(100 + kStartupMenus); },
                                kStartupMenus};
    // Leaves just the three records below on the list, so the result can be compared exactly; the
    // fixture has saved the others.
    clearStartupList();
    for (QXAppInitTerm* r : {&late, &middle, &first, &middle}) registerInitTerm(r);  // the repeat is ignored
    gameMainRoutine = [] { order->push_back(-1); };
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    // Inits run by rising rank, then main (-1), then the terms, also by rising rank and not in
    // reverse.
    EXPECT_EQ(seen, (std::vector<int>{kStartupMenus, kStartupFileStreams, -1, 100 + kStartupSearchPath,
                                      100 + kStartupMenus, 100 + kStartupFileStreams}));
    // The vector is a local and dies with the test, so the static pointer must not keep its
    // address.
    order = nullptr;
}

TEST(StartupTest, FrameworkModulesAreListedInTheirFixedOrder) {
    std::vector<int> ranks;
    for (const QXAppInitTerm* r = startupListHead(); r; r = r->next) ranks.push_back(r->rank);
    // Equal ranks pass this check; only a falling rank fails it. The list is read as static
    // registration left it, which is why WinMainTest has to restore it.
    EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end()));
    // The modules this program links: search path first, menus with both
    // functions.
    ASSERT_FALSE(ranks.empty());
    EXPECT_EQ(ranks.front(), kStartupSearchPath);
    for (int rank : {kStartupSystemUtilities, kStartupResourceFiles, kStartupMenus})
        EXPECT_NE(std::find(ranks.begin(), ranks.end(), rank), ranks.end()) << rank;
}

TEST(AppNameTest, FrameClassNameFormat) {
    // Empty parts are not trimmed: the blank after the colon and the one between name and version
    // both remain, giving two.
    EXPECT_EQ(makeFrameClassName("", ""), "ZEB:  ");
    EXPECT_EQ(makeFrameClassName("Jogo", "1.2"), "ZEB: Jogo 1.2");
}
