// The Gizmark: the pocket gadget a scene opens over itself. Its menu
// (GZMenuScn) of eleven buttons quits, switches the background music,
// signs out, closes, or gives way to one panel (map, club, progress report,
// credits, level selection, settings); when the panel closes the menu comes
// back, unless the map chose a place: then the map link is called and the
// owner leaves the scene. A greeting plays at every opening, an
// introduction the first time a player opens it, and a hint every 7 s
// while the menu shows.
//
// The owner deletes the Gizmark inside its close, sign-out or map link, or
// later; what the Gizmark drops from inside its own callbacks is deleted on
// a later loop turn.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"

class ClubScn;
class Credits;
class Gizmark;
class LevelScn;
class Map;
class ProgressReport;
class RAlarm;
class RAnimation;
class RCHotSpot;
class RPButton;
class RSound;
class Settings;

inline constexpr int kGizmarkButtons = 11;
// Menu button pictures by choice.
inline constexpr int16_t kGizmarkButtonPictures[kGizmarkButtons] = {14102, 14104, 20812, 14106, 14107, 14108,
                                                                    14109, 14110, 14111, 14112, 20811};
// Choices of the menu.
enum : int32_t {
    kGizmarkQuit = 0,
    kGizmarkMusicOff = 1,
    kGizmarkMusicOn = 2,
    kGizmarkMap = 3,
    kGizmarkClub = 4,
    kGizmarkProgress = 5,
    kGizmarkCredits = 6,
    kGizmarkLevels = 7,
    kGizmarkSignOut = 8,
    kGizmarkClose = 9,
    kGizmarkSettings = 10,
    kGizmarkOutside = 12,  // the close hotspot
};

class GZMenuScn {
public:
    // Picture 14100 at z + 1, the buttons at z + 2, the close hotspot over
    // the whole window at z, the hint alarm started.
    GZMenuScn(int32_t z, Gizmark* gizmark);
    ~GZMenuScn();
    GZMenuScn(const GZMenuScn&) = delete;
    GZMenuScn& operator=(const GZMenuScn&) = delete;

    void buttonPressed();
    void buttonHit(std::intptr_t choice);
    void playHint();
    void hintDone();

    RAnimation* picture = nullptr;
    RPButton* buttons[kGizmarkButtons] = {};
    RCHotSpot* closeHotspot = nullptr;
    RSound* hintSound = nullptr;
    RAlarm* hintAlarm = nullptr;
    Gizmark* gizmark = nullptr;  // not owned
};

class Gizmark {
public:
    // Opens the shell's group files ("map.grp" unless noMap), loads group
    // 14100, makes the menu, marks the record's Gizmark-seen flag (without
    // saving) and plays the greeting. The map link must be given.
    Gizmark(int32_t z, const QXLink* closeLink, const QXLink* signOutLink, const QXLink* mapLink, int32_t noMap);
    ~Gizmark();
    Gizmark(const Gizmark&) = delete;
    Gizmark& operator=(const Gizmark&) = delete;

    // Choices 3 to 12 (the menu is dropped first).
    void choose(int32_t choice);
    // Every panel's close link.
    void panelClosed();
    // Called when the level selection closes with that game's level changed.
    void setLevelChangeLink(const QXLink* link, int32_t game);
    void playSpeech(int32_t id);
    void greetingDone();
    void speechDone();

    // Whether a menu shows (no panel open).
    bool menuShowing() const { return menu != nullptr; }

    GZMenuScn* menu = nullptr;
    ClubScn* club = nullptr;
    LevelScn* levels = nullptr;
    ProgressReport* progress = nullptr;
    Credits* credits = nullptr;
    Settings* settings = nullptr;
    Map* map = nullptr;
    RSound* greetingSound = nullptr;
    RSound* speechSound = nullptr;
    int32_t z = 0;
    QXLink* closeLink = nullptr;
    QXLink* signOutLink = nullptr;
    QXLink* mapLink = nullptr;
    QXLink* levelChangeLink = nullptr;
    int32_t levelChangeGame = 0;
    int32_t levelBefore = 0;
    int32_t firstTime = 0;
    int32_t noMap = 0;

private:
    void dropMenu();
    bool* deletedFlag_ = nullptr;  // set while a link that may delete this runs
};
