/*
 * Runs the common parts of a scene: one action at a time with a continuation, a toolkit, a
 * treasure to drag into it, a Gizmark and an idle timer. Clicks on the background, the hotspots
 * and the map button first call interruptAction and go on unless the running action refuses. A
 * hotspot then plays an animation through runAction, whose continuation opens or closes the panel.
 * Closing a toolkit ends in toolkitClosed, which serves a waiting reopen and the close link. Links
 * are moved to locals before they are called, because a continuation may start new work.
 */
#include "scenes/sscene.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "actions/action.h"
#include "actions/charactions.h"
#include "actions/compositeaction.h"
#include "actions/soundaction.h"
#include "framework/media/qxbackground.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "objects/ralarm.h"
#include "objects/ranimation.h"
#include "objects/rchar/rchar.h"
#include "objects/rchotspot.h"
#include "runtime/gamemain.h"
#include "runtime/mouseblocker.h"
#include "runtime/playerdb.h"
#include "runtime/released.h"
#include "scenes/cheats.h"
#include "scenes/gizmark.h"
#include "scenes/map.h"
#include "scenes/mapscene.h"
#include "scenes/radiohelpscene.h"
#include "scenes/scenebackground.h"
#include "scenes/tool.h"
#include "scenes/toolkit.h"

// Shared by the scenes and kept between them: a scene whose palette cannot be read shows the
// colours already here.
QXColor gCodedScenePalette[kPaletteSize];

SScene::SScene() {
    gAsyncLoading = 1;
    setFullWindowCursor(1924, 0);
    setMouseBlocker(1);
    if (gameWindow) {
        gameWindow->updateEnabled = 1;
        const QXLinkToObj<SScene> keys(this, &SScene::keyPressed);
        gameWindow->setKeyDownLink(&keys);
    }
    CheatManager::setScene(this, &SScene::fireGotoMapScene);
}

SScene::~SScene() {
    // The cheat, key and background links all point at this scene, while the window and its
    // background live on, so they are cut before anything is torn down.
    CheatManager::clearScene(this);
    if (gameWindow) {
        gameWindow->setKeyDownLink(nullptr);
        if (gameWindow->background) {
            delete gameWindow->background->mouseDownLink;
            gameWindow->background->mouseDownLink = nullptr;
        }
    }
    // Drops the action together with its continuation, which must not run on a scene that is going
    // away.
    dropRunningAction();
    if (practiceMapButton) {
        // The button may be on the call stack (its press left the scene).
        practiceMapButton->hide();
        releaseForDeletion(practiceMapButton);
        practiceMapButton = nullptr;
    }
    // The member is cleared and the receiver cut before the delete, so that the toolkit cannot
    // reach back into this scene while it goes.
    if (Toolkit* k = toolkit) {
        toolkit = nullptr;
        k->setToolReceiver(nullptr);
        delete k;
    }
    // releaseTreasure uses the pointer unchecked, so the test belongs to the caller.
    if (treasure) releaseTreasure();
    delete closeLink;
    closeLink = nullptr;
    dropReopen();
    releaseGizmark();
    if (toolkitHotspot) {
        toolkitHotspot->hide();
        releaseForDeletion(toolkitHotspot);
        toolkitHotspot = nullptr;
    }
    stopIdleTimer();
    setMouseBlocker(0);
}

void SScene::declareMembers() {
    addEventProperty("goBack");
    addEventProperty("goForward");
    addEventProperty("gotoSignIn");
    addEventProperty("gotoPracticeMap");
    addEventProperty("gotoMapScene");
    // Writing "mapScene" from a script does nothing; reading it gives the current map scene name.
    const QXLinkToObj<SScene> nothing(this, &SScene::ignoreText), mapScene(this, &SScene::getMapScene);
    addDataProperty("mapScene", &nothing, &mapScene);
}

void SScene::getMapScene(std::intptr_t buffer) {
    // The script's buffer must hold kGetBufferSize bytes; a longer name is cut to fit, with its
    // closing zero.
    std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "%s", gMapSceneName);
}

// ---- the background --------------------------------------------------------

void SScene::loadBackground(int32_t sceneId) {
    showScenePicture(sceneId, gCodedScenePalette, QXColor(0, 0, 0, 0));
    if (!gameWindow || !gameWindow->background) return;
    const QXLinkToObj<SScene> clicked(this, &SScene::backgroundClicked);
    // Stored again at each load, because the background belongs to the window and may still lack
    // this scene's link.
    QXLink::store(gameWindow->background->mouseDownLink, &clicked);
}

void SScene::clearBackground() {
    if (!gameWindow || !gameWindow->background) return;
    QXCanvas* picture = gameWindow->background->canvas();
    if (!picture) return;
    const QXColor black(0, 0, 0, -1);
    picture->setBackground(black);
    picture->fillColor = black;
    picture->frameColor = black;
    picture->fillOn = 1;
    picture->frameOn = 1;
    picture->drawRect(QXRect{0, 0, picture->width(), picture->height()});
    gameWindow->backgroundChanged();
}

// ---- one action at a time --------------------------------------------------

void SScene::runAction(Action* a, const QXLink* done) {
    // The old action's continuation is discarded unrun. This must come before the new link is
    // stored, since dropRunningAction deletes doneLink.
    if (action) dropRunningAction();
    // The idle time does not count while an action runs; actionDone or interruptAction starts it
    // afresh.
    if (idleTimer) idleTimer->running = 0;
    QXLink::store(doneLink, done);
    action = a;
    if (!a) return;
    const QXLinkToObj<SScene> finished(this, &SScene::actionDone);
    // Linked before the start, so that an action finishing inside start() is still reported.
    a->setDoneLink(&finished);
    a->start();
}

void SScene::actionDone() {
    // The timer restarts before the continuation is called: a continuation that runs a new action
    // pauses it again, which a restart afterwards would undo.
    if (idleTimer) {
        if (idleSeconds > 0) idleTimer->seconds = idleSeconds;
        idleTimer->start();
    }
    Action* a = action;
    action = nullptr;
    if (a) {
        a->setDoneLink(nullptr);
        releaseAction(a);
    }
    // Detached before the call, as the continuation may store a new doneLink through runAction.
    // After the call no member is touched, so it may also end the scene.
    if (QXLink* next = doneLink) {
        doneLink = nullptr;
        next->call();
        delete next;
    }
}

// Returns 1 when nothing is left running and 0 when an action refuses. Halting counts as
// finishing, so the continuation still runs; if it starts another action, the loop interrupts that
// one too. With A leading to B and B refusing, A is gone, B plays on and the result is 0.
int32_t SScene::interruptAction() {
    if (!action) return 1;
    while (action) {
        if (!action->canInterrupt()) return 0;
        Action* a = action;
        action = nullptr;
        // Halted without a way back here: an action that completes on its
        // halt must not run the continuation a second time.
        a->setDoneLink(nullptr);
        a->halt();
        releaseAction(a);
        if (QXLink* next = doneLink) {
            doneLink = nullptr;
            next->call();
            delete next;
        }
    }
    // Reached when something was halted; a click with nothing running returns above and leaves the
    // idle time as it was.
    if (idleTimer) {
        if (idleSeconds > 0) idleTimer->seconds = idleSeconds;
        idleTimer->start();
    }
    return 1;
}

// Unlike interruptAction, this does not ask canInterrupt and throws the continuation away. The
// links are cut before the halt so that nothing is called back.
void SScene::dropRunningAction() {
    Action* a = action;
    action = nullptr;
    delete doneLink;
    doneLink = nullptr;
    if (!a) return;
    a->setDoneLink(nullptr);
    {
        const NoninterruptibleAction::Dropping dropping;
        a->halt();
    }
    releaseAction(a);
}

// ---- clicks and keys -------------------------------------------------------

void SScene::backgroundClicked() {
    // If the action refuses, the toolkit stays as it is.
    if (interruptAction()) closeToolkit(nullptr);
}

// ---- the toolkit -------------------------------------------------------------

void SScene::setupToolkitHotspot(QXRect rect, RCharacter* character, int32_t z, int32_t kitZ, int32_t pouch,
                                 int32_t lightAnim, int32_t sound) {
    // A second call replaces the hotspot, which may be the one whose click is being handled.
    if (toolkitHotspot) {
        toolkitHotspot->hide();
        releaseForDeletion(toolkitHotspot);
    }
    toolkitHotspot = new RCHotSpot(rect, 0, gameWindow);
    QXScriptableObject::setClass(toolkitHotspot, "RCHotSpot");
    toolkitHotspot->setZ(z);
    toolkitHotspot->setCursor(1926);
    const QXLinkToObj<SScene> hit(this, &SScene::toolkitHotspotClicked);
    toolkitHotspot->bindEvent("hit", &hit, nullptr);
    // Without a character the earlier one is kept, though the settings below are overwritten in
    // either case.
    if (character) {
        toolkitCharacter = character;
        if (lightAnim != 0) character->setAnim(static_cast<int16_t>(lightAnim), 11111, 11111, nullptr);
    }
    toolkitZ = kitZ;
    toolkitPouch = pouch;
    toolkitLightAnim = lightAnim;
    toolkitSound = sound;
}

void SScene::toolkitHotspotClicked() {
    // With no character or no light animation the click ends here, after the interrupt. A click
    // during the light halts it and so toggles the toolkit at once; the new light then toggles it
    // back at its end.
    if (!interruptAction() || !toolkitCharacter || !toolkitLightAnim) return;
    auto* light = new CompositeAction(1);
    light->add(new CharacterAction(toolkitCharacter, 8, toolkitLightAnim));
    if (toolkitSound != 0) light->add(new SoundAction(static_cast<int16_t>(toolkitSound)));
    const QXLinkToObj<SScene> next(this, &SScene::toggleToolkitAfterLight);
    runAction(light, &next);
}

void SScene::toggleToolkitAfterLight() {
    // Decided when the light has ended, by whether a toolkit exists at that moment, not at the
    // click.
    if (toolkit) closeToolkit(nullptr);
    else openToolkit(nullptr);
}

// Overwrites `toolkit`, so it may be called only while there is none, as both callers check.
Toolkit* SScene::makeToolkit(int32_t pouch) {
    const QXLinkToObj<SScene> closed(this, &SScene::toolkitClosed);
    toolkit = new Toolkit(toolkitZ, pouch, &closed);
    return toolkit;
}

void SScene::openToolkit(const QXLink* done) {
    Toolkit* k = toolkit ? toolkit : makeToolkit(toolkitPouch);
    k->setToolReceiver(this);
    switch (k->state) {
    case Toolkit::kClosed:
        k->open(done);
        break;
    case Toolkit::kOpen:
        QXLink::fire(done);  // open already
        break;
    case Toolkit::kLoading:
    case Toolkit::kOpening:
        // A null `done` leaves the link already waiting in place, while a new one takes its place.
        if (done) QXLink::store(k->openLink, done);  // called when the opening ends
        break;
    default:
        // Closing: a new toolkit opens once this one has gone.
        reopenWanted = 1;
        QXLink::store(reopenLink, done);
        break;
    }
}

void SScene::closeToolkit(const QXLink* done) {
    // The latest request wins: a close cancels a reopening that was still waiting.
    dropReopen();
    if (!toolkit) {
        QXLink::fire(done);
        return;
    }
    // Stored before close(), because the toolkit may report back to toolkitClosed from inside that
    // call.
    QXLink::store(closeLink, done);
    toolkit->close();
}

void SScene::toolkitClosed() {
    Toolkit* k = toolkit;
    toolkit = nullptr;
    if (k) {
        // Reported from inside the toolkit's own call: it goes next turn.
        k->setToolReceiver(nullptr);
        k->hide();
        releaseForDeletion(k);
    }
    // Taken out before the reopening, and called after it, so the caller finds the new toolkit
    // already made.
    QXLink* next = closeLink;
    closeLink = nullptr;
    if (reopenWanted) {
        QXLink* done = reopenLink;
        reopenLink = nullptr;
        // The wish is cleared before openToolkit, which now finds no toolkit and makes a new one.
        reopenWanted = 0;
        openToolkit(done);
        delete done;
    }
    if (next) {
        next->call();
        delete next;
    }
}

// Drops the callbacks but not the opening: reopenWanted stays set, so a waiting toolkit still
// opens, without telling anyone.
void SScene::dropToolkitOpenLink() {
    if (toolkit) toolkit->dropOpenLink();
    delete reopenLink;
    reopenLink = nullptr;
}

// Cancels the waiting reopening itself as well as its link.
void SScene::dropReopen() {
    reopenWanted = 0;
    delete reopenLink;
    reopenLink = nullptr;
}

// The toolkit goes on closing; its end is just not reported.
void SScene::dropCloseLink() {
    delete closeLink;
    closeLink = nullptr;
}

// ---- the treasure --------------------------------------------------------------

void SScene::dropTreasure(int16_t animId, int32_t toolId, int32_t x, int32_t y, int32_t z, int32_t count) {
    if (count < 1) count = 1;
    if (treasure) {
        // One treasure at a time: more of the same tool adds to its count, and a different tool is
        // ignored while the first is there.
        if (toolId == treasureToolId) treasure->add(count);
        return;
    }
    treasure = new Tool(animId, toolId, x, y, z, 0, 1);
    const QXLinkToObj<SScene> start(this, &SScene::treasureDragStart), step(this, &SScene::treasureDragged),
        drop(this, &SScene::treasureDropped);
    treasure->setDragStartLink(&start);
    treasure->setDragLink(&step);
    treasure->setDropLink(&drop);
    // The new tool already stands for one, so a count of 3 adds 2.
    if (count > 1) treasure->add(count - 1);
    treasureToolId = toolId;
    // Home is the place the tool reports once made, not the x and y passed in; treasureDropped
    // sends it back there.
    treasureHomeX = treasure->x();
    treasureHomeY = treasure->y();
}

// Needs a treasure. The links are cut because the tool outlives this call and must not report to
// the scene any more.
void SScene::releaseTreasure() {
    Tool* t = treasure;
    treasure = nullptr;
    t->hide();
    t->setDragStartLink(nullptr);
    t->setDragLink(nullptr);
    t->setDropLink(nullptr);
    releaseForDeletion(t);
}

void SScene::treasureDragStart() {
    if (treasure) treasure->setZ(0x7FF8);
    if (!toolkitCharacter || !toolkitLightAnim) return;
    toolkitCharacter->holdAnim(static_cast<int16_t>(toolkitLightAnim));
    toolkitCharacter->setHeldAnimSequence(1);
}

void SScene::treasureDragged() {
    if (!toolkitCharacter || !toolkitLightAnim || !treasure) return;
    // Sequence 2 while the treasure overlaps the toolkit hotspot, 1 elsewhere, the same as at the
    // drag's start.
    toolkitCharacter->setHeldAnimSequence(toolkitHotspot && treasure->intersects(toolkitHotspot) ? 2 : 1);
}

void SScene::treasureDropped() {
    if (!treasure) return;
    bool taken = false;
    // An existing toolkit is tried first, then the character; dropped anywhere else, the treasure
    // goes home.
    if (toolkit && treasure->intersects(toolkit)) {
        toolkit->addTool(treasureToolId, treasure->count);
        taken = true;
    } else if (toolkitCharacter && treasure->intersects(toolkitCharacter)) {
        // The character can take a treasure with no toolkit showing: one is made just to add the
        // count to, then closed without being opened. If a toolkit exists, the count simply goes
        // into it.
        const bool made = !toolkit;
        Toolkit* k = made ? makeToolkit(0) : toolkit;
        k->addTool(treasureToolId, treasure->count);
        if (made) {
            // The counts reach the record now, before treasureStored.
            if (playerDB && !playerDB->practice)
                std::copy(std::begin(k->counts), std::end(k->counts), playerDB->current.numTools);
            k->close();
        }
        taken = true;
    } else {
        treasure->moveTo(treasureHomeX, treasureHomeY);
    }
    // The treasure is on the call stack: it goes next turn.
    if (taken) releaseTreasure();
    if (toolkitCharacter && toolkitLightAnim) toolkitCharacter->releaseHeldAnim();
    // Called last, when the treasure is gone from the scene and the held animation released.
    if (taken) treasureStored();
}

// The answer is 0 for every tool and place.
int32_t SScene::acceptTool(int32_t, QXRect) { return 0; }

// ---- the Gizmark -------------------------------------------------------------

void SScene::setupGizmarkHotspot(RCharacter* character, int32_t anim, int32_t z) {
    // Here a null character replaces the earlier one, and gizmarkHotspotClicked then does no more
    // than interrupt.
    gizmarkCharacter = character;
    if (character) {
        const QXLinkToObj<SScene> clicked(this, &SScene::gizmarkHotspotClicked);
        character->bindEvent("clicked", &clicked, nullptr);
        if (anim != 0) character->setAnim(static_cast<int16_t>(anim), 11111, 11111, nullptr);
    }
    gizmarkAnim = anim;
    gizmarkZ = z;
}

void SScene::gizmarkHotspotClicked() {
    if (!interruptAction() || !gizmarkCharacter || !gizmarkAnim) return;
    const QXLinkToObj<SScene> open(this, &SScene::openGizmark);
    // A click during this animation interrupts it, which opens the Gizmark at once; the animation
    // run after that ends in openGizmark again, which finds one open and returns.
    runAction(new CharacterAction(gizmarkCharacter, 8, gizmarkAnim), &open);
}

void SScene::openGizmark() {
    // One at a time: a second would leave the first with live buttons,
    // hint alarm and links.
    if (gizmark) return;
    // The pose stays hidden while the Gizmark is open; gizmarkClosed shows it again.
    if (gizmarkCharacter) gizmarkCharacter->hidePose();
    const QXLinkToObj<SScene> closed(this, &SScene::gizmarkClosed), signOut(this, &SScene::gizmarkSignOut),
        mapped(this, &SScene::fireGotoMapScene);
    gizmark = new Gizmark(gizmarkZ, &closed, &signOut, &mapped, 0);
}

void SScene::releaseGizmark() {
    Gizmark* g = gizmark;
    if (!g) return;
    // One of its links is on the call stack (a close, a sign-out, a map
    // choice that ended the scene): the Gizmark goes next turn, and its links
    // back to this scene are cut now. A link deleted during its own call is
    // not touched again on the way back.
    gizmark = nullptr;
    for (QXLink** l : {&g->closeLink, &g->signOutLink, &g->mapLink, &g->levelChangeLink}) {
        delete *l;
        *l = nullptr;
    }
    releaseForDeletion(g);
}

void SScene::gizmarkClosed() {
    releaseGizmark();
    if (gizmarkCharacter) gizmarkCharacter->showPose();
}

void SScene::gizmarkSignOut() {
    // The Gizmark is put away before the sign-in event, whose handler may end the scene.
    gizmarkClosed();
    fireGotoSignIn();
}

void SScene::keyPressed() {
    switch (currentEventChar()) {
    case 0x11:
        confirmQuit();
        break;
    case 'O':
    case 'o':
        if (gCurrentMap) gCurrentMap->markAllReachable();
        break;
    case 0x9B:
        // The result is ignored: escapePressed runs even when the action refuses to be
        // interrupted.
        interruptAction();
        escapePressed();
        break;
    default:
        break;
    }
}

// ---- the idle timer --------------------------------------------------------

void SScene::startIdleTimer(int32_t seconds) {
    stopIdleTimer();
    // The full period is kept here and, when above 0, written back to the alarm before each later
    // restart.
    idleSeconds = seconds;
    idleTimer = new RAlarm(seconds);
    const QXLinkToObj<SScene> fired(this, &SScene::idleTimerFired);
    idleTimer->setDoneLink(&fired);
    idleTimer->start();
}

void SScene::stopIdleTimer() {
    delete idleTimer;
    idleTimer = nullptr;
}

void SScene::idleTimerFired() {
    if (!idleTimer) return;
    // Restarted before idleTimeout, so that an action started there can pause the timer, or a stop
    // there can remove it, without being undone afterwards.
    if (idleSeconds > 0) idleTimer->seconds = idleSeconds;
    idleTimer->start();
    idleTimeout();
}

// ---- the practice-map button -----------------------------------------------

void SScene::setupPracticeMapButton(int32_t animId, int32_t z, int32_t x, int32_t y) {
    // A repeated setup replaces the button, and the old one is deleted later because it may be
    // handling its own press.
    if (practiceMapButton) {
        practiceMapButton->hide();
        releaseForDeletion(practiceMapButton);
    }
    practiceMapButton = new RAnimation(static_cast<int16_t>(animId), x, y);
    practiceMapButton->setZ(z);
    practiceMapButton->setCursor(1926);
    practiceMapButton->setTouchy(1);
    practiceMapButton->setMovable(0);
    const QXLinkToObj<SScene> clicked(this, &SScene::practiceMapButtonClicked);
    QXLink::store(practiceMapButton->mouseDownLink, &clicked);
    practiceMapButton->show();
}

void SScene::practiceMapButtonClicked() {
    // An action that refuses keeps the player in the scene. The event may end the scene, so
    // nothing follows it.
    if (interruptAction()) trigger("gotoPracticeMap");
}
