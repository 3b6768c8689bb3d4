// Two panels of the Gizmark: the settings (ambient animations of every
// scene off or on, for the current player) and the credits (four pages).
// Each calls its close link when its close button's press has paused; its
// owner deletes it then. Buttons are press buttons: a mouse-down plays the
// click sound and the button's next pause runs the action.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"

class RAnimation;
class RSound;

class Settings {
public:
    Settings(int32_t z, const QXLink* closeLink);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    void setup();
    void showAnimationsOn();
    void showAnimationsOff();
    void offPressed();
    void onPressed();
    void closePressed();

    RAnimation* closeButton = nullptr;  // 20850
    RAnimation* onButton = nullptr;     // 20848
    RAnimation* offButton = nullptr;    // 20849
    RAnimation* panel = nullptr;        // 20847
    RSound* clickSound = nullptr;       // 14118
    QXLink* closeLink = nullptr;        // owned
    int32_t z = 0;

private:
    void switchOff();
    void switchOn();
    void closeDone();
    void setSwitchLinks();
};

// {page picture, next-page button, previous-page button}; 0: no button.
struct CreditsPage {
    int16_t picture;
    int16_t next;
    int16_t previous;
};
inline constexpr int kCreditsPages = 4;
extern const CreditsPage CreditsPageTable[kCreditsPages];

class Credits {
public:
    Credits(int32_t z, const QXLink* closeLink);
    ~Credits();
    Credits(const Credits&) = delete;
    Credits& operator=(const Credits&) = delete;

    void buildPage(int32_t page);
    // The press of a button; its next pause runs the action.
    void pressButton(RAnimation* button, void (Credits::*action)());

    RAnimation* closeButton = nullptr;     // 20807
    RAnimation* pagePicture = nullptr;
    RAnimation* previousButton = nullptr;  // or null
    RAnimation* nextButton = nullptr;      // or null
    RSound* clickSound = nullptr;          // 14113
    QXLink* closeLink = nullptr;           // owned
    int32_t z = 0;
    int32_t page = 0;

private:
    void closePressed();
    void nextPressed();
    void previousPressed();
    void closeAction();
    void nextAction();
    void previousAction();
    void dropPage();
};
