/*
 * Builds one icon for each place in the location table and gives it a state from the player's
 * current scene and the visited flags in the world memory. open() makes the shared speeches, then
 * the icons that point to them, then sets the states. A press on a reachable icon arrives in
 * iconClicked, which stores the script name, raises gMapPlaceChosen and fires the close link; the
 * close button reaches the same link through closePressed and closeDone, without a choice. The
 * speeches are globals that a map's destructor drops, so two maps must not be open at once.
 */
#include "scenes/map.h"

#include <cstring>

#include "framework/media/qxcanvas.h"
#include "framework/media/qxtwindow.h"
#include "objects/rsound.h"
#include "runtime/cursorkeeper.h"
#include "runtime/eventq.h"
#include "runtime/helpers.h"
#include "runtime/playerdb.h"
#include "runtime/worldmem.h"
#include "scenes/mapscene.h"
#include "scenes/shellparts.h"

// Loops stop at the row with icon 0, so a new place goes before it and kMapLocationCount grows
// with it. The number games' rows must keep the scene numbers of kEquationScene, kBeetleScene and
// kBridgeScene, which iconClicked compares to decide on a stage digit.
const MapLocation MapLocationTable[kMapLocationCount + 1] = {
    {14140, 1, "KY1.MPS", 9600, 102, 0},     {14141, 0, "hub.mps", 2402, 100, 0},
    {14142, 1, "ws101.mps", 2800, 0, 0},     {14143, 1, "ws103.mps", 3700, 1, 1},
    {14144, 1, "ws105.mps", 4200, 2, 0},     {14145, 1, "ws107a.mps", 4900, 3, 1},
    {14146, 1, "ws109.mps", 6100, 4, 1},     {14147, 1, "ws111.mps", 6600, 5, 1},
    {14148, 1, "ws113.mps", 7100, 6, 1},     {14149, 1, "ws115.mps", 7600, 7, 0},
    {20818, 1, "ws117.mps", 8100, 8, 1},     {20819, 1, "ws119.mps", 8600, 9, 0},
    {20820, 1, "TVR1-1.mps", 9200, 101, 1},  {20821, 2, "ws201.mps", 11600, 11, 0},
    {20822, 2, "ws203.mps", 11800, 12, 1},   {20823, 2, "ws205.mps", 12400, 13, 0},
    {20824, 2, "ws207a.mps", 10800, 14, 1},  {20825, 2, "ws209.mps", 11200, 15, 1},
    {20826, 2, "ws211.mps", 11400, 16, 1},   {20827, 2, "ws213.mps", 12000, 17, 1},
    {20828, 2, "ws215.mps", 12300, 18, 0},   {20829, 2, "ws217.mps", 12600, 19, 1},
    {20830, 2, "ws219.mps", 12800, 20, 0},   {20831, 2, "TVR2-1.mps", 13400, 103, 1},
    {20817, 2, "KY2.mps", 13000, 104, 0},    {20832, 3, "ws301.mps", 15870, 48, 0},
    {20833, 3, "ws307.mps", 16070, 49, 1},   {20834, 3, "ws319.mps", 16270, 50, 1},
    {20835, 4, "KY3.mps", 17470, 105, 0},    {20836, 4, "ws501.mps", 14150, 34, 0},
    {20837, 4, "ws503.mps", 14350, 35, 1},   {20838, 4, "ws505.mps", 16470, 36, 1},
    {20839, 4, "ws513.mps", 14550, 37, 1},   {20840, 4, "ws515.mps", 16670, 38, 1},
    {20841, 4, "ws517.mps", 16870, 39, 1},   {20842, 4, "ws519.mps", 14750, 40, 0},
    {20843, 4, "TVR3-1.mps", 14950, 106, 1}, {0, 0, "", 0, 0, 0},
};

RAnimation* highlightAnim = nullptr;
Map* gCurrentMap = nullptr;
int32_t gMapPlaceChosen = 0;
int32_t gMapIntroPending = 1;
RSound* gMapFarSound = nullptr;
RSound* gMapUnvisitedSound = nullptr;
RSound* gMapIntroSound = nullptr;

namespace {

bool visited(const MapIcon& icon) { return gWorldMem && gWorldMem->intVariable(icon.visitedSlot) != 0; }

// Stops the other map speeches first, so that presses on several icons in a row do not talk over
// each other.
void playShared(RSound* sound) {
    Map::stopSounds();
    if (sound) sound->play();
}

}  // namespace

// ---- MapIcon ----------------------------------------------------------------

MapIcon::MapIcon(int16_t picture, int32_t world_, const char* script_, int32_t sceneNumber_, int32_t visitedSlot_,
                 int32_t practice)
    : RAnimation(picture, 11111, 11111),
      world(world_),
      practiceFlag(practice),
      sceneNumber(sceneNumber_),
      visitedSlot(visitedSlot_) {
    copyBounded(script, sizeof script, script_ ? script_ : "");
    hide();
}

MapIcon::~MapIcon() {
    EventQ::cancelLinksTo(this);
    delete clickLink;
}

// States 0 and 2 leave the animation playing and answer a press with a speech. States 1 and 3 hold
// picture 2 and pass the press to clickLink, so setClickLink has to run before this call.
void MapIcon::setState(int32_t state) {
    if (state < 0 || state > 3) return;
    QXLink::store(mouseDownLink, nullptr);
    play();
    if (state == 0 || state == 2) {
        show();
        const QXLinkToObj<MapIcon> l(this, state == 0 ? &MapIcon::unvisitedPressed : &MapIcon::farPressed);
        QXLink::store(mouseDownLink, &l);
        return;
    }
    seekFrame(2);
    show();
    stop();
    QXLink::store(mouseDownLink, clickLink);
    clickable = 1;
    if (state == 3) highlight();
}

// Centres a box of 73 by 60 on the icon's cel 1: for a cel 51 wide and 40 high, dx is 11 and dy is
// 10, so the ring starts 11 left of the icon and 10 above it.
void MapIcon::highlight() {
    if (!highlightAnim) return;
    highlightAnim->play();
    const int32_t dx = (73 - celWidth(1)) / 2;
    const int32_t dy = (60 - celHeight(1)) / 2;
    highlightAnim->setZ(getZ() + 1);
    highlightAnim->moveTo(x() - dx, y() - dy);
    highlightAnim->show();
}

void MapIcon::showVisited() {
    seekFrame(2);
    show();
    stop();
}

void MapIcon::setHoverCursor() {
    if (!clickable) return;
    if (window && window->canvas && gCursorKeeper) window->canvas->setCursor(gCursorKeeper->getCursor(1925));
}

void MapIcon::unvisitedPressed() { playShared(unvisitedSound); }
void MapIcon::farPressed() { playShared(farSound); }

// ---- Map --------------------------------------------------------------------

Map::Map(int32_t z_, const QXLink* link) : RAnimation(14114, 11111, 11111), z(z_) {
    setZ(z);
    closeButton = new RAnimation(14138, 11111, 11111);
    closeButton->setZ(z + 1);
    highlight = new RAnimation(14139, 11111, 11111);
    highlightAnim = highlight;
    QXLink::store(closeLink, link);
    gCurrentMap = this;
}

Map::~Map() {
    EventQ::cancelLinksTo(this);
    shell::drop(closeButton);
    // A newer map may have put its own ring here, so the pointer is cleared only while it still
    // names this map's ring.
    if (highlightAnim == highlight) highlightAnim = nullptr;
    shell::drop(highlight);
    shell::dropSound(gMapFarSound);
    shell::dropSound(gMapUnvisitedSound);
    shell::dropSound(gMapIntroSound);
    shell::dropSound(closeSound);
    delete closeLink;
    closeLink = nullptr;
    gMapPlaceChosen = 0;
    // The loop reads e->next after each drop, so the list is emptied only once the walk is over.
    for (auto* e = icons.head; e; e = e->next) {
        MapIcon* gone = e->item;
        shell::drop(gone);
    }
    icons.clear(false);
    if (gCurrentMap == this) gCurrentMap = nullptr;
}

void Map::open() {
    show();
    play();
    closeButton->show();
    closeButton->play();
    const QXLinkToObj<Map> close(this, &Map::closePressed);
    shell::setMouseDown(closeButton, &close);
    // Made before buildIcons, which hands these pointers to the icons; with the order reversed,
    // the icons of a first map would hold null and their presses would stay silent.
    if (!gMapFarSound) gMapFarSound = new RSound(14127, -1);
    if (!gMapUnvisitedSound) gMapUnvisitedSound = new RSound(14131, -1);
    if (gMapIntroPending) {
        if (!gMapIntroSound) gMapIntroSound = new RSound(14129, -1);
        gMapIntroSound->play();
        gMapIntroPending = 0;
    }
    buildIcons();
    setIconStates();
}

void Map::buildIcons() {
    for (const MapLocation* row = MapLocationTable; row->icon != 0; ++row) {
        MapIcon* icon = new MapIcon(static_cast<int16_t>(row->icon), int32_t(row->world), row->script,
                                    int32_t(row->sceneNumber), int32_t(row->visitedSlot), 0);
        icon->setZ(z + 1);
        icon->farSound = gMapFarSound;
        icon->unvisitedSound = gMapUnvisitedSound;
        icons.addFromHead(icon);
    }
}

// Without a world memory the scene is 0, which stops at the closing row like an unlisted scene
// does. That row's world 0 makes setIconStates treat the player as standing in the hub.
const MapLocation& Map::currentLocation() {
    const int32_t scene = gWorldMem ? gWorldMem->currentScene : 0;
    const MapLocation* row = MapLocationTable;
    for (; row->icon != 0; ++row)
        if (int32_t(row->sceneNumber) == scene) break;
    return *row;
}

void Map::giveClickLink(MapIcon* icon, int32_t state) {
    const QXLinkToObj<Map> link(this, &Map::iconClicked, reinterpret_cast<std::intptr_t>(icon));
    icon->setClickLink(&link);
    icon->setState(state);
}

// Standing in ws103.mps (scene 3700, world 1), that icon gets state 3, the hub 1, the other places
// of world 1 get 1 if visited and 0 if not, and worlds 2 to 4 get 2. From the hub, worlds 1 and 2
// are reachable. In worlds 3 and 4 the hub is far too.
void Map::setIconStates() {
    const MapLocation& here = currentLocation();
    const int32_t world = int32_t(here.world);
    for (auto* e = icons.head; e; e = e->next) {
        MapIcon* icon = e->item;
        if (icon->world == 0) {
            if (world == 0) giveClickLink(icon, 3);
            else if (world == 1 || world == 2) giveClickLink(icon, 1);
            else icon->setState(2);
        } else {
            const bool reachable = icon->world == world || ((icon->world == 1 || icon->world == 2) && world == 0);
            const bool seen = visited(*icon);
            if (!reachable) icon->setState(2);
            else if (icon->sceneNumber == int32_t(here.sceneNumber)) giveClickLink(icon, 3);
            else if (seen) giveClickLink(icon, 1);
            else icon->setState(0);
        }
        // Has to follow setState, which starts the animation playing for state 2. A far place that
        // was visited thus shows picture 2, but a press on it still only plays the far speech.
        if (visited(*icon)) icon->showVisited();
    }
}

// Writes '1' plus the number of set flags at index 5: two flags turn TVR1-1.mps into TVR1-3.mps.
// The count stops at 4, so five flags give stage 5 as four do. Only the number of flags matters,
// not which areas they belong to. Without a player database the digit is 1.
void Map::stageScriptName(const MapIcon& icon, char* out) {
    int32_t count = 0;
    if (playerDB) {
        const PlayerRecord& r = playerDB->current;
        for (int a = 0; a < 5; ++a) {
            int32_t flag = 0;
            if (icon.sceneNumber == int32_t(kEquationScene)) flag = r.stages[a].bridgeUp;
            else if (icon.sceneNumber == int32_t(kBeetleScene)) flag = r.beetleAreas[a].armsDown;
            else flag = r.bridgeAreas[a].TVR3BridgeSealed;
            if (flag != 0) ++count;
        }
    }
    if (count > 4) count = 4;
    copyBounded(out, 14, icon.script);
    if (std::strlen(out) > 5) out[5] = char('1' + count);
}

void Map::iconClicked(std::intptr_t value) {
    MapIcon* icon = reinterpret_cast<MapIcon*>(value);
    if (!icon) return;
    char destination[14];
    if (icon->sceneNumber == int32_t(kEquationScene) || icon->sceneNumber == int32_t(kBeetleScene) ||
        icon->sceneNumber == int32_t(kBridgeScene))
        stageScriptName(*icon, destination);
    else copyBounded(destination, sizeof destination, icon->script);
    setMapSceneName(destination);
    // Set before the close link fires, so that its receiver can read it; deleting the map puts it
    // back to 0.
    gMapPlaceChosen = 1;
    if (gWorldMem) gWorldMem->priorScene = 0;
    if (gameWindow) {
        blackenGameWindow(gameWindow);
        gameWindow->updateEnabled = 0;
    }
    // Stays the last statement, because the receiver may delete this map.
    QXLink::fire(closeLink);
}

void Map::closePressed() {
    shell::dropSound(closeSound);
    closeSound = new RSound(14109, -1);
    const QXLinkToObj<Map> done(this, &Map::closeDone);
    shell::press(closeButton, closeSound, done);
}

void Map::closeDone() {
    shell::dropSound(closeSound);
    QXLink::fire(closeLink);
}

// Ignores worlds and visited flags. It walks the icons already built, so it has no effect before
// open().
void Map::markAllReachable() {
    const MapLocation& here = currentLocation();
    for (auto* e = icons.head; e; e = e->next)
        giveClickLink(e->item, e->item->sceneNumber == int32_t(here.sceneNumber) ? 3 : 1);
}

void Map::requestIntro() { gMapIntroPending = 1; }

void Map::stopSounds() {
    if (gMapIntroSound) gMapIntroSound->stop();
    if (gMapUnvisitedSound) gMapUnvisitedSound->stop();
    if (gMapFarSound) gMapFarSound->stop();
}
