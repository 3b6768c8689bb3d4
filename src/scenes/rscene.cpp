#include "scenes/rscene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actions/action.h"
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
#include "runtime/released.h"
#include "scenes/gizmark.h"
#include "scenes/map.h"
#include "scenes/mapscene.h"
#include "scenes/scenebackground.h"

const QXColor kSceneBlack(0, 0, 0, -1);

void ScenePath::clear() { *this = ScenePath{}; }

namespace {

int32_t intWord() { return std::atoi(QXScriptableObject::nextArg()); }

void writeInt(std::intptr_t buffer, int32_t value) {
    std::snprintf(reinterpret_cast<char*>(buffer), QXScriptableObject::kGetBufferSize, "%d", static_cast<int>(value));
}

int32_t intText(std::intptr_t text) { return std::atoi(reinterpret_cast<const char*>(text)); }

}  // namespace

RScene* currentRScene() { return dynamic_cast<RScene*>(gCurrentScene); }

RScene::RScene(int32_t sceneNumber) : sceneId(sceneNumber) {
    for (ScenePath& p : paths) p.clear();
    ::setClicksOff(1, nullptr);
    gAsyncLoading = 0;
    if (gameWindow) gameWindow->updateEnabled = 0;
    queue = new ActionQueue(1);
    gCurrentScene = this;
}

RScene::~RScene() {
    *alive_ = false;
    setMouseBlocker(0);
    setFullWindowCursor(0, 0);
    if (gameWindow) {
        blackenGameWindow(gameWindow);
        gameWindow->updateEnabled = 0;
    }
    // The Gizmark goes before the queue.
    Gizmark* g = gizmark;
    gizmark = nullptr;
    delete g;
    // The queue may be on the call stack (a "queueFinished" handler that
    // drops the scene): halted here, deleted at the next idle turn.
    queue->setDoneLink(nullptr);
    queue->flush();
    releaseAction(queue);
    queue = nullptr;
    ResourceRegistry::unloadAllGroups();
    if (gCurrentScene == this) gCurrentScene = nullptr;
    if (playerDB) playerDB->WriteCurPData();
    if (gameWindow) {
        gameWindow->setKeyDownLink(nullptr);
        if (gameWindow->background) {
            delete gameWindow->background->mouseDownLink;
            gameWindow->background->mouseDownLink = nullptr;
        }
    }
}

QXScriptableObject* RScene::create() {
    const char* word = nextArg();
    if (!*word) reportScriptError("RScene: no scene number");
    return new RScene(static_cast<int16_t>(std::atoi(word)));
}

void RScene::declareMembers() {
    using L = QXLinkToObj<RScene>;
    const L start(this, &RScene::scriptStart);
    addMethodProperty("start", &start);
    const char* const pathMethods[] = {"setRightPathChar", "setRightPathRect", "setLeftPathChar",
                                       "setLeftPathRect",  "setCenterPathChar", "setCenterPathRect"};
    for (int i = 0; i < 6; ++i) {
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
    addDataProperty("showOnAdd", &setShow, &nothing);
    addDataProperty("queueInterruptible", &setInterruptible, &getInterruptible);
    const L enable(this, &RScene::scriptEnableAsyncLoading), disable(this, &RScene::scriptDisableAsyncLoading);
    addMethodProperty("enableAsynchronousResourceLoading", &enable);
    addMethodProperty("disableAsynchronousResourceLoading", &disable);
    addEventProperty("queueFinished");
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
    buildBackground();
    if (gameWindow) gameWindow->updateEnabled = 1;
    clicksOn();
}

void RScene::buildBackground() {
    showScenePicture(sceneId, gScenePalette, kSceneBlack);
    if (!gameWindow) return;
    const QXLinkToObj<RScene> keys(this, &RScene::keyPressed);
    gameWindow->setKeyDownLink(&keys);
    if (gameWindow->background) {
        const QXLinkToObj<RScene> close(this, &RScene::closeToolkit);
        QXLink::store(gameWindow->background->mouseDownLink, &close);
    }
}

void RScene::clicksOn() {
    const QXLinkToObj<RScene> close(this, &RScene::closeToolkit);
    ::setClicksOff(0, &close);
}

void RScene::setClicksOff(int32_t off) {
    const QXLinkToObj<RScene> close(this, &RScene::closeToolkit);
    ::setClicksOff(off, &close);
}

void RScene::closeToolkit() {}

void RScene::fireGoToMapScene() { trigger("goToMapScene"); }

// ---- the Gizmark -----------------------------------------------------------

void RScene::openGizmark(int32_t z) {
    // One at a time: a second would orphan the first with its live buttons.
    if (gizmark) return;
    const QXLinkToObj<RScene> closed(this, &RScene::gizmarkClosed), signOut(this, &RScene::gizmarkSignOut),
        mapped(this, &RScene::fireGoToMapScene);
    gizmark = new Gizmark(z, &closed, &signOut, &mapped, 0);
}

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

void RScene::dropTreasure(int16_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

// ---- the queue -------------------------------------------------------------

void RScene::scriptAddToQueueBack() {
    const char* name = nextArg();
    if (showOnAdd) reportScriptError("Action in Queue: %s\n", name);
    Action* a = SOBActionAdapter::findAction(name);
    if (!a) {
        reportScriptError("Action not found.  RScene::yAddToQueueBack");
        return;
    }
    queue->addToBack(a);
}

void RScene::scriptStartQueue() {
    const QXLinkToObj<RScene> done(this, &RScene::queueDone);
    queue->setDoneLink(&done);
    // On a running queue the next action starts beside the running one.
    queue->startBeside();
}

void RScene::queueDone() {
    queue->setDoneLink(nullptr);
    clicksOn();
    trigger("queueFinished");
}

void RScene::setQueueResume() { queue->resumeNextOnHalt = 1; }

int32_t RScene::interruptQueue() {
    if (!actionQInterrupt) {
        queue->setDoneLink(nullptr);
        return 1;
    }
    const std::shared_ptr<bool> alive = alive_;
    while (queue->hasWork()) {
        if (!queue->canInterrupt()) return 0;
        queue->halt();
        if (!queue->halted) return 0;
        trigger("queueFinished");
        if (!*alive) return 1;
        clicksOn();
        queue->setDoneLink(nullptr);
    }
    return 1;
}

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
        flushQueue();
        break;
    default:
        break;
    }
}

// ---- script members --------------------------------------------------------

void RScene::scriptSetPathChar(std::intptr_t which) {
    ScenePath& p = paths[which];
    copyBounded(p.character, sizeof p.character, nextArg());
    int32_t n = intWord();
    if (n < 0) n = 0;
    if (n > 4) n = 4;
    p.count = n;
    for (int32_t i = 0; i < n; ++i) p.actionIds[i] = intWord();
    p.set = 1;
}

void RScene::scriptSetPathRect(std::intptr_t which) {
    ScenePath& p = paths[which];
    const int32_t l = intWord(), t = intWord(), r = intWord(), b = intWord();
    p.rect = QXRect{l, t, r, b};
}

void RScene::scriptBlacken() {
    if (!gameWindow) return;
    blackenGameWindow(gameWindow);
    gameWindow->updateEnabled = 0;
}

void RScene::scriptShowCursor() { setMouseBlocker(intWord()); }
void RScene::scriptSetScreenCursor() { setFullWindowCursor(intWord(), 0); }

void RScene::setActionQInterrupt(std::intptr_t text) { actionQInterrupt = intText(text); }
void RScene::getActionQInterrupt(std::intptr_t buffer) { writeInt(buffer, actionQInterrupt); }

void RScene::setClickOffText(std::intptr_t text) {
    clickOff = intText(text);
    setClicksOff(clickOff);
}
void RScene::getClickOffText(std::intptr_t buffer) { writeInt(buffer, clickOff); }

void RScene::setShowOnAdd(std::intptr_t text) { showOnAdd = intText(text); }

void RScene::setQueueInterruptible(std::intptr_t text) {
    queueInterruptible = intText(text);
    if (queueInterruptible == 0) setClicksOff(1);
    else clicksOn();
}
void RScene::getQueueInterruptible(std::intptr_t buffer) { writeInt(buffer, queueInterruptible); }

void RScene::scriptEnableAsyncLoading() { gAsyncLoading = 1; }
void RScene::scriptDisableAsyncLoading() { gAsyncLoading = 0; }

void RScene::getMapScene(std::intptr_t buffer) {
    std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "%s", gMapSceneName);
}

namespace {

QXSR rsceneClass("RScene", RScene::create);

}  // namespace
