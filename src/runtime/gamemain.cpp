// The game's main routine.
//
// Start-up, in this order: background-sound buffer; event handlers run to
// their end and animations take their stored registration points; world
// memory; the application (style 2 over the whole screen); the start-up
// check (any failure returns at once, deleting nothing); debug options;
// stale font files; 10 mixer buffers; the application's handlers; the
// font library kept open; the natives; the game window placed and hooked;
// the file cache and the search path; the cursor keeper; the player
// database; the script thread on the first script; painting on; the loop.
// Shut-down follows its own fixed order (see the end of gameMain).
#include "runtime/gamemain.h"
#include "runtime/mouseblocker.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/rthread.h"
#include "engine/rvar.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxcache.h"
#include "framework/core/qxdll16.h"
#include "framework/core/qxlink.h"
#include "framework/core/qxpath.h"
#include "framework/core/qxstream.h"
#include "framework/core/qxtask.h"
#include "framework/core/qxutil.h"
#include "framework/core/qxwinmain.h"
#include "framework/media/qxanim.h"
#include "framework/media/qxnfnt.h"
#include "framework/media/qxtrinket.h"
#include "framework/media/qxtwindow.h"
#include "framework/media/qxwave.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/win.h"
#include "runtime/alerts.h"
#include "runtime/cursorkeeper.h"
#include "runtime/debugopts.h"
#include "runtime/dialogs.h"
#include "runtime/eventq.h"
#include "runtime/helpers.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/released.h"
#include "runtime/scriptlookup.h"
#include "runtime/settings.h"
#include "runtime/startup.h"
#include "runtime/watchdog.h"

YThread* gScriptThread = nullptr;
QXColor gScenePalette[kPaletteSize];
const QXColor defaultBackgroundColor(0, 0, 0, -1);
QXList<QXTrinket> gSafeDropList;
int32_t gScreenHeight = 0;
int32_t gScreenWidth = 0;
GameServices gameServices;
GameRunOptions gameRunOptions;
int gameExitCode = 0;

namespace {

int (*engineAlert)(const char*) = nullptr;
void (*engineFault)(const char*) = nullptr;
void (*engineExit)(int) = nullptr;

// The script loader's exit (a script that cannot be loaded) ends the run
// through the normal shut-down, with the code as the program's.
void endRunWithCode(int code) {
    gameExitCode = code;
    if (theApp) theApp->quit();
}

// The script engine's alerts also go to the run log.
int loggedAlert(const char* text) {
    gameLog("alert \"%s\"", text ? text : "");
    return engineAlert ? engineAlert(text) : 1;
}

}  // namespace

void reportScriptDeadlines(std::intptr_t) {
    if (YThread::threads.count == 0) return;
    const uint32_t nowMs = platform::milliseconds();
    const uint32_t nowTick = YThread::clock();
    // A pause ends on the first tick after its deadline.
    if (YThread::pauseSet)
        platform::noteDeadline(msAtTick60(static_cast<uint32_t>(YThread::pauseDeadline) + 1, nowTick, nowMs));
    // Idle and schedule handlers count seconds from the second mark.
    bool counting = false;
    for (QXListElement<YThread>* e = YThread::threads.head; e && !counting; e = e->next)
        counting = e->item->idleHandler != 0 || e->item->scheduleHandler != 0;
    if (counting && YThread::haveSecondMark)
        platform::noteDeadline(msAtTick60(static_cast<uint32_t>(YThread::lastSecondMark) + 61, nowTick, nowMs));
}

namespace {

void runPerTurn(std::intptr_t) {
    if (gameRunOptions.perTurn) gameRunOptions.perTurn();
}

template <class F>
void call(F* f) {
    if (f) f();
}

}  // namespace

void placeGameWindow(int32_t w, int32_t h, int32_t& x, int32_t& y) {
    x = (w - 640) / 2;
    y = h >= 480 ? (h - 480) / 2 : h - 480;
}

void confirmQuit(std::intptr_t) {
    stopSystemSound();
    const int answer = showDialog(146);
    if (answer == 1 && theApp) theApp->quit();
}

void silenceSystemSound(std::intptr_t) { stopSystemSound(); }

void recentreGameWindow(std::intptr_t) {
    if (theApp && theApp->frameWindow && platform::isMinimized(theApp->frameWindow)) return;
    const QXRect screen = getScreenRect();
    const int32_t h = screen.bottom, w = screen.right;
    if (h == gScreenHeight && w == gScreenWidth) return;
    gScreenHeight = h;
    gScreenWidth = w;
    if (gameWindow) gameWindow->moveTo((w - 640) / 2, (h - 500) / 2);
}

void flushDeferredDeletes(std::intptr_t) {
    flushReleasedActions();
    while (gSafeDropList.head) {
        QXTrinket* t = gSafeDropList.head->item;
        gSafeDropList.remove(t);
        theHeap.forgetObject(t);
    }
}

void paintGameWindow(std::intptr_t) {
    if (gameWindow) gameWindow->paintAll();
}

void deleteFontResourceFiles() {
    const std::string folder = fontsFolder();
    std::vector<platform::FolderEntry> entries;
    if (!platform::listFolder(folder.c_str(), "*.fot", &entries)) return;
    for (const platform::FolderEntry& e : entries)
        if (!e.isFolder) platform::deleteFile(folder + "\\" + e.name);
}

void gameMain() {
    gameExitCode = 0;
    // 1-3
    call(gameServices.allocBackgroundSoundBuffer);
    YThread::synchronousEvents = 1;
    QXAnimation::defaultUseRegistration = 1;
    call(gameServices.createWorldMem);

    // 4
    const QXRect screen = getScreenRect();
    new QXApp(kAppStylePopup, &screen, &defaultBackgroundColor);

    // 5: a failed check leaves everything as it is; the program ends with 0.
    if (checkEnvironment() != kStartupOk) return;

    // 6-8; the font factory takes its files from the fonts folder.
    readDbgParms();
    setFontsFolder(fontsFolder());
    deleteFontResourceFiles();
    QXWaveSound::setMinQueuedBuffers(10);

    // 9
    const QXLinkToFct close(confirmQuit), silence(silenceSystemSound), recentre(recentreGameWindow),
        idle(flushDeferredDeletes);
    theApp->setCloseLink(&close);
    theApp->setDeactivateLink(&silence);
    theApp->setSuspendLink(&silence);
    theApp->setMinimizeLink(&silence);
    theApp->setActivateLink(&recentre);
    theApp->setResumeLink(&recentre);
    theApp->setRestoreLink(&recentre);
    theApp->setIdleLink(&idle);

    // 10-11
    QXIStreamDLL16::keepLibraryOpen = true;
    engineAlert = YThread::alert;
    YThread::alert = loggedAlert;
    engineFault = YThread::scriptFault;
    YThread::scriptFault = [](const char* text) { reportScriptError("%s", text); };
    engineExit = YThread::exitProgram;
    YThread::exitProgram = endRunWithCode;
    registerSceneNatives();
    registerResourceNatives();
    registerShutDownNative();

    // 12-14: the window stays hidden until the first scene background.
    gScreenHeight = screen.bottom;
    gScreenWidth = screen.right;
    int32_t x = 0, y = 0;
    placeGameWindow(gScreenWidth, gScreenHeight, x, y);
    gameWindow = new QXTrinketWindow(QXRect{x, y, x + 640, y + 480}, nullptr, 1);
    gameWindow->screenOutput = 0;

    // 15
    const QXLinkToFct drain(EventQ::drain), paint(paintGameWindow), resetIdle(YThread::resetAllIdle);
    QXLink::store(gameWindow->afterTickHook, &drain);
    gameWindow->setPaintLink(&paint);
    QXLink::store(gameWindow->rawEventLink, &resetIdle);

    // 16-19
    if (gameServices.setKeyWindow) gameServices.setKeyWindow(gameWindow);
    QXCachedFile::setMinChunkSize(4096);
    call(gameServices.setUpFileCache);
    const bool caching = dbgCachingEnabled() != 0;
    if (caching && gameServices.fileCacheFolder) {
        const char* folder = gameServices.fileCacheFolder();
        if (folder && *folder) QXPathDirectory::add(folder);
    }
    const std::string disc = CDDrive;
    QXPathDirectory::add((disc + "Scripts\\").c_str());
    QXPathDirectory::add((disc + "Assets\\").c_str());
    QXPathDirectory::add((disc + "Movies\\").c_str());
    if (caching && gameServices.cacheFileNow) {
        gameServices.cacheFileNow("wscommon.grp");
        gameServices.cacheFileNow("help.grp");
    }

    // 20-22
    gCursorKeeper = new CursorKeeper;
    playerSignInHook = installWatchdog;
    call(gameServices.createPlayerDb);
    gScriptThread = new YThread(gameRunOptions.firstScript, openScriptFile);
    if (gScriptThread->loaded) gScriptThread->running = 1;

    // The loop sleeps when idle; the script's timed waits wake it.
    const QXLinkToFct deadlines(reportScriptDeadlines);
    QXTask scriptDeadlines(&deadlines, 0xFFFFFFFEu);
    theApp->addTask(&scriptDeadlines);

    // 23-24
    gameWindow->screenOutput = 1;
    QXTask* perTurn = nullptr;
    if (gameRunOptions.perTurn) {
        const QXLinkToFct l(runPerTurn);
        perTurn = new QXTask(&l, 0xFFFFFFFFu);
        theApp->addTask(perTurn);
    }
    // A first script that did not load has ended the run already.
    if (gameExitCode == 0) theApp->run();
    delete perTurn;

    // S1-S4
    delete gScriptThread;
    gScriptThread = nullptr;
    // What the script objects let go of on their way out (actions their
    // runners still held) is deleted while the rest of the game stands.
    flushReleasedActions();
    ScriptFactory::destroy();
    ResourceRegistry::closeAll();
    ResourceRegistry::purge();
    // S5-S10
    delete gCursorKeeper;
    gCursorKeeper = nullptr;
    call(gameServices.deletePlayerDb);
    call(gameServices.deleteBackgroundSound);
    call(gameServices.freeBackgroundSound);
    call(gameServices.destroyCheatManager);
    call(gameServices.clearPuzzleTrackers);
    // S11-S12
    if (caching) {
        if (gameServices.uncacheFile) {
            gameServices.uncacheFile("wscommon.grp");
            gameServices.uncacheFile("help.grp");
        }
        call(gameServices.destroyFileCache);
    }
    deleteFontResourceFiles();
    // S13-S15
    EventQ::clear();
    deleteMouseBlockers();
    delete gameWindow;
    gameWindow = nullptr;
    call(gameServices.deleteWorldMem);
    delete theApp;
    YThread::alert = engineAlert;
    YThread::scriptFault = engineFault;
    YThread::exitProgram = engineExit;
    forgetReleasedActions();
    while (gSafeDropList.head) gSafeDropList.remove(gSafeDropList.head->item);
}
