/*
 * Runs the practice scene as a chain of screens: level selection, map of places, and a stage menu
 * for the number games. start() picks the first screen, build() draws the map and is used again on
 * the way back from a menu, and clearScreen() removes the map's icons and buttons. Each way of
 * choosing ends with a name in gPracticeScriptName followed by the event "scriptSelected", whose
 * receiver can read the name through "mapScene". The member submenu ties a pressed stage picture
 * to its table entry and is -1 while no menu is open.
 */
#include "scenes/practicemap.h"

#include <cstdio>
#include <cstring>

#include "framework/core/qxapp.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxbackground.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "runtime/dialogs.h"
#include "runtime/eventq.h"
#include "runtime/helpers.h"
#include "runtime/mouseblocker.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/released.h"
#include "runtime/worldmem.h"
#include "scenes/cheats.h"
#include "scenes/gizmark.h"
#include "scenes/levelscn.h"
#include "scenes/map.h"
#include "scenes/mapscene.h"
#include "scenes/scenebackground.h"
#include "scenes/shellparts.h"

// The scene number is matched against the pressed icon; the stage pictures and scripts stand in
// stage order, so a stage's index is its position here. Pictures have to be read from the table
// and not counted up from the first: the last entry goes from 15033 to 15047.
const PracticeSubmenu PracticeSubmenuTable[kPracticeSubmenus] = {
    {kEquationScene,
     9230,
     9236,
     {{9231, "TVR1-1.mps"}, {9232, "TVR1-2.mps"}, {9233, "TVR1-3.mps"}, {9234, "TVR1-4.mps"}, {9235, "TVR1-5.mps"}}},
    {kBeetleScene,
     13798,
     13804,
     {{13799, "TVR2-1.mps"}, {13800, "TVR2-2.mps"}, {13801, "TVR2-3.mps"}, {13802, "TVR2-4.mps"},
      {13803, "TVR2-5.mps"}}},
    {kBridgeScene,
     15029,
     15048,
     {{15030, "TVR3-1.mps"}, {15031, "TVR3-2.mps"}, {15032, "TVR3-3.mps"}, {15033, "TVR3-4.mps"},
      {15047, "TVR3-5.mps"}}},
};

char gPracticeScriptName[14] = {};
QXColor gPracticePalette[kPaletteSize];
int32_t gPracticeIntroPending = 1;

namespace {

// One list for opening and closing, so that every group file the scene opens is also closed by its
// destructor.
const char* const kPracticeFiles[] = {"map.grp", "Ls.grp", kPracticeGroupFile};

}  // namespace

PracticeMap::PracticeMap() {
    if (gameWindow && gameWindow->background) {
        // Removes the press handler left on the background, so that a click beside the icons does
        // not reach an earlier scene's handler.
        delete gameWindow->background->mouseDownLink;
        gameWindow->background->mouseDownLink = nullptr;
    }
    openFiles();
    clickSound = new RSound(kPracticeClickSound, -1);
    introSound = new RSound(kPracticeIntroSound, -1);
    CheatManager::setScene(this, &PracticeMap::jumpChosen);
}

PracticeMap::~PracticeMap() {
    CheatManager::clearScene(this);
    EventQ::cancelLinksTo(this);
    // A key pressed before the next scene sets its own must not reach us.
    if (gameWindow) {
        QXLink* keys = gameWindow->keyDownLink();
        if (keys && keys->target() == this) gameWindow->setKeyDownLink(nullptr);
    }
    dropButtons();
    if (gizmark) {
        releaseForDeletion(gizmark);
        gizmark = nullptr;
    }
    shell::dropSound(introSound);
    shell::dropSound(clickSound);
    dropIcons();
    dropStageMenu();
    if (levels) {
        releaseForDeletion(levels);
        levels = nullptr;
    }
    // The level selection changes only the record in memory; this call is where the scene has the
    // player's data written.
    if (playerDB) playerDB->WriteCurPData();
    for (const char* f : kPracticeFiles) ResourceRegistry::closeGroupFile(f);
}

void PracticeMap::declareMembers() {
    const QXLinkToObj<PracticeMap> begin(this, &PracticeMap::start);
    addMethodProperty("start", &begin);
    // The write side of "mapScene" goes to ignoreText, so a script can read the chosen name but
    // not change it.
    const QXLinkToObj<PracticeMap> nothing(this, &PracticeMap::ignoreText), read(this, &PracticeMap::getMapScene);
    addDataProperty("mapScene", &nothing, &read);
    addEventProperty("goToSignin");
    addEventProperty("scriptSelected");
}

QXScriptableObject* PracticeMap::create() { return new PracticeMap; }

// The link value is the address of the reader's buffer, which must have room for kGetBufferSize
// bytes.
void PracticeMap::getMapScene(std::intptr_t buffer) {
    std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "%s", gPracticeScriptName);
}

// The level selection closes "Ls.grp" behind it, so the files are opened
// again before every background (opening an open file does nothing).
void PracticeMap::openFiles() {
    for (const char* f : kPracticeFiles) ResourceRegistry::openGroupFile(f);
}

// ---- start and the level selection -------------------------------------------

void PracticeMap::start() {
    if (gameWindow) gameWindow->inputBlocked = 0;
    setMouseBlocker(1);
    // A choice or a sign-out leaves updates switched off, so they are switched on again before the
    // first background is shown.
    if (gameWindow) gameWindow->updateEnabled = 1;
    loadBackground(kPracticeBackground);
    if (gWorldMem && gWorldMem->inPracticeMode() == 0) {
        // Practice mode is on before the panel is made, because the panel has a sign that belongs
        // to practice mode only. The map is not built here; that waits for levelsChosen.
        gWorldMem->setInPracticeMode(1);
        const QXLinkToObj<PracticeMap> done(this, &PracticeMap::levelsChosen);
        levels = new LevelScn(10, &done, 0);
    } else {
        build();
        playIntroOnce();
    }
    if (gWorldMem) gWorldMem->setInPracticeMode(1);
}

void PracticeMap::levelsChosen() {
    if (levels) {
        // Inside its own done link.
        releaseForDeletion(levels);
        // Cleared so that the destructor does not release the same panel a second time.
        levels = nullptr;
    }
    build();
    playIntroOnce();
}

void PracticeMap::loadBackground(int32_t id) {
    openFiles();
    showScenePicture(id, gPracticePalette, QXColor(0, 0, 0, -1));
}

// ---- the map -------------------------------------------------------------------

void PracticeMap::build() {
    // Loaded again even after start() did so, because the level selection or a stage menu may have
    // been on screen since. The old buttons go before new ones are made, and buildIcons does the
    // same for the icons, so build() can be called repeatedly.
    loadBackground(kPracticeBackground);
    dropButtons();
    gizmarkButton = shell::playedPicture(kPracticeGizmarkButton, 10);
    const QXLinkToObj<PracticeMap> giz(this, &PracticeMap::gizmarkPressed), out(this, &PracticeMap::signOutPressed);
    shell::setMouseDown(gizmarkButton, &giz);
    gizmarkButton->setCursor(1926);
    signOutButton = shell::playedPicture(kPracticeSignOutButton, 10);
    shell::setMouseDown(signOutButton, &out);
    signOutButton->setCursor(1925);
    buildIcons();
    setFullWindowCursor(1924, 0);
    if (gameWindow) {
        const QXLinkToObj<PracticeMap> keys(this, &PracticeMap::keyPressed);
        gameWindow->setKeyDownLink(&keys);
    }
}

void PracticeMap::buildIcons() {
    dropIcons();
    for (const MapLocation* row = MapLocationTable; row->icon != 0; ++row) {
        MapIcon* icon = new MapIcon(static_cast<int16_t>(row->icon), int32_t(row->world), row->script,
                                    int32_t(row->sceneNumber), int32_t(row->visitedSlot), int32_t(row->practice));
        QXScriptableObject::setClass(icon, "RAnimation");
        icon->setZ(10);
        icons.addFromHead(icon);
        // A place not offered for practice, such as ws101.mps, keeps its icon in the list but
        // stays hidden, as the MapIcon constructor left it. The others get state 1 whatever the
        // player has visited, and the click link comes first because setState passes it on to the
        // mouse-down link.
        if (!row->practice) continue;
        const QXLinkToObj<PracticeMap> clicked(this, &PracticeMap::iconClicked, reinterpret_cast<std::intptr_t>(icon));
        icon->setClickLink(&clicked);
        icon->setState(1);
    }
}

void PracticeMap::playIntroOnce() {
    if (!gPracticeIntroPending) return;
    gPracticeIntroPending = 0;
    if (introSound) introSound->play();
}

void PracticeMap::dropIcons() {
    for (auto* e = icons.head; e; e = e->next) {
        MapIcon* gone = e->item;
        shell::drop(gone);
    }
    icons.clear(false);
}

void PracticeMap::dropButtons() {
    shell::drop(gizmarkButton);
    shell::drop(signOutButton);
}

void PracticeMap::clearScreen() {
    if (gameWindow) blackenGameWindow(gameWindow);
    dropIcons();
    dropButtons();
}

// ---- choosing -------------------------------------------------------------------

void PracticeMap::choose(const char* script) {
    // The name is stored before the event fires, since the receiver may read "mapScene" at once.
    copyBounded(gPracticeScriptName, sizeof gPracticeScriptName, script);
    trigger("scriptSelected");
}

// A number game leads to its stage menu and returns there, because showSubmenu has already dropped
// the icon.
void PracticeMap::iconClicked(std::intptr_t value) {
    const auto* icon = reinterpret_cast<const MapIcon*>(value);
    if (!icon) return;
    for (int i = 0; i < kPracticeSubmenus; ++i)
        if (uint32_t(icon->sceneNumber) == PracticeSubmenuTable[i].sceneNumber) {
            showSubmenu(i);
            return;
        }
    if (gameWindow) gameWindow->updateEnabled = 0;
    // 'p' before the first '.', cut to the name's 13 characters.
    char name[sizeof gPracticeScriptName] = {};
    // For ws103.mps the stem is 5 characters long and the result is ws103p.mps; a name without a
    // dot just gets the 'p' at its end. The name is built before clearScreen, which drops the icon
    // that holds the script.
    const char* dot = std::strchr(icon->script, '.');
    const size_t stem = dot ? size_t(dot - icon->script) : std::strlen(icon->script);
    std::snprintf(name, sizeof name, "%.*sp%s", int(stem), icon->script, dot ? dot : "");
    copyBounded(gPracticeScriptName, sizeof gPracticeScriptName, name);
    clearScreen();
    if (gameWindow) blackenGameWindow(gameWindow);
    trigger("scriptSelected");
}

void PracticeMap::showSubmenu(int32_t entry) {
    if (entry < 0 || entry >= kPracticeSubmenus) return;
    const PracticeSubmenu& m = PracticeSubmenuTable[entry];
    if (introSound) introSound->stop();
    clearScreen();
    if (gameWindow) blackenGameWindow(gameWindow);
    loadBackground(int32_t(m.background));
    dropStageMenu();
    // Remembered for stageChosen, because the stage pictures carry only their stage index as link
    // value.
    submenu = entry;
    for (int i = 0; i < kPracticeStages; ++i) {
        const QXLinkToObj<PracticeMap> chosen(this, &PracticeMap::stageChosen, i);
        stagePictures[i] = menuPicture(m.stages[i].picture, chosen);
    }
    const QXLinkToObj<PracticeMap> back(this, &PracticeMap::backPressed);
    backButton = menuPicture(static_cast<int16_t>(m.backButton), back);
}

// At its stored position and z, played and shown.
RAnimation* PracticeMap::menuPicture(int16_t id, const QXLink& pressed) {
    RAnimation* a = new RAnimation(id, 11111, 11111);
    QXScriptableObject::setClass(a, "RAnimation");
    a->setCursor(1925);
    shell::setMouseDown(a, &pressed);
    a->play();
    a->show();
    return a;
}

void PracticeMap::dropStageMenu() {
    for (RAnimation*& a : stagePictures) shell::drop(a);
    shell::drop(backButton);
}

// With entry 1 open, stage index 2 chooses TVR2-3.mps. Stage scripts are used as the table has
// them, without the added 'p'. A press that arrives with no menu open or an index outside 0 to 4
// is ignored.
void PracticeMap::stageChosen(std::intptr_t stage) {
    if (submenu < 0 || stage < 0 || stage >= kPracticeStages) return;
    const char* script = PracticeSubmenuTable[submenu].stages[stage].script;
    if (gameWindow) {
        blackenGameWindow(gameWindow);
        gameWindow->updateEnabled = 0;
    }
    dropStageMenu();
    submenu = -1;
    choose(script);
}

// Goes through build() and not start(), so neither the level selection nor the intro speech comes
// up again.
void PracticeMap::submenuBack() {
    if (gameWindow) blackenGameWindow(gameWindow);
    dropStageMenu();
    submenu = -1;
    build();
}

// Serves both the map's own button and the Gizmark's sign-out link. The event comes last, since
// its receiver may end this scene.
void PracticeMap::signOut() {
    if (gameWindow) blackenGameWindow(gameWindow);
    clearScreen();
    if (gameWindow) gameWindow->updateEnabled = 0;
    trigger("goToSignin");
}

// ---- the press buttons and the Gizmark ---------------------------------------

void PracticeMap::gizmarkPressed() {
    const QXLinkToObj<PracticeMap> l(this, &PracticeMap::openGizmark);
    shell::press(gizmarkButton, clickSound, l);
}

void PracticeMap::signOutPressed() {
    const QXLinkToObj<PracticeMap> l(this, &PracticeMap::signOut);
    shell::press(signOutButton, clickSound, l);
}

void PracticeMap::backPressed() {
    const QXLinkToObj<PracticeMap> l(this, &PracticeMap::submenuBack);
    shell::press(backButton, clickSound, l);
}

void PracticeMap::openGizmark() {
    // A press while a Gizmark is open must not make a second one, as the pointer to the first
    // would be lost.
    if (gizmark) return;
    const QXLinkToObj<PracticeMap> close(this, &PracticeMap::gizmarkClosed), out(this, &PracticeMap::signOut),
        mapped(this, &PracticeMap::mapChosen);
    gizmark = new Gizmark(20, &close, &out, &mapped, 1);
}

void PracticeMap::gizmarkClosed() {
    if (!gizmark) return;
    // Inside the Gizmark's own close link.
    releaseForDeletion(gizmark);
    gizmark = nullptr;
}

void PracticeMap::mapChosen() { choose("map.mps"); }

// The jump's name lies in gMapSceneName, but this scene's "mapScene" reads gPracticeScriptName, so
// choose() copies it across.
void PracticeMap::jumpChosen() { choose(gMapSceneName); }

// Only character code 0x11 is handled. The program quits if dialog 146 returns 1; with another
// answer the scene carries on.
void PracticeMap::keyPressed() {
    if (currentEventChar() != 0x11) return;
    stopSystemSound();
    if (showDialog(146) == 1 && theApp) theApp->quit();
}

namespace {

// Constructed before main runs, this object ties the script class name to the factory function.
QXSR practiceMapClass("PracticeMap", PracticeMap::create);

}  // namespace
