// The game's main routine and the program-wide objects it makes.
//
// gameMain builds everything in a fixed order, runs the start-up check
// (returning at once on a failure), runs the loop and takes everything down
// in a fixed order (see gamemain.cpp). Services that later modules provide
// are reached through gameServices, each under its own name; an unset entry
// is skipped.
#pragma once

#include <cstdint>

#include "framework/core/qxlist.h"
#include "framework/media/qxcolor.h"

class QXApp;
class QXIStream;
class QXTask;
class QXTrinket;
class QXTrinketWindow;
class YThread;

// The one script thread.
extern YThread* gScriptThread;
// The scene palette the native "Scene" loads and brightens.
extern QXColor gScenePalette[kPaletteSize];
extern const QXColor defaultBackgroundColor;
// Objects dropped by "SafeDrop", cleared from the variables at the next idle
// turn; owns nothing.
extern QXList<QXTrinket> gSafeDropList;
extern int32_t gScreenHeight;
extern int32_t gScreenWidth;

// Services of other modules, filled by those modules (from their static
// initialisers or before gameMain runs).
struct GameServices {
    // Start-up.
    void (*allocBackgroundSoundBuffer)() = nullptr;
    void (*createWorldMem)() = nullptr;
    void (*setKeyWindow)(QXTrinketWindow* window) = nullptr;
    void (*setUpFileCache)() = nullptr;        // the file cache and its four natives
    const char* (*fileCacheFolder)() = nullptr;  // null or "" when none
    void (*cacheFileNow)(const char* name) = nullptr;
    void (*createPlayerDb)() = nullptr;
    // Shut-down.
    void (*deletePlayerDb)() = nullptr;
    void (*deleteBackgroundSound)() = nullptr;
    void (*freeBackgroundSound)() = nullptr;
    void (*destroyCheatManager)() = nullptr;
    void (*clearPuzzleTrackers)() = nullptr;
    void (*uncacheFile)(const char* name) = nullptr;
    void (*destroyFileCache)() = nullptr;
    void (*deleteWorldMem)() = nullptr;
};
extern GameServices gameServices;

// Run options of the program (the command line fills them before gameMain).
struct GameRunOptions {
    // The first script.
    const char* firstScript = "WS401.mps";
    // Called once per loop turn from a task of its own (null: none).
    void (*perTurn)() = nullptr;
};
extern GameRunOptions gameRunOptions;
// The program's exit code as the run left it: 0, or 1 after a script that
// could not be loaded ended the run (the shut-down still ran in full).
extern int gameExitCode;

// The steps of gameMain that tests reach one by one.
void placeGameWindow(int32_t screenWidth, int32_t screenHeight, int32_t& x, int32_t& y);
// Application handlers.
void confirmQuit(std::intptr_t = 0);
void silenceSystemSound(std::intptr_t = 0);
void recentreGameWindow(std::intptr_t = 0);
void flushDeferredDeletes(std::intptr_t = 0);
void paintGameWindow(std::intptr_t = 0);
// Tells the loop when the script thread's timed waits end (a pause, the
// next second of idle and schedule handlers), so that an idle turn sleeps
// no longer. A task of gameMain's.
void reportScriptDeadlines(std::intptr_t = 0);
// Deletes every "*.fot" file of the fonts folder.
void deleteFontResourceFiles();

// Natives of the main routine (natives_game.cpp).
void scriptScene(std::intptr_t = 0);
void scriptSafeDrop(std::intptr_t = 0);
void scriptShutDown(std::intptr_t = 0);
// Registers "Scene" and "SafeDrop" (first batch) or "ShutDown" (its place
// after the group natives).
void registerSceneNatives();
void registerShutDownNative();
