// The map panel of the Gizmark and its icons: the 37 places of the game
// world, clickable by where the player stands and what the player has
// visited. Choosing a place writes its script name into gMapSceneName,
// blackens and freezes the screen and closes the panel. The icon class and
// the location table serve the practice map too.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "objects/ranimation.h"

class RSound;

// One place of the world.
struct MapLocation {
    uint16_t icon;         // picture; 0 in the closing row
    uint32_t world;        // 0 the hub, 1 to 4 the worlds
    char script[14];       // scene script, zero-terminated
    uint32_t sceneNumber;  // the world memory's scene number there
    uint32_t visitedSlot;  // script integer that is not 0 once visited
    uint32_t practice;     // offered on the practice map
};

inline constexpr int kMapLocationCount = 37;
// The places and a closing row (icon 0, world 0, scene number 0).
extern const MapLocation MapLocationTable[kMapLocationCount + 1];

// The scene numbers of the three number games' places, whose scripts carry
// the stage digit at index 5.
inline constexpr uint32_t kEquationScene = 9200;
inline constexpr uint32_t kBeetleScene = 13400;
inline constexpr uint32_t kBridgeScene = 14950;

class MapIcon : public RAnimation {
public:
    // The picture at its stored position, hidden; the name cut to 13.
    MapIcon(int16_t picture, int32_t world, const char* script, int32_t sceneNumber, int32_t visitedSlot,
            int32_t practice);
    ~MapIcon() override;

    // 0 unvisited, 1 reachable, 2 far, 3 the current place; others ignored.
    void setState(int32_t state);
    void setClickLink(const QXLink* link) { QXLink::store(clickLink, link); }
    // The map's ring around this icon.
    void highlight();
    // Picture 2, shown, stopped.
    void showVisited();
    // Cursor 1925 while clickable; otherwise the cursor stays.
    void setHoverCursor() override;

    // Mouse-down of states 0 and 2.
    void unvisitedPressed();
    void farPressed();

    int32_t world = 0;
    int32_t practiceFlag = 0;
    int32_t clickable = 0;
    int32_t sceneNumber = 0;
    int32_t visitedSlot = 0;
    char script[14] = {};
    QXLink* clickLink = nullptr;    // owned
    RSound* farSound = nullptr;     // not owned
    RSound* unvisitedSound = nullptr;  // not owned
};

class Map : public RAnimation {
public:
    // Panel picture 14114 at z, close button 14138 at z + 1, the ring 14139
    // (highlightAnim); gCurrentMap = this. Nothing shown before open().
    Map(int32_t z, const QXLink* closeLink);
    ~Map() override;

    void open();
    void buildIcons();
    void setIconStates();
    // The row of the world memory's current scene, else the closing row.
    static const MapLocation& currentLocation();
    // The link value is the icon.
    void iconClicked(std::intptr_t icon);
    // The stage script of a number game's icon into `out` (14 bytes).
    static void stageScriptName(const MapIcon& icon, char* out);
    void closePressed();
    void closeDone();
    // Every icon clickable, the current place marked.
    void markAllReachable();
    // The intro speech plays at the next opening.
    static void requestIntro();
    static void stopSounds();

    QXLink* closeLink = nullptr;        // owned
    RAnimation* closeButton = nullptr;  // owned
    RAnimation* highlight = nullptr;    // owned
    QXList<MapIcon> icons;              // owned, reverse table order
    int32_t z = 0;
    RSound* closeSound = nullptr;       // owned

private:
    void giveClickLink(MapIcon* icon, int32_t state);
};

// The ring of the map last made (it may outlive its map).
extern RAnimation* highlightAnim;
extern Map* gCurrentMap;
// 1 once an icon chose a destination; the map's destruction clears it.
extern int32_t gMapPlaceChosen;
// 1 at program start and after a sign-out: the intro plays at the next opening.
extern int32_t gMapIntroPending;
// Shared while a map is open (null otherwise): far 14127, unvisited 14131,
// intro 14129.
extern RSound* gMapFarSound;
extern RSound* gMapUnvisitedSound;
extern RSound* gMapIntroSound;
