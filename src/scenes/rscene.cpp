/*
 * Implements a scene that scripts drive. declareMembers publishes methods, properties and events
 * under script names and binds them to members that read their words with nextArg or exchange text
 * through a buffer. The constructor makes the scene current with clicks and window updates off;
 * start draws the background and turns both on. Scripts fill one action queue, whose end or
 * interruption is reported as queueFinished. The scene also owns at most one Gizmark, one toolkit
 * and one treasure at a time. A triggered script may delete the scene, so code that goes on after
 * a trigger first checks the shared alive_ flag.
 */
#include "scenes/rscene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actions/action.h"
#include "engine/rvar.h"
#include "actions/actionqueue.h"
#include "framework/core/qxlink.h"
#include "framework/media/qxbackground.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "runtime/alerts.h"
#include "runtime/gamemain.h"
#include "runtime/helpers.h"
#include "runtime/mouseblocker.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "objects/rchar/rchar.h"
#include "runtime/released.h"
#include "scenes/cheats.h"
#include "scenes/gizmark.h"
#include "scenes/map.h"
#include "scenes/mapscene.h"
#include "scenes/scenebackground.h"
#include "scenes/tool.h"
#include "scenes/toolkit.h"

const QXColor kSceneBlack(0, 0, 0, -1);

void ScenePath::clear() { *this = ScenePath{}; }

namespace {

// Each call consumes one script word, so the order of calls is the order of the arguments. A word
// that is not a number gives 0.
int32_t intWord() { return std::atoi(QXScriptableObject::nextArg()); }

void writeInt(std::intptr_t buffer, int32_t value) {
    // The buffer arrives as an integer holding its address; the caller must provide kGetBufferSize
    // bytes.
    std::snprintf(reinterpret_cast<char*>(buffer), QXScriptableObject::kGetBufferSize, "%d", static_cast<int>(value));
}

int32_t intText(std::intptr_t text) { return std::atoi(reinterpret_cast<const char*>(text)); }

}  // namespace

// Null when there is no current scene or when it is of another class.
RScene* currentRScene() { return dynamic_cast<RScene*>(gCurrentScene); }

RScene::RScene(int32_t sceneNumber) : sceneId(sceneNumber) {
    for (ScenePath& p : paths) p.clear();
    ::setClicksOff(1, nullptr);
    gAsyncLoading = 0;
    // Updates stay off until start has built the background.
    if (gameWindow) gameWindow->updateEnabled = 0;
    queue = new ActionQueue(1);
    gCurrentScene = this;
    CheatManager::setScene(this, &RScene::fireGoToMapScene);
}

// The alive flag is cleared first. interruptQueue, flushQueue and openToolkit may still be on the
// call stack with their own shared copy of it, and learn from it that they must not touch members
// any more.
RScene::~RScene() {
    *alive_ = false;
    setMouseBlocker(0);
    setFullWindowCursor(0, 0);
    if (gameWindow) {
        blackenGameWindow(gameWindow);
        gameWindow->updateEnabled = 0;
    }
    ending_ = true;  // a treasure action halted with the queue drops nothing
    // The Gizmark, the toolkit and the treasure go before the queue.
    Gizmark* g = gizmark;
    // The member is nulled before the delete, so code reached from the Gizmark's destructor finds
    // none open.
    gizmark = nullptr;
    delete g;
    delete toolkit;
    toolkit = nullptr;
    if (treasure) releaseTreasure();
    // The queue may be on the call stack (a "queueFinished" handler that
    // drops the scene): halted here, deleted at the next idle turn.
    queue->setDoneLink(nullptr);
    // With the done link gone, the flush cannot reach queueDone and trigger a script event on a
    // dying scene.
    queue->flush();
    releaseAction(queue);
    queue = nullptr;
    // Comes after the Gizmark, toolkit, treasure and queue have been let go.
    ResourceRegistry::unloadAllGroups();
    // A following scene may already have made itself current in its constructor; its pointer must
    // stay.
    if (gCurrentScene == this) gCurrentScene = nullptr;
    CheatManager::clearScene(this);
    if (playerDB) playerDB->WriteCurPData();
    if (gameWindow) {
        // The key link and the background's mouse link both point to this scene, while the window
        // and its background live on.
        gameWindow->setKeyDownLink(nullptr);
        if (gameWindow->background) {
            delete gameWindow->background->mouseDownLink;
            gameWindow->background->mouseDownLink = nullptr;
        }
    }
}

QXScriptableObject* RScene::create() {
    const char* word = nextArg();
    // Only reported: the scene is still made, with number 0.
    if (!*word) reportScriptError("RScene: no scene number");
    return new RScene(static_cast<int16_t>(std::atoi(word)));
}

// Links a script name to a member function for each entry. The event names at the end must match
// the strings given to trigger.
void RScene::declareMembers() {
    using L = QXLinkToObj<RScene>;
    const L start(this, &RScene::scriptStart);
    addMethodProperty("start", &start);
    const char* const pathMethods[] = {"setRightPathChar", "setRightPathRect", "setLeftPathChar",
                                       "setLeftPathRect",  "setCenterPathChar", "setCenterPathRect"};
    for (int i = 0; i < 6; ++i) {
        // Even entries set the character and odd ones the rectangle; i / 2 is the path index
        // handed to the handler. Entry 3, setLeftPathRect, calls scriptSetPathRect with 1. The
        // indexes are 0 right, 1 left, 2 center.
        const L path(this, i % 2 == 0 ? &RScene::scriptSetPathChar : &RScene::scriptSetPathRect, i / 2);
        addMethodProperty(pathMethods[i], &path);
    }
    const L add(this, &RScene::scriptAddToQueueBack), startQueue(this, &RScene::scriptStartQueue),
        blacken(this, &RScene::scriptBlacken), showCursor(this, &RScene::scriptShowCursor),
        screenCursor(this, &RScene::scriptSetScreenCursor);
    addMethodProperty("addToQueueBack", &add);
    addMethodProperty("startQueue", &startQueue);
    addMethodProperty("blacken", &blacken);
    addMethodProperty("showCursor", &showCursor);
    addMethodProperty("setScreenCursor", &screenCursor);
    const L setInterrupt(this, &RScene::setActionQInterrupt), getInterrupt(this, &RScene::getActionQInterrupt),
        setClickOff(this, &RScene::setClickOffText), getClickOff(this, &RScene::getClickOffText),
        setShow(this, &RScene::setShowOnAdd), nothing(this, &RScene::ignoreText),
        setInterruptible(this, &RScene::setQueueInterruptible),
        getInterruptible(this, &RScene::getQueueInterruptible);
    addDataProperty("actionQInterrupt", &setInterrupt, &getInterrupt);
    addDataProperty("clickOff", &setClickOff, &getClickOff);
    // The setter comes before the getter. Here reads go to ignoreText; treasuresShowing and
    // mapScene send their writes there instead.
    addDataProperty("showOnAdd", &setShow, &nothing);
    const L treasures(this, &RScene::getTreasuresShowing);
    addDataProperty("treasuresShowing", &nothing, &treasures);
    addDataProperty("queueInterruptible", &setInterruptible, &getInterruptible);
    const L enable(this, &RScene::scriptEnableAsyncLoading), disable(this, &RScene::scriptDisableAsyncLoading);
    addMethodProperty("enableAsynchronousResourceLoading", &enable);
    addMethodProperty("disableAsynchronousResourceLoading", &disable);
    const L kitZ(this, &RScene::scriptSetToolkitZ), kitCharacter(this, &RScene::scriptSetToolkitCharacter),
        kitLight(this, &RScene::scriptSetToolkitLightAnim), kitHotspot(this, &RScene::scriptSetToolkitHotspot),
        openKit(this, &RScene::scriptOpenToolkit), closeKit(this, &RScene::scriptCloseToolkit),
        toggleKit(this, &RScene::scriptToggleToolkit), drop(this, &RScene::scriptDropTreasure);
    addMethodProperty("setToolkitZ", &kitZ);
    addMethodProperty("setToolkitCharacter", &kitCharacter);
    addMethodProperty("setToolkitLightAnim", &kitLight);
    addMethodProperty("setToolkitHotspot", &kitHotspot);
    addMethodProperty("openToolkit", &openKit);
    addMethodProperty("closeToolkit", &closeKit);
    addMethodProperty("toggleToolkit", &toggleKit);
    addMethodProperty("dropTreasure", &drop);
    addEventProperty("queueFinished");
    addEventProperty("toolTaken");
    const L gizmarkOpen(this, &RScene::scriptOpenGizmark);
    addMethodProperty("openGizmark", &gizmarkOpen);
    addEventProperty("goToSignin");
    addEventProperty("gizmarkClosed");
    addEventProperty("goToMapScene");
    const L mapScene(this, &RScene::getMapScene);
    addDataProperty("mapScene", &nothing, &mapScene);
}

// ---- showing the scene -----------------------------------------------------

void RScene::start() {
    if (gameWindow) gameWindow->inputBlocked = 0;
    setMouseBlocker(1);
    // Built before updates and clicks are enabled, so neither meets a half-made scene.
    buildBackground();
    if (gameWindow) gameWindow->updateEnabled = 1;
    clicksOn();
}

void RScene::buildBackground() {
    showScenePicture(sceneId, gScenePalette, kSceneBlack);
    if (!gameWindow) return;
    // Without a window only the picture call above is made. The destructor takes back both links
    // set here.
    const QXLinkToObj<RScene> keys(this, &RScene::keyPressed);
    gameWindow->setKeyDownLink(&keys);
    if (gameWindow->background) {
        const QXLinkToObj<RScene> close(this, &RScene::closeToolkit);
        QXLink::store(gameWindow->background->mouseDownLink, &close);
    }
}

// Names the global function with ::, because the member of the same name would hide it. Leaves the
// clickOff property as the script last wrote it.
void RScene::clicksOn() {
    const QXLinkToObj<RScene> close(this, &RScene::closeToolkit);
    ::setClicksOff(0, &close);
}

void RScene::setClicksOff(int32_t off) {
    const QXLinkToObj<RScene> close(this, &RScene::closeToolkit);
    ::setClicksOff(off, &close);
}

void RScene::fireGoToMapScene() { trigger("goToMapScene"); }

// ---- the Gizmark -----------------------------------------------------------

void RScene::openGizmark(int32_t z) {
    // One at a time: a second would orphan the first with its live buttons.
    if (gizmark) return;
    // The third link only triggers goToMapScene: unlike the other two, it does not delete the
    // Gizmark.
    const QXLinkToObj<RScene> closed(this, &RScene::gizmarkClosed), signOut(this, &RScene::gizmarkSignOut),
        mapped(this, &RScene::fireGoToMapScene);
    gizmark = new Gizmark(z, &closed, &signOut, &mapped, 0);
}

// Deletes the Gizmark before the script hears of it, so the handler may open a new one. The
// trigger comes last because the handler may also drop the scene; gizmarkSignOut keeps the same
// order.
void RScene::gizmarkClosed() {
    Gizmark* g = gizmark;
    gizmark = nullptr;
    delete g;
    trigger("gizmarkClosed");
}

void RScene::gizmarkSignOut() {
    Gizmark* g = gizmark;
    gizmark = nullptr;
    delete g;
    trigger("goToSignin");
}

void RScene::scriptOpenGizmark() { openGizmark(intWord()); }

// ---- the toolkit -----------------------------------------------------------

void RScene::openToolkit(int32_t z, int32_t pouch) {
    if (toolkit) return;
    const std::shared_ptr<bool> alive = alive_;
    // interruptQueue runs queueFinished handlers, which may delete the scene or open a toolkit
    // themselves. The flag is tested before toolkit, since a deleted scene has no member to read.
    if (!interruptQueue() || !*alive || toolkit) return;
    const QXLinkToObj<RScene> closed(this, &RScene::toolkitClosed);
    toolkit = new Toolkit(z, pouch, &closed);
    toolkit->open(nullptr);
}

void RScene::closeToolkit() {
    // Only asks the toolkit to close. The pointer stays set until toolkitClosed deletes it, and
    // openToolkit does nothing in the meantime.
    if (toolkit) toolkit->close();
}

void RScene::toolkitClosed() {
    Toolkit* k = toolkit;
    toolkit = nullptr;
    delete k;
}

void RScene::toggleToolkit(int32_t z, int32_t pouch) {
    if (!toolkit) openToolkit(z, pouch);
    else closeToolkit();
}

// ---- the treasure ----------------------------------------------------------

RCharacter* RScene::liveToolkitCharacter() const {
    // The script may have deleted the object since it was named. The pointer is therefore compared
    // with what the heap now holds under that name, and is used only if they match. An object that
    // is no RCharacter also gives null.
    if (!toolkitCharacter || theHeap.objectNamed(toolkitCharacterName_.c_str()) != toolkitCharacter) return nullptr;
    return dynamic_cast<RCharacter*>(toolkitCharacter);
}

QXTrinket* RScene::liveToolkitHotspot() const {
    // The same check by name, so a deleted hotspot is never passed to the cast.
    if (!toolkitHotspot || theHeap.objectNamed(toolkitHotspotName_.c_str()) != toolkitHotspot) return nullptr;
    return dynamic_cast<QXTrinket*>(toolkitHotspot);
}

// Needs a treasure. Its drop handler runs from the tool's own link, so the tool is unlinked and
// handed to releaseForDeletion instead of being deleted on the spot.
void RScene::releaseTreasure() {
    Tool* t = treasure;
    treasure = nullptr;
    t->hide();
    t->setDragStartLink(nullptr);
    t->setDragLink(nullptr);
    t->setDropLink(nullptr);
    releaseForDeletion(t);
}

void RScene::dropTreasure(int16_t animId, int32_t toolId, int32_t x, int32_t y, int32_t z, int32_t count,
                          int32_t pickupWaveId) {
    if (ending_) return;
    if (count < 1) count = 1;
    // One treasure at a time: a second drop of the same tool enlarges the pile, and a different
    // tool is ignored.
    if (treasure) {
        if (toolId == treasureToolId) treasure->add(count);
        return;
    }
    // Only when both are negative; -5 and 20 are used as they are.
    if (x < 0 && y < 0) x = y = 11111;
    treasure = new Tool(animId, toolId, x, y, z, pickupWaveId, 1);
    const QXLinkToObj<RScene> start(this, &RScene::treasureDragStart), step(this, &RScene::treasureDragged),
        drop(this, &RScene::treasureDropped);
    treasure->setDragStartLink(&start);
    treasure->setDragLink(&step);
    treasure->setDropLink(&drop);
    // The new tool counts as one already, so a count of 3 adds 2.
    if (count > 1) treasure->add(count - 1);
    treasureToolId = toolId;
    // Read back from the tool, since the position passed in may have been replaced above.
    // treasureDropped returns a missed drop to this place.
    treasureHomeX = treasure->x();
    treasureHomeY = treasure->y();
}

void RScene::treasureDragStart() {
    RCharacter* c = liveToolkitCharacter();
    // A light animation of 0 means that none is set, and the drag then goes on without it.
    if (!c || !toolkitLightAnim) return;
    c->holdAnim(int16_t(toolkitLightAnim));
    c->setHeldAnimSequence(1);
}

void RScene::treasureDragged() {
    RCharacter* c = liveToolkitCharacter();
    QXTrinket* spot = liveToolkitHotspot();
    if (!c || !toolkitLightAnim || !spot || !treasure) return;
    // Sequence 2 plays while the treasure is over the hotspot and 1 elsewhere, chosen anew on each
    // drag step.
    c->setHeldAnimSequence(treasure->intersects(spot) ? 2 : 1);
}

void RScene::treasureDropped() {
    if (!treasure) return;
    RCharacter* c = liveToolkitCharacter();
    bool taken = false;
    // An existing toolkit is tried first, then the character. A drop on neither moves the treasure
    // home and keeps it.
    if (toolkit && treasure->intersects(toolkit)) {
        toolkit->addTool(treasureToolId, treasure->count);
        taken = true;
    } else if (c && treasure->intersects(c)) {
        // With no toolkit there is nothing to hold the tool, so one is made just to take it. A
        // toolkit that was already there stays as it is.
        const bool made = !toolkit;
        if (made) {
            const QXLinkToObj<RScene> closed(this, &RScene::toolkitClosed);
            toolkit = new Toolkit(toolkitZ, 0, &closed);
        }
        toolkit->addTool(treasureToolId, treasure->count);
        // Never opened: it reports (and is deleted) once its sound has ended.
        if (made) toolkit->close();
        taken = true;
    } else {
        treasure->moveTo(treasureHomeX, treasureHomeY);
    }
    if (taken) releaseTreasure();
    // Ends the animation held since the drag began, whether or not the treasure was taken.
    if (c && toolkitLightAnim) c->releaseHeldAnim();
    // Last, because the handler may drop the scene. The treasure is already released, so the
    // handler may also drop a new one.
    if (taken) trigger("toolTaken");
}

// ---- the queue -------------------------------------------------------------

void RScene::scriptAddToQueueBack() {
    const char* name = nextArg();
    // With showOnAdd set, the error report serves as a trace of each name added.
    if (showOnAdd) reportScriptError("Action in Queue: %s\n", name);
    Action* a = SOBActionAdapter::findAction(name);
    // An unknown name leaves the queue unchanged.
    if (!a) {
        reportScriptError("Action not found.  RScene::yAddToQueueBack");
        return;
    }
    queue->addToBack(a);
}

void RScene::scriptStartQueue() {
    // Set on every start, because queueDone and the interruptions remove it.
    const QXLinkToObj<RScene> done(this, &RScene::queueDone);
    queue->setDoneLink(&done);
    // On a running queue the next action starts beside the running one.
    queue->startBeside();
}

void RScene::queueDone() {
    // Removed before the trigger: a handler that starts the queue again sets a new link, which
    // must survive.
    queue->setDoneLink(nullptr);
    clicksOn();
    trigger("queueFinished");
}

void RScene::setQueueResume() { queue->resumeNextOnHalt = 1; }

// Returns 1 when the caller may go on and 0 when an action refuses to stop. With actionQInterrupt
// at 0 the queue is left running and only loses its done link, so its end no longer triggers
// queueFinished.
int32_t RScene::interruptQueue() {
    if (!actionQInterrupt) {
        queue->setDoneLink(nullptr);
        return 1;
    }
    const std::shared_ptr<bool> alive = alive_;
    // Repeats because a queueFinished handler may add further work, which is halted in turn.
    while (queue->hasWork()) {
        if (!queue->canInterrupt()) return 0;
        queue->halt();
        if (!queue->halted) return 0;
        trigger("queueFinished");
        // The handler deleted the scene: returns without touching a member. A caller must check
        // the flag itself, as openToolkit does, since 1 is also the normal answer.
        if (!*alive) return 1;
        clicksOn();
        queue->setDoneLink(nullptr);
    }
    return 1;
}

// Differs from interruptQueue in using flush instead of halt, in removing the done link before the
// trigger, and in returning no answer.
void RScene::flushQueue() {
    if (!actionQInterrupt) {
        queue->setDoneLink(nullptr);
        return;
    }
    const std::shared_ptr<bool> alive = alive_;
    while (queue->hasWork()) {
        if (!queue->canInterrupt()) return;
        queue->flush();
        clicksOn();
        queue->setDoneLink(nullptr);
        trigger("queueFinished");
        // Must be tested before the loop reads queue again, which is gone with the scene.
        if (!*alive) return;
    }
}

// ---- keys ------------------------------------------------------------------

void RScene::keyPressed() {
    switch (currentEventChar()) {
    case 0x11:
        confirmQuit();
        break;
    case 'O':
    case 'o':
        if (gCurrentMap) gCurrentMap->markAllReachable();
        break;
    case 0x9B:
        // A handler may delete the scene during this call, so nothing after it may use a member.
        flushQueue();
        break;
    default:
        break;
    }
}

// ---- script members --------------------------------------------------------

void RScene::scriptSetPathChar(std::intptr_t which) {
    // The index comes from declareMembers and is 0, 1 or 2.
    ScenePath& p = paths[which];
    copyBounded(p.character, sizeof p.character, nextArg());
    int32_t n = intWord();
    if (n < 0) n = 0;
    // At most four ids are stored. For a count of 6 the first four are read and the remaining
    // words are left unread.
    if (n > 4) n = 4;
    p.count = n;
    for (int32_t i = 0; i < n; ++i) p.actionIds[i] = intWord();
    // Only this method marks the path as set; giving the rectangle alone does not.
    p.set = 1;
}

void RScene::scriptSetPathRect(std::intptr_t which) {
    ScenePath& p = paths[which];
    // Declarators in one declaration are evaluated from left to right, so the words arrive in this
    // order.
    const int32_t l = intWord(), t = intWord(), r = intWord(), b = intWord();
    p.rect = QXRect{l, t, r, b};
}

void RScene::scriptBlacken() {
    if (!gameWindow) return;
    blackenGameWindow(gameWindow);
    // With updates off the window stays black until start, or other code, enables them again.
    gameWindow->updateEnabled = 0;
}

void RScene::scriptShowCursor() { setMouseBlocker(intWord()); }
void RScene::scriptSetScreenCursor() { setFullWindowCursor(intWord(), 0); }

void RScene::setActionQInterrupt(std::intptr_t text) { actionQInterrupt = intText(text); }
void RScene::getActionQInterrupt(std::intptr_t buffer) { writeInt(buffer, actionQInterrupt); }

void RScene::setClickOffText(std::intptr_t text) {
    clickOff = intText(text);
    // Takes effect at once. Later calls of clicksOn do not change clickOff, so reading the
    // property gives the last value written and not the present state.
    setClicksOff(clickOff);
}
void RScene::getClickOffText(std::intptr_t buffer) { writeInt(buffer, clickOff); }

void RScene::setShowOnAdd(std::intptr_t text) { showOnAdd = intText(text); }

void RScene::setQueueInterruptible(std::intptr_t text) {
    queueInterruptible = intText(text);
    // Works only through the clicks: interruptQueue and flushQueue look at actionQInterrupt, not
    // at this value.
    if (queueInterruptible == 0) setClicksOff(1);
    else clicksOn();
}
void RScene::getQueueInterruptible(std::intptr_t buffer) { writeInt(buffer, queueInterruptible); }

// A global switch that the constructor sets back to 0, so each scene has to enable it for itself.
void RScene::scriptEnableAsyncLoading() { gAsyncLoading = 1; }
void RScene::scriptDisableAsyncLoading() { gAsyncLoading = 0; }

void RScene::getTreasuresShowing(std::intptr_t buffer) { writeInt(buffer, treasure ? treasure->count : 0); }

void RScene::scriptSetToolkitZ() { toolkitZ = intWord(); }

void RScene::scriptSetToolkitCharacter() {
    // The name is kept beside the pointer for the check in liveToolkitCharacter. An object created
    // later under this name does not match and is not picked up; the script has to call this
    // again.
    toolkitCharacterName_ = nextArg();
    toolkitCharacter = theHeap.objectNamed(toolkitCharacterName_.c_str());
}

void RScene::scriptSetToolkitLightAnim() { toolkitLightAnim = intWord(); }

void RScene::scriptSetToolkitHotspot() {
    toolkitHotspotName_ = nextArg();
    toolkitHotspot = theHeap.objectNamed(toolkitHotspotName_.c_str());
}

void RScene::scriptOpenToolkit() {
    // Read into a variable first, because C++ does not fix the order in which two calls in one
    // argument list run; z and pouch could change places.
    const int32_t z = intWord();
    openToolkit(z, intWord());
}

void RScene::scriptToggleToolkit() {
    const int32_t z = intWord();
    toggleToolkit(z, intWord());
}

void RScene::scriptDropTreasure() {
    int32_t v[7];
    // The loop fixes the order of the seven words: animation, tool, x, y, z, count and pickup
    // sound.
    for (int32_t& w : v) w = intWord();
    dropTreasure(int16_t(v[0]), v[1], v[2], v[3], v[4], v[5], v[6]);
}

void RScene::getMapScene(std::intptr_t buffer) {
    // A name longer than the buffer is cut and still ends in a zero.
    std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "%s", gMapSceneName);
}

namespace {

// Constructed during static initialization, this object ties the script class name to create.
QXSR rsceneClass("RScene", RScene::create);

}  // namespace
