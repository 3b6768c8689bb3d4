// EndingScene: the coded scene at the end of the game. Over background
// 20808 it shows a picture to leave (20809) and one to go on (20810) while
// one of three tunes loops. A click plays that picture and the speech;
// when both have finished the last click's choice is carried out: quit
// the run loop, or raise "goForward". The two completion flags stay set,
// so a later completion carries the choice out again.
#pragma once

#include <cstdint>

#include "scenes/sscene.h"

class RAnimation;
class RSound;

inline constexpr int32_t kEndingGroup = 14100;
inline constexpr int32_t kEndingBackground = 20808;
inline constexpr int16_t kEndingQuitPicture = 20809;
inline constexpr int16_t kEndingGoOnPicture = 20810;
inline constexpr int32_t kEndingSpeech = 14117;
inline constexpr int32_t kEndingTunes[3] = {14100, 14101, 14102};

class EndingScene : public SScene {
public:
    EndingScene();
    ~EndingScene() override;

    static QXScriptableObject* create();

    void quitChosen();
    void goOnChosen();
    void pictureDone();
    void speechDone();

    RAnimation* quitPicture = nullptr;  // owned
    RAnimation* goOnPicture = nullptr;  // owned
    RSound* speech = nullptr;           // owned
    RSound* music = nullptr;            // owned
    int32_t choice = 0;                 // 0 quit, 1 go on
    int32_t pictureFinished = 0;
    int32_t speechFinished = 0;

private:
    RAnimation* makePicture(int16_t id, void (EndingScene::*chosen)());
    void carryOut();
};
