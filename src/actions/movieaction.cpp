/*
 * Plays a movie with the game's sound, wave device and file caching out of the way, and switches
 * scene clicks for queues. MovieAction::start takes these resources, then makes the click catcher
 * and the movie; movieEnded is the one place that gives them back, so a click or a halt only stops
 * the movie and leaves the rest to its "finished" event. The playing flag ties this together:
 * start, halt and both event handlers test it to ignore late or repeated calls.
 */
#include "actions/movieaction.h"

#include <cstdio>
#include <cstdlib>

#include "framework/core/qxlink.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxmixer.h"
#include "framework/media/qxsound.h"
#include "framework/media/qxtwindow.h"
#include "objects/rchotspot.h"
#include "objects/rsmackermovie.h"
#include "runtime/alerts.h"
#include "runtime/currentscene.h"
#include "runtime/dialogs.h"
#include "runtime/filecache.h"
#include "runtime/released.h"

namespace {

constexpr int32_t kCatcherZ = 32766;
constexpr int32_t kBlankCursor = 1937;
constexpr int kInterruptDialog = 134;

// Replays the present mouse position as a hover, so that the cursor can follow a new catcher or a
// closed dialog without the mouse moving.
void hoverNow() {
    if (!gameWindow || !gameWindow->hwnd) return;
    QXPoint p = gameWindow->mousePoint(nullptr);
    gameWindow->mouseHover(p);
}

}  // namespace

MovieAction::MovieAction(const char* name, int32_t px, int32_t py, int32_t extra, int32_t use)
    : fileName(name ? name : ""), x(px), y(py), extraBuffer(extra), usePalette(use) {}

MovieAction::~MovieAction() {
    // Must come before the deletes: the halt stops the movie, and the end handler it leads to
    // still uses both movie and catcher.
    if (playing) halt();
    delete catcher;
    catcher = nullptr;
    delete movie;
    movie = nullptr;
}

void MovieAction::dropEarlier() {
    // The earlier movie and catcher may still be on the stack (the end of
    // the last run restarted this action): they go at the next idle turn.
    if (movie) releaseForDeletion(movie);
    // Hidden now because its deletion waits; until then it would still lie over the window.
    if (catcher) {
        catcher->hide();
        releaseForDeletion(catcher);
    }
    // Cleared so that the destructor does not delete again what is already due for deletion.
    movie = nullptr;
    catcher = nullptr;
}

void MovieAction::start() {
    if (playing) return;
    gameLog("movie %s", fileName.c_str());
    dropEarlier();
    QXSound::pauseAll();
    closeWaveDevice();
    FileCache::instance()->suspend();

    if (gameWindow) {
        catcher = new RCHotSpot(QXRect{0, 0, trinketWindowWidth(gameWindow), trinketWindowHeight(gameWindow)}, 0,
                                gameWindow);
        QXScriptableObject::setClass(catcher, "RCHotSpot");
        catcher->setZ(kCatcherZ);
        catcher->setCursor(kBlankCursor);
        const QXLinkToObj<MovieAction> click(this, &MovieAction::catcherClicked);
        catcher->setClickLink(&click);
        catcher->setHitEnabled(0);
        catcher->show();
        hoverNow();
    }

    movie = new RSmackerMovie(fileName.c_str(), int16_t(x), int16_t(y), extraBuffer, usePalette);
    QXScriptableObject::setClass(movie, "RSmackerMovie");
    // Handed over once per run: a script that changes restoreScene during the movie affects the
    // next start only.
    movie->restoreScene = restoreScene;
    const QXLinkToObj<MovieAction> ended(this, &MovieAction::movieEnded);
    movie->bindEvent("finished", &ended, nullptr);
    // Set before the movie starts, because a file that does not open may report its end from
    // inside that call. With the flag still 0, movieEnded would return early and leave the sounds
    // paused and caching suspended.
    playing = 1;
    movie->start();
}

void MovieAction::movieEnded() {
    if (!playing) return;
    playing = 0;
    movie->release();
    // The wave device comes back before the sounds that need it are resumed.
    probeWaveDevice(true);
    QXSound::resumeAll();
    FileCache::instance()->resume();
    if (catcher) catcher->hide();
    // Comes last because the completion link may start this action again, and that run replaces
    // movie and catcher.
    complete();
}

void MovieAction::catcherClicked() {
    if (movie && playing && canInterrupt()) movie->stop();
}

int32_t MovieAction::canInterrupt() {
    if (!warnOnInterrupt) return 1;
    // The catcher's cursor is blank, so the canvas cursor is reset before the dialog opens.
    if (gameWindow && gameWindow->canvas) {
        gameWindow->canvas->setCursor(nullptr);
        showCanvasCursor(nullptr);
    }
    const int answer = showDialog(kInterruptDialog);
    hoverNow();
    return answer == 1 ? 1 : 0;
}

// The link goes first, since stopping leads to movieEnded and its complete call. It is not put
// back, so whoever restarts the action must set a link again to hear of the end.
void MovieAction::halt() {
    if (!movie || !playing) return;
    setDoneLink(nullptr);
    movie->stop();
}

// ---- script adapters ----------------------------------------------------------

MovieAction* SOBMovieActionAdapter::movieAction() const { return static_cast<MovieAction*>(action); }

void SOBMovieActionAdapter::declareMembers() {
    SOBActionAdapter::declareMembers();
    using L = QXLinkToObj<SOBMovieActionAdapter>;
    const L rs(this, &SOBMovieActionAdapter::setRestoreScene), rg(this, &SOBMovieActionAdapter::getRestoreScene);
    addDataProperty("restoreScene", &rs, &rg);
    const L ws(this, &SOBMovieActionAdapter::setWarnOnInterrupt),
        wg(this, &SOBMovieActionAdapter::getWarnOnInterrupt);
    addDataProperty("warnOnInterrupt", &ws, &wg);
}

void SOBMovieActionAdapter::getRestoreScene(std::intptr_t b) {
    std::snprintf(reinterpret_cast<char*>(b), kGetBufferSize, "%d", movieAction() ? movieAction()->restoreScene : 1);
}

void SOBMovieActionAdapter::setRestoreScene(std::intptr_t t) {
    if (movieAction()) movieAction()->restoreScene = std::atoi(reinterpret_cast<const char*>(t));
}

void SOBMovieActionAdapter::getWarnOnInterrupt(std::intptr_t b) {
    std::snprintf(reinterpret_cast<char*>(b), kGetBufferSize, "%d",
                  movieAction() ? movieAction()->warnOnInterrupt : 1);
}

void SOBMovieActionAdapter::setWarnOnInterrupt(std::intptr_t t) {
    if (movieAction()) movieAction()->warnOnInterrupt = std::atoi(reinterpret_cast<const char*>(t));
}

// ---- input-blocking actions ---------------------------------------------------

void StartNIBAction::start() {
    if (gCurrentScene) gCurrentScene->setClicksOff(1);
    complete();
}

void StartNIBAction::halt() {
    if (gCurrentScene) {
        gCurrentScene->resumeQueueOnHalt();
        gCurrentScene->setClicksOff(1);
    }
    complete();
}

void EndNIBAction::start() {
    if (gCurrentScene) gCurrentScene->setClicksOff(0);
    complete();
}

// A halt still gives the clicks back, so a queue cut short here does not leave the scene without
// input.
void EndNIBAction::halt() { start(); }

namespace {

Action* makeMovieAction() {
    const std::string name = nextActionWord();
    int32_t v[4];
    for (int32_t& n : v) n = std::atoi(nextActionWord());
    return new MovieAction(name.c_str(), v[0], v[1], v[2], v[3]);
}
Action* makeStartNIB() { return new StartNIBAction; }
Action* makeEndNIB() { return new EndNIBAction; }

QXSR movieActionClass("MovieAction", scriptFactory<SOBMovieActionAdapter, makeMovieAction>);
QXSR startNIBClass("StartNIBAction", scriptFactory<SOBStartNIBActionAdapter, makeStartNIB>);
QXSR endNIBClass("EndNIBAction", scriptFactory<SOBEndNIBActionAdapter, makeEndNIB>);

}  // namespace
