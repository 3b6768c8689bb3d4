// RSmackerMovie: one Smacker movie played full-frame into the game window.
// While it plays, the window's own update task is off the task list and the
// movie's task decodes each due frame into the window's off-screen canvas,
// copying only the changed rectangles to the screen. At the last frame or on
// "stop" the update task comes back, the scene palette is restored when asked
// and "finished" fires. Script class "RSmackerMovie" (words file name, x, y,
// extra buffer, usePalette). A file that cannot be opened is reported; its
// "start" fires "finished" at once.
#pragma once

#include <cstdint>

#include "engine/qxscriptable.h"
#include "framework/media/qxcolor.h"

class QXTask;

namespace platform::movie {
class Movie;
}

class RSmackerMovie : public QXScriptableObject {
public:
    RSmackerMovie(const char* fileName, int16_t x, int16_t y, int32_t extraBuffer, int32_t usePalette);
    // Unbinds "finished" first, so that no script runs from a dying movie.
    ~RSmackerMovie() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;

    void start();
    void stop();
    void release();
    // The task's body: one due frame.
    void frameStep();
    bool isOpen() const { return movie != nullptr; }

    // 256 colours (index -1) from a movie palette laid out as `type` says.
    static void convertPalette(const uint8_t* raw, uint32_t type, QXColor out[kPaletteSize]);

    int32_t x = 0;
    int32_t y = 0;
    int32_t usePalette = 0;
    int32_t restoreScene = 1;
    platform::movie::Movie* movie = nullptr;  // owned
    QXTask* task = nullptr;                   // owned
    int32_t playing = 0;
    QXColor* savedPalette = nullptr;          // owned, 256 entries

private:
    int32_t inStep = 0;
};
