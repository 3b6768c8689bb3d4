/*
 * Plays a movie through the game window's offscreen canvas, one frame per run of a task. The
 * constructor opens the file and leaves the task suspended; start lets it run and takes the
 * window's own update task out of the app. frameStep decodes a frame and copies the changed parts
 * to the screen until the last frame calls stop, which gives the window back and raises
 * "finished". A handler of that event may call release while frameStep is still running, so both
 * are written to allow it.
 */
#include "objects/rsmackermovie.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/core/qxapp.h"
#include "framework/core/qxlink.h"
#include "framework/core/qxpath.h"
#include "framework/core/qxtask.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxtwindow.h"
#include "platform/movie.h"
#include "runtime/alerts.h"
#include "runtime/mouseblocker.h"
#include "runtime/released.h"

namespace mv = platform::movie;

RSmackerMovie::RSmackerMovie(const char* fileName, int16_t px, int16_t py, int32_t extraBuffer, int32_t use)
    : x(px), y(py), usePalette(use) {
    const uint32_t extra = extraBuffer == 0 ? 0xFFFFFFFFu : uint32_t(extraBuffer);
    if (usePalette && gameWindow && gameWindow->offscreen) {
        // Kept so that stop can give the scene its colours back; without usePalette or a window it
        // stays null and nothing is restored.
        savedPalette = new QXColor[kPaletteSize];
        gameWindow->offscreen->getPalette(savedPalette);
    }
    char* path = QXPathDirectory::findFile(fileName);
    std::string error;
    setFullWindowCursor(-2, 32767);
    movie = mv::open(path ? path : "", mv::kAllTracks, extra, &error);
    setFullWindowCursor(1924, 0);
    delete[] path;
    // A failed open is reported but the object still exists, with movie null, and the other
    // methods test for that.
    if (!movie) reportScriptError("RSmackerMovie: %s %s", fileName ? fileName : "", error.c_str());
    const QXLinkToObj<RSmackerMovie> step(this, &RSmackerMovie::frameStep);
    task = new QXTask(&step, 0);
    if (theApp) theApp->addTask(task);
    // The task is already in the app's list, so it is held here until start.
    task->suspended = 1;
}

RSmackerMovie::~RSmackerMovie() {
    // release stops a movie that is still playing, and stop raises "finished". Unbinding first
    // keeps the handler from running on an object that is being destroyed.
    bindEvent("finished", nullptr, nullptr);
    release();
}

void RSmackerMovie::declareMembers() {
    using L = QXLinkToObj<RSmackerMovie>;
    const L s(this, &RSmackerMovie::start), t(this, &RSmackerMovie::stop), r(this, &RSmackerMovie::release);
    addMethodProperty("start", &s);
    addMethodProperty("stop", &t);
    addMethodProperty("release", &r);
    addEventProperty("finished");
}

void RSmackerMovie::start() {
    if (!movie) {
        // Nothing to play: whoever waits for the end is not left waiting.
        trigger("finished");
        return;
    }
    // A second start must not take the update task out again, as stop puts it back only once.
    if (playing || !task) return;
    if (theApp && gameWindow && gameWindow->updateTask) theApp->removeTask(gameWindow->updateTask);
    task->suspended = 0;
    playing = 1;
}

void RSmackerMovie::frameStep() {
    // A nonzero wait() means that the frame is not due yet; the task simply tries again on its
    // next run.
    if (!playing || !movie || movie->wait() != 0 || !gameWindow || !gameWindow->offscreen) return;
    QXTask::noteWork();
    QXMemCanvas* off = gameWindow->offscreen;
    QXWndCanvas* screen = gameWindow->canvas;
    inStep = 1;
    off->beginDraw();
    movie->toBuffer(0, 0, uint32_t(off->rowBytes), uint32_t(off->bmHeight), off->pixels,
                    QXMemCanvas::isTopDown() ? 0 : mv::kBottomUp);
    std::unique_ptr<QXColor[]> built;
    if (usePalette && movie->newPalette) {
        built.reset(new QXColor[kPaletteSize]);
        convertPalette(movie->palette, movie->paletteType, built.get());
        off->setPalette(built.get());
        // The palette is read back after being set, so the remap table and the screen get the
        // colours the canvas really holds.
        off->getPalette(built.get());
        std::unique_ptr<uint16_t[]> table(new uint16_t[kPaletteSize * 3]);
        for (int i = 0; i < kPaletteSize; ++i) {
            table[i * 3] = built[i].red;
            table[i * 3 + 1] = built[i].green;
            table[i * 3 + 2] = built[i].blue;
        }
        // The table has to be in place before doFrame decodes the pixels of this frame.
        movie->colorRemap(table.get(), kPaletteSize, 1);
    }
    movie->doFrame();
    off->endDraw();
    if (built && screen) screen->setPalette(built.get());
    // Each call yields the next changed rectangle in the lastRect fields until none is left. The
    // loop runs without a screen too, so the rectangles are still used up.
    while (movie->toBufferRect(1))
        if (screen)
            screen->copyBits(off, movie->lastRectX, movie->lastRectY, movie->lastRectW, movie->lastRectH,
                             movie->lastRectX, movie->lastRectY, kRopSrcCopy, nullptr);
    built.reset();
    // Frames count from 0, so of 100 frames number 99 is the last. After stop the movie may
    // already be closed by a handler, so nextFrame stands in the other branch. inStep is written
    // afterwards, so the object itself must outlive the handler.
    if (movie->currentFrame + 1 >= movie->frames) stop();
    else movie->nextFrame();
    inStep = 0;
}

void RSmackerMovie::stop() {
    if (!playing) return;
    if (gameWindow) {
        if (theApp && gameWindow->updateTask) theApp->addTask(gameWindow->updateTask);
        gameWindow->backgroundChanged();
        gameWindow->invalidate(QXRect{0, 0, trinketWindowWidth(gameWindow), trinketWindowHeight(gameWindow)});
        gameWindow->needsUpdate = 1;
    }
    if (task) task->suspended = 1;
    // Cleared before the event is raised, so a handler that calls stop or release does not end the
    // movie twice, and one that calls start is not refused.
    playing = 0;
    if (savedPalette && restoreScene && gameWindow && gameWindow->offscreen) {
        // The scene is redrawn offscreen under the old palette before the screen takes that
        // palette, and the flush follows at once.
        gameWindow->offscreen->setPalette(savedPalette);
        gameWindow->updateBackground();
        gameWindow->redrawTrinkets();
        if (gameWindow->canvas) gameWindow->canvas->setPalette(savedPalette);
        gameWindow->flushToScreen();
    }
    // This comes last because a handler may release the movie, the task and the saved palette.
    trigger("finished");
}

// May be called repeatedly, and the destructor calls it again. stop can lead a handler back into
// this method; the inner call then frees everything and the outer one finds null pointers.
void RSmackerMovie::release() {
    if (playing) stop();
    if (task) {
        // Released from inside the frame step (the end's handlers): the
        // task's body is still on the stack.
        if (inStep) {
            if (theApp) theApp->removeTask(task);
            releaseForDeletion(task);
        } else {
            delete task;
        }
        task = nullptr;
    }
    if (movie) {
        mv::close(movie);
        movie = nullptr;
    }
    delete[] savedPalette;
    savedPalette = nullptr;
}

// Reads entries of 3 or 4 components, each a byte or a 16-bit word. With four byte components and
// the first skipped, entry 2 starts at byte 2 * 4 + 1 = 9.
void RSmackerMovie::convertPalette(const uint8_t* raw, uint32_t type, QXColor out[kPaletteSize]) {
    const bool words = type & mv::kPalWords;
    const int components = (type & mv::kPalFour) ? 4 : 3;
    const int first = (type & mv::kPalFour) && (type & mv::kPalSkipFirst) ? 1 : 0;
    const size_t size = words ? 2 : 1;
    auto component = [&](int entry, int c) -> uint16_t {
        const uint8_t* p = raw + (size_t(entry) * components + size_t(first + c)) * size;
        // Multiplying by 257 spreads a byte over the full 16-bit range: 0x80 becomes 0x8080 and
        // 255 becomes 65535.
        if (!words) return uint16_t(*p * 257);
        uint16_t v;
        // memcpy is used because the raw bytes need not be aligned for a 16-bit read.
        std::memcpy(&v, p, 2);
        return v;
    };
    for (int i = 0; i < kPaletteSize; ++i) {
        const uint16_t a = component(i, 0), b = component(i, 1), c = component(i, 2);
        out[i] = (type & mv::kPalBgr) ? QXColor(c, b, a, -1) : QXColor(a, b, c, -1);
    }
}

namespace {

QXScriptableObject* makeMovie() {
    // The name is copied at once, so the four nextArg calls that follow cannot disturb it.
    const std::string name = QXScriptableObject::nextArg();
    int32_t v[4];
    for (int32_t& n : v) n = std::atoi(QXScriptableObject::nextArg());
    return new RSmackerMovie(name.c_str(), int16_t(v[0]), int16_t(v[1]), v[2], v[3]);
}

}  // namespace

QXSR smackerMovieClass("RSmackerMovie", makeMovie);
