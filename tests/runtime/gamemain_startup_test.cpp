// The main routine run whole on the sample disc: what is switched on and
// hooked once start-up is done (seen from the loop's first turn), the
// fonts folder the font factory takes its files from, and the stale font
// files it deletes at both ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/rthread.h"
#include "fixgen/ne_writer.h"
#include "fixgen/nfnt_writer.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxcache.h"
#include "framework/core/qxdll16.h"
#include "framework/core/qxlink.h"
#include "framework/core/qxpath.h"
#include "framework/core/qxwinmain.h"
#include "framework/media/qxanim.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxmixer.h"
#include "framework/media/qxnfnt.h"
#include "framework/media/qxtwindow.h"
#include "make-sample-disc/sample_disc.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/ini.h"
#include "runtime/alerts.h"
#include "runtime/debugopts.h"
#include "runtime/eventq.h"
#include "runtime/gamemain.h"
#include "runtime/helpers.h"
#include "runtime/settings.h"

namespace {

namespace fs = std::filesystem;

// Runs gameMain whole against a sample disc written to a scratch folder and looks at the program
// from inside the loop. A test puts its checks in this callback; gameRunOptions.perTurn points at
// firstTurnThenQuit, which runs them on the loop's first turn and then asks the application to
// quit, so gameMain returns and the test can look at what shutting down left. The fixture resets
// the process-wide state around each run, because the switches, hooks, drives and settings outlive
// a test.
std::function<void()> onFirstTurn;

// An ASSERT that fails inside the callback leaves just the callback, so the quit below is still
// reached and the loop cannot hang. The callback is dropped after it has returned; a further turn
// would merely ask to quit again.
void firstTurnThenQuit() {
    if (onFirstTurn) {
        onFirstTurn();
        onFirstTurn = nullptr;
    }
    if (theApp) theApp->quit();
}

// dynamic_cast gives null for a null link as well as for a link of another kind, so a missing hook
// fails the comparison instead of crashing the test.
QXLinkToFct::Function functionOf(const QXLink* link) {
    const auto* f = dynamic_cast<const QXLinkToFct*>(link);
    return f ? f->function : nullptr;
}

class GameStartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's final name over the X's, so the template has to be a
        // writable array.
        char tmpl[] = "/tmp/qxstartupXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        platform::headless::reset();
        platform::headless::setTurnStep(10);
        platform::headless::injectFocus(true);
        const std::string data =
            (fs::path(BRUMELOS_SOURCE_DIR) / "tools" / "make-sample-disc" / "data")
                .string();
        std::string error;
        ASSERT_TRUE(sampledisc::writeSampleDisc((root / "disc").string(), data, &error)) << error;
        platform::resetFileSystemDefaults();
        // E: is the install folder, which is why fonts() on the host and "E:\fonts" in the program
        // are the same place.
        ASSERT_TRUE(platform::setDriveRoot('D', (root / "disc" / "cd").string()));
        ASSERT_TRUE(platform::setDriveRoot('E', (root / "disc" / "install").string()));
        platform::ini::setSettingsFile((root / "disc" / "zebapps.ini").string());
        clearSettings();
        resetFontsFolder();
        resetDbgParms();
        setFontsFolder(nullptr);
        // These three switches start at the opposite of what the first test expects, so finding
        // them set proves that start-up did it.
        QXIStreamDLL16::keepLibraryOpen = false;
        YThread::synchronousEvents = 0;
        QXAnimation::defaultUseRegistration = 0;
        gameRunOptions.perTurn = firstTurnThenQuit;
    }
    void TearDown() override {
        gameRunOptions.perTurn = nullptr;
        // The callbacks capture locals of the test body by reference. Had the loop never turned,
        // the callback would still be stored here with references to variables that are gone.
        onFirstTurn = nullptr;
        YThread::clearFunctions();  // the natives, as the engine's term function drops them
        QXIStreamDLL16::dropLibrary();
        QXPathDirectory::removeAll();
        platform::ini::setSettingsFile("");
        clearSettings();
        resetFontsFolder();
        setFontsFolder(nullptr);
        platform::resetFileSystemDefaults();
        platform::headless::reset();
        // Goes last, once neither the drives nor the settings file point into the folder.
        fs::remove_all(root);
    }
    fs::path fonts() const { return root / "disc" / "install" / "fonts"; }
    fs::path root;
};

TEST_F(GameStartUpTest, TheSwitchesAndHooksStandOnceTheLoopRuns) {
    bool ran = false;
    onFirstTurn = [&] {
        ran = true;
        EXPECT_EQ(YThread::synchronousEvents, 1);
        EXPECT_EQ(QXAnimation::defaultUseRegistration, 1);
        EXPECT_TRUE(QXIStreamDLL16::keepLibraryOpen);
        EXPECT_EQ(waveMixer().minQueued, 10);
        EXPECT_EQ(QXCachedFile::minChunkSize(), 4096);
        ASSERT_NE(gameWindow, nullptr);
        EXPECT_EQ(gameWindow->screenOutput, 1);
        EXPECT_EQ(functionOf(gameWindow->afterTickHook), &EventQ::drain);
        EXPECT_EQ(functionOf(gameWindow->paintLink()), &paintGameWindow);
        EXPECT_EQ(functionOf(gameWindow->rawEventLink), &YThread::resetAllIdle);
        ASSERT_NE(theApp, nullptr);
        EXPECT_EQ(functionOf(theApp->closeLink()), &confirmQuit);
        // Leaving the foreground in three ways shares one handler, and the three ways back share
        // another, so each group is checked link by link.
        for (const QXLink* l : {theApp->deactivateLink(), theApp->suspendLink(), theApp->minimizeLink()})
            EXPECT_EQ(functionOf(l), &silenceSystemSound);
        for (const QXLink* l : {theApp->activateLink(), theApp->resumeLink(), theApp->restoreLink()})
            EXPECT_EQ(functionOf(l), &recentreGameWindow);
        EXPECT_EQ(functionOf(theApp->idleLink()), &flushDeferredDeletes);
        ASSERT_NE(gScriptThread, nullptr);
        EXPECT_EQ(gScriptThread->running, 1);
        // An engine fault (a call on a full call stack) takes the script-error
        // way: an alert and a line in the run log.
        const char* fault = "call f: the call stack is full (2047 entries); the call is not made";
        const fs::path log = root / "run.log";
        ASSERT_TRUE(openGameLog(log.string()));
        // Emptied so that the count of one below is the box of this fault alone.
        platform::headless::clearMessageBoxLog();
        ASSERT_NE(YThread::scriptFault, nullptr);
        YThread::scriptFault(fault);
        // Closed before the file is read back, so that the line is on disk and not in a buffer.
        closeGameLog();
        ASSERT_EQ(platform::headless::messageBoxLog().size(), 1u);
        EXPECT_EQ(platform::headless::messageBoxLog()[0].text, fault);
        std::ifstream in(log);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, std::string("script error: ") + fault);
    };
    gameMain();
    // Without this flag a gameMain that returned before its first turn would pass with none of the
    // checks above made.
    EXPECT_TRUE(ran);
    EXPECT_EQ(gameExitCode, 0);
    EXPECT_EQ(gameWindow, nullptr);
    EXPECT_EQ(theApp, nullptr);
}

TEST_F(GameStartUpTest, TheFontFactoryReadsTheInstallFoldersFonts) {
    fixgen::NfntFont nf;
    nf.lastChar = 60;
    // The picture is two pixels wide but the glyph's width is given as 4, so "11" must measure 4 +
    // 4 = 8. A font that ignored this record would hardly give that number.
    nf.glyphs['1'] = {0, 4, {"##", ".#", ".#", ".#", ".#", ".#", ".#", "##"}};
    fixgen::NeLibrary lib;
    // 302 is the number the font spec below asks for; the two must agree.
    lib.add("NFNT", 302, fixgen::writeNfnt(nf));
    ASSERT_TRUE(fixgen::writeNeLibraryFile((fonts() / "font.dll").string(), lib));
    bool ran = false;
    onFirstTurn = [&] {
        ran = true;
        EXPECT_STREQ(fontsFolderForFonts(), "E:\\fonts");
        QXFont* f = makeFontFromSpec(QXFontSpec{0, 302, nullptr, nullptr, 0});
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(static_cast<QXNFNTFont*>(f)->hasRecord());
        EXPECT_EQ(f->textWidth("11"), 8);
        // The caller owns the font and deletes it within the turn, while the application still
        // stands.
        delete f;
    };
    gameMain();
    EXPECT_TRUE(ran);
}

TEST_F(GameStartUpTest, StaleFontFilesGoAtStartAndAtTheEnd) {
    // The mixed-case name checks that the extension is matched without regard to case; the other
    // two must survive both clean-ups.
    for (const char* name : {"old.fot", "Other.FOT", "keep.ttf", "keep.fon"}) std::ofstream(fonts() / name) << "x";
    // A directory with a matching name has to stay: the clean-up takes files, not folders.
    fs::create_directories(fonts() / "folder.fot");
    onFirstTurn = [&] {
        EXPECT_FALSE(fs::exists(fonts() / "old.fot"));
        EXPECT_FALSE(fs::exists(fonts() / "Other.FOT"));
        EXPECT_TRUE(fs::exists(fonts() / "keep.ttf"));
        EXPECT_TRUE(fs::exists(fonts() / "keep.fon"));
        EXPECT_TRUE(fs::exists(fonts() / "folder.fot"));
        // Made after the clean-up at the start has run, so its absence after gameMain can be the
        // work of the closing one alone. The temporary stream closes the file at the end of this
        // statement.
        std::ofstream(fonts() / "made.fot") << "x";  // as installing a font leaves one
    };
    gameMain();
    EXPECT_FALSE(fs::exists(fonts() / "made.fot"));
    EXPECT_TRUE(fs::exists(fonts() / "keep.ttf"));
}

}  // namespace
