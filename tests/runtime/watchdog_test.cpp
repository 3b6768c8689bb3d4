// Frame-time watchdog: slow update passes counted in ten-second windows, the
// question and its two answers, a player who keeps the ambient animations
// off, and the hooks removing themselves from inside their own call.
#include "runtime/watchdog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "objects/objects_fixture.h"
#include "objects/rambient.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "runtime/dialogs.h"
#include "runtime/playerdb.h"

namespace {

class WatchdogTest : public objtest::ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        platform::dialog::reset();
        setenv("XDG_DATA_HOME", (std::filesystem::path(platform::hostPath("D:\\")) / "data").c_str(), 1);
        watchdogState() = WatchdogState{};
        clearAmbientAnimSwitches();
        resourcesInMemory({{"ASEQ", 100, objtest::anim({{objtest::pic(0), objtest::pic(1), objtest::kLoop, objtest::kEnd}})}});
        new PlayerDb;
        playerSignInHook = installWatchdog;
        platform::headless::setTime(50000);
    }
    void TearDown() override {
        playerSignInHook = nullptr;
        removeWatchdog();
        delete playerDB;
        clearAmbientAnimSwitches();
        platform::headless::setPassStep(0);
        platform::dialog::reset();
        ObjectFixture::TearDown();
    }
    // One update pass of `ms` on the clock, through the window's own hooks.
    static void pass(uint32_t ms) {
        platform::headless::setPassStep(ms);
        gameWindow->update();
        platform::headless::setPassStep(0);
    }
    static int asked() {
        int n = 0;
        for (const auto& r : platform::dialog::log()) n += r.number == 144;
        return n;
    }
    static bool installed() { return gameWindow->beforeTickHook && gameWindow->afterUpdateHook; }
};

TEST_F(WatchdogTest, SignInInstallsTheHooks) {
    EXPECT_FALSE(installed());
    playerDB->SetPlayer("Ana");
    EXPECT_TRUE(installed());
}

TEST_F(WatchdogTest, TheSeventhSlowPassInTenSecondsAsks) {
    playerDB->SetPlayer("Ana");
    for (int i = 0; i < 6; ++i) {
        pass(250);
        platform::headless::advanceTime(1000);
    }
    EXPECT_EQ(asked(), 0);
    EXPECT_TRUE(installed());
    pass(250);
    EXPECT_EQ(asked(), 1);
    EXPECT_FALSE(installed());
}

TEST_F(WatchdogTest, PassesOfTwoHundredOrLessAndSlowPassesFarApartNeverAsk) {
    playerDB->SetPlayer("Ana");
    for (int i = 0; i < 20; ++i) pass(200);
    for (int i = 0; i < 10; ++i) {
        pass(300);
        platform::headless::advanceTime(10001);
    }
    EXPECT_EQ(asked(), 0);
    EXPECT_EQ(watchdogState().slowCount, 0);
    EXPECT_TRUE(installed());
}

TEST_F(WatchdogTest, SlowPassesFromTheCommandLineOption) {
    // --pass-ms sets the pass step: every loop turn's update pass is slow.
    playerDB->SetPlayer("Ana");
    platform::headless::setPassStep(300);
    turns(6);
    EXPECT_EQ(asked(), 0);
    turn();
    EXPECT_EQ(asked(), 1);
}

TEST_F(WatchdogTest, LeavingThemOnStopsMeasuringUntilTheNextSignIn) {
    auto* a = new RAmbientAnim(100, 0, 0, 1, 0, 0);
    a->start();
    playerDB->SetPlayer("Ana");
    platform::dialog::queueAnswer(144, 2);  // "&Deixar como está"
    for (int i = 0; i < 7; ++i) pass(250);
    EXPECT_EQ(asked(), 1);
    EXPECT_FALSE(installed());
    EXPECT_EQ(RAmbientAnim::frozen, 0);
    EXPECT_EQ(playerDB->current.ambientOff, 0);
    for (int i = 0; i < 10; ++i) pass(250);
    EXPECT_EQ(asked(), 1);
    playerDB->SetPlayer("Ana");
    EXPECT_TRUE(installed());
    // The counting values survived: the next slow pass in the same window asks.
    pass(250);
    EXPECT_EQ(asked(), 2);
    delete a;
}

TEST_F(WatchdogTest, SwitchingThemOffIsKeptAndAppliedAtTheNextSignIn) {
    auto* a = new RAmbientAnim(100, 0, 0, 1, 0, 0);
    a->start();
    playerDB->SetPlayer("Ana");
    platform::dialog::queueAnswer(144, 1);  // "&Desabilitar as animações de background"
    for (int i = 0; i < 7; ++i) pass(250);
    EXPECT_EQ(RAmbientAnim::frozen, 1);
    EXPECT_EQ(RAmbientAnim::silenced, 1);
    EXPECT_EQ(playerDB->current.ambientOff, 1);
    playerDB->WriteCurPData();

    // Signed out (switches cleared, animations untouched), then in again.
    clearAmbientAnimSwitches();
    playerDB->SetPlayer("Ana");
    EXPECT_TRUE(installed());
    const WatchdogState before = watchdogState();
    pass(500);
    EXPECT_FALSE(installed());
    EXPECT_EQ(RAmbientAnim::frozen, 1);
    EXPECT_EQ(watchdogState().slowCount, before.slowCount);  // nothing measured
    EXPECT_EQ(asked(), 1);
    delete a;
}

void slowPassInsideADialog(const platform::dialog::Record& r) {
    if (r.number != 150) return;
    WatchdogState& s = watchdogState();
    s.slowCount = 5;
    s.windowEnd = milliseconds() + 5000;
    s.updateStart = milliseconds() - 300;
    updateWatchCheck();
}

TEST_F(WatchdogTest, WithAnotherDialogUpTheQuestionIsNotShownAndTheHooksGo) {
    playerDB->SetPlayer("Ana");
    platform::dialog::setLogHook(slowPassInsideADialog);
    showDialog(150);
    platform::dialog::setLogHook(nullptr);
    EXPECT_EQ(asked(), 0);
    EXPECT_FALSE(installed());
    EXPECT_EQ(RAmbientAnim::frozen, 0);
}

TEST_F(WatchdogTest, HooksRemovingThemselvesInTheirOwnCallAreClean) {
    playerDB->SetPlayer("Ana");
    playerDB->current.ambientOff = 1;
    gameWindow->update();  // the pre-update hook deletes both hooks in its call
    EXPECT_FALSE(installed());
    playerDB->current.ambientOff = 0;
    clearAmbientAnimSwitches();
    playerDB->SetPlayer("Ana");
    watchdogState().slowCount = 5;
    watchdogState().windowEnd = milliseconds() + 5000;
    pass(400);  // the end-of-update hook deletes both in its call
    EXPECT_FALSE(installed());
    EXPECT_EQ(asked(), 1);
}

}  // namespace
