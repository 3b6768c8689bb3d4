/*
 * Builds one beetle board, carries it between visits and tears it down. The constructor loads the
 * art, makes the pieces and hotspots, then either runs the tile cascade or calls restoreState
 * before the introduction starts. saveState and restoreState are a pair that meet in the player's
 * area block, and both work on the arrays indexed by waiting place. A change of puzzle level goes
 * through announceRuleChange, which interrupts the running action before redealForPuzzleLevel
 * replaces the beetles. Speech and animation flows start through runQueue and runWith, which can
 * name a member to call when the action is done.
 */
#include "games/beetles/tvr2scene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actions/actionqueue.h"
#include "actions/charactions.h"
#include "engine/qxscriptable.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "games/beetles/tvr2actions.h"
#include "games/beetles/tvr2beetle.h"
#include "games/beetles/tvr2dataset.h"
#include "games/beetles/tvr2play.h"
#include "games/beetles/tvr2plindo.h"
#include "games/beetles/tvr2shared.h"
#include "games/beetles/tvr2tiles.h"
#include "objects/bgsound.h"
#include "objects/fidgmgr.h"
#include "objects/rambient.h"
#include "objects/rchar/rchar.h"
#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "objects/rtext.h"
#include "platform/random.h"
#include "runtime/alerts.h"
#include "runtime/debugopts.h"
#include "runtime/diskfile.h"
#include "runtime/helpers.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/worldmem.h"

// Both flags are static so that they outlast the scene object, which is built anew on each entry.
int32_t TVR2Scene::introHeardThisRun = 0;
int32_t TVR2Scene::lostSpeechHeard = 0;

void TVR2Scene::resetRunFlags() { introHeardThisRun = lostSpeechHeard = 0; }

namespace {

constexpr char kSharedFile[] = "TVR2.grp";
constexpr int32_t kVisitedInt = 103;
constexpr int32_t kCharacterZ = 15;
constexpr int32_t kMessageColour = 39;

// Takes the zero-based area, so area 0 gives "TVR2-1P.grp". The destructor builds the name again
// to close the same file.
std::string areaFileName(int32_t area) {
    char name[32];
    std::snprintf(name, sizeof name, "TVR2-%dP.grp", int(area + 1));
    return name;
}

int32_t drawRandom() { return platform::nextRandom(); }

// The numbers that differ between the three characters, so that makeCharacter can build them all.
// An arms value of 0 means the character has no separate arms pose.
struct CharacterArt {
    int16_t id;
    int16_t head;
    int32_t headZ;
    int16_t arms;
    int16_t walkOff, climb, comeBack;
    int32_t cursor;
};
constexpr CharacterArt kToolkitArt{TVR2Scene::kToolkitCharacterId, 13419, 16, 13427, 13430, 13482, 13479, 1925};
constexpr CharacterArt kRadioArt{TVR2Scene::kRadioCharacterId, 13418, kCharacterZ, 13426, 13431, 13483, 13480, 1925};
constexpr CharacterArt kGizmarkArt{TVR2Scene::kGizmarkCharacterId, 13795, kCharacterZ, 0, 13432, 13484, 13481, 1926};

// Returns a new character that the caller owns. Head and arms are separate poses with their own
// depth: the toolkit's head sits at 16, one above its arms at 15, while the radio's head shares
// depth 15.
RCharacter* makeCharacter(const CharacterArt& art) {
    auto* c = new RCharacter(art.id, kUseRegPoint, kUseRegPoint, kCharacterZ, 0);
    QXScriptableObject::setClass(c, "RCharacter");
    c->setPose(RCharacter::kHead, art.head, kUseRegPoint, kUseRegPoint);
    c->getPoseAnim(RCharacter::kHead);
    c->setPoseZ(RCharacter::kHead, art.headZ);
    if (art.arms) {
        c->setPose(RCharacter::kArms, art.arms, kUseRegPoint, kUseRegPoint);
        c->getPoseAnim(RCharacter::kArms);
        c->setPoseZ(RCharacter::kArms, kCharacterZ);
    }
    for (int16_t named : {art.walkOff, art.climb, art.comeBack}) c->setAnim(named, kUseRegPoint, kUseRegPoint, nullptr);
    // Walking off and climbing replace the standing poses, so the body is hidden while they run.
    // The comeBack animation is registered above without this setting.
    c->setAnimHidesBody(art.walkOff, 1);
    c->setAnimHidesBody(art.climb, 1);
    c->setCursor(art.cursor);
    return c;
}

// The caller owns the result and has to start it; it is not started here.
RAmbientAnim* makeAmbient(int16_t id, int32_t z) {
    auto* a = new RAmbientAnim(id, kUseRegPoint, kUseRegPoint, z, 0, 0);
    QXScriptableObject::setClass(a, "RAmbientAnim");
    return a;
}

}  // namespace

// ---- construction and destruction ------------------------------------------------

TVR2Scene::TVR2Scene(int16_t n) {
    // The area is zero-based from here on, and it indexes the five-entry tables. A number outside
    // 1 to 5 becomes index 0, so it can't read past them.
    area = n >= 1 && n <= 5 ? n - 1 : 0;
    phase = kIntroduction;
    explainRulesPending = 1;

    // The group files are opened before anything asks for art. The destructor goes the other way
    // round, unloading the group before it closes the files.
    ResourceRegistry::openGroupFile(areaFileName(area).c_str());
    ResourceRegistry::openGroupFile(kSharedFile);
    ResourceRegistry::loadGroup(kSceneGroup + area);
    loadBackground(kBackgrounds[area]);

    // Without a player database the scene counts as not practising, which is why the later uses of
    // playerDB test it again.
    practising = playerDB && playerDB->practice ? 1 : 0;
    level = tvr2::level();
    // Practice leaves the world memory and the player's visited mark as they were.
    if (!practising) {
        if (gWorldMem) gWorldMem->currentScene = kSceneNumber;
        if (playerDB) playerDB->setScriptInt(kVisitedInt, 1);
    }

    if (practising || !playerDB) {
        visit = drawRandom() % 5 + 1;
    } else {
        // Zero means that no visit has been drawn yet. The draw is kept in the player's record so
        // that later builds use the same data set, on which the saved board depends. A random 7
        // gives 7 % 5 + 1 = 3.
        if (playerDB->current.tvr2Visit == 0) playerDB->current.tvr2Visit = int16_t(drawRandom() % 5 + 1);
        visit = playerDB->current.tvr2Visit;
    }
    // A debug value replaces the visit for this scene only; the player's record keeps its own.
    if (dbgTvrVisit() != 0) visit = dbgTvrVisit();
    showDataSetId();

    // Owned by the constructor and used for the beetle count, the message and a fresh board, so it
    // is deleted only at the end.
    TVR2DataSet* dataSet = dataSetInPlay();

    for (int32_t i = 0; i < 2; ++i) {
        ambients[i] = makeAmbient(kAmbients[i], 1);
        ambients[i]->start();
    }
    backgroundLoop = new RSound(kBackgroundLoop, 0);
    backgroundLoop->play();

    tiles = new TVR2Tiles(area, 4, this);
    QXScriptableObject::setClass(tiles, "TVR2Tiles");
    tiles->show();

    // The cap keeps the count within the order and beetles arrays, which hold kMaxBeetles entries.
    beetleCount_ = std::min(dataSet->beetleCount(), kMaxBeetles);
    // Starts with beetle i at place i. All five entries are filled, even when fewer beetles are
    // dealt.
    for (int32_t i = 0; i < kMaxBeetles; ++i) order[i] = uint8_t(i);

    flowerCount = tvr2play::flowerCount(area);
    for (int32_t k = 0; k < flowerCount; ++k) flowers[k] = new TVR2Flower(tvr2play::flowerAnimId(area, k), area, 12);
    flowersLeft = flowerCount;
    for (int32_t k = 0; k < flowerCount; ++k) {
        flowerAnims[k] = makeAmbient(kFlowerDecorations[k], 9);
        flowerAnims[k]->start();
    }

    messageText = new RText(324, 76, kMessageColour, 14, dataSet->message().c_str(), 0, 1, gameWindow);
    QXScriptableObject::setClass(messageText, "RText");
    messageText->setFont("OldStyleSeven", 0, "Oldsss__", 0);
    messageText->setMovable(0);
    messageText->setTouchy(0);
    messageText->hide();

    // The stairs answer a click with the same member as the top strip. Practice builds no top
    // strip, so there this is the link made here that leads to topStripHit.
    const QXLinkToObj<TVR2Scene> stairsClicked(this, &TVR2Scene::topStripHit);
    stairs = new TVR2Stairs(area, 11, &stairsClicked);

    toolkitCharacter = makeCharacter(kToolkitArt);
    radioCharacter = makeCharacter(kRadioArt);
    gizmarkCharacter = makeCharacter(kGizmarkArt);
    gizmarkCharacter->animateSettled = 1;
    const QXLinkToObj<TVR2Scene> toolkitClicked(this, &TVR2Scene::toolkitCharClicked);
    const QXLinkToObj<TVR2Scene> radioClicked(this, &TVR2Scene::radioCharClicked);
    toolkitCharacter->bindEvent("clicked", &toolkitClicked, nullptr);
    radioCharacter->bindEvent("clicked", &radioClicked, nullptr);
    for (RCharacter* c : {toolkitCharacter, radioCharacter, gizmarkCharacter}) c->showPose();

    plindo = new TVR2Plindo(kPlindoRect, 7);
    QXScriptableObject::setClass(plindo, "TVR2Plindo");
    const QXLinkToObj<TVR2Scene> plindoClick(this, &TVR2Scene::plindoClicked);
    plindo->setClickLink(&plindoClick);

    setupFidgets();

    setupToolkitHotspot(kToolkitRect, toolkitCharacter, 16, 18, 1, 13435, 13451);
    setupRadio(kRadioRect, radioCharacter, 16, 13434);
    setupGizmarkHotspot(gizmarkCharacter, 13433, 29);

    if (practising) {
        setupPracticeMapButton(kPracticeMapButton, 17, 10, 10);
    } else {
        topStrip = makeHotspot(kTopStripRect, 2, 1929, &TVR2Scene::topStripHit);
        bottomStrip = makeHotspot(kBottomStripRect, 2, 1933, &TVR2Scene::bottomStripHit);
        waitingRowCover = makeHotspot(kWaitingRowCoverRect, 3, 1924, nullptr);
        // Hidden until beetles wait in the row; restoreState and redealForPuzzleLevel show it when
        // beetlesLeft is above zero.
        waitingRowCover->hide();
    }

    // This choice comes last because restoreState changes the flowers, stairs, message and cover
    // made above. A fresh board starts the introduction when its cascade is done; a restored one
    // has no cascade and starts it at once.
    const BeetleAreaBlock* block = areaBlock();
    if (practising || !block || block->wallInProgress == 0) {
        tiles->loadDataSet(*dataSet);
        runWith(new TileCascadeAction(tiles), &TVR2Scene::playIntroduction);
    } else {
        restoreState();
        playIntroduction();
    }

    delete dataSet;
    setBackgroundSoundId(0);
}

TVR2Scene::~TVR2Scene() {
    // Set before the interruption, since a flow that is cut short may reach an exit, and the exits
    // return at once while this is set.
    tearingDown = 1;
    // What the running action uses goes below: a cascade, a flower walk or
    // a climb that refuses the interruption is let go without its link.
    if (!interruptAction()) dropRunningAction();
    clearBackground();
    // Must come before the deletions, because saveState reads the tiles, beetles, flowers and
    // stairs.
    if (!practising) saveState();
    delete dataSetLabel;
    dataSetLabel = nullptr;
    for (RAmbientAnim*& a : ambients) {
        delete a;
        a = nullptr;
    }
    delete backgroundLoop;
    backgroundLoop = nullptr;
    delete fidgets;
    fidgets = nullptr;
    for (RCharacter** c : {&toolkitCharacter, &radioCharacter, &gizmarkCharacter}) {
        delete *c;
        *c = nullptr;
    }
    delete plindo;
    plindo = nullptr;
    delete tiles;
    tiles = nullptr;
    // Only points into the beetles array, so it is cleared here and never deleted by itself.
    activeBeetle = nullptr;
    for (TVR2Beetle*& b : beetles) {
        delete b;
        b = nullptr;
    }
    for (int32_t k = kMaxFlowers - 1; k >= 0; --k) {
        delete flowers[k];
        flowers[k] = nullptr;
    }
    for (RAmbientAnim*& a : flowerAnims) {
        delete a;
        a = nullptr;
    }
    delete flowerSound;
    flowerSound = nullptr;
    delete messageText;
    messageText = nullptr;
    delete stairs;
    stairs = nullptr;
    for (RCHotSpot** h : {&topStrip, &bottomStrip, &waitingRowCover}) {
        delete *h;
        *h = nullptr;
    }
    ResourceRegistry::unloadGroup(kSceneGroup + area);
    ResourceRegistry::closeGroupFile(areaFileName(area).c_str());
    ResourceRegistry::closeGroupFile(kSharedFile);
}

// Reads the leading digits of the word, so "3x" gives 3. A missing word, one without a number, or
// a value below 1 is reported and plays area 1. A larger value is lowered to 5 here, because the
// constructor would turn 7 into area 1.
QXScriptableObject* TVR2Scene::create() {
    const char* word = QXScriptableObject::nextArg();
    char* end = nullptr;
    const long value = word ? std::strtol(word, &end, 10) : 0;
    int32_t n = int32_t(int16_t(value));
    if (!word || end == word || n < 1) {
        reportScriptError("TVR2Scene: area \"%s\" is not 1 to 5; area 1 is played", word ? word : "");
        n = 1;
    }
    if (n > 5) n = 5;
    return new TVR2Scene(int16_t(n));
}

RCHotSpot* TVR2Scene::makeHotspot(const QXRect& rect, int32_t z, int32_t cursor, void (TVR2Scene::*hit)()) {
    auto* hotspot = new RCHotSpot(rect, 0, gameWindow);
    QXScriptableObject::setClass(hotspot, "RCHotSpot");
    hotspot->setZ(z);
    hotspot->setCursor(cursor);
    // A null member makes a hotspot without a "hit" link, as the waiting row cover needs.
    if (hit) {
        const QXLinkToObj<TVR2Scene> link(this, hit);
        hotspot->bindEvent("hit", &link, nullptr);
    }
    return hotspot;
}

// Makes a new object on each call, and the caller deletes it. It uses the level field, so that
// must be set first.
TVR2DataSet* TVR2Scene::dataSetInPlay() const { return new TVR2DataSet(area, visit, TVR2DataSet::AtLevel{level}); }

// ---- saved game ------------------------------------------------------------------

void TVR2Scene::saveState() {
    BeetleAreaBlock* block = areaBlock();
    // Without a player there is nowhere to save to, and without tiles there is no board to save.
    if (!block || !tiles) return;
    tiles->saveBoard(*block);
    tvr2play::SavedGame game;
    game.beetleCount = beetleCount_;
    for (int32_t i = 0; i < beetleCount_; ++i) {
        game.order[i] = order[i];
        const TVR2Beetle* b = beetles[i];
        // An empty place is skipped and keeps the entry's starting values; the leading 1 below
        // marks a beetle as present.
        if (!b) continue;
        game.beetles[i] = {1, b->column, b->row, b->number, b->colour};
    }
    game.previousColumn = previousCol;
    game.previousRow = previousRow;
    game.flowerCount = flowerCount;
    for (int32_t k = 0; k < flowerCount; ++k) game.flowerEaten[k] = flowers[k] && flowers[k]->eaten ? 1 : 0;
    game.armsDown = stairs && stairs->lowered ? 1 : 0;
    game.level = level;
    tvr2play::saveGame(game, *block);
    // The block lies inside the player's current record, so it has to be filled completely before
    // this write.
    playerDB->WriteCurPData();
}

void TVR2Scene::restoreState() {
    const BeetleAreaBlock* block = areaBlock();
    if (!block) return;
    tiles->restoreBoard(*block);

    // The saved game's own level tells how many beetles it dealt.
    const int32_t savedLevel = block->puzzleLevel >= 1 && block->puzzleLevel <= 4 ? block->puzzleLevel : level;
    // The constructor counted the beetles for the present level. The count is corrected before
    // restoreGame and waitingRowX use it. A saved level outside 1 to 4 falls back to the present
    // one.
    if (savedLevel != level) {
        const TVR2DataSet saved(area, visit, TVR2DataSet::AtLevel{savedLevel});
        beetleCount_ = std::min(saved.beetleCount(), kMaxBeetles);
    }
    std::vector<std::string> problems;
    const tvr2play::SavedGame game =
        tvr2play::restoreGame(*block, beetleCount_, flowerCount, level, tiles, &problems);
    // Problems are logged and the restore goes on with the game that restoreGame returned.
    for (const std::string& p : problems) gameLog("TVR2Scene: area %d: %s", int(area + 1), p.c_str());

    for (int32_t i = 0; i < kMaxBeetles; ++i) order[i] = game.order[i];
    beetlesLeft = 0;
    for (int32_t i = 0; i < beetleCount_; ++i) {
        const tvr2play::SavedBeetle& s = game.beetles[i];
        if (!s.present) continue;
        auto* b = new TVR2Beetle(s.number, s.colour, tvr2play::waitingRowX(beetleCount_, i), 13, this);
        beetles[i] = b;
        ++beetlesLeft;
        // A negative column marks a beetle still waiting. One with a cell becomes the active
        // beetle, and its first grab counts as already spoken about.
        if (s.column < 0) {
            b->showOffBoard();
        } else {
            b->placeOnCell(s.column, s.row);
            activeBeetle = b;
            firstGrabSpoken = 1;
        }
    }
    previousCol = game.previousColumn;
    previousRow = game.previousRow;
    enableBeetles();
    for (int32_t k = 0; k < flowerCount; ++k) {
        if (!game.flowerEaten[k]) continue;
        flowers[k]->removeEaten();
        // Decorations go from the end, whichever flower was eaten. With flowers 0 and 2 of three
        // eaten, flowersLeft falls from 3 to 1 and only decoration 0 stays.
        if (flowersLeft > 0) dropLastDecoration();
    }
    if (game.armsDown) {
        stairs->setLowered();
        messageText->show();
    }
    // The level of the restored game may differ from the player's present setting.
    // redealForPuzzleLevel finds that difference by comparing this field with tvr2::level().
    level = game.level;
    if (waitingRowCover) waitingRowCover->setVisible(beetlesLeft > 0 ? 1 : 0);
    writeBeetleOrder();
}

void TVR2Scene::dropLastDecoration() {
    if (flowersLeft <= 0) return;
    // Lowering the count first makes it the index of the last one shown: 3 becomes 2, and entry 2
    // is deleted.
    --flowersLeft;
    delete flowerAnims[flowersLeft];
    flowerAnims[flowersLeft] = nullptr;
}

// ---- level change ----------------------------------------------------------------

int32_t TVR2Scene::redealForPuzzleLevel() {
    const int32_t current = tvr2::level();
    if (current == level) return 0;
    // Stored even when the board is solved and stays as it is, so that the same change isn't
    // handled again at the next call.
    level = current;
    if (phase == kSolvedNow || phase == kSolvedBefore) return 0;
    if (area == 3 || area == 4) tiles->reloadTileArt();
    TVR2DataSet* dataSet = dataSetInPlay();
    tiles->loadDataSet(*dataSet);
    const int32_t count = std::min(dataSet->beetleCount(), kMaxBeetles);
    delete dataSet;
    // A deal of another size fills every place, in the data set's order.
    const bool resized = count != beetleCount_;
    if (resized) {
        beetleCount_ = count;
        for (int32_t i = 0; i < kMaxBeetles; ++i) order[i] = uint8_t(i);
    }

    // The place and cell of the active beetle are noted before the old beetles are deleted.
    // Without an active beetle they are all -1.
    int32_t activePlace = placeOf(activeBeetle);
    const int32_t activeColumn = activeBeetle ? activeBeetle->column : -1;
    const int32_t activeRow = activeBeetle ? activeBeetle->row : -1;
    bool held[kMaxBeetles] = {};
    // Records which places still had a beetle, so that a deal of the same size doesn't bring back
    // those already gone. A resized deal counts every place as held.
    for (int32_t i = 0; i < kMaxBeetles; ++i) held[i] = resized || beetles[i] != nullptr;
    activeBeetle = nullptr;
    for (TVR2Beetle*& b : beetles) {
        delete b;
        b = nullptr;
    }

    dealBeetles();
    enableBeetles();
    // Starts from the full deal and drops by one for each beetle removed below. If places 1 and 3
    // of five were empty, it ends at 3.
    beetlesLeft = beetleCount_;
    // In a smaller deal the active beetle moves to the last place: from place 4 with three beetles
    // it becomes place 2.
    if (activePlace >= beetleCount_) activePlace = beetleCount_ - 1;  // -1 for an empty deal
    for (int32_t i = 0; i < beetleCount_; ++i) {
        if (!beetles[i]) continue;
        if (!held[i] && i != activePlace) {
            delete beetles[i];
            beetles[i] = nullptr;
            --beetlesLeft;
            continue;
        }
        if (i == activePlace) {
            activeBeetle = beetles[i];
            activeBeetle->placeOnCell(activeColumn, activeRow);
        } else {
            beetles[i]->showOffBoard();
        }
    }
    if (waitingRowCover) waitingRowCover->setVisible(beetlesLeft > 0 ? 1 : 0);
    showDataSetId();
    return 1;
}

void TVR2Scene::gizmarkClosed() {
    SScene::gizmarkClosed();
    announceRuleChange();
}

void TVR2Scene::announceRuleChange() {
    // Kept because the interruption below may itself change the level; comparing with this value
    // still shows that a change took place.
    const int32_t old = level;
    if (tvr2::level() == old) return;
    // The running action may move a beetle the re-deal replaces: it goes
    // first, and when it refuses the next closing deals again. A flow it
    // cuts short may re-deal on its way (the tool offer does); the words
    // follow either way.
    if (!interruptAction()) return;
    redealForPuzzleLevel();
    if (level == old || phase == kSolvedNow || phase == kSolvedBefore) return;
    const int32_t set = artSet();
    // Only entering or leaving level 3 has words. Any other change, such as 1 to 2, runs an empty
    // queue and says nothing.
    if (level == 3 && old != 3)
        runQueue({eyes(), says(nullptr, 13662), says(nullptr, 13663), says(nullptr, 13664),
                  says(toolkitCharacter, tvr2play::ruleEntrySpeech(set))},
                 nullptr);
    else if (old == 3 && level != 3)
        runQueue({eyes(), says(nullptr, 13662), says(nullptr, 13665), says(nullptr, 13666),
                  says(toolkitCharacter, tvr2play::ruleExitSpeech(set))},
                 nullptr);
    else
        runQueue({}, nullptr);
}

// ---- keys and exits --------------------------------------------------------------

void TVR2Scene::keyPressed() {
    // This character reaches the base scene only once the running action has given way; if the
    // action refuses, the key press is dropped. Other keys pass straight on.
    if (currentEventChar() == 0x11 && !interruptAction()) return;
    SScene::keyPressed();
}

void TVR2Scene::exitForward() {
    if (tearingDown) return;
    if (gameWindow) {
        blackenGameWindow(gameWindow);
        gameWindow->updateEnabled = 0;
    }
    // The prior scene carries the area, so index 2 gives 13402, while currentScene was set to the
    // plain 13400.
    if (gWorldMem) gWorldMem->priorScene = kSceneNumber + area;
    trigger(practising ? "gotoPracticeMap" : "goForward");
}

void TVR2Scene::exitBack() {
    if (tearingDown) return;
    if (gWorldMem) gWorldMem->priorScene = kSceneNumber + area;
    trigger("goBack");
}

// ---- debug outputs ---------------------------------------------------------------

void TVR2Scene::showDataSetId() {
    const char* file = dbgTvr2OutputFile();
    const bool toFile = file && *file;
    // The file and the label are separate outputs, and either one is enough to go on.
    if (!toFile && !dbgDisplayDataSets()) return;
    const std::string code = tvr2play::dataSetCode(area, level, visit);
    if (toFile) {
        DiskFile out(file, true, true);
        if (out.isOpen()) out.writeLine(code.c_str());
    }
    // The old label goes first, so that a re-deal doesn't leave two codes on top of each other.
    delete dataSetLabel;
    dataSetLabel = nullptr;
    if (dbgDisplayDataSets()) {
        dataSetLabel = new RText(590, 460, 255, 12, code.c_str(), 0, 0, gameWindow);
        QXScriptableObject::setClass(dataSetLabel, "RText");
        dataSetLabel->setZ(32700);
    }
}

void TVR2Scene::writeBeetleOrder() {
    const char* file = dbgBeetleScrambleOrderFile();
    if (!file || !*file) return;
    DiskFile out(file, true, true);
    if (!out.isOpen()) return;
    // Goes through the places and looks up which data set beetle sits in each, the reverse of the
    // order array. With order {2, 0, 1}, place 0 gives 1, place 1 gives 2 and place 2 gives 0. An
    // empty place writes the index alone.
    for (int32_t s = 0; s < beetleCount_; ++s) {
        int32_t i = 0;
        while (i < beetleCount_ && order[i] != s) ++i;
        char line[64];
        if (const TVR2Beetle* b = beetles[s]) {
            const char* word = tvr2::colourWord(b->colour);
            std::snprintf(line, sizeof line, "%d %s %d", int(i), word ? word : "", int(b->number + 1));
        } else {
            std::snprintf(line, sizeof line, "%d", int(i));
        }
        out.writeLine(line);
    }
}

// ---- helpers ---------------------------------------------------------------------

int32_t TVR2Scene::artSet() const { return tvr2::artSet(area, level); }

Action* TVR2Scene::says(RCharacter* speaker, int32_t speech) {
    return new SpeechAction(speaker ? speaker : static_cast<RCharacter*>(plindo), int16_t(speech));
}

Action* TVR2Scene::eyes() { return new TVR2OpenEyesAction(plindo); }

void TVR2Scene::runQueue(std::initializer_list<Action*> actions, void (TVR2Scene::*next)()) {
    runWith(owningQueueOf(actions), next);
}

// Without a member to call, the action runs with a null link, as there is nothing to bind.
void TVR2Scene::runWith(Action* action, void (TVR2Scene::*next)()) {
    if (!next) {
        runAction(action, nullptr);
        return;
    }
    const QXLinkToObj<TVR2Scene> done(this, next);
    runAction(action, &done);
}

// The null test matters: empty places are null too, so a null beetle would otherwise match the
// first of them.
int32_t TVR2Scene::placeOf(const TVR2Beetle* beetle) const {
    for (int32_t i = 0; i < kMaxBeetles; ++i)
        if (beetle && beetles[i] == beetle) return i;
    return -1;
}

// Points into the player's record and isn't owned. It is null without a player database, so
// callers must test it.
BeetleAreaBlock* TVR2Scene::areaBlock() const { return playerDB ? &playerDB->current.beetleAreas[area] : nullptr; }

// ---- registration ----------------------------------------------------------------

namespace {

// Set to null before any constructor of a static object runs, so the registration below can rely
// on its value.
QXSR* sceneClass = nullptr;

// Ties the registration to the life of a static object: the script class is added during static
// initialisation and removed at program exit.
struct SceneModule {
    SceneModule() { registerTVR2SceneClass(); }
    ~SceneModule() { unregisterTVR2SceneClass(); }
};

SceneModule sceneModule;

}  // namespace

void registerTVR2SceneClass() {
    // A second call does nothing, so the class is never registered twice.
    if (!sceneClass) sceneClass = new QXSR("TVR2Scene", TVR2Scene::create);
}

void unregisterTVR2SceneClass() {
    delete sceneClass;
    // Cleared so that another call deletes nothing and the class can be registered again.
    sceneClass = nullptr;
}
