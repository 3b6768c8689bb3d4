/*
 * Runs a menu that gives way to one panel at a time. A button hit enters GZMenuScn::buttonHit,
 * which handles quitting and music itself and passes the rest to Gizmark::choose; that deletes the
 * menu and opens a panel whose close link is panelClosed, which deletes the panel and normally
 * builds a new menu. Links to the owner may delete the Gizmark during the call, so code after them
 * must not touch members unless it has checked for that. Both destructors cancel queued links
 * before releasing what they own.
 */
#include "scenes/gizmark.h"

#include <cstdlib>

#include "framework/core/qxapp.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxtwindow.h"
#include "objects/bgsound.h"
#include "objects/ralarm.h"
#include "objects/rambient.h"
#include "objects/ranimation.h"
#include "objects/rchotspot.h"
#include "objects/rpbutton.h"
#include "objects/rsound.h"
#include "platform/random.h"
#include "runtime/dialogs.h"
#include "runtime/eventq.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/released.h"
#include "scenes/clubpanel.h"
#include "scenes/levelscn.h"
#include "scenes/map.h"
#include "scenes/progressreport.h"
#include "scenes/settingspanel.h"
#include "scenes/shellparts.h"

namespace {

constexpr int16_t kHints[3] = {14110, 14111, 14112};

const char* const kPanelFiles[] = {"pr.grp", "cd.grp", "settings.grp"};

// Clears the caller's pointer, then unhooks and stops the alarm before handing it over for later
// deletion, so that it cannot call back into the destroyed menu while it waits. A null alarm is
// accepted.
void dropAlarm(RAlarm*& alarm) {
    RAlarm* a = alarm;
    alarm = nullptr;
    if (!a) return;
    a->setDoneLink(nullptr);
    a->running = 0;
    releaseForDeletion(a);
}

}  // namespace

// ---- GZMenuScn ----------------------------------------------------------------

GZMenuScn::GZMenuScn(int32_t z, Gizmark* owner) : gizmark(owner) {
    picture = shell::stillPicture(14100, 11111, 11111, z + 1);
    const QXLinkToObj<GZMenuScn> press(this, &GZMenuScn::buttonPressed);
    for (int i = 0; i < kGizmarkButtons; ++i) {
        RPButton* b = new RPButton(QXPoint{11111, 11111}, kGizmarkButtonPictures[i], gameWindow);
        QXScriptableObject::setClass(b, "RPButton");
        b->setZ(z + 2);
        b->show();
        // The index is bound as the link's argument, so the order of kGizmarkButtonPictures must
        // match the choice enum: index 3 arrives in buttonHit as kGizmarkMap.
        const QXLinkToObj<GZMenuScn> hit(this, &GZMenuScn::buttonHit, i);
        b->setHitLink(&hit);
        b->setPressLink(&press);
        buttons[i] = b;
    }
    // Of the two music buttons one is shown: while muted, the one that switches music on.
    if (isBackgroundSoundMuted()) buttons[kGizmarkMusicOff]->hide();
    else buttons[kGizmarkMusicOn]->hide();
    const QXRect all{0, 0, trinketWindowWidth(gameWindow), trinketWindowHeight(gameWindow)};
    closeHotspot = new RCHotSpot(all, 0, gameWindow);
    QXScriptableObject::setClass(closeHotspot, "RCHotSpot");
    closeHotspot->setZ(z);
    closeHotspot->show();
    closeHotspot->setCursor(1925);
    // Choice 12 lies outside the button indices 0 to 10; the hotspot lies below the picture and
    // buttons, catching clicks beside them.
    const QXLinkToObj<GZMenuScn> outside(this, &GZMenuScn::buttonHit, kGizmarkOutside);
    closeHotspot->setClickLink(&outside);
    hintAlarm = new RAlarm(7);
    const QXLinkToObj<GZMenuScn> hint(this, &GZMenuScn::playHint);
    hintAlarm->setDoneLink(&hint);
    hintAlarm->start();
}

GZMenuScn::~GZMenuScn() {
    EventQ::cancelLinksTo(this);
    shell::drop(picture);
    for (RPButton*& b : buttons) shell::drop(b);
    shell::drop(closeHotspot);
    shell::dropSound(hintSound);
    dropAlarm(hintAlarm);
}

// Clearing firstTime keeps greetingDone from starting the introduction once the player has already
// begun to use the menu.
void GZMenuScn::buttonPressed() {
    gizmark->firstTime = 0;
    gizmark->playSpeech(14105);
}

void GZMenuScn::buttonHit(std::intptr_t choice) {
    // Choices may delete this menu (and the Gizmark): nothing of this
    // object is used after them.
    Gizmark* owner = gizmark;
    switch (choice) {
        case kGizmarkQuit:
            stopSystemSound();
            // Dialog result 1 quits; any other leaves the menu as it is.
            if (showDialog(147) == 1 && theApp) theApp->quit();
            return;
        case kGizmarkMusicOff:
            setBackgroundSoundMuted(1);
            buttons[kGizmarkMusicOff]->hide();
            buttons[kGizmarkMusicOn]->show();
            return;
        case kGizmarkMusicOn:
            setBackgroundSoundMuted(0);
            buttons[kGizmarkMusicOn]->hide();
            buttons[kGizmarkMusicOff]->show();
            return;
        case kGizmarkSignOut:
            stopSystemSound();
            if (showDialog(141) == 2) return;
            owner->choose(kGizmarkSignOut);
            return;
        default:
            owner->choose(int32_t(choice));
            return;
    }
}

void GZMenuScn::playHint() {
    shell::dropSound(hintSound);
    hintSound = new RSound(kHints[platform::nextRandom() % 3], -1);
    const QXLinkToObj<GZMenuScn> done(this, &GZMenuScn::hintDone);
    hintSound->setDoneLink(&done);
    hintSound->play();
}

void GZMenuScn::hintDone() {
    RSound* s = hintSound;
    hintSound = nullptr;
    delete s;
    // Rearmed when the hint has ended, so the 7 s count from the end of the sound, not its start.
    hintAlarm->seconds = 7;
    hintAlarm->start();
}

// ---- Gizmark ------------------------------------------------------------------

Gizmark::Gizmark(int32_t z_, const QXLink* close, const QXLink* signOut, const QXLink* mapped, int32_t noMap_)
    : z(z_), noMap(noMap_) {
    if (!noMap) ResourceRegistry::openGroupFile("map.grp");
    for (const char* f : kPanelFiles) ResourceRegistry::openGroupFile(f);
    ResourceRegistry::openGroupFile("Gizmark.grp");
    ResourceRegistry::loadGroup(14100);
    QXLink::store(closeLink, close);
    QXLink::store(signOutLink, signOut);
    QXLink::store(mapLink, mapped);
    menu = new GZMenuScn(z, this);
    if (playerDB) {
        // Read before the flag is set on the next line; without a player record firstTime stays 0
        // and no introduction plays.
        firstTime = playerDB->current.gizmarkOpened == 0;
        playerDB->current.gizmarkOpened = 1;
    }
    greetingSound = new RSound(14116, -1);
    const QXLinkToObj<Gizmark> greeted(this, &Gizmark::greetingDone);
    greetingSound->setDoneLink(&greeted);
    greetingSound->play();
}

Gizmark::~Gizmark() {
    // Tells a panelClosed still on the call stack that its object is gone.
    if (deletedFlag_) *deletedFlag_ = true;
    EventQ::cancelLinksTo(this);
    dropMenu();
    delete club;
    delete levels;
    delete progress;
    delete credits;
    delete settings;
    delete map;
    club = nullptr;
    levels = nullptr;
    progress = nullptr;
    credits = nullptr;
    settings = nullptr;
    map = nullptr;
    delete closeLink;
    delete signOutLink;
    delete mapLink;
    delete levelChangeLink;
    closeLink = signOutLink = mapLink = levelChangeLink = nullptr;
    shell::dropSound(greetingSound);
    shell::dropSound(speechSound);
    if (!noMap) ResourceRegistry::closeGroupFile("map.grp");
    for (const char* f : kPanelFiles) ResourceRegistry::closeGroupFile(f);
    ResourceRegistry::unloadGroup(14100);
    ResourceRegistry::closeGroupFile("Gizmark.grp");
}

void Gizmark::dropMenu() {
    delete menu;
    menu = nullptr;
}

// Expects a choice that buttonHit forwards; quit and the music choices would drop the menu here
// and open nothing. Called from the menu it deletes, so the caller must return without touching
// its own members.
void Gizmark::choose(int32_t choice) {
    dropMenu();
    const QXLinkToObj<Gizmark> closed(this, &Gizmark::panelClosed);
    switch (choice) {
        case kGizmarkMap:
            if (noMap) {
                QXLink::fire(mapLink);
                return;
            }
            map = new Map(z, &closed);
            map->open();
            return;
        case kGizmarkClub:
            club = new ClubScn(z, &closed);
            return;
        case kGizmarkProgress:
            progress = new ProgressReport(z, &closed);
            progress->open();
            return;
        case kGizmarkCredits:
            credits = new Credits(z, &closed);
            return;
        case kGizmarkLevels:
            // Saved before the panel exists, because LevelScn writes the levels to the record in
            // its destructor.
            if (levelChangeLink && playerDB) levelBefore = playerDB->getLevel(levelChangeGame);
            levels = new LevelScn(z, &closed, 1);
            return;
        case kGizmarkSignOut:
            if (!signOutLink) return;
            clearAmbientAnimSwitches();
            Map::requestIntro();
            signOutLink->call();
            return;
        case kGizmarkClose:
        case kGizmarkOutside:
            QXLink::fire(closeLink);
            return;
        case kGizmarkSettings:
            settings = new Settings(z, &closed);
            return;
        default:
            return;
    }
}

void Gizmark::panelClosed() {
    // Taken before the map is deleted, so the test below sees the value as it stood at closing.
    const int32_t placeChosen = gMapPlaceChosen;
    bool wasMap = false;
    if (club) {
        delete club;
        club = nullptr;
    } else if (levels) {
        // Must precede the comparison, because the destructor stores the picks. If the level was 2
        // and is now 3, the link is called; if still 2, it is not.
        delete levels;
        levels = nullptr;
        if (levelChangeLink && playerDB && playerDB->getLevel(levelChangeGame) != levelBefore) {
            // The link may delete this Gizmark; then nothing more is done.
            bool deleted = false;
            // The flag lives on the stack, so it can still be read after the destructor has set it
            // and the members are gone.
            deletedFlag_ = &deleted;
            levelChangeLink->call();
            if (deleted) return;
            deletedFlag_ = nullptr;
        }
    } else if (credits) {
        delete credits;
        credits = nullptr;
    } else if (settings) {
        delete settings;
        settings = nullptr;
    } else if (progress) {
        delete progress;
        progress = nullptr;
    } else if (map) {
        delete map;
        map = nullptr;
        wasMap = true;
    }
    if (wasMap && placeChosen) {
        QXLink::fire(mapLink);
        return;
    }
    menu = new GZMenuScn(z, this);
}

// Set it before the level panel opens: choose samples levelBefore only if a link is present.
void Gizmark::setLevelChangeLink(const QXLink* link, int32_t game) {
    QXLink::store(levelChangeLink, link);
    levelChangeGame = game;
}

// Drops a speech still playing, so a button press cuts off the introduction.
void Gizmark::playSpeech(int32_t id) {
    shell::dropSound(speechSound);
    speechSound = new RSound(id, -1);
    const QXLinkToObj<Gizmark> done(this, &Gizmark::speechDone);
    speechSound->setDoneLink(&done);
    speechSound->play();
}

void Gizmark::greetingDone() {
    RSound* s = greetingSound;
    greetingSound = nullptr;
    delete s;
    if (firstTime) playSpeech(14120);
}

void Gizmark::speechDone() {
    RSound* s = speechSound;
    speechSound = nullptr;
    delete s;
}
