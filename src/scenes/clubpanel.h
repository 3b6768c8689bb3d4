// The club panel of the Gizmark: a menu page of six push buttons, five
// opening the page of one club character and the sixth closing the panel;
// every character page has a back button to the menu. It keeps "Ss.grp"
// open and group 14122 loaded while it lives.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"

class RAnimation;
class RPButton;
class RSound;
class ClubScn;

class ClubMenuScn {
public:
    ClubMenuScn(int32_t z, ClubScn* owner);
    ~ClubMenuScn();
    ClubMenuScn(const ClubMenuScn&) = delete;
    ClubMenuScn& operator=(const ClubMenuScn&) = delete;

    RAnimation* picture = nullptr;  // 14122
    RPButton* buttons[6] = {};
    ClubScn* owner = nullptr;
};

class ClubCharScn {
public:
    ClubCharScn(int32_t z, int32_t character, ClubScn* owner);
    ~ClubCharScn();
    ClubCharScn(const ClubCharScn&) = delete;
    ClubCharScn& operator=(const ClubCharScn&) = delete;

    RAnimation* picture = nullptr;
    RPButton* backButton = nullptr;  // 14128
    ClubScn* owner = nullptr;
};

class ClubScn {
public:
    ClubScn(int32_t z, const QXLink* closeLink);
    ~ClubScn();
    ClubScn(const ClubScn&) = delete;
    ClubScn& operator=(const ClubScn&) = delete;

    // 0 to 4: that character's page; 5: the close link.
    void choose(std::intptr_t choice);
    void showMenu();
    void playPressSound(std::intptr_t soundId);
    void pressSoundDone();

    ClubMenuScn* menu = nullptr;       // owned
    ClubCharScn* character = nullptr;  // owned
    int32_t z = 0;
    QXLink* closeLink = nullptr;       // owned
    RSound* pressSound = nullptr;      // owned
};

inline constexpr int16_t kClubMenuButtons[6] = {14123, 14124, 14125, 14126, 14127, 14134};
inline constexpr int16_t kClubCharacterPages[5] = {14129, 14130, 14131, 14132, 14133};
