// MovieAction: a Smacker movie as one step of a sequence. While it plays,
// every wave sound stands paused, the game's wave device is closed, file
// caching is suspended and an invisible hotspot at z 32766 with the blank
// cursor catches every click over the window; a click may end the movie,
// after asking the player (dialog 134) when warnOnInterrupt is set. The end
// (the movie's "finished") undoes all of it and completes; a halt does the
// same without completing. A movie that cannot be opened ends at once.
//
// StartNIBAction and EndNIBAction switch the mouse input of the current
// scripted scene off and on between steps of a queue; a halted StartNIB
// keeps the rest of its queue running (with the clicks off).
#pragma once

#include <cstdint>
#include <string>

#include "actions/action.h"

class RCHotSpot;
class RSmackerMovie;

class MovieAction : public Action {
public:
    MovieAction(const char* fileName, int32_t x, int32_t y, int32_t extraBuffer, int32_t usePalette);
    // A playing action is halted first, so that sounds, device and caching
    // come back.
    ~MovieAction() override;

    // A second start while playing does nothing; a start after the end
    // makes a new movie and catcher (the earlier ones go).
    void start() override;
    void halt() override;
    // With warnOnInterrupt the player is asked (dialog 134, "&Sair" is yes).
    int32_t canInterrupt() override;

    bool isPlaying() const { return playing != 0; }

    RSmackerMovie* movie = nullptr;  // owned
    RCHotSpot* catcher = nullptr;    // owned
    std::string fileName;
    int32_t x = 0;
    int32_t y = 0;
    int32_t extraBuffer = 0;
    int32_t usePalette = 0;
    int32_t restoreScene = 1;
    int32_t warnOnInterrupt = 1;

private:
    void movieEnded();
    void catcherClicked();
    void dropEarlier();
    int32_t playing = 0;
};

class SOBMovieActionAdapter : public SOBActionAdapter {
public:
    void declareMembers() override;
    void getRestoreScene(std::intptr_t buffer);
    void setRestoreScene(std::intptr_t text);
    void getWarnOnInterrupt(std::intptr_t buffer);
    void setWarnOnInterrupt(std::intptr_t text);

private:
    MovieAction* movieAction() const;
};

class StartNIBAction : public Action {
public:
    void start() override;
    void halt() override;
};

class EndNIBAction : public Action {
public:
    void start() override;
    void halt() override;
};

class SOBStartNIBActionAdapter : public SOBActionAdapter {};
class SOBEndNIBActionAdapter : public SOBActionAdapter {};
